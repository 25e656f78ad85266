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

    CMarkerKind m_nKind;
    int32_t m_nId = 0;
    Q_String m_strName;
    Q_Vec3 m_vPosition;
};

// A name and value pair of the tag tool.
struct CNamedValue {
    Q_String strName;
    int32_t nValue = 0;
};
