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
    explicit CMapMarker(CMarkerKind kind) : m_nKind(kind) {}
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
    int32_t m_nId = 0;
    Q_String m_strName;
    Q_Vec3 m_vPosition;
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

// A name and value pair of the tag tool.
struct CNamedValue {
    Q_String strName;
    int32_t nValue = 0;
};
