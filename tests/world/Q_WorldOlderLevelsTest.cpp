/*
 * Builds level files of versions 0.49 to 0.66 in memory, writes them to a temporary folder, loads
 * them through Q_World and compares the result with the byte patterns the writer used. A test
 * picks a version, turns the level into bytes, opens it with the host's four pathing categories
 * set, and then checks which blocks that version filled and which fields kept the host's or
 * default values. Record contents are generated from array number, count and stored size, so the
 * helpers can rebuild the expected bytes without keeping the file. Other tests save a loaded level
 * and open it again, or feed in damaged bytes and watch the result code, the largest allocation
 * and the file handle.
 */
#include "Q_World.h"

#include "AllocationWatch.h"
#include "LevelFolder.h"
#include "Mutations.h"
#include "OldLevelWriter.h"
#include "PathingFixtures.h"
#include "Q_PathGrid.h"
#include "Q_RegionBuilder.h"
#include "Q_RegionMap.h"
#include "Q_Terrain.h"
#include "TerrainFixture.h"
#include "TerrainSectionBuilder.h"
#include "Q_LevelVersion.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace oldlevel;

namespace {

// Walkers (no mask), horses (never found by name), floaters and the AI.
void SetHostCategories(Q_World& world)
{
    // The limits differ per entry so that a check can tell whose values a category holds: slopes
    // 10, 20, 30, 40 and depths 0, 0.5, 1, 1.5 for entries 0 to 3. None of them equals a pair
    // stored in the old tables, so a host value still in place proves that the file did not touch
    // the entry.
    Q_PathingCategoryDesc descs[4];
    for (int i = 0; i < 4; ++i) {
        descs[i].categoryName = kCategoryNames[i];
        descs[i].type = i;
        descs[i].maxSlope = 10.0f * static_cast<float>(i + 1);
        descs[i].maxDepth = 0.5f * static_cast<float>(i);
    }
    world.SetPathingCategories(descs, 4);
}

int OpenLevel(Q_World& world, const Q_String& path)
{
    // Several tests load one world repeatedly. Clearing it and giving the categories again before
    // each load puts the limits back to the host's, so values taken from the previous level cannot
    // satisfy the next check. The fog-of-war colour is set by tests before this call and has to
    // survive it.
    world.Clear();
    SetHostCategories(world);
    return world.Load(path);
}

// A level of the version whose old pathing block holds one entry per entry
// of that version's table.
OldLevel LevelOf(float version)
{
    OldLevel level;
    level.version = version;
    // Before 0.58 the table had four entries, from 0.58 on five, so the default lists are cut to
    // their first four. Pair i holds slope 61 + i and depth 1 + i: the last pair is 64 and 4 in a
    // 0.57 level, but 65 and 5 in a 0.58 level.
    if (version < 0.58f) {
        level.limits.resize(4);
        level.masks.resize(4);
    }
    return level;
}

// A level of the version with a flat terrain of that many vertex columns and
// rows.
OldLevel LevelWithTerrain(float version, uint32_t columns, uint32_t rows)
{
    OldLevel level = LevelOf(version);
    TerrainSectionLayout section;
    // The section is laid out by its own version field, which has to match the level's, since the
    // loader reads the section with the version of the file.
    section.version = version;
    section.columns = columns;
    section.rows = rows;
    level.terrain = TerrainSectionBytes(section);
    return level;
}

// A region map of three regions, serialised.
std::vector<uint8_t> SmallRegionMap()
{
    BareTerrain ground(6, 4, 1.0f);
    Q_PathGrid grid;
    grid.Create(ground.terrain, 90.0f, 10.0f, nullptr);
    // The picture has to match the ground's 6 by 4 size. The result only serves as valid region
    // map bytes to put into an old pathing block.
    DrawGrid(grid, {"######", "#..#.#", "#....#", "######"});
    Q_RegionBuilder builder;
    builder.Build(ground.terrain, grid);
    Q_RegionMap map;
    map.BuildFromRegions(builder);
    return Serialized(map);
}

// Where the terrain present flag lies in the file of the level.
size_t TerrainFlagAt(const OldLevel& level)
{
    // The offset counts from the start of the file, whose first 4 bytes are the version. Below
    // 0.57 the flag is therefore at 12, and below 0.65 at 4.
    if (level.version < 0.57f)
        return 4 + 8; // the ambient value and colour
    if (level.version < 0.65f)
        return 4;
    // The two strings vary in length, so their serialised sizes are measured. The last term is the
    // old mini-map, 128 x 128 pixels of 4 bytes, which is 65536.
    return 4 + Serialized(Q_String(level.name.c_str())).size() +
           Serialized(Q_String(level.description.c_str())).size() + 24 + 2 + 65536;
}

// The records hold the stored bytes as far as both sizes reach.
template <typename T>
void ExpectRecords(const T* records, uint32_t count, uint32_t array, const OldLevel& level)
{
    // A failed ASSERT leaves only this helper, not the calling test. It keeps the loop below from
    // reading through a null pointer or past a wrong count, while the caller goes on to its next
    // array.
    ASSERT_EQ(count, level.count) << array;
    ASSERT_NE(records, nullptr) << array;
    const uint32_t stored = StoredSize(array, level.version);
    const std::vector<uint8_t> bytes = Pattern(stored, count, array);
    // Stored and in-memory records can differ in size either way, and only the shared front part
    // is compared. A 28-byte spawn point is compared over 28 bytes, and the tests check its later
    // fields on their own. A 64-byte object is compared only as far as the shorter record in
    // memory reaches.
    const size_t kept = std::min<size_t>(stored, sizeof(T));
    // The two sides have different strides: record i starts at i * stored in the pattern, but at i
    // * sizeof(T) in memory.
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_EQ(std::memcmp(&records[i], bytes.data() + static_cast<size_t>(i) * stored, kept), 0)
            << "array " << array << " record " << i;
}

// Checks the twelve arrays that the tested versions have in common, from 0.49 on. Blocks added by
// later versions are checked by the tests that know when they appear.
void ExpectFirstGroup(const Q_World& w, const OldLevel& level)
{
    ExpectRecords(w.m_pPlayers, w.m_nPlayerCount, kPlayers, level);
    ExpectRecords(w.m_pUnits, w.m_nUnitCount, kUnits, level);
    ExpectRecords(w.m_pBuildings, w.m_nBuildingCount, kBuildings, level);
    ExpectRecords(w.m_pObjects, w.m_nObjectCount, kObjects, level);
    ExpectRecords(w.m_pStaticObjects, w.m_nStaticObjectCount, kStaticObjects, level);
    ExpectRecords(w.m_pEffects, w.m_nEffectCount, kEffects, level);
    ExpectRecords(w.m_pSounds, w.m_nSoundCount, kSounds, level);
    ExpectRecords(w.m_pTrees, w.m_nTreeCount, kTrees, level);
    ExpectRecords(w.m_pRicePlants, w.m_nRicePlantCount, kRicePlants, level);
    ExpectRecords(w.m_pWaypoints, w.m_nWaypointCount, kWaypoints, level);
    ExpectRecords(w.m_pDefensivePoints, w.m_nDefensivePointCount, kDefensivePoints, level);
    ExpectRecords(w.m_pSpawnPoints, w.m_nSpawnPointCount, kSpawnPoints, level);
}

// The limits and mask bit the host gave, or those of the old table's pair.
void ExpectCategory(const Q_World& w, int32_t entry, float slope, float depth)
{
    EXPECT_EQ(w.GetPathingCategory(entry)->maxSlope, slope) << entry;
    EXPECT_EQ(w.GetPathingCategory(entry)->maxDepth, depth) << entry;
}

} // namespace

// Covers the shortest layout. What the file holds must arrive, and what it lacks must be null, a
// default or the value the host had set.
TEST(Q_WorldOlderLevels, Version049EndsAfterTheSpawnPointsAndLeavesTheRestAlone)
{
    LevelFolder folder;
    const OldLevel level = LevelOf(0.49f);
    folder.SetBytes("fields.vmp", Bytes(level));
    Q_World world;
    // A value unlike a default, set before loading, shows at the end that neither Clear nor Load
    // writes the colour for a version that does not store it.
    world.m_fogOfWarColor = 0x11223344u;
    ASSERT_EQ(OpenLevel(world, folder.Path("fields.vmp")), 1);
    // The version is read through a free function, not from the world, so it tells of the level
    // loaded last.
    EXPECT_EQ(Q_GetLevelVersion(), 0.49f);

    EXPECT_EQ(world.m_lakeColorStart.packed, 0x80112233u);
    EXPECT_EQ(world.m_lakeColorEnd.packed, 0xFF445566u);
    EXPECT_EQ(world.m_nColorRangeStart, 3u);
    EXPECT_EQ(world.m_nColorRangeEnd, 9u);
    EXPECT_EQ(world.m_nMaxLakeDepth, 40u);
    ExpectFirstGroup(world, level);

    // 28-byte spawn points get the defaults of the fields they lacked.
    for (uint32_t i = 0; i < world.m_nSpawnPointCount; ++i) {
        EXPECT_EQ(world.m_pSpawnPoints[i].spawnCount, 5u);
        EXPECT_EQ(world.m_pSpawnPoints[i].objectTypeId, 0xFFFFFFFFu);
        EXPECT_EQ(world.m_pSpawnPoints[i].objectTypeName, kNoName);
    }

    // Without a terrain no lights are made; the rest keeps the host's values.
    EXPECT_EQ(world.m_pLights, nullptr);
    EXPECT_EQ(world.m_pStartPoints, nullptr);
    EXPECT_EQ(world.m_pWaterBodySummary, nullptr);
    EXPECT_EQ(world.m_pForestAlerts, nullptr);
    EXPECT_EQ(world.m_pCameraPoints, nullptr);
    EXPECT_EQ(world.m_pRegionHeights, nullptr);
    EXPECT_EQ(world.m_name.Compare(Q_String("")), 0);
    // With no header in the file the name stays empty and the game types take their default. The
    // map key then comes from the file name without its extension, so fields.vmp gives "fields".
    EXPECT_EQ(world.m_nGameTypes, Q_World::kDefaultGameTypes);
    EXPECT_EQ(world.m_mapKey.Compare(Q_String("fields")), 0);
    EXPECT_EQ(world.m_fogOfWarColor.packed, 0x11223344u);
    ExpectCategory(world, 0, 10.0f, 0.0f);
    EXPECT_FALSE(world.m_File.IsOpen());
}

// Levels with a terrain: its section makes the terrain on the headless
// rasterizer.
class Q_WorldOlderLevelsWithTerrain : public TerrainFixture {};

// Runs versions on both sides of 0.57, where levels began to store their lights. Older levels must
// get four lights made from the ambient pair and the terrain, newer ones must get the stored
// records.
TEST_F(Q_WorldOlderLevelsWithTerrain, TheTerrainSectionIsReadWithTheFilesVersion)
{
    LevelFolder folder;
    for (float version : {0.49f, 0.56f, 0.57f, 0.58f, 0.61f, 0.64f, 0.66f}) {
        SCOPED_TRACE(version);
        OldLevel level = LevelOf(version);
        TerrainSectionLayout section;
        section.version = version;
        section.columns = 4;
        level.terrain = TerrainSectionBytes(section);
        folder.SetBytes("terrain.vmp", Bytes(level));
        // A new world per version keeps the terrain and lights of the previous pass out of the
        // checks.
        Q_World world;
        ASSERT_EQ(OpenLevel(world, folder.Path("terrain.vmp")), 1);
        ASSERT_NE(world.m_pTerrain, nullptr);
        EXPECT_EQ(world.m_pTerrain->m_nVertexColumns, 4u);
        EXPECT_EQ(world.m_nMaxLakeDepth, 40u);
        ExpectFirstGroup(world, level);
        if (version >= 0.57f) {
            ExpectRecords(world.m_pLights, world.m_nLightCount, kLights, level);
            continue;
        }
        // The ambient light of the file and three from the terrain's lights.
        ASSERT_EQ(world.m_nLightCount, 4u);
        // Light 0 carries the file's ambient colour, with the ambient value in its range field.
        // The terrain's lights do not follow in their own order: its light 2 becomes light 1 and
        // its light 0 becomes light 2.
        EXPECT_EQ(world.m_pLights[0].type, 4u);
        EXPECT_EQ(world.m_pLights[0].ambient, level.ambientColor);
        EXPECT_EQ(world.m_pLights[0].range, level.ambientValue);
        EXPECT_EQ(world.m_pLights[1].diffuse, world.m_pTerrain->m_lights[2].color.packed);
        EXPECT_EQ(world.m_pLights[2].diffuse, world.m_pTerrain->m_lights[0].color.packed);
        EXPECT_EQ(world.m_pLights[3].type, 3u);
    }

    // A damaged section fails the load and leaves no terrain.
    OldLevel level = LevelOf(0.58f);
    TerrainSectionLayout section;
    section.version = 0.58f;
    level.terrain = TerrainSectionBytes(section);
    // XOR with a nonzero value is certain to change the byte, and the file keeps its length. The
    // load must therefore fail on the damaged content and not on a short read.
    level.terrain[level.terrain.size() - 3] ^= 0x5A; // inside the packed vertices
    folder.SetBytes("terrain.vmp", Bytes(level));
    Q_World world;
    EXPECT_EQ(OpenLevel(world, folder.Path("terrain.vmp")), 0);
    EXPECT_EQ(world.m_pTerrain, nullptr);
}

// An empty mask has to mean "no restriction" and not "nothing passable". This is checked after
// building, after saving and loading, and after a rebuild from the saved level.
TEST_F(Q_WorldOlderLevelsWithTerrain, OldLevelsWithoutAWalkerOrAIMaskArePassableAndStaySoWhenSaved)
{
    // 0.53 applies no masks, 0.56's old table has no AI entry and 0.58 does
    // not take the AI's: entry 3's mask stays empty, and entries 0 and 1
    // use it.
    LevelFolder folder;
    for (float version : {0.53f, 0.56f, 0.58f}) {
        SCOPED_TRACE(version);
        // Seven vertices a side make 6 x 6 tiles, and without the border ring 4 x 4 = 16 of them
        // are left, the count expected below.
        folder.SetBytes("old.vmp", Bytes(LevelWithTerrain(version, 7, 7)));
        Q_World world;
        ASSERT_EQ(OpenLevel(world, folder.Path("old.vmp")), 1);
        ASSERT_NE(world.m_pTerrain, nullptr);
        ASSERT_EQ(world.m_pTerrain->m_nWidth, 6u);
        // The grids counted below are the world's own. Those stored in an old pathing block are
        // read past, so they have to be built here first.
        ASSERT_EQ(world.BuildRegionMaps(), 1);
        // Flat dry ground: the 4 x 4 tiles inside the border ring.
        for (int32_t i : {0, 1, 3})
            EXPECT_EQ(PassableCount(*world.GetPathGrid(i)), 16u) << i;
        EXPECT_GT(world.GetRegionMap(0)->GetSectorCount(), 0u);

        // The saved grids keep the passable tiles, and so does a rebuild
        // of the saved level.
        ASSERT_EQ(world.Save(folder.Path("saved.vmp")), 1);
        // Reading into a second world makes sure that the tiles come from the file and not from
        // the grids still held by the first one.
        Q_World saved;
        ASSERT_EQ(OpenLevel(saved, folder.Path("saved.vmp")), 1);
        for (int32_t i : {0, 3}) // the horses' grid is never read by name
            EXPECT_EQ(PassableCount(*saved.GetPathGrid(i)), 16u) << i;
        // The horses' grid can be checked again from here on, because the rebuild makes it from
        // the terrain without looking up a stored one.
        ASSERT_EQ(saved.RebuildPathGrids(0), 1);
        for (int32_t i : {0, 1, 3})
            EXPECT_EQ(PassableCount(*saved.GetPathGrid(i)), 16u) << i;
    }
}

// Sealing a region needs a bit per tile, but an old level leaves the AI's mask with no bits at
// all. The mask has to grow to the terrain's size first, with the tiles outside the region still
// passable.
TEST_F(Q_WorldOlderLevelsWithTerrain, SealingARegionOfAnOldLevelSizesItsEmptyMask)
{
    LevelFolder folder;
    folder.SetBytes("old.vmp", Bytes(LevelWithTerrain(0.58f, 7, 7)));
    Q_World world;
    ASSERT_EQ(OpenLevel(world, folder.Path("old.vmp")), 1);
    // This is the starting point the test depends on: with a mask already sized, the growth
    // checked below would prove nothing.
    ASSERT_EQ(world.GetPathMask(3)->bitCount, 0u);
    ASSERT_EQ(world.BuildRegionMaps(), 1);
    // The number belongs to entry 3's own region map, so it can only be asked for after the maps
    // are built, and it is used with the same entry below.
    const uint32_t region = world.GetRegionMap(3)->GetRegionAt(5.0f, 5.0f);
    ASSERT_NE(region, Q_RegionMap::kNone);
    world.BlockRegion(0, 3, region);
    const Q_BitSet* mask = world.GetPathMask(3);
    // One bit for each of the 6 x 6 tiles. The bit index is column + row * 6, so tile (2, 2) is
    // bit 14.
    EXPECT_EQ(mask->bitCount, 36u);
    EXPECT_EQ(mask->TestBit(2 + 2 * 6), 0); // inside the sealed region
    // New bits have to start as 1. If the mask grew with zeros, sealing one region would close the
    // whole terrain.
    EXPECT_EQ(mask->TestBit(0), 1);         // outside it
    // The mask is an input of the grid, so the sealed tile is looked up in the grid after a
    // rebuild.
    ASSERT_EQ(world.RebuildPathGrids(0), 1);
    EXPECT_EQ(world.GetPathGrid(3)->IsPassable(2, 2), 0u);
}

// Damages the part of the file around the terrain section, where a wrong vertex count could ask
// for a very large buffer. A mutant may load or fail, but it must return one of the two results,
// keep its allocations in proportion to the file and close the file.
TEST_F(Q_WorldOlderLevelsWithTerrain, DamagedOldLevelsWithATerrainFailWithoutHugeAllocations)
{
    LevelFolder folder;
    for (float version : {0.55f, 0.65f}) {
        SCOPED_TRACE(version);
        const OldLevel level = LevelWithTerrain(version, 5, 4);
        const std::vector<uint8_t> good = Bytes(level);
        // The fields from the terrain flag on, the terrain's counts among them.
        const size_t from = TerrainFlagAt(level);
        mutation::MutationPlan plan;
        // The fixed seed gives the same random mutants on each run, so a failure can be repeated.
        plan.seed = 7;
        // A 0.65 file carries 64 KiB of mini-map. A wider step between the cut lengths keeps the
        // number of loads reasonable.
        plan.cutStep = version >= 0.65f ? 211 : 3;
        plan.everyOffset = false;
        plan.randomCases = 150;
        // At most 200 offsets, 4 bytes apart, and none whose 4 bytes would reach past the end of
        // the file.
        for (size_t at = from; at + 4 <= good.size() && at < from + 800; at += 4)
            plan.fields.push_back(at);

        for (const mutation::Mutant& mutant : mutation::Mutants(good, plan)) {
            folder.SetBytes("damaged.vmp", mutant.bytes);
            // The steps of OpenLevel are written out here so that Measure covers the load alone,
            // without the allocations of Clear and of setting the categories.
            Q_World loaded;
            loaded.Clear();
            SetHostCategories(loaded);
            int result = -1;
            const AllocationStats stats = Measure([&] { result = loaded.Load(folder.Path("damaged.vmp")); });
            // Success is allowed because a changed byte may be plain data, such as part of a
            // record, which leaves the file readable.
            EXPECT_TRUE(result == 0 || result == 1) << mutant.what;
            // Making the terrain takes buffers of its own besides the file's.
            EXPECT_LT(stats.largest, 4 * good.size() + (1u << 20)) << mutant.what;
            // rfind with position 0 tests for a prefix. Shortened files are the one kind of mutant
            // that must fail, since data the loader needs is gone.
            if (mutant.what.rfind("cut to ", 0) == 0) {
                EXPECT_EQ(result, 0) << mutant.what;
            }
            // The file must be closed on the failing paths as well as after a successful load.
            EXPECT_FALSE(loaded.m_File.IsOpen()) << mutant.what;
        }
    }
}

// Follows the old pathing block as it grew: start points from 0.51, water gather points from 0.52,
// the water body summary from 0.53. Limits and masks only take effect from 0.54.
TEST(Q_WorldOlderLevels, VersionsBefore057ReadThePathingBlockAsFarAsTheyHadIt)
{
    struct Case {
        float version;
        bool startPoints, gatherPoints, summary, applied;
    };
    const Case cases[] = {
        {0.50f, false, false, false, false}, {0.51f, true, false, false, false},
        {0.52f, true, true, false, false},   {0.53f, true, true, true, false},
        {0.54f, true, true, true, true},     {0.56f, true, true, true, true},
    };
    LevelFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const OldLevel level = LevelOf(c.version);
        folder.SetBytes("old.vmp", Bytes(level));
        Q_World world;
        ASSERT_EQ(OpenLevel(world, folder.Path("old.vmp")), 1);
        ExpectFirstGroup(world, level);
        // Presence is compared both ways, so a block read too early fails here just like one left
        // out.
        EXPECT_EQ(world.m_pStartPoints != nullptr, c.startPoints);
        if (c.startPoints)
            ExpectRecords(world.m_pStartPoints, world.m_nStartPointRecordCount, kStartPoints, level);
        EXPECT_EQ(world.m_pWaterGatherPoints != nullptr, c.gatherPoints);
        if (c.gatherPoints)
            ExpectRecords(world.m_pWaterGatherPoints, world.m_nWaterGatherPointCount, kWaterGatherPoints,
                          level);
        ASSERT_EQ(world.m_nWaterBodySummaryCount, c.summary ? 1u : 0u);
        if (c.summary) {
            EXPECT_EQ(world.m_pWaterBodySummary[0].id, 7u);
            EXPECT_EQ(world.m_pWaterBodySummary[0].gatherPoints, 2u);
        }
        EXPECT_EQ(world.m_pLights, nullptr);

        // Old table of four: climber, floater, horse, walker.
        if (c.applied) {
            ExpectCategory(world, 0, 64.0f, 4.0f); // walker: pair 3, and it has no mask
            ExpectCategory(world, 2, 62.0f, 2.0f); // floater: pair 1 and mask 1
            EXPECT_EQ(world.GetPathMask(2)->TestBit(1), 1);
            EXPECT_EQ(world.GetPathMask(2)->setCount, 1u);
        } else {
            // For these versions the host's limits must still stand and the floater's mask must
            // stay empty, even though the level was given pairs and masks.
            ExpectCategory(world, 0, 10.0f, 0.0f);
            ExpectCategory(world, 2, 30.0f, 1.0f);
            EXPECT_EQ(world.GetPathMask(2)->bitCount, 0u);
        }
        ExpectCategory(world, 1, 20.0f, 0.5f); // horses and the AI are not in the table
        ExpectCategory(world, 3, 40.0f, 1.5f);
        EXPECT_EQ(world.m_nGameTypes, Q_World::kDefaultGameTypes);
    }
}

// Loads both versions into one world, one after the other. The table order changes between them,
// so the same entry takes its values from a different pair.
TEST(Q_WorldOlderLevels, Versions057And058ApplyTheirOldTablesAndReadTheirLights)
{
    LevelFolder folder;
    Q_World world;
    world.m_fogOfWarColor = 0x11223344u;

    const OldLevel v057 = LevelOf(0.57f);
    folder.SetBytes("v057.vmp", Bytes(v057));
    ASSERT_EQ(OpenLevel(world, folder.Path("v057.vmp")), 1);
    ExpectFirstGroup(world, v057);
    ExpectRecords(world.m_pStartPoints, world.m_nStartPointRecordCount, kStartPoints, v057);
    ExpectRecords(world.m_pWaterGatherPoints, world.m_nWaterGatherPointCount, kWaterGatherPoints, v057);
    ExpectRecords(world.m_pLights, world.m_nLightCount, kLights, v057);
    EXPECT_EQ(world.m_nWaterBodySummaryCount, 1u);
    ExpectCategory(world, 0, 64.0f, 4.0f);
    ExpectCategory(world, 2, 62.0f, 2.0f);
    EXPECT_EQ(world.GetPathMask(2)->TestBit(1), 1);
    // The table of four has no AI entry, so entry 3 keeps the host's limits.
    ExpectCategory(world, 3, 40.0f, 1.5f);
    EXPECT_EQ(world.m_pForestAlerts, nullptr);
    EXPECT_EQ(world.m_fogOfWarColor.packed, 0x11223344u);

    // Table of five: AI (whose mask is not taken), climber, floater, horse,
    // walker.
    const OldLevel v058 = LevelOf(0.58f);
    folder.SetBytes("v058.vmp", Bytes(v058));
    ASSERT_EQ(OpenLevel(world, folder.Path("v058.vmp")), 1);
    ExpectFirstGroup(world, v058);
    ExpectRecords(world.m_pLights, world.m_nLightCount, kLights, v058);
    // The AI is now pair 0, which gives 61 and 1. This moves the others up by one: the floater
    // goes from pair 1 to pair 2, and its mask from the one with bit 1 to the one with bit 2.
    ExpectCategory(world, 3, 61.0f, 1.0f);
    EXPECT_EQ(world.GetPathMask(3)->bitCount, 0u);
    ExpectCategory(world, 2, 63.0f, 3.0f);
    EXPECT_EQ(world.GetPathMask(2)->TestBit(2), 1);
    ExpectCategory(world, 0, 65.0f, 5.0f);
}

// A stored count above the version's table size is cut to that size, and reading goes on right
// after the last pair the table can hold. The surplus pairs are not skipped.
TEST(Q_WorldOlderLevels, OldBlockCountsAboveTheVersionsEntriesAreTakenAsTheLimit)
{
    LevelFolder folder;
    Q_World world;

    // 0.58 with a stored pair count of 7: five pairs are read and the next
    // word is the grid count, which this file has there.
    OldLevel seven = LevelOf(0.58f);
    seven.storedLimitCount = 7;
    folder.SetBytes("seven.vmp", Bytes(seven));
    ASSERT_EQ(OpenLevel(world, folder.Path("seven.vmp")), 1);
    ExpectCategory(world, 0, 65.0f, 5.0f);
    ExpectRecords(world.m_pLights, world.m_nLightCount, kLights, seven);

    // The same file with all seven pairs stored: the sixth pair's slope is
    // then taken as the grid count, and the file no longer reads.
    seven.limits.push_back({66.0f, 6.0f});
    seven.limits.push_back({67.0f, 7.0f});
    folder.SetBytes("seven.vmp", Bytes(seven));
    EXPECT_EQ(OpenLevel(world, folder.Path("seven.vmp")), 0);
    EXPECT_FALSE(world.m_File.IsOpen());

    // 0.57 stores grids for four entries at most.
    OldLevel grids = LevelOf(0.57f);
    // Four is the limit itself, so this count is used as stored and must still load.
    grids.gridCount = 4;
    std::vector<uint8_t> bytes = Bytes(grids);
    folder.SetBytes("grids.vmp", bytes);
    ASSERT_EQ(OpenLevel(world, folder.Path("grids.vmp")), 1);
    ExpectRecords(world.m_pLights, world.m_nLightCount, kLights, grids);
}

// Grids and region maps in an old block have no use after loading, but they have to be parsed to
// find where they end. The records are compared to show that the rest still loads, and a map that
// breaks off must fail the load.
TEST(Q_WorldOlderLevels, TheOldBlocksGridsAndRegionMapsAreReadPast)
{
    LevelFolder folder;
    for (float version : {0.51f, 0.57f}) {
        SCOPED_TRACE(version);
        OldLevel level = LevelOf(version);
        level.regionMaps = {SmallRegionMap(), SmallRegionMap()};
        level.gridCount = 3;
        folder.SetBytes("maps.vmp", Bytes(level));
        Q_World world;
        ASSERT_EQ(OpenLevel(world, folder.Path("maps.vmp")), 1);
        ExpectRecords(world.m_pStartPoints, world.m_nStartPointRecordCount, kStartPoints, level);
        // The world keeps its own, for the host to build again.
        EXPECT_EQ(world.GetRegionMap(0)->GetSectorCount(), 0u);
        EXPECT_EQ(world.GetPathingCategory(0)->regionsBuilt, 0u);
        EXPECT_EQ(world.GetPathGrid(0)->GetWidth(), 0u);

        // A damaged map fails the load.
        std::vector<uint8_t> bytes = Bytes(level);
        const std::vector<uint8_t> map = SmallRegionMap();
        // Finds the first of the two maps by its bytes, so the test needs no knowledge of the
        // block's layout. The file is then cut halfway through that map.
        const auto at = std::search(bytes.begin(), bytes.end(), map.begin(), map.end());
        ASSERT_NE(at, bytes.end());
        bytes.resize(static_cast<size_t>(at - bytes.begin()) + map.size() / 2);
        folder.SetBytes("maps.vmp", bytes);
        EXPECT_EQ(OpenLevel(world, folder.Path("maps.vmp")), 0);
    }
}

// From 0.59 the categories are stored by name, so the table order no longer matters. Forest alerts
// arrive with 0.60 and camera points with 0.61, while the spawn points still have 28 bytes and
// need defaults.
TEST(Q_WorldOlderLevels, Versions059To061AddForestAlertsThenCameraPoints)
{
    struct Case {
        float version;
        bool alerts, cameras;
    };
    const Case cases[] = {{0.59f, false, false}, {0.60f, true, false}, {0.61f, true, true}};
    LevelFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const OldLevel level = LevelOf(c.version);
        folder.SetBytes("old.vmp", Bytes(level));
        Q_World world;
        world.m_fogOfWarColor = 0x11223344u;
        ASSERT_EQ(OpenLevel(world, folder.Path("old.vmp")), 1);
        ExpectFirstGroup(world, level);
        for (uint32_t i = 0; i < world.m_nSpawnPointCount; ++i) {
            EXPECT_EQ(world.m_pSpawnPoints[i].spawnCount, 5u);
            EXPECT_EQ(world.m_pSpawnPoints[i].objectTypeId, 0xFFFFFFFFu);
            EXPECT_EQ(world.m_pSpawnPoints[i].objectTypeName, kNoName);
        }
        ExpectRecords(world.m_pStartPoints, world.m_nStartPointRecordCount, kStartPoints, level);
        ExpectRecords(world.m_pWaterGatherPoints, world.m_nWaterGatherPointCount, kWaterGatherPoints, level);
        ExpectRecords(world.m_pLights, world.m_nLightCount, kLights, level);
        EXPECT_EQ(world.m_pForestAlerts != nullptr, c.alerts);
        if (c.alerts)
            ExpectRecords(world.m_pForestAlerts, world.m_nForestAlertCount, kForestAlerts, level);
        EXPECT_EQ(world.m_pCameraPoints != nullptr, c.cameras);
        if (c.cameras)
            ExpectRecords(world.m_pCameraPoints, world.m_nCameraPointCount, kCameraPoints, level);
        // The named categories, found by name (never the horses').
        ExpectCategory(world, 0, 70.0f, 2.5f);
        // The horses' name is never matched, so entry 1 keeps the host's 20 and 0.5 while its
        // neighbours take stored values.
        ExpectCategory(world, 1, 20.0f, 0.5f);
        ExpectCategory(world, 2, 72.0f, 4.5f);
        ExpectCategory(world, 3, 73.0f, 5.5f);
        EXPECT_EQ(world.m_pRegionHeights, nullptr);
        EXPECT_EQ(world.m_fogOfWarColor.packed, 0x11223344u);
        EXPECT_EQ(world.m_nGameTypes, Q_World::kDefaultGameTypes);
    }
}

// Spawn points grow from 28 to 32 bytes in 0.62 and to 40 in 0.63. A field gets its default only
// while the stored record is too short to hold it.
TEST(Q_WorldOlderLevels, Versions062To064GrowTheSpawnPointsThenAddRegionHeights)
{
    struct Case {
        float version;
        uint32_t spawnPointSize;
        bool regionHeights;
    };
    const Case cases[] = {{0.62f, 32, false}, {0.63f, 40, false}, {0.64f, 40, true}};
    LevelFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const OldLevel level = LevelOf(c.version);
        // Makes sure that the writer's size table agrees with the sizes this test is built on,
        // since the offsets below are computed from them.
        ASSERT_EQ(StoredSize(kSpawnPoints, c.version), c.spawnPointSize);
        folder.SetBytes("old.vmp", Bytes(level));
        Q_World world;
        ASSERT_EQ(OpenLevel(world, folder.Path("old.vmp")), 1);
        ExpectFirstGroup(world, level);
        const std::vector<uint8_t> stored = Pattern(c.spawnPointSize, level.count, kSpawnPoints);
        for (uint32_t i = 0; i < world.m_nSpawnPointCount; ++i) {
            uint32_t spawnCount = 0;
            // The spawn count is the first field past the old 28 bytes. For record 1 it lies at 32
            // + 28 = 60 in a 0.62 level and at 40 + 28 = 68 in a 0.63 level.
            std::memcpy(&spawnCount, stored.data() + i * c.spawnPointSize + 28, 4);
            EXPECT_EQ(world.m_pSpawnPoints[i].spawnCount, spawnCount);
            if (c.spawnPointSize == 32) {
                EXPECT_EQ(world.m_pSpawnPoints[i].objectTypeId, 0xFFFFFFFFu);
                EXPECT_EQ(world.m_pSpawnPoints[i].objectTypeName, kNoName);
            }
        }
        ExpectRecords(world.m_pForestAlerts, world.m_nForestAlertCount, kForestAlerts, level);
        ExpectRecords(world.m_pCameraPoints, world.m_nCameraPointCount, kCameraPoints, level);
        if (c.regionHeights) {
            ASSERT_EQ(world.m_nRegionHeightCount, 3u);
            EXPECT_EQ(world.m_pRegionHeights[0], 1.5f);
            EXPECT_EQ(world.m_pRegionHeights[2], -1.0f);
        } else {
            EXPECT_EQ(world.m_pRegionHeights, nullptr);
        }
    }
}

// From 0.65 a header with name, description and settings comes before the rest, and the mini-map
// has 32-bit pixels that must become 16-bit ones. The settings have distinct values, so two
// swapped fields would show.
TEST(Q_WorldOlderLevels, Versions065And066ReadTheHeaderAndConvertTheMiniMap)
{
    LevelFolder folder;
    for (float version : {0.65f, 0.66f}) {
        SCOPED_TRACE(version);
        const OldLevel level = LevelOf(version);
        folder.SetBytes("old.vmp", Bytes(level));
        Q_World world;
        world.m_fogOfWarColor = 0x11223344u;
        ASSERT_EQ(OpenLevel(world, folder.Path("old.vmp")), 1);
        EXPECT_EQ(world.m_name.Compare(Q_String("Old Fields")), 0);
        // A stored name takes the place of the file name as the map key: the file is old.vmp, yet
        // the key is not "old".
        EXPECT_EQ(world.m_mapKey.Compare(Q_String("Old Fields")), 0);
        EXPECT_EQ(world.m_description.Compare(Q_String("Kept from long ago")), 0);
        EXPECT_EQ(world.m_nSetting1, 7u);
        EXPECT_EQ(world.m_nSetting2, 8u);
        EXPECT_EQ(world.m_nStartPointCount, 2u);
        EXPECT_EQ(world.m_bHorseSpawn, 1u);
        EXPECT_EQ(world.m_bWolfSpawn, 0u);
        EXPECT_EQ(world.m_nSetting3, 9u);
        EXPECT_EQ(world.m_nGameTypes, 5u);
        // The first two pixels, one further in (row 32, column 1) and the last one, 128 * 128 - 1.
        for (uint32_t i : {0u, 1u, 4097u, 16383u}) {
            const uint32_t c = MiniMapPixel(i);
            // Keeps the top 5, 6 and 5 bits of the three upper bytes and drops the lowest byte.
            // For example 0xFF804000 gives 31, 32 and 8, packed as 0xF800 + 0x400 + 8 = 0xFC08.
            const uint32_t expected = ((c >> 27) << 11) | (((c >> 18) & 0x3F) << 5) | ((c >> 11) & 0x1F);
            EXPECT_EQ(world.m_miniMap[i], expected) << i;
        }
        ExpectFirstGroup(world, level);
        ExpectRecords(world.m_pCameraPoints, world.m_nCameraPointCount, kCameraPoints, level);
        EXPECT_EQ(world.m_nRegionHeightCount, 3u);
        EXPECT_EQ(world.m_fogOfWarColor.packed, 0x11223344u);
    }
}

// Saving writes the current layout whatever version was loaded, so 64-byte objects come out as
// 56-byte ones. The test looks at the saved bytes first and then loads them again.
TEST(Q_WorldOlderLevels, AVersion066LevelSavesAsTheCurrentLayout)
{
    LevelFolder folder;
    const OldLevel level = LevelOf(0.66f);
    folder.SetBytes("old.vmp", Bytes(level));
    Q_World world;
    ASSERT_EQ(OpenLevel(world, folder.Path("old.vmp")), 1);
    ASSERT_EQ(world.Save(folder.Path("new.vmp")), 1);

    // The objects as 56-byte records, after the header, the 16-bit mini-map,
    // the terrain flag, the lake values, the fog-of-war colour, the blob size,
    // the players, units and buildings.
    const std::vector<uint8_t> saved = folder.Bytes("new.vmp");
    float version = 0.0f;
    std::memcpy(&version, saved.data(), 4);
    EXPECT_EQ(version, 0.68f);
    const size_t header =
        4 + Serialized(world.m_name).size() + Serialized(world.m_description).size() + 24 + 2;
    // Past the header this adds 32768 for the mini-map, 4 for the flag, 24 for the five lake
    // values and the fog colour, 4 for the blob size, 152 for the players and 240 for units and
    // buildings, 33192 in total. An array is 8 bytes of head and then its two records.
    const size_t objects = header + 128 * 128 * 2 + 4 + 6 * 4 + 4 + (8 + 72 * 2) + 2 * (8 + 56 * 2);
    // Keeps the reads below inside the saved bytes if the file turns out shorter than expected.
    ASSERT_LT(objects + 8 + 2 * 56 + 8, saved.size());
    EXPECT_EQ(mutation::GetU32(saved, objects), 1u);
    EXPECT_EQ(mutation::GetU32(saved, objects + 4), 2u);
    const std::vector<uint8_t> stored = Pattern(64, 2, kObjects);
    EXPECT_TRUE(std::equal(stored.begin(), stored.begin() + 56, saved.begin() + objects + 8));
    // The second record starts at 64 in the old bytes but at 56 in the new ones, because the last
    // 8 bytes of each object are dropped.
    EXPECT_TRUE(std::equal(stored.begin() + 64, stored.begin() + 120, saved.begin() + objects + 8 + 56));
    EXPECT_EQ(mutation::GetU32(saved, objects + 8 + 2 * 56), 1u); // the static objects follow
    EXPECT_EQ(mutation::GetU32(saved, objects + 8 + 2 * 56 + 4), 2u);

    Q_World again;
    ASSERT_EQ(OpenLevel(again, folder.Path("new.vmp")), 1);
    ExpectFirstGroup(again, level); // the dropped bytes stay dropped
    // The mini-map was converted on the first load, so the second load must take the 16-bit pixels
    // unchanged.
    EXPECT_EQ(std::memcmp(again.m_miniMap, world.m_miniMap, sizeof world.m_miniMap), 0);
}

// Does for levels without a terrain what the terrain test does for its section, over more versions
// and nearly the whole file. With no terrain to make, the allocation limit can be much tighter.
TEST(Q_WorldOlderLevels, DamagedOldLevelsFailWithoutCrashingOrAllocatingHugely)
{
    LevelFolder folder;
    for (float version : {0.49f, 0.54f, 0.57f, 0.58f, 0.61f, 0.64f, 0.66f}) {
        SCOPED_TRACE(version);
        OldLevel level = LevelOf(version);
        // Region maps belong to the old pathing block, which ends with 0.58. Adding one puts its
        // counts among the damaged fields.
        if (version < 0.59f)
            level.regionMaps = {SmallRegionMap()};
        const std::vector<uint8_t> good = Bytes(level);
        // Every 32-bit field outside the mini-map may be a count.
        const size_t miniMapEnd = TerrainFlagAt(level);
        mutation::MutationPlan plan;
        // Rounding in the product does not matter here; the seed only has to be the same on each
        // run.
        plan.seed = static_cast<uint32_t>(version * 100.0f);
        plan.cutStep = version >= 0.65f ? 97 : 5;
        plan.everyOffset = false;
        plan.randomCases = 100;
        for (size_t at = miniMapEnd; at + 4 <= good.size(); at += 4)
            plan.fields.push_back(at);
        // The name lies before the mini-map, so the loop above does not reach its length.
        if (version >= 0.65f)
            plan.fields.push_back(5); // the name's length

        for (const mutation::Mutant& mutant : mutation::Mutants(good, plan)) {
            folder.SetBytes("damaged.vmp", mutant.bytes);
            Q_World loaded;
            loaded.Clear();
            SetHostCategories(loaded);
            int result = -1;
            const AllocationStats stats = Measure([&] { result = loaded.Load(folder.Path("damaged.vmp")); });
            EXPECT_TRUE(result == 0 || result == 1) << mutant.what;
            // Twice the file plus 4 KiB: a buffer sized from a damaged count without comparing it
            // with the bytes that are left would go beyond this.
            EXPECT_LT(stats.largest, 2 * good.size() + 4096) << mutant.what;
            if (mutant.what.rfind("cut to ", 0) == 0) {
                EXPECT_EQ(result, 0) << mutant.what;
            }
            EXPECT_FALSE(loaded.m_File.IsOpen()) << mutant.what;
        }
    }
}
