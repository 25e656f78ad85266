/*
 * Checks a table of the 1680 points around the centre of a 41 by 41 window, sorted by distance,
 * with each point's parents, its offset in a map of a given row width, and the places where the
 * rings begin. Build must run before the entries, ring starts and scratch values can be used, and
 * Release takes them away again. The helpers turn a step (dx, dy) into a window index and find its
 * entry, so the tests need not know the order among equally distant points.
 */
#include "Q_RingOffsetTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

int32_t Index(int32_t dx, int32_t dy)
{
    // Steps run from -20 to 20 on both axes, so the centre (0, 0) is 20 * 41 + 20 = 840 and the
    // corner (20, 20) is 1680.
    return (dy + 20) * 41 + (dx + 20);
}

float Distance(const Q_RingOffsetEntry& entry)
{
    // fX and fY are in world units, 2 to a tile; halving them gives the distance in tiles.
    const float dx = entry.fX * 0.5f, dy = entry.fY * 0.5f;
    return std::sqrt(dx * dx + dy * dy);
}

const Q_RingOffsetEntry* FindEntry(const Q_RingOffsetTable& table, int32_t dx, int32_t dy)
{
    // The pointer leads into the table's own entries, so the tests look it up again after another
    // Build.
    for (int32_t i = 0; i < 1680; ++i)
        if (table.GetEntries()[i].nIndex == Index(dx, dy))
            return &table.GetEntries()[i];
    return nullptr;
}

class Q_RingOffsetTableBuilt : public ::testing::Test {
  protected:
    void SetUp() override { table.Build(129, 129); }
    Q_RingOffsetTable table;
};

} // namespace

TEST(Q_RingOffsetTable, StartsEmptyAndReleaseForgetsTheBuild)
{
    Q_RingOffsetTable table;
    EXPECT_EQ(table.GetEntries(), nullptr);
    EXPECT_EQ(table.GetScratch(), nullptr);
    EXPECT_EQ(table.IsBuilt(), 0u);
    table.Build(65, 65);
    EXPECT_EQ(table.IsBuilt(), 1u);
    EXPECT_EQ(table.GetMapWidth(), 65u);
    EXPECT_EQ(table.GetMapHeight(), 65u);
    table.Release();
    EXPECT_EQ(table.IsBuilt(), 0u);
    EXPECT_EQ(table.GetMapWidth(), 0u);
    EXPECT_EQ(table.GetEntries(), nullptr);
    EXPECT_EQ(table.GetRingStart(0), nullptr);
}

TEST_F(Q_RingOffsetTableBuilt, HoldsEveryNonCentrePointOnceNearestFirst)
{
    EXPECT_EQ(table.GetRingCount(), 20u);
    std::set<int32_t> seen;
    float previous = 0.0f;
    for (int32_t i = 0; i < 1680; ++i) {
        const Q_RingOffsetEntry& entry = table.GetEntries()[i];
        EXPECT_NE(entry.nIndex, 840);
        // Insertion fails for an index already seen, so 1680 successes mean 1680 different points.
        EXPECT_TRUE(seen.insert(entry.nIndex).second);
        EXPECT_GE(Distance(entry), previous);
        previous = Distance(entry);
        EXPECT_EQ(entry.nMapOffset, table.GetMapOffset(entry.nIndex));
    }
    EXPECT_EQ(seen.size(), 1680u);
}

TEST_F(Q_RingOffsetTableBuilt, BeginsWithTheAxialNeighboursAndRingsStartPastEachWholeDistance)
{
    std::set<int32_t> axial;
    for (int32_t i = 0; i < 4; ++i)
        axial.insert(table.GetEntries()[i].nIndex);
    EXPECT_EQ(axial, (std::set<int32_t>{Index(1, 0), Index(-1, 0), Index(0, 1), Index(0, -1)}));

    ASSERT_EQ(table.GetRingStart(0), &table.GetEntries()[4]);
    EXPECT_FLOAT_EQ(Distance(*table.GetRingStart(0)), 1.4142135f);
    for (uint32_t k = 0; k < 20; ++k) {
        // Ring k starts at the first entry farther than k + 1 tiles, and the entry just before it
        // is still within that distance. For k = 0 these are entry 4 at about 1.414 and entry 3 at
        // 1.
        const Q_RingOffsetEntry* start = table.GetRingStart(k);
        ASSERT_NE(start, nullptr);
        EXPECT_GT(Distance(*start), static_cast<float>(k + 1));
        EXPECT_LE(Distance(start[-1]), static_cast<float>(k + 1));
    }
    // The window's corners (about 28.28 away) lie past the last ring start.
    const Q_RingOffsetEntry* corner = FindEntry(table, 20, 20);
    ASSERT_NE(corner, nullptr);
    EXPECT_GT(corner, table.GetRingStart(19));
    EXPECT_EQ(table.GetRingStart(20), nullptr);
}

TEST_F(Q_RingOffsetTableBuilt, ParentsLieOneStepTowardTheCentre)
{
    struct Case {
        int32_t dx, dy, ax, ay, bx, by;
    };
    // Parent A moves each non-zero component one step toward zero; parent B moves only the larger
    // one, or both when they are equal. From (3, 1) this gives (2, 0) and (2, 1), from (-2, -2)
    // twice (-1, -1).
    const Case cases[] = {
        {3, 1, 2, 0, 2, 1},    {1, 3, 0, 2, 1, 2}, {-2, -2, -1, -1, -1, -1}, {0, -5, 0, -4, 0, -4},
        {-4, 1, -3, 0, -3, 1}, {1, 0, 0, 0, 0, 0}, {-1, -1, 0, 0, 0, 0},     {20, -7, 19, -6, 19, -7},
    };
    for (const Case& c : cases) {
        const Q_RingOffsetEntry* entry = FindEntry(table, c.dx, c.dy);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->nParentA, Index(c.ax, c.ay)) << c.dx << "," << c.dy;
        EXPECT_EQ(entry->nParentB, Index(c.bx, c.by)) << c.dx << "," << c.dy;
        EXPECT_EQ(entry->fX, 2.0f * c.dx);
        EXPECT_EQ(entry->fY, 2.0f * c.dy);
    }
}

TEST_F(Q_RingOffsetTableBuilt, MapOffsetsFollowTheRowWidth)
{
    // An offset is dy * width + dx, here -129 + 1. With the width of 257 used further down, the
    // same step gives -256.
    EXPECT_EQ(FindEntry(table, 1, -1)->nMapOffset, -128);
    EXPECT_EQ(FindEntry(table, -20, 20)->nMapOffset, 20 * 129 - 20);
    EXPECT_EQ(table.GetMapOffset(840), 0);
    EXPECT_EQ(table.GetMapOffset(0), -20 - 20 * 129);
}

TEST_F(Q_RingOffsetTableBuilt, PresetsOnlyTheScratchCentre)
{
    const float* scratch = table.GetScratch();
    // The centre holds the lowest finite float, so any other finite value compares greater.
    EXPECT_EQ(scratch[840], -3.4028235e38f);
    for (int32_t i = 0; i < 1681; ++i)
        if (i != 840) {
            ASSERT_EQ(scratch[i], 0.0f);
        }
}

TEST_F(Q_RingOffsetTableBuilt, ABuildForAnotherWidthReplacesTheOffsets)
{
    table.Build(257, 257);
    EXPECT_EQ(FindEntry(table, 1, -1)->nMapOffset, -256);
    EXPECT_EQ(table.GetMapWidth(), 257u);
}
