/*
 * Builds small game databases, writes them to a temporary file and checks what CEnumTables makes
 * of them. Queries go by index: FindEnum turns a name into one, or -1, and the entry calls take it
 * from there. Where a sound file is loaded before a bad one, the reader must end up empty instead
 * of keeping the old tables.
 */
#include "CEnumTables.h"

#include <gtest/gtest.h>

#include <string>

#include "GameDbFiles.h"
#include "GameDbWriter.h"

namespace {

// A null wide pointer becomes an empty text, because a std::u16string must not be constructed from
// null.
std::u16string Text(const Q_String& s)
{
    return s.GetWide() ? std::u16string(s.GetWide()) : std::u16string();
}

// The tests below hard-code positions and values from here. Archer and Bowman share 3 to show
// which name wins, and Monk holds the largest 32-bit value.
gamedb::Database SampleDatabase()
{
    gamedb::Database db;
    db.enums.push_back(
        {"Enum_UnitType", {{"Peasant", 0}, {"Archer", 3}, {"Bowman", 3}, {"Monk", 0xFFFFFFFFu}}});
    // Stands in the middle so that index 1 is valid but has no entry; a reader that skipped it
    // would put Enum_ClanType at 1 instead of 2.
    db.enums.push_back({"Enum_Empty", {}});
    db.enums.push_back({"Enum_ClanType", {{"Wolf", 1}, {"Crane", 2}}});
    db.tables.push_back({"Data_Units", {{"Type", gamedb::kTypeInt}}, {{3}}});
    return db;
}

class CEnumTablesFile : public GameDbFileTest {
  protected:
    static void ExpectNothingLoaded(const CEnumTables& enums)
    {
        EXPECT_EQ(enums.GetEnumCount(), 0u);
        EXPECT_EQ(enums.FindEnum("Enum_UnitType"), -1);
        // Enumeration 0 must be gone, not just empty: a loaded enumeration without entries answers
        // 0 here.
        EXPECT_EQ(enums.GetEntryCount(0), CEnumTables::InvalidCount);
        // Starts filled, so that the check below shows a failed lookup clearing it.
        Q_String name("x");
        EXPECT_EQ(enums.GetNameOfValue(0, 3, name), 0);
        EXPECT_TRUE(name.IsEmpty());
    }
};

} // namespace

TEST_F(CEnumTablesFile, LoadsEveryEnumerationWithItsEntriesInStoredOrder)
{
    CEnumTables enums;
    ASSERT_EQ(enums.Load(Write(SampleDatabase())), 1);
    ASSERT_EQ(enums.GetEnumCount(), 3u);
    EXPECT_EQ(enums.GetEntryCount(0), 4u);
    EXPECT_EQ(enums.GetEntryCount(1), 0u);
    EXPECT_EQ(enums.GetEntryCount(2), 2u);

    Q_String name;
    uint32_t value = 7;
    ASSERT_EQ(enums.GetEntryName(0, 3, name), 1);
    EXPECT_EQ(Text(name), u"Monk");
    ASSERT_EQ(enums.GetEntryValue(0, 3, value), 1);
    EXPECT_EQ(value, 0xFFFFFFFFu);
    ASSERT_EQ(enums.GetEntryName(2, 1, name), 1);
    EXPECT_EQ(Text(name), u"Crane");
    ASSERT_EQ(enums.GetEntryValue(2, 1, value), 1);
    EXPECT_EQ(value, 2u);
}

TEST_F(CEnumTablesFile, AnswersIndicesOutOfRangeWithoutTouchingTheTables)
{
    CEnumTables enums;
    ASSERT_EQ(enums.Load(Write(SampleDatabase())), 1);
    EXPECT_EQ(enums.GetEntryCount(3), CEnumTables::InvalidCount);
    EXPECT_EQ(enums.GetEntryCount(0xFFFFFFFFu), CEnumTables::InvalidCount);

    struct Case {
        uint32_t enumIndex, entryIndex;
    };
    // {3, 0} is the first enumeration too far, {0, 4} the first entry too far, and {1, 0} asks an
    // empty enumeration. 0xFFFFFFFF is what FindEnum's -1 becomes as an unsigned index, so an
    // unchecked miss gets the same answer.
    for (const Case& c : {Case{3, 0}, Case{0, 4}, Case{1, 0}, Case{0xFFFFFFFFu, 0}, Case{0, 0xFFFFFFFFu}}) {
        SCOPED_TRACE(testing::Message() << c.enumIndex << "," << c.entryIndex);
        Q_String name("left over");
        uint32_t value = 7;
        EXPECT_EQ(enums.GetEntryName(c.enumIndex, c.entryIndex, name), 0);
        EXPECT_TRUE(name.IsEmpty());
        EXPECT_EQ(enums.GetEntryValue(c.enumIndex, c.entryIndex, value), 0);
        EXPECT_EQ(value, 0u);
    }
}

TEST_F(CEnumTablesFile, FindsEnumerationsByNameIgnoringCase)
{
    CEnumTables enums;
    ASSERT_EQ(enums.Load(Write(SampleDatabase())), 1);
    EXPECT_EQ(enums.FindEnum("Enum_UnitType"), 0);
    EXPECT_EQ(enums.FindEnum("ENUM_CLANTYPE"), 2);
    EXPECT_EQ(enums.FindEnum("enum_empty"), 1);
    EXPECT_EQ(enums.FindEnum("Enum_Unit"), -1);
    EXPECT_EQ(enums.FindEnum(Q_String()), -1);
}

TEST_F(CEnumTablesFile, NamesAValueByItsFirstEntry)
{
    CEnumTables enums;
    ASSERT_EQ(enums.Load(Write(SampleDatabase())), 1);
    Q_String name;
    // Entries 1 and 2 both hold 3; the lower index wins, so Archer and not Bowman.
    ASSERT_EQ(enums.GetNameOfValue(0, 3, name), 1);
    EXPECT_EQ(Text(name), u"Archer");
    ASSERT_EQ(enums.GetNameOfValue(2, 1, name), 1);
    EXPECT_EQ(Text(name), u"Wolf");

    name = "left over";
    EXPECT_EQ(enums.GetNameOfValue(0, 9, name), 0); // no entry has it
    EXPECT_TRUE(name.IsEmpty());
    name = "left over";
    EXPECT_EQ(enums.GetNameOfValue(1, 0, name), 0); // empty enumeration
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(enums.GetNameOfValue(3, 1, name), 0);
}

TEST_F(CEnumTablesFile, ReadsNamesStoredAsAnsiText)
{
    gamedb::Database db = SampleDatabase();
    db.stringForm = gamedb::StringForm::Ansi;
    CEnumTables enums;
    ASSERT_EQ(enums.Load(Write(db)), 1);
    EXPECT_EQ(enums.FindEnum("enum_clantype"), 2);
    Q_String name;
    ASSERT_EQ(enums.GetNameOfValue(0, 0, name), 1);
    EXPECT_EQ(Text(name), u"Peasant");
}

TEST_F(CEnumTablesFile, LoadsADatabaseWithoutEnumerations)
{
    CEnumTables enums;
    // This load succeeds, so a count of 0 alone does not tell that a load failed.
    ASSERT_EQ(enums.Load(Write(gamedb::Database{})), 1);
    EXPECT_EQ(enums.GetEnumCount(), 0u);
    EXPECT_EQ(enums.GetEntryCount(0), CEnumTables::InvalidCount);
}

TEST_F(CEnumTablesFile, ANewLoadReplacesWhatWasLoaded)
{
    CEnumTables enums;
    ASSERT_EQ(enums.Load(Write(SampleDatabase())), 1);
    gamedb::Database other;
    other.enums.push_back({"Enum_Other", {{"One", 1}}});
    ASSERT_EQ(enums.Load(Write(other)), 1);
    EXPECT_EQ(enums.GetEnumCount(), 1u);
    EXPECT_EQ(enums.FindEnum("Enum_UnitType"), -1);
    // Index 0 meant Enum_UnitType before this load, so indices found earlier cannot be carried
    // over a Load.
    EXPECT_EQ(enums.FindEnum("Enum_Other"), 0);

    enums.Free();
    ExpectNothingLoaded(enums);
}

TEST_F(CEnumTablesFile, RefusesAMissingFileAndOtherVersions)
{
    CEnumTables enums;
    EXPECT_EQ(enums.Load(Q_String((dir / "missing.dat").c_str())), 0);
    // 0x02000000 is the number 2 with its four bytes in reverse order.
    for (uint32_t version : {0u, 1u, 3u, 0x02000000u}) {
        SCOPED_TRACE(version);
        gamedb::Database db = SampleDatabase();
        db.version = version;
        ASSERT_EQ(enums.Load(Write(SampleDatabase())), 1);
        EXPECT_EQ(enums.Load(Write(db)), 0);
        ExpectNothingLoaded(enums);
    }
}

TEST_F(CEnumTablesFile, RefusesEveryTruncatedFile)
{
    const std::vector<uint8_t> full = gamedb::Build(SampleDatabase());
    // The enumerations end where the data block starts; the tables after it are
    // not the enumeration reader's business.
    gamedb::Layout layout;
    // This second build only fills in the layout, which fits the bytes in full because both builds
    // take the same database.
    gamedb::Build(SampleDatabase(), &layout);
    CEnumTables enums;
    for (uint64_t size = 0; size < layout.dataBlock; ++size) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> cut(full.begin(), full.begin() + size);
        EXPECT_EQ(enums.Load(Write(cut)), 0);
        ExpectNothingLoaded(enums);
    }
    EXPECT_EQ(enums.Load(Write(std::vector<uint8_t>(full.begin(), full.begin() + layout.dataBlock))), 1);
}

TEST_F(CEnumTablesFile, RefusesOffsetsCountsAndStringsPastTheEndOfTheFile)
{
    gamedb::Layout layout;
    const std::vector<uint8_t> good = gamedb::Build(SampleDatabase(), &layout);
    const uint64_t size = good.size();
    // The block holds a 4-byte count, three 8-byte offsets and then the names, so the first name
    // starts 28 bytes in.
    const uint64_t firstName = layout.enumBlock + 4 + 8 * 3;   // the first enumeration's name
    const uint64_t firstEntryName = layout.enumOffsets[0] + 4; // its first entry's name

    // A name starts with a form byte and a 4-byte count, hence firstName + 1. An enumeration needs
    // at least 8 bytes of offset and 5 of name, so one more than the remaining bytes divided by 13
    // cannot fit. Wide characters take 2 bytes: with 101 bytes from firstName on, a count of 50
    // asks for 100 when only 96 are left after the count. Enum_ClanType has two entries, so a
    // count of 3 takes the bytes behind it for a third.
    const DatabaseDamage damages[] = {
        {"enumeration block at the end", gamedb::kEnumBlockFieldOffset, 8, size},
        {"enumeration block past the end", gamedb::kEnumBlockFieldOffset, 8, size + 100},
        {"enumeration block with the top bit", gamedb::kEnumBlockFieldOffset, 8, 0x8000000000000014ull},
        {"enumeration past the end", layout.enumBlock + 4 + 8, 8, size + 1},
        {"enumeration far past the end", layout.enumBlock + 4, 8, 0xFFFFFFFFFFFFFFF0ull},
        {"enumeration count of all ones", layout.enumBlock, 4, 0xFFFFFFFFu},
        {"enumeration count a little too large", layout.enumBlock, 4, (size - layout.enumBlock) / 13 + 1},
        {"entry count of all ones", layout.enumOffsets[0], 4, 0xFFFFFFFFu},
        {"entry count a little too large", layout.enumOffsets[2], 4, 3},
        {"name longer than the file", firstName + 1, 4, 0xFFFFFFFFu},
        {"name longer than the bytes left", firstName + 1, 4, (size - firstName) / 2},
        {"entry name longer than the bytes left", firstEntryName + 1, 4, 0x7FFFFFFFu},
    };
    CEnumTables enums;
    for (const DatabaseDamage& d : damages) {
        SCOPED_TRACE(d.what);
        ASSERT_EQ(enums.Load(Write(good)), 1);
        // Damaged changes its own copy, so good stays intact and the damages do not add up.
        EXPECT_EQ(enums.Load(Write(Damaged(good, d))), 0);
        ExpectNothingLoaded(enums);
    }
}
