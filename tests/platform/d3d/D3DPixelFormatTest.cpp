/*
 * Checks how the Direct3D layer understands texture memory: which DirectDraw pixel formats it
 * accepts, how many bytes a row or level takes, and how stored pixels become 32-bit ARGB and back.
 * Two helpers build the formats, which the tests pass to static functions of D3DPixelFormat, so no
 * state is shared between tests. Decoded pixels are compared with literal ARGB values, and one
 * test encodes its result again to get the source bytes back.
 */
#include "d3d/D3DPixelFormat.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An alpha mask of 0 means a format without alpha, and DDPF_ALPHAPIXELS then stays off.
DDPIXELFORMAT Rgb(DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a = 0)
{
    DDPIXELFORMAT format;
    format.dwFlags = DDPF_RGB | (a ? DDPF_ALPHAPIXELS : 0);
    format.dwRGBBitCount = bits;
    format.dwRBitMask = r;
    format.dwGBitMask = g;
    format.dwBBitMask = b;
    format.dwRGBAlphaBitMask = a;
    return format;
}

DDPIXELFORMAT FourCC(DWORD code)
{
    DDPIXELFORMAT format;
    format.dwFlags = DDPF_FOURCC;
    format.dwFourCC = code;
    return format;
}

} // namespace

TEST(D3DPixelFormat, OnlyRgbAndDxtFormatsAreSupported)
{
    struct Case {
        const char* what;
        DDPIXELFORMAT format;
        bool supported;
    };
    DDPIXELFORMAT luminance;
    luminance.dwFlags = DDPF_LUMINANCE;
    luminance.dwRGBBitCount = 8;
    luminance.dwRBitMask = 0xFF;
    DDPIXELFORMAT palette;
    // DDPF_RGB is set as well, so this format cannot be refused merely for lacking it.
    palette.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    palette.dwRGBBitCount = 8;
    // The bad masks each break one rule: 0xF800 and 0x0FE0 share bit 11, 0xF801 has bit 0 apart
    // from bits 11 to 15, and 0xF8000 reaches bit 19 of a 16-bit pixel. The split case uses 0x001E
    // for blue so that it does not also overlap red.
    const Case cases[] = {
        {"A8R8G8B8", Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), true},
        {"R8G8B8", Rgb(24, 0xFF0000, 0xFF00, 0xFF), true},
        {"R5G6B5", Rgb(16, 0xF800, 0x07E0, 0x001F), true},
        {"A4R4G4B4", Rgb(16, 0x0F00, 0x00F0, 0x000F, 0xF000), true},
        {"DXT1", FourCC(FOURCC_DXT1), true},
        {"DXT5", FourCC(FOURCC_DXT5), true},
        {"an unknown FourCC", FourCC(D3DFourCC('A', 'T', 'I', '1')), false},
        {"8 bits", Rgb(8, 0xE0, 0x1C, 0x03), false},
        {"a palette", palette, false},
        {"luminance", luminance, false},
        {"overlapping masks", Rgb(16, 0xF800, 0x0FE0, 0x001F), false},
        {"a split mask", Rgb(16, 0xF801, 0x07E0, 0x001E), false},
        {"a mask beyond the bits", Rgb(16, 0xF8000, 0x07E0, 0x001F), false},
        {"no blue", Rgb(16, 0xF800, 0x07E0, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(D3DPixelFormat::IsSupported(c.format), c.supported) << c.what;
}

TEST(D3DPixelFormat, BlockFormatsCountRowsOfBlocks)
{
    // Five pixels need two 4x4 blocks of 8 bytes, so a row is 16 bytes and 5 lines make two such
    // rows.
    EXPECT_EQ(D3DPixelFormat::RowBytes(FourCC(FOURCC_DXT1), 5), 16u);
    EXPECT_EQ(D3DPixelFormat::LevelBytes(FourCC(FOURCC_DXT1), 5, 5), 32u);
    // Even a single pixel takes a whole block, 16 bytes in DXT3.
    EXPECT_EQ(D3DPixelFormat::LevelBytes(FourCC(FOURCC_DXT3), 1, 1), 16u);
    EXPECT_EQ(D3DPixelFormat::LevelBytes(Rgb(24, 0xFF0000, 0xFF00, 0xFF), 3, 2), 18u);
    // An unsupported format has a size of 0.
    EXPECT_EQ(D3DPixelFormat::LevelBytes(FourCC(0), 4, 4), 0u);
}

TEST(D3DPixelFormat, SixteenBitPixelsWidenByRepeatingTheirTopBits)
{
    const DDPIXELFORMAT format = Rgb(16, 0x0F00, 0x00F0, 0x000F, 0xF000);
    const uint8_t source[4] = {0x3C, 0xA5, 0x00, 0xF0}; // 0xA53C, 0xF000
    uint32_t argb[2];
    ASSERT_TRUE(D3DPixelFormat::Decode(format, source, 4, 2, 1, argb));
    // Each 4-bit value is repeated to fill a byte: 0xA53C splits into A, 5, 3 and C, giving AA,
    // 55, 33 and CC.
    EXPECT_EQ(argb[0], 0xAA5533CCu);
    EXPECT_EQ(argb[1], 0xFF000000u);

    uint8_t target[4] = {};
    ASSERT_TRUE(D3DPixelFormat::Encode(format, argb, 2, 1, target, 4));
    EXPECT_EQ(std::vector<uint8_t>(target, target + 4), std::vector<uint8_t>(source, source + 4));
    EXPECT_FALSE(D3DPixelFormat::Encode(FourCC(FOURCC_DXT1), argb, 2, 1, target, 4));
}

TEST(D3DPixelFormat, RowsArePitchApart)
{
    const DDPIXELFORMAT format = Rgb(24, 0xFF0000, 0xFF00, 0xFF);
    // Each row is one 3-byte pixel plus a padding byte 0xEE, which must not show up in the result.
    const uint8_t source[8] = {1, 2, 3, 0xEE, 4, 5, 6, 0xEE};
    uint32_t argb[2];
    ASSERT_TRUE(D3DPixelFormat::Decode(format, source, 4, 1, 2, argb));
    // Bytes are stored blue first, and a format without an alpha mask decodes as opaque.
    EXPECT_EQ(argb[0], 0xFF030201u);
    EXPECT_EQ(argb[1], 0xFF060504u);
}

TEST(D3DPixelFormat, DxtOneBlockWithoutOrderedEndsHasATransparentEntry)
{
    // c0 = pure blue (0x001F) not above c1 = pure red (0xF800): three colours.
    const uint8_t block[8] = {0x1F, 0x00, 0x00, 0xF8, 0b11100100, 0, 0, 0};
    uint32_t argb[16];
    D3DPixelFormat::DecodeBlock(FOURCC_DXT1, block, argb);
    // The index byte 0b11100100 is read from its low bits, so the first four pixels use entries 0,
    // 1, 2 and 3. Entry 2 is the mean of both ends, 255 / 2 = 0x7F.
    EXPECT_EQ(argb[0], 0xFF0000FFu);
    EXPECT_EQ(argb[1], 0xFFFF0000u);
    EXPECT_EQ(argb[2], 0xFF7F007Fu);
    EXPECT_EQ(argb[3], 0x00000000u);
    // The same colour part in a DXT3 block keeps four colours.
    uint8_t dxt3[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::copy(block, block + 8, dxt3 + 8);
    D3DPixelFormat::DecodeBlock(FOURCC_DXT3, dxt3, argb);
    // Entries 2 and 3 now lie at one and two thirds of the way from blue to red: 255 / 3 = 0x55
    // and 2 x 255 / 3 = 0xAA.
    EXPECT_EQ(argb[2], 0xFF5500AAu);
    EXPECT_EQ(argb[3], 0xFFAA0055u);
}
