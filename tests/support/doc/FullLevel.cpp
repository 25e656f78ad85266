/*
 * Fills a map with many kinds of things a level file stores, and checks that two level files hold
 * the same map. Filling shapes the ground and the lake first, because objects and sounds take
 * their height from it, and then places markers, objects, lights, sounds and plants. Comparing
 * cuts each file into parts by reading it, pairs the lake ids of the two files through the
 * water-body summary, and then compares part by part. A fatal check inside a helper leaves only
 * that helper, so the two entry points ask HasFatalFailure before steps that depend on earlier
 * ones.
 */
#include "FullLevel.h"

#include "CEditorLight.h"
#include "CMapMarker.h"
#include "CPointSteps.h"
#include "CTileSet.h"
#include "DocFixture.h"
#include "EnginePaths.h"
#include "WedVegetation.h"

#include "Q_File.h"
#include "Q_Light.h"
#include "Q_PathingCategory.h"
#include "Q_StringArray.h"
#include "Q_Terrain.h"
#include "Q_World.h"
#include "Q_WorldRecords.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <vector>

namespace {

// Gives the marker its id, registers its name and appends it to the document's list for that kind.
// The returned pointer lets the caller set the fields that only this kind has. The height is used
// as given and is not taken from the ground.
CMapMarker* AddMarker(CWedDoc& doc, CMarkerKind kind, const char* name, float x, float y, float z = 0.5f)
{
    CMapMarker* marker = Wed_NewMarker(kind);
    marker->AssignId(doc);
    marker->m_strName = Q_String(name);
    marker->m_vPosition = Q_Vec3(x, y, z);
    doc.RegisterName(marker->m_strName);
    Wed_MarkerList(doc, kind)->AddTail(marker);
    return marker;
}

// The type and category are set before Create, and the object joins the document last, when its
// values are complete. Its z comes from the ground at x, y, so the terrain must have its final
// shape by then. The turn is in degrees about the z axis.
void AddObject(CWedDoc& doc, const char* type, float x, float y, const char* name, int32_t player, float turn,
               Q_Vec3 scale)
{
    auto* object = new CMapObject;
    object->SetType(doc, doc.FindObjectType(Q_String(type)));
    object->SetCategoryFromType();
    ASSERT_TRUE(object->Create(doc)) << type;
    object->SetPosition(x, y, doc.GetTerrain()->GetGroundHeight(x, y));
    Q_Quaternion turned;
    turned.SetAxisAngleDeg(Q_Vec3(0.0f, 0.0f, 1.0f), turn);
    object->SetOrientation(turned);
    object->SetPlayer(player);
    object->m_vScale = scale;
    // Without a name nothing is registered, and the object keeps the name it was made with.
    if (name[0]) {
        object->m_strName = Q_String(name);
        doc.RegisterName(object->m_strName);
    }
    doc.AddObject(object);
}

void AddLights(CWedDoc& doc)
{
    // The engine has room for these lights alone.
    doc.DeleteLights();
    const struct {
        uint32_t type;
        int32_t group;
        const char* name;
    } lights[] = {{Q_LIGHT_POINT, 1, "Torch"},  {Q_LIGHT_SPOT, 2, ""},       {Q_LIGHT_DIRECTIONAL, 3, "Sun"},
                  {Q_LIGHT_AMBIENT, 4, "Glow"}, {Q_LIGHT_POINT, 5, "Forge"}, {Q_LIGHT_DIRECTIONAL, 6, ""},
                  {Q_LIGHT_SPOT, 7, "Lantern"}};
    // k counts the lights from 1 to 7 and scales their values, so no two lights are alike: the
    // third has range 30 and x position 30. The factors keep the colours below 1 (diffuse red ends
    // at 0.7, ambient blue at 0.875) and the inner cone smaller than the outer one.
    float k = 1.0f;
    for (const auto& c : lights) {
        auto* light = new CEditorLight;
        light->m_nGroup = c.group;
        ASSERT_EQ(light->Create(doc), 1);
        light->SetType(c.type);
        light->SetDiffuse(Q_Color(0.1f * k, 0.5f, 1.0f));
        light->SetSpecular(Q_Color(0.1f, 0.3f, 0.7f, 0.5f));
        light->SetAmbient(Q_Color(0.9f, 0.8f, k / 8));
        light->SetDirection(Q_Vec3(0.0f, -1.0f, -k));
        light->SetRange(10.0f * k);
        light->SetAttenuation0(1.0f);
        light->SetAttenuation1(0.1f * k);
        light->SetAttenuation2(0.01f * k);
        light->SetInnerConeAngle(0.2f * k);
        light->SetOuterConeAngle(0.3f * k);
        light->SetPosition(Q_Vec3(10.0f * k, 100.0f, 0.0f));
        light->m_strName = Q_String(c.name);
        // Unlike in AddObject, an empty name is registered here too.
        doc.RegisterName(light->m_strName);
        doc.m_Lights.AddTail(light);
        k += 1.0f;
    }
}

void AddSounds(CWedDoc& doc)
{
    // The table below picks sound events 0 and 1, so both must exist before any sound is made.
    ASSERT_GE(doc.m_SoundEvents.GetCount(), 2u);
    const struct {
        const char* name;
        uint32_t entry;
        float x, y, lift;
        int32_t onGround;
    } sounds[] = {{"Birds", 0, 20.0f, 110.0f, 0.0f, 1}, {"Wind", 1, 30.0f, 112.0f, 6.0f, 0}};
    for (const auto& c : sounds) {
        auto* sound = new CSoundMarker;
        sound->m_nId = doc.TakeNextId();
        sound->m_strName = Q_String(c.name);
        sound->m_Entry.Copy(doc.m_SoundEvents[c.entry]);
        // The position holds the bare ground height for both sounds. The 6.0 lift of "Wind" goes
        // only into m_fHeightAboveGround.
        sound->m_vPosition = Q_Vec3(c.x, c.y, doc.GetTerrain()->GetGroundHeight(c.x, c.y));
        sound->m_bAlwaysOnGround = c.onGround;
        sound->m_fHeightAboveGround = c.lift;
        sound->m_fVolume = 0.5f;
        sound->m_fMinDistance = 5.0f;
        sound->m_fMaxDistance = 40.0f;
        doc.RegisterName(sound->m_strName);
        doc.m_Sounds.AddTail(sound);
    }
}

// Trees in the forest type's kinds and rice plants.
void AddVegetation(CWedDoc& doc)
{
    const std::vector<CForestTypeItem> types = Wed_LoadForestTypes(doc);
    ASSERT_FALSE(types.empty());
    // The last listed type is looked up by its nTypeIndex, not by its place in the list.
    doc.m_Forest.SetForestType(&doc.m_ForestTypes[types.back().nTypeIndex]);
    ASSERT_TRUE(Wed_RegisterRiceType(doc));
    ASSERT_TRUE(Wed_ChooseRiceType(doc));
    // Each value gives one tree and one rice plant in the same row: 6 puts the tree at 50, 6 and
    // the plant at 9, 6, while 56 gives 44, 56 and 22, 56.
    for (int32_t at : {6, 12, 40, 56}) {
        ASSERT_TRUE(doc.m_Forest.AddTree(&doc, 44 + at % 8, at, 100, 0));
        ASSERT_TRUE(doc.m_Rice.AddPlant(doc.GetTerrain(), 8 + at / 4, at, 100, 0));
    }
}

// A hill, a lake in a hollow with its water gather point, painted textures,
// colours and passability.
void ShapeTheGround(CWedDoc& doc)
{
    Q_Terrain& terrain = *doc.GetTerrain();
    // Vertices are stored row by row, so every index below is column + row * columns.
    const uint32_t columns = terrain.m_nVertexColumns;
    for (uint32_t row = 0; row < terrain.m_nVertexRows; ++row)
        for (uint32_t column = 0; column < columns; ++column) {
            Q_TerrainVertex& v = terrain.m_pVertices[column + row * columns];
            const float dx = float(column) - 50.0f, dy = float(row) - 12.0f;
            // A round hill with its top of 6 at column 50, row 12. Ten vertices away the height is
            // 6 - 0.05 * 100 = 1, and from about eleven on the max cuts it to 0, which also
            // flattens the rest of the map.
            v.height = std::max(0.0f, 6.0f - 0.05f * (dx * dx + dy * dy));
            // Colours a scattered pattern, with the column added to the lowest byte: in row 0
            // column 0 gets 0x00C08040 and the next one, column 11, gets 0x00C0804B.
            if ((column * 7 + row * 3) % 11 == 0)
                v.color = 0x00C08040u + column;
        }
    for (uint32_t row = 52; row <= 60; ++row)
        for (uint32_t column = 40; column <= 48; ++column) {
            Q_TerrainVertex& v = terrain.m_pVertices[column + row * columns];
            // The lake is 9 by 9 vertices. Its outer ring is shore at height 0 and the 7 by 7
            // inside lies at -0.5, but all 81 carry water body 1.
            const bool shore = row == 52 || row == 60 || column == 40 || column == 48;
            v.height = shore ? 0.0f : -0.5f;
            v.waterBody = 1;
            v.flags |= shore ? Q_TerrainVertexFlags::kShore : Q_TerrainVertexFlags::kLake;
        }
    terrain.m_waterBodies.Clear();
    // The single entry has the same id, 1, as the vertices above, and both are in place before the
    // lakes are rebuilt.
    terrain.m_waterBodies.AddTail(Q_WaterBody{1, 0.0f});
    terrain.RefreshAllPatches(1, 0);
    ASSERT_TRUE(doc.RebuildLakes());

    // Another terrain type painted on a patch of the map.
    ASSERT_NE(doc.m_pTileSet, nullptr);
    const std::vector<CTerrainTile*>& tiles = doc.m_pTileSet->GetTiles();
    ASSERT_FALSE(tiles.empty());
    const CTerrainTile* other = tiles.back();
    for (int32_t row = 20; row < 26; row += 2)
        for (int32_t column = 4; column < 12; column += 2) {
            // Only the top byte of the key is stored, so a key of 0x05000012 would give code 5.
            // The codes are indexed like the vertices, and the code and the texture are changed
            // together.
            terrain.m_pTileCodes[uint32_t(column) + uint32_t(row) * columns] = uint8_t(other->m_nKey >> 24);
            terrain.SetVertexTexture(column, row, other->m_hTexture);
        }

    // Painted passability: a strip blocked for every category with a mask.
    for (uint32_t i = 0; i < CWedDoc::kPathingCategoryCount; ++i)
        if (Q_BitSet* mask = doc.m_World.GetPathMask(int32_t(i)))
            for (uint32_t x = 20; x < 30; ++x)
                mask->ClearBit(x + 60 * terrain.m_nWidth);
    // The mask index above uses m_nWidth, not the vertex columns: at a width of 64 the strip in
    // row 60 is bits 3860 to 3869. The grids are rebuilt once, after the masks of all categories
    // are changed.
    doc.m_World.RebuildPathGrids(0);
}

// A file that cannot be opened gives an empty vector and no failure of its own; ReadParts notices
// it when it opens the same path.
std::vector<uint8_t> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A level file cut where the editor's readers cut it, and read whole by the
// world's reader.
struct LevelParts {
    std::vector<uint8_t> bytes;
    // Byte positions in `bytes`; each start is included and each end is not, as Slice expects.
    uint64_t terrainStart = 0, terrainEnd = 0, blobStart = 0, blobEnd = 0, summaryStart = 0, summaryEnd = 0;
    std::unique_ptr<Q_Terrain> terrain;
    std::vector<std::string> names;
    std::unique_ptr<Q_World> world;
};

// Bytes a stored record array takes: the present flag, and with records the
// count and the records.
template <typename T> uint64_t StoredSize(const T*, uint32_t count)
{
    // Three records of 20 bytes take 8 + 60 = 68 bytes, while an empty array takes only its 4-byte
    // flag and stores no count. The pointer is there just to give the record type.
    return count ? 8 + uint64_t(count) * sizeof(T) : 4;
}

// Goes through the file from the front to find the terrain and the name table, then loads it again
// as a world to learn the record counts that place the summary. A failed step leaves `parts` half
// filled, so the caller must check for a fatal failure before using it.
void ReadParts(CWedDoc& doc, const std::string& path, LevelParts& parts)
{
    parts.bytes = Bytes(path);
    Q_File file;
    ASSERT_TRUE(file.OpenRead(EnginePath(path))) << path;
    float version = 0.0f;
    ASSERT_TRUE(file.Read(&version, sizeof version, 1));
    Q_String name, description;
    ASSERT_TRUE(name.Read(file));
    ASSERT_TRUE(description.Read(file));
    uint64_t at = 0;
    ASSERT_TRUE(file.Tell(at));
    // Skips fixed-size fields and the mini map, which takes two bytes for each cell. They are not
    // lost to the test: the caller compares them as raw bytes of the header.
    ASSERT_TRUE(file.Seek(at + 6 * 4 + 2 + 2 * Q_World::kMiniMapSide * Q_World::kMiniMapSide));
    uint32_t present = 0;
    ASSERT_TRUE(file.Read(&present, 4, 1));
    ASSERT_EQ(present, 1u);
    // Taken after the present flag, so the flag belongs to the header slice and the section starts
    // with the terrain's own data.
    ASSERT_TRUE(file.Tell(parts.terrainStart));
    parts.terrain = std::make_unique<Q_Terrain>();
    ASSERT_TRUE(parts.terrain->ReadSection(file, version)) << path;
    ASSERT_TRUE(file.Tell(parts.terrainEnd));
    ASSERT_TRUE(file.Seek(parts.terrainEnd + 6 * 4));
    uint32_t blobSize = 0;
    ASSERT_TRUE(file.Read(&blobSize, 4, 1));
    // Taken after the 4-byte size, which is why the comparison of the settings ends at blobStart -
    // 4.
    ASSERT_TRUE(file.Tell(parts.blobStart));
    std::vector<uint8_t> blob(blobSize);
    // An empty table skips the read, as there is no buffer to read into.
    ASSERT_TRUE(blobSize == 0 || file.Read(blob.data(), 1, blobSize));
    ASSERT_TRUE(file.Tell(parts.blobEnd));
    Q_StringArray names;
    ASSERT_TRUE(names.Unpack(blob.data(), blobSize));
    for (uint32_t i = 0; i < names.GetCount(); ++i)
        parts.names.emplace_back(names.GetAt(i)->IsEmpty() ? "" : names.GetAt(i)->GetAnsi());
    file.Close();

    parts.world = std::make_unique<Q_World>();
    Q_World& world = *parts.world;
    // The descriptions sit inside larger records, so the size of the whole record is passed as the
    // step from one to the next. They are set before Load runs.
    world.SetPathingCategories(&doc.m_PathingCategories[0].desc, CWedDoc::kPathingCategoryCount,
                               sizeof(CPathingCategoryRecord));
    ASSERT_TRUE(world.Load(EnginePath(path))) << path;
    // The water-body summary stands before the last three record arrays.
    parts.summaryEnd = parts.bytes.size() - StoredSize(world.m_pLights, world.m_nLightCount) -
                       StoredSize(world.m_pForestAlerts, world.m_nForestAlertCount) -
                       StoredSize(world.m_pCameraPoints, world.m_nCameraPointCount);
    // Both bounds are counted back from the end of the file. If it has 1000 bytes and the last
    // three arrays take 4, 4 and 68, the summary ends at 924; two records of 12 bytes take 32, so
    // it starts at 892. A new array stored after the summary must be subtracted here as well.
    parts.summaryStart =
        parts.summaryEnd - StoredSize(world.m_pWaterBodySummary, world.m_nWaterBodySummaryCount);
}

// The terrain's section as its writer writes it.
std::vector<uint8_t> SectionBytes(Q_Terrain& terrain, const std::string& scratch)
{
    {
        // The inner scope ends the writer's life before the file is read back, and the checked
        // Close shows that the data was written out. These are EXPECT checks because the fatal
        // ones cannot be used in a function that returns a value.
        Q_File out;
        EXPECT_TRUE(out.OpenWrite(EnginePath(scratch), 0));
        EXPECT_TRUE(terrain.WriteSection(out));
        EXPECT_TRUE(out.Close());
    }
    std::vector<uint8_t> bytes = Bytes(scratch);
    std::filesystem::remove(scratch);
    return bytes;
}

// Compares raw bytes, so padding counts and 0.0 differs from -0.0. Unequal counts stop the check
// first, which keeps the loop inside both arrays; with no records the pointers are not used.
template <typename T>
void ExpectSameRecords(const char* kind, const T* a, uint32_t countA, const T* b, uint32_t countB)
{
    ASSERT_EQ(countA, countB) << kind;
    for (uint32_t i = 0; i < countA; ++i)
        EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof(T)), 0) << kind << " record " << i;
}

// Copies the bytes from `from` up to but not including `to`. Callers must keep from <= to <=
// bytes.size().
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, uint64_t from, uint64_t to)
{
    return std::vector<uint8_t>(bytes.begin() + long(from), bytes.begin() + long(to));
}

// `lakeIds` leads from an id in `a` to the id of the same lake in `b`, so the order of the two
// terrains matters.
void ExpectSameVertices(const Q_Terrain& a, const Q_Terrain& b, const std::map<int32_t, int32_t>& lakeIds)
{
    ASSERT_EQ(a.m_nVertexColumns, b.m_nVertexColumns);
    ASSERT_EQ(a.m_nVertexRows, b.m_nVertexRows);
    const uint32_t count = a.m_nVertexColumns * a.m_nVertexRows;
    uint32_t differing = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Q_TerrainVertex& x = a.m_pVertices[i];
        const Q_TerrainVertex& y = b.m_pVertices[i];
        // Heights are compared bit for bit. Dry vertices must be dry in both, and a wet one must
        // carry the paired id: with 1 paired to 4, the ids 1 and 4 match but 1 and 1 do not. An id
        // without a pair counts as a difference.
        const bool same =
            std::memcmp(&x.height, &y.height, sizeof x.height) == 0 && x.color == y.color &&
            x.GetShades() == y.GetShades() && x.flags == y.flags &&
            (x.waterBody == 0 ? y.waterBody == 0
                              : lakeIds.count(x.waterBody) && lakeIds.at(x.waterBody) == y.waterBody) &&
            x.texture == y.texture && a.m_pTileCodes[i] == b.m_pTileCodes[i];
        // Each differing vertex is counted, but only the first five are printed. The text leaves
        // out texture and tile code, so a vertex printed with equal values may differ in those.
        if (!same && differing++ < 5)
            ADD_FAILURE() << "vertex " << i << ": height " << x.height << "/" << y.height << " colour "
                          << x.color << "/" << y.color << " shades " << x.GetShades() << "/" << y.GetShades()
                          << " flags " << x.flags << "/" << y.flags << " water " << x.waterBody << "/"
                          << y.waterBody;
    }
    EXPECT_EQ(differing, 0u);
}

} // namespace

// The document must already hold a map of at least 61 vertex rows, since the lake and the blocked
// strip reach row 60.
void FullLevel_Fill(CWedDoc& doc)
{
    DocFixture_MakePlayable(doc);
    ShapeTheGround(doc);
    // The lines below use the first water gather point and the finished ground, so a fatal failure
    // in either helper has to end the filling here.
    if (testing::Test::HasFatalFailure())
        return;
    // The water gather point on the lake.
    doc.m_WaterGathers.head->item->m_vPosition = Q_Vec3(88.0f, 112.0f, 0.0f);
    // The number is fixed and need not be the marker's id. The comparison of names lets any two
    // names of this form stand for each other.
    AddMarker(doc, CMarkerKind::kWaterGather, "WaterGather_99", 90.0f, 110.0f, 0.0f);
    AddMarker(doc, CMarkerKind::kWaypoint, "Waypoint 1", 10.0f, 12.0f)->m_fRadius = 7.0f;
    // The casts here and below rely on Wed_NewMarker making the class that belongs to the kind; a
    // kind and a cast that disagree would write to fields the marker does not have.
    auto* defence = static_cast<CDefensivePointMarker*>(
        AddMarker(doc, CMarkerKind::kDefensivePoint, "Gate", 20.0f, 22.0f));
    defence->m_nValue = 40;
    defence->m_fRadius = 30.0f;
    auto* wolves = static_cast<CSpawnPointMarker*>(
        AddMarker(doc, CMarkerKind::kSpawnPoint, "Wolves", 30.0f, 70.0f, 1.0f));
    wolves->m_strCreatureType = Q_String("CREATURE_WOLF");
    wolves->m_nStartSpawnCount = 3;
    static_cast<CCameraPointMarker*>(
        AddMarker(doc, CMarkerKind::kCameraPoint, "CamWayPt 1", 60.0f, 62.0f, 3.0f))
        ->m_vEye = Q_Vec3(61.0f, 63.0f, 20.0f);

    struct ObjectCase {
        const char* type;
        const char* name;
        int32_t player;
        float turn;
        Q_Vec3 scale;
    };
    const ObjectCase objects[] = {
        {"BUILDING_HOUSE", "Keep", 3, 30.0f, {1.0f, 1.0f, 1.0f}},
        {"UNIT_PEASANT", "Bob", 1, 45.0f, {1.0f, 1.0f, 1.0f}},
        {"UNIT_HORSEMAN", "", 2, 90.0f, {1.0f, 1.0f, 1.0f}},
        {"EFFECT_CAMPFIRE", "Fire", 0, 0.0f, {2.0f, 2.0f, 2.0f}},
        {"STATIC_ROCK", "", 0, 10.0f, {1.0f, 2.0f, 3.0f}},
        {"OBJECT_SIGNPOST", "Sign", 0, 20.0f, {0.5f, 0.5f, 0.5f}},
    };
    // The objects stand in one row at y 20, eight units apart, from x 70 to x 110.
    float x = 70.0f;
    for (const ObjectCase& c : objects) {
        AddObject(doc, c.type, x, 20.0f, c.name, c.player, c.turn, c.scale);
        x += 8.0f;
    }
    AddLights(doc);
    AddSounds(doc);
    AddVegetation(doc);
    doc.SettleObjectsOnTerrain();
}

// Accepts two differences between the files: the ids of the lakes, as long as they pair up one for
// one, and the numbers in the names of water gather points.
void FullLevel_ExpectSameLevelFiles(CWedDoc& doc, const std::string& first, const std::string& second)
{
    LevelParts a, b;
    ReadParts(doc, first, a);
    ReadParts(doc, second, b);
    // Either reader may have stopped early, leaving a null terrain or world that the code below
    // would dereference.
    if (testing::Test::HasFatalFailure())
        return;
    EXPECT_TRUE(Slice(a.bytes, 0, a.terrainStart) == Slice(b.bytes, 0, b.terrainStart))
        << "the level's header";

    // The lakes, one for one, by the order of the water-body summary.
    const Q_World& wa = *a.world;
    const Q_World& wb = *b.world;
    ASSERT_EQ(wa.m_nWaterBodySummaryCount, wb.m_nWaterBodySummaryCount);
    std::map<int32_t, int32_t> lakeIds;
    for (uint32_t i = 0; i < wa.m_nWaterBodySummaryCount; ++i) {
        const Q_WaterBodySummary& x = wa.m_pWaterBodySummary[i];
        const Q_WaterBodySummary& y = wb.m_pWaterBodySummary[i];
        EXPECT_EQ(x.gatherPoints, y.gatherPoints) << "water body " << i;
        // Lakes are paired by their place in the summary: ids 1, 2 in the first file and 5, 3 in
        // the second give 1 to 5 and 2 to 3. emplace returns false when the first file lists an id
        // twice.
        EXPECT_TRUE(lakeIds.emplace(int32_t(x.id), int32_t(y.id)).second) << "water body " << i;
    }

    ExpectSameVertices(*a.terrain, *b.terrain, lakeIds);
    // The second terrain with the first one's lake ids, written again: the
    // same section, packing and all.
    for (uint32_t i = 0; i < b.terrain->m_nVertexColumns * b.terrain->m_nVertexRows; ++i)
        for (const auto& [from, to] : lakeIds)
            if (b.terrain->m_pVertices[i].waterBody == to) {
                // The break matters because the new id may be another pair's second id. With 1
                // paired to 2 and 2 paired to 1, a vertex with 2 becomes 1, and going on would
                // turn it back into 2.
                b.terrain->m_pVertices[i].waterBody = from;
                break;
            }
    for (Q_ListNode<Q_WaterBody>* node = b.terrain->m_waterBodies.head; node; node = node->next)
        for (const auto& [from, to] : lakeIds)
            if (node->item.id == to) {
                // The terrain's own list carries the ids too and must be renamed along with the
                // vertices before the section is written.
                node->item.id = from;
                break;
            }
    {
        // The scratch files lie beside the two levels, under their names with ".section" added,
        // and are removed once read.
        const std::vector<uint8_t> x = SectionBytes(*a.terrain, first + ".section");
        const std::vector<uint8_t> y = SectionBytes(*b.terrain, second + ".section");
        size_t at = 0;
        // Finds the first differing byte for the message only. If one section is the start of the
        // other, this ends at the shorter one's size.
        while (at < x.size() && at < y.size() && x[at] == y[at])
            ++at;
        EXPECT_TRUE(x == y) << "the terrain section differs from byte " << at << " of " << x.size() << "/"
                            << y.size();
    }

    // The lake and fog settings, up to the name table's size.
    EXPECT_TRUE(Slice(a.bytes, a.terrainEnd, a.blobStart - 4) ==
                Slice(b.bytes, b.terrainEnd, b.blobStart - 4))
        << "the lake and fog settings";
    // The loop uses one index for both lists, so their lengths must agree first.
    ASSERT_EQ(a.names.size(), b.names.size());
    const std::regex gatherName("WaterGather_[0-9]+");
    for (size_t i = 0; i < a.names.size(); ++i) {
        // Both names must have the form in full: "WaterGather_3" and "WaterGather_12" pass, while
        // "WaterGather_3" against "Gate" is reported.
        if (std::regex_match(a.names[i], gatherName) && std::regex_match(b.names[i], gatherName))
            continue;
        EXPECT_EQ(a.names[i], b.names[i]) << "name " << i;
    }

    // Everything after the names is the same, byte for byte, but for the
    // summary's lake ids.
    const auto expectSameBytes = [](const std::vector<uint8_t>& x, const std::vector<uint8_t>& y,
                                    uint64_t offset, const char* what) {
        // A difference in size leaves only this lambda, so the later parts are still compared.
        ASSERT_EQ(x.size(), y.size()) << what;
        // The size itself stands for "no difference", and the loop ends as soon as the value
        // changes. `offset` turns the index into a position in the first file: index 12 in a part
        // that starts at 5000 is reported as byte 5012.
        size_t firstDifference = x.size();
        for (size_t i = 0; i < x.size() && firstDifference == x.size(); ++i)
            if (x[i] != y[i])
                firstDifference = i;
        EXPECT_EQ(firstDifference, x.size()) << what << " differ from byte " << offset + firstDifference;
    };
    expectSameBytes(Slice(a.bytes, a.blobEnd, a.summaryStart), Slice(b.bytes, b.blobEnd, b.summaryStart),
                    a.blobEnd, "the records and the pathing categories");
    // The summary between the two slices is left out for its lake ids; its count and gather points
    // were compared above.
    expectSameBytes(Slice(a.bytes, a.summaryEnd, a.bytes.size()),
                    Slice(b.bytes, b.summaryEnd, b.bytes.size()), a.summaryEnd,
                    "the lights, forest alerts and camera points");

    // Field by field, as the world's reader gives them.
    ExpectSameRecords("player", wa.m_pPlayers, wa.m_nPlayerCount, wb.m_pPlayers, wb.m_nPlayerCount);
    // The byte comparison covers these records too, but here a failure names the kind and the
    // number of the record.
    ExpectSameRecords("unit", wa.m_pUnits, wa.m_nUnitCount, wb.m_pUnits, wb.m_nUnitCount);
    ExpectSameRecords("building", wa.m_pBuildings, wa.m_nBuildingCount, wb.m_pBuildings, wb.m_nBuildingCount);
    ExpectSameRecords("object", wa.m_pObjects, wa.m_nObjectCount, wb.m_pObjects, wb.m_nObjectCount);
    ExpectSameRecords("static object", wa.m_pStaticObjects, wa.m_nStaticObjectCount, wb.m_pStaticObjects,
                      wb.m_nStaticObjectCount);
    ExpectSameRecords("effect", wa.m_pEffects, wa.m_nEffectCount, wb.m_pEffects, wb.m_nEffectCount);
    ExpectSameRecords("sound", wa.m_pSounds, wa.m_nSoundCount, wb.m_pSounds, wb.m_nSoundCount);
    ExpectSameRecords("tree", wa.m_pTrees, wa.m_nTreeCount, wb.m_pTrees, wb.m_nTreeCount);
    ExpectSameRecords("rice plant", wa.m_pRicePlants, wa.m_nRicePlantCount, wb.m_pRicePlants,
                      wb.m_nRicePlantCount);
    ExpectSameRecords("waypoint", wa.m_pWaypoints, wa.m_nWaypointCount, wb.m_pWaypoints, wb.m_nWaypointCount);
    ExpectSameRecords("defensive point", wa.m_pDefensivePoints, wa.m_nDefensivePointCount,
                      wb.m_pDefensivePoints, wb.m_nDefensivePointCount);
    ExpectSameRecords("spawn point", wa.m_pSpawnPoints, wa.m_nSpawnPointCount, wb.m_pSpawnPoints,
                      wb.m_nSpawnPointCount);
    ExpectSameRecords("start point", wa.m_pStartPoints, wa.m_nStartPointRecordCount, wb.m_pStartPoints,
                      wb.m_nStartPointRecordCount);
    ExpectSameRecords("water gather point", wa.m_pWaterGatherPoints, wa.m_nWaterGatherPointCount,
                      wb.m_pWaterGatherPoints, wb.m_nWaterGatherPointCount);
    ExpectSameRecords("light", wa.m_pLights, wa.m_nLightCount, wb.m_pLights, wb.m_nLightCount);
    ExpectSameRecords("camera point", wa.m_pCameraPoints, wa.m_nCameraPointCount, wb.m_pCameraPoints,
                      wb.m_nCameraPointCount);
    // Every kind of thing is there to compare.
    EXPECT_GT(wa.m_nBuildingCount * wa.m_nUnitCount * wa.m_nObjectCount * wa.m_nStaticObjectCount *
                  wa.m_nEffectCount * wa.m_nSoundCount * wa.m_nTreeCount * wa.m_nRicePlantCount,
              0u);
    // A product is zero as soon as one factor is, so each of the two checks covers eight kinds. A
    // failure tells that some kind is missing, but not which.
    EXPECT_GT(wa.m_nWaypointCount * wa.m_nDefensivePointCount * wa.m_nSpawnPointCount *
                  wa.m_nStartPointRecordCount * wa.m_nWaterGatherPointCount * wa.m_nLightCount *
                  wa.m_nCameraPointCount * wa.m_nWaterBodySummaryCount,
              0u);
}
