/*
 * Builds small game databases in memory, writes them to disk or into an archive, and checks how
 * CDataTables loads and reads them. A load gives access to table and column names; BeginRows then
 * starts a query, BindColumn ties columns to strings, and each ReadNextRow fills those strings
 * with the next row as text. Only one query runs at a time, and it ends with EndRows, a new query,
 * a new load or Free. The damaged files show which faults make Load refuse a file and which appear
 * only when a row is read.
 */
#include "CDataTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "CEnumTables.h"
#include "GameDbFiles.h"
#include "GameDbWriter.h"
#include "Q_File.h"
#include "EnginePaths.h"
#include "TestFiles.h"
#include "ZpkWriter.h"

using gamedb::Cell;

namespace {

// GetWide() can return null, and building a std::u16string from a null pointer is undefined, so
// null becomes an empty string.
std::u16string Text(const Q_String& s)
{
    return s.GetWide() ? std::u16string(s.GetWide()) : std::u16string();
}

// One table of every column type, a table of fixed-size columns, an empty table
// last (its row block ends the file).
gamedb::Database SampleDatabase()
{
    gamedb::Database db;
    db.enums.push_back({"Enum_UnitType", {{"Peasant", 0}, {"Archer", 3}}});
    // The rows hold the limits of the integer types. The lowest int is written as -2147483647 - 1
    // because 2147483648 doesn't fit an int, so negating it would give a wider type.
    db.tables.push_back({"Data_Units",
                         {{"Byte", gamedb::kTypeByte},
                          {"Char", gamedb::kTypeChar},
                          {"UByte", gamedb::kTypeUByte},
                          {"Short", gamedb::kTypeShort},
                          {"Int", gamedb::kTypeInt},
                          {"Float", gamedb::kTypeFloat},
                          {"Double", gamedb::kTypeDouble},
                          {"Name", gamedb::kTypeString}},
                         {{200, u'\u00e9', 255, -1, -100000, 1.5f, -0.25, "Peasant of the Hills"},
                          {0, u'Z', 7, 32767, 2147483647, 0.00123f, 100.0, ""},
                          {1, u'a', 0, -32768, -2147483647 - 1, -3.0f, 12345.678901, "Archer"}}});
    db.tables.push_back(
        {"Data_TeamColors",
         {{"Team", gamedb::kTypeByte}, {"Color", gamedb::kTypeInt}, {"Alpha", gamedb::kTypeFloat}},
         {{1, 0x7FFF0000, 0.5f}, {2, 0x0000FF00, 1.0f}}});
    db.tables.push_back({"MapEditorObjects", {{"Model", gamedb::kTypeString}}, {}});
    return db;
}

class CDataTablesFile : public GameDbFileTest {
  protected:
    // Looks past the counts: BeginRows and ReadNextRow must fail too, so neither a table nor a
    // query from an earlier load may survive.
    static void ExpectNothingLoaded(CDataTables& tables)
    {
        EXPECT_EQ(tables.GetTableCount(), 0u);
        EXPECT_EQ(tables.FindTable("Data_Units"), -1);
        EXPECT_EQ(tables.GetColumnCount(0), 0u);
        EXPECT_EQ(tables.GetRowCount(0), 0u);
        EXPECT_EQ(tables.BeginRows(0), 0);
        EXPECT_EQ(tables.ReadNextRow(), 0);
    }
};

} // namespace

TEST_F(CDataTablesFile, LoadsTheNameColumnsAndRowCountOfEveryTable)
{
    CDataTables tables;
    ASSERT_EQ(tables.Load(Write(SampleDatabase())), 1);
    ASSERT_EQ(tables.GetTableCount(), 3u);
    EXPECT_EQ(tables.GetColumnCount(0), 8u);
    EXPECT_EQ(tables.GetRowCount(0), 3u);
    EXPECT_EQ(tables.GetColumnCount(1), 3u);
    EXPECT_EQ(tables.GetRowCount(1), 2u);
    EXPECT_EQ(tables.GetColumnCount(2), 1u);
    EXPECT_EQ(tables.GetRowCount(2), 0u);
    // Index 3 is one past the last table. 0xFFFFFFFF is what the -1 of a failed FindTable becomes
    // as an unsigned index, so an unchecked miss reads as a table with no rows.
    EXPECT_EQ(tables.GetColumnCount(3), 0u);
    EXPECT_EQ(tables.GetRowCount(3), 0u);
    EXPECT_EQ(tables.GetRowCount(0xFFFFFFFFu), 0u);
}

TEST_F(CDataTablesFile, FindsTablesAndColumnsByNameIgnoringCase)
{
    CDataTables tables;
    ASSERT_EQ(tables.Load(Write(SampleDatabase())), 1);
    EXPECT_EQ(tables.FindTable("Data_Units"), 0);
    EXPECT_EQ(tables.FindTable("data_teamcolors"), 1);
    EXPECT_EQ(tables.FindTable("MAPEDITOROBJECTS"), 2);
    // A name must match in full; the beginning of one isn't enough.
    EXPECT_EQ(tables.FindTable("Data_Unit"), -1);
    EXPECT_EQ(tables.FindColumn(0, "name"), 7);
    EXPECT_EQ(tables.FindColumn(0, "UBYTE"), 2);
    EXPECT_EQ(tables.FindColumn(1, "Color"), 1);
    // Only the given table is searched: table 0 has a Name column, table 1 has none.
    EXPECT_EQ(tables.FindColumn(1, "Name"), -1);
    EXPECT_EQ(tables.FindColumn(3, "Name"), -1);
    EXPECT_EQ(tables.FindColumn(0xFFFFFFFFu, "Name"), -1);
}

TEST_F(CDataTablesFile, DeliversEveryColumnTypeAsText)
{
    CDataTables tables;
    ASSERT_EQ(tables.Load(Write(SampleDatabase())), 1);
    ASSERT_EQ(tables.BeginRows(0), 1);
    // BindColumn takes the addresses of these strings and ReadNextRow writes through them, so they
    // have to live as long as rows are read.
    Q_String v[8];
    for (uint32_t c = 0; c < 8; ++c)
        ASSERT_EQ(tables.BindColumn(c, &v[c]), 1);

    // Char comes out as the character itself and not as its code. Float and Double are written
    // with five decimals, so 12345.678901 becomes 12345.67890 and -3 becomes -3.00000.
    const std::u16string expected[3][8] = {
        {u"200", u"\u00e9", u"255", u"-1", u"-100000", u"1.50000", u"-0.25000", u"Peasant of the Hills"},
        {u"0", u"Z", u"7", u"32767", u"2147483647", u"0.00123", u"100.00000", u""},
        {u"1", u"a", u"0", u"-32768", u"-2147483648", u"-3.00000", u"12345.67890", u"Archer"},
    };
    for (const auto& row : expected) {
        ASSERT_EQ(tables.ReadNextRow(), 1);
        for (uint32_t c = 0; c < 8; ++c)
            EXPECT_EQ(Text(v[c]), row[c]) << "column " << c;
    }
    EXPECT_EQ(v[1].GetLength(), 1u);
    // Asked twice, because reading past the last row must go on returning 0.
    EXPECT_EQ(tables.ReadNextRow(), 0);
    EXPECT_EQ(tables.ReadNextRow(), 0);
    tables.EndRows();
}

TEST_F(CDataTablesFile, SkipsUnboundColumnsAndLetsALaterBindingReplaceAnEarlierOne)
{
    CDataTables tables;
    ASSERT_EQ(tables.Load(Write(SampleDatabase())), 1);
    ASSERT_EQ(tables.BeginRows(0), 1);
    Q_String first, second, shortValue;
    ASSERT_EQ(tables.BindColumn(7, &first), 1);
    // A column has one target at a time: after this call only second is filled, and first stays
    // empty.
    ASSERT_EQ(tables.BindColumn(7, &second), 1);
    // Columns 3 and 7 can come out right only if the unbound ones before and between them are
    // stepped over by their exact size.
    ASSERT_EQ(tables.BindColumn(3, &shortValue), 1);
    ASSERT_EQ(tables.ReadNextRow(), 1);
    EXPECT_TRUE(first.IsEmpty());
    EXPECT_EQ(Text(second), u"Peasant of the Hills");
    EXPECT_EQ(Text(shortValue), u"-1");

    // Bindings may change in the middle of a query and count from the next row. That row holds
    // 32767 in this column, so the -1 still seen afterwards shows that nothing was written.
    ASSERT_EQ(tables.BindColumn(3, nullptr), 1); // unbound again
    ASSERT_EQ(tables.ReadNextRow(), 1);
    EXPECT_EQ(Text(shortValue), u"-1");
    // An empty string in the file replaces the text of the row before.
    EXPECT_EQ(Text(second), u"");
    ASSERT_EQ(tables.ReadNextRow(), 1);
    EXPECT_EQ(Text(second), u"Archer");
}

TEST_F(CDataTablesFile, RewindsToTheFirstRow)
{
    CDataTables tables;
    ASSERT_EQ(tables.Load(Write(SampleDatabase())), 1);
    ASSERT_EQ(tables.BeginRows(1), 1);
    Q_String team, color;
    tables.BindColumn(0, &team);
    tables.BindColumn(1, &color);
    ASSERT_EQ(tables.ReadNextRow(), 1);
    ASSERT_EQ(tables.ReadNextRow(), 1);
    EXPECT_EQ(Text(team), u"2");
    EXPECT_EQ(tables.ReadNextRow(), 0);
    // Rewinding keeps the bindings, so team and color are filled again without a new BindColumn,
    // even after the end was reached.
    ASSERT_EQ(tables.SeekFirstRow(), 1);
    ASSERT_EQ(tables.ReadNextRow(), 1);
    EXPECT_EQ(Text(team), u"1");
    // 0x7FFF0000 in decimal.
    EXPECT_EQ(Text(color), u"2147418112");
}

TEST_F(CDataTablesFile, QueriesAnEmptyTableAtTheEndOfTheFile)
{
    CDataTables tables;
    ASSERT_EQ(tables.Load(Write(SampleDatabase())), 1);
    // A table without rows can still be queried and bound; only reading a row returns 0.
    ASSERT_EQ(tables.BeginRows(2), 1);
    // The starting text would show any write made by a read that finds no row.
    Q_String model("untouched");
    EXPECT_EQ(tables.BindColumn(0, &model), 1);
    EXPECT_EQ(tables.ReadNextRow(), 0);
    EXPECT_EQ(tables.SeekFirstRow(), 1);
    EXPECT_EQ(tables.ReadNextRow(), 0);
    EXPECT_EQ(Text(model), u"untouched");
}

TEST_F(CDataTablesFile, RefusesBindingsAndReadsWithoutARunningQuery)
{
    CDataTables tables;
    Q_String value;
    EXPECT_EQ(tables.BindColumn(0, &value), 0);
    EXPECT_EQ(tables.ReadNextRow(), 0);
    EXPECT_EQ(tables.SeekFirstRow(), 0);
    ASSERT_EQ(tables.Load(Write(SampleDatabase())), 1);
    // Loading alone starts no query, so binding and reading are still refused.
    EXPECT_EQ(tables.BindColumn(0, &value), 0);
    EXPECT_EQ(tables.ReadNextRow(), 0);
    // A BeginRows that fails leaves no query behind, as the next binding shows.
    EXPECT_EQ(tables.BeginRows(3), 0);
    EXPECT_EQ(tables.BindColumn(0, &value), 0);

    ASSERT_EQ(tables.BeginRows(1), 1);
    // Table 1 has columns 0 to 2, so 3 is the first index out of range.
    EXPECT_EQ(tables.BindColumn(3, &value), 0);
    EXPECT_EQ(tables.BindColumn(0xFFFFFFFFu, &value), 0);
    tables.EndRows();
    EXPECT_EQ(tables.BindColumn(0, &value), 0);
    EXPECT_EQ(tables.ReadNextRow(), 0);
}

TEST_F(CDataTablesFile, ANewQueryEndsTheRunningOne)
{
    CDataTables tables;
    ASSERT_EQ(tables.Load(Write(SampleDatabase())), 1);
    Q_String name, team;
    ASSERT_EQ(tables.BeginRows(0), 1);
    tables.BindColumn(7, &name);
    ASSERT_EQ(tables.ReadNextRow(), 1);

    ASSERT_EQ(tables.BeginRows(1), 1); // the binding of the first query is gone
    tables.BindColumn(0, &team);
    ASSERT_EQ(tables.ReadNextRow(), 1);
    EXPECT_EQ(Text(team), u"1");
    EXPECT_EQ(Text(name), u"Peasant of the Hills");

    ASSERT_EQ(tables.BeginRows(0), 1); // starts again at the first row
    tables.BindColumn(7, &name);
    ASSERT_EQ(tables.ReadNextRow(), 1);
    // Two reads reach the second row, whose name is empty. Had the query gone on from where the
    // first one stopped, they would have reached "Archer".
    ASSERT_EQ(tables.ReadNextRow(), 1);
    EXPECT_EQ(Text(name), u"");
}

TEST_F(CDataTablesFile, StopsAtAColumnOfAnUnknownTypeAndReadsNothingMoreUntilRewound)
{
    gamedb::Database db;
    // B has a type the reader doesn't know, so its size is unknown as well and the start of C
    // can't be found.
    db.tables.push_back(
        {"T", {{"A", gamedb::kTypeInt}, {"B", 8}, {"C", gamedb::kTypeInt}}, {{5, 0, 6}, {7, 0, 8}}});
    CDataTables tables;
    ASSERT_EQ(tables.Load(Write(db)), 1);
    ASSERT_EQ(tables.BeginRows(0), 1);
    Q_String a;
    tables.BindColumn(0, &a);
    EXPECT_EQ(tables.ReadNextRow(), 0);
    // Columns are filled in order as they are read, so a row that fails can already have changed
    // the strings bound before the failing column.
    EXPECT_EQ(Text(a), u"5");
    // The cursor stands inside the row; going on would take C's 6 for A.
    EXPECT_EQ(tables.ReadNextRow(), 0);
    EXPECT_EQ(Text(a), u"5");
    ASSERT_EQ(tables.SeekFirstRow(), 1);
    // The rewound query fails at the same B in the first row, so the second row and its 7 are
    // never reached.
    EXPECT_EQ(tables.ReadNextRow(), 0);
    EXPECT_EQ(Text(a), u"5");
}

TEST_F(CDataTablesFile, FailsARowWhoseStringRunsPastTheEndOfTheFile)
{
    gamedb::Database db;
    db.tables.push_back(
        {"T", {{"Id", gamedb::kTypeInt}, {"Name", gamedb::kTypeString}}, {{1, "First"}, {2, "Second"}}});
    std::vector<uint8_t> bytes = gamedb::Build(db);
    bytes.resize(bytes.size() - 4); // the last string loses its last units
    CDataTables tables;
    // Load doesn't look at the contents of the rows, so the cut goes unnoticed until the second
    // row is read.
    ASSERT_EQ(tables.Load(Write(bytes)), 1);
    ASSERT_EQ(tables.BeginRows(0), 1);
    Q_String id, name;
    tables.BindColumn(0, &id);
    tables.BindColumn(1, &name);
    ASSERT_EQ(tables.ReadNextRow(), 1);
    EXPECT_EQ(Text(name), u"First");
    EXPECT_EQ(tables.ReadNextRow(), 0);
    // Id comes before Name and was already stored when the string failed. After a 0 the bound
    // strings may therefore hold part of a row.
    EXPECT_EQ(Text(id), u"2");
}

TEST_F(CDataTablesFile, ReadsNamesAndValuesStoredAsAnsiText)
{
    gamedb::Database db = SampleDatabase();
    db.stringForm = gamedb::StringForm::Ansi;
    CDataTables tables;
    ASSERT_EQ(tables.Load(Write(db)), 1);
    // The names are stored as ANSI text here too, and the search still ignores case.
    EXPECT_EQ(tables.FindTable("data_units"), 0);
    EXPECT_EQ(tables.FindColumn(0, "name"), 7);
    ASSERT_EQ(tables.BeginRows(0), 1);
    Q_String name;
    tables.BindColumn(7, &name);
    ASSERT_EQ(tables.ReadNextRow(), 1);
    EXPECT_EQ(Text(name), u"Peasant of the Hills");
}

TEST_F(CDataTablesFile, ReadsTheSameFileAsTheEnumerations)
{
    const Q_String path = Write(SampleDatabase());
    CDataTables tables;
    CEnumTables enums;
    ASSERT_EQ(tables.Load(path), 1);
    ASSERT_EQ(enums.Load(path), 1);

    // The usual way: a code read as text, named through its enumeration.
    const int32_t table = tables.FindTable("Data_Units");
    const int32_t column = tables.FindColumn(table, "UByte");
    ASSERT_EQ(tables.BeginRows(table), 1);
    Q_String code, name;
    tables.BindColumn(column, &code);
    // UByte holds 255, 7 and 0 in the three rows, while the enumeration names only 0 and 3. So the
    // second row finds no name and the third finds Peasant.
    ASSERT_EQ(tables.ReadNextRow(), 1);
    ASSERT_EQ(tables.ReadNextRow(), 1); // 7: no name
    EXPECT_EQ(enums.GetNameOfValue(enums.FindEnum("enum_unittype"), code.ToUInt(), name), 0);
    ASSERT_EQ(tables.ReadNextRow(), 1); // 0
    EXPECT_EQ(enums.GetNameOfValue(enums.FindEnum("enum_unittype"), code.ToUInt(), name), 1);
    EXPECT_EQ(Text(name), u"Peasant");
}

TEST_F(CDataTablesFile, ANewLoadOrFreeDropsWhatWasLoaded)
{
    CDataTables tables;
    ASSERT_EQ(tables.Load(Write(SampleDatabase())), 1);
    ASSERT_EQ(tables.BeginRows(0), 1);
    gamedb::Database other;
    other.tables.push_back({"Data_Other", {{"X", gamedb::kTypeShort}}, {{-5}}});
    // Loads over a running query without EndRows or Free before it; the new load has to end that
    // query itself.
    ASSERT_EQ(tables.Load(Write(other)), 1);
    EXPECT_EQ(tables.GetTableCount(), 1u);
    EXPECT_EQ(tables.FindTable("Data_Units"), -1);
    Q_String x;
    EXPECT_EQ(tables.BindColumn(0, &x), 0); // the query ended with the old file
    ASSERT_EQ(tables.BeginRows(0), 1);
    tables.BindColumn(0, &x);
    ASSERT_EQ(tables.ReadNextRow(), 1);
    EXPECT_EQ(Text(x), u"-5");

    tables.Free();
    ExpectNothingLoaded(tables);
}

TEST_F(CDataTablesFile, RefusesAMissingFileAndOtherVersions)
{
    CDataTables tables;
    EXPECT_EQ(tables.Load(Q_String((dir / "missing.dat").c_str())), 0);
    ExpectNothingLoaded(tables);
    for (uint32_t version : {0u, 1u, 3u, 0x02000000u}) {
        SCOPED_TRACE(version);
        gamedb::Database db = SampleDatabase();
        db.version = version;
        // A good file is loaded first each time, so the refused one must also clear what was there
        // and not just report failure.
        ASSERT_EQ(tables.Load(Write(SampleDatabase())), 1);
        EXPECT_EQ(tables.Load(Write(db)), 0);
        ExpectNothingLoaded(tables);
    }
}

TEST_F(CDataTablesFile, RefusesEveryFileCutBeforeItsLastRowCountAndReadsTheRowsBeforeAnyLaterCut)
{
    // Fixed-size values only: a row is 1 + 4 + 8 = 13 bytes in the first
    // table, 2 in the second, whose row block ends the file.
    gamedb::Database db;
    db.tables.push_back(
        {"Data_TeamColors",
         {{"Team", gamedb::kTypeByte}, {"Color", gamedb::kTypeInt}, {"Alpha", gamedb::kTypeDouble}},
         {{1, 0x7FFF0000, 0.5}, {2, 0x0000FF00, 1.0}}});
    db.tables.push_back({"Data_Clans", {{"Clan", gamedb::kTypeShort}}, {{1}, {2}, {3}}});
    gamedb::Layout layout;
    const std::vector<uint8_t> full = gamedb::Build(db, &layout);
    // The row count takes 4 bytes and the rows follow it directly. A file cut at this point or
    // later still has everything Load needs.
    const uint64_t rows = layout.rowBlockOffsets[1] + 4; // the last row count's end
    // The last table's rows must lie behind those of the first, or a cut after its count could
    // also take rows from the other table.
    ASSERT_GT(layout.rowBlockOffsets[1], layout.rowBlockOffsets[0]);
    CDataTables tables;
    // Tries each length from the empty file to the full one, the latter as the case where nothing
    // is missing.
    for (size_t size = 0; size <= full.size(); ++size) {
        SCOPED_TRACE(size);
        const int loaded = tables.Load(Write(std::vector<uint8_t>(full.begin(), full.begin() + size)));
        if (size < rows) {
            EXPECT_EQ(loaded, 0);
            ExpectNothingLoaded(tables);
            continue;
        }
        ASSERT_EQ(loaded, 1);
        EXPECT_EQ(tables.GetRowCount(1), 3u);
        ASSERT_EQ(tables.BeginRows(1), 1);
        Q_String clan;
        tables.BindColumn(0, &clan);
        // Rows are 2 bytes long and a partial one doesn't count: with 3 bytes left after the
        // count, 3 / 2 = 1 row can be read.
        const size_t whole = (size - rows) / 2; // the rows the cut file still holds
        for (size_t r = 0; r < whole; ++r) {
            ASSERT_EQ(tables.ReadNextRow(), 1) << r;
            // The rows hold 1, 2 and 3, so row r reads as the single digit r + 1.
            EXPECT_EQ(Text(clan), std::u16string(1, static_cast<char16_t>(u'1' + r)));
        }
        // Returns 0 both at a row the cut broke and at the proper end of the full file.
        EXPECT_EQ(tables.ReadNextRow(), 0);
    }
}

TEST_F(CDataTablesFile, ARowCountPastTheRowsLoadsAndFailsAtTheFirstMissingRow)
{
    gamedb::Layout layout;
    const std::vector<uint8_t> good = gamedb::Build(SampleDatabase(), &layout);
    const uint64_t size = good.size();
    // Each damage gives an offset, a width in bytes and the value to put there. A row of
    // Data_TeamColors takes 1 + 4 + 4 = 9 bytes, so dividing the bytes from its block to the end
    // by 9 and adding 3 gives a count the file can't hold. Its two real rows still read, and too
    // few bytes follow them for a third.
    const struct {
        DatabaseDamage damage;
        uint32_t table;
        uint32_t readable; // rows that still read
    } cases[] = {
        {{"row count of all ones", layout.rowBlockOffsets[0], 4, 0xFFFFFFFFu}, 0, 3},
        {{"row count one too large for fixed-size rows", layout.rowBlockOffsets[1], 4,
          3 + (size - layout.rowBlockOffsets[1]) / 9},
         1, 2},
        {{"row count of an empty last table", layout.rowBlockOffsets[2], 4, 1}, 2, 0},
    };
    CDataTables tables;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage.what);
        ASSERT_EQ(tables.Load(Write(Damaged(good, c.damage))), 1);
        // The count is passed on as stored, so a caller can't size anything by it or take it as
        // the number of rows that will read.
        EXPECT_EQ(tables.GetRowCount(c.table), static_cast<uint32_t>(c.damage.value));
        ASSERT_EQ(tables.BeginRows(c.table), 1);
        Q_String first;
        tables.BindColumn(0, &first);
        for (uint32_t r = 0; r < c.readable; ++r)
            EXPECT_EQ(tables.ReadNextRow(), 1) << r;
        EXPECT_EQ(tables.ReadNextRow(), 0);
        // The failed row isn't skipped: another read must not go on from the middle of it.
        EXPECT_EQ(tables.ReadNextRow(), 0);
        // The other tables read as ever.
        ASSERT_EQ(tables.BeginRows(c.table == 1 ? 0 : 1), 1);
        EXPECT_EQ(tables.ReadNextRow(), 1);
    }
}

TEST_F(CDataTablesFile, RefusesOffsetsCountsAndStringsPastTheEndOfTheFile)
{
    gamedb::Layout layout;
    const std::vector<uint8_t> good = gamedb::Build(SampleDatabase(), &layout);
    const uint64_t size = good.size();
    // The data block starts with a 4-byte table count, then three 8-byte column directory offsets,
    // three 8-byte row block offsets, and after these 16 x 3 bytes the first name.
    const uint64_t firstName = layout.dataBlock + 4 + 16 * 3;                // the first table's name
    // A column directory starts with a 4-byte column count, followed by 4 bytes for each of the
    // three columns and then the names.
    const uint64_t firstColumnName = layout.columnDirOffsets[1] + 4 + 4 * 3; // Data_TeamColors' "Team"

    // Offsets of + 8 and + 24 + 8 pick the second table's entry in the two offset lists. A name
    // has one byte before its 4-byte length, hence the + 1. A table needs at least 16 bytes of
    // offsets and 5 for an empty name, so dividing the space by 21 and adding 1 gives a count just
    // too large to fit.
    const DatabaseDamage damages[] = {
        {"data block at the end", gamedb::kDataBlockFieldOffset, 8, size},
        {"data block past the end", gamedb::kDataBlockFieldOffset, 8, size + 100},
        {"data block with the top bit", gamedb::kDataBlockFieldOffset, 8,
         0x8000000000000000ull | layout.dataBlock},
        {"column directory past the end", layout.dataBlock + 4 + 8, 8, size + 1},
        {"column directory far past the end", layout.dataBlock + 4, 8, 0xFFFFFFFFFFFFFFF0ull},
        {"row block past the end", layout.dataBlock + 4 + 24 + 8, 8, size},
        {"table count of all ones", layout.dataBlock, 4, 0xFFFFFFFFu},
        {"table count a little too large", layout.dataBlock, 4, (size - layout.dataBlock) / 21 + 1},
        {"column count of all ones", layout.columnDirOffsets[0], 4, 0xFFFFFFFFu},
        {"column count a little too large", layout.columnDirOffsets[2], 4, 3},
        {"table name longer than the file", firstName + 1, 4, 0xFFFFFFFFu},
        {"table name longer than the bytes left", firstName + 1, 4, (size - firstName) / 2},
        {"column name longer than the bytes left", firstColumnName + 1, 4, 0x7FFFFFFFu},
    };
    CDataTables tables;
    for (const DatabaseDamage& d : damages) {
        SCOPED_TRACE(d.what);
        // Loads the undamaged file first, so the refusal has to drop tables that were really
        // there.
        ASSERT_EQ(tables.Load(Write(good)), 1);
        EXPECT_EQ(tables.Load(Write(Damaged(good, d))), 0);
        ExpectNothingLoaded(tables);
    }
}

TEST_F(CDataTablesFile, ReadsTheDatabaseFromAMountedArchive)
{
    const std::vector<uint8_t> bytes = gamedb::Build(SampleDatabase());
    // The same checks run on the entry stored as it is and packed, so seeking and reading must
    // work alike in both.
    for (zpk::Storage storage : {zpk::Storage::Stored, zpk::Storage::Packed}) {
        SCOPED_TRACE(storage == zpk::Storage::Stored ? "stored" : "packed");
        zpk::ZpkWriter archive;
        ASSERT_TRUE(archive.Add("GameData\\Varkhold.dat", bytes, storage));
        ASSERT_TRUE(archive.Write(dir / "Data.zpk"));
        const Q_MountHandle mount = Q_File::MountArchive(EnginePath(dir / "Data.zpk"), 0, 0);
        ASSERT_NE(mount, nullptr);
        {
            // Not on disk: found in the archive under its folder and name.
            const Q_String path("gamedata\\VARKHOLD.DAT");
            // Both objects live only inside this block, so they are destroyed before the archive
            // is unmounted and can't hold on to an entry in it.
            CDataTables tables;
            CEnumTables enums;
            ASSERT_EQ(tables.Load(path), 1);
            ASSERT_EQ(enums.Load(path), 1);
            EXPECT_EQ(enums.FindEnum("Enum_UnitType"), 0);

            ASSERT_EQ(tables.BeginRows(tables.FindTable("data_teamcolors")), 1);
            Q_String color, alpha;
            tables.BindColumn(1, &color);
            tables.BindColumn(2, &alpha);
            ASSERT_EQ(tables.ReadNextRow(), 1);
            ASSERT_EQ(tables.ReadNextRow(), 1);
            // 0x0000FF00 in decimal, from the second row.
            EXPECT_EQ(Text(color), u"65280");
            EXPECT_EQ(Text(alpha), u"1.00000");
            // Goes back to a position in the entry that was already read past, which has to work
            // for packed data too.
            ASSERT_EQ(tables.SeekFirstRow(), 1);
            ASSERT_EQ(tables.ReadNextRow(), 1);
            EXPECT_EQ(Text(color), u"2147418112");

            // The empty last table ends the entry.
            ASSERT_EQ(tables.BeginRows(2), 1);
            EXPECT_EQ(tables.ReadNextRow(), 0);
            tables.Free();
        }
        Q_File::UnmountArchive(mount);
    }
}

TEST_F(CDataTablesFile, RefusesATruncatedDatabaseInAMountedArchive)
{
    std::vector<uint8_t> bytes = gamedb::Build(SampleDatabase());
    // The last bytes of the file are the row count of the empty last table. Losing one of them
    // makes that count unreadable, so Load itself refuses the file, whereas a cut inside row data
    // would show only on reading.
    bytes.resize(bytes.size() - 1);
    zpk::ZpkWriter archive;
    ASSERT_TRUE(archive.Add("GameData\\Varkhold.dat", bytes, zpk::Storage::Packed));
    ASSERT_TRUE(archive.Write(dir / "Data.zpk"));
    const Q_MountHandle mount = Q_File::MountArchive(EnginePath(dir / "Data.zpk"), 0, 0);
    ASSERT_NE(mount, nullptr);
    {
        CDataTables tables;
        EXPECT_EQ(tables.Load("GameData\\Varkhold.dat"), 0);
        EXPECT_EQ(tables.GetTableCount(), 0u);
    }
    Q_File::UnmountArchive(mount);
}
