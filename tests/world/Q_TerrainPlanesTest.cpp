#include "Q_TerrainPlanes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Q_TerrainPlanes;

struct Grid {
    uint32_t columns, rows;
    std::vector<Q_TerrainVertex> vertices;
};

enum class Ground { Hills, Steps, Flat };

// Hills; steps between extreme heights (slopes that overflow, tiny heights,
// zeros of both signs) in runs, so flat tiles sit beside cliffs; or one flat
// height.
Grid MakeGrid(uint32_t columns, uint32_t rows, Ground ground)
{
    Grid grid{columns, rows, std::vector<Q_TerrainVertex>(size_t(columns) * rows)};
    const float steps[] = {0.0f, -0.0f, 1e20f, -1e20f, 1e-30f, -3e-41f, 3.5f, -7.25f, 100.0f};
    uint32_t seed = 91;
    for (uint32_t i = 0; i < grid.vertices.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t c = i % columns, r = i / columns;
        float& height = grid.vertices[i].height;
        switch (ground) {
        case Ground::Hills:
            height = 9.0f * float(c % 7) * 0.37f - 4.0f * float(r % 5) + float((seed >> 16) % 11) * 0.0625f;
            break;
        case Ground::Steps:
            height = (seed >> 16) % 3 != 0 || i == 0 ? steps[(seed >> 20) % std::size(steps)]
                                                     : grid.vertices[i - 1].height;
            break;
        case Ground::Flat:
            height = 2.5f;
            break;
        }
    }
    return grid;
}

// Every row's planes and normals with the given lanes, as the whole-map
// refresh makes them: the planes of a row (its heights read again, or taken
// from what the row above kept), then its normals from its slopes and those
// of the row above.
Grid Refreshed(Grid grid, RowLanes lanes, bool fromAbove)
{
    RowSlopes slopes[2];
    RowSlopes* own = &slopes[0];
    RowSlopes* above = nullptr;
    for (uint32_t cy = 0; cy < grid.rows; ++cy) {
        Q_TerrainVertex* row = &grid.vertices[size_t(cy) * grid.columns];
        ComputeRowPlanes(grid.vertices.data(), grid.columns, grid.rows, cy, row, *own,
                         fromAbove ? above : nullptr, lanes);
        ComputeRowNormals(row, *own, above, grid.columns, cy + 1 == grid.rows, lanes);
        above = own;
        own = own == &slopes[0] ? &slopes[1] : &slopes[0];
    }
    return grid;
}

TEST(Q_TerrainPlanes, EveryLaneWidthGivesThePlainStepsBitsOnEveryRowAndColumn)
{
    std::vector<RowLanes> widths = {RowLanes::One, RowLanes::Four};
    if (WidestRowLanes() == RowLanes::Eight)
        widths.push_back(RowLanes::Eight);
    struct Case {
        uint32_t columns, rows;
    };
    // The largest map's rows; widths that are no multiple of eight or four,
    // with a few columns beyond the last group of lanes; the smallest map.
    const Case sizes[] = {{257, 9}, {33, 17}, {21, 6}, {14, 4}, {10, 3}, {9, 9}, {3, 3}};
    for (const Ground ground : {Ground::Hills, Ground::Steps, Ground::Flat})
        for (const Case size : sizes) {
            const Grid plain = Refreshed(MakeGrid(size.columns, size.rows, ground), RowLanes::One, false);
            for (const RowLanes lanes : widths)
                for (const bool fromAbove : {false, true}) {
                    SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows) +
                                 ", ground " + std::to_string(int(ground)) + ", lanes " +
                                 std::to_string(int(lanes)) +
                                 (fromAbove ? ", heights from the row above" : ""));
                    const Grid wide = Refreshed(MakeGrid(size.columns, size.rows, ground), lanes, fromAbove);
                    uint32_t differing = 0;
                    for (uint32_t i = 0; i < plain.vertices.size(); ++i) {
                        const Q_TerrainVertex& a = plain.vertices[i];
                        const Q_TerrainVertex& b = wide.vertices[i];
                        const bool same = std::memcmp(&a.plane1, &b.plane1, sizeof a.plane1) == 0 &&
                                          std::memcmp(&a.plane2, &b.plane2, sizeof a.plane2) == 0 &&
                                          std::memcmp(a.normal, b.normal, sizeof a.normal) == 0;
                        if (!same && differing++ < 5)
                            ADD_FAILURE() << "vertex " << i % size.columns << ", " << i / size.columns;
                    }
                    EXPECT_EQ(differing, 0u);
                }
        }
}

} // namespace
