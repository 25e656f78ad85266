/*
 * Checks a grid of region ids stored row by row as runs, from building and encoding through lookup
 * by world position to saving and loading. Most tests build from a flat id array or load bytes
 * laid out by hand, then compare the stored rows through RowOf or ask GetAt at tile centres given
 * by Centre. Loaded rows may disagree with the stored width, so the last tests check that lookups
 * stay within the runs a row really holds.
 */
#include "Q_RegionGrid.h"

#include "AllocationWatch.h"
#include "Mutations.h"
#include "RecordFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A missing row and a row of no bytes both give an empty vector, so tests that must tell them
// apart check GetRows as well.
std::vector<uint8_t> RowOf(const Q_RegionGrid& grid, uint32_t row)
{
    const uint8_t* bytes = grid.GetRow(row);
    return bytes ? std::vector<uint8_t>(bytes, bytes + grid.GetRowBytes(row)) : std::vector<uint8_t>();
}

// The tile centre's world coordinate.
float Centre(uint32_t tile)
{
    return 2.0f * static_cast<float>(tile) + 1.0f;
}

} // namespace

TEST(Q_RegionGrid, StartsEmptyAndAnswersNoRegion)
{
    Q_RegionGrid grid;
    EXPECT_EQ(grid.GetWidth(), 0u);
    EXPECT_EQ(grid.GetRows(), 0u);
    EXPECT_EQ(grid.GetAt(1.0f, 1.0f), Q_RegionGrid::kNoRegion);
}

// A run takes three bytes: the id with its low byte first, then the length less one. Three tiles
// of 3 become 03 00 02, and 256 tiles just fit with a length byte of ff. Tiles of no region are
// stored as runs of 0xffff.
TEST(Q_RegionGrid, EncodesEachRowAsRunsOfIdAndLengthLessOne)
{
    struct Case {
        std::string what;
        std::vector<uint16_t> row;
        std::vector<uint8_t> expected;
    };
    std::vector<Case> cases = {
        {"one tile", {7}, {0x07, 0x00, 0x00}},
        {"one tile of no region", {0xffff}, {0xff, 0xff, 0x00}},
        {"two runs", {3, 3, 3, 0x102}, {0x03, 0x00, 0x02, 0x02, 0x01, 0x00}},
        {"ids that come back", {1, 2, 1}, {1, 0, 0, 2, 0, 0, 1, 0, 0}},
        {"256 tiles of region 0", std::vector<uint16_t>(256, 0), {0x00, 0x00, 0xff}},
    };
    for (const Case& c : cases) {
        Q_RegionGrid grid;
        grid.Build(static_cast<uint32_t>(c.row.size()), 1, c.row.data());
        EXPECT_EQ(grid.GetWidth(), c.row.size()) << c.what;
        EXPECT_EQ(RowOf(grid, 0), c.expected) << c.what;
        for (uint32_t x = 0; x < c.row.size(); ++x)
            EXPECT_EQ(grid.GetAt(Centre(x), 1.0f), c.row[x]) << c.what << " x " << x;
    }
}

// 300 tiles become runs of 256 and 44, stored as 255 and 43. Tile 299 is the last of the second
// run, so finding it needs the lengths of both runs added up.
TEST(Q_RegionGrid, RunsOfAWidthPast256AreSplitSoTheirLengthFitsItsByte)
{
    const std::vector<uint16_t> row(300, 4);
    Q_RegionGrid grid;
    grid.Build(300, 1, row.data());
    EXPECT_EQ(RowOf(grid, 0), (std::vector<uint8_t>{4, 0, 255, 4, 0, 43}));
    EXPECT_EQ(grid.GetAt(Centre(299), 1.0f), 4);
}

TEST(Q_RegionGrid, LooksUpTheTileUnderAWorldPositionAndNothingOutsideTheRows)
{
    // 4 x 3: row 0 = 0 0 1 1, row 1 = none 2 2 2, row 2 = 5 5 5 5
    const std::vector<uint16_t> ids = {0, 0, 1, 1, 0xffff, 2, 2, 2, 5, 5, 5, 5};
    Q_RegionGrid grid;
    grid.Build(4, 3, ids.data());
    ASSERT_EQ(grid.GetRows(), 3u);
    EXPECT_EQ(grid.GetRowBytes(0), 6u);
    EXPECT_EQ(grid.GetRowBytes(1), 6u);
    EXPECT_EQ(grid.GetRowBytes(2), 3u);
    struct Case {
        float x, y;
        uint16_t id;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {0.0f, 0.0f, 0},       {3.99f, 1.0f, 0},      {4.0f, 1.0f, 1},      {7.99f, 5.99f, 5},
        {1.0f, 2.0f, 0xffff},  {2.5f, 3.0f, 2},       {-1.5f, -1.5f, 0}, // truncation towards zero
        {-2.0f, 1.0f, 0xffff}, {1.0f, -2.5f, 0xffff}, {8.0f, 1.0f, 0xffff}, {1.0f, 6.0f, 0xffff},
        {1e30f, 1.0f, 0xffff}, {nan, 1.0f, 0xffff},   {1.0f, nan, 0xffff},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid.GetAt(c.x, c.y), c.id) << c.x << "," << c.y;
}

// The layout is width, row count, one byte count per row, then the runs of all rows in order. Here
// the counts are 6 and 3, so 16 bytes of header precede 9 bytes of runs.
TEST(Q_RegionGrid, WritesItsSizesRowCountsAndRowsByteForByteAndReadsThemBack)
{
    const std::vector<uint16_t> ids = {0, 0, 1, 0xffff, 0xffff, 0xffff};
    Q_RegionGrid grid;
    grid.Build(3, 2, ids.data());
    RecordFile file;
    ASSERT_EQ(file.Save([&](Q_File& f) { return grid.Write(f); }), 1);
    const std::vector<uint8_t> expected =
        ByteWriter().U32(3).U32(2).U32(6).U32(3).U16(0).U8(1).U16(1).U8(0).U16(0xffff).U8(2).bytes;
    EXPECT_EQ(file.Bytes(), expected);

    Q_RegionGrid loaded;
    ASSERT_EQ(file.Load([&](Q_File& f) { return loaded.Read(f); }), 1);
    EXPECT_EQ(loaded.GetWidth(), 3u);
    ASSERT_EQ(loaded.GetRows(), 2u);
    EXPECT_EQ(RowOf(loaded, 0), RowOf(grid, 0));
    EXPECT_EQ(RowOf(loaded, 1), RowOf(grid, 1));
    EXPECT_EQ(loaded.GetAt(5.0f, 1.0f), 1);
}

TEST(Q_RegionGrid, AnEmptyGridIsEightBytes)
{
    Q_RegionGrid grid;
    RecordFile file;
    ASSERT_EQ(file.Save([&](Q_File& f) { return grid.Write(f); }), 1);
    EXPECT_EQ(file.Bytes(), ByteWriter().U32(0).U32(0).bytes);
    Q_RegionGrid loaded;
    // The target starts with one tile, so reading an empty grid must also drop what was there
    // before.
    const uint16_t one = 1;
    loaded.Build(1, 1, &one);
    ASSERT_EQ(file.Load([&](Q_File& f) { return loaded.Read(f); }), 1);
    EXPECT_EQ(loaded.GetRows(), 0u);
    EXPECT_EQ(loaded.GetAt(1.0f, 1.0f), Q_RegionGrid::kNoRegion);
}

TEST(Q_RegionGrid, KeepsRowsThatDisagreeWithTheWidthAndLooksOnlyWithinTheirRuns)
{
    // Width 10, but row 0 holds one run of 2 tiles and a stray byte, row 1 none.
    RecordFile file;
    // The count of 4 covers one whole run, id 9 over tiles 0 and 1, and a byte too short to be
    // another. Tiles 2 and 9 lie within the width but past that run, so they have no region.
    file.SetBytes(ByteWriter().U32(10).U32(2).U32(4).U32(0).U16(9).U8(1).U8(0x55).bytes);
    Q_RegionGrid loaded;
    ASSERT_EQ(file.Load([&](Q_File& f) { return loaded.Read(f); }), 1);
    EXPECT_EQ(loaded.GetRowBytes(0), 4u);
    EXPECT_EQ(loaded.GetAt(Centre(1), 1.0f), 9);
    EXPECT_EQ(loaded.GetAt(Centre(2), 1.0f), Q_RegionGrid::kNoRegion);
    EXPECT_EQ(loaded.GetAt(Centre(9), 1.0f), Q_RegionGrid::kNoRegion);
    EXPECT_EQ(loaded.GetAt(1.0f, Centre(1)), Q_RegionGrid::kNoRegion);
}

TEST(Q_RegionGrid, EveryDamagedCopyReadsOrFailsWithoutLargeRequests)
{
    const std::vector<uint16_t> ids = {0, 0, 1, 1, 2, 0xffff, 2, 2, 3, 3, 3, 3};
    Q_RegionGrid grid;
    grid.Build(4, 3, ids.data());
    RecordFile file;
    ASSERT_EQ(file.Save([&](Q_File& f) { return grid.Write(f); }), 1);
    const std::vector<uint8_t> good = file.Bytes();

    mutation::MutationPlan plan;
    plan.seed = 143;
    // These are the byte offsets of the width, the row count and the three row byte counts, the
    // numbers that steer how much is read.
    plan.fields = {0, 4, 8, 12, 16};
    for (const mutation::Mutant& mutant : mutation::Mutants(good, plan)) {
        file.SetBytes(mutant.bytes);
        Q_RegionGrid loaded;
        int ok = -1;
        const AllocationStats stats =
            Measure([&] { ok = file.Load([&](Q_File& f) { return loaded.Read(f); }); });
        // The row table is two pointers' worth per stored count at most.
        EXPECT_LE(stats.largest, 2 * mutant.bytes.size() + 256) << mutant.what;
        // A failed read must leave no rows behind. After a successful one the lookups only have to
        // return, as a damaged copy has no known right answers.
        if (ok != 1) {
            EXPECT_EQ(loaded.GetRows(), 0u) << mutant.what;
            continue;
        }
        for (float x : {-1.0f, 0.0f, 3.0f, 7.0f, 9.0f, 1000.0f, 1e9f})
            for (float y : {-1.0f, 0.0f, 3.0f, 5.0f, 7.0f, 1e9f})
                loaded.GetAt(x, y);
    }
}
