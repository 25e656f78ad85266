#include "TerrainFixture.h"

#include <cmath>

namespace {

using namespace Q_TerrainVertexFlags;

class Q_TerrainQueriesTest : public TerrainFixture {
  protected:
    void SetHeights(float (*height)(uint32_t column, uint32_t row))
    {
        for (uint32_t r = 0; r < terrain->m_nVertexRows; ++r)
            for (uint32_t c = 0; c < terrain->m_nVertexColumns; ++c)
                At(c, r).height = height(c, r);
        RefreshPlanes();
    }
    void AddLake(int32_t id, float level)
    {
        Q_WaterBody body;
        body.id = id;
        body.level = level;
        terrain->m_waterBodies.AddTail(body);
    }
    void AddTileKind(uint8_t code, uint32_t kind)
    {
        auto* entry = new Q_TileSetEntry;
        entry->code = code;
        entry->kind = kind;
        terrain->m_tileSetEntries.AddTail(entry);
        terrain->m_pTileSetByCode[code] = entry;
    }
};

TEST_F(Q_TerrainQueriesTest, FlatGroundIsItsHeightEverywhereOnTheMapAndZeroBeyond)
{
    Make(6, 4);
    SetHeights([](uint32_t, uint32_t) { return 5.0f; });
    const float points[][2] = {{0, 0}, {12, 8},         {12, 0},       {0, 8},
                               {1, 1}, {11.99f, 7.99f}, {5.5f, 3.25f}, {12, 3}};
    for (const auto& p : points)
        EXPECT_EQ(terrain->GetGroundHeight(p[0], p[1]), 5.0f) << p[0] << ", " << p[1];
    EXPECT_EQ(terrain->GetGroundHeight(14.0f, 1.0f), 0.0f); // 2 width + 2
    EXPECT_EQ(terrain->GetGroundHeight(1.0f, 10.0f), 0.0f);
    EXPECT_EQ(terrain->GetGroundHeight(-2.5f, 1.0f), 0.0f);
    EXPECT_EQ(terrain->GetGroundHeight(1e30f, 1.0f), 0.0f);
    EXPECT_EQ(terrain->GetGroundHeight(std::nanf(""), 1.0f), 0.0f);
    // Just left of the map truncates to column 0 and extends its plane.
    EXPECT_EQ(terrain->GetGroundHeight(-1.0f, 1.0f), 5.0f);
}

TEST_F(Q_TerrainQueriesTest, APointTakesThePlaneOfTheTriangleItsRemaindersByTwoFallIn)
{
    // Tiles whose two triangles differ: where the remainders of x and y by 2
    // sum to less than 2 the first triangle's plane, else the second's,
    // remainders as std::fmod gives them (also on the edges and just off them).
    Make(8, 8);
    SetHeights([](uint32_t c, uint32_t r) { return float((c * 7 + r * 3) % 5) + (c == r ? 0.5f : 0.0f); });
    const float below2 = std::nextafter(2.0f, 0.0f), above0 = std::nextafter(0.0f, 1.0f);
    const float points[][2] = {{0.0f, 0.0f},       {1.0f, 1.0f},        {1.0f, below2},  {below2, below2},
                               {3.0f, 1.0f},       {2.0f, 2.0f},        {4.0f, 5.5f},    {5.25f, 4.75f},
                               {15.9f, 15.9f},     {16.0f, 16.0f},      {-1.0f, 1.5f},   {-0.0f, 3.0f},
                               {-above0, 7.0f},    {12.0f + below2, 3}, {7.0f, 9.0f},    {6.5f, 1.5f},
                               {10.000001f, 9.5f}, {9.999999f, 10.5f},  {0.1f, 1.9f},    {13.3f, 2.7f},
                               {1.0f, 0.995f},     {3.0f, 2.995f},      {0.5f, 1.4999f}, {5.995f, 7.0f}};
    for (const auto& p : points) {
        const float x = p[0], y = p[1];
        const Q_TerrainVertex& v = At(uint32_t(int32_t(0.5f * x)), uint32_t(int32_t(0.5f * y)));
        const Q_Plane& plane = std::fmod(x, 2.0f) + std::fmod(y, 2.0f) < 2.0f ? v.plane1 : v.plane2;
        EXPECT_EQ(terrain->GetGroundHeight(x, y), plane.GetHeight(x, y)) << x << ", " << y;
    }
}

TEST_F(Q_TerrainQueriesTest, TileCentreLiesOnTheSharedDiagonal)
{
    Make(4, 4);
    // 0 at (c, r), 2 at (c + 1, r), 0 at (c, r + 1), 2 at (c + 1, r + 1): the
    // height rises with the column.
    SetHeights([](uint32_t c, uint32_t) { return c % 2 ? 2.0f : 0.0f; });
    EXPECT_FLOAT_EQ(terrain->GetGroundHeight(1.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(terrain->GetGroundHeight(0.5f, 1.0f), 0.5f); // first triangle
    EXPECT_FLOAT_EQ(terrain->GetGroundHeight(1.5f, 1.0f), 1.5f); // second triangle
    EXPECT_FLOAT_EQ(terrain->GetGroundHeight(2.0f, 0.0f), 2.0f); // a corner: the vertex's own height
    EXPECT_FLOAT_EQ(terrain->GetGroundHeight(4.0f, 6.0f), 0.0f);
}

TEST_F(Q_TerrainQueriesTest, SlopeContinuesOverTheLastColumnAndRow)
{
    Make(4, 6);
    SetHeights([](uint32_t c, uint32_t r) { return static_cast<float>(c) + 0.5f * static_cast<float>(r); });
    // h = 0.5 x + 0.25 y inside the map, on its last column (x = 8) and last row (y = 12).
    const float points[][2] = {{3, 5},  {0.5f, 0.25f}, {8, 5},  {8, 1.5f},
                               {3, 12}, {7.5f, 12},    {8, 12}, {7.9f, 11.9f}};
    for (const auto& p : points)
        EXPECT_NEAR(terrain->GetGroundHeight(p[0], p[1]), 0.5f * p[0] + 0.25f * p[1], 1e-5f)
            << p[0] << ", " << p[1];
}

TEST_F(Q_TerrainQueriesTest, HeightsAreSinglePrecision)
{
    Make(2, 2);
    SetHeights([](uint32_t c, uint32_t r) { return c == 1 && r == 1 ? 0.1f : 0.0f; });
    // Vertex (1, 1) at 0.1: its own corner answers the float it holds.
    const float h = terrain->GetGroundHeight(2.0f, 2.0f);
    EXPECT_EQ(h, terrain->m_pVertices[4].plane1.GetHeight(2.0f, 2.0f));
    EXPECT_NEAR(h, 0.1f, 1e-6f);
}

TEST_F(Q_TerrainQueriesTest, VertexAtIsTheTopLeftCornerOfThePointsTile)
{
    Make(4, 4);
    EXPECT_EQ(terrain->GetVertexAt(Q_Vec2(0.0f, 0.0f)), &At(0, 0));
    EXPECT_EQ(terrain->GetVertexAt(Q_Vec2(3.9f, 2.1f)), &At(1, 1));
    EXPECT_EQ(terrain->GetVertexAt(Q_Vec2(8.0f, 8.0f)), &At(4, 4));
}

struct WaterCase {
    const char* name;
    uint32_t a, b, c, d; // flags of (c, r), (c + 1, r), (c, r + 1), (c + 1, r + 1)
    uint32_t code;
    bool pinA, pinB, pinC, pinD;
};

TEST_F(Q_TerrainQueriesTest, WaterTrianglesNeedALakeCornerAndPinTheShore)
{
    const WaterCase cases[] = {
        {"dry", 0, 0, 0, 0, 0, false, false, false, false},
        {"all shore", kShore, kShore, kShore, kShore, 0, false, false, false, false},
        {"lake A, shore rest", kLake, kShore, kShore, kShore, 0x01, true, true, true, false},
        {"all lake", kLake, kLake, kLake, kLake, 0x11, false, false, false, false},
        {"lake D, shore rest", kShore, kShore, kShore, kLake, 0x10, false, true, true, true},
        {"one dry corner", kLake, kLake, 0, kLake, 0, false, false, false, false},
        {"a lake corner that is also shore counts as shore", kLake | kShore, kShore, kShore, kShore, 0, false,
         false, false, false},
    };
    Make(4, 4);
    for (const WaterCase& w : cases) {
        SCOPED_TRACE(w.name);
        At(1, 1).flags = kDefault | w.a;
        At(2, 1).flags = kDefault | w.b;
        At(1, 2).flags = kDefault | w.c;
        At(2, 2).flags = kDefault | w.d;
        EXPECT_EQ(terrain->TestWaterTriangles(&At(1, 1)), w.code);
        EXPECT_EQ((At(1, 1).flags & kPinned) != 0, w.pinA);
        EXPECT_EQ((At(2, 1).flags & kPinned) != 0, w.pinB);
        EXPECT_EQ((At(1, 2).flags & kPinned) != 0, w.pinC);
        EXPECT_EQ((At(2, 2).flags & kPinned) != 0, w.pinD);
    }
}

TEST_F(Q_TerrainQueriesTest, VerticesOfTheLastColumnAndRowHaveNoTile)
{
    Make(2, 2);
    for (uint32_t i = 0; i < 9; ++i)
        terrain->m_pVertices[i].flags = kDefault | kLake;
    EXPECT_EQ(terrain->TestWaterTriangles(&At(0, 0)), 0x11u);
    EXPECT_EQ(terrain->TestWaterTriangles(&At(2, 0)), 0u);
    EXPECT_EQ(terrain->TestWaterTriangles(&At(0, 2)), 0u);
    EXPECT_EQ(terrain->TestWaterTriangles(&At(2, 2)), 0u);
    Q_TerrainVertex stray;
    EXPECT_EQ(terrain->TestWaterTriangles(&stray), 0u);
}

TEST_F(Q_TerrainQueriesTest, WaterLevelAndDepthFollowTheLakeOfTheTileVertex)
{
    Make(4, 4);
    SetHeights([](uint32_t c, uint32_t) { return c >= 2 ? 10.0f : 1.0f; });
    AddLake(3, 8.0f);
    AddLake(7, 4.0f);
    At(0, 0).waterBody = 7;
    At(2, 0).waterBody = 7; // ground at 10, above the water
    float level = -1.0f, depth = -1.0f;
    EXPECT_EQ(terrain->GetWaterLevel(1.0f, 0.5f, &level), 1);
    EXPECT_EQ(level, 4.0f);
    EXPECT_EQ(terrain->m_waterBodies.cursor, terrain->m_waterBodies.tail);
    EXPECT_EQ(terrain->GetWaterDepth(0.5f, 0.5f, &depth), 1);
    EXPECT_EQ(depth, 3.0f);
    EXPECT_EQ(terrain->GetWaterLevel(5.0f, 0.5f, &level), 0);
    EXPECT_EQ(level, 0.0f);
    EXPECT_EQ(terrain->GetWaterDepth(5.0f, 0.5f, &depth), 0);
    EXPECT_EQ(depth, 0.0f);
    // Outside, or over a lake id the list does not know.
    level = -1.0f;
    EXPECT_EQ(terrain->GetWaterLevel(-0.5f, 0.5f, &level), 0);
    EXPECT_EQ(level, 0.0f);
    EXPECT_EQ(terrain->GetWaterLevel(10.5f, 0.5f, &level), 0);
    EXPECT_EQ(terrain->GetWaterLevel(0.5f, 2.5f, &level), 0); // id 0: no entry
    // A lake entry for id 0 answers for every dry vertex below its level.
    AddLake(0, 2.0f);
    EXPECT_EQ(terrain->GetWaterLevel(0.5f, 2.5f, &level), 1);
    EXPECT_EQ(level, 2.0f);
}

TEST_F(Q_TerrainQueriesTest, IsWaterAtUsesTheNearestVertex)
{
    Make(4, 4);
    At(0, 0).waterBody = 5;
    At(0, 0).flags |= kLake;
    At(2, 1).waterBody = 5;                           // a shore vertex of the lake
    EXPECT_EQ(terrain->IsWaterAt(-0.9f, 0.0f, 0), 1); // -0.45 rounds to 0
    EXPECT_EQ(terrain->IsWaterAt(-1.1f, 0.0f, 0), 0); // -0.55 rounds to -1
    EXPECT_EQ(terrain->IsWaterAt(0.99f, 0.5f, 0), 1);
    EXPECT_EQ(terrain->IsWaterAt(1.0f, 0.0f, 0), 1);  // 0.5 rounds to even: 0
    EXPECT_EQ(terrain->IsWaterAt(3.0f, 0.0f, 0), 0);  // 1.5 rounds to 2
    EXPECT_EQ(terrain->IsWaterAt(4.0f, 2.0f, 0), 0);  // not a lake vertex
    EXPECT_EQ(terrain->IsWaterAt(4.0f, 2.0f, 1), 1);  // but one of the lake
    EXPECT_EQ(terrain->IsWaterAt(11.0f, 0.0f, 1), 0); // 5.5 rounds to 6, past the map
    EXPECT_EQ(terrain->IsWaterVertex(2, 1, 1), 1);
    EXPECT_EQ(terrain->IsWaterVertex(5, 1, 1), 0);
}

TEST_F(Q_TerrainQueriesTest, WaterBodyIsWrittenOnlyWhenThereIsOne)
{
    Make(4, 4);
    At(4, 4).waterBody = 9;
    int32_t id = 42;
    EXPECT_EQ(terrain->GetWaterBodyAtVertex(4, 4, &id), 1);
    EXPECT_EQ(id, 9);
    id = 42;
    EXPECT_EQ(terrain->GetWaterBodyAtVertex(3, 4, &id), 0);
    EXPECT_EQ(terrain->GetWaterBodyAtVertex(5, 4, &id), 0);
    EXPECT_EQ(id, 42);
    EXPECT_EQ(terrain->GetWaterBodyAtXY(8.0f, 8.9f, &id), 1);
    EXPECT_EQ(terrain->GetWaterBodyAtPoint(Q_Vec2(9.9f, 8.0f), &id), 1); // truncates to column 4
    EXPECT_EQ(terrain->GetWaterBodyAtXY(10.0f, 8.0f, &id), 0);
    EXPECT_EQ(terrain->GetWaterBodyAtXY(-3.0f, 8.0f, &id), 0);
}

TEST(Q_TerrainQueries, TerrainWithoutVerticesAnswersNothing)
{
    Q_Terrain t;
    float level = 1.0f;
    int32_t id = 3;
    EXPECT_EQ(t.GetGroundHeight(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(t.GetWaterLevel(0.0f, 0.0f, &level), 0);
    EXPECT_EQ(t.IsWaterAt(0.0f, 0.0f, 1), 0);
    EXPECT_EQ(t.GetWaterBodyAtVertex(0, 0, &id), 0);
    EXPECT_EQ(t.GetBlockTileCodes(0, 0), 0u);
    EXPECT_EQ(t.GetTileKindAt(0.0f, 0.0f), 0xFFFFFFFFu);
}

TEST_F(Q_TerrainQueriesTest, BlockTileCodesPackTheFourCorners)
{
    Make(4, 4);
    terrain->m_pTileCodes[0 + 0 * 5] = 0x11;
    terrain->m_pTileCodes[2 + 0 * 5] = 0x22;
    terrain->m_pTileCodes[0 + 2 * 5] = 0x33;
    terrain->m_pTileCodes[2 + 2 * 5] = 0xF4;
    EXPECT_EQ(terrain->GetBlockTileCodes(0, 0), 0x33F41122u);
    EXPECT_EQ(terrain->GetBlockTileCodes(2, 2), 0x0000F400u); // the last block: (2, 2) is its top-left
    EXPECT_EQ(terrain->GetBlockTileCodes(3, 0), 0u);          // corner column 5 does not exist
    EXPECT_EQ(terrain->GetBlockTileCodes(0, 3), 0u);
    EXPECT_EQ(terrain->GetBlockTileCodes(0xFFFFFFFFu, 0), 0u);
}

TEST_F(Q_TerrainQueriesTest, TileKindSnapsToTheNearestBlockCorner)
{
    Make(8, 8);
    AddTileKind(1, 100);
    AddTileKind(2, 200);
    terrain->m_pTileCodes[2 + 2 * 9] = 1;                       // world (4, 4)
    terrain->m_pTileCodes[6 + 6 * 9] = 2;                       // world (12, 12)
    EXPECT_EQ(terrain->GetTileKindAt(2.0f, 2.0f), 100u);        // exactly half way: up to (4, 4)
    EXPECT_EQ(terrain->GetTileKindAt(1.9f, 0.0f), 0xFFFFFFFFu); // (0, 0): code 0, no entry
    EXPECT_EQ(terrain->GetTileKindAt(5.9f, 4.0f), 100u);
    // The far edge clamps to the last block corner inside the map.
    EXPECT_EQ(terrain->GetTileKindAt(16.0f, 16.0f), 200u);
    EXPECT_EQ(terrain->GetTileKindAt(15.0f, 40.0f), 200u);
    EXPECT_EQ(terrain->GetTileKindAtVertex(1, 1), 100u);
    EXPECT_EQ(terrain->GetTileKindAtVertex(6, 6), 200u);
    EXPECT_EQ(terrain->GetTileKindAt(-10.0f, 4.0f), 0xFFFFFFFFu);
    AddTileKind(0, 7);
    EXPECT_EQ(terrain->GetTileKindAt(1.9f, 0.0f), 7u);
}

} // namespace
