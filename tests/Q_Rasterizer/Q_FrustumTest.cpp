/*
 * Checks a view frustum that is built from five screen points (four corners and a centre) and a
 * view. The points become rays, and the build also yields planes, corners and bounds, which the
 * sphere and box tests then use. The View helper supplies a known camera and points in its terms,
 * so expected values follow from simple geometry without a device. The last tests start the
 * rasterizer and go through Update, comparing with its own planes and its pick ray. Plane
 * distances are positive on the outside throughout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Q_Camera.h"
#include "Q_Frustum.h"
#include "Q_OBBox.h"
#include "RasterizerFixture.h"

namespace {

// A camera in the engine's right-handed, z-up world: the view matrix holds
// right, up and look in its first three columns.
struct View {
    Q_Vec3 eye;
    Q_Vec3 right, up, look;
    Q_Matrix4 matrix;
    // The half sizes are measured at the near distance, not per unit ahead.
    float nearDistance, farDistance, halfWidth, halfHeight;

    View(const Q_Vec3& eye_, const Q_Vec3& target, const Q_Vec3& worldUp, float horizontalFovDegrees,
         float aspect, float near_, float far_)
        : eye(eye_), nearDistance(near_), farDistance(far_)
    {
        look.Set(target.x - eye.x, target.y - eye.y, target.z - eye.z);
        look.Normalize();
        // The look must not be parallel to worldUp, or this cross product is zero and has no
        // direction to normalize.
        right.Cross(look, worldUp);
        right.Normalize();
        // Needs no normalizing: right and look are unit vectors at a right angle.
        up.Cross(right, look);
        float* m = matrix.m;
        m[0] = right.x, m[4] = right.y, m[8] = right.z;
        m[1] = up.x, m[5] = up.y, m[9] = up.z;
        m[2] = look.x, m[6] = look.y, m[10] = look.z;
        // Moves the eye to the origin of view space by projecting it on each axis. For NorthView
        // the three values are -10, -5 and -20.
        m[12] = -(right.x * eye.x + right.y * eye.y + right.z * eye.z);
        m[13] = -(up.x * eye.x + up.y * eye.y + up.z * eye.z);
        m[14] = -(look.x * eye.x + look.y * eye.y + look.z * eye.z);
        // At 90 degrees and a near distance of 1 this is tan(45 degrees) = 1, and an aspect of 4:3
        // then gives a half height of 0.75.
        halfWidth = nearDistance * std::tan(horizontalFovDegrees * 0.017453292f / 2.0f);
        halfHeight = halfWidth / aspect;
    }

    // The point at distance `ahead` along the look, moved across by
    // (across x ahead) along right and (rise x ahead) along up.
    Q_Vec3 At(float ahead, float across, float rise) const
    {
        // Across and rise are slopes, so they grow with the distance ahead. In NorthView, At(10,
        // -1.1, 0) is (10 - 11, 20 + 10, 5) = (-1, 30, 5).
        return Q_Vec3(eye.x + ahead * (look.x + across * right.x + rise * up.x),
                      eye.y + ahead * (look.y + across * right.y + rise * up.y),
                      eye.z + ahead * (look.z + across * right.z + rise * up.z));
    }

    void Build(Q_Frustum& frustum, const Q_Vec2 points[5]) const
    {
        frustum.BuildFromView(points, matrix, eye, nearDistance, farDistance, halfWidth, halfHeight);
    }
    void BuildWhole(Q_Frustum& frustum) const
    {
        // Four corners and the centre, in the order the frustum expects its rays.
        Q_Vec2 points[5];
        Q_Frustum::GetViewScreenPoints(points);
        Build(frustum, points);
    }
};

// Looking north along +y from (10, 20, 5): 90 degrees across, 4:3, so the
// view reaches 1 across and 0.75 up per unit ahead.
View NorthView()
{
    return View(Q_Vec3(10, 20, 5), Q_Vec3(10, 30, 5), Q_Vec3(0, 0, 1), 90.0f, 4.0f / 3.0f, 1.0f, 100.0f);
}

int Inside(const Q_Frustum& frustum, const Q_Vec3& point)
{
    // Starts non-zero, so a point inside passes only if TestCorners clears the code.
    uint32_t code = 1;
    Q_Vec3 points[8];
    // All eight corners on one spot turn the box test into a point test.
    for (Q_Vec3& p : points)
        p = point;
    int result = frustum.TestCorners(points, code);
    EXPECT_EQ(result ? 0u : Q_FRUSTUM_OUTSIDE, code);
    return result;
}

} // namespace

TEST(Q_Frustum, StartsClearedAndUnbuilt)
{
    Q_Frustum frustum;
    // Fields are dirtied first, because Clear on a fresh object would pass even if it did nothing.
    frustum.valid = 1;
    frustum.planes[3].d = 5;
    frustum.corners[7].z = 1;
    frustum.Clear();
    EXPECT_EQ(0, frustum.valid);
    EXPECT_EQ(0, frustum.validAgain);
    for (const Q_Plane& plane : frustum.planes) {
        EXPECT_EQ(0.0f, plane.a);
        EXPECT_EQ(0.0f, plane.c);
        EXPECT_EQ(0.0f, plane.d);
    }
    EXPECT_EQ(0.0f, frustum.corners[7].z);
    EXPECT_EQ(0.0f, Q_Frustum().boundsSize.x);
}

TEST(Q_Frustum, RectangleOfTheWholeScreenInEitherDirectionGivesTheViewPoints)
{
    Q_Vec2 view[5];
    Q_Frustum::GetViewScreenPoints(view);
    // The four diagonals of a drag across the screen. The points must come out in the same order
    // for each, so later code need not know where the drag began.
    struct Drag {
        int32_t left, top, right, bottom;
    } drags[] = {{0, 0, 640, 480}, {640, 480, 0, 0}, {640, 0, 0, 480}, {0, 480, 640, 0}};
    for (const Drag& d : drags) {
        Q_Vec2 points[5];
        Q_Frustum::GetRectScreenPoints(d.left, d.top, d.right, d.bottom, 640, 480, points);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(view[i].x, points[i].x) << d.left << "," << d.top << " point " << i;
            EXPECT_EQ(view[i].y, points[i].y) << d.left << "," << d.top << " point " << i;
        }
    }
}

TEST(Q_Frustum, RectangleScreenPointsRunFromLeftBottomWithYUp)
{
    Q_Vec2 points[5];
    // The upper-left quarter of a 640 x 480 screen.
    Q_Frustum::GetRectScreenPoints(0, 0, 320, 240, 640, 480, points);
    // Pixels count down from the top, while screen points run from -1 to 1 with y up: pixel x 320
    // of 640 gives 0, and pixel y 0 gives 1. The order is left-bottom, left-top, right-top,
    // right-bottom, centre.
    const float expected[5][2] = {{-1, 0}, {-1, 1}, {0, 1}, {0, 0}, {-0.5f, 0.5f}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(expected[i][0], points[i].x) << i;
        EXPECT_EQ(expected[i][1], points[i].y) << i;
    }
}

TEST(Q_Frustum, BuildGivesUnitRaysCornersAtNearAndFarAndTheirBounds)
{
    View view = NorthView();
    Q_Frustum frustum;
    view.BuildWhole(frustum);
    EXPECT_EQ(0, frustum.valid) << "the flags belong to the rasterizer's update";

    for (const Q_Vec3& ray : frustum.rays)
        EXPECT_NEAR(1.0f, ray.Length(), 1e-6f);
    EXPECT_NEAR(0.0f, frustum.rays[Q_Frustum::kCentre].x, 1e-6f);
    EXPECT_NEAR(1.0f, frustum.rays[Q_Frustum::kCentre].y, 1e-6f);

    // Left-bottom at the near distance, then at the far distance.
    float length = std::sqrt(1.0f + 1.0f + 0.75f * 0.75f);
    // Corners lie at the near and far distances along the unit rays, not on planes across the
    // look. The corner ray (-1, 1, -0.75) is about 1.6008 long, so a distance of 1 along it
    // reaches only 0.6247 ahead.
    Q_Vec3 nearLeftBottom = view.At(1.0f / length, -1.0f, -0.75f);
    EXPECT_NEAR(nearLeftBottom.x, frustum.corners[0].x, 1e-5f);
    EXPECT_NEAR(nearLeftBottom.y, frustum.corners[0].y, 1e-5f);
    EXPECT_NEAR(nearLeftBottom.z, frustum.corners[0].z, 1e-5f);
    Q_Vec3 farRightTop = view.At(100.0f / length, 1.0f, 0.75f);
    EXPECT_NEAR(farRightTop.x, frustum.corners[5].x, 1e-3f);
    EXPECT_NEAR(farRightTop.z, frustum.corners[5].z, 1e-3f);

    // The far corners span the bounds across; the near ones lie in front.
    float farAhead = 100.0f / length;
    // 100 / 1.6008 is about 62.47 ahead, so the bounds are about 124.9 wide, 93.7 high and 61.8
    // deep.
    EXPECT_NEAR(2.0f * farAhead, frustum.boundsSize.x, 1e-3f);
    EXPECT_NEAR(1.5f * farAhead, frustum.boundsSize.z, 1e-3f);
    EXPECT_NEAR(farAhead - 1.0f / length, frustum.boundsSize.y, 1e-3f);
    EXPECT_NEAR(10.0f, frustum.boundsCentre.x, 1e-3f);
    EXPECT_NEAR(5.0f, frustum.boundsCentre.z, 1e-3f);
    // The centre lies halfway between the near and far corners along +y, at about 20 + 63.09 / 2 =
    // 51.55.
    EXPECT_NEAR(20.0f + (farAhead + 1.0f / length) / 2.0f, frustum.boundsCentre.y, 1e-3f);
}

TEST(Q_Frustum, EachPlaneHasTheOutsideOfItsOwnSideAbove)
{
    View view = NorthView();
    Q_Frustum frustum;
    view.BuildWhole(frustum);

    // Unit normals make GetDistance a true length, which the sphere test needs when it compares it
    // with a radius.
    for (const Q_Plane& plane : frustum.planes)
        EXPECT_NEAR(1.0f, std::sqrt(plane.a * plane.a + plane.b * plane.b + plane.c * plane.c), 1e-6f);

    // Each point breaks just one plane. The view reaches 1 across and 0.75 up per unit ahead, so
    // at 10 ahead a slope of 1.1 is one unit too far to the side and 0.8 half a unit too high.
    struct Case {
        int plane;
        Q_Vec3 point;
    } outside[] = {
        {Q_Frustum::kLeft, view.At(10, -1.1f, 0)}, {Q_Frustum::kRight, view.At(10, 1.1f, 0)},
        {Q_Frustum::kTop, view.At(10, 0, 0.8f)},   {Q_Frustum::kBottom, view.At(10, 0, -0.8f)},
        {Q_Frustum::kFar, view.At(100.5f, 0, 0)},
    };
    for (const Case& c : outside) {
        for (int i = 0; i < Q_Frustum::kPlaneCount; ++i) {
            float distance = frustum.planes[i].GetDistance(c.point);
            if (i == c.plane)
                EXPECT_GT(distance, 0.0f) << "plane " << i;
            else
                EXPECT_LT(distance, 0.0f) << "point outside plane " << c.plane << ", plane " << i;
        }
        EXPECT_EQ(0, Inside(frustum, c.point));
    }

    // Both slopes stay just below the limits of 1 and 0.75.
    EXPECT_EQ(1, Inside(frustum, view.At(50, 0.9f, -0.7f)));
    // The near plane lies the near distance behind the eye, facing back.
    EXPECT_LT(frustum.planes[Q_Frustum::kNear].GetDistance(view.At(-0.5f, 0, 0)), 0.0f);
    EXPECT_GT(frustum.planes[Q_Frustum::kNear].GetDistance(view.At(-1.5f, 0, 0)), 0.0f);
}

TEST(Q_Frustum, RectangleFrustumHoldsOnlyWhatLiesBehindTheRectangle)
{
    View view = NorthView();
    Q_Frustum whole;
    view.BuildWhole(whole);
    Q_Frustum part;
    Q_Vec2 points[5];
    // The left half of the screen, dragged from bottom-right to top-left.
    Q_Frustum::GetRectScreenPoints(320, 480, 0, 0, 640, 480, points);
    view.Build(part, points);

    Q_Vec3 leftThing = view.At(30, -0.5f, 0.2f);
    Q_Vec3 rightThing = view.At(30, 0.5f, 0.2f);
    EXPECT_EQ(1, Inside(whole, leftThing));
    EXPECT_EQ(1, Inside(whole, rightThing));
    EXPECT_EQ(1, Inside(part, leftThing));
    EXPECT_EQ(0, Inside(part, rightThing));

    // Its centre ray runs through the middle of the left half.
    Q_Vec3 centre = part.rays[Q_Frustum::kCentre];
    // The centre point is (-0.5, 0), so the ray is (-0.5, 1, 0) divided by its length sqrt(1.25),
    // giving x of about -0.447.
    EXPECT_NEAR(-0.5f / std::sqrt(1.25f), centre.x, 1e-6f);
}

TEST(Q_Frustum, ClassifySphereTellsInsideStraddlingAndOutside)
{
    View view = NorthView();
    Q_Frustum frustum;
    view.BuildWhole(frustum);
    struct Case {
        const char* what;
        Q_Vec3 centre;
        float radius;
        // A sphere is visible while its centre is no more than the radius outside a plane, and
        // fully inside while it is at least the radius within all of them. Touching therefore
        // counts in both cases: distance 1 with radius 1 is visible, with radius 0.999 it is not.
        int visible, fullyInside;
    } cases[] = {
        {"well inside", view.At(10, 0, 0), 1.0f, 1, 1},
        {"straddling the left plane", view.At(10, -1.0f, 0), 1.0f, 1, 0},
        // The far plane lies at y = 120 with the normal +y, exactly.
        {"touching the far plane from outside", Q_Vec3(10, 121, 5), 1.0f, 1, 0},
        {"just short of the far plane", Q_Vec3(10, 121, 5), 0.999f, 0, 0},
        {"touching the far plane from inside", Q_Vec3(10, 119, 5), 1.0f, 1, 1},
        {"outside on the left", view.At(10, -1.5f, 0), 1.0f, 0, 0},
        {"beyond the far plane", view.At(110, 0, 0), 5.0f, 0, 0},
        {"reaching back over the far plane", view.At(102, 0, 0), 5.0f, 1, 0},
        {"around the eye", view.eye, 0.5f, 1, 0},
    };
    for (const Case& c : cases) {
        // Neither valid answer is -1, so the check fails if the flag is left unwritten for a
        // sphere that is outside.
        int fullyInside = -1;
        EXPECT_EQ(c.visible, frustum.ClassifySphere(c.centre, c.radius, fullyInside)) << c.what;
        EXPECT_EQ(c.fullyInside, fullyInside) << c.what;
    }
}

TEST(Q_Frustum, BoxMeetsTheFrustumOnlyWithACornerInside)
{
    View view = NorthView();
    Q_Frustum frustum;
    view.BuildWhole(frustum);

    Q_OBBox box;
    box.halfExtents.Set(1, 1, 1);
    box.centre = view.At(20, 0, 0);
    EXPECT_EQ(1, frustum.IntersectsOBBox(box));

    // At 20 ahead the view reaches 20 to the left; this centre is 40 to the left, and a half
    // extent of 1 cannot bridge that.
    box.centre = view.At(20, -2.0f, 0);
    EXPECT_EQ(0, frustum.IntersectsOBBox(box));

    // Just outside on the left, until a quarter turn about z swings a corner in.
    box.halfExtents.Set(1, 0.1f, 0.1f);
    // At y = 40 the left edge is at x = 10 - 20 = -10. The box ends at -11.2 + 1 = -10.2 and stays
    // outside.
    box.centre = Q_Vec3(10 - 20 - 1.2f, 40, 5);
    EXPECT_EQ(0, frustum.IntersectsOBBox(box));
    box.halfExtents.Set(0.1f, 3, 0.1f);
    // The centre is still outside, but at y = 43 the edge has moved out to x = -13, so the far
    // corners at x = -10.4 are inside.
    box.centre = Q_Vec3(10 - 20 - 0.5f, 40, 5);
    EXPECT_EQ(1, frustum.IntersectsOBBox(box)) << "the far end reaches inside";
    box.halfExtents.Set(3, 0.1f, 0.1f);
    // Turns the long x axis onto y, which gives the same box as before through the rotation
    // instead of the extents.
    box.rotation.SetAxisAngleDeg(Q_Vec3(0, 0, 1), 90.0f);
    EXPECT_EQ(1, frustum.IntersectsOBBox(box)) << "turned the same way";

    // A box far larger than the frustum, enclosing it: no corner inside.
    Q_OBBox huge;
    huge.halfExtents.Set(1000, 1000, 1000);
    huge.centre = view.eye;
    // A result of 0 means that no corner lies inside, not that the two volumes are apart.
    EXPECT_EQ(0, frustum.IntersectsOBBox(huge));
}

namespace {

class Q_FrustumOnTheRasterizer : public RasterizerFixture {
  protected:
    // Starts the rasterizer on the 640 x 480 window looking north from (10, 20, 5).
    bool StartLookingNorth()
    {
        if (Start(&mode) < 0)
            return false;
        Q_Camera camera;
        // 1.5707964 radians are 90 degrees, so this view matches NorthView.
        camera.SetProjection(1.5707964f, 4.0f / 3.0f, 1.0f, 100.0f);
        camera.SetLookAt(Q_Vec3(10, 20, 5), Q_Vec3(10, 30, 5), Q_Vec3(0, 0, 1));
        // Apply hands the view to the rasterizer's globals, so the local camera may go out of
        // scope here.
        return camera.Apply() >= 0;
    }

    static void ExpectPlanes(const Q_Plane* expected, const Q_Frustum& frustum, const char* what)
    {
        for (int i = 0; i < Q_Frustum::kPlaneCount; ++i) {
            EXPECT_NEAR(expected[i].a, frustum.planes[i].a, 1e-6f) << what << " plane " << i;
            EXPECT_NEAR(expected[i].b, frustum.planes[i].b, 1e-6f) << what << " plane " << i;
            EXPECT_NEAR(expected[i].c, frustum.planes[i].c, 1e-6f) << what << " plane " << i;
            // The tolerance is wider than for the normals because d grows with world coordinates,
            // up to about 120 for the far plane, where a float is coarser.
            EXPECT_NEAR(expected[i].d, frustum.planes[i].d, 1e-4f) << what << " plane " << i;
        }
    }

    // Kept as a member so that the address given to Start stays valid for the whole test.
    Q_DisplayMode mode = EditorMode();
};

} // namespace

TEST_F(Q_FrustumOnTheRasterizer, UpdateWithoutARasterizerLeavesTheFrustumAsItWas)
{
    ASSERT_EQ(0, Rasterizer_IsInstalled());
    Q_Frustum frustum;
    NorthView().BuildWhole(frustum);
    // The snapshot is of a built frustum, so an Update that cleared or rebuilt anything would show
    // up in the byte comparison below.
    Q_Frustum before = frustum;
    RECT rect{0, 0, 100, 100};
    frustum.Update(&rect, 640, 480);
    frustum.Update(nullptr, 0, 0);
    EXPECT_EQ(0, frustum.valid);
    EXPECT_EQ(0, frustum.validAgain);
    EXPECT_EQ(0, std::memcmp(&before, &frustum, sizeof frustum));
}

TEST_F(Q_FrustumOnTheRasterizer, WholeScreenInAnyFormGivesTheRasterizersOwnPlanes)
{
    REQUIRE_WINDOW(640, 480);
    ASSERT_TRUE(StartLookingNorth());

    Q_Frustum whole;
    // A null rectangle selects the whole screen, and the size is then not needed.
    whole.Update(nullptr, 0, 0);
    EXPECT_EQ(1, whole.valid);
    EXPECT_EQ(1, whole.validAgain);
    ExpectPlanes(Rasterizer_FrustumPlanes, whole, "null rectangle");

    struct Form {
        const char* what;
        RECT rect;
        // A width or height of 0 is taken from the rasterizer, each on its own, as the last row
        // shows with only the height missing.
        int32_t width, height;
    } forms[] = {
        {"the screen's rectangle", {0, 0, 640, 480}, 640, 480},
        {"dragged from bottom-right", {640, 480, 0, 0}, 640, 480},
        {"size from the rasterizer", {0, 0, 640, 480}, 0, 0},
        {"height from the rasterizer", {0, 480, 640, 0}, 640, 0},
    };
    for (const Form& f : forms) {
        Q_Frustum frustum;
        frustum.Update(&f.rect, f.width, f.height);
        EXPECT_EQ(1, frustum.valid) << f.what;
        ExpectPlanes(Rasterizer_FrustumPlanes, frustum, f.what);
    }
}

TEST_F(Q_FrustumOnTheRasterizer, RectangleSelectsWhatThePickRayThroughItMeets)
{
    REQUIRE_WINDOW(640, 480);
    ASSERT_TRUE(StartLookingNorth());

    // Something 40 units out along the ray through the pixel (100, 100).
    RECT client{0, 0, 640, 480};
    Q_Vec3 direction;
    // Takes the direction from the picking code, so the test ties the drag rectangle and the pick
    // ray to the same pixel.
    Rasterizer_ScreenToWorldRay(100, 100, client, &direction);
    Q_Vec3 eye = Rasterizer_CurrentLookAt.eye;
    Q_Vec3 thing(eye.x + 40 * direction.x, eye.y + 40 * direction.y, eye.z + 40 * direction.z);

    // Pixel (100, 100) lies in the first rectangle and in the same one dragged backwards. The
    // third is near the screen centre, and the fourth covers the same rows on the right-hand side.
    struct Drag {
        RECT rect;
        int selected;
    } drags[] = {
        {{80, 80, 120, 120}, 1},
        {{120, 120, 80, 80}, 1},
        {{300, 200, 340, 280}, 0},
        {{540, 80, 580, 120}, 0},
    };
    for (const Drag& d : drags) {
        Q_Frustum frustum;
        frustum.Update(&d.rect, 640, 480);
        int fullyInside = -1;
        // The object is about 31 units ahead, where the 20 pixels from the rectangle's middle to
        // its edge span about 1.9 units. A radius of 0.1 is thus either fully inside or fully out,
        // so both results equal the expected selection.
        EXPECT_EQ(d.selected, frustum.ClassifySphere(thing, 0.1f, fullyInside))
            << d.rect.left << "," << d.rect.top;
        EXPECT_EQ(d.selected, fullyInside);
        Q_OBBox box;
        box.halfExtents.Set(0.1f, 0.1f, 0.1f);
        box.centre = thing;
        EXPECT_EQ(d.selected, frustum.IntersectsOBBox(box));
    }
}
