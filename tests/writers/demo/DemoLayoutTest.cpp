#include "DemoLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CDataTables.h"
#include "CEnumTables.h"
#include "DemoNames.h"
#include "DemoTerrain.h"
#include "EnginePaths.h"
#include "HeadlessRasterizer.h"
#include "MountedArchive.h"
#include "Q_File.h"
#include "Q_Material.h"
#include "Q_TextureMgr.h"
#include "Q_WaveReader.h"
#include "Q_MeshData.h"
#include "Q_AnimatedMesh.h"
#include "Q_Model.h"
#include "Q_ModelSystem.h"
#include "Q_Random.h"
#include "Q_ModelDefinition.h"
#include "Q_ParticleAtlasCache.h"
#include "Q_ParticleSystem.h"
#include "Q_SkeletonData.h"
#include "Q_Skin.h"
#include "Q_StartPaths.h"
#include "Q_Terrain.h"
#include "StartFolder.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "TextureContents.h"
#include "d3d/D3DDrawTypes.h"

namespace {

std::u16string Wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// The rows of chosen columns of a table, as the editor's loaders read them: as text.
std::vector<std::vector<std::u16string>> ReadRows(CDataTables& tables, const char* table,
                                                  const std::vector<const char*>& columns)
{
    std::vector<std::vector<std::u16string>> rows;
    const int32_t t = tables.FindTable(Q_String(table));
    if (t < 0)
        return rows;
    std::vector<Q_String> values(columns.size());
    if (!tables.BeginRows(static_cast<uint32_t>(t)))
        return rows;
    for (size_t c = 0; c < columns.size(); ++c) {
        const int32_t column = tables.FindColumn(static_cast<uint32_t>(t), Q_String(columns[c]));
        if (column < 0 || !tables.BindColumn(static_cast<uint32_t>(column), &values[c])) {
            tables.EndRows();
            return {};
        }
    }
    while (tables.ReadNextRow()) {
        rows.emplace_back();
        for (const Q_String& v : values)
            rows.back().push_back(WideText(v));
    }
    tables.EndRows();
    return rows;
}

// Whether the entry opens and holds a TGA picture of the size.
bool OpensAsTga(const Q_String& path, Q_MountHandle mount, uint32_t size)
{
    Q_File file;
    if (!(mount ? file.OpenReadIn(path, mount) : file.OpenRead(path)))
        return false;
    uint8_t header[18] = {};
    const bool read = file.Read(header, 1, 18) != 0;
    file.Close();
    return read && header[2] == 2 && static_cast<uint32_t>(header[12] | header[13] << 8) == size &&
           static_cast<uint32_t>(header[14] | header[15] << 8) == size;
}

bool Opens(const Q_String& path, Q_MountHandle mount = nullptr)
{
    Q_File file;
    if (!(mount ? file.OpenReadIn(path, mount) : file.OpenRead(path)))
        return false;
    const bool hasBytes = file.GetRemaining() > 0;
    file.Close();
    return hasBytes;
}

class DemoLayout : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(demo::WriteDemoFolder(dir.Path())); }
    TempDir dir;
};

TEST_F(DemoLayout, DatabaseHasEveryTableAndEnumerationTheEditorLooksUp)
{
    CDataTables tables;
    CEnumTables enums;
    const Q_String path = EnginePath(dir / "Varkhold.dat");
    ASSERT_EQ(tables.Load(path), 1);
    ASSERT_EQ(enums.Load(path), 1);
    for (const char* name : {"Data_Buildings", "Data_Clans", "Data_Effects", "Data_ForestAlerts",
                             "Data_Materials", "Data_Models", "Data_Objects", "Data_PathingCategory",
                             "Data_SoundEvents", "Data_Sounds", "Data_StaticObjects", "Data_TeamColors",
                             "Data_Units", "MapEditorObjects", "MapEditor_ForestTypes"}) {
        const int32_t t = tables.FindTable(Q_String(name));
        ASSERT_GE(t, 0) << name;
        EXPECT_GT(tables.GetRowCount(static_cast<uint32_t>(t)), 0u) << name;
    }
    for (const char* name : {"Enum_BuildingType", "Enum_ClanType", "Enum_CreatureType", "Enum_EffectType",
                             "Enum_ForestAlertType", "Enum_MaterialType", "Enum_ModelType", "Enum_ObjectType",
                             "Enum_PathingCategory", "Enum_SoundEventType", "Enum_SoundType",
                             "Enum_StaticObjectType", "Enum_UnitType"})
        EXPECT_GE(enums.FindEnum(Q_String(name)), 0) << name;

    // The document needs four pathing categories and the team colours eight rows.
    EXPECT_EQ(ReadRows(tables, "Data_PathingCategory", {"Category", "Name", "MaxSlope", "maxDepth"}).size(),
              4u);
    const auto colors = ReadRows(tables, "Data_TeamColors", {"TeamColor", "R", "G", "B"});
    ASSERT_EQ(colors.size(), 8u);
    EXPECT_EQ(colors[0][0], u"Blue");
    EXPECT_FLOAT_EQ(Q_String(colors[0][3].c_str()).ToFloat(), 0.8f);
    // The rice tool's object and the objects tree's seven columns.
    const auto objects = ReadRows(tables, "Data_Objects", {"Type", "Name", "ModelType"});
    ASSERT_FALSE(objects.empty());
    EXPECT_EQ(objects[0][0], u"56");
    EXPECT_EQ(ReadRows(tables, "MapEditorObjects",
                       {"ObjectType", "ObjectDataTable", "ObjectNameColumn", "ClanNameColumn",
                        "ModelTypeColumn", "ObjectTypeColumn", "ObjectEnumTable"})
                  .size(),
              5u);
}

TEST_F(DemoLayout, EveryCodeTheLoadersTurnIntoANameHasOne)
{
    CDataTables tables;
    CEnumTables enums;
    const Q_String path = EnginePath(dir / "Varkhold.dat");
    ASSERT_EQ(tables.Load(path), 1);
    ASSERT_EQ(enums.Load(path), 1);
    // table, column, enumeration: the pairs the document's loaders and views resolve.
    const struct {
        const char* table;
        const char* column;
        const char* enumeration;
    } codes[] = {
        {"Data_PathingCategory", "Category", "Enum_PathingCategory"},
        {"Data_SoundEvents", "Type", "Enum_SoundEventType"},
        {"Data_SoundEvents", "SoundType01", "Enum_SoundType"},
        {"Data_Sounds", "Type", "Enum_SoundType"},
        {"Data_Units", "Type", "Enum_UnitType"},
        {"Data_Units", "ClanType", "Enum_ClanType"},
        {"Data_Buildings", "Type", "Enum_BuildingType"},
        {"Data_Buildings", "DecalConstruction_Grass", "Enum_MaterialType"},
        {"Data_Buildings", "DecalNormal", "Enum_MaterialType"},
        {"Data_Buildings", "DecalMountains", "Enum_MaterialType"},
        {"Data_Buildings", "DecalSwamp", "Enum_MaterialType"},
        {"Data_Buildings", "DecalRuins_Grass", "Enum_MaterialType"},
        {"Data_Materials", "Type", "Enum_MaterialType"},
        {"Data_ForestAlerts", "Type", "Enum_ForestAlertType"},
        {"Data_ForestAlerts", "AmbientSound", "Enum_SoundEventType"},
        {"Data_ForestAlerts", "ParticleEffect", "Enum_EffectType"},
        {"Data_Effects", "Type", "Enum_EffectType"},
        {"Data_Models", "Type", "Enum_ModelType"},
        {"Data_StaticObjects", "Type", "Enum_StaticObjectType"},
        {"Data_Objects", "Type", "Enum_ObjectType"},
    };
    for (const auto& c : codes) {
        const int32_t e = enums.FindEnum(Q_String(c.enumeration));
        ASSERT_GE(e, 0) << c.enumeration;
        const auto rows = ReadRows(tables, c.table, {c.column});
        ASSERT_FALSE(rows.empty()) << c.table << " " << c.column;
        for (const auto& row : rows) {
            Q_String name;
            const Q_String value(row[0].c_str());
            EXPECT_TRUE(enums.GetNameOfValue(static_cast<uint32_t>(e), value.ToUInt(), name))
                << c.table << "." << c.column << " = " << value.ToUInt();
        }
    }
    // Every forest type's trees are static-object type names.
    const int32_t staticTypes = enums.FindEnum(Q_String("Enum_StaticObjectType"));
    for (const auto& row :
         ReadRows(tables, "MapEditor_ForestTypes", {"Total Trees", "TreeType1", "TreeType2"})) {
        const uint32_t total = Q_String(row[0].c_str()).ToUInt();
        ASSERT_LE(total, 2u);
        for (uint32_t i = 0; i < total; ++i) {
            bool found = false;
            for (uint32_t k = 0; k < enums.GetEntryCount(static_cast<uint32_t>(staticTypes)); ++k) {
                Q_String name;
                enums.GetEntryName(static_cast<uint32_t>(staticTypes), k, name);
                found = found || WideText(name) == row[1 + i];
            }
            EXPECT_TRUE(found);
        }
    }
}

TEST_F(DemoLayout, ArchivesMountAndServeTheFilesTheDatabaseNames)
{
    StartFolder start(dir.Path());
    MountedArchive textures(dir / "textures" / "Textures.ZPK", 1);
    MountedArchive models(dir / "models" / "Models.ZPK", 1);
    MountedArchive effects(dir / "effects" / "Effects.ZPK", 1);
    MountedArchive sounds(dir / "Sound" / "SFX.ZPK", 0);
    ASSERT_TRUE(textures.Handle());
    ASSERT_TRUE(models.Handle());
    ASSERT_TRUE(effects.Handle());
    ASSERT_TRUE(sounds.Handle());

    CDataTables tables;
    ASSERT_EQ(tables.Load(EnginePath(dir / "Varkhold.dat")), 1);
    for (const auto& row : ReadRows(tables, "Data_Models", {"FileName"}))
        EXPECT_TRUE(Opens(Q_String(row[0].c_str()), models.Handle()));
    for (const auto& row : ReadRows(tables, "Data_Effects", {"FileName"}))
        EXPECT_TRUE(Opens(Q_String(row[0].c_str()), effects.Handle()));
    for (const auto& row : ReadRows(tables, "Data_Sounds", {"FileName"})) {
        Q_WaveReader wave;
        ASSERT_EQ(wave.OpenFile(Q_String(row[0].c_str()), sounds.Handle()), 0);
        EXPECT_EQ(wave.GetFormat()->nSamplesPerSec, 22050u);
        EXPECT_GT(wave.GetDataSize(), 0u);
        wave.Close();
    }
    // Shadows come from "Textures\<folder>\<file>", decals from "Models\<folder>\<file>",
    // team masks and clan remaps by their bare names; all through the mounted archives.
    for (const auto& row : ReadRows(tables, "Data_Materials", {"RelativePath", "FileName"})) {
        const std::u16string name = row[0].empty() ? row[1] : row[0] + u"\\" + row[1];
        EXPECT_TRUE(Opens(Q_String((u"Textures\\" + name).c_str())) ||
                    Opens(Q_String((u"Models\\" + name).c_str())))
            << std::string(name.begin(), name.end());
    }
    for (const auto& row : ReadRows(tables, "Data_Units", {"MaskTextureName"}))
        if (!row[0].empty()) {
            EXPECT_TRUE(Opens(Q_String(row[0].c_str()), textures.Handle()));
        }
    // Every model's material and texture, and the water pattern the terrain loads.
    for (const demo::DemoModel& m : demo::Models()) {
        EXPECT_TRUE(Opens(Q_String(Wide(std::string(m.name) + ".mat").c_str()), textures.Handle()));
        EXPECT_TRUE(OpensAsTga(Q_String(Wide(std::string(m.name) + ".tga").c_str()), textures.Handle(), 64));
        EXPECT_TRUE(Opens(Q_String(Wide(std::string(m.name) + ".msh").c_str()), models.Handle()));
        EXPECT_TRUE(Opens(Q_String(Wide(std::string(m.name) + ".skl").c_str()), models.Handle()));
    }
    EXPECT_TRUE(OpensAsTga(Q_String("models\\texture\\waterpattern.tga"), textures.Handle(), 256));
}

bool Jointed(const demo::DemoModel& m)
{
    return m.kind == demo::ModelKind::Unit || m.kind == demo::ModelKind::Building;
}

TEST_F(DemoLayout, EveryModelItsMeshItsSkeletonAndItsSkinLoad)
{
    MountedArchive models(dir / "models" / "Models.ZPK", 1);
    ASSERT_TRUE(models.Handle());
    for (const demo::DemoModel& m : demo::Models()) {
        const std::string name = m.name;
        Q_ModelDefinition model;
        ASSERT_TRUE(model.LoadFrom(Q_String((name + ".mdl").c_str()), models.Handle(), nullptr, 0, false))
            << name;
        EXPECT_EQ(model.GetMeshCount(), 1u);
        // The editor starts animation 10 of a unit and animation 1 of a building.
        const uint32_t animations = m.kind == demo::ModelKind::Unit       ? 11u
                                    : m.kind == demo::ModelKind::Building ? 2u
                                                                          : 1u;
        EXPECT_EQ(model.GetAnimationCount(), animations) << name;
        // The catalogues load variant 2, and its texture resource names the model's texture.
        EXPECT_GE(model.GetVariantCount(), 3u) << name;
        ASSERT_EQ(model.GetTextureResourceCount(), 1u) << name;
        const Q_TextureResource& texture = model.GetTextureResources()[0];
        ASSERT_GE(texture.indexCount, 3u);
        ASSERT_EQ(texture.nameCount, 1u);
        EXPECT_EQ(texture.indices[2], 0);
        EXPECT_EQ(WideText(texture.names[0]), Wide(name + ".tga"));

        Q_MeshData mesh;
        ASSERT_TRUE(mesh.LoadFrom(Q_String((name + ".msh").c_str()), models.Handle(), nullptr, 0)) << name;
        EXPECT_EQ(mesh.GetVertexCount(), 24u);
        EXPECT_EQ(mesh.GetTriangleCount(), 12u);
        EXPECT_EQ(WideText(mesh.GetMaterialName()), Wide(name));
        Q_SkeletonData skeleton;
        ASSERT_TRUE(skeleton.LoadFrom(Q_String((name + ".skl").c_str()), models.Handle(), nullptr, 0))
            << name;
        EXPECT_EQ(skeleton.GetBoneCount(), Jointed(m) ? 2u : 1u) << name;
        EXPECT_EQ(skeleton.GetClipCount(), 1u);

        const Q_String skinFile = model.GetMeshes()[0].skinFile;
        if (!Jointed(m)) {
            EXPECT_EQ(skinFile.GetLength(), 0u) << name;
            continue;
        }
        EXPECT_EQ(WideText(skinFile), Wide(name + ".skn"));
        Q_Skin skin;
        ASSERT_TRUE(skin.LoadFrom(skinFile, models.Handle(), nullptr, 0)) << name;
        EXPECT_EQ(skin.GetPositionCount(), mesh.GetStreamCount(Q_MESH_POSITIONS));
        EXPECT_EQ(skin.GetBoneCount(), 2u);
    }
}

TEST_F(DemoLayout, TileSetLoadsAndEachDetailArchiveHoldsItsTiles)
{
    StartFolder start(dir.Path());
    Q_Terrain terrain;
    terrain.m_tileSetName = Q_String(demo::kTileSetName);
    terrain.LoadTileSet();
    EXPECT_EQ(terrain.m_nTerrainClass, 0);
    for (const demo::DemoTerrainType& t : demo::TerrainTypes()) {
        const Q_TileSetEntry* entry = terrain.m_pTileSetByCode[static_cast<uint8_t>(t.code)];
        ASSERT_NE(entry, nullptr) << t.name;
        EXPECT_EQ(entry->kind, t.kind);
        EXPECT_EQ(entry->color.packed, t.color);
    }

    const std::vector<std::string> names = demo::TileTextureNames();
    // Dirt's, grass's and the rice paddy's uniform tiles with their variants,
    // 14 mixed tiles for each pair of types and 36 where all three meet.
    ASSERT_EQ(names.size(), 11u + 14u + 1u + 3u * 14u + 36u);
    const struct {
        const char* suffix;
        uint32_t size;
    } levels[] = {{"_LOW", 32}, {"_MEDIUM", 64}, {"_HIGH", 128}};
    for (const auto& level : levels) {
        MountedArchive archive(dir / "Terrain" / (std::string(demo::kTileSetName) + level.suffix + ".ZPK"), 0);
        ASSERT_TRUE(archive.Handle()) << level.suffix;
        for (const std::string& name : names)
            EXPECT_TRUE(OpensAsTga(Q_String(name.c_str()), archive.Handle(), level.size)) << name;
    }
}

// The engine's texture manager needs a running rasterizer: a headless one.
class DemoLayoutRendering : public DemoLayout {
  protected:
    void SetUp() override
    {
        DemoLayout::SetUp();
        START_HEADLESS(rasterizer, 64, 64);
    }
    HeadlessRasterizer rasterizer;
};

TEST_F(DemoLayoutRendering, MaterialsLoadTheirTexturesAndTilesLoadFromTheirArchive)
{
    StartFolder start(dir.Path());
    {
        MountedArchive textures(dir / "textures" / "Textures.ZPK", 1);
        ASSERT_TRUE(textures.Handle());
        for (const char* file : {"peasant.mat", "ricewild.mat", "shadow.mat", "clanremap1.mat"}) {
            Q_Material material;
            ASSERT_EQ(material.Read(Q_String(file)), 1) << file;
            EXPECT_NE(material.stages[0].texture, nullptr) << file;
            // The stage draws the texture (modulated by the diffuse colour), not the diffuse colour alone.
            EXPECT_EQ((material.stages[0].word1 >> 10) & 0x3Fu, D3DTA_TEXTURE) << file;
            Q_TextureMgr::ReleaseTexture(material.stages[0].texture);
        }
    }
    MountedArchive tiles(dir / "Terrain" / (std::string(demo::kTileSetName) + "_MEDIUM.ZPK"), 0);
    ASSERT_TRUE(tiles.Handle());
    const Q_TextureHandle tile = Q_TextureMgr::LoadTexture(Q_String("BINARY_DG\\DDDG00.TGA"), 1024);
    EXPECT_NE(tile, nullptr);
    Q_TextureMgr::ReleaseTexture(tile);
    // Without flat names the folder counts.
    EXPECT_EQ(Q_TextureMgr::LoadTexture(Q_String("DDDG00.TGA"), 1024), nullptr);
}

// The atlas loads its texture through the texture manager.
TEST_F(DemoLayoutRendering, EveryEffectLoadsWithItsAtlas)
{
    MountedArchive effects(dir / "effects" / "Effects.ZPK", 1);
    ASSERT_TRUE(effects.Handle());
    Q_ParticleSystem::UnloadAll();
    Q_ParticleAtlasCache::Module().Clear();
    for (const demo::DemoEffect& e : demo::Effects())
        EXPECT_NE(Q_ParticleSystem::Load(Q_String(e.fileName), 1), nullptr) << e.fileName;
    EXPECT_EQ(Q_ParticleSystem::GetLoadedCount(), demo::Effects().size());
    EXPECT_EQ(Q_ParticleAtlasCache::Module().GetCount(), 1u);
    Q_ParticleSystem::UnloadAll();
    Q_ParticleAtlasCache::Module().Clear();
}

// A texture of an archive as the engine loads it: its pixels as 0xAARRGGBB,
// top row first, and its width.
struct LoadedPicture {
    std::vector<uint32_t> argb;
    uint32_t width = 0;
    uint32_t At(uint32_t x, uint32_t y) const { return argb[size_t{y} * width + x]; }
};

LoadedPicture LoadPicture(const char* name)
{
    LoadedPicture picture;
    const Q_TextureHandle texture = Q_TextureMgr::LoadTexture(Q_String(name), 1024);
    picture.argb = TextureArgb(texture);
    picture.width = static_cast<uint32_t>(std::lround(std::sqrt(static_cast<double>(picture.argb.size()))));
    Q_TextureMgr::ReleaseTexture(texture);
    return picture;
}

int Red(uint32_t argb) { return static_cast<int>((argb >> 16) & 0xFF); }
int Green(uint32_t argb) { return static_cast<int>((argb >> 8) & 0xFF); }
int Blue(uint32_t argb) { return static_cast<int>(argb & 0xFF); }
int Alpha(uint32_t argb) { return static_cast<int>(argb >> 24); }

// The type whose colour the pixel is nearest.
char GroundAt(const LoadedPicture& picture, uint32_t x, uint32_t y)
{
    const uint32_t p = picture.At(x, y);
    char nearest = '?';
    int best = 1 << 30;
    for (const demo::DemoTerrainType& t : demo::TerrainTypes()) {
        const int dr = Red(p) - Red(t.color), dg = Green(p) - Green(t.color), db = Blue(p) - Blue(t.color);
        if (dr * dr + dg * dg + db * db < best) {
            best = dr * dr + dg * dg + db * db;
            nearest = t.code;
        }
    }
    return nearest;
}

// The four-letter keys of the set's types that have a tile: those of at
// most three types.
std::vector<std::string> TileKeys()
{
    std::vector<std::string> keys;
    const std::vector<demo::DemoTerrainType>& types = demo::TerrainTypes();
    for (size_t i = 0; i < types.size() * types.size() * types.size() * types.size(); ++i) {
        std::string key;
        for (size_t k = 0, n = i; k < 4; ++k, n /= types.size())
            key += types[n % types.size()].code;
        if (std::set<char>(key.begin(), key.end()).size() <= 3)
            keys.push_back(key);
    }
    return keys;
}

// The mean difference of red, green and blue along two lines of pixels.
double MeanDifference(const LoadedPicture& a, const LoadedPicture& b, bool columns)
{
    const uint32_t last = a.width - 1;
    double sum = 0;
    for (uint32_t i = 0; i < a.width; ++i) {
        const uint32_t p = columns ? a.At(last, i) : a.At(i, last);
        const uint32_t q = columns ? b.At(0, i) : b.At(i, 0);
        sum += std::abs(Red(p) - Red(q)) + std::abs(Green(p) - Green(q)) + std::abs(Blue(p) - Blue(q));
    }
    return sum / (3.0 * a.width);
}

// The tiles of the medium detail archive without their variants, by the four
// letters of their names (the corners in the key's order).
std::map<std::string, LoadedPicture> BaseTiles()
{
    std::map<std::string, LoadedPicture> tiles;
    for (const std::string& name : demo::TileTextureNames()) {
        const size_t file = name.rfind('\\') + 1;
        if (name.compare(file + 4, 2, "00") == 0)
            tiles[name.substr(file, 4)] = LoadPicture(name.c_str());
    }
    return tiles;
}

// The terrain lays a tile's top row along the block's corners (c, r + 2) and
// (c + 2, r + 2), the key's first two letters, its left column along (c, r + 2)
// and (c, r): each corner of the picture shows the ground its letter names.
TEST_F(DemoLayoutRendering, EveryTileShowsEachCornersGroundWhereTheKeyPutsThatCorner)
{
    StartFolder start(dir.Path());
    MountedArchive tiles(dir / "Terrain" / (std::string(demo::kTileSetName) + "_MEDIUM.ZPK"), 0);
    ASSERT_TRUE(tiles.Handle());
    for (const auto& [codes, picture] : BaseTiles()) {
        ASSERT_EQ(picture.width, 64u) << codes;
        const uint32_t near = 4, far = 59;
        EXPECT_EQ(GroundAt(picture, near, near), codes[0]) << codes << " north-west";
        EXPECT_EQ(GroundAt(picture, far, near), codes[1]) << codes << " north-east";
        EXPECT_EQ(GroundAt(picture, near, far), codes[2]) << codes << " south-west";
        EXPECT_EQ(GroundAt(picture, far, far), codes[3]) << codes << " south-east";
    }
}

// Two blocks side by side share two corners: wherever those corners agree the
// tiles' touching edges agree too, so painted ground shows no seam.
TEST_F(DemoLayoutRendering, TilesThatShareAnEdgesCornersMeetWithoutASeam)
{
    StartFolder start(dir.Path());
    MountedArchive archive(dir / "Terrain" / (std::string(demo::kTileSetName) + "_MEDIUM.ZPK"), 0);
    ASSERT_TRUE(archive.Handle());
    const std::map<std::string, LoadedPicture> tiles = BaseTiles();
    const std::vector<std::string> keys = TileKeys();
    ASSERT_EQ(tiles.size(), keys.size());
    uint32_t expected = 0;
    for (const std::string& west : keys)
        for (const std::string& east : keys)
            expected += (west[1] == east[0] && west[3] == east[2] ? 1u : 0u) +
                        (west[2] == east[0] && west[3] == east[1] ? 1u : 0u);
    uint32_t pairs = 0;
    for (const auto& [west, a] : tiles)
        for (const auto& [east, b] : tiles) {
            // b east of a: a's north-east and south-east corners are b's north-west and south-west.
            if (west[1] == east[0] && west[3] == east[2]) {
                EXPECT_LT(MeanDifference(a, b, true), 12.0) << west << " beside " << east;
                ++pairs;
            }
            // b south of a: a's south-west and south-east corners are b's north-west and north-east.
            if (west[2] == east[0] && west[3] == east[1]) {
                EXPECT_LT(MeanDifference(a, b, false), 12.0) << west << " above " << east;
                ++pairs;
            }
        }
    EXPECT_EQ(pairs, expected);
}

// The water surface lays frame n of a 6 x 6 sheet (40 x 40 texels from texel
// 3, every 42 texels) over every 4 x 4 tiles: each frame repeats across its
// edges, its borders continue it, and the frames are ripples that move on.
TEST_F(DemoLayoutRendering, TheWaterPatternIsTheFrameSheetTheWaterSurfaceReads)
{
    MountedArchive textures(dir / "textures" / "Textures.ZPK", 1);
    ASSERT_TRUE(textures.Handle());
    const LoadedPicture sheet = LoadPicture("models\\texture\\waterpattern.tga");
    ASSERT_EQ(sheet.width, 256u);
    ASSERT_EQ(sheet.argb.size(), 256u * 256u);
    const auto near = [](uint32_t p, uint32_t q) {
        return std::abs(Red(p) - Red(q)) <= 8 && std::abs(Green(p) - Green(q)) <= 8 &&
               std::abs(Blue(p) - Blue(q)) <= 8;
    };
    for (uint32_t frame = 0; frame < 36; ++frame) {
        const uint32_t left = 3 + 42 * (frame % 6), top = 3 + 42 * (frame / 6);
        int darkest = 255, lightest = 0;
        for (uint32_t k = 0; k < 40; ++k) {
            // The texel before the frame is its last column again, the one after it its first.
            EXPECT_TRUE(near(sheet.At(left - 1, top + k), sheet.At(left + 39, top + k))) << frame << " " << k;
            EXPECT_TRUE(near(sheet.At(left + 40, top + k), sheet.At(left, top + k))) << frame << " " << k;
            EXPECT_TRUE(near(sheet.At(left + k, top - 1), sheet.At(left + k, top + 39))) << frame << " " << k;
            EXPECT_TRUE(near(sheet.At(left + k, top + 40), sheet.At(left + k, top))) << frame << " " << k;
            for (uint32_t j = 0; j < 40; ++j) {
                darkest = std::min(darkest, Blue(sheet.At(left + k, top + j)));
                lightest = std::max(lightest, Blue(sheet.At(left + k, top + j)));
            }
        }
        // Water-blue, with ripples from trough to crest.
        EXPECT_GT(Blue(sheet.At(left + 20, top + 20)), Red(sheet.At(left + 20, top + 20))) << frame;
        EXPECT_GT(lightest - darkest, 60) << frame;
    }
    // A quarter of the way round, frame 9 shows the ripples well moved on from frame 0.
    uint32_t moved = 0;
    for (uint32_t k = 0; k < 40; ++k)
        for (uint32_t j = 0; j < 40; ++j)
            moved += !near(sheet.At(3 + k, 3 + j), sheet.At(3 + 3 * 42 + k, 3 + 42 + j));
    EXPECT_GT(moved, 400u);
}

// Each of the atlas's 2 x 2 frames is a white round sprite, opaque in the
// middle and fading to nothing at the cell's rim (the particle tints it).
TEST_F(DemoLayoutRendering, TheParticleAtlasHoldsARoundSoftSpriteInEveryFrame)
{
    MountedArchive effects(dir / "effects" / "Effects.ZPK", 1);
    ASSERT_TRUE(effects.Handle());
    const LoadedPicture atlas = LoadPicture(demo::kParticleTexture);
    ASSERT_EQ(atlas.width, 64u);
    for (uint32_t cell = 0; cell < 4; ++cell) {
        const uint32_t left = 32 * (cell % 2), top = 32 * (cell / 2);
        const uint32_t centre = atlas.At(left + 16, top + 16);
        EXPECT_GT(Alpha(centre), 200) << cell;
        EXPECT_EQ(Red(centre), 255);
        EXPECT_EQ(Green(centre), 255);
        EXPECT_EQ(Blue(centre), 255);
        EXPECT_EQ(Alpha(atlas.At(left, top)), 0) << cell;
        EXPECT_EQ(Alpha(atlas.At(left + 31, top + 16)), 0) << cell;
        // Softly: the alpha falls step by step from the middle outwards, the same every way.
        for (uint32_t d = 1; d < 15; ++d) {
            EXPECT_LE(Alpha(atlas.At(left + 16 + d, top + 16)), Alpha(atlas.At(left + 15 + d, top + 16)));
            EXPECT_NEAR(Alpha(atlas.At(left + 16, top + 16 + d)), Alpha(atlas.At(left + 16 + d, top + 16)), 1);
        }
        EXPECT_GT(Alpha(atlas.At(left + 24, top + 16)), 20) << cell;
        EXPECT_LT(Alpha(atlas.At(left + 24, top + 16)), Alpha(centre) - 40) << cell;
    }
}

// As the editor's catalogues load a model: variant 2, its default animation
// started and posed.  Its mesh draws with its own texture; units sway.
TEST_F(DemoLayoutRendering, EveryModelDrawsWithItsTextureAndUnitsSwayOnTheirSkin)
{
    StartFolder start(dir.Path());
    MountedArchive textures(dir / "textures" / "Textures.ZPK", 1);
    MountedArchive models(dir / "models" / "Models.ZPK", 1);
    ASSERT_TRUE(textures.Handle());
    ASSERT_TRUE(models.Handle());
    Q_Random random;
    Q_ModelSystem system;
    ASSERT_TRUE(system.Init(&random, &random, EnginePath(dir / "Models"), 0));
    for (const demo::DemoModel& m : demo::Models()) {
        const std::string name = m.name;
        Q_Model model;
        ASSERT_TRUE(model.Load(Q_ModelRef{&system, Q_String((name + ".mdl").c_str()), 2})) << name;
        ASSERT_NE(model.GetTexture(), nullptr) << name;
        EXPECT_EQ(TextureName(model.GetTexture()).substr(TextureName(model.GetTexture()).rfind('\\') + 1),
                  name + ".tga");
        const Q_Material* material = model.GetAnimatedMesh()->GetMaterial();
        ASSERT_NE(material, nullptr) << name;
        EXPECT_EQ(NarrowText(material->name), name); // the one of "<name>.mat"
        EXPECT_EQ(material->stages[0].texture, model.GetTexture()) << name;
        EXPECT_EQ(model.GetSkin() != nullptr, Jointed(m)) << name;

        ASSERT_EQ(model.FindDefaultAnimation(), 0) << name;
        const int32_t started = m.kind == demo::ModelKind::Unit ? 10 : m.kind == demo::ModelKind::Building ? 1 : 0;
        model.PlayAnimation(started, 0, 0, 1);
        Q_Matrix4 identity;
        const auto upperCorner = [&](uint32_t tick) {
            model.Advance(tick, 0, 0, -1);
            model.UpdatePose(tick, identity);
            Q_Vec3 highest(0, 0, -1);
            const Q_MeshVertex* vertices = model.GetAnimatedMesh()->GetVertices();
            for (uint32_t v = 0; v < model.GetAnimatedMesh()->GetVertexCount(); ++v)
                if (vertices[v].position.z >= highest.z && vertices[v].position.x > 0)
                    highest = vertices[v].position;
            return highest;
        };
        const Q_Vec3 standing = upperCorner(0);
        EXPECT_NEAR(standing.z, m.height, 1e-4f) << name;
        // A quarter into the two-second clip a unit leans furthest.
        const Q_Vec3 leaning = upperCorner(500);
        if (m.kind == demo::ModelKind::Unit)
            EXPECT_GT(std::fabs(leaning.x - standing.x), 0.02f) << name;
        else
            EXPECT_NEAR(leaning.x, standing.x, 1e-5f) << name;
    }
}

// Every regular file below the folder with its bytes.
std::map<std::string, std::string> Files(const std::filesystem::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), root).string()] = ReadBytes(entry.path());
    return files;
}

TEST_F(DemoLayout, WritingAgainGivesTheSameBytesAndReplacesChangedFiles)
{
    const std::map<std::string, std::string> first = Files(dir.Path());
    EXPECT_EQ(first.size(), 11u);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Levels"));
    EXPECT_EQ(first.count("Levels/defBrush.wbr"), 1u);
    EXPECT_EQ(first.count("Levels/TempBrushes.wbr"), 1u);

    WriteBytes(dir / "Varkhold.dat", std::string("damaged"));
    TempDir other;
    ASSERT_TRUE(demo::WriteDemoFolder(other.Path()));
    ASSERT_TRUE(demo::WriteDemoFolder(dir.Path()));
    EXPECT_EQ(Files(dir.Path()), first);
    EXPECT_EQ(Files(other.Path()), first);
}

} // namespace
