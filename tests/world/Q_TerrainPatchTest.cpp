#include "TerrainFixture.h"

#include <cmath>

namespace {

class Q_TerrainPatchTest : public TerrainFixture {};

TEST_F(Q_TerrainPatchTest, SmallestMapHasOneBlockAtTheFirstLeaf)
{
    Q_Terrain& t = Make(2, 2);
    const Q_TerrainPatch& p = t.m_pPatches[0];
    ASSERT_EQ(p.m_nBlockCount, 1u);
    EXPECT_EQ(p.m_pNodes[84].flags & 0x3FFu, 0u); // block 0, a leaf
    for (uint32_t node = 85; node < 340; ++node)
        EXPECT_NE(p.m_pNodes[node].flags & Q_LODNodeFlags::kEmpty, 0u) << node;
    for (uint32_t node = 0; node < 84; ++node)
        EXPECT_NE(p.m_pNodes[node].flags & Q_LODNodeFlags::kInternal, 0u) << node;
    const Q_PatchBlock& b = p.m_pBlocks[0];
    EXPECT_EQ(b.setUp, 1);
    EXPECT_EQ(b.patch, &p);
    EXPECT_EQ(b.parent, &p.m_pNodes[20]);
    for (uint32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(b.indices[i], i);
        EXPECT_EQ(b.vertices[i], &t.m_pVertices[i]);
    }
}

TEST_F(Q_TerrainPatchTest, BlocksAreNumberedInDepthFirstOrder)
{
    Q_Terrain& t = Make(32, 16);
    const Q_TerrainPatch& p = t.m_pPatches[0];
    ASSERT_EQ(p.m_nBlockCount, 128u);
    // Leaves 84..87 are node 20's: the 2 x 2 blocks at the origin.
    EXPECT_EQ(p.m_pNodes[84].flags, 0u);
    EXPECT_EQ(p.m_pNodes[85].flags & 0xFFu, 1u);
    EXPECT_EQ(p.m_pNodes[86].flags & 0xFFu, 2u);
    const Q_PatchBlock& third = p.m_pBlocks[2]; // lower x, higher y: tiles (0, 2)
    EXPECT_EQ(third.vertices[0], &t.m_pVertices[2 * 33]);
    // The leaves of roots 2 and 3 lie at y >= 32: empty.
    for (uint32_t node = 84 + 128; node < 340; ++node)
        EXPECT_NE(p.m_pNodes[node].flags & Q_LODNodeFlags::kEmpty, 0u) << node;
    for (uint32_t node = 84; node < 84 + 128; ++node)
        EXPECT_EQ(p.m_pNodes[node].flags & 0x300u, 0u) << node;
}

TEST_F(Q_TerrainPatchTest, OddExtentsNumberOnlyWholeBlocks)
{
    Q_Terrain& t = Make(5, 3);
    const Q_TerrainPatch& p = t.m_pPatches[0];
    ASSERT_EQ(p.m_nBlockCount, 2u);
    uint32_t numbered = 0;
    for (uint32_t node = 84; node < 340; ++node)
        if (!(p.m_pNodes[node].flags & Q_LODNodeFlags::kEmpty)) {
            EXPECT_LT(p.m_pNodes[node].flags & 0xFFu, 2u);
            ++numbered;
        }
    EXPECT_EQ(numbered, 2u);
}

TEST_F(Q_TerrainPatchTest, PatchVerticesCopyTheGridAndTheBorderIsBlack)
{
    Q_Terrain& t = Make(64, 34);
    const Q_TerrainPatch& p = t.m_pPatches[1 + 1 * 2]; // origin (64, 64), 32 x 2 tiles
    EXPECT_EQ(p.m_nOriginX, 64u);
    EXPECT_EQ(p.m_nOriginY, 64u);
    const Q_GroundVertex& first = p.m_pPatchVertices[0];
    EXPECT_EQ(first.x, 64.0f);
    EXPECT_EQ(first.y, 64.0f);
    EXPECT_EQ(first.specular, 0xFF000000u);
    EXPECT_EQ(first.diffuse, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(first.u1, 1.0f); // 64 / (2 x 32)
    const Q_GroundVertex& last = p.m_pPatchVertices[32 + 2 * 33];
    EXPECT_EQ(last.x, 128.0f);
    EXPECT_EQ(last.y, 68.0f);
    EXPECT_EQ(last.diffuse, 0xFF000000u); // the map's outermost vertices
}

TEST_F(Q_TerrainPatchTest, RefreshKeepsHeightsAndWidensTheRange)
{
    Q_Terrain& t = Make(4, 4);
    Q_TerrainPatch& p = t.m_pPatches[0];
    At(1, 1).height = 7.0f;
    At(3, 2).height = -2.0f;
    p.m_bDirty = 1;
    p.RefreshLOD();
    EXPECT_EQ(p.m_bDirty, 0);
    EXPECT_EQ(p.m_pPatchVertices[1 + 5].z, 7.0f);
    EXPECT_EQ(p.m_fHighestHeight, 7.0f);
    EXPECT_EQ(p.m_fLowestHeight, -2.0f);
    At(1, 1).height = 0.0f;
    p.m_bDirty = 1;
    p.RefreshLOD();
    EXPECT_EQ(p.m_fHighestHeight, 7.0f); // never narrowed
    EXPECT_GT(p.m_fRadius, 0.0f);
}

TEST_F(Q_TerrainPatchTest, PatchSphereHoldsItsGroundWithoutReachingTheOrigin)
{
    Q_Terrain& t = Make(128, 80);
    const Q_TerrainPatch& p = t.m_pPatches[3 + 2 * 4]; // 32 x 16 tiles from (192, 128)
    EXPECT_EQ(p.m_nHeight, 16u);
    for (uint32_t i = 0; i < (p.m_nWidth + 1) * (p.m_nHeight + 1); ++i) {
        const Q_GroundVertex& v = p.m_pPatchVertices[i];
        Q_Vec3 d(v.x - p.m_centre.x, v.y - p.m_centre.y, v.z - p.m_centre.z);
        EXPECT_LE(d.Length(), p.m_fRadius * 1.0001f) << i;
    }
    // Its empty lower half must not drag the sphere to the world's origin.
    EXPECT_LT(p.m_fRadius, 60.0f);
}

TEST_F(Q_TerrainPatchTest, FlatGroundHasUpwardPlanesAndNormals)
{
    Q_Terrain& t = Make(4, 4);
    for (uint32_t i = 0; i < 25; ++i)
        t.m_pVertices[i].height = 3.0f;
    RefreshPlanes();
    for (uint32_t i = 0; i < 25; ++i) {
        const Q_TerrainVertex& v = t.m_pVertices[i];
        EXPECT_EQ(v.plane1.c, 1.0f) << i;
        EXPECT_EQ(v.plane1.d, -3.0f) << i;
        EXPECT_EQ(v.plane2.c, 1.0f) << i;
        EXPECT_EQ(v.normal[2], 1.0f) << i;
        EXPECT_EQ(v.normal[0], 0.0f) << i;
    }
}

} // namespace

namespace {

class Q_TerrainNormalsTest : public TerrainFixture {};

TEST_F(Q_TerrainNormalsTest, EvenSlopeGivesEveryVertexTheSlopesNormalBordersIncluded)
{
    Make(34, 4); // two patches: normals cross the patch border too
    for (uint32_t r = 0; r <= 4; ++r)
        for (uint32_t c = 0; c <= 34; ++c)
            At(c, r).height = static_cast<float>(c); // rises 1 a tile: normal (-1, 0, 2) / sqrt 5
    RefreshPlanes();
    const float nx = -1.0f / std::sqrt(5.0f), nz = 2.0f / std::sqrt(5.0f);
    for (uint32_t r = 0; r <= 4; ++r) {
        for (uint32_t c = 0; c <= 34; ++c) {
            const Q_TerrainVertex& v = At(c, r);
            EXPECT_NEAR(v.normal[0], nx, 1e-6f) << c << ", " << r;
            EXPECT_NEAR(v.normal[1], 0.0f, 1e-6f) << c << ", " << r;
            EXPECT_NEAR(v.normal[2], nz, 1e-6f) << c << ", " << r;
            // The map's far corner takes the plane of the last column's edge,
            // which does not slope along x; its own height is all it answers.
            if (c != 34 || r != 4) {
                EXPECT_NEAR(v.plane1.a, nx, 1e-6f) << c << ", " << r;
            }
        }
    }
}

} // namespace

namespace {

// Every field of every patch of a terrain, with its pointers given as places
// (in the terrain's vertices, the patch's nodes, the patch list), and the
// per-vertex blocks and the visible-block list as patch and block numbers: equal for terrains that hold
// the same, wherever their arrays lie.
std::vector<uint8_t> PatchState(const Q_Terrain& t)
{
    std::vector<uint8_t> bytes;
    const auto add = [&](const auto& value) {
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof value);
    };
    const auto addBytes = [&](const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        if (p)
            bytes.insert(bytes.end(), p, p + size);
    };
    const uint32_t patchCount = t.m_nPatchColumns * t.m_nPatchRows;
    for (uint32_t i = 0; i < patchCount; ++i) {
        const Q_TerrainPatch& p = t.m_pPatches[i];
        add(p.m_centre), add(p.m_fRadius), add(p.m_pTerrain == &t), add(p.m_nTopNode), add(p.m_nCullOrder);
        add(p.m_pVertices == t.m_pVertices), add(p.m_nVertexColumns), add(p.m_nVertexRows);
        add(p.m_indexTemplate), add(p.m_bTemplateBuilt), add(p.m_nOriginX), add(p.m_nOriginY),
            add(p.m_nWidth);
        add(p.m_nHeight), add(p.m_bDirty), add(p.m_nBlockCount), add(p.m_nWaterVertexCount);
        add(p.m_fLowestHeight), add(p.m_fHighestHeight), add(p.m_nWaterPieceCounter);
        for (uint32_t n = 0; n < Q_PatchTree::kNodeCount; ++n) {
            add(p.m_pNodes[n].flags), add(p.m_pNodeCentres[n]), add(p.m_pNodeRadii[n]);
            add(p.m_pNodes[n].waterPiece ? int64_t(p.m_pNodes[n].waterPiece->index) : -1);
        }
        for (uint32_t b = 0; b < p.m_nBlockCount; ++b) {
            const Q_PatchBlock& block = p.m_pBlocks[b];
            for (const Q_TerrainVertex* v : block.vertices)
                add(v - t.m_pVertices);
            add(block.indices), add(block.texture), add(block.patch == &p), add(block.parent - p.m_pNodes);
            add(block.setUp), add(block.visibleNode != nullptr), add(block.visibleTexture);
        }
        addBytes(p.m_pPatchVertices, sizeof(Q_GroundVertex) * (p.m_nWidth + 1) * (p.m_nHeight + 1));
        for (const auto* node = p.m_waterPieces.head; node; node = node->next)
            add(node->item);
        addBytes(p.m_pWaterVertices, sizeof(Q_WaterVertex) * p.m_nWaterVertexCount);
        addBytes(p.m_pWaterPieceCentres, sizeof(Q_Vec3) * p.m_nWaterPieceCounter);
        addBytes(p.m_pWaterPieceRadii, sizeof(float) * p.m_nWaterPieceCounter);
        for (const auto* node = p.m_visibleWaterPieces.head; node; node = node->next)
            add(node->item->index);
        add(p.m_hLakeBedVB != nullptr), add(p.m_hWaterVB != nullptr), add(p.m_nWaterBufferCapacity);
        add(p.m_bGroundBufferStale), add(p.m_bWaterBufferStale), add(p.m_nWaterMapping);
        add(p.m_pLastWaterPiece ? int64_t(p.m_pLastWaterPiece->index) : -1), add(p.m_culledBlocks.size());
        add(p.m_nLakeBedDrawRun), add(p.m_nLakeBedDrawEntry);
    }
    for (uint32_t i = 0; i < t.m_nVertexColumns * t.m_nVertexRows; ++i) {
        const Q_PatchBlock* block = t.m_ppVertexBlocks[i];
        add(block ? block->patch - t.m_pPatches : -1);
        add(block ? block - block->patch->m_pBlocks : -1);
    }
    for (const auto* node = t.m_visibleBlocks.head; node; node = node->next) {
        add(node->item->patch - t.m_pPatches);
        add(node->item - node->item->patch->m_pBlocks);
    }
    return bytes;
}

// Heights, colours and a lake round (cx, cy); every vertex's flags set, so
// that no random translucency differs.
void Shape(Q_Terrain& t, uint32_t cx, uint32_t cy, float level)
{
    using namespace Q_TerrainVertexFlags;
    t.m_waterBodies.Clear();
    t.m_waterBodies.AddTail(Q_WaterBody{3, level});
    for (uint32_t r = 0; r < t.m_nVertexRows; ++r)
        for (uint32_t c = 0; c < t.m_nVertexColumns; ++c) {
            Q_TerrainVertex& v = t.m_pVertices[c + r * t.m_nVertexColumns];
            const uint32_t dx = c > cx ? c - cx : cx - c, dy = r > cy ? r - cy : cy - r;
            v.height = 0.5f * static_cast<float>((c * 7 + r * 3 + cx) % 13);
            v.color = 0xFF000000u | (c * 9 + cy) << 16 | (r * 5) << 8 | (c ^ r);
            v.flags = kDefault;
            v.waterBody = 0;
            if (dx <= 5 && dy <= 5) {
                v.flags |= dx == 5 || dy == 5 ? kShore : kLake;
                v.waterBody = 3;
            }
        }
    t.RefreshAllPatches(1, 1);
}

class Q_TerrainPatchRecycleTest : public TerrainFixture {};

TEST_F(Q_TerrainPatchRecycleTest, ATerrainMadeOverAClearedOneOfItsSizeHasThePatchesOfAFreshOne)
{
    // Odd and narrow last patches; the cleared terrain had its lake, its
    // visible lists and its drawn buffers elsewhere.
    constexpr uint32_t w = 70, h = 36;
    auto cleared = std::make_unique<Q_Terrain>();
    ASSERT_EQ(cleared->Create(w, h, nullptr), 1);
    Shape(*cleared, 12, 30, 2.0f);
    cleared->Draw();
    cleared->DrawWater();
    // Nothing of this size is kept while the fresh one is made.
    {
        Q_Terrain small;
        ASSERT_EQ(small.Create(4, 2, nullptr), 1);
    }
    Q_Terrain fresh;
    ASSERT_EQ(fresh.Create(w, h, nullptr), 1);
    auto other = std::make_unique<Q_Terrain>();
    ASSERT_EQ(other->Create(w, h, nullptr), 1);
    Shape(*other, 60, 4, 1.0f);
    // Made over the cleared one: its patches and its vertex arrays.
    cleared.reset();
    Q_Terrain over;
    ASSERT_EQ(over.Create(w, h, nullptr), 1);
    // Made over the patches of a cleared one whose vertex arrays another
    // terrain (of as many vertices) took meanwhile.
    other.reset();
    Q_Terrain taker;
    ASSERT_EQ(taker.Create(h, w, nullptr), 1);
    Q_Terrain overElsewhere;
    ASSERT_EQ(overElsewhere.Create(w, h, nullptr), 1);

    const auto flagsOnly = [](Q_Terrain& t) {
        for (uint32_t i = 0; i < t.m_nVertexColumns * t.m_nVertexRows; ++i)
            t.m_pVertices[i].flags = Q_TerrainVertexFlags::kDefault;
    };
    for (Q_Terrain* t : {&fresh, &over, &overElsewhere}) {
        flagsOnly(*t);
        t->RefreshAllPatches(1, 1);
    }
    const std::vector<uint8_t> asMade = PatchState(fresh);
    EXPECT_TRUE(PatchState(over) == asMade);
    EXPECT_TRUE(PatchState(overElsewhere) == asMade);
    for (Q_Terrain* t : {&fresh, &over, &overElsewhere})
        Shape(*t, 40, 8, 1.5f);
    uint32_t waterVertices = 0;
    for (uint32_t i = 0; i < fresh.m_nPatchColumns * fresh.m_nPatchRows; ++i)
        waterVertices += fresh.m_pPatches[i].m_nWaterVertexCount;
    EXPECT_GT(waterVertices, 0u);
    const std::vector<uint8_t> shaped = PatchState(fresh);
    EXPECT_TRUE(PatchState(over) == shaped);
    EXPECT_TRUE(PatchState(overElsewhere) == shaped);
}

} // namespace
