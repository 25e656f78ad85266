/*
 * Checks a camera that keeps a target and a spherical offset (radius, azimuth, polar angle) and
 * derives its eye from them. Orbit, SetOrbitDegrees, MoveTarget, MoveEyeTo and SetLookAt change
 * that state, and the tests compare eye, target and angles afterwards. SetProjection and Apply
 * store or derive values on their own, but build matrices only once a rasterizer is installed. The
 * later tests cover the column layout of the view matrix, the billboard matrix taken from it, and
 * the hand-over to the rasterizer's globals.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Q_Camera.h"
#include "Q_Math.h"
#include "RasterizerFixture.h"

namespace {

// The tolerance is absolute and applies to each component; 0.0f demands equal values, though -0
// still matches 0.
void ExpectVec(const Q_Vec3& expected, const Q_Vec3& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// eye - target must be the point of the orbit.
void ExpectEyeOnOrbit(const Q_Camera& camera)
{
    Q_Vec3 offset;
    // The camera itself serves as the spherical coordinate, so the offset comes from its current
    // radius, azimuth and polar angle.
    offset.SetFromSpherical(camera);
    ExpectVec(Q_Vec3(camera.target.x + offset.x, camera.target.y + offset.y, camera.target.z + offset.z),
              camera.eye, 1e-5f);
}

} // namespace

TEST(Q_Camera, NewCameraLooksLevelAlongYFromOneUnitAway)
{
    Q_Camera camera;
    EXPECT_EQ(1.0f, camera.radius);
    // Azimuth -90 degrees and polar angle 90 degrees at radius 1 give the offset (0, -1, 0), hence
    // the eye below.
    EXPECT_FLOAT_EQ(-Q_PI_FLOAT / 2.0f, camera.azimuth);
    EXPECT_FLOAT_EQ(Q_PI_FLOAT / 2.0f, camera.polar);
    ExpectVec(Q_Vec3(0, -1, 0), camera.eye, 0.0f);
    ExpectVec(Q_Vec3(0, 0, 0), camera.target, 0.0f);
    ExpectVec(Q_Vec3(0, 0, 1), camera.up, 0.0f);
    EXPECT_EQ(1.0f, camera.nearDistance);
    EXPECT_EQ(1000.0f, camera.farDistance);
    for (int i = 0; i < 16; ++i) {
        // Indices 0, 5, 10 and 15 are the diagonal, so both matrices must start as the identity.
        EXPECT_EQ(i % 5 == 0 ? 1.0f : 0.0f, camera.view.m[i]);
        EXPECT_EQ(i % 5 == 0 ? 1.0f : 0.0f, camera.projection.m[i]);
    }
}

TEST(Q_Camera, OrbitClampsTheDistanceToNearAndFarAndThePitchShortOfThePoles)
{
    struct Case {
        float startDistance, deltaDistance, deltaPitch;
        // Expected results after the clamp to 1..1000: 3 - 5 ends at 1 and 3 + 5000 at 1000. A NaN
        // distance ends at the far limit instead of spreading into the eye.
        float distance, pitch;
    } cases[] = {
        {3, -5, 0, 1, Q_PI_FLOAT / 2.0f},
        {3, 5000, 0, 1000, Q_PI_FLOAT / 2.0f},
        {3, std::numeric_limits<float>::quiet_NaN(), 0, 1000, Q_PI_FLOAT / 2.0f},
        {3, 2, 0, 5, Q_PI_FLOAT / 2.0f},
        {3, 0, -1000, 3, 0.0017453292f},
        {3, 0, 1000, 3, 3.1398473f},
        {3, 0, -45, 3, Q_PI_FLOAT / 4.0f},
    };
    for (const Case& c : cases) {
        Q_Camera camera;
        camera.SetTarget(Q_Vec3(5, 6, 7));
        // Starting at a pitch of 90 degrees, a change of -45 leaves 45 degrees, while changes of
        // 1000 either way hit the limits.
        camera.SetOrbitDegrees(c.startDistance, 30, 90);
        camera.Orbit(c.deltaDistance, 0, c.deltaPitch);
        EXPECT_EQ(c.distance, camera.radius) << c.deltaDistance;
        EXPECT_FLOAT_EQ(c.pitch, camera.polar) << c.deltaPitch;
        ExpectEyeOnOrbit(camera);
    }
    // The limits are 0.1 and 179.9 degrees in radians, which keeps the viewing direction from
    // becoming parallel to the z axis.
    EXPECT_EQ(0.0017453292f, Q_CAMERA_MIN_PITCH);
    EXPECT_EQ(3.1398473f, Q_CAMERA_MAX_PITCH);
}

TEST(Q_Camera, OrbitTurnsTheYawWithoutWrapping)
{
    Q_Camera camera;
    camera.SetOrbitDegrees(10, 0, 60);
    camera.Orbit(0, 720, 0);
    // Two full turns stay in the azimuth as about 12.566 radians; code that compares yaws has to
    // allow for values beyond one turn.
    EXPECT_FLOAT_EQ(720.0f * 0.017453292f, camera.azimuth);
    ExpectEyeOnOrbit(camera);
}

TEST(Q_Camera, OrbitInDegreesPutsTheEyeAroundTheTarget)
{
    Q_Camera camera;
    camera.SetTarget(Q_Vec3(1, 2, 3));
    // Yaw 90 at pitch 90 points along +y, so the eye is the target (1, 2, 3) plus (0, 10, 0).
    camera.SetOrbitDegrees(10, 90, 90);
    ExpectVec(Q_Vec3(1, 12, 3), camera.eye, 1e-5f);

    // Straight above at a pitch of 0; the yaw turns from +x towards +y.
    camera.SetOrbitDegrees(4, 0, 0);
    ExpectVec(Q_Vec3(1, 2, 7), camera.eye, 1e-5f);
    camera.SetOrbitDegrees(2, 180, 90);
    ExpectVec(Q_Vec3(-1, 2, 3), camera.eye, 1e-5f);

    // No clamping here.
    camera.SetOrbitDegrees(5000, 400, 200);
    // The values set above lie outside the far distance of 1000, a full turn and a half turn, and
    // must come back unchanged apart from rounding.
    float distance, yaw, pitch;
    camera.GetOrbitDegrees(distance, yaw, pitch);
    EXPECT_EQ(5000.0f, distance);
    EXPECT_NEAR(400.0f, yaw, 1e-3f);
    EXPECT_NEAR(200.0f, pitch, 1e-3f);
}

TEST(Q_Camera, MoveTargetMovesTargetAndEyeByTwiceTheDelta)
{
    Q_Camera camera;
    camera.SetOrbitDegrees(10, 45, 60);
    // Copied before the move, since MoveTarget shifts the eye along with the target.
    Q_Vec3 eye = camera.eye;
    camera.MoveTarget(Q_Vec3(1, 0, 0));
    ExpectVec(Q_Vec3(2, 0, 0), camera.target, 0.0f);
    ExpectVec(Q_Vec3(eye.x + 2, eye.y, eye.z), camera.eye, 1e-5f);
    // Moves add up: the x of 2 from the first move stays, and -0.5 doubled gives z = -1.
    camera.MoveTarget(Q_Vec3(0, 0, -0.5f));
    ExpectVec(Q_Vec3(2, 0, -1), camera.target, 0.0f);
}

TEST(Q_Camera, MoveEyeToKeepsTheViewingDirectionAndDistance)
{
    Q_Camera camera;
    camera.SetTarget(Q_Vec3(10, 10, 0));
    camera.SetOrbitDegrees(20, 30, 50);
    float distance, yaw, pitch;
    camera.GetOrbitDegrees(distance, yaw, pitch);
    // Vector from eye to target. MoveEyeTo must carry it along unchanged, which puts the target at
    // the new eye plus this offset.
    Q_Vec3 offset(camera.target.x - camera.eye.x, camera.target.y - camera.eye.y,
                  camera.target.z - camera.eye.z);

    camera.MoveEyeTo(Q_Vec3(100, -50, 25));
    ExpectVec(Q_Vec3(100, -50, 25), camera.eye, 0.0f);
    ExpectVec(Q_Vec3(100 + offset.x, -50 + offset.y, 25 + offset.z), camera.target, 1e-5f);
    float movedDistance, movedYaw, movedPitch;
    camera.GetOrbitDegrees(movedDistance, movedYaw, movedPitch);
    EXPECT_NEAR(distance, movedDistance, 1e-4f);
    EXPECT_NEAR(yaw, movedYaw, 1e-3f);
    EXPECT_NEAR(pitch, movedPitch, 1e-3f);
}

TEST(Q_Camera, SetLookAtDerivesTheOrbitWithoutClamping)
{
    Q_Camera camera;
    // 2000 away, beyond far, from straight above.
    camera.SetLookAt(Q_Vec3(5, 5, 2000), Q_Vec3(5, 5, 0), Q_Vec3(0, 1, 0));
    // The default far distance is 1000, so a radius of 2000 shows that the limits of Orbit are not
    // applied here.
    EXPECT_EQ(2000.0f, camera.radius);
    EXPECT_EQ(0.0f, camera.polar);
    ExpectVec(Q_Vec3(0, 1, 0), camera.up, 0.0f);
    ExpectVec(Q_Vec3(5, 5, 2000), camera.eye, 0.0f);

    // Eye minus target is (3, 0, 3): length sqrt(18), no turn from +x, and 45 degrees down from
    // the z axis.
    camera.SetLookAt(Q_Vec3(0, 0, 0), Q_Vec3(-3, 0, -3), Q_Vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(std::sqrt(18.0f), camera.radius);
    EXPECT_FLOAT_EQ(0.0f, camera.azimuth);
    EXPECT_FLOAT_EQ(Q_PI_FLOAT / 4.0f, camera.polar);

    // The eye on the target.
    camera.SetLookAt(Q_Vec3(1, 1, 1), Q_Vec3(1, 1, 1), Q_Vec3(0, 0, 1));
    // With no direction to derive angles from, both must be 0 and not NaN.
    EXPECT_EQ(0.0f, camera.radius);
    EXPECT_EQ(0.0f, camera.azimuth);
    EXPECT_EQ(0.0f, camera.polar);
}

TEST(Q_Camera, WithoutARasterizerTheDeviceCallsOnlyStoreAndReturnZero)
{
    Q_Camera camera;
    EXPECT_EQ(0, camera.SetProjection(1.2f, 4.0f / 3.0f, 5.0f, 300.0f));
    EXPECT_EQ(5.0f, camera.nearDistance);
    EXPECT_EQ(300.0f, camera.farDistance);
    EXPECT_EQ(1.0f, camera.projection.m[0]) << "no projection was built";

    // Fields may be written directly; the eye is stale until Apply recomputes it from target and
    // orbit, even without a rasterizer.
    camera.radius = 50;
    camera.target.Set(1, 2, 3);
    EXPECT_EQ(0, camera.Apply());
    ExpectEyeOnOrbit(camera);
    EXPECT_EQ(0.0f, camera.view.m[12]) << "no view was built";

    // The new limits hold for the orbit.
    camera.Orbit(-100, 0, 0);
    // 50 - 100 would be negative and stops at the new near distance of 5; adding 1000 then stops
    // at 300.
    EXPECT_EQ(5.0f, camera.radius);
    camera.Orbit(1000, 0, 0);
    EXPECT_EQ(300.0f, camera.radius);
}

TEST(Q_Camera, RightAndLookAreTheFirstAndThirdViewColumns)
{
    Q_Camera camera;
    // Each element holds its index plus one, so the expected values name the cells read: 1, 5, 9
    // are elements 0, 4, 8, and 3, 7, 11 are elements 2, 6, 10.
    for (int i = 0; i < 16; ++i)
        camera.view.m[i] = static_cast<float>(i + 1);
    Q_Vec3 right, look;
    camera.GetRightVector(right);
    camera.GetLookVector(look);
    ExpectVec(Q_Vec3(1, 5, 9), right, 0.0f);
    ExpectVec(Q_Vec3(3, 7, 11), look, 0.0f);
}

TEST(Q_Camera, BillboardRowsAreBackSideAndUpOfTheView)
{
    Q_Matrix4 identity;
    Rasterizer_UpdateBillboardMatrix(identity);
    // The rows are minus look, side and up. The side agrees with up x back: (0, 1, 0) x (0, 0, -1)
    // = (-1, 0, 0). It is not simply the view's right, which is +x here.
    const float expected[16] = {0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(expected[i], Rasterizer_BillboardMatrix.m[i]) << i;

    // A camera looking north along +y with z up (right +x): a quad in the
    // billboard's local y-z plane faces back south, its y runs right and z up.
    Q_Matrix4 north;
    float* m = north.m;
    m[0] = 1, m[4] = 0, m[8] = 0;  // right
    m[1] = 0, m[5] = 0, m[9] = 1;  // up
    m[2] = 0, m[6] = 1, m[10] = 0; // look
    // A non-zero translation, so that the check on element 12 can tell whether it leaks into the
    // result.
    m[12] = -3, m[13] = -4, m[14] = -5;
    Rasterizer_UpdateBillboardMatrix(north);
    const float* b = Rasterizer_BillboardMatrix.m;
    ExpectVec(Q_Vec3(0, -1, 0), Q_Vec3(b[0], b[1], b[2]), 0.0f);
    ExpectVec(Q_Vec3(1, 0, 0), Q_Vec3(b[4], b[5], b[6]), 0.0f);
    ExpectVec(Q_Vec3(0, 0, 1), Q_Vec3(b[8], b[9], b[10]), 0.0f);
    EXPECT_EQ(0.0f, b[12]) << "the view's translation is not taken";
    EXPECT_EQ(0.0f, b[3]);
    EXPECT_EQ(1.0f, b[15]);

    // The billboard matrix is a global, so it is put back to the state for an identity view before
    // other tests run.
    Rasterizer_UpdateBillboardMatrix(identity);
}

namespace {

// Has a suite name of its own because GoogleTest does not allow TEST and TEST_F under the same
// suite name.
class Q_CameraOnTheRasterizer : public RasterizerFixture {
  protected:
    // Starts the rasterizer on the 640 x 480 window in the editor's mode.
    HRESULT StartRasterizer()
    {
        Q_DisplayMode mode = EditorMode();
        return Start(&mode);
    }
};

} // namespace

TEST_F(Q_CameraOnTheRasterizer, ProjectionAndViewGoToTheRasterizerOnceItIsInstalled)
{
    REQUIRE_WINDOW(640, 480);
    ASSERT_GE(StartRasterizer(), 0);

    Q_Camera camera;
    EXPECT_GE(camera.SetProjection(1.2f, 4.0f / 3.0f, 5.0f, 300.0f), 0);
    EXPECT_EQ(1.2f, Rasterizer_CurrentProjection.fov);
    EXPECT_EQ(300.0f, Rasterizer_CurrentProjection.zFar);
    // Compared byte for byte: the camera must hold the very matrix the rasterizer uses, not one
    // computed separately with other rounding.
    EXPECT_EQ(0, std::memcmp(camera.projection.m, Rasterizer_ProjectionMatrix.m, sizeof camera.projection.m));

    camera.SetTarget(Q_Vec3(50, 60, 0));
    camera.SetOrbitDegrees(40, 30, 60);
    EXPECT_GE(camera.Apply(), 0);
    ExpectVec(camera.eye, Rasterizer_CurrentLookAt.eye, 0.0f);
    ExpectVec(camera.target, Rasterizer_CurrentLookAt.target, 0.0f);
    ExpectVec(camera.up, Rasterizer_CurrentLookAt.up, 0.0f);
    EXPECT_EQ(0, std::memcmp(camera.view.m, Rasterizer_ViewMatrix.m, sizeof camera.view.m));

    // The view's columns: look from the eye to the target, right across it
    // with z up, as the panning of the 3D view expects.
    Q_Vec3 look, right;
    camera.GetLookVector(look);
    camera.GetRightVector(right);
    Q_Vec3 towards(camera.target.x - camera.eye.x, camera.target.y - camera.eye.y,
                   camera.target.z - camera.eye.z);
    towards.Normalize();
    ExpectVec(towards, look, 1e-5f);
    Q_Vec3 across;
    // Look x up gives right in this right-handed world: for a look along +y, (0, 1, 0) x (0, 0, 1)
    // = (1, 0, 0).
    across.Cross(towards, Q_Vec3(0, 0, 1));
    across.Normalize();
    ExpectVec(across, right, 1e-5f);

    // The eye on the target is refused by the rasterizer, and said so.
    camera.SetLookAt(Q_Vec3(1, 1, 1), Q_Vec3(1, 1, 1), Q_Vec3(0, 0, 1));
    EXPECT_LT(camera.Apply(), 0);
}
