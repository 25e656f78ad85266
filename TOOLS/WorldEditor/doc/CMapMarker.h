// CMapMarker: a point of the map with a kind - waypoint, defensive objective,
// creature spawn point, team start point, water gather point, placed sound,
// camera point.
#pragma once

#include "Q_String.h"
#include "Q_Vec3.h"

#include <cstdint>

enum class CMarkerKind : int32_t {
    kWaypoint = 0,
    kDefensivePoint = 1,
    kSpawnPoint = 2,
    kStartPoint = 3,
    kWaterGather = 4,
    kSound = 5,
    kCameraPoint = 7,
};

class CMapMarker {
  public:
    explicit CMapMarker(CMarkerKind kind) : m_nKind(kind), m_fRadius(GetSphereRadius()) {}
    virtual ~CMapMarker() = default;
    CMapMarker(const CMapMarker&) = delete;
    CMapMarker& operator=(const CMapMarker&) = delete;

    // The solid sphere that shows and picks the marker; its radius is fixed
    // per kind, and a marker's stored height rests that sphere on the ground.
    float GetSphereRadius() const
    {
        switch (m_nKind) {
        case CMarkerKind::kSpawnPoint:
            return 1.0f;
        case CMarkerKind::kCameraPoint:
            return 0.25f;
        default:
            return 0.5f;
        }
    }

    CMarkerKind m_nKind;
    // The radius the marker stands for (shown as a wire sphere); starts as
    // the kind's sphere radius.
    float m_fRadius;
    float m_fHeightAboveGround = 0.0f;
    int32_t m_bAlwaysOnGround = 1;
    int32_t m_nId = 0;
    Q_String m_strName;
    Q_Vec3 m_vPosition;
};

// A defensive objective with its value (0..100).
class CDefensivePointMarker : public CMapMarker {
  public:
    CDefensivePointMarker() : CMapMarker(CMarkerKind::kDefensivePoint) {}
    uint8_t m_nValue = 0;
};

// A team's start point.
class CStartPointMarker : public CMapMarker {
  public:
    CStartPointMarker() : CMapMarker(CMarkerKind::kStartPoint) {}
    int32_t m_nPlayer = -1;
};

// A camera point: the camera stands at the eye and looks at the position.
class CCameraPointMarker : public CMapMarker {
  public:
    CCameraPointMarker() : CMapMarker(CMarkerKind::kCameraPoint) {}
    Q_Vec3 m_vEye;
};

// A creature spawn point: which creature comes, how many at the start.
class CSpawnPointMarker : public CMapMarker {
  public:
    CSpawnPointMarker() : CMapMarker(CMarkerKind::kSpawnPoint) {}

    Q_String m_strCreatureType;        // "CREATURE_HORSE", ...
    int32_t m_nCreatureType = -1;
    int32_t m_nStartSpawnCount = 0;
    Q_String m_strObjectType = "STATIC_OBJECT_SPAWNPOINT";
};

// A new marker of the kind, of its own class.
CMapMarker* Wed_NewMarker(CMarkerKind kind);

// A name and value pair of the tag tool.
struct CNamedValue {
    Q_String strName;
    int32_t nValue = 0;
};
