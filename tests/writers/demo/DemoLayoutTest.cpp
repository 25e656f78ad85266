#include "DemoLayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CDataTables.h"
#include "CEnumTables.h"
#include "DemoNames.h"
#include "DemoTerrain.h"
#include "EnginePaths.h"
#include "HeadlessRasterizer.h"
#include "Q_File.h"
#include "Q_Material.h"
#include "Q_TextureMgr.h"
#include "Q_WaveReader.h"
#include "Q_MeshData.h"
#include "Q_ModelDefinition.h"
#include "Q_ParticleAtlasCache.h"
#include "Q_ParticleSystem.h"
#include "Q_SkeletonData.h"
#include "Q_StartPaths.h"
#include "Q_Terrain.h"
#include "StartFolder.h"
#include "TempDir.h"
#include "TestFiles.h"

namespace {

std::u16string Wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// Mounts an archive of the folder for one test.
class Mount {
  public:
    Mount(const std::filesystem::path& path, int flatNames)
        : m_handle(Q_File::MountArchive(EnginePath(path), flatNames, 0))
    {
    }
    ~Mount()
    {
        if (m_handle)
            Q_File::UnmountArchive(m_handle);
    }
    Q_MountHandle Handle() const { return m_handle; }

  private:
    Q_MountHandle m_handle;
};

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
    EXPECT_FLOAT_EQ(Q_String(colors[0][1].c_str()).ToFloat(), 0.8f);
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
    Mount textures(dir / "textures" / "Textures.ZPK", 1);
    Mount models(dir / "models" / "Models.ZPK", 1);
    Mount effects(dir / "effects" / "Effects.ZPK", 1);
    Mount sounds(dir / "Sound" / "SFX.ZPK", 0);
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
    EXPECT_TRUE(OpensAsTga(Q_String("models\\texture\\waterpattern.tga"), textures.Handle(), 64));
}

TEST_F(DemoLayout, EveryModelItsMeshAndItsSkeletonLoad)
{
    Mount models(dir / "models" / "Models.ZPK", 1);
    ASSERT_TRUE(models.Handle());
    for (const demo::DemoModel& m : demo::Models()) {
        const std::string name = m.name;
        Q_ModelDefinition model;
        ASSERT_TRUE(model.LoadFrom(Q_String((name + ".mdl").c_str()), models.Handle(), nullptr, 0, false))
            << name;
        EXPECT_EQ(model.GetMeshCount(), 1u);
        EXPECT_EQ(model.GetAnimationCount(), 1u);
        Q_MeshData mesh;
        ASSERT_TRUE(mesh.LoadFrom(Q_String((name + ".msh").c_str()), models.Handle(), nullptr, 0)) << name;
        EXPECT_EQ(mesh.GetVertexCount(), 24u);
        EXPECT_EQ(mesh.GetTriangleCount(), 12u);
        EXPECT_EQ(WideText(mesh.GetMaterialName()), Wide(name));
        Q_SkeletonData skeleton;
        ASSERT_TRUE(skeleton.LoadFrom(Q_String((name + ".skl").c_str()), models.Handle(), nullptr, 0))
            << name;
        EXPECT_EQ(skeleton.GetBoneCount(), 1u);
        EXPECT_EQ(skeleton.GetClipCount(), 1u);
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
    ASSERT_EQ(names.size(), 14u + 11u + 14u);
    const struct {
        const char* suffix;
        uint32_t size;
    } levels[] = {{"_LOW", 32}, {"_MEDIUM", 64}, {"_HIGH", 128}};
    for (const auto& level : levels) {
        Mount archive(dir / "Terrain" / (std::string(demo::kTileSetName) + level.suffix + ".ZPK"), 0);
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
        Mount textures(dir / "textures" / "Textures.ZPK", 1);
        ASSERT_TRUE(textures.Handle());
        for (const char* file : {"peasant.mat", "ricewild.mat", "shadow.mat", "clanremap1.mat"}) {
            Q_Material material;
            ASSERT_EQ(material.Read(Q_String(file)), 1) << file;
            EXPECT_NE(material.stages[0].texture, nullptr) << file;
            Q_TextureMgr::ReleaseTexture(material.stages[0].texture);
        }
    }
    Mount tiles(dir / "Terrain" / (std::string(demo::kTileSetName) + "_MEDIUM.ZPK"), 0);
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
    Mount effects(dir / "effects" / "Effects.ZPK", 1);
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
    EXPECT_EQ(first.size(), 9u);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Levels"));

    WriteBytes(dir / "Varkhold.dat", std::string("damaged"));
    TempDir other;
    ASSERT_TRUE(demo::WriteDemoFolder(other.Path()));
    ASSERT_TRUE(demo::WriteDemoFolder(dir.Path()));
    EXPECT_EQ(Files(dir.Path()), first);
    EXPECT_EQ(Files(other.Path()), first);
}

} // namespace
