/*
 * Builds materials for the different format versions and checks total sizes and single fields at
 * offsets added up by hand. Version 1 has its own layout with filters and an optional texture; the
 * later tests measure what a version adds by comparing its size with another's. Strings change the
 * position of everything after them, so the offsets hold only for the names used here.
 */
#include "MatWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
           uint32_t(bytes[offset + 3]) << 24;
}

} // namespace

TEST(MatWriter, VersionOneIsTheNameColoursFiltersAndOptionalTexture)
{
    mat::Material m;
    m.name = u"ab";
    m.diffuse = 0x11223344u;
    m.minFilter = 1;
    m.magFilter = 3;
    std::vector<uint8_t> bytes = mat::Build(m, 1);
    // version, name (flag, count 3, 3 units), 4 colours, power, 2 filters, flags
    ASSERT_EQ(4u + 1 + 4 + 6 + 4 * 4 + 4 + 8 + 4, bytes.size());
    EXPECT_EQ(1u, U32At(bytes, 0));
    EXPECT_EQ(0u, bytes[4]);
    EXPECT_EQ(3u, U32At(bytes, 5));
    EXPECT_EQ(u'a', bytes[9]);
    // The name ends at 9 + 6 = 15. Four colours and the power follow, which puts the filters at 35
    // and 39 and the flags at 43.
    EXPECT_EQ(0x11223344u, U32At(bytes, 15));
    EXPECT_EQ(1u, U32At(bytes, 35));
    EXPECT_EQ(3u, U32At(bytes, 39));
    EXPECT_EQ(0u, U32At(bytes, 43));

    m.texture = u"t";
    std::vector<uint8_t> textured = mat::Build(m, 1);
    EXPECT_EQ(1u, U32At(textured, 43));
    // A texture adds a flag byte, a count and two units.
    EXPECT_EQ(bytes.size() + 1 + 4 + 4, textured.size());
}

TEST(MatWriter, EachVersionAddsItsFields)
{
    mat::Material m;
    const size_t v1 = mat::Build(m, 1).size();
    EXPECT_EQ(v1 + 8, mat::Build(m, 2).size());
    EXPECT_EQ(v1 + 8 + 16, mat::Build(m, 4).size());
    const size_t v5 = mat::Build(m, 5).size();
    // name, 4 colours, power, 4 sources, mask, 8 x 2 words
    EXPECT_EQ(4u + 7 + 16 + 4 + 16 + 4 + 64, v5);
    EXPECT_EQ(v5 + 4, mat::Build(m, 6).size());
    // Version 3 writes nothing but the version word.
    EXPECT_EQ(4u, mat::Build(m, 3).size());

    // Bit 2 selects stage 2, the one whose texture is set below.
    m.stageMask = 0x04;
    m.stages[2].texture = u"xy";
    std::vector<uint8_t> bytes = mat::Build(m, 5);
    ASSERT_EQ(v5 + 5 + 6, bytes.size());
    // Stage 2's name follows its two words.
    const size_t stage2 = 4 + 7 + 16 + 4 + 16 + 4 + 2 * 8;
    EXPECT_EQ(mat::kDefaultWord1, U32At(bytes, stage2));
    EXPECT_EQ(mat::DefaultWord2(2), U32At(bytes, stage2 + 4));
    EXPECT_EQ(3u, U32At(bytes, stage2 + 9));
    // Stage 3 starts after stage 2's two words and the 11 bytes of "xy".
    EXPECT_EQ(mat::kDefaultWord1, U32At(bytes, stage2 + 8 + 11));
}

TEST(MatWriter, AnsiStringsTakeOneBytePerCharacter)
{
    mat::Material m;
    m.name = u"\u00e9t\u00e9";
    m.stringForm = mat::StringForm::Ansi;
    std::vector<uint8_t> bytes = mat::Build(m, 5);
    EXPECT_EQ(1u, bytes[4]);
    EXPECT_EQ(4u, U32At(bytes, 5));
    EXPECT_EQ(0xE9u, bytes[9]);
    EXPECT_EQ(0u, bytes[12]);
}
