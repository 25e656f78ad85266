/*
 * Saves worlds without a terrain and checks the level file byte by byte, then loads such files
 * back whole, cut, altered or marked with another version. FillSmallLevel gives most parts of a
 * world a value of their own, OpenLevel loads in the host's order, and FogEnd finds offsets for
 * tests that edit the bytes. Several tests look at the last arrays of the file, since these come
 * out right only if everything before them was read at its exact length. The level version is
 * shared by all worlds and read through Q_GetLevelVersion.
 */
#include "Q_World.h"

#include "AllocationWatch.h"
#include "FileSizeLimit.h"
#include "LevelFolder.h"
#include "Mutations.h"
#include "Q_Array.h"
#include "Q_BitSet.h"
#include "Q_LevelVersion.h"
#include "Q_PathGrid.h"
#include "PathingFixtures.h"
#include "Q_RegionBuilder.h"
#include "Q_RegionMap.h"
#include "Q_StartPaths.h"
#include "RecordFile.h"
#include "StartFolder.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The host's four categories.
void SetHostCategories(Q_World& world)
{
    Q_PathingCategoryDesc descs[4];
    // The fourth name repeats the first and is replaced below. Load finds categories by name, so
    // two entries must not share one.
    const char* names[4] = {"PATHING_CATEGORY_WALKER", "PATHING_CATEGORY_AI", "PATHING_CATEGORY_FLOATER",
                            "PATHING_CATEGORY_WALKER"};
    const int32_t types[4] = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i) {
        descs[i].categoryName = names[i];
        descs[i].type = types[i];
        // Each entry has its own limits: entry 2 gets a slope of 32 and a depth of 3, the values
        // the tests look for.
        descs[i].maxSlope = 30.0f + static_cast<float>(i);
        descs[i].maxDepth = 1.0f + static_cast<float>(i);
    }
    // Entry 3 is found by its own name.
    descs[3].categoryName = "PATHING_CATEGORY_FLOATER2";
    world.SetPathingCategories(descs, 4);
}

// The world as the host opens a level: cleared, categories set, loaded.
int OpenLevel(Q_World& world, const Q_String& path)
{
    // The order matters: Clear drops the categories, and Load fills only those it finds by name,
    // so they must be set in between.
    world.Clear();
    SetHostCategories(world);
    return world.Load(path);
}

// Fills new records with a byte pattern: with seed 1 the bytes run 1, 8, 15 and so on, wrapping at
// 256. A different seed for each array makes a mix-up between arrays visible. T has to be plain
// data, as its bytes are overwritten, and the caller takes over the array.
template <typename T> T* Records(uint32_t count, uint8_t seed)
{
    T* records = new T[count];
    uint8_t* bytes = reinterpret_cast<uint8_t*>(records);
    for (size_t i = 0; i < sizeof(T) * count; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return records;
}

// A small level without a terrain: every text, setting, colour and record
// array set to something of its own.
void FillSmallLevel(Q_World& world)
{
    world.Clear();
    SetHostCategories(world);
    world.m_name = "Two Rivers";
    world.m_description = "A level of tests";
    world.m_nSetting1 = 11;
    world.m_nSetting2 = 22;
    world.m_nStartPointCount = 2;
    world.m_bHorseSpawn = 1;
    world.m_bWolfSpawn = 0;
    world.m_nSetting3 = 33;
    world.m_nGameTypes = 3;
    // The products wrap at 16 bits, but since 31 is odd no two pixels are equal, so a shifted or
    // swapped part of the map would be noticed.
    for (uint32_t i = 0; i < Q_World::kMiniMapSide * Q_World::kMiniMapSide; ++i)
        world.m_miniMap[i] = static_cast<uint16_t>(i * 31);
    world.m_lakeColorStart = 0x80112233u;
    world.m_lakeColorEnd = 0xFF445566u;
    world.m_nColorRangeStart = 1;
    world.m_nColorRangeEnd = 9;
    world.m_nMaxLakeDepth = 40;
    world.m_fogOfWarColor = 0x40A0B0C0u;

    Q_Array<Q_String> list;
    list.Add(Q_String("Gate"));
    list.Add(Q_String("CREATURE_HORSE"));
    Q_StringArray names;
    // Sorting puts CREATURE_HORSE before Gate, so Gate is found at index 1 after a load.
    names.SetSorted(list);
    world.PackNameTable(names);

    // The assignment inside the argument sets the count and passes it on, so the count and the
    // array length cannot differ.
    world.m_pPlayers = Records<Q_WorldPlayer>(world.m_nPlayerCount = 2, 1);
    world.m_pUnits = Records<Q_WorldObject>(world.m_nUnitCount = 3, 2);
    world.m_pBuildings = Records<Q_WorldObject>(world.m_nBuildingCount = 1, 3);
    world.m_pObjects = Records<Q_ScaledWorldObject>(world.m_nObjectCount = 2, 4);
    world.m_pStaticObjects = Records<Q_ScaledWorldObject>(world.m_nStaticObjectCount = 1, 5);
    world.m_pEffects = Records<Q_ScaledWorldObject>(world.m_nEffectCount = 1, 6);
    world.m_pSounds = Records<Q_WorldSound>(world.m_nSoundCount = 1, 7);
    world.m_pTrees = Records<Q_WorldTree>(world.m_nTreeCount = 4, 8);
    world.m_pRicePlants = Records<Q_WorldRicePlant>(world.m_nRicePlantCount = 2, 9);
    world.m_pWaypoints = Records<Q_WorldWaypoint>(world.m_nWaypointCount = 1, 10);
    // Defensive points stay empty: an absent array is stored as the flag 0.
    world.m_pSpawnPoints = Records<Q_WorldSpawnPoint>(world.m_nSpawnPointCount = 1, 12);
    world.m_pStartPoints = Records<Q_WorldStartPoint>(world.m_nStartPointRecordCount = 2, 13);
    world.m_pWaterGatherPoints = Records<Q_WorldWaterGatherPoint>(world.m_nWaterGatherPointCount = 1, 14);
    world.m_pLights = Records<Q_WorldLight>(world.m_nLightCount = 4, 15);
    world.m_pForestAlerts = Records<Q_WorldForestAlert>(world.m_nForestAlertCount = 1, 16);
    world.m_pCameraPoints = Records<Q_WorldCameraPoint>(world.m_nCameraPointCount = 2, 17);

    // A mask of its own for the floater, and region heights.
    Q_BitSet* mask = world.GetPathMask(2);
    // Forty bits, all set but bit 3, so a test can tell a clear bit from its set neighbour.
    mask->Init(40);
    mask->SetAll();
    mask->ClearBit(3);
    // Walker regions and grid built on a small ground of its own.
    BareTerrain ground(6, 4, 1.0f);
    // The grid is drawn before the builder reads it, and the region map is built from the builder
    // after that. The drawing has the 6 x 4 tiles of the ground.
    DrawGrid(*world.GetPathGrid(0), {"######", "#..#.#", "#....#", "######"});
    Q_RegionBuilder builder;
    builder.Build(ground.terrain, *world.GetPathGrid(0));
    world.GetRegionMap(0)->BuildFromRegions(builder);
    // Without this flag Save leaves the region map out of the file.
    world.GetPathingCategory(0)->regionsBuilt = 1;
    world.m_pRegionHeights = new float[3]{-1.0f, 0.5f, 0.5f};
    world.m_nRegionHeightCount = 3;
}

// An empty string is stored as a flag byte and a 4-byte count, 5 bytes in all. The writer is
// returned so that calls can be chained.
ByteWriter& EmptyString(ByteWriter& w)
{
    return w.U8(0).U32(0);
}

// Offset of the byte after the fog-of-war colour in a file of a world without
// terrain: version, the two strings, settings, game types, mini-map, terrain
// flag, five lake values, fog.
size_t FogEnd(const Q_World& world)
{
    // With two empty strings this is 4 + 5 + 5 + 24 + 2 + 32768 + 4 + 20 + 4 = 32836. A terrain
    // would add its section after the flag, and the sum would no longer hold.
    return 4 + world.m_name.GetSerializedSize() + world.m_description.GetSerializedSize() + 24 + 2 + 32768 +
           4 + 20 + 4;
}

float VersionOf(const std::vector<uint8_t>& bytes)
{
    float v = 0.0f;
    std::memcpy(&v, bytes.data(), sizeof v);
    return v;
}

// Changes only the first four bytes; what follows keeps the layout it was saved with. The file
// must hold at least those four.
void SetVersion(std::vector<uint8_t>& bytes, float v)
{
    std::memcpy(bytes.data(), &v, sizeof v);
}

} // namespace

TEST(Q_WorldLevelFile, FreshWorldWithoutTerrainSavesTheDefaultLayout)
{
    LevelFolder folder;
    Q_World world;
    ASSERT_EQ(world.Save(folder.Path("fresh.vmp")), 1);

    ByteWriter expected;
    expected.F32(0.68f);
    EmptyString(expected);
    EmptyString(expected);
    // Six 32-bit settings, of which only the last is 1, then the 16-bit game types.
    expected.U32(0).U32(0).U32(0).U32(0).U32(0).U32(1).U16(15);
    expected.Append(std::vector<uint8_t>(32768, 0));
    // The terrain flag is 0, so the five lake values and the fog colour follow directly.
    expected.U32(0).U32(0xFFFFFFFF).U32(0xFF26805F).U32(0).U32(4).U32(32).U32(world.m_fogOfWarColor.packed);
    expected.U32(0);
    for (int i = 0; i < 12; ++i)
        expected.U32(0);
    // A new world already has four categories without being given them, unlike a cleared one. Each
    // takes 4 + 5 + 8 + 12 = 29 bytes here.
    expected.U32(1).U32(4);
    for (int i = 0; i < 4; ++i) {
        expected.U32(0xFFFFFFFF);
        EmptyString(expected).F32(0.0f).F32(0.0f).U32(0).U32(0).U32(0);
    }
    // The region height flag, stored only along with categories; the cleared world of the next
    // test has neither.
    expected.U32(0);
    for (int i = 0; i < 6; ++i)
        expected.U32(0);
    EXPECT_EQ(folder.Bytes("fresh.vmp"), expected.bytes);
}

TEST(Q_WorldLevelFile, ClearedWorldStoresNoCategoriesAndNoRegionHeightFlag)
{
    LevelFolder folder;
    Q_World world;
    world.Clear();
    ASSERT_EQ(world.Save(folder.Path("cleared.vmp")), 1);
    const std::vector<uint8_t> bytes = folder.Bytes("cleared.vmp");
    // Blob size, twelve arrays, categories 0, then the six last flags.
    const size_t tail = FogEnd(world);
    // The tail is 80 bytes: the blob size 4, twelve array flags 48, the category flag 4 and six
    // last flags 24. All are zero in a cleared world.
    ASSERT_EQ(bytes.size(), tail + 4 + 48 + 4 + 24);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + static_cast<long>(tail), bytes.end()),
              std::vector<uint8_t>(4 + 48 + 4 + 24, 0));
}

TEST(Q_WorldLevelFile, SmallLevelComesBackByteForByte)
{
    LevelFolder folder;
    Q_World world;
    FillSmallLevel(world);
    ASSERT_EQ(world.Save(folder.Path("first.vmp")), 1);

    Q_World loaded;
    ASSERT_EQ(OpenLevel(loaded, folder.Path("first.vmp")), 1);
    EXPECT_EQ(Q_GetLevelVersion(), 0.68f);
    EXPECT_TRUE(loaded.m_name == Q_String("Two Rivers"));
    // The stored name has replaced the file name, first, as the map key.
    EXPECT_TRUE(loaded.m_mapKey == Q_String("Two Rivers"));
    EXPECT_TRUE(loaded.m_description == Q_String("A level of tests"));
    EXPECT_EQ(loaded.m_nSetting1, 11u);
    EXPECT_EQ(loaded.m_nSetting3, 33u);
    EXPECT_EQ(loaded.m_nStartPointCount, 2u);
    EXPECT_EQ(loaded.m_bHorseSpawn, 1u);
    EXPECT_EQ(loaded.m_nGameTypes, 3);
    EXPECT_EQ(std::memcmp(loaded.m_miniMap, world.m_miniMap, sizeof world.m_miniMap), 0);
    EXPECT_EQ(loaded.m_lakeColorStart.packed, 0x80112233u);
    EXPECT_EQ(loaded.m_lakeColorEnd.packed, 0xFF445566u);
    EXPECT_EQ(loaded.m_nColorRangeEnd, 9u);
    EXPECT_EQ(loaded.m_nMaxLakeDepth, 40u);
    EXPECT_EQ(loaded.m_fogOfWarColor.packed, 0x40A0B0C0u);
    // Loading unpacks the blob into m_names and keeps no blob, which is why the names are packed
    // again before the second save.
    EXPECT_EQ(loaded.m_nNameBlobSize, 0u);
    EXPECT_EQ(loaded.m_pNameBlob, nullptr);
    ASSERT_EQ(loaded.m_names.GetCount(), 2u);
    EXPECT_TRUE(*loaded.GetName(1) == Q_String("Gate"));
    ASSERT_EQ(loaded.m_nTreeCount, 4u);
    EXPECT_EQ(std::memcmp(loaded.m_pTrees, world.m_pTrees, 4 * sizeof(Q_WorldTree)), 0);
    ASSERT_EQ(loaded.m_nCameraPointCount, 2u);
    EXPECT_EQ(std::memcmp(loaded.m_pCameraPoints, world.m_pCameraPoints, 2 * sizeof(Q_WorldCameraPoint)), 0);
    EXPECT_EQ(loaded.m_pDefensivePoints, nullptr);
    EXPECT_EQ(loaded.m_nDefensivePointCount, 0u);
    ASSERT_EQ(loaded.m_nRegionHeightCount, 3u);
    EXPECT_EQ(loaded.m_pRegionHeights[0], -1.0f);
    ASSERT_NE(loaded.GetPathMask(2), nullptr);
    EXPECT_EQ(loaded.GetPathMask(2)->bitCount, 40u);
    EXPECT_EQ(loaded.GetPathMask(2)->TestBit(3), 0);
    EXPECT_EQ(loaded.GetPathMask(2)->TestBit(4), 1);
    EXPECT_EQ(loaded.GetPathingCategory(2)->maxSlope, 32.0f);
    EXPECT_EQ(loaded.GetPathingCategory(2)->maxDepth, 3.0f);

    // The host packs the same names again before it saves.
    loaded.PackNameTable(Q_StringArray(loaded.m_names));
    ASSERT_EQ(loaded.Save(folder.Path("second.vmp")), 1);
    EXPECT_EQ(folder.Bytes("second.vmp"), folder.Bytes("first.vmp"));
}

TEST(Q_WorldLevelFile, StoredCategoriesWithoutAnEntryAreReadPast)
{
    LevelFolder folder;
    Q_World world;
    FillSmallLevel(world);
    // The climber is never found, so its mask and limits change nothing.
    world.GetPathingCategory(2)->name = "PATHING_CATEGORY_CLIMBER";
    ASSERT_EQ(world.Save(folder.Path("climber.vmp")), 1);

    Q_World loaded;
    ASSERT_EQ(OpenLevel(loaded, folder.Path("climber.vmp")), 1);
    EXPECT_EQ(loaded.GetPathingCategory(2)->maxSlope, 32.0f);
    // The stored mask had 40 bits; none of them reached the floater.
    EXPECT_EQ(loaded.GetPathMask(2)->bitCount, 0u);
    // These arrays follow the categories, so their counts show that the unknown category was
    // skipped at its full length.
    EXPECT_EQ(loaded.m_nRegionHeightCount, 3u);
    EXPECT_EQ(loaded.m_nStartPointRecordCount, 2u);
    EXPECT_EQ(loaded.m_nCameraPointCount, 2u);
}

TEST(Q_WorldLevelFile, ARegionMapWhoseRegionsAreNotBuiltIsNotStored)
{
    LevelFolder folder;
    Q_World world;
    FillSmallLevel(world);
    ASSERT_EQ(world.Save(folder.Path("built.vmp")), 1);
    Q_World loaded;
    ASSERT_EQ(OpenLevel(loaded, folder.Path("built.vmp")), 1);
    EXPECT_EQ(loaded.GetPathingCategory(0)->regionsBuilt, 1u);
    EXPECT_EQ(loaded.GetRegionMap(0)->GetSectorCount(), world.GetRegionMap(0)->GetSectorCount());
    EXPECT_EQ(loaded.GetPathGrid(0)->IsPassable(1, 1), world.GetPathGrid(0)->IsPassable(1, 1));

    Q_PathingCategory* category = world.GetPathingCategory(0);
    category->regionsBuilt = 0;
    ASSERT_EQ(world.Save(folder.Path("unbuilt.vmp")), 1);
    EXPECT_LT(folder.Bytes("unbuilt.vmp").size(), folder.Bytes("built.vmp").size());
    // The same world held a region map from the load before, so a sector count of 0 also shows
    // that opening a level drops the old one.
    ASSERT_EQ(OpenLevel(loaded, folder.Path("unbuilt.vmp")), 1);
    EXPECT_EQ(loaded.GetPathingCategory(0)->regionsBuilt, 0u);
    EXPECT_EQ(loaded.GetRegionMap(0)->GetSectorCount(), 0u);

    // A set flag without a map stores 0, so no map is expected where none
    // follows.
    category->regionsBuilt = 1;
    delete category->regionMap;
    // Cleared together with the map, so that nothing reaches the freed object later.
    category->regionMap = nullptr;
    ASSERT_EQ(world.Save(folder.Path("nomap.vmp")), 1);
    // The stored flag depends on both the setting and the map, so the two files are equal byte for
    // byte.
    EXPECT_EQ(folder.Bytes("nomap.vmp"), folder.Bytes("unbuilt.vmp"));
    ASSERT_EQ(OpenLevel(loaded, folder.Path("nomap.vmp")), 1);
    EXPECT_EQ(loaded.m_nCameraPointCount, 2u);
}

TEST(Q_WorldLevelFile, LoadsByTheStoredVersion)
{
    LevelFolder folder;
    Q_World world;
    FillSmallLevel(world);
    ASSERT_EQ(world.Save(folder.Path("level.vmp")), 1);
    const std::vector<uint8_t> good = folder.Bytes("level.vmp");
    ASSERT_EQ(VersionOf(good), 0.68f);

    struct Case {
        float version;
        int loads;
    };
    // The older layouts are read elsewhere; the current layout reads 0.68
    // and anything later as it stands.
    const Case cases[] = {{0.7f, 1}, {2.0f, 1}, {0.565f, 0}, {0.45f, 0}, {0.645f, 0}, {0.0f, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        // Only the number changes, not the layout behind it, so a version that loads is one read
        // by the current layout.
        SetVersion(bytes, c.version);
        folder.SetBytes("versioned.vmp", bytes);
        Q_World loaded;
        EXPECT_EQ(OpenLevel(loaded, folder.Path("versioned.vmp")), c.loads) << c.version;
        // The stored version is kept even when the load then fails.
        EXPECT_EQ(Q_GetLevelVersion(), c.version);
    }
}

TEST(Q_WorldLevelFile, AFileWithoutAWholeVersionFailsAndKeepsTheFileNameAsMapKey)
{
    LevelFolder folder;
    // A version takes four bytes, so files of 0 to 3 bytes end inside it.
    for (size_t size = 0; size < 4; ++size) {
        folder.SetBytes("Short Map.vmp", std::vector<uint8_t>(size, 0x3F));
        Q_World world;
        world.m_name = "kept";
        EXPECT_EQ(OpenLevel(world, folder.Path("Short Map.vmp")), 0) << size;
        // The version reads as 0, not as whatever an earlier load in the same process left behind.
        EXPECT_EQ(Q_GetLevelVersion(), 0.0f);
        EXPECT_TRUE(world.m_mapKey == Q_String("Short Map"));
    }
    Q_World world;
    EXPECT_EQ(OpenLevel(world, folder.Path("missing.vmp")), 0);
}

TEST(Q_WorldLevelFile, ARelativePathNamesAFileOfTheStartFoldersLevelsFolder)
{
    LevelFolder folder;
    Q_World world;
    FillSmallLevel(world);
    ASSERT_EQ(world.Save(folder.Path("Levels\\River Map.vmp")), 1);
    std::vector<uint8_t> bytes = folder.Bytes("Levels/River Map.vmp");
    // This version fails before the stored name is read, which leaves the key taken from the file
    // name to be seen below.
    SetVersion(bytes, 0.45f);
    folder.SetBytes("Levels/Old Map.vmp", bytes);

    // While this object lives, its folder is the start folder, and River Map.vmp is looked up as
    // Levels/River Map.vmp below it.
    StartFolder start(folder.Root());
    Q_World loaded;
    ASSERT_EQ(OpenLevel(loaded, Q_String("River Map.vmp")), 1);
    EXPECT_EQ(loaded.m_nTreeCount, 4u);
    // The map key is the file's name until the stored name replaces it.
    EXPECT_EQ(OpenLevel(loaded, Q_String("Old Map.vmp")), 0);
    EXPECT_TRUE(loaded.m_mapKey == Q_String("Old Map"));
}

TEST(Q_WorldLevelFile, AVersion067FileHasNoFogOfWarColour)
{
    LevelFolder folder;
    Q_World world;
    FillSmallLevel(world);
    ASSERT_EQ(world.Save(folder.Path("level.vmp")), 1);
    std::vector<uint8_t> bytes = folder.Bytes("level.vmp");
    const size_t fogEnd = FogEnd(world);
    // The colour is the last four bytes before FogEnd. Taking them out moves all later data up, as
    // in a file that never had the field.
    bytes.erase(bytes.begin() + static_cast<long>(fogEnd - 4), bytes.begin() + static_cast<long>(fogEnd));
    SetVersion(bytes, 0.67f);
    folder.SetBytes("old.vmp", bytes);

    Q_World loaded;
    // A value unlike the default, so the check below shows that opening the old file replaced it.
    loaded.m_fogOfWarColor = 0x12345678u;
    ASSERT_EQ(OpenLevel(loaded, folder.Path("old.vmp")), 1);
    EXPECT_EQ(loaded.m_fogOfWarColor.packed, Q_Color(0.25f, 0.5f, 0.5f, 0.3f).packed);
    // The channel has to come from the float and not from the packed byte: 0.3 * 255 is 76.5,
    // which no byte can hold exactly.
    EXPECT_EQ(loaded.m_fogOfWarColor.a, 0.3f);
    // Right counts at the end of the file show that no bytes were read for the missing colour.
    EXPECT_EQ(loaded.m_nCameraPointCount, 2u);
    EXPECT_EQ(loaded.m_nRegionHeightCount, 3u);
}

TEST(Q_WorldLevelFile, FailedSaveKeepsThePreviousFile)
{
    LevelFolder folder;
    Q_World world;
    FillSmallLevel(world);
    ASSERT_EQ(world.Save(folder.Path("level.vmp")), 1);
    const std::vector<uint8_t> before = folder.Bytes("level.vmp");

    // With another name the new file would differ from the old one, so equal bytes below mean the
    // old file was left alone.
    world.m_name = "Changed";
    {
        // The limit ends with this block, so the last save runs without it.
        FileSizeLimit limit(1000); // the mini-map alone is larger
        EXPECT_EQ(world.Save(folder.Path("level.vmp")), 0);
    }
    EXPECT_EQ(folder.Bytes("level.vmp"), before);
    EXPECT_FALSE(world.m_File.IsOpen());
    // And the world saves again once the disk has room.
    EXPECT_EQ(world.Save(folder.Path("level.vmp")), 1);
}

TEST(Q_WorldLevelFile, SaveToAFolderFails)
{
    LevelFolder folder;
    Q_World world;
    // The first save succeeds, so sub exists as a folder when the next one tries to write a file
    // of that name.
    ASSERT_EQ(world.Save(folder.Path("sub\\level.vmp")), 1);
    EXPECT_EQ(world.Save(folder.Path("sub")), 0);
    EXPECT_FALSE(world.m_File.IsOpen());
}

TEST(Q_WorldLevelFile, DamagedLevelsFailWithoutCrashingOrAllocatingHugely)
{
    LevelFolder folder;
    Q_World world;
    FillSmallLevel(world);
    ASSERT_EQ(world.Save(folder.Path("good.vmp")), 1);
    const std::vector<uint8_t> good = folder.Bytes("good.vmp");

    // The counts after the mini-map: blob size, the record arrays' flags and
    // counts, the category count.
    mutation::MutationPlan plan;
    plan.cutStep = 7;
    plan.everyOffset = false;
    plan.randomCases = 400;
    const size_t fogEnd = FogEnd(world);
    // Takes each 32-bit step in the 400 bytes after the fog colour and in roughly the last 1200
    // bytes of the file. The loop condition keeps at below the file size, so the subtraction
    // cannot wrap.
    for (size_t at = fogEnd; at + 4 <= good.size(); at += 4)
        if (at < fogEnd + 400 || good.size() - at < 1200)
            plan.fields.push_back(at);
    // The name starts after the 4-byte version, with a flag byte before its count: 4 + 1 = 5. The
    // description's count is found the same way.
    plan.fields.push_back(5);                                        // the name's count
    plan.fields.push_back(4 + world.m_name.GetSerializedSize() + 1); // the description's count
    // Counted back from FogEnd: the fog colour 4, five lake values 20 and the flag itself 4.
    plan.fields.push_back(fogEnd - 28);                              // the terrain present flag

    for (const mutation::Mutant& mutant : mutation::Mutants(good, plan)) {
        folder.SetBytes("damaged.vmp", mutant.bytes);
        Q_World loaded;
        // The steps of OpenLevel are written out here so that Measure sees the allocations of Load
        // and not those of the setup.
        loaded.Clear();
        SetHostCategories(loaded);
        int result = -1;
        const AllocationStats stats = Measure([&] { result = loaded.Load(folder.Path("damaged.vmp")); });
        EXPECT_TRUE(result == 0 || result == 1) << mutant.what;
        // The bound follows the size of the sound file, so a huge count in a damaged one must be
        // rejected before memory is taken for it.
        EXPECT_LT(stats.largest, 2 * good.size()) << mutant.what;
        if (mutant.what.rfind("cut to ", 0) == 0) {
            EXPECT_EQ(result, 0) << mutant.what;
        }
        // The file must be closed after failed loads as well as after good ones.
        EXPECT_FALSE(loaded.m_File.IsOpen());
    }
}
