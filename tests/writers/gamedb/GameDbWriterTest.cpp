/*
 * Checks the game database writer by building small databases in memory and reading the resulting
 * bytes back at the offsets given in the Layout. A test fills a Database, passes it to Build, then
 * walks one cursor through the blocks, adding each field's width by hand. Ending that walk exactly
 * at layout.size shows that nothing extra was written. Get and ExpectWideString decode numbers and
 * texts, and WideStringSize tells how far to move past a text. The last tests cover UTF-8
 * conversion, the in-place patch functions and writing to disk.
 */
#include "GameDbWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "TempDir.h"

using namespace gamedb;

namespace {

// Builds a little-endian number by starting at the highest byte and shifting down to the lowest,
// so FE FF FF FF gives 0xFFFFFFFE. The result is unsigned, so negative values must be compared in
// two's complement form. Reading past the end throws from at(), which fails the test instead of
// giving a stray value.
uint64_t Get(const std::vector<uint8_t>& bytes, uint64_t at, int size)
{
    uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | bytes.at(at + i);
    return v;
}

// Serialised wide string expected at a position: flag 0, count, units, NUL.
void ExpectWideString(const std::vector<uint8_t>& bytes, uint64_t at, const std::u16string& text)
{
    EXPECT_EQ(bytes.at(at), 0);
    // The stored count includes the NUL, so "Id" has count 3. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    ASSERT_EQ(Get(bytes, at + 1, 4), text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(Get(bytes, at + 5 + 2 * i, 2), text[i]) << "unit " << i;
    EXPECT_EQ(Get(bytes, at + 5 + 2 * text.size(), 2), 0u);
}

// Five bytes of flag and count, then two per unit with the NUL included: length 2 gives 5 + 2 * 3
// = 11, and an empty text still takes 7.
uint64_t WideStringSize(size_t length)
{
    return 5 + 2 * (length + 1);
}

} // namespace

TEST(GameDbWriter, WritesTheHeaderAndBlockDirectoriesAtTheOffsetsItReports)
{
    Database db;
    db.enums.push_back({"Enum_A", {{"x", 7}, {"yy", 9}}});
    db.tables.push_back({"Data_T", {{"Id", kTypeInt}}, {{Cell(5)}, {Cell(-2)}}});

    Layout layout;
    const auto bytes = Build(db, &layout);
    ASSERT_EQ(bytes.size(), layout.size);
    EXPECT_EQ(Get(bytes, kVersionOffset, 4), 2u);
    EXPECT_EQ(Get(bytes, kEnumBlockFieldOffset, 8), layout.enumBlock);
    EXPECT_EQ(Get(bytes, kDataBlockFieldOffset, 8), layout.dataBlock);
    // The enumeration block follows the header with no gap.
    EXPECT_EQ(layout.enumBlock, kHeaderSize);

    // Enumeration block: count, one offset, the name.
    EXPECT_EQ(Get(bytes, layout.enumBlock, 4), 1u);
    ASSERT_EQ(layout.enumOffsets.size(), 1u);
    EXPECT_EQ(Get(bytes, layout.enumBlock + 4, 8), layout.enumOffsets[0]);
    // The name starts at 12 because the count takes 4 bytes and the single offset 8. With more
    // enumerations this position would move.
    ExpectWideString(bytes, layout.enumBlock + 12, u"Enum_A");

    // The enumeration: count, names, then values.
    uint64_t at = layout.enumOffsets[0];
    EXPECT_EQ(Get(bytes, at, 4), 2u);
    at += 4;
    ExpectWideString(bytes, at, u"x");
    at += WideStringSize(1);
    ExpectWideString(bytes, at, u"yy");
    at += WideStringSize(2);
    // Values come after all the names and are not interleaved with them, so the cursor must have
    // passed both texts before it reads 7 and 9.
    EXPECT_EQ(Get(bytes, at, 4), 7u);
    EXPECT_EQ(Get(bytes, at + 4, 4), 9u);

    // Data block: count, directory offset, row block offset, name.
    EXPECT_EQ(Get(bytes, layout.dataBlock, 4), 1u);
    EXPECT_EQ(Get(bytes, layout.dataBlock + 4, 8), layout.columnDirOffsets.at(0));
    EXPECT_EQ(Get(bytes, layout.dataBlock + 12, 8), layout.rowBlockOffsets.at(0));
    // Each table has two 8-byte offsets here, so the name begins at 4 + 8 + 8 = 20.
    ExpectWideString(bytes, layout.dataBlock + 20, u"Data_T");

    at = layout.columnDirOffsets[0];
    EXPECT_EQ(Get(bytes, at, 4), 1u);
    EXPECT_EQ(Get(bytes, at + 4, 4), kTypeInt);
    ExpectWideString(bytes, at + 8, u"Id");

    at = layout.rowBlockOffsets[0];
    EXPECT_EQ(Get(bytes, at, 4), 2u);
    EXPECT_EQ(Get(bytes, at + 4, 4), 5u);
    // The cell -2 in two's complement.
    EXPECT_EQ(Get(bytes, at + 8, 4), 0xFFFFFFFEu);
    // A 4-byte row count and two rows of one 4-byte integer make 12 bytes, and these rows are the
    // last thing in the file.
    EXPECT_EQ(at + 12, layout.size);
}

TEST(GameDbWriter, EncodesEachColumnTypeWithItsWidth)
{
    Database db;
    db.tables.push_back({"T",
                         {{"b", kTypeByte},
                          {"c", kTypeChar},
                          {"u", kTypeUByte},
                          {"s", kTypeShort},
                          {"i", kTypeInt},
                          {"f", kTypeFloat},
                          {"d", kTypeDouble},
                          {"t", kTypeString}},
                         {{Cell(200), Cell(u'\u00e9'), Cell(255), Cell(-1), Cell(-100000), Cell(1.5f),
                           Cell(-0.25), Cell("ab")}}});
    Layout layout;
    const auto bytes = Build(db, &layout);
    // Skips the row count. Cells are packed without alignment, with widths 1, 2, 1, 2, 4, 4 and 8,
    // so they start at 0, 1, 3, 4, 6, 10 and 14, and the text starts at 22.
    uint64_t at = layout.rowBlockOffsets.at(0) + 4;
    EXPECT_EQ(Get(bytes, at, 1), 200u);
    EXPECT_EQ(Get(bytes, at + 1, 2), 0xE9u);
    EXPECT_EQ(Get(bytes, at + 3, 1), 255u);
    EXPECT_EQ(Get(bytes, at + 4, 2), 0xFFFFu);
    EXPECT_EQ(Get(bytes, at + 6, 4), static_cast<uint32_t>(-100000));
    const float f = 1.5f;
    uint32_t fbits;
    // Comparing the bit pattern checks the stored encoding itself, with no floating-point
    // comparison involved.
    std::memcpy(&fbits, &f, 4);
    EXPECT_EQ(Get(bytes, at + 10, 4), fbits);
    const double d = -0.25;
    uint64_t dbits;
    std::memcpy(&dbits, &d, 8);
    EXPECT_EQ(Get(bytes, at + 14, 8), dbits);
    ExpectWideString(bytes, at + 22, u"ab");
    EXPECT_EQ(at + 22 + WideStringSize(2), layout.size);
}

TEST(GameDbWriter, CompletesShortRowsAndConvertsCellsToTheColumnType)
{
    Database db;
    // No cell of the first row has its column's own type, and the second row has no cells at all,
    // so the writer has to convert the one and fill in the other.
    db.tables.push_back({"T",
                         {{"i", kTypeInt}, {"t", kTypeString}, {"c", kTypeChar}, {"f", kTypeFloat}},
                         {{Cell(2.75), Cell(42), Cell("Z"), Cell(3)}, {}}});
    Layout layout;
    const auto bytes = Build(db, &layout);
    uint64_t at = layout.rowBlockOffsets.at(0) + 4;
    EXPECT_EQ(Get(bytes, at, 4), 2u); // a double truncated into an integer column
    ExpectWideString(bytes, at + 4, u"42");
    at += 4 + WideStringSize(2);
    // A text put into a character column gives its first character.
    EXPECT_EQ(Get(bytes, at, 2), u'Z');
    const float three = 3.0f;
    uint32_t bits;
    std::memcpy(&bits, &three, 4);
    EXPECT_EQ(Get(bytes, at + 2, 4), bits);
    // Passes the 2-byte character and the 4-byte float, which ends the first row.
    at += 6;
    // The empty second row: zeros and an empty text (count 1, one NUL unit).
    EXPECT_EQ(Get(bytes, at, 4), 0u);
    ExpectWideString(bytes, at + 4, u"");
    at += 4 + WideStringSize(0);
    EXPECT_EQ(Get(bytes, at, 2), 0u);
    EXPECT_EQ(Get(bytes, at + 2, 4), 0u);
    EXPECT_EQ(at + 6, layout.size);
}

TEST(GameDbWriter, WritesAnsiStringsWithTheFlagAndOneBytePerCharacter)
{
    Database db;
    db.stringForm = StringForm::Ansi;
    db.enums.push_back({"Ab", {}});
    Layout layout;
    const auto bytes = Build(db, &layout);
    const uint64_t at = layout.enumBlock + 12;
    EXPECT_EQ(bytes.at(at), 1);
    EXPECT_EQ(Get(bytes, at + 1, 4), 3u);
    EXPECT_EQ(bytes.at(at + 5), 'A');
    EXPECT_EQ(bytes.at(at + 6), 'b');
    // The NUL is one byte in this form too, which is why the count for "Ab" is 3.
    EXPECT_EQ(bytes.at(at + 7), 0);
    // An enumeration without members still has an offset and a block holding just the count 0.
    EXPECT_EQ(Get(bytes, layout.enumOffsets.at(0), 4), 0u);
}

TEST(GameDbWriter, KeepsAChosenVersionAndUnknownColumnTypesWithoutValueBytes)
{
    Database db;
    db.version = 3;
    // Type 9 has no known width. Its cell is still matched to its column but writes nothing, so
    // the value 6 comes directly after the row count and the rows take 4 + 4 bytes.
    db.tables.push_back({"T", {{"odd", 9}, {"i", kTypeInt}}, {{Cell(1), Cell(6)}}});
    Layout layout;
    const auto bytes = Build(db, &layout);
    EXPECT_EQ(Get(bytes, 0, 4), 3u);
    EXPECT_EQ(Get(bytes, layout.columnDirOffsets.at(0) + 4, 4), 9u);
    EXPECT_EQ(Get(bytes, layout.rowBlockOffsets.at(0) + 4, 4), 6u);
    EXPECT_EQ(layout.rowBlockOffsets[0] + 8, layout.size);
}

TEST(GameDbWriter, ConvertsUtf8NamesToUtf16)
{
    EXPECT_EQ(Utf8ToUtf16("A\xc3\xa9\xe2\x82\xac"), u"A\u00e9\u20ac");
    // A code point above U+FFFF must come out as a surrogate pair, two units.
    EXPECT_EQ(Utf8ToUtf16("\xf0\x9f\x98\x80"), u"\U0001F600");
    // The literal is split because "\xffb" would be read as one longer hex escape. The invalid
    // byte becomes U+FFFD and the following letter is kept.
    EXPECT_EQ(Utf8ToUtf16("a\xff"
                          "b"),
              u"a\uFFFDb");
    // A sequence cut off after its lead byte gives a single replacement character.
    EXPECT_EQ(Utf8ToUtf16("\xc3"), u"\uFFFD");
}

TEST(GameDbWriter, PatchesGrowTheFileWhenTheFieldLiesPastItsEnd)
{
    std::vector<uint8_t> bytes(2, 0xAA);
    // Four bytes at offset 1 need a size of 5, so the vector grows from 2. Byte 0 lies before the
    // field and must keep its value.
    PutU32(bytes, 1, 0x01020304);
    ASSERT_EQ(bytes.size(), 5u);
    EXPECT_EQ(bytes[0], 0xAA);
    EXPECT_EQ(Get(bytes, 1, 4), 0x01020304u);
    // Overwrites the five existing bytes and grows the vector to 8.
    PutU64(bytes, 0, 0x1122334455667788ull);
    EXPECT_EQ(Get(bytes, 0, 8), 0x1122334455667788ull);
    PutU8(bytes, 0, 7);
    EXPECT_EQ(bytes[0], 7);
}

TEST(GameDbWriter, WritesTheFileToDisk)
{
    TempDir dir;
    Database db;
    db.tables.push_back({"T", {{"i", kTypeInt}}, {{Cell(1)}}});
    ASSERT_TRUE(WriteFile(db, dir / "Varkhold.dat"));
    std::ifstream in(dir / "Varkhold.dat", std::ios::binary);
    const std::vector<uint8_t> read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(read, Build(db));
    // The writer does not create a missing parent folder; it reports failure.
    EXPECT_FALSE(WriteFile(db, dir / "missing" / "Varkhold.dat"));
}
