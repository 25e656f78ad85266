/*
 * Checks the byte layout of a terrain vertex record in its current and its older form. Fields with
 * known values go through Encode into a zeroed buffer, whose bytes are compared with literals
 * before Decode reads them back, so a matching mistake in both directions still shows. The older
 * form is only decoded, from bytes written out by hand.
 */
#include "Q_TerrainVertexRecord.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using Q_TerrainVertexRecord::Fields;

TEST(Q_TerrainVertexRecord, ColourLosesItsTopByte)
{
    Fields f;
    f.color = 0xFF123456u;
    uint8_t bytes[Q_TerrainVertexRecord::kSize] = {};
    Q_TerrainVertexRecord::Encode(f, bytes);
    // The upper two colour bytes kept, 0x1234, are stored as a little-endian word, and the low
    // byte 0x56 follows them; 0xFF has no place in the record.
    EXPECT_EQ(bytes[4], 0x34);
    EXPECT_EQ(bytes[5], 0x12);
    EXPECT_EQ(bytes[6], 0x56);
    EXPECT_EQ(Q_TerrainVertexRecord::Decode(bytes).color, 0x00123456u);
}

TEST(Q_TerrainVertexRecord, KeepsOnlyTheFlagBitsThatCarrySomething)
{
    // Flag bits 12..27 become the word; bits 0 and 1 keep their places in the byte, while 30 and
    // 31 move down to 2 and 3. So 0x80000001 gives 0x08 | 0x01 = 0x09.
    const struct {
        uint32_t flags;
        uint16_t word;
        uint8_t byte;
        uint32_t back;
    } cases[] = {
        {0xCFFFF003u, 0xFFFF, 0x0F, 0xCFFFF003u}, // bits 0, 1, 12..27, 30, 31
        {0x30000FFCu, 0x0000, 0x00, 0x00000000u}, // bits 2..11, 28, 29
        {0x066FF000u, 0x66FF, 0x00, 0x066FF000u}, // the default
        {0x80000001u, 0x0000, 0x09, 0x80000001u},
    };
    for (const auto& c : cases) {
        Fields f;
        f.flags = c.flags;
        uint8_t bytes[Q_TerrainVertexRecord::kSize] = {};
        Q_TerrainVertexRecord::Encode(f, bytes);
        EXPECT_EQ(bytes[18] | bytes[19] << 8, c.word) << std::hex << c.flags;
        EXPECT_EQ(bytes[20], c.byte) << std::hex << c.flags;
        EXPECT_EQ(Q_TerrainVertexRecord::Decode(bytes).flags, c.back) << std::hex << c.flags;
    }
}

TEST(Q_TerrainVertexRecord, LaysOutEveryFieldInTwentyOneBytes)
{
    Fields f;
    f.height = 1.5f; // 0x3FC00000
    f.color = 0x00ABCDEFu;
    f.shades = 0x80FF;
    f.tileCode = 200;
    f.texture = -1;
    f.waterBody = 7;
    f.flags = 0x066FF002u;
    uint8_t bytes[Q_TerrainVertexRecord::kSize] = {};
    Q_TerrainVertexRecord::Encode(f, bytes);
    // Offsets: height 0, colour 4, shades 7, tile code 9, texture 10, water body 14, flag word 18,
    // flag byte 20. Nothing is padded for alignment.
    const uint8_t expected[Q_TerrainVertexRecord::kSize] = {0x00, 0x00, 0xC0, 0x3F, 0xCD, 0xAB, 0xEF,
                                                            0xFF, 0x80, 200,  0xFF, 0xFF, 0xFF, 0xFF,
                                                            7,    0,    0,    0,    0xFF, 0x66, 0x02};
    for (uint32_t i = 0; i < Q_TerrainVertexRecord::kSize; ++i)
        EXPECT_EQ(bytes[i], expected[i]) << i;
    const Fields back = Q_TerrainVertexRecord::Decode(bytes);
    EXPECT_EQ(back.height, 1.5f);
    EXPECT_EQ(back.shades, 0x80FF);
    EXPECT_EQ(back.tileCode, 200);
    EXPECT_EQ(back.texture, -1);
    EXPECT_EQ(back.waterBody, 7);
}

TEST(Q_TerrainVertexRecord, OldFormKeepsColourAndFlagsWhole)
{
    const uint8_t bytes[Q_TerrainVertexRecord::kOldSize] = {
        0x00, 0x00, 0x80, 0x3F,  // height 1.0
        0x56, 0x34, 0x12, 0xFF,  // colour
        0x01, 0x02, 0xAA, 0xBB,  // shades in the low 16 bits
        9,                       // tile code
        3,    0,    0,    0,     // texture
        0xFE, 0xFF, 0xFF, 0xFF,  // water body -2
        0xFC, 0x0F, 0x00, 0x30}; // flags 0x30000FFC
    // These flags are exactly the bits the current form drops, so they show that DecodeOld applies
    // no such mask.
    const Fields f = Q_TerrainVertexRecord::DecodeOld(bytes);
    EXPECT_EQ(f.height, 1.0f);
    EXPECT_EQ(f.color, 0xFF123456u);
    EXPECT_EQ(f.shades, 0x0201);
    EXPECT_EQ(f.tileCode, 9);
    EXPECT_EQ(f.texture, 3);
    EXPECT_EQ(f.waterBody, -2);
    EXPECT_EQ(f.flags, 0x30000FFCu);
}

} // namespace
