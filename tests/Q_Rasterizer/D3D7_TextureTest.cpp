/*
 * Checks the path of a texture from an image file to a device surface and back: format choice,
 * upload, refusal of bad files, stage binding, read-back and restoring after the device is
 * recreated. The tests write small TGA or DDS files, load them through Q_TextureMgr and inspect
 * the record, its surface or the pixels shown. The record and handle outlive the surface:
 * releasing the device empties pSurface, and creating a device again refills it from the file. A
 * device has to be running before a load, which is why each test begins by requiring or starting
 * one.
 */
#include "TextureFixture.h"

#include "d3d/D3DGL.h"
#include "d3d/D3DPixelFormat.h"
#include "d3d/Direct3DDevice.h"

#include <cstring>

using images::DdsFormat;
using images::DdsOptions;
using images::ImageRgba;
using images::Rgba;
using images::TgaOptions;

namespace {

class D3D7_TextureTest : public TextureFixture {
  protected:
    // Loads through the manager and answers the texture's record (null on failure).
    Q_TextureSurface* Load(const Q_String& path, uint32_t flags = 0)
    {
        // Kept in the fixture so a test can reach the Q_Texture behind the record. Each load
        // overwrites it, so a test that needs an earlier handle has to copy it first.
        handle = Q_TextureMgr::LoadTexture(path, flags);
        Q_Texture* texture = Q_TextureMgr::GetTexture(handle);
        return texture ? texture->GetRecord() : nullptr;
    }

    static std::string FormatName(const DDPIXELFORMAT& f)
    {
        // A FourCC stores its characters from the low byte up, so on a little-endian machine its
        // four bytes read directly as text such as "DXT1".
        if (f.dwFlags & DDPF_FOURCC)
            return std::string(reinterpret_cast<const char*>(&f.dwFourCC), 4);
        // The number of set bits in a mask is the channel's width: 0xF800, 0x07E0 and 0x001F give
        // 5, 6 and 5, hence "R5G6B5". Without alpha bits, "X8" is put in front only for 32-bit
        // pixels, which tells X8R8G8B8 from a 24-bit R8G8B8.
        const int a = std::popcount(f.dwRGBAlphaBitMask), r = std::popcount(f.dwRBitMask),
                  g = std::popcount(f.dwGBitMask), b = std::popcount(f.dwBBitMask);
        std::string name = (a ? "A" + std::to_string(a) : (f.dwRGBBitCount == 32 ? "X8" : "")) + "R" +
                           std::to_string(r) + "G" + std::to_string(g) + "B" + std::to_string(b);
        return name;
    }

    Q_TextureHandle handle = nullptr;
};

constexpr uint32_t kAll = DirectDrawTexture::kOfferAll;
// Each of these masks takes formats away from the full offer, to force the loader onto its
// fallback.
constexpr uint32_t kNoX8 = kAll & ~DirectDrawTexture::kOfferX8R8G8B8;
constexpr uint32_t kNoA8 = kAll & ~DirectDrawTexture::kOfferA8R8G8B8;
constexpr uint32_t kNoDxt =
    kAll & ~(DirectDrawTexture::kOfferDXT1 | DirectDrawTexture::kOfferDXT3 | DirectDrawTexture::kOfferDXT5);

} // namespace

// The device format of each kind of source, with and without the format it wants.
TEST_F(D3D7_TextureTest, SourcesGetTheDeviceFormatTheyWantOrTheSixteenBitFallback)
{
    REQUIRE_WINDOW(64, 64);
    // bits matters only for TGA rows and ddsFormat only for DDS rows. surface is the format the
    // device surface ends up with, while code is the record's nFormat; the two can differ, as for
    // the 16-bit TGA loaded at 32 bits, which gets an X8R8G8B8 surface but keeps the RGB565 code.
    struct Case {
        const char* what;
        uint32_t offered;
        bool dds;
        uint32_t bits;
        DdsFormat ddsFormat;
        uint32_t flags;
        const char* surface;
        int32_t code;
    };
    const Case cases[] = {
        {"24-bit TGA", kAll, false, 24, {}, 0, "X8R8G8B8", Q_TEXFORMAT_XRGB32},
        {"24-bit TGA without X8R8G8B8", kNoX8, false, 24, {}, 0, "R5G6B5", Q_TEXFORMAT_RGB565},
        {"32-bit TGA", kAll, false, 32, {}, 0, "A8R8G8B8", Q_TEXFORMAT_ARGB32},
        {"32-bit TGA without A8R8G8B8", kNoA8, false, 32, {}, 0, "A4R4G4B4", Q_TEXFORMAT_ARGB4444},
        {"16-bit TGA", kAll, false, 16, {}, 0, "R5G6B5", Q_TEXFORMAT_RGB565},
        {"24-bit TGA asked for 16 bits", kAll, false, 24, {}, Q_TEXLOAD_16BIT, "R5G6B5", Q_TEXFORMAT_RGB565},
        {"16-bit TGA asked for 32 bits",
         kAll,
         false,
         16,
         {},
         Q_TEXLOAD_32BIT,
         "X8R8G8B8",
         Q_TEXFORMAT_RGB565},
        {"DXT1 offered", kAll, true, 0, DdsFormat::Dxt1, 0, "DXT1", Q_TEXFORMAT_UNKNOWN},
        {"DXT1 not offered", kNoDxt, true, 0, DdsFormat::Dxt1, 0, "A4R4G4B4", Q_TEXFORMAT_ARGB4444},
        {"DXT5 not offered", kNoDxt, true, 0, DdsFormat::Dxt5, 0, "A8R8G8B8", Q_TEXFORMAT_UNKNOWN},
        {"DXT3 not offered", kNoDxt, true, 0, DdsFormat::Dxt3, 0, "R5G6B5", Q_TEXFORMAT_RGB565},
        {"A8R8G8B8 DDS", kAll, true, 0, DdsFormat::A8R8G8B8, 0, "R5G6B5", Q_TEXFORMAT_RGB565},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row needs a fresh device, and the offered formats have to be set before it starts.
        // Shutting down first also ends the device of the row before.
        Rasterizer_Shutdown();
        D3DFaults::Reset();
        DirectDrawTexture::SetOfferedFormats(c.offered);
        ASSERT_GE(StartDevice(), 0);
        // Both sides are multiples of four, so the block formats get whole 4 by 4 blocks, and they
        // differ, so swapped width and height would be noticed.
        ImageRgba image(8, 4, Rgba(0x80, 0x40, 0x20, 0xC0));
        Q_String path;
        if (c.dds) {
            DdsOptions options;
            options.format = c.ddsFormat;
            path = WriteDds("source.dds", image, options);
        } else {
            TgaOptions options;
            options.bitsPerPixel = c.bits;
            path = WriteTga("source.tga", image, options);
        }
        Q_TextureSurface* record = Load(path, c.flags);
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->pSurface, nullptr);
        EXPECT_EQ(FormatName(SurfaceFormat(record->pSurface)), c.surface);
        EXPECT_EQ(record->nFormat, c.code);
        EXPECT_EQ(record->nWidth, 8u);
        EXPECT_EQ(record->nHeight, 4u);
        EXPECT_EQ(record->pPixels, nullptr);
    }
}

TEST_F(D3D7_TextureTest, UploadPutsEachChannelIntoItsMask)
{
    REQUIRE_DEVICE();
    ImageRgba image(2, 1);
    // Every channel differs within the second pixel, so a swapped channel cannot go unnoticed.
    // Rgba takes red first, while the surface is read as ARGB: (12, 34, 56, 78) becomes
    // 0x78123456.
    image.At(0, 0) = Rgba(0xFF, 0x80, 0x10, 0xFF);
    image.At(1, 0) = Rgba(0x12, 0x34, 0x56, 0x78);
    Q_TextureSurface* record = Load(WriteTga("c.tga", image));
    ASSERT_NE(record, nullptr);
    std::vector<uint32_t> argb = SurfaceArgb(record->pSurface);
    EXPECT_EQ(argb[0], 0xFFFF8010u);
    EXPECT_EQ(argb[1], 0x78123456u);

    // 16 bits: 4-4-4-4 keeps the top four bits of each channel.
    Q_TextureHandle first = handle;
    record = Load(WriteTga("d.tga", image), Q_TEXLOAD_16BIT);
    ASSERT_NE(record, nullptr);
    DDSURFACEDESC2 desc;
    // Locks the surface itself to see the stored 16-bit words, without any conversion to 32 bits.
    ASSERT_EQ(record->pSurface->Lock(nullptr, &desc, DDLOCK_READONLY, nullptr), DD_OK);
    uint16_t words[2];
    std::memcpy(words, desc.lpSurface, 4);
    record->pSurface->Unlock(nullptr);
    EXPECT_EQ(words[0], 0xFF81u);
    // The top halves of A 0x78, R 0x12, G 0x34 and B 0x56 are 7, 1, 3 and 5, giving 0x7135.
    EXPECT_EQ(words[1], 0x7135u);
    EXPECT_NE(handle, first);
}

TEST_F(D3D7_TextureTest, SizesThatAreNotPowersOfTwoAreKept)
{
    REQUIRE_DEVICE();
    Q_TextureSurface* record = Load(WriteTga("odd.tga", ImageRgba(100, 60, Rgba(1, 2, 3))));
    ASSERT_NE(record, nullptr);
    // Rounding up to powers of two would have given 128 by 64.
    EXPECT_EQ(record->pSurface->GetWidth(), 100);
    EXPECT_EQ(record->pSurface->GetHeight(), 60);
}

TEST_F(D3D7_TextureTest, LoadFlagsSetStageOpacityAndCubeMaps)
{
    REQUIRE_DEVICE();
    Q_TextureSurface* record = Load(WriteTga("o.tga", ImageRgba(2, 2)), Q_TEXLOAD_OPAQUE | Q_TEXLOAD_STAGE4);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->bOpaque, 1);
    EXPECT_EQ(record->nTextureStage, 4u);
    EXPECT_EQ(record->nTag, -1);
    DDSURFACEDESC2 desc;
    record->pSurface->GetSurfaceDesc(&desc);
    EXPECT_EQ(desc.ddsCaps.dwCaps2, DDSCAPS2_DONOTPERSIST | DDSCAPS2_OPAQUE | DDSCAPS2_TEXTUREMANAGE);
    uint32_t pixels[4] = {};
    // This texture was loaded as opaque: it refuses the update, and the read-back leaves the
    // caller's buffer as it was, so the 1 survives.
    EXPECT_EQ(Q_TextureMgr::GetTexture(handle)->UpdatePixels(pixels), E_FAIL);
    uint32_t readBack[4] = {1, 1, 1, 1};
    Q_TextureMgr::GetTexture(handle)->ReadBack(readBack, nullptr);
    EXPECT_EQ(readBack[0], 1u);

    // No file of this name is written. With the cube map flag the load still succeeds and gives a
    // cube with edges of 256 and a surface for every face.
    Q_TextureSurface* cube = Load(Q_String("environment"), Q_TEXLOAD_CUBEMAP);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->bCube, 1);
    EXPECT_EQ(cube->nWidth, 256u);
    EXPECT_TRUE(static_cast<DirectDrawTexture*>(cube->pSurface)->IsCubeMap());
    for (IDirectDrawSurface7* face : cube->pCubeFaces)
        EXPECT_NE(face, nullptr);
    EXPECT_EQ(FormatName(SurfaceFormat(cube->pSurface)), "X8R8G8B8");
}

TEST_F(D3D7_TextureTest, DdsTopLevelReadsBackThroughEveryFormat)
{
    REQUIRE_DEVICE();
    const DdsFormat formats[] = {DdsFormat::A8R8G8B8, DdsFormat::X8R8G8B8, DdsFormat::R8G8B8,
                                 DdsFormat::R5G6B5,   DdsFormat::A1R5G5B5, DdsFormat::A4R4G4B4,
                                 DdsFormat::Dxt1,     DdsFormat::Dxt3,     DdsFormat::Dxt5};
    int index = 0;
    for (DdsFormat format : formats) {
        SCOPED_TRACE(static_cast<int>(format));
        DdsOptions options;
        options.format = format;
        options.mipmaps = true;
        // Pure red and pure blue survive every format.
        ImageRgba image(8, 8, Rgba(0xFF, 0, 0));
        // The blue pixel lies in the last 4 by 4 block, away from pixel 0. That block holds just
        // two colours, which a DXT block can store exactly as its end points.
        image.At(7, 7) = Rgba(0, 0, 0xFF);
        const std::string name = "f" + std::to_string(index++) + ".dds";
        Q_TextureSurface* record = Load(WriteDds(name, image, options));
        ASSERT_NE(record, nullptr);
        std::vector<uint32_t> argb = SurfaceArgb(record->pSurface);
        ASSERT_EQ(argb.size(), 64u);
        // The mask drops alpha, which the formats do not all carry; only the colour is compared.
        EXPECT_EQ(argb[0] & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(argb[63] & 0xFFFFFF, 0x0000FFu);
    }
}

TEST_F(D3D7_TextureTest, BadDdsFilesFailToLoadCleanly)
{
    REQUIRE_DEVICE();
    using namespace images;
    // Encodes a valid 8 by 8 file, then overwrites four bytes at the offset, so just one header
    // field is wrong.
    auto patched = [](DdsFormat format, uint32_t offset, uint32_t value) {
        DdsOptions options;
        options.format = format;
        std::vector<uint8_t> bytes = EncodeDds(ImageRgba(8, 8, Rgba(1, 2, 3)), options);
        std::memcpy(bytes.data() + offset, &value, 4);
        return bytes;
    };
    // Encodes a valid file and keeps only its first bytes.
    auto truncated = [](DdsFormat format, size_t keep) {
        DdsOptions options;
        options.format = format;
        std::vector<uint8_t> bytes = EncodeDds(ImageRgba(8, 8, Rgba(1, 2, 3)), options);
        bytes.resize(keep);
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The sizes sit just past the limits. A short header ends before the 128 bytes of magic and
    // header; the rows need 8 * 8 * 4 = 256 bytes and lack one; DXT1 needs four blocks of 8 bytes,
    // 32, and gets 31. The huge DXT5 width would need 0x10000000 * 2 * 16 bytes, which is 2 to the
    // power 33 and wraps to 0 in 32 bits.
    const Case cases[] = {
        {"no magic", patched(DdsFormat::A8R8G8B8, 0, DdsFourCC('D', 'D', 'X', ' '))},
        {"a short header", truncated(DdsFormat::A8R8G8B8, 60)},
        {"rows missing", truncated(DdsFormat::A8R8G8B8, kDdsDataOffset + 8 * 8 * 4 - 1)},
        {"blocks missing", truncated(DdsFormat::Dxt1, kDdsDataOffset + 31)},
        {"a taller header than rows", patched(DdsFormat::R5G6B5, kDdsOffsetHeight, 9)},
        {"a huge size announced", patched(DdsFormat::Dxt5, kDdsOffsetWidth, 0x40000000)},
        {"no width", patched(DdsFormat::A8R8G8B8, kDdsOffsetWidth, 0)},
        {"8 bits per pixel", patched(DdsFormat::A8R8G8B8, kDdsOffsetBitCount, 8)},
        {"luminance", patched(DdsFormat::A8R8G8B8, kDdsOffsetPixelFlags, DDPF_LUMINANCE)},
        {"an unknown FourCC", patched(DdsFormat::Dxt1, kDdsOffsetFourCC, DdsFourCC('A', 'T', 'I', '2'))},
        {"an empty file", {}},
    };
    // Taken before the loads, so the comparison at the end shows whether a failed load left a
    // surface behind.
    const int live = IDirectDrawSurface7::GetLiveCount();
    for (const Case& c : cases) {
        WriteBytes("bad.dds", c.bytes);
        EXPECT_EQ(Load(EnginePath("bad.dds")), nullptr) << c.what;
        EXPECT_EQ(handle, nullptr) << c.what;
    }
    EXPECT_EQ(D3D7_GetTextureRecordCount(), 0u);
    EXPECT_EQ(IDirectDrawSurface7::GetLiveCount(), live);
}

TEST_F(D3D7_TextureTest, PixelUpdateOfABlockTextureIsRefused)
{
    REQUIRE_DEVICE();
    DdsOptions options;
    options.format = DdsFormat::Dxt1;
    Q_TextureSurface* record = Load(WriteDds("b.dds", ImageRgba(8, 8), options));
    ASSERT_NE(record, nullptr);
    std::vector<uint32_t> words(64, 0xFFFFFFFF);
    EXPECT_EQ(Q_TextureMgr::GetTexture(handle)->UpdatePixels(words.data()), E_FAIL);
    std::vector<uint32_t> back(64, 7);
    // The read-back only has to return here; what it leaves in the buffer is not compared.
    Q_TextureMgr::GetTexture(handle)->ReadBack(back.data(), nullptr);
}

TEST_F(D3D7_TextureTest, TexturesComeBackAfterTheDeviceIsCreatedAgain)
{
    REQUIRE_DEVICE();
    const Q_String path = WriteTga("r.tga", ImageRgba(2, 2, Rgba(0, 0xFF, 0)));
    Q_TextureSurface* record = Load(path);
    ASSERT_NE(record, nullptr);
    // A pixel update is not kept: the file is read again.
    uint32_t red[4] = {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
    // The update turns the surface red while the file stays green, so the colour after the device
    // is recreated tells which of the two was used.
    ASSERT_EQ(Q_TextureMgr::GetTexture(handle)->UpdatePixels(red), 0);
    EXPECT_EQ(SurfaceArgb(record->pSurface)[0], 0xFFFF0000u);
    Rast_ReleaseDevice();
    // Only the surface goes away. The record stays registered at the same address, so the pointer
    // held here can be used again after the device is created.
    EXPECT_EQ(record->pSurface, nullptr);
    EXPECT_EQ(D3D7_GetTextureRecordCount(), 1u);
    ASSERT_GE(Rast_CreateDevice(nullptr, window), 0);
    ASSERT_NE(record->pSurface, nullptr);
    EXPECT_EQ(SurfaceArgb(record->pSurface)[0], 0xFF00FF00u);
    EXPECT_EQ(record->nWidth, 2u);

    // A texture whose file went away stays without a surface.
    std::filesystem::remove(root / "r.tga");
    RECT rect{0, 0, 64, 64};
    // Resizing recreates the device and makes every texture load again. With the file gone the
    // record keeps a null surface, yet the handle stays valid and binding it still answers D3D_OK.
    ASSERT_GE(Rast_ResizeWindow(&rect), 0);
    EXPECT_EQ(record->pSurface, nullptr);
    EXPECT_NE(Q_TextureMgr::GetTexture(handle), nullptr);
    EXPECT_EQ(Q_TextureMgr::GetTexture(handle)->SetToStage(0), D3D_OK);
}

TEST_F(D3D7_TextureTest, RelativeTexturesAreRestoredFromTheirFolder)
{
    REQUIRE_DEVICE();
    WriteTga("data/t.tga", ImageRgba(2, 2, Rgba(0, 0, 0xFF)));
    // The load below gives only the bare file name, so it depends on this folder, and so does the
    // reload after the resize. That reload has to leave the process's working directory as it
    // found it.
    Q_TextureMgr::SetTextureFolder(EnginePath("data"));
    Q_TextureSurface* record = Load(Q_String("t.tga"));
    ASSERT_NE(record, nullptr);
    const std::filesystem::path cwd = std::filesystem::current_path();
    RECT rect{0, 0, 64, 64};
    ASSERT_GE(Rast_ResizeWindow(&rect), 0);
    EXPECT_EQ(std::filesystem::current_path(), cwd);
    ASSERT_NE(record->pSurface, nullptr);
    EXPECT_EQ(SurfaceArgb(record->pSurface)[3], 0xFF0000FFu);
}

TEST_F(D3D7_TextureTest, StageBindingIsSentOnlyWhenTheStageChanges)
{
    REQUIRE_DEVICE();
    Q_Texture* a = Q_TextureMgr::GetTexture(Q_TextureMgr::LoadTexture(WriteTga("a.tga", ImageRgba(2, 2)), 0));
    Q_Texture* b = Q_TextureMgr::GetTexture(Q_TextureMgr::LoadTexture(WriteTga("b.tga", ImageRgba(2, 2)), 0));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    D3DCallLog::Enable(true);
    EXPECT_EQ(a->SetToStage(0), D3D_OK);
    EXPECT_EQ(a->SetToStage(0), 0);
    EXPECT_EQ(b->SetToStage(1), D3D_OK);
    EXPECT_EQ(b->SetToStage(0), D3D_OK);
    // Four binds but three calls: only the repeated bind of a to stage 0 is dropped. Binding b to
    // stage 0 is sent although b is already on stage 1, because each stage is tracked on its own.
    EXPECT_EQ(D3DCallLog::Count("IDirect3DDevice7::SetTexture"), 3u);
    EXPECT_EQ(D3D7_GetStageTexture(0), b->GetIdentifier());
    IDirectDrawSurface7* bound = nullptr;
    D3D7_GetDevice()->GetTexture(0, &bound);
    EXPECT_EQ(bound, b->GetSurface());
    // GetTexture adds a reference to the surface it hands out, which has to be given back.
    bound->Release();

    // A new device knows no binding: it is sent again.
    RECT rect{0, 0, 64, 64};
    ASSERT_GE(Rast_ResizeWindow(&rect), 0);
    D3DCallLog::Clear();
    EXPECT_EQ(b->SetToStage(0), D3D_OK);
    EXPECT_EQ(D3DCallLog::Count("IDirect3DDevice7::SetTexture"), 1u);
    // Direct3D 7 has eight stages, 0 to 7, so 8 is the first one out of range.
    EXPECT_EQ(a->SetToStage(8), E_INVALIDARG);
}

TEST_F(D3D7_TextureTest, ReadBackCopiesTheBackBufferRectangle)
{
    REQUIRE_DEVICE();
    Q_TextureSurface* record = Load(WriteTga("rb.tga", ImageRgba(4, 4, Rgba(0, 0, 0))));
    ASSERT_NE(record, nullptr);
    Rast_Clear(D3DCLEAR_TARGET, Q_Color(0.0f, 0.0f, 1.0f, 1.0f));
    // Right and bottom are exclusive: this paints pixels 2 and 3 in both directions red over the
    // blue background.
    D3DRECT corner{2, 2, 4, 4};
    D3D7_GetDevice()->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    std::vector<uint32_t> pixels(16, 0);
    // The fractions are cut off, not rounded; rounding to nearest would turn 0.9 into 1 and 4.7
    // into 5 and shift the rectangle.
    const float rect[4] = {0.9f, 0.5f, 4.7f, 4.2f}; // (0, 0, 4, 4)
    Q_TextureMgr::GetTexture(handle)->ReadBack(pixels.data(), rect);
    // Read-back words hold red in the top byte and alpha in the lowest: opaque blue is 0x0000FFFF,
    // and the red cleared as ARGB 0xFFFF0000 comes back as 0xFF0000FF.
    EXPECT_EQ(pixels[0], 0x0000FFFFu);
    EXPECT_EQ(pixels[2 * 4 + 2], 0xFF0000FFu);

    // A 16-bit texture reads through a temporary surface of the back buffer's format.
    record = Load(WriteTga("rb16.tga", ImageRgba(4, 4)), Q_TEXLOAD_16BIT);
    ASSERT_NE(record, nullptr);
    // Compared after the read-back to show that the temporary surface has been released again.
    const int live = IDirectDrawSurface7::GetLiveCount();
    Q_TextureMgr::GetTexture(handle)->ReadBack(pixels.data(), nullptr);
    EXPECT_EQ(IDirectDrawSurface7::GetLiveCount(), live);
    EXPECT_EQ(pixels[3 * 4 + 3], 0xFF0000FFu);
    EXPECT_EQ(pixels[0], 0x0000FFFFu);
}

// The headless picture: a TGA loaded by name, bound to stage 0, drawn on a
// quad over the whole window.
TEST_F(D3D7_TextureTest, TexturedQuadShowsTheLoadedTexture)
{
    REQUIRE_WINDOW(32, 32);
    ASSERT_GE(StartDevice(), 0);
    ImageRgba image(2, 2);
    image.At(0, 0) = Rgba(0xFF, 0, 0);
    image.At(1, 0) = Rgba(0, 0xFF, 0);
    image.At(0, 1) = Rgba(0, 0, 0xFF);
    image.At(1, 1) = Rgba(0xFF, 0xFF, 0);
    Q_Texture* texture = Q_TextureMgr::GetTexture(Q_TextureMgr::LoadTexture(WriteTga("quad.tga", image), 0));
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->SetToStage(0), D3D_OK);

    // Stage 0 modulating the texture with the (white) vertex colour, no culling.
    Rast_SetCullMode(1);
    IDirect3DDevice7* device = D3D7_GetDevice();
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Point sampling returns unmixed texels, so the shown pixels can be compared exactly.
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
    // The order of the members has to follow the vertex format flags passed to DrawPrimitive:
    // position with rhw, then diffuse colour, then one pair of texture coordinates.
    struct Vertex {
        float x, y, z, rhw;
        uint32_t colour;
        float u, v;
    };
    // The corners run top left, top right, bottom left, bottom right, the order in which a strip
    // of two triangles covers the rectangle. Positions are already in window pixels, so no
    // transform applies.
    const Vertex quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                            {32, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                            {0, 32, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                            {32, 32, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
    ASSERT_EQ(Rast_BeginScene(), D3D_OK);
    Rast_Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, Q_Color(0.0f, 0.0f, 0.0f, 1.0f));
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, quad, 4, 0),
              D3D_OK);
    ASSERT_EQ(Rast_EndScene(), D3D_OK);
    ASSERT_EQ(Rast_Present(), DD_OK);

    EXPECT_EQ(ShownPixel(0, 0), 0xFF0000u);
    EXPECT_EQ(ShownPixel(31, 0), 0x00FF00u);
    EXPECT_EQ(ShownPixel(0, 31), 0x0000FFu);
    EXPECT_EQ(ShownPixel(31, 31), 0xFFFF00u);
    // Each texel covers 16 by 16 pixels. Pixel 15 samples at 15 / 32 * 2 = 0.94, still inside the
    // first texel, so the last pixel of the top left quarter stays red.
    EXPECT_EQ(ShownPixel(15, 15), 0xFF0000u);
}
