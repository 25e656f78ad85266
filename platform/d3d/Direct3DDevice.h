// A Direct3D 7 device on OpenGL's fixed-function pipeline.  Direct3D's
// conventions become GL's here:
// - matrices: Direct3D's row-vector matrices are GL's column-vector ones read
//   in the same memory order, so they are loaded as they are; the model-view
//   matrix is world x view;
// - depth: Direct3D's projection gives z in 0..w, GL clips z to -w..w, so the
//   projection sent to GL is followed by z' = 2z - w; the viewport's min and
//   max Z become GL's depth range;
// - screen: Direct3D counts rows from the top, GL from the bottom; viewports and
//   clear rectangles are turned over against the render target's height;
// - colours: a D3DCOLOR is 0xAARRGGBB;
// - clears: Direct3D clears only inside the viewport (GL's scissor does that here).
#pragma once

#include "D3DUnknown.h"

class IDirectDrawSurface7;

class IDirect3DDevice7 : public D3DUnknown {
  public:
    // Made by IDirect3D7::CreateDevice; holds a reference on the render target.
    IDirect3DDevice7(IDirectDrawSurface7* target, const D3DDEVICEDESC7& desc);

    HRESULT GetCaps(D3DDEVICEDESC7* desc);
    HRESULT BeginScene();
    HRESULT EndScene();
    // Clears the rectangles (all of the render target when none) within the viewport.
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD stencil);
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix);
    // The viewport must lie within the render target and its Z range within 0..1.
    HRESULT SetViewport(const D3DVIEWPORT7* viewport);
    HRESULT GetViewport(D3DVIEWPORT7* viewport);
    HRESULT SetRenderTarget(IDirectDrawSurface7* target, DWORD flags);
    HRESULT GetRenderTarget(IDirectDrawSurface7** target);
    HRESULT ValidateDevice(DWORD* passes);
    // The texture formats the device takes (see DirectDrawTexture).
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context);
    // Binds a texture surface (null: none) to a stage 0..7, holding a reference
    // on it while bound.  Until texture-stage states exist, stage 0 samples
    // its texture (modulated by the colour) and the other stages are off, as
    // Direct3D's stage defaults have it.
    HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* texture);
    HRESULT GetTexture(DWORD stage, IDirectDrawSurface7** texture);

    // ---- for the layer ----
    // Makes the target's window current and draws into the target; false when
    // the target has no storage.
    bool Bind();
    IDirectDrawSurface7* GetTarget() const { return m_target; }
    bool IsInScene() const { return m_inScene; }
    // Loads the GL matrices from the Direct3D transforms (after a draw that changed them).
    void ApplyTransforms();

    static void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX& product);
    static D3DMATRIX Identity();

    // How many devices exist now.
    static int GetLiveCount();

  protected:
    ~IDirect3DDevice7() override;

  private:
    void ApplyViewport();
    void ApplyDefaultStates();
    void ApplyTexture(DWORD stage);

    IDirectDrawSurface7* m_target;
    D3DDEVICEDESC7 m_desc;
    D3DVIEWPORT7 m_viewport;
    D3DMATRIX m_world;
    D3DMATRIX m_view;
    D3DMATRIX m_projection;
    bool m_inScene = false;
    IDirectDrawSurface7* m_textures[8] = {}; // a reference held on each
};
