/*
 * Encodes tiny images as TGA and compares the header bytes and pixel data with values worked out
 * by hand. The file is laid out as an 18-byte header, an optional image ID, an optional colour map
 * and then the pixels, so the tests find the pixels by adding up what precedes them. Between them
 * the tests cover row order, pixel packing, run-length coding, overridden header fields and
 * refused input.
 */
#include "TgaWriter.h"

#include <gtest/gtest.h>

using namespace images;

namespace {

uint32_t Word16(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8;
}

// The low digit identifies the pixel and the high digit the channel, so a wrong row order or
// channel order can be read straight from the failing bytes.
ImageRgba TwoRows()
{
    ImageRgba image(2, 2);
    image.At(0, 0) = Rgba(0x10, 0x20, 0x30, 0x40);
    image.At(1, 0) = Rgba(0x11, 0x21, 0x31, 0x41);
    image.At(0, 1) = Rgba(0x12, 0x22, 0x32, 0x42);
    image.At(1, 1) = Rgba(0x13, 0x23, 0x33, 0x43);
    return image;
}

} // namespace

TEST(TgaWriter, HeaderHoldsTypeSizeDepthAndDescriptor)
{
    ImageRgba image(300, 5, Rgba(1, 2, 3));
    TgaOptions options;
    options.bitsPerPixel = 24;
    options.imageId = "0123456789";
    std::vector<uint8_t> bytes = EncodeTga(image, options);
    ASSERT_EQ(bytes.size(), kTgaHeaderSize + 10 + 300u * 5 * 3);
    // Length of the image ID, which sits between the header and the pixels and moves them from 18
    // to 28.
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(Word16(bytes, 12), 300u);
    EXPECT_EQ(Word16(bytes, 14), 5u);
    EXPECT_EQ(bytes[16], 24);
    // No alpha bits at 24 bits per pixel, and no origin flag, which means bottom row first.
    EXPECT_EQ(bytes[17], 0);
    EXPECT_EQ(std::string(bytes.begin() + 18, bytes.begin() + 28), "0123456789");
    // The first pixel is stored B, G, R.
    EXPECT_EQ(bytes[28], 3);
    EXPECT_EQ(bytes[29], 2);
    EXPECT_EQ(bytes[30], 1);
}

TEST(TgaWriter, RowsGoBottomFirstUnlessTheOriginIsTopLeft)
{
    TgaOptions options;
    options.bitsPerPixel = 32;
    std::vector<uint8_t> bottomFirst = EncodeTga(TwoRows(), options);
    options.topLeftOrigin = true;
    std::vector<uint8_t> topFirst = EncodeTga(TwoRows(), options);
    ASSERT_EQ(bottomFirst.size(), 18u + 16u);
    // The low bits of the descriptor give the number of alpha bits, 8 here; the origin flag is
    // added on top of them.
    EXPECT_EQ(bottomFirst[17], 8);
    EXPECT_EQ(topFirst[17], 8 | kTgaDescriptorTopLeft);
    // B, G, R, A of the first stored pixel.
    EXPECT_EQ(std::vector<uint8_t>(bottomFirst.begin() + 18, bottomFirst.begin() + 22),
              (std::vector<uint8_t>{0x32, 0x22, 0x12, 0x42}));
    EXPECT_EQ(std::vector<uint8_t>(topFirst.begin() + 18, topFirst.begin() + 22),
              (std::vector<uint8_t>{0x30, 0x20, 0x10, 0x40}));
}

TEST(TgaWriter, SixteenAndEightBitPixelsArePacked)
{
    ImageRgba image(1, 1, Rgba(0xFF, 0x80, 0x08, 0xFF));
    TgaOptions options;
    options.bitsPerPixel = 16;
    std::vector<uint8_t> bytes = EncodeTga(image, options);
    ASSERT_EQ(bytes.size(), 20u);
    EXPECT_EQ(bytes[17], 1); // one attribute bit
    // Five bits per channel: 0xFF becomes 31, 0x80 becomes 16 and 0x08 becomes 1, with opaque
    // alpha in the top bit.
    EXPECT_EQ(Word16(bytes, 18), 0x8000u | 31u << 10 | 16u << 5 | 1u);

    options.bitsPerPixel = 8;
    // Equal channels give the same grey whatever weights are used.
    image.At(0, 0) = Rgba(0x7F, 0x7F, 0x7F);
    bytes = EncodeTga(image, options);
    ASSERT_EQ(bytes.size(), 19u);
    EXPECT_EQ(bytes[2], 3); // grey
    EXPECT_EQ(bytes[18], 0x7F);
}

TEST(TgaWriter, RunLengthPacketsStopAtTheEndOfARow)
{
    ImageRgba image(5, 2, Rgba(9, 9, 9));
    image.At(3, 0) = Rgba(1, 1, 1);
    image.At(4, 0) = Rgba(2, 2, 2);
    TgaOptions options;
    options.bitsPerPixel = 24;
    options.rle = true;
    options.topLeftOrigin = true;
    std::vector<uint8_t> bytes = EncodeTga(image, options);
    EXPECT_EQ(bytes[2], 10);
    // In a packet's first byte the top bit marks a run and the low seven bits hold the count less
    // one, so 0x82 is a run of three and 0x01 two raw pixels.
    const std::vector<uint8_t> expected = {
        0x82, 9, 9, 9,          // row 0: a run of three
        0x01, 1, 1, 1, 2, 2, 2, // then two raw pixels
        0x84, 9, 9, 9,          // row 1: a run of five
    };
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 18, bytes.end()), expected);
}

TEST(TgaWriter, GivenTypesAndColourMapsAreWrittenAsAsked)
{
    TgaOptions options;
    options.bitsPerPixel = 8;
    // Type 2 is kept although 8-bit pixels would otherwise get type 3.
    options.imageType = 2;
    options.colorMapType = 1;
    options.colorMapLength = 4;
    std::vector<uint8_t> bytes = EncodeTga(ImageRgba(2, 1), options);
    // Four map entries of 24 bits take 12 bytes, before two pixels of one byte.
    ASSERT_EQ(bytes.size(), 18u + 12u + 2u);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(Word16(bytes, 5), 4u);
    EXPECT_EQ(bytes[7], 24);
}

TEST(TgaWriter, ImagesItCannotStoreGiveNoBytes)
{
    TgaOptions options;
    EXPECT_TRUE(EncodeTga(ImageRgba(), options).empty());
    // A width of 70000 does not fit the header's 16-bit field.
    EXPECT_TRUE(EncodeTga(ImageRgba(70000, 1), options).empty());
    options.bitsPerPixel = 15;
    EXPECT_TRUE(EncodeTga(ImageRgba(1, 1), options).empty());
}
