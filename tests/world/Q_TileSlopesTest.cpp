/*
 * Holds a per-tile slope table to the slopes worked out straight from a terrain's vertices. The
 * tests change tiles of a BareTerrain, call Update and read the returned table at x + y * width.
 * The last one hands the table to Q_PathGrid::Create and expects the same passable tiles as in a
 * grid built without it.
 */
#include "Q_TileSlopes.h"

#include "PathingFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Gives the expected value without the table. The vertex rows are m_nVertexColumns long, whereas
// the table's rows are as long as the ground is wide in tiles.
float Steepest(const Q_Terrain& terrain, uint32_t x, uint32_t y)
{
    return Q_TileSlopes::SteepestOf(terrain.m_pVertices[x + y * terrain.m_nVertexColumns]);
}

TEST(Q_TileSlopes, GivesTheSteeperTriangleOfEveryTileInDegrees)
{
    BareTerrain ground(6, 4);
    ground.SetTileSlopes(2, 1, 10.0f, 35.0f);
    ground.SetTileSlopes(5, 3, 50.0f, 5.0f);
    Q_TileSlopes slopes;
    const float* table = slopes.Update(ground.terrain);
    ASSERT_NE(table, nullptr);
    EXPECT_NEAR(table[2 + 1 * 6], 35.0f, 1e-3f);
    EXPECT_NEAR(table[5 + 3 * 6], 50.0f, 1e-3f);
    EXPECT_EQ(table[0], 0.0f);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 6; ++x)
            EXPECT_EQ(table[x + y * 6], Steepest(ground.terrain, x, y)) << x << "," << y;
}

TEST(Q_TileSlopes, FollowsEveryChangeOfThePlanesBetweenUpdates)
{
    BareTerrain ground(8, 8);
    Q_TileSlopes slopes;
    slopes.Update(ground.terrain);
    // Either triangle of a tile, steeper or flatter, and a plane whose normal
    // is not a number (a degenerate triangle) all reach the table.
    ground.SetTileSlopes(3, 3, 40.0f, 0.0f);
    ground.SetTileSlopes(4, 3, 0.0f, 25.0f);
    const float* table = slopes.Update(ground.terrain);
    EXPECT_NEAR(table[3 + 3 * 8], 40.0f, 1e-3f);
    EXPECT_NEAR(table[4 + 3 * 8], 25.0f, 1e-3f);
    // Tile (3, 3) drops from 40 to 5 degrees, so an Update that only ever raised a value would
    // fail here.
    ground.SetTileSlopes(3, 3, 5.0f, 0.0f);
    ground.Vertex(6, 6).plane2.c = std::nanf("");
    table = slopes.Update(ground.terrain);
    EXPECT_NEAR(table[3 + 3 * 8], 5.0f, 1e-3f);
    // NaN compares unequal even to itself, so both sides are tested with isnan instead of with
    // each other.
    EXPECT_TRUE(std::isnan(table[6 + 6 * 8]));
    EXPECT_TRUE(std::isnan(Steepest(ground.terrain, 6, 6)));
}

TEST(Q_TileSlopes, StartsOverForATerrainOfAnotherSize)
{
    BareTerrain small(4, 4);
    small.SetTileSlopes(1, 1, 30.0f, 30.0f);
    Q_TileSlopes slopes;
    slopes.Update(small.terrain);
    BareTerrain large(12, 6);
    large.SetTileSlopes(11, 5, 20.0f, 0.0f);
    const float* table = slopes.Update(large.terrain);
    EXPECT_EQ(table[1 + 1 * 12], 0.0f);
    EXPECT_NEAR(table[11 + 5 * 12], 20.0f, 1e-3f);
}

TEST(Q_TileSlopes, GridsBuiltWithTheTableEqualGridsBuiltWithout)
{
    BareTerrain ground(40, 30);
    uint32_t seed = 99;
    for (uint32_t y = 0; y < 30; ++y)
        for (uint32_t x = 0; x < 40; ++x) {
            // The unsigned product wraps, which gives the same slopes on each run. Bits 16 to 21
            // and 8 to 13 make whole degrees from 0 to 63, so the middle limits have tiles on both
            // sides.
            seed = seed * 1103515245u + 12345u;
            ground.SetTileSlopes(x, y, float(seed >> 16 & 63), float(seed >> 8 & 63));
        }
    Q_TileSlopes slopes;
    for (const float limit : {0.0f, 20.0f, 31.5f, 45.0f, 90.0f}) {
        Q_PathGrid plain, shared;
        plain.Create(ground.terrain, limit, 1.0f, nullptr);
        shared.Create(ground.terrain, limit, 1.0f, nullptr, slopes.Update(ground.terrain));
        for (uint32_t y = 0; y < 30; ++y)
            for (uint32_t x = 0; x < 40; ++x)
                EXPECT_EQ(plain.IsPassable(x, y), shared.IsPassable(x, y)) << limit << " " << x << "," << y;
    }
}

} // namespace
