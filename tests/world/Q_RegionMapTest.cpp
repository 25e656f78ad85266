/*
 * Checks that a region map keeps its sectors, links, groups and tile grid, comes back unchanged
 * from storage, and copes with damaged or altered data. Most tests begin with the fixture's Build,
 * a single chain: rows of text become a terrain and a path grid, the builder partitions them into
 * regions, and the map takes over the result. The fixture holds on to each stage, so a test can
 * compare the map with its builder, change map or grid in place, or pass the map through the
 * record file. A later Build replaces the stages of the one before.
 */
#include "Q_RegionMap.h"

#include "AllocationWatch.h"
#include "Mutations.h"
#include "PathingFixtures.h"
#include "Q_RegionBuilder.h"
#include "RecordFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// A map built from the rows' passable tiles ('.'), row 0 first.
class Q_RegionMapTest : public ::testing::Test {
  public:
    void Build(const std::vector<std::string>& rows)
    {
        // The width comes from rows[0] alone, so there must be at least one row. A tile is 2 world
        // units wide, which the coordinates in the tests rely on: ten tiles span 0 to 20.
        terrain = std::make_unique<BareTerrain>(static_cast<uint32_t>(rows[0].size()),
                                                static_cast<uint32_t>(rows.size()), 2.0f);
        DrawGrid(grid, rows);
        builder.Build(terrain->terrain, grid);
        map.BuildFromRegions(builder);
    }

    // Neighbour lists a spoiled sector is given in place of its own.
    std::vector<Q_SectorNeighbor> spareNeighbors;
    // Both lists are members because the sector still points into them when Describes runs after
    // the spoiling step. Declared before the map, they are also destroyed after it.
    std::vector<Q_SectorPortal> sparePortals;

    // The first region with a neighbour.
    Q_Sector& Touching()
    {
        // Both lists are required because the spoils write to neighbors[0] and portals[0]. If no
        // sector qualifies, the failure is recorded and sector 0 returned, so the map must hold at
        // least one sector.
        for (uint32_t i = 0; i < map.m_nSectorCount; ++i)
            if (map.m_pSectors[i].neighborCount && map.m_pSectors[i].portals)
                return map.m_pSectors[i];
        ADD_FAILURE() << "no region with a neighbour";
        return map.m_pSectors[0];
    }

    // Two groups: a ring of regions around a pillar, and a pocket apart.
    void BuildTwoGroups()
    {
        // Columns 3 and 4 are blocked in rows 1 and 2, so the left and right parts meet only
        // through row 3. The blocked row 4 cuts off tiles (1, 5) and (2, 5), the pocket.
        Build({
            "##########",
            "#..##....#",
            "#..##....#",
            "#........#",
            "##########",
            "#..#######",
            "##########",
        });
    }

    std::unique_ptr<BareTerrain> terrain;
    Q_PathGrid grid;
    Q_RegionBuilder builder;
    Q_RegionMap map;
    RecordFile file;
};

float Centre(uint32_t tile)
{
    // Tile 5 covers 10 to 12, so its centre is 11.
    return 2.0f * static_cast<float>(tile) + 1.0f;
}

// The stored map: its three sizes, then whatever the parts write.
std::vector<uint8_t> Header(uint32_t width, uint32_t height, uint32_t count)
{
    // Twelve bytes, so the first sector record, if there is one, starts at offset 12.
    return ByteWriter().U32(width).U32(height).U32(count).bytes;
}

} // namespace

TEST(Q_RegionMap, StartsEmptyAndAnswersNoRegion)
{
    Q_RegionMap map;
    EXPECT_EQ(map.GetWidth(), 0u);
    EXPECT_EQ(map.GetHeight(), 0u);
    EXPECT_EQ(map.GetSectorCount(), 0u);
    EXPECT_EQ(map.GetRegionAt(1.0f, 1.0f), 0xffffu);
    EXPECT_EQ(map.GetRegionGroup(0), 0xffffu);
    EXPECT_EQ(map.GetSector(0), nullptr);
}

TEST_F(Q_RegionMapTest, HoldsOneSectorPerRegionAtTheIndexOfItsId)
{
    BuildTwoGroups();
    ASSERT_GT(builder.GetRegions().count, 2u);
    EXPECT_EQ(map.GetWidth(), 10u);
    EXPECT_EQ(map.GetHeight(), 7u);
    ASSERT_EQ(map.GetSectorCount(), builder.GetRegions().count);
    // Each sector is looked up by the region's id and not by its place in the list, which is what
    // proves that index and id agree.
    for (auto* node = builder.GetRegions().head; node; node = node->next) {
        const Q_Region& region = *node->item;
        const Q_Sector* sector = map.GetSector(region.id);
        ASSERT_NE(sector, nullptr);
        EXPECT_EQ(sector->id, region.id);
        EXPECT_EQ(sector->group, region.group);
        EXPECT_EQ(map.GetRegionGroup(region.id), region.group);
        EXPECT_EQ(sector->cellCount, region.cellCount);
        EXPECT_EQ(sector->minX, region.minX);
        EXPECT_EQ(sector->maxY, region.maxY);
        EXPECT_EQ(sector->color.packed, region.color.packed);
        EXPECT_EQ(sector->centroid.z, region.centroid.z);
        ASSERT_EQ(sector->neighborCount, region.neighbors.count);
        uint32_t k = 0;
        for (auto* entry = region.neighbors.head; entry; entry = entry->next, ++k) {
            const Q_SectorNeighbor& neighbor = sector->neighbors[k];
            EXPECT_EQ(neighbor.id, entry->item.id);
            EXPECT_EQ(neighbor.cellCount, entry->item.cells.count);
            // A border tile is stored as one index, y * width + x, while the region's list keeps x
            // and y apart: tile (3, 3) becomes 33 on this map 10 tiles wide.
            EXPECT_EQ(neighbor.cells[0],
                      entry->item.cells.head->item.y * 10 + entry->item.cells.head->item.x);
            // The distance between the two centroids, the same both ways.
            const Q_Sector* other = map.GetSector(neighbor.id);
            ASSERT_NE(other, nullptr);
            EXPECT_EQ(neighbor.distance, sector->centroid.Distance(other->centroid));
            EXPECT_GT(neighbor.distance, 0.0f);
            // The two lists run in parallel: entry k of each belongs to the same neighbour.
            EXPECT_EQ(sector->portals[k].id, neighbor.id);
        }
    }
    // The pocket is a group of its own.
    const uint32_t pocket = map.GetRegionAt(Centre(1), Centre(5));
    const uint32_t ring = map.GetRegionAt(Centre(1), Centre(1));
    ASSERT_LT(pocket, map.GetSectorCount());
    EXPECT_NE(map.GetRegionGroup(pocket), map.GetRegionGroup(ring));
    // The count itself is the first index past the end, and the largest 32-bit value must be
    // turned away by the same bounds check.
    EXPECT_EQ(map.GetRegionGroup(map.GetSectorCount()), 0xffffu);
    EXPECT_EQ(map.GetRegionGroup(0xFFFFFFFFu), 0xffffu);
    EXPECT_EQ(map.GetSector(map.GetSectorCount()), nullptr);
}

TEST_F(Q_RegionMapTest, AnswersTheBuildersRegionIdForEveryTile)
{
    BuildTwoGroups();
    const uint16_t* ids = builder.GetRegionIds();
    for (uint32_t y = 0; y < 7; ++y)
        for (uint32_t x = 0; x < 10; ++x) {
            EXPECT_EQ(map.GetRegionAt(Centre(x), Centre(y)), ids[y * 10 + x]) << x << "," << y;
            // A tile owns its lower corner: (4, 2) belongs to tile (2, 1), not to the tile before
            // it.
            EXPECT_EQ(map.GetRegionAt(2.0f * x, 2.0f * y), ids[y * 10 + x]) << x << "," << y;
        }
    // Outside the map there is no region.
    EXPECT_EQ(map.GetRegionAt(20.0f, 3.0f), 0xffffu);
    // Seven tiles end at exactly 14, as ten end at 20 above, so the far edge already counts as
    // outside.
    EXPECT_EQ(map.GetRegionAt(3.0f, 14.0f), 0xffffu);
    EXPECT_EQ(map.GetRegionAt(-5.0f, 3.0f), 0xffffu);
}

TEST_F(Q_RegionMapTest, AMapWithoutRegionsHasNoSectorsAndRowsOfNoRegion)
{
    Build({"####", "####", "####"});
    EXPECT_EQ(map.GetSectorCount(), 0u);
    EXPECT_EQ(map.m_pSectors, nullptr);
    EXPECT_EQ(map.GetRegionGroup(0), 0xffffu);
    EXPECT_EQ(map.GetRegionAt(1.0f, 1.0f), 0xffffu);
    ASSERT_EQ(map.GetGrid().GetRows(), 3u);
    for (uint32_t row = 0; row < 3; ++row) {
        ASSERT_EQ(map.GetGrid().GetRowBytes(row), 3u);
        const uint8_t* run = map.GetGrid().GetRow(row);
        // The whole row is one run of three bytes: the id 0xffff in two, then 3, one less than the
        // four tiles it covers.
        EXPECT_EQ(std::vector<uint8_t>(run, run + 3), (std::vector<uint8_t>{0xff, 0xff, 3}));
    }
    // Stored: the sizes, no sector, the grid.
    ASSERT_EQ(file.Save([&](Q_File& f) { return map.Write(f); }), 1);
    ByteWriter expected;
    // After the header comes the grid: its width 4, its 3 rows, the byte length of each row, and
    // last the runs. That makes 12 + 20 + 9 = 41 bytes.
    expected.Append(Header(4, 3, 0)).U32(4).U32(3).U32(3).U32(3).U32(3);
    for (int row = 0; row < 3; ++row)
        expected.U16(0xffff).U8(3);
    EXPECT_EQ(file.Bytes(), expected.bytes);
    Q_RegionMap loaded;
    ASSERT_EQ(file.Load([&](Q_File& f) { return loaded.Read(f); }), 1);
    EXPECT_EQ(loaded.GetSectorCount(), 0u);
    EXPECT_EQ(loaded.GetRegionAt(1.0f, 1.0f), 0xffffu);
}

TEST_F(Q_RegionMapTest, StoresItsSizesSectorsInIndexOrderAndGridAndReadsThemBack)
{
    BuildTwoGroups();
    ASSERT_EQ(file.Save([&](Q_File& f) { return map.Write(f); }), 1);
    // Copied out because the next Save replaces the bytes in the file.
    const std::vector<uint8_t> stored = file.Bytes();

    // The same bytes as the parts written one after another.
    ASSERT_EQ(file.Save([&](Q_File& f) {
        int ok = 1;
        // Once a write has failed, the && skips the remaining ones and the lambda reports 0.
        for (uint32_t i = 0; i < map.GetSectorCount(); ++i)
            ok = ok && map.GetSector(i)->Write(f);
        return ok && map.GetGrid().Write(f);
    }),
              1);
    EXPECT_EQ(stored, ByteWriter().Append(Header(10, 7, map.GetSectorCount())).Append(file.Bytes()).bytes);

    // The file holds only the separately written parts at this point, so the whole map has to be
    // put back before loading.
    file.SetBytes(stored);
    Q_RegionMap loaded, fromMemory;
    ASSERT_EQ(file.LoadInMemory([&](Q_File& f) { return fromMemory.Read(f); }), 1);
    ASSERT_EQ(file.Load([&](Q_File& f) { return loaded.Read(f); }), 1);
    EXPECT_EQ(loaded.GetWidth(), 10u);
    EXPECT_EQ(loaded.GetHeight(), 7u);
    ASSERT_EQ(loaded.GetSectorCount(), map.GetSectorCount());
    for (uint32_t i = 0; i < map.GetSectorCount(); ++i) {
        EXPECT_EQ(loaded.GetRegionGroup(i), map.GetRegionGroup(i));
        EXPECT_EQ(loaded.GetSector(i)->neighborCount, map.GetSector(i)->neighborCount);
    }
    for (uint32_t y = 0; y < 7; ++y)
        for (uint32_t x = 0; x < 10; ++x)
            EXPECT_EQ(loaded.GetRegionAt(Centre(x), Centre(y)), map.GetRegionAt(Centre(x), Centre(y)));
    // Written again, byte for byte the same, whether read from the disk or
    // from memory.
    ASSERT_EQ(file.Save([&](Q_File& f) { return loaded.Write(f); }), 1);
    // Comparing the bytes also covers what the loops above leave out, such as distances, border
    // tiles and portals.
    EXPECT_EQ(file.Bytes(), stored);
    ASSERT_EQ(file.Save([&](Q_File& f) { return fromMemory.Write(f); }), 1);
    EXPECT_EQ(file.Bytes(), stored);
}

TEST_F(Q_RegionMapTest, ReadsOnlyWidthsAndHeightsFrom1To256)
{
    struct Case {
        uint32_t width, height;
        int expected;
    };
    // The limits are tested on both sides and in both directions. At 256 by 256 the last tile
    // index is 65535, which just fits the 16 bits a border tile is stored in.
    const Case cases[] = {
        {1, 1, 1}, {256, 256, 1}, {256, 1, 1}, {0, 5, 0},
        {5, 0, 0}, {257, 5, 0},   {5, 257, 0}, {0xFFFFFFFFu, 5, 0},
    };
    for (const Case& c : cases) {
        // The record has no sectors and a grid that repeats the width and has no rows, so only the
        // sizes can decide between success and failure.
        file.SetBytes(ByteWriter().Append(Header(c.width, c.height, 0)).U32(c.width).U32(0).bytes);
        Q_RegionMap loaded;
        EXPECT_EQ(file.Load([&](Q_File& f) { return loaded.Read(f); }), c.expected)
            << c.width << " x " << c.height;
        EXPECT_EQ(loaded.GetRegionAt(1.0f, 1.0f), 0xffffu);
    }
}

TEST_F(Q_RegionMapTest, ReadingReplacesWhatTheMapHeld)
{
    BuildTwoGroups();
    // A 3 by 2 map without sectors or grid rows, so anything left over from the 10 by 7 map would
    // show in the counts.
    file.SetBytes(ByteWriter().Append(Header(3, 2, 0)).U32(3).U32(0).bytes);
    ASSERT_EQ(file.Load([&](Q_File& f) { return map.Read(f); }), 1);
    EXPECT_EQ(map.GetWidth(), 3u);
    EXPECT_EQ(map.GetSectorCount(), 0u);
    EXPECT_EQ(map.GetGrid().GetRows(), 0u);
}

TEST_F(Q_RegionMapTest, EveryDamagedCopyReadsOrFailsWithoutLargeRequests)
{
    Build({
        "#######",
        "#..#..#",
        "#.....#",
        "#######",
    });
    ASSERT_EQ(file.Save([&](Q_File& f) { return map.Write(f); }), 1);
    const std::vector<uint8_t> good = file.Bytes();

    mutation::MutationPlan plan;
    plan.seed = 1432;
    // Byte offsets of the width, the height and the sector count, then of the first sector's
    // marker and its neighbour count. The latter follows marker, id and group: 12 + 12 = 24.
    plan.fields = {0, 4, 8, 12, 24};
    for (const mutation::Mutant& mutant : mutation::Mutants(good, plan))
        for (const bool inMemory : {false, true}) {
            file.SetBytes(mutant.bytes);
            Q_RegionMap loaded;
            int ok = -1;
            const AllocationStats stats =
                Measure([&] { ok = file.Load(inMemory, [&](Q_File& f) { return loaded.Read(f); }); });
            // The limit grows with the input, so a damaged count cannot be turned into a request
            // of its own size: a file of 400 bytes allows at most 1056 bytes at once.
            EXPECT_LE(stats.largest, 2 * mutant.bytes.size() + 256) << mutant.what;
            if (ok == 1) {
                EXPECT_GE(loaded.GetWidth(), 1u) << mutant.what;
                EXPECT_LE(loaded.GetWidth(), 256u) << mutant.what;
            }
            // Whole or failed, the map answers every question safely.
            const uint32_t count = loaded.GetSectorCount();
            for (uint32_t i : {0u, 1u, count, 0xFFFFFFFFu})
                loaded.GetRegionGroup(i);
            // The undamaged map measures 14 by 8 units, so 13 and 7 fall in its last column and
            // row. At 600 even the largest map, 256 tiles or 512 units, is left behind.
            for (float x : {-1.0f, 1.0f, 7.0f, 13.0f, 600.0f})
                for (float y : {-1.0f, 1.0f, 5.0f, 7.0f, 600.0f})
                    loaded.GetRegionAt(x, y);
        }
}

TEST_F(Q_RegionMapTest, DescribesTheGridItWasBuiltFromAndNoGridItDoesNotPartition)
{
    struct Layout {
        const char* name;
        std::vector<std::string> rows;
    };
    // In the third layout tiles (2, 2) and (3, 3) touch only diagonally, and the last layout
    // yields no region at all.
    const Layout layouts[] = {
        {"one open field", {"#######", "#.....#", "#.....#", "#######"}},
        {"two groups",
         {"##########", "#..##....#", "#..##....#", "#........#", "##########", "#..#######", "##########"}},
        {"pieces joined only at a corner", {"######", "#..###", "#..###", "###..#", "###..#", "######"}},
        {"no passable tile", {"####", "####"}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        Build(layout.rows);
        EXPECT_TRUE(map.Describes(grid));
    }

    struct Spoil {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing and are handed
        // the fixture. They reach its members through a reference to the base fixture, which
        // protected members would not allow.
        void (*spoil)(Q_RegionMapTest&);
    };
    const Spoil spoils[] = {
        {"a grid of another size",
         [](Q_RegionMapTest& t) {
             // Only the grid is replaced; the map still stands for 10 by 7 tiles.
             DrawGrid(t.grid, {"###", "#.#", "###"});
         }},
        {"a blocked tile that was passable", [](Q_RegionMapTest& t) { t.grid.Block(1, 1); }},
        {"both groups made one",
         [](Q_RegionMapTest& t) {
             for (uint32_t i = 0; i < t.map.m_nSectorCount; ++i)
                 t.map.m_pSectors[i].group = 0;
         }},
        {"a region in a group of its own",
         [](Q_RegionMapTest& t) {
             // One of the regions of a group of several.
             for (uint32_t i = 1; i < t.map.m_nSectorCount; ++i)
                 if (t.map.m_pSectors[i].group == t.map.m_pSectors[0].group) {
                     // The region keeps its tiles and neighbours, so it is now linked to regions
                     // of a different group. Without the return, the rest of the group would
                     // follow it into 40.
                     t.map.m_pSectors[i].group = 40;
                     return;
                 }
         }},
        {"a region's bounds that it does not fill", [](Q_RegionMapTest& t) { ++t.map.m_pSectors[0].maxY; }},
        {"a tile of a region outside its bounds", [](Q_RegionMapTest& t) { --t.map.m_pSectors[0].maxX; }},
        {"the groups numbered from the last region",
         [](Q_RegionMapTest& t) {
             // Flipping the lowest bit swaps 0 and 1. Regions that shared a group still share one,
             // so only the numbering is wrong.
             for (uint32_t i = 0; i < t.map.m_nSectorCount; ++i)
                 t.map.m_pSectors[i].group ^= 1;
         }},
        {"a region holding another's id", [](Q_RegionMapTest& t) { t.map.m_pSectors[0].id = 1; }},
        {"a tile count that is not the region's",
         [](Q_RegionMapTest& t) { ++t.map.m_pSectors[0].cellCount; }},
        {"a centre off the region's", [](Q_RegionMapTest& t) { t.map.m_pSectors[0].centroid.y += 0.5f; }},
        {"a centre at an infinite height",
         [](Q_RegionMapTest& t) { t.map.m_pSectors[0].centroid.z = std::numeric_limits<float>::infinity(); }},
        {"a colour that is no number",
         [](Q_RegionMapTest& t) { t.map.m_pSectors[0].color.g = std::nanf(""); }},
        {"a neighbour past the last region",
         [](Q_RegionMapTest& t) { t.Touching().neighbors[0].id = t.map.m_nSectorCount; }},
        {"a region its own neighbour",
         [](Q_RegionMapTest& t) {
             Q_Sector& s = t.Touching();
             s.neighbors[0].id = s.id;
         }},
        {"a neighbour that does not name the region back",
         [](Q_RegionMapTest& t) { --t.Touching().neighborCount; }},
        {"a neighbour that does not touch the region",
         [](Q_RegionMapTest& t) {
             // Another group's region.
             Q_Sector& s = t.Touching();
             // The id names a region that exists, so a range check alone would not refuse it.
             for (uint32_t i = 0; i < t.map.m_nSectorCount; ++i)
                 if (t.map.m_pSectors[i].group != s.group)
                     s.neighbors[0].id = i;
         }},
        {"a distance that is not the centres'",
         [](Q_RegionMapTest& t) { t.Touching().neighbors[0].distance *= 2.0f; }},
        {"a border tile of the region itself",
         [](Q_RegionMapTest& t) {
             Q_Sector& s = t.Touching();
             // Border tiles lie on the neighbour's side of the line; this index is the lowest
             // corner of the region's own bounds.
             s.neighbors[0].cells[0] = uint16_t(s.minX + s.minY * t.map.m_nWidth);
         }},
        {"a neighbour listed twice",
         [](Q_RegionMapTest& t) {
             // Every touching region listed, and the first once more.
             Q_Sector& s = t.Touching();
             // The longer lists are built in the fixture's vectors and the sector is pointed at
             // them. Both grow by one entry, so they stay parallel and the repeated neighbour is
             // the only thing wrong.
             t.spareNeighbors.assign(s.neighbors, s.neighbors + s.neighborCount);
             t.spareNeighbors.push_back(s.neighbors[0]);
             t.sparePortals.assign(s.portals, s.portals + s.neighborCount);
             t.sparePortals.push_back(s.portals[0]);
             s.neighbors = t.spareNeighbors.data();
             s.portals = t.sparePortals.data();
             ++s.neighborCount;
         }},
        {"a portal moved", [](Q_RegionMapTest& t) { t.Touching().portals[0].by += 2.0f; }},
        {"a portal to another region", [](Q_RegionMapTest& t) { ++t.Touching().portals[0].id; }},
    };
    for (const Spoil& s : spoils) {
        SCOPED_TRACE(s.name);
        // A spoil may have changed the grid or the map, so each round starts from a new build.
        // Checking Describes before the spoil shows that the refusal afterwards comes from that
        // one change.
        BuildTwoGroups();
        ASSERT_TRUE(map.Describes(grid));
        s.spoil(*this);
        EXPECT_FALSE(map.Describes(grid));
    }
}
