/*
 * Moves the view between the editor's free camera and the game camera, and centres either on the
 * map. ShowGameView starts the game camera at the free camera's target, and TakeGameView later
 * hands the view last set in the rasterizer back to the free camera.
 */
#include "CWedFrameCamera.h"

#include "Q_Camera.h"
#include "Q_GameCamera.h"
#include "Q_Rasterizer.h"
#include "Q_Terrain.h"

Q_Vec3 CWedFrameCamera::MapCenter(Q_Terrain& terrain)
{
    const float x = float(terrain.m_nWorldWidth) * 0.5f;
    const float y = float(terrain.m_nWorldHeight) * 0.5f;
    float z = terrain.GetGroundHeight(x, y);
    float depth = 0.0f;
    // Over water the point lies on the surface: ground 10 and depth 3 give z 13.
    if (terrain.GetWaterDepth(x, y, &depth))
        z += depth;
    return Q_Vec3(x, y, z);
}

void CWedFrameCamera::GotoMapCenter(Q_Camera& camera, Q_GameCamera& gameCamera, bool gameCameraActive,
                                    Q_Terrain& terrain)
{
    const Q_Vec3 centre = MapCenter(terrain);
    if (gameCameraActive) {
        gameCamera.SetTargetPosition(centre.x, centre.y);
        gameCamera.Update();
        return;
    }
    Q_Vec3 eye, target;
    camera.GetEye(eye);
    camera.GetTarget(target);
    // Keeping this offset preserves viewing direction and distance. Eye (0, 0, 50) and target (0,
    // 30, 0) with centre (128, 64, 10) put the eye at (128, 34, 60).
    const Q_Vec3 offset(target.x - eye.x, target.y - eye.y, target.z - eye.z);
    camera.MoveEyeTo(Q_Vec3(centre.x - offset.x, centre.y - offset.y, centre.z - offset.z));
    camera.SetTarget(centre);
    camera.Apply();
}

void CWedFrameCamera::ShowGameView(Q_GameCamera& gameCamera, Q_Terrain& terrain, const Q_Camera& camera)
{
    Q_Vec3 target;
    camera.GetTarget(target);
    gameCamera.Attach(&terrain);
    // The game view follows the smoothed ground wherever it goes.
    gameCamera.HeightGrid();
    gameCamera.SetTargetPosition(target.x, target.y);
    gameCamera.Activate();
    gameCamera.Update();
}

void CWedFrameCamera::TakeGameView(Q_Camera& camera, Q_GameCamera& gameCamera, float nearPlane,
                                   float backClip)
{
    // Copied before the game camera is reset, so the reset cannot alter the view being taken over.
    const Q_LookAt view = Rasterizer_CurrentLookAt;
    camera.SetLookAt(view.eye, view.target, view.up);
    gameCamera.Reset();
    camera.SetProjection(Rasterizer_CurrentProjection.fov, Rasterizer_CurrentProjection.aspect, nearPlane,
                         backClip);
    camera.Apply();
}
