#include "TerrainFixture.h"

#include "Q_CpuTexture.h"
#include "Q_Image.h"
#include "Q_Material.h"
#include "Q_TextureMgr.h"
#include "Q_SinTable.h"
#include "d3d/D3DCallLog.h"
#include "d3d/D3DFaults.h"
#include "d3d/D3DTraffic.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The ground material whose draws RecordGroundDraw records.
Q_Material* g_groundMaterial = nullptr;

// The camera looks straight down from `height` above (cx, cy) with y up on the
// screen and a 90 degree field of view: it sees the square of half-width
// `height` around (cx, cy) on the ground.
class Q_TerrainDrawTest : public TerrainFixture {
  protected:
    void LookDown(float cx, float cy, float height, float zFar = 0.0f)
    {
        Rasterizer_SetProjection(nullptr, 1.5707964f, 1.0f, 1.0f,
                                 zFar > 0.0f ? zFar : 4.0f * height + 100.0f);
        Rasterizer_SetView(nullptr, Q_Vec3(cx, cy, height), Q_Vec3(cx, cy, 0.0f), Q_Vec3(0.0f, 1.0f, 0.0f));
    }

    // The texture of the first three of `textures` that paints a map in
    // squares of 8 x 8 tiles.
    static Q_TextureHandle SquareTexture(const Q_TextureHandle* textures, uint32_t column, uint32_t row)
    {
        return textures[(column / 8 + 2 * (row / 8)) % 3];
    }

    // The map painted in those squares and refreshed, seen from above its
    // middle, its ground material the one whose draws are recorded, and
    // what is in view collected.
    void PaintSquaresAndLookDown(Q_Terrain& t, uint32_t tiles, const Q_TextureHandle* textures)
    {
        for (uint32_t r = 0; r <= tiles; ++r)
            for (uint32_t c = 0; c <= tiles; ++c)
                At(c, r).texture = SquareTexture(textures, c, r);
        t.RefreshAllPatches(1, 1);
        const float middle = static_cast<float>(tiles);
        LookDown(middle, middle, middle + 4.0f);
        g_groundMaterial = Q_HandleToObject(t.m_hGroundMaterial);
        ASSERT_NE(g_groundMaterial, nullptr);
        t.CollectVisiblePatches();
    }

    std::vector<Q_PatchBlock*> Visible() const
    {
        std::vector<Q_PatchBlock*> blocks;
        for (auto* node = terrain->m_visibleBlocks.head; node; node = node->next)
            blocks.push_back(node->item);
        return blocks;
    }

    // Each texture's blocks stand together in one run of the list.
    static void ExpectOneRunPerTexture(const std::vector<Q_PatchBlock*>& blocks)
    {
        std::set<Q_TextureHandle> runs;
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (i == 0 || blocks[i]->texture != blocks[i - 1]->texture) {
                EXPECT_TRUE(runs.insert(blocks[i]->texture).second) << "a second run at block " << i;
            }
        }
    }

    // While it lives, the device draws no waves (as without vertex programs):
    // the lake bed is streamed swayed.
    struct WithoutDeviceWaves {
        Rast_SetVertexWave_FP kept = Rast_SetVertexWave;
        WithoutDeviceWaves()
        {
            Rast_SetVertexWave = [](const Q_Vec3*, float, uint32_t) -> HRESULT { return E_NOTIMPL; };
        }
        ~WithoutDeviceWaves() { Rast_SetVertexWave = kept; }
    };

    // Puts every block of the patch under water as far as the ground draw asks:
    // the water surface hangs its pieces at the blocks' parent nodes, and the
    // ground only asks whether there is one.
    static void SinkBlocks(Q_TerrainPatch& patch)
    {
        alignas(8) static unsigned char piece[16];
        for (uint32_t node = Q_PatchTree::kFirstDepth2; node < Q_PatchTree::kFirstLeaf; ++node)
            patch.m_pNodes[node].waterPiece = reinterpret_cast<Q_WaterPiece*>(piece);
    }
    static void DrySinkedBlocks(Q_TerrainPatch& patch)
    {
        for (uint32_t node = Q_PatchTree::kFirstDepth2; node < Q_PatchTree::kFirstLeaf; ++node)
            patch.m_pNodes[node].waterPiece = nullptr;
    }

    // A 64 x 64 map with a lake in the first patch, whose blocks are all
    // under water (DrySinkedBlocks before the map goes), seen from above.
    Q_Terrain& MakeLakeInView()
    {
        Q_Terrain& t = Make(64, 64);
        for (uint32_t r = 4; r <= 20; ++r)
            for (uint32_t c = 4; c <= 20; ++c)
                At(c, r).flags |= Q_TerrainVertexFlags::kLake;
        t.RefreshAllPatches(1, 1);
        SinkBlocks(t.m_pPatches[0]);
        LookDown(64.0f, 64.0f, 70.0f);
        t.CollectVisiblePatches();
        return t;
    }

    // The vertex-buffer locks, that is the uploads, a frame makes.
    size_t LocksOfAFrame(std::vector<uint32_t>* shown = nullptr)
    {
        D3DCallLog::Clear();
        D3DCallLog::Enable(true);
        std::vector<uint32_t> pixels = DrawFrame();
        const size_t locks = D3DCallLog::Count("IDirect3DVertexBuffer7::Lock");
        D3DCallLog::Enable(false);
        D3DCallLog::Clear();
        if (shown)
            *shown = std::move(pixels);
        return locks;
    }

    // Draws one frame on a black background; the pixels shown (0xRRGGBB).
    std::vector<uint32_t> DrawFrame(uint32_t* triangles = nullptr)
    {
        Rast_Clear(3, Q_Color(0xFF000000u));
        Rast_BeginScene();
        const uint32_t drawn = terrain->Draw();
        if (triangles)
            *triangles = drawn;
        Rast_EndScene();
        Rast_Present();
        std::vector<uint32_t> shown = rasterizer.ReadPixels();
        for (uint32_t& pixel : shown)
            pixel &= 0xFFFFFF;
        return shown;
    }

    // A ground vertex buffer's vertices as the last frame left them: the
    // stream's (the lake bed), or with a handle a patch's own.
    std::vector<Q_GroundVertex> BufferVertices(uint32_t first, uint32_t count,
                                               Q_VertexBufferHandle handle = nullptr)
    {
        Q_VertexBuffer* buffer = Q_HandleToObject(handle ? handle : terrain->m_hGroundVB);
        void* data = nullptr;
        uint32_t bytes = 0;
        std::vector<Q_GroundVertex> vertices;
        if (!buffer || buffer->Lock(0x10, &data, &bytes) < 0 || !data) // read only
            return vertices;
        const Q_GroundVertex* all = static_cast<const Q_GroundVertex*>(data);
        vertices.assign(all + first, all + first + count);
        buffer->Unlock();
        return vertices;
    }

    // The first `count` of a patch's ground vertices, block after block, as
    // the ground pieces hold them for the draws.
    std::vector<Q_GroundVertex> PatchVertices(const Q_TerrainPatch& patch, uint32_t count)
    {
        std::vector<Q_GroundVertex> vertices;
        for (uint32_t b = 0; b < patch.m_nBlockCount && vertices.size() < count; ++b) {
            Q_VertexBufferHandle buffer = nullptr;
            uint32_t first = 0;
            if (!terrain->GetBlockGroundPlace(patch.m_pBlocks[b], &buffer, &first) || !buffer)
                return {};
            const std::vector<Q_GroundVertex> block = BufferVertices(first, 9, buffer);
            vertices.insert(vertices.end(), block.begin(), block.end());
        }
        vertices.resize(std::min<size_t>(vertices.size(), count));
        return vertices;
    }
};

TEST_F(Q_TerrainDrawTest, PatchesOutsideTheViewAreNotCollected)
{
    Q_Terrain& t = Make(64, 64); // 2 x 2 patches of 32 x 32 tiles
    t.RefreshAllPatches(1, 1);
    LookDown(16.0f, 16.0f, 10.0f); // sees x, y in [6, 26]: inside the first patch
    t.CollectVisiblePatches();
    const std::vector<Q_PatchBlock*> blocks = Visible();
    ASSERT_FALSE(blocks.empty());
    EXPECT_LT(blocks.size(), 256u); // not the whole patch
    for (const Q_PatchBlock* block : blocks) {
        EXPECT_EQ(block->patch, &t.m_pPatches[0]);
        // Every block collected touches the seen square (blocks are 4 units wide).
        const Q_TerrainVertex* first = block->vertices[0];
        const uint32_t index = static_cast<uint32_t>(first - t.m_pVertices);
        const float x = 2.0f * static_cast<float>(index % t.m_nVertexColumns);
        const float y = 2.0f * static_cast<float>(index / t.m_nVertexColumns);
        EXPECT_GT(x + 4.0f, 6.0f - 3.0f);
        EXPECT_LT(x, 26.0f + 3.0f);
        EXPECT_GT(y + 4.0f, 6.0f - 3.0f);
        EXPECT_LT(y, 26.0f + 3.0f);
    }
    // Every block wholly inside the seen square is there, once.
    for (uint32_t r = 4; r <= 10; r += 2)
        for (uint32_t c = 4; c <= 10; c += 2) {
            const Q_PatchBlock* seen = t.m_ppVertexBlocks[c + r * t.m_nVertexColumns];
            ASSERT_NE(seen, nullptr);
            EXPECT_EQ(std::count(blocks.begin(), blocks.end(), seen), 1) << c << ", " << r;
        }
}

TEST_F(Q_TerrainDrawTest, AWholeMapInViewCollectsEveryBlockOnce)
{
    Q_Terrain& t = Make(64, 64);
    t.RefreshAllPatches(1, 1);
    LookDown(64.0f, 64.0f, 200.0f);
    t.CollectVisiblePatches();
    const std::vector<Q_PatchBlock*> blocks = Visible();
    EXPECT_EQ(blocks.size(), 4u * 256u);
    EXPECT_EQ(std::set<Q_PatchBlock*>(blocks.begin(), blocks.end()).size(), blocks.size());
}

TEST_F(Q_TerrainDrawTest, AViewAwayFromTheMapCollectsNothing)
{
    Q_Terrain& t = Make(64, 64);
    t.RefreshAllPatches(1, 1);
    LookDown(400.0f, 400.0f, 10.0f);
    t.CollectVisiblePatches();
    EXPECT_EQ(t.m_visibleBlocks.count, 0u);
    EXPECT_EQ(t.m_visibleWaterPatches.count, 0u);
}

TEST_F(Q_TerrainDrawTest, RaisedGroundIsStillCollectedAfterItsPatchRefresh)
{
    // The top tree's spheres follow the patch spheres when patches refresh, so
    // ground raised well above its first bounds is not culled away.
    Q_Terrain& t = Make(64, 64);
    t.RefreshAllPatches(1, 1);
    for (uint32_t i = 0; i < t.m_nVertexColumns * t.m_nVertexRows; ++i)
        t.m_pVertices[i].height = 300.0f;
    t.RefreshAllPatches(1, 0);
    // 10 units above the raised ground, seeing nothing as deep as its first bounds.
    LookDown(100.0f, 100.0f, 310.0f, 50.0f);
    t.CollectVisiblePatches();
    ASSERT_GT(t.m_visibleBlocks.count, 0u);
    for (const Q_PatchBlock* block : Visible())
        EXPECT_EQ(block->patch, &t.m_pPatches[3]);
}

TEST_F(Q_TerrainDrawTest, VisibleBlocksAreSortedByTexture)
{
    Q_Terrain& t = Make(8, 8); // 16 blocks
    // Stand-in handles, only compared here and never drawn.
    auto fake = [](uintptr_t value) { return reinterpret_cast<Q_TextureHandle>(value); };
    const uintptr_t keys[4] = {0x300, 0x100, 0x200, 0x100};
    for (uint32_t r = 0; r < 8; r += 2)
        for (uint32_t c = 0; c < 8; c += 2)
            At(c, r).texture = fake(keys[(c / 2 + r / 2) % 4]);
    t.RefreshAllPatches(1, 1);
    LookDown(8.0f, 8.0f, 50.0f);
    t.CollectVisiblePatches();
    const std::vector<Q_PatchBlock*> blocks = Visible();
    ASSERT_EQ(blocks.size(), 16u);
    for (size_t i = 1; i < blocks.size(); ++i)
        EXPECT_LE(reinterpret_cast<uintptr_t>(blocks[i - 1]->texture),
                  reinterpret_cast<uintptr_t>(blocks[i]->texture));
    for (uint32_t i = 0; i < t.m_nVertexColumns * t.m_nVertexRows; ++i)
        t.m_pVertices[i].texture = nullptr;
    t.m_pPatches[0].ClearBlockTextures();
}

// The grouping by texture keeps the cull's order inside each texture's run,
// and a collect after a collect leaves every block knowing its own node (or
// none when it is no longer listed).
TEST_F(Q_TerrainDrawTest, EachTexturesRunKeepsTheCullsOrderAndEveryBlockItsNode)
{
    Q_Terrain& t = Make(64, 64);
    t.RefreshAllPatches(1, 1);
    LookDown(64.0f, 64.0f, 200.0f);
    t.CollectVisiblePatches();
    const std::vector<Q_PatchBlock*> culled = Visible(); // one texture: the cull's order
    ASSERT_EQ(culled.size(), 4u * 256u);

    auto fake = [](uintptr_t value) { return reinterpret_cast<Q_TextureHandle>(value); };
    const uintptr_t keys[4] = {0x300, 0x100, 0x200, 0x100};
    for (uint32_t r = 0; r < 64; r += 2)
        for (uint32_t c = 0; c < 64; c += 2)
            At(c, r).texture = fake(keys[(c / 2 * 7 + r / 2) % 4]);
    t.RefreshAllPatches(0, 0);
    std::vector<Q_PatchBlock*> expected = culled;
    std::stable_sort(expected.begin(), expected.end(), [](const Q_PatchBlock* a, const Q_PatchBlock* b) {
        return reinterpret_cast<uintptr_t>(a->texture) < reinterpret_cast<uintptr_t>(b->texture);
    });
    EXPECT_EQ(Visible(), expected);

    LookDown(16.0f, 16.0f, 10.0f); // a corner of the first patch
    t.CollectVisiblePatches();
    const std::vector<Q_PatchBlock*> seen = Visible();
    ASSERT_FALSE(seen.empty());
    ASSERT_LT(seen.size(), culled.size());
    const std::set<Q_PatchBlock*> listed(seen.begin(), seen.end());
    for (auto* node = t.m_visibleBlocks.head; node; node = node->next)
        EXPECT_EQ(node->item->visibleNode, node);
    for (Q_PatchBlock* block : culled) {
        if (!listed.count(block)) {
            EXPECT_EQ(block->visibleNode, nullptr);
        }
    }

    for (uint32_t i = 0; i < t.m_nVertexColumns * t.m_nVertexRows; ++i)
        t.m_pVertices[i].texture = nullptr;
    for (uint32_t i = 0; i < 4; ++i)
        t.m_pPatches[i].ClearBlockTextures();
}

// The list keeps its nodes from one collect to the next: after each, every
// listed block knows its own node and every other block none, whether the
// list grew, shrank or emptied.
TEST_F(Q_TerrainDrawTest, EachCollectLeavesEveryListedBlockItsNodeAndTheOthersNone)
{
    struct View {
        const char* name;
        float x, y, height;
    };
    const View views[] = {{"the whole map", 64.0f, 64.0f, 200.0f},
                          {"a corner of the first patch", 16.0f, 16.0f, 10.0f},
                          {"the middle", 64.0f, 64.0f, 40.0f},
                          {"away from the map", -500.0f, -500.0f, 10.0f},
                          {"the whole map again", 64.0f, 64.0f, 200.0f}};
    Q_Terrain& t = Make(64, 64);
    t.RefreshAllPatches(1, 1);
    for (const View& view : views) {
        SCOPED_TRACE(view.name);
        LookDown(view.x, view.y, view.height);
        t.CollectVisiblePatches();
        std::set<const Q_PatchBlock*> listed;
        uint32_t nodes = 0;
        for (auto* node = t.m_visibleBlocks.head; node; node = node->next, ++nodes) {
            EXPECT_EQ(node->item->visibleNode, node);
            EXPECT_TRUE(listed.insert(node->item).second) << "a block listed twice";
        }
        EXPECT_EQ(nodes, t.m_visibleBlocks.count);
        for (uint32_t p = 0; p < 4; ++p)
            for (uint32_t k = 0; k < t.m_pPatches[p].m_nBlockCount; ++k) {
                const Q_PatchBlock& block = t.m_pPatches[p].m_pBlocks[k];
                if (!listed.count(&block)) {
                    EXPECT_EQ(block.visibleNode, nullptr);
                }
            }
        if (view.x < 0.0f) {
            EXPECT_EQ(nodes, 0u);
        }
        if (view.height > 100.0f) {
            EXPECT_EQ(nodes, 4u * 256u);
        }
    }
}

// A patch refresh mends the visible list for the refreshed patches alone: the
// list then holds the blocks a whole collect would find, each texture's
// blocks in one run.
TEST_F(Q_TerrainDrawTest, AnEditsRefreshLeavesTheVisibleListAWholeCollectWouldMake)
{
    auto fake = [](uintptr_t value) { return reinterpret_cast<Q_TextureHandle>(value); };
    auto raise = [](Q_Terrain& t, uint32_t patch, float height) {
        const Q_TerrainPatch& p = t.m_pPatches[patch];
        for (uint32_t r = 0; r <= p.m_nHeight; ++r)
            for (uint32_t c = 0; c <= p.m_nWidth; ++c)
                t.m_pVertices[p.m_nOriginX / 2 + c + (p.m_nOriginY / 2 + r) * t.m_nVertexColumns].height =
                    height;
    };
    struct Edit {
        const char* name;
        std::function<void(Q_Terrain&)> change;
        std::vector<uint32_t> patches;
        bool oneTexture = false; // every block without a texture: the list is one run
    };
    const Edit edits[] = {
        {"a patch raised behind the camera", [&](Q_Terrain& t) { raise(t, 0, 300.0f); }, {0}},
        {"raised and lowered again",
         [&](Q_Terrain& t) {
             raise(t, 1, 300.0f);
             t.m_pPatches[1].m_bDirty = 1;
             Q_List<Q_TerrainPatch*> once;
             once.AddTail(&t.m_pPatches[1]);
             t.RefreshPatches(once, 1, 0);
             raise(t, 1, 5.0f);
         },
         {1}},
        {"blocks painted with a texture already shown and a new one",
         [&](Q_Terrain& t) {
             t.m_pVertices[2 + 2 * t.m_nVertexColumns].texture = fake(0x100);
             t.m_pVertices[36 + 4 * t.m_nVertexColumns].texture = fake(0x900);
             t.m_pVertices[40 + 4 * t.m_nVertexColumns].texture = fake(0x900);
         },
         {0, 1}},
        {"an edit in two patches, one listed twice", [&](Q_Terrain& t) { raise(t, 3, 20.0f); }, {3, 2, 3}},
        {"a patch raised on a map of one texture", [&](Q_Terrain& t) { raise(t, 2, 20.0f); }, {2}, true},
        {"a block painted on a map of one texture",
         [&](Q_Terrain& t) { t.m_pVertices[6 + 8 * t.m_nVertexColumns].texture = fake(0x100); },
         {0},
         true},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        Q_Terrain& t = Make(64, 64); // 2 x 2 patches
        const uintptr_t keys[3] = {0x300, 0x100, 0x200};
        for (uint32_t r = 0; r < 64 && !edit.oneTexture; r += 2)
            for (uint32_t c = 0; c < 64; c += 2)
                At(c, r).texture = fake(keys[(c / 2 + r / 2) % 3]);
        t.RefreshAllPatches(1, 1);
        LookDown(64.0f, 64.0f, 200.0f);
        t.CollectVisiblePatches();

        edit.change(t);
        Q_List<Q_TerrainPatch*> touched;
        for (uint32_t patch : edit.patches)
            touched.AddTail(&t.m_pPatches[patch]);
        t.RefreshPatches(touched, 1, 0);
        const std::vector<Q_PatchBlock*> mended = Visible();

        ExpectOneRunPerTexture(mended);
        t.CollectVisiblePatches();
        const std::vector<Q_PatchBlock*> whole = Visible();
        EXPECT_EQ(mended.size(), whole.size());
        EXPECT_EQ(std::set<Q_PatchBlock*>(mended.begin(), mended.end()),
                  std::set<Q_PatchBlock*>(whole.begin(), whole.end()));

        for (uint32_t i = 0; i < t.m_nVertexColumns * t.m_nVertexRows; ++i)
            t.m_pVertices[i].texture = nullptr;
        for (uint32_t i = 0; i < 4; ++i)
            t.m_pPatches[i].ClearBlockTextures();
    }
}

// A whole-map refresh culls the patches as they are refreshed: the lists it
// leaves are those a collect makes afterwards, in the same order, for views
// that drop some patches, cut through others and hold others whole, on
// hills with textures and a lake across a patch border.
TEST_F(Q_TerrainDrawTest, AWholeMapRefreshLeavesTheListsACollectAfterItMakes)
{
    struct View {
        const char* name;
        Q_Vec3 eye, target;
    };
    const View views[] = {
        {"straight down on the middle", {256.0f, 128.0f, 120.0f}, {256.0f, 128.0f, 0.0f}},
        {"low over a corner towards the lake", {-20.0f, -20.0f, 30.0f}, {96.0f, 64.0f, 0.0f}},
        {"along the map from its far edge", {520.0f, 128.0f, 40.0f}, {0.0f, 128.0f, 0.0f}},
        {"high above the whole map", {256.0f, 128.0f, 900.0f}, {256.0f, 128.0f, 0.0f}},
        {"close over the lake", {64.0f, 64.0f, 12.0f}, {70.0f, 70.0f, 0.0f}},
        {"away from the map", {-900.0f, -900.0f, 10.0f}, {-1000.0f, -1000.0f, 0.0f}},
    };
    auto fake = [](uintptr_t value) { return reinterpret_cast<Q_TextureHandle>(value); };
    Q_Terrain& t = Make(256, 128); // 8 x 4 patches
    for (uint32_t r = 0; r <= 128; ++r)
        for (uint32_t c = 0; c <= 256; ++c) {
            At(c, r).height = 6.0f * std::sin(0.05f * float(c)) + 4.0f * std::cos(0.07f * float(r));
            if (c % 2 == 0 && r % 2 == 0)
                At(c, r).texture = fake(0x100 * (1 + (c / 2 + 3 * (r / 2)) % 3));
        }
    // A lake over the border of patches 0 and 1, its outer ring the shore.
    for (uint32_t r = 24; r <= 40; ++r)
        for (uint32_t c = 24; c <= 40; ++c) {
            const bool rim = c == 24 || c == 40 || r == 24 || r == 40;
            At(c, r).flags |= rim ? Q_TerrainVertexFlags::kShore : Q_TerrainVertexFlags::kLake;
            At(c, r).waterBody = 4;
            if (!rim)
                At(c, r).height = 0.0f;
        }
    t.m_waterBodies.AddTail(Q_WaterBody{4, 3.0f});
    const uint32_t patchCount = t.m_nPatchColumns * t.m_nPatchRows;
    size_t everyBlock = 0;
    for (uint32_t p = 0; p < patchCount; ++p)
        everyBlock += t.m_pPatches[p].m_nBlockCount;
    bool someDropped = false;
    for (const View& view : views) {
        SCOPED_TRACE(view.name);
        Rasterizer_SetProjection(nullptr, 1.5707964f, 1.0f, 1.0f, 2000.0f);
        Rasterizer_SetView(nullptr, view.eye, view.target, Q_Vec3(0.0f, 0.0f, 1.0f));
        t.RefreshAllPatches(1, 1);
        const std::vector<Q_PatchBlock*> refreshed = Visible();
        std::vector<Q_TerrainPatch*> refreshedWater;
        for (auto* node = t.m_visibleWaterPatches.head; node; node = node->next)
            refreshedWater.push_back(node->item);
        std::vector<std::vector<Q_WaterPiece*>> refreshedPieces(patchCount);
        for (uint32_t p = 0; p < patchCount; ++p)
            for (auto* node = t.m_pPatches[p].m_visibleWaterPieces.head; node; node = node->next)
                refreshedPieces[p].push_back(node->item);
        someDropped = someDropped || (!refreshed.empty() && refreshed.size() < everyBlock);

        t.CollectVisiblePatches();
        EXPECT_EQ(Visible(), refreshed);
        std::vector<Q_TerrainPatch*> water;
        for (auto* node = t.m_visibleWaterPatches.head; node; node = node->next)
            water.push_back(node->item);
        EXPECT_EQ(water, refreshedWater);
        for (uint32_t p = 0; p < patchCount; ++p) {
            std::vector<Q_WaterPiece*> pieces;
            for (auto* node = t.m_pPatches[p].m_visibleWaterPieces.head; node; node = node->next)
                pieces.push_back(node->item);
            EXPECT_EQ(pieces, refreshedPieces[p]) << "patch " << p;
        }
        for (auto* node = t.m_visibleBlocks.head; node; node = node->next)
            EXPECT_EQ(node->item->visibleNode, node);
        if (view.eye.x < 0.0f && view.target.x < 0.0f) {
            EXPECT_TRUE(refreshed.empty());
        }

        // An edit right after a whole-map refresh mends the list it left
        // (the blocks placed by a collect of another view before it): the
        // block that ends a texture's run painted as the texture tools paint,
        // and a patch raised.
        const View& other = views[(&view - views + 1) % std::size(views)];
        Rasterizer_SetView(nullptr, other.eye, other.target, Q_Vec3(0.0f, 0.0f, 1.0f));
        t.CollectVisiblePatches();
        Rasterizer_SetView(nullptr, view.eye, view.target, Q_Vec3(0.0f, 0.0f, 1.0f));
        t.RefreshAllPatches(1, 1);
        const std::vector<Q_PatchBlock*> listed = Visible();
        Q_PatchBlock* runEnd = nullptr;
        for (size_t i = 0; i + 1 < listed.size() && !runEnd; ++i)
            if (listed[i + 1]->texture != listed[i]->texture)
                runEnd = listed[i];
        uint32_t painted = 0;
        Q_TextureHandle paintedWas = nullptr;
        Q_List<Q_TerrainPatch*> touched;
        if (runEnd) {
            painted = uint32_t(runEnd->vertices[0] - t.m_pVertices);
            paintedWas = t.m_pVertices[painted].texture;
            t.SetVertexTexture(int32_t(painted % t.m_nVertexColumns), int32_t(painted / t.m_nVertexColumns),
                               fake(0x900));
            touched.AddTail(runEnd->patch);
        }
        for (uint32_t r = 0; r < 32; ++r)
            for (uint32_t c = 96; c < 128; ++c)
                At(c, r).height += 9.0f;
        touched.AddTail(&t.m_pPatches[3]);
        t.RefreshPatches(touched, 1, 0);
        const std::vector<Q_PatchBlock*> mended = Visible();
        for (auto* node = t.m_visibleBlocks.head; node; node = node->next)
            EXPECT_EQ(node->item->visibleNode, node);
        ExpectOneRunPerTexture(mended);
        t.CollectVisiblePatches();
        const std::vector<Q_PatchBlock*> whole = Visible();
        EXPECT_EQ(std::set<Q_PatchBlock*>(mended.begin(), mended.end()),
                  std::set<Q_PatchBlock*>(whole.begin(), whole.end()));
        EXPECT_EQ(mended.size(), whole.size());
        if (runEnd)
            t.SetVertexTexture(int32_t(painted % t.m_nVertexColumns), int32_t(painted / t.m_nVertexColumns),
                               paintedWas);
        for (uint32_t r = 0; r < 32; ++r)
            for (uint32_t c = 96; c < 128; ++c)
                At(c, r).height -= 9.0f;
    }
    EXPECT_TRUE(someDropped);
    for (uint32_t i = 0; i < t.m_nVertexColumns * t.m_nVertexRows; ++i)
        t.m_pVertices[i].texture = nullptr;
    for (uint32_t p = 0; p < patchCount; ++p)
        t.m_pPatches[p].ClearBlockTextures();
}

TEST_F(Q_TerrainDrawTest, GroundIsDrawnWhereItLiesWithItsVertexColours)
{
    Q_Terrain& t = Make(8, 8); // 16 x 16 world units
    for (uint32_t r = 0; r <= 8; ++r)
        for (uint32_t c = 0; c <= 8; ++c)
            At(c, r).color = c <= 4 ? 0xFFFF0000u : 0xFF00FF00u;
    t.RefreshAllPatches(1, 1);
    // A point (x, y, 0) lands on the pixel (32 + 3.2 (x - 8), 32 - 3.2 (y - 8)).
    LookDown(8.0f, 8.0f, 10.0f);
    t.CollectVisiblePatches();
    uint32_t triangles = 0;
    const std::vector<uint32_t> shown = DrawFrame(&triangles);
    EXPECT_EQ(triangles, 16u * 8u);
    auto pixel = [&](float x, float y) {
        const int32_t px = static_cast<int32_t>(32.0f + 3.2f * (x - 8.0f));
        const int32_t py = static_cast<int32_t>(32.0f - 3.2f * (y - 8.0f));
        return shown[static_cast<size_t>(py) * 64 + static_cast<size_t>(px)];
    };
    EXPECT_EQ(pixel(4.0f, 8.0f), 0xFF0000u); // the red half
    EXPECT_EQ(pixel(4.0f, 4.0f), 0xFF0000u);
    EXPECT_EQ(pixel(12.0f, 12.0f), 0x00FF00u); // the green half
    EXPECT_EQ(shown[1 * 64 + 1], 0x000000u);   // beyond the map: the background
    EXPECT_EQ(shown[62 * 64 + 62], 0x000000u);
    EXPECT_EQ(pixel(0.2f, 8.0f) & 0xFF0000u, pixel(0.2f, 8.0f)); // the black border fades in
    EXPECT_LT(pixel(0.2f, 8.0f), 0xFF0000u);
}

TEST_F(Q_TerrainDrawTest, NothingIsDrawnWhenNothingIsInView)
{
    Q_Terrain& t = Make(8, 8);
    t.RefreshAllPatches(1, 1);
    LookDown(400.0f, 400.0f, 10.0f);
    t.CollectVisiblePatches();
    uint32_t triangles = 1;
    const std::vector<uint32_t> shown = DrawFrame(&triangles);
    EXPECT_EQ(triangles, 0u);
    EXPECT_EQ(shown[32 * 64 + 32], 0x000000u);
}

TEST_F(Q_TerrainDrawTest, WithoutDeviceWavesFramesAppendTheLakeBedToTheGroundBufferUntilItIsFull)
{
    const WithoutDeviceWaves streamed;
    Q_Terrain& t = Make(2, 2); // one block of nine vertices
    t.RefreshAllPatches(1, 1);
    SinkBlocks(t.m_pPatches[0]);
    LookDown(2.0f, 2.0f, 10.0f);
    t.CollectVisiblePatches();
    Q_Terrain::s_nGroundWritePosition = 0;
    DrawFrame();
    EXPECT_EQ(Q_Terrain::s_nGroundWritePosition, 9u);
    DrawFrame();
    EXPECT_EQ(Q_Terrain::s_nGroundWritePosition, 18u);
    EXPECT_EQ(Q_Terrain::s_nGroundLockFlags, Q_Terrain::kLockNoOverwrite);
    // 1195 + 9 does not fit: the next frame discards the buffer and starts over.
    Q_Terrain::s_nGroundWritePosition = 1195;
    DrawFrame();
    EXPECT_EQ(Q_Terrain::s_nGroundWritePosition, 9u);
    DrySinkedBlocks(t.m_pPatches[0]);
}

TEST_F(Q_TerrainDrawTest, WithoutDeviceWavesABigRunOfLakeBedIsStreamedInBatchesOfAtMost133Blocks)
{
    const WithoutDeviceWaves streamed;
    Q_Terrain& t = Make(32, 32); // 256 blocks of one (null) texture
    t.RefreshAllPatches(1, 1);
    SinkBlocks(t.m_pPatches[0]);
    LookDown(32.0f, 32.0f, 100.0f);
    t.CollectVisiblePatches();
    ASSERT_EQ(t.m_visibleBlocks.count, 256u);
    Q_Terrain::s_nGroundWritePosition = 0;
    uint32_t triangles = 0;
    const std::vector<uint32_t> shown = DrawFrame(&triangles);
    EXPECT_EQ(triangles, 256u * 8u);
    // 133 blocks fill 1197 vertices; the other 123 start a discarded buffer.
    EXPECT_EQ(Q_Terrain::s_nGroundWritePosition, 123u * 9u);
    EXPECT_EQ(shown[32 * 64 + 32], 0xFFFFFFu); // white ground, lit by the defaults
    DrySinkedBlocks(t.m_pPatches[0]);
}

TEST_F(Q_TerrainDrawTest, WithoutDeviceWavesTheStreamedLakeBedSwaysExceptWhereTheShorePinsIt)
{
    const WithoutDeviceWaves streamed;
    Q_Terrain& t = Make(2, 2);
    // Bit 0: lake vertex; bit 31: pinned by a shore water triangle.
    At(1, 1).flags |= Q_TerrainVertexFlags::kLake;
    At(0, 1).flags |= Q_TerrainVertexFlags::kLake | Q_TerrainVertexFlags::kPinned;
    t.RefreshAllPatches(1, 1);
    // The water surface hangs its pieces at the block's parent node; the ground
    // only asks whether there is one.
    alignas(8) static unsigned char piece[16];
    t.m_pPatches[0].m_pNodes[20].waterPiece = reinterpret_cast<Q_WaterPiece*>(piece);
    t.m_fWaterPhase = 30.0f;
    LookDown(2.0f, 2.0f, 10.0f);
    t.CollectVisiblePatches();
    Q_Terrain::s_nGroundWritePosition = 0;
    DrawFrame();
    std::vector<Q_GroundVertex> drawn = BufferVertices(0, 9);
    ASSERT_EQ(drawn.size(), 9u);
    Q_BuildSinTable();
    const float ax = 57.29578f * 2.0f;
    const float moved =
        2.0f +
        Q_TableSin(static_cast<int32_t>(std::nearbyint(10.0f * std::fmod(ax + 30.0f, 360.0f)))) / 24.0f;
    EXPECT_FLOAT_EQ(drawn[4].x, moved); // the open-water lake vertex
    EXPECT_NE(drawn[4].z, 0.0f);
    EXPECT_EQ(drawn[3].x, 0.0f); // pinned
    EXPECT_EQ(drawn[3].z, 0.0f);
    EXPECT_EQ(drawn[5].x, 4.0f);                            // dry
    EXPECT_EQ(t.m_pPatches[0].m_pPatchVertices[4].x, 2.0f); // the patch's own copy stays put

    // Without waves the block is the patch's again, drawn where it lies.
    t.m_bWaves = 0;
    Q_Terrain::s_nGroundWritePosition = 0;
    DrawFrame();
    EXPECT_EQ(PatchVertices(t.m_pPatches[0], 9)[4].x, 2.0f);
    t.m_pPatches[0].m_pNodes[20].waterPiece = nullptr;
}

TEST_F(Q_TerrainDrawTest, TheDeviceSwaysTheLakeBedFromItsOwnBufferAsTheStreamedOneLooks)
{
    Q_Terrain& t = Make(2, 2);
    At(1, 1).flags |= Q_TerrainVertexFlags::kLake;
    At(0, 1).flags |= Q_TerrainVertexFlags::kLake | Q_TerrainVertexFlags::kPinned;
    t.RefreshAllPatches(1, 1);
    // A red lake vertex among white ones: its sway shows in the colours around it.
    t.SetDrawnVertexDiffuse(1 + 1 * t.m_nVertexColumns, 0xFFFF0000u);
    alignas(8) static unsigned char piece[16];
    t.m_pPatches[0].m_pNodes[20].waterPiece = reinterpret_cast<Q_WaterPiece*>(piece);
    t.m_fWaterPhase = 30.0f + 360.0f * 7.0f; // many turns on
    // Close above the vertex: a pixel is a hundredth of a unit.
    Rasterizer_SetProjection(nullptr, 1.5707964f, 1.0f, 0.05f, 10.0f);
    Rasterizer_SetView(nullptr, Q_Vec3(2.0f, 2.0f, 0.3f), Q_Vec3(2.0f, 2.0f, 0.0f), Q_Vec3(0.0f, 1.0f, 0.0f));
    t.CollectVisiblePatches();
    const std::vector<uint32_t> swayed = DrawFrame();
    // The buffer holds the block where it lies, with the weights: 1 on the
    // open lake, 0 where the shore pins it and on dry ground.
    Q_VertexBuffer* buffer = Q_HandleToObject(t.m_pPatches[0].m_hLakeBedVB);
    ASSERT_NE(buffer, nullptr);
    void* data = nullptr;
    uint32_t bytes = 0;
    ASSERT_GE(buffer->Lock(0x10, &data, &bytes), 0); // read only
    ASSERT_GE(bytes, 9 * sizeof(Q_LakeBedVertex));
    const Q_LakeBedVertex* held = static_cast<const Q_LakeBedVertex*>(data);
    EXPECT_EQ(held[4].ground.x, 2.0f);
    EXPECT_EQ(held[4].weight, 1.0f);
    EXPECT_EQ(held[3].weight, 0.0f);
    EXPECT_EQ(held[5].weight, 0.0f);
    buffer->Unlock();

    std::vector<uint32_t> streamed;
    {
        const WithoutDeviceWaves without;
        streamed = DrawFrame();
    }
    t.m_bWaves = 0;
    const std::vector<uint32_t> still = DrawFrame();
    t.m_bWaves = 1;
    ASSERT_EQ(swayed.size(), streamed.size());
    ASSERT_EQ(swayed.size(), still.size());
    // The largest difference of a colour channel between two pictures.
    auto largest = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        int most = 0;
        for (size_t i = 0; i < a.size(); ++i)
            for (int shift : {0, 8, 16})
                most = std::max(most, std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                                               static_cast<int>((b[i] >> shift) & 0xFF)));
        return most;
    };
    // Summed over the picture, and the largest.
    auto summed = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        int64_t sum = 0;
        for (size_t i = 0; i < a.size(); ++i)
            for (int shift : {0, 8, 16})
                sum += std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                                static_cast<int>((b[i] >> shift) & 0xFF));
        return sum;
    };
    // The device's sway and the streamed one differ by rounding; either
    // moves thousands of pixels' colours from where the unswayed block shows them.
    EXPECT_LE(largest(swayed, streamed), 2);
    EXPECT_LE(summed(swayed, streamed), 200);
    EXPECT_GE(largest(swayed, still), 4);
    EXPECT_GE(summed(swayed, still), 4000);
    t.m_pPatches[0].m_pNodes[20].waterPiece = nullptr;
}

TEST_F(Q_TerrainDrawTest, AnUnchangedFrameOfTheTerrainSendsNoVertexBytesWhileTheWaterAndCloudsMove)
{
    Q_Terrain& t = MakeLakeInView(); // four patches of 32 x 32 tiles
    DrawFrame(); // each patch fills its buffers once
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    uint32_t now = 0;
    const Case cases[] = {
        {"nothing", [] {}},
        {"the water swaying and the cloud shadows drifting", [&] { t.UpdateAnimation(now += 100); }},
        {"the view moving", [&] { LookDown(60.0f, 64.0f, 70.0f), t.CollectVisiblePatches(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float phase = t.m_fWaterPhase;
        c.change();
        const uint64_t before = D3DTraffic::VertexBytes();
        DrawFrame();
        EXPECT_EQ(D3DTraffic::VertexBytes() - before, 0u);
        if (std::string(c.what).find("water") != std::string::npos) {
            EXPECT_NE(t.m_fWaterPhase, phase);
        }
    }
    DrySinkedBlocks(t.m_pPatches[0]);
}

TEST_F(Q_TerrainDrawTest, AnUnchangedFrameSendsNoIndexBytesAndANewViewSendsItsDrawsIndicesOnce)
{
    Q_Terrain& t = MakeLakeInView();
    const std::vector<uint32_t> first = DrawFrame(); // the draws' index lists go to GL once
    struct Case {
        const char* what;
        std::function<void()> change;
        bool sends; // the frame sends its draws' indices
    };
    uint32_t now = 0;
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"the water swaying and the cloud shadows drifting", [&] { t.UpdateAnimation(now += 100); }, false},
        {"the view moving close over one corner",
         [&] { LookDown(16.0f, 16.0f, 12.0f), t.CollectVisiblePatches(); }, true},
        {"nothing after the view moved", [] {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t visible = Visible().size();
        c.change();
        if (c.sends) {
            EXPECT_LT(Visible().size(), visible);
        }
        const uint64_t before = D3DTraffic::IndexBytes();
        DrawFrame();
        if (c.sends) {
            EXPECT_GT(D3DTraffic::IndexBytes() - before, 0u);
        } else {
            EXPECT_EQ(D3DTraffic::IndexBytes() - before, 0u);
        }
    }
    // Back where it started, the frame shows what it showed then.
    LookDown(64.0f, 64.0f, 70.0f);
    t.CollectVisiblePatches();
    t.UpdateAnimation(0);
    DrawFrame();
    EXPECT_EQ(DrawFrame(), first);
    DrySinkedBlocks(t.m_pPatches[0]);
}

TEST_F(Q_TerrainDrawTest, AnEditedBlockSendsOnlyItsOwnVerticesAndAnEditThatChangesNothingSendsNone)
{
    Q_Terrain& t = MakeLakeInView(); // four patches of 32 x 32 tiles, 256 blocks each
    DrawFrame();
    const uint32_t columns = t.m_nVertexColumns;
    // The blocks of the patch whose drawn vertices differ from what its
    // buffer held before the change.
    auto changedBlocks = [](const Q_TerrainPatch& patch, const std::vector<Q_GroundVertex>& before) {
        uint32_t changed = 0;
        for (uint32_t b = 0; b < patch.m_nBlockCount; ++b)
            for (uint32_t k = 0; k < 9; ++k) {
                // Position and colours: the coordinates are the block's own.
                const Q_GroundVertex& now = patch.m_pPatchVertices[patch.m_pBlocks[b].indices[k]];
                const Q_GroundVertex& held = before[9 * b + k];
                if (now.x != held.x || now.y != held.y || now.z != held.z || now.diffuse != held.diffuse ||
                    now.specular != held.specular) {
                    ++changed;
                    break;
                }
            }
        return changed;
    };
    struct Case {
        const char* what;
        uint32_t patch;
        std::function<void()> change;
        uint32_t blocks;        // the blocks sent, or
        bool countedFromCopies; // as many as the patch's drawn vertices show changed
    };
    auto refresh = [&](uint32_t patch) {
        Q_List<Q_TerrainPatch*> touched;
        touched.AddTail(&t.m_pPatches[patch]);
        t.RefreshPatches(touched, 1, 0);
    };
    const Case cases[] = {
        {"a highlight at a block's centre", 3,
         [&] { t.SetDrawnVertexSpecular(41 + 41 * columns, 0xFF404040u); }, 1, false},
        {"a raised vertex: the blocks whose vertices it moves or relights", 3,
         [&] {
             At(41, 41).height = 2.0f;
             refresh(3);
         },
         0, true},
        {"a raised lake-bed vertex: its blocks in both buffers", 0,
         [&] {
             At(9, 9).height = -2.0f;
             refresh(0);
         },
         0, true},
        {"a refresh that changes nothing", 3, [&] { refresh(3); }, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Q_TerrainPatch& patch = t.m_pPatches[c.patch];
        const std::vector<Q_GroundVertex> before =
            PatchVertices(patch, 9 * patch.m_nBlockCount);
        c.change();
        const uint32_t blocks = c.countedFromCopies ? changedBlocks(patch, before) : c.blocks;
        if (c.countedFromCopies) {
            EXPECT_GT(blocks, 0u);
            EXPECT_LT(blocks, 16u);
        }
        const uint64_t sent = D3DTraffic::VertexBytes();
        DrawFrame();
        // Each changed block once in the ground buffer, and again in the lake
        // bed's where the patch has one.
        const uint64_t perBlock =
            9 * sizeof(Q_GroundVertex) + (patch.m_hLakeBedVB ? 9 * sizeof(Q_LakeBedVertex) : 0);
        EXPECT_EQ(D3DTraffic::VertexBytes() - sent, blocks * perBlock);
        const uint64_t again = D3DTraffic::VertexBytes();
        DrawFrame();
        EXPECT_EQ(D3DTraffic::VertexBytes() - again, 0u);
    }
    DrySinkedBlocks(t.m_pPatches[0]);
}

TEST_F(Q_TerrainDrawTest, CloudShadowCoordinatesWrapEveryShadowSize)
{
    Q_Terrain& t = Make(32, 2); // the last block's third column lies at x = 64
    t.RefreshAllPatches(1, 1);
    LookDown(32.0f, 2.0f, 60.0f);
    t.CollectVisiblePatches();
    Q_Terrain::s_nGroundWritePosition = 0;
    DrawFrame();
    // Offset (32, 32) with size 64: u = tx / 64, v = (64 - ty) / 64.
    const Q_GroundVertex* v = t.m_pPatches[0].m_pPatchVertices;
    EXPECT_FLOAT_EQ(v[30].u1, 60.0f / 64.0f);
    EXPECT_FLOAT_EQ(v[32].u1, 1.0f); // 64 wraps to 0 and is drawn as 64 on the third column
    EXPECT_FLOAT_EQ(v[0].v1, 1.0f);
    EXPECT_FLOAT_EQ(v[2 * 33].v1, 60.0f / 64.0f);
    // Block coordinates, as written for the first block: v = 1 on the first
    // row, 0 on the last.
    const std::vector<Q_GroundVertex> drawn = PatchVertices(t.m_pPatches[0], 9);
    ASSERT_EQ(drawn.size(), 9u);
    for (uint32_t k = 0; k < 9; ++k) {
        EXPECT_EQ(drawn[k].u0, 0.5f * static_cast<float>(k % 3)) << k;
        EXPECT_EQ(drawn[k].v0, 0.5f * static_cast<float>(2 - k / 3)) << k;
    }

    // The drift moves the shadows through the stage's transform: the
    // vertices keep their coordinates and the sum is the drifted mapping,
    // ((tx + ox) / 64, (64 - ty - oy) / 64).
    t.m_cloudShadowOffset = Q_Vec3(10.0f, 20.0f, 0.0f);
    DrawFrame();
    EXPECT_FLOAT_EQ(v[30].u1, 60.0f / 64.0f);
    const Q_Matrix4 drift = t.GetCloudShadowTransform();
    EXPECT_EQ(v[30].u1 + drift.m[8], (60.0f + 22.0f) / 64.0f);
    EXPECT_EQ(v[2 * 33].v1 + drift.m[9], (64.0f - 4.0f - 12.0f) / 64.0f);
    EXPECT_EQ(drift.m[0], 1.0f);
    EXPECT_EQ(drift.m[5], 1.0f);
}

TEST_F(Q_TerrainDrawTest, AFrameWithNothingChangedUploadsNothing)
{
    Q_Terrain& t = Make(64, 64); // four patches of 32 x 32 tiles
    t.RefreshAllPatches(1, 1);
    LookDown(64.0f, 64.0f, 70.0f);
    t.CollectVisiblePatches();
    ASSERT_EQ(t.m_visibleBlocks.count, 1024u);
    std::vector<uint32_t> first, second;
    // The four patches' ground lies in one piece (9,216 vertices), written once.
    EXPECT_EQ(LocksOfAFrame(&first), 1u);
    EXPECT_EQ(LocksOfAFrame(&second), 0u);
    EXPECT_EQ(first, second);
    const uint32_t columns = t.m_nVertexColumns;

    struct Case {
        const char* what;
        std::function<void()> change;
        size_t locks; // 1: the ground's piece written again
    };
    const Case cases[] = {
        {"a height edit refreshes its patch",
         [&] {
             At(40, 40).height = 3.0f;
             Q_List<Q_TerrainPatch*> touched;
             touched.AddTail(&t.m_pPatches[3]);
             t.RefreshPatches(touched, 1, 0);
         },
         1},
        {"a highlighted vertex inside a patch",
         [&] { t.SetDrawnVertexSpecular(8 + 8 * columns, 0xFF404040u); }, 1},
        {"the same highlight again", [&] { t.SetDrawnVertexSpecular(8 + 8 * columns, 0xFF404040u); }, 0},
        {"a highlight where four patches meet",
         [&] { t.SetDrawnVertexSpecular(32 + 32 * columns, 0xFF404040u); }, 1},
        {"a shaded vertex on the edge of two patches",
         [&] { t.SetDrawnVertexDiffuse(32 + 8 * columns, 0xFF102030u); }, 1},
        {"the view moving", [&] { LookDown(60.0f, 64.0f, 70.0f), t.CollectVisiblePatches(); }, 0},
        {"the cloud shadows drifting", [&] { t.m_cloudShadowOffset.x += 1.0f; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(LocksOfAFrame(), c.locks);
        EXPECT_EQ(LocksOfAFrame(), 0u);
    }
    // What a patch's buffer holds is its vertex copy as drawn.
    const Q_TerrainPatch& corner = t.m_pPatches[3];
    const std::vector<Q_GroundVertex> held = PatchVertices(corner, 9 * corner.m_nBlockCount);
    ASSERT_EQ(held.size(), 9u * corner.m_nBlockCount);
    for (uint32_t b = 0; b < corner.m_nBlockCount; ++b)
        for (uint32_t k = 0; k < 9; ++k) {
            const Q_GroundVertex& copy = corner.m_pPatchVertices[corner.m_pBlocks[b].indices[k]];
            const Q_GroundVertex& v = held[9 * b + k];
            ASSERT_TRUE(v.x == copy.x && v.y == copy.y && v.z == copy.z && v.diffuse == copy.diffuse &&
                        v.specular == copy.specular)
                << "block " << b << " vertex " << k;
        }
    EXPECT_EQ(corner.m_pPatchVertices[0].specular, 0xFF404040u); // vertex (32, 32)
}

TEST_F(Q_TerrainDrawTest, APatchFillsItsBufferAgainAfterTheDeviceMadeItsBuffersAnew)
{
    Q_Terrain& t = Make(8, 8);
    t.RefreshAllPatches(1, 1);
    LookDown(8.0f, 8.0f, 10.0f);
    t.CollectVisiblePatches();
    std::vector<uint32_t> before, after;
    EXPECT_EQ(LocksOfAFrame(&before), 1u);
    EXPECT_EQ(LocksOfAFrame(), 0u);
    // A new device comes with empty buffers, which the patch fills again.
    Rast_RestoreVertexBuffers();
    EXPECT_EQ(LocksOfAFrame(&after), 1u);
    EXPECT_EQ(before, after);
}

TEST_F(Q_TerrainDrawTest, CloudShadowsStayOffTheGroundOnAVoodooCard)
{
    Q_Terrain& t = Make(2, 2);
    t.RefreshAllPatches(1, 1);
    Q_Material* ground = Q_HandleToObject(t.m_hGroundMaterial);
    ASSERT_NE(ground, nullptr);
    // A small texture of our own stands in for the cloud layer's.
    static uint32_t pixels[4] = {0xFF808080u, 0xFF808080u, 0xFF808080u, 0xFF808080u};
    auto fill = [](Q_Image* image, void*) -> int32_t {
        image->nWidth = image->nHeight = 2;
        image->nBitsPerPixel = 32;
        image->nFormat = Q_TEXFORMAT_ARGB32;
        image->bAlpha = 1;
        image->pPixels = pixels;
        return 1;
    };
    const Q_TextureHandle clouds = Q_TextureMgr::CreateTexture(Q_String("clouds"), fill, nullptr, 0);
    ASSERT_NE(clouds, nullptr);
    t.m_hCloudShadowTexture = clouds;
    LookDown(2.0f, 2.0f, 10.0f);
    t.CollectVisiblePatches();
    Rasterizer_VoodooFlag = 1;
    DrawFrame();
    EXPECT_EQ(ground->stages[1].texture, nullptr);
    Rasterizer_VoodooFlag = 0;
    DrawFrame();
    EXPECT_EQ(ground->stages[1].texture, clouds);
    t.m_bCloudShadows = 0;
    DrawFrame();
    EXPECT_EQ(ground->stages[1].texture, nullptr);
    t.m_hCloudShadowTexture = nullptr;
    Q_TextureMgr::ReleaseTexture(clouds);
}

// A 2 x 2 texture of one colour (a CPU-side pixel word, 0xRRGGBBAA).
template <uint32_t Colour> Q_TextureHandle SolidTexture(const char* name)
{
    static uint32_t pixels[4] = {Colour, Colour, Colour, Colour};
    auto fill = [](Q_Image* image, void*) -> int32_t {
        image->nWidth = image->nHeight = 2;
        image->nBitsPerPixel = 32;
        image->nFormat = Q_TEXFORMAT_ARGB32;
        image->bAlpha = 1;
        image->pPixels = pixels;
        return 1;
    };
    return Q_TextureMgr::CreateTexture(Q_String(name), fill, nullptr, 0);
}

TEST_F(Q_TerrainDrawTest, CloudShadowsModulateTheGroundTwiceOver)
{
    Q_Terrain& t = Make(2, 2);
    const Q_TextureHandle white = SolidTexture<0xFFFFFFFFu>("white ground");
    ASSERT_NE(white, nullptr);
    for (uint32_t r = 0; r <= 2; ++r)
        for (uint32_t c = 0; c <= 2; ++c)
            At(c, r).texture = white;
    // The cloud layer's texture, as the cloud layer makes it.
    Q_CpuTexture clouds;
    ASSERT_NE(clouds.Create(Q_String("clouds"), 64, 0x800), nullptr);
    t.m_hCloudShadowTexture = clouds.GetHandle();
    LookDown(2.0f, 2.0f, 2.0f);
    struct Case {
        const char* name;
        uint32_t ground; // vertex colour
        uint32_t cloud;  // the cloud texel's value G
    };
    const Case cases[] = {
        {"clear sky on white ground", 0xFFFFFFFFu, 96},
        {"white cloud on grey ground", 0xFF808080u, 255},
        {"clear sky on grey ground", 0xFF808080u, 96},
        {"thin cloud on white ground", 0xFFFFFFFFu, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t r = 0; r <= 2; ++r)
            for (uint32_t k = 0; k <= 2; ++k)
                At(k, r).color = c.ground;
        t.RefreshAllPatches(1, 1);
        t.CollectVisiblePatches();
        t.m_bCloudShadows = 0;
        const uint32_t bare = DrawFrame()[32 * 64 + 32];
        t.m_bCloudShadows = 1;
        const uint32_t word = c.cloud << 24 | c.cloud << 16 | c.cloud << 8 | 0xFFu;
        std::fill(clouds.GetPixels(), clouds.GetPixels() + 64 * 64, word);
        ASSERT_EQ(clouds.Upload(), 1);
        const uint32_t shaded = DrawFrame()[32 * 64 + 32];
        // Colour modulate 2x: the ground x 2 x the texel, clamped.  A clear sky
        // (G = 96) leaves 3/4 of the ground; a white cloud doubles it.
        for (int shift = 0; shift < 24; shift += 8) {
            const int ground = static_cast<int>((bare >> shift) & 0xFF);
            const int expected = std::min(255, 2 * ground * static_cast<int>(c.cloud) / 255);
            EXPECT_NEAR(static_cast<int>((shaded >> shift) & 0xFF), expected, 2)
                << std::hex << bare << " " << shaded;
        }
    }
    t.m_hCloudShadowTexture = nullptr;
}

TEST_F(Q_TerrainDrawTest, EachTextureRunIsOneDrawWithItsTexture)
{
    Q_Terrain& t = Make(8, 8); // 4 x 4 blocks
    const Q_TextureHandle red = SolidTexture<0xFF0000FFu>("red ground");
    const Q_TextureHandle blue = SolidTexture<0x0000FFFFu>("blue ground");
    ASSERT_NE(red, nullptr);
    ASSERT_NE(blue, nullptr);
    // A chequer board of blocks: the two textures alternate in grid order.
    for (uint32_t r = 0; r < 8; r += 2)
        for (uint32_t c = 0; c < 8; c += 2)
            At(c, r).texture = (c / 2 + r / 2) % 2 ? blue : red;
    t.RefreshAllPatches(1, 1);
    LookDown(8.0f, 8.0f, 10.0f);
    t.CollectVisiblePatches();
    ASSERT_EQ(t.m_visibleBlocks.count, 16u);
    D3DCallLog::Clear();
    D3DCallLog::Enable(true);
    const std::vector<uint32_t> shown = DrawFrame();
    const size_t draws = D3DCallLog::Count("IDirect3DDevice7::DrawIndexedPrimitiveVB");
    D3DCallLog::Enable(false);
    D3DCallLog::Clear();
    EXPECT_EQ(draws, 2u);
    auto pixel = [&](float x, float y) {
        const int32_t px = static_cast<int32_t>(32.0f + 3.2f * (x - 8.0f));
        const int32_t py = static_cast<int32_t>(32.0f - 3.2f * (y - 8.0f));
        return shown[static_cast<size_t>(py) * 64 + static_cast<size_t>(px)];
    };
    EXPECT_EQ(pixel(6.0f, 6.0f), 0xFF0000u);  // block (1, 1): red
    EXPECT_EQ(pixel(10.0f, 6.0f), 0x0000FFu); // block (2, 1): blue
    EXPECT_EQ(pixel(10.0f, 10.0f), 0xFF0000u);
    // The terrain gives the vertex textures back when it goes.
}

TEST_F(Q_TerrainDrawTest, BlocksThatSwapTexturesAreDrawnWithTheirNewOnes)
{
    // The chequer board of the test above, its two textures swapped over and
    // back: each run draws as many blocks from the same index array as
    // before, other blocks each time.
    Q_Terrain& t = Make(8, 8);
    const Q_TextureHandle red = SolidTexture<0xFF0000FFu>("red ground");
    const Q_TextureHandle blue = SolidTexture<0x0000FFFFu>("blue ground");
    ASSERT_NE(red, nullptr);
    ASSERT_NE(blue, nullptr);
    LookDown(8.0f, 8.0f, 10.0f);
    auto paint = [&](bool swapped) {
        for (uint32_t r = 0; r < 8; r += 2)
            for (uint32_t c = 0; c < 8; c += 2)
                At(c, r).texture = ((c / 2 + r / 2) % 2 != 0) != swapped ? blue : red;
        t.RefreshAllPatches(1, 1);
        t.CollectVisiblePatches();
    };
    auto pixel = [](const std::vector<uint32_t>& shown, float x, float y) {
        const int32_t px = static_cast<int32_t>(32.0f + 3.2f * (x - 8.0f));
        const int32_t py = static_cast<int32_t>(32.0f - 3.2f * (y - 8.0f));
        return shown[static_cast<size_t>(py) * 64 + static_cast<size_t>(px)];
    };
    for (const bool swapped : {false, true, false, true}) {
        SCOPED_TRACE(swapped ? "swapped" : "as first painted");
        paint(swapped);
        DrawFrame();
        const std::vector<uint32_t> shown = DrawFrame(); // and unchanged a second time
        EXPECT_EQ(pixel(shown, 6.0f, 6.0f), swapped ? 0x0000FFu : 0xFF0000u);  // block (1, 1)
        EXPECT_EQ(pixel(shown, 10.0f, 6.0f), swapped ? 0xFF0000u : 0x0000FFu); // block (2, 1)
    }
}

TEST_F(Q_TerrainDrawTest, PatchesSideBySideDrawEachTextureRunFromTheBufferTheyShare)
{
    struct Case {
        const char* what;
        uint32_t tiles;
        bool halves; // the west half red, the east half blue; else all red
        size_t draws;
        size_t pieces; // the buffers the ground lies in
    };
    const Case cases[] = {
        // 2 x 2 patches in one piece: a draw for each texture where each
        // of the two patches under it drew its own.
        {"64 tiles, two textures", 64, true, 2, 1},
        // 16,384 blocks of one texture: pieces of 7,281, 7,281 and 1,822
        // blocks, as many as 16-bit indices reach.
        {"256 tiles, one texture", 256, false, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Q_Terrain& t = Make(c.tiles, c.tiles);
        // The terrain gives the vertex textures back when it goes.
        const Q_TextureHandle red = SolidTexture<0xFF0000FFu>("red ground");
        const Q_TextureHandle blue = SolidTexture<0x0000FFFFu>("blue ground");
        ASSERT_NE(red, nullptr);
        ASSERT_NE(blue, nullptr);
        for (uint32_t r = 0; r <= c.tiles; ++r)
            for (uint32_t col = 0; col <= c.tiles; ++col)
                At(col, r).texture = c.halves && col >= c.tiles / 2 ? blue : red;
        t.RefreshAllPatches(1, 1);
        const float middle = static_cast<float>(c.tiles);
        LookDown(middle, middle, middle + 4.0f);
        t.CollectVisiblePatches();
        ASSERT_EQ(t.m_visibleBlocks.count, (c.tiles / 2) * (c.tiles / 2));
        D3DCallLog::Clear();
        D3DCallLog::Enable(true);
        uint32_t triangles = 0;
        const std::vector<uint32_t> shown = DrawFrame(&triangles);
        const size_t draws = D3DCallLog::Count("IDirect3DDevice7::DrawIndexedPrimitiveVB");
        D3DCallLog::Enable(false);
        D3DCallLog::Clear();
        EXPECT_EQ(draws, c.draws);
        EXPECT_EQ(triangles, 8u * t.m_visibleBlocks.count);
        EXPECT_EQ(shown[32 * 64 + 8], 0xFF0000u);
        EXPECT_EQ(shown[32 * 64 + 56], c.halves ? 0x0000FFu : 0xFF0000u);
        // A new device comes with empty buffers: every piece is written
        // again, and the picture stays.
        Rast_RestoreVertexBuffers();
        EXPECT_EQ(LocksOfAFrame(), c.pieces);
        EXPECT_EQ(DrawFrame(), shown);
    }
}

TEST_F(Q_TerrainDrawTest, OnTheLargestMapEachTexturesRunIsOneDrawFromABufferOfItsOwn)
{
    // 256 x 256 tiles: 16,384 blocks, more than 16-bit indices reach from
    // one buffer's start.  In squares of three textures, some 5,461 blocks
    // each, every texture's blocks lie in a buffer of their own and are
    // one draw, whereas the patches' groups of 28, 28 and 8 drew every
    // texture once from each group's buffer (9 draws); and so they stay as
    // blocks change textures, the counts of the textures with them (a
    // texture new to the map shares a buffer with another).
    struct Change {
        const char* what;
        uint32_t column, row, size; // a square of vertices from (column, row); size 0: the whole map
        int texture;                // 0-3 (3 new to the map), or -1: each vertex's first texture
        size_t draws;
    };
    const Change changes[] = {
        {"as first painted", 0, 0, 0, -1, 3},
        {"a stroke's footprint to the second texture", 100, 60, 30, 1, 3},
        {"another to the third", 20, 200, 30, 2, 3},
        {"a block to a texture new to the map", 40, 40, 1, 3, 4},
        {"a square to it", 128, 128, 40, 3, 4},
        {"everything as first painted", 0, 0, 0, -1, 3},
    };
    Q_Terrain& t = Make(256, 256);
    const Q_TextureHandle textures[4] = {
        SolidTexture<0xFF0000FFu>("red ground"), SolidTexture<0x00FF00FFu>("green ground"),
        SolidTexture<0x0000FFFFu>("blue ground"), SolidTexture<0xFFFF00FFu>("yellow ground")};
    for (const Q_TextureHandle texture : textures)
        ASSERT_NE(texture, nullptr);
    ASSERT_NO_FATAL_FAILURE(PaintSquaresAndLookDown(t, 256, textures));
    ASSERT_EQ(t.m_visibleBlocks.count, 128u * 128u);
    DrawFrame();
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        for (uint32_t r = 0; r <= 256; ++r)
            for (uint32_t c = 0; c <= 256; ++c)
                if (!change.size || (c >= change.column && c < change.column + change.size && r >= change.row &&
                                     r < change.row + change.size))
                    t.SetVertexTexture(int32_t(c), int32_t(r),
                                       change.texture < 0 ? SquareTexture(textures, c, r) : textures[change.texture]);
        t.CollectVisiblePatches();
        D3DCallLog::Clear();
        D3DCallLog::Enable(true);
        uint32_t triangles = 0;
        DrawFrame(&triangles);
        const size_t draws = D3DCallLog::Count("IDirect3DDevice7::DrawIndexedPrimitiveVB");
        D3DCallLog::Enable(false);
        D3DCallLog::Clear();
        EXPECT_EQ(draws, change.draws);
        EXPECT_EQ(triangles, 8u * 128u * 128u);
        // Each texture's blocks in one buffer.
        std::map<Q_TextureHandle, std::set<Q_VertexBufferHandle>> buffers;
        for (auto* node = t.m_visibleBlocks.head; node; node = node->next) {
            Q_VertexBufferHandle buffer = nullptr;
            uint32_t first = 0;
            ASSERT_TRUE(t.GetBlockGroundPlace(*node->item, &buffer, &first));
            buffers[node->item->texture].insert(buffer);
        }
        EXPECT_EQ(buffers.size(), change.draws);
        for (const auto& [texture, held] : buffers)
            EXPECT_EQ(held.size(), 1u);
    }
    g_groundMaterial = nullptr;
}

// What the ground draws of a frame read: for each block drawn (its 24
// indices), the texture it was drawn with and its nine vertices as the
// buffer held them at the draw.
struct DrawnBlock {
    Q_TextureHandle texture;
    Q_GroundVertex vertices[9];
};
std::vector<DrawnBlock> g_drawnBlocks;
Rast_DrawIndexedTriangleListVB_FP g_keptDraw = nullptr;

// The ground vertex that a buffer's vertex holds: itself, or a lake bed's ground.
const Q_GroundVertex& GroundOf(const Q_GroundVertex& vertex) { return vertex; }
const Q_GroundVertex& GroundOf(const Q_LakeBedVertex& vertex) { return vertex.ground; }

template <typename Vertex>
HRESULT RecordDrawOf(Q_VertexBuffer* buffer, uint32_t firstVertex, uint32_t vertexCount,
                     const uint16_t* indices, uint32_t indexCount)
{
    void* data = nullptr;
    uint32_t bytes = 0;
    if (buffer && buffer->Lock(0x10, &data, &bytes) >= 0 && data) { // read only
        const Vertex* held = static_cast<const Vertex*>(data) + firstVertex;
        for (uint32_t i = 0; i + 24 <= indexCount; i += 24) {
            // A block's indices reach its nine vertices, the first the least.
            const uint16_t base = *std::min_element(indices + i, indices + i + 24);
            DrawnBlock block{g_groundMaterial->stages[0].texture, {}};
            for (uint32_t k = 0; k < 9 && base + k < vertexCount; ++k)
                block.vertices[k] = GroundOf(held[base + k]);
            g_drawnBlocks.push_back(block);
        }
        buffer->Unlock();
    }
    return g_keptDraw(buffer, firstVertex, vertexCount, indices, indexCount);
}

HRESULT RecordGroundDraw(Q_VertexBuffer* buffer, uint32_t firstVertex, uint32_t vertexCount,
                         const uint16_t* indices, uint32_t indexCount)
{
    return RecordDrawOf<Q_GroundVertex>(buffer, firstVertex, vertexCount, indices, indexCount);
}

TEST_F(Q_TerrainDrawTest, EveryBlockIsDrawnOnceWithItsTextureAfterTexturesChange)
{
    // The ground in squares of 8 x 8 tiles of three textures, then painted
    // pattern after pattern; after each, every visible block is drawn once,
    // with the texture it has and the vertices it has, and with nothing
    // else.  On 256 tiles the patches share three buffers.
    struct Change {
        const char* what;
        uint32_t column, row, size; // a square of vertices from (column, row); size 0: the whole map
        int texture;                // 0-3 (3 new to the map), or -1: each vertex's first texture
        int onlyOf;                 // only the vertices of that texture, or -1
    };
    const Change changes[] = {
        {"one block", 18, 18, 1, 1, -1},
        {"one block back", 18, 18, 1, 0, -1},
        {"a stroke's footprint", 20, 4, 30, 2, -1},
        {"a block to a texture new to the map", 40, 40, 1, 3, -1},
        {"a square to the new texture", 0, 0, 16, 3, -1},
        {"every block of one texture to another (its run emptied)", 0, 0, 0, 1, 0},
        {"the emptied texture again", 6, 30, 12, 0, -1},
        {"everything as first painted", 0, 0, 0, -1, -1},
        {"the whole map to one texture", 0, 0, 0, 2, -1},
        {"everything as first painted again", 0, 0, 0, -1, -1},
    };
    for (const uint32_t tiles : {64u, 256u}) {
        SCOPED_TRACE(std::to_string(tiles) + " tiles");
        Q_Terrain& t = Make(tiles, tiles);
        const Q_TextureHandle textures[4] = {
            SolidTexture<0xFF0000FFu>("red ground"), SolidTexture<0x00FF00FFu>("green ground"),
            SolidTexture<0x0000FFFFu>("blue ground"), SolidTexture<0xFFFF00FFu>("yellow ground")};
        for (const Q_TextureHandle texture : textures)
            ASSERT_NE(texture, nullptr);
        auto firstPainted = [&](uint32_t c, uint32_t r) { return SquareTexture(textures, c, r); };
        ASSERT_NO_FATAL_FAILURE(PaintSquaresAndLookDown(t, tiles, textures));
        DrawFrame();
        for (const Change& change : changes) {
            SCOPED_TRACE(change.what);
            for (uint32_t r = 0; r <= tiles; ++r)
                for (uint32_t c = 0; c <= tiles; ++c) {
                    const bool inside = !change.size || (c >= change.column && c < change.column + change.size &&
                                                         r >= change.row && r < change.row + change.size);
                    if (!inside || (change.onlyOf >= 0 && At(c, r).texture != textures[change.onlyOf]))
                        continue;
                    t.SetVertexTexture(int32_t(c), int32_t(r),
                                       change.texture < 0 ? firstPainted(c, r) : textures[change.texture]);
                }
            t.CollectVisiblePatches();
            // Each block by where its middle vertex lies, and its texture.
            std::map<std::pair<float, float>, const Q_PatchBlock*> blocks;
            for (uint32_t p = 0; p < t.m_nPatchColumns * t.m_nPatchRows; ++p) {
                const Q_TerrainPatch& patch = t.m_pPatches[p];
                for (uint32_t b = 0; b < patch.m_nBlockCount; ++b) {
                    const Q_GroundVertex& centre = patch.m_pPatchVertices[patch.m_pBlocks[b].indices[4]];
                    blocks[{centre.x, centre.y}] = &patch.m_pBlocks[b];
                }
            }
            g_drawnBlocks.clear();
            g_keptDraw = Rast_DrawIndexedTriangleListVB;
            Rast_DrawIndexedTriangleListVB = &RecordGroundDraw;
            DrawFrame();
            Rast_DrawIndexedTriangleListVB = g_keptDraw;
            std::set<const Q_PatchBlock*> drawn;
            size_t wrong = 0;
            for (const DrawnBlock& d : g_drawnBlocks) {
                const auto found = blocks.find({d.vertices[4].x, d.vertices[4].y});
                if (found == blocks.end()) {
                    ADD_FAILURE() << "a block drawn that is none of the map's";
                    continue;
                }
                const Q_PatchBlock& block = *found->second;
                EXPECT_TRUE(drawn.insert(&block).second) << "block at " << d.vertices[4].x << ", "
                                                          << d.vertices[4].y << " drawn twice";
                wrong += d.texture != block.texture;
                for (uint32_t k = 0; k < 9; ++k) {
                    const Q_GroundVertex& v = block.patch->m_pPatchVertices[block.indices[k]];
                    EXPECT_TRUE(d.vertices[k].x == v.x && d.vertices[k].y == v.y && d.vertices[k].z == v.z)
                        << "block at " << v.x << ", " << v.y << ", vertex " << k;
                }
            }
            EXPECT_EQ(wrong, 0u) << "blocks drawn with another texture than theirs";
            EXPECT_EQ(drawn.size(), static_cast<size_t>(t.m_visibleBlocks.count));
            for (auto* node = t.m_visibleBlocks.head; node; node = node->next)
                EXPECT_EQ(drawn.count(node->item), 1u);
        }
        g_groundMaterial = nullptr;
    }
}

TEST_F(Q_TerrainDrawTest, TheGroundsDrawsGiveTheBlocksInTheVisibleListsOrder)
{
    // The draws of a texture's run, one for each group of patches sharing a
    // buffer, give its blocks in the order the visible list holds them (the
    // top tree's), as one draw of all of them would: on 64 tiles one group,
    // on 256 three.
    for (const uint32_t tiles : {64u, 256u}) {
        SCOPED_TRACE(std::to_string(tiles) + " tiles");
        Q_Terrain& t = Make(tiles, tiles);
        const Q_TextureHandle textures[3] = {SolidTexture<0xFF0000FFu>("red ground"),
                                             SolidTexture<0x00FF00FFu>("green ground"),
                                             SolidTexture<0x0000FFFFu>("blue ground")};
        for (const Q_TextureHandle texture : textures)
            ASSERT_NE(texture, nullptr);
        ASSERT_NO_FATAL_FAILURE(PaintSquaresAndLookDown(t, tiles, textures));
        g_drawnBlocks.clear();
        g_keptDraw = Rast_DrawIndexedTriangleListVB;
        Rast_DrawIndexedTriangleListVB = &RecordGroundDraw;
        DrawFrame();
        Rast_DrawIndexedTriangleListVB = g_keptDraw;
        g_groundMaterial = nullptr;
        ASSERT_EQ(g_drawnBlocks.size(), static_cast<size_t>(t.m_visibleBlocks.count));
        size_t i = 0, outOfOrder = 0;
        for (auto* node = t.m_visibleBlocks.head; node; node = node->next, ++i) {
            const Q_PatchBlock& block = *node->item;
            const Q_GroundVertex& centre = block.patch->m_pPatchVertices[block.indices[4]];
            outOfOrder += g_drawnBlocks[i].vertices[4].x != centre.x || g_drawnBlocks[i].vertices[4].y != centre.y ||
                          g_drawnBlocks[i].texture != block.texture;
        }
        EXPECT_EQ(outOfOrder, 0u) << "blocks drawn elsewhere than their place in the visible list";
    }
}

// What the lake-bed draws of a frame read, as RecordGroundDraw does for the
// ground's (the buffer's vertices carry their sway weight).
HRESULT RecordLakeBedDraw(Q_VertexBuffer* buffer, uint32_t firstVertex, uint32_t vertexCount,
                          const uint16_t* indices, uint32_t indexCount)
{
    return RecordDrawOf<Q_LakeBedVertex>(buffer, firstVertex, vertexCount, indices, indexCount);
}

TEST_F(Q_TerrainDrawTest, PatchesUnderWaterDrawEachLakeBedTextureRunFromTheBufferTheyShare)
{
    // 2 x 2 patches all under water, the west half red, the east half blue:
    // a lake-bed draw for each texture where each of the two patches under
    // it drew its own, every block once with its texture and its vertices,
    // in the visible list's order.
    Q_Terrain& t = Make(64, 64);
    const Q_TextureHandle red = SolidTexture<0xFF0000FFu>("red ground");
    const Q_TextureHandle blue = SolidTexture<0x0000FFFFu>("blue ground");
    ASSERT_NE(red, nullptr);
    ASSERT_NE(blue, nullptr);
    for (uint32_t r = 0; r <= 64; ++r)
        for (uint32_t c = 0; c <= 64; ++c) {
            At(c, r).texture = c >= 32 ? blue : red;
            At(c, r).flags |= Q_TerrainVertexFlags::kLake;
        }
    t.RefreshAllPatches(1, 1);
    for (uint32_t p = 0; p < 4; ++p)
        SinkBlocks(t.m_pPatches[p]);
    LookDown(64.0f, 64.0f, 68.0f);
    g_groundMaterial = Q_HandleToObject(t.m_hGroundMaterial);
    ASSERT_NE(g_groundMaterial, nullptr);
    t.CollectVisiblePatches();
    ASSERT_EQ(t.m_visibleBlocks.count, 1024u);

    D3DCallLog::Clear();
    D3DCallLog::Enable(true);
    g_drawnBlocks.clear();
    g_keptDraw = Rast_DrawIndexedTriangleListVB;
    Rast_DrawIndexedTriangleListVB = &RecordLakeBedDraw;
    uint32_t triangles = 0;
    const std::vector<uint32_t> shown = DrawFrame(&triangles);
    Rast_DrawIndexedTriangleListVB = g_keptDraw;
    const size_t draws = D3DCallLog::Count("IDirect3DDevice7::DrawIndexedPrimitiveVB");
    D3DCallLog::Enable(false);
    D3DCallLog::Clear();
    g_groundMaterial = nullptr;
    EXPECT_EQ(draws, 2u);
    EXPECT_EQ(triangles, 8u * 1024u);
    ASSERT_EQ(g_drawnBlocks.size(), 1024u);
    size_t i = 0, wrong = 0;
    for (auto* node = t.m_visibleBlocks.head; node; node = node->next, ++i) {
        const Q_PatchBlock& block = *node->item;
        bool same = g_drawnBlocks[i].texture == block.texture;
        for (uint32_t k = 0; k < 9; ++k) {
            const Q_GroundVertex& v = block.patch->m_pPatchVertices[block.indices[k]];
            same = same && g_drawnBlocks[i].vertices[k].x == v.x && g_drawnBlocks[i].vertices[k].y == v.y &&
                   g_drawnBlocks[i].vertices[k].z == v.z;
        }
        wrong += !same;
    }
    EXPECT_EQ(wrong, 0u) << "blocks drawn elsewhere, otherwise or with another texture than in the list";
    EXPECT_EQ(shown[32 * 64 + 8], 0xFF0000u);
    EXPECT_EQ(shown[32 * 64 + 56], 0x0000FFu);
    // An unchanged frame sends nothing; a new device comes with empty
    // buffers, which the patches fill again, and the picture stays.
    const uint64_t sent = D3DTraffic::VertexBytes();
    EXPECT_EQ(DrawFrame(), shown);
    EXPECT_EQ(D3DTraffic::VertexBytes(), sent);
    Rast_RestoreVertexBuffers();
    EXPECT_EQ(DrawFrame(), shown);
    for (uint32_t p = 0; p < 4; ++p)
        DrySinkedBlocks(t.m_pPatches[p]);
}

TEST_F(Q_TerrainDrawTest, ABufferThatCannotBeLockedDrawsNothingAndPutsTheStatesBack)
{
    Q_Terrain& t = Make(8, 8);
    t.RefreshAllPatches(1, 1);
    LookDown(8.0f, 8.0f, 10.0f);
    t.CollectVisiblePatches();
    const int32_t lighting = Rast_GetLighting();
    const int32_t colorVertex = Rast_GetColorVertex();
    D3DFaults::FailCall("IDirect3DVertexBuffer7::Lock", E_FAIL);
    uint32_t triangles = 1;
    const std::vector<uint32_t> shown = DrawFrame(&triangles);
    D3DFaults::Reset();
    EXPECT_EQ(triangles, 0u);
    EXPECT_EQ(shown[32 * 64 + 32], 0x000000u);
    EXPECT_EQ(Rast_GetLighting(), lighting);
    EXPECT_EQ(Rast_GetColorVertex(), colorVertex);
}

} // namespace
