// The scenarios of a whole level: what every saved level needs, made through
// the tools' forms and the 3D view; a level with every kind of thing in it;
// and every key of the frame's tables.
#include "WedTestScenario.h"

#include "BrushFormView.h"
#include "CTextureSwatch.h"
#include "HistoryDlg.h"
#include "MainFrm.h"
#include "PropertyDialogs.h"
#include "RasterView.h"
#include "ToolFormView.h"
#include "WedCommandIds.h"
#include "LakeToolViewsValues.h"
#include "WedDoc.h"
#include "LightViewValues.h"
#include "PaintTextureViewValues.h"
#include "PointToolFormsValues.h"
#include "WedPropertyValues.h"
#include "WedTestProbe.h"
#include "WedVegetation.h"
#include "WedWaitCursor.h"

#include "dinput/DInputKeys.h"

#include "CEditorLight.h"
#include "CMapMarker.h"
#include "CMapObject.h"
#include "CPointSteps.h"

#include "Q_Camera.h"
#include "Q_Rasterizer.h"
#include "Q_Terrain.h"

#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// The rice form's "Fill Rice Terrain".
constexpr int kFillRice = 1097;

// How far from the map's middle the camera looks from when the scenarios
// place what a level needs (a new map's camera starts 60 away).
constexpr float kZoomedOutDistance = 250.0f;

void AppendPoint(std::string& text, const char* kind, const std::string& name, const Q_Vec3& p)
{
    char entry[200];
    std::snprintf(entry, sizeof entry, "%s%s %s@%.1f,%.1f", text.empty() ? "" : ";", kind, name.c_str(),
                  double(p.x), double(p.y));
    text += entry;
}

std::string Ansi(const Q_String& text)
{
    return text.IsEmpty() ? std::string() : std::string(text.GetAnsi());
}

// The row of the list control that shows the text, or -1.
long RowOf(wxListCtrl& list, const std::string& text)
{
    for (long i = 0; i < list.GetItemCount(); ++i)
        if (list.GetItemText(i).utf8_string() == text)
            return i;
    return -1;
}

} // namespace

// --- what the level holds ---

std::string CWedTestScenario::PlacedMarkers() const
{
    std::string text;
    for (const Q_ListNode<CMapMarker*>* node = m_pDoc->m_StartPoints.head; node; node = node->next)
        AppendPoint(text, "start", Ansi(node->item->m_strName), node->item->m_vPosition);
    for (const Q_ListNode<CMapMarker*>* node = m_pDoc->m_SpawnPoints.head; node; node = node->next) {
        const auto* spawn = static_cast<const CSpawnPointMarker*>(node->item);
        AppendPoint(text, "spawn", Ansi(spawn->m_strName) + " " + Ansi(spawn->m_strCreatureType),
                    spawn->m_vPosition);
    }
    // A level read again names its water gather points after their new ids.
    for (const Q_ListNode<CMapMarker*>* node = m_pDoc->m_WaterGathers.head; node; node = node->next)
        AppendPoint(text, "water", "", node->item->m_vPosition);
    for (const Q_ListNode<CMapMarker*>* node = m_pDoc->m_DefensivePoints.head; node; node = node->next)
        AppendPoint(text, "defensive", Ansi(node->item->m_strName), node->item->m_vPosition);
    return text;
}

std::string CWedTestScenario::PlantedRice() const
{
    std::string cells;
    for (const Q_ListNode<CRicePlant*>* node = m_pDoc->m_Rice.GetPlants().head; node; node = node->next)
        cells += (cells.empty() ? "" : ",") + std::to_string(node->item->nCell);
    return std::to_string(m_pDoc->m_Rice.GetPlantCount()) + ":" + cells;
}

std::string CWedTestScenario::PlacedLights() const
{
    std::string text;
    for (const Q_ListNode<CEditorLight*>* node = m_pDoc->m_Lights.head; node; node = node->next) {
        const CEditorLight& light = *node->item;
        char entry[200];
        std::snprintf(entry, sizeof entry, "%s%d %s@%.1f,%.1f,%.1f", text.empty() ? "" : ";",
                      int(light.GetType()), Ansi(light.m_strName).c_str(), double(light.m_vPosition.x),
                      double(light.m_vPosition.y), double(light.m_vPosition.z));
        text += entry;
    }
    return text;
}

// --- building blocks ---

void CWedTestScenario::AddToolByKey(int keyCode, int modifiers, int command, const std::string& label)
{
    AddPointAtView();
    AddUntil(
        "choose " + label + " by its key",
        [this, keyCode, modifiers] {
            if (!NoModalDialog() || wxWindow::FindFocus() != m_pFrame->GetRasterView())
                return false;
            Key(keyCode, modifiers);
            return true;
        },
        [this, command] { return m_pFrame->GetCurrentTool() == command && m_pFrame->GetForm(); });
}

void CWedTestScenario::AddClickFormControl(int id, const std::string& label, std::function<bool()> done)
{
    AddUntil(
        "click " + label,
        [this, id] {
            wxWindow* form = m_pFrame->GetForm();
            wxWindow* control = form ? form->FindWindow(id) : nullptr;
            if (!control || !control->IsShownOnScreen() || !NoModalDialog())
                return false;
            ClickOn(control);
            return true;
        },
        std::move(done));
}

void CWedTestScenario::AddPlaceTag(int radioId, int32_t kind, double fx, double fy)
{
    const std::string name = "tag kind " + std::to_string(kind);
    AddClickFormControl(radioId, "the radio of " + name, [this, kind] { return m_pDoc->m_nTagKind == kind; });
    auto count = [this, kind] { return Wed_MarkerList(*m_pDoc, CMarkerKind(kind))->count; };
    auto before = std::make_shared<uint32_t>(0);
    Add("count the points of " + name, [before, count] {
        *before = count();
        return true;
    });
    AddClickInView(fx, fy, [before, count] { return count() > *before; });
}

void CWedTestScenario::AddStrokeAt(double fx, double fy)
{
    AddMoveInView("point at the stroke's start", fx, fy, wxPoint(-40, 0));
    AddStroke({{-20, 0}, {0, 0}, {20, 0}, {40, 0}}, fx, fy);
}

void CWedTestScenario::AddStrokeMaking(const std::string& what, double fx, double fy,
                                       std::function<size_t()> count)
{
    auto before = std::make_shared<size_t>(0);
    Add("count " + what, [before, count] {
        *before = count();
        return true;
    });
    AddStrokeAt(fx, fy);
    Add(what + " made", [before, count] { return count() > *before; });
}

void CWedTestScenario::AddSaveAsByMenu(const std::string& level)
{
    AddMenuCommand("File Save As", ID_FILE_SAVE_AS, [] { return CWedTestProbe::IsFileDialogShown(); });
    AddSaveAs(level);
}

void CWedTestScenario::AddNewLightByKey()
{
    AddToolByKey(WXK_F6, wxMOD_SHIFT, ID_TOOL_PLACE_LIGHTS, "place lights");
    auto before = std::make_shared<uint32_t>(0);
    // The form becomes the active view: a click on the empty foot of its tree.
    Add("click into the light form", [this, before] {
        wxWindow* form = m_pFrame->GetForm();
        wxWindow* tree = form ? form->FindWindow(CLightViewValues::IDC_TREE) : nullptr;
        if (!tree || !tree->IsShownOnScreen() || !NoModalDialog())
            return false;
        *before = m_pDoc->m_Lights.count;
        const wxRect rect = tree->GetScreenRect();
        ClickAt(wxPoint(rect.x + rect.width / 2, rect.y + rect.height * 3 / 4));
        return true;
    });
    Add("the keyboard is in the form", [this] {
        wxWindow* focus = wxWindow::FindFocus();
        for (wxWindow* w = focus; w; w = w->GetParent())
            if (w == m_pFrame->GetForm())
                return true;
        return false;
    });
    AddUntil(
        "I makes a new light",
        [this] {
            if (!NoModalDialog())
                return false;
            Key('I');
            return true;
        },
        [this] { return HasKeyboard(dynamic_cast<CLightPropsDlg*>(ModalDialog())); });
    Add("the new light's properties", [this] {
        Record("new_light_props", ModalDialog() ? ModalDialog()->GetLabel().utf8_string() : "none");
        Screenshot("new-light");
        return true;
    });
    AddClickInDialog("OK keeps the light", wxID_OK);
    Add("the light is there", [this, before] {
        if (m_pDoc->m_Lights.count <= *before || !m_pDoc->m_Lights.tail)
            return false;
        const CEditorLight& light = *m_pDoc->m_Lights.tail->item;
        Q_Vec3 eye, target;
        const bool looking =
            m_pDoc->GetViewServices() && m_pDoc->GetViewServices()->GetCameraLookAt(eye, target);
        char text[128];
        std::snprintf(text, sizeof text, "%.1f,%.1f", looking ? double(light.m_vPosition.x - target.x) : -1.0,
                      looking ? double(light.m_vPosition.y - target.y) : -1.0);
        Record("new_light_from_target", text);
        Record("new_light_type", std::to_string(int(light.GetType())));
        return true;
    });
}

void CWedTestScenario::AddZoomOut()
{
    if (m_bZoomedOut)
        return;
    m_bZoomedOut = true;
    // Ctrl+Down held in the 3D view moves the camera away from the map's
    // middle, where it looks, until it is far enough that the lower half of
    // the view reaches from the middle to the nearest sixth of the map.
    AddPointAtView();
    AddHoldKeyUntil("Ctrl+Down until the camera is far enough", WXK_DOWN, wxMOD_CONTROL, DIK_DOWN, [this] {
        float distance = 0.0f, yaw = 0.0f, pitch = 0.0f;
        m_pFrame->GetRasterView()->GetCamera().GetOrbitDegrees(distance, yaw, pitch);
        return distance >= kZoomedOutDistance;
    });
}

void CWedTestScenario::AddMakePlayable(bool paintLake)
{
    AddZoomOut();
    // Water gather points stand by water: a lake (unless the map has one),
    // then the lake form's Generate Water Points.
    AddToolByKey(WXK_F8, 0, ID_TOOL_PAINT_LAKES, "paint lakes");
    if (paintLake) {
        // A lake bed at most a metre deep, which the peasants can gather from
        // all over: Max. Lake Depth 1 typed into the form.
        AddUntil(
            "type Max. Lake Depth 1",
            [this] {
                wxWindow* form = m_pFrame->GetForm();
                wxWindow* edit = form ? form->FindWindow(CEditLakeViewValues::IDC_MAX_DEPTH) : nullptr;
                if (!edit || !edit->IsShownOnScreen() || !NoModalDialog())
                    return false;
                ClickOn(edit);
                wxYield();
                Key('A', wxMOD_CONTROL);
                m_pSimulator->Text("1");
                return true;
            },
            [this] { return m_pDoc->m_fMaxLakeDepth == 1.0f; });
        AddClickPaletteCell(4, false);
        AddStrokeMaking("a lake", 0.35, 0.62, [this] { return size_t(m_pDoc->m_Lakes.GetCount()); });
    }
    AddClickFormControl(CEditLakeViewValues::IDC_GENERATE, "Generate Water Points",
                        [this] { return m_pDoc->m_WaterGathers.count > 0; });
    // Two team start points and a creature spawn point, each a radio of the
    // tag form and a click in the 3D view.
    AddToolByKey(WXK_F2, wxMOD_SHIFT, ID_TOOL_PLACE_TAG_POINTS, "place tag points");
    AddPlaceTag(CPlaceTagsViewValues::IDC_START_POINT, int32_t(CMarkerKind::kStartPoint), 0.12, 0.88);
    AddPlaceTag(CPlaceTagsViewValues::IDC_START_POINT, int32_t(CMarkerKind::kStartPoint), 0.88, 0.88);
    AddPlaceTag(CPlaceTagsViewValues::IDC_SPAWN_POINT, int32_t(CMarkerKind::kSpawnPoint), 0.5, 0.92);
    // Its creature: a right click on its row of the form's list opens its
    // properties, whose first creature type is the horse.
    AddUntil(
        "right click the spawn point's row",
        [this] {
            wxWindow* form = m_pFrame->GetForm();
            auto* list =
                form ? dynamic_cast<wxListCtrl*>(form->FindWindow(CPlaceTagsViewValues::IDC_LIST)) : nullptr;
            const CMapMarker* spawn = m_pDoc->m_SpawnPoints.tail ? m_pDoc->m_SpawnPoints.tail->item : nullptr;
            const long row = list && spawn ? RowOf(*list, Ansi(spawn->m_strName)) : -1;
            wxRect rect;
            if (row < 0 || !NoModalDialog() || !list->GetItemRect(row, rect))
                return false;
            m_pSimulator->MouseMove(
                list->ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2)));
            wxYield();
            m_pSimulator->MouseClick(wxMOUSE_BTN_RIGHT);
            return true;
        },
        [this] { return HasKeyboard(dynamic_cast<CCreatureSpawnPointsDlg*>(ModalDialog())); });
    Add("the creature type shown", [this] {
        auto* choice = ModalControl<wxChoice>(CCreatureSpawnValues::IDC_CREATURE);
        if (!choice)
            return false;
        Record("spawn_creature", choice->GetStringSelection().utf8_string());
        Screenshot("spawn-point");
        return true;
    });
    AddClickInDialog("OK in Creature Spawn Points", wxID_OK);
    Add("the spawn point is of horses", [this] {
        const auto* spawn = m_pDoc->m_SpawnPoints.tail
                                ? static_cast<const CSpawnPointMarker*>(m_pDoc->m_SpawnPoints.tail->item)
                                : nullptr;
        return spawn && spawn->m_strCreatureType == Q_String("CREATURE_HORSE");
    });
    // Rice: a stroke of the rice tool with a small brush.
    AddToolByKey(WXK_F11, 0, ID_TOOL_PAINT_RICE, "paint rice");
    AddClickPaletteCell(1, false);
    AddStrokeMaking("rice", 0.75, 0.65, [this] { return size_t(m_pDoc->m_Rice.GetPlantCount()); });
}

// --- a whole level ---

void CWedTestScenario::BuildLevel()
{
    AddStartAndNewMap();
    AddZoomOut();
    AddScreenshot("level-new");

    // Rice-paddy ground with the texture tool, then its rice by the rice
    // form's Fill.
    AddToolByKey(WXK_F7, 0, ID_TOOL_PAINT_TEXTURES, "paint textures");
    AddClickSwatch(
        "the rice paddy's swatch", [](uint8_t key) { return key == CRiceField::kRiceCode; },
        [this] { return m_pDoc->m_nSelectedTerrainType == CRiceField::kRiceCode; });
    AddClickPaletteCell(4, false);
    AddStrokeAt(0.7, 0.55);
    Add("the ground is rice paddy", [this] { return TileTypeCounts().find("R=") != std::string::npos; });
    AddToolByKey(WXK_F11, 0, ID_TOOL_PAINT_RICE, "paint rice");
    AddClickFormControl(kFillRice, "Fill Rice Terrain",
                        [this] { return m_pDoc->m_Rice.GetPlantCount() > 0; });
    Add("the rice stands on the paddy", [this] {
        Record("filled_rice", std::to_string(m_pDoc->m_Rice.GetPlantCount()));
        return true;
    });

    // Trees.
    AddToolByKey(WXK_F10, 0, ID_TOOL_PAINT_FOREST, "paint forest");
    AddClickPaletteCell(4, false);
    AddStrokeAt(0.4, 0.8);
    Add("trees are there", [this] { return m_pDoc->m_Forest.GetTreeCount() > 0; });

    // An object: the signpost of the Objects form's tree, then a click.
    AddToolByKey(WXK_F12, 0, ID_TOOL_PLACE_OBJECTS, "place objects");
    AddClickSignpost();
    AddClickInView(0.65, 0.78, [this] { return m_pDoc->m_Objects.count >= 1; });

    // A light, made with I in the light form.
    AddNewLightByKey();

    // What every level needs: start points, a spawn point of horses, a lake
    // with a water gather point, and more rice.
    AddMakePlayable();

    Add("picture of the level", [this] {
        if (!FrameHasKeyboard())
            return false;
        Record("made_markers", PlacedMarkers());
        Record("made_rice", PlantedRice());
        Screenshot("level-made");
        SaveViewPicture();
        return true;
    });
    AddSaveAsByMenu(m_strLevel);
    AddRecordLevel("saved_");
    AddScreenshot("level-saved");
    AddClose();
}

// --- every key ---

void CWedTestScenario::AddCameraKeys()
{
    // The camera keys of the Help guide, each held in the 3D view until the
    // camera moved: what it changed is recorded ("camera_<key>" = 1 when the
    // change is the one the guide names).
    struct CameraKey {
        const char* name;
        int keyCode;
        int modifiers;
        uint8_t dik;
        int value; // 0 the pitch (down from straight), 1 the distance, 2 the target's height
        int sign;  // the way the guide says it goes
    };
    const CameraKey cases[] = {
        {"Alt+Down", WXK_DOWN, wxMOD_ALT, DIK_DOWN, 0, -1},               // down more steeply
        {"Alt+Up", WXK_UP, wxMOD_ALT, DIK_UP, 0, +1},                     // flatter
        {"Ctrl+Down", WXK_DOWN, wxMOD_CONTROL, DIK_DOWN, 1, +1},          // go back
        {"Ctrl+Up", WXK_UP, wxMOD_CONTROL, DIK_UP, 1, -1},                // come closer
        {"Ctrl+Shift+Up", WXK_UP, wxMOD_CONTROL | wxMOD_SHIFT, DIK_UP, 2, +1},    // raise the point
        {"Ctrl+Shift+Down", WXK_DOWN, wxMOD_CONTROL | wxMOD_SHIFT, DIK_DOWN, 2, -1}, // lower it
    };
    const auto value = [this](int which) {
        float distance = 0.0f, yaw = 0.0f, pitch = 0.0f;
        m_pFrame->GetRasterView()->GetCamera().GetOrbitDegrees(distance, yaw, pitch);
        Q_Vec3 eye, target;
        m_pFrame->GetRasterView()->GetCameraLookAt(eye, target);
        return which == 0 ? pitch : which == 1 ? distance : target.z;
    };
    for (const CameraKey& c : cases) {
        auto before = std::make_shared<float>(0.0f);
        AddPointAtView();
        Add(std::string("the camera before ") + c.name, [before, value, c] {
            *before = value(c.value);
            return true;
        });
        AddHoldKeyUntil(std::string(c.name) + " until the camera moved", c.keyCode, c.modifiers, c.dik,
                        [before, value, c] { return value(c.value) != *before; });
        Add(std::string("the way ") + c.name + " moved the camera", [this, before, value, c] {
            const float change = value(c.value) - *before;
            Record(std::string("camera_") + c.name, change * float(c.sign) > 0.0f ? "1" : "0");
            return true;
        });
    }
}

namespace {

struct KeyCase {
    KeyCase(const char* name_, int keyCode_, int modifiers_, std::function<std::string()> probe_,
            bool opensWindow_ = false, bool panFirst_ = false)
        : name(name_), keyCode(keyCode_), modifiers(modifiers_), probe(std::move(probe_)),
          opensWindow(opensWindow_), panFirst(panFirst_)
    {
    }
    const char* name; // as the records name it
    int keyCode;
    int modifiers;
    std::function<std::string()> probe; // what the key changes
    bool opensWindow;                   // closed again with Escape
    bool panFirst;                      // the camera moved off first
};

std::string Flag(int32_t value)
{
    return std::to_string(value);
}

// The document's wait cursor, counting the waits it is asked for (Light
// Terrain relights under it; on a map already lit nothing else shows it).
class CCountingWaitCursor : public IWedWaitCursor {
  public:
    void BeginWait() override
    {
        ++m_nWaits;
        if (m_pInner)
            m_pInner->BeginWait();
    }
    void EndWait() override
    {
        if (m_pInner)
            m_pInner->EndWait();
    }
    IWedWaitCursor* m_pInner = nullptr;
    int m_nWaits = 0;
};

CCountingWaitCursor g_WaitCursor;

} // namespace

void CWedTestScenario::BuildKeys()
{
    AddStartAndNewMap();
    // Three strokes to undo and redo.
    AddToolByKey(WXK_F3, 0, ID_TOOL_PAINT_HEIGHT, "paint height");
    AddClickPaletteCell(4, false);
    for (double fy : {0.3, 0.5, 0.7})
        AddStrokeAt(0.5, fy);
    Add("three strokes to undo", [this] {
        if (!m_pDoc->CanUndo())
            return false;
        g_WaitCursor.m_pInner = m_pDoc->GetWaitCursor();
        m_pDoc->SetWaitCursor(&g_WaitCursor);
        return true;
    });

    CWedDoc* doc = m_pDoc;
    CMainFrame* frame = m_pFrame;
    const auto modal = [this] {
        wxWindow* dialog = ModalDialog();
        return std::string(dialog ? dialog->GetLabel().utf8_string() : "") +
               (CWedTestProbe::IsBoxShown() ? "box" : "") +
               (CWedTestProbe::IsFileDialogShown() ? "file" : "");
    };
    const auto camera = [] {
        char text[128];
        const Q_LookAt& look = Rasterizer_CurrentLookAt;
        std::snprintf(text, sizeof text, "%.1f,%.1f,%.1f>%.1f,%.1f,%.1f", double(look.eye.x),
                      double(look.eye.y), double(look.eye.z), double(look.target.x), double(look.target.y),
                      double(look.target.z));
        return std::string(text);
    };
    const auto history = [this] {
        CHistoryDlg* dialog = HistoryWindow();
        return std::string(dialog ? "shown" : "hidden");
    };
    const auto info = [frame] {
        wxWindow* window = frame->GetRasterView()->GetInfoWindow();
        return std::string(window && window->IsShown() ? "shown" : "hidden");
    };
    const auto undo = [this, doc] {
        const std::vector<float> heights = Heights();
        float sum = 0.0f;
        for (float h : heights)
            sum += h;
        return std::to_string(doc->CanUndo()) + std::to_string(doc->CanRedo()) + std::to_string(sum);
    };
    const auto tool = [frame] { return std::to_string(frame->GetCurrentTool()); };
    const std::vector<KeyCase> keys = {
        {"O", 'O', 0, [doc] { return Flag(doc->m_bShowObjects); }},
        {"C", 'C', 0, [doc] { return Flag(doc->m_bShowClouds); }},
        {"E", 'E', 0, [doc] { return Flag(doc->m_bShowEffects); }},
        {"F", 'F', 0, [doc] { return Flag(doc->m_bShowForest); }},
        {"R", 'R', 0, [doc] { return Flag(doc->m_bShowRice); }},
        {"S", 'S', 0, [doc] { return Flag(doc->m_bShowSoundPoints); }},
        {"T", 'T', 0, [doc] { return Flag(doc->m_bShowTagPoints); }},
        {"W", 'W', 0, [doc] { return Flag(doc->m_bShowWater); }},
        {"P", 'P', 0, [doc] { return Flag(doc->m_bShowEmitters); }},
        {"N", 'N', 0, [doc] { return Flag(doc->m_bShowNormals); }},
        {"Shift+S", 'S', wxMOD_SHIFT, [doc] { return Flag(doc->m_bShowSoundRanges); }},
        {"Ctrl+G", 'G', wxMOD_CONTROL, [doc] { return Flag(doc->m_bShowGrid); }},
        {"Ctrl+D", 'D', wxMOD_CONTROL, [doc] { return Flag(doc->m_bFreezeVisibility); }},
        {"A", 'A', 0, [doc] { return Flag(doc->m_bAnimate); }},
        {"Ctrl+W", 'W', wxMOD_CONTROL, [doc] { return Flag(doc->m_nFillMode); }},
        {"G", 'G', 0, camera},
        {"X", 'X', 0, camera, false, true},
        {"H", 'H', 0, history},
        {"H again", 'H', 0, history},
        {"Ctrl+H", 'H', wxMOD_CONTROL, info},
        {"Ctrl+H again", 'H', wxMOD_CONTROL, info},
        {"Ctrl+Z", 'Z', wxMOD_CONTROL, undo},
        {"Alt+Back", WXK_BACK, wxMOD_ALT, undo},
        {"Ctrl+Y", 'Y', wxMOD_CONTROL, undo},
        // L relights the ground under the wait cursor.
        {"L", 'L', 0, [] { return std::to_string(g_WaitCursor.m_nWaits); }},
        {"Alt+P", 'P', wxMOD_ALT, modal, true},
        {"Alt+S", 'S', wxMOD_ALT, modal, true},
        {"Ctrl+N", 'N', wxMOD_CONTROL, modal, true},
        {"Ctrl+O", 'O', wxMOD_CONTROL, modal, true},
        {"Ctrl+S", 'S', wxMOD_CONTROL, modal, true},
        {"F1", WXK_F1, 0, tool},
        {"F2", WXK_F2, 0, tool},
        {"F3", WXK_F3, 0, tool},
        {"F4", WXK_F4, 0, tool},
        {"F5", WXK_F5, 0, tool},
        {"F6", WXK_F6, 0, tool},
        {"F7", WXK_F7, 0, tool},
        {"F8", WXK_F8, 0, tool},
        {"F9", WXK_F9, 0, tool},
        {"F10", WXK_F10, 0, tool},
        {"F11", WXK_F11, 0, tool},
        {"F12", WXK_F12, 0, tool},
        {"Shift+F2", WXK_F2, wxMOD_SHIFT, tool},
        {"Shift+F3", WXK_F3, wxMOD_SHIFT, tool},
        {"Shift+F4", WXK_F4, wxMOD_SHIFT, tool},
        {"Shift+F5", WXK_F5, wxMOD_SHIFT, tool},
        {"Shift+F6", WXK_F6, wxMOD_SHIFT, tool},
        {"Shift+F7", WXK_F7, wxMOD_SHIFT, tool},
    };

    // With the view's keyboard first; then with the keyboard in a form, the
    // light form's (where I makes a new light).
    const auto inForm = [this] {
        for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
            if (w == m_pFrame->GetForm())
                return true;
        return false;
    };
    for (const std::string pass : {"view", "form"}) {
        if (pass == "form") {
            AddToolByKey(WXK_F6, wxMOD_SHIFT, ID_TOOL_PLACE_LIGHTS, "place lights");
        }
        std::vector<KeyCase> cases = keys;
        if (pass == "view")
            cases.insert(cases.begin() + 17, KeyCase("I", 'I', 0, [doc] { return Flag(doc->m_nPickMode); }));
        else
            cases.insert(cases.begin() + 17, KeyCase("I", 'I', 0, modal, true));
        for (const KeyCase& c : cases) {
            const std::string record = pass + "_" + c.name;
            if (c.panFirst) {
                // The camera panned off the map's centre, so that going back
                // shows: Up held in the 3D view.
                AddPointAtView();
                AddHoldKeyUntil("Up before " + record + " until the camera moved", WXK_UP, 0, DIK_UP,
                                [this] { return CameraMoved(); });
            }
            if (pass == "view") {
                AddPointAtView();
            } else {
                AddUntil(
                    "the keyboard in the form for " + record,
                    [this, inForm] {
                        if (!NoModalDialog())
                            return false;
                        if (inForm())
                            return true;
                        // The light form's tree takes it at a click below its
                        // rows; any other form has it since its tool's key
                        // chose it, or takes it at a click on its margin.
                        wxWindow* form = m_pFrame->GetForm();
                        if (!form)
                            return false;
                        wxWindow* tree = form->FindWindow(CLightViewValues::IDC_TREE);
                        const wxRect rect = (tree ? tree : form)->GetScreenRect();
                        ClickAt(tree ? wxPoint(rect.x + rect.width / 2, rect.y + rect.height * 3 / 4)
                                     : wxPoint(rect.x + 2, rect.y + 2));
                        return true;
                    },
                    [this, inForm] { return NoModalDialog() && inForm(); });
            }
            auto before = std::make_shared<std::string>();
            AddUntil(
                "press " + record + " and see its effect",
                [this, c, before] {
                    *before = c.probe();
                    Key(c.keyCode, c.modifiers);
                    return true;
                },
                [this, c, before, record] {
                    if (c.probe() == *before)
                        return false;
                    Record(record, "1");
                    return true;
                });
            if (std::string(c.name) == "Ctrl+O")
                Add("the folder the Open dialog shows for " + record, [this, record] {
                    wxFileDialog* dialog = CWedTestProbe::GetFileDialog();
                    if (!dialog || !ToolkitDialogHasKeyboard())
                        return false;
                    Record(record + "_folder", dialog->GetDirectory().utf8_string());
                    // What it shows picked before anything was clicked.
                    Record(record + "_picked", dialog->GetCurrentlySelectedFilename().utf8_string());
                    Screenshot("open-dialog");
                    return true;
                });
            if (c.opensWindow)
                AddUntil(
                    "close what " + record + " opened",
                    [this] {
                        Key(WXK_ESCAPE);
                        return true;
                    },
                    [this] { return NoModalDialog() && !CWedTestProbe::IsBoxShown(); });
        }
    }
    AddCameraKeys();
    AddScreenshot("keys-done");
    Add("the document's own wait cursor again", [this] {
        m_pDoc->SetWaitCursor(g_WaitCursor.m_pInner);
        return true;
    });
    AddCloseAnsweringNo();
}
