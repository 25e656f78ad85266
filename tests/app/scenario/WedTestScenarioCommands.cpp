// The scenarios of the frame's commands and the mouse bindings desktops leave
// to the editor: a random terrain made through its dialog in place of the
// map, the terrain's normals shown, a selection box dragged in the 3D view, a
// placed object turned with Shift and the camera orbited with Shift and the
// middle button; and what the user is told when Help or a level cannot be
// opened.
#include "WedTestScenario.h"

#include "LevelPropertiesDialog.h"
#include "MainFrm.h"
#include "RasterView.h"
#include "WedCommandIds.h"
#include "WedDoc.h"
#include "WedDocTemplate.h"
#include "WedTestProbe.h"

#include "CMapObject.h"
#include "Q_Terrain.h"

#include <wx/choice.h>
#include <wx/dnd.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Builds three scenarios of the running editor as ordered lists of small steps, whose lambdas act
// through simulated mouse and keyboard or read the document and the 3D view. A step's result goes
// out through Record, Screenshot or a saved picture, and most verdicts are left to whoever reads
// the records. Steps hand state on through members: m_Before and m_ViewBefore hold pictures to
// compare with, m_strFieldBefore an old field text and m_Boxes the texts of message boxes. A step
// therefore relies on the ones queued before it and cannot be moved alone.
std::string Number(double value)
{
    // One decimal is kept, so 12.34 gives "12.3" and -0.04 gives "-0.0"; snprintf cuts a longer
    // text off at the buffer's end.
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// How many pixels of the picture are plainly green.
size_t GreenPixels(const wxImage& picture)
{
    size_t n = 0;
    if (!picture.IsOk())
        return n;
    // Green must beat both other channels by more than 80: (60, 150, 60) counts, (60, 140, 60)
    // does not. The sums are done in int, so red 200 asks for more than 280 and no green can reach
    // it.
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
            if (picture.GetGreen(x, y) > picture.GetRed(x, y) + 80 &&
                picture.GetGreen(x, y) > picture.GetBlue(x, y) + 80)
                ++n;
    return n;
}

// The mean brightness (0..255) of the picture's pixels inside the rectangle.
double Brightness(const wxImage& picture, const wxRect& rect)
{
    double sum = 0.0;
    size_t n = 0;
    if (!picture.IsOk())
        return 0.0;
    // Clipped to the picture, since reading a pixel outside it is an error in wxImage. GetBottom
    // and GetRight are the last row and column inside, hence the <= in the loops; an empty
    // rectangle runs them zero times.
    const wxRect inside = rect.Intersect(wxRect(0, 0, picture.GetWidth(), picture.GetHeight()));
    for (int y = inside.GetTop(); y <= inside.GetBottom(); ++y)
        for (int x = inside.GetLeft(); x <= inside.GetRight(); ++x) {
            // Dividing by 3.0 keeps the fraction: (10, 20, 31) adds 20.33, not 20.
            sum += (picture.GetRed(x, y) + picture.GetGreen(x, y) + picture.GetBlue(x, y)) / 3.0;
            ++n;
        }
    // With no pixel inside, the mean is given as 0 instead of dividing by zero.
    return n ? sum / double(n) : 0.0;
}

} // namespace

// Works in two steps: a double click until the field has the focus, then the typing until the
// field shows exactly the text. The second would type into whatever has the keyboard if the first
// had not finished.
void CWedTestScenario::AddTypeInField(const std::string& what, int fieldId, const std::string& text)
{
    // Looks the field up anew at each call, because the dialog need not exist yet when the steps
    // are built. It is null unless the modal dialog has the keyboard and the id is a text
    // control's. The steps capture it by value, as this local is gone when they run.
    auto field = [this, fieldId]() -> wxTextCtrl* {
        wxWindow* dialog = ModalDialog();
        return HasKeyboard(dialog) ? dynamic_cast<wxTextCtrl*>(dialog->FindWindow(fieldId)) : nullptr;
    };
    AddUntil(
        what,
        [this, field] {
            if (!field())
                return false;
            // The simulator clicks wherever the pointer is, so the pointer has to be on the field
            // first.
            PointAt(field());
            m_pSimulator->MouseDblClick();
            return true;
        },
        [field] { return field() && field()->HasFocus(); });
    AddUntil(
        what + ": the text",
        [this, text] {
            // Selects the old value so that the typing replaces it; otherwise "40" would be added
            // to it and the comparison below would not match.
            Key('A', wxMOD_CONTROL);
            m_pSimulator->Text(text.c_str());
            return true;
        },
        [field, text] { return field() && field()->GetValue().utf8_string() == text; });
}

// One session carries all the sections: the normals, the box, the object and the orbit are tried
// on the random terrain made first, and each section undoes its own view mode or held keys before
// the next begins.
void CWedTestScenario::BuildCommands()
{
    AddStartAndNewMap();

    // --- Create Random Terrain through its dialog ---
    AddCommand("Create Random Terrain", ID_RANDOM_TERRAIN,
               [this] { return HasKeyboard(dynamic_cast<CRandomTerrainDialog*>(ModalDialog())); });
    Add("the dialog's title", [this] {
        Record("random_dialog", ModalDialog()->GetLabel().utf8_string());
        return true;
    });
    AddChooseInDialogList("the second size", int(CRandomTerrainValues::IDC_MAP_SIZE), 1);
    AddTypeInField("the height range", int(CRandomTerrainValues::IDC_HEIGHT_RANGE), "40");
    AddTypeInField("the detail", int(CRandomTerrainValues::IDC_DETAIL), "60");
    auto seedField = [this] { return ModalControl<wxTextCtrl>(int(CRandomTerrainValues::IDC_SEED)); };
    Add("the seed before", [this, seedField] {
        if (!seedField())
            return false;
        // Kept in a member because the click that changes the seed is checked in a later step.
        m_strFieldBefore = seedField()->GetValue().utf8_string();
        return true;
    });
    // The new seed cannot be foretold, so the click counts as done when the text differs from the
    // remembered one.
    AddClickInDialog("a random seed", int(CRandomTerrainValues::IDC_RANDOM_SEED), [this, seedField] {
        return !seedField() || seedField()->GetValue().utf8_string() != m_strFieldBefore;
    });
    AddScreenshot("random-terrain-dialog");
    Add("no box yet", [this] {
        // Forgets earlier boxes, so that the wait after OK can only be met by the warning that OK
        // brings up.
        m_Boxes.clear();
        return true;
    });
    AddClickInDialog("OK in the dialog", wxID_OK,
                     [this] { return !m_Boxes.empty() && ToolkitDialogHasKeyboard(); });
    AddScreenshot("random-terrain-warning");
    AddUntil(
        "OK to the warning",
        [this] {
            // Return answers the warning; the step ends when the frame has the keyboard again, so
            // the terrain is not read while a dialog still has it.
            Key(WXK_RETURN);
            return true;
        },
        [this] { return FrameHasKeyboard(); });
    Add("the random terrain replaced the map", [this] {
        Q_Terrain* terrain = m_pDoc->GetTerrain();
        if (!terrain)
            return false;
        // The array's order differs from the order of the records: index 0 is the size, 1 the
        // detail (60 was typed) and 2 the height range (40 was typed).
        Record("random_size", std::to_string(m_pDoc->m_nRandomTerrain[0]));
        Record("random_width", std::to_string(terrain->m_nWidth));
        Record("random_range", std::to_string(m_pDoc->m_nRandomTerrain[2]));
        Record("random_detail", std::to_string(m_pDoc->m_nRandomTerrain[1]));
        // Both extremes start from a real vertex, not from 0, so ground that lies wholly above 0
        // still gives its true lowest height.
        float low = terrain->m_pVertices[0].height, high = low;
        for (uint32_t i = 0; i < terrain->m_nVertexColumns * terrain->m_nVertexRows; ++i) {
            low = std::min(low, terrain->m_pVertices[i].height);
            high = std::max(high, terrain->m_pVertices[i].height);
        }
        // The seed is random, so only bounds can be checked: a spread of more than 5, nothing
        // above the typed 40 and nothing below 0. Heights from 2 to 38 give "1", heights from 0 to
        // 4 give "0".
        Record("random_relief", high - low > 5.0f && high <= 40.0f && low >= 0.0f ? "1" : "0");
        Record("random_undo", m_pDoc->CanUndo() ? "1" : "0");
        Record("random_title", m_pFrame->GetTitle().utf8_string());
        Screenshot("random-terrain");
        SaveViewPicture();
        return true;
    });

    // --- the normals ---
    AddUntil(
        "the view without normals",
        [this] {
            // Serves twice: the next step waits for a drawing newer than this, and the green
            // pixels are counted against it.
            m_Before = m_pFrame->GetRasterView()->GetPicture();
            return m_Before.IsOk();
        },
        [] { return true; });
    AddMenuCommand("Show Normals from the View menu", ID_SHOW_NORMALS, [this] { return ViewDrewAnew(m_Before); });
    AddUntil(
        "the view with normals",
        [this] {
            const wxImage after = m_pFrame->GetRasterView()->GetPicture();
            Record("green_before", std::to_string(GreenPixels(m_Before)));
            Record("green_after", std::to_string(GreenPixels(after)));
            Screenshot("normals");
            // Switching the normals off has to be told from the picture with them, so that one
            // becomes the new reference.
            m_ViewBefore = after;
            return true;
        },
        [] { return true; });
    AddMenuCommand("Show Normals off again", ID_SHOW_NORMALS, [this] { return ViewDrewAnew(m_ViewBefore); });

    // --- a selection box in the Objects tool ---
    AddMoveInView("point at the view", 0.3, 0.35);
    Add("the view before the box", [this] {
        // Replaces the picture from the normals section: the brightness of the box is measured
        // against the view just before the button goes down.
        m_Before = m_pFrame->GetRasterView()->GetPicture();
        return true;
    });
    AddPressLeft("press the left button for the box");
    // The formula gives the pressed point at k = 0 and (0.6, 0.65) at k = 4, so the rectangle
    // measured inside the box later, 0.35 to 0.55 across and 0.4 to 0.6 down, lies between them.
    AddDragThrough("drag the box", 4, [this](int k) { return ViewPoint(0.3 + 0.075 * k, 0.35 + 0.075 * k); });
    Add("the box is up", [this] {
        if (!m_pFrame->GetRasterView()->GetInput().IsBoxActive())
            return false;
        // Taken only once the box is active, so that the next step waits for a drawing made after
        // that.
        m_ViewBefore = m_pFrame->GetRasterView()->GetPicture();
        return true;
    });
    // The box is in the view's picture once it has drawn again.
    Add("the view drew the box", [this] { return ViewDrewAnew(m_ViewBefore); });
    AddUntil(
        "the box is drawn",
        [this] {
            const wxImage during = m_pFrame->GetRasterView()->GetPicture();
            const wxSize size = m_pFrame->GetRasterView()->GetClientSize();
            // The client size is in logical pixels and the picture in physical ones: in a view 800
            // wide at scale 2, the inside rectangle starts at 800 * 0.35 * 2 = 560.
            const double scale = m_pFrame->GetRasterView()->GetContentScaleFactor();
            const wxRect inside(int(size.x * 0.35 * scale), int(size.y * 0.4 * scale),
                                int(size.x * 0.2 * scale), int(size.y * 0.2 * scale));
            // Lies left of and below the dragged box, so its change is that of the moving scene
            // alone.
            const wxRect outside(int(size.x * 0.05 * scale), int(size.y * 0.75 * scale),
                                 int(size.x * 0.15 * scale), int(size.y * 0.15 * scale));
            // The ground may move on a little between the two pictures (the
            // clouds, the water); the box lightens its inside much more.
            const double inside_change = Brightness(during, inside) - Brightness(m_Before, inside);
            const double outside_change = Brightness(during, outside) - Brightness(m_Before, outside);
            Record("box_inside_change", Number(inside_change));
            Record("box_outside_change", Number(outside_change));
            // The inside must gain over 4 levels more than the outside changed in either
            // direction: +12 against -3 gives "1" (12 > 7), +6 against +3 gives "0" (6 is not over
            // 7).
            Record("box_inside_lighter", inside_change > std::abs(outside_change) + 4.0 ? "1" : "0");
            during.SaveFile(wxString::FromUTF8(m_strOutput + "/" + m_strName + "-box.png"),
                            wxBITMAP_TYPE_PNG);
            Screenshot("box");
            // Released last, because the screenshot above needs the box still up.
            m_pSimulator->MouseUp(wxMOUSE_BTN_LEFT);
            return true;
        },
        [this] {
            CRasterView* view = m_pFrame->GetRasterView();
            return !view->GetInput().IsStrokeRunning() && !view->HasCapture();
        });
    Add("no box after the release", [this] {
        Record("box_after_release", m_pFrame->GetRasterView()->GetInput().IsBoxActive() ? "1" : "0");
        return true;
    });

    // --- an object placed, then turned with Shift ---
    AddClickSignpost();
    // Waits for a count of exactly 1, which holds only if the map had no objects before this
    // click.
    AddClickInView(0.5, 0.5, [this] { return m_pDoc->m_Objects.count == 1; });
    Add("one object stands", [this] {
        if (!m_pDoc->m_Objects.head)
            return false;
        const CMapObject* object = m_pDoc->m_Objects.head->item;
        Record("placed", PlacedObjects());
        Record("yaw_placed", Number(object->GetYaw() * 180.0 / 3.14159265358979));
        return true;
    });
    // Presses at the same view point as the placing click, so the drag starts on the object. Here
    // the button goes down before Shift; the orbit below does it the other way round.
    AddPressOnViewPoint(0.5, 0.5);
    AddShift(true, "hold Shift");
    AddDragThrough("drag round", 4, [this](int k) { return ViewPoint(0.5 + 0.05 * k, 0.5 - 0.04 * k); });
    AddReleaseLeft("release", false);
    AddShift(false, "let Shift go");
    Add("the object turned where it stood", [this] {
        const CMapObject* object = m_pDoc->m_Objects.head ? m_pDoc->m_Objects.head->item : nullptr;
        if (!object)
            return false;
        // Written by the same function as "placed", so the two records can be compared directly.
        Record("turned", PlacedObjects());
        Record("yaw_turned", Number(object->GetYaw() * 180.0 / 3.14159265358979));
        Record("turn_undoable", m_pDoc->CanUndo() ? "1" : "0");
        Screenshot("turned");
        return true;
    });

    // --- the camera orbited with Shift and the middle button ---
    Add("the camera before the orbit", [this] {
        float distance = 0.0f, yaw = 0.0f, pitch = 0.0f;
        m_pFrame->GetRasterView()->GetCamera().GetOrbitDegrees(distance, yaw, pitch);
        // Recorded as yaw, pitch, distance, although the call fills the distance first;
        // "orbit_after" must keep the same order to be comparable.
        Record("orbit_before", Number(yaw) + "," + Number(pitch) + "," + Number(distance));
        return true;
    });
    AddMoveInView("point where the orbit starts", 0.5, 0.7);
    AddShift(true, "hold Shift for the orbit");
    AddUntil(
        "press the middle button",
        [this] {
            m_pSimulator->MouseDown(wxMOUSE_BTN_MIDDLE);
            // The view's mouse capture shows that it took the press; dragging before that could be
            // lost.
            return true;
        },
        [this] { return m_pFrame->GetRasterView()->HasCapture(); });
    AddDragThrough("orbit", 4, [this](int k) { return ViewPoint(0.5 + 0.05 * k, 0.7 - 0.03 * k); });
    AddUntil(
        "release the middle button",
        [this] {
            m_pSimulator->MouseUp(wxMOUSE_BTN_MIDDLE);
            return true;
        },
        [this] { return !m_pFrame->GetRasterView()->HasCapture(); });
    AddShift(false, "let Shift go after the orbit");
    Add("the camera orbited", [this] {
        float distance = 0.0f, yaw = 0.0f, pitch = 0.0f;
        m_pFrame->GetRasterView()->GetCamera().GetOrbitDegrees(distance, yaw, pitch);
        Record("orbit_after", Number(yaw) + "," + Number(pitch) + "," + Number(distance));
        Screenshot("orbited");
        SaveViewPicture();
        return true;
    });
    AddCloseAnsweringNo();
}

// Two steps: the newest box's text is recorded and its screenshot taken, both under the key, then
// Return closes it. It expects the box to be on its way already, so the caller queues whatever
// brings it up first.
void CWedTestScenario::AddAnswerBox(const std::string& key)
{
    Add("the box of " + key, [this, key] {
        if (m_Boxes.empty() || !ToolkitDialogHasKeyboard())
            return false;
        // One record a line: the box's line breaks are written as "\\n".
        std::string text;
        for (char c : m_Boxes.back())
            text += c == '\n' ? std::string("\\n") : std::string(1, c);
        Record(key, text);
        Screenshot(key);
        return true;
    });
    AddUntil(
        "OK to the box of " + key,
        [this] {
            Key(WXK_RETURN);
            return true;
        },
        [this] {
            if (!FrameHasKeyboard())
                return false;
            // Emptied only when the frame has the keyboard back, so a following AddAnswerBox waits
            // for a new box and does not record this one again.
            m_Boxes.clear();
            return true;
        });
}

void CWedTestScenario::BuildOpenErrors()
{
    AddStart();
    Add("no box before Help", [this] {
        m_Boxes.clear();
        return true;
    });
    // Waits only for the box's text to arrive; AddAnswerBox then also waits for its keyboard
    // before pressing Return.
    AddMenuCommand("Help from the Help menu", ID_HELP_ZOLMARK, [this] { return !m_Boxes.empty(); });
    AddAnswerBox("help_box");
    AddDropLevel("drop the damaged level on the frame");
    AddAnswerBox("open_box");
    AddCloseFileWindow();
    Add("no map after the failed open", [this] {
        // A "1" here would mean that the failed open left the document with a map.
        Record("map_after_open", m_pDoc->HasMap() ? "1" : "0");
        return true;
    });
    AddClose();
}

// Starts with the answer and does not empty m_Boxes first: no step here brings the box up, so it
// may already be there, and clearing would lose its text.
void CWedTestScenario::BuildCommandLineOpenFails()
{
    // The level named on the command line opens once the 3D view has started
    // the engine; this one is no level.
    AddAnswerBox("open_box");
    Add("the frame after the failed open", [this] {
        const std::vector<std::string>& recent = m_pTemplate->GetRecentFiles().GetFiles();
        Record("title", m_pFrame->GetTitle().utf8_string());
        Record("path", m_pTemplate->GetPath());
        // Compares whole strings, so the level is found only if the list spells its path exactly
        // as m_strLevel does.
        Record("in_recent_files",
               std::find(recent.begin(), recent.end(), m_strLevel) != recent.end() ? "1" : "0");
        Record("map", m_pDoc->HasMap() ? "1" : "0");
        return true;
    });
    AddClose();
}
