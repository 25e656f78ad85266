#include "TerrainFixture.h"

#include "Q_TerrainGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

class Q_TerrainPickingTest : public TerrainFixture {
  protected:
    // A created terrain whose heights are height(column, row), refreshed.
    template <class F> Q_Terrain& MakeShaped(uint32_t w, uint32_t h, F height)
    {
        Q_Terrain& t = Make(w, h);
        for (uint32_t r = 0; r <= h; ++r)
            for (uint32_t c = 0; c <= w; ++c)
                At(c, r).height = height(c, r);
        t.RefreshAllPatches(1, 0);
        return t;
    }
};

TEST_F(Q_TerrainPickingTest, ARayStraightDownHitsTheGroundHeight)
{
    // z = x / 2: the plane's normal leans back against the slope.
    Q_Terrain& t = MakeShaped(8, 8, [](uint32_t c, uint32_t) { return static_cast<float>(c); });
    Q_Vec3 hit, normal;
    ASSERT_EQ(t.PickRay(Q_Vec3(5.0f, 7.0f, 100.0f), Q_Vec3(0.0f, 0.0f, -1.0f), &hit, &normal), 1);
    EXPECT_FLOAT_EQ(hit.x, 5.0f);
    EXPECT_FLOAT_EQ(hit.y, 7.0f);
    EXPECT_NEAR(hit.z, 2.5f, 1e-5f);
    EXPECT_NEAR(normal.x, -1.0f / std::sqrt(5.0f), 1e-5f);
    EXPECT_NEAR(normal.y, 0.0f, 1e-5f);
    EXPECT_NEAR(normal.z, 2.0f / std::sqrt(5.0f), 1e-5f);
    // A vertical segment that ends above the ground does not reach it.
    EXPECT_EQ(
        t.IntersectSegment(Q_Segment(Q_Vec3(5.0f, 7.0f, 100.0f), Q_Vec3(5.0f, 7.0f, 3.0f)), &hit, nullptr),
        0);
    // Outside the map there is no ground.
    EXPECT_EQ(t.PickRay(Q_Vec3(-5.0f, 7.0f, 100.0f), Q_Vec3(0.0f, 0.0f, -1.0f), &hit, nullptr), 0);
}

TEST_F(Q_TerrainPickingTest, SlantedSegmentsHitTheFirstGroundPointInEveryDirection)
{
    Q_Terrain& t = MakeShaped(16, 16, [](uint32_t, uint32_t) { return 0.0f; });
    struct Case {
        Q_Vec3 start, end, hit;
    };
    const Case cases[] = {
        // x-major, walking row 0 from column 0 upward to column 5.
        {{1.0f, 0.5f, 10.0f}, {21.0f, 0.5f, -10.0f}, {11.0f, 0.5f, 0.0f}},
        // x-major backwards, across rows.
        {{15.0f, 3.0f, 10.0f}, {1.0f, 10.0f, -4.0f}, {5.0f, 8.0f, 0.0f}},
        // y-major forwards and backwards.
        {{0.5f, 1.0f, 10.0f}, {0.5f, 21.0f, -10.0f}, {0.5f, 11.0f, 0.0f}},
        {{20.0f, 30.0f, 6.0f}, {17.0f, 18.0f, -6.0f}, {18.5f, 24.0f, 0.0f}},
        // Starting outside the map: clipped to it first.
        {{-10.0f, 4.0f, 12.0f}, {10.0f, 4.0f, -8.0f}, {2.0f, 4.0f, 0.0f}},
        // Grazing the map's first row along its border.
        {{1.0f, 0.0f, 1.0f}, {9.0f, 0.0f, -1.0f}, {5.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        Q_Vec3 hit, normal;
        ASSERT_EQ(t.IntersectSegment(Q_Segment(c.start, c.end), &hit, &normal), 1)
            << c.start.x << " " << c.start.y;
        EXPECT_NEAR(hit.x, c.hit.x, 1e-4f) << c.start.x;
        EXPECT_NEAR(hit.y, c.hit.y, 1e-4f) << c.start.x;
        EXPECT_NEAR(hit.z, 0.0f, 1e-4f) << c.start.x;
        EXPECT_FLOAT_EQ(normal.z, 1.0f);
    }
}

TEST_F(Q_TerrainPickingTest, SegmentsThatMissTheGroundInsideTheMapFindNothing)
{
    Q_Terrain& t = MakeShaped(8, 8, [](uint32_t, uint32_t) { return 0.0f; }); // 16 x 16 units
    const Q_Segment misses[] = {
        {{1.0f, 1.0f, 10.0f}, {15.0f, 15.0f, 5.0f}},       // stays above the ground
        {{-10.0f, -10.0f, 10.0f}, {-5.0f, -5.0f, -10.0f}}, // stays outside the map
        {{12.0f, 4.0f, 1.0f}, {22.0f, 4.0f, -1.0f}},       // reaches z = 0 only beyond the last column
        {{4.0f, 30.0f, 5.0f}, {4.0f, 20.0f, -5.0f}},       // beyond the last row
    };
    for (const Q_Segment& s : misses) {
        Q_Vec3 hit(7.0f, 7.0f, 7.0f);
        EXPECT_EQ(t.IntersectSegment(s, &hit, nullptr), 0) << s.start.x << " " << s.start.y;
    }
    // Just inside the far edge it hits.
    Q_Vec3 hit;
    ASSERT_EQ(
        t.IntersectSegment(Q_Segment(Q_Vec3(10.0f, 4.0f, 1.0f), Q_Vec3(20.0f, 4.0f, -1.0f)), &hit, nullptr),
        1);
    EXPECT_NEAR(hit.x, 15.0f, 1e-4f);
}

TEST_F(Q_TerrainPickingTest, ARayThatComesDownOnTheEdgeBetweenTilesFindsTheGround)
{
    // Ground that folds along column 2 and leans a little differently in
    // every tile, so that no two neighbouring triangles share a plane.  A
    // ray aimed from the camera at a point on the line between two columns
    // of tiles crosses each neighbour's plane a few float steps outside it:
    // the click must still find the ground there, or ground before it that
    // hides it.
    Q_Terrain& t = MakeShaped(8, 8, [](uint32_t c, uint32_t r) {
        return 3.0f * std::fabs(float(c) - 2.0f) + 0.37f * float(r) + 0.11f * float(c * r % 3);
    });
    const Q_Vec3 eyes[] = {{8.0f, -40.0f, 60.0f}, {-30.0f, 7.0f, 45.0f}, {20.0f, 30.0f, 33.0f}};
    int32_t missed = 0, aimed = 0;
    for (float x : {2.0f, 4.0f, 6.0f})
        for (int32_t k = 0; k < 2000; ++k) {
            const float y = 0.5f + 15.0f * float(k) / 1999.0f;
            const Q_Vec3 target(x, y, t.GetGroundHeight(x, y));
            for (const Q_Vec3& eye : eyes) {
                Q_Vec3 direction(target.x - eye.x, target.y - eye.y, target.z - eye.z);
                direction.Normalize();
                Q_Vec3 hit;
                ++aimed;
                if (t.PickRay(eye, direction, &hit, nullptr) != 1) {
                    ++missed;
                    continue;
                }
                // Not through a crack onto ground beyond: the ray's far end, a
                // million units out, is rounded, which moves a grazing ray's
                // hit by a few tenths of a unit, never by half a tile.
                EXPECT_LE(hit.Distance(eye), target.Distance(eye) + 1.0f) << "at " << x << " " << y;
                EXPECT_NEAR(hit.z, t.GetGroundHeight(hit.x, hit.y), 0.01f) << "at " << x << " " << y;
            }
        }
    EXPECT_EQ(missed, 0) << "of " << aimed << " rays";
}

TEST_F(Q_TerrainPickingTest, AHillInFrontHidesTheGroundBehindIt)
{
    // A ridge at column 4; a shallow ray from the left meets its near face.
    Q_Terrain& t = MakeShaped(8, 8, [](uint32_t c, uint32_t) { return c == 4 ? 6.0f : 0.0f; });
    Q_Vec3 hit;
    ASSERT_EQ(
        t.IntersectSegment(Q_Segment(Q_Vec3(1.0f, 5.0f, 4.0f), Q_Vec3(15.0f, 5.0f, 0.5f)), &hit, nullptr), 1);
    EXPECT_GT(hit.x, 6.0f);
    EXPECT_LE(hit.x, 8.0f);
    EXPECT_NEAR(hit.z, t.GetGroundHeight(hit.x, hit.y), 1e-3f);
}

} // namespace

TEST_F(Q_TerrainPickingTest, RaysWhoseDirectionIsNotANumberOrInfiniteEndWithinTheMap)
{
    Q_Terrain& t = MakeShaped(16, 16, [](uint32_t c, uint32_t r) { return static_cast<float>((c + r) % 3); });
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        Q_Vec3 origin, direction;
    };
    const Case cases[] = {
        {"x not a number", {10.0f, 10.0f, 50.0f}, {nan, 0.3f, -1.0f}},
        {"y not a number", {10.0f, 10.0f, 50.0f}, {0.3f, nan, -1.0f}},
        {"z not a number", {10.0f, 10.0f, 50.0f}, {0.3f, 0.2f, nan}},
        {"all not numbers", {10.0f, 10.0f, 50.0f}, {nan, nan, nan}},
        {"origin not a number", {nan, 10.0f, 50.0f}, {0.3f, 0.2f, -1.0f}},
        {"x infinite", {10.0f, 10.0f, 50.0f}, {inf, 0.3f, -1.0f}},
        {"y minus infinite", {10.0f, 10.0f, 50.0f}, {0.3f, -inf, -1.0f}},
        {"x and y infinite", {10.0f, 10.0f, 50.0f}, {inf, -inf, -1.0f}},
        {"huge", {10.0f, 10.0f, 50.0f}, {3e38f, -3e38f, -1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Q_Vec3 hit(-1.0f, -1.0f, -1.0f);
        if (t.PickRay(c.origin, c.direction, &hit, nullptr)) {
            EXPECT_GE(hit.x, 0.0f);
            EXPECT_LE(hit.x, 32.0f);
            EXPECT_GE(hit.y, 0.0f);
            EXPECT_LE(hit.y, 32.0f);
        }
    }
}

TEST_F(Q_TerrainPickingTest, PassingOverTilesTheSegmentStaysAboveGivesTheAnswerOfTestingEveryTile)
{
    // Hills and a sharp ridge, refreshed: the planes fit the heights.
    Q_Terrain& t = MakeShaped(48, 40, [](uint32_t c, uint32_t r) {
        const float x = static_cast<float>(c), y = static_cast<float>(r);
        return 6.0f * std::sin(x * 0.31f) * std::cos(y * 0.23f) + (c == 20 ? 9.0f : 0.0f) +
               (r % 7 == 3 ? -2.5f : 0.0f);
    });
    float top = -std::numeric_limits<float>::infinity();
    for (uint32_t i = 0; i < t.m_nVertexColumns * t.m_nVertexRows; ++i)
        top = std::max(top, t.m_pVertices[i].height);
    Q_TerrainGrid every(t);
    // Tile by tile, and whole rows above the highest ground at once (the
    // ridge's top, and just above it).
    struct Walk {
        const char* name;
        float groundTop;
    };
    const Walk walks[] = {{"tile by tile", std::numeric_limits<float>::quiet_NaN()},
                          {"rows above the ridge", top},
                          {"rows above a bound just over the ridge", top + 0.01f}};
    uint32_t hits = 0, cases = 0;
    for (const Walk& walk : walks) {
        SCOPED_TRACE(walk.name);
        Q_TerrainGrid passing(t);
        passing.planesFitHeights = true;
        passing.groundTop = walk.groundTop;
        // Segments from every fourth vertex towards lights low and high, from
        // every side, as the shadow casts run, and rays from high above.
        const Q_Vec3 towards[] = {{0.97f, 0.0f, 0.25f}, {-0.6f, -0.7f, 0.3f}, {0.2f, 0.9f, 0.4f},
                                  {0.7f, 0.7f, 0.05f},  {0.0f, -1.0f, 0.5f},  {-0.3f, 0.2f, 0.93f},
                                  {0.6f, -0.1f, -0.2f}, {1.0f, 0.0f, 0.0f},   {0.57f, 0.57f, 0.57f},
                                  {-0.6f, 0.6f, 0.45f}};
        for (uint32_t r = 0; r <= 40; r += 4)
            for (uint32_t c = 0; c <= 48; c += 4)
                for (const Q_Vec3& l : towards) {
                    Q_Vec3 p;
                    t.GetVertexPos(p, c, r);
                    p.z += 0.001f;
                    const Q_Segment segment(
                        Q_Vec3(p.x + 300.0f * l.x, p.y + 300.0f * l.y, p.z + 300.0f * l.z), p);
                    Q_Vec3 hitA, normalA, hitB, normalB;
                    const int32_t a = every.IntersectSegment(segment, &hitA, &normalA);
                    const int32_t b = passing.IntersectSegment(segment, &hitB, &normalB);
                    ++cases;
                    ASSERT_EQ(a, b) << c << ", " << r;
                    if (!a)
                        continue;
                    ++hits;
                    EXPECT_EQ(std::memcmp(&hitA, &hitB, sizeof hitA), 0) << c << ", " << r;
                    EXPECT_EQ(std::memcmp(&normalA, &normalB, sizeof normalA), 0) << c << ", " << r;
                }
    }
    // Most of them meet the ground before their vertex.
    EXPECT_GT(hits, cases / 4);
}
