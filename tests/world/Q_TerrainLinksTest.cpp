/*
 * Checks which patches each terrain vertex is linked to, where blocks start, and how random water
 * translucency is drawn. The link tests build a map, then compare a vertex's entry with the
 * patches that share it and with the copies those patches hold. The translucency tests read the
 * field back from the vertex flags, after a reset, after a second creation and after out-of-range
 * limits.
 */
#include "TerrainFixture.h"

#include <vector>

namespace {

using namespace Q_TerrainVertexFlags;

class Q_TerrainLinksTest : public TerrainFixture {
  protected:
    const Q_VertexPatchLinks& Links(uint32_t column, uint32_t row)
    {
        // Entries run row by row over the whole map, so on a 64-tile-wide map (32, 10) is entry 32
        // + 10 * 65 = 682.
        return terrain->GetVertexPatchLinks()[column + row * terrain->m_nVertexColumns];
    }
};

TEST_F(Q_TerrainLinksTest, OnePatchMapLinksEveryVertexOnce)
{
    Make(32, 32);
    // 32 tiles need 33 vertices a side. With a single patch, the map's index i is also the index
    // of the patch's copy.
    for (uint32_t i = 0; i < 33 * 33; ++i) {
        const Q_VertexPatchLinks& links = terrain->GetVertexPatchLinks()[i];
        EXPECT_EQ(links.vertex, &terrain->m_pVertices[i]);
        ASSERT_EQ(links.count, 1u) << i;
        EXPECT_EQ(links.patches[0], &terrain->m_pPatches[0]);
        EXPECT_EQ(links.copies[0], &terrain->m_pPatches[0].m_pPatchVertices[i]);
    }
}

TEST_F(Q_TerrainLinksTest, VerticesOnPatchBordersLinkEverySharingPatch)
{
    Make(64, 64);
    const Q_VertexPatchLinks& corner = Links(32, 32);
    ASSERT_EQ(corner.count, 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(corner.patches[i], &terrain->m_pPatches[i]); // patch order, row by row
        EXPECT_EQ(corner.copies[i]->x, 64.0f);
        EXPECT_EQ(corner.copies[i]->y, 64.0f);
    }
    const Q_VertexPatchLinks& edge = Links(32, 10);
    ASSERT_EQ(edge.count, 2u);
    EXPECT_EQ(edge.patches[0], &terrain->m_pPatches[0]);
    EXPECT_EQ(edge.patches[1], &terrain->m_pPatches[1]);
    EXPECT_EQ(edge.copies[1]->x, 64.0f);
    EXPECT_EQ(edge.copies[1]->y, 20.0f);
    // Map column 32 is column 0 of patch 1, whose rows hold 33 vertices, hence 0 + 10 * 33.
    EXPECT_EQ(edge.copies[1], &terrain->m_pPatches[1].m_pPatchVertices[10 * 33]);
    EXPECT_EQ(Links(10, 10).count, 1u);
    EXPECT_EQ(Links(64, 64).count, 1u);
    EXPECT_EQ(Links(64, 64).patches[0], &terrain->m_pPatches[3]);
}

TEST_F(Q_TerrainLinksTest, LargestMapLinksAtMostFourPatchesAndEveryVertexAtLeastOne)
{
    Make(256, 256);
    for (uint32_t i = 0; i < 257 * 257; ++i) {
        const uint32_t c = i % 257, r = i / 257;
        // Only inner borders are shared: column 32 counts 2, columns 0 and 256 count 1. Vertex
        // (32, 64) therefore expects 2 * 2 = 4 links.
        const uint32_t sharedColumns = c % 32 == 0 && c > 0 && c < 256 ? 2 : 1;
        const uint32_t sharedRows = r % 32 == 0 && r > 0 && r < 256 ? 2 : 1;
        ASSERT_EQ(terrain->GetVertexPatchLinks()[i].count, sharedColumns * sharedRows) << c << ", " << r;
    }
}

TEST_F(Q_TerrainLinksTest, BlocksStartAtEvenVerticesInsideTheMap)
{
    Make(64, 34);
    for (uint32_t r = 0; r <= 34; ++r) {
        for (uint32_t c = 0; c <= 64; ++c) {
            Q_PatchBlock* block = terrain->m_ppVertexBlocks[c + r * 65];
            // A block spans two tiles each way, so the last row, 34, is even but starts none.
            const bool first = c % 2 == 0 && r % 2 == 0 && c < 64 && r < 34;
            ASSERT_EQ(block != nullptr, first) << c << ", " << r;
            if (block) {
                EXPECT_EQ(block->vertices[0], &At(c, r));
            }
        }
    }
}

TEST_F(Q_TerrainLinksTest, ResetTranslucencyStaysInRangeAndKeepsTheOtherBits)
{
    Make(16, 16);
    const uint32_t count = 17 * 17;
    // Filling the whole translucency field puts it above 127, so a vertex the reset skipped would
    // fail the range check.
    for (uint32_t i = 0; i < count; ++i)
        terrain->m_pVertices[i].flags = kLake | kShore | 0x23000u | kKept30 | kPinned | kTranslucencyMask;
    terrain->ResetWaterTranslucency();
    bool varied = false;
    for (uint32_t i = 0; i < count; ++i) {
        const Q_TerrainVertex& v = terrain->m_pVertices[i];
        EXPECT_GE(v.GetTranslucency(), 76u);
        EXPECT_LE(v.GetTranslucency(), 127u);
        EXPECT_EQ(v.flags & ~kTranslucencyMask, kLake | kShore | 0x23000u | kKept30 | kPinned);
        varied |= v.GetTranslucency() != terrain->m_pVertices[0].GetTranslucency();
    }
    EXPECT_TRUE(varied);
}

TEST_F(Q_TerrainLinksTest, CreatedTerrainsGetFreshTranslucenciesFromOneSequence)
{
    Make(8, 8);
    std::vector<uint32_t> first;
    for (uint32_t i = 0; i < 81; ++i) {
        first.push_back(terrain->m_pVertices[i].GetTranslucency());
        EXPECT_GE(first.back(), 76u);
        EXPECT_LE(first.back(), 127u);
    }
    Make(8, 8);
    uint32_t same = 0;
    for (uint32_t i = 0; i < 81; ++i)
        same += terrain->m_pVertices[i].GetTranslucency() == first[i];
    // The range 76 to 127 has 52 values, so an even draw repeats about 81 / 52, or one or two, by
    // chance; a repeated sequence would match all 81.
    EXPECT_LT(same, 40u); // not re-seeded: a different draw
}

TEST_F(Q_TerrainLinksTest, TranslucencyRangeOutsideZeroToOneIsHeldToTheField)
{
    Make(2, 2);
    // Both limits lie above 1, so the result is 255 whatever number is drawn.
    terrain->RandomizeWaterTranslucency(1.5f, 2.0f);
    EXPECT_EQ(terrain->m_pVertices[0].GetTranslucency(), 255u);
    terrain->RandomizeWaterTranslucency(-2.0f, -1.0f);
    EXPECT_EQ(terrain->m_pVertices[0].GetTranslucency(), 0u);
    // The negative range must not spill into the light factor, which shares the flags.
    EXPECT_EQ(terrain->m_pVertices[0].GetLightFactor(), 255u);
}

} // namespace
