#include "TerrainFixture.h"

#include "Q_DecalBatch.h"
#include "Q_Material.h"
#include "Q_TerrainDecal.h"
#include "Q_TextureMgr.h"
#include "d3d/D3DCallLog.h"
#include "d3d/D3DDrawTypes.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

class Q_TerrainDecalTest : public TerrainFixture {
  protected:
    void SetUp() override
    {
        TerrainFixture::SetUp();
        DecalBatch_Reset();
    }
    // The batch is emptied before the base fixture takes down what the decals were built on.
    void TearDown() override
    {
        DecalBatch_Reset();
        TerrainFixture::TearDown();
    }

    // A flat terrain of w x h tiles with its normals worked out.
    Q_Terrain& Flat(uint32_t w, uint32_t h)
    {
        // Build lifts each vertex along the ground's normal, so a terrain with stale normals would
        // give wrong positions.
        Q_Terrain& t = Make(w, h);
        t.RefreshAllPatches(1, 1);
        return t;
    }

    static const Q_DecalVertex& VertexAt(const Q_TerrainDecal& decal, float x, float y)
    {
        for (uint32_t k = 0; k < decal.m_nVertexCount; ++k)
            if (decal.m_pVertices[k].x == x && decal.m_pVertices[k].y == y)
                return decal.m_pVertices[k];
        ADD_FAILURE() << "no vertex at " << x << ", " << y;
        return decal.m_pVertices[0];
    }
};

TEST_F(Q_TerrainDecalTest, CreateSizesTheArraysForTheRadius)
{
    struct Case {
        float radius;
        uint32_t batched;
        uint32_t side, vertices, indices;
    };
    // The expected sides match radius x 1.4142135 / 2, cut to a whole number, plus 3: 10 gives 7 +
    // 3 = 10 and 40 gives 28 + 3 = 31. Vertices are side x side and indices 6 x (side - 1) x (side
    // - 1), so 10 gives 100 and 6 x 81 = 486.
    const Case cases[] = {{40.0f, 0, 31, 961, 5400}, {10.0f, 0, 10, 100, 486}, {10.0f, 1, 10, 100, 486}};
    for (const Case& c : cases) {
        Q_TerrainDecal decal;
        decal.Create(0, c.radius, c.batched);
        EXPECT_EQ(decal.m_nColumns, c.side) << c.radius;
        EXPECT_EQ(decal.m_nRows, c.side);
        EXPECT_EQ(decal.m_nVertexCapacity, c.vertices);
        EXPECT_EQ(decal.m_nIndexCapacity, c.indices);
        // A batched decal knows the same limits but allocates no arrays.
        EXPECT_EQ(decal.m_pVertices != nullptr, !c.batched);
        EXPECT_EQ(decal.m_pIndices != nullptr, !c.batched);
        EXPECT_EQ(decal.m_pMaterial, nullptr);
        EXPECT_EQ(decal.m_fHeightOffset, 0.05f);
        EXPECT_EQ(decal.m_nColor, 0xFFFFFFFFu);
    }
}

TEST_F(Q_TerrainDecalTest, ReleaseClearsEveryField)
{
    // Declared before the decal, so the material outlives the pointer the decal keeps to it.
    Q_Material material;
    Q_TerrainDecal decal;
    decal.Create(0, 10.0f, 0);
    decal.SetMaterial(&material);
    decal.SetColor(Q_Color(0x80102030u));
    Q_Terrain& t = Flat(8, 8);
    decal.Build(t, 8.0f, 8.0f, 4.0f, 4.0f, 0.0f);
    // Makes sure there is a mesh to clear, or the zero counts below would prove nothing.
    ASSERT_GT(decal.m_nVertexCount, 0u);
    decal.Release();
    EXPECT_EQ(decal.m_pVertices, nullptr);
    EXPECT_EQ(decal.m_pIndices, nullptr);
    EXPECT_EQ(decal.m_pMaterial, nullptr);
    EXPECT_EQ(decal.m_nVertexCapacity, 0u);
    EXPECT_EQ(decal.m_nVertexCount, 0u);
    EXPECT_EQ(decal.m_nIndexCount, 0u);
    // The offset and the colour go to zero, not to the 0.05 and white that Create sets, so a
    // released decal needs Create again before use.
    EXPECT_EQ(decal.m_fHeightOffset, 0.0f);
    EXPECT_EQ(decal.m_nColor, 0u);
    decal.Release(); // twice is harmless
}

TEST_F(Q_TerrainDecalTest, AnUnturnedRectangleCoversItsTilesWithTheTextureOverItsOwnExtent)
{
    Q_Terrain& t = Flat(16, 16);
    Q_TerrainDecal decal;
    decal.Create(0, 10.0f, 0);
    decal.SetColor(Q_Color(0xFF123456u));
    // The rectangle is 8..12 each way. The first grid line is 8 / 2 = 4 and the last is 12 / 2 + 1
    // = 7: one line is added at the end even when the edge falls exactly on a line.
    decal.Build(t, 10.0f, 10.0f, 4.0f, 4.0f, 0.0f);
    // Grid lines 4..7 each way: 4 x 4 vertices from world 8 to 14, 9 tiles.
    ASSERT_EQ(decal.m_nVertexCount, 16u);
    EXPECT_EQ(decal.m_nIndexCount, 54u);
    for (uint32_t j = 0; j < 4; ++j)
        for (uint32_t i = 0; i < 4; ++i) {
            const Q_DecalVertex& v = decal.m_pVertices[i + 4 * j];
            EXPECT_FLOAT_EQ(v.x, 8.0f + 2.0f * i);
            EXPECT_FLOAT_EQ(v.y, 8.0f + 2.0f * j);
            EXPECT_FLOAT_EQ(v.z, 0.05f); // lifted along the up normal
            EXPECT_EQ(v.nz, 1.0f);
            EXPECT_EQ(v.color, 0xFF123456u);
            // The texture spans world 8..12; the last column and row lie beyond it.
            EXPECT_NEAR(v.u, 0.5f * i, 1e-5f);
            // v runs against y: 1 at y = 8, 0 at y = 12 and -0.5 on the extra row at y = 14.
            EXPECT_NEAR(v.v, 1.0f - 0.5f * j, 1e-5f);
        }
    // The first tile: (a, b, c) and (b, d, c).
    const uint16_t first[6] = {0, 1, 4, 1, 5, 4};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(decal.m_pIndices[k], first[k]);
    // The last tile starts at vertex 2 + 4 x 2 = 10, and its corner c is one row further on: 10 +
    // 4 = 14.
    EXPECT_EQ(decal.m_pIndices[53], 14); // the last tile's last corner c
    // In x and y the bounds are those of the rectangle, so they end at 12 although the mesh
    // reaches 14. In z they come from the lifted vertices.
    EXPECT_EQ(decal.m_boundsMin.x, 8.0f);
    EXPECT_EQ(decal.m_boundsMax.x, 12.0f);
    EXPECT_EQ(decal.m_boundsMin.y, 8.0f);
    EXPECT_EQ(decal.m_boundsMax.y, 12.0f);
    EXPECT_FLOAT_EQ(decal.m_boundsMin.z, 0.05f);
    EXPECT_FLOAT_EQ(decal.m_boundsMax.z, 0.05f);
}

TEST_F(Q_TerrainDecalTest, WithoutLiftTheVerticesLieExactlyOnFlatGround)
{
    Q_Terrain& t = Flat(16, 16);
    Q_TerrainDecal decal;
    decal.Create(0, 10.0f, 0);
    decal.SetHeightOffset(0.0f);
    // The centre and size are off the grid, but the vertices still sit on grid lines, where the
    // height needs no interpolation and can be compared exactly.
    decal.Build(t, 9.3f, 11.7f, 5.0f, 3.0f, 0.0f);
    ASSERT_GT(decal.m_nVertexCount, 0u);
    for (uint32_t k = 0; k < decal.m_nVertexCount; ++k) {
        const Q_DecalVertex& v = decal.m_pVertices[k];
        EXPECT_EQ(v.z, t.GetGroundHeight(v.x, v.y));
        EXPECT_EQ(v.z, 0.0f);
    }
}

TEST_F(Q_TerrainDecalTest, VerticesFollowSlopedGroundLiftedAlongItsNormal)
{
    // The plane z = 0.25 x + 0.125 y, whose normal is (-0.25, -0.125, 1) normalised.
    Q_Terrain& t = Make(16, 16);
    // Sixteen tiles have 17 vertices a side, hence the inclusive loops. One grid step is 2 world
    // units, so the slopes 0.25 and 0.125 become 0.5 and 0.25 per step.
    for (uint32_t r = 0; r <= 16; ++r)
        for (uint32_t c = 0; c <= 16; ++c)
            At(c, r).height = 0.5f * static_cast<float>(c) + 0.25f * static_cast<float>(r);
    // Has to follow the height changes, or the normals would still be those of flat ground.
    t.RefreshAllPatches(1, 1);
    const float length = std::sqrt(0.25f * 0.25f + 0.125f * 0.125f + 1.0f);
    const Q_Vec3 normal(-0.25f / length, -0.125f / length, 1.0f / length);

    Q_TerrainDecal decal;
    decal.Create(0, 10.0f, 0);
    decal.SetHeightOffset(0.5f);
    decal.Build(t, 16.0f, 16.0f, 6.0f, 6.0f, 0.0f);
    ASSERT_EQ(decal.m_nVertexCount, 25u); // grid lines 6..10
    float lowest = 1e9f, highest = -1e9f;
    for (uint32_t j = 0; j < 5; ++j)
        for (uint32_t i = 0; i < 5; ++i) {
            const Q_DecalVertex& v = decal.m_pVertices[i + 5 * j];
            const float gx = 12.0f + 2.0f * i, gy = 12.0f + 2.0f * j;
            EXPECT_NEAR(v.nx, normal.x, 1e-4f);
            EXPECT_NEAR(v.ny, normal.y, 1e-4f);
            EXPECT_NEAR(v.nz, normal.z, 1e-4f);
            // On a slope the lift moves a vertex sideways too. The normal's x is about -0.241, so
            // with an offset of 0.5 the first vertex moves from x = 12 to about 11.88.
            EXPECT_NEAR(v.x, gx + 0.5f * normal.x, 1e-4f);
            EXPECT_NEAR(v.y, gy + 0.5f * normal.y, 1e-4f);
            EXPECT_NEAR(v.z, 0.25f * gx + 0.125f * gy + 0.5f * normal.z, 1e-4f);
            lowest = std::min(lowest, v.z);
            highest = std::max(highest, v.z);
        }
    // The height bounds are taken from the vertices after the lift, so they match exactly.
    EXPECT_EQ(decal.m_boundsMin.z, lowest);
    EXPECT_EQ(decal.m_boundsMax.z, highest);
    EXPECT_LT(lowest, highest);
}

TEST_F(Q_TerrainDecalTest, ARectangleOverTheMapsEdgeIsCutThereAndOneWhollyOutsideLaysNothing)
{
    Q_Terrain& t = Flat(8, 8); // world 0..16
    struct Case {
        float x, y;
        uint32_t columns, rows; // 0: nothing laid
    };
    const Case cases[] = {
        {1.0f, 1.0f, 4, 4},   // x and y -2..4: grid lines 0..3
        {15.0f, 15.0f, 3, 3}, // 12..18: grid lines 6..8
        {15.0f, 5.0f, 3, 5},  // cut on the right only
        {8.0f, 17.0f, 5, 2},  // 14..20 in y: grid lines 7..8
        {8.0f, 19.0f, 5, 1},  // starts on the last grid line: a row, no tiles
        {-4.0f, 8.0f, 0, 0},  // wholly left of the map
        {8.0f, -3.5f, 0, 0},  // wholly below
        {20.0f, 8.0f, 0, 0},  // wholly right
        {8.0f, 100.0f, 0, 0}, // wholly above
    };
    for (const Case& c : cases) {
        Q_TerrainDecal decal;
        decal.Create(0, 10.0f, 0);
        decal.Build(t, c.x, c.y, 6.0f, 6.0f, 0.0f);
        EXPECT_EQ(decal.m_nVertexCount, c.columns * c.rows) << c.x << ", " << c.y;
        // Zero has to be told apart first, because the subtraction is unsigned: (0 - 1) x (0 - 1)
        // wraps round to 1 and would ask for 6 indices. A single row needs no such care, as rows -
        // 1 is 0.
        EXPECT_EQ(decal.m_nIndexCount, c.columns && c.rows ? 6 * (c.columns - 1) * (c.rows - 1) : 0)
            << c.x << ", " << c.y;
        for (uint32_t k = 0; k < decal.m_nVertexCount; ++k) {
            EXPECT_GE(decal.m_pVertices[k].x, 0.0f);
            EXPECT_LE(decal.m_pVertices[k].x, 16.0f);
            EXPECT_GE(decal.m_pVertices[k].y, 0.0f);
            EXPECT_LE(decal.m_pVertices[k].y, 16.0f);
        }
    }
}

TEST_F(Q_TerrainDecalTest, AnEmptyOrUnreadableSizeLaysNothing)
{
    Q_Terrain& t = Flat(8, 8);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float sizes[][2] = {{0.0f, 4.0f}, {4.0f, 0.0f}, {-4.0f, 4.0f}, {4.0f, -1.0f}, {nan, 4.0f}};
    Q_TerrainDecal decal;
    decal.Create(0, 10.0f, 0);
    for (const auto& size : sizes) {
        // A good mesh is laid before each bad size, so the zero counts show that the failed Build
        // dropped the old mesh and did not just return early.
        decal.Build(t, 8.0f, 8.0f, 4.0f, 4.0f, 0.0f);
        ASSERT_GT(decal.m_nVertexCount, 0u);
        // NaN is neither above nor below 0, so a test that only looks for sizes of 0 or less would
        // let it through.
        decal.Build(t, 8.0f, 8.0f, size[0], size[1], 0.0f);
        EXPECT_EQ(decal.m_nVertexCount, 0u) << size[0] << " x " << size[1];
        EXPECT_EQ(decal.m_nIndexCount, 0u);
    }
    decal.Build(t, nan, 8.0f, 4.0f, 4.0f, 0.0f); // an unreadable centre
    EXPECT_EQ(decal.m_nVertexCount, 0u);
}

TEST_F(Q_TerrainDecalTest, TheTileFilterChoosesTilesByTheirMapCoordinates)
{
    Q_Terrain& t = Flat(16, 16);
    Q_TerrainDecal decal;
    decal.Create(0, 10.0f, 0);
    // Refuses every tile: the vertices stay, no triangle is left.
    decal.m_pfnTileFilter = [](uint32_t, uint32_t, uint32_t) -> int32_t { return 0; };
    // The filter is asked during Build, so it must be set beforehand. It decides only about
    // triangles; the vertex grid is laid in full either way.
    decal.Build(t, 10.0f, 10.0f, 4.0f, 4.0f, 0.0f);
    EXPECT_EQ(decal.m_nVertexCount, 16u);
    EXPECT_EQ(decal.m_nIndexCount, 0u);
    // Keeps only the tile given as filter value (x in the low half): map tile
    // (5, 6) is the decal's tile (1, 2), whose first vertex is 1 + 2 x 4.
    decal.m_pfnTileFilter = [](uint32_t x, uint32_t y, uint32_t value) -> int32_t {
        return x == (value & 0xFFFF) && y == value >> 16;
    };
    // The shift binds tighter than the or, so this is 5 in the low half and 6 in the high half.
    decal.m_nFilterValue = 5 | 6 << 16;
    decal.Build(t, 10.0f, 10.0f, 4.0f, 4.0f, 0.0f);
    ASSERT_EQ(decal.m_nIndexCount, 6u);
    // With a = 9 in a mesh four vertices wide, b is 10, c is 9 + 4 = 13 and d is 14.
    const uint16_t expected[6] = {9, 10, 13, 10, 14, 13};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(decal.m_pIndices[k], expected[k]);
}

TEST_F(Q_TerrainDecalTest, ATurnedDecalCoversItsBoundingSquareWithTheTextureTurned)
{
    Q_Terrain& t = Flat(32, 32);
    const float cx = 31.0f, cy = 29.5f, width = 6.0f, height = 3.0f;
    // The bounds and the vertex count are the same for all three angles; only the texture
    // coordinates change.
    for (const float angle : {0.3f, 1.5707964f, -2.0f}) {
        Q_TerrainDecal decal;
        decal.Create(0, 10.0f, 0);
        decal.Build(t, cx, cy, width, height, angle);
        // The square of side 6 x 1.4142135 around the centre.
        const float half = 6.0f * 1.4142135f * 0.5f;
        EXPECT_FLOAT_EQ(decal.m_boundsMin.x, cx - half);
        EXPECT_FLOAT_EQ(decal.m_boundsMax.y, cy + half);
        const uint32_t columns =
            static_cast<uint32_t>((cx + half) / 2) + 1 - static_cast<uint32_t>((cx - half) / 2) + 1;
        const uint32_t rows =
            static_cast<uint32_t>((cy + half) / 2) + 1 - static_cast<uint32_t>((cy - half) / 2) + 1;
        ASSERT_EQ(decal.m_nVertexCount, columns * rows) << angle;
        const float c = std::cos(angle), s = std::sin(angle);
        for (uint32_t k = 0; k < decal.m_nVertexCount; ++k) {
            const Q_DecalVertex& v = decal.m_pVertices[k];
            // Offsets from the centre as fractions of the width and the height, the second one
            // pointing down as v does. The division comes before the turn; with unequal sides the
            // other order would give different coordinates.
            const float ls = (v.x - cx) / width, lt = (cy - v.y) / height;
            // The fractions are turned by the angle and moved by 0.5, which puts the middle of the
            // texture at the decal's centre.
            EXPECT_NEAR(v.u, c * ls - s * lt + 0.5f, 1e-4f) << angle << " at " << v.x << ", " << v.y;
            EXPECT_NEAR(v.v, s * ls + c * lt + 0.5f, 1e-4f) << angle << " at " << v.x << ", " << v.y;
        }
    }
}

TEST_F(Q_TerrainDecalTest, EveryRectangleUpToTheRadiusFitsAtAnyAngleAndPlace)
{
    // The map is 256 world units wide, so no decal here meets an edge and each one needs its full
    // number of vertices.
    Q_Terrain& t = Flat(128, 128);
    // The offsets slide the rectangle across a tile, as its place decides how many lines it
    // touches. For radius 10 the turned square spans 7.07 tiles, which takes 9 or 10 lines, and 10
    // is the side that Create allows for.
    for (const float radius : {10.0f, 40.0f, 7.3f})
        for (const float angle : {0.0f, 0.3f, 0.7853982f, 2.5f})
            for (const float offset : {0.0f, 0.01f, 0.99f, 1.0f, 1.37f}) {
                Q_TerrainDecal decal;
                decal.Create(0, radius, 0);
                decal.Build(t, 100.0f + offset, 100.0f + 0.5f * offset, radius, radius, angle);
                EXPECT_GT(decal.m_nVertexCount, 0u) << radius << " " << angle << " " << offset;
                EXPECT_LE(decal.m_nVertexCount, decal.m_nVertexCapacity);
                EXPECT_LE(decal.m_nIndexCount, decal.m_nIndexCapacity);
            }
}

TEST_F(Q_TerrainDecalTest, ARectangleLargerThanTheDecalWasMadeForIsNotLaid)
{
    // It would run past the arrays made at Create.
    Q_Terrain& t = Flat(64, 64);
    Q_TerrainDecal decal;
    decal.Create(0, 10.0f, 0);
    // Turned, the square has a side of about 42.4, or 21.2 tiles, and needs more than 20 lines
    // where the decal has room for 10. It is dropped whole, not trimmed to fit.
    decal.Build(t, 64.0f, 64.0f, 30.0f, 30.0f, 0.5f);
    EXPECT_EQ(decal.m_nVertexCount, 0u);
    EXPECT_EQ(decal.m_nIndexCount, 0u);
    Q_TerrainDecal never; // never created: nothing to write into
    // Its capacities are still zero, so even a small rectangle is too large for it.
    never.Build(t, 64.0f, 64.0f, 4.0f, 4.0f, 0.0f);
    EXPECT_EQ(never.m_nVertexCount, 0u);
}

TEST_F(Q_TerrainDecalTest, DrawIsOneIndexedDrawAndNothingWithoutMaterialOrMesh)
{
    Q_Terrain& t = Flat(16, 16);
    Q_Material material;
    Q_TerrainDecal decal;
    decal.Create(0, 10.0f, 0);
    decal.Build(t, 10.0f, 10.0f, 4.0f, 4.0f, 0.0f);
    // Clears the log and records only around this one Draw, so the count holds no calls from
    // building or from an earlier run. The scene calls are there because Direct3D 7 draws between
    // BeginScene and EndScene.
    auto draws = [&] {
        D3DCallLog::Clear();
        D3DCallLog::Enable(true);
        Rast_BeginScene();
        decal.Draw();
        Rast_EndScene();
        D3DCallLog::Enable(false);
        return D3DCallLog::Count("IDirect3DDevice7::DrawIndexedPrimitive");
    };
    EXPECT_EQ(draws(), 0u); // no material
    decal.SetMaterial(&material);
    EXPECT_EQ(draws(), 1u);
    // The material is still set here, so it is the empty mesh alone that stops the draw. The
    // earlier mesh must not be drawn in its place.
    decal.Build(t, 100.0f, 10.0f, 4.0f, 4.0f, 0.0f); // off the map: nothing laid
    EXPECT_EQ(draws(), 0u);
}

// An 8 x 8 decal texture (pixel words 0xRRGGBBAA, top row first): a clear
// border, red in the upper half and blue in the lower half inside it.
Q_TextureHandle DecalTexture()
{
    // Static, so that the fill callback can use the array without capturing it, and the pointer it
    // hands out stays valid after this function returns.
    static uint32_t pixels[64];
    for (uint32_t row = 0; row < 8; ++row)
        for (uint32_t column = 0; column < 8; ++column) {
            // The mesh reaches past the rectangle, where u and v leave 0..1; a clear border leaves
            // no solid edge there to be smeared over the ground.
            const bool border = row == 0 || row == 7 || column == 0 || column == 7;
            pixels[column + 8 * row] = border ? 0x00000000u : row < 4 ? 0xFF0000FFu : 0x0000FFFFu;
        }
    auto fill = [](Q_Image* image, void*) -> int32_t {
        image->nWidth = image->nHeight = 8;
        image->nBitsPerPixel = 32;
        image->nFormat = Q_TEXFORMAT_ARGB32;
        image->bAlpha = 1;
        image->pPixels = pixels;
        return 1;
    };
    return Q_TextureMgr::CreateTexture(Q_String("decal"), fill, nullptr, 0);
}

TEST_F(Q_TerrainDecalTest, ADecalShowsOnTheGroundWhereItWasPlaced)
{
    Q_Terrain& t = Make(8, 8); // world 0..16, green ground
    for (uint32_t r = 0; r <= 8; ++r)
        for (uint32_t c = 0; c <= 8; ++c)
            At(c, r).color = 0xFF00FF00u;
    t.RefreshAllPatches(1, 1);
    const Q_TextureHandle texture = DecalTexture();
    ASSERT_NE(texture, nullptr);
    Q_Material material;
    material.SetSingleTexture(texture);

    // Straight down from 10 above the map's middle: the point (x, y) lands on
    // the pixel (32 + 3.2 (x - 8), 32 - 3.2 (y - 8)), y up on the screen.
    Rasterizer_SetProjection(nullptr, 1.5707964f, 1.0f, 1.0f, 100.0f);
    // The view is 90 degrees wide from 10 units up, so 20 world units cover 64 pixels, or 3.2
    // pixels a unit. Up is +y because the line of sight runs along z and cannot serve as the up
    // direction.
    Rasterizer_SetView(nullptr, Q_Vec3(8.0f, 8.0f, 10.0f), Q_Vec3(8.0f, 8.0f, 0.0f),
                       Q_Vec3(0.0f, 1.0f, 0.0f));
    // Which patches are visible depends on the view, so this comes after setting it and before the
    // terrain is drawn.
    t.CollectVisiblePatches();

    // One decal for each way to the screen, both with the same material, so that the pixels can be
    // compared.
    Q_TerrainDecal own, batched;
    own.Create(0, 10.0f, 0);
    own.SetMaterial(&material);
    batched.Create(0, 10.0f, 1);
    batched.SetMaterial(&material);

    Rast_Clear(3, Q_Color(0xFF000000u));
    Rast_BeginScene();
    // The ground goes first, as the decals are blended over what is already there.
    t.Draw();
    // The calls return the settings they replace, which are put back once both decals are drawn.
    const int32_t lighting = Rast_SetLighting(0, 1);
    const int32_t colorVertex = Rast_SetColorVertex(1);
    Rast_SetAlphaBlend(1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    own.Build(t, 10.0f, 6.0f, 4.0f, 4.0f, 0.0f); // x 8..12, y 4..8
    own.Draw();
    // Build is all a batched decal needs. The half turn puts the texture's red top at the low y
    // side.
    batched.Build(t, 4.0f, 12.0f, 4.0f, 4.0f, 3.1415927f); // x and y 2..6 / 10..14, upside down
    // The batched mesh is drawn only now, so the flush has to come before blending is turned off
    // and the scene ends.
    DecalBatch_Flush();
    Rast_SetAlphaBlend(0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    Rast_SetColorVertex(colorVertex);
    Rast_SetLighting(lighting, 1);
    Rast_EndScene();
    Rast_Present();
    const std::vector<uint32_t> shown = rasterizer.ReadPixels();
    // Finds the pixel for a world position: (10, 7) gives 38.4 and 35.2, so column 38 of row 35.
    // The mask drops the top byte, so only red, green and blue are compared.
    auto pixel = [&](float x, float y) {
        const int32_t px = static_cast<int32_t>(32.0f + 3.2f * (x - 8.0f));
        const int32_t py = static_cast<int32_t>(32.0f - 3.2f * (y - 8.0f));
        return shown[static_cast<size_t>(py) * 64 + static_cast<size_t>(px)] & 0xFFFFFFu;
    };
    EXPECT_EQ(pixel(10.0f, 7.0f), 0xFF0000u); // the texture's top on the rectangle's far side
    // At y = 5 the texture's v is 1 - (5 - 4) / 4 = 0.75, in the blue lower half.
    EXPECT_EQ(pixel(10.0f, 5.0f), 0x0000FFu);
    EXPECT_EQ(pixel(9.0f, 5.0f), 0x0000FFu);
    EXPECT_EQ(pixel(13.0f, 6.0f), 0x00FF00u); // the mesh beyond the rectangle stays clear
    EXPECT_EQ(pixel(10.0f, 9.0f), 0x00FF00u);
    EXPECT_EQ(pixel(4.0f, 6.0f), 0x00FF00u);  // away from both decals
    EXPECT_EQ(pixel(4.0f, 11.0f), 0xFF0000u); // the turned one: red below
    EXPECT_EQ(pixel(4.0f, 13.0f), 0x0000FFu);
    EXPECT_EQ(pixel(7.0f, 12.0f), 0x00FF00u);

    // The material lets go of the texture before it is released, so it never holds a dead handle.
    material.SetSingleTexture(nullptr);
    Q_TextureMgr::ReleaseTexture(texture);
}

} // namespace
