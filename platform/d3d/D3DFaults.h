// The fault switch of the DirectDraw / Direct3D layer: makes chosen calls fail
// with a chosen result and surfaces report themselves lost, so the driver's
// error and loss paths can be driven from tests.  Nothing is armed by default.
#pragma once

#include "D3DCallLog.h"
#include "D3DResults.h"

#include <cstdint>

class D3DFaults {
  public:
    // Calls of `call` ("IDirectDraw7::CreateSurface", "LoadLibraryA",
    // "GetProcAddress(DirectDrawCreateEx)") fail with `result`: the first `skip`
    // calls pass, then `count` calls fail (every later call when count < 0).
    static void FailCall(const char* call, HRESULT result, int count = -1, int skip = 0);

    // Every surface alive now reports itself lost until it is restored.
    static void LoseSurfaces();

    // The desktop's colour depth as GetDisplayMode reports it while windowed (32 unless set).
    static void SetDesktopBitDepth(uint32_t bits);
    static uint32_t DesktopBitDepth();

    // Disarms everything, puts the desktop depth back to 32 and offers every
    // texture format again.
    static void Reset();

    // Entry of every call of the layer: logs the call when the call log is on
    // and answers the armed failure of `call`, or DD_OK.  `format` formats the
    // arguments for the log (a printf format of this layer's own, or null).
    // With the log off and nothing armed it costs two flag tests, inline: the
    // draws of a frame make thousands of these calls.
    static HRESULT Enter(const char* call) { return Watching() ? Record(call, nullptr) : DD_OK; }
    template <typename... Args>
    static HRESULT Enter(const char* call, const char* format, Args... args)
    {
        return Watching() ? Record(call, format, args...) : DD_OK;
    }

  private:
    static bool Watching() { return s_anyFault || D3DCallLog::IsEnabled(); }
    static HRESULT Record(const char* call, const char* format, ...) __attribute__((format(printf, 2, 3)));

    static bool s_anyFault; // a failure is armed
};
