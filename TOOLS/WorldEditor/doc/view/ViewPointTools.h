// The Place Lights, Place Sounds and Place Tag Points tools of the 3D view:
// picking, selecting, dragging, raising, resizing, box selecting, deleting and
// editing the level's editor lights and markers; sound and tag points are
// also placed by a click on the terrain.  The three tools share one pattern.
//
// Window-free: the operations work on the document, and the tick state lives
// in the view's CViewInput; dialogs and redraws go through CPointToolHost.
// Hints go out with origin 5 and the 3D view as sender.
#pragma once

#include "CMapMarker.h"
#include "ViewInput.h"

#include "Q_Vec3.h"

#include <cstdint>

class CEditorLight;
class CSoundMarker;
class CWedDoc;
class Q_Frustum;

// --- the operations on the document ---

// Pick along a ray: with Shift and Ctrl together nothing (0).  Every visible
// item the ray meets is selected (Shift toggles it instead), the others are
// deselected unless Shift or Ctrl is held; the last one met without Shift
// becomes the active item (`active`, null when none).  1 when any visible
// item is selected afterwards.
int32_t PickLight(CWedDoc& doc, const Q_Vec3& origin, const Q_Vec3& direction, bool shift, bool ctrl,
                  CEditorLight** active = nullptr);
int32_t PickSound(CWedDoc& doc, const Q_Vec3& origin, const Q_Vec3& direction, bool shift, bool ctrl,
                  CMapMarker** active = nullptr);
int32_t PickTag(CWedDoc& doc, const Q_Vec3& origin, const Q_Vec3& direction, bool shift, bool ctrl,
                CMapMarker** active = nullptr);
// Every item of the kind deselected; the tags leave camera points selected.
void DeselectAllLights(CWedDoc& doc);
void DeselectAllSounds(CWedDoc& doc);
void DeselectAllTags(CWedDoc& doc);
// A Delete step for each selected item, the first at the top level of the
// history and the others its children, so one Undo brings them all back.
// The tags go through waypoints, defensive points, spawn points, start
// points, water gather points and camera points, in that order.
void DeleteSelectedLights(CWedDoc& doc);
void DeleteSelectedSounds(CWedDoc& doc);
void DeleteSelectedTags(CWedDoc& doc);
// The visible items whose sphere is not wholly outside the frustum become
// selected (the others deselected unless Shift or Ctrl); nothing with both.
int32_t BoxSelectLights(CWedDoc& doc, const Q_Frustum& frustum, bool shift, bool ctrl);
int32_t BoxSelectSounds(CWedDoc& doc, const Q_Frustum& frustum, bool shift, bool ctrl);
int32_t BoxSelectTags(CWedDoc& doc, const Q_Frustum& frustum, bool shift, bool ctrl);
// The hover flag of every visible item: whether the ray meets it.
void UpdateLightHover(CWedDoc& doc, const Q_Vec3& origin, const Q_Vec3& direction);
void UpdateSoundHover(CWedDoc& doc, const Q_Vec3& origin, const Q_Vec3& direction);
void UpdateTagHover(CWedDoc& doc, const Q_Vec3& origin, const Q_Vec3& direction);
// The first visible item the ray meets, in list order; null when none.
CEditorLight* FindLightAtRay(CWedDoc& doc, const Q_Vec3& origin, const Q_Vec3& direction);
CSoundMarker* FindSoundAtRay(CWedDoc& doc, const Q_Vec3& origin, const Q_Vec3& direction);
CMapMarker* FindTagAtRay(CWedDoc& doc, const Q_Vec3& origin, const Q_Vec3& direction);
// A placed sound of the selected sound entry at the point; no step stays
// when it cannot be placed.  True when placed.
bool PlaceSound(CWedDoc& doc, const Q_Vec3& point);
// A tag point of the selected tag kind (0 waypoint .. 4 water gather point)
// at the point; a ninth start point is refused with its message.
bool PlaceTagPoint(CWedDoc& doc, const Q_Vec3& point);
// Where a water gather point put at the point would go (the document's
// cursor point and its snapped position); nothing where no water is near.
void SnapWaterGatherCursor(CWedDoc& doc, const Q_Vec3& point);
// The double-click: every visible marker of the kind of the first one the
// ray meets becomes selected, every other visible marker deselected.
void SelectTagsOfKindAtRay(CWedDoc& doc, const Q_Vec3& origin, const Q_Vec3& direction);

// --- the tools' tick ---

// Which of the three tools.
enum class CPointTool { kLights, kSounds, kTags };

// One tick of a tool as the view saw it.
struct CPointToolInput {
    bool bPress = false;   // the left button went down on this tick
    bool bRelease = false; // the left button came up on this tick
    bool bCut = false;     // the release of a stroke cut short: nothing new is placed
    bool bLeft = false;
    bool bRight = false;
    bool bShift = false;
    bool bControl = false;
    bool bAlt = false;
    bool bHit = false; // the ray met the terrain at `hit`
    Q_Vec3 hit;
    int32_t dx = 0;
    int32_t dy = 0;
    int32_t x = 0; // the cursor in client pixels
    int32_t y = 0;
    int32_t clientWidth = 1;
    int32_t clientHeight = 1;
    Q_Vec3 eye; // the pick ray
    Q_Vec3 direction;
};

// What the tools need of the window.
class CPointToolHost {
  public:
    virtual ~CPointToolHost() = default;
    // Sets the redraw flag and invalidates the view.
    virtual void Redraw() = 0;
    // The next tick starts with every button up.
    virtual void SetIgnoreButtons() = 0;
    // The property dialogs of the item under a right click.
    virtual void EditLight(CEditorLight& /*light*/) {}
    virtual void EditSoundProperties(CSoundMarker& /*sound*/) {}
    virtual void EditMarker(CMapMarker& /*marker*/) {}
};

class CViewPointTools {
  public:
    // Gameplay limits the drags keep to.
    static constexpr float kMinLightRange = 0.1f;
    static constexpr float kMaxLightRange = 20.0f;
    static constexpr float kMinRange = 0.1f;   // sound distances and marker radii
    static constexpr float kMaxRange = 100.0f;
    // A box smaller than this (pixels, in both directions) selects nothing.
    static constexpr int32_t kBoxThreshold = 5;

    CViewPointTools(CWedDoc& doc, CViewInput& input, CPointToolHost& host)
        : m_doc(doc), m_input(input), m_host(host)
    {
    }

    void Tick(CPointTool tool, const CPointToolInput& in);

    // The item being dragged, or null (looked up by id: one that left the
    // document is no longer active).
    CEditorLight* GetActiveLight() const;
    CMapMarker* GetActiveMarker(CPointTool tool) const;

  private:
    static CViewPlacedKind KindOf(CPointTool tool);
    int32_t Pick(CPointTool tool, const CPointToolInput& in);
    void Release(CPointTool tool, const CPointToolInput& in);
    void RightClick(CPointTool tool, const CPointToolInput& in);
    void BoxMove(CPointTool tool, const CPointToolInput& in);
    void DragLight(const CPointToolInput& in);
    void DragSound(const CPointToolInput& in);
    void DragTag(const CPointToolInput& in);
    void Hover(CPointTool tool, const CPointToolInput& in);
    void EndDrag(CPointTool tool);

    CWedDoc& m_doc;
    CViewInput& m_input;
    CPointToolHost& m_host;
    // The active item of each tool by kind and id, and where its drag began.
    int32_t m_nActiveId[3] = {0, 0, 0};
    CMarkerKind m_nActiveKind[3] = {CMarkerKind::kNone, CMarkerKind::kSound, CMarkerKind::kNone};
    Q_Vec3 m_vDragStart[3];
    // The terrain point of the last tick, for the lights' moves by delta.
    Q_Vec3 m_vLastHit;
};
