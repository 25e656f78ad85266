// What the render-utility shapes share: their look comes from a material of
// their own name (a ".mat" file of that name, or a default material of it),
// and the line shapes draw unlit.
//
// A named material is looked up on every draw; when one comes back it is set
// before the draw and cleared after it, otherwise the draw uses whatever
// material is current and nothing is cleared.  A shape object with a material
// of its own sets it when it has one and clears the current material when it
// has none, and clears nothing afterwards.
#pragma once

#include <cstdint>

class Q_Material;

// The material of that name (loaded on first use), or null when the material
// manager is not running.
Q_Material* Q_RUTGetMaterial(const char* name);
// Looks the material up and sets it when it comes back; the result is handed
// to Q_RUTEndMaterial after the draw.
Q_Material* Q_RUTBeginMaterial(const char* name);
// Clears the material when one was set.
void Q_RUTEndMaterial(Q_Material* material);
// The object pattern: the own material set, or the current one cleared.
void Q_RUTSetOwnMaterial(Q_Material* material);

// Lighting off for the lifetime of the object, the lights that were on saved
// and put back afterwards.
class Q_RUTUnlit {
  public:
    Q_RUTUnlit();
    ~Q_RUTUnlit();
    Q_RUTUnlit(const Q_RUTUnlit&) = delete;
    Q_RUTUnlit& operator=(const Q_RUTUnlit&) = delete;

  private:
    int32_t m_previous;
};
