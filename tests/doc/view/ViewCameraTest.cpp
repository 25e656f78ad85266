/*
 * Drives the view camera with keys, drags, the wheel, following and fitting, and checks where it
 * ends up. CViewCamera changes the camera it is given, so the tests act through it and then
 * measure the fixture's own `camera`. Each test starts from the same aim at the middle of a flat
 * map: distance 50, yaw -45, pitch 45. Tests that compare several moves aim again in between, so
 * one move does not add to the next.
 */
#include "ViewCamera.h"

#include "ViewFixture.h"

#include "Q_GameCamera.h"

#include <cmath>

namespace {

class ViewCameraTest : public ViewFixture {
  protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        // The base SetUp may have skipped or failed, and that only ends its own function, so it is
        // checked before any terrain is made.
        if (IsSkipped() || HasFatalFailure())
            return;
        // A cell is 2 units wide, so 32 cells make a map of 64 units and (32, 32) is its centre.
        MakeTerrain(32, 32);
        Aim(Q_Vec3(32.0f, 32.0f, 0.0f), 50.0f, -45.0f, 45.0f);
    }

    // How far the target moved along the camera's flattened right and look vectors.
    void Moved(const Q_Vec3& before, float& across, float& along) const
    {
        Q_Vec3 right, look;
        camera.GetRightVector(right);
        camera.GetLookVector(look);
        const float dx = camera.target.x - before.x, dy = camera.target.y - before.y;
        // Projects the move onto each vector with a dot product, leaving height out. If right were
        // (0.6, 0.8), a move of (3, 4) would give 1.8 + 3.2 = 5 across; a negative value means
        // left or back.
        across = dx * right.x + dy * right.y;
        along = dx * look.x + dy * look.y;
    }

    float Pitch() const
    {
        float distance = 0.0f, yaw = 0.0f, pitch = 0.0f;
        camera.GetOrbitDegrees(distance, yaw, pitch);
        return pitch;
    }

    // Aims afresh before moving, so distances from several calls can be compared. The length is
    // taken in the ground plane only.
    float PanDistance(CViewKeys keys, float speed)
    {
        Aim(Q_Vec3(32.0f, 32.0f, 0.0f), 50.0f, -45.0f, 45.0f);
        const Q_Vec3 before = camera.target;
        CViewCamera(camera).KeyboardMove(keys, kWidth, kHeight, speed, *terrain);
        return std::hypot(camera.target.x - before.x, camera.target.y - before.y);
    }
};

// Gives only the direction of the move; how far it goes is left to the test of shift and scroll
// speed.
struct PanCase {
    const char* name;
    bool up, down, left, right;
    int across; // sign of the move along the right vector
    int along;  // sign of the move along the look vector
};

const PanCase kPanCases[] = {
    {"Right", false, false, false, true, 1, 0},       {"Left", false, false, true, false, -1, 0},
    {"LeftAndRight", false, false, true, true, 0, 0}, {"Up", true, false, false, false, 0, 1},
    {"Down", false, true, false, false, 0, -1},       {"UpAndDown", true, true, false, false, 0, 0},
};

int SignOf(float value)
{
    // Anything under 0.0001 counts as no move, so rounding in the dot products doesn't turn a
    // cancelled pan into a direction.
    return std::fabs(value) < 1e-4f ? 0 : (value > 0.0f ? 1 : -1);
}

TEST_F(ViewCameraTest, ArrowKeysPanAlongTheCameraAndOppositeKeysCancel)
{
    for (const PanCase& pan : kPanCases) {
        SCOPED_TRACE(pan.name);
        Aim(Q_Vec3(32.0f, 32.0f, 0.0f), 50.0f, -45.0f, 45.0f);
        CViewKeys keys;
        keys.bUp = pan.up;
        keys.bDown = pan.down;
        keys.bLeft = pan.left;
        keys.bRight = pan.right;
        const Q_Vec3 before = camera.target;
        CViewCamera(camera).KeyboardMove(keys, kWidth, kHeight, 2.0f, *terrain);
        float across = 0.0f, along = 0.0f;
        Moved(before, across, along);
        EXPECT_EQ(SignOf(across), pan.across);
        EXPECT_EQ(SignOf(along), pan.along);
    }
}

TEST_F(ViewCameraTest, ShiftQuartersThePanAndTheScrollSpeedScalesItLinearly)
{
    CViewKeys keys;
    keys.bRight = true;
    const float plain = PanDistance(keys, 2.0f);
    ASSERT_GT(plain, 0.0f);
    // Twice the speed must give twice the distance.
    EXPECT_NEAR(PanDistance(keys, 4.0f), 2.0f * plain, 1e-3f);
    keys.bShift = true;
    EXPECT_NEAR(PanDistance(keys, 2.0f), 0.25f * plain, 1e-3f);
}

TEST_F(ViewCameraTest, AltWithUpAndDownKeepsThePitchBetween15And89Point9Degrees)
{
    CViewKeys keys;
    keys.bAlt = true;
    keys.bUp = true;
    // Starts just under the limit, so a single step would pass it: 89 has to stop at 89.9, and 16
    // below has to stop at 15.
    Aim(camera.target, 50.0f, -45.0f, 89.0f);
    CViewCamera(camera).KeyboardMove(keys, kWidth, kHeight, 2.0f, *terrain);
    EXPECT_NEAR(Pitch(), 89.9f, 1e-3f);
    // Released before down is pressed, since both held together would not show the lower limit.
    keys.bUp = false;
    keys.bDown = true;
    Aim(camera.target, 50.0f, -45.0f, 16.0f);
    CViewCamera(camera).KeyboardMove(keys, kWidth, kHeight, 2.0f, *terrain);
    EXPECT_NEAR(Pitch(), 15.0f, 1e-3f);
}

TEST_F(ViewCameraTest, ARightDragWithoutModifiersLeavesTheCameraToTheTools)
{
    const Q_Vec3 eye = camera.eye, target = camera.target;
    CViewDrag drag;
    drag.bRight = true;
    // False tells the caller that the camera did not take the drag, so a tool may have it.
    EXPECT_FALSE(CViewCamera(camera).MouseDrag(drag, 25, -40, kWidth, kHeight, 2.0f, *terrain));
    // Compared exactly, because the camera must not be touched at all, not even by setting the
    // same orbit again with rounding.
    EXPECT_EQ(camera.eye.x, eye.x);
    EXPECT_EQ(camera.eye.y, eye.y);
    EXPECT_EQ(camera.eye.z, eye.z);
    EXPECT_EQ(camera.target.x, target.x);
}

TEST_F(ViewCameraTest, ARightDragWithAltOrAMiddleDragWithShiftOrbitsWithinThePitchLimits)
{
    struct Case {
        const char* name;
        bool right, middle, shift, alt;
    };
    // The camera is not aimed again between the two cases, so the second starts where the first
    // ended. That is why the distance and yaw are read anew for each one.
    for (const Case& c :
         {Case{"right+Alt", true, false, false, true}, Case{"middle+Shift", false, true, true, false}}) {
        SCOPED_TRACE(c.name);
        CViewDrag drag;
        drag.bRight = c.right;
        drag.bMiddle = c.middle;
        drag.bShift = c.shift;
        drag.bAlt = c.alt;
        CViewCamera control(camera);
        float distance = 0.0f, yaw = 0.0f, pitch = 0.0f;
        camera.GetOrbitDegrees(distance, yaw, pitch);
        // 1000 pixels is far more than the pitch range needs, so the drag is sure to run into the
        // limit.
        EXPECT_TRUE(control.MouseDrag(drag, 0, -1000, kWidth, kHeight, 2.0f, *terrain));
        EXPECT_NEAR(Pitch(), 89.9f, 1e-3f);
        EXPECT_TRUE(control.MouseDrag(drag, 0, 1000, kWidth, kHeight, 2.0f, *terrain));
        EXPECT_NEAR(Pitch(), 15.0f, 1e-3f);
        // Sideways turns the yaw and keeps the distance.
        EXPECT_TRUE(control.MouseDrag(drag, kWidth / 4, 0, kWidth, kHeight, 2.0f, *terrain));
        float distance2 = 0.0f, yaw2 = 0.0f, pitch2 = 0.0f;
        camera.GetOrbitDegrees(distance2, yaw2, pitch2);
        EXPECT_NEAR(distance2, distance, 1e-3f);
        // A quarter of the view's width turns the yaw by 90 degrees. The remainder takes out whole
        // turns: from -45, both -135 and 225 give 0.
        EXPECT_NEAR(std::remainder(yaw - yaw2 - 90.0f, 360.0f), 0.0f, 1e-2f);
    }
}

TEST_F(ViewCameraTest, AMiddleDragWithoutShiftChangesTheDistance)
{
    CViewDrag drag;
    drag.bMiddle = true;
    CViewCamera control(camera);
    float distance = 0.0f, yaw = 0.0f, pitch = 0.0f;
    camera.GetOrbitDegrees(distance, yaw, pitch);
    EXPECT_TRUE(control.MouseDrag(drag, 0, 10, kWidth, kHeight, 2.0f, *terrain));
    float distance2 = 0.0f, yaw2 = 0.0f, pitch2 = 0.0f;
    camera.GetOrbitDegrees(distance2, yaw2, pitch2);
    // Only a change is asked for, in either direction; the pitch must stay.
    EXPECT_NE(distance2, distance);
    EXPECT_NEAR(pitch2, pitch, 1e-3f);
}

TEST_F(ViewCameraTest, FollowKeepsTheTargetOnTheMapAndRisesWithTheGround)
{
    // A ridge on the map's east edge, 4 units high.
    for (uint32_t r = 0; r < terrain->m_nVertexRows; ++r)
        for (uint32_t c = 28; c < terrain->m_nVertexColumns; ++c)
            terrain->m_pVertices[c + r * terrain->m_nVertexColumns].height = 4.0f;
    // The heights were written straight into the vertices, so the patches have to be brought up to
    // date with them.
    terrain->RefreshAllPatches(1, 1);
    CViewCamera control(camera);
    const float z = camera.target.z;
    control.Follow(Q_Vec3(500.0f, 0.0f, 0.0f), *terrain);
    // The target was sent far past the edge and stops at 64, the map's east side, which lies on
    // the ridge.
    EXPECT_EQ(camera.target.x, 64.0f);
    // The target rises by the difference in ground height, from 0 to 4, so its height above the
    // ground stays the same.
    EXPECT_NEAR(camera.target.z - z, 4.0f, 1e-4f);
    // The camera control remembers the ground it last stood on; coming down later takes the same 4
    // units off again.
    EXPECT_NEAR(control.GetPreviousGroundHeight(), 4.0f, 1e-4f);
    control.Follow(Q_Vec3(-500.0f, -500.0f, 0.0f), *terrain);
    EXPECT_EQ(camera.target.x, 0.0f);
    EXPECT_EQ(camera.target.y, 0.0f);
    EXPECT_NEAR(camera.target.z - z, 0.0f, 1e-4f);
}

TEST_F(ViewCameraTest, TheWheelZoomsRaisesOrTiltsByItsModifiers)
{
    CViewCamera control(camera);
    // 120 is one wheel notch on Windows. Without modifiers it moves the camera 10 units closer,
    // from 50 to 40.
    control.Wheel(120.0, false, false);
    float distance = 0.0f, yaw = 0.0f, pitch = 0.0f;
    camera.GetOrbitDegrees(distance, yaw, pitch);
    EXPECT_NEAR(distance, 40.0f, 1e-4f);

    const float z = camera.target.z;
    control.Wheel(120.0, true, true);
    // The camera moves its target by twice the asked delta of -2.
    EXPECT_NEAR(camera.target.z - z, -4.0f, 1e-4f);

    Aim(camera.target, 50.0f, -45.0f, 5.0f);
    control.Wheel(120.0, false, true);
    // The wheel may tilt down to 0.1, lower than the 15 degrees at which keys and drags stop.
    EXPECT_NEAR(Pitch(), 0.1f, 1e-4f);

    // Half a notch of a fine wheel is half a step, not nothing.
    Aim(camera.target, 50.0f, -45.0f, 45.0f);
    // Turning the other way moves off: half a notch adds 5, so 50 becomes 55.
    control.Wheel(-60.0, false, false);
    camera.GetOrbitDegrees(distance, yaw, pitch);
    EXPECT_NEAR(distance, 55.0f, 1e-4f);
}

TEST_F(ViewCameraTest, FittingWithoutAMapUsesTheViewsFieldOfViewAndAfterAResetTheFirstOrbit)
{
    Q_GameCamera game;
    CViewFit fit;
    fit.nClientWidth = 400;
    fit.nClientHeight = 200;
    fit.bReset = true;
    // No terrain is set in the fit, so the view's own values are used: the aspect is 400 / 200 =
    // 2.
    CViewCamera::Fit(camera, game, fit);
    EXPECT_FLOAT_EQ(Rasterizer_CurrentProjection.fov, CViewCamera::kFieldOfView);
    EXPECT_FLOAT_EQ(Rasterizer_CurrentProjection.aspect, 2.0f);
    EXPECT_EQ(camera.nearDistance, 5.0f);
    EXPECT_EQ(camera.farDistance, 300.0f);
    EXPECT_NEAR(Pitch(), 45.0f, 1e-4f);
    float distance = 0.0f, yaw = 0.0f, pitch = 0.0f;
    camera.GetOrbitDegrees(distance, yaw, pitch);
    // The fixture had aimed from 50, so 100 shows that the reset replaced the orbit.
    EXPECT_FLOAT_EQ(distance, 100.0f);
    EXPECT_NEAR(yaw, -45.0f, 1e-4f);
}

TEST_F(ViewCameraTest, FittingOnAMapLooksAtItsCentreFromTheGameCameraWithTheDocumentsClipPlanes)
{
    // 128 x 64 cells make 256 x 128 units, which puts the centre at (128, 64).
    MakeTerrain(128, 64);
    Q_GameCamera game;
    CViewFit fit;
    fit.pTerrain = terrain.get();
    fit.nClientWidth = kWidth;
    fit.nClientHeight = kHeight;
    // Must reach both the camera and the rasterizer's projection in place of the 300 used without
    // a map.
    fit.fBackClip = 450.0f;
    CViewCamera::Fit(camera, game, fit);
    EXPECT_NEAR(camera.target.x, 128.0f, 1e-3f);
    EXPECT_NEAR(camera.target.y, 64.0f, 1e-3f);
    EXPECT_EQ(camera.farDistance, 450.0f);
    EXPECT_NEAR(Rasterizer_CurrentProjection.zFar, 450.0f, 1e-3f);
    // The fit also applies the camera, so the rasterizer looks at the centre without a further
    // call.
    EXPECT_NEAR(Rasterizer_CurrentLookAt.target.x, 128.0f, 1e-3f);
}

} // namespace
