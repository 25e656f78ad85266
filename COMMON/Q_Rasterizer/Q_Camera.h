// Q_Camera: the engine's free orbit camera.  A target point and an eye that
// circles it on a sphere: the inherited radius is the orbit distance, the
// azimuth the yaw (from +x towards +y) and the polar angle the pitch (0 looks
// straight down onto the target, pi/2 is level).  The editor's 3D view keeps
// one and drives it from the mouse and the keyboard.
//
// Moving operations never touch the device: the owner calls Apply when it has
// finished changing the camera, and SetProjection and Apply again after the
// rasterizer has started.  After every operation but SetLookAt and MoveEyeTo,
// eye = target + the point of the orbit.
//
// This module also keeps the billboard matrix the particles are turned with.
#pragma once

#include <cstdint>

#include "Q_Matrix4.h"
#include "Q_SphericalCoord.h"
#include "Q_Vec3.h"

// The pitch limits of Orbit, 0.1 and 179.9 degrees: the eye never reaches the
// poles above or below the target.
constexpr float Q_CAMERA_MIN_PITCH = 0.0017453292f;
constexpr float Q_CAMERA_MAX_PITCH = 3.1398473f;

class Q_Camera : public Q_SphericalCoord {
  public:
    Q_Vec3 target{0.0f, 0.0f, 0.0f};
    Q_Vec3 eye{0.0f, -1.0f, 0.0f};
    Q_Vec3 up{0.0f, 0.0f, 1.0f};
    Q_Matrix4 view;
    Q_Matrix4 projection;
    // Also the lower and upper limits of the orbit distance.
    float nearDistance = 1.0f;
    float farDistance = 1000.0f;

    // Distance 1, yaw -pi/2, pitch pi/2: level, looking along +y.
    Q_Camera();
    ~Q_Camera() override;

    // Stores the three vectors and derives the orbit from eye - target, with
    // no clamping (eye on the target gives distance 0 and the angles of
    // atan2(0, 0)).
    void SetLookAt(const Q_Vec3& eye_, const Q_Vec3& target_, const Q_Vec3& up_);
    // Moves eye and target together so that the eye lands on the point, then
    // derives the orbit again: the viewing direction and distance stay.
    void MoveEyeTo(const Q_Vec3& point);

    // The orbit in degrees, unclamped.
    void SetOrbitDegrees(float distance, float yawDegrees, float pitchDegrees);
    void GetOrbitDegrees(float& distance, float& yawDegrees, float& pitchDegrees) const;
    // Changes the orbit by the deltas (angles in degrees): the distance is
    // clamped to [near, far], the pitch to [0.1, 179.9] degrees, the yaw is
    // not wrapped.
    void Orbit(float deltaDistance, float deltaYawDegrees, float deltaPitchDegrees);

    void SetTarget(const Q_Vec3& point);
    void GetTarget(Q_Vec3& point) const { point = target; }
    void GetEye(Q_Vec3& point) const { point = eye; }
    // Moves the target by twice the delta (the view's panning speed depends on
    // it) and the eye with it.
    void MoveTarget(const Q_Vec3& delta);

    // Horizontal field of view (radians) and aspect width / height of the
    // view's window.  Stores near and far; sets the projection while the
    // rasterizer is installed and returns its result, else 0.
    int32_t SetProjection(float fieldOfView, float aspect, float nearDistance_, float farDistance_);
    // Puts the eye on the orbit; sets the rasterizer's view while it is
    // installed and returns its result, else 0.
    int32_t Apply();

    // The first and the third column of the view matrix.
    void GetRightVector(Q_Vec3& vector) const { vector.Set(view.m[0], view.m[4], view.m[8]); }
    void GetLookVector(Q_Vec3& vector) const { vector.Set(view.m[2], view.m[6], view.m[10]); }

  private:
    void UpdateEye();
};

// The camera-facing rotation the particles turn their corners with: its rows
// are the direction back towards the camera, the side and the camera's up, so
// a quad in its local y-z plane faces the camera with local z along the up.
// Identity until the first update.
extern Q_Matrix4 Rasterizer_BillboardMatrix;

// Rebuilds the billboard matrix from a view matrix.
void Rasterizer_UpdateBillboardMatrix(const Q_Matrix4& view);
