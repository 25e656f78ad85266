/*
 * Checks a Q_World by filling its fields directly, calling one operation and comparing the
 * resulting state. The pathing tests follow one path: a helper allocates a small flat terrain, the
 * world takes it, four categories are set from host records, and only then are grids, region maps
 * and region heights built. The terrain comes first because the category masks take their size
 * from it. Limits, masks and ground decide a grid, and entry 0's regions decide the region
 * heights. The remaining tests cover record arrays, the name table, lights and Clear. Each test
 * makes its own worlds, so no state passes between them.
 */
#include "Q_World.h"

#include "PathingFixtures.h"
#include "Q_PathGrid.h"
#include "Q_RegionMap.h"
#include "Q_Terrain.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Height and planes are stored separately, so they have to be set together. The plane (0, 0, 1,
// -height) holds the points with z = height: at height 4, 1 * 4 - 4 = 0. Both planes are equal, so
// the tile has no crease.
void SetFlat(Q_TerrainVertex& v, float height)
{
    v.height = height;
    v.plane1 = Q_Plane(0.0f, 0.0f, 1.0f, -height);
    v.plane2 = Q_Plane(0.0f, 0.0f, 1.0f, -height);
}

// A terrain of w x h tiles of flat, dry ground with only its vertex grid,
// owned by the world it is given to.
Q_Terrain* NewTerrain(uint32_t w, uint32_t h, float height = 0.0f)
{
    // The sizes are written by hand and have to agree with each other, since the vertex indexing
    // in these tests is worked out from them.
    auto* terrain = new Q_Terrain;
    terrain->m_nWidth = w;
    terrain->m_nHeight = h;
    terrain->m_nVertexColumns = w + 1;
    terrain->m_nVertexRows = h + 1;
    // A tile is 2 world units wide, so a world position such as (18, 4) lies on tile (9, 2).
    terrain->m_nWorldWidth = 2 * w;
    terrain->m_nWorldHeight = 2 * h;
    // The grid has one more vertex than tiles in each direction: 5 x 3 tiles take 6 * 4 = 24
    // vertices.
    terrain->m_pVertices = new Q_TerrainVertex[(w + 1) * (h + 1)];
    for (uint32_t i = 0; i < (w + 1) * (h + 1); ++i)
        SetFlat(terrain->m_pVertices[i], height);
    return terrain;
}

// A steep tile: impassable for any category of these tests.
void MakeCliff(Q_Terrain& terrain, uint32_t x, uint32_t y)
{
    // A tile's planes are kept in the vertex at its low corner, so the row step is the vertex
    // column count, not the tile width. On a terrain 7 tiles wide, tile (3, 2) is vertex 3 + 2 * 8
    // = 19, while its mask bit is 3 + 2 * 7 = 17.
    Q_TerrainVertex& v = terrain.m_pVertices[x + y * terrain.m_nVertexColumns];
    // A normal along x makes the plane vertical, steeper than the limits set here. The height
    // stays as it was, so only slope blocks the tile.
    v.plane1 = Q_Plane(1.0f, 0.0f, 0.0f, 0.0f);
    v.plane2 = Q_Plane(1.0f, 0.0f, 0.0f, 0.0f);
}

// The host's record: the world's description followed by fields of its own.
struct HostCategory : Q_PathingCategoryDesc {
    // These fields make the record longer than its base. A world that stepped by the size of the
    // base would read them as the start of the next description.
    uint32_t hostValue = 0xDEADBEEFu;
    double hostExtra = 0.0;
};

// Entry 0 walkers (type 0: no mask), 1 horses (type 1: no mask, no regions),
// 2 floaters and 3 AI, each with a mask.
std::vector<HostCategory> HostCategories()
{
    std::vector<HostCategory> c(4);
    const char* names[4] = {"PATHING_CATEGORY_WALKER", "PATHING_CATEGORY_HORSE", "PATHING_CATEGORY_FLOATER",
                            "PATHING_CATEGORY_AI"};
    for (int i = 0; i < 4; ++i) {
        c[i].displayName = Q_String("Category");
        c[i].categoryName = Q_String(names[i]);
        c[i].type = i;
        // The limits differ per entry, so a test can tell whose it sees: entry 0 gets slope 10 and
        // depth 0, entry 3 gets slope 40 and depth 1.5.
        c[i].maxSlope = 10.0f * static_cast<float>(i + 1);
        c[i].maxDepth = 0.5f * static_cast<float>(i);
    }
    return c;
}

// Call this after the terrain is in place, or the masks come out with no bits. The host array
// lives only for the call, while the tests read the entries afterwards.
void SetCategories(Q_World& world)
{
    const std::vector<HostCategory> c = HostCategories();
    world.SetPathingCategories(c.data(), 4, sizeof(HostCategory));
}

// Name indexes follow the sorted order, not the order given: "zeta", "Alpha", "beta" become
// indexes 2, 0 and 1.
Q_StringArray SortedNames(const std::vector<const char*>& texts)
{
    Q_Array<Q_String> strings;
    for (const char* t : texts)
        strings.Add(Q_String(t));
    Q_StringArray names;
    names.SetSorted(strings);
    return names;
}

} // namespace

TEST(Q_World, StartsWithTheDefaultSettingsAndFourFreshCategories)
{
    Q_World world;
    EXPECT_TRUE(world.m_name.IsEmpty());
    EXPECT_TRUE(world.m_description.IsEmpty());
    EXPECT_EQ(world.m_nSetting1, 0u);
    EXPECT_EQ(world.m_nSetting2, 0u);
    EXPECT_EQ(world.m_nSetting3, 1u);
    EXPECT_EQ(world.m_nStartPointCount, 0u);
    EXPECT_EQ(world.m_bHorseSpawn, 0u);
    EXPECT_EQ(world.m_bWolfSpawn, 0u);
    EXPECT_EQ(world.m_nGameTypes, 15u);
    EXPECT_EQ(world.m_pTerrain, nullptr);
    EXPECT_EQ(world.m_lakeColorStart.packed, 0xFFFFFFFFu);
    EXPECT_EQ(world.m_lakeColorEnd.packed, 0xFF26805Fu);
    EXPECT_EQ(world.m_nColorRangeStart, 0u);
    EXPECT_EQ(world.m_nColorRangeEnd, 4u);
    EXPECT_EQ(world.m_nMaxLakeDepth, 32u);
    EXPECT_FLOAT_EQ(world.m_fogOfWarColor.r, 0.25f);
    EXPECT_FLOAT_EQ(world.m_fogOfWarColor.g, 0.5f);
    EXPECT_FLOAT_EQ(world.m_fogOfWarColor.b, 0.5f);
    EXPECT_FLOAT_EQ(world.m_fogOfWarColor.a, 0.3f);
    // The packed form has alpha in the top byte and red next: 0.3 * 256 = 76.8 gives 0x4C, and
    // 0.25 * 256 = 64 gives 0x40.
    EXPECT_EQ(world.m_fogOfWarColor.packed, 0x4C408080u);
    // ASSERT stops at the first wrong pixel instead of reporting one failure for each.
    for (uint16_t pixel : world.m_miniMap)
        ASSERT_EQ(pixel, 0u);
    EXPECT_EQ(world.m_nNameBlobSize, 0u);
    EXPECT_EQ(world.m_pRegionHeights, nullptr);

    ASSERT_NE(world.m_pPathingCategories, nullptr);
    EXPECT_EQ(world.m_nPathingCategoryCount, 4u);
    for (int32_t i = 0; i < 4; ++i) {
        const Q_PathingCategory* entry = world.GetPathingCategory(i);
        ASSERT_NE(entry, nullptr);
        // Type 0 is a real type, so an entry that has not been described yet has to hold -1
        // instead.
        EXPECT_EQ(entry->type, -1);
        EXPECT_TRUE(entry->name.IsEmpty());
        EXPECT_EQ(entry->maxSlope, 0.0f);
        EXPECT_EQ(entry->maxDepth, 0.0f);
        EXPECT_EQ(entry->mask, nullptr);
        EXPECT_EQ(entry->regionMap, nullptr);
        EXPECT_EQ(entry->grid, nullptr);
        EXPECT_EQ(entry->regionsBuilt, 0u);
    }
    // Valid indexes are 0 to 3. The index is signed, so both ends need a check, and the answer
    // outside them is null.
    EXPECT_EQ(world.GetPathingCategory(4), nullptr);
    EXPECT_EQ(world.GetPathingCategory(-1), nullptr);
    EXPECT_EQ(world.GetPathGrid(4), nullptr);
    EXPECT_EQ(world.GetRegionMap(4), nullptr);
    EXPECT_EQ(world.GetPathMask(4), nullptr);
}

TEST(Q_WorldRecords, KeepTheStoredFieldOffsets)
{
    struct Case {
        const char* field;
        size_t offset;
        size_t expected;
    };
    // The expected offsets are written as plain numbers, not worked out from the types. Inserting,
    // resizing or reordering a member ahead of a listed field therefore fails here, with the field
    // named in the message.
    const Case cases[] = {
        {"object position", offsetof(Q_WorldObject, position), 16},
        {"object script name", offsetof(Q_WorldObject, scriptName), 40},
        {"object health", offsetof(Q_WorldObject, health), 52},
        {"scaled object scale", offsetof(Q_ScaledWorldObject, scale), 44},
        {"forest alert name", offsetof(Q_WorldForestAlert, alertName), 52},
        {"sound script name", offsetof(Q_WorldSound, scriptName), 40},
        {"sound max distance", offsetof(Q_WorldSound, maxDistance), 52},
        {"tree colour", offsetof(Q_WorldTree, color), 56},
        {"tree cell", offsetof(Q_WorldTree, cell), 60},
        {"rice value", offsetof(Q_WorldRicePlant, value), 56},
        {"player alliances", offsetof(Q_WorldPlayer, alliances), 28},
        {"player enabled", offsetof(Q_WorldPlayer, enabled), 68},
        {"waypoint radius", offsetof(Q_WorldWaypoint, radius), 16},
        {"defensive point value", offsetof(Q_WorldDefensivePoint, value), 16},
        {"defensive point radius", offsetof(Q_WorldDefensivePoint, radius), 20},
        {"spawn point position", offsetof(Q_WorldSpawnPoint, position), 12},
        {"spawn point type name", offsetof(Q_WorldSpawnPoint, objectTypeName), 36},
        {"start point player", offsetof(Q_WorldStartPoint, player), 16},
        {"water gather radius", offsetof(Q_WorldWaterGatherPoint, radius), 16},
        {"camera eye", offsetof(Q_WorldCameraPoint, eye), 16},
        {"light direction", offsetof(Q_WorldLight, direction), 24},
        {"light type", offsetof(Q_WorldLight, type), 60},
        {"light script name", offsetof(Q_WorldLight, scriptName), 68},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.offset, c.expected) << c.field;
}

TEST(Q_WorldRecords, StartFreshWithIdentityOrientationAndNoNames)
{
    // A const object without an initializer compiles only when its type supplies its own defaults,
    // so the values below come from the record types themselves.
    const Q_ScaledWorldObject object;
    // The identity quaternion has w = 1 and the rest 0. All zeros would not be a rotation.
    EXPECT_EQ(object.orientation.w, 1.0f);
    EXPECT_EQ(object.orientation.x, 0.0f);
    // Names are held as indexes into the world's name table, and kNoName is an index for which
    // GetName answers null. Zero would not do, as it is the first name's index.
    EXPECT_EQ(object.typeName, kNoName);
    EXPECT_EQ(object.objectName, kNoName);
    EXPECT_EQ(object.scriptName, kNoName);
    EXPECT_EQ(object.scale.x, 0.0f);
    const Q_WorldSound sound;
    EXPECT_EQ(sound.reserved, -1);
    const Q_WorldStartPoint start;
    EXPECT_EQ(start.player, -1);
    const Q_WorldSpawnPoint spawn;
    EXPECT_EQ(spawn.creatureTypeId, -1);
}

// Every record array, the name blob and the name table are filled.
static void FillRecords(Q_World& world)
{
    // Each array is allocated with new[] and then belongs to the world, whose release calls free
    // it. Pointer and count have to be set as a pair.
    world.m_pBuildings = new Q_WorldObject[2];
    world.m_nBuildingCount = 2;
    world.m_pEffects = new Q_ScaledWorldObject[1];
    world.m_nEffectCount = 1;
    world.m_pObjects = new Q_ScaledWorldObject[3];
    world.m_nObjectCount = 3;
    world.m_pPlayers = new Q_WorldPlayer[1];
    world.m_nPlayerCount = 1;
    world.m_pSounds = new Q_WorldSound[1];
    world.m_nSoundCount = 1;
    world.m_pStaticObjects = new Q_ScaledWorldObject[1];
    world.m_nStaticObjectCount = 1;
    world.m_pUnits = new Q_WorldObject[1];
    world.m_nUnitCount = 1;
    world.m_pTrees = new Q_WorldTree[5];
    world.m_nTreeCount = 5;
    world.m_pRicePlants = new Q_WorldRicePlant[1];
    world.m_nRicePlantCount = 1;
    world.m_pWaypoints = new Q_WorldWaypoint[1];
    world.m_nWaypointCount = 1;
    world.m_pDefensivePoints = new Q_WorldDefensivePoint[1];
    world.m_nDefensivePointCount = 1;
    world.m_pSpawnPoints = new Q_WorldSpawnPoint[1];
    world.m_nSpawnPointCount = 1;
    // This record count is separate from m_nStartPointCount, which is a setting that survives
    // ReleaseRecords.
    world.m_pStartPoints = new Q_WorldStartPoint[2];
    world.m_nStartPointRecordCount = 2;
    world.m_pWaterGatherPoints = new Q_WorldWaterGatherPoint[1];
    world.m_nWaterGatherPointCount = 1;
    world.m_pLights = new Q_WorldLight[4];
    world.m_nLightCount = 4;
    world.m_pForestAlerts = new Q_WorldForestAlert[1];
    world.m_nForestAlertCount = 1;
    world.m_pCameraPoints = new Q_WorldCameraPoint[1];
    world.m_nCameraPointCount = 1;
    world.m_names = SortedNames({"UNIT_A", "BUILDING_B"});
    // Packing reads the table passed to it, so the names have to be sorted and assigned first. The
    // other order would pack an empty table.
    world.PackNameTable(world.m_names);
}

static void ExpectNoRecords(const Q_World& world)
{
    // A record array added to the world belongs in FillRecords and in both lists here. Left out,
    // it could stay allocated without a release test noticing.
    const void* pointers[] = {
        world.m_pBuildings,    world.m_pEffects,           world.m_pObjects,         world.m_pPlayers,
        world.m_pSounds,       world.m_pStaticObjects,     world.m_pUnits,           world.m_pTrees,
        world.m_pRicePlants,   world.m_pWaypoints,         world.m_pDefensivePoints, world.m_pSpawnPoints,
        world.m_pStartPoints,  world.m_pWaterGatherPoints, world.m_pLights,          world.m_pForestAlerts,
        world.m_pCameraPoints, world.m_pNameBlob};
    for (const void* p : pointers)
        EXPECT_EQ(p, nullptr);
    const uint32_t counts[] = {world.m_nBuildingCount,
                               world.m_nEffectCount,
                               world.m_nObjectCount,
                               world.m_nPlayerCount,
                               world.m_nSoundCount,
                               world.m_nStaticObjectCount,
                               world.m_nUnitCount,
                               world.m_nTreeCount,
                               world.m_nRicePlantCount,
                               world.m_nWaypointCount,
                               world.m_nDefensivePointCount,
                               world.m_nSpawnPointCount,
                               world.m_nStartPointRecordCount,
                               world.m_nWaterGatherPointCount,
                               world.m_nLightCount,
                               world.m_nForestAlertCount,
                               world.m_nCameraPointCount,
                               world.m_nNameBlobSize};
    for (uint32_t n : counts)
        EXPECT_EQ(n, 0u);
    EXPECT_EQ(world.m_names.GetCount(), 0u);
}

TEST(Q_World, ReleaseRecordsFreesEveryArrayTheBlobAndTheNameTable)
{
    Q_World world;
    FillRecords(world);
    // Set to the same number as the start point records, so the checks can tell the two apart:
    // after the release this stays 2 while the record count falls to 0.
    world.m_nStartPointCount = 2;
    world.m_name = Q_String("Map");
    world.ReleaseRecords();
    ExpectNoRecords(world);
    // Only the records go: the settings and categories stay.
    EXPECT_EQ(world.m_nStartPointCount, 2u);
    EXPECT_EQ(world.m_name, Q_String("Map"));
    EXPECT_EQ(world.m_nPathingCategoryCount, 4u);
    world.ReleaseRecords(); // nothing left to free
    ExpectNoRecords(world);
}

TEST(Q_World, EachReleaseOperationFreesOnlyItsOwnArray)
{
    Q_World world;
    FillRecords(world);
    world.ReleaseTreeRecords();
    EXPECT_EQ(world.m_pTrees, nullptr);
    EXPECT_EQ(world.m_nTreeCount, 0u);
    // The other arrays have to be untouched, since each operation owns one pointer and its count.
    EXPECT_EQ(world.m_nBuildingCount, 2u);
    EXPECT_NE(world.m_pStartPoints, nullptr);
    world.ReleaseStartPointRecords();
    EXPECT_EQ(world.m_pStartPoints, nullptr);
    EXPECT_EQ(world.m_nStartPointRecordCount, 0u);
    world.ReleaseStartPointRecords(); // a null array is left alone
    EXPECT_NE(world.m_pNameBlob, nullptr);
    // This frees only the packed blob. ReleaseRecords goes further and empties m_names as well.
    world.ReleaseNameTable();
    EXPECT_EQ(world.m_pNameBlob, nullptr);
    EXPECT_EQ(world.m_nNameBlobSize, 0u);
    EXPECT_EQ(world.m_names.GetCount(), 2u); // the table itself stays
}

TEST(Q_World, PacksTheNamesIntoTheBlobAndAnswersNamesByIndex)
{
    Q_World world;
    // Given out of order and in mixed case, so that a table which kept the order of insertion
    // would fail the index checks below.
    const Q_StringArray names = SortedNames({"zeta", "Alpha", "beta"});
    world.PackNameTable(names);
    ASSERT_NE(world.m_pNameBlob, nullptr);
    EXPECT_EQ(world.m_nNameBlobSize, names.GetPackedSize());

    // The blob is read back using only its pointer and recorded size, which shows that the size is
    // the one unpacking needs.
    Q_StringArray unpacked;
    ASSERT_EQ(unpacked.Unpack(world.m_pNameBlob, world.m_nNameBlobSize), 1);
    ASSERT_EQ(unpacked.GetCount(), 3u);
    EXPECT_EQ(*unpacked.GetAt(0), Q_String("Alpha"));

    // Packing again replaces the blob.
    world.PackNameTable(SortedNames({"one"}));
    EXPECT_EQ(world.m_nNameBlobSize, SortedNames({"one"}).GetPackedSize());

    // GetName looks in m_names and not in the blob. The blob now holds just "one", yet index 2
    // still gives "zeta".
    world.m_names = names;
    ASSERT_NE(world.GetName(2), nullptr);
    EXPECT_EQ(*world.GetName(2), Q_String("zeta"));
    // With three names, 3 is the first index past the end. Negative indexes have to be refused
    // too, down to the smallest one.
    EXPECT_EQ(world.GetName(3), nullptr);
    EXPECT_EQ(world.GetName(kNoName), nullptr);
    EXPECT_EQ(world.GetName(INT32_MIN), nullptr);
}

TEST(Q_World, ClearReleasesEverythingButKeepsTheHostsSettings)
{
    Q_World world;
    world.m_pTerrain = NewTerrain(12, 12);
    SetCategories(world);
    // Building the region maps allocates the region heights, which gives Clear something to free
    // there.
    ASSERT_EQ(world.BuildRegionMaps(), 1);
    ASSERT_NE(world.m_pRegionHeights, nullptr);
    FillRecords(world);
    world.m_pWaterBodySummary = new Q_WaterBodySummary[2];
    world.m_nWaterBodySummaryCount = 2;
    world.m_name = Q_String("Map");
    world.m_description = Q_String("About");
    // Each value differs from the one a new world starts with, so the checks can tell a reset
    // field from a kept one.
    world.m_nSetting1 = 7;
    world.m_nSetting2 = 8;
    world.m_nSetting3 = 9;
    world.m_nGameTypes = 0x8001;
    world.m_nStartPointCount = 3;
    world.m_bHorseSpawn = 1;
    world.m_bWolfSpawn = 1;
    world.m_miniMap[5] = 0xF800;
    world.m_mapKey = Q_String("Key");
    world.m_lakeColorStart = 0xFF102030u;
    world.m_nColorRangeEnd = 9;
    world.m_nMaxLakeDepth = 40;
    world.m_fogOfWarColor = 0x11223344u;

    world.Clear();
    EXPECT_EQ(world.m_pTerrain, nullptr);
    ExpectNoRecords(world);
    // Clear frees the category array and sets its count to 0. It does not return to the four fresh
    // entries of a new world, so categories have to be set again before any pathing work.
    EXPECT_EQ(world.m_pPathingCategories, nullptr);
    EXPECT_EQ(world.m_nPathingCategoryCount, 0u);
    EXPECT_EQ(world.m_pWaterBodySummary, nullptr);
    EXPECT_EQ(world.m_nWaterBodySummaryCount, 0u);
    EXPECT_EQ(world.m_pRegionHeights, nullptr);
    EXPECT_EQ(world.m_nRegionHeightCount, 0u);
    // The name, description, three numbered settings and game types go back to the values of a new
    // world. Note that m_nSetting3 returns to 1 and m_nGameTypes to 15, not to 0.
    EXPECT_TRUE(world.m_name.IsEmpty());
    EXPECT_TRUE(world.m_description.IsEmpty());
    EXPECT_EQ(world.m_nSetting1, 0u);
    EXPECT_EQ(world.m_nSetting2, 0u);
    EXPECT_EQ(world.m_nSetting3, 1u);
    EXPECT_EQ(world.m_nGameTypes, 15u);

    // From here on the fields keep what was written before Clear. A new field has to be placed
    // deliberately in one group or the other.
    EXPECT_EQ(world.m_nStartPointCount, 3u);
    EXPECT_EQ(world.m_bHorseSpawn, 1u);
    EXPECT_EQ(world.m_bWolfSpawn, 1u);
    EXPECT_EQ(world.m_miniMap[5], 0xF800u);
    EXPECT_EQ(world.m_mapKey, Q_String("Key"));
    EXPECT_EQ(world.m_lakeColorStart.packed, 0xFF102030u);
    EXPECT_EQ(world.m_nColorRangeEnd, 9u);
    EXPECT_EQ(world.m_nMaxLakeDepth, 40u);
    EXPECT_EQ(world.m_fogOfWarColor.packed, 0x11223344u);

    // Without the category array every category operation finds nothing.
    EXPECT_EQ(world.GetPathingCategory(0), nullptr);
    EXPECT_EQ(world.FindPathingCategory(Q_String("PATHING_CATEGORY_WALKER")), -1);
    EXPECT_EQ(world.RebuildPathGrids(0), 0);
    EXPECT_EQ(world.BuildRegionMaps(), 0);

    // Opening a level: the categories come back, four of them.
    SetCategories(world);
    EXPECT_EQ(world.m_nPathingCategoryCount, 4u);
    EXPECT_EQ(world.FindPathingCategory(Q_String("PATHING_CATEGORY_AI")), 3);
}

TEST(Q_World, SetPathingCategoriesStepsThroughTheHostsRecords)
{
    Q_World world;
    // 5 x 3 tiles are 15, the bit count expected of each mask below. Unequal sides would show a
    // mask sized from one side alone.
    world.m_pTerrain = NewTerrain(5, 3);
    SetCategories(world);
    struct Expect {
        const char* name;
        bool mask;
        bool regionMap;
    };
    // The type decides what an entry owns: type 1 has neither mask nor region map, type 0 has a
    // region map but no mask, and types 2 and 3 have both.
    const Expect expected[4] = {{"PATHING_CATEGORY_WALKER", false, true},
                                {"PATHING_CATEGORY_HORSE", false, false},
                                {"PATHING_CATEGORY_FLOATER", true, true},
                                {"PATHING_CATEGORY_AI", true, true}};
    for (int32_t i = 0; i < 4; ++i) {
        const Q_PathingCategory* entry = world.GetPathingCategory(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->name, Q_String(expected[i].name)) << i;
        EXPECT_EQ(entry->type, i);
        // Exact comparison is sound because the same float expression produced the value in
        // HostCategories. Entry 1 has to show slope 20 and depth 0.5, which a wrong step between
        // records would miss.
        EXPECT_EQ(entry->maxSlope, 10.0f * static_cast<float>(i + 1));
        EXPECT_EQ(entry->maxDepth, 0.5f * static_cast<float>(i));
        EXPECT_EQ(entry->mask != nullptr, expected[i].mask) << i;
        EXPECT_EQ(entry->regionMap != nullptr, expected[i].regionMap) << i;
        EXPECT_NE(entry->grid, nullptr);
        EXPECT_EQ(entry->grid->GetWidth(), 0u); // empty until rebuilt
        EXPECT_EQ(entry->regionsBuilt, 0u);
        if (entry->mask) {
            // A fresh mask blocks nothing: one set bit per tile.
            EXPECT_EQ(entry->mask->bitCount, 15u);
            EXPECT_EQ(entry->mask->setCount, 15u);
        }
    }
}

TEST(Q_World, SetPathingCategoriesWithoutTerrainLeavesTheMasksEmpty)
{
    Q_World world;
    const std::vector<HostCategory> c = HostCategories();
    // More descriptions than entries: only four are taken.
    std::vector<HostCategory> six(c);
    // The two extra records are default descriptions. The count passed is 6, and the world has to
    // stop at its own 4 entries.
    six.resize(6);
    world.SetPathingCategories(six.data(), 6, sizeof(HostCategory));
    EXPECT_EQ(world.m_nPathingCategoryCount, 4u);
    // The mask object exists because of the entry's type, but its bits come from the terrain's
    // tile count. With no terrain it has no bits and no words.
    ASSERT_NE(world.GetPathMask(2), nullptr);
    EXPECT_EQ(world.GetPathMask(2)->bitCount, 0u);
    EXPECT_EQ(world.GetPathMask(2)->words, nullptr);
}

TEST(Q_World, FindPathingCategoryNeverFindsClimbersOrHorses)
{
    Q_World world;
    SetCategories(world);
    // The result is an index into the entries, not a type. The two agree here only because
    // HostCategories gives entry i the type i.
    EXPECT_EQ(world.FindPathingCategory(Q_String("PATHING_CATEGORY_WALKER")), 0);
    EXPECT_EQ(world.FindPathingCategory(Q_String("PATHING_CATEGORY_FLOATER")), 2);
    EXPECT_EQ(world.FindPathingCategory(Q_String("pathing_category_ai")), 3);     // the program ignores case
    EXPECT_EQ(world.FindPathingCategory(Q_String("PATHING_CATEGORY_HORSE")), -1); // though entry 1 bears it
    EXPECT_EQ(world.FindPathingCategory(Q_String("PATHING_CATEGORY_CLIMBER")), -1);
    EXPECT_EQ(world.FindPathingCategory(Q_String("PATHING_CATEGORY_OTHER")), -1);
}

TEST(Q_World, RebuildPathGridsBlocksTheBorderRingOfEveryGrid)
{
    struct Case {
        uint32_t side;
        uint32_t passable;
    };
    // The outer ring is blocked, which leaves (side - 2) squared tiles: 0 for side 2, 1 for side 3
    // and 16 for side 6. Side 2 is all border.
    for (const Case c : {Case{2, 0}, Case{3, 1}, Case{6, 16}}) {
        Q_World world;
        EXPECT_EQ(world.RebuildPathGrids(0), 0); // no terrain yet
        world.m_pTerrain = NewTerrain(c.side, c.side);
        SetCategories(world);
        ASSERT_EQ(world.RebuildPathGrids(0), 1);
        for (int32_t i = 0; i < 4; ++i) {
            const Q_PathGrid* grid = world.GetPathGrid(i);
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(grid->GetWidth(), c.side);
            EXPECT_EQ(PassableCount(*grid), c.passable) << "side " << c.side << ", category " << i;
        }
        // The count alone would not show where the open tile is. With side 3 it has to be the
        // centre.
        if (c.side == 3) {
            EXPECT_TRUE(world.GetPathGrid(0)->IsPassable(1, 1));
        }
    }
}

TEST(Q_World, EntryZeroTakesTheLimitsOfEntryThree)
{
    Q_World world;
    world.m_pTerrain = NewTerrain(4, 4);
    SetCategories(world);
    // The arguments are the entry, then depth, then slope. The pairs given to
    // ApplyOldPathingCategories run the other way, slope first.
    world.SetPathingLimits(0, 7.0f, 70.0f);
    // Setting limits also rebuilds the entry's grid, and that rebuild copies entry 3's limits over
    // entry 0's. The 7 and 70 are gone by the time the call returns, leaving 40 and 1.5.
    EXPECT_EQ(world.GetPathingCategory(0)->maxSlope, 40.0f); // rebuilt with entry 3's at once
    EXPECT_EQ(world.GetPathingCategory(0)->maxDepth, 1.5f);
    world.SetPathingLimits(2, 2.5f, 25.0f);
    EXPECT_EQ(world.GetPathingCategory(2)->maxDepth, 2.5f);
    EXPECT_EQ(world.GetPathingCategory(2)->maxSlope, 25.0f);
    world.SetPathingLimits(3, 3.5f, 35.0f);
    // Writing the field directly bypasses the rebuild that SetPathingLimits does, so the next
    // check shows RebuildPathGrids itself restoring entry 3's limits.
    world.GetPathingCategory(0)->maxSlope = 1.0f;
    ASSERT_EQ(world.RebuildPathGrids(0), 1);
    EXPECT_EQ(world.GetPathingCategory(0)->maxSlope, 35.0f);
    EXPECT_EQ(world.GetPathingCategory(0)->maxDepth, 3.5f);

    EXPECT_EQ(world.RebuildPathGrid(4, 0), 0);
    // 9 and 90 are not used as limits elsewhere in this test, so finding either in an entry would
    // mean the call wrote to the wrong place.
    world.SetPathingLimits(4, 9.0f, 90.0f); // no such entry: nothing changes
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_NE(world.GetPathingCategory(i)->maxDepth, 9.0f);
        EXPECT_NE(world.GetPathingCategory(i)->maxSlope, 90.0f);
    }
}

TEST(Q_World, EntriesZeroAndOneUseTheMaskOfEntryThree)
{
    Q_World world;
    world.m_pTerrain = NewTerrain(5, 5);
    SetCategories(world);
    // Mask bits are numbered x + y * width in tiles, so this is bit 12. The bit is cleared after
    // SetCategories because that call creates the mask.
    world.GetPathMask(3)->ClearBit(2 + 2 * 5); // tile (2, 2), inside the border
    ASSERT_EQ(world.RebuildPathGrids(0), 1);
    // Entries 0 and 1 have no mask of their own, so a tile closed for entry 3 is closed for them
    // as well.
    EXPECT_EQ(world.GetPathGrid(0)->IsPassable(2, 2), 0u);
    EXPECT_EQ(world.GetPathGrid(1)->IsPassable(2, 2), 0u);
    EXPECT_TRUE(world.GetPathGrid(2)->IsPassable(2, 2)); // its own mask blocks nothing
    EXPECT_EQ(world.GetPathGrid(3)->IsPassable(2, 2), 0u);

    // The second argument leaves the masks out of this one rebuild. The border does not come from
    // a mask, so it stays blocked.
    ASSERT_EQ(world.RebuildPathGrid(3, 1), 1); // ignoring the masks
    EXPECT_TRUE(world.GetPathGrid(3)->IsPassable(2, 2));
    EXPECT_EQ(world.GetPathGrid(3)->IsPassable(0, 2), 0u); // the border still blocked
}

// Inside a pair of shared-build calls each whole-map build gets the cells of a
// build of its own: the same limits share one test of the tiles, and each
// build applies its own mask (a short one, or one changed since, included).
TEST(Q_World, SharedGridBuildsGiveEveryGridTheCellsOfABuildOfItsOwn)
{
    struct Case {
        const char* name;
        int32_t ignoreMasks;
        uint32_t maskBits; // 0: one bit per tile
        bool maskChangedBetweenBuilds;
    };
    const Case cases[] = {
        {"masks", 0, 0, false},
        {"masks ignored", 1, 0, false},
        {"a mask shorter than the tiles", 0, 20, false},
        {"a mask changed between builds", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto prepare = [&c](Q_World& world) {
            // A width of 37 is no multiple of 32, so rows start in the middle of a mask word and
            // the cells have to be combined across word boundaries.
            world.m_pTerrain = NewTerrain(37, 9);
            // The cliff column makes the tile test block something, so the result depends on the
            // ground as well as on the masks.
            for (uint32_t y = 0; y < 9; ++y)
                MakeCliff(*world.m_pTerrain, 11, y);
            SetCategories(world);
            // Depth 1.5 and slope 40 are entry 3's limits, and entry 0 takes those too. Entries 0,
            // 2 and 3 can then share one tile test, while entry 1, with slope 20 and depth 0.5,
            // needs another.
            world.SetPathingLimits(2, 1.5f, 40.0f); // the same limits as entry 3
            if (c.maskBits) {
                world.GetPathMask(3)->Init(c.maskBits);
                world.GetPathMask(3)->SetAll();
            }
            world.GetPathMask(3)->ClearBit(3 + 2 * 37);
            // This is a different tile from the one closed in mask 3, so entries 2 and 3 need
            // different grids even though their limits are equal.
            world.GetPathMask(2)->ClearBit(33 + 4 * 37);
        };
        // Clears bit 5 + 5 * 37 = 190 of the mask that entries 0, 1 and 3 use. A shared build that
        // kept masked cells from the earlier call would still show the tile open.
        const auto change = [](Q_World& world) { world.GetPathMask(3)->ClearBit(5 + 5 * 37); };
        Q_World own, shared;
        prepare(own);
        prepare(shared);
        shared.BeginSharedGridBuilds();
        // This first build runs inside the pair so that the second one has an earlier result to
        // share. The other world builds only once, after the change.
        ASSERT_EQ(shared.RebuildPathGrids(c.ignoreMasks), 1);
        if (c.maskChangedBetweenBuilds) {
            change(own);
            change(shared);
        }
        ASSERT_EQ(own.RebuildPathGrids(c.ignoreMasks), 1);
        ASSERT_EQ(shared.RebuildPathGrids(c.ignoreMasks), 1);
        shared.EndSharedGridBuilds();
        for (int32_t i = 0; i < 4; ++i) {
            const Q_PathGrid& a = *own.GetPathGrid(i);
            const Q_PathGrid& b = *shared.GetPathGrid(i);
            EXPECT_EQ(a.GetWidth(), b.GetWidth());
            EXPECT_EQ(a.GetHeight(), b.GetHeight());
            EXPECT_EQ(a.GetCells().setCount, b.GetCells().setCount) << "category " << i;
            // The word comparison below needs arrays of equal length, so a difference here has to
            // stop the test.
            ASSERT_EQ(a.GetCells().bitCount, b.GetCells().bitCount);
            // Whole words are compared, so unused bits after the last cell count as well: 333
            // cells need 11 words of 32 bits, which leaves 19 spare bits that both builds must
            // leave alike.
            EXPECT_EQ(std::memcmp(a.GetCells().words, b.GetCells().words,
                                  Q_BitSet::WordCount(a.GetCells().bitCount) * sizeof(uint32_t)),
                      0)
                << "category " << i;
        }
    }
}

// An area rebuild after the ground changed there gives every category the grid
// a whole rebuild gives: limits, masks and the blocked border ring included.
TEST(Q_World, AnAreaRebuildMatchesAWholeRebuildOfEveryCategory)
{
    struct Case {
        const char* name;
        uint32_t x0, y0, x1, y1;
    };
    // x1 and y1 are exclusive: the area 2, 2, 5, 4 covers columns 2 to 4 and rows 2 to 3. The last
    // case runs past the 7 x 6 map, and the rebuild has to cut it to size itself.
    const Case cases[] = {
        {"inside", 2, 2, 5, 4},
        {"on the first row and column", 0, 0, 3, 3},
        {"on the last row and column", 4, 3, 7, 6},
        {"the whole map and more", 0, 0, 99, 99},
    };
    for (const Case& c : cases) {
        for (int32_t ignoreMasks : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (ignoreMasks ? ", masks ignored" : ""));
            Q_World world;
            world.m_pTerrain = NewTerrain(7, 6);
            SetCategories(world);
            // Bits 17 and 25, tiles (3, 2) and (4, 3). Both lie inside the first case's area, so
            // that area rebuild has to apply the masks again.
            world.GetPathMask(3)->ClearBit(3 + 2 * 7);
            world.GetPathMask(2)->ClearBit(4 + 3 * 7);
            ASSERT_EQ(world.RebuildPathGrids(ignoreMasks), 1);
            // Turns every second tile of the area into a cliff, as on a chessboard: (2, 3) is
            // blocked and (2, 2) stays flat. The limits are cut to the map here because MakeCliff
            // writes straight into the vertex array.
            for (uint32_t y = c.y0; y < std::min(c.y1, 6u); ++y)
                for (uint32_t x = c.x0; x < std::min(c.x1, 7u); ++x)
                    if ((x + y) % 2)
                        MakeCliff(*world.m_pTerrain, x, y);
            for (uint32_t i = 0; i < 4; ++i)
                ASSERT_EQ(world.RebuildPathGridArea(i, ignoreMasks, c.x0, c.y0, c.x1, c.y1), 1);
            // The cells are copied because the whole rebuild below overwrites the same grids.
            // References would compare that rebuild with itself.
            std::vector<Q_BitSet> area;
            for (int32_t i = 0; i < 4; ++i)
                area.push_back(world.GetPathGrid(i)->GetCells());
            ASSERT_EQ(world.RebuildPathGrids(ignoreMasks), 1);
            for (int32_t i = 0; i < 4; ++i) {
                const Q_BitSet& whole = world.GetPathGrid(i)->GetCells();
                // The set count is stored apart from the bits, so a partial rebuild can get the
                // bits right and still leave the count wrong.
                EXPECT_EQ(area[i].setCount, whole.setCount) << "category " << i;
                for (uint32_t bit = 0; bit < whole.bitCount; ++bit)
                    EXPECT_EQ(area[i].TestBit(bit), whole.TestBit(bit))
                        << "category " << i << ", tile " << bit;
            }
        }
    }
}

TEST(Q_World, BuildRegionMapsBuildsEntriesZeroTwoAndThree)
{
    Q_World world;
    EXPECT_EQ(world.BuildRegionMaps(), 0); // no terrain
    // Height 4 instead of 0 means that the zero region heights below can only come from taking the
    // mean away: 4 - 4 = 0.
    world.m_pTerrain = NewTerrain(22, 12, 4.0f);
    SetCategories(world);
    ASSERT_EQ(world.BuildRegionMaps(), 1);
    for (int32_t i : {0, 2, 3}) {
        EXPECT_EQ(world.GetPathingCategory(i)->regionsBuilt, 1u) << i;
        EXPECT_GT(world.GetRegionMap(i)->GetSectorCount(), 0u) << i;
    }
    EXPECT_EQ(world.GetPathingCategory(1)->regionsBuilt, 0u);
    EXPECT_EQ(world.GetRegionMap(1), nullptr);

    // Entry 0's regions are squares of at most 10 x 10 tiles: the inner
    // 20 x 10 tiles make two of them.  Entry 3 keeps one region.
    const Q_RegionMap* walkers = world.GetRegionMap(0);
    ASSERT_EQ(walkers->GetSectorCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        const Q_Sector* s = walkers->GetSector(i);
        // The bounds are inclusive, so columns 1 to 10 give 10 - 1 + 1 = 10 tiles.
        EXPECT_LE(s->maxX - s->minX + 1, 10u);
        EXPECT_LE(s->maxY - s->minY + 1, 10u);
    }
    EXPECT_EQ(world.GetRegionMap(3)->GetSectorCount(), 1u);

    // Flat ground: every region height is 0, one per region of entry 0.
    ASSERT_NE(world.m_pRegionHeights, nullptr);
    ASSERT_EQ(world.m_nRegionHeightCount, 2u);
    EXPECT_EQ(world.m_pRegionHeights[0], 0.0f);
    EXPECT_EQ(world.m_pRegionHeights[1], 0.0f);
}

TEST(Q_World, RegionHeightsAreTheMeanGroundHeightsLessTheirMean)
{
    Q_World world;
    // The inner columns 1 to 20 split into regions over columns 1 to 10 and 11 to 20. Their means
    // are 1 and 5, the mean of those is 3, and the table holds 1 - 3 = -2 and 5 - 3 = 2. Tile 10
    // touches the vertices of column 11, but its own record is flat at 1, which is what counts.
    world.m_pTerrain = NewTerrain(22, 12);
    // Tiles left of column 11 at height 1, the others at height 5.
    for (uint32_t r = 0; r <= 12; ++r)
        for (uint32_t c = 0; c <= 22; ++c)
            SetFlat(world.m_pTerrain->m_pVertices[c + r * 23], c < 11 ? 1.0f : 5.0f);
    SetCategories(world);
    ASSERT_EQ(world.BuildRegionMaps(), 1);
    const Q_RegionMap* walkers = world.GetRegionMap(0);
    ASSERT_EQ(walkers->GetSectorCount(), 2u);
    ASSERT_EQ(world.m_nRegionHeightCount, 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        // The side is read from the region's bounds, so the check does not depend on which region
        // is numbered first.
        const bool left = walkers->GetSector(i)->maxX < 11;
        EXPECT_FLOAT_EQ(world.m_pRegionHeights[i], left ? -2.0f : 2.0f) << i;
    }

    // One region: the table holds its plain mean.
    float table[2] = {0.0f, 0.0f};
    // This writes only the entry of the region asked for and takes no overall mean away, which is
    // why 1 or 5 appears here and not -2 or 2.
    world.ComputeRegionHeight(walkers, 0, table);
    EXPECT_FLOAT_EQ(table[0], walkers->GetSector(0)->maxX < 11 ? 1.0f : 5.0f);
    // The table has two entries, so an unchecked index of 2 would write past its end. This call
    // and the next two have to return without doing anything.
    world.ComputeRegionHeight(walkers, 2, table); // no such sector
    world.ComputeRegionHeight(walkers, 1, nullptr);
    world.ComputeRegionHeights(nullptr);
    EXPECT_EQ(world.m_nRegionHeightCount, 2u);
}

TEST(Q_World, BuildRegionMapsFailsWhenEntryTwoHasNoRegionMap)
{
    Q_World world;
    world.m_pTerrain = NewTerrain(12, 12);
    SetCategories(world);
    // A recognisable value that the world now owns. If it is still there afterwards, the failed
    // build did not replace the heights.
    world.m_pRegionHeights = new float[1]{42.0f};
    world.m_nRegionHeightCount = 1;
    delete world.GetPathingCategory(2)->regionMap;
    // The pointer is cleared because the world owns the region map and would otherwise still use
    // and free the deleted one.
    world.GetPathingCategory(2)->regionMap = nullptr;
    EXPECT_EQ(world.BuildRegionMaps(), 0);
    // Entries are built in the order 0, 2, 3 and a failure does not undo earlier work: entry 0
    // stays built, entry 3 is not reached, and the heights are left for a build that completes.
    EXPECT_EQ(world.GetPathingCategory(0)->regionsBuilt, 1u); // built before entry 2 was reached
    EXPECT_EQ(world.GetPathingCategory(3)->regionsBuilt, 0u);
    ASSERT_EQ(world.m_nRegionHeightCount, 1u);
    EXPECT_EQ(world.m_pRegionHeights[0], 42.0f);
}

TEST(Q_World, SealUnreachableRegionsBlocksTheRegionsOfOtherGroups)
{
    Q_World world;
    world.m_pTerrain = NewTerrain(12, 8);
    // A cliff down column 6 cuts the map in two.
    for (uint32_t y = 0; y < 8; ++y)
        MakeCliff(*world.m_pTerrain, 6, y);
    SetCategories(world);
    ASSERT_EQ(world.BuildRegionMaps(), 1);
    const Q_RegionMap* ai = world.GetRegionMap(3);
    // Positions are in world units: (4, 4) is tile (2, 2) and (18, 4) is tile (9, 2), one on each
    // side of the cliff column.
    const uint32_t leftRegion = ai->GetRegionAt(4.0f, 4.0f);
    const uint32_t rightRegion = ai->GetRegionAt(18.0f, 4.0f);
    ASSERT_NE(leftRegion, Q_RegionMap::kNone);
    ASSERT_NE(rightRegion, Q_RegionMap::kNone);
    // Sealing takes a group, not a region index. Regions that connect share a group, so different
    // groups here mean that the cliff cannot be passed.
    const uint32_t group = ai->GetRegionGroup(leftRegion);
    ASSERT_NE(group, ai->GetRegionGroup(rightRegion));

    EXPECT_EQ(world.SealCategoryRegions(group, 1), 0); // entry 1 has no region map
    EXPECT_EQ(world.SealUnreachableRegions(group), 1);
    // Sealing is recorded in the mask by clearing the bits of the other groups' tiles: bit 2 + 3 *
    // 12 = 38 stays set and bit 9 + 3 * 12 = 45 is cleared.
    const Q_BitSet* mask = world.GetPathMask(3);
    EXPECT_EQ(mask->TestBit(2 + 3 * 12), 1); // left side kept
    EXPECT_EQ(mask->TestBit(9 + 3 * 12), 0); // right side sealed
    // This build carries the mask into the grid and the region map, so the sealed side no longer
    // belongs to a region.
    ASSERT_EQ(world.BuildRegionMaps(), 1);
    EXPECT_EQ(world.GetPathGrid(3)->IsPassable(9, 3), 0u);
    EXPECT_TRUE(world.GetPathGrid(3)->IsPassable(2, 3));
    EXPECT_EQ(world.GetRegionMap(3)->GetRegionAt(18.0f, 4.0f), Q_RegionMap::kNone);

    // Nothing left to seal in entry 3; region index 0xFFFF is no region.
    EXPECT_EQ(world.SealCategoryRegions(group, 3), 0);
    // The stored count shows whether a bit was cleared anywhere in the mask, without looking at
    // each tile.
    const uint32_t before = world.GetPathMask(2)->setCount;
    world.BlockRegion(group, 2, Q_RegionMap::kNone);
    EXPECT_EQ(world.GetPathMask(2)->setCount, before);
}

TEST(Q_World, OldPathingCategoriesApplyOnlyToFloatersWalkersAndAI)
{
    Q_World world;
    world.m_pTerrain = NewTerrain(4, 4);
    SetCategories(world);
    Q_BitSet masks[5];
    // Mask k has only bit k set, so the bit found in an entry tells which source mask was copied.
    // 16 bits match the 4 x 4 tiles.
    for (uint32_t k = 0; k < 5; ++k) {
        masks[k].Init(16);
        masks[k].SetBit(k);
    }
    // Layout 5: AI, climber, floater, horse, walker.
    const float limits[5][2] = {{51.0f, 1.0f}, {52.0f, 2.0f}, {53.0f, 3.0f}, {54.0f, 4.0f}, {55.0f, 5.0f}};
    // The arguments are the layout, the limits with their count, and the masks with theirs. The
    // layout decides which position belongs to which category.
    world.ApplyOldPathingCategories(5, limits, 5, masks, 5);
    EXPECT_EQ(world.GetPathingCategory(3)->maxSlope, 51.0f); // AI
    EXPECT_EQ(world.GetPathingCategory(3)->maxDepth, 1.0f);
    EXPECT_EQ(world.GetPathMask(3)->setCount, 16u);          // the AI's mask is not taken
    // The floater is at position 2 of this layout, so entry 2 gets the pair 53 and 3 and the mask
    // with bit 2.
    EXPECT_EQ(world.GetPathingCategory(2)->maxSlope, 53.0f); // floater
    EXPECT_EQ(world.GetPathMask(2)->setCount, 1u);
    EXPECT_EQ(world.GetPathMask(2)->TestBit(2), 1);
    // Entry 0 shows the walker's own 55 here. A later RebuildPathGrids would replace it with entry
    // 3's 51.
    EXPECT_EQ(world.GetPathingCategory(0)->maxSlope, 55.0f); // walker, which has no mask
    EXPECT_EQ(world.GetPathingCategory(1)->maxSlope, 20.0f); // horses untouched

    // Layout 4: climber, floater, horse, walker; fewer limits than categories.
    world.ApplyOldPathingCategories(4, limits, 2, masks, 4);
    EXPECT_EQ(world.GetPathingCategory(2)->maxSlope, 52.0f);
    EXPECT_EQ(world.GetPathMask(2)->TestBit(1), 1);
    EXPECT_EQ(world.GetPathingCategory(0)->maxSlope, 55.0f); // pair 3 not given

    world.ApplyOldPathingCategories(3, limits, 5, masks, 5); // no such layout
    EXPECT_EQ(world.GetPathingCategory(2)->maxSlope, 52.0f);
}

TEST(Q_World, ResetLightsMakesTheAmbientAndThreeTerrainLights)
{
    Q_World world;
    world.ResetLights(Q_Color(0xFF404040u), 0.6f); // no terrain: nothing
    EXPECT_EQ(world.m_pLights, nullptr);
    EXPECT_EQ(world.m_nLightCount, 0u);

    world.m_pTerrain = NewTerrain(4, 4);
    // Each terrain light carries its index in both colour and direction, so the checks below can
    // tell which one was copied where.
    for (uint32_t i = 0; i < 3; ++i) {
        world.m_pTerrain->m_lights[i].color = Q_Color(0xFF000010u + i);
        world.m_pTerrain->m_lights[i].direction = Q_Vec3{static_cast<float>(i), 1.0f, -1.0f};
    }
    // One light is already present, so the call has to replace the array and its count, not add to
    // them.
    world.m_pLights = new Q_WorldLight[1];
    world.m_nLightCount = 1;
    world.ResetLights(Q_Color(0xFF404040u), 0.6f);
    ASSERT_EQ(world.m_nLightCount, 4u);
    const Q_WorldLight* l = world.m_pLights;
    EXPECT_EQ(l[0].ambient, 0xFF404040u);
    EXPECT_EQ(l[0].diffuse, 0u);
    // The float argument is stored as the ambient light's range. The three terrain lights keep a
    // range of 0.
    EXPECT_EQ(l[0].range, 0.6f);
    EXPECT_EQ(l[0].type, 4u);
    EXPECT_EQ(l[0].group, 1u);
    struct Expect {
        uint32_t source;
        uint32_t group;
    };
    // The terrain lights are not copied in order: world light 1 comes from terrain light 2 and
    // shares group 1 with the ambient light, while world lights 2 and 3 come from terrain lights 0
    // and 1 in group 2.
    const Expect expected[3] = {{2, 1}, {0, 2}, {1, 2}};
    for (uint32_t i = 0; i < 3; ++i) {
        const Q_WorldLight& light = l[i + 1];
        EXPECT_EQ(light.diffuse, 0xFF000010u + expected[i].source) << i;
        EXPECT_EQ(light.direction.x, static_cast<float>(expected[i].source)) << i;
        EXPECT_EQ(light.type, 3u);
        EXPECT_EQ(light.group, expected[i].group);
        EXPECT_EQ(light.ambient, 0u);
        EXPECT_EQ(light.range, 0.0f);
    }
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(l[i].scriptName, kNoName);
        EXPECT_EQ(l[i].attenuation[0], 0.0f);
        EXPECT_EQ(l[i].position.x, 0.0f);
    }
}

namespace {

// Everything of a region map that its builds decide, for comparing two.
std::string DescribeRegionMap(const Q_RegionMap* map)
{
    // A missing map gets a text of its own, so it matches another missing map but not an empty
    // one, which would read "0x0:".
    if (!map)
        return "none";
    std::string text = std::to_string(map->GetWidth()) + "x" + std::to_string(map->GetHeight()) + ":";
    // Regions are written in index order, so two maps with the same areas numbered differently do
    // not match.
    for (uint32_t i = 0; i < map->GetSectorCount(); ++i) {
        const Q_Sector& s = *map->GetSector(i);
        text += " [" + std::to_string(s.group) + " " + std::to_string(s.minX) + "-" + std::to_string(s.maxX) +
                "," + std::to_string(s.minY) + "-" + std::to_string(s.maxY) + " z" +
                std::to_string(s.centroid.z) + " n" + std::to_string(s.neighborCount) + "]";
    }
    // Samples the middle of each tile: at 2 units a tile, tile 3 is read at 2 * 3 + 1 = 7, away
    // from the edges.
    for (uint32_t y = 0; y < map->GetHeight(); ++y)
        for (uint32_t x = 0; x < map->GetWidth(); ++x)
            text += " " + std::to_string(map->GetRegionAt(2.0f * float(x) + 1.0f, 2.0f * float(y) + 1.0f));
    return text;
}

// The world's maps next to those of a world built once from the same ground,
// categories and masks.
void ExpectMapsOfAFreshBuild(Q_World& world)
{
    const Q_Terrain& ground = *world.m_pTerrain;
    Q_World fresh;
    // The second world needs a terrain of its own, because each world owns the one it is given.
    // The vertices are copied with their planes, so cliffs and raised ground come along.
    fresh.m_pTerrain = NewTerrain(ground.m_nWidth, ground.m_nHeight);
    std::copy(ground.m_pVertices, ground.m_pVertices + ground.m_nVertexColumns * ground.m_nVertexRows,
              fresh.m_pTerrain->m_pVertices);
    SetCategories(fresh);
    for (int32_t i = 0; i < 4; ++i) {
        // The limits are written straight into the fields. SetPathingLimits would rebuild grids at
        // once and give entry 0 the limits of entry 3.
        fresh.GetPathingCategory(i)->maxSlope = world.GetPathingCategory(i)->maxSlope;
        fresh.GetPathingCategory(i)->maxDepth = world.GetPathingCategory(i)->maxDepth;
        // Entries without a mask are skipped. Where the world has one, the new world has one too,
        // since both take their categories from the same descriptions.
        if (const Q_BitSet* mask = world.GetPathMask(i))
            *fresh.GetPathingCategory(i)->mask = *mask;
    }
    // This world has never been built before, so its result cannot contain anything reused. That
    // makes it the reference.
    ASSERT_EQ(fresh.BuildRegionMaps(), 1);
    for (int32_t i : {0, 2, 3})
        EXPECT_EQ(DescribeRegionMap(world.GetRegionMap(i)), DescribeRegionMap(fresh.GetRegionMap(i))) << i;
    // The heights are indexed below, so the counts have to agree first. The values are then
    // compared exactly, as the same ground must give the same floats.
    ASSERT_EQ(world.m_nRegionHeightCount, fresh.m_nRegionHeightCount);
    for (uint32_t i = 0; i < world.m_nRegionHeightCount; ++i)
        EXPECT_EQ(world.m_pRegionHeights[i], fresh.m_pRegionHeights[i]) << i;
}

TEST(Q_World, RegionMapsFollowEveryChangeOfTheirGridsOrGroundBetweenBuilds)
{
    struct Case {
        const char* name;
        void (*edit)(Q_World&);
    };
    // Each edit changes one thing a second build could wrongly take as unchanged: ground, mask,
    // limits, categories, or an earlier result altered by hand. The lambdas capture nothing, so
    // they convert to the plain function pointer in Case.
    const Case cases[] = {
        {"nothing changed", [](Q_World&) {}},
        {"a cliff across the map",
         [](Q_World& w) {
             for (uint32_t y = 0; y < 14; ++y)
                 MakeCliff(*w.m_pTerrain, 9, y);
         }},
        {"a raised plateau that stays passable",
         [](Q_World& w) {
             // The vertices are flat at 3, so the grids stay the same and only the ground heights
             // move. A build that looked at the grids alone would keep old heights. The row step
             // of 25 is 24 tiles plus one.
             for (uint32_t r = 0; r <= 14; ++r)
                 for (uint32_t c = 0; c <= 8; ++c)
                     SetFlat(w.m_pTerrain->m_pVertices[c + r * 25], 3.0f);
         }},
        {"a tile masked off for the AI", [](Q_World& w) { w.GetPathMask(3)->ClearBit(5 + 5 * 24); }},
        {"a floater's limits", [](Q_World& w) { w.SetPathingLimits(2, 0.0f, 0.5f); }},
        {"a map emptied by hand", [](Q_World& w) { w.GetRegionMap(2)->Reset(); }},
        {"a region height changed by hand", [](Q_World& w) { w.m_pRegionHeights[0] = 42.0f; }},
        {"new categories", [](Q_World& w) { SetCategories(w); }},
        {"another terrain of the same vertex count",
         [](Q_World& w) {
             // The old terrain is deleted here because assigning the pointer does not free it. 15
             // * 25 and 25 * 15 vertices are both 375, so the count alone does not reveal the
             // change. The 336 tiles also match, so the existing masks still fit.
             delete w.m_pTerrain;
             w.m_pTerrain = NewTerrain(14, 24);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Q_World world;
        world.m_pTerrain = NewTerrain(24, 14);
        // The cliff column splits the map from the start, so the first build already has regions
        // on two sides.
        for (uint32_t y = 0; y < 14; ++y)
            MakeCliff(*world.m_pTerrain, 17, y);
        SetCategories(world);
        // The first build leaves results that the second could reuse. Without it, the edits would
        // have nothing outdated to expose.
        ASSERT_EQ(world.BuildRegionMaps(), 1);
        c.edit(world);
        ASSERT_EQ(world.BuildRegionMaps(), 1);
        ExpectMapsOfAFreshBuild(world);
    }
}

} // namespace
