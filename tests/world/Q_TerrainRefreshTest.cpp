#include "TerrainContents.h"
#include "TerrainFixture.h"

#include "Q_Geometry.h"
#include "Q_TerrainLitColor.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <cstring>
#include <thread>
#include <vector>

namespace {

class Q_TerrainRefreshTest : public TerrainFixture, protected TerrainContents {
protected:
    // Two maps of the same contents, down to the random translucency, to be
    // brought to the same bytes by two ways.
    static void CreateTwins(Q_Terrain& a, Q_Terrain& b, uint32_t w, uint32_t h)
    {
        ASSERT_EQ(a.Create(w, h, nullptr), 1);
        ASSERT_EQ(b.Create(w, h, nullptr), 1);
        Fill(a);
        Fill(b);
        for (uint32_t i = 0; i < a.m_nVertexColumns * a.m_nVertexRows; ++i)
            b.m_pVertices[i].flags = a.m_pVertices[i].flags;
    }
};

TEST_F(Q_TerrainRefreshTest, TheWholeMapRefreshGivesTheBytesOfRefreshingPatchByPatch)
{
    struct Case {
        uint32_t w, h;
    };
    // The largest map (its passes split over threads), patches of odd and
    // uneven extents, and the smallest map.
    for (const Case size : {Case{256, 256}, Case{100, 48}, Case{33, 65}, Case{95, 31}, Case{2, 2}}) {
        SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
        Q_Terrain whole, byPatch;
        ASSERT_NO_FATAL_FAILURE(CreateTwins(whole, byPatch, size.w, size.h));
        whole.RefreshAllPatches(1, 1);
        Q_List<Q_TerrainPatch*> all;
        for (uint32_t p = 0; p < byPatch.m_nPatchColumns * byPatch.m_nPatchRows; ++p)
            all.AddTail(&byPatch.m_pPatches[p]);
        byPatch.RefreshPatches(all, 1, 1);
        ExpectSameVertices(whole, byPatch);
        ExpectSamePatches(whole, byPatch);
        uint32_t water = 0;
        for (uint32_t p = 0; p < whole.m_nPatchColumns * whole.m_nPatchRows; ++p)
            water += whole.m_pPatches[p].m_nWaterVertexCount;
        EXPECT_GT(water, 0u) << "the lake has a surface";
        EXPECT_EQ(whole.m_bBusy, 0);
    }
}

// The planes and normals as the terrain's rules state them, with the vector
// maths and one vertex at a time: each triangle's unit normal through its
// corner, the mean of the triangles touching a vertex, and the border planes
// continuing the inner neighbour's slope.
TEST_F(Q_TerrainRefreshTest, TheWholeMapRefreshGivesEachVertexTheTrianglesOfItsHeights)
{
    struct Case {
        uint32_t w, h;
        bool stepped;
    };
    // Patch rows split over threads, a last patch row one tile high, a
    // single patch row, and the smallest map; beside the hills, steps
    // between heights whose slopes overflow (a triangle normal of length 0,
    // a vertex without a direction), tiny heights and zeros of both signs.
    const float steps[] = {0.0f, -0.0f, 1e20f, -1e20f, 1e-30f, -3e-41f, 3.5f, -7.25f};
    for (const Case size : {Case{256, 256, false}, Case{33, 65, false}, Case{95, 31, false},
                            Case{2, 2, false}, Case{256, 256, true}, Case{33, 65, true}, Case{2, 2, true}}) {
        const bool stepped = size.stepped;
        SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h) +
                     (stepped ? ", steps" : ", hills"));
        Q_Terrain t;
        ASSERT_EQ(t.Create(size.w, size.h, nullptr), 1);
        Fill(t);
        if (stepped) {
            uint32_t seed = 77;
            for (uint32_t i = 0; i < t.m_nVertexColumns * t.m_nVertexRows; ++i) {
                seed = seed * 1103515245u + 12345u;
                // Runs of a few equal heights, so flat tiles sit beside cliffs.
                if ((seed >> 16) % 3 != 0 || i == 0)
                    t.m_pVertices[i].height = steps[(seed >> 20) % std::size(steps)];
                else
                    t.m_pVertices[i].height = t.m_pVertices[i - 1].height;
            }
        }
        t.RefreshAllPatches(1, 0);

        const uint32_t columns = t.m_nVertexColumns, rows = t.m_nVertexRows;
        const auto height = [&](uint32_t c, uint32_t r) { return t.m_pVertices[c + r * columns].height; };
        std::vector<Q_Plane> first(columns * rows), second(columns * rows);
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < columns; ++c) {
                const bool lastColumn = c + 1 == columns, lastRow = r + 1 == rows;
                const float h00 = height(c, r);
                const float h10 = lastColumn ? h00 : height(c + 1, r);
                const float h01 = lastRow ? h00 : height(c, r + 1);
                const float h11 = lastRow ? h00 : lastColumn ? h01 : height(c + 1, r + 1);
                const float x = float(2 * c), y = float(2 * r);
                Q_Vec3 n;
                n.Cross(Q_Vec3(2.0f, 0.0f, h10 - h00), Q_Vec3(0.0f, 2.0f, h01 - h00));
                n.Normalize();
                first[c + r * columns].SetFromNormalPoint(n, Q_Vec3(x, y, h00));
                n.Cross(Q_Vec3(0.0f, 2.0f, h11 - h10), Q_Vec3(-2.0f, 2.0f, h01 - h10));
                n.Normalize();
                second[c + r * columns].SetFromNormalPoint(n, Q_Vec3(x + 2.0f, y + 2.0f, h11));
            }
        uint32_t differing = 0;
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < columns; ++c) {
                const uint32_t k = c + r * columns;
                const bool lastColumn = c + 1 == columns, lastRow = r + 1 == rows;
                Q_Vec3 sum(0.0f, 0.0f, 0.0f);
                float count = 0.0f;
                const auto add = [&](const Q_Plane& p) {
                    sum.Set(sum.x + p.a, sum.y + p.b, sum.z + p.c);
                    count += 1.0f;
                };
                if (!lastColumn && !lastRow)
                    add(first[k]);
                if (c > 0 && !lastRow) {
                    add(first[k - 1]);
                    add(second[k - 1]);
                }
                if (c > 0 && r > 0)
                    add(second[k - 1 - columns]);
                if (r > 0 && !lastColumn) {
                    add(first[k - columns]);
                    add(second[k - columns]);
                }
                Q_Vec3 normal = sum / count;
                normal.Normalize();
                Q_Plane expected1 = first[k];
                const Q_Vec3 at(float(2 * c), float(2 * r), height(c, r));
                if (lastColumn)
                    expected1.SetFromNormalPoint(Q_Vec3(second[k - 1].a, second[k - 1].b, second[k - 1].c),
                                                 at);
                if (lastRow)
                    expected1.SetFromNormalPoint(
                        Q_Vec3(second[k - columns].a, second[k - columns].b, second[k - columns].c), at);
                const Q_TerrainVertex& v = t.m_pVertices[k];
                const bool same = SameBits(&v.plane1, &expected1, sizeof expected1) &&
                                  SameBits(&v.plane2, &second[k], sizeof second[k]) &&
                                  SameBits(&v.normal[0], &normal.x, 4) &&
                                  SameBits(&v.normal[1], &normal.y, 4) &&
                                  SameBits(&v.normal[2], &normal.z, 4);
                if (!same && differing++ < 5)
                    ADD_FAILURE() << "vertex " << c << ", " << r;
            }
        EXPECT_EQ(differing, 0u);
    }
}

TEST(Q_TerrainLitColor, RoundsEveryChannelAsTheNearestIntegerTiesToEven)
{
    // Light colours whose products land on halves and near them.
    struct Case {
        const char* name;
        float l0, l1;
    };
    const Case cases[] = {{"defaults", 0.75f, 0.25f},
                          {"halves", 0.5f, 0.0f},
                          {"odd", 0.3f, 0.6f},
                          {"bright", 1.0f, 1.0f},
                          {"dark", 0.0f, 0.0f}};
    for (const Case& c : cases) {
        Q_Terrain terrain;
        terrain.m_lights[0].color = Q_Color(c.l0, c.l0, c.l0);
        terrain.m_lights[1].color = Q_Color(c.l1, c.l1, c.l1);
        Q_TerrainLitColor lit(terrain);
        for (uint32_t colour = 0; colour < 256; ++colour)
            for (uint32_t shade : {0u, 1u, 127u, 128u, 254u, 255u}) {
                const float x = float(colour) / 255.0f, f = float(shade) / 255.0f,
                            s1 = float(255 - shade) / 255.0f;
                float value = x * f * 1.0f * c.l0 + x * s1 * c.l1;
                value = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
                const uint32_t channel = uint32_t(std::nearbyint(value * 255.0f));
                const uint32_t expected = 0xFF000000u | channel << 16 | channel << 8 | channel;
                ASSERT_EQ(lit.Compute(colour * 0x010101u, shade, 255, 255 - shade), expected)
                    << c.name << " colour " << colour << " shade " << shade;
            }
    }
}

TEST(Q_TerrainLitColor, LightColoursThatAreNotNumbersGiveDarkChannelsAndInfiniteOnesFullOnes)
{
    // Such colours are refused where files are read; should one still reach
    // the terrain, every channel stays a byte (a conversion of NaN to an
    // integer would be undefined).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Q_Terrain terrain;
    terrain.m_lights[0].color = Q_Color(nan, inf, 0.5f);
    terrain.m_lights[1].color = Q_Color(0.0f, 0.0f, 0.0f);
    Q_TerrainLitColor lit(terrain);
    EXPECT_EQ(lit.Compute(0xFFFFFFu, 255, 255, 0), 0xFF00FF80u);
    // A black vertex under an infinite light: 0 times infinity is NaN.
    EXPECT_EQ(lit.Compute(0x000000u, 255, 255, 0), 0xFF000000u);
}

// Each block's sphere as Q_GetBoundingRadius gives it from the block's nine
// drawn vertices: centred on the middle one, reaching the farthest; and the
// block's texture is its first terrain vertex's.
TEST_F(Q_TerrainRefreshTest, EachBlocksSphereHoldsItsNineVerticesFromTheMiddleOne)
{
    enum class Ground { Hills, Steps, Flat };
    struct Case {
        uint32_t w, h;
        Ground ground;
    };
    // Whole patches over threads, patches of uneven extents (an odd last
    // column and row are not drawn; rows of blocks that are no whole fours),
    // and the smallest map; beside the hills, steps between extreme heights
    // (squares that overflow, tiny heights, zeros of both signs) and flat
    // ground.
    const float steps[] = {0.0f, -0.0f, 1e20f, -1e20f, 1e-30f, -3e-41f, 3.5f, -7.25f};
    for (const Case size :
         {Case{256, 256, Ground::Hills}, Case{95, 31, Ground::Hills}, Case{2, 2, Ground::Hills},
          Case{100, 46, Ground::Steps}, Case{14, 10, Ground::Steps}, Case{40, 22, Ground::Flat}}) {
        SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h) + ", ground " +
                     std::to_string(int(size.ground)));
        Q_Terrain t;
        ASSERT_EQ(t.Create(size.w, size.h, nullptr), 1);
        Fill(t);
        const uint32_t columns = t.m_nVertexColumns;
        uint32_t seed = 5;
        for (uint32_t i = 0; i < columns * t.m_nVertexRows && size.ground != Ground::Hills; ++i) {
            seed = seed * 1103515245u + 12345u;
            float& height = t.m_pVertices[i].height;
            if (size.ground == Ground::Flat)
                height = -1.5f;
            else if ((seed >> 16) % 3 != 0 || i == 0)
                height = steps[(seed >> 20) % std::size(steps)];
            else
                height = t.m_pVertices[i - 1].height;
        }
        for (uint32_t r = 0; r < t.m_nVertexRows; r += 2)
            for (uint32_t c = 0; c < columns; c += 2)
                t.m_pVertices[c + r * columns].texture =
                    reinterpret_cast<Q_TextureHandle>(uintptr_t(0x100 + c + r));
        t.RefreshAllPatches(1, 1);
        uint32_t differing = 0;
        for (uint32_t p = 0; p < t.m_nPatchColumns * t.m_nPatchRows; ++p) {
            const Q_TerrainPatch& patch = t.m_pPatches[p];
            for (uint32_t node = Q_PatchTree::kFirstLeaf; node < Q_PatchTree::kNodeCount; ++node) {
                const uint32_t flags = patch.m_pNodes[node].flags;
                if (flags & Q_LODNodeFlags::kEmpty)
                    continue;
                const Q_PatchBlock& block = patch.m_pBlocks[flags & Q_LODNodeFlags::kBlockMask];
                Q_Vec3 points[9];
                for (uint32_t i = 0; i < 9; ++i) {
                    const Q_GroundVertex& v = patch.m_pPatchVertices[block.indices[i]];
                    points[i].Set(v.x, v.y, v.z);
                    EXPECT_EQ(v.z, block.vertices[i]->height);
                }
                const float radius = Q_GetBoundingRadius(points, 9, points[4]);
                const Q_Vec3& centre = patch.m_pNodeCentres[node];
                const bool same =
                    SameBits(&centre.x, &points[4].x, 4) && SameBits(&centre.y, &points[4].y, 4) &&
                    SameBits(&centre.z, &points[4].z, 4) && SameBits(&patch.m_pNodeRadii[node], &radius, 4) &&
                    block.texture == block.vertices[0]->texture;
                if (!same && differing++ < 5)
                    ADD_FAILURE() << "patch " << p << ", node " << node;
            }
        }
        EXPECT_EQ(differing, 0u);
        for (uint32_t i = 0; i < columns * t.m_nVertexRows; ++i)
            t.m_pVertices[i].texture = nullptr;
        for (uint32_t p = 0; p < t.m_nPatchColumns * t.m_nPatchRows; ++p)
            t.m_pPatches[p].ClearBlockTextures();
    }
}

TEST_F(Q_TerrainRefreshTest, RebuildingAfterAHeightChangeUpdatesThePlanes)
{
    Q_Terrain& t = Make(64, 8); // two patches side by side
    t.RefreshAllPatches(1, 1);
    EXPECT_FLOAT_EQ(t.GetGroundHeight(5.0f, 5.0f), 0.0f);

    At(2, 2).height = 4.0f; // the vertex at (4, 4), in the first patch
    Q_List<Q_TerrainPatch*> touched;
    touched.AddTail(&t.m_pPatches[0]);
    // Without rebuild the planes stay as they were; the drawn copy follows.
    t.RefreshPatches(touched, 0, 0);
    EXPECT_FLOAT_EQ(t.GetGroundHeight(4.0f, 4.0f), 0.0f);
    EXPECT_FLOAT_EQ(t.m_pPatches[0].m_pPatchVertices[2 + 2 * 33].z, 4.0f);

    t.RefreshPatches(touched, 1, 0);
    EXPECT_FLOAT_EQ(t.GetGroundHeight(4.0f, 4.0f), 4.0f);
    EXPECT_FLOAT_EQ(t.GetGroundHeight(3.0f, 4.0f), 2.0f); // halfway down the slope
    EXPECT_LT(At(1, 2).normal[0], 0.0f);                  // the slope's foot leans away from the peak
    EXPECT_EQ(t.m_bBusy, 0);
    EXPECT_FLOAT_EQ(t.m_fHighestHeight, 4.0f);

    // Lowering the ground keeps the highest height: the range only widens.
    At(2, 2).height = -1.0f;
    t.RefreshPatches(touched, 1, 0);
    EXPECT_FLOAT_EQ(t.GetGroundHeight(4.0f, 4.0f), -1.0f);
    EXPECT_FLOAT_EQ(t.m_fHighestHeight, 4.0f);
    EXPECT_FLOAT_EQ(t.m_fLowestHeight, -1.0f);
}

TEST_F(Q_TerrainRefreshTest, OnlyTheListedPatchesAreRefreshed)
{
    Q_Terrain& t = Make(64, 8);
    t.RefreshAllPatches(1, 1);
    At(40, 2).height = 3.0f; // in the second patch
    Q_List<Q_TerrainPatch*> touched;
    touched.AddTail(&t.m_pPatches[0]);
    t.RefreshPatches(touched, 1, 0);
    EXPECT_FLOAT_EQ(t.GetGroundHeight(80.0f, 4.0f), 0.0f);
    EXPECT_FLOAT_EQ(t.m_pPatches[1].m_pPatchVertices[8 + 2 * 33].z, 0.0f);
    t.RefreshAllPatches(1, 0);
    EXPECT_NEAR(t.GetGroundHeight(80.0f, 4.0f), 3.0f, 1e-4f);
}

TEST_F(Q_TerrainRefreshTest, RelightingRecoloursTheDrawnVerticesOnlyWhenAsked)
{
    Q_Terrain& t = Make(8, 8);
    t.RefreshAllPatches(1, 1);
    Q_GroundVertex& drawn = t.m_pPatches[0].m_pPatchVertices[3 + 3 * 9];
    EXPECT_EQ(drawn.diffuse, 0xFFFFFFFFu);
    At(3, 3).shade[0] = 0; // only light 1 (grey 0.25) reaches it
    t.RefreshAllPatches(0, 0);
    EXPECT_EQ(drawn.diffuse, 0xFFFFFFFFu);
    t.RefreshAllPatches(0, 1);
    EXPECT_EQ(drawn.diffuse, 0xFF404040u);
    EXPECT_EQ(t.GetLitVertexColor(3 + 3 * 9), 0xFF404040u);
    // The border stays black whatever the colours.
    EXPECT_EQ(t.m_pPatches[0].m_pPatchVertices[0].diffuse, 0xFF000000u);
}

TEST_F(Q_TerrainRefreshTest, RelightingThePatchesAloneGivesTheBytesOfARelightingRefresh)
{
    // Shades and colours changed over the whole map (the map's black edges
    // among them), on maps whose patches have odd and uneven extents; one
    // patch with its refresh still to come after a height change, which only
    // a refresh mends.
    struct Case {
        uint32_t w, h;
        bool pending;
    };
    for (const Case size : {Case{100, 48, false}, Case{33, 65, true}, Case{95, 31, true}, Case{2, 2, false}}) {
        SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
        Q_Terrain relit, refreshed;
        ASSERT_NO_FATAL_FAILURE(CreateTwins(relit, refreshed, size.w, size.h));
        Q_List<Q_TerrainPatch*> relitPatches, refreshedPatches;
        for (Q_Terrain* t : {&relit, &refreshed}) {
            t->RefreshAllPatches(1, 1);
            const uint32_t columns = t->m_nVertexColumns;
            for (uint32_t r = 0; r < t->m_nVertexRows; ++r)
                for (uint32_t c = 0; c < columns; ++c) {
                    Q_TerrainVertex& v = t->m_pVertices[c + r * columns];
                    if ((c + 2 * r) % 3 == 0)
                        v.SetShades(uint16_t((c * 29 + r * 53) & 0xFFFF));
                    if ((c * r) % 7 == 1)
                        v.color = (c * 0x010305u + r * 0x070100u) & 0xFFFFFFu;
                }
            if (size.pending) {
                t->m_pVertices[1 + columns].height += 2.5f;
                t->m_pPatches[0].m_bDirty = 1;
            }
            Q_List<Q_TerrainPatch*>& patches = t == &relit ? relitPatches : refreshedPatches;
            for (uint32_t p = 0; p < t->m_nPatchColumns * t->m_nPatchRows; ++p)
                patches.AddTail(&t->m_pPatches[p]);
        }
        relit.RelightPatches(relitPatches);
        refreshed.RefreshPatches(refreshedPatches, 0, 1);
        ExpectSameVertices(relit, refreshed);
        ExpectSamePatches(relit, refreshed);
        EXPECT_EQ(relit.m_pPatches[0].m_bDirty, 0);
    }
}

TEST_F(Q_TerrainRefreshTest, RelightingRunsOfARowGivesTheBytesOfRelightingTheWholePatches)
{
    // Runs of vertices along rows given other shades and colours: each run
    // relit in every patch (those that do not draw it leave it be) gives
    // what relighting the whole patches gives, on maps whose patches have
    // odd and uneven extents, the map's black edges and the patches' shared
    // edges among the runs' ends.
    struct Run {
        uint32_t row, from, to;
    };
    struct Case {
        uint32_t w, h;
        std::vector<Run> runs;
    };
    const Case cases[] = {
        {100,
         48,
         {{0, 0, 100}, {1, 0, 100}, {5, 30, 70}, {32, 31, 33}, {32, 64, 64}, {33, 0, 0}, {48, 10, 90}}},
        {33, 65, {{7, 0, 33}, {31, 32, 33}, {32, 0, 32}, {64, 3, 9}, {63, 33, 33}}},
        {95, 31, {{2, 93, 95}, {30, 0, 95}, {29, 1, 94}, {16, 32, 32}}},
        {2, 2, {{1, 0, 2}}},
    };
    for (const Case& size : cases) {
        SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
        Q_Terrain run, relit;
        ASSERT_NO_FATAL_FAILURE(CreateTwins(run, relit, size.w, size.h));
        for (Q_Terrain* t : {&run, &relit}) {
            t->RefreshAllPatches(1, 1);
            const uint32_t columns = t->m_nVertexColumns;
            for (const Run& r : size.runs)
                for (uint32_t c = r.from; c <= r.to; ++c) {
                    Q_TerrainVertex& v = t->m_pVertices[c + r.row * columns];
                    v.SetShades(uint16_t((c * 29 + r.row * 53) & 0xFFFF));
                    v.flags = (v.flags & ~Q_TerrainVertexFlags::kLightFactorMask) |
                              (((c * 7 + r.row) & 0xFF) << Q_TerrainVertexFlags::kLightFactorShift);
                    if (c % 3 == 0)
                        v.color = (c * 0x010305u + r.row * 0x070100u) & 0xFFFFFFu;
                }
        }
        const uint32_t patches = run.m_nPatchColumns * run.m_nPatchRows;
        for (uint32_t p = 0; p < patches; ++p)
            run.m_pPatches[p].m_bGroundBufferStale = 0;
        Q_TerrainLitColor lit(run);
        // (A patch one tile wide or high draws nothing: only a refresh
        // looks at it.)
        for (const Run& r : size.runs)
            for (uint32_t p = 0; p < patches; ++p)
                EXPECT_EQ(run.m_pPatches[p].RelightVertexCopyRun(r.row, r.from, r.to, lit),
                          run.m_pPatches[p].m_nBlockCount > 0)
                    << p;
        Q_List<Q_TerrainPatch*> all;
        for (uint32_t p = 0; p < patches; ++p)
            all.AddTail(&relit.m_pPatches[p]);
        std::vector<std::vector<Q_GroundVertex>> before(patches);
        for (uint32_t p = 0; p < patches; ++p) {
            const Q_TerrainPatch& patch = relit.m_pPatches[p];
            before[p].assign(patch.m_pPatchVertices,
                             patch.m_pPatchVertices + (patch.m_nWidth + 1) * (patch.m_nHeight + 1));
        }
        relit.RelightPatches(all);
        ExpectSamePatches(run, relit);
        // A patch whose drawn colours changed has its buffer filled again.
        for (uint32_t p = 0; p < patches; ++p) {
            const Q_TerrainPatch& patch = relit.m_pPatches[p];
            const bool changed = !SameBits(before[p].data(), patch.m_pPatchVertices,
                                           sizeof(Q_GroundVertex) * before[p].size());
            EXPECT_EQ(run.m_pPatches[p].m_bGroundBufferStale, changed ? 1 : 0) << p;
        }
    }
    // A patch with its refresh to come is left to the refresh.
    Q_Terrain& t = Make(8, 8);
    t.RefreshAllPatches(1, 1);
    At(3, 3).shade[0] = 0;
    t.m_pPatches[0].m_bDirty = 1;
    Q_TerrainLitColor lit(t);
    EXPECT_FALSE(t.m_pPatches[0].RelightVertexCopyRun(3, 0, 8, lit));
    EXPECT_EQ(t.m_pPatches[0].m_pPatchVertices[3 + 3 * 9].diffuse, 0xFFFFFFFFu);
}

TEST_F(Q_TerrainRefreshTest, MemorySizeCountsTheMapsArrays)
{
    Q_Terrain small;
    EXPECT_EQ(small.m_nMemorySize, sizeof(Q_Terrain));
    Q_Terrain& t = Make(64, 64);
    const uint32_t size = t.ComputeMemorySize();
    EXPECT_EQ(t.m_nMemorySize, size);
    // At least the vertices, their tile codes and four patches' vertex copies.
    EXPECT_GT(size, sizeof(Q_Terrain) + 65u * 65u * (sizeof(Q_TerrainVertex) + 1) + 4u * 33u * 33u * 36u);
    t.RefreshAllPatches(1, 1);
    EXPECT_EQ(t.ComputeMemorySize(), size + t.m_visibleBlocks.count * sizeof(void*));
}

} // namespace

// A refresh whose rows come while it runs: with every row it gives what the
// plain refresh gives, and what goes alongside runs once on the calling
// thread; when the rows stop, the grid cannot be made, or the producer, a
// decoder or the work alongside throws, it fails or throws without waiting
// forever, and the terrain refreshes whole again afterwards.
TEST_F(Q_TerrainRefreshTest, ARefreshAsRowsArriveGivesThePlainRefreshOrFailsWithoutWaitingForever)
{
    Q_Terrain plain;
    ASSERT_EQ(plain.Create(100, 70, nullptr), 1);
    Fill(plain);
    Q_Terrain t;
    ASSERT_EQ(t.Create(100, 70, nullptr), 1);
    Fill(t);
    const uint32_t columns = t.m_nVertexColumns, rows = t.m_nVertexRows;
    std::vector<float> source(size_t{columns} * rows);
    for (uint32_t i = 0; i < columns * rows; ++i) {
        plain.m_pVertices[i].flags = t.m_pVertices[i].flags; // the same random translucency
        source[i] = t.m_pVertices[i].height;
        t.m_pVertices[i].height = -100.0f;
    }
    plain.RefreshAllPatches(1, 1);

    enum class Outcome { kRefreshed, kFailed, kThrown };
    struct Case {
        const char* what;
        bool gridMade;
        uint32_t rowsThatCome;    // then the producer stops (fails) unless all came
        bool producerThrows;      // instead of stopping
        uint32_t decoderThrowsAt; // a row whose decoding throws; rows: none
        bool alongsideThrows;
        Outcome outcome;
    };
    const Case cases[] = {
        {"every row comes", true, rows, false, rows, false, Outcome::kRefreshed},
        {"the rows stop part way", true, 30, false, rows, false, Outcome::kFailed},
        {"no row comes", true, 0, false, rows, false, Outcome::kFailed},
        {"the grid cannot be made", false, rows, false, rows, false, Outcome::kFailed},
        {"the producer throws part way", true, 30, true, rows, false, Outcome::kThrown},
        {"a decoder throws", true, rows, false, 40, false, Outcome::kThrown},
        {"the work alongside throws", true, rows, false, rows, true, Outcome::kThrown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto produce = [&](const std::function<bool(uint32_t)>& arrived) {
            for (uint32_t r = 3; r < c.rowsThatCome + 3; r += 3)
                if (!arrived(std::min(r, c.rowsThatCome)))
                    return false;
            if (c.producerThrows)
                throw std::runtime_error("out of memory");
            return c.rowsThatCome == rows;
        };
        const auto decode = [&](uint32_t begin, uint32_t end) {
            if (begin <= c.decoderThrowsAt && c.decoderThrowsAt < end)
                throw std::runtime_error("out of memory");
            for (uint32_t i = begin * columns; i < end * columns; ++i)
                t.m_pVertices[i].height = source[i];
        };
        const std::thread::id caller = std::this_thread::get_id();
        uint32_t alongsideRuns = 0;
        const auto alongside = [&] {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            ++alongsideRuns;
            if (c.alongsideThrows)
                throw std::runtime_error("out of memory");
        };
        Outcome outcome = Outcome::kThrown;
        try {
            outcome = t.RefreshAllPatchesAsRowsArrive(
                          1, [&] { return c.gridMade; }, produce, decode, alongside)
                          ? Outcome::kRefreshed
                          : Outcome::kFailed;
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(outcome, c.outcome);
        // Not at all without a grid; with rows that stop, once or not at all
        // (the grid is not made once the producer has failed).
        EXPECT_LE(alongsideRuns, c.gridMade ? 1u : 0u);
        if (outcome == Outcome::kRefreshed || c.alongsideThrows) {
            EXPECT_EQ(alongsideRuns, 1u);
        }
        if (outcome == Outcome::kRefreshed) {
            EXPECT_EQ(t.m_bBusy, 0);
            ExpectSameVertices(plain, t);
            ExpectSamePatches(plain, t);
        }
        for (uint32_t i = 0; i < columns * rows; ++i)
            t.m_pVertices[i].height = source[i];
        t.RefreshAllPatches(1, 1);
        ExpectSameVertices(plain, t);
        ExpectSamePatches(plain, t);
        for (uint32_t i = 0; i < columns * rows; ++i)
            t.m_pVertices[i].height = -100.0f;
    }
}
