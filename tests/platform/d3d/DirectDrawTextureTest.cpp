/*
 * Creates textures on a small render chain and checks that their pixels, formats and lifetimes
 * come out as a DirectDraw caller expects. Pixels enter through Lock, memcpy and Unlock or through
 * Blt, and are read back from GL, from a second Lock or from the back buffer's device context.
 * BUILD_CHAIN has to come first in a test, because textures are made by the chain's DirectDraw
 * object and GL needs its context. The live surface count and the set of offered formats are
 * static state shared between tests, so counts are compared with an earlier reading and the
 * offered set is put back.
 */
#include "D3DTestChain.h"

#include "d3d/D3DGL.h"
#include "d3d/D3DPixelFormat.h"
#include "d3d/DirectDrawTexture.h"

#include <cstring>
#include <vector>

namespace {

class DirectDrawTextureTest : public D3DTest {
  protected:
    // Returns a texture whose reference the caller must release, or null when creation is refused;
    // the optional result receives the HRESULT either way. With a null format the pixel format
    // flag is left out and CreateSurface chooses, which the quad test relies on to be four bytes
    // per texel in 0xAARRGGBB order.
    IDirectDrawSurface7* MakeTexture(DWORD width, DWORD height, const DDPIXELFORMAT* format,
                                     HRESULT* result = nullptr)
    {
        DDSURFACEDESC2 desc;
        // The flags say which fields count, so a format without DDSD_PIXELFORMAT would not be part
        // of the request.
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (format ? DDSD_PIXELFORMAT : 0);
        desc.dwWidth = width;
        desc.dwHeight = height;
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_WRITEONLY;
        if (format)
            desc.ddpfPixelFormat = *format;
        // Starting from null means a refused call that leaves the pointer alone still returns
        // null.
        IDirectDrawSurface7* texture = nullptr;
        HRESULT hr = chain.directDraw->CreateSurface(&desc, &texture, nullptr);
        if (result)
            *result = hr;
        return texture;
    }

    // What GL holds for a 2-D texture, 0xAARRGGBB, top row first.
    static std::vector<uint32_t> GLPixels(IDirectDrawSurface7* surface)
    {
        // An unchecked downcast: the surface must be a texture, and passing the back buffer here
        // would be undefined behaviour.
        auto* texture = static_cast<DirectDrawTexture*>(surface);
        std::vector<uint32_t> pixels(static_cast<size_t>(surface->GetWidth() * surface->GetHeight()));
        // The GL calls below act on the current context, so this has to come before the first of
        // them.
        surface->MakeCurrent();
        GLint previous = 0;
        // The device may have a texture of its own bound here, so the binding is remembered and
        // put back after the read.
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, texture->GetGLTexture());
        // Pixels are read as four bytes, so rows are multiples of 4 and get no padding: a 3-pixel
        // row takes 12 bytes and the vector is filled without gaps.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // Bytes in the order blue, green, red, alpha make 0xAARRGGBB when read as a little-endian
        // 32-bit value. GL also expands smaller or compressed formats to this layout.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        return pixels;
    }

    // Belongs to the fixture, which gtest builds anew for each test, so no device state is carried
    // over through it.
    D3DTestChain chain;
};

// This is a macro because a failing ASSERT returns from the function it stands in. Inside a helper
// it would leave just the helper, and the test would go on with an unbuilt chain.
#define BUILD_CHAIN(w, h)                                                                                    \
    do {                                                                                                     \
        D3D_REQUIRE_OFFSCREEN();                                                                             \
        ASSERT_TRUE(chain.Build(w, h));                                                                      \
    } while (0)

} // namespace

TEST_F(DirectDrawTextureTest, LockedSixteenBitPixelsReachTheGLTexture)
{
    BUILD_CHAIN(16, 16);
    const DDPIXELFORMAT format = DirectDrawTexture::FormatOf(DirectDrawTexture::kOfferR5G6B5);
    IDirectDrawSurface7* texture = MakeTexture(3, 2, &format);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetKind(), IDirectDrawSurface7::Kind::Texture);

    DDSURFACEDESC2 desc;
    ASSERT_EQ(texture->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    // Three pixels of two bytes make 6; rows are not padded to a multiple of 4, so an upload must
    // not assume GL's default alignment.
    EXPECT_EQ(desc.lPitch, 6);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 16u);
    auto* rows = static_cast<uint8_t*>(desc.lpSurface);
    const uint16_t red = 0xF800, blue = 0x001F;
    std::memcpy(rows, &red, 2);
    // Byte 6 + 4 = 10 is row 1, column 2, which is index 1 * 3 + 2 = 5 in the GL read-back below.
    std::memcpy(rows + desc.lPitch + 4, &blue, 2);
    // One lock at a time: the second is refused while the first is out. The write pointer was
    // taken before, so reusing desc does no harm.
    EXPECT_EQ(texture->Lock(nullptr, &desc, 0, nullptr), DDERR_SURFACEBUSY);
    ASSERT_EQ(texture->Unlock(nullptr), DD_OK);

    std::vector<uint32_t> gl = GLPixels(texture);
    EXPECT_EQ(gl[0], 0xFFFF0000u);
    // A pixel that was never written reads as opaque black: the memory starts as zeros, and a
    // format without alpha gives full alpha.
    EXPECT_EQ(gl[1], 0xFF000000u);
    EXPECT_EQ(gl[5], 0xFF0000FFu);
    texture->Release();
}

TEST_F(DirectDrawTextureTest, FormatsAndSizesItCannotHoldAreRefused)
{
    BUILD_CHAIN(16, 16);
    DDPIXELFORMAT eightBit;
    eightBit.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    eightBit.dwRGBBitCount = 8;
    DDPIXELFORMAT luminance;
    luminance.dwFlags = DDPF_LUMINANCE;
    luminance.dwRGBBitCount = 8;
    luminance.dwRBitMask = 0xFF;
    const DDPIXELFORMAT argb = DirectDrawTexture::FormatOf(DirectDrawTexture::kOfferA8R8G8B8);
    struct Case {
        const char* what;
        DWORD width, height;
        const DDPIXELFORMAT* format;
        HRESULT result;
    };
    const Case cases[] = {
        {"a palette", 4, 4, &eightBit, DDERR_INVALIDPIXELFORMAT},
        {"luminance", 4, 4, &luminance, DDERR_INVALIDPIXELFORMAT},
        {"no width", 0, 4, &argb, DDERR_INVALIDPARAMS},
        {"beyond the GL limit", 1u << 20, 1, &argb, DDERR_TOOBIGSIZE},
    };
    // The count must be the same after the refusals, so a failed creation may not leave a
    // half-made surface behind.
    const int before = IDirectDrawSurface7::GetLiveCount();
    for (const Case& c : cases) {
        // Starts as success, so the expected error can come only from CreateSurface.
        HRESULT hr = DD_OK;
        EXPECT_EQ(MakeTexture(c.width, c.height, c.format, &hr), nullptr) << c.what;
        EXPECT_EQ(hr, c.result) << c.what;
    }
    EXPECT_EQ(IDirectDrawSurface7::GetLiveCount(), before);
}

TEST_F(DirectDrawTextureTest, DxtTexturesAreLockedWholeWithTheirLinearSize)
{
    BUILD_CHAIN(16, 16);
    const DDPIXELFORMAT format = DirectDrawTexture::FormatOf(DirectDrawTexture::kOfferDXT1);
    IDirectDrawSurface7* texture = MakeTexture(8, 4, &format);
    ASSERT_NE(texture, nullptr);
    DDSURFACEDESC2 desc;
    // The rectangle lies exactly on a 4 x 4 block, and is refused all the same: block data is
    // locked as a whole.
    RECT part{0, 0, 4, 4};
    EXPECT_EQ(texture->Lock(&part, &desc, 0, nullptr), DDERR_INVALIDRECT);
    ASSERT_EQ(texture->Lock(nullptr, &desc, 0, nullptr), DD_OK);
    EXPECT_TRUE(desc.dwFlags & DDSD_LINEARSIZE);
    // Here the value is the size of all the data and not a row step: 8 x 4 pixels are two blocks
    // of 8 bytes.
    EXPECT_EQ(desc.lPitch, 16);
    // Two blocks: solid red (c0 = c1 = red, all indices 0), solid green.
    const uint8_t blocks[16] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0, 0xE0, 0x07, 0xE0, 0x07, 0, 0, 0, 0};
    std::memcpy(desc.lpSurface, blocks, 16);
    texture->Unlock(nullptr);
    std::vector<uint32_t> gl = GLPixels(texture);
    EXPECT_EQ(gl[0], 0xFFFF0000u);
    // Index 31 is the last pixel of the bottom row and lies in the second block, so this also
    // proves the block order. Equal end colours select DXT1's mode in which index 3 is
    // transparent, but index 0 stays opaque.
    EXPECT_EQ(gl[3 * 8 + 7], 0xFF00FF00u);
    // Nothing is blitted into block data.
    IDirectDrawSurface7* other = MakeTexture(8, 4, nullptr);
    EXPECT_EQ(texture->Blt(nullptr, other, nullptr, DDBLT_WAIT, nullptr), DDERR_UNSUPPORTED);
    other->Release();
    texture->Release();
}

TEST_F(DirectDrawTextureTest, BltConvertsBetweenFormatsAndFromTheBackBuffer)
{
    BUILD_CHAIN(8, 8);
    const DDPIXELFORMAT dxt = DirectDrawTexture::FormatOf(DirectDrawTexture::kOfferDXT1);
    const DDPIXELFORMAT fourBits = DirectDrawTexture::FormatOf(DirectDrawTexture::kOfferA4R4G4B4);
    IDirectDrawSurface7* source = MakeTexture(4, 4, &dxt);
    IDirectDrawSurface7* target = MakeTexture(4, 4, &fourBits);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    DDSURFACEDESC2 desc;
    source->Lock(nullptr, &desc, 0, nullptr);
    // The end colours are stored low byte first, so 0x1F, 0x00 is 0x001F, pure blue in 5-6-5.
    const uint8_t block[8] = {0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0}; // solid blue
    std::memcpy(desc.lpSurface, block, 8);
    source->Unlock(nullptr);
    ASSERT_EQ(target->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // Reading through Lock shows that the blit result reaches the memory a caller sees, not just
    // the GL texture.
    ASSERT_EQ(target->Lock(nullptr, &desc, DDLOCK_READONLY, nullptr), DD_OK);
    uint16_t first = 0;
    std::memcpy(&first, desc.lpSurface, 2);
    // Four bits each for alpha, red, green and blue: F, 0, 0, F is opaque blue.
    EXPECT_EQ(first, 0xF00Fu);
    target->Unlock(nullptr);

    // The back buffer's top-left 2 x 2 stretched over the whole texture.
    chain.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    D3DRECT corner{0, 0, 2, 2};
    // The rest of the buffer stays green, so a wrong rectangle or a back buffer read upside down
    // would bring green into the texture.
    chain.device->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    RECT area{0, 0, 2, 2};
    // Source and target differ in size, 2 x 2 against 4 x 4, so this blit has to stretch as well
    // as convert.
    ASSERT_EQ(target->Blt(nullptr, chain.backBuffer, &area, DDBLT_WAIT, nullptr), DD_OK);
    std::vector<uint32_t> gl = GLPixels(target);
    for (uint32_t pixel : gl)
        EXPECT_EQ(pixel, 0xFFFF0000u);
    source->Release();
    target->Release();
}

TEST_F(DirectDrawTextureTest, CubeMapHasFiveAttachedFaces)
{
    BUILD_CHAIN(8, 8);
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = desc.dwHeight = 4;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_COMPLEX;
    desc.ddsCaps.dwCaps2 = DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_ALLFACES;
    IDirectDrawSurface7* cube = nullptr;
    ASSERT_EQ(chain.directDraw->CreateSurface(&desc, &cube, nullptr), DD_OK);
    auto* root = static_cast<DirectDrawTexture*>(cube);
    EXPECT_TRUE(root->IsCubeMap());
    EXPECT_EQ(root->GetGLTarget(), static_cast<uint32_t>(GL_TEXTURE_CUBE_MAP));
    // The values share the bit 0x0200 and add one bit of their own, from 0x0800 to 0x8000. The
    // surface found for a value must report that same value back.
    const DWORD faces[5] = {0x0A00, 0x1200, 0x2200, 0x4200, 0x8200};
    for (DWORD face : faces) {
        DDSCAPS2 caps;
        caps.dwCaps2 = face;
        IDirectDrawSurface7* attached = nullptr;
        ASSERT_EQ(cube->GetAttachedSurface(&caps, &attached), DD_OK) << face;
        DDSURFACEDESC2 faceDesc;
        attached->GetSurfaceDesc(&faceDesc);
        EXPECT_EQ(faceDesc.ddsCaps.dwCaps2, face);
        // The faces are separate surfaces over one GL cube texture, so they share the root's
        // texture name.
        EXPECT_EQ(static_cast<DirectDrawTexture*>(attached)->GetGLTexture(), root->GetGLTexture());
        // GetAttachedSurface hands out a reference, which is given back here; the cube itself is
        // released at the end.
        attached->Release();
    }
    desc.dwWidth = 8; // faces must be square
    IDirectDrawSurface7* oblong = nullptr;
    EXPECT_EQ(chain.directDraw->CreateSurface(&desc, &oblong, nullptr), DDERR_INVALIDCAPS);
    cube->Release();
}

TEST_F(DirectDrawTextureTest, DeviceOffersTheChosenFormatsInItsOrder)
{
    BUILD_CHAIN(8, 8);
    struct Seen {
        std::vector<DDPIXELFORMAT> formats;
    } seen;
    // A lambda without captures converts to the plain function pointer the enumeration takes, so
    // the list has to travel through the context pointer.
    auto collect = [](DDPIXELFORMAT* format, void* context) -> HRESULT {
        static_cast<Seen*>(context)->formats.push_back(*format);
        return D3DENUMRET_OK;
    };
    ASSERT_EQ(chain.device->EnumTextureFormats(collect, &seen), D3D_OK);
    ASSERT_EQ(seen.formats.size(), 9u);
    EXPECT_EQ(seen.formats[0].dwRBitMask, 0xF800u);
    EXPECT_EQ(seen.formats[8].dwFourCC, FOURCC_DXT5);

    // The callback appends, so without clearing, the second count would include the first nine.
    seen.formats.clear();
    // The offered set is static and not tied to this device, so the next enumeration sees the
    // change at once.
    DirectDrawTexture::SetOfferedFormats(DirectDrawTexture::kOfferR5G6B5 | DirectDrawTexture::kOfferA8R8G8B8);
    chain.device->EnumTextureFormats(collect, &seen);
    ASSERT_EQ(seen.formats.size(), 2u);
    EXPECT_EQ(seen.formats[1].dwRGBAlphaBitMask, 0xFF000000u);
    // Puts the full set back, which the next line confirms; otherwise later tests would see just
    // two formats.
    D3DFaults::Reset();
    EXPECT_EQ(DirectDrawTexture::GetOfferedFormats(), static_cast<uint32_t>(DirectDrawTexture::kOfferAll));
}

TEST_F(DirectDrawTextureTest, BoundTextureStaysAliveUntilTheStageLetsGo)
{
    BUILD_CHAIN(8, 8);
    IDirectDrawSurface7* texture = MakeTexture(2, 2, nullptr);
    ASSERT_EQ(chain.device->SetTexture(0, texture), D3D_OK);
    // Read after binding and before the release, so it still includes the texture and can show
    // when it really goes.
    const int live = IDirectDrawSurface7::GetLiveCount();
    // The caller's reference is gone but the pointer stays valid, because the stage holds the one
    // left.
    EXPECT_EQ(texture->Release(), 1u); // the stage's reference
    EXPECT_EQ(IDirectDrawSurface7::GetLiveCount(), live);
    IDirectDrawSurface7* bound = nullptr;
    ASSERT_EQ(chain.device->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, texture);
    // GetTexture added a reference; keeping it would hold the texture alive past the unbinding
    // below.
    bound->Release();
    ASSERT_EQ(chain.device->SetTexture(0, nullptr), D3D_OK);
    // Clearing the stage dropped the last reference, so exactly one surface has gone.
    EXPECT_EQ(IDirectDrawSurface7::GetLiveCount(), live - 1);
    EXPECT_EQ(chain.device->SetTexture(0, chain.backBuffer), DDERR_INVALIDPARAMS);
    // Stages are numbered from 0, and 8 is out of range even when the call would merely clear it.
    EXPECT_EQ(chain.device->SetTexture(8, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(DirectDrawTextureTest, TexturesAreNotLostWithTheOtherSurfaces)
{
    BUILD_CHAIN(8, 8);
    IDirectDrawSurface7* texture = MakeTexture(2, 2, nullptr);
    // Affects the back buffer but not the texture, which must still lock and needs no restore.
    D3DFaults::LoseSurfaces();
    EXPECT_EQ(chain.backBuffer->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(texture->IsLost(), DD_OK);
    DDSURFACEDESC2 desc;
    EXPECT_EQ(texture->Lock(nullptr, &desc, 0, nullptr), DD_OK);
    texture->Unlock(nullptr);
    texture->Release();
}

// A textured quad over the whole target shows the texture's four texels.
// The layer has no draw calls yet, so the quad goes to GL directly on the
// device's target, with the texture bound through IDirect3DDevice7::SetTexture.
TEST_F(DirectDrawTextureTest, TexturedQuadShowsItsTexels)
{
    BUILD_CHAIN(8, 8);
    IDirectDrawSurface7* texture = MakeTexture(2, 2, nullptr);
    DDSURFACEDESC2 desc;
    ASSERT_EQ(texture->Lock(nullptr, &desc, 0, nullptr), DD_OK);
    // Four different colours, so a flip, a swapped channel or a mixed-up row shows at one of the
    // corners.
    const uint32_t texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    // Rows are placed by the reported pitch, which need not equal the 8 bytes that two texels
    // take.
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch, texels + 2 * y, 8);
    texture->Unlock(nullptr);
    ASSERT_EQ(chain.device->SetTexture(0, texture), D3D_OK);

    chain.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // The default stage 0 modulates the texture with the (white) vertex colour;
    // v = 0 (the texture's top row) at the top of the target.
    struct Vertex {
        // The order of the fields has to match the vertex format given to DrawPrimitive:
        // transformed position with rhw, then diffuse colour, then one pair of texture
        // coordinates, 28 bytes in all.
        float x, y, z, rhw;
        uint32_t colour;
        float u, v;
    };
    // Positions are target pixels, so 0 to 8 covers the whole 8 x 8 target. The order top left,
    // top right, bottom left, bottom right makes two triangles as a strip.
    const Vertex quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                            {8, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                            {0, 8, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                            {8, 8, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
    ASSERT_EQ(chain.device->BeginScene(), D3D_OK);
    ASSERT_EQ(chain.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, quad,
                                          4, 0),
              D3D_OK);
    chain.device->EndScene();

    D3DDeviceContext* dc = nullptr;
    ASSERT_EQ(chain.backBuffer->GetDC(&dc), DD_OK);
    // Alpha is masked off, as only the colour is compared. The indices count rows of 8 from the
    // top: 7 * 8 = 56 is bottom left and 63 is bottom right.
    EXPECT_EQ(dc->bits[0] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(dc->bits[7] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(dc->bits[7 * 8] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(dc->bits[7 * 8 + 7] & 0xFFFFFF, 0xFFFFFFu);
    chain.backBuffer->ReleaseDC(dc);
    // The stage lets go first, so the Release below drops the last reference.
    chain.device->SetTexture(0, nullptr);
    texture->Release();
}
