// A DirectDraw surface on OpenGL.  Three kinds exist:
// - the primary: what the window shows (the window's own framebuffer); with a
//   flip chain it owns one back buffer that Flip shows;
// - a colour surface: a GL texture with a framebuffer object, the render
//   target of a device (and, later, a texture);
// - a Z buffer: a depth (and stencil) renderbuffer, attached to a colour
//   surface with AddAttachedSurface.
// Pixels handed out (GetDC, Lock) are 0xAARRGGBB words, top row first, as
// DirectDraw lays them out; GL's bottom-up rows are turned here and nowhere else.
#pragma once

#include "D3DUnknown.h"
#include "DirectDrawState.h"

#include <memory>
#include <vector>

class D3DWindow;
class IDirectDrawClipper;

class IDirectDrawSurface7 : public D3DUnknown {
  public:
    enum class Kind { Primary, Colour, ZBuffer, Texture }; // Texture: a DirectDrawTexture

    // Made by IDirectDraw7::CreateSurface.
    IDirectDrawSurface7(std::shared_ptr<DirectDrawState> state, Kind kind, const DDSURFACEDESC2& desc);

    // IID_IDirectDrawGammaControl on a primary.
    HRESULT QueryInterface(REFIID iid, void** object) override;

    virtual HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc);
    // DDERR_SURFACELOST while lost, else DD_OK.
    virtual HRESULT IsLost();
    // Gives a lost surface new storage (its old contents are gone); a primary
    // restores its flip chain, a colour surface re-attaches its Z buffer.
    virtual HRESULT Restore();
    HRESULT SetClipper(IDirectDrawClipper* clipper);
    // The back buffer of a flip chain (DDSCAPS_BACKBUFFER) or the attached Z
    // buffer (DDSCAPS_ZBUFFER), with a reference added.
    virtual HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** surface);
    // Attaches a Z buffer of the same size to a colour surface.
    HRESULT AddAttachedSurface(IDirectDrawSurface7* surface);
    HRESULT DeleteAttachedSurface(DWORD flags, IDirectDrawSurface7* surface);
    // Copies a rectangle of a colour surface.  Onto the primary the destination
    // is in screen coordinates and the window shows the result at once.
    virtual HRESULT Blt(RECT* destRect, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags,
                        void* effects);
    // Shows the flip chain's back buffer in the window.
    HRESULT Flip(IDirectDrawSurface7* target, DWORD flags);
    // The surface's pixels in memory (see D3DDeviceContext); one at a time.
    virtual HRESULT GetDC(D3DDeviceContext** dc);
    virtual HRESULT ReleaseDC(D3DDeviceContext* dc);
    // The pixels of `rect` (null: all) in memory; Unlock writes them back
    // unless the lock was DDLOCK_READONLY.
    virtual HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, void* event);
    virtual HRESULT Unlock(RECT* rect);

    // ---- for the layer's objects ----
    // Gives a new surface its GL storage; false when GL refused it.
    bool Initialise() { return CreateStorage(); }
    Kind GetKind() const { return m_kind; }
    bool IsRenderTarget() const { return m_kind == Kind::Colour && (m_caps & DDSCAPS_3DDEVICE); }
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    // The GL framebuffer that draws into this surface (a colour surface's own,
    // the window's for a primary); 0 when it has no storage.
    uint32_t GetFramebuffer() const;
    IDirectDrawSurface7* GetZBuffer() const { return m_zBuffer; }
    bool HasStencil() const { return m_stencilBits > 0; }
    // A Z buffer's stencil planes, as far as a program can tell: a depth
    // clear of a packed depth-stencil buffer that keeps the stencil costs the
    // driver a read of every word to keep its stencil byte, where a clear of
    // both writes the words whole.  So the device clears the stencil with the
    // depth where that changes nothing a draw could see: planes nothing has
    // cleared or drawn with the stencil test on since they were made (their
    // content undefined), or planes one whole clear left holding one value
    // (cleared again with it).  `value` is the value to clear them with.
    bool StencilClearsWithDepth(DWORD& value) const;
    // A clear of the stencil planes with `value`, of all of them or a part.
    void StencilCleared(DWORD value, bool whole);
    // A draw with the stencil test on: the planes hold what draws wrote.
    void StencilDrawn() { m_stencil = StencilContent::Drawn; }
    bool IsLostNow() const { return m_lost; }
    D3DWindow* GetWindow() const { return m_window; }
    // Makes the surface's window current; false without a window.
    bool MakeCurrent() const;

    // ---- for the fault switch and the windows ----
    static void LoseAll();
    static void WindowGone(D3DWindow* window);
    static int GetLiveCount();

  protected:
    ~IDirectDrawSurface7() override;

  private:
    bool CreateStorage();
    void DestroyStorage();
    void AttachZ();
    HRESULT ReadPixels(std::vector<uint32_t>& pixels);
    void WritePixels(const std::vector<uint32_t>& pixels);
    // Shows `source` of the colour surface `picture` over `dest` of the window
    // (rectangles top-down, in the surface's and the window's pixels) and swaps.
    void Present(const IDirectDrawSurface7& picture, const RECT& source, const RECT& dest);
    // Whether this surface has shown a picture on its window yet (the first
    // one is drawn, later ones of the same size are blitted).
    bool m_presented = false;

    std::shared_ptr<DirectDrawState> m_state;
    D3DWindow* m_window = nullptr; // the window the GL objects live on
    Kind m_kind;
    DWORD m_caps = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    DDPIXELFORMAT m_format;
    uint32_t m_zBits = 0;
    uint32_t m_stencilBits = 0;
    // A Z buffer's stencil planes: undefined, one value everywhere, or drawn.
    enum class StencilContent : uint8_t { Undefined, Uniform, Drawn };
    StencilContent m_stencil = StencilContent::Undefined;
    DWORD m_stencilValue = 0; // with Uniform
    bool m_lost = false;

    uint32_t m_texture = 0;      // colour storage
    uint32_t m_framebuffer = 0;  // colour surface's framebuffer object
    uint32_t m_renderbuffer = 0; // Z storage

    IDirectDrawSurface7* m_backBuffer = nullptr; // a flip chain's, owned by the primary
    IDirectDrawSurface7* m_chainOwner = nullptr; // the primary of the chain this back buffer belongs to
    IDirectDrawSurface7* m_zBuffer = nullptr;    // attached Z buffer (a reference held)
    IDirectDrawSurface7* m_zOwner = nullptr;     // the colour surface this Z buffer is attached to
    IDirectDrawClipper* m_clipper = nullptr;     // a reference held

    std::vector<uint32_t> m_pixels; // memory of GetDC and Lock
    D3DDeviceContext m_dc;
    bool m_dcOut = false;
    bool m_locked = false;
    bool m_lockReadOnly = false;
};
