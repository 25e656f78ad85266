// The demo data as a designer sees it in the editor: a stretch of the demo
// tile set painted grass and dirt with a lake, the demo models standing on a
// clear, a campfire's particles; each drawn headless through the engine.  With
// ZOLMARK_TEST_PICTURES naming a folder the frames are written there as PNG
// files to look at.
#include "DemoLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DemoNames.h"
#include "EnginePaths.h"
#include "HeadlessRasterizer.h"
#include "MountedArchive.h"
#include "PngWriter.h"
#include "Q_Camera.h"
#include "Q_Material.h"
#include "Q_Model.h"
#include "Q_ModelSystem.h"
#include "Q_ParticleAtlasCache.h"
#include "Q_ParticleSystem.h"
#include "Q_Random.h"
#include "Q_Terrain.h"
#include "Q_TextureMgr.h"
#include "StartFolder.h"
#include "TempDir.h"
#include "d3d/D3DDrawTypes.h"

namespace {

constexpr int32_t kWidth = 512;
constexpr int32_t kHeight = 384;

int Red(uint32_t argb) { return static_cast<int>((argb >> 16) & 0xFF); }
int Green(uint32_t argb) { return static_cast<int>((argb >> 8) & 0xFF); }
int Blue(uint32_t argb) { return static_cast<int>(argb & 0xFF); }

// How many pixels of the picture are of each kind.
struct Census {
    uint32_t grass = 0, dirt = 0, water = 0, white = 0, background = 0;
};

Census Count(const std::vector<uint32_t>& pixels, uint32_t background)
{
    Census census;
    for (uint32_t p : pixels) {
        const int r = Red(p), g = Green(p), b = Blue(p);
        if ((p & 0xFFFFFF) == (background & 0xFFFFFF))
            ++census.background;
        else if (r > 235 && g > 235 && b > 235)
            ++census.white;
        else if (b > r && b > g)
            ++census.water;
        else if (g > r + 10 && g > b)
            ++census.grass;
        else if (r > g && r > b)
            ++census.dirt;
    }
    return census;
}

class DemoScene : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(demo::WriteDemoFolder(dir.Path()));
        START_HEADLESS(rasterizer, kWidth, kHeight);
        start = std::make_unique<StartFolder>(dir.Path());
        textures = std::make_unique<MountedArchive>(dir / "textures" / "Textures.ZPK", 1);
        models = std::make_unique<MountedArchive>(dir / "models" / "Models.ZPK", 1);
        effects = std::make_unique<MountedArchive>(dir / "effects" / "Effects.ZPK", 1);
        ASSERT_TRUE(textures->Handle());
        ASSERT_TRUE(models->Handle());
        ASSERT_TRUE(effects->Handle());
    }
    void TearDown() override
    {
        Q_ParticleSystem::UnloadAll();
        Q_ParticleAtlasCache::Module().Clear();
        terrain.reset();
        effects.reset();
        models.reset();
        textures.reset();
        start.reset();
    }

    // The camera at eye looking at target, z up, on the whole window.
    void Look(const Q_Vec3& eye, const Q_Vec3& target)
    {
        camera.SetProjection(0.8f, static_cast<float>(kWidth) / kHeight, 0.5f, 400.0f);
        camera.SetLookAt(eye, target, Q_Vec3(0, 0, 1));
        ASSERT_GE(camera.Apply(), 0);
    }

    void BeginFrame(uint32_t background)
    {
        Rast_Clear(3, Q_Color(background | 0xFF000000u));
        Rast_BeginScene();
    }

    // Ends the frame and gives what it shows; writes it as `name`.png when asked.
    std::vector<uint32_t> EndFrame(const char* name)
    {
        Rast_EndScene();
        Rast_Present();
        std::vector<uint32_t> pixels = rasterizer.ReadPixels();
        const char* folder = std::getenv("ZOLMARK_TEST_PICTURES");
        if (folder && *name) {
            EXPECT_TRUE(WritePng((std::filesystem::path(folder) / (std::string(name) + ".png")).string(), kWidth,
                                 kHeight, pixels));
        }
        return pixels;
    }

    // A w x h terrain of the demo tile set, painted by `code`, with a lake over
    // the vertices [c0, c1] x [r0, r1], each block textured by the tile of its
    // corner key as the editor's texture painter picks it.
    Q_Terrain& PaintTerrain(uint32_t w, uint32_t h, char (*code)(uint32_t column, uint32_t row), uint32_t c0,
                            uint32_t r0, uint32_t c1, uint32_t r1)
    {
        terrain = std::make_unique<Q_Terrain>();
        Q_Terrain& t = *terrain;
        EXPECT_EQ(t.Create(w, h, nullptr), 1);
        t.m_tileSetName = Q_String(demo::kTileSetName);
        t.m_nDetailLevel = 2;
        t.LoadTileSet();
        t.MountTileSetArchive();
        EXPECT_NE(t.m_hTileSetArchive, nullptr);
        const uint32_t columns = t.m_nVertexColumns;
        for (uint32_t r = 0; r < t.m_nVertexRows; ++r)
            for (uint32_t c = 0; c < columns; ++c) {
                t.m_pTileCodes[c + r * columns] = static_cast<uint8_t>(code(c, r));
                Q_TerrainVertex& v = t.m_pVertices[c + r * columns];
                v.height = 1.2f * std::sin(0.35f * static_cast<float>(c)) * std::cos(0.3f * static_cast<float>(r));
            }
        for (uint32_t r = 0; r + 2 < t.m_nVertexRows; r += 2)
            for (uint32_t c = 0; c + 2 < columns; c += 2) {
                const uint32_t key = t.GetBlockTileCodes(c, r);
                std::string letters;
                for (int shift = 24; shift >= 0; shift -= 8)
                    letters += static_cast<char>((key >> shift) & 0xFF);
                const bool uniform = letters.find_first_not_of(letters[0]) == std::string::npos;
                // A uniform block takes one of its variants, as the painter's weights would.
                const std::string variant = uniform && letters[0] == 'G' ? std::to_string(10 + (c * 7 + r * 3) % 4)
                                                                          : std::string("00");
                const std::string name =
                    (uniform ? std::string("PRIMARY") : std::string("BINARY_DG")) + "\\" + letters + variant + ".TGA";
                const Q_TextureHandle tile = Q_TextureMgr::LoadTexture(Q_String(name.c_str()), 1024);
                EXPECT_NE(tile, nullptr) << name;
                t.m_pVertices[c + r * columns].texture = tile;
            }
        for (uint32_t r = r0; r <= r1; ++r)
            for (uint32_t c = c0; c <= c1; ++c) {
                Q_TerrainVertex& v = t.m_pVertices[c + r * columns];
                const bool rim = c == c0 || c == c1 || r == r0 || r == r1;
                v.flags |= rim ? Q_TerrainVertexFlags::kShore : Q_TerrainVertexFlags::kLake;
                v.waterBody = 1;
                if (!rim)
                    v.height = -1.5f;
            }
        t.m_waterBodies.AddTail(Q_WaterBody{1, 0.0f});
        t.RefreshAllPatches(1, 1);
        t.RebuildWaterSurfaces();
        t.m_bBusy = 0;
        return t;
    }

    void DrawTerrain()
    {
        terrain->CollectVisiblePatches();
        terrain->Draw();
        Rast_SetAlphaBlend(1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        terrain->AnimateWaterTexture();
        terrain->DrawWater();
        Rast_SetAlphaBlend(0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    }

    TempDir dir;
    HeadlessRasterizer rasterizer;
    std::unique_ptr<StartFolder> start;
    std::unique_ptr<MountedArchive> textures, models, effects;
    std::unique_ptr<Q_Terrain> terrain;
    Q_Camera camera;
};

// Grass with a winding dirt track, a dirt patch and a lake on a dirt bed.
char Meadow(uint32_t column, uint32_t row)
{
    if (column >= 20 && column <= 30 && row >= 2 && row <= 12)
        return 'D';
    const float track = 12.0f + 5.0f * std::sin(0.25f * static_cast<float>(row));
    const float dc = static_cast<float>(column) - 24.0f, dr = static_cast<float>(row) - 24.0f;
    const bool onTrack = std::fabs(static_cast<float>(column) - track) < 3.0f;
    const bool patch = dc * dc + dr * dr < 30.0f;
    return onTrack || patch ? 'D' : 'G';
}

TEST_F(DemoScene, TheMeadowShowsGrassADirtTrackAndALake)
{
    // The terrain's world is two units a tile: the map is 64 x 64, seen from its south edge.
    Look(Q_Vec3(32, -22, 46), Q_Vec3(32, 30, 0));
    PaintTerrain(32, 32, Meadow, 20, 2, 30, 12);
    BeginFrame(0x000000);
    DrawTerrain();
    const Census census = Count(EndFrame("DemoMeadow"), 0x000000);
    const uint32_t all = kWidth * kHeight;
    EXPECT_GT(census.grass, all / 5);
    EXPECT_GT(census.dirt, all / 20);
    EXPECT_GT(census.water, all / 50);
    EXPECT_LT(census.white, all / 100);
}

// Everything the catalogues place, on a grass clear, as the editor shows it
// after loading: variant 2, the default animation started and posed.
TEST_F(DemoScene, TheModelsStandOnTheClearInTheirOwnTextures)
{
    Look(Q_Vec3(16, -10, 9), Q_Vec3(16, 12, 2.0f));
    PaintTerrain(24, 24, [](uint32_t, uint32_t) { return 'G'; }, 20, 20, 23, 23);
    BeginFrame(0x000000);
    DrawTerrain();
    const std::vector<uint32_t> bare = EndFrame("DemoClear");

    Q_Random random;
    Q_ModelSystem system;
    ASSERT_TRUE(system.Init(&random, &random, EnginePath(dir / "Models"), 0));
    std::vector<std::unique_ptr<Q_Model>> placed;
    std::vector<Q_Matrix4> where;
    // Units and props in a front row, buildings and trees behind them.
    float front = 9.0f, back = 5.0f;
    for (const demo::DemoModel& m : demo::Models()) {
        auto model = std::make_unique<Q_Model>();
        ASSERT_TRUE(model->Load(Q_ModelRef{&system, Q_String((std::string(m.name) + ".mdl").c_str()), 2}))
            << m.name;
        model->PlayAnimation(model->FindDefaultAnimation(), 0, 0, 1);
        model->Advance(0, 0, 0, -1);
        const bool inFront = m.kind == demo::ModelKind::Unit || m.kind == demo::ModelKind::Prop;
        float& x = inFront ? front : back;
        const float y = inFront ? 6.0f : 14.0f;
        Q_Matrix4 world;
        x += 0.5f * m.width;
        world.SetTranslationXYZ(x, y, terrain->GetGroundHeight(x, y));
        x += 0.5f * m.width + (inFront ? 1.0f : 1.5f);
        model->UpdatePose(0, world);
        placed.push_back(std::move(model));
        where.push_back(world);
    }
    BeginFrame(0x000000);
    DrawTerrain();
    Rast_SetLighting(0, 1);
    for (size_t i = 0; i < placed.size(); ++i)
        placed[i]->Draw(where[i]);
    const std::vector<uint32_t> shown = EndFrame("DemoModels");

    uint32_t covered = 0, white = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        if ((shown[i] & 0xFFFFFF) != (bare[i] & 0xFFFFFF)) {
            ++covered;
            white += Red(shown[i]) > 235 && Green(shown[i]) > 235 && Blue(shown[i]) > 235;
        }
    EXPECT_GT(covered, static_cast<uint32_t>(kWidth * kHeight / 20));
    EXPECT_LT(white, covered / 50);
}

// The campfire at night: soft round sprites tinted by the effect's colours.
TEST_F(DemoScene, TheCampfireGlowsInSoftRoundSprites)
{
    Look(Q_Vec3(0, -5, 2.5f), Q_Vec3(0, 0, 1.0f));
    Q_ParticleSystem::InitModule();
    const Q_ParticleSystemHandle campfire = Q_ParticleSystem::Load(Q_String(demo::Effects()[0].fileName), 1);
    ASSERT_NE(campfire, nullptr);
    Q_ParticleSystem fire;
    ASSERT_EQ(fire.Instantiate(campfire), 1);
    fire.Start(0);
    std::vector<uint32_t> shown;
    for (uint32_t tick = 0; tick <= 1500; tick += 50) {
        fire.Update(Rasterizer_CurrentLookAt, Rasterizer_ViewMatrix, tick);
        BeginFrame(0x000000);
        Q_ParticleSystem::RenderAll();
        shown = EndFrame(tick == 1500 ? "DemoCampfire" : "");
    }
    uint32_t lit = 0, soft = 0;
    for (uint32_t p : shown) {
        const int brightest = std::max({Red(p), Green(p), Blue(p)});
        lit += brightest > 8;
        soft += brightest > 8 && brightest < 160;
    }
    EXPECT_GT(lit, 300u);
    EXPECT_GT(soft, lit / 4); // the sprites fade out at their rims
}

} // namespace
