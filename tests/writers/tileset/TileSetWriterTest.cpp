/*
 * Compares the tile set writer's output byte for byte with an expected buffer put together by the
 * local helpers String and U32. One set is written in versions 1 to 4, and the expected bytes gain
 * fields as the version rises, so fields a version does not have must be left out of its output.
 */
#include "TileSetWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The bytes of a serialised wide string.
void String(std::vector<uint8_t>& out, const char* text)
{
    // Starts at 1 because the stored count includes the NUL.
    uint32_t count = 1;
    for (const char* c = text; *c; ++c)
        ++count;
    out.push_back(0);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(count >> (8 * i)));
    // The end test comes after the two bytes are written, so the NUL is written too.
    for (const char* c = text;; ++c) {
        out.push_back(static_cast<uint8_t>(*c));
        out.push_back(0);
        if (!*c)
            break;
    }
}

void U32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

TEST(TileSetWriter, EachVersionWritesItsOwnEntryFields)
{
    tileset::TileSet set;
    set.terrainClass = -2;
    set.setName = tileset::Text("S");
    set.entries = {{tileset::Text("A"), 200, tileset::Text("B"), 5, 0xFF010203u}};
    set.tiles = {tileset::Text("t")};
    for (uint32_t version : {1u, 2u, 3u, 4u}) {
        set.version = version;
        std::vector<uint8_t> expected;
        U32(expected, version);
        if (version == 4) {
            // The class -2 in two's complement.
            U32(expected, 0xFFFFFFFEu);
            String(expected, "S");
        }
        U32(expected, 1);
        String(expected, "A");
        expected.push_back(200);
        if (version >= 2) {
            String(expected, "B");
            U32(expected, 5);
        }
        if (version >= 3)
            U32(expected, 0xFF010203u);
        U32(expected, 1);
        String(expected, "t");
        EXPECT_EQ(tileset::Build(set), expected) << version;
    }
}

TEST(TileSetWriter, EntryCountCanBeGivenForDamagedFiles)
{
    tileset::TileSet set;
    // The given count replaces the real number of entries, which is zero here, and no entry data
    // follows it. The last four bytes are the tile count.
    set.entryCount = 0x7FFFFFFFu;
    const std::vector<uint8_t> bytes = tileset::Build(set);
    // version, class, empty set name (flag, count 1, the NUL), count
    ASSERT_EQ(bytes.size(), 4u + 4u + 7u + 4u + 4u);
    EXPECT_EQ(bytes[15] | bytes[16] << 8 | bytes[17] << 16 | bytes[18] << 24, 0x7FFFFFFF);
}

} // namespace
