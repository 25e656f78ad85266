/*
 * Pins down the results of the ray, bounding, sphere-merge and segment/triangle helpers on inputs
 * small enough to check by hand. Each call hands its result back through output arguments or a
 * return value, and the points are compared by a shared helper. Two tests start the output at
 * marker values to show that a failed call left it alone. The segment tests share one triangle and
 * one plane declared halfway down, while some point-in-triangle tests build triangles on other
 * planes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Q_Geometry.h"

namespace {

// Allows four units in the last place per component, so an expected zero admits next to no
// rounding error.
void ExpectPoint(const Q_Vec3& p, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(x, p.x);
    EXPECT_FLOAT_EQ(y, p.y);
    EXPECT_FLOAT_EQ(z, p.z);
}

const Q_Vec3 kOrigin(0.0f, 0.0f, 0.0f);
const Q_Vec3 kAlongX(1.0f, 0.0f, 0.0f);

} // namespace

TEST(Q_Geometry, RaySphereGivesTheNearerCrossingOfTheWholeLine)
{
    Q_Vec3 point;
    // The sphere spans x = 4 to x = 6 on the line, and the crossing with the smaller parameter is
    // expected. ASSERT ends the test on a miss, since the point only has meaning after a hit.
    ASSERT_TRUE(Q_IntersectRaySphere(kOrigin, kAlongX, 1.0f, Q_Vec3(5.0f, 0.0f, 0.0f), point));
    ExpectPoint(point, 4.0f, 0.0f, 0.0f);

    // No test that the crossing lies ahead of the origin.
    ASSERT_TRUE(Q_IntersectRaySphere(kOrigin, kAlongX, 1.0f, Q_Vec3(-5.0f, 0.0f, 0.0f), point));
    ExpectPoint(point, -6.0f, 0.0f, 0.0f);
    // From the centre of a sphere of radius 2 the crossings are x = -2 and x = 2, and the one
    // behind the origin wins.
    ASSERT_TRUE(Q_IntersectRaySphere(kOrigin, kAlongX, 2.0f, kOrigin, point));
    ExpectPoint(point, -2.0f, 0.0f, 0.0f);
}

TEST(Q_Geometry, RaySphereMissLeavesThePoint)
{
    Q_Vec3 point(7.0f, 8.0f, 9.0f);
    // The centre lies 2 off the line, more than the radius of 1, so the marker values must
    // survive.
    EXPECT_FALSE(Q_IntersectRaySphere(kOrigin, kAlongX, 1.0f, Q_Vec3(5.0f, 2.0f, 0.0f), point));
    ExpectPoint(point, 7.0f, 8.0f, 9.0f);
}

TEST(Q_Geometry, BoundingBoxOfNoPointsKeepsTheStartValues)
{
    Q_Vec3 min, max;
    // With a count of 0 the null array is not to be read. The result has min above max, which lets
    // a caller recognise an empty box.
    Q_GetBoundingBox(nullptr, 0, min, max);
    ExpectPoint(min, 3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
    ExpectPoint(max, -3.4028235e38f, -3.4028235e38f, -3.4028235e38f);
}

TEST(Q_Geometry, BoundingBoxAndRadiusOfPoints)
{
    const Q_Vec3 points[] = {{1.0f, -2.0f, 3.0f}, {-4.0f, 5.0f, 0.0f}, {2.0f, 0.0f, -6.0f}};
    Q_Vec3 min, max;
    Q_GetBoundingBox(points, 3, min, max);
    // Bounds are taken per component: min x comes from the second point, min y from the first and
    // min z from the third.
    ExpectPoint(min, -4.0f, -2.0f, -6.0f);
    ExpectPoint(max, 2.0f, 5.0f, 3.0f);

    // The squared distances from the origin are 14, 41 and 40, so the second point sets the
    // radius.
    EXPECT_FLOAT_EQ(std::sqrt(41.0f), Q_GetBoundingRadius(points, 3, kOrigin));
    EXPECT_EQ(0.0f, Q_GetBoundingRadius(points, 0, kOrigin));
}

TEST(Q_Geometry, MergeSpheres)
{
    // An all-zero sphere 1 is unset and takes sphere 2.
    Q_Vec3 c1 = kOrigin;
    float r1 = 0.0f;
    Q_MergeSpheres(c1, r1, Q_Vec3(3.0f, 4.0f, 5.0f), 2.0f);
    ExpectPoint(c1, 3.0f, 4.0f, 5.0f);
    EXPECT_EQ(2.0f, r1);

    // Sphere 2 inside sphere 1: nothing changes.
    Q_MergeSpheres(c1, r1, Q_Vec3(3.5f, 4.0f, 5.0f), 1.0f);
    // Centre distance 0.5 plus radius 1 gives 1.5, within the radius of 2.
    ExpectPoint(c1, 3.0f, 4.0f, 5.0f);
    EXPECT_EQ(2.0f, r1);

    // Sphere 2 holds sphere 1: sphere 1 becomes sphere 2.
    Q_MergeSpheres(c1, r1, Q_Vec3(3.0f, 4.0f, 6.0f), 10.0f);
    // Centre distance 1 plus the old radius 2 gives 3, within the new radius of 10.
    ExpectPoint(c1, 3.0f, 4.0f, 6.0f);
    EXPECT_EQ(10.0f, r1);

    // Two unit spheres 4 apart: radius 3, centred midway.
    Q_Vec3 c = kOrigin;
    float r = 1.0f;
    Q_MergeSpheres(c, r, Q_Vec3(4.0f, 0.0f, 0.0f), 1.0f);
    // The union spans x = -1 to x = 5, a length of 6.
    ExpectPoint(c, 2.0f, 0.0f, 0.0f);
    EXPECT_EQ(3.0f, r);
}

namespace {

// A right triangle on the ground plane z = 0.
const Q_Vec3 kA(0.0f, 0.0f, 0.0f);
const Q_Vec3 kB(10.0f, 0.0f, 0.0f);
const Q_Vec3 kC(0.0f, 10.0f, 0.0f);
// Relies on the default constructor giving the plane z = 0; the crossing points expected below
// depend on it.
const Q_Plane kGround;

} // namespace

TEST(Q_Geometry, SegmentCrossingTheTriangle)
{
    Q_Vec3 point;
    // The ends lie 5 above and 5 below the plane, so the crossing is halfway. It is inside because
    // x + y = 4 is below 10.
    EXPECT_TRUE(Q_IntersectSegmentTriangle(Q_Vec3(2.0f, 2.0f, 5.0f), Q_Vec3(2.0f, 2.0f, -5.0f), kA, kB, kC,
                                           kGround, &point));
    ExpectPoint(point, 2.0f, 2.0f, 0.0f);
    // The output pointer is optional: null must still report the hit.
    EXPECT_TRUE(Q_IntersectSegmentTriangle(Q_Vec3(2.0f, 2.0f, 5.0f), Q_Vec3(2.0f, 2.0f, -5.0f), kA, kB, kC,
                                           kGround, nullptr));
}

TEST(Q_Geometry, SegmentEndingOnThePlaneCounts)
{
    Q_Vec3 point;
    EXPECT_TRUE(Q_IntersectSegmentTriangle(Q_Vec3(1.0f, 3.0f, 5.0f), Q_Vec3(3.0f, 1.0f, 0.0f), kA, kB, kC,
                                           kGround, &point));
    ExpectPoint(point, 3.0f, 1.0f, 0.0f);
}

TEST(Q_Geometry, SegmentInThePlaneTestsItsStart)
{
    Q_Vec3 point;
    // No single crossing exists when both ends lie in the plane, so the start stands in for it.
    EXPECT_TRUE(Q_IntersectSegmentTriangle(Q_Vec3(2.0f, 2.0f, 0.0f), Q_Vec3(20.0f, 20.0f, 0.0f), kA, kB, kC,
                                           kGround, &point));
    ExpectPoint(point, 2.0f, 2.0f, 0.0f);
    // With the ends swapped the call fails although the segment runs into the triangle, and the
    // start is still written out.
    EXPECT_FALSE(Q_IntersectSegmentTriangle(Q_Vec3(20.0f, 20.0f, 0.0f), Q_Vec3(2.0f, 2.0f, 0.0f), kA, kB, kC,
                                            kGround, &point));
    ExpectPoint(point, 20.0f, 20.0f, 0.0f);
}

TEST(Q_Geometry, SegmentOnOneSideLeavesThePoint)
{
    Q_Vec3 point(7.0f, 7.0f, 7.0f);
    EXPECT_FALSE(Q_IntersectSegmentTriangle(Q_Vec3(2.0f, 2.0f, 5.0f), Q_Vec3(2.0f, 2.0f, 1.0f), kA, kB, kC,
                                            kGround, &point));
    EXPECT_FALSE(Q_IntersectSegmentTriangle(Q_Vec3(2.0f, 2.0f, -5.0f), Q_Vec3(2.0f, 2.0f, -1.0f), kA, kB, kC,
                                            kGround, &point));
    ExpectPoint(point, 7.0f, 7.0f, 7.0f);
}

TEST(Q_Geometry, SegmentCrossingThePlaneOutsideGivesThePointButFails)
{
    Q_Vec3 point;
    // The plane is met a quarter of the way down, but 8 + 8 exceeds 10. A false result therefore
    // does not imply an unchanged point.
    EXPECT_FALSE(Q_IntersectSegmentTriangle(Q_Vec3(8.0f, 8.0f, 1.0f), Q_Vec3(8.0f, 8.0f, -3.0f), kA, kB, kC,
                                            kGround, &point));
    ExpectPoint(point, 8.0f, 8.0f, 0.0f);
}

TEST(Q_Geometry, PointInTriangleHasATolerance)
{
    struct Case {
        Q_Vec3 point;
        bool inside;
    };
    // Points up to 5e-7 outside an edge pass and points 1e-5 outside fail, which brackets the
    // tolerance without fixing its exact value.
    const Case cases[] = {
        {{2.0f, 2.0f, 0.0f}, true},    {{5.0f, 5.0f, 0.0f}, true},   // on the long edge
        {{2.0f, -1e-7f, 0.0f}, true},  {{-1e-7f, 2.0f, 0.0f}, true}, // just outside an edge
        {{-5e-7f, 5.0f, 0.0f}, true},                                // left of the two leftmost corners
        {{2.0f, -1e-5f, 0.0f}, false}, {{5.01f, 5.0f, 0.0f}, false}, {{-1e-5f, 2.0f, 0.0f}, false},
        {{10.0f, 0.0f, 0.0f}, true},   {{10.1f, 0.0f, 0.0f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, Q_PointInTriangle(c.point, kA, kB, kC, kGround))
            << c.point.x << ", " << c.point.y;
}

TEST(Q_Geometry, PointInTriangleDropsTheDominantNormalAxis)
{
    // A triangle on the plane x = 5: tested in (y, z).
    const Q_Vec3 a(5.0f, 0.0f, 0.0f), b(5.0f, 10.0f, 0.0f), c(5.0f, 0.0f, 10.0f);
    // Dropping z here would flatten the triangle to a line. In (y, z) the sums 4 and 16 fall on
    // either side of the long edge at 10.
    const Q_Plane plane(1.0f, 0.0f, 0.0f, -5.0f);
    EXPECT_TRUE(Q_PointInTriangle(Q_Vec3(5.0f, 2.0f, 2.0f), a, b, c, plane));
    EXPECT_FALSE(Q_PointInTriangle(Q_Vec3(5.0f, 8.0f, 8.0f), a, b, c, plane));

    // A triangle on the plane y = 5: tested in (x, z).
    const Q_Vec3 d(0.0f, 5.0f, 0.0f), e(10.0f, 5.0f, 0.0f), f(0.0f, 5.0f, 10.0f);
    // The normal is -1 along y, so the axis has to be picked by magnitude; by signed value the
    // zeros beside it would win.
    const Q_Plane yPlane(0.0f, -1.0f, 0.0f, 5.0f);
    EXPECT_TRUE(Q_PointInTriangle(Q_Vec3(2.0f, 5.0f, 2.0f), d, e, f, yPlane));
    EXPECT_FALSE(Q_PointInTriangle(Q_Vec3(8.0f, 5.0f, 8.0f), d, e, f, yPlane));
}

TEST(Q_Geometry, PointInTriangleRejectsATriangleDegenerateInTheProjection)
{
    // Seen along z the triangle is a line.
    const Q_Vec3 a(0.0f, 0.0f, 0.0f), b(0.0f, 0.0f, 10.0f), c(10.0f, 0.0f, 0.0f);
    // The point lies inside the triangle in space, but the plane passed in makes z the dropped
    // axis and the projection has no area.
    EXPECT_FALSE(Q_PointInTriangle(Q_Vec3(1.0f, 0.0f, 1.0f), a, b, c, kGround));
}
