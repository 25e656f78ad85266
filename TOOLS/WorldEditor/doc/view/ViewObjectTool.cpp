/*
 * Turns the 3D view's input ticks into changes to the placed objects of a CWedDoc. OnTick first
 * handles a release, a press or a right click and then the pointer movement, so one tick can do
 * both. Press picks an object to drag or leaves a click pending with a box begun, and Release
 * later hands over to FinishDrag or PlaceObject. Flags and box corners that last between ticks
 * live in CViewInput; the tool keeps the start position and orientation of a drag. Picking, hover
 * and overlap tests walk m_VisibleObjects, while deselecting all and deleting walk m_Objects.
 */
#include "ViewObjectTool.h"

#include "CMapObject.h"
#include "CObjectSteps.h"
#include "CObjectType.h"
#include "ViewInput.h"
#include "WedDoc.h"
#include "WedObjectProperties.h"

#include "Q_Frustum.h"
#include "Q_OBBox.h"
#include "Q_Terrain.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

Q_Vec3 Plus(const Q_Vec3& a, const Q_Vec3& b)
{
    return Q_Vec3(a.x + b.x, a.y + b.y, a.z + b.z);
}

Q_Vec3 Minus(const Q_Vec3& a, const Q_Vec3& b)
{
    return Q_Vec3(a.x - b.x, a.y - b.y, a.z - b.z);
}

// Exact comparison without a tolerance: FinishDrag compares a position with its own saved copy,
// and the two stay equal when nothing moved the object.
bool Same(const Q_Vec3& a, const Q_Vec3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The chosen object type, or null.
CObjectType* SelectedType(CWedDoc& doc)
{
    const int32_t index = doc.m_nSelectedObjectType;
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    if (index < 0 || uint32_t(index) >= doc.m_ObjectTypes.GetCount())
        return nullptr;
    return &doc.m_ObjectTypes[uint32_t(index)];
}

// Building type values whose preview is tested against the ground.
constexpr int32_t kFirstBuildingType = 125;
// Both ends belong to the range: 125 and 197 are tested, 124 and 198 are not.
constexpr int32_t kLastBuildingType = 197;

} // namespace

// ---- the tick ----

void CViewObjectTool::OnTick(const CViewToolTick& tick)
{
    const bool release = !tick.bLeft && !tick.bFirst;
    const bool press = tick.bLeft && tick.bFirst;
    const bool moved = tick.dx != 0 || tick.dy != 0;
    // References into m_input, so what Press or Release changes below is already seen by the
    // movement part of the same tick.
    bool& boxSelect = m_input.m_bBoxSelect[VIEW_KIND_OBJECTS];
    bool& dragging = m_input.m_bDragging[VIEW_KIND_OBJECTS];
    bool& clickPending = m_input.m_bClickPending[VIEW_KIND_OBJECTS];

    if (release) {
        Release(tick);
    } else if (press) {
        Press(tick);
    } else if (tick.bRight && !tick.bShift && !tick.bControl && !tick.bAlt) {
        // The old selection is cleared and a redraw asked for before the dialog opens. The buttons
        // are ignored afterwards, so a right button still reported as held does not open it again.
        DeselectAllObjects(m_doc);
        m_host.Redraw();
        EditObjectAtRay(m_doc, m_host, tick.eye, tick.direction);
        m_host.SetIgnoreButtons();
    }
    // Clicks are dealt with above this test because they need no movement. Everything below works
    // from the terrain point under the pointer.
    if (!moved || !tick.bHit)
        return;

    CMapObject* active = m_doc.GetActiveObject();
    if (boxSelect) {
        UpdatePlacementPreview(m_doc, tick.hit);
        if (tick.bLeft) {
            int32_t* box = m_input.m_boxRect;
            // The corners are sorted, so the box is well formed in whichever direction it is
            // drawn: anchor x 200 and pointer x 120 give left 120 and right 200.
            box[0] = std::min(m_input.m_boxAnchor[0], tick.x);
            box[1] = std::min(m_input.m_boxAnchor[1], tick.y);
            box[2] = std::max(m_input.m_boxAnchor[0], tick.x);
            box[3] = std::max(m_input.m_boxAnchor[1], tick.y);
            // One side over the limit is enough. A box 5 pixels wide and high still counts as a
            // click, while 6 by 0 cancels the pending placement, and shrinking the box again does
            // not bring it back.
            if (box[2] - box[0] > kClickSlop || box[3] - box[1] > kClickSlop)
                clickPending = false;
            BoxSelectObjects(m_doc, box, tick.clientWidth, tick.clientHeight, tick.bShift, tick.bControl);
        } else {
            for (int32_t& side : m_input.m_boxRect)
                side = 0;
            boxSelect = false;
        }
    } else if (dragging && active) {
        Drag(tick, *active);
        UpdatePlacementPreview(m_doc, tick.hit);
    } else {
        UpdatePlacementPreview(m_doc, tick.hit);
        if (!tick.bLeft)
            UpdateObjectHover(m_doc, tick.eye, tick.direction);
    }
    m_host.Redraw();
}

void CViewObjectTool::Release(const CViewToolTick& tick)
{
    bool& dragging = m_input.m_bDragging[VIEW_KIND_OBJECTS];
    bool& clickPending = m_input.m_bClickPending[VIEW_KIND_OBJECTS];
    if (clickPending && m_doc.m_nSelectedObjectType >= 0 && !dragging) {
        // The pending click is used up even when the pointer is off the terrain and nothing gets
        // placed.
        clickPending = false;
        if (tick.bHit)
            PlaceObject(m_doc, tick.hit);
    } else if (dragging) {
        FinishDrag();
    }
}

void CViewObjectTool::Press(const CViewToolTick& tick)
{
    bool& clickPending = m_input.m_bClickPending[VIEW_KIND_OBJECTS];
    // A press that picks an object never places one on its release, whatever
    // an earlier press left behind.
    clickPending = false;
    if (!PickObject(m_doc, tick.eye, tick.direction, tick.bShift, tick.bControl)) {
        clickPending = true;
        m_input.m_boxAnchor[0] = tick.x;
        m_input.m_boxAnchor[1] = tick.y;
        m_input.m_bBoxSelect[VIEW_KIND_OBJECTS] = true;
    } else if (CMapObject* active = m_doc.GetActiveObject()) {
        // A Shift pick leaves no active object, so it comes through here without starting a drag.
        m_input.m_bDragging[VIEW_KIND_OBJECTS] = true;
        // FinishDrag needs these to build the history step, or to put the object back when its new
        // place is refused.
        m_startOrientation = active->m_qOrientation;
        m_startPosition = active->m_vPosition;
    }
    m_host.Redraw();
}

void CViewObjectTool::Drag(const CViewToolTick& tick, CMapObject& object)
{
    // The object moves by the step between two terrain hits, not to the hit itself, so it keeps
    // its offset from the pointer.
    const Q_Vec3 delta = Minus(tick.hit, tick.previousHit);
    const bool alwaysOnGround = object.m_bAlwaysOnGround != 0;
    const bool turn = Wed_TurnKeyHeld(tick.bAlt, tick.bShift);
    if (turn && tick.bControl) {
        // A drag across the full client width changes the scale by 10, so 80 pixels of 800 add 1.0
        // to each component. The max guards against dividing by a zero width.
        const float step = float(tick.dx) / float(std::max(1, tick.clientWidth)) * 10.0f;
        Q_Vec3& scale = object.m_vScale;
        scale.x = std::clamp(scale.x + step, kMinScale, kMaxScale);
        scale.y = std::clamp(scale.y + step, kMinScale, kMaxScale);
        scale.z = std::clamp(scale.z + step, kMinScale, kMaxScale);
    } else if (turn) {
        object.SetOrientation(
            FacingOrientation(object.m_vPosition, tick.hit, object.m_nCategory == CMapObject::kUnit));
    } else if (tick.bControl && !alwaysOnGround) {
        // A negative dy raises the object: -60 pixels in a client area 600 high add 6 units.
        // Objects kept on the ground skip this branch and are moved instead.
        object.m_fHeightAboveGround +=
            -float(tick.dy) / float(std::max(1, tick.clientHeight)) * 60.0f;
    } else {
        Q_Vec3 position = Plus(object.m_vPosition, delta);
        if (const Q_Terrain* terrain = m_doc.GetTerrain()) {
            position.z = terrain->GetGroundHeight(position.x, position.y);
            terrain->ClampToMap(position);
        }
        object.SetPosition(position.x, position.y, position.z);
        // An invalid place is just marked while the drag runs; FinishDrag decides whether the
        // object stays.
        object.m_bPlacementValid = ValidatePlacement(m_doc) ? 1 : 0;
    }
}

void CViewObjectTool::FinishDrag()
{
    CMapObject* active = m_doc.GetActiveObject();
    if (!active)
        return;
    // The drag has already changed the object, so a valid place needs just the history step from
    // start to end. A click that moved and turned nothing adds none.
    if (ValidatePlacement(m_doc)) {
        if (!Same(active->m_vPosition, m_startPosition) || active->m_qOrientation != m_startOrientation)
            Wed_MoveRotateObject(m_doc, active->m_nId, m_startPosition, active->m_vPosition, m_startOrientation,
                                 active->m_qOrientation);
    } else {
        active->SetOrientation(m_startOrientation);
        active->SetPosition(m_startPosition.x, m_startPosition.y, m_startPosition.z);
    }
    // Holds in both cases: the object was either accepted where it is or returned to its start.
    active->m_bPlacementValid = 1;
}

// ---- operations ----

bool CViewObjectTool::PickObject(CWedDoc& doc, const Q_Vec3& origin, const Q_Vec3& direction, bool bShift,
                                 bool bControl)
{
    // Leaves before the selection is touched, so both keys together change nothing.
    if (bShift && bControl)
        return false;
    // This runs before the ray is tested, so a plain click on empty ground also clears the
    // selection of the visible objects.
    if (!bShift && !bControl)
        for (Q_ListNode<CMapObject*>* node = doc.m_VisibleObjects.head; node; node = node->next)
            node->item->m_bSelected = 0;
    CMapObject* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (Q_ListNode<CMapObject*>* node = doc.m_VisibleObjects.head; node; node = node->next) {
        CMapObject* object = node->item;
        if (!object->Pick(origin, direction))
            continue;
        // Distance is measured to the object's position, not to where the ray enters it. On a tie
        // the earlier object in the list wins.
        const float distance = Minus(object->m_vPosition, origin).Length();
        if (!nearest || distance < nearestDistance) {
            nearest = object;
            nearestDistance = distance;
        }
    }
    if (!nearest)
        return false;
    if (bShift) {
        nearest->m_bSelected = nearest->m_bSelected ? 0 : 1;
        doc.SetActiveObject(nullptr);
    } else {
        nearest->m_bSelected = 1;
        doc.SetActiveObject(nearest);
    }
    return true;
}

void CViewObjectTool::DeselectAllObjects(CWedDoc& doc)
{
    for (Q_ListNode<CMapObject*>* node = doc.m_Objects.head; node; node = node->next)
        node->item->m_bSelected = 0;
}

void CViewObjectTool::DeleteSelectedObjects(CWedDoc& doc)
{
    // The steps take the objects out of the list, so the selection is taken
    // first.
    std::vector<int32_t> ids;
    for (Q_ListNode<CMapObject*>* node = doc.m_Objects.head; node; node = node->next)
        if (node->item->m_bSelected)
            ids.push_back(node->item->m_nId);
    if (!ids.empty())
        Wed_DeleteObjects(doc, ids);
}

bool CViewObjectTool::BoxSelectObjects(CWedDoc& doc, const int32_t rect[4], int32_t clientWidth,
                                       int32_t clientHeight, bool bShift, bool bControl)
{
    if (bShift && bControl)
        return false;
    Q_Frustum frustum;
    const RECT box{rect[0], rect[1], rect[2], rect[3]};
    frustum.Update(&box, clientWidth, clientHeight);
    bool any = false;
    for (Q_ListNode<CMapObject*>* node = doc.m_VisibleObjects.head; node; node = node->next) {
        CMapObject& object = *node->item;
        // Shift and Ctrl act alike here: both keep the present selection and add to it. Shift does
        // not toggle as it does in PickObject.
        if (!bShift && !bControl)
            object.m_bSelected = 0;
        Q_OBBox world;
        object.GetWorldBox(world);
        if (frustum.valid && frustum.IntersectsOBBox(world))
            object.m_bSelected = 1;
        // Counts objects that were selected before as well, so with a key held the result can be
        // true for a box that meets nothing.
        any = any || object.m_bSelected;
    }
    return any;
}

void CViewObjectTool::UpdateObjectHover(CWedDoc& doc, const Q_Vec3& origin, const Q_Vec3& direction)
{
    for (Q_ListNode<CMapObject*>* node = doc.m_VisibleObjects.head; node; node = node->next)
        node->item->m_bHighlighted = node->item->Pick(origin, direction) ? 1 : 0;
}

bool CViewObjectTool::IsGroundClearForBuilding(CWedDoc& doc, const Q_OBBox& box)
{
    Q_Vec3 min, max;
    // The oriented box is reduced to its axis-aligned limits, so a turned building is tested on a
    // larger footprint than its own.
    box.GetMinMax(min, max);
    return doc.IsGroundClearForBuilding(min, max);
}

void CViewObjectTool::UpdatePlacementPreview(CWedDoc& doc, const Q_Vec3& point)
{
    CObjectType* type = SelectedType(doc);
    if (!type)
        return;
    // Starts out ready; the two tests below can just take that away.
    type->m_bPlacementReady = 1;
    type->m_vPreviewPosition = point;
    Q_OBBox box = type->m_Box;
    // The type's box lies relative to the object's origin, so moving its centre by the point puts
    // it in the world without turning it.
    box.centre = Plus(box.centre, point);
    // A type value of -1 skips the overlap test, so other objects do not block its preview.
    if (type->m_nTypeValue != -1) {
        for (Q_ListNode<CMapObject*>* node = doc.m_VisibleObjects.head; node; node = node->next)
            if (node->item->m_nCategory != CMapObject::kEffect && node->item->IntersectsBox(box)) {
                type->m_bPlacementReady = 0;
                break;
            }
    }
    if (type->m_nTypeValue >= kFirstBuildingType && type->m_nTypeValue <= kLastBuildingType &&
        !doc.IsPlaceableOnImpassable(type->m_nTypeValue) && !IsGroundClearForBuilding(doc, box))
        type->m_bPlacementReady = 0;
}

bool CViewObjectTool::ValidatePlacement(CWedDoc& doc)
{
    CMapObject* active = doc.GetActiveObject();
    // Effects may stand anywhere, and with no active object there is nothing to refuse.
    if (!active || active->m_nCategory == CMapObject::kEffect)
        return true;
    Q_OBBox box;
    active->GetWorldBox(box);
    for (Q_ListNode<CMapObject*>* node = doc.m_VisibleObjects.head; node; node = node->next) {
        CMapObject* other = node->item;
        // The active object is in the same list and would overlap itself. The search ends at the
        // first overlap, so one object at most is highlighted per call.
        if (other != active && other->IntersectsBox(box)) {
            other->m_bHighlighted = 1;
            return false;
        }
    }
    if (active->m_nCategory == CMapObject::kBuilding && !doc.IsPlaceableOnImpassable(active->GetTypeId()))
        return IsGroundClearForBuilding(doc, box);
    return true;
}

bool CViewObjectTool::PlaceObject(CWedDoc& doc, const Q_Vec3& point)
{
    if (!doc.GetTerrain())
        return false;
    // A step that placed nothing (the preview was not ready, or the model did
    // not load) is not kept: it would only stand in the history as a success.
    return Wed_PlaceObject(doc, point, doc.m_nSelectedObjectType) != nullptr;
}

bool CViewObjectTool::EditObjectAtRay(CWedDoc& doc, CViewObjectToolHost& host, const Q_Vec3& origin,
                                      const Q_Vec3& direction)
{
    CMapObject* object = nullptr;
    // Takes the first hit in list order, unlike PickObject, which looks for the nearest.
    for (Q_ListNode<CMapObject*>* node = doc.m_VisibleObjects.head; node && !object; node = node->next)
        if (node->item->Pick(origin, direction))
            object = node->item;
    IWedPropertyDialogs* dialogs = host.GetPropertyDialogs();
    return object && dialogs && Wed_EditObject(doc, *object, *dialogs);
}

Q_Quaternion CViewObjectTool::FacingOrientation(const Q_Vec3& position, const Q_Vec3& point, bool bUnit)
{
    const Q_Vec3 d = Minus(point, position);
    const float length = d.Length();
    float angle;
    if (length > 0.0f) {
        // Rounding may put the cosine a hair outside [-1, 1].
        angle = std::acos(std::clamp(d.y / length, -1.0f, 1.0f));
        // The arc cosine gives 0 to pi and cannot tell left from right, so the sign comes from x.
        // A point straight along +y gives 0, along +x gives -pi/2 and along -x gives +pi/2.
        if (d.x / length > 0.0f)
            angle = -angle;
    } else {
        // The point lies on the object and gives no direction. A fixed pi/2 avoids dividing by a
        // zero length.
        angle = std::acos(0.0f);
    }
    if (!bUnit)
        angle += std::numbers::pi_v<float>;
    return Q_Quaternion(Q_Vec3(0.0f, 0.0f, 1.0f), angle);
}
