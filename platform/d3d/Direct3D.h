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

    // Mesa's software rasterizer allocates its vertex storage anew for every
    // draw, some 25 MiB for a large triangle list.  Under the C library's
    // adaptive limits such a block, freed at the top of the heap, is given back
    // to the system and faulted in again page by page on the next draw, which
    // then takes twice as long, depending on nothing but where the block lay.
    // From the first call on (every device creation makes it) blocks up to
    // 32 MiB come from the heap and up to 256 MiB of free heap is kept for the
    // next frame.  Process-wide; programs that time raw GL beside the layer
    // call it first, so both run alike.
    static void KeepHeapForDraws();

    // What the one device can do, as enumeration reports it.
    static void GetDeviceDesc(D3DDEVICEDESC7& desc);

  protected:
    ~IDirect3D7() override;

  private:
    IDirectDraw7* m_directDraw;
};
