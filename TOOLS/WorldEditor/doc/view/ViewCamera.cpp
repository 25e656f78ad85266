/*
 * Turns arrow keys, mouse drags and wheel turns into moves of one camera, which is held by
 * reference and must outlive this object. Modifiers pick the move: a turn reads the orbit, changes
 * it and writes it back, while a pan is built from the camera's flattened axes and handed to
 * Follow. The only state kept between calls is the ground height of the last Follow.
 * SetPitchClamped and OrbitBy leave Apply to their callers.
 */
#include "ViewCamera.h"

#include "Q_Camera.h"
#include "Q_GameCamera.h"
#include "Q_Rasterizer.h"
#include "Q_Terrain.h"
#include "Q_Vec3.h"

#include <algorithm>

namespace {

// The camera's right and look vectors flattened onto the ground (not renormalised).
void GroundAxes(const Q_Camera& camera, Q_Vec3& right, Q_Vec3& look)
{
    camera.GetRightVector(right);
    camera.GetLookVector(look);
    // Dropping z shortens the vector as the camera tilts: a unit look vector pointing 60 degrees
    // down keeps half its length, so forward pans slow down in steep views.
    right.z = 0.0f;
    look.z = 0.0f;
}

Q_Vec3 Combine(const Q_Vec3& a, float fa, const Q_Vec3& b, float fb)
{
    return Q_Vec3(a.x * fa + b.x * fb, a.y * fa + b.y * fb, a.z * fa + b.z * fb);
}

} // namespace

void CViewCamera::Fit(Q_Camera& camera, Q_GameCamera& gameCamera, const CViewFit& fit)
{
    // With a map the SetLookAt below places the camera anew, so this orbit decides the view only
    // when there is none.
    if (fit.bReset)
        camera.SetOrbitDegrees(kFitDistance, kFitYaw, kFitPitch);
    if (Q_Terrain* terrain = fit.pTerrain) {
        // The game camera puts the rasterizer's view where a player sees the
        // map's centre from (the centre in world units is the size in tiles).
        gameCamera.Attach(terrain);
        // A map 128 tiles wide spans 256 world units, so its centre lies at x = 128.
        gameCamera.SetTargetPosition(static_cast<float>(terrain->m_nWidth),
                                     static_cast<float>(terrain->m_nHeight));
        gameCamera.Activate();
        gameCamera.Update();
        gameCamera.Reset();
        // The rasterizer's look-at and projection are read after the game camera has set them and
        // before camera.Apply puts this camera's view in their place.
        const Q_LookAt view = Rasterizer_CurrentLookAt;
        camera.SetLookAt(view.eye, view.target, view.up);
        camera.SetProjection(Rasterizer_CurrentProjection.fov, Rasterizer_CurrentProjection.aspect,
                             fit.fNearPlane, fit.fBackClip);
        camera.Apply();
        terrain->m_hCloudShadowTexture = fit.hClouds;
    } else {
        // An 800 x 600 client area gives 1.33; a height of zero falls back to 1 instead of
        // dividing by it.
        const float aspect = fit.nClientHeight > 0 ? static_cast<float>(fit.nClientWidth) /
                                                         static_cast<float>(fit.nClientHeight)
                                                   : 1.0f;
        camera.SetProjection(kFieldOfView, aspect, fit.fNearPlane, fit.fBackClip);
        camera.Apply();
    }
}

// A drag across the whole width is one full turn: at 1200 pixels, each is worth 0.3 degrees.
float CViewCamera::YawPerPixel(int32_t clientWidth)
{
    return clientWidth > 0 ? 360.0f / static_cast<float>(clientWidth) : 0.0f;
}

// The whole height is worth half a turn: at 900 pixels, each is 0.2 degrees.
float CViewCamera::PitchPerPixel(int32_t clientHeight)
{
    return clientHeight > 0 ? 180.0f / static_cast<float>(clientHeight) : 0.0f;
}

float CViewCamera::PanFactor(float scrollSpeed) const
{
    float range = m_camera.farDistance - m_camera.nearDistance;
    // Written as a negated comparison so that a NaN range also gives 0.
    if (!(range > 0.0f))
        return 0.0f;
    // Grows with the distance to the target, so a far view pans faster. At distance 100, speed 1
    // and clip planes 5 and 300 it is 100 / 295, about 0.34.
    return m_camera.eye.Distance(m_camera.target) * scrollSpeed / range;
}

// Does not apply the camera; the caller has to.
void CViewCamera::SetPitchClamped(float pitchDegrees, float low, float high)
{
    float distance = 0.0f, yaw = 0.0f, pitch = 0.0f;
    m_camera.GetOrbitDegrees(distance, yaw, pitch);
    m_camera.SetOrbitDegrees(distance, yaw, std::clamp(pitchDegrees, low, high));
}

void CViewCamera::KeyboardMove(const CViewKeys& keys, int32_t clientWidth, int32_t clientHeight,
                               float scrollSpeed, Q_Terrain& terrain)
{
    if (!keys.AnyArrow())
        return;
    const float yawStep = YawPerPixel(clientWidth);
    const float pitchStep = PitchPerPixel(clientHeight);
    // Held keys count as 1 each, so two opposite keys cancel.
    const int32_t across = static_cast<int32_t>(keys.bRight) - static_cast<int32_t>(keys.bLeft);
    const int32_t along = static_cast<int32_t>(keys.bUp) - static_cast<int32_t>(keys.bDown);

    if (keys.bAlt) {
        float distance = 0.0f, yaw = 0.0f, pitch = 0.0f;
        m_camera.GetOrbitDegrees(distance, yaw, pitch);
        // Up and Down take precedence, so Left and Right turn the view only when neither is held.
        // At 900 pixels high and speed 1, a tick tilts by 2 x 0.2 = 0.4 degrees. The clamp also
        // lifts a pitch the wheel has brought below 15 back to 15.
        if (keys.bUp || keys.bDown) {
            pitch += static_cast<float>(along) * 2.0f * pitchStep * scrollSpeed;
            pitch = std::clamp(pitch, kMinOrbitPitch, kMaxOrbitPitch);
        } else {
            // Right wins when both are held.
            yaw += (keys.bRight ? -2.0f : 2.0f) * yawStep * scrollSpeed;
        }
        m_camera.SetOrbitDegrees(distance, yaw, pitch);
        m_camera.Apply();
    } else if (keys.bControl && keys.bShift) {
        // Only Up and Down count here; Left and Right alone give a move of zero.
        m_camera.MoveTarget(Q_Vec3(0.0f, 0.0f, static_cast<float>(along) * 2.0f * pitchStep * scrollSpeed));
        m_camera.Apply();
    } else if (keys.bControl) {
        m_camera.Orbit(-static_cast<float>(along) * 4.0f * pitchStep * scrollSpeed, 0.0f, 0.0f);
        m_camera.Apply();
    } else {
        float factor = PanFactor(scrollSpeed);
        if (keys.bShift)
            factor *= 0.25f;
        Q_Vec3 right, look;
        GroundAxes(m_camera, right, look);
        // Both directions use the yaw step, forward at twice the sideways rate. At 1200 pixels
        // wide that is 3 x factor across and 6 x factor along per tick; Shift quarters both.
        Follow(Combine(right, static_cast<float>(across) * factor * yawStep * 10.0f, look,
                       static_cast<float>(along) * factor * yawStep * 20.0f),
               terrain);
    }
}

bool CViewCamera::MouseDrag(const CViewDrag& drag, int32_t dx, int32_t dy, int32_t clientWidth,
                            int32_t clientHeight, float scrollSpeed, Q_Terrain& terrain)
{
    const float fdx = static_cast<float>(dx), fdy = static_cast<float>(dy);
    if (drag.bRight) {
        // The pair is tested before either key alone, otherwise Shift would take the drag. Alt
        // counts only when neither Shift nor Control is held, and the right button wins over the
        // middle one.
        if (drag.bShift && drag.bControl) {
            // dy grows downwards, so the sign is turned to make an upward drag raise the target.
            m_camera.MoveTarget(Q_Vec3(0.0f, 0.0f, -fdy));
        } else if (drag.bShift) {
            const float factor = PanFactor(scrollSpeed);
            Q_Vec3 right, look;
            GroundAxes(m_camera, right, look);
            Follow(Combine(right, fdx * factor * YawPerPixel(clientWidth), look,
                           -fdy * factor * PitchPerPixel(clientHeight)),
                   terrain);
            // Returns here because Follow has already applied the camera.
            return true;
        } else if (drag.bControl) {
            m_camera.Orbit(fdy, 0.0f, 0.0f);
        } else if (drag.bAlt) {
            OrbitBy(fdx, fdy, clientWidth, clientHeight);
        } else {
            return false;
        }
    } else if (drag.bMiddle) {
        // Shift with the middle button orbits too: desktops take the Alt
        // drags for their windows.
        if (drag.bShift)
            OrbitBy(fdx, fdy, clientWidth, clientHeight);
        else
            m_camera.Orbit(fdy, 0.0f, 0.0f);
    } else {
        return false;
    }
    m_camera.Apply();
    return true;
}

void CViewCamera::OrbitBy(float dx, float dy, int32_t clientWidth, int32_t clientHeight)
{
    float distance = 0.0f, yaw = 0.0f, pitch = 0.0f;
    m_camera.GetOrbitDegrees(distance, yaw, pitch);
    // Dragging down lowers the pitch: 50 pixels in a client area 900 high take off 10 degrees,
    // from 45 to 35. Yaw has no limits and is not clamped.
    pitch = std::clamp(pitch - dy * PitchPerPixel(clientHeight), kMinOrbitPitch, kMaxOrbitPitch);
    yaw -= dx * YawPerPixel(clientWidth);
    m_camera.SetOrbitDegrees(distance, yaw, pitch);
}

void CViewCamera::Wheel(double delta, bool bShift, bool bControl)
{
    // One notch away from the user (120) gives -10, half a notch -5.
    const float v = static_cast<float>(-delta / 120.0 * 10.0);
    if (!bShift && !bControl) {
        m_camera.Orbit(v, 0.0f, 0.0f);
    } else if (bShift && bControl) {
        // One notch moves the target by 2 units, downwards when turned away from the user.
        m_camera.MoveTarget(Q_Vec3(0.0f, 0.0f, v / 5.0f));
    } else {
        float distance = 0.0f, yaw = 0.0f, pitch = 0.0f;
        m_camera.GetOrbitDegrees(distance, yaw, pitch);
        // Shift or Control alone tilts by 10 degrees a notch and may go down to 0.1 degrees, lower
        // than keys and drags allow.
        SetPitchClamped(pitch + v, kMinWheelPitch, kMaxWheelPitch);
    }
    m_camera.Apply();
}

void CViewCamera::Follow(const Q_Vec3& pan, Q_Terrain& terrain)
{
    m_camera.MoveTarget(pan);
    Q_Vec3 target;
    m_camera.GetTarget(target);
    // Held to the map before the ground is looked up, so the height is taken at the place where
    // the target ends up.
    target.x = std::clamp(target.x, 0.0f, static_cast<float>(terrain.m_nWorldWidth));
    target.y = std::clamp(target.y, 0.0f, static_cast<float>(terrain.m_nWorldHeight));
    float height = terrain.GetGroundHeight(target.x, target.y);
    float depth = 0.0f;
    if (terrain.GetWaterDepth(target.x, target.y, &depth))
        height += depth;
    // Adds only the change in ground height, so a target raised above the ground keeps its
    // clearance: going from ground 10 to 14 lifts it by 4. Over water the surface counts as the
    // ground.
    target.z += height - m_fPreviousGroundHeight;
    m_camera.SetTarget(target);
    // Has to be stored on each follow, or the next one would add the same difference again.
    m_fPreviousGroundHeight = height;
    m_camera.Apply();
}
