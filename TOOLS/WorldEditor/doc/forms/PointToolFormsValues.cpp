/*
 * Keeps the lists of placed tags, camera points and sounds in step with the document, and turns
 * clicks in those forms into changes of markers, camera or click mode. A list row holds a raw
 * pointer to its marker, so the document's lists decide which rows may stay. Changes arrive
 * through OnUpdate, where the hint decides between refreshing the present rows and renewing the
 * set of rows. Selection goes the other way in the OnListClicked handlers, which write it to the
 * markers and redraw the 3D view.
 */
#include "PointToolFormsValues.h"

#include "CPointSteps.h"
#include "WedDoc.h"
#include "WedStrings.h"

#include "Q_GameCamera.h"
#include "Q_RasterTypes.h"
#include "Q_Terrain.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Compares addresses only and never reads through marker, so it also works for a row whose marker
// is already deleted.
bool InList(const Q_List<CMapMarker*>& list, const CMapMarker* marker)
{
    for (const Q_ListNode<CMapMarker*>* node = list.head; node; node = node->next)
        if (node->item == marker)
            return true;
    return false;
}

void Redraw(CWedDoc& doc)
{
    if (IWedViewServices* view = doc.GetViewServices())
        view->Redraw();
}

// Two decimals per coordinate: (1.5, -2, 10.256) gives "(1.50, -2.00, 10.26)". Text too long for
// the buffer is cut off by snprintf, not written past its end.
std::string VectorText(const Q_Vec3& v)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", double(v.x), double(v.y), double(v.z));
    return text;
}

} // namespace

// --- the lists ---

bool CPointList::Has(const CMapMarker* marker) const
{
    return std::any_of(m_Rows.begin(), m_Rows.end(), [&](const CPointListRow& row) { return row.marker == marker; });
}

// Has is asked before each append, so present rows keep their place and a second call with the
// same list adds nothing. New markers go to the end, whatever their place in the document's list.
void CPointList::Append(const Q_List<CMapMarker*>& list, int32_t image)
{
    for (const Q_ListNode<CMapMarker*>* node = list.head; node; node = node->next)
        if (!Has(node->item))
            m_Rows.push_back({node->item, node->item->m_strName, image, node->item->m_bSelected != 0});
}

// One list holding the marker is enough to keep its row. With no lists given, none_of is true for
// each row and the whole list empties.
void CPointList::DropMissing(std::initializer_list<const Q_List<CMapMarker*>*> lists)
{
    std::erase_if(m_Rows, [&](const CPointListRow& row) {
        return std::none_of(lists.begin(), lists.end(),
                            [&](const Q_List<CMapMarker*>* list) { return InList(*list, row.marker); });
    });
}

// Reads through the marker of every row, so rows of deleted markers must be gone before this runs.
// That is why the update handlers call DropMissing ahead of it when the set of points may have
// changed.
void CPointList::CopyFromMarkers()
{
    for (CPointListRow& row : m_Rows) {
        row.text = row.marker->m_strName;
        row.selected = row.marker->m_bSelected != 0;
    }
}

void CPointList::CopyToMarkers(const std::vector<bool>& selected)
{
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        // A selection shorter than the list counts as unselected for the rest: three rows with the
        // single flag true select the first and clear the other two. Surplus flags are ignored.
        m_Rows[i].selected = i < selected.size() && selected[i];
        m_Rows[i].marker->m_bSelected = m_Rows[i].selected ? 1 : 0;
    }
}

CMapMarker* CPointList::MarkerAt(int32_t row) const
{
    return row >= 0 && size_t(row) < m_Rows.size() ? m_Rows[size_t(row)].marker : nullptr;
}

// --- shared ---

void Wed_CentreCameraOn(CWedDoc& doc, const Q_Vec3& point)
{
    const Q_Terrain* terrain = doc.GetTerrain();
    if (!terrain)
        return;
    // The z of the given point is not used; the view aims at the ground at its x and y.
    const Q_Vec3 on(point.x, point.y, terrain->GetGroundHeight(point.x, point.y));
    IWedViewServices* view = doc.GetViewServices();
    if (doc.m_bGameCameraActive) {
        doc.m_GameCamera.SetTargetPosition(on.x, on.y);
        doc.m_GameCamera.Update();
    } else if (view) {
        Q_Vec3 eye, target;
        if (view->GetCameraLookAt(eye, target)) {
            // Moving eye and target by the same amount keeps the viewing angle and distance. With
            // the eye at (0, 0, 50) and the target at (30, 0, 0) the offset is (30, 0, -50), so a
            // ground point (100, 20, 5) puts the eye at (70, 20, 55).
            const Q_Vec3 offset(target.x - eye.x, target.y - eye.y, target.z - eye.z);
            view->SetCameraLookAt(Q_Vec3(on.x - offset.x, on.y - offset.y, on.z - offset.z), on);
        }
    }
    if (view)
        view->Redraw();
}

int32_t Wed_PointListImage(CMarkerKind kind)
{
    switch (kind) {
    case CMarkerKind::kDefensivePoint:
        return 5;
    case CMarkerKind::kSpawnPoint:
        return 6;
    case CMarkerKind::kStartPoint:
        return 7;
    case CMarkerKind::kWaterGather:
        return 8;
    default:
        return 4; // waypoints and camera points
    }
}

// --- Place Tags ---

int32_t CPlaceTagsViewValues::RadioIdOfKind(int32_t kind)
{
    switch (kind) {
    case 0:
        return IDC_WAYPOINT;
    case 1:
        return IDC_DEFENSIVE_POINT;
    case 2:
        return IDC_SPAWN_POINT;
    case 3:
        return IDC_START_POINT;
    case 4:
        return IDC_WATER_GATHER;
    default:
        return 0;
    }
}

void CPlaceTagsViewValues::OnInitialUpdate(CWedDoc& doc)
{
    m_nRadio = int32_t(CMarkerKind::kStartPoint);
    if (IWedViewServices* view = doc.GetViewServices())
        view->DeselectAllTags();
    OnRadio(doc, m_nRadio);
    RebuildCreatureTypes(doc);
    // The form sends itself a hint as if from the 3D view, because OnUpdate ignores other origins;
    // kTagPointAdded leads to a full Rebuild.
    OnUpdate(doc, WedOrigin::kRasterView, WedHint::kTagPointAdded);
}

void CPlaceTagsViewValues::OnRadio(CWedDoc& doc, int32_t kind)
{
    if (kind < 0 || kind > int32_t(CMarkerKind::kWaterGather))
        return;
    m_nRadio = kind;
    if (IWedViewServices* view = doc.GetViewServices())
        view->SetTagClickPending();
    doc.m_nTagKind = kind;
}

void CPlaceTagsViewValues::OnShowWater(CWedDoc& doc, bool show)
{
    m_bShowWater = show ? 1 : 0;
    OnUpdate(doc, WedOrigin::kRasterView, WedHint::kTagPointAdded);
}

void CPlaceTagsViewValues::Rebuild(CWedDoc& doc)
{
    // Starting from an empty list fixes the order of the kinds and drops rows of removed markers.
    // Hiding the water points depends on it too, since Append alone never removes a row.
    m_List.Clear();
    m_List.Append(doc.m_Waypoints, Wed_PointListImage(CMarkerKind::kWaypoint));
    m_List.Append(doc.m_DefensivePoints, Wed_PointListImage(CMarkerKind::kDefensivePoint));
    m_List.Append(doc.m_SpawnPoints, Wed_PointListImage(CMarkerKind::kSpawnPoint));
    m_List.Append(doc.m_StartPoints, Wed_PointListImage(CMarkerKind::kStartPoint));
    if (m_bShowWater)
        m_List.Append(doc.m_WaterGathers, Wed_PointListImage(CMarkerKind::kWaterGather));
}

void CPlaceTagsViewValues::OnUpdate(CWedDoc& doc, WedOrigin origin, WedHint hint)
{
    if (origin != WedOrigin::kRasterView)
        return;
    switch (hint) {
    case WedHint::kTagPointsBoxSelected:
    case WedHint::kTagSelectionChanged:
        m_List.CopyFromMarkers();
        break;
    case WedHint::kTagPointAdded:
    case WedHint::kTagPointsRemoved:
        Rebuild(doc);
        break;
    default:
        break;
    }
}

void CPlaceTagsViewValues::OnListClicked(CWedDoc& doc, const std::vector<bool>& selected)
{
    m_List.CopyToMarkers(selected);
    Redraw(doc);
}

void CPlaceTagsViewValues::OnListDoubleClicked(CWedDoc& doc, int32_t row)
{
    if (CMapMarker* marker = m_List.MarkerAt(row))
        Wed_CentreCameraOn(doc, marker->m_vPosition);
}

bool CPlaceTagsViewValues::OnListRightClicked(CWedDoc& doc, int32_t row, IWedPropertyDialogs& dialogs)
{
    CMapMarker* marker = m_List.MarkerAt(row);
    if (!marker || !Wed_EditMarker(doc, *marker, dialogs))
        return false;
    m_List.CopyFromMarkers();
    Redraw(doc);
    return true;
}

void CPlaceTagsViewValues::OnDeleteKey(CWedDoc& doc)
{
    if (IWedViewServices* view = doc.GetViewServices()) {
        view->DeleteSelectedTags();
        view->Redraw();
    }
}

void CPlaceTagsViewValues::RebuildCreatureTypes(CWedDoc& doc)
{
    // The list owns the values made with new below, so they are deleted before Clear drops the
    // nodes. This comes ahead of the enum lookup: if the table is not found, the list ends up
    // empty instead of keeping old types.
    for (const Q_ListNode<CNamedValue*>* node = doc.m_TagValues.head; node; node = node->next)
        delete node->item;
    doc.m_TagValues.Clear();
    const int32_t table = doc.m_EnumTables.FindEnum(Q_String("Enum_CreatureType"));
    if (table < 0)
        return;
    const uint32_t count = doc.m_EnumTables.GetEntryCount(uint32_t(table));
    if (count == CEnumTables::InvalidCount)
        return;
    // The last two entries' values mark "none" and the count of the enum.
    for (uint32_t i = count; i-- > 0;) {
        Q_String name;
        uint32_t value = 0;
        if (!doc.m_EnumTables.GetEntryName(uint32_t(table), i, name) ||
            !doc.m_EnumTables.GetEntryValue(uint32_t(table), i, value))
            continue;
        // Values are tested here, not positions. With 12 entries valued -1 to 10, the ones valued
        // -1 and 10 (12 - 2) are left out and 0 to 9 remain. The 64-bit subtraction keeps a small
        // count from wrapping: a count of 1 gives -1.
        if (int32_t(value) == -1 || int64_t(int32_t(value)) == int64_t(count) - 2)
            continue;
        doc.m_TagValues.AddTail(new CNamedValue{name, int32_t(value)});
    }
}

// --- the camera form ---

void CCameraViewValues::ShowCamera(const CWedDoc& doc)
{
    IWedViewServices* view = doc.GetViewServices();
    m_bHasCamera = false;
    // A view is required even when the game camera supplies the numbers; without one the form
    // reports that there is no camera.
    if (doc.m_bGameCameraActive && view) {
        doc.m_GameCamera.GetEyePosition(m_vEye, m_vTarget);
        m_bHasCamera = true;
    } else if (view) {
        m_bHasCamera = view->GetCameraLookAt(m_vEye, m_vTarget);
    }
    if (!m_bHasCamera) {
        m_strEye = m_strTarget = "Error: No Camera";
        return;
    }
    m_strEye = VectorText(m_vEye);
    m_strTarget = VectorText(m_vTarget);
}

void CCameraViewValues::OnUpdateCamera(CWedDoc& doc, const Q_Vec3& eye, const Q_Vec3& target)
{
    IWedViewServices* view = doc.GetViewServices();
    if (!view)
        return;
    // In game-camera mode the entered eye and the target's z have no effect; only the target's x
    // and y are used.
    if (doc.m_bGameCameraActive) {
        doc.m_GameCamera.SetTargetPosition(target.x, target.y);
        doc.m_GameCamera.Update();
    } else {
        view->SetCameraLookAt(eye, target);
    }
    view->Redraw();
}

bool CCameraViewValues::OnPlaceCameraPoint(CWedDoc& doc)
{
    IWedViewServices* view = doc.GetViewServices();
    Q_LookAt look{};
    // The point is taken from the view's look-at, in game-camera mode as well; without a view or a
    // look-at no step is made.
    if (!view || !view->GetCameraLookAt(look.eye, look.target))
        return false;
    look.up = Q_Vec3(0.0f, 0.0f, 1.0f);
    if (!Wed_ApplyStep(doc, new CPlaceCameraPointStep(&doc, look)))
        return false;
    doc.UpdateAllViews(nullptr, WedOrigin::kRasterView, WedHint::kTagPointAdded);
    return true;
}

void CCameraViewValues::OnInitialUpdate(CWedDoc& doc)
{
    if (IWedViewServices* view = doc.GetViewServices())
        view->DeselectAllTags();
    ShowCamera(doc);
    OnUpdate(doc, WedOrigin::kRasterView, WedHint::kTagPointsRemoved);
}

void CCameraViewValues::OnUpdate(CWedDoc& doc, WedOrigin origin, WedHint hint)
{
    // Comes before the origin check, so the eye and target texts are refreshed on updates from any
    // origin and with any hint.
    ShowCamera(doc);
    if (origin != WedOrigin::kRasterView)
        return;
    switch (hint) {
    case WedHint::kTagPointsBoxSelected:
        m_List.CopyFromMarkers();
        break;
    case WedHint::kTagPointsRemoved:
        // After a removal the rows are made anew in the document's order. An added point enters
        // below this line, so present rows keep their place and only missing ones are appended.
        m_List.Clear();
        [[fallthrough]];
    case WedHint::kTagPointAdded:
        m_List.DropMissing({&doc.m_CameraPoints});
        m_List.Append(doc.m_CameraPoints, Wed_PointListImage(CMarkerKind::kCameraPoint));
        m_List.CopyFromMarkers();
        break;
    default:
        break;
    }
}

void CCameraViewValues::OnListClicked(CWedDoc& doc, const std::vector<bool>& selected)
{
    m_List.CopyToMarkers(selected);
    Redraw(doc);
}

bool CCameraViewValues::OnListDoubleClicked(CWedDoc& doc, int32_t row, IWedPropertyDialogs& dialogs)
{
    // dynamic_cast of null gives null, so a row out of range and a marker of another type both end
    // here.
    auto* point = dynamic_cast<CCameraPointMarker*>(m_List.MarkerAt(row));
    if (!point)
        return false;
    IWedViewServices* view = doc.GetViewServices();
    if (!doc.m_bGameCameraActive && view) {
        view->SetCameraLookAt(point->m_vEye, point->m_vPosition);
        view->Redraw();
    }
    const bool edited = Wed_EditMarker(doc, *point, dialogs);
    if (edited)
        m_List.CopyFromMarkers();
    return edited;
}

void CCameraViewValues::OnDeleteKey(CWedDoc& doc)
{
    if (IWedViewServices* view = doc.GetViewServices()) {
        view->DeleteSelectedTags();
        view->Redraw();
    }
}

// --- the sound form ---

std::vector<Q_String> CSoundViewValues::GlobalNames(const CWedDoc& doc)
{
    std::vector<Q_String> names;
    // A name's position is the index OnGlobalSelected expects, so entries must not be skipped or
    // sorted here.
    for (uint32_t i = 0; i < doc.m_SoundEvents.count; ++i)
        names.push_back(doc.m_SoundEvents.items[i].strName);
    return names;
}

void CSoundViewValues::OnInitialUpdate(CWedDoc& doc, bool muted)
{
    // Has to be set before the user can choose a sound, since OnGlobalSelected ignores selections
    // until then.
    m_bInitialised = true;
    m_bMute = muted ? 1 : 0;
    OnUpdate(doc, WedOrigin::kRasterView, WedHint::kSoundPointsPicked);
}

void CSoundViewValues::OnGlobalSelected(CWedDoc& doc, int32_t index)
{
    if (!m_bInitialised)
        return;
    // An index out of range is stored as -1: with 5 events, both 5 and -2 deselect, and the
    // preview and the click mode are left as they were.
    doc.m_nSelectedSoundEvent = index >= 0 && uint32_t(index) < doc.m_SoundEvents.count ? index : -1;
    if (doc.m_nSelectedSoundEvent < 0)
        return;
    const CSoundEventEntry& entry = doc.m_SoundEvents.items[doc.m_nSelectedSoundEvent];
    m_Preview.SetEntry(entry);
    if (IWedViewServices* view = doc.GetViewServices())
        view->SetSoundClickPending();
    // A trial marker of the chosen sound, made as a placement would make it
    // (it takes the next id): a sound that can't be placed says so now rather
    // than at the click.  The trial marker never joins the map.
    auto trial = std::make_unique<CSoundMarker>();
    trial->AssignId(doc);
    trial->m_Entry.Copy(entry);
    if (trial->m_Entry.strFileName.IsEmpty())
        doc.ShowMessage(IDS_SOUND_NOT_LOADED, WedButtons::kOK, WedIcon::kWarning);
}

bool CSoundViewValues::OnGlobalDoubleClicked(CWedDoc& doc, int32_t index)
{
    // Takes the single-click path first, so the preview already holds the entry when true tells
    // the caller to open the dialog.
    OnGlobalSelected(doc, index);
    return doc.m_nSelectedSoundEvent >= 0;
}

void CSoundViewValues::OnUpdate(CWedDoc& doc, WedOrigin origin, WedHint hint)
{
    if (origin != WedOrigin::kRasterView)
        return;
    switch (hint) {
    case WedHint::kSoundPointsBoxSelected:
        m_List.CopyFromMarkers();
        break;
    case WedHint::kSoundPointsChanged:
        // A change discards the rows and fills the list again, while a pick keeps the order of the
        // present rows and only drops or appends where needed.
        m_List.Clear();
        [[fallthrough]];
    case WedHint::kSoundPointsPicked:
        m_List.DropMissing({&doc.m_Sounds});
        m_List.Append(doc.m_Sounds, 0);
        m_List.CopyFromMarkers();
        break;
    default:
        break;
    }
}

void CSoundViewValues::OnListClicked(CWedDoc& doc, const std::vector<bool>& selected)
{
    m_List.CopyToMarkers(selected);
    Redraw(doc);
}

void CSoundViewValues::OnListDoubleClicked(CWedDoc& doc, int32_t row)
{
    if (CMapMarker* marker = m_List.MarkerAt(row))
        Wed_CentreCameraOn(doc, marker->m_vPosition);
}

// The hint goes out even when the edit returns false. It makes OnUpdate build the rows again from
// the markers, so a changed name shows without a separate copy here.
bool CSoundViewValues::OnListRightClicked(CWedDoc& doc, int32_t row, IWedPropertyDialogs& dialogs)
{
    auto* sound = dynamic_cast<CSoundMarker*>(m_List.MarkerAt(row));
    if (!sound)
        return false;
    const bool edited = Wed_EditSoundProperties(doc, *sound, dialogs);
    IWedViewServices* view = doc.GetViewServices();
    // Sent as the 3D view, so this form hears it too.
    doc.UpdateAllViews(view ? view->GetSenderView() : nullptr, WedOrigin::kRasterView, WedHint::kSoundPointsChanged);
    return edited;
}

void CSoundViewValues::OnDeleteKey(CWedDoc& doc)
{
    if (IWedViewServices* view = doc.GetViewServices()) {
        view->DeleteSelectedSounds();
        view->Redraw();
    }
}
