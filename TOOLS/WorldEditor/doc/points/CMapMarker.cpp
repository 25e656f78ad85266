/*
 * Draws, picks and culls the editor's map markers and creates them by kind. Drawing, picking and
 * the visibility test share one centre and one solid sphere, so in the base class what is seen is
 * also what the mouse hits; the wire sphere is display only. The sound marker also holds a playing
 * sound through its handle, and the camera point replaces the base's drawing and visibility with a
 * pair of spheres. Wed_NewMarker turns a kind number into the matching class.
 */
#include "CMapMarker.h"

#include "WedDoc.h"

#include "CSoundFX.h"
#include "Q_Geometry.h"
#include "Q_Matrix4.h"
#include "Q_Quaternion.h"
#include "Q_RUTFlag.h"
#include "Q_RUTLine.h"
#include "Q_Rasterizer.h"

#include <cmath>

namespace {

constexpr Q_Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);
constexpr Q_Color kMagenta(1.0f, 0.0f, 1.0f, 1.0f);
constexpr Q_Color kGrey(0.5f, 0.5f, 0.5f, 1.0f);
constexpr Q_Color kOrange(1.0f, 0.5f, 0.0f, 1.0f);
constexpr Q_Color kYellow(1.0f, 1.0f, 0.0f, 1.0f);
constexpr int32_t kWireLevel = 1;

// The sound player's arguments for a placed sound: no archive, group 0,
// priority 50, looping, no fade-in.
constexpr int32_t kSoundGroup = 0;
constexpr int32_t kSoundPriority = 50;
constexpr int32_t kSoundLoop = 1;

void SetWorldAt(const Q_Vec3& position)
{
    Rasterizer_SetWorld(Q_Matrix4(position, Q_Quaternion()));
}

} // namespace

// --- CMapMarker ---

CMapMarker::CMapMarker() : m_Color(kWhite) {}

// The solid sphere takes its size from the radius once, here. A later change of m_fRadius alters
// only the wire sphere, which Draw rebuilds, and leaves picking and visibility as they were.
CMapMarker::CMapMarker(CMarkerKind kind, const Q_Color& colour, float radius)
    : m_nKind(kind), m_Color(colour), m_fRadius(radius)
{
    m_MarkerSphere.SetRadius(radius);
    m_MarkerSphere.SetColor(colour);
}

CMapMarker::~CMapMarker() = default;

void CMapMarker::AssignId(CWedDoc& doc)
{
    m_nId = doc.TakeNextId();
}

Q_Vec3 CMapMarker::GetWorldPosition() const
{
    Q_Vec3 position = m_vPosition;
    // The height counts only while the flag is 0: with z 10 and height 2 the result is 12, and
    // with the flag set it stays 10.
    if (!m_bAlwaysOnGround)
        position.z += m_fHeightAboveGround;
    return position;
}

Q_Color CMapMarker::GetDrawColor() const
{
    // Selection is tested first, so a selected marker under the mouse stays white.
    if (m_bSelected)
        return kWhite;
    if (m_bHighlighted)
        return kMagenta;
    return m_Color;
}

bool CMapMarker::Pick(const Q_Vec3& origin, const Q_Vec3& direction) const
{
    const Q_Vec3 centre = GetWorldPosition();
    const float radius = GetSphereRadius();
    Q_Vec3 hit;
    if (!Q_IntersectRaySphere(origin, direction, radius, centre, hit))
        return false;
    // The line meets the sphere; the ray does unless the whole sphere lies
    // behind the eye.
    const Q_Vec3 toCentre(centre.x - origin.x, centre.y - origin.y, centre.z - origin.z);
    const float along = toCentre.x * direction.x + toCentre.y * direction.y + toCentre.z * direction.z;
    // The second test accepts an eye inside the sphere. With radius 0.5 and the centre 0.3 behind
    // the origin, along is -0.3 but 0.09 <= 0.25, so it is a hit; at 2 behind, 4 > 0.25 and it is
    // refused.
    return along >= 0.0f || toCentre.LengthSquared() <= radius * radius;
}

bool CMapMarker::SphereVisible(const Q_Vec3& centre, float radius)
{
    int32_t inside = 0;
    return Rasterizer_ClassifySphere(centre, radius, &inside) != 0;
}

uint32_t CMapMarker::UpdateVisibility()
{
    m_bVisible = SphereVisible(GetWorldPosition(), GetSphereRadius()) ? 1 : 0;
    return uint32_t(m_bVisible);
}

void CMapMarker::Draw()
{
    // Built anew on each draw, so an edited m_fRadius shows at once.
    m_RadiusSphere.Build(m_fRadius, kGrey, kWireLevel);
    m_MarkerSphere.SetColor(GetDrawColor());
    SetWorldAt(GetWorldPosition());
    m_MarkerSphere.Draw();
    m_RadiusSphere.DrawWire();
}

// --- the kinds ---

CWaypointMarker::CWaypointMarker() : CMapMarker(CMarkerKind::kWaypoint, Q_Color(0.0f, 1.0f, 0.0f, 1.0f), 0.5f) {}

void CWaypointMarker::Draw()
{
    CMapMarker::Draw();
}

CDefensivePointMarker::CDefensivePointMarker()
    : CMapMarker(CMarkerKind::kDefensivePoint, Q_Color(1.0f, 1.0f, 0.0f, 1.0f), 0.5f)
{
}

CSpawnPointMarker::CSpawnPointMarker() : CMapMarker(CMarkerKind::kSpawnPoint, Q_Color(1.0f, 0.0f, 0.0f, 1.0f), 1.0f)
{
}

CStartPointMarker::CStartPointMarker()
    : CMapMarker(CMarkerKind::kStartPoint, Q_Color(0.5f, 0.0f, 0.0f, 1.0f), 0.5f)
{
    m_bAlwaysOnGround = 1;
}

void CStartPointMarker::Draw()
{
    CMapMarker::Draw();
    const Q_LookAt& view = Rasterizer_CurrentLookAt;
    Q_Vec3 sight(view.target.x - view.eye.x, view.target.y - view.eye.y, view.target.z - view.eye.z);
    // Only the direction of sight matters. Its cross product with the up vector lies across the
    // view, which keeps the flag's face to the camera from wherever it is seen.
    sight.Normalize();
    Q_Vec3 toward;
    toward.Cross(sight, view.up);
    toward.Normalize();
    // m_vPosition serves directly because the constructor sets m_bAlwaysOnGround, which makes it
    // equal to the world position.
    const Q_Vec3 top(m_vPosition.x, m_vPosition.y, m_vPosition.z + GetSphereRadius());
    Q_RUTDrawFlag(top, toward, GetDrawColor());
}

CWaterGatherMarker::CWaterGatherMarker()
    : CMapMarker(CMarkerKind::kWaterGather, Q_Color(0.0f, 0.0f, 1.0f, 1.0f), 0.5f)
{
}

// --- CSoundMarker ---

CSoundMarker::CSoundMarker() : CMapMarker(CMarkerKind::kSound, kOrange, 0.5f) {}

// The sound loops, so it would go on playing after its marker was gone if it were not stopped
// here.
CSoundMarker::~CSoundMarker()
{
    StopSound();
}

void CSoundMarker::Draw()
{
    m_MarkerSphere.SetColor(GetDrawColor());
    SetWorldAt(GetWorldPosition());
    m_MarkerSphere.Draw();
    if (!m_bShowRanges)
        return;
    m_RadiusSphere.Build(m_fMinDistance, kOrange, kWireLevel);
    m_RadiusSphere.DrawWire();
    m_MaxSphere.Build(m_fMaxDistance, kYellow, kWireLevel);
    m_MaxSphere.DrawWire();
}

bool CSoundMarker::StartSound()
{
    // The old sound is stopped before its handle is overwritten; otherwise nothing could stop it
    // any more.
    StopSound();
    const Q_Vec3 where = GetWorldPosition();
    uint32_t handle = 0;
    CSoundFX::Play3D(m_Entry.strFileName, &handle, nullptr, kSoundGroup, kSoundPriority, kSoundLoop, m_fVolume,
                     &where, m_fMinDistance, m_fMaxDistance, 0.0f);
    m_hSound = handle;
    return handle != 0;
}

void CSoundMarker::StopSound()
{
    // The handle is forgotten with the sound, so a later stop can never hit a
    // sound the player gave the same handle since.
    if (m_hSound && CSoundFX::IsInitialized())
        CSoundFX::Stop(m_hSound, 0.0f);
    m_hSound = 0;
}

// Changing the marker's fields does not reach a playing sound, so call this after each change. A
// silent marker needs nothing, as StartSound reads the same fields.
void CSoundMarker::UpdateSound()
{
    if (!m_hSound || !CSoundFX::IsInitialized())
        return;
    CSoundFX::SetPosition(m_hSound, GetWorldPosition());
    CSoundFX::SetMinDistance(m_hSound, m_fMinDistance);
    CSoundFX::SetMaxDistance(m_hSound, m_fMaxDistance);
    CSoundFX::SetVolume(m_hSound, m_fVolume);
}

// --- CCameraPointMarker ---

CCameraPointMarker::CCameraPointMarker()
    : CMapMarker(CMarkerKind::kCameraPoint, Q_Color(1.0f, 0.0f, 1.0f, 1.0f), 0.25f)
{
    m_EyeSphere.SetRadius(0.25f);
    m_EyeSphere.SetColor(m_Color);
}

uint32_t CCameraPointMarker::UpdateVisibility()
{
    m_bVisible = SphereVisible(m_vPosition, GetSphereRadius()) || SphereVisible(m_vEye, m_EyeSphere.radius);
    return uint32_t(m_bVisible);
}

void CCameraPointMarker::Draw()
{
    const Q_Color colour = GetDrawColor();
    m_MarkerSphere.SetColor(colour);
    m_EyeSphere.SetColor(colour);
    SetWorldAt(m_vPosition);
    m_MarkerSphere.Draw();
    SetWorldAt(m_vEye);
    m_EyeSphere.Draw();
    // The line's ends are map coordinates, so the translation set for the eye sphere must not stay
    // in the world matrix.
    Rasterizer_SetWorld(Q_Matrix4());
    Q_RUTDrawLine(m_vPosition, m_vEye, kWhite);
}

// The caller owns the result. Its id is still 0, and its position and name have yet to be filled
// in.
CMapMarker* Wed_NewMarker(CMarkerKind kind)
{
    switch (kind) {
    case CMarkerKind::kWaypoint:
        return new CWaypointMarker;
    case CMarkerKind::kDefensivePoint:
        return new CDefensivePointMarker;
    case CMarkerKind::kSpawnPoint:
        return new CSpawnPointMarker;
    case CMarkerKind::kStartPoint:
        return new CStartPointMarker;
    case CMarkerKind::kWaterGather:
        return new CWaterGatherMarker;
    case CMarkerKind::kSound:
        return new CSoundMarker;
    case CMarkerKind::kCameraPoint:
        return new CCameraPointMarker;
    default:
        return nullptr;
    }
}
