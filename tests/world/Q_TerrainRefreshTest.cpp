#include "TerrainFixture.h"

namespace {

class Q_TerrainRefreshTest : public TerrainFixture {};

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
