/*
 * Draws small tile maps as rows of text, builds regions from them and checks the rectangles, ids,
 * groups, neighbours and colours that come out. Build turns the rows into a grid, sets the square
 * mode and runs the builder; the tests then read the result through Region, BoundsOf and
 * NeighbourIds. TakeRectanglesByFullSweeps states the rectangle search a second time in plain
 * form, and one test holds the builder to it tile by tile. Ids run from the largest region to the
 * smallest, with ties in the order taken, so many expected ids depend on the search starting at
 * the highest x.
 */
#include "Q_RegionBuilder.h"

#include "PathingFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The packed value carries the alpha in its top byte, so an expected colour needs the regions'
// half alpha before packed values can match.
Q_Color Palette(float r, float g, float b)
{
    Q_Color colour(r, g, b);
    colour.SetAlpha(0.5f);
    return colour;
}

// Both ends are inclusive, and the two x values come before the two y values: a 20 x 20 area at
// the origin is {0, 19, 0, 19}.
struct Bounds {
    uint32_t x0, x1, y0, y1;
    bool operator==(const Bounds&) const = default;
};

Bounds BoundsOf(const Q_Region& region)
{
    return {region.minX, region.maxX, region.minY, region.maxY};
}

// The greedy rule stated plainly: every search sweeps the whole map again
// (columns from the highest x down, a histogram and a stack of open runs per
// column) and takes the first square-mode candidate cut on both sides, else
// the first candidate of the highest score.  Gives the rectangles in the order
// they were taken.
std::vector<Bounds> TakeRectanglesByFullSweeps(const std::vector<std::string>& rows, bool squareMode)
{
    const uint32_t h = static_cast<uint32_t>(rows.size());
    const uint32_t w = static_cast<uint32_t>(rows[0].size());
    // Tiles are blocked in this copy once their rectangle is taken, so rectangles of later sweeps
    // cannot overlap earlier ones.
    std::vector<std::string> free = rows;
    std::vector<Bounds> taken;
    for (;;) {
        // The extra entry past the last row stays 0, so at i == h the runs still open are closed
        // and scored. Without it a rectangle reaching the bottom row would never become a
        // candidate.
        std::vector<int32_t> histogram(h + 1, 0);
        bool found = false, done = false;
        uint32_t best = 0;
        Bounds rect{0, 0, 0, 0};
        for (int32_t n = int32_t(w) - 1; n >= 0 && !done; --n) {
            // histogram[y] is the number of free tiles in an unbroken line from x = n to the
            // right, so moving one column down in x needs just an addition or a reset per row.
            for (uint32_t y = 0; y < h; ++y)
                histogram[y] = free[y][uint32_t(n)] == '.' ? histogram[y] + 1 : 0;
            std::vector<std::pair<int32_t, int32_t>> stack; // {height below, start row}
            int32_t cur = 0;
            for (uint32_t i = 0; i <= h && !done; ++i) {
                const int32_t hi = histogram[i];
                if (hi > cur) {
                    stack.push_back({cur, int32_t(i)});
                    found = true;
                    cur = hi;
                } else if (hi < cur) {
                    found = true;
                    std::pair<int32_t, int32_t> popped;
                    // Closes the runs wider than this row. With widths 3, 1, 0 in rows 0 to 2, row
                    // 1 closes the run of 3 as a 3 x 1 candidate, and row 2 closes the run of 1 as
                    // 1 x 2, since that run reaches back to row 0.
                    do {
                        popped = stack.back();
                        stack.pop_back();
                        const uint32_t cols = uint32_t(cur), height = i - uint32_t(popped.second);
                        Bounds candidate{uint32_t(n), uint32_t(n) + cols - 1, uint32_t(popped.second), i - 1};
                        const bool cutX = squareMode && cols > 10, cutY = squareMode && height > 10;
                        // A cut keeps the ten highest columns but the ten rows of smallest y: 0 to
                        // 19 becomes 10 to 19 in x and 0 to 9 in y. A side of exactly ten is not
                        // cut, so a 10 x 10 candidate still competes by score.
                        if (cutX)
                            candidate.x0 = candidate.x1 - 9;
                        if (cutY)
                            candidate.y1 = candidate.y0 + 9;
                        // The break leaves only the innermost loop; done ends the loops over rows
                        // and columns as well.
                        if (cutX && cutY) {
                            rect = candidate;
                            done = true;
                            break;
                        }
                        // The score uses the sides before the cut: in square mode a 30 x 5
                        // candidate competes as 30 x 5, though only 10 x 5 of it would be taken.
                        const uint32_t score = Q_RegionBuilder::Score(cols, height);
                        // Strictly greater, so the first of several equal scores stays. That makes
                        // the order of the sweep part of the result.
                        if (score > best) {
                            rect = candidate;
                            best = score;
                        }
                        cur = popped.first;
                    } while (hi < cur);
                    cur = hi;
                    // The narrower run of width hi reaches back to the row where the last closed
                    // run began, so that entry goes back on the stack. A width of 0 leaves no run
                    // open.
                    if (hi != 0)
                        stack.push_back(popped);
                }
            }
        }
        // found is set by any free tile, so a sweep without one means the map is used up.
        // Otherwise at least one tile is taken, because even a 1 x 1 candidate scores 1 and beats
        // the initial best of 0.
        if (!found)
            return taken;
        taken.push_back(rect);
        for (uint32_t y = rect.y0; y <= rect.y1; ++y)
            for (uint32_t x = rect.x0; x <= rect.x1; ++x)
                free[y][x] = '#';
    }
}

// A map of the rows' size with the rows' passable tiles.
class Q_RegionBuilderTest : public ::testing::Test {
  protected:
    // The width comes from the first row, so there must be one and all rows must be equally long.
    // The terrain is made anew on each call while the builder is reused, so a second call in a
    // test also shows whether anything of the first build is left.
    void Build(const std::vector<std::string>& rows, uint32_t squareMode = 0)
    {
        terrain = std::make_unique<BareTerrain>(static_cast<uint32_t>(rows[0].size()),
                                                static_cast<uint32_t>(rows.size()), 5.0f);
        DrawGrid(grid, rows);
        builder.SetSquareMode(squareMode);
        builder.Build(terrain->terrain, grid);
    }

    // A w x h map whose tiles x0..x1, y0..y1 are passable.
    void BuildArea(uint32_t w, uint32_t h, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1,
                   uint32_t squareMode = 0)
    {
        std::vector<std::string> rows(h, std::string(w, '#'));
        for (uint32_t y = y0; y <= y1; ++y)
            for (uint32_t x = x0; x <= x1; ++x)
                rows[y][x] = '.';
        Build(rows, squareMode);
    }

    // An unknown id is recorded as a failure and answered with an empty region, so the test goes
    // on without following a null pointer. ASSERT_NE cannot be used here, as it returns without a
    // value.
    const Q_Region& Region(uint32_t id)
    {
        const Q_Region* region = builder.FindRegion(id);
        EXPECT_NE(region, nullptr) << id;
        static const Q_Region none;
        return region ? *region : none;
    }

    // The set drops the list's order and any repeats, so its size counts distinct neighbours.
    // Tests that care about order walk the list themselves.
    std::set<uint32_t> NeighbourIds(const Q_Region& region)
    {
        std::set<uint32_t> ids;
        for (auto* node = region.neighbors.head; node; node = node->next)
            ids.insert(node->item.id);
        return ids;
    }

    // Declared first and therefore destroyed last, after the grid and the builder.
    std::unique_ptr<BareTerrain> terrain;
    Q_PathGrid grid;
    Q_RegionBuilder builder;
};

} // namespace

// The order of the sides does not matter: 12 x 5 and 5 x 12 both give 3120. Of two shapes with
// equal area the squarer one wins, 9050 for 10 x 10 against 8800 for 5 x 20.
TEST(Q_RegionBuilder, ScoresFavourLargeSquareRectangles)
{
    struct Case {
        uint32_t a, b, score;
    };
    const Case cases[] = {
        {1, 1, 1},       {2, 1, 2},     {1, 2, 2},      {2, 2, 10},    {3, 3, 58},
        {10, 1, 50},     {30, 1, 450},  {10, 10, 9050}, {5, 20, 8800}, {16, 16, 61568},
        {20, 10, 37100}, {12, 5, 3120}, {5, 12, 3120},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Q_RegionBuilder::Score(c.a, c.b), c.score) << c.a << " x " << c.b;
    // The largest map's largest region still fits.
    EXPECT_GT(Q_RegionBuilder::Score(254, 254), Q_RegionBuilder::Score(254, 253));
}

// The id table is indexed by x + y * width, so tile (1, 1) of this 3 x 3 map is entry 4. The value
// 0xffff marks a tile in no region.
TEST_F(Q_RegionBuilderTest, ASingleTileIsOneOrangeRegion)
{
    Build({"###", "#.#", "###"});
    ASSERT_EQ(builder.GetRegions().count, 1u);
    const Q_Region& region = Region(0);
    EXPECT_EQ(region.cellCount, 1u);
    EXPECT_EQ(region.group, 0u);
    EXPECT_EQ(region.neighbors.count, 0u);
    EXPECT_EQ(region.color.packed, Palette(1.0f, 0.5f, 0.0f).packed);
    EXPECT_EQ(BoundsOf(region), (Bounds{1, 1, 1, 1}));
    EXPECT_EQ(builder.GetRegionIds()[1 + 1 * 3], 0u);
    EXPECT_EQ(builder.GetRegionIds()[0], 0xffffu);
}

TEST_F(Q_RegionBuilderTest, TwoTilesSideBySideAreOneRegion)
{
    Build({"####", "#..#", "####"});
    ASSERT_EQ(builder.GetRegions().count, 1u);
    EXPECT_EQ(BoundsOf(Region(0)), (Bounds{1, 2, 1, 1}));
    EXPECT_EQ(Region(0).cellCount, 2u);
}

// A tile's centre lies at 2 * tile + 1: tiles 3 and 4 have centres 7 and 9, mean 8, and row 4 has
// centre 9. The expected z is 0.075 above the 5.0 that Build passes to the terrain.
TEST_F(Q_RegionBuilderTest, CentroidIsTheMeanTileCentreOnTheGround)
{
    Build({"#####", "#####", "#####", "#####", "###..", "#####"});
    const Q_Region& region = Region(0);
    EXPECT_FLOAT_EQ(region.centroid.x, 8.0f);
    EXPECT_FLOAT_EQ(region.centroid.y, 9.0f);
    EXPECT_FLOAT_EQ(region.centroid.z, 5.075f);
}

TEST_F(Q_RegionBuilderTest, ASquareAreaIsOneRegionOutsideSquareMode)
{
    BuildArea(24, 24, 0, 19, 0, 19);
    ASSERT_EQ(builder.GetRegions().count, 1u);
    EXPECT_EQ(BoundsOf(Region(0)), (Bounds{0, 19, 0, 19}));
    EXPECT_EQ(Region(0).cellCount, 400u);
}

// The first search meets an 11 x 20 candidate at x 9, over ten both ways, and cuts it to x 10-19,
// y 0-9. The second takes rows 10-19 as 20 x 10, cut in x alone. The third finds 10 x 20 at x 0-9,
// cut in y alone, and leaves the last square.
TEST_F(Q_RegionBuilderTest, SquareModeCutsRegionsOfTenByTen)
{
    BuildArea(24, 24, 0, 19, 0, 19, 1);
    ASSERT_EQ(builder.GetRegions().count, 4u);
    EXPECT_EQ(BoundsOf(Region(0)), (Bounds{10, 19, 0, 9}));
    EXPECT_EQ(BoundsOf(Region(1)), (Bounds{10, 19, 10, 19}));
    EXPECT_EQ(BoundsOf(Region(2)), (Bounds{0, 9, 0, 9}));
    EXPECT_EQ(BoundsOf(Region(3)), (Bounds{0, 9, 10, 19}));
    for (uint32_t id = 0; id < 4; ++id) {
        EXPECT_EQ(Region(id).group, 0u);
        EXPECT_EQ(NeighbourIds(Region(id)).size(), 3u) << id; // the other three, diagonals included
    }
}

// The 12 x 5 bar and the 5 x 12 column at x 0-4 overlap and score the same 3120. Both are complete
// only at x 0, where the bar's run closes first, at row 5, so the bar is taken whole and the leg
// keeps the remaining 5 x 7 tiles.
TEST_F(Q_RegionBuilderTest, AnLIsABarAndALegInOneGroup)
{
    std::vector<std::string> rows(14, std::string(14, '#'));
    for (uint32_t y = 0; y <= 4; ++y)
        for (uint32_t x = 0; x <= 11; ++x)
            rows[y][x] = '.';
    for (uint32_t y = 5; y <= 11; ++y)
        for (uint32_t x = 0; x <= 4; ++x)
            rows[y][x] = '.';
    Build(rows);
    ASSERT_EQ(builder.GetRegions().count, 2u);
    EXPECT_EQ(BoundsOf(Region(0)), (Bounds{0, 11, 0, 4}));
    EXPECT_EQ(Region(0).cellCount, 60u);
    EXPECT_EQ(BoundsOf(Region(1)), (Bounds{0, 4, 5, 11}));
    EXPECT_EQ(Region(1).cellCount, 35u);
    EXPECT_EQ(NeighbourIds(Region(0)), std::set<uint32_t>{1});
    EXPECT_EQ(NeighbourIds(Region(1)), std::set<uint32_t>{0});
    EXPECT_EQ(Region(0).group, 0u);
    EXPECT_EQ(Region(1).group, 0u);
    EXPECT_NE(Region(0).color.packed, Region(1).color.packed);

    // The bar's entry holds the leg's touching tiles (its top row, x 0-4), each once.
    const Q_RegionNeighbor& leg = Region(0).neighbors.head->item;
    // Tile (2, 5) touches three bar tiles, x 1 to 3 of row 4, yet must appear once. The cells are
    // expected in the order they are walked, unlike the neighbour entries, which are listed newest
    // first.
    std::vector<std::pair<uint32_t, uint32_t>> tiles;
    for (auto* node = leg.cells.head; node; node = node->next)
        tiles.push_back({node->item.x, node->item.y});
    EXPECT_EQ(tiles, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}));
}

// Tiles (1, 1) and (2, 2) meet only at a corner, which is enough to make their regions neighbours
// in one group. Column 4 is blocked, so the region at x 5-6 touches nothing and has a group to
// itself.
TEST_F(Q_RegionBuilderTest, DiagonalTouchJoinsAndAGapSeparates)
{
    Build({
        "..#####",
        "..#####",
        "##..#..",
        "##..#..",
    });
    ASSERT_EQ(builder.GetRegions().count, 3u);
    // Equal sizes keep the order taken: the scan starts at the highest x.
    EXPECT_EQ(BoundsOf(Region(0)), (Bounds{5, 6, 2, 3}));
    EXPECT_EQ(BoundsOf(Region(1)), (Bounds{2, 3, 2, 3}));
    EXPECT_EQ(BoundsOf(Region(2)), (Bounds{0, 1, 0, 1}));
    EXPECT_EQ(NeighbourIds(Region(1)), std::set<uint32_t>{2});
    EXPECT_EQ(NeighbourIds(Region(2)), std::set<uint32_t>{1});
    EXPECT_TRUE(NeighbourIds(Region(0)).empty());
    EXPECT_EQ(Region(1).group, Region(2).group);
    EXPECT_NE(Region(0).group, Region(1).group);
    // Groups are numbered by their lowest region id.
    EXPECT_EQ(Region(0).group, 0u);
    EXPECT_EQ(Region(1).group, 1u);
}

TEST_F(Q_RegionBuilderTest, NeighboursAreListedMostRecentlyFoundFirst)
{
    // Region 0 (rows 1-3) touches three single tiles above it.
    Build({
        ".#.#.",
        ".....",
        ".....",
        ".....",
    });
    const Q_Region* big = builder.FindRegion(0);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->cellCount, 15u);
    // Its tiles are walked from row 1, x 0 upward: the tile at x 0 is met
    // first, then x 2, then x 4; the list holds them the other way round.
    std::vector<uint32_t> order;
    // Each neighbour is named by its minX rather than its id, so the check does not lean on how
    // the three equally large tiles are numbered.
    for (auto* node = big->neighbors.head; node; node = node->next)
        order.push_back(builder.FindRegion(node->item.id)->minX);
    EXPECT_EQ(order, (std::vector<uint32_t>{4, 2, 0}));
}

// A build without regions still has an id table, filled with 0xffff; only after Clear is the table
// null.
TEST_F(Q_RegionBuilderTest, NoPassableTileGivesNoRegion)
{
    Build({"###", "###"});
    EXPECT_EQ(builder.GetRegions().count, 0u);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(builder.GetRegionIds()[i], 0xffffu);
    EXPECT_EQ(builder.FindRegion(0), nullptr);
}

// The two id checks together prove an exact cover: each tile inside a region's bounds carries that
// region's id, so no two overlap, and a tile has an id exactly when it is passable.
TEST_F(Q_RegionBuilderTest, RegionsCoverEveryPassableTileAsSortedRectangles)
{
    // A fixed scatter of obstacles over a 40 x 30 map.
    std::vector<std::string> rows(30, std::string(40, '.'));
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < 30; ++y)
        for (uint32_t x = 0; x < 40; ++x) {
            // The unsigned product wraps at 32 bits, which gives the same map on every platform.
            // The obstacle choice uses the bits from 16 up because the low bits of such a
            // generator repeat after short periods.
            seed = seed * 1103515245u + 12345u;
            if ((seed >> 16) % 5 == 0)
                rows[y][x] = '#';
        }
    for (uint32_t squareMode : {0u, 1u}) {
        Build(rows, squareMode);
        const uint16_t* ids = builder.GetRegionIds();
        const uint32_t count = builder.GetRegions().count;
        ASSERT_GT(count, 1u);
        // Starts at the largest value so that region 0 passes the descending size check.
        uint32_t previousCells = 0xFFFFFFFFu;
        for (uint32_t id = 0; id < count; ++id) {
            const Q_Region& region = Region(id);
            EXPECT_LE(region.cellCount, previousCells);
            previousCells = region.cellCount;
            EXPECT_EQ(region.cellCount, (region.maxX - region.minX + 1) * (region.maxY - region.minY + 1));
            if (squareMode) {
                EXPECT_LE(region.maxX - region.minX, 9u);
                EXPECT_LE(region.maxY - region.minY, 9u);
            }
            for (uint32_t y = region.minY; y <= region.maxY; ++y)
                for (uint32_t x = region.minX; x <= region.maxX; ++x)
                    EXPECT_EQ(ids[x + y * 40], id);
            for (auto* node = region.neighbors.head; node; node = node->next) {
                const Q_Region& other = Region(node->item.id);
                EXPECT_EQ(NeighbourIds(other).count(id), 1u);
                EXPECT_EQ(other.group, region.group);
                // Black is the colour given when the neighbours hold all the others, so only a
                // region of another colour must differ from its neighbours.
                if (region.color.packed != Palette(0, 0, 0).packed) {
                    EXPECT_NE(other.color.packed, region.color.packed);
                }
            }
        }
        for (uint32_t y = 0; y < 30; ++y)
            for (uint32_t x = 0; x < 40; ++x)
                EXPECT_EQ(ids[x + y * 40] != 0xffff, rows[y][x] == '.') << x << "," << y;
    }
}

// Compares bounds rather than ids, since the sweeps give the order taken while ids are sorted by
// size. The equal counts and the match on each passable tile together show that both made the same
// rectangles.
TEST_F(Q_RegionBuilderTest, TakesTheSameRectanglesAsAFullSweepForEverySearch)
{
    struct Case {
        const char* name;
        uint32_t w, h, obstaclesInTen, seed;
    };
    const Case cases[] = {
        {"open 64 x 48", 64, 48, 0, 1},          {"sparse 70 x 50", 70, 50, 1, 2},
        {"scattered 45 x 61", 45, 61, 3, 3},     {"dense 33 x 29", 33, 29, 6, 4},
        {"one row of 90", 90, 1, 2, 5},          {"one column of 90", 1, 90, 2, 6},
        {"bands 80 x 80", 80, 80, 0, 7},
    };
    for (const Case& c : cases) {
        std::vector<std::string> rows(c.h, std::string(c.w, '.'));
        uint32_t seed = c.seed;
        for (uint32_t y = 0; y < c.h; ++y)
            for (uint32_t x = 0; x < c.w; ++x) {
                seed = seed * 1103515245u + 12345u;
                // Seed 7 also switches on the walls of the bands map, at x 5, 28, 51, 74 and y 3,
                // 20, 37, 54, 71. They leave several equal 22 x 16 blocks, which test ties in
                // score and cuts on both sides.
                if ((seed >> 16) % 10 < c.obstaclesInTen || (c.seed == 7 && (x % 23 == 5 || y % 17 == 3)))
                    rows[y][x] = '#';
            }
        for (uint32_t squareMode : {0u, 1u}) {
            Build(rows, squareMode);
            const std::vector<Bounds> expected = TakeRectanglesByFullSweeps(rows, squareMode != 0);
            ASSERT_EQ(builder.GetRegions().count, expected.size()) << c.name << " square " << squareMode;
            // Numbering sorts the regions by size: compare each tile's region.
            std::vector<Bounds> byTile(size_t{c.w} * c.h, Bounds{0, 0, 0, 0});
            for (const Bounds& b : expected)
                for (uint32_t y = b.y0; y <= b.y1; ++y)
                    for (uint32_t x = b.x0; x <= b.x1; ++x)
                        byTile[x + size_t{y} * c.w] = b;
            const uint16_t* ids = builder.GetRegionIds();
            for (uint32_t y = 0; y < c.h; ++y)
                for (uint32_t x = 0; x < c.w; ++x) {
                    const uint16_t id = ids[x + size_t{y} * c.w];
                    // Blocked tiles are skipped here, as their byTile entry is only the filler and
                    // equals the bounds of a real region at tile (0, 0).
                    if (rows[y][x] != '.') {
                        EXPECT_EQ(id, 0xffff);
                        continue;
                    }
                    ASSERT_NE(id, 0xffff) << c.name << " " << x << "," << y;
                    EXPECT_EQ(BoundsOf(Region(id)), byTile[x + size_t{y} * c.w])
                        << c.name << " square " << squareMode << " tile " << x << "," << y;
                }
        }
    }
}

// Regions carried over from the first build would make the second count 3 instead of 2.
TEST_F(Q_RegionBuilderTest, ABuildStartsOver)
{
    Build({"..", ".."});
    ASSERT_EQ(builder.GetRegions().count, 1u);
    Build({".#", "#."});
    EXPECT_EQ(builder.GetRegions().count, 2u);
    EXPECT_EQ(builder.GetWidth(), 2u);
    builder.Clear();
    EXPECT_EQ(builder.GetRegions().count, 0u);
    EXPECT_EQ(builder.GetRegionIds(), nullptr);
}

TEST_F(Q_RegionBuilderTest, ARegionWhoseNeighboursHoldAllEightColoursIsBlack)
{
    // A 10 x 10 centre with eight bars of 20 tiles reaching out from it, two
    // per side, each bar with eight single tiles along its far end. The bars
    // (nine neighbours each) are coloured first and take the eight colours in
    // turn; the centre (eight neighbours) follows and finds them all taken.
    std::vector<std::string> rows(50, std::string(50, '#'));
    auto open = [&](uint32_t x, uint32_t y) { rows[y][x] = '.'; };
    for (uint32_t y = 20; y < 30; ++y)
        for (uint32_t x = 20; x < 30; ++x)
            open(x, y);
    // Rows 21 and 26 run unbroken through the centre from x 0 to 49, and the same columns from y 0
    // to 49. Taking the centre first, as the best score, is what splits each line into two
    // separate bars.
    for (uint32_t line : {21u, 26u}) {
        for (uint32_t i = 0; i < 20; ++i) {
            open(i, line);      // left
            open(30 + i, line); // right
            open(line, i);      // top
            open(line, 30 + i); // bottom
        }
        // Steps of two keep the single tiles from touching each other, so each has its bar as its
        // only neighbour and a bar counts eight of them plus the centre.
        for (uint32_t i : {0u, 2u, 4u, 6u}) {
            for (uint32_t side : {line - 1, line + 1}) {
                open(i, side);
                open(49 - i, side);
                open(side, i);
                open(side, 49 - i);
            }
        }
    }
    Build(rows);
    ASSERT_EQ(builder.GetRegions().count, 1u + 8u + 64u);
    const Q_Region& centre = Region(0);
    ASSERT_EQ(BoundsOf(centre), (Bounds{20, 29, 20, 29}));
    ASSERT_EQ(centre.neighbors.count, 8u);
    std::set<uint32_t> colours;
    for (auto* node = centre.neighbors.head; node; node = node->next)
        colours.insert(Region(node->item.id).color.packed);
    EXPECT_EQ(colours.size(), 8u);
    EXPECT_EQ(centre.color.packed, Palette(0.0f, 0.0f, 0.0f).packed);
    // Fixes the packed number itself, as the line above passes both sides through Q_Color: alpha
    // 0.5 * 255 = 127.5 is cut to 127, or 0x7F, above three zero colour bytes.
    EXPECT_EQ(centre.color.packed, 0x7F000000u);
}
