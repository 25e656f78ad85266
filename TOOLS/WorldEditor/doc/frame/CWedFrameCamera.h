// The frame's camera commands on the 3D view's orbit camera: Goto Map Center
// (the view keeps its direction and distance and looks at the map's centre) and
// Game Camera (the orbit camera jumps to where the game's camera would see its
// target from).
#pragma once

#include "Q_Vec3.h"

class Q_Camera;
class Q_GameCamera;
class Q_Terrain;

class CWedFrameCamera {
  public:
    // The middle of the map in world units, on the ground there, or on the
    // water's surface where there is water.
    static Q_Vec3 MapCenter(Q_Terrain& terrain);
    // Goto Map Center: the target goes to the map's centre and the eye keeps
    // its offset from it; while the game camera is up, the game camera's
    // target moves there instead.
    static void GotoMapCenter(Q_Camera& camera, Q_GameCamera& gameCamera, bool gameCameraActive,
                              Q_Terrain& terrain);
    // Game Camera, first half: the game camera, over the orbit camera's target,
    // sets the rasterizer's view.
    static void ShowGameView(Q_GameCamera& gameCamera, Q_Terrain& terrain, const Q_Camera& camera);
    // Second half: the orbit camera takes the rasterizer's view and
    // projection (with the document's near and back clip planes) and the game
    // camera is reset.
    static void TakeGameView(Q_Camera& camera, Q_GameCamera& gameCamera, float nearPlane, float backClip);
};
