// DirectDraw 7 as far as the engine's driver uses it: one display driver (the
// process's GL renderer) that renders windowed, its display modes, the
// cooperative level, surfaces, clippers and the device identification.
#pragma once

#include "D3DUnknown.h"
#include "DirectDrawState.h"

#include <memory>

class D3DWindow;
class IDirectDrawSurface7;
class IDirectDrawClipper;

class IDirectDraw7 : public D3DUnknown {
  public:
    IDirectDraw7();

    // IID_IDirectDraw7 (this object) and IID_IDirect3D7 (the Direct3D object of this driver).
    HRESULT QueryInterface(REFIID iid, void** object) override;

    // DDSCL_NORMAL (windowed) or DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE on a window;
    // a null window with DDSCL_NORMAL gives the display back.
    HRESULT SetCooperativeLevel(D3DWindow* window, DWORD flags);
    HRESULT TestCooperativeLevel();
    // Shows the desktop's surface while full screen; the window is the desktop
    // here, so there is nothing to flip to.
    HRESULT FlipToGDISurface();
    // The mode in force: the one set while exclusive, else the desktop's (the
    // window's screen at the desktop depth).
    HRESULT GetDisplayMode(DDSURFACEDESC2* desc);
    // Exclusive mode only; the size must be one of the listed modes.
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits, DWORD refreshRate, DWORD flags);
    HRESULT RestoreDisplayMode();
    // Every listed mode (the sizes the engine names, at 16 and 32 bits); the
    // callback stops the enumeration by answering DDENUMRET_CANCEL.
    HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC2* filter, void* context,
                             LPDDENUMMODESCALLBACK2 callback);
    HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps);
    // A primary (simple or with a flip chain), an off-screen render target or a Z buffer.
    HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** surface, void* outer);
    HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, void* outer);
    // The display card's ids (from the system) and the GL renderer as its description.
    HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER2* identifier, DWORD flags);

    const std::shared_ptr<DirectDrawState>& GetState() const { return m_state; }

    // How many DirectDraw objects exist now.
    static int GetLiveCount();

  protected:
    ~IDirectDraw7() override;

  private:
    std::shared_ptr<DirectDrawState> m_state;
};

// The library's two entry points (reached through D3D_GetProcAddress).
HRESULT DirectDrawCreateEx(GUID* guid, void** object, REFIID iid, void* outer);
HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, void* context, DWORD flags);
