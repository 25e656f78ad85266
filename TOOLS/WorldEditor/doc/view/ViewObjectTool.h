// The Place Objects tool of the 3D view: picking, placing on a click, moving,
// turning, raising and scaling by dragging, box selection, deleting and the
// properties of one object.  Placing, moving, turning and deleting are history
// steps; the rest changes the object at once.
//
// Window-free: the 3D view hands every input tick with a terrain hit to
// OnTick, and what needs a window (the properties dialogs) goes through
// CViewObjectToolHost.  The tool remembers the active object by its id, so an
// object that left the document is never touched again.
#pragma once

#include "Q_Quaternion.h"
#include "Q_Vec3.h"

#include <cstdint>

class CMapObject;
class CViewInput;
class CWedDoc;
class IWedPropertyDialogs;
class Q_OBBox;
struct CViewToolTick;

class CViewObjectToolHost {
  public:
    virtual ~CViewObjectToolHost() = default;
    // Set the redraw flag and invalidate the view.
    virtual void Redraw() = 0;
    // The next input tick starts with every button up.
    virtual void SetIgnoreButtons() = 0;
    // The property dialogs of placed things; null: none open.
    virtual IWedPropertyDialogs* GetPropertyDialogs() { return nullptr; }
};

class CViewObjectTool {
  public:
    // How far a box must be dragged (pixels, in x or y) before a click
    // becomes a box selection.
    static constexpr int32_t kClickSlop = 5;
    // Scale limits of each component.
    static constexpr float kMinScale = 0.1f;
    static constexpr float kMaxScale = 100.0f;

    CViewObjectTool(CWedDoc& doc, CViewInput& input, CViewObjectToolHost& host)
        : m_doc(doc), m_input(input), m_host(host)
    {
    }

    // One input tick of the tool, with a terrain hit or on the release of a
    // stroke that ended off the terrain.
    void OnTick(const CViewToolTick& tick);


    // --- the tool's operations on the document ---

    // Picks the visible object on the ray whose position is nearest to the
    // origin.  Neither key: only it stays selected and it becomes the active
    // object; Ctrl: it is added and becomes active; Shift: its selection
    // toggles and no object is active.  Both keys pick nothing.  True when
    // an object was picked.
    static bool PickObject(CWedDoc& doc, const Q_Vec3& origin, const Q_Vec3& direction, bool bShift,
                           bool bControl);
    // Clears the selection of every placed object, visible or not.
    static void DeselectAllObjects(CWedDoc& doc);
    // One "Delete Objects" step per selected object, the later ones children
    // of the first, so that one Undo brings them all back.
    static void DeleteSelectedObjects(CWedDoc& doc);
    // Selects the visible objects whose world box meets the frustum behind the
    // rectangle (left, top, right, bottom in client pixels of a client area
    // of the given size); without Shift and Ctrl the others are deselected.
    // Both keys select nothing.  True when any visible object is selected.
    static bool BoxSelectObjects(CWedDoc& doc, const int32_t rect[4], int32_t clientWidth, int32_t clientHeight,
                                 bool bShift, bool bControl);
    // Every visible object is highlighted exactly while the ray hits it.
    static void UpdateObjectHover(CWedDoc& doc, const Q_Vec3& origin, const Q_Vec3& direction);
    // The chosen type's preview box moves to the point; it is ready to place
    // unless it overlaps a visible object that is not an effect, or it is a
    // building that needs passable ground and does not have it.
    static void UpdatePlacementPreview(CWedDoc& doc, const Q_Vec3& point);
    // True when the active object may stay where it is.  An overlapped object
    // is highlighted.
    static bool ValidatePlacement(CWedDoc& doc);
    // A "Place Object" step of the chosen type at the point.  The step goes
    // into the history only when it placed an object; true then.
    static bool PlaceObject(CWedDoc& doc, const Q_Vec3& point);
    // The properties of the first visible object on the ray, in the host's
    // dialog of its category.  True when the dialog was accepted.
    static bool EditObjectAtRay(CWedDoc& doc, CViewObjectToolHost& host, const Q_Vec3& origin,
                                const Q_Vec3& direction);

    // True when the box, grown by 1 world unit in x and y, lies inside the
    // map and every tile under it is passable in pathing category 1: the
    // ground a building that may not stand on impassable tiles needs.
    static bool IsGroundClearForBuilding(CWedDoc& doc, const Q_OBBox& box);
    // The turn about z that makes an object face the point (a unit) or face
    // away from it (any other object).
    static Q_Quaternion FacingOrientation(const Q_Vec3& position, const Q_Vec3& point, bool bUnit);

  private:
    void Release(const CViewToolTick& tick);
    void Press(const CViewToolTick& tick);
    void Drag(const CViewToolTick& tick, CMapObject& object);
    void FinishDrag();

    CWedDoc& m_doc;
    CViewInput& m_input;
    CViewObjectToolHost& m_host;
    Q_Vec3 m_startPosition;
    Q_Quaternion m_startOrientation;
};
