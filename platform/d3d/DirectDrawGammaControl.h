// The gamma ramp of a primary surface.  The ramp is applied when the primary
// shows a new picture (a blit or a flip), so it changes what the window shows,
// never what the back buffer holds.
#pragma once

#include "D3DUnknown.h"
#include "DirectDrawState.h"

#include <memory>

class IDirectDrawGammaControl : public D3DUnknown {
  public:
    explicit IDirectDrawGammaControl(std::shared_ptr<DirectDrawState> state);

    HRESULT GetGammaRamp(DWORD flags, DDGAMMARAMP* ramp);
    HRESULT SetGammaRamp(DWORD flags, const DDGAMMARAMP* ramp);

  private:
    std::shared_ptr<DirectDrawState> m_state;
};
