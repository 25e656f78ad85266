// A clipper that limits a primary surface's blits to a window.
#pragma once

#include "D3DUnknown.h"

class D3DWindow;

class IDirectDrawClipper : public D3DUnknown {
  public:
    HRESULT SetHWnd(DWORD flags, D3DWindow* window);
    D3DWindow* GetWindow() const { return m_window; }

  private:
    D3DWindow* m_window = nullptr;
};
