/*
 * Turns an orbit of distance, yaw and pitch around a target into an eye position, and back again.
 * Operations that change the orbit or the target end in UpdateEye, which recomputes the eye;
 * SetLookAt and MoveEyeTo set the eye and derive the orbit from eye - target instead. Only Apply
 * and SetProjection reach the rasterizer, and both return 0 while it is not installed. The last
 * function rebuilds the shared billboard matrix from a view matrix.
 */
#include "Q_Camera.h"

#include "Q_Math.h"
#include "Q_Rasterizer.h"

Q_Camera::Q_Camera()
{
    SetFromVector(Q_Vec3(eye.x - target.x, eye.y - target.y, eye.z - target.z));
}

Q_Camera::~Q_Camera() = default;

void Q_Camera::UpdateEye()
{
    Q_Vec3 offset;
    offset.SetFromSpherical(*this);
    eye.Set(offset.x + target.x, offset.y + target.y, offset.z + target.z);
}

void Q_Camera::SetLookAt(const Q_Vec3& eye_, const Q_Vec3& target_, const Q_Vec3& up_)
{
    eye = eye_;
    target = target_;
    up = up_;
    SetFromVector(Q_Vec3(eye.x - target.x, eye.y - target.y, eye.z - target.z));
}

void Q_Camera::MoveEyeTo(const Q_Vec3& point)
{
    // Taken before the eye is overwritten: with the eye at (0, -1, 0), the target at the origin
    // and the point (5, 5, 0), the offset is (0, 1, 0) and the target lands on (5, 6, 0).
    Q_Vec3 offset(target.x - eye.x, target.y - eye.y, target.z - eye.z);
    eye = point;
    target.Set(point.x + offset.x, point.y + offset.y, point.z + offset.z);
    SetFromVector(Q_Vec3(eye.x - target.x, eye.y - target.y, eye.z - target.z));
}

void Q_Camera::SetOrbitDegrees(float distance, float yawDegrees, float pitchDegrees)
{
    radius = distance;
    azimuth = yawDegrees * Q_DEG_TO_RAD;
    polar = pitchDegrees * Q_DEG_TO_RAD;
    UpdateEye();
}

void Q_Camera::GetOrbitDegrees(float& distance, float& yawDegrees, float& pitchDegrees) const
{
    distance = radius;
    yawDegrees = azimuth * Q_RAD_TO_DEG;
    pitchDegrees = polar * Q_RAD_TO_DEG;
}

void Q_Camera::Orbit(float deltaDistance, float deltaYawDegrees, float deltaPitchDegrees)
{
    radius += deltaDistance;
    // The upper test is written negated so that a NaN distance also ends at farDistance.
    if (nearDistance > radius)
        radius = nearDistance;
    else if (!(radius <= farDistance))
        radius = farDistance;

    azimuth += deltaYawDegrees * Q_DEG_TO_RAD;

    polar += deltaPitchDegrees * Q_DEG_TO_RAD;
    if (polar < Q_CAMERA_MIN_PITCH)
        polar = Q_CAMERA_MIN_PITCH;
    else if (polar > Q_CAMERA_MAX_PITCH)
        polar = Q_CAMERA_MAX_PITCH;

    UpdateEye();
}

void Q_Camera::SetTarget(const Q_Vec3& point)
{
    target = point;
    UpdateEye();
}

void Q_Camera::MoveTarget(const Q_Vec3& delta)
{
    for (int i = 0; i < 2; ++i)
        target.Set(target.x + delta.x, target.y + delta.y, target.z + delta.z);
    UpdateEye();
}

int32_t Q_Camera::SetProjection(float fieldOfView, float aspect, float nearDistance_, float farDistance_)
{
    // Stored before the installed check, so the distance limits of Orbit change even without a
    // rasterizer.
    nearDistance = nearDistance_;
    farDistance = farDistance_;
    if (!Rasterizer_IsInstalled())
        return 0;
    return Rasterizer_SetProjection(&projection, fieldOfView, aspect, nearDistance, farDistance);
}

int32_t Q_Camera::Apply()
{
    UpdateEye();
    if (!Rasterizer_IsInstalled())
        return 0;
    return Rasterizer_SetView(&view, eye, target, up);
}

Q_Matrix4 Rasterizer_BillboardMatrix;

void Rasterizer_UpdateBillboardMatrix(const Q_Matrix4& view)
{
    const float* v = view.m;
    Q_Vec3 cameraUp(v[1], v[5], v[9]);
    Q_Vec3 back(-v[2], -v[6], -v[10]);
    Q_Vec3 side;
    side.Cross(cameraUp, back);

    float* b = Rasterizer_BillboardMatrix.m;
    // The vectors go in as columns and the transpose turns them into rows; elements 3, 7 and 11 to
    // 15 are not written here.
    b[0] = back.x;
    b[4] = back.y;
    b[8] = back.z;
    b[1] = side.x;
    b[5] = side.y;
    b[9] = side.z;
    b[2] = cameraUp.x;
    b[6] = cameraUp.y;
    b[10] = cameraUp.z;
    Rasterizer_BillboardMatrix.Transpose();
}
