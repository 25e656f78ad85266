/*
 * Checks how the frame moves the editor's orbit camera: to the middle of the ground, and onto the
 * view of the game camera. Eye and target are read back after each move and compared within a
 * small tolerance, since they come out of float arithmetic.
 */
#include "CWedFrameCamera.h"

#include "ViewFixture.h"

#include "Q_GameCamera.h"

namespace {

class CWedFrameCameraTest : public ViewFixture {};

void ExpectNear(const Q_Vec3& a, const Q_Vec3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
}

TEST_F(CWedFrameCameraTest, TheMapCentreIsTheMiddleOfTheGround)
{
    Q_Terrain& ground = MakeTerrain(64, 64, 3.0f);
    // The height of the centre is that of the ground, here 3.
    ExpectNear(CWedFrameCamera::MapCenter(ground), Q_Vec3(64.0f, 64.0f, 3.0f));
}

TEST_F(CWedFrameCameraTest, GotoMapCenterKeepsTheViewsOffsetFromItsTarget)
{
    Q_Terrain& ground = MakeTerrain(64, 64, 2.0f);
    Aim(Q_Vec3(10.0f, 20.0f, 0.0f), 50.0f, -45.0f, 45.0f);
    Q_Vec3 eye, target;
    camera.GetEye(eye);
    camera.GetTarget(target);
    // Taken before the move, so that the same offset can be expected afterwards.
    const Q_Vec3 offset(eye.x - target.x, eye.y - target.y, eye.z - target.z);

    Q_GameCamera gameCamera;
    CWedFrameCamera::GotoMapCenter(camera, gameCamera, false, ground);
    camera.GetEye(eye);
    camera.GetTarget(target);
    ExpectNear(target, Q_Vec3(64.0f, 64.0f, 2.0f));
    ExpectNear(Q_Vec3(eye.x - target.x, eye.y - target.y, eye.z - target.z), offset);
}

TEST_F(CWedFrameCameraTest, TheGameCameraViewBecomesTheOrbitCamerasView)
{
    Q_Terrain& ground = MakeTerrain(64, 64);
    Aim(Q_Vec3(40.0f, 30.0f, 0.0f), 80.0f, -45.0f, 45.0f);
    Q_GameCamera gameCamera;
    CWedFrameCamera::ShowGameView(gameCamera, ground, camera);
    // ShowGameView leaves its result in a global. The copy keeps the expected view apart from
    // whatever TakeGameView does next.
    const Q_LookAt gameView = Rasterizer_CurrentLookAt;
    CWedFrameCamera::TakeGameView(camera, gameCamera, 5.0f, 300.0f);
    Q_Vec3 eye, target;
    camera.GetEye(eye);
    camera.GetTarget(target);
    ExpectNear(eye, gameView.eye);
    ExpectNear(target, gameView.target);
    EXPECT_FLOAT_EQ(camera.nearDistance, 5.0f);
    EXPECT_FLOAT_EQ(camera.farDistance, 300.0f);
}

} // namespace
