// CMapMarker: a named point of the map that carries no model - waypoint,
// defensive objective, creature spawn point, team start point, water gather
// point, placed sound, camera point.  Each kind is a class of its own with a
// kind number, a colour and a radius.  A marker shows as a small solid sphere
// (which is also what picks it and what the visibility test uses) and a wire
// sphere of its radius.  The document keeps one list per kind and owns the
// markers.
#pragma once

#include "WedCatalogs.h"

#include "Q_Color.h"
#include "Q_RUTSphere.h"
#include "Q_String.h"
#include "Q_Vec3.h"

#include <cstdint>

class CWedDoc;

enum class CMarkerKind : int32_t {
    kNone = -1,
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
    // The base: no kind, white, radius 1.
    CMapMarker();
    virtual ~CMapMarker();
    CMapMarker(const CMapMarker&) = delete;
    CMapMarker& operator=(const CMapMarker&) = delete;

    // The marker sphere solid at the world position in the drawing colour,
    // then a grey wire sphere of the marker's radius.
    virtual void Draw();
    // The visible flag: the marker sphere at the world position touches the
    // view frustum.
    virtual uint32_t UpdateVisibility();

    // The ray meets the marker sphere at the world position, ahead of the
    // origin (a marker behind the eye is not under the mouse).  `direction`
    // is a unit vector.
    bool Pick(const Q_Vec3& origin, const Q_Vec3& direction) const;
    // Takes the document's next id.
    void AssignId(CWedDoc& doc);

    // The position, raised by the height above ground unless the marker
    // always stays on the ground.
    Q_Vec3 GetWorldPosition() const;
    // White when selected, magenta when the mouse is over it, else its colour.
    Q_Color GetDrawColor() const;
    // The solid sphere's radius: fixed per kind, and what a marker's stored
    // height rests on the ground.
    float GetSphereRadius() const { return m_MarkerSphere.radius; }

    CMarkerKind m_nKind = CMarkerKind::kNone;
    Q_Vec3 m_vPosition;
    Q_Color m_Color;
    Q_String m_strName;
    Q_RUTSphere m_MarkerSphere;
    Q_RUTSphere m_RadiusSphere;
    float m_fHeightAboveGround = 0.0f;
    // The radius the marker stands for in the game (the wire sphere).
    float m_fRadius = 1.0f;
    int32_t m_bVisible = 0;
    int32_t m_bHighlighted = 0;
    int32_t m_nSpare = 0;
    int32_t m_bSelected = 0;
    int32_t m_bAlwaysOnGround = 1;
    int32_t m_nId = 0;

  protected:
    // A kind's marker: its colour and radius, the marker sphere sized to the
    // radius and in the colour.
    CMapMarker(CMarkerKind kind, const Q_Color& colour, float radius);
    // Whether a sphere at the centre touches the view frustum.
    static bool SphereVisible(const Q_Vec3& centre, float radius);
};

class CWaypointMarker : public CMapMarker {
  public:
    CWaypointMarker();
    void Draw() override;
};

// A defensive objective with its value (0..100).
class CDefensivePointMarker : public CMapMarker {
  public:
    CDefensivePointMarker();
    uint8_t m_nValue = 0;
};

// A creature spawn point: which creature comes, how many at the start.
class CSpawnPointMarker : public CMapMarker {
  public:
    static constexpr const char* kObjectType = "STATIC_OBJECT_SPAWNPOINT";
    CSpawnPointMarker();

    Q_String m_strCreatureType; // "CREATURE_HORSE", ...
    int32_t m_nCreatureType = -1;
    int32_t m_nStartSpawnCount = 0;
    Q_String m_strObjectType{kObjectType};
};

// A team's start point; it always stands on the ground and shows a flag.
class CStartPointMarker : public CMapMarker {
  public:
    CStartPointMarker();
    // The base drawing, then a flag on top of the sphere turned toward the
    // camera.
    void Draw() override;
    int32_t m_nPlayer = -1;
};

class CWaterGatherMarker : public CMapMarker {
  public:
    CWaterGatherMarker();
};

// A placed sound: a looped positional sound of one of the database's
// placeable sound events.  The radius sphere of the base is its minimum
// distance; a second wire sphere shows the maximum distance.
class CSoundMarker : public CMapMarker {
  public:
    CSoundMarker();
    // Stops its sound.
    ~CSoundMarker() override;
    // The sphere at the world position, and the two range spheres when ranges
    // are shown.
    void Draw() override;

    // Starts the sound looping at the world position with the marker's
    // volume and distances (a sound already playing is stopped first); false
    // when the player gave no handle.
    bool StartSound();
    // Stops the sound and forgets its handle (nothing without one).
    void StopSound();
    bool IsPlaying() const { return m_hSound != 0; }
    // The sound follows the marker's world position, volume and distances.
    void UpdateSound();

    Q_RUTSphere m_MaxSphere;
    uint32_t m_bShowRanges = 1;
    CSoundEventEntry m_Entry;
    float m_fMinDistance = 20.0f;
    float m_fMaxDistance = 40.0f;
    float m_fVolume = 1.0f;
    uint32_t m_hSound = 0; // the sound player's handle, 0 = none
};

// A camera point: the camera stands at the eye and looks at the marker's
// position.  Both are drawn where they are, never lifted.
class CCameraPointMarker : public CMapMarker {
  public:
    CCameraPointMarker();
    // Visible when the position or, failing that, the eye is in view.
    uint32_t UpdateVisibility() override;
    // Spheres at the position and at the eye, joined by a white line.
    void Draw() override;

    Q_Vec3 m_vEye;
    Q_RUTSphere m_EyeSphere;
};

// A new marker of the kind, of its own class; null for a kind that has none.
CMapMarker* Wed_NewMarker(CMarkerKind kind);

// A name and value pair of the tag tool.
struct CNamedValue {
    Q_String strName;
    int32_t nValue = 0;
};
