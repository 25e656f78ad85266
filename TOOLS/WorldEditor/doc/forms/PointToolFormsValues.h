// The forms of the tag, camera and sound tools without their windows: the
// lists of placed points kept in step with the document, the choice of what
// a click places, the camera fields and the sound list.  Every list holds one
// row per point, found by the point itself: points of equal or empty names
// each keep their own row.
#pragma once

#include "CMapMarker.h"
#include "WedHints.h"
#include "WedPropertyValues.h"

#include "Q_List.h"
#include "Q_String.h"
#include "Q_Vec3.h"

#include <cstdint>
#include <string>
#include <vector>

class CWedDoc;
class IWedView;

// One row of a point list.
struct CPointListRow {
    CMapMarker* marker = nullptr;
    Q_String text;
    int32_t image = 0;
    bool selected = false;
};

class CPointList {
  public:
    // The rows of the markers of `list` that have none are appended (in list
    // order, with the image), shown selected as the marker is.
    void Append(const Q_List<CMapMarker*>& list, int32_t image);
    // The rows whose markers are in none of the lists go.
    void DropMissing(std::initializer_list<const Q_List<CMapMarker*>*> lists);
    void Clear() { m_Rows.clear(); }
    // Each row shows its marker's name and selected flag again.
    void CopyFromMarkers();
    // The list's selection (one flag per row) becomes the markers'.
    void CopyToMarkers(const std::vector<bool>& selected);
    const std::vector<CPointListRow>& Rows() const { return m_Rows; }
    CMapMarker* MarkerAt(int32_t row) const;

  private:
    bool Has(const CMapMarker* marker) const;
    std::vector<CPointListRow> m_Rows;
};

// Centres the 3D view on a point: the camera keeps its offset and looks at
// the point on the ground; in game-camera mode the game camera's target
// moves there.  Nothing without a terrain.
void Wed_CentreCameraOn(CWedDoc& doc, const Q_Vec3& point);

// The images of the tag and camera lists by point kind.
int32_t Wed_PointListImage(CMarkerKind kind);

// The Place Tags form.
class CPlaceTagsViewValues {
  public:
    static constexpr int32_t IDD = 217;
    static constexpr int32_t IDC_START_POINT = 1282, IDC_SPAWN_POINT = 1280, IDC_DEFENSIVE_POINT = 1279,
                             IDC_WATER_GATHER = 1283, IDC_WAYPOINT = 1278, IDC_LIST = 1305, IDC_SHOW_WATER = 1260;
    // The radio buttons by marker kind (their index is the kind).
    static int32_t RadioIdOfKind(int32_t kind);

    // The form was made: team start points are chosen, the tag points
    // deselected, the creature types read again and the list filled.
    void OnInitialUpdate(CWedDoc& doc);
    // A radio button: the kind a click in the 3D view places.
    void OnRadio(CWedDoc& doc, int32_t kind);
    void OnShowWater(CWedDoc& doc, bool show);
    // Only hints of the 3D view and its steps count.
    void OnUpdate(CWedDoc& doc, WedOrigin origin, WedHint hint);
    // The list was clicked: its selection is the points'.
    void OnListClicked(CWedDoc& doc, const std::vector<bool>& selected);
    void OnListDoubleClicked(CWedDoc& doc, int32_t row);
    // The properties of the row's point (waypoints, defensive objectives and
    // creature spawn points have them).
    bool OnListRightClicked(CWedDoc& doc, int32_t row, IWedPropertyDialogs& dialogs);
    void OnDeleteKey(CWedDoc& doc);

    // "Enum_CreatureType" read from its last entry back, without the
    // entries of value -1 and the one of value N - 2 (N entries).
    static void RebuildCreatureTypes(CWedDoc& doc);

    int32_t m_nRadio = -1;
    int32_t m_bShowWater = 0;
    CPointList m_List;

  private:
    void Rebuild(CWedDoc& doc);
};

// The camera form.
class CCameraViewValues {
  public:
    static constexpr int32_t IDD = 101;
    static constexpr int32_t IDC_UPDATE = 1336, IDC_EYE_LABEL = 1332, IDC_EYE_TEXT = 1331, IDC_EYE_X = 1293,
                             IDC_EYE_Y = 1294, IDC_EYE_Z = 1295, IDC_TARGET_LABEL = 1333, IDC_TARGET_TEXT = 1334,
                             IDC_TARGET_X = 1296, IDC_TARGET_Y = 1297, IDC_TARGET_Z = 1298, IDC_PLACE = 1012,
                             IDC_LIST = 1370;

    // The camera's eye and target, from the game camera in game-camera mode:
    // "(x, y, z)" texts with two decimals, or "Error: No Camera" without a
    // 3D view.
    void ShowCamera(const CWedDoc& doc);
    // "Update Camera !" with the six edits' numbers.
    void OnUpdateCamera(CWedDoc& doc, const Q_Vec3& eye, const Q_Vec3& target);
    // "Place Camera Point": a point looking as the camera looks.
    bool OnPlaceCameraPoint(CWedDoc& doc);
    void OnInitialUpdate(CWedDoc& doc);
    void OnUpdate(CWedDoc& doc, WedOrigin origin, WedHint hint);
    void OnListClicked(CWedDoc& doc, const std::vector<bool>& selected);
    // The camera looks from the point's eye at it (not in game-camera
    // mode), then the point's properties open.
    bool OnListDoubleClicked(CWedDoc& doc, int32_t row, IWedPropertyDialogs& dialogs);
    void OnDeleteKey(CWedDoc& doc);

    std::string m_strEye;
    std::string m_strTarget;
    Q_Vec3 m_vEye;
    Q_Vec3 m_vTarget;
    bool m_bHasCamera = false;
    CPointList m_List;
};

// The sound form: the placeable sounds and the placed ones.
class CSoundViewValues {
  public:
    static constexpr int32_t IDD = 274;
    static constexpr int32_t IDC_MUTE = 1260, IDC_GLOBAL_LABEL = 1339, IDC_GLOBAL = 1337, IDC_USED_LABEL = 1340,
                             IDC_USED = 1343;

    // The names of the document's sound events, in order.
    static std::vector<Q_String> GlobalNames(const CWedDoc& doc);
    void OnInitialUpdate(CWedDoc& doc, bool muted);
    // A sound of the global list was chosen (-1: none): it is what the sound
    // tool places; the preview shows it.  An entry without a file says
    // "Sorry, the sound did not load." and stays chosen.
    void OnGlobalSelected(CWedDoc& doc, int32_t index);
    // A double click: the chosen sound's properties (with its preview) open,
    // only when one is chosen.  True when the dialog should open.
    bool OnGlobalDoubleClicked(CWedDoc& doc, int32_t index);
    void OnUpdate(CWedDoc& doc, WedOrigin origin, WedHint hint);
    void OnListClicked(CWedDoc& doc, const std::vector<bool>& selected);
    void OnListDoubleClicked(CWedDoc& doc, int32_t row);
    // The row's properties; the lists hear of it (code 15) either way.
    bool OnListRightClicked(CWedDoc& doc, int32_t row, IWedPropertyDialogs& dialogs);
    void OnDeleteKey(CWedDoc& doc);

    CPointList m_List;
    CSoundPreviewValues m_Preview;
    int32_t m_bMute = 0;
    bool m_bInitialised = false;
};
