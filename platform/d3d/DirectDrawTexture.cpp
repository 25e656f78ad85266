/*
 * Keeps a texture's pixels in system memory in the program's own format and sends them to OpenGL,
 * decoded to 32-bit colour, whenever they change. Create checks the request, zeroes the memory and
 * makes the first upload; later Blt, ReleaseDC and Unlock change or expose that memory and then
 * call Upload. Reads come from the memory and never from GL, so the GL texture is a derived copy
 * that can be rebuilt. A cube map is one root surface for the positive X face plus five attached
 * faces; all six share the root's GL texture. A lock and a device context exclude each other, and
 * both block a Blt into the texture.
 */
#include "DirectDrawTexture.h"

#include "D3DEgl.h"
#include "D3DFaults.h"
#include "D3DGL.h"
#include "D3DPixelFormat.h"
#include "D3DSystemInfo.h"

#include <algorithm>
#include <cstring>

namespace {

// Narrowing this mask changes only what EnumFormats reports. Create does not consult it and
// accepts whatever D3DPixelFormat::IsSupported allows.
uint32_t g_offeredFormats = DirectDrawTexture::kOfferAll;

// The order matters twice: Upload adds the index to GL_TEXTURE_CUBE_MAP_POSITIVE_X, whose six
// targets run in this same order, and entry 0 marks the root of a cube.
constexpr DWORD kFaceBits[6] = {DDSCAPS2_CUBEMAP_POSITIVEX, DDSCAPS2_CUBEMAP_NEGATIVEX,
                                DDSCAPS2_CUBEMAP_POSITIVEY, DDSCAPS2_CUBEMAP_NEGATIVEY,
                                DDSCAPS2_CUBEMAP_POSITIVEZ, DDSCAPS2_CUBEMAP_NEGATIVEZ};

// Expects exactly one face bit. Zero or a combination of bits matches nothing and falls back to
// index 0.
int FaceIndex(DWORD face)
{
    for (int i = 0; i < 6; ++i)
        if (kFaceBits[i] == face)
            return i;
    return 0;
}

// Right and bottom are exclusive, so 0,0,64,64 fits a 64 by 64 surface while a right edge of 65
// does not. Empty and inverted rectangles are refused too, which keeps the divisors in Blt above
// zero.
bool ValidRect(const RECT& r, int32_t width, int32_t height)
{
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height && r.left < r.right &&
           r.top < r.bottom;
}

// Keeps the binding of one texture target of the active unit across an upload.
class TextureBindingScope {
  public:
    explicit TextureBindingScope(GLenum target) : m_target(target)
    {
        // Must run before the upload binds its own texture, since the destructor puts back
        // whatever was read here.
        glGetIntegerv(target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D,
                      &m_previous);
    }
    ~TextureBindingScope() { glBindTexture(m_target, static_cast<GLuint>(m_previous)); }

  private:
    GLenum m_target;
    GLint m_previous = 0;
};

} // namespace

// Expects a single offer bit; any other value returns a default DDPIXELFORMAT. The block formats
// get only a flag and a four-character code, so code that uses the bit count or the masks has to
// branch on IsBlockFormat first.
DDPIXELFORMAT DirectDrawTexture::FormatOf(uint32_t offered)
{
    DDPIXELFORMAT format;
    auto rgb = [&format](DWORD flags, DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a) {
        format.dwFlags = flags;
        format.dwRGBBitCount = bits;
        format.dwRBitMask = r;
        format.dwGBitMask = g;
        format.dwBBitMask = b;
        format.dwRGBAlphaBitMask = a;
    };
    switch (offered) {
    case kOfferR5G6B5:
        rgb(DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0);
        break;
    case kOfferX1R5G5B5:
        rgb(DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0);
        break;
    case kOfferA1R5G5B5:
        rgb(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000);
        break;
    case kOfferA4R4G4B4:
        rgb(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000);
        break;
    case kOfferX8R8G8B8:
        rgb(DDPF_RGB, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
        break;
    case kOfferA8R8G8B8:
        rgb(DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
        break;
    case kOfferDXT1:
    case kOfferDXT3:
    case kOfferDXT5:
        format.dwFlags = DDPF_FOURCC;
        format.dwFourCC = offered == kOfferDXT1   ? FOURCC_DXT1
                          : offered == kOfferDXT3 ? FOURCC_DXT3
                                                  : FOURCC_DXT5;
        break;
    default:
        break;
    }
    return format;
}

HRESULT DirectDrawTexture::EnumFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context)
{
    if (!callback)
        return DDERR_INVALIDPARAMS;
    // Walks up from bit 1 and stops at the first bit outside kOfferAll, so the offer bits must
    // stay contiguous from 1 upwards; formats placed after a gap would not be reached.
    for (uint32_t bit = 1; bit & kOfferAll; bit <<= 1) {
        if (!(g_offeredFormats & bit))
            continue;
        // The callback gets a fresh local copy, so its changes affect neither later formats nor
        // the next enumeration. Cancelling ends the walk but still counts as success.
        DDPIXELFORMAT format = FormatOf(bit);
        if (callback(&format, context) == D3DENUMRET_CANCEL)
            break;
    }
    return D3D_OK;
}

void DirectDrawTexture::SetOfferedFormats(uint32_t formats)
{
    g_offeredFormats = formats & kOfferAll;
}

uint32_t DirectDrawTexture::GetOfferedFormats()
{
    return g_offeredFormats;
}

DirectDrawTexture::DirectDrawTexture(const std::shared_ptr<DirectDrawState>& state,
                                     const DDSURFACEDESC2& desc, const DDPIXELFORMAT& format, DWORD face)
    : IDirectDrawSurface7(state, Kind::Texture, desc), m_pixelFormat(format), m_caps(desc.ddsCaps.dwCaps),
      m_caps2(desc.ddsCaps.dwCaps2), m_face(face)
{
    // A cube is requested with all six face bits set, but each surface must report only its own,
    // because GetAttachedSurface and callers tell the faces apart by that bit.
    if (m_face)
        m_caps2 = (m_caps2 & ~DDSCAPS2_CUBEMAP_ALLFACES) | m_face;
    m_pitch = D3DPixelFormat::RowBytes(format, desc.dwWidth);
    m_memory.assign(static_cast<size_t>(D3DPixelFormat::LevelBytes(format, desc.dwWidth, desc.dwHeight)), 0);
}

DirectDrawTexture::~DirectDrawTexture()
{
    // Faces may outlive the cube when the program holds references to them. Clearing the back
    // pointer before Release stops a face from reaching into this dying object, either in its own
    // destructor or in a later Upload.
    for (DirectDrawTexture*& face : m_faces) {
        if (!face)
            continue;
        face->m_cube = nullptr;
        face->Release();
        face = nullptr;
    }
    // A face destroyed before its cube empties its slot there, so the cube does not release it a
    // second time.
    if (m_cube) {
        for (DirectDrawTexture*& face : m_cube->m_faces)
            if (face == this)
                face = nullptr;
    }
    ReleaseGL();
}

void DirectDrawTexture::ReleaseGL()
{
    // Only the owner of the GL name deletes it; an attached face has m_cube set and is skipped.
    // Deletion needs the window's context current, so without a window the name is just forgotten.
    if (!m_cube && m_glTexture && GetWindow() && MakeCurrent()) {
        glDeleteTextures(1, &m_glTexture);
        D3DEgl::NoteObjectDeleted();
    }
    m_glTexture = 0;
}

HRESULT DirectDrawTexture::Create(const std::shared_ptr<DirectDrawState>& state, const DDSURFACEDESC2& desc,
                                  IDirectDrawSurface7** surface)
{
    *surface = nullptr;
    if (!(desc.dwFlags & DDSD_WIDTH) || !(desc.dwFlags & DDSD_HEIGHT) || desc.dwWidth == 0 ||
        desc.dwHeight == 0)
        return DDERR_INVALIDPARAMS;
    // The size is checked against GL's limit before the constructor allocates memory for it.
    const DWORD limit = static_cast<DWORD>(D3DSystemInfo::GetGLInfo().maxTextureSize);
    if (desc.dwWidth > limit || desc.dwHeight > limit)
        return DDERR_TOOBIGSIZE;
    // Without DDSD_PIXELFORMAT the caller's format field is ignored and the texture becomes 32-bit
    // with alpha.
    DDPIXELFORMAT format = FormatOf(kOfferA8R8G8B8);
    if (desc.dwFlags & DDSD_PIXELFORMAT)
        format = desc.ddpfPixelFormat;
    if (!D3DPixelFormat::IsSupported(format))
        return DDERR_INVALIDPIXELFORMAT;
    const bool cube = (desc.ddsCaps.dwCaps2 & DDSCAPS2_CUBEMAP) != 0;
    // A cube must ask for all six faces at once, be marked complex, be square and use an
    // uncompressed format. Later code relies on this: the faces are made together and share one
    // size and format.
    if (cube && ((desc.ddsCaps.dwCaps2 & DDSCAPS2_CUBEMAP_ALLFACES) != DDSCAPS2_CUBEMAP_ALLFACES ||
                 !(desc.ddsCaps.dwCaps & DDSCAPS_COMPLEX) || desc.dwWidth != desc.dwHeight ||
                 D3DPixelFormat::IsBlockFormat(format)))
        return DDERR_INVALIDCAPS;

    // The cube's root stands for positive X itself, which is why only five more faces are made
    // below. A plain texture has face 0.
    DirectDrawTexture* texture = new DirectDrawTexture(state, desc, format, cube ? kFaceBits[0] : 0);
    if (!texture->MakeCurrent()) {
        texture->Release();
        return DDERR_NOHWND;
    }
    if (cube) {
        for (int i = 0; i < 5; ++i) {
            texture->m_faces[i] = new DirectDrawTexture(state, desc, format, kFaceBits[i + 1]);
            // The back pointer takes no reference, while the cube owns each face's creation
            // reference. A counted reference both ways would keep the whole cube alive for good.
            texture->m_faces[i]->m_cube = texture;
        }
    }
    // The GL texture starts with the zeroed memory (every face of a cube).
    texture->Upload();
    for (DirectDrawTexture* face : texture->m_faces)
        if (face)
            face->Upload();
    // Upload leaves the name at 0 when GL refuses a plain texture's image, so that failure shows
    // up here. Releasing the root also releases any faces through its destructor.
    if (!texture->GetGLTexture()) {
        texture->Release();
        return DDERR_OUTOFVIDEOMEMORY;
    }
    *surface = texture;
    return DD_OK;
}

uint32_t DirectDrawTexture::GetGLTexture() const
{
    // Attached faces have no GL name of their own and answer with the cube's. The root has no
    // m_cube and answers for itself.
    const DirectDrawTexture* owner = m_face && m_cube ? m_cube : this;
    if (m_face && !m_cube && m_face != kFaceBits[0])
        return 0; // a face whose cube is gone
    return owner->GetWindow() ? owner->m_glTexture : 0;
}

uint32_t DirectDrawTexture::GetGLTarget() const
{
    return IsCubeMap() ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
}

void DirectDrawTexture::ReadArgb(std::vector<uint32_t>& argb) const
{
    // Produces a tightly packed image, width words per row, whatever the pitch of the stored
    // format. Block formats are decoded as well, so they can serve as a Blt source or be read
    // through a device context.
    argb.assign(static_cast<size_t>(GetWidth()) * static_cast<size_t>(GetHeight()), 0);
    D3DPixelFormat::Decode(m_pixelFormat, m_memory.data(), m_pitch, static_cast<uint32_t>(GetWidth()),
                           static_cast<uint32_t>(GetHeight()), argb.data());
}

// Sends the whole image even after a small change. With no window or context it returns quietly
// and the memory keeps the new pixels, which the next successful upload will carry.
void DirectDrawTexture::Upload()
{
    DirectDrawTexture* owner = m_face && m_cube ? m_cube : this;
    if (m_face && !m_cube && m_face != kFaceBits[0])
        return;
    if (!GetWindow() || !MakeCurrent())
        return;
    const GLenum target = GetGLTarget();
    TextureBindingScope scope(target);
    // The first upload creates the name and later ones reuse it. For a cube that is the root's
    // upload in Create, and the faces then fill the other images of the same texture.
    if (!owner->m_glTexture) {
        glGenTextures(1, &owner->m_glTexture);
        if (owner->m_glTexture && owner->m_glTextureLost) {
            // Back under a new name: a device that drew with the texture while
            // it had none must look at it again, as after a deletion.
            owner->m_glTextureLost = false;
            D3DEgl::NoteObjectDeleted();
        }
        glBindTexture(target, owner->m_glTexture);
        // Direct3D's stage defaults: point sampling, wrapped coordinates, one level.
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, 0);
    } else {
        glBindTexture(target, owner->m_glTexture);
    }
    std::vector<uint32_t> argb;
    ReadArgb(argb);
    // Negative Y, for example, has index 3, and GL_TEXTURE_CUBE_MAP_POSITIVE_X + 3 is
    // GL_TEXTURE_CUBE_MAP_NEGATIVE_Y.
    const GLenum image =
        IsCubeMap() ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(FaceIndex(m_face)) : GL_TEXTURE_2D;
    // Only this upload's error counts below.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Other code may have left different unpack settings. The decoded rows are packed 32-bit
    // words, so they have no padding and meet the 4-byte alignment.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Top row first: texture coordinate v = 0 is the first row, as in Direct3D.
    glTexImage2D(image, 0, GL_RGBA8, GetWidth(), GetHeight(), 0, GL_BGRA, GL_UNSIGNED_BYTE, argb.data());
    // A refused image of a plain texture drops the name, so GetGLTexture reports 0. The lost flag
    // makes a later upload that gets a new name announce it to the devices.
    if (glGetError() != GL_NO_ERROR && owner->m_glTexture && !m_face) {
        glDeleteTextures(1, &owner->m_glTexture);
        D3DEgl::NoteObjectDeleted();
        owner->m_glTexture = 0;
        owner->m_glTextureLost = true;
    }
}

// Expects `argb` to hold just the area, tightly packed, and the area to lie inside the surface. It
// cannot serve block formats, where a pixel has no byte address of its own; callers rule those
// out. GL sees the change only after Upload.
void DirectDrawTexture::WriteArgb(const std::vector<uint32_t>& argb, const RECT& area)
{
    const uint32_t bytes = m_pixelFormat.dwRGBBitCount / 8;
    uint8_t* at =
        m_memory.data() + static_cast<size_t>(area.top) * m_pitch + static_cast<size_t>(area.left) * bytes;
    D3DPixelFormat::Encode(m_pixelFormat, argb.data(), static_cast<uint32_t>(area.right - area.left),
                           static_cast<uint32_t>(area.bottom - area.top), at, m_pitch);
}

HRESULT DirectDrawTexture::GetSurfaceDesc(DDSURFACEDESC2* desc)
{
    if (HRESULT hr = D3DFaults::Enter("IDirectDrawSurface7::GetSurfaceDesc"); FAILED(hr))
        return hr;
    if (!desc)
        return DDERR_INVALIDPARAMS;
    *desc = DDSURFACEDESC2{};
    const bool blocks = D3DPixelFormat::IsBlockFormat(m_pixelFormat);
    desc->dwFlags =
        DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | (blocks ? DDSD_LINEARSIZE : DDSD_PITCH);
    desc->dwWidth = static_cast<DWORD>(GetWidth());
    desc->dwHeight = static_cast<DWORD>(GetHeight());
    // One field serves two meanings, told apart by the flags set above: the byte step between
    // rows, or the total size for block formats. A 64 by 64 DXT1 image reports 2048, being 256
    // blocks of 8 bytes.
    desc->lPitch = static_cast<int32_t>(blocks ? m_memory.size() : m_pitch);
    desc->ddpfPixelFormat = m_pixelFormat;
    desc->ddsCaps.dwCaps = m_caps;
    desc->ddsCaps.dwCaps2 = m_caps2;
    return DD_OK;
}

HRESULT DirectDrawTexture::IsLost()
{
    // No lost state is kept for a texture, so the answer is simply what D3DFaults::Enter returns.
    // Restore works the same way and leaves the pixels as they are.
    return D3DFaults::Enter("IDirectDrawSurface7::IsLost");
}

HRESULT DirectDrawTexture::Restore()
{
    return D3DFaults::Enter("IDirectDrawSurface7::Restore");
}

HRESULT DirectDrawTexture::GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** surface)
{
    if (HRESULT hr = D3DFaults::Enter("IDirectDrawSurface7::GetAttachedSurface", "0x%X, 0x%X",
                                      caps ? caps->dwCaps : 0u, caps ? caps->dwCaps2 : 0u);
        FAILED(hr))
        return hr;
    if (!caps || !surface)
        return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    const DWORD face = caps->dwCaps2 & DDSCAPS2_CUBEMAP_ALLFACES;
    for (DirectDrawTexture* candidate : m_faces) {
        // The match is exact, so a request naming two faces finds nothing. Positive X is not found
        // either, because it is the cube surface itself and not in m_faces.
        if (candidate && face && candidate->m_face == face) {
            candidate->AddRef();
            *surface = candidate;
            return DD_OK;
        }
    }
    return DDERR_NOTFOUND;
}

HRESULT DirectDrawTexture::Blt(RECT* destRect, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags,
                               void*)
{
    if (HRESULT hr =
            D3DFaults::Enter("IDirectDrawSurface7::Blt", "%p, 0x%X", static_cast<void*>(source), flags);
        FAILED(hr))
        return hr;
    if (!source || source == this)
        return DDERR_INVALIDPARAMS;
    // Only the destination has to be uncompressed, since the result is written pixel by pixel; a
    // compressed source texture is decoded first.
    if (D3DPixelFormat::IsBlockFormat(m_pixelFormat))
        return DDERR_UNSUPPORTED;
    if (m_locked || m_dcOut)
        return DDERR_SURFACEBUSY;

    // The source's pixels as 0xAARRGGBB words.
    std::vector<uint32_t> pixels;
    const int32_t sourceWidth = source->GetWidth(), sourceHeight = source->GetHeight();
    if (source->GetKind() == Kind::Texture) {
        static_cast<DirectDrawTexture*>(source)->ReadArgb(pixels);
    } else if (source->GetKind() == Kind::Colour) {
        DDSURFACEDESC2 locked;
        // A colour surface's pixels live in GL, so its own Lock fetches them; a failure there is
        // passed on with this texture untouched.
        if (HRESULT hr = source->Lock(nullptr, &locked, DDLOCK_READONLY | DDLOCK_WAIT, nullptr); FAILED(hr))
            return hr;
        pixels.resize(static_cast<size_t>(sourceWidth) * static_cast<size_t>(sourceHeight));
        // Copied row by row because the locked pitch need not equal the width times 4. Once
        // copied, the source can be unlocked before the rectangle checks, which may return early.
        for (int32_t y = 0; y < sourceHeight; ++y)
            std::memcpy(pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(sourceWidth),
                        static_cast<const uint8_t*>(locked.lpSurface) +
                            static_cast<size_t>(y) * locked.lPitch,
                        static_cast<size_t>(sourceWidth) * 4);
        source->Unlock(nullptr);
    } else {
        return DDERR_INVALIDPARAMS;
    }

    const RECT src = sourceRect ? *sourceRect : RECT{0, 0, sourceWidth, sourceHeight};
    const RECT dst = destRect ? *destRect : RECT{0, 0, GetWidth(), GetHeight()};
    if (!ValidRect(src, sourceWidth, sourceHeight) || !ValidRect(dst, GetWidth(), GetHeight()))
        return DDERR_INVALIDRECT;
    const int64_t dw = dst.right - dst.left, dh = dst.bottom - dst.top;
    const int64_t sw = src.right - src.left, sh = src.bottom - src.top;
    std::vector<uint32_t> area(static_cast<size_t>(dw * dh));
    for (int64_t y = 0; y < dh; ++y) {
        // Nearest-pixel scaling in whole numbers: stretching 2 pixels to 4 reads source columns 0,
        // 0, 1, 1, and shrinking 4 to 2 reads 0 and 2. As x stays below dw, the result stays
        // inside the source rectangle; 64-bit values keep the products from overflowing.
        const int64_t sy = src.top + y * sh / dh;
        for (int64_t x = 0; x < dw; ++x) {
            const int64_t sx = src.left + x * sw / dw;
            area[static_cast<size_t>(y * dw + x)] = pixels[static_cast<size_t>(sy * sourceWidth + sx)];
        }
    }
    WriteArgb(area, dst);
    Upload();
    return DD_OK;
}

HRESULT DirectDrawTexture::GetDC(D3DDeviceContext** dc)
{
    if (HRESULT hr = D3DFaults::Enter("IDirectDrawSurface7::GetDC"); FAILED(hr))
        return hr;
    if (!dc)
        return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    if (m_dcOut)
        return DDERR_DCALREADYCREATED;
    if (m_locked)
        return DDERR_SURFACEBUSY;
    // The caller draws on a decoded copy, not on the texture's memory. m_dc.bits points into this
    // vector, so it must not be resized while the context is out.
    ReadArgb(m_dcPixels);
    m_dc = D3DDeviceContext{};
    m_dc.surface = this;
    m_dc.width = GetWidth();
    m_dc.height = GetHeight();
    m_dc.pitch = GetWidth() * 4;
    m_dc.bits = m_dcPixels.data();
    m_dcOut = true;
    *dc = &m_dc;
    return DD_OK;
}

HRESULT DirectDrawTexture::ReleaseDC(D3DDeviceContext* dc)
{
    if (HRESULT hr = D3DFaults::Enter("IDirectDrawSurface7::ReleaseDC"); FAILED(hr))
        return hr;
    if (!m_dcOut || dc != &m_dc)
        return DDERR_NODC;
    m_dcOut = false;
    // Changes reach the texture only if `modified` was set on the context. For a block format they
    // are dropped, because WriteArgb cannot encode it.
    if (m_dc.modified && !D3DPixelFormat::IsBlockFormat(m_pixelFormat)) {
        WriteArgb(m_dcPixels, RECT{0, 0, GetWidth(), GetHeight()});
        Upload();
    }
    m_dc = D3DDeviceContext{};
    return DD_OK;
}

HRESULT DirectDrawTexture::Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, void*)
{
    if (HRESULT hr = D3DFaults::Enter("IDirectDrawSurface7::Lock", "0x%X", flags); FAILED(hr))
        return hr;
    if (!desc)
        return DDERR_INVALIDPARAMS;
    if (m_locked || m_dcOut)
        return DDERR_SURFACEBUSY;
    const RECT whole{0, 0, GetWidth(), GetHeight()};
    const RECT area = rect ? *rect : whole;
    if (!ValidRect(area, whole.right, whole.bottom))
        return DDERR_INVALIDRECT;
    const bool blocks = D3DPixelFormat::IsBlockFormat(m_pixelFormat);
    // Block formats can be locked only as a whole, since an arbitrary rectangle need not start on
    // a block boundary.
    if (blocks && (area.left || area.top || area.right != whole.right || area.bottom != whole.bottom))
        return DDERR_INVALIDRECT;
    // This overwrites the whole description, so the surface flag and pointer have to be added
    // afterwards. The pitch stays that of the full surface even for a partial lock.
    GetSurfaceDesc(desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    // For a 16-bit format with a pitch of 512, a lock at left 3, top 2 starts at byte 2 * 512 + 3
    // * 2 = 1030.
    const size_t offset = blocks ? 0
                                 : static_cast<size_t>(area.top) * m_pitch +
                                       static_cast<size_t>(area.left) * (m_pixelFormat.dwRGBBitCount / 8);
    // The caller writes straight into the texture's memory, so there is nothing to copy back at
    // Unlock; GL just has to be given the new pixels.
    desc->lpSurface = m_memory.data() + offset;
    m_locked = true;
    m_lockReadOnly = (flags & DDLOCK_READONLY) != 0;
    return DD_OK;
}

HRESULT DirectDrawTexture::Unlock(RECT*)
{
    if (HRESULT hr = D3DFaults::Enter("IDirectDrawSurface7::Unlock"); FAILED(hr))
        return hr;
    if (!m_locked)
        return DDERR_NOTLOCKED;
    m_locked = false;
    // The rectangle argument is ignored and the full image is sent. A read-only lock skips that
    // cost, so anything written under one stays in memory and out of GL until another upload.
    if (!m_lockReadOnly)
        Upload();
    return DD_OK;
}
