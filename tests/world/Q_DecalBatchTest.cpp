/*
 * Checks the shared batch that collects decal geometry and draws it in as few calls as it can. A
 * caller reserves room for vertices and indices, writes through the pointers it gets, then commits
 * how much it used; the next reservation starts where that commit ended. Running out of room or
 * changing to a different material draws what has been collected and starts again at 0. The batch
 * is global, so the fixture resets it around each test, and draw calls are counted through the
 * Direct3D call log.
 */
#include "TerrainFixture.h"

#include "Q_DecalBatch.h"
#include "Q_Material.h"
#include "Q_TerrainDecal.h"
#include "d3d/D3DCallLog.h"

#include <vector>

namespace {

// The batch draws through the rasterizer, so it runs on the headless one.
class Q_DecalBatchTest : public TerrainFixture {
  protected:
    void SetUp() override
    {
        TerrainFixture::SetUp();
        // The batch is global state and outlives a test, so its counts and material are cleared
        // here as well as in TearDown.
        DecalBatch_Reset();
        red.diffuse = Q_Color(0xFFFF0000u);
    }
    void TearDown() override
    {
        // The batch keeps the address of the material it was given, which here belongs to the
        // fixture, so it has to be reset before the fixture goes.
        DecalBatch_Reset();
        D3DCallLog::Enable(false);
        TerrainFixture::TearDown();
    }

    // Clearing the log first makes Draws count from this point on, leaving out calls made during
    // set-up.
    static void StartCounting()
    {
        D3DCallLog::Clear();
        D3DCallLog::Enable(true);
    }
    static size_t Draws() { return D3DCallLog::Count("IDirect3DDevice7::DrawIndexedPrimitive"); }

    // Starts with null pointers and base 0, so a test can tell when a refused reservation wrote
    // nothing.
    struct Place {
        Q_DecalVertex* vertices = nullptr;
        uint16_t* indices = nullptr;
        uint32_t base = 0;
    };
    static int32_t Reserve(uint32_t vertices, uint32_t indices, Q_Material* material, Place& place)
    {
        return DecalBatch_Reserve(vertices, indices, &place.vertices, &place.indices, material, &place.base);
    }

    Q_Material material; // the defaults
    Q_Material red;
};

TEST_F(Q_DecalBatchTest, ReservationsFollowEachOtherAfterTheirCommits)
{
    Place first, second;
    ASSERT_EQ(Reserve(100, 486, &material, first), 1);
    EXPECT_EQ(first.base, 0u);
    EXPECT_EQ(DecalBatch_IsInUse(), 1);
    // Only the committed part is kept: 30 of 100 vertices and 120 of 486 indices. The rest goes
    // back, so the next reservation begins at vertex 30 and index 120.
    DecalBatch_Commit(30, 120);
    EXPECT_EQ(DecalBatch_IsInUse(), 0);
    EXPECT_EQ(DecalBatch_GetVertexCount(), 30u);
    EXPECT_EQ(DecalBatch_GetIndexCount(), 120u);
    ASSERT_EQ(Reserve(100, 486, &material, second), 1);
    EXPECT_EQ(second.base, 30u);
    EXPECT_EQ(second.vertices, first.vertices + 30);
    EXPECT_EQ(second.indices, first.indices + 120);
    EXPECT_EQ(DecalBatch_GetMaterial(), &material);
}

TEST_F(Q_DecalBatchTest, AReservationLargerThanTheWholeBatchIsRefused)
{
    Place place;
    ASSERT_EQ(Reserve(10, 40, &material, place), 1);
    DecalBatch_Commit(10, 40);
    Place refused;
    // Each limit is passed on its own, by one, and with the other material, so that a flush or a
    // change of material before the size check would show below.
    EXPECT_EQ(Reserve(DECAL_BATCH_VERTICES + 1, 6, &red, refused), 0);
    EXPECT_EQ(Reserve(4, DECAL_BATCH_INDICES + 1, &red, refused), 0);
    EXPECT_EQ(refused.vertices, nullptr);
    // Nothing changed: neither flushed nor given the other material.
    EXPECT_EQ(DecalBatch_GetVertexCount(), 10u);
    EXPECT_EQ(DecalBatch_GetMaterial(), &material);
    EXPECT_EQ(DecalBatch_IsInUse(), 0);
    // The whole batch at once is allowed.
    EXPECT_EQ(Reserve(DECAL_BATCH_VERTICES, DECAL_BATCH_INDICES, &material, place), 1);
    EXPECT_EQ(place.base, 0u); // after a flush
}

TEST_F(Q_DecalBatchTest, TheBatchFlushesWhenItsVertexSpaceRunsOut)
{
    Place place;
    StartCounting();
    // The three commits fill the batch exactly, 1000 + 1000 + 48 = 2048 vertices, while using only
    // 18 indices, so it is the vertex space that runs out.
    ASSERT_EQ(Reserve(1000, 6, &material, place), 1);
    DecalBatch_Commit(1000, 6);
    ASSERT_EQ(Reserve(1000, 6, &material, place), 1);
    DecalBatch_Commit(1000, 6);
    EXPECT_EQ(Draws(), 0u);
    ASSERT_EQ(Reserve(48, 6, &material, place), 1); // exactly what is left
    EXPECT_EQ(place.base, 2000u);
    DecalBatch_Commit(48, 6);
    EXPECT_EQ(Draws(), 0u);
    ASSERT_EQ(Reserve(1, 0, &material, place), 1); // one more: the batch is drawn first
    EXPECT_EQ(Draws(), 1u);
    EXPECT_EQ(place.base, 0u);
    EXPECT_EQ(DecalBatch_GetIndexCount(), 0u);
}

TEST_F(Q_DecalBatchTest, AnotherMaterialFlushesAndAnEqualOneDoesNot)
{
    Place place;
    StartCounting();
    ASSERT_EQ(Reserve(10, 6, &material, place), 1);
    DecalBatch_Commit(10, 6);
    // Materials are compared by their settings and not by address, so this one joins the batch
    // without a draw.
    Q_Material same; // another object with the same settings
    ASSERT_EQ(Reserve(10, 6, &same, place), 1);
    DecalBatch_Commit(10, 6);
    EXPECT_EQ(Draws(), 0u);
    EXPECT_EQ(DecalBatch_GetVertexCount(), 20u);
    ASSERT_EQ(Reserve(10, 6, &red, place), 1);
    EXPECT_EQ(Draws(), 1u);
    EXPECT_EQ(DecalBatch_GetMaterial(), &red);
    EXPECT_EQ(place.base, 0u);
}

TEST_F(Q_DecalBatchTest, FlushDrawsOnceThenEmptiesAndKeepsTheMaterial)
{
    Place place;
    StartCounting();
    DecalBatch_Flush(); // no material yet: nothing to draw
    ASSERT_EQ(Reserve(3, 3, &material, place), 1);
    DecalBatch_Flush(); // reserved but nothing committed: nothing to draw
    EXPECT_EQ(Draws(), 0u);
    // This flush really draws, so it gets a proper triangle with corners (0, 0), (1, 0) and (0,
    // 1).
    for (uint32_t k = 0; k < 3; ++k) {
        place.vertices[k] = Q_DecalVertex{
            static_cast<float>(k & 1), static_cast<float>(k >> 1), 0, 0, 0, 1, 0xFFFFFFFFu, 0, 0};
        place.indices[k] = static_cast<uint16_t>(k);
    }
    DecalBatch_Commit(3, 3);
    DecalBatch_Flush();
    EXPECT_EQ(Draws(), 1u);
    EXPECT_EQ(DecalBatch_GetVertexCount(), 0u);
    EXPECT_EQ(DecalBatch_GetIndexCount(), 0u);
    EXPECT_EQ(DecalBatch_GetMaterial(), &material);
}

TEST_F(Q_DecalBatchTest, CommitsNeverCountPastTheArrays)
{
    Place place;
    ASSERT_EQ(Reserve(10, 6, &material, place), 1);
    // The counts are held at the size of the arrays, so the room left is 0 and cannot wrap round
    // to a huge unsigned number.
    DecalBatch_Commit(5000, 50000); // more than was reserved
    EXPECT_EQ(DecalBatch_GetVertexCount(), DECAL_BATCH_VERTICES);
    EXPECT_EQ(DecalBatch_GetIndexCount(), DECAL_BATCH_INDICES);
    ASSERT_EQ(Reserve(1, 1, &material, place), 1); // flushes instead of handing out room past the end
    EXPECT_EQ(place.base, 0u);
}

TEST_F(Q_DecalBatchTest, BatchedDecalsWriteIntoTheBatchWithTheirIndicesMovedToTheirPlace)
{
    Q_Terrain& t = Make(16, 16);
    t.RefreshAllPatches(1, 1);
    Q_TerrainDecal first, second;
    first.Create(0, 10.0f, 1);
    second.Create(0, 10.0f, 1);
    first.SetMaterial(&material);
    second.SetMaterial(&material);
    // Each Build reserves and commits its own part. The decals share one material, so the second
    // Build does not flush the first.
    first.Build(t, 10.0f, 10.0f, 4.0f, 4.0f, 0.0f);
    ASSERT_EQ(first.m_nVertexCount, 16u);
    second.Build(t, 20.0f, 20.0f, 4.0f, 4.0f, 0.0f);
    ASSERT_EQ(second.m_nVertexCount, 16u);
    EXPECT_EQ(DecalBatch_GetVertexCount(), 32u);
    // Each decal has 4 x 4 vertices, so 3 x 3 tiles with 6 indices each make 54, and two decals
    // make 108.
    EXPECT_EQ(DecalBatch_GetIndexCount(), 108u);
    EXPECT_EQ(second.m_pVertices, first.m_pVertices + 16);
    EXPECT_EQ(second.m_pIndices, first.m_pIndices + 54);
    EXPECT_EQ(first.m_pIndices[0], 0);
    // One call draws both decals from a single vertex array, so the indices of the second must
    // start at 16; starting at 0 would draw the first decal's vertices again.
    EXPECT_EQ(second.m_pIndices[0], 16); // its own first vertex in the batch
    EXPECT_FLOAT_EQ(second.m_pVertices[0].x, 18.0f);
    // A batched decal does not draw itself; the flush draws both at once.
    StartCounting();
    first.Draw();
    second.Draw();
    EXPECT_EQ(Draws(), 0u);
    DecalBatch_Flush();
    EXPECT_EQ(Draws(), 1u);
    // Releasing a batched decal frees nothing of the batch.
    first.Release();
    EXPECT_EQ(first.m_pVertices, nullptr);
}

TEST_F(Q_DecalBatchTest, ABatchedDecalTheBatchRefusesLaysNothing)
{
    Q_Terrain& t = Make(64, 64);
    t.RefreshAllPatches(1, 1);
    Q_TerrainDecal decal;
    // The capacity comes from the size given to Create, and room is reserved for all of it: 59 x
    // 59 = 3481 vertices are refused although the 4 x 4 decal built below would need far fewer.
    decal.Create(0, 80.0f, 1); // 59 x 59 vertices: more than the batch holds
    ASSERT_GT(decal.m_nVertexCapacity, DECAL_BATCH_VERTICES);
    decal.SetMaterial(&material);
    decal.Build(t, 64.0f, 64.0f, 4.0f, 4.0f, 0.0f);
    EXPECT_EQ(decal.m_nVertexCount, 0u);
    EXPECT_EQ(decal.m_nIndexCount, 0u);
    EXPECT_EQ(decal.m_pVertices, nullptr);
    EXPECT_EQ(DecalBatch_GetVertexCount(), 0u);
    // A refused reservation does not even hand its material to the batch, so it is still null as
    // after the reset.
    EXPECT_EQ(DecalBatch_GetMaterial(), nullptr);
}

} // namespace
