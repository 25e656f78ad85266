/*
 * Calls Q_Terrain's setters, coordinate conversions, list copies and archive mounting on small
 * terrains, and compares the results with values worked out by hand. Make gives each test its own
 * terrain, whose members are often set or read directly to reach a state without the rest of the
 * engine. A tile is 2 world units wide, and a map of w x h tiles has (w + 1) x (h + 1) vertices,
 * numbered row by row.
 */
#include "TerrainFixture.h"
#include "StartFolder.h"
#include "TempDir.h"

#include "Q_Archive.h"
#include "Q_Material.h"
#include "Q_StartPaths.h"
#include "ZpkWriter.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

namespace {

// Compares exactly, so the expected values must be ones that float arithmetic reaches without
// rounding.
void ExpectVec(const Q_Vec3& v, float x, float y, float z)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

class Q_TerrainAccessorsTest : public TerrainFixture {};

TEST_F(Q_TerrainAccessorsTest, WindSpeedIsClampedToAFraction)
{
    Q_Terrain& t = Make(2, 2);
    // The fraction is held to 0..1 and stored as a percentage: 0.25 becomes 25, and 1.5 becomes 1
    // and then 100. NaN fails every ordered comparison, so it needs to end up at 0 explicitly or
    // by the way the clamp is written.
    const struct {
        float given, stored;
    } cases[] = {
        {1.5f, 100.0f}, {-2.0f, 0.0f}, {0.25f, 25.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& c : cases) {
        t.SetWindSpeed(c.given);
        EXPECT_FLOAT_EQ(t.m_fWindSpeed, c.stored) << c.given;
    }
    // Unlike the wind speed, these four are stored as given, with no scaling.
    t.SetMaxWindSpeed(80);
    t.SetInitialHumidity(20);
    t.SetMinHumidity(5);
    t.SetMaxHumidity(90);
    EXPECT_EQ(t.m_fMaxWindSpeed, 80.0f);
    EXPECT_EQ(t.m_fInitialHumidity, 20.0f);
    EXPECT_EQ(t.m_fMinHumidity, 5.0f);
    EXPECT_EQ(t.m_fMaxHumidity, 90.0f);
}

TEST_F(Q_TerrainAccessorsTest, PositionsConvertBetweenTilesAndTheWorld)
{
    Q_Terrain& t = Make(8, 4);
    At(3, 2).height = 1.5f;
    Q_Vec3 p;
    t.GetVertexPos(p, 3, 2);
    ExpectVec(p, 6.0f, 4.0f, 1.5f);
    // Eight tiles make nine vertices in a row, so column 3 of row 2 is index 3 + 2 x 9 = 21.
    t.GetVertexPosByIndex(p, 3 + 2 * 9);
    ExpectVec(p, 6.0f, 4.0f, 1.5f);
    float x = 0.0f, y = 0.0f;
    // No terrain is involved and nothing is clamped: row 7 lies outside this map of four rows and
    // still converts.
    Q_Terrain::GetTileWorldPos(5, 7, &x, &y);
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(y, 14.0f);
    // Both start at 9 so that a result of 0 has to be written. -3 is held at column 0, and 5.9 / 2
    // = 2.95 is cut to row 2.
    uint32_t column = 9, row = 9;
    Q_Terrain::WorldToTile(-3.0f, 5.9f, &column, &row);
    EXPECT_EQ(column, 0u);
    EXPECT_EQ(row, 2u);
    // The map measures 16 x 8 world units, so y stops at 8; the height is left alone.
    Q_Vec3 clamped(-1.0f, 40.0f, 7.0f);
    t.ClampToMap(clamped);
    ExpectVec(clamped, 0.0f, 8.0f, 7.0f);

    Q_TerrainVertex* listed[2] = {&At(1, 1), &At(7, 3)};
    EXPECT_EQ(Q_Terrain::GetListedVertex(listed, 1), &At(7, 3));
    t.GetListedVertexCoords(listed, 1, &column, &row);
    EXPECT_EQ(column, 7u);
    EXPECT_EQ(row, 3u);

    // The position is rounded down to a vertex and not blended: (5.9, 3.9) / 2 = (2.95, 1.95)
    // picks vertex (2, 1), although (3, 2) is nearer.
    At(2, 1).color = 0xFF102030u;
    Q_Color colour;
    t.GetVertexColorAt(colour, 5.9f, 3.9f);
    EXPECT_EQ(colour.packed, 0xFF102030u);
}

TEST_F(Q_TerrainAccessorsTest, VertexNormalIgnoresAnIndexBeyondTheLastRow)
{
    Q_Terrain& t = Make(2, 2);
    // The normals are worked out before being read; on flat ground they point straight up.
    t.RefreshAllPatches(1, 0);
    Q_Vec3 normal(7.0f, 7.0f, 7.0f);
    // A 2 x 2 map has 9 vertices, so 8 is the last index. Index 9 leaves the caller's vector as it
    // was.
    t.GetVertexNormal(normal, 9);
    ExpectVec(normal, 7.0f, 7.0f, 7.0f);
    t.GetVertexNormal(normal, 8);
    ExpectVec(normal, 0.0f, 0.0f, 1.0f);
}

TEST_F(Q_TerrainAccessorsTest, TileSetColourNeedsAnEntryForTheCode)
{
    Q_Terrain& t = Make(2, 2);
    auto* entry = new Q_TileSetEntry;
    entry->code = 7;
    entry->color = Q_Color(0xFF336699u);
    // The entry is put in the list and in the table by code, so both agree on it. It is not
    // deleted here.
    t.m_tileSetEntries.AddTail(entry);
    t.m_pTileSetByCode[7] = entry;
    Q_Color colour;
    EXPECT_EQ(t.GetTileSetColor(6, colour), 0);
    ASSERT_EQ(t.GetTileSetColor(7, colour), 1);
    EXPECT_EQ(colour.packed, 0xFF336699u);
}

TEST_F(Q_TerrainAccessorsTest, WaterBodiesFillTheCallersListInTheTerrainsOrder)
{
    Q_Terrain& t = Make(2, 2);
    t.m_waterBodies.AddTail(Q_WaterBody{3, 1.5f});
    t.m_waterBodies.AddTail(Q_WaterBody{9, -2.0f});
    Q_List<Q_WaterBody> copy;
    copy.AddTail(Q_WaterBody{42, 7.0f}); // what the caller's list held is replaced
    t.GetWaterBodies(copy);
    ASSERT_EQ(copy.count, 2u);
    EXPECT_EQ(copy.head->item.id, 3);
    EXPECT_EQ(copy.tail->item.level, -2.0f);
    t.GetWaterBodies(copy); // asking again gives the same list
    ASSERT_EQ(copy.count, 2u);
    EXPECT_EQ(copy.head->item.id, 3);
    EXPECT_EQ(copy.head->next->item.id, 9);

    // With nothing to copy, the caller's list is still emptied, so no old bodies stay in it.
    t.m_waterBodies.Clear();
    t.GetWaterBodies(copy);
    EXPECT_EQ(copy.count, 0u);
    EXPECT_EQ(copy.head, nullptr);
}

TEST_F(Q_TerrainAccessorsTest, CloudShadowsSwitchTheWaterMaterialsSecondStage)
{
    Q_Terrain& t = Make(2, 2);
    Q_Material* water = Q_HandleToObject(t.m_hWaterMaterial);
    ASSERT_NE(water, nullptr);
    t.m_hCloudShadowTexture = t.m_hWaterTexture; // any loaded texture will do
    EXPECT_EQ(t.ShowCloudShadows(1), 1);
    if (t.m_hWaterTexture) {
        EXPECT_EQ(water->stages[1].texture, t.m_hWaterTexture);
    }
    EXPECT_EQ(t.ShowCloudShadows(0), 1);
    EXPECT_EQ(water->stages[1].texture, nullptr);
    EXPECT_EQ(t.m_bCloudShadows, 0);
    // The handle was borrowed from m_hWaterTexture, so it is taken out again and the terrain goes
    // into teardown naming that texture once.
    t.m_hCloudShadowTexture = nullptr;
}

TEST_F(Q_TerrainAccessorsTest, DetailSuffixNamesTheThreeLevelsOnly)
{
    // Levels 0 and 4 lie just outside 1..3 and leave the name unchanged.
    const struct {
        int32_t level;
        const char* name;
    } cases[] = {{0, "Grass"}, {1, "Grass_LOW"}, {2, "Grass_MEDIUM"}, {3, "Grass_HIGH"}, {4, "Grass"}};
    for (const auto& c : cases) {
        Q_String name("Grass");
        Q_Terrain::AppendDetailSuffix(name, c.level);
        EXPECT_EQ(name, Q_String(c.name)) << c.level;
    }
}

TEST_F(Q_TerrainAccessorsTest, TheTileSetArchiveIsMountedOncePerSetAndLevel)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "Terrain" / "Grass_MEDIUM");
    for (const char* name : {"Grass_MEDIUM.ZPK", "Grass_HIGH.ZPK"}) {
        zpk::ZpkWriter writer;
        writer.Add("ground.txt", std::string("from the archive"));
        ASSERT_TRUE(writer.Write(dir / "Terrain" / name));
    }
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // anything is mounted.
    std::ofstream(dir / "Terrain" / "Grass_MEDIUM" / "ground.txt") << "loose";
    // MountTileSetArchive takes no path, so the start folder must point at the test's directory
    // before the call. Being declared after dir, it is also undone before dir goes.
    StartFolder start(dir.Path());

    Q_Terrain& t = Make(2, 2);
    t.m_tileSetName = Q_String("Grass");
    t.m_nDetailLevel = 2;
    t.MountTileSetArchive();
    const Q_MountHandle first = t.m_hTileSetArchive;
    ASSERT_NE(first, nullptr);
    t.MountTileSetArchive();
    EXPECT_EQ(t.m_hTileSetArchive, first); // the same set and level: mounted once
    Q_String path;
    ASSERT_EQ(Q_File::GetMountedArchive(first)->GetPath(path), 1);
    Q_String fileName;
    path.GetFileName(fileName, true);
    EXPECT_EQ(fileName, Q_String("Grass_MEDIUM.ZPK"));
    // The loose file of the folder of the same name comes first.
    Q_File file;
    ASSERT_EQ(file.OpenRead(Q_String("ground.txt")), 1);
    char text[8] = {};
    // Five characters go into eight zeroed bytes, which leaves the terminator for the comparison
    // below.
    ASSERT_EQ(file.Read(text, 1, 5), 1);
    EXPECT_STREQ(text, "loose");
    file.Close();

    t.m_nDetailLevel = 3;
    // The set is the same but the level is not, which is enough to replace the mounted archive.
    t.MountTileSetArchive();
    ASSERT_NE(t.m_hTileSetArchive, nullptr);
    ASSERT_EQ(Q_File::GetMountedArchive(t.m_hTileSetArchive)->GetPath(path), 1);
    path.GetFileName(fileName, true);
    EXPECT_EQ(fileName, Q_String("Grass_HIGH.ZPK"));

    // A set without an archive leaves the terrain without one.
    t.m_tileSetName = Q_String("Sand");
    t.MountTileSetArchive();
    EXPECT_EQ(t.m_hTileSetArchive, nullptr);
}

} // namespace
