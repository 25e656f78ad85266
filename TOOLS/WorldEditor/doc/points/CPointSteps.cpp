/*
 * Implements the undoable steps that place, move and delete markers and lights, with the lookups
 * they share. Wed_ApplyStep runs a new step and passes it to the document's history if it
 * succeeds. Steps remember a thing by its id, and a marker by its kind too, and look it up on each
 * run, because undoing a placement destroys the object and redoing it builds another with the same
 * id. A delete step instead keeps the detached object and owns it until undo returns it. A thing's
 * name is registered while it is in the document's list and released when it leaves.
 */
#include "CPointSteps.h"

#include "CEditorLight.h"
#include "WedDoc.h"
#include "WedStrings.h"
#include "WedViewServices.h"

#include "Q_Terrain.h"

#include <memory>
#include <string>

namespace {

// Team indices a start point can take.
constexpr int32_t kTeamCount = 10;

// The steps use the view services and the terrain without further null checks once this has
// passed, so it has to come first in each run.
bool Ready(const CWedDoc* doc)
{
    return doc && doc->GetViewServices() && doc->GetTerrain();
}

void Notify(CWedDoc& doc, WedHint hint)
{
    Wed_NotifyFromView(doc, hint);
}

void IgnoreButtons(CWedDoc& doc)
{
    if (IWedViewServices* view = doc.GetViewServices())
        view->SetIgnoreButtons();
}

// The name, or when another thing has it already the name followed by "_2",
// "_3", ... : no two things ever share a registry entry.
Q_String UniqueName(const CWedDoc& doc, const Q_String& name)
{
    if (!doc.IsNameRegistered(name))
        return name;
    // Candidates are always built from the original name, so suffixes do not pile up: if "A" and
    // "A_2" are taken the next try is "A_3", not "A_2_2".
    const std::string base = name.IsEmpty() ? std::string() : std::string(name.GetAnsi());
    for (int32_t n = 2;; ++n) {
        const Q_String candidate((base + "_" + std::to_string(n)).c_str());
        if (!doc.IsNameRegistered(candidate))
            return candidate;
    }
}

// An empty string is handled apart, so the result does not depend on what GetAnsi returns for one.
std::string Text(const Q_String& text)
{
    return text.IsEmpty() ? std::string() : std::string(text.GetAnsi());
}

Q_String LightTypeText(uint32_t type)
{
    // The point light's text is also the answer for a type not listed below.
    uint32_t id = IDS_LIGHT_POINT;
    switch (type) {
    case Q_LIGHT_SPOT:
        id = IDS_LIGHT_SPOT;
        break;
    case Q_LIGHT_DIRECTIONAL:
        id = IDS_LIGHT_DIRECTIONAL;
        break;
    case Q_LIGHT_AMBIENT:
        id = IDS_LIGHT_AMBIENT;
        break;
    default:
        break;
    }
    return Q_String(std::string(Wed_GetString(id)).c_str());
}

} // namespace

// --- finding and detaching ---

void Wed_NotifyFromView(CWedDoc& doc, WedHint hint)
{
    IWedViewServices* view = doc.GetViewServices();
    doc.UpdateAllViews(view ? view->GetSenderView() : nullptr, WedOrigin::kRasterView, hint);
}

// The list belongs to the document. The steps dereference the result unchecked for their own kind,
// so a new kind needs a case here as well as in Wed_NewMarker and Wed_NewDeleteStep.
Q_List<CMapMarker*>* Wed_MarkerList(CWedDoc& doc, CMarkerKind kind)
{
    switch (kind) {
    case CMarkerKind::kWaypoint:
        return &doc.m_Waypoints;
    case CMarkerKind::kDefensivePoint:
        return &doc.m_DefensivePoints;
    case CMarkerKind::kSpawnPoint:
        return &doc.m_SpawnPoints;
    case CMarkerKind::kStartPoint:
        return &doc.m_StartPoints;
    case CMarkerKind::kWaterGather:
        return &doc.m_WaterGathers;
    case CMarkerKind::kSound:
        return &doc.m_Sounds;
    case CMarkerKind::kCameraPoint:
        return &doc.m_CameraPoints;
    default:
        return nullptr;
    }
}

// Only the list of the given kind is searched, so a right id with the wrong kind finds nothing. A
// kind without a list also gives null.
CMapMarker* Wed_FindMarker(CWedDoc& doc, CMarkerKind kind, int32_t id)
{
    if (Q_List<CMapMarker*>* list = Wed_MarkerList(doc, kind))
        for (Q_ListNode<CMapMarker*>* node = list->head; node; node = node->next)
            if (node->item->m_nId == id)
                return node->item;
    return nullptr;
}

CEditorLight* Wed_FindLight(CWedDoc& doc, int32_t id)
{
    for (Q_ListNode<CEditorLight*>* node = doc.m_Lights.head; node; node = node->next)
        if (node->item->m_nId == id)
            return node->item;
    return nullptr;
}

// Takes the marker out of the document's lists and selections without deleting it or releasing its
// name; both are left to the caller. It must run before a marker is deleted, or these lists and
// pointers would be left dangling.
void Wed_DetachMarker(CWedDoc& doc, CMapMarker* marker)
{
    if (!marker)
        return;
    if (Q_List<CMapMarker*>* list = Wed_MarkerList(doc, marker->m_nKind))
        list->RemoveValue(marker);
    doc.m_VisibleSounds.RemoveValue(marker);
    doc.m_TagDrawList.RemoveValue(marker);
    if (doc.m_pSelectedSound == marker)
        doc.m_pSelectedSound = nullptr;
    if (doc.m_pSelectedCameraPoint == marker)
        doc.m_pSelectedCameraPoint = nullptr;
}

// The same contract as Wed_DetachMarker: the light survives, and the caller then owns it and has
// to deal with its name.
void Wed_DetachLight(CWedDoc& doc, CEditorLight* light)
{
    if (!light)
        return;
    doc.m_Lights.RemoveValue(light);
    doc.m_VisibleLights.RemoveValue(light);
    if (doc.m_pSelectedLight == light)
        doc.m_pSelectedLight = nullptr;
}

// Callers pass the current count as n. With waypoints 0, 1 and 2 the next is "Waypoint 3"; after
// deleting 0 the count is 2, "Waypoint 2" is taken, and "Waypoint 3" is again the result, so gaps
// below the count are not refilled. The pattern needs a %d, since without one a taken name would
// repeat for ever.
Q_String Wed_FreeName(const CWedDoc& doc, const char* pattern, int32_t n)
{
    for (;; ++n) {
        const Q_String name(pattern, n);
        if (!doc.IsNameRegistered(name))
            return name;
    }
}

void Wed_ShowTooManyStartPoints(CWedDoc& doc)
{
    // The number shown is kWedMaxStartPoints, while placing counts up to kTeamCount, so the two
    // have to change together.
    doc.ShowMessageText(std::string(Wed_GetString(IDS_TOO_MANY_START_POINTS)) +
                            std::to_string(kWedMaxStartPoints),
                        WedButtons::kOK, WedIcon::kNone, IDS_TOO_MANY_START_POINTS);
    IgnoreButtons(doc);
}

Q_Vec3 Wed_RestingOnWater(Q_Terrain& terrain, const Q_Vec3& found, float radius)
{
    float level = 0.0f;
    // Where the terrain reports no water level, the height of the found position stands in. A
    // level of 12 and a radius of 0.5 give a centre at 12.5, so the sphere touches the surface
    // from above.
    const float surface = terrain.GetWaterLevel(found.x, found.y, &level) ? level : found.z;
    return Q_Vec3(found.x, found.y, surface + radius);
}

// Takes over the step. After false it has been deleted and the caller must not touch it; after
// true it has been handed to the history. The first run happens here, so a step that can do
// nothing never enters the history.
bool Wed_ApplyStep(CWedDoc& doc, CHistoryStep* step, bool asChild)
{
    if (!step->Redo()) {
        delete step;
        return false;
    }
    doc.AddHistoryStep(step, asChild);
    return true;
}

// --- Delete ---

CDeleteMarkerStep::CDeleteMarkerStep(CWedDoc* doc, CMarkerKind kind, const CMapMarker& marker,
                                     const char* name, int32_t icon)
    : m_nKind(kind), m_nId(marker.m_nId)
{
    // Only the kind and id are taken from the marker. The step holds no pointer to it until
    // RedoOwn has removed it.
    m_pDoc = doc;
    m_strName = name;
    m_nIcon = icon;
}

// While the deletion stands, the step is the marker's only owner, so dropping the step frees it.
// After an undo m_pRemoved is null and the document's marker is left alone.
CDeleteMarkerStep::~CDeleteMarkerStep()
{
    delete m_pRemoved;
}

int32_t CDeleteMarkerStep::RedoOwn()
{
    // A step that already holds a marker refuses to run again, as a second removal would overwrite
    // the pointer it owns.
    if (!Ready(m_pDoc) || m_pRemoved)
        return 0;
    CMapMarker* marker = Wed_FindMarker(*m_pDoc, m_nKind, m_nId);
    if (!marker)
        return 0;
    m_pDoc->UnregisterName(marker->m_strName);
    Wed_DetachMarker(*m_pDoc, marker);
    // Cleared so that an undo does not bring the marker back selected or highlighted while the
    // document's selection pointers no longer name it.
    marker->m_bSelected = 0;
    marker->m_bHighlighted = 0;
    m_pRemoved = marker;
    // The hook comes last, so views that refresh on its notification find the marker already gone
    // from the lists.
    Removed(*marker);
    return 1;
}

int32_t CDeleteMarkerStep::UndoOwn()
{
    if (!Ready(m_pDoc))
        return 0;
    if (!m_pRemoved)
        return 0;
    CMapMarker* marker = m_pRemoved;
    // Ownership goes back to the document; clearing the pointer keeps the destructor from deleting
    // a marker that is in use again.
    m_pRemoved = nullptr;
    // RedoOwn found the marker in this list, so the list exists. The marker returns at the tail,
    // not at its former place.
    Wed_MarkerList(*m_pDoc, m_nKind)->AddTail(marker);
    // The old name is registered as it stands, with no search for a free one. This relies on
    // history being undone in order, so that a later step which took the name has already released
    // it.
    m_pDoc->RegisterName(marker->m_strName);
    Restored(*marker);
    return 1;
}

void CDeleteMarkerStep::Removed(CMapMarker&)
{
    Notify(*m_pDoc, WedHint::kTagPointsRemoved);
}

void CDeleteMarkerStep::Restored(CMapMarker&)
{
    Notify(*m_pDoc, WedHint::kTagPointAdded);
}

int32_t CDeleteMarkerStep::GetSize() const
{
    return CHistoryStep::GetSize() + 8;
}

// The classes for each kind fix only the kind, the label and the icon. The work stays in
// CDeleteMarkerStep, and the sound step alone replaces the two hooks.
CDeleteWayPointsStep::CDeleteWayPointsStep(CWedDoc* doc, const CMapMarker& marker)
    : CDeleteMarkerStep(doc, CMarkerKind::kWaypoint, marker, "Delete WayPoints", WedStepIcon::kTagPoint)
{
}
CDeleteDefensivePointsStep::CDeleteDefensivePointsStep(CWedDoc* doc, const CMapMarker& marker)
    : CDeleteMarkerStep(doc, CMarkerKind::kDefensivePoint, marker, "Delete Defensive Points",
                        WedStepIcon::kTagPoint)
{
}
CDeleteCreatureSpawnPointsStep::CDeleteCreatureSpawnPointsStep(CWedDoc* doc, const CMapMarker& marker)
    : CDeleteMarkerStep(doc, CMarkerKind::kSpawnPoint, marker, "Delete Creature Spawn Points",
                        WedStepIcon::kTagPoint)
{
}
CDeleteStartPointsStep::CDeleteStartPointsStep(CWedDoc* doc, const CMapMarker& marker)
    : CDeleteMarkerStep(doc, CMarkerKind::kStartPoint, marker, "Delete Start Points", WedStepIcon::kTagPoint)
{
}
CDeleteWaterGatherPointsStep::CDeleteWaterGatherPointsStep(CWedDoc* doc, const CMapMarker& marker)
    : CDeleteMarkerStep(doc, CMarkerKind::kWaterGather, marker, "Delete Water Gather Points",
                        WedStepIcon::kTagPoint)
{
}
CDeleteCameraPointsStep::CDeleteCameraPointsStep(CWedDoc* doc, const CMapMarker& marker)
    : CDeleteMarkerStep(doc, CMarkerKind::kCameraPoint, marker, "Delete Camera Points",
                        WedStepIcon::kCameraPoint)
{
}
CDeleteSoundsStep::CDeleteSoundsStep(CWedDoc* doc, const CMapMarker& marker)
    : CDeleteMarkerStep(doc, CMarkerKind::kSound, marker, "Delete Sounds", WedStepIcon::kSound)
{
}

// The deleted marker lives on inside the step, so its destructor does not run yet and the sound
// has to be stopped explicitly.
void CDeleteSoundsStep::Removed(CMapMarker& marker)
{
    if (auto* sound = dynamic_cast<CSoundMarker*>(&marker))
        sound->StopSound();
    Notify(*m_pDoc, WedHint::kSoundPointsChanged);
}

// The result of StartSound is not read: if the player gives no handle the marker is still
// restored, only silent.
void CDeleteSoundsStep::Restored(CMapMarker& marker)
{
    // An undeleted sound plays again, as it did before it was deleted.
    if (auto* sound = dynamic_cast<CSoundMarker*>(&marker))
        sound->StartSound();
    Notify(*m_pDoc, WedHint::kSoundPointsPicked);
}

// The step is returned without having been run and belongs to the caller, who can pass it to
// Wed_ApplyStep. A kind without a delete step gives null, which has to be checked first.
CDeleteMarkerStep* Wed_NewDeleteStep(CWedDoc* doc, const CMapMarker& marker)
{
    switch (marker.m_nKind) {
    case CMarkerKind::kWaypoint:
        return new CDeleteWayPointsStep(doc, marker);
    case CMarkerKind::kDefensivePoint:
        return new CDeleteDefensivePointsStep(doc, marker);
    case CMarkerKind::kSpawnPoint:
        return new CDeleteCreatureSpawnPointsStep(doc, marker);
    case CMarkerKind::kStartPoint:
        return new CDeleteStartPointsStep(doc, marker);
    case CMarkerKind::kWaterGather:
        return new CDeleteWaterGatherPointsStep(doc, marker);
    case CMarkerKind::kSound:
        return new CDeleteSoundsStep(doc, marker);
    case CMarkerKind::kCameraPoint:
        return new CDeleteCameraPointsStep(doc, marker);
    default:
        return nullptr;
    }
}

CDeleteLightsStep::CDeleteLightsStep(CWedDoc* doc, const CEditorLight& light) : m_nId(light.m_nId)
{
    m_pDoc = doc;
    m_strName = "Delete Lights";
    m_nIcon = WedStepIcon::kLight;
}

CDeleteLightsStep::~CDeleteLightsStep()
{
    delete m_pRemoved;
}

int32_t CDeleteLightsStep::RedoOwn()
{
    if (!Ready(m_pDoc) || m_pRemoved)
        return 0;
    CEditorLight* light = Wed_FindLight(*m_pDoc, m_nId);
    if (!light)
        return 0;
    m_pDoc->UnregisterName(light->m_strName);
    Wed_DetachLight(*m_pDoc, light);
    light->m_bSelected = 0;
    light->m_bHighlighted = 0;
    // A deleted light no longer lights the scene.
    m_bWasSwitchedOff = light->m_bSwitchedOff;
    // The earlier state was saved just above, so a light that was already off before the deletion
    // is still off after an undo.
    light->m_bSwitchedOff = 1;
    light->Resend();
    m_pRemoved = light;
    Notify(*m_pDoc, WedHint::kLightRemoved);
    return 1;
}

int32_t CDeleteLightsStep::UndoOwn()
{
    if (!Ready(m_pDoc))
        return 0;
    if (!m_pRemoved)
        return 0;
    CEditorLight* light = m_pRemoved;
    m_pRemoved = nullptr;
    light->m_bSwitchedOff = m_bWasSwitchedOff;
    // Resend follows the restored switch, as it follows the change in RedoOwn, so the light is
    // sent with its new state.
    light->Resend();
    m_pDoc->m_Lights.AddTail(light);
    m_pDoc->RegisterName(light->m_strName);
    Notify(*m_pDoc, WedHint::kLightsChanged);
    return 1;
}

int32_t CDeleteLightsStep::GetSize() const
{
    return CHistoryStep::GetSize() + 8;
}

// --- Move ---

CMoveStep::CMoveStep(CWedDoc* doc, int32_t id, const Q_Vec3& from, const Q_Vec3& to, const char* name,
                     int32_t icon)
    : m_nId(id), m_vOld(from), m_vNew(to)
{
    // Both positions come from the caller and the object's current one is never read, so a step
    // can also record a move that has already been made.
    m_pDoc = doc;
    m_strName = name;
    m_nIcon = icon;
}

// No readiness test is needed here, because the MoveTo of markers and of lights begins with its
// own.
int32_t CMoveStep::RedoOwn()
{
    return MoveTo(m_vNew) ? 1 : 0;
}

int32_t CMoveStep::UndoOwn()
{
    if (!Ready(m_pDoc))
        return 0;
    return MoveTo(m_vOld);
}

int32_t CMoveStep::GetSize() const
{
    return CHistoryStep::GetSize() + 28;
}

CMovePointStep::CMovePointStep(CWedDoc* doc, const CMapMarker& marker, const Q_Vec3& from, const Q_Vec3& to,
                               const char* name, int32_t icon)
    : CMoveStep(doc, marker.m_nId, from, to, name, icon), m_nKind(marker.m_nKind)
{
}

int32_t CMovePointStep::MoveTo(const Q_Vec3& position)
{
    if (!Ready(m_pDoc))
        return 0;
    CMapMarker* marker = Wed_FindMarker(*m_pDoc, m_nKind, m_nId);
    if (!marker)
        return 0;
    marker->m_vPosition = position;
    // A playing sound has its own position in the player, so it is told of the move; for other
    // kinds the cast gives null.
    if (auto* sound = dynamic_cast<CSoundMarker*>(marker))
        sound->UpdateSound();
    return 1;
}

CMoveTagPointStep::CMoveTagPointStep(CWedDoc* doc, const CMapMarker& marker, const Q_Vec3& from,
                                     const Q_Vec3& to)
    : CMovePointStep(doc, marker, from, to, "Move Tag Point",
                     marker.m_nKind == CMarkerKind::kCameraPoint ? WedStepIcon::kCameraPoint
                                                                 : WedStepIcon::kTagPoint)
{
}

CMoveSoundStep::CMoveSoundStep(CWedDoc* doc, const CMapMarker& marker, const Q_Vec3& from, const Q_Vec3& to)
    : CMovePointStep(doc, marker, from, to, "Move Sound", WedStepIcon::kSound)
{
}

CMoveLightStep::CMoveLightStep(CWedDoc* doc, const CEditorLight& light, const Q_Vec3& from, const Q_Vec3& to)
    : CMoveStep(doc, light.m_nId, from, to, "Move Light", WedStepIcon::kLight)
{
}

int32_t CMoveLightStep::MoveTo(const Q_Vec3& position)
{
    if (!Ready(m_pDoc))
        return 0;
    CEditorLight* light = Wed_FindLight(*m_pDoc, m_nId);
    if (!light)
        return 0;
    // Lights move through their own SetPosition, whereas a marker's position field is written
    // directly.
    light->SetPosition(position);
    return 1;
}

// --- Place ---

CPlacePointStep::CPlacePointStep(CWedDoc* doc, const Q_Vec3& position, CMarkerKind kind, const char* name,
                                 int32_t icon)
    : m_vPosition(position), m_nKind(kind)
{
    m_pDoc = doc;
    m_strName = name;
    m_nIcon = icon;
}

bool CPlacePointStep::CanRun() const
{
    return Ready(m_pDoc);
}

CMapMarker* CPlacePointStep::MakeMarker()
{
    CMapMarker* marker = Wed_NewMarker(m_nKind);
    // The first run takes a fresh id and a redo reuses it. If a marker placed as 17 is undone and
    // redone, the new object is 17 again, so later move and delete steps recorded for 17 still
    // find it.
    if (m_nCreatedId == -1)
        marker->AssignId(*m_pDoc);
    else
        marker->m_nId = m_nCreatedId;
    return marker;
}

// The document's list owns the marker from here on. Its name must already be set and free. The id
// is recorded only now, so a run that failed earlier leaves none behind and the next one takes a
// new id.
void CPlacePointStep::Add(CMapMarker* marker)
{
    m_pDoc->RegisterName(marker->m_strName);
    m_nCreatedId = marker->m_nId;
    Wed_MarkerList(*m_pDoc, m_nKind)->AddTail(marker);
    Notify(*m_pDoc, m_nAddedHint);
}

int32_t CPlacePointStep::UndoOwn()
{
    if (!Ready(m_pDoc))
        return 0;
    CMapMarker* marker = Wed_FindMarker(*m_pDoc, m_nKind, m_nCreatedId);
    if (!marker)
        return 0;
    m_pDoc->UnregisterName(marker->m_strName);
    Wed_DetachMarker(*m_pDoc, marker);
    // The marker is destroyed, not kept as in a delete step, because RedoOwn can build it again
    // from the recorded values. For a sound, the destructor also ends the playback.
    delete marker;
    Notify(*m_pDoc, m_nRemovedHint);
    return 1;
}

int32_t CPlacePointStep::GetSize() const
{
    return CHistoryStep::GetSize() + 16;
}

CPlaceTagPointStep::CPlaceTagPointStep(CWedDoc* doc, const Q_Vec3& position, CMarkerKind kind,
                                       const char* name, const char* pattern)
    : CPlacePointStep(doc, position, kind, name, WedStepIcon::kTagPoint), m_pszPattern(pattern)
{
}

bool CPlaceTagPointStep::Prepare(CMapMarker& marker)
{
    // The new marker is not in the list yet, so the count excludes it: the first waypoint tries
    // "Waypoint 0".
    marker.m_strName = Wed_FreeName(*m_pDoc, m_pszPattern, int32_t(Wed_MarkerList(*m_pDoc, m_nKind)->count));
    return true;
}

int32_t CPlaceTagPointStep::RedoOwn()
{
    if (!CanRun())
        return 0;
    // The pointer frees the marker if Prepare refuses; release hands it over only when it is
    // certain to be added.
    std::unique_ptr<CMapMarker> marker(MakeMarker());
    // Raised by the sphere's radius so that it rests on the clicked point: a spawn point of radius
    // 1 placed at z 10 gets z 11. This comes before Prepare, which may replace the position.
    marker->m_vPosition = Q_Vec3(m_vPosition.x, m_vPosition.y, m_vPosition.z + marker->GetSphereRadius());
    if (!Prepare(*marker))
        return 0;
    Add(marker.release());
    return 1;
}

CPlaceWayPointStep::CPlaceWayPointStep(CWedDoc* doc, const Q_Vec3& position)
    : CPlaceTagPointStep(doc, position, CMarkerKind::kWaypoint, "Place WayPoint", "Waypoint %d")
{
}

CPlaceDefensivePointStep::CPlaceDefensivePointStep(CWedDoc* doc, const Q_Vec3& position)
    : CPlaceTagPointStep(doc, position, CMarkerKind::kDefensivePoint, "Place Defensive Point",
                         "Defensive Objective %d")
{
}

CPlaceCreatureSpawnPointStep::CPlaceCreatureSpawnPointStep(CWedDoc* doc, const Q_Vec3& position)
    : CPlaceTagPointStep(doc, position, CMarkerKind::kSpawnPoint, "Place Creature Spawn Point",
                         "Creature Spawn Point %d")
{
}

bool CPlaceCreatureSpawnPointStep::Prepare(CMapMarker& marker)
{
    CPlaceTagPointStep::Prepare(marker);
    // The cast holds because the constructor fixes the kind to kSpawnPoint, for which
    // Wed_NewMarker makes this class.
    static_cast<CSpawnPointMarker&>(marker).m_nStartSpawnCount = 5;
    return true;
}

CPlaceStartPointStep::CPlaceStartPointStep(CWedDoc* doc, const Q_Vec3& position)
    : CPlaceTagPointStep(doc, position, CMarkerKind::kStartPoint, "Place Start Point", "Team_Start_Point_%d")
{
}

bool CPlaceStartPointStep::Prepare(CMapMarker& marker)
{
    bool used[kTeamCount] = {};
    for (const Q_ListNode<CMapMarker*>* node = m_pDoc->m_StartPoints.head; node; node = node->next) {
        const int32_t team = static_cast<const CStartPointMarker*>(node->item)->m_nPlayer;
        // A start point without a team has -1, which the range test keeps from being used as an
        // index.
        if (team >= 0 && team < kTeamCount)
            used[team] = true;
    }
    int32_t team = 0;
    // The lowest free team wins: with 0, 1 and 3 in use the new point gets 2.
    while (team < kTeamCount && used[team])
        ++team;
    if (team == kTeamCount) {
        // Every team has its start point: there is none left to give.
        Wed_ShowTooManyStartPoints(*m_pDoc);
        return false;
    }
    static_cast<CStartPointMarker&>(marker).m_nPlayer = team;
    // The number in the name is the team, so a clash adds a suffix where Wed_FreeName would count
    // on: team 2 becomes "Team_Start_Point_2_2" if the plain name is taken.
    marker.m_strName = UniqueName(*m_pDoc, Q_String(m_pszPattern, team));
    return true;
}

CPlaceWaterGatherPointStep::CPlaceWaterGatherPointStep(CWedDoc* doc, const Q_Vec3& position)
    : CPlaceTagPointStep(doc, position, CMarkerKind::kWaterGather, "Place Water Gather Point",
                         "WaterGather_%d")
{
}

bool CPlaceWaterGatherPointStep::Prepare(CMapMarker& marker)
{
    Q_Vec3 found;
    // Without a suitable position the step fails and RedoOwn discards the marker, with no message
    // shown here.
    if (!m_pDoc->FindWaterGatherPosition(m_vPosition, found))
        return false;
    // Replaces the position RedoOwn derived from the clicked point.
    marker.m_vPosition = Wed_RestingOnWater(*m_pDoc->GetTerrain(), found, marker.GetSphereRadius());
    // Numbered by the marker's id, which MakeMarker has already set, and not by the count: id 7
    // gives "WaterGather_7".
    marker.m_strName = UniqueName(*m_pDoc, Q_String(m_pszPattern, marker.m_nId));
    return true;
}

CPlaceCameraPointStep::CPlaceCameraPointStep(CWedDoc* doc, const Q_LookAt& view)
    : CPlacePointStep(doc, view.target, CMarkerKind::kCameraPoint, "Place Camera Point",
                      WedStepIcon::kCameraPoint),
      m_View(view)
{
}

int32_t CPlaceCameraPointStep::RedoOwn()
{
    if (!CanRun())
        return 0;
    auto* marker = static_cast<CCameraPointMarker*>(MakeMarker());
    marker->m_vEye = m_View.eye;
    // The target is taken as it is, without adding the sphere's radius, since it is the point the
    // camera looks at and not a spot on the ground.
    marker->m_vPosition = m_View.target;
    marker->m_strName = Wed_FreeName(*m_pDoc, "CamWayPt %d", int32_t(m_pDoc->m_CameraPoints.count));
    Add(marker);
    return 1;
}

int32_t CPlaceCameraPointStep::GetSize() const
{
    return CHistoryStep::GetSize() + 40;
}

CPlaceSoundStep::CPlaceSoundStep(CWedDoc* doc, const Q_Vec3& position, int32_t entry)
    : CPlacePointStep(doc, position, CMarkerKind::kSound, "Place Sound", WedStepIcon::kSound), m_nEntry(entry)
{
    // Add and UndoOwn send these hints, so sound placement announces itself through the sound
    // hints that the delete step also uses.
    m_nAddedHint = WedHint::kSoundPointsPicked;
    m_nRemovedHint = WedHint::kSoundPointsChanged;
}

int32_t CPlaceSoundStep::RedoOwn()
{
    // The entry the step recorded, whatever the sound view shows now.
    if (!CanRun() || m_nEntry < 0 || uint32_t(m_nEntry) >= m_pDoc->m_SoundEvents.GetCount())
        return 0;
    const CSoundEventEntry& entry = m_pDoc->m_SoundEvents[uint32_t(m_nEntry)];
    std::unique_ptr<CSoundMarker> marker(static_cast<CSoundMarker*>(MakeMarker()));
    marker->m_vPosition = Q_Vec3(m_vPosition.x, m_vPosition.y, m_vPosition.z + marker->GetSphereRadius());
    marker->m_Entry.Copy(entry);
    const std::string base = Text(entry.strName) + " ";
    // Numbering starts at 1 whatever the count: for an entry named "River" it tries "River 1",
    // then "River 2". The name is only chosen here; Add registers it, so a failure below has
    // nothing to release.
    for (int32_t n = 1;; ++n) {
        marker->m_strName = Q_String((base + std::to_string(n)).c_str());
        if (!m_pDoc->IsNameRegistered(marker->m_strName))
            break;
    }
    uint32_t failure = 0;
    if (marker->m_Entry.strFileName.IsEmpty())
        failure = IDS_SOUND_NO_FILE;
    else if (!marker->StartSound())
        failure = IDS_SOUND_CANT_PLAY;
    if (failure) {
        m_pDoc->ShowMessage(failure);
        IgnoreButtons(*m_pDoc);
        return 0;
    }
    Add(marker.release());
    return 1;
}

int32_t CPlaceSoundStep::GetSize() const
{
    return CHistoryStep::GetSize() + 20;
}

// --- New Light ---

CNewLightStep::CNewLightStep(CWedDoc* doc, const Q_Vec3& position) : m_vPosition(position)
{
    m_pDoc = doc;
    m_strName = "New Light";
    m_nIcon = WedStepIcon::kLight;
}

int32_t CNewLightStep::RedoOwn()
{
    if (!Ready(m_pDoc))
        return 0;
    auto light = std::make_unique<CEditorLight>();
    if (!light->Create(*m_pDoc)) {
        m_pDoc->ShowMessage(IDS_LIGHT_NOT_CREATED);
        return 0;
    }
    if (m_nCreatedId != -1)
        light->m_nId = m_nCreatedId;
    light->SetType(Q_LIGHT_POINT);
    light->m_nGroup = CLightGroup::kScene;
    m_pDoc->GetViewServices()->SetLightClickPending();
    light->SetPosition(m_vPosition);
    // The type's text becomes part of a format pattern, so it must not contain a percent sign of
    // its own.
    const std::string pattern = Text(LightTypeText(Q_LIGHT_POINT)) + " %d";
    light->m_strName = Wed_FreeName(*m_pDoc, pattern.c_str(), int32_t(m_pDoc->m_Lights.count));
    m_pDoc->RegisterName(light->m_strName);
    // Recorded only after the light was created; UndoOwn finds the light through it.
    m_nCreatedId = light->m_nId;
    m_pDoc->m_Lights.AddTail(light.release());
    return 1;
}

int32_t CNewLightStep::UndoOwn()
{
    if (!Ready(m_pDoc))
        return 0;
    CEditorLight* light = Wed_FindLight(*m_pDoc, m_nCreatedId);
    if (!light)
        return 0;
    m_pDoc->UnregisterName(light->m_strName);
    Wed_DetachLight(*m_pDoc, light);
    // Detached first, so no list or selection still points to the light when it is destroyed.
    // RedoOwn builds a new one at the recorded position.
    delete light;
    Notify(*m_pDoc, WedHint::kLightRemoved);
    return 1;
}

int32_t CNewLightStep::GetSize() const
{
    return CHistoryStep::GetSize() + 16;
}
