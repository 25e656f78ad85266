/*
 * Writes a small database to a temporary folder, loads it and asks every case two ways: through
 * Wed_LookUpColumn and through a WedColumnLookups object. The scan is checked against a
 * written-out text first and the kept lookup then against the scan, so a failure shows which of
 * the two is off.
 */
#include "WedColumnLookups.h"

#include "CDataTables.h"
#include "GameDbWriter.h"
#include "TempDir.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A table whose keys repeat, run negative and are stored as text, beside a
// second table of the same key column.
gamedb::Database LookupDatabase()
{
    using gamedb::kTypeInt;
    using gamedb::kTypeString;
    gamedb::Database db;
    db.tables.push_back(
        {"Data_Models",
         {{"Type", kTypeInt}, {"FileName", kTypeString}, {"AlphaBlend", kTypeInt}},
         {{1, "one.mdl", 0}, {7, "seven.mdl", 1}, {7, "again.mdl", 2}, {-3, "minus.mdl", 3}}});
    // These keys are text, and 4000000000 is more than an int32_t holds.
    db.tables.push_back({"Data_Units",
                         {{"Type", kTypeString}, {"MaskTextureName", kTypeString}},
                         {{"2", "peasant_mask.tga"}, {"4000000000", "big_mask.tga"}}});
    return db;
}

class WedColumnLookupsTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        const std::filesystem::path file = dir / "Varkhold.dat";
        ASSERT_TRUE(gamedb::WriteFile(LookupDatabase(), file));
        ASSERT_TRUE(tables.Load(Q_String(EnginePathText(file).c_str())));
    }
    // Declared before the tables, so the folder is destroyed after them.
    TempDir dir;
    CDataTables tables;
};

// An empty result becomes "" without GetAnsi being asked, so an unknown key, column or table
// compares alike.
std::string Text(const Q_String& s)
{
    return s.IsEmpty() ? std::string() : std::string(s.GetAnsi());
}

} // namespace

TEST_F(WedColumnLookupsTest, KeptLookupsAnswerWhatAScanOfTheTableAnswers)
{
    struct Case {
        const char* table;
        const char* key;
        const char* value;
        // Signed even for unsigned keys: 4000000000 is handed over as -294967296 (4000000000 -
        // 4294967296) and has to find its row with unsignedKey set.
        int32_t k;
        bool unsignedKey;
        const char* expected;
    } cases[] = {
        {"Data_Models", "Type", "FileName", 7, false, "seven.mdl"}, // the first row of a key
        {"Data_Models", "Type", "AlphaBlend", 7, true, "1"},
        {"Data_Models", "Type", "FileName", -3, false, "minus.mdl"},
        {"Data_Models", "Type", "FileName", -3, true, "minus.mdl"}, // both sides wrap alike
        {"Data_Models", "Type", "FileName", 5, false, ""},
        {"Data_Units", "Type", "MaskTextureName", 2, false, "peasant_mask.tga"},
        {"Data_Units", "Type", "MaskTextureName", int32_t(4000000000u), true, "big_mask.tga"},
        {"Data_Units", "Type", "Missing", 2, false, ""},
        {"Data_Missing", "Type", "FileName", 1, false, ""},
    };
    // Built outside the loop over the passes: a new object in each pass would have nothing kept to
    // answer from.
    WedColumnLookups lookups(tables);
    for (int pass = 0; pass < 2; ++pass) // the second pass answers from what the first read
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.table) + "." + c.value + " " + std::to_string(c.k) + " pass " +
                         std::to_string(pass));
            const std::string scanned =
                Text(Wed_LookUpColumn(tables, c.table, c.key, c.value, c.k, c.unsignedKey));
            EXPECT_EQ(scanned, c.expected);
            EXPECT_EQ(Text(lookups.LookUp(c.table, c.key, c.value, c.k, c.unsignedKey)), scanned);
        }
}
