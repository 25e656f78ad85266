/*
 * Encodes small images as DDS and checks them in two ways: header words are compared with literal
 * values, and pixels are decoded again by D3DPixelFormat and compared with the source colours.
 * DecodeTop joins the two, since it rebuilds the pixel format from the stored header and decodes
 * with that, so a wrong mask or flag shows up as wrong pixels. Colours are chosen so that the loss
 * in each format can be worked out by hand.
 */
#include "DdsWriter.h"
#include "DxtEncoder.h"

#include "d3d/D3DPixelFormat.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace images;

namespace {

// Copies the bytes because the offset need not be aligned for a 32-bit read.
uint32_t Word32(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// Takes the format from the file and not from the options used to write it. The four masks are
// consecutive words after the bit count, in the order red, green, blue, alpha.
DDPIXELFORMAT StoredFormat(const std::vector<uint8_t>& bytes)
{
    DDPIXELFORMAT format;
    format.dwFlags = Word32(bytes, kDdsOffsetPixelFlags);
    format.dwFourCC = Word32(bytes, kDdsOffsetFourCC);
    format.dwRGBBitCount = Word32(bytes, kDdsOffsetBitCount);
    format.dwRBitMask = Word32(bytes, kDdsOffsetBitCount + 4);
    format.dwGBitMask = Word32(bytes, kDdsOffsetBitCount + 8);
    format.dwBBitMask = Word32(bytes, kDdsOffsetBitCount + 12);
    format.dwRGBAlphaBitMask = Word32(bytes, kDdsOffsetBitCount + 16);
    return format;
}

// What the layer makes of the file's top level.
std::vector<uint32_t> DecodeTop(const std::vector<uint8_t>& bytes)
{
    const uint32_t width = Word32(bytes, kDdsOffsetWidth), height = Word32(bytes, kDdsOffsetHeight);
    DDPIXELFORMAT format = StoredFormat(bytes);
    // Widening width first makes the product a size_t calculation, not a 32-bit one.
    std::vector<uint32_t> argb(size_t{width} * height);
    EXPECT_TRUE(D3DPixelFormat::Decode(format, bytes.data() + kDdsDataOffset,
                                       D3DPixelFormat::RowBytes(format, width), width, height, argb.data()));
    return argb;
}

// Moves alpha from the lowest byte to the highest: 0x0000FF40 (blue, alpha 0x40) becomes
// 0x400000FF.
uint32_t ToArgb(uint32_t rgba)
{
    return AlphaOf(rgba) << 24 | rgba >> 8;
}

// Squares of 2 x 2 pixels, so every whole 4 x 4 block contains both colours, eight pixels of each.
ImageRgba Checker(uint32_t w, uint32_t h, uint32_t a, uint32_t b)
{
    ImageRgba image(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            image.At(x, y) = ((x / 2 + y / 2) & 1) ? b : a;
    return image;
}

} // namespace

TEST(DdsWriter, DescriptionHoldsSizeFormatAndPitch)
{
    std::vector<uint8_t> bytes = EncodeDds(ImageRgba(6, 3, Rgba(1, 2, 3, 4)));
    ASSERT_EQ(bytes.size(), kDdsDataOffset + 6u * 3 * 4);
    EXPECT_EQ(Word32(bytes, 0), DdsFourCC('D', 'D', 'S', ' '));
    EXPECT_EQ(Word32(bytes, 4), 124u);
    // Caps 1, height 2, width 4, pitch 8 and pixel format 0x1000 add up to 0x100F.
    EXPECT_EQ(Word32(bytes, kDdsOffsetFlags), 0x100Fu);
    EXPECT_EQ(Word32(bytes, kDdsOffsetHeight), 3u);
    EXPECT_EQ(Word32(bytes, kDdsOffsetWidth), 6u);
    EXPECT_EQ(Word32(bytes, kDdsOffsetPitch), 24u);
    EXPECT_EQ(Word32(bytes, kDdsOffsetPixelFormat), 32u);
    // RGB data (0x40) with alpha (0x01).
    EXPECT_EQ(Word32(bytes, kDdsOffsetPixelFlags), 0x41u);
    EXPECT_EQ(Word32(bytes, kDdsOffsetBitCount), 32u);
    EXPECT_EQ(Word32(bytes, kDdsOffsetCaps), 0x1000u);
    // B, G, R, A.
    EXPECT_EQ(Word32(bytes, kDdsDataOffset), 0x04010203u);
}

TEST(DdsWriter, MipMapChainGoesDownToOnePixel)
{
    DdsOptions options;
    options.format = DdsFormat::Dxt1;
    options.mipmaps = true;
    std::vector<uint8_t> bytes = EncodeDds(ImageRgba(16, 4, Rgba(200, 100, 50)), options);
    EXPECT_EQ(DdsMipLevelCount(16, 4), 5u);
    EXPECT_EQ(Word32(bytes, kDdsOffsetMipMapCount), 5u);
    // For block formats the linear size flag 0x80000 takes the place of the pitch flag 8, and
    // 0x20000 says the mipmap count is valid.
    EXPECT_EQ(Word32(bytes, kDdsOffsetFlags), 0x81007u | 0x20000u);
    EXPECT_EQ(Word32(bytes, kDdsOffsetPitch), 32u); // the top level's linear size
    EXPECT_EQ(Word32(bytes, kDdsOffsetCaps), 0x401008u);
    // 16x4, 8x2, 4x1, 2x1, 1x1: 4 + 2 + 1 + 1 + 1 blocks of 8 bytes.
    EXPECT_EQ(bytes.size(), kDdsDataOffset + 9u * 8);
}

TEST(DdsWriter, HalfSizeAveragesTwoByTwoPixels)
{
    // With an odd height the last row has no partner. Row 2 is left out, and the four pixels above
    // it average to 255 / 4 = 63.75, rounded to 64.
    ImageRgba image(2, 3);
    image.At(0, 0) = Rgba(0, 0, 0, 0);
    image.At(1, 0) = Rgba(255, 255, 255, 255);
    image.At(0, 1) = Rgba(0, 0, 0, 0);
    image.At(1, 1) = Rgba(0, 0, 0, 0);
    ImageRgba half = image.HalfSize();
    ASSERT_EQ(half.width, 1u);
    ASSERT_EQ(half.height, 1u);
    EXPECT_EQ(half.At(0, 0), Rgba(64, 64, 64, 64));
}

// Each uncompressed format read back through the layer gives the pixel with
// its channels cut to the format's bits and widened again.
TEST(DdsWriter, UncompressedFormatsReadBackThroughTheLayer)
{
    struct Case {
        DdsFormat format;
        uint32_t bits;
        uint32_t expectedArgb;
    };
    // The channels differ so that a swap is noticed. In 5-6-5, green 0x84 is cut to 33 and widened
    // to 33 << 2 | 33 >> 4 = 0x86, while five bits give 0x84 back. Four bits turn 0x9C into 0x99.
    // A single alpha bit makes 0x9C opaque, and formats without alpha also read as 0xFF.
    const uint32_t pixel = Rgba(0xFF, 0x84, 0x10, 0x9C);
    const Case cases[] = {
        {DdsFormat::A8R8G8B8, 32, 0x9CFF8410}, {DdsFormat::X8R8G8B8, 32, 0xFFFF8410},
        {DdsFormat::R8G8B8, 24, 0xFFFF8410},   {DdsFormat::R5G6B5, 16, 0xFFFF8610},
        {DdsFormat::X1R5G5B5, 16, 0xFFFF8410}, {DdsFormat::A1R5G5B5, 16, 0xFFFF8410},
        {DdsFormat::A4R4G4B4, 16, 0x99FF8811},
    };
    for (const Case& c : cases) {
        DdsOptions options;
        options.format = c.format;
        std::vector<uint8_t> bytes = EncodeDds(ImageRgba(3, 2, pixel), options);
        SCOPED_TRACE(static_cast<int>(c.format));
        ASSERT_EQ(bytes.size(), kDdsDataOffset + 6u * c.bits / 8);
        // Rows are packed without padding: three 24-bit pixels give a pitch of 9, not 12.
        EXPECT_EQ(Word32(bytes, kDdsOffsetPitch), 3u * c.bits / 8);
        // Index 5 is the last pixel, in the second row, so the pitch has to be right as well.
        EXPECT_EQ(DecodeTop(bytes)[5], c.expectedArgb);
    }
}

TEST(DdsWriter, BlockFormatsOfTwoColoursReadBackExactly)
{
    // 5-6-5 exact colours, so the end points survive quantisation.
    const uint32_t red = Rgba(0xFF, 0, 0, 0xFF), blue = Rgba(0, 0, 0xFF, 0x40);
    for (DdsFormat format : {DdsFormat::Dxt1, DdsFormat::Dxt3, DdsFormat::Dxt5}) {
        SCOPED_TRACE(static_cast<int>(format));
        DdsOptions options;
        options.format = format;
        ImageRgba image = Checker(8, 8, red, blue);
        std::vector<uint8_t> bytes = EncodeDds(image, options);
        std::vector<uint32_t> argb = DecodeTop(bytes);
        for (uint32_t y = 0; y < 8; ++y) {
            for (uint32_t x = 0; x < 8; ++x) {
                uint32_t expected = ToArgb(image.At(x, y));
                if (format == DdsFormat::Dxt1 && AlphaOf(image.At(x, y)) == 0x40)
                    expected = 0; // below 0x80: transparent black
                // Four bits keep 0x40 as 4, which widens to 0x44. Dxt5 needs no adjustment,
                // because the block's two alpha values are its end points.
                if (format == DdsFormat::Dxt3 && AlphaOf(image.At(x, y)) == 0x40)
                    expected = (expected & 0x00FFFFFFu) | 0x44000000u; // 4-bit alpha
                EXPECT_EQ(argb[y * 8 + x], expected) << x << "," << y;
            }
        }
    }
}

TEST(DdsWriter, DxtOneMakesLowAlphaPixelsTransparentBlack)
{
    ImageRgba image(4, 4, Rgba(0, 0xFF, 0, 0xFF));
    // White would be visible if the pixel's colour were kept, so a result of 0 shows that both
    // colour and alpha were dropped.
    image.At(1, 2) = Rgba(0xFF, 0xFF, 0xFF, 0x10);
    uint8_t block[8];
    EncodeDxtBlock(DxtKind::Dxt1, image.pixels.data(), block);
    uint32_t argb[16];
    D3DPixelFormat::DecodeBlock(FOURCC_DXT1, block, argb);
    EXPECT_EQ(argb[0], 0xFF00FF00u);
    EXPECT_EQ(argb[2 * 4 + 1], 0x00000000u);
}

TEST(DdsWriter, EdgeBlocksOfOddSizesRepeatTheLastPixels)
{
    ImageRgba image(5, 5, Rgba(0xFF, 0xFF, 0xFF));
    // Pixel (4, 4) is the only real pixel of the bottom right block. Repeating it fills that block
    // with black, so it reads back exactly, while its neighbour at index 23 belongs to another
    // block and stays white.
    image.At(4, 4) = Rgba(0, 0, 0);
    DdsOptions options;
    options.format = DdsFormat::Dxt5;
    std::vector<uint8_t> bytes = EncodeDds(image, options);
    // Five pixels need two blocks each way, so four blocks of 16 bytes.
    ASSERT_EQ(bytes.size(), kDdsDataOffset + 4u * 16);
    std::vector<uint32_t> argb = DecodeTop(bytes);
    EXPECT_EQ(argb[24], 0xFF000000u);
    EXPECT_EQ(argb[23], 0xFFFFFFFFu);
}
