// An optional record of the calls made into the DirectDraw / Direct3D layer,
// for tests of call order and state caching.  Off until enabled; while off a
// call costs one flag test.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class D3DCallLog {
  public:
    static void Enable(bool on);
    static bool IsEnabled() { return s_enabled; }
    static void Clear();

    // Every entry reads "Interface::Method(arguments)", for example
    // "IDirect3DDevice7::Clear(1, 0xFF00FF00, 1, 0)".
    static const std::vector<std::string>& Entries();
    // How many entries are calls of `call` ("IDirect3DDevice7::Clear").
    static size_t Count(std::string_view call);

    // Records one call; `format` is a printf format of this layer's own, never
    // runtime text.  Callers test IsEnabled first so nothing is formatted while off.
    static void Add(const char* call, const char* format, ...) __attribute__((format(printf, 2, 3)));

  private:
    static bool s_enabled;
};
