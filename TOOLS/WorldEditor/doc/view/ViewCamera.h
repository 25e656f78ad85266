// The 3D view's camera moves: what the arrow keys, the mouse drags and the
// wheel do to the view's orbit camera, and how a panned camera follows the
// ground.  Window-free: the view hands in the key and button states it polled
// and the client size; the moves end with Q_Camera::Apply, which sets the
// rasterizer's view while it is installed.
#pragma once

#include "Q_TextureDriver.h"

#include <cstdint>

class Q_Camera;
class Q_GameCamera;
class Q_Terrain;
class Q_Vec3;

// What fitting the camera to the map needs.
struct CViewFit {
    Q_Terrain* pTerrain = nullptr;     // null without a map
    Q_TextureHandle hClouds = nullptr; // the cloud layer's texture, for the cloud shadows
    int32_t nClientWidth = 0;
    int32_t nClientHeight = 0;
    float fNearPlane = 5.0f;
    float fBackClip = 300.0f;
    bool bReset = false; // back to the view's first orbit
};

// The keys one keyboard tick reads.
struct CViewKeys {
    bool bUp = false;
    bool bDown = false;
    bool bLeft = false;
    bool bRight = false;
    bool bSpace = false;
    bool bDelete = false;
    bool bShift = false;
    bool bControl = false;
    bool bAlt = false;

    bool AnyArrow() const { return bUp || bDown || bLeft || bRight; }
};

// The buttons and modifiers of a mouse drag.
struct CViewDrag {
    bool bRight = false;
    bool bMiddle = false;
    bool bShift = false;
    bool bControl = false;
    bool bAlt = false;
};

class CViewCamera {
  public:
    // The view's field of view (45 degrees) and its first orbit.
    static constexpr float kFieldOfView = 0.7853982f;
    static constexpr float kFitDistance = 100.0f;
    static constexpr float kFitYaw = -45.0f;
    static constexpr float kFitPitch = 45.0f;

    // Sets the projection and places the camera: with a map, where the game's
    // own camera looks at the map's centre from, with the game camera's field
    // of view and the document's clip planes; without one, the view's field
    // of view over the client area.  Applies the camera.
    static void Fit(Q_Camera& camera, Q_GameCamera& gameCamera, const CViewFit& fit);

    // The pitch range of orbiting by keys and drags, and of the wheel (degrees).
    static constexpr float kMinOrbitPitch = 15.0f;
    static constexpr float kMaxOrbitPitch = 89.9f;
    static constexpr float kMinWheelPitch = 0.1f;
    static constexpr float kMaxWheelPitch = 89.9f;

    explicit CViewCamera(Q_Camera& camera) : m_camera(camera) {}

    // Degrees of yaw per pixel across and of pitch per pixel down the client
    // area; 0 for an empty client area (nothing turns then).
    static float YawPerPixel(int32_t clientWidth);
    static float PitchPerPixel(int32_t clientHeight);
    // The pan factor F: |eye - target| x scroll speed / (far - near); 0 when
    // the clip range is empty.
    float PanFactor(float scrollSpeed) const;

    // One keyboard tick's camera move (arrow keys with their modifiers);
    // nothing without an arrow key.  The terrain is needed for the pan.
    void KeyboardMove(const CViewKeys& keys, int32_t clientWidth, int32_t clientHeight, float scrollSpeed,
                      Q_Terrain& terrain);
    // A mouse drag by (dx, dy) pixels; false when the buttons and keys move
    // nothing (the right button alone belongs to the tools).  The right
    // button with Alt orbits, and so does the middle one with Shift (desktops
    // keep Alt drags for moving and sizing windows).
    bool MouseDrag(const CViewDrag& drag, int32_t dx, int32_t dy, int32_t clientWidth, int32_t clientHeight,
                   float scrollSpeed, Q_Terrain& terrain);
    // The wheel turned by `delta` (120 a notch, positive away from the user).
    // Fractions of a notch count as fractions.
    void Wheel(double delta, bool bShift, bool bControl);

    // Moves the target by the pan vector, keeps it on the map and lifts or
    // lowers it by the change of the ground (water depth included) since the
    // last follow; applies the camera.
    void Follow(const Q_Vec3& pan, Q_Terrain& terrain);
    // Pitch in degrees, clamped to [low, high]; yaw and distance stay.
    void SetPitchClamped(float pitchDegrees, float low, float high);

    float GetPreviousGroundHeight() const { return m_fPreviousGroundHeight; }

  private:
    // Orbits by a drag: yaw from dx, pitch from dy (held to the orbit's limits).
    void OrbitBy(float dx, float dy, int32_t clientWidth, int32_t clientHeight);

    Q_Camera& m_camera;
    float m_fPreviousGroundHeight = 0.0f;
};
