/*
 * Checks a texture whose pixels live in a CPU buffer and reach a surface through Upload. Create
 * fixes size and format from its arguments and registers the texture by name, so two objects can
 * share one handle while each keeps its own buffer. The buffer also goes out again when the window
 * is resized, and ReadBack fills it from the back buffer. Pixels are written as RGBA with red in
 * the top byte, while the surface helper returns ARGB.
 */
#include "TextureFixture.h"

#include "Q_CpuTexture.h"

namespace {

// Adds nothing to the base, but gives the device tests a suite name apart from the plain TEST
// above, as GoogleTest requires.
class Q_CpuTextureTest : public TextureFixture {};

} // namespace

TEST(Q_CpuTexture, NextPowerOfTwoIsTheSmallestNotBelow)
{
    // Pairs of input and result. Zero gives 1, and an exact power stays as it is.
    const uint32_t cases[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {100, 128}, {128, 128}, {129, 256}};
    for (const auto& c : cases)
        EXPECT_EQ(Q_NextPowerOfTwo(c[0]), c[1]) << c[0];
}

TEST_F(Q_CpuTextureTest, SizeMustBeAPowerOfTwo)
{
    REQUIRE_DEVICE();
    Q_CpuTexture texture;
    // A refused size must leave neither a buffer nor an entry in the texture manager.
    EXPECT_EQ(texture.Create(Q_String("odd"), 100, 0), nullptr);
    EXPECT_EQ(texture.GetPixels(), nullptr);
    EXPECT_EQ(texture.Create(Q_String("none"), 0, 0), nullptr);
    EXPECT_EQ(Q_TextureMgr::GetTextureCount(), 0u);
}

TEST_F(Q_CpuTextureTest, DefaultSourceIsTwentyFourBitsOnAnX8R8G8B8Surface)
{
    REQUIRE_DEVICE();
    Q_CpuTexture texture;
    Q_TextureHandle handle = texture.Create(Q_String("clouds"), 128, 0);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(texture.GetFormat(), Q_TEXFORMAT_XRGB32);
    EXPECT_EQ(texture.GetBitsPerPixel(), 24u);
    IDirectDrawSurface7* surface = SurfaceOf(handle);
    ASSERT_NE(surface, nullptr);
    const DDPIXELFORMAT format = SurfaceFormat(surface);
    EXPECT_EQ(format.dwRGBBitCount, 32u);
    EXPECT_EQ(format.dwFlags & DDPF_ALPHAPIXELS, 0u);
    EXPECT_EQ(surface->GetWidth(), 128);

    // The buffer reaches the texture on upload.
    texture.GetPixels()[0] = 0x11223344;
    texture.GetPixels()[128 * 128 - 1] = 0xFFFFFFFF;
    ASSERT_EQ(texture.Upload(), 1);
    std::vector<uint32_t> argb = SurfaceArgb(surface);
    // 0x11223344 arrives as 0xFF112233: the low byte is the source alpha, which this surface does
    // not store, so it reads as opaque.
    EXPECT_EQ(argb[0], 0xFF112233u);
    EXPECT_EQ(argb[128 * 128 - 1], 0xFFFFFFFFu);
}

TEST_F(Q_CpuTextureTest, FormatCodeAndDepthComeFromTheFlags)
{
    REQUIRE_DEVICE();
    struct Case {
        uint32_t flags;
        int32_t format;
        uint32_t bits;
    };
    // The flag value comes back as the format code; only the bit depth has to be looked up.
    const Case cases[] = {{1, 1, 32}, {2, 2, 24}, {8, 8, 16}, {16, 16, 16}, {32, 32, 16}};
    for (const Case& c : cases) {
        Q_CpuTexture texture;
        ASSERT_NE(texture.Create(Q_String("cpu"), 4, c.flags), nullptr) << c.flags;
        EXPECT_EQ(texture.GetFormat(), c.format) << c.flags;
        EXPECT_EQ(texture.GetBitsPerPixel(), c.bits) << c.flags;
    }
}

TEST_F(Q_CpuTextureTest, SecondTextureOfTheNameSharesUntilItsFirstUpload)
{
    REQUIRE_DEVICE();
    Q_CpuTexture first;
    ASSERT_NE(first.Create(Q_String("minimap"), 4, 0), nullptr);
    for (uint32_t i = 0; i < 16; ++i)
        first.GetPixels()[i] = 0xFF0000FF;
    ASSERT_EQ(first.Upload(), 1);

    Q_CpuTexture second;
    // The same name yields the same handle, so from here on both objects draw into one surface.
    ASSERT_EQ(second.Create(Q_String("minimap"), 4, 0), first.GetHandle());
    IDirectDrawSurface7* surface = SurfaceOf(first.GetHandle());
    EXPECT_EQ(SurfaceArgb(surface)[0], 0xFFFF0000u); // the second's zeroed buffer did not reach it
    for (uint32_t i = 0; i < 16; ++i)
        second.GetPixels()[i] = 0x00FF00FF;
    ASSERT_EQ(second.Upload(), 1);
    EXPECT_EQ(SurfaceArgb(surface)[0], 0xFF00FF00u);

    // Releasing one destroys the shared texture: the other's handle finds nothing.
    second.Release();
    // The first object still holds its handle value, so Upload and ReadBack have to look the
    // texture up and return 0 when it is gone.
    EXPECT_EQ(Q_TextureMgr::GetTexture(first.GetHandle()), nullptr);
    EXPECT_EQ(first.Upload(), 0);
    EXPECT_EQ(first.ReadBack(nullptr), 0);
    EXPECT_EQ(D3D7_GetTextureRecordCount(), 0u);
}

TEST_F(Q_CpuTextureTest, DeviceCreationUploadsTheBufferAgain)
{
    REQUIRE_DEVICE();
    Q_CpuTexture texture;
    Q_TextureHandle handle = texture.Create(Q_String("kept"), 2, 0);
    ASSERT_NE(handle, nullptr);
    for (uint32_t i = 0; i < 4; ++i)
        texture.GetPixels()[i] = 0x123456FF;
    RECT rect{0, 0, 64, 64};
    // Upload is not called in this test, so the colour checked below can only come from the buffer
    // being sent during the resize.
    ASSERT_GE(Rast_ResizeWindow(&rect), 0);
    EXPECT_EQ(SurfaceArgb(SurfaceOf(handle))[3], 0xFF123456u);
}

TEST_F(Q_CpuTextureTest, ReadBackFillsTheBufferFromTheBackBuffer)
{
    REQUIRE_DEVICE();
    Q_CpuTexture texture;
    ASSERT_NE(texture.Create(Q_String("shot"), 8, 0), nullptr);
    // Opaque red in the back buffer becomes 0xFF000000 in RGBA order; elements 0 and 63 are the
    // first and last of the 8 x 8 buffer.
    Rast_Clear(D3DCLEAR_TARGET, Q_Color(1.0f, 0.0f, 0.0f, 1.0f));
    ASSERT_EQ(texture.ReadBack(nullptr), 1);
    // X8R8G8B8 has no alpha: the low byte reads 0.
    EXPECT_EQ(texture.GetPixels()[0], 0xFF000000u);
    EXPECT_EQ(texture.GetPixels()[63], 0xFF000000u);
}
