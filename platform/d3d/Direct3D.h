// Direct3D 7 of one DirectDraw driver: its one device (the GL renderer, with
// hardware rasterisation and transform and lighting), the Z-buffer formats
// and the creation of the device on a render target.
#pragma once

#include "D3DUnknown.h"

class IDirectDraw7;
class IDirectDrawSurface7;
class IDirect3DDevice7;
class IDirect3DVertexBuffer7;
struct D3DVERTEXBUFFERDESC;

class IDirect3D7 : public D3DUnknown {
  public:
    // Holds a reference on the DirectDraw object it was asked of.
    explicit IDirect3D7(IDirectDraw7* directDraw);

    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, void* context);
    // 16-bit Z, 24-bit Z, and 24-bit Z with 8 bits of stencil (32 in all).
    HRESULT EnumZBufferFormats(REFCLSID device, LPD3DENUMPIXELFORMATSCALLBACK callback, void* context);
    HRESULT CreateDevice(REFCLSID device, IDirectDrawSurface7* target, IDirect3DDevice7** created);
    // A vertex buffer on the window of this driver's cooperative level (Direct3DVertexBuffer.cpp).
    HRESULT CreateVertexBuffer(D3DVERTEXBUFFERDESC* desc, IDirect3DVertexBuffer7** buffer, DWORD flags);

    // What the one device can do, as enumeration reports it.
    static void GetDeviceDesc(D3DDEVICEDESC7& desc);

  protected:
    ~IDirect3D7() override;

  private:
    IDirectDraw7* m_directDraw;
};
