/*
 * Tests the two calculations behind the variants dialog: sharing out weights after one slider
 * moves, and finding the terrain block under a point. Entries and Weights convert between plain
 * lists and the entry type, so a case can be written as numbers. Wed_EditVariantWeight changes the
 * entries in place, which is why each case builds its own.
 */
#include "VariantsDlgValues.h"

#include "Q_Terrain.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// Both lists need the same length, as the weights' size drives the loop.
std::vector<CVariantWeightEntry> Entries(std::vector<int32_t> weights, std::vector<bool> locked)
{
    std::vector<CVariantWeightEntry> entries;
    for (size_t i = 0; i < weights.size(); ++i)
        entries.push_back({weights[i], locked[i]});
    return entries;
}

std::vector<int32_t> Weights(const std::vector<CVariantWeightEntry>& entries)
{
    std::vector<int32_t> out;
    for (const CVariantWeightEntry& e : entries)
        out.push_back(e.nWeight);
    return out;
}

} // namespace

TEST(VariantsDlgValues, SpreadsAWeightEditSoTheWeightsSumToAHundred)
{
    struct Case {
        const char* name;
        std::vector<int32_t> weights;
        std::vector<bool> locked;
        size_t moved;
        int32_t value;
        std::vector<int32_t> expected;
    };
    // Locked weights come off the 100 first, then the moved entry takes its share and the other
    // unlocked ones divide the rest. With 10 locked and 70 asked for, 20 remain and give 10 each.
    // Setting 33 of three leaves 67, so the first of the others gets 34 and the next 33. With 60
    // locked, a wish for 70 is cut to 40.
    const Case cases[] = {
        {"one locked at 10 leaves 20 for the other two", {10, 30, 30, 30}, {true, false, false, false}, 1, 70,
         {10, 70, 10, 10}},
        {"the remainder goes to the first in order", {34, 33, 33}, {false, false, false}, 0, 33, {33, 34, 33}},
        {"more than the locked leave is cut to what is left", {60, 20, 20}, {true, false, false}, 1, 70,
         {60, 40, 0}},
        {"locked weights past 100 leave nothing", {80, 40, 10, 10}, {true, true, false, false}, 2, 50,
         {80, 40, 0, 0}},
        {"a locked slider keeps its weight", {50, 25, 25}, {true, false, false}, 0, 90, {50, 25, 25}},
        {"without another unlocked entry the weight stays", {50, 50}, {true, false}, 1, 20, {50, 50}},
        {"a value below 0 counts as 0", {50, 50}, {false, false}, 0, -5, {0, 100}},
    };
    for (const Case& c : cases) {
        std::vector<CVariantWeightEntry> entries = Entries(c.weights, c.locked);
        Wed_EditVariantWeight(entries, c.moved, c.value);
        EXPECT_EQ(Weights(entries), c.expected) << c.name;
    }
}

TEST(VariantsDlgValues, KeepsTheSumAtAHundredForEveryValue)
{
    for (int32_t value = 0; value <= 100; ++value) {
        std::vector<CVariantWeightEntry> entries = Entries({10, 20, 30, 25, 15}, {false, true, false, false, false});
        Wed_EditVariantWeight(entries, 2, value);
        const std::vector<int32_t> weights = Weights(entries);
        EXPECT_EQ(std::accumulate(weights.begin(), weights.end(), 0), 100) << value;
        EXPECT_EQ(weights[1], 20) << value;
        // Entry 1 is locked at 20, so the moved entry stops at 100 - 20 = 80.
        EXPECT_EQ(weights[2], std::min(value, 80)) << value;
    }
}

TEST(VariantsDlgValues, OpensTheBlockUnderAPointAndNeverOnePastTheGrid)
{
    struct Case {
        const char* name;
        uint32_t size;
        float x, y;
        int32_t column, row;
    };
    // A tile is 2 units wide and a block starts at an even vertex: x = 6.0 is vertex 3, which goes
    // down to 2. The last start leaves room for two tiles, so size 8 stops at 6, while size 7
    // stops at 4 because 5 is odd.
    const Case cases[] = {
        {"an even vertex is the block's corner", 8, 8.0f, 4.0f, 4, 2},
        {"an odd vertex belongs to the block below it", 8, 6.0f, 2.2f, 2, 0},
        {"halfway rounds up", 8, 5.0f, 5.0f, 2, 2},
        {"the far edge of an even map", 8, 16.0f, 15.5f, 6, 6},
        {"the far edge of an odd map", 7, 14.0f, 14.0f, 4, 4},
        {"left of the map", 8, -3.0f, 0.0f, 0, 0},
    };
    for (const Case& c : cases) {
        Q_Terrain terrain;
        terrain.m_nWidth = terrain.m_nHeight = c.size;
        // Neither -1 is a valid result, so an output left unwritten shows up.
        int32_t column = -1, row = -1;
        ASSERT_TRUE(Wed_VariantsBlockAt(terrain, c.x, c.y, column, row)) << c.name;
        EXPECT_EQ(column, c.column) << c.name;
        EXPECT_EQ(row, c.row) << c.name;
    }
}
