/*
 * Runs the lights, sounds and tags tools of the 3D view: picking, box selection, hover, dragging,
 * placing and deleting. CViewPointTools::Tick takes one input tick, settles a release, press or
 * right click, and then passes pointer movement to the box, the drag or the hover. Press and drag
 * are tied together by the id that Pick stores; the point is looked up again by that id at each
 * use. A drag changes the point directly, and Release records one step from the saved start
 * position to the final one. The free functions work on the document's lists and send the forms a
 * WedHint where the selection may have changed.
 */
#include "ViewPointTools.h"

#include "CEditorLight.h"
#include "CPointSteps.h"
#include "WedDoc.h"
#include "WedWaterGather.h"

#include "CSoundFX.h"
#include "Q_Frustum.h"
#include "Q_Terrain.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The PerScreen values are the change made by a drag across the whole client area, its height for
// this one and its width for the others. With a width of 1000, 100 pixels change a light's range
// by 1.0.
constexpr float kHeightPerScreen = 60.0f;
constexpr float kDegreesPerScreen = 360.0f;
constexpr float kLightRangePerScreen = 10.0f;
constexpr float kSoundRangePerScreen = 30.0f;
constexpr float kMarkerRadiusPerScreen = 10.0f;
// Keeps a sound's maximum distance above its minimum when a drag brings the two together.
constexpr float kMinGap = 0.01f;
// The m_nTagKind value of water gather points; PlaceTagPoint and Hover both test for it.
constexpr int32_t kWaterGatherKind = 4;

// The lists the tag tool works on, in the order it walks them.
std::vector<Q_List<CMapMarker*>*> TagLists(CWedDoc& doc, bool withCameraPoints)
{
    // The pointers lead to the document's own lists, so they hold good as long as the document
    // does. DeselectAllTags leaves camera points out, while DeleteSelectedTags includes them.
    std::vector<Q_List<CMapMarker*>*> lists = {&doc.m_Waypoints, &doc.m_DefensivePoints, &doc.m_SpawnPoints,
                                               &doc.m_StartPoints, &doc.m_WaterGathers};
    if (withCameraPoints)
        lists.push_back(&doc.m_CameraPoints);
    return lists;
}

// Applies one click to a list. Without keys each item that is hit becomes selected and the others
// are cleared; Ctrl adds and Shift toggles. The result tells whether any item in the list is
// selected afterwards, not whether the ray hit one, so a Ctrl click that misses still gives 1
// while an earlier selection stands.
template <class T, class Hits>
int32_t PickIn(Q_List<T*>& visible, bool shift, bool ctrl, Hits hits, T** active)
{
    // Cleared before the early return, so a caller does not read an old pointer when both keys are
    // held.
    if (active)
        *active = nullptr;
    if (shift && ctrl)
        return 0;
    bool any = false;
    for (Q_ListNode<T*>* node = visible.head; node; node = node->next) {
        T& item = *node->item;
        if (!shift && !ctrl)
            item.m_bSelected = 0;
        if (hits(item)) {
            if (shift) {
                item.m_bSelected = !item.m_bSelected;
            } else {
                item.m_bSelected = 1;
                // Overwritten at each hit, so with several items on the ray the last in list order
                // becomes active, not the nearest. A Shift click sets none.
                if (active)
                    *active = &item;
            }
        }
        any = any || item.m_bSelected;
    }
    return any ? 1 : 0;
}

// A pick of the list's points under the ray: the one picked last becomes
// the document's choice (`choose`) and `active`, and the forms hear of the
// new selection (`hint`).
template <class T, class Choose>
int32_t PickAndTell(CWedDoc& doc, Q_List<T*>& visible, const Q_Vec3& origin, const Q_Vec3& direction,
                    bool shift, bool ctrl, T** active, WedHint hint, Choose choose)
{
    // Kept apart from the caller's pointer, which may be null, so the document's choice is updated
    // either way. When nothing is picked, the earlier choice stays.
    T* last = nullptr;
    const int32_t result = PickIn<T>(
        visible, shift, ctrl, [&](T& item) { return item.Pick(origin, direction); }, &last);
    if (last)
        choose(*last);
    if (active)
        *active = last;
    // Both keys together leave the selection as it was, so the forms have nothing to hear.
    if (!(shift && ctrl))
        Wed_NotifyFromView(doc, hint);
    return result;
}

// Tests each item's sphere against the frustum, with the caller's function supplying centre and
// radius. Shift and Ctrl both add to the selection, and the result again counts items that were
// selected before.
template <class T, class Centre>
int32_t BoxSelectIn(Q_List<T*>& visible, const Q_Frustum& frustum, bool shift, bool ctrl, Centre sphere)
{
    if (shift && ctrl)
        return 0;
    bool any = false;
    for (Q_ListNode<T*>* node = visible.head; node; node = node->next) {
        T& item = *node->item;
        if (!shift && !ctrl)
            item.m_bSelected = 0;
        Q_Vec3 centre;
        float radius = 0.0f;
        sphere(item, centre, radius);
        int inside = 0;
        // Touching the frustum is enough. The inside value is demanded by the call but does not
        // affect the selection.
        if (frustum.ClassifySphere(centre, radius, inside))
            item.m_bSelected = 1;
        any = any || item.m_bSelected;
    }
    return any ? 1 : 0;
}

void MarkerSphere(const CMapMarker& marker, Q_Vec3& centre, float& radius)
{
    centre = marker.GetWorldPosition();
    radius = marker.GetSphereRadius();
}

float Clamp(float value, float low, float high)
{
    // The upper limit is applied last, so it wins should low ever be greater than high.
    return std::min(high, std::max(low, value));
}

} // namespace

// --- pick ---

int32_t PickLight(CWedDoc& doc, const Q_Vec3& origin, const Q_Vec3& direction, bool shift, bool ctrl,
                  CEditorLight** active)
{
    // Lights use the general kLightsChanged hint for a pick, the same one DeselectAllLights sends.
    return PickAndTell(doc, doc.m_VisibleLights, origin, direction, shift, ctrl, active,
                       WedHint::kLightsChanged,
                       [&doc](CEditorLight& light) { doc.m_pSelectedLight = &light; });
}

int32_t PickSound(CWedDoc& doc, const Q_Vec3& origin, const Q_Vec3& direction, bool shift, bool ctrl,
                  CMapMarker** active)
{
    return PickAndTell(doc, doc.m_VisibleSounds, origin, direction, shift, ctrl, active,
                       WedHint::kSoundPointsPicked,
                       [&doc](CMapMarker& sound) { doc.m_pSelectedSound = &sound; });
}

int32_t PickTag(CWedDoc& doc, const Q_Vec3& origin, const Q_Vec3& direction, bool shift, bool ctrl,
                CMapMarker** active)
{
    return PickAndTell(doc, doc.m_TagDrawList, origin, direction, shift, ctrl, active,
                       WedHint::kTagSelectionChanged, [&doc](CMapMarker& tag) {
                           // Just camera points have a choice of their own in the document.
                           // Picking another kind of tag leaves the chosen camera point alone.
                           if (tag.m_nKind == CMarkerKind::kCameraPoint)
                               doc.m_pSelectedCameraPoint = &tag;
                       });
}

// --- deselect, delete ---

void DeselectAllLights(CWedDoc& doc)
{
    // Walks the full list, not the visible one that PickLight uses, so lights out of view are
    // deselected too.
    for (Q_ListNode<CEditorLight*>* node = doc.m_Lights.head; node; node = node->next)
        node->item->m_bSelected = 0;
    Wed_NotifyFromView(doc, WedHint::kLightsChanged);
}

void DeselectAllSounds(CWedDoc& doc)
{
    for (Q_ListNode<CMapMarker*>* node = doc.m_Sounds.head; node; node = node->next)
        node->item->m_bSelected = 0;
    Wed_NotifyFromView(doc, WedHint::kSoundPointsPicked);
}

void DeselectAllTags(CWedDoc& doc)
{
    // Camera points are not in these lists, so their selection is kept.
    for (Q_List<CMapMarker*>* list : TagLists(doc, false))
        for (Q_ListNode<CMapMarker*>* node = list->head; node; node = node->next)
            node->item->m_bSelected = 0;
    Wed_NotifyFromView(doc, WedHint::kTagSelectionChanged);
}

void DeleteSelectedLights(CWedDoc& doc)
{
    // The selection is gathered first, because applying a step can change the list being walked.
    std::vector<const CEditorLight*> selected;
    for (const Q_ListNode<CEditorLight*>* node = doc.m_Lights.head; node; node = node->next)
        if (node->item->m_bSelected)
            selected.push_back(node->item);
    // Declared outside the loop so that all steps of this deletion share it. Inside, it would be
    // false again for each light and no step could tell that the run had begun.
    bool started = false;
    for (const CEditorLight* light : selected)
        Wed_ApplyRunStep(doc, new CDeleteLightsStep(&doc, *light), started);
}

namespace {

void DeleteSelectedIn(CWedDoc& doc, const std::vector<Q_List<CMapMarker*>*>& lists)
{
    std::vector<const CMapMarker*> selected;
    for (const Q_List<CMapMarker*>* list : lists)
        for (const Q_ListNode<CMapMarker*>* node = list->head; node; node = node->next)
            if (node->item->m_bSelected)
                selected.push_back(node->item);
    bool started = false;
    // A marker for which no delete step can be made is passed over and the rest are still deleted.
    for (const CMapMarker* marker : selected)
        if (CDeleteMarkerStep* step = Wed_NewDeleteStep(&doc, *marker))
            Wed_ApplyRunStep(doc, step, started);
}

} // namespace

void DeleteSelectedSounds(CWedDoc& doc)
{
    DeleteSelectedIn(doc, {&doc.m_Sounds});
}

void DeleteSelectedTags(CWedDoc& doc)
{
    DeleteSelectedIn(doc, TagLists(doc, true));
    // Sent even when nothing was selected, so a receiver must not take it as proof that a point is
    // gone.
    Wed_NotifyFromView(doc, WedHint::kTagPointsRemoved);
}

// --- box select, hover, find ---

int32_t BoxSelectLights(CWedDoc& doc, const Q_Frustum& frustum, bool shift, bool ctrl)
{
    // A light's sphere is as large as its range, so a box that meets the range selects the light
    // even when its position lies outside the box.
    const int32_t result = BoxSelectIn<CEditorLight>(doc.m_VisibleLights, frustum, shift, ctrl,
                                                     [](CEditorLight& l, Q_Vec3& c, float& r) {
                                                         c = l.m_vPosition;
                                                         r = l.GetRange();
                                                     });
    Wed_NotifyFromView(doc, WedHint::kLightsBoxSelected);
    return result;
}

int32_t BoxSelectSounds(CWedDoc& doc, const Q_Frustum& frustum, bool shift, bool ctrl)
{
    const int32_t result = BoxSelectIn<CMapMarker>(doc.m_VisibleSounds, frustum, shift, ctrl, MarkerSphere);
    Wed_NotifyFromView(doc, WedHint::kSoundPointsBoxSelected);
    return result;
}

// Works on the tag draw list, so tags that are not in it can be neither selected nor cleared by
// the box. The hint goes out even with both keys held, when nothing changed.
int32_t BoxSelectTags(CWedDoc& doc, const Q_Frustum& frustum, bool shift, bool ctrl)
{
    const int32_t result = BoxSelectIn<CMapMarker>(doc.m_TagDrawList, frustum, shift, ctrl, MarkerSphere);
    Wed_NotifyFromView(doc, WedHint::kTagPointsBoxSelected);
    return result;
}

void UpdateLightHover(CWedDoc& doc, const Q_Vec3& origin, const Q_Vec3& direction)
{
    // Sets the flag of each visible light on both hit and miss, so highlights left from the last
    // tick vanish. Several lights on one ray light up together.
    for (Q_ListNode<CEditorLight*>* node = doc.m_VisibleLights.head; node; node = node->next)
        node->item->m_bHighlighted = node->item->Pick(origin, direction) ? 1 : 0;
}

void UpdateSoundHover(CWedDoc& doc, const Q_Vec3& origin, const Q_Vec3& direction)
{
    for (Q_ListNode<CMapMarker*>* node = doc.m_VisibleSounds.head; node; node = node->next)
        node->item->m_bHighlighted = node->item->Pick(origin, direction) ? 1 : 0;
}

void UpdateTagHover(CWedDoc& doc, const Q_Vec3& origin, const Q_Vec3& direction)
{
    for (Q_ListNode<CMapMarker*>* node = doc.m_TagDrawList.head; node; node = node->next)
        node->item->m_bHighlighted = node->item->Pick(origin, direction) ? 1 : 0;
}

CEditorLight* FindLightAtRay(CWedDoc& doc, const Q_Vec3& origin, const Q_Vec3& direction)
{
    // Returns the first hit in list order, which need not be the light nearest to the eye or the
    // one PickLight makes active.
    for (Q_ListNode<CEditorLight*>* node = doc.m_VisibleLights.head; node; node = node->next)
        if (node->item->Pick(origin, direction))
            return node->item;
    return nullptr;
}

CSoundMarker* FindSoundAtRay(CWedDoc& doc, const Q_Vec3& origin, const Q_Vec3& direction)
{
    for (Q_ListNode<CMapMarker*>* node = doc.m_VisibleSounds.head; node; node = node->next)
        if (node->item->Pick(origin, direction))
            return dynamic_cast<CSoundMarker*>(node->item);
    return nullptr;
}

CMapMarker* FindTagAtRay(CWedDoc& doc, const Q_Vec3& origin, const Q_Vec3& direction)
{
    for (Q_ListNode<CMapMarker*>* node = doc.m_TagDrawList.head; node; node = node->next)
        if (node->item->Pick(origin, direction))
            return node->item;
    return nullptr;
}

// --- placing ---

bool PlaceSound(CWedDoc& doc, const Q_Vec3& point)
{
    return Wed_ApplyStep(doc, new CPlaceSoundStep(&doc, point, doc.m_nSelectedSoundEvent));
}

// Makes the step that fits the tag kind chosen in the document. A kind outside 0 to 4 places
// nothing and returns false.
bool PlaceTagPoint(CWedDoc& doc, const Q_Vec3& point)
{
    // A step whose first Redo places nothing never enters the history.
    switch (doc.m_nTagKind) {
    case 0:
        return Wed_ApplyStep(doc, new CPlaceWayPointStep(&doc, point));
    case 1:
        return Wed_ApplyStep(doc, new CPlaceDefensivePointStep(&doc, point));
    case 2:
        return Wed_ApplyStep(doc, new CPlaceCreatureSpawnPointStep(&doc, point));
    case 3:
        // Checked before a step is made, so a full map is refused with a message and the history
        // is not involved.
        if (int32_t(doc.m_StartPoints.count) >= kWedMaxStartPoints) {
            Wed_ShowTooManyStartPoints(doc);
            return false;
        }
        return Wed_ApplyStep(doc, new CPlaceStartPointStep(&doc, point));
    case kWaterGatherKind:
        return Wed_ApplyStep(doc, new CPlaceWaterGatherPointStep(&doc, point));
    default:
        return false;
    }
}

void SnapWaterGatherCursor(CWedDoc& doc, const Q_Vec3& point)
{
    Q_Vec3 found;
    // Without water near the point both cursor positions stay as they were, so the pair always
    // comes from the same successful search.
    if (!doc.FindWaterGatherPosition(point, found))
        return;
    doc.m_vWaterCursor = point;
    doc.m_vWaterCursorSnapped = found;
}

void SelectTagsOfKindAtRay(CWedDoc& doc, const Q_Vec3& origin, const Q_Vec3& direction)
{
    // The first tag on the ray sets the kind. Each tag in the draw list is then selected or
    // cleared by that kind, so a mixed selection does not survive; a miss changes nothing.
    const CMapMarker* first = FindTagAtRay(doc, origin, direction);
    if (!first)
        return;
    const CMarkerKind kind = first->m_nKind;
    for (Q_ListNode<CMapMarker*>* node = doc.m_TagDrawList.head; node; node = node->next)
        node->item->m_bSelected = node->item->m_nKind == kind ? 1 : 0;
    Wed_NotifyFromView(doc, WedHint::kTagSelectionChanged);
}

// --- the tick ---

CViewPlacedKind CViewPointTools::KindOf(CPointTool tool)
{
    // The result is the index into the flag arrays of CViewInput, which give each tool its own
    // drag, box and pending click.
    switch (tool) {
    case CPointTool::kLights:
        return VIEW_KIND_LIGHTS;
    case CPointTool::kSounds:
        return VIEW_KIND_SOUNDS;
    default:
        return VIEW_KIND_TAGS;
    }
}

CEditorLight* CViewPointTools::GetActiveLight() const
{
    // An id of 0 means no active light. Looking it up at each call avoids holding a pointer to a
    // light that was deleted meanwhile, so callers must test for null.
    const int32_t id = m_nActiveId[int(CPointTool::kLights)];
    return id ? Wed_FindLight(m_doc, id) : nullptr;
}

CMapMarker* CViewPointTools::GetActiveMarker(CPointTool tool) const
{
    // A marker needs its kind as well as its id to be found; Pick stores both together.
    const int32_t id = m_nActiveId[int(tool)];
    return id ? Wed_FindMarker(m_doc, m_nActiveKind[int(tool)], id) : nullptr;
}

void CViewPointTools::EndDrag(CPointTool tool)
{
    // With the flag down the following ticks drag no more and Release records no step. Clearing
    // the id also makes the lookups return null.
    m_input.m_bDragging[KindOf(tool)] = false;
    m_nActiveId[int(tool)] = 0;
}

// Picks for the given tool and remembers the active point for the drag: its id, its kind for
// markers, and its position as the start. The return value is that of PickIn.
int32_t CViewPointTools::Pick(CPointTool tool, const CPointToolInput& in)
{
    const int t = int(tool);
    switch (tool) {
    case CPointTool::kLights: {
        CEditorLight* active = nullptr;
        const int32_t result = PickLight(m_doc, in.eye, in.direction, in.bShift, in.bControl, &active);
        // Written on a miss too, so a press that picks nothing active cannot drag the point of an
        // earlier press.
        m_nActiveId[t] = active ? active->m_nId : 0;
        if (active)
            m_vDragStart[t] = active->m_vPosition;
        return result;
    }
    case CPointTool::kSounds:
    case CPointTool::kTags: {
        CMapMarker* active = nullptr;
        const int32_t result = tool == CPointTool::kSounds
                                   ? PickSound(m_doc, in.eye, in.direction, in.bShift, in.bControl, &active)
                                   : PickTag(m_doc, in.eye, in.direction, in.bShift, in.bControl, &active);
        m_nActiveId[t] = active ? active->m_nId : 0;
        if (active) {
            m_nActiveKind[t] = active->m_nKind;
            m_vDragStart[t] = active->m_vPosition;
        }
        return result;
    }
    }
    return 0;
}

void CViewPointTools::Tick(CPointTool tool, const CPointToolInput& in)
{
    const CViewPlacedKind kind = KindOf(tool);
    if (in.bRelease) {
        Release(tool, in);
    } else if (in.bPress) {
        // Every press starts afresh: a click is pending only when this press
        // picked nothing.
        m_input.m_bClickPending[kind] = false;
        // A result of 0 starts a box and leaves a click pending. Otherwise a drag begins if there
        // is an active point; a Shift click that leaves something selected has none, so it starts
        // neither.
        if (Pick(tool, in) == 0) {
            m_input.m_bClickPending[kind] = true;
            m_input.m_boxAnchor[0] = in.x;
            m_input.m_boxAnchor[1] = in.y;
            m_input.m_bBoxSelect[kind] = true;
        } else if (m_nActiveId[int(tool)]) {
            m_input.m_bDragging[kind] = true;
        }
        // Gives the drag its first reference point; without it DragLight would jump by the
        // distance from the last hit before the press.
        m_vLastHit = in.hit;
        m_host.Redraw();
    } else if (in.bRight && !in.bLeft && !in.bShift && !in.bControl && !in.bAlt) {
        RightClick(tool, in);
    }

    if (in.dx != 0 || in.dy != 0) {
        // The box comes first and needs no terrain hit, so it can be drawn across the sky.
        // Dragging and hovering both need one.
        if (m_input.m_bBoxSelect[kind]) {
            BoxMove(tool, in);
        } else if (m_input.m_bDragging[kind] && in.bLeft && in.bHit) {
            switch (tool) {
            case CPointTool::kLights:
                DragLight(in);
                break;
            case CPointTool::kSounds:
                DragSound(in);
                break;
            case CPointTool::kTags:
                DragTag(in);
                break;
            }
            m_host.Redraw();
        } else if (!in.bLeft && in.bHit) {
            Hover(tool, in);
        }
    }
    // Stored after the movement is handled, because DragLight measures from the hit of the tick
    // before. A tick off the terrain keeps the last good one.
    if (in.bHit)
        m_vLastHit = in.hit;
}

namespace {

// An exact comparison is enough, as an untouched position equals the copy Pick took of it.
bool Moved(const Q_Vec3& position, const Q_Vec3& start)
{
    return position.x != start.x || position.y != start.y || position.z != start.z;
}

} // namespace

void CViewPointTools::Release(CPointTool tool, const CPointToolInput& in)
{
    const CViewPlacedKind kind = KindOf(tool);
    const int t = int(tool);
    const bool dragging = m_input.m_bDragging[kind];
    // Lights are left out, so a click on empty ground places none. The bCut test holds back the
    // placing but not the move step further down.
    if (tool != CPointTool::kLights && m_input.m_bClickPending[kind] && !dragging && in.bHit && !in.bCut) {
        if (tool == CPointTool::kSounds)
            PlaceSound(m_doc, in.hit);
        else
            PlaceTagPoint(m_doc, in.hit);
    }
    if (!dragging)
        return;
    // A click that picks a point, or a drag that brings it back where it
    // was, moved nothing: it records nothing.
    if (tool == CPointTool::kLights) {
        // The light already stands at its new place, so the step is given both ends. The lookup
        // gives null if the light left the document during the drag. Position alone decides
        // whether there is a step.
        if (CEditorLight* light = GetActiveLight(); light && Moved(light->m_vPosition, m_vDragStart[t]))
            Wed_ApplyStep(m_doc, new CMoveLightStep(&m_doc, *light, m_vDragStart[t], light->m_vPosition));
    } else if (CMapMarker* marker = GetActiveMarker(tool);
               marker && Moved(marker->m_vPosition, m_vDragStart[t])) {
        if (tool == CPointTool::kSounds)
            Wed_ApplyStep(m_doc, new CMoveSoundStep(&m_doc, *marker, m_vDragStart[t], marker->m_vPosition));
        else
            Wed_ApplyStep(m_doc,
                          new CMoveTagPointStep(&m_doc, *marker, m_vDragStart[t], marker->m_vPosition));
    }
}

// Clears the tool's selection, asks for a redraw and then opens the properties of the first point
// under the ray, if there is one. The buttons are ignored from then on even when nothing was hit.
void CViewPointTools::RightClick(CPointTool tool, const CPointToolInput& in)
{
    switch (tool) {
    case CPointTool::kLights:
        DeselectAllLights(m_doc);
        m_host.Redraw();
        if (CEditorLight* light = FindLightAtRay(m_doc, in.eye, in.direction))
            m_host.EditLight(*light);
        break;
    case CPointTool::kSounds:
        DeselectAllSounds(m_doc);
        m_host.Redraw();
        if (CSoundMarker* sound = FindSoundAtRay(m_doc, in.eye, in.direction))
            m_host.EditSoundProperties(*sound);
        break;
    case CPointTool::kTags:
        DeselectAllTags(m_doc);
        m_host.Redraw();
        if (CMapMarker* marker = FindTagAtRay(m_doc, in.eye, in.direction)) {
            // Only waypoints, defensive points and spawn points have properties here.
            const CMarkerKind kind = marker->m_nKind;
            if (kind == CMarkerKind::kWaypoint || kind == CMarkerKind::kDefensivePoint ||
                kind == CMarkerKind::kSpawnPoint)
                m_host.EditMarker(*marker);
        }
        break;
    }
    m_host.SetIgnoreButtons();
    // Sent once the properties call has returned, so the forms read the values as they stand after
    // editing.
    if (tool == CPointTool::kSounds)
        Wed_NotifyFromView(m_doc, WedHint::kSoundPointsChanged);
}

void CViewPointTools::BoxMove(CPointTool tool, const CPointToolInput& in)
{
    const CViewPlacedKind kind = KindOf(tool);
    int32_t* box = m_input.m_boxRect;
    // The button is up, so the box ends here: its corners go back to zero and the flag falls. The
    // selection made by the last move stays.
    if (!in.bLeft) {
        for (int i = 0; i < 4; ++i)
            box[i] = 0;
        m_input.m_bBoxSelect[kind] = false;
        m_host.Redraw();
        return;
    }
    // Corners are kept as anchor and pointer, unsorted, so the second may lie left of or above the
    // first.
    box[0] = m_input.m_boxAnchor[0];
    box[1] = m_input.m_boxAnchor[1];
    box[2] = in.x;
    box[3] = in.y;
    // Both sides must stay within the threshold for the stroke to count as a click; a long thin
    // box is already a selection.
    if (std::abs(box[2] - box[0]) <= kBoxThreshold && std::abs(box[3] - box[1]) <= kBoxThreshold)
        return;
    // Stays cleared for the rest of the stroke, so drawing the box small again does not place a
    // point on release.
    m_input.m_bClickPending[kind] = false;
    Q_Frustum frustum;
    // The frustum gets a sorted copy: anchor (200, 150) and pointer (120, 180) give left 120, top
    // 150, right 200 and bottom 180.
    const RECT rect{std::min(box[0], box[2]), std::min(box[1], box[3]), std::max(box[0], box[2]),
                    std::max(box[1], box[3])};
    frustum.Update(&rect, in.clientWidth, in.clientHeight);
    switch (tool) {
    case CPointTool::kLights:
        BoxSelectLights(m_doc, frustum, in.bShift, in.bControl);
        break;
    case CPointTool::kSounds:
        BoxSelectSounds(m_doc, frustum, in.bShift, in.bControl);
        break;
    case CPointTool::kTags:
        BoxSelectTags(m_doc, frustum, in.bShift, in.bControl);
        break;
    }
}

void CViewPointTools::DragLight(const CPointToolInput& in)
{
    CEditorLight* light = GetActiveLight();
    Q_Terrain* terrain = m_doc.GetTerrain();
    if (!light || !terrain)
        return;
    // At least 1, so an empty client area cannot cause a division by zero.
    const float width = float(std::max(1, in.clientWidth)), height = float(std::max(1, in.clientHeight));
    const bool turn = Wed_TurnKeyHeld(in.bAlt, in.bShift);
    if (turn && in.bControl) {
        // The range grows with a drag to the right and is held between the two limits: 50 pixels
        // of 1000 add 0.5.
        light->SetRange(Clamp(light->GetRange() + float(in.dx) / width * kLightRangePerScreen, kMinLightRange,
                              kMaxLightRange));
    } else if (turn) {
        // A turn about the vertical axis, in radians, by this tick's movement alone: 250 pixels of
        // 1000 are 90 degrees, about 1.571. It is multiplied onto the present orientation, so the
        // ticks add up.
        Q_Quaternion turning(Q_Vec3(0.0f, 0.0f, 1.0f),
                             float(in.dx) / width * kDegreesPerScreen * 3.14159265f / 180.0f);
        Q_Quaternion orientation = light->m_qOrientation;
        orientation.Multiply(turning);
        light->SetOrientation(orientation);
    } else if (in.bControl && !light->m_bAlwaysOnGround) {
        // A negative dy raises the light: -30 pixels in a height of 600 add 3 units. A light kept
        // on the ground is moved by the last branch instead.
        light->SetHeightAboveGround(light->m_fHeightAboveGround - float(in.dy) / height * kHeightPerScreen);
    } else {
        Q_Vec3 p = light->m_vPosition;
        // The light follows the difference between two hits and keeps its offset from the pointer.
        // The limit is two world units per terrain cell, so a width of 128 allows x from 0 to 256.
        p.x = Clamp(p.x + in.hit.x - m_vLastHit.x, 0.0f, 2.0f * float(terrain->m_nWidth));
        p.y = Clamp(p.y + in.hit.y - m_vLastHit.y, 0.0f, 2.0f * float(terrain->m_nHeight));
        // Read after the clamping, so the height belongs to the place where the light ends up.
        p.z = terrain->GetGroundHeight(p.x, p.y);
        light->SetPosition(p);
    }
}

void CViewPointTools::DragSound(const CPointToolInput& in)
{
    // The cast gives null both for a missing marker and for one of another class, so the test
    // below covers the two cases.
    auto* sound = dynamic_cast<CSoundMarker*>(GetActiveMarker(CPointTool::kSounds));
    Q_Terrain* terrain = m_doc.GetTerrain();
    if (!sound || !terrain)
        return;
    const float width = float(std::max(1, in.clientWidth)), height = float(std::max(1, in.clientHeight));
    const bool onGround = sound->m_bAlwaysOnGround != 0;
    if (Wed_TurnKeyHeld(in.bAlt, in.bShift) && in.bControl && onGround) {
        // Both distances move by the same amount, which keeps the gap between them until one
        // reaches a limit.
        const float change = float(in.dx) / width * kSoundRangePerScreen;
        sound->m_fMinDistance = Clamp(sound->m_fMinDistance + change, kMinRange, kMaxRange);
        sound->m_fMaxDistance = Clamp(sound->m_fMaxDistance + change, kMinRange, kMaxRange);
        // Dragging far to the left can bring both down to kMinRange; the maximum is then put 0.01
        // above the minimum.
        if (sound->m_fMaxDistance <= sound->m_fMinDistance)
            sound->m_fMaxDistance = sound->m_fMinDistance + kMinGap;
    } else if (in.bControl && !onGround) {
        sound->m_fHeightAboveGround -= float(in.dy) / height * kHeightPerScreen;
    } else if (onGround) {
        // The sound goes straight to the hit point, with no offset kept as for lights, and is
        // raised by its radius so that its sphere rests on the ground.
        sound->m_vPosition = Q_Vec3(in.hit.x, in.hit.y,
                                    terrain->GetGroundHeight(in.hit.x, in.hit.y) + sound->GetSphereRadius());
    }
    // The branches above write the fields directly, so one update here serves whichever ran.
    sound->UpdateSound();
}

void CViewPointTools::DragTag(const CPointToolInput& in)
{
    const int t = int(CPointTool::kTags);
    CMapMarker* marker = GetActiveMarker(CPointTool::kTags);
    Q_Terrain* terrain = m_doc.GetTerrain();
    if (!marker || !terrain)
        return;
    const float width = float(std::max(1, in.clientWidth)), height = float(std::max(1, in.clientHeight));
    const bool onGround = marker->m_bAlwaysOnGround != 0;
    const bool start = marker->m_nKind == CMarkerKind::kStartPoint;
    // Start points take no radius from a drag. With the same keys held they fall through to the
    // last branch and are moved.
    if (Wed_TurnKeyHeld(in.bAlt, in.bShift) && in.bControl && onGround && !start) {
        marker->m_fRadius =
            Clamp(marker->m_fRadius + float(in.dx) / width * kMarkerRadiusPerScreen, kMinRange, kMaxRange);
    } else if (in.bControl && !onGround) {
        marker->m_fHeightAboveGround -= float(in.dy) / height * kHeightPerScreen;
    } else if (onGround) {
        // Put at the pointer first; for a water gather point this is just the place the search for
        // water starts from.
        marker->m_vPosition = Q_Vec3(
            in.hit.x, in.hit.y, terrain->GetGroundHeight(in.hit.x, in.hit.y) + marker->GetSphereRadius());
        if (marker->m_nKind == CMarkerKind::kWaterGather) {
            Q_Vec3 found;
            if (m_doc.FindWaterGatherPosition(marker->m_vPosition, found)) {
                // The found spot replaces the pointer's, so the point moves along the water while
                // the pointer may be on the land beside it.
                marker->m_vPosition = Wed_RestingOnWater(*terrain, found, marker->GetSphereRadius());
            } else {
                // No water near: the point goes back where the drag began
                // and the drag ends; nothing is removed behind the history.
                marker->m_vPosition = m_vDragStart[t];
                EndDrag(CPointTool::kTags);
            }
        }
    }
}

void CViewPointTools::Hover(CPointTool tool, const CPointToolInput& in)
{
    switch (tool) {
    case CPointTool::kLights:
        UpdateLightHover(m_doc, in.eye, in.direction);
        break;
    case CPointTool::kSounds:
        UpdateSoundHover(m_doc, in.eye, in.direction);
        break;
    case CPointTool::kTags:
        // The snapped cursor matters just while water gather points are the kind to place; other
        // kinds skip the search.
        if (m_doc.m_nTagKind == kWaterGatherKind)
            SnapWaterGatherCursor(m_doc, in.hit);
        UpdateTagHover(m_doc, in.eye, in.direction);
        break;
    }
}
