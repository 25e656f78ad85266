#include "TerrainFixture.h"

#include "d3d/D3DCallLog.h"
#include "d3d/D3DDrawTypes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Q_TerrainVertexFlags;

class Q_TerrainWaterTest : public TerrainFixture {
  protected:
    // A lake over the vertices [c0, c1] x [r0, r1]: its outermost ring is the
    // shore, the vertices inside lie under the water.
    void Lake(uint32_t c0, uint32_t r0, uint32_t c1, uint32_t r1, int32_t id, float level)
    {
        for (uint32_t r = r0; r <= r1; ++r) {
            for (uint32_t c = c0; c <= c1; ++c) {
                const bool rim = c == c0 || c == c1 || r == r0 || r == r1;
                At(c, r).flags |= rim ? kShore : kLake;
                At(c, r).waterBody = id;
                if (!rim)
                    At(c, r).height = level - 2.0f;
            }
        }
        terrain->m_waterBodies.AddTail(Q_WaterBody{id, level});
    }

    static std::vector<Q_WaterPiece> Pieces(const Q_TerrainPatch& patch)
    {
        std::vector<Q_WaterPiece> pieces;
        for (auto* node = patch.m_waterPieces.head; node; node = node->next)
            pieces.push_back(node->item);
        return pieces;
    }

    static std::vector<Q_WaterVertex> Vertices(const Q_TerrainPatch& patch)
    {
        if (!patch.m_pWaterVertices)
            return {};
        return std::vector<Q_WaterVertex>(patch.m_pWaterVertices,
                                          patch.m_pWaterVertices + patch.m_nWaterVertexCount);
    }

    // Straight down from `height` above (cx, cy), y up on the screen, a 90
    // degree field of view; then the visible lists for that view.
    void LookDown(float cx, float cy, float height)
    {
        Rasterizer_SetProjection(nullptr, 1.5707964f, 1.0f, 1.0f, 4.0f * height + 100.0f);
        Rasterizer_SetView(nullptr, Q_Vec3(cx, cy, height), Q_Vec3(cx, cy, 0.0f), Q_Vec3(0.0f, 1.0f, 0.0f));
        terrain->CollectVisiblePatches();
    }

    // One frame as the 3D view draws it: the ground, then the water blended
    // over it.  The pixels shown (0xRRGGBB).
    std::vector<uint32_t> DrawFrame(uint32_t* waterVertices = nullptr)
    {
        Rast_Clear(3, Q_Color(0xFF000000u));
        Rast_BeginScene();
        terrain->Draw();
        Rast_SetAlphaBlend(1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        terrain->AnimateWaterTexture();
        const uint32_t drawn = terrain->DrawWater();
        Rast_SetAlphaBlend(0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        if (waterVertices)
            *waterVertices = drawn;
        Rast_EndScene();
        Rast_Present();
        std::vector<uint32_t> shown = rasterizer.ReadPixels();
        for (uint32_t& pixel : shown)
            pixel &= 0xFFFFFF;
        return shown;
    }

    static float Alpha(const Q_WaterVertex& v) { return static_cast<float>(v.diffuse >> 24); }
};

TEST_F(Q_TerrainWaterTest, ALakeInsideOneFourByFourSquareGivesOnePieceAtItsLevel)
{
    Q_Terrain& t = Make(16, 16);
    Lake(4, 4, 7, 7, 3, 5.5f); // shore ring 4..7, lake vertices 5..6: tiles 4..6 of node 23
    t.RefreshAllPatches(1, 1);

    const Q_TerrainPatch& patch = t.m_pPatches[0];
    const std::vector<Q_WaterPiece> pieces = Pieces(patch);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].node, 23u);
    EXPECT_EQ(pieces[0].index, 0u);
    EXPECT_EQ(pieces[0].firstVertex, 0u);
    // Nine tiles of two triangles, less the two corner tiles' all-shore halves.
    EXPECT_EQ(pieces[0].vertexCount, 3u * 16u);
    EXPECT_EQ(patch.m_nWaterVertexCount, 48u);
    EXPECT_EQ(patch.m_pNodes[23].waterPiece, &patch.m_waterPieces.head->item);
    for (uint32_t node = 0; node < Q_PatchTree::kNodeCount; ++node)
        if (node != 23) {
            EXPECT_EQ(patch.m_pNodes[node].waterPiece, nullptr) << node;
        }

    // The piece's sphere sits at the mean level over its square.
    EXPECT_EQ(patch.m_pWaterPieceCentres[0].x, 12.0f);
    EXPECT_EQ(patch.m_pWaterPieceCentres[0].y, 12.0f);
    EXPECT_FLOAT_EQ(patch.m_pWaterPieceCentres[0].z, 5.5f);
    EXPECT_FLOAT_EQ(patch.m_pWaterPieceRadii[0], std::sqrt(32.0f + 0.01f));

    for (const Q_WaterVertex& v : Vertices(patch)) {
        EXPECT_EQ(v.z, 5.5f);
        EXPECT_GE(v.x, 8.0f);
        EXPECT_LE(v.x, 14.0f);
        EXPECT_GE(v.y, 8.0f);
        EXPECT_LE(v.y, 14.0f);
        const Q_TerrainVertex& under = At(static_cast<uint32_t>(v.x / 2), static_cast<uint32_t>(v.y / 2));
        // Shore corners are clear, lake corners take their translucency.
        EXPECT_EQ(Alpha(v), under.flags & kShore ? 0.0f : static_cast<float>(under.GetTranslucency()));
        EXPECT_EQ(v.diffuse & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(v.u1, 0.0f);
        EXPECT_EQ(v.v1, 0.0f);
    }
    // Every corner of a water triangle that touches the shore is pinned: here
    // all but the two rim corners that only all-shore halves touch.
    for (uint32_t r = 4; r <= 7; ++r)
        for (uint32_t c = 4; c <= 7; ++c)
            EXPECT_EQ((At(c, r).flags & kPinned) != 0, !(c == r && (c == 4 || c == 7))) << c << "," << r;
    EXPECT_EQ(At(3, 3).flags & kPinned, 0u);
}

TEST_F(Q_TerrainWaterTest, TilesWithoutALakeCornerGiveNoWater)
{
    struct Case {
        const char* what;
        uint32_t flags; // of every vertex of the map
    } cases[] = {
        {"dry ground", 0},
        {"all shore", kShore},
    };
    for (const Case& c : cases) {
        Q_Terrain& t = Make(8, 8);
        for (uint32_t i = 0; i < t.m_nVertexColumns * t.m_nVertexRows; ++i)
            t.m_pVertices[i].flags |= c.flags;
        t.RefreshAllPatches(1, 1);
        int32_t built = 1;
        EXPECT_EQ(t.m_pPatches[0].BuildWaterSurface(&built), 1) << c.what;
        EXPECT_EQ(built, 0) << c.what;
        const Q_TerrainPatch& patch = t.m_pPatches[0];
        EXPECT_EQ(patch.m_waterPieces.count, 0u) << c.what;
        EXPECT_EQ(patch.m_nWaterVertexCount, 0u) << c.what;
        EXPECT_EQ(patch.m_pWaterVertices, nullptr) << c.what;
        EXPECT_EQ(patch.m_pWaterPieceCentres, nullptr) << c.what;
        EXPECT_EQ(At(2, 2).flags & kPinned, 0u) << c.what;
    }
}

TEST_F(Q_TerrainWaterTest, ALakeVertexWithoutTranslucencyIsDrawnAt102AndKeepsIt)
{
    Q_Terrain& t = Make(8, 8);
    Lake(0, 0, 4, 4, 1, 2.0f);
    At(2, 2).SetTranslucency(0);
    At(1, 1).SetTranslucency(200);
    t.RefreshAllPatches(1, 1);
    EXPECT_EQ(At(2, 2).GetTranslucency(), 102u);
    EXPECT_EQ(At(1, 1).GetTranslucency(), 200u);
    bool saw102 = false, saw200 = false;
    for (const Q_WaterVertex& v : Vertices(t.m_pPatches[0])) {
        if (v.x == 4.0f && v.y == 4.0f) {
            EXPECT_EQ(Alpha(v), 102.0f);
            saw102 = true;
        }
        if (v.x == 2.0f && v.y == 2.0f) {
            EXPECT_EQ(Alpha(v), 200.0f);
            saw200 = true;
        }
    }
    EXPECT_TRUE(saw102);
    EXPECT_TRUE(saw200);
}

TEST_F(Q_TerrainWaterTest, WaterOfANarrowPatchIsClippedToItsColumns)
{
    Q_Terrain& t = Make(6, 6); // one patch of 6 x 6 tiles; its roots span 16
    for (uint32_t i = 0; i < t.m_nVertexColumns * t.m_nVertexRows; ++i) {
        t.m_pVertices[i].flags |= kLake;
        t.m_pVertices[i].waterBody = 9;
    }
    t.m_waterBodies.AddTail(Q_WaterBody{9, 1.25f});
    t.RefreshAllPatches(1, 1);

    const Q_TerrainPatch& patch = t.m_pPatches[0];
    const std::vector<Q_WaterPiece> pieces = Pieces(patch);
    struct Expected {
        uint32_t node, vertices, first;
        float cx, cy;
    } expected[] = {
        {20, 96, 0, 4.0f, 4.0f},    // 4 x 4 tiles
        {21, 48, 96, 10.0f, 4.0f},  // 2 x 4: columns 4..5
        {22, 48, 144, 4.0f, 10.0f}, // 4 x 2
        {23, 24, 192, 10.0f, 10.0f},
    };
    ASSERT_EQ(pieces.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(pieces[i].node, expected[i].node);
        EXPECT_EQ(pieces[i].index, i);
        EXPECT_EQ(pieces[i].vertexCount, expected[i].vertices);
        EXPECT_EQ(pieces[i].firstVertex, expected[i].first);
        EXPECT_EQ(patch.m_pWaterPieceCentres[i].x, expected[i].cx);
        EXPECT_EQ(patch.m_pWaterPieceCentres[i].y, expected[i].cy);
        EXPECT_FLOAT_EQ(patch.m_pWaterPieceCentres[i].z, 1.25f);
    }
    EXPECT_EQ(patch.m_nWaterVertexCount, 216u);
    for (const Q_WaterVertex& v : Vertices(patch)) {
        EXPECT_LE(v.x, 12.0f);
        EXPECT_LE(v.y, 12.0f);
        EXPECT_EQ(v.z, 1.25f);
    }
}

TEST_F(Q_TerrainWaterTest, EachLakeLiesAtItsOwnLevel)
{
    Q_Terrain& t = Make(16, 16);
    Lake(0, 0, 4, 4, 1, 2.0f);
    Lake(8, 8, 12, 12, 2, 7.0f);
    At(2, 2).waterBody = 0;   // no lake of its own: takes the level found last
    At(10, 10).waterBody = 5; // a lake without an entry: the same
    t.RefreshAllPatches(1, 1);
    const Q_TerrainPatch& patch = t.m_pPatches[0];
    ASSERT_GT(patch.m_nWaterVertexCount, 0u);
    for (const Q_WaterVertex& v : Vertices(patch))
        EXPECT_EQ(v.z, v.x <= 8.0f ? 2.0f : 7.0f) << v.x << "," << v.y;
}

TEST_F(Q_TerrainWaterTest, FrameMapsEveryFourTilesOntoOneFrameOfTheSheet)
{
    Q_Terrain& t = Make(16, 16);
    Lake(1, 1, 14, 14, 1, 1.0f);
    t.RefreshAllPatches(1, 1);
    t.m_bCloudShadows = 0;
    LookDown(16.0f, 16.0f, 20.0f);
    ASSERT_EQ(t.m_visibleWaterPatches.count, 1u);

    struct Case {
        uint32_t frame;
        float ul, vl; // texel of the frame's column and row
    } cases[] = {
        {0, 3.0f, 3.0f},
        {7, 45.0f, 45.0f}, // column 1, row 1
        {17, 213.0f, 87.0f},
    };
    for (const Case& c : cases) {
        t.m_nWaterFrame = c.frame;
        t.AnimateWaterTexture();
        const float ul = c.ul / 256.0f, uh = ul + 40.0f / 256.0f;
        const float vl = c.vl / 256.0f, vh = vl + 40.0f / 256.0f;
        const std::vector<Q_WaterVertex> v = Vertices(t.m_pPatches[0]);
        ASSERT_EQ(v.size() % 3, 0u);
        for (size_t i = 0; i < v.size(); i += 3) {
            // One tile is a quarter of a frame each way: no triangle wraps back
            // across the frame.
            float minU = 1.0f, maxU = 0.0f, minV = 1.0f, maxV = 0.0f;
            for (size_t k = i; k < i + 3; ++k) {
                EXPECT_GE(v[k].u0, ul - 1e-6f);
                EXPECT_LE(v[k].u0, uh + 1e-6f);
                minU = std::min(minU, v[k].u0), maxU = std::max(maxU, v[k].u0);
                minV = std::min(minV, v[k].v0), maxV = std::max(maxV, v[k].v0);
                // v runs opposite to y.
                const float fu = static_cast<float>(static_cast<int>(v[k].x / 2) % 4) / 4.0f;
                if (fu != 0.0f) {
                    EXPECT_FLOAT_EQ(v[k].u0, ul + (uh - ul) * fu);
                }
                const float fv = static_cast<float>(static_cast<int>(v[k].y / 2) % 4) / 4.0f;
                if (fv != 0.0f) {
                    EXPECT_FLOAT_EQ(v[k].v0, vh + (vl - vh) * fv);
                }
            }
            EXPECT_NEAR(maxU - minU, (uh - ul) / 4.0f, 1e-6f) << c.frame << " triangle " << i / 3;
            EXPECT_NEAR(maxV - minV, (vh - vl) / 4.0f, 1e-6f) << c.frame << " triangle " << i / 3;
        }
    }
}

TEST_F(Q_TerrainWaterTest, CloudShadowsOnTheWaterFollowTheGroundsMapping)
{
    Q_Terrain& t = Make(64, 64);
    Lake(28, 28, 36, 36, 1, 1.0f); // across all four patches, over x = 64 (tx wraps to 0)
    t.RefreshAllPatches(1, 1);
    t.m_cloudShadowOffset = Q_Vec3(10.0f, 20.0f, 0.0f);
    LookDown(64.0f, 64.0f, 30.0f);
    ASSERT_EQ(t.m_visibleWaterPatches.count, 4u);
    t.AnimateWaterTexture();
    // The vertices hold the mapping without the drift; the water draw's stage
    // transform adds it.
    const float ox = 32.0f - 10.0f, oy = 32.0f - 20.0f;
    const Q_Matrix4 drift = t.GetWaterCloudShadowTransform();
    for (uint32_t p = 0; p < 4; ++p) {
        const std::vector<Q_WaterVertex> v = Vertices(t.m_pPatches[p]);
        ASSERT_FALSE(v.empty());
        for (size_t i = 0; i < v.size(); i += 3) {
            float minU = 10.0f, maxU = -10.0f;
            for (size_t k = i; k < i + 3; ++k) {
                const uint32_t tx = static_cast<uint32_t>(v[k].x) & 63u;
                const uint32_t ty = static_cast<uint32_t>(v[k].y) & 63u;
                if (tx != 0) {
                    EXPECT_EQ(v[k].u1 + drift.m[8], (static_cast<float>(tx) + ox) / 64.0f);
                }
                if (ty != 0) {
                    EXPECT_EQ(v[k].v1 + drift.m[9], (64.0f - static_cast<float>(ty) - oy) / 64.0f);
                }
                minU = std::min(minU, v[k].u1), maxU = std::max(maxU, v[k].u1);
            }
            EXPECT_NEAR(maxU - minU, 2.0f / 64.0f, 1e-5f); // one tile, never the whole texture
        }
    }

    // With the animation off nothing is rewritten.
    const std::vector<Q_WaterVertex> before = Vertices(t.m_pPatches[0]);
    t.m_bWaterTextureAnimation = 0;
    t.m_cloudShadowOffset = Q_Vec3(1.0f, 1.0f, 0.0f);
    t.AnimateWaterTexture();
    const std::vector<Q_WaterVertex> after = Vertices(t.m_pPatches[0]);
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i].u1, after[i].u1);
    EXPECT_EQ(t.GetWaterCloudShadowTransform().m[8], drift.m[8]);
}

TEST_F(Q_TerrainWaterTest, OnlyPiecesWhoseSphereIsInViewAreCollectedEachOnce)
{
    Q_Terrain& t = Make(16, 16);
    for (uint32_t i = 0; i < t.m_nVertexColumns * t.m_nVertexRows; ++i) {
        t.m_pVertices[i].flags |= kLake;
        t.m_pVertices[i].waterBody = 1;
    }
    t.m_waterBodies.AddTail(Q_WaterBody{1, 3.0f});
    t.RefreshAllPatches(1, 1);
    LookDown(4.0f, 4.0f, 5.0f); // the water plane at z = 3 is seen over about [2, 6]
    std::vector<uint32_t> nodes;
    for (auto* node = t.m_pPatches[0].m_visibleWaterPieces.head; node; node = node->next)
        nodes.push_back(node->item->node);
    std::vector<uint32_t> unique = nodes;
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    EXPECT_EQ(unique.size(), nodes.size());
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), 20u), nodes.end());
    EXPECT_EQ(std::find(nodes.begin(), nodes.end(), 35u), nodes.end()); // world [24, 32)
    EXPECT_LT(nodes.size(), 16u);
    ASSERT_EQ(t.m_visibleWaterPatches.count, 1u);

    LookDown(400.0f, 400.0f, 5.0f);
    EXPECT_EQ(t.m_visibleWaterPatches.count, 0u);
}

TEST_F(Q_TerrainWaterTest, VisibleWaterIsDrawnFromThePatchsBufferFilledOnlyWhenTheWaterChanged)
{
    Q_Terrain& t = Make(16, 16); // one patch of 16 full pieces of 96 vertices
    for (uint32_t i = 0; i < t.m_nVertexColumns * t.m_nVertexRows; ++i) {
        t.m_pVertices[i].flags |= kLake;
        t.m_pVertices[i].waterBody = 1;
    }
    t.m_waterBodies.AddTail(Q_WaterBody{1, 3.0f});
    t.m_bWaves = 0; // the lake bed still: the ground's frames upload nothing either
    t.RefreshAllPatches(1, 1);
    LookDown(16.0f, 16.0f, 20.0f);
    ASSERT_EQ(t.m_pPatches[0].m_visibleWaterPieces.count, 16u);

    // The water's calls: what follows the ground's indexed draws.
    auto waterCalls = [&](uint32_t* drawn) {
        D3DCallLog::Clear();
        D3DCallLog::Enable(true);
        DrawFrame(drawn);
        D3DCallLog::Enable(false);
        std::vector<std::string> water;
        for (const std::string& entry : D3DCallLog::Entries()) {
            if (entry.rfind("IDirect3DDevice7::DrawIndexedPrimitiveVB", 0) == 0)
                water.clear();
            else if (entry.rfind("IDirect3DVertexBuffer7::Lock", 0) == 0 ||
                     entry.rfind("IDirect3DDevice7::DrawPrimitiveVB", 0) == 0)
                water.push_back(entry);
        }
        D3DCallLog::Clear();
        return water;
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        bool filled;
    };
    const Case cases[] = {
        {"the first frame fills the buffer", [] {}, true},
        {"a frame with nothing changed", [] {}, false},
        {"the cloud shadows drifting", [&] { t.m_cloudShadowOffset.x += 3.0f; }, false},
        {"another frame of the water sheet", [&] { t.m_nWaterFrame = 7; }, true},
        {"the lake rebuilt", [&] { t.RefreshAllPatches(0, 0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        uint32_t drawn = 0;
        const std::vector<std::string> water = waterCalls(&drawn);
        EXPECT_EQ(drawn, 16u * 96u);
        // All sixteen pieces lie one after the other in the buffer: one draw.
        ASSERT_EQ(water.size(), c.filled ? 2u : 1u);
        if (c.filled) {
            EXPECT_EQ(water[0], "IDirect3DVertexBuffer7::Lock(0x2020)");
        }
        EXPECT_NE(water.back().find(", 0, 1536, "), std::string::npos) << water.back();
    }
}

TEST_F(Q_TerrainWaterTest, WaterIsDrawnTranslucentOverTheGroundWhereTheLakeIs)
{
    Q_Terrain& t = Make(8, 8); // 16 x 16 world units
    for (uint32_t i = 0; i < t.m_nVertexColumns * t.m_nVertexRows; ++i) {
        t.m_pVertices[i].color = 0xFFFF0000u;
        t.m_pVertices[i].SetTranslucency(102);
    }
    Lake(1, 1, 5, 5, 4, 1.0f);
    t.RefreshAllPatches(1, 1);
    t.m_bWaves = 0;
    LookDown(8.0f, 8.0f, 10.0f);
    ASSERT_EQ(t.m_visibleWaterPatches.count, 1u);

    uint32_t drawn = 0;
    const std::vector<uint32_t> shown = DrawFrame(&drawn);
    EXPECT_EQ(drawn, t.m_pPatches[0].m_nWaterVertexCount);
    // A point (x, y) lands on the pixel (32 + 3.2 (x - 8), 32 - 3.2 (y - 8)).
    auto pixel = [&](float x, float y) {
        const int32_t px = static_cast<int32_t>(32.0f + 3.2f * (x - 8.0f));
        const int32_t py = static_cast<int32_t>(32.0f - 3.2f * (y - 8.0f));
        return shown[static_cast<size_t>(py) * 64 + static_cast<size_t>(px)];
    };
    // Over the lake: white water at 0.4 over red ground.
    const uint32_t lake = pixel(6.0f, 6.0f);
    EXPECT_GE(lake >> 16, 0xF0u);
    EXPECT_NEAR(static_cast<int>((lake >> 8) & 0xFF), 102, 8);
    EXPECT_NEAR(static_cast<int>(lake & 0xFF), 102, 8);
    // Dry ground is untouched.
    EXPECT_EQ(pixel(13.0f, 13.0f), 0xFF0000u);
    // Near the shore the water fades out.
    const uint32_t rim = pixel(2.3f, 6.0f);
    EXPECT_LT(rim & 0xFF, lake & 0xFF);

    // Nothing in view, nothing drawn.
    LookDown(400.0f, 400.0f, 10.0f);
    DrawFrame(&drawn);
    EXPECT_EQ(drawn, 0u);
}

TEST_F(Q_TerrainWaterTest, WaterIsNotDrawnWithoutItsMaterial)
{
    Q_Terrain& t = Make(8, 8);
    Lake(1, 1, 5, 5, 4, 1.0f);
    t.RefreshAllPatches(1, 1);
    LookDown(8.0f, 8.0f, 10.0f);
    const Q_MaterialHandle material = t.m_hWaterMaterial;
    t.m_hWaterMaterial = nullptr;
    uint32_t drawn = 1;
    DrawFrame(&drawn);
    EXPECT_EQ(drawn, 0u);
    t.m_hWaterMaterial = material;
}

TEST_F(Q_TerrainWaterTest, RebuildingTheSurfacesFollowsChangedLakes)
{
    Q_Terrain& t = Make(16, 16);
    const uint32_t dry = t.ComputeMemorySize();
    Lake(4, 4, 7, 7, 3, 5.5f);
    t.RebuildWaterSurfaces();
    EXPECT_EQ(t.m_pPatches[0].m_nWaterVertexCount, 48u);
    // The statistics count the water vertices, the piece and its sphere.
    EXPECT_GE(t.ComputeMemorySize(), dry + 48 * sizeof(Q_WaterVertex) + sizeof(Q_WaterPiece) +
                                         sizeof(Q_Vec3) + 4 + sizeof(Q_WaterBody));
    LookDown(12.0f, 12.0f, 10.0f);
    EXPECT_EQ(t.m_pPatches[0].m_visibleWaterPieces.count, 1u);

    // The lake is drained: the water goes with the next rebuild, and the cull's
    // list no longer names the old piece.
    for (uint32_t r = 4; r <= 7; ++r)
        for (uint32_t c = 4; c <= 7; ++c)
            At(c, r).flags &= ~(kLake | kShore);
    t.RebuildWaterSurfaces();
    EXPECT_EQ(t.m_pPatches[0].m_nWaterVertexCount, 0u);
    EXPECT_EQ(t.m_pPatches[0].m_waterPieces.count, 0u);
    EXPECT_EQ(t.m_pPatches[0].m_visibleWaterPieces.count, 0u);
    uint32_t drawn = 1;
    DrawFrame(&drawn);
    EXPECT_EQ(drawn, 0u);
    LookDown(400.0f, 400.0f, 10.0f); // no visible blocks to count
    EXPECT_EQ(t.ComputeMemorySize(), dry + sizeof(Q_WaterBody));
}

} // namespace
