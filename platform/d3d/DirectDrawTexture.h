// A texture surface of the layer: made by IDirectDraw7::CreateSurface for a
// description with DDSCAPS_TEXTURE.  Its memory is kept in its own pixel
// format (16-, 24- or 32-bit RGB masks or DXT blocks, see D3DPixelFormat),
// so Lock hands out exactly what DirectDraw would; every change (Unlock of a
// writing lock, Blt, ReleaseDC of a changed device context) is turned into
// 32-bit pixels and given to its GL texture, which the device binds to its
// texture stages.  The memory is the texture's own, so a texture is never
// lost: IsLost answers DD_OK whatever the fault switch did to other surfaces.
//
// A cube map (DDSCAPS2_CUBEMAP with all six faces and DDSCAPS_COMPLEX) is the
// positive-X face; the five further faces are attached surfaces, found with
// GetAttachedSurface by their face bit in dwCaps2, and all six feed one GL
// cube-map texture.
//
// Which formats the device offers for textures (EnumTextureFormats) can be
// narrowed for tests of the engine's format fallbacks.
#pragma once

#include "D3DTextureTypes.h"
#include "DirectDrawSurface.h"

#include <cstdint>
#include <memory>
#include <vector>

class DirectDrawTexture : public IDirectDrawSurface7 {
  public:
    // The formats a device can offer, in the order EnumTextureFormats lists them.
    enum OfferedFormat : uint32_t {
        kOfferR5G6B5 = 0x001,
        kOfferX1R5G5B5 = 0x002,
        kOfferA1R5G5B5 = 0x004,
        kOfferA4R4G4B4 = 0x008,
        kOfferX8R8G8B8 = 0x010,
        kOfferA8R8G8B8 = 0x020,
        kOfferDXT1 = 0x040,
        kOfferDXT3 = 0x080,
        kOfferDXT5 = 0x100,
        kOfferAll = 0x1FF,
    };

    // Makes a texture (and for a cube map its faces) of the description;
    // DDERR_INVALIDPIXELFORMAT for a format the layer cannot hold,
    // DDERR_INVALIDPARAMS for a size of 0 and DDERR_TOOBIGSIZE beyond the GL
    // texture limit.  A description without a pixel format takes 32-bit ARGB.
    static HRESULT Create(const std::shared_ptr<DirectDrawState>& state, const DDSURFACEDESC2& desc,
                          IDirectDrawSurface7** surface);

    HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) override;
    HRESULT IsLost() override;
    HRESULT Restore() override;
    // A cube face by its DDSCAPS2_CUBEMAP_* bit, with a reference added.
    HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** surface) override;
    // Copies a rectangle of another texture or of a render target (the back
    // buffer) onto a rectangle of this texture, scaling by nearest pixels and
    // converting to this texture's format.  DXT textures take no Blt.
    HRESULT Blt(RECT* destRect, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags,
                void* effects) override;
    // The pixels as 32-bit 0xAARRGGBB words; a changed context is written back
    // (not to DXT textures).
    HRESULT GetDC(D3DDeviceContext** dc) override;
    HRESULT ReleaseDC(D3DDeviceContext* dc) override;
    // The memory in the texture's format.  DXT textures are locked whole and
    // report DDSD_LINEARSIZE with the level's size in lPitch; others report
    // their pitch.
    HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, void* event) override;
    HRESULT Unlock(RECT* rect) override;

    // ---- for the device ----
    // The GL texture to bind (a cube face answers its cube's) and its target
    // (GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP); 0 when it has none.
    uint32_t GetGLTexture() const;
    uint32_t GetGLTarget() const;
    const DDPIXELFORMAT& GetPixelFormat() const { return m_pixelFormat; }
    bool IsCubeMap() const { return (m_caps2 & DDSCAPS2_CUBEMAP) != 0; }
    // The texture as 0xAARRGGBB words, top row first.
    void ReadArgb(std::vector<uint32_t>& argb) const;

    static HRESULT EnumFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context);
    // Narrows the offered formats to the given OfferedFormat bits (kOfferAll: every one).
    static void SetOfferedFormats(uint32_t formats);
    static uint32_t GetOfferedFormats();
    // The DDPIXELFORMAT of one OfferedFormat bit.
    static DDPIXELFORMAT FormatOf(uint32_t offered);

  protected:
    ~DirectDrawTexture() override;

  private:
    DirectDrawTexture(const std::shared_ptr<DirectDrawState>& state, const DDSURFACEDESC2& desc,
                      const DDPIXELFORMAT& format, DWORD face);
    void Upload();
    void WriteArgb(const std::vector<uint32_t>& argb, const RECT& area);
    void ReleaseGL();

    DDPIXELFORMAT m_pixelFormat;
    DWORD m_caps = 0;
    DWORD m_caps2 = 0;
    DWORD m_face = 0; // the DDSCAPS2_CUBEMAP_* bit of a cube face, 0 for a plain texture
    uint64_t m_pitch = 0;
    std::vector<uint8_t> m_memory;
    DirectDrawTexture* m_cube = nullptr; // a face's cube (the positive-X face); not held
    DirectDrawTexture* m_faces[5] = {};  // the cube's further faces, one reference each
    uint32_t m_glTexture = 0;            // the cube's for every face
    bool m_glTextureLost = false;        // GL refused an upload and the name went
    std::vector<uint32_t> m_dcPixels;
    D3DDeviceContext m_dc;
    bool m_dcOut = false;
    bool m_locked = false;
    bool m_lockReadOnly = false;
};
