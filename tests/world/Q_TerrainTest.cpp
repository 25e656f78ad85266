/*
 * Checks a terrain from construction through creation, use and deletion, mostly by reading its
 * fields directly and comparing them with worked-out values. The plain TEST cases build a vertex
 * or a terrain on their own, while the TEST_F cases get a created terrain from the fixture's Make
 * and can drop it through terrain.reset(). Resource tests take a count first, build and release,
 * then expect the count to return, so where that baseline is taken matters. Animation tests feed
 * UpdateAnimation hand-picked millisecond times, since its result depends on the time passed in
 * and on the state left by the previous tick.
 */
#include "TerrainFixture.h"

#include "Q_LightMgr.h"
#include "Q_Material.h"
#include "Q_MaterialMgr.h"
#include "Q_TextureMgr.h"
#include "Q_VertexBuffer.h"

#include <cmath>
#include <vector>

namespace {

// Adds nothing to the fixture; it gives the TEST_F cases their suite name and access to Make,
// terrain and rasterizer.
class Q_TerrainTest : public TerrainFixture {};

// Texture fill callback. The user pointer given to CreateTexture becomes the pixel data itself,
// without a copy here, so it must point to at least four 32-bit ARGB values.
int32_t FillTwoByTwo(Q_Image* image, void* user)
{
    image->nWidth = image->nHeight = 2;
    image->nBitsPerPixel = 32;
    image->nFormat = Q_TEXFORMAT_ARGB32;
    image->bAlpha = 1;
    image->pPixels = static_cast<uint32_t*>(user);
    return 1;
}

TEST(Q_TerrainVertex, FreshVertexHasItsDefaults)
{
    Q_TerrainVertex v;
    // The light factor sits in bits 12 to 19 and the translucency in bits 20 to 27: 0xFF << 12 is
    // 0x000FF000, 0x66 << 20 is 0x06600000, and together they give 0x066FF000.
    EXPECT_EQ(v.flags, 0x066FF000u);
    EXPECT_EQ(v.GetLightFactor(), 255u);
    EXPECT_EQ(v.GetTranslucency(), 102u);
    EXPECT_EQ(v.flags & (Q_TerrainVertexFlags::kLake | Q_TerrainVertexFlags::kShore), 0u);
    EXPECT_EQ(v.GetShades(), 0xFFFF); // -1 as a 16-bit value
    EXPECT_EQ(v.color, 0xFFFFFFFFu);
    EXPECT_EQ(v.height, 0.0f);
    EXPECT_EQ(v.waterBody, 0);
    EXPECT_EQ(v.texture, nullptr);
    EXPECT_EQ(v.plane1.c, 1.0f);
    EXPECT_EQ(v.plane2.d, 0.0f);
}

TEST(Q_TerrainVertex, ShadesReadAndWriteAsOneWordWithLightZeroLow)
{
    Q_TerrainVertex v;
    v.SetShades(0x1234);
    // The low byte of the word belongs to light 0 and the high byte to light 1, so 0x1234 splits
    // into 0x34 and 0x12.
    EXPECT_EQ(v.shade[0], 0x34);
    EXPECT_EQ(v.shade[1], 0x12);
    EXPECT_EQ(v.GetShades(), 0x1234);
}

TEST(Q_TerrainVertex, SettingTheTranslucencyKeepsTheOtherFlags)
{
    Q_TerrainVertex v;
    v.flags |= Q_TerrainVertexFlags::kLake | Q_TerrainVertexFlags::kPinned;
    v.SetTranslucency(0xAB);
    // Only bits 20 to 27 may change: 0x66 becomes 0xAB, the light factor keeps its 0xFF, and the
    // two flags set above account for the top and bottom bits, 0x80000001.
    EXPECT_EQ(v.flags, 0x8ABFF001u);
}

TEST(Q_Terrain, ConstructedTerrainIsEmptyBusyAndHasEveryDefault)
{
    Q_Terrain t; // no rasterizer: the vertex buffers cannot be made
    // A terrain is busy from construction on; the flag drops to 0 only once Create has succeeded,
    // as the patch test below checks.
    EXPECT_EQ(t.m_bBusy, 1);
    EXPECT_EQ(t.m_nWidth, 0u);
    EXPECT_EQ(t.m_nHeight, 0u);
    EXPECT_EQ(t.m_pVertices, nullptr);
    EXPECT_EQ(t.m_pPatches, nullptr);
    EXPECT_EQ(t.m_pTileCodes, nullptr);
    EXPECT_EQ(t.m_hGroundVB, nullptr);
    EXPECT_EQ(t.m_pIndexScratch, nullptr);
    EXPECT_EQ(t.m_nMemorySize, sizeof(Q_Terrain));
    EXPECT_EQ(t.m_nGroundFVF, 0x2C2u);
    EXPECT_EQ(t.m_nWaterFVF, 0x242u);
    EXPECT_EQ(t.m_nTerrainClass, -1);
    EXPECT_EQ(t.m_nDetailLevel, 0);
    EXPECT_EQ(t.m_fWindSpeed, 1.0f);
    EXPECT_EQ(t.m_fMaxWindSpeed, 100.0f);
    EXPECT_EQ(t.m_fInitialHumidity, 10.0f);
    EXPECT_EQ(t.m_fMaxHumidity, 100.0f);
    EXPECT_EQ(t.m_fShadowBrightness, 0.5f);
    EXPECT_EQ(t.m_fLightOffset, 0.9f);
    EXPECT_EQ(t.m_nCloudShadowSize, 64u);
    EXPECT_EQ(t.m_cloudShadowOffset.x, 32.0f);
    EXPECT_EQ(t.m_bCloudShadows, 1);
    EXPECT_EQ(t.m_bWaves, 1);

    // Two triangles for each of the four cells in a 3 x 3 vertex block, numbered row by row from 0
    // to 8. The first cell has corners 0, 1, 3 and 4 and is split along 1-3 into (0, 1, 3) and (1,
    // 4, 3); the other three cells repeat this shifted by 1, 3 and 4.
    const uint16_t expected[24] = {0, 1, 3, 1, 4, 3, 1, 2, 4, 2, 5, 4, 3, 4, 6, 4, 7, 6, 4, 5, 7, 5, 8, 7};
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(t.m_blockIndexTemplate[i], expected[i]) << i;

    // The frames are strips 40/256 high that start 42/256 apart: frame 0 spans 3 to 43, and frame
    // 5 starts at 3 + 5 * 42 = 213.
    EXPECT_FLOAT_EQ(t.m_waterFrames[0].low, 3.0f / 256.0f);
    EXPECT_FLOAT_EQ(t.m_waterFrames[0].high, 43.0f / 256.0f);
    EXPECT_FLOAT_EQ(t.m_waterFrames[5].low, 213.0f / 256.0f);

    const float k = 1.0f / std::sqrt(3.0f);
    EXPECT_NEAR(t.m_lights[0].direction.x, k, 1e-6f);
    EXPECT_NEAR(t.m_lights[0].direction.z, -k, 1e-6f);
    EXPECT_NEAR(t.m_lights[1].direction.Length(), 1.0f, 1e-6f);
    // Lights 0 and 1 add up to full brightness, 0.75 + 0.25, which the lit colour test at the end
    // relies on.
    EXPECT_FLOAT_EQ(t.m_lights[0].color.r, 0.75f);
    EXPECT_FLOAT_EQ(t.m_lights[1].color.g, 0.25f);
    EXPECT_FLOAT_EQ(t.m_lights[2].color.b, 1.0f);
}

TEST_F(Q_TerrainTest, CreateRefusesSizesOutsideTwoTo256AndChangesNothing)
{
    // Each side is tried too small and too large while the other is valid, so both checks are
    // needed. The last width would wrap to 0 if one were added to it for the vertex columns before
    // the range check.
    const uint32_t sizes[][2] = {{1, 5}, {257, 4}, {0, 0}, {5, 1}, {4, 257}, {0xFFFFFFFFu, 2}};
    for (const auto& size : sizes) {
        Q_Terrain t;
        EXPECT_EQ(t.Create(size[0], size[1], nullptr), 0) << size[0] << " x " << size[1];
        EXPECT_EQ(t.m_nWidth, 0u);
        EXPECT_EQ(t.m_pVertices, nullptr);
        EXPECT_EQ(t.m_bBusy, 1);
    }
}

// Expected split of one map: widths holds the cells per patch column and heights the cells per
// patch row, so their lengths are also the expected patch counts.
struct PatchLayout {
    uint32_t w, h;
    std::vector<uint32_t> widths, heights;
};

TEST_F(Q_TerrainTest, PatchesTileTheMapExactly)
{
    // Patches are 32 cells wide until the remainder: 100 gives 32 + 32 + 32 + 4, and 48 gives 32 +
    // 16. A side below 32, such as 10, is a single short patch.
    const PatchLayout layouts[] = {
        {2, 2, {2}, {2}},
        {256, 256, {32, 32, 32, 32, 32, 32, 32, 32}, {32, 32, 32, 32, 32, 32, 32, 32}},
        {10, 100, {10}, {32, 32, 32, 4}},
        {100, 48, {32, 32, 32, 4}, {32, 16}},
    };
    for (const PatchLayout& layout : layouts) {
        SCOPED_TRACE(testing::Message() << layout.w << " x " << layout.h);
        Q_Terrain& t = Make(layout.w, layout.h);
        EXPECT_EQ(t.m_bBusy, 0);
        EXPECT_EQ(t.m_nVertexColumns, layout.w + 1);
        EXPECT_EQ(t.m_nVertexRows, layout.h + 1);
        EXPECT_EQ(t.m_nWorldWidth, 2 * layout.w);
        EXPECT_EQ(t.m_nWorldHeight, 2 * layout.h);
        ASSERT_EQ(t.m_nPatchColumns, layout.widths.size());
        ASSERT_EQ(t.m_nPatchRows, layout.heights.size());
        for (uint32_t py = 0; py < t.m_nPatchRows; ++py) {
            for (uint32_t px = 0; px < t.m_nPatchColumns; ++px) {
                const Q_TerrainPatch& p = t.m_pPatches[px + py * t.m_nPatchColumns];
                EXPECT_EQ(p.m_nWidth, layout.widths[px]);
                EXPECT_EQ(p.m_nHeight, layout.heights[py]);
                // Origins are in world units, two per cell, so a full patch of 32 cells advances
                // them by 64. Only the last patch of a row or column can be short, so the step
                // holds for all of them.
                EXPECT_EQ(p.m_nOriginX, 64 * px);
                EXPECT_EQ(p.m_nOriginY, 64 * py);
                // A block covers 2 x 2 cells: a full patch has 16 * 16 = 256 blocks, a 4 x 16
                // corner patch 2 * 8 = 16.
                EXPECT_EQ(p.m_nBlockCount, (p.m_nWidth / 2) * (p.m_nHeight / 2));
                EXPECT_EQ(p.m_pTerrain, &t);
                EXPECT_EQ(p.m_pVertices, t.m_pVertices);
                EXPECT_EQ(p.m_bDirty, 0);
            }
        }
    }
}

TEST_F(Q_TerrainTest, SmallestAndLargestMapsHaveTheirVertexCounts)
{
    Q_Terrain& small = Make(2, 2);
    EXPECT_EQ(small.m_nVertexColumns * small.m_nVertexRows, 9u);
    Q_Terrain& large = Make(256, 256);
    // 257 * 257 vertices is more than a 16-bit index can address across the whole map. The checks
    // below read element 66048, the last one, to show that the arrays reach that far and are
    // initialised to the end.
    EXPECT_EQ(large.m_nVertexColumns * large.m_nVertexRows, 66049u);
    EXPECT_EQ(large.m_pTileCodes[66048], 0);
    EXPECT_EQ(large.m_pVertexWords[66048], 0u);
    // Translucency is masked out of the comparison; what remains must be a light factor of 255
    // with no other flag set.
    EXPECT_EQ(large.m_pVertices[66048].flags & ~Q_TerrainVertexFlags::kTranslucencyMask, 0x000FF000u);
}

TEST_F(Q_TerrainTest, CreateMakesTheMaterialsBuffersAndHostLight)
{
    Q_Terrain& t = Make(8, 8);
    Q_Material* ground = Q_HandleToObject(t.m_hGroundMaterial);
    Q_Material* water = Q_HandleToObject(t.m_hWaterMaterial);
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(water, nullptr);
    EXPECT_NE(ground, water);
    Q_String name("GroundTerMat");
    Q_MaterialHandle found = nullptr;
    EXPECT_EQ(Q_MaterialMgr::Find(name, &found), 1);
    EXPECT_EQ(found, t.m_hGroundMaterial);
    EXPECT_NE(Q_HandleToObject(t.m_hGroundVB), nullptr);
    EXPECT_NE(Q_HandleToObject(t.m_hWaterVB), nullptr);
    EXPECT_NE(t.m_pIndexScratch, nullptr);
    EXPECT_NE(Q_HandleToObject(t.m_hHostLight), nullptr);
    EXPECT_EQ(t.m_hCloudShadowTexture, nullptr);
}

TEST_F(Q_TerrainTest, ASecondCreateIsRefused)
{
    Q_Terrain& t = Make(4, 4);
    Q_TerrainVertex* vertices = t.m_pVertices;
    // The size is valid by itself, so the refusal comes from the terrain already being created.
    // The existing vertices and width must survive it.
    EXPECT_EQ(t.Create(8, 8, nullptr), 0);
    EXPECT_EQ(t.m_pVertices, vertices);
    EXPECT_EQ(t.m_nWidth, 4u);
}

TEST_F(Q_TerrainTest, DeletedTerrainsGiveBothVertexBuffersBack)
{
    const uint32_t before = Q_VertexBuffer::GetCount();
    Make(4, 4);
    EXPECT_EQ(Q_VertexBuffer::GetCount(), before + 2);
    terrain.reset();
    EXPECT_EQ(Q_VertexBuffer::GetCount(), before);

    // Terrain after terrain, as opening level after level does.
    for (int i = 0; i < 5; ++i) {
        Make(8, 8);
        terrain.reset();
        Q_Terrain unused; // never created: its buffers exist all the same
    }
    EXPECT_EQ(Q_VertexBuffer::GetCount(), before);

    // A terrain that outlives the rasterizer releases nothing of the next one.
    Make(4, 4);
    ASSERT_TRUE(rasterizer.Start());
    Q_Terrain next;
    // Counted after next exists, so its buffers are included. Deleting the old terrain must leave
    // this number alone, although its own handles date from before the restart.
    const uint32_t withNext = Q_VertexBuffer::GetCount();
    terrain.reset();
    EXPECT_EQ(Q_VertexBuffer::GetCount(), withNext);
    EXPECT_NE(Q_HandleToObject(next.m_hGroundVB), nullptr);
}

TEST_F(Q_TerrainTest, DeletingTheTerrainGivesUpEveryGroundTextureHowManyVerticesShareIt)
{
    uint32_t pixels[4] = {0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u};
    Q_Terrain& t = Make(8, 8);
    // Taken after Make, so that textures the terrain may hold itself do not disturb the comparison
    // at the end.
    const uint32_t before = Q_TextureMgr::GetTextureCount();
    Q_TextureHandle grass = Q_TextureMgr::CreateTexture(Q_String("grass"), &FillTwoByTwo, pixels, 0);
    Q_TextureHandle rock = Q_TextureMgr::CreateTexture(Q_String("rock"), &FillTwoByTwo, pixels, 0);
    ASSERT_NE(grass, nullptr);
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(Q_TextureMgr::CreateTexture(Q_String("grass"), &FillTwoByTwo, pixels, 0),
              grass); // two references
    // Of the 81 vertices (9 x 9), 27 get rock and 54 get grass, yet rock has one reference and
    // grass two. Releasing must therefore go by texture, not once per vertex. Vertex 0 gets rock,
    // which is what block 0 is expected to show below.
    for (uint32_t i = 0; i < 81; ++i)
        t.m_pVertices[i].texture = i % 3 ? grass : rock;
    t.m_pPatches[0].RefreshLOD(); // clean: the blocks keep their textures until refreshed
    t.m_pPatches[0].m_bDirty = 1;
    t.m_pPatches[0].RefreshLOD();
    EXPECT_EQ(t.m_pPatches[0].m_pBlocks[0].texture, rock);
    t.ReleaseTextures();
    EXPECT_EQ(Q_TextureMgr::IsValidHandle(grass), 0);
    EXPECT_EQ(Q_TextureMgr::IsValidHandle(rock), 0);
    EXPECT_EQ(Q_TextureMgr::GetTextureCount(), before);
    for (uint32_t i = 0; i < 81; ++i)
        EXPECT_EQ(t.m_pVertices[i].texture, nullptr);
    // The blocks hold their own copies of the handles, so these have to be cleared along with the
    // vertices or they would refer to released textures.
    EXPECT_EQ(t.m_pPatches[0].m_pBlocks[0].texture, nullptr);
}

TEST_F(Q_TerrainTest, ReleasingTheTexturesOfAPaintedMapGivesUpEachOfItsManyTexturesEveryReference)
{
    uint32_t pixels[4] = {0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u};
    Q_Terrain& t = Make(64, 64);
    const uint32_t before = Q_TextureMgr::GetTextureCount();
    // 150 textures, some held twice, changing every few vertices.
    std::vector<Q_TextureHandle> textures;
    for (uint32_t i = 0; i < 150; ++i) {
        textures.push_back(Q_TextureMgr::CreateTexture(Q_String("paint%u", i), &FillTwoByTwo, pixels, 0));
        ASSERT_NE(textures.back(), nullptr);
        // The 22 multiples of 7 from 0 to 147 get a second reference, so a single release would
        // leave those textures valid.
        if (i % 7 == 0)
            Q_TextureMgr::CreateTexture(Q_String("paint%u", i), &FillTwoByTwo, pixels, 0);
    }
    // A fixed seed makes the painting the same on each run. The unsigned product wraps by design.
    uint32_t state = 12345;
    for (uint32_t i = 0; i < t.m_nVertexColumns * t.m_nVertexRows; ++i) {
        state = state * 1664525u + 1013904223u;
        // The top four bits leave about one vertex in 16 without a texture. The index comes from
        // bit 8 upwards because the low bits of such a generator repeat quickly. With 4225
        // vertices each texture lands on about 26, so none should be missed by the release.
        t.m_pVertices[i].texture = (state >> 28) == 0 ? nullptr : textures[(state >> 8) % textures.size()];
    }
    t.ReleaseTextures();
    for (Q_TextureHandle texture : textures)
        EXPECT_EQ(Q_TextureMgr::IsValidHandle(texture), 0);
    EXPECT_EQ(Q_TextureMgr::GetTextureCount(), before);
    for (uint32_t i = 0; i < t.m_nVertexColumns * t.m_nVertexRows; ++i)
        ASSERT_EQ(t.m_pVertices[i].texture, nullptr);
}

TEST_F(Q_TerrainTest, TopTreeLeavesHoldThePatchesOfTheirSlots)
{
    Q_Terrain& t = Make(100, 48); // 4 x 2 patches
    // Leaves 20..83 are the 8 x 8 slots in quadrant order: node 20 is slot
    // (0, 0), node 21 (1, 0), node 22 (0, 1), node 27 (3, 1), node 28 (0, 2),
    // node 36 (4, 0).
    EXPECT_EQ(t.m_topNodes[20].patch, &t.m_pPatches[0]);
    EXPECT_EQ(t.m_topNodes[21].patch, &t.m_pPatches[1]);
    EXPECT_EQ(t.m_topNodes[22].patch, &t.m_pPatches[4]);
    EXPECT_EQ(t.m_topNodes[27].patch, &t.m_pPatches[7]);
    EXPECT_EQ(t.m_topNodes[36].patch, nullptr);
    EXPECT_EQ(t.m_topNodes[36].valid, 0);
    EXPECT_EQ(t.m_topNodes[28].valid, 0); // below the second patch row
    // Inner nodes stay valid even with no patch beneath them; node 1 is such a case and is told
    // apart by its zero radius.
    for (uint32_t node = 0; node < 20; ++node)
        EXPECT_EQ(t.m_topNodes[node].valid, 1);
    EXPECT_GT(t.m_topRadii[0], 0.0f);
    EXPECT_EQ(t.m_topRadii[1], 0.0f); // slots 4..7 hold no patch
    // The root's sphere holds every patch's sphere, and no more than the map
    // and its patches need.
    for (uint32_t i = 0; i < 8; ++i) {
        const Q_TerrainPatch& p = t.m_pPatches[i];
        Q_Vec3 d(p.m_centre.x - t.m_topCentres[0].x, p.m_centre.y - t.m_topCentres[0].y,
                 p.m_centre.z - t.m_topCentres[0].z);
        // A sphere lies inside another when centre distance plus its radius does not exceed the
        // outer radius. The factor allows for float rounding.
        EXPECT_LE(d.Length() + p.m_fRadius, t.m_topRadii[0] * 1.0001f);
    }
}

TEST_F(Q_TerrainTest, AnimationTicksAtMostOnceEvery27Milliseconds)
{
    Q_Terrain& t = Make(4, 4);
    t.UpdateAnimation(1000);
    EXPECT_EQ(t.m_fWaterPhase, 4.5f);
    t.UpdateAnimation(1010);
    EXPECT_EQ(t.m_fWaterPhase, 4.5f);
    // The tick at 1000 set the next one to 1027, and a time equal to that already counts as due.
    t.UpdateAnimation(1027);
    EXPECT_EQ(t.m_fWaterPhase, 9.0f);
    // However long the pause, one step.
    t.UpdateAnimation(100000);
    EXPECT_EQ(t.m_fWaterPhase, 13.5f);
    // The next time is counted from the time passed in, not from the missed 1054, so a long pause
    // leaves no backlog of ticks.
    EXPECT_EQ(t.m_nNextAnimationTime, 100027u);
}

TEST_F(Q_TerrainTest, InvalidWaterPhaseStartsAgainAtZero)
{
    Q_Terrain& t = Make(4, 4);
    // NaN fails every ordered comparison, so a plain "below zero" or "above the limit" test would
    // let it through and the phase would stay NaN for good.
    t.m_fWaterPhase = std::nanf("");
    t.UpdateAnimation(0);
    EXPECT_EQ(t.m_fWaterPhase, 0.0f);
    // One step of 4.5 leaves the phase at -95.5, still negative, so it restarts at 0. The time of
    // 100 is past the 27 ms limit, so this call does tick.
    t.m_fWaterPhase = -100.0f;
    t.UpdateAnimation(100);
    EXPECT_EQ(t.m_fWaterPhase, 0.0f);
}

TEST_F(Q_TerrainTest, CloudShadowsDriftWithTheWindAndWrapAtTheirSize)
{
    Q_Terrain& t = Make(4, 4);
    t.UpdateAnimation(0);
    EXPECT_FLOAT_EQ(t.m_cloudShadowOffset.x, 32.005f);
    EXPECT_FLOAT_EQ(t.m_cloudShadowOffset.y, 32.005f);
    EXPECT_EQ(t.m_cloudShadowOffset.z, 0.0f);
    uint32_t now = 0;
    // The call at time 0 above was the first tick. The loop ends when the offset drops, which
    // marks the wrap, and the bound of 7000 keeps a missing wrap from looping forever.
    int ticks = 1;
    float previous = t.m_cloudShadowOffset.x;
    while (t.m_cloudShadowOffset.x >= previous && ticks < 7000) {
        previous = t.m_cloudShadowOffset.x;
        now += 27;
        t.UpdateAnimation(now);
        ++ticks;
    }
    // 32 / 0.005 = 6400 ticks to pass 64 (give or take the float sum's drift),
    // then it wraps to just above 0.
    EXPECT_NEAR(ticks, 6401, 30);
    EXPECT_GT(t.m_cloudShadowOffset.x, 0.0f);
    EXPECT_LT(t.m_cloudShadowOffset.x, 0.01f);

    t.m_bCloudShadows = 0;
    const float x = t.m_cloudShadowOffset.x;
    // The time is due, so only the cleared switch can be what holds the offset still.
    t.UpdateAnimation(now + 27);
    EXPECT_EQ(t.m_cloudShadowOffset.x, x);
}

TEST_F(Q_TerrainTest, WindAgainstTheAxesWrapsBelowZero)
{
    Q_Terrain& t = Make(4, 4);
    t.m_windDirection = Q_Vec3(-1.0f, 0.0f, 1.0f);
    t.m_fWindSpeed = 100.0f; // 0.5 a tick
    t.m_cloudShadowOffset = Q_Vec3(0.25f, 10.0f, 0.0f);
    t.UpdateAnimation(0);
    // 0.25 - 0.5 is -0.25, and adding the size of 64 gives 63.75.
    EXPECT_FLOAT_EQ(t.m_cloudShadowOffset.x, 63.75f);
    EXPECT_FLOAT_EQ(t.m_cloudShadowOffset.y, 10.0f);
    EXPECT_FLOAT_EQ(t.m_cloudShadowOffset.z, 0.5f); // z is not wrapped
}

TEST_F(Q_TerrainTest, WhiteVertexLitByDefaultLightsIsWhite)
{
    Q_Terrain& t = Make(2, 2);
    Q_TerrainVertex v;
    EXPECT_EQ(t.ComputeLitColor(v), 0xFFFFFFFFu);
    v.shade[0] = 0;
    // With shade 0 for light 0, only light 1's quarter is left, and 63.75 rounds to 64, or 0x40.
    EXPECT_EQ(t.ComputeLitColor(v), 0xFF404040u); // 0.25 x 255 = 63.75
    v.shade[0] = 255;
    v.flags &= ~Q_TerrainVertexFlags::kLightFactorMask;
    EXPECT_EQ(t.ComputeLitColor(v), 0xFF404040u); // the factor scales light 0 only
    // The vertex colour scales the light per channel, so only red keeps its 0x40. The alpha of 0
    // is not carried over: the result is opaque.
    v.color = 0x00FF0000u;
    EXPECT_EQ(t.ComputeLitColor(v), 0xFF400000u);
}

} // namespace
