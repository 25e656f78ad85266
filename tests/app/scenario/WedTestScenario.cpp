/*
 * Drives the running editor through one named scenario with simulated mouse and keyboard input,
 * and writes what it observes to a log of key=value lines and to PNG pictures. The constructor
 * picks a Build function, which queues steps through Add and AddUntil; timer ticks then work
 * through the queue in order. A step has an optional act, tried until it succeeds, and a done
 * test, polled until it holds; one that takes too long ends the process with exit code 3. Steps
 * hand data on through members such as m_HeightsBefore, m_ViewBefore and m_EyeBefore, so a
 * comparing step must come after the one that filled them.
 */
#include "WedTestScenario.h"
#include "BrushFormViewValues.h"
#include "HeightToolFormsValues.h"

#include "BatchMapCheckerDlg.h"
#include "HistoryDlg.h"
#include "LakeToolViewsValues.h"
#include "WedAppSupport.h"
#include "BrushFormView.h"
#include "BrushOptionsDlg.h"
#include "BrushPaletteCtrl.h"
#include "CTextureSwatch.h"
#include "WedVegetation.h"
#include "CPointSteps.h"
#include "CMapMarker.h"
#include "LevelPropertiesDialog.h"
#include "MainFrm.h"
#include "NewLevelDialog.h"
#include "RasterView.h"
#include "VariantsDlg.h"
#include "CMapObject.h"
#include "CObjectType.h"
#include "CTileSet.h"
#include "WedDoc.h"
#include "WedDocTemplate.h"
#include "PaintTextureViewValues.h"
#include "WedTestProbe.h"
#include "WedToolTable.h"
#include "WedCommandIds.h"

#include "dinput/DInputKeys.h"

#include "Q_Rasterizer.h"
#include "Q_Terrain.h"
#include "Q_TerrainVertex.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/dcclient.h>
#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/textctrl.h>
#include <wx/time.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace {

// Interval at which the current step is polled. At most one step finishes per tick, so a scenario
// of 50 steps takes about 5 seconds at the least, however fast the machine is.
constexpr int kTickMs = 100;
// Generous: a loaded machine (a whole test run in parallel) is slow to draw.
constexpr long kStepTimeoutMs = 90000;

// Milliseconds of wall clock time, used for differences: how long a step has run and when a key
// press is due again. A clock set forward or back during a step shortens or lengthens its timeout.
// The count is well beyond 32 bits, so the code relies on a 64-bit long.
long Now()
{
    return long(wxGetLocalTimeMillis().GetValue());
}

// An unset variable becomes an empty string, because a std::string must not be built from a null
// pointer.
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

// Takes ownership of the simulator, which the destructor deletes; frame, template and document are
// used through plain pointers and must stay alive while ticks run. The name selects the list of
// steps and also begins the names of the log and the pictures. A name that matches nothing ends
// the process through Fail, before the timer is started.
CWedTestScenario::CWedTestScenario(CMainFrame* frame, CWedDocTemplate* docTemplate, CWedDoc* doc,
                                   const std::string& name, wxUIActionSimulator* simulator)
    : m_pFrame(frame), m_pTemplate(docTemplate), m_pDoc(doc), m_strName(name),
      m_strOutput(Env("ZOLMARK_TEST_OUTPUT")), m_strLevel(Env("ZOLMARK_TEST_LEVEL")), m_Timer(this),
      m_pSimulator(simulator)
{
    // Without a folder the files go to the current directory. This has to be settled before the
    // log is opened, since its path is built from it.
    if (m_strOutput.empty())
        m_strOutput = ".";
    // Truncating makes each run start with an empty log, so lines of an earlier run cannot be
    // taken for results of this one.
    m_Log.open(m_strOutput + "/" + m_strName + ".txt", std::ios::trunc);
    // A box's text is logged and also kept in m_Boxes: a list that is not empty tells AddAnswer,
    // and the step that chooses File New on a changed level, that a question has come up. The
    // lambda captures this object, so the destructor has to take the recorder out again.
    CWedTestProbe::SetRecorder([this](const std::string& text) {
        m_Boxes.push_back(text);
        Record("box", text);
    });
    // Code in a Build function that stands outside its lambdas runs here, before the first tick.
    // Whatever depends on the state of the program at some point of the session, such as the
    // terrain or an open dialog, has to be read inside a lambda.
    if (name == "new-save")
        BuildNewSave();
    else if (name == "reopen")
        BuildReopen();
    else if (name == "new-cancel")
        BuildNewCancel();
    else if (name == "close-question")
        BuildCloseQuestion();
    else if (name == "dialogs")
        BuildDialogs();
    else if (name == "drop")
        BuildDrop();
    else if (name == "forms")
        BuildForms();
    else if (name == "raise-stroke")
        BuildRaiseStroke();
    else if (name == "undo-large-map")
        BuildUndoLargeMap();
    else if (name == "second-stroke")
        BuildSecondStroke();
    else if (name == "signal-edit")
        BuildSignalEdit();
    else if (name == "signal-dialog")
        BuildSignalDialog();
    else if (name == "recovery")
        BuildRecovery();
    else if (name == "still-view")
        BuildStillView();
    else if (name == "objects")
        BuildObjects();
    else if (name == "history")
        BuildHistory();
    else if (name == "batch")
        BuildBatch();
    else if (name == "lights")
        BuildLights();
    else if (name == "point-forms")
        BuildPointForms();
    else if (name == "points")
        BuildPoints();
    else if (name == "start-point-drag")
        BuildStartPointDrag();
    else if (name == "forest")
        BuildForest();
    else if (name == "lakes")
        BuildLakes();
    else if (name == "paint-textures")
        BuildPaintTextures();
    else if (name == "level")
        BuildLevel();
    else if (name == "keys")
        BuildKeys();
    else if (name == "commands")
        BuildCommands();
    else if (name == "open-errors")
        BuildOpenErrors();
    else if (name == "command-line-fails")
        BuildCommandLineOpenFails();
    else
        Fail("unknown scenario " + name);
    Bind(wxEVT_TIMER, &CWedTestScenario::OnTick, this);
    // Which of the frame's menus is open, as the steps that choose from the
    // menu bar wait for it.
    m_pFrame->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& event) {
        // An open event that carries no menu keeps the value already held, since null means "no
        // menu open" to the steps that poll m_pOpenMenu.
        m_pOpenMenu = event.GetMenu() ? event.GetMenu() : m_pOpenMenu;
        // Skip passes the event on, so the frame's own menu handling still runs; this handler
        // merely watches.
        event.Skip();
    });
    m_pFrame->Bind(wxEVT_MENU_CLOSE, [this](wxMenuEvent& event) {
        m_pOpenMenu = nullptr;
        event.Skip();
    });
    // The timeout of the first step counts from here. The timer starts last, when the queue is
    // complete and the handlers are bound.
    m_nStepStart = Now();
    m_Timer.Start(kTickMs);
}

// The timer and the recorder both call into this object, so they are stopped before its members go
// away.
CWedTestScenario::~CWedTestScenario()
{
    m_Timer.Stop();
    CWedTestProbe::SetRecorder(nullptr);
    delete m_pSimulator;
}

// Queues a step without an act: run is polled at each tick until it returns true. It can wait by
// returning false, but whatever it did before that is done again at the next tick, so it should
// test its conditions first and record or take pictures after them.
void CWedTestScenario::Add(std::string what, std::function<bool()> run)
{
    m_Steps.push_back({std::move(what), nullptr, std::move(run)});
}

// Queues a step in two halves. act is tried at each tick until it returns true and is then not
// called again; done is polled from that same tick on. Returning false from act means "nothing was
// sent, try again", so an act must not send input and then return false, or the input would be
// sent twice.
void CWedTestScenario::AddUntil(std::string what, std::function<bool()> act, std::function<bool()> done)
{
    m_Steps.push_back({std::move(what), std::move(act), std::move(done)});
}

// Advances the queue by at most one step. The timeout covers both halves of a step, the wait for
// act to succeed and the wait for done, and starts anew with the next step. The step line is
// logged when a step finishes, so after a hang the last such line names the step before the one
// that hung.
void CWedTestScenario::OnTick(wxTimerEvent&)
{
    // One step at a time; a step that opens a modal window does it after this
    // tick has returned, so ticks never nest.
    static bool running = false;
    // A step may pump events itself, as ClickAt does with wxYield, and a tick could then arrive
    // inside it. Without the flag the same act would be entered again before it was marked as
    // acted. Once the queue is used up, ticks end here as well.
    if (running || m_nStep >= m_Steps.size())
        return;
    running = true;
    // This refers to an element of m_Steps, so steps are queued from the constructor and not from
    // inside a running step: growth of the list could move the element while its functions run.
    Step& step = m_Steps[m_nStep];
    if (step.act && !step.acted)
        step.acted = step.act();
    // done is tested in the very tick that acted, so a condition that held before the act passes
    // at once. A done test therefore has to look for something the act itself brings about, or the
    // act has to make sure that it does not hold yet.
    if ((!step.act || step.acted) && step.done()) {
        Record("step", step.what);
        ++m_nStep;
        m_nStepStart = Now();
    } else if (Now() - m_nStepStart > kStepTimeoutMs) {
        Fail("timed out: " + step.what);
    }
    running = false;
}

// Does not return. The reason, the state of each top-level window, the focus and a picture are
// written first, so that a hang can be understood from the output alone. _Exit skips destructors
// and exit handlers, so no open dialog or close question can hold the process up, and it does not
// flush streams either, hence the flush before it.
void CWedTestScenario::Fail(const std::string& why)
{
    Record("failed", why);
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        Record("window", std::string(wxString(window->GetClassInfo()->GetClassName()).utf8_string()) +
                             (window->IsShown() ? " shown" : " hidden") +
                             (dialog && dialog->IsModal() ? " modal" : ""));
    }
    if (wxWindow* focus = wxWindow::FindFocus())
        Record("focus", wxString(focus->GetClassInfo()->GetClassName()).utf8_string());
    Screenshot("failed");
    m_Log.flush();
    std::_Exit(3);
}

// Flushing after each line keeps the log complete when the process is ended from outside, and lets
// another process read lines such as pid and ready while this one still runs.
void CWedTestScenario::Record(const std::string& key, const std::string& value)
{
    m_Log << key << "=" << value << "\n";
    m_Log.flush();
}

// Composes, saves and returns one picture of the program's windows. Positions are screen
// coordinates moved by the top left corner of the union of all parts, which is kept in
// m_ShotOrigin for ViewDiffers. File names count up within the scenario: in "forms" the third
// picture is forms-3-form-move.png. An empty union gives an invalid image and writes no file.
wxImage CWedTestScenario::Screenshot(const std::string& label)
{
    // Each part of the frame and every dialog shown over it, each taken from
    // its own window (the screen's root does not show windows of another
    // depth, such as the 3D view's).
    struct Part {
        wxWindow* window;
        bool client; // the frame's client area
    };
    std::vector<Part> parts;
    if (m_pFrame->GetMenuBar())
        parts.push_back({m_pFrame->GetMenuBar(), false});
    if (m_pFrame->GetToolBar())
        parts.push_back({m_pFrame->GetToolBar(), false});
    parts.push_back({m_pFrame, true});
    if (m_pFrame->GetStatusBar())
        parts.push_back({m_pFrame->GetStatusBar(), false});
    // The other top-level windows are added after the frame's parts and copied in that order, so a
    // dialog covers the frame where the two overlap.
    for (wxWindow* window : wxTopLevelWindows)
        if (window != m_pFrame && window->IsShown())
            parts.push_back({window, true});
    auto screenRect = [](const Part& part) {
        // The rectangle has to match the device context used for the copy below: wxClientDC starts
        // at the corner of the client area, without title bar and borders, while wxWindowDC covers
        // the whole window.
        return part.client ? wxRect(part.window->ClientToScreen(wxPoint(0, 0)), part.window->GetClientSize())
                           : part.window->GetScreenRect();
    };
    wxRect all = screenRect(parts.front());
    for (const Part& part : parts) {
        all.Union(screenRect(part));
        part.window->Update(); // what is waiting to be painted is in the picture
    }
    if (all.IsEmpty())
        return wxImage();
    wxBitmap bitmap(all.width, all.height, 24);
    {
        // The memory DC has a block of its own because a bitmap must be released by the DC it is
        // selected into before it is saved or converted.
        wxMemoryDC memory(bitmap);
        memory.SetBackground(*wxBLACK_BRUSH);
        memory.Clear();
        for (const Part& part : parts) {
            // A part's place in the picture is its screen position less the corner of the union:
            // with a union that begins at (100, 50), a part at (100, 80) is copied to (0, 30).
            const wxRect rect = screenRect(part);
            if (part.client) {
                wxClientDC dc(part.window);
                memory.Blit(rect.x - all.x, rect.y - all.y, rect.width, rect.height, &dc, 0, 0);
            } else {
                wxWindowDC dc(part.window);
                memory.Blit(rect.x - all.x, rect.y - all.y, rect.width, rect.height, &dc, 0, 0);
            }
            // Over the frame's client area, the 3D view's last frame as it drew
            // it (its GL window is not in what every X server gives back).
            if (part.window == m_pFrame) {
                // Drawn in the pass of the frame's client area, thus before the dialogs, which
                // stay on top of it.
                const wxImage view = m_pFrame->GetRasterView()->GetPicture();
                if (view.IsOk())
                    memory.DrawBitmap(wxBitmap(view),
                                      m_pFrame->GetRasterView()->ClientToScreen(wxPoint(0, 0)) -
                                          all.GetTopLeft());
            }
        }
    }
    m_ShotOrigin = all.GetTopLeft();
    const std::string file =
        m_strOutput + "/" + m_strName + "-" + std::to_string(++m_nShot) + "-" + label + ".png";
    bitmap.SaveFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
    Record("screenshot", file);
    return bitmap.ConvertToImage();
}

// Compares two Screenshot results pixel by pixel within the 3D view's area, so changes in bars or
// forms do not count. The origin is that of the latest Screenshot, so both pictures must show the
// same windows at the same places. Invalid pictures, different sizes or an empty area count as no
// difference.
bool CWedTestScenario::ViewDiffers(const wxImage& before, const wxImage& after) const
{
    // The 3D view's rectangle inside the frame's picture.
    wxRect view = m_pFrame->GetRasterView()->GetScreenRect();
    view.Offset(-m_ShotOrigin);
    // Clipping keeps the loops below within the picture if part of the view lies outside it.
    view.Intersect(wxRect(0, 0, before.GetWidth(), before.GetHeight()));
    if (!before.IsOk() || !after.IsOk() || before.GetSize() != after.GetSize() || view.IsEmpty())
        return false;
    for (int y = view.GetTop(); y <= view.GetBottom(); ++y)
        for (int x = view.GetLeft(); x <= view.GetRight(); ++x)
            if (before.GetRed(x, y) != after.GetRed(x, y) || before.GetGreen(x, y) != after.GetGreen(x, y) ||
                before.GetBlue(x, y) != after.GetBlue(x, y))
                return true;
    return false;
}

// Saves the 3D view's own last frame rather than a copy of the screen. The name carries no number,
// so a second call in the same scenario replaces the first file.
void CWedTestScenario::SaveViewPicture() const
{
    const wxImage picture = m_pFrame->GetRasterView()->GetPicture();
    if (picture.IsOk())
        picture.SaveFile(wxString::FromUTF8(m_strOutput + "/" + m_strName + "-view.png"), wxBITMAP_TYPE_PNG);
}

// The yield between the move and the click lets the windows handle the pointer's arrival first, so
// that hover and focus are up to date when the button goes down.
void CWedTestScenario::ClickAt(const wxPoint& point, bool twice)
{
    m_pSimulator->MouseMove(point);
    wxYield();
    if (twice)
        m_pSimulator->MouseDblClick();
    else
        m_pSimulator->MouseClick();
}

void CWedTestScenario::ClickOn(wxWindow* window)
{
    PointAt(window);
    wxYield();
    m_pSimulator->MouseClick();
}

// Aims at the centre in whole pixels: a window at x 100 that is 31 wide gets x 115. The pointer
// meets whatever window lies topmost at that spot, so the caller has to know that this one is not
// covered.
void CWedTestScenario::PointAt(wxWindow* window)
{
    const wxRect rect = window->GetScreenRect();
    m_pSimulator->MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 2);
}

// Gives the first shown modal wxDialog other than the frame, or null. Callers that expect a
// certain dialog cast the result to its class, so that "no dialog" and "another dialog" both come
// out as null.
wxWindow* CWedTestScenario::ModalDialog() const
{
    for (wxWindow* window : wxTopLevelWindows)
        if (window != m_pFrame && window->IsShown())
            if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
                return dialog;
    return nullptr;
}

// Message boxes and file dialogs are asked for through the probe, since they need not appear in
// the window list as a modal wxDialog. A frame that is still disabled counts as blocked too, so
// that no input is sent to it in the moment a dialog goes away.
bool CWedTestScenario::NoModalDialog() const
{
    return ModalDialog() == nullptr && !CWedTestProbe::IsFileDialogShown() && !CWedTestProbe::IsBoxShown() &&
           m_pFrame->IsEnabled();
}

// The usual end of a step that closes a dialog. It is not enough that the dialog is gone: a key
// sent before the frame is the active window again would miss it.
bool CWedTestScenario::FrameHasKeyboard() const
{
    return NoModalDialog() && m_pFrame->IsActive();
}

// Null and windows that are not top-level give false, so the result of a failed dynamic_cast can
// be passed straight in.
bool CWedTestScenario::HasKeyboard(wxWindow* window)
{
    auto* top = dynamic_cast<wxTopLevelWindow*>(window);
    return top && top->IsShownOnScreen() && top->IsActive();
}

// Reached by elimination, as the box itself is not asked: the probe reports a box or a file dialog
// as shown, and none of the program's top-level windows in the list holds the keyboard.
bool CWedTestScenario::ToolkitDialogHasKeyboard() const
{
    if (!CWedTestProbe::IsBoxShown() && !CWedTestProbe::IsFileDialogShown())
        return false;
    for (wxWindow* window : wxTopLevelWindows)
        if (HasKeyboard(window))
            return false;
    return true;
}

// The condition for sending anything meant for the 3D view. The last part matters for clicks: a
// press made while the input ignores the buttons would be lost, and the step waiting for its
// stroke would run into the timeout.
bool CWedTestScenario::ViewIsReady() const
{
    CRasterView* view = m_pFrame->GetRasterView();
    return NoModalDialog() && m_pFrame->IsActive() && view->HasFocus() &&
           !view->GetInput().GetIgnoreButtons();
}

// Valid just after MoveInView, which notes the old cursor and the target. One changed coordinate
// is enough, so this says that the view has read some new position, not that it has read the final
// one; ViewSawCursorAt tests for the exact point.
bool CWedTestScenario::ViewSawTheMove() const
{
    // A move onto the point the cursor already stood at is seen at once.
    CRasterView* view = m_pFrame->GetRasterView();
    return view->HasFocus() &&
           (view->GetInput().GetCursorX() != m_nCursorXBefore ||
            view->GetInput().GetCursorY() != m_nCursorYBefore || ViewSawCursorAt(m_MoveTarget));
}

// The input keeps the cursor in device pixels, while the simulator and wx use logical ones. At a
// scale of 1.5 the client point (101, 40) has to be read as (151, 60), the fraction of 151.5 being
// cut off.
bool CWedTestScenario::ViewSawCursorAt(const wxPoint& point) const
{
    CRasterView* view = m_pFrame->GetRasterView();
    const double scale = view->GetContentScaleFactor();
    const wxPoint client = view->ScreenToClient(point);
    return view->GetInput().GetCursorX() == int32_t(client.x * scale) &&
           view->GetInput().GetCursorY() == int32_t(client.y * scale);
}

// Compares the raw colour bytes, three per pixel. The sizes are compared first, as memcmp over
// buffers of different length would read past the shorter one. A frame drawn again with the same
// content does not count, so this suits changes that can be seen; an invalid picture gives false
// and the caller goes on waiting.
bool CWedTestScenario::ViewDrewAnew(const wxImage& before) const
{
    const wxImage now = m_pFrame->GetRasterView()->GetPicture();
    return now.IsOk() && before.IsOk() &&
           (now.GetSize() != before.GetSize() ||
            std::memcmp(now.GetData(), before.GetData(), size_t(now.GetWidth()) * now.GetHeight() * 3) != 0);
}

// Compares with the eye noted by AddHoldKeyUntil before the key went down. Exact comparison works
// because both values come from the same getter. The target is left out, so looking elsewhere from
// the same spot is not a move.
bool CWedTestScenario::CameraMoved() const
{
    Q_Vec3 eye, target;
    m_pFrame->GetRasterView()->GetCameraLookAt(eye, target);
    return eye.x != m_EyeBefore.x || eye.y != m_EyeBefore.y || eye.z != m_EyeBefore.z;
}

// x and y are device pixels within the view. A ray from the eye through that pixel is tested
// against the terrain. False also comes back when there is no view or no map, which is why
// FindOffMap rules these out before it takes false to mean "beyond the edge".
bool CWedTestScenario::ShowsMapAt(int32_t x, int32_t y) const
{
    CRasterView* view = m_pFrame->GetRasterView();
    Q_Terrain* terrain = m_pDoc->GetTerrain();
    if (!view || !terrain)
        return false;
    int32_t width = 0, height = 0;
    view->GetPixelSize(width, height);
    Q_Vec3 eye, direction, hit;
    view->GetCamera().GetEye(eye);
    Rasterizer_ScreenToWorldRay(x, y, RECT{0, 0, width, height}, &direction);
    return terrain->PickRay(eye, direction, &hit, nullptr);
}

// In the view's key table the high bit of a key's byte, 0x80, is set while the key is down. Left
// and right Shift are joined, so either one counts.
bool CWedTestScenario::ViewHoldsShift() const
{
    const uint8_t* keys = m_pFrame->GetRasterView()->GetInputWindow().KeyStates();
    return ((keys[DIK_LSHIFT] | keys[DIK_RSHIFT]) & 0x80) != 0;
}

// The old cursor has to be noted before the pointer moves, because ViewSawTheMove recognises the
// move by the difference.
void CWedTestScenario::MoveInView(const wxPoint& point)
{
    m_nCursorXBefore = m_pFrame->GetRasterView()->GetInput().GetCursorX();
    m_nCursorYBefore = m_pFrame->GetRasterView()->GetInput().GetCursorY();
    m_MoveTarget = point;
    m_pSimulator->MouseMove(point);
}

// fx and fy are fractions of the view's width and height, with (0.5, 0.5) as its middle; offset
// adds screen pixels to that. The step ends with the view ready for input, so a press may follow
// directly.
void CWedTestScenario::AddMoveInView(const std::string& what, double fx, double fy, const wxPoint& offset)
{
    AddUntil(
        what,
        [this, fx, fy, offset] {
            if (!NoModalDialog())
                return false;
            MoveInView(ViewPoint(fx, fy) + offset);
            return true;
        },
        [this] { return ViewIsReady() && ViewSawTheMove(); });
}

// Queues one step for each point, with k running from 1 to count. Waiting after each move makes
// the view's input read the points one after the other; sent in one go, they could be taken as a
// single jump. point is called when its step runs, so it sees where the view is at that time.
void CWedTestScenario::AddDragThrough(const std::string& what, int count, std::function<wxPoint(int)> point)
{
    for (int k = 1; k <= count; ++k)
        AddUntil(
            what,
            [this, k, point] {
                MoveInView(point(k));
                return true;
            },
            [this] { return ViewSawTheMove(); });
}

// Waits for the view's own key table rather than for the simulator, so that a click that follows
// is read with Shift in the wanted state. A call with down set needs a later one without it, or
// Shift stays held for the rest of the session.
void CWedTestScenario::AddShift(bool down, const std::string& what)
{
    AddUntil(
        what,
        [this, down] {
            if (down)
                m_pSimulator->KeyDown(WXK_SHIFT);
            else
                m_pSimulator->KeyUp(WXK_SHIFT);
            return true;
        },
        [this, down] { return ViewHoldsShift() == down; });
}

// Leaves the left button down, so the caller has to queue a release.
void CWedTestScenario::AddPressOnViewPoint(double fx, double fy)
{
    // The view sees the pointer arrive beside the point first, so the move
    // onto it is one the input tick reads before the press.
    AddMoveInView("point beside it", fx, fy, wxPoint(2, 0));
    AddMoveInView("onto it", fx, fy);
    AddPressLeft("press on it");
}

// The history is noted right before the press, so that the release can tell whether the stroke
// added a step. The end condition is a running stroke and not a new step, which lets the
// second-stroke scenario press beside the map, where no step is expected yet.
void CWedTestScenario::AddPressLeft(const std::string& what)
{
    AddUntil(
        what,
        [this] {
            if (!ViewIsReady())
                return false;
            NoteHistory();
            m_pSimulator->MouseDown(wxMOUSE_BTN_LEFT);
            return true;
        },
        [this] { return m_pFrame->GetRasterView()->GetInput().IsStrokeRunning(); });
}

// Waits until the stroke has ended and the view has let go of the mouse, since a captured mouse
// would bring the next click to the view wherever it is aimed. endsAStep additionally asks for a
// change of the history since the press; set for a stroke that changes nothing, it would end in
// the timeout.
void CWedTestScenario::AddReleaseLeft(const std::string& what, bool endsAStep)
{
    AddUntil(
        what,
        [this] {
            m_pSimulator->MouseUp(wxMOUSE_BTN_LEFT);
            return true;
        },
        [this, endsAStep] {
            CRasterView* view = m_pFrame->GetRasterView();
            return !view->GetInput().IsStrokeRunning() && !view->HasCapture() &&
                   (!endsAStep || HistoryGotAStep());
        });
}

void CWedTestScenario::AddReleaseEndingAStep()
{
    AddReleaseLeft("release the left button", true);
}

// Keeps the current step along with the count. If a new step takes the place of an undone one, the
// count can stay the same, but the current step differs, and HistoryGotAStep accepts either sign.
void CWedTestScenario::NoteHistory()
{
    m_nHistoryBefore = m_pDoc->m_History.count;
    m_pStepBefore = m_pDoc->m_pCurrentStep;
}

bool CWedTestScenario::HistoryGotAStep() const
{
    return m_pDoc->CanUndo() &&
           (m_pDoc->m_History.count != m_nHistoryBefore || m_pDoc->m_pCurrentStep != m_pStepBefore);
}

void CWedTestScenario::Key(int keyCode, int modifiers)
{
    m_pSimulator->Char(keyCode, modifiers);
}

// --- building blocks ---

void CWedTestScenario::AddStart()
{
    AddUntil(
        "the frame is up and the engine runs",
        [this] {
            // The view is tested for null before it is asked about the engine, as it may not exist
            // yet at the first ticks.
            if (!m_pFrame->IsShown() || !m_pFrame->GetRasterView() ||
                !m_pFrame->GetRasterView()->IsEngineStarted())
                return false;
            PointAt(m_pFrame);
            return true;
        },
        [this] { return FrameHasKeyboard(); });
}

void CWedTestScenario::AddStartAndNewMap()
{
    AddStart();
    AddNewLevelThroughDialog();
}

// Accepts the dialog as it comes up, so the map gets the size the dialog offers. The
// undo-large-map scenario queues the same steps itself, because it has to choose a size between
// opening the dialog and pressing OK.
void CWedTestScenario::AddNewLevelThroughDialog()
{
    AddKeyInFrame("File New by its key", 'N', wxMOD_CONTROL,
                  [this] { return HasKeyboard(dynamic_cast<CNewLevelDialog*>(ModalDialog())); });
    AddScreenshot("new-level-dialog");
    AddClickInDialog("OK in the New Level dialog: a map exists", wxID_OK,
                     [this] { return FrameHasKeyboard() && m_pDoc->HasMap(); });
}

// Logs a summary of the level under keys that begin with the prefix. Two calls, around a save or a
// cancelled dialog for instance, give lines that can be compared pair by pair. The document is
// read and not changed, and a missing map is logged as "none" for its size.
void CWedTestScenario::AddRecordLevel(const std::string& prefix)
{
    Add("record the level", [this, prefix] {
        Q_Terrain* terrain = m_pDoc->GetTerrain();
        Record(prefix + "width", terrain ? std::to_string(terrain->m_nWidth) : "none");
        Record(prefix + "height", terrain ? std::to_string(terrain->m_nHeight) : "none");
        Record(prefix + "title", m_pFrame->GetTitle().utf8_string());
        Record(prefix + "path", m_pTemplate->GetPath());
        Record(prefix + "modified", m_pDoc->IsModified() ? "1" : "0");
        CLevelProperties properties;
        properties.Load(m_pDoc);
        // A null name is logged as an empty one, since it cannot be added to the log as a
        // std::string.
        Record(prefix + "map_name",
               properties.m_strMapName.GetAnsi() ? properties.m_strMapName.GetAnsi() : "");
        // The ground's heights and colours (red, green, blue), folded into one
        // number (FNV-1a).
        uint64_t hash = 14695981039346656037ull;
        // Each byte is mixed in by XOR and then multiplied, so the order counts: the same heights
        // at other vertices give another number. Without vertices the starting value itself is
        // logged.
        auto fold = [&hash](const void* data, size_t size) {
            for (size_t i = 0; i < size; ++i)
                hash = (hash ^ static_cast<const unsigned char*>(data)[i]) * 1099511628211ull;
        };
        if (terrain && terrain->m_pVertices)
            for (uint32_t i = 0; i < terrain->m_nVertexColumns * terrain->m_nVertexRows; ++i) {
                // The height goes in by its bits, so even the smallest change alters the number.
                fold(&terrain->m_pVertices[i].height, sizeof(float));
                // The top byte is masked off, so a change in it alone does not alter the number:
                // 0xFF204060 goes in as 0x00204060.
                const uint32_t colour = terrain->m_pVertices[i].color & 0x00FFFFFFu;
                fold(&colour, sizeof colour);
            }
        Record(prefix + "terrain", std::to_string(hash));
        Record(prefix + "objects", PlacedObjects());
        Record(prefix + "tile_types", TileTypeCounts());
        Record(prefix + "points", PlacedPoints());
        Record(prefix + "trees", PlantedTrees());
        Record(prefix + "markers", PlacedMarkers());
        Record(prefix + "rice", PlantedRice());
        Record(prefix + "lights", PlacedLights());
        return true;
    });
    AddRecordLakes(prefix);
}

// --- the scenarios ---

void CWedTestScenario::AddSaveAs(const std::string& level)
{
    // Nothing here opens the dialog; the caller has just asked for it by key or menu. The folder
    // it offers is logged once, because the step succeeds in that same tick.
    Add("the Save As dialog is up", [this] {
        if (!CWedTestProbe::IsFileDialogShown() || !ToolkitDialogHasKeyboard())
            return false;
        if (wxFileDialog* dialog = CWedTestProbe::GetFileDialog())
            Record("save_as_folder", dialog->GetDirectory().utf8_string());
        return true;
    });
    // The path typed over the name the dialog offers, as a person types a
    // whole path into it; once the dialog reads it, Return accepts it.
    AddUntil(
        "type the level's path",
        [this, level] {
            if (!CWedTestProbe::GetFileDialog() || !ToolkitDialogHasKeyboard())
                return false;
            Key('A', wxMOD_CONTROL);
            m_pSimulator->Text(level.c_str());
            return true;
        },
        [level] {
            wxFileDialog* dialog = CWedTestProbe::GetFileDialog();
            return dialog && dialog->GetPath().utf8_string() == level;
        });
    AddUntil(
        "accept the path",
        [this] {
            Key(WXK_RETURN);
            return true;
        },
        [] { return !CWedTestProbe::IsFileDialogShown(); });
    Add("the level is saved", [this, level] {
        // The dialog being gone does not prove a save. The document must also count as unmodified
        // and the template must have taken over exactly this path; if an error box came up
        // instead, the frame would not have the keyboard and the step would time out.
        return FrameHasKeyboard() && !m_pDoc->IsModified() && m_pTemplate->GetPath() == level;
    });
}

// Waits for the file dialog after Ctrl+S, so it suits a level for which Save still asks for a
// name. The level goes to the path from the environment and is recorded under "saved_".
void CWedTestScenario::AddSaveByKey()
{
    // The cursor away from the 3D view, which takes the keyboard when the
    // cursor is over it.
    AddKeyInFrame(
        "Save by its key", 'S', wxMOD_CONTROL, [] { return CWedTestProbe::IsFileDialogShown(); }, true);
    AddSaveAs(m_strLevel);
    AddRecordLevel("saved_");
}

// Sends the key once the frame is active and nothing modal is up. The pointer is placed first
// because the 3D view takes the keyboard when the pointer rests on it.
void CWedTestScenario::AddKeyInFrame(const std::string& what, int keyCode, int modifiers,
                                     std::function<bool()> done, bool awayFromView)
{
    AddUntil(
        what,
        [this, keyCode, modifiers, awayFromView] {
            if (!FrameHasKeyboard())
                return false;
            // If there is no form, the pointer goes to the middle of the frame. The cast gives
            // both branches of the conditional the same type.
            PointAt(awayFromView && m_pFrame->GetForm() ? m_pFrame->GetForm()
                                                        : static_cast<wxWindow*>(m_pFrame));
            Key(keyCode, modifiers);
            return true;
        },
        std::move(done));
}

// Unlike AddKeyInFrame, this needs the focus in the 3D view and does not move the pointer there,
// so AddPointAtView or another step that brings the pointer onto the view has to come before it.
void CWedTestScenario::AddKeyInView(const std::string& what, int keyCode, int modifiers,
                                    std::function<bool()> done)
{
    AddUntil(
        what,
        [this, keyCode, modifiers] {
            if (!ViewIsReady())
                return false;
            Key(keyCode, modifiers);
            return true;
        },
        std::move(done));
}

// Without a done test the step ends when the frame is active again, which fits buttons that close
// the dialog. A button that is missing or still disabled makes the act wait and not fail.
void CWedTestScenario::AddClickInDialog(const std::string& what, int buttonId, std::function<bool()> done)
{
    if (!done)
        done = [this] { return FrameHasKeyboard(); };
    AddUntil(
        what,
        [this, buttonId] {
            wxWindow* dialog = ModalDialog();
            // HasKeyboard is false for null, so the dialog is used just when there is one.
            wxWindow* button = HasKeyboard(dialog) ? dialog->FindWindow(buttonId) : nullptr;
            if (!button || !button->IsEnabled())
                return false;
            PointAt(button);
            m_pSimulator->MouseClick();
            return true;
        },
        std::move(done));
}

// entry counts from 0, and a negative one counts from the end: in a list of five, -1 means entry
// 4. The number is worked out when the step runs, as the list does not exist yet when the steps
// are queued.
void CWedTestScenario::AddChooseInDialogList(const std::string& what, int choiceId, int entry)
{
    auto list = [this, choiceId] { return ModalControl<wxChoice>(choiceId); };
    auto target = [list, entry] { return entry < 0 ? int(list()->GetCount()) + entry : entry; };
    // A click on the list opens its entries over it; the pop-up takes the
    // keyboard from the dialog (neither it nor any of the program's windows
    // holds it while the pop-up is up).
    AddUntil(
        "click the list of " + what + " open",
        [this, list] {
            // The focus has to be inside this dialog before the click, because the done test takes
            // a missing focus as the sign that the pop-up is open. Were it missing beforehand, the
            // step would pass with the list still closed.
            wxWindow* focus = wxWindow::FindFocus();
            if (!list() || !list()->IsEnabled() || !HasKeyboard(ModalDialog()) || !focus ||
                wxGetTopLevelParent(focus) != ModalDialog())
                return false;
            ClickOn(list());
            return true;
        },
        [list] { return list() && !wxWindow::FindFocus(); });
    // In the open list: Home to its first entry, Down to the one wanted,
    // Return chooses it and closes the list.
    AddUntil(
        "choose " + what + " in the open list",
        [this, target] {
            // For entry 4 this sends Home, four times Down and Return. Starting at Home makes the
            // count independent of the entry chosen before.
            Key(WXK_HOME);
            for (int k = 0; k < target(); ++k)
                Key(WXK_DOWN);
            Key(WXK_RETURN);
            return true;
        },
        [this, list, target] {
            return list() && list()->GetSelection() == target() && HasKeyboard(ModalDialog());
        });
}

// look checks the dialog and may record from it; false means that it is not the expected one yet.
// As it is called again at each try, it should record only when it is about to return true.
void CWedTestScenario::AddPictureThenCancel(const std::string& label, const std::string& picture,
                                            std::function<bool(wxWindow&)> look)
{
    AddUntil(
        "picture of " + label + ", then Cancel",
        [this, picture, look] {
            wxWindow* dialog = ModalDialog();
            if (!HasKeyboard(dialog) || !look(*dialog))
                return false;
            Screenshot(picture);
            PointAt(dialog->FindWindow(wxID_CANCEL));
            m_pSimulator->MouseClick();
            return true;
        },
        [this] { return FrameHasKeyboard(); });
}

void CWedTestScenario::AddScreenshot(const std::string& label)
{
    Add("picture: " + label, [this, label] {
        Screenshot(label);
        return true;
    });
}

void CWedTestScenario::AddRecordAndCloseUnsaved(const std::string& prefix, const std::string& picture)
{
    AddRecordLevel(prefix);
    AddScreenshot(picture);
    AddCloseAnsweringNo();
}

// For a level with unsaved changes. If the frame closed without asking, AddAnswer would have no
// box to answer.
void CWedTestScenario::AddCloseAnsweringNo()
{
    AddClose();
    AddAnswer("No", 'N', wxMOD_ALT);
}

// The list of boxes is emptied first, as AddAnswer takes any entry in it for the question the
// close brings up. The menu step then counts as done as soon as the item's key is sent, since
// there may be no frame left to ask.
void CWedTestScenario::AddClose()
{
    Add("no box before the close", [this] {
        m_Boxes.clear();
        return true;
    });
    AddMenuCommand("close the frame by File Exit", ID_APP_EXIT, [] { return true; });
}

// Needs both the recorded text of a box and the keyboard in it, so that the key does not reach the
// frame. An Alt letter presses the button with that letter, Escape stands for Cancel. Clearing the
// list afterwards lets the next question be recognised as a new one.
void CWedTestScenario::AddAnswer(const std::string& answer, int keyCode, int modifiers)
{
    AddUntil(
        "answer " + answer + " to the save question",
        [this, keyCode, modifiers] {
            if (m_Boxes.empty() || !ToolkitDialogHasKeyboard())
                return false;
            Key(keyCode, modifiers);
            return true;
        },
        [this] {
            if (CWedTestProbe::IsBoxShown())
                return false;
            m_Boxes.clear();
            return true;
        });
}

void CWedTestScenario::BuildNewSave()
{
    AddStartAndNewMap();
    AddRecordLevel("new_");
    AddPointAtView();
    AddCameraMoveByKey("before-camera");
    Add("picture after the camera moved", [this] {
        // A 0 does not stop the scenario. Such lines of 1 or 0 are results for whoever reads the
        // log, while a wait that never ends goes through Fail.
        Record("camera_moved", ViewDiffers(m_Before, Screenshot("after-camera")) ? "1" : "0");
        return true;
    });
    AddMakePlayable();
    AddSaveByKey();
    AddScreenshot("saved");
    // No answer is queued here, because the level has just been saved and the close should ask
    // nothing.
    AddClose();
}

void CWedTestScenario::BuildReopen()
{
    AddStart();
    Add("the level on the command line opened", [this] { return FrameHasKeyboard() && m_pDoc->HasMap(); });
    AddRecordAndCloseUnsaved("opened_", "opened");
}

// The lines under "first_" and "after_cancel_" are meant to agree: choosing File New, answering No
// and then cancelling the dialog must leave the old map in place, raised ground included.
void CWedTestScenario::BuildNewCancel()
{
    AddStartAndNewMap();
    // Ground raised by a stroke, so that a new map in its place would show.
    AddRaiseStroke();
    Add("the stroke raised the ground", [this] {
        Record("first_risen", std::to_string(CountRisen(m_HeightsBefore, Heights())));
        return true;
    });
    AddRecordLevel("first_");
    // The stroke has changed the level, so this time the save question comes before the New Level
    // dialog, and the step waits for that box.
    AddKeyInFrame("File New again", 'N', wxMOD_CONTROL, [this] { return !m_Boxes.empty(); });
    AddAnswer("No", 'N', wxMOD_ALT);
    Add("the New Level dialog is up",
        [this] { return HasKeyboard(dynamic_cast<CNewLevelDialog*>(ModalDialog())); });
    AddClickInDialog("Cancel in the New Level dialog", wxID_CANCEL);
    AddRecordAndCloseUnsaved("after_cancel_", "after-cancel");
}

// The level is saved before its name is edited, so the question at the close stems from that edit.
// The first close is cancelled with Escape and the frame has to stay; the second is answered with
// No and ends the session.
void CWedTestScenario::BuildCloseQuestion()
{
    AddStartAndNewMap();
    AddMakePlayable();
    AddSaveAsByMenu(m_strLevel);
    AddRecordLevel("saved_");
    AddEditMapName();
    AddRecordLevel("edited_");
    AddClose();
    AddAnswer("Cancel", WXK_ESCAPE, 0);
    Add("the frame stays", [this] {
        if (!FrameHasKeyboard())
            return false;
        Record("after_cancel_shown", m_pFrame->IsShown() ? "1" : "0");
        Screenshot("after-cancel");
        return true;
    });
    AddCloseAnsweringNo();
}

void CWedTestScenario::AddEditMapName()
{
    AddMenuCommand("Level Settings", ID_LEVEL_SETTINGS,
                   [this] { return HasKeyboard(dynamic_cast<CLevelPropertiesDialog*>(ModalDialog())); });
    AddTypeInField("a new map name", int(CLevelProperties::IDC_MAP_NAME), "Edited Map");
    AddScreenshot("level-properties");
    AddClickInDialog("OK in Level Properties", wxID_OK);
}

// The command runs through CallAfter, once this tick has returned. Called directly, a command that
// opens a modal dialog would not come back before the dialog closed, so the tick would still count
// as running and no later step could press a button in it.
void CWedTestScenario::AddCommand(const std::string& what, int32_t command, std::function<bool()> done)
{
    AddUntil(
        what,
        [this, command] {
            if (!FrameHasKeyboard())
                return false;
            m_pFrame->CallAfter([frame = m_pFrame, command] { frame->RunCommand(command); });
            return true;
        },
        std::move(done));
}

namespace {

// The key of the label's underlined letter ("&File": 'F'), or 0.
int MnemonicOf(const wxString& label)
{
    // The first ampersand decides: "Save &as" gives 'A'. With none, or with one as the last
    // character, there is no letter.
    const size_t amp = label.find('&');
    return amp == wxString::npos || amp + 1 >= label.length() ? 0 : int(wxToupper(label[amp + 1]));
}

} // namespace

// Works out the keys a person would press to reach a command: the letter of its menu and the
// letter of the item, or WXK_UP for a last item without a usable letter. On false the two outputs
// may be unset or 0 and are not to be used.
bool CWedTestScenario::FindMenuKeys(int32_t command, int& menuKey, int& itemKey) const
{
    wxMenuBar* bar = m_pFrame->GetMenuBar();
    wxMenu* menu = nullptr;
    wxMenuItem* item = bar ? bar->FindItem(Wed_WindowIdOf(command), &menu) : nullptr;
    if (!item)
        return false;
    menuKey = 0;
    // The item search gives the menu itself, while the label is asked for by position, so the
    // position is found by comparing pointers. For an item in a submenu nothing matches, menuKey
    // stays 0 and the result is false.
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        if (bar->GetMenu(i) == menu)
            menuKey = MnemonicOf(bar->GetMenuLabel(i));
    // The item's own letter when no other item of the menu has it; the last
    // item is one Up from wherever the menu opened.
    itemKey = MnemonicOf(item->GetItemLabel());
    // A letter shared by two items of a menu may just move the highlight between them instead of
    // choosing one, so it is given up.
    for (wxMenuItem* other : menu->GetMenuItems())
        if (other != item && itemKey && MnemonicOf(other->GetItemLabel()) == itemKey)
            itemKey = 0;
    if (!itemKey && menu->GetMenuItems().GetLast()->GetData() == item)
        itemKey = WXK_UP;
    return menuKey && itemKey;
}

// Split in two, as the item's key must not be sent before the menu is open. m_pOpenMenu is cleared
// right before the Alt key, so that a menu noted earlier cannot be taken for this one. A command
// without menu keys makes the first step wait until it times out.
void CWedTestScenario::AddMenuCommand(const std::string& what, int32_t command, std::function<bool()> done)
{
    AddUntil(
        what + ": Alt and the menu's letter open it",
        [this, command] {
            int menuKey = 0, itemKey = 0;
            if (!FrameHasKeyboard() || !FindMenuKeys(command, menuKey, itemKey))
                return false;
            m_pOpenMenu = nullptr;
            Key(menuKey, wxMOD_ALT);
            return true;
        },
        [this] { return m_pOpenMenu != nullptr; });
    AddUntil(
        what + ": the item's key",
        [this, command] {
            int menuKey = 0, itemKey = 0;
            FindMenuKeys(command, menuKey, itemKey);
            Key(itemKey);
            // A letter chooses its item at once, whereas Up just moves the highlight onto the last
            // item and needs Return to choose it.
            if (itemKey == WXK_UP)
                Key(WXK_RETURN);
            return true;
        },
        std::move(done));
}

// Whether the command goes by the menu or directly is decided while the steps are being queued, so
// the menu bar has to exist by the time the scenario is constructed.
void CWedTestScenario::AddDialogLook(int32_t command, const std::string& label, int closeKey)
{
    auto opened = [this] { return HasKeyboard(ModalDialog()); };
    int menuKey = 0, itemKey = 0;
    if (FindMenuKeys(command, menuKey, itemKey))
        AddMenuCommand("open " + label, command, opened);
    else
        AddCommand("open " + label, command, opened);
    Add("picture of " + label, [this, label] {
        wxWindow* dialog = ModalDialog();
        if (!dialog)
            return false;
        Record("dialog", dialog->GetLabel().utf8_string());
        Screenshot(label);
        return true;
    });
    AddCloseDialogByKey(label, closeKey);
}

void CWedTestScenario::AddCloseDialogByKey(const std::string& label, int closeKey)
{
    AddUntil(
        "close " + label,
        [this, closeKey] {
            wxWindow* dialog = ModalDialog();
            if (!HasKeyboard(dialog))
                return false;
            PointAt(dialog);
            Key(closeKey);
            return true;
        },
        [this] { return FrameHasKeyboard(); });
}

void CWedTestScenario::BuildDialogs()
{
    AddStartAndNewMap();
    AddDialogLook(ID_APP_ABOUT, "about", WXK_ESCAPE);
    AddDialogLook(ID_LEVEL_SETTINGS, "level-properties", WXK_ESCAPE);
    AddDialogLook(ID_PLAYER_SETTINGS, "player-properties", WXK_ESCAPE);
    Add("the form before", [this] {
        // Kept for comparison alone. Choosing another tool may destroy this form, so the pointer
        // must not be used to reach it later.
        m_pFormBefore = m_pFrame->GetForm();
        return true;
    });
    AddKeyInFrame("a tool by its key", WXK_F7, 0, [this] {
        return m_pFrame->GetCurrentTool() == ID_TOOL_PAINT_TEXTURES && m_pFrame->GetForm() &&
               m_pFrame->GetForm()->IsShownOnScreen();
    });
    Add("picture after choosing a tool", [this] {
        Record("form_replaced", m_pFrame->GetForm() && m_pFrame->GetForm() != m_pFormBefore ? "1" : "0");
        Record("tool_checked", m_pFrame->IsToolChecked(ID_TOOL_PAINT_TEXTURES) ? "1" : "0");
        Record("mode", std::to_string(m_pDoc->m_nToolMode));
        Screenshot("paint-textures-chosen");
        return true;
    });
    AddCloseAnsweringNo();
}

// --- the tool forms ---

std::vector<float> CWedTestScenario::Heights() const
{
    // A copy of the heights in the order of the vertex array, empty without a map. Copies can be
    // compared with ==, which makes the Undo checks exact to the last bit.
    std::vector<float> heights;
    if (Q_Terrain* terrain = m_pDoc->GetTerrain(); terrain && terrain->m_pVertices)
        for (uint32_t i = 0; i < terrain->m_nVertexColumns * terrain->m_nVertexRows; ++i)
            heights.push_back(terrain->m_pVertices[i].height);
    return heights;
}

// Counts strictly greater values over the length both lists share. With before {0, 0, 5} and after
// {1, 0, 4} the result is 1; with the arguments swapped it counts the lowered vertices, here 1 as
// well.
size_t CWedTestScenario::CountRisen(const std::vector<float>& before, const std::vector<float>& after)
{
    size_t risen = 0;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
        risen += after[i] > before[i] ? 1 : 0;
    return risen;
}

// "Shift+F2" is split into wxMOD_SHIFT and WXK_F1 + 2 - 1, which is WXK_F2, as the function keys
// have consecutive codes. An unknown tool, a tool without key text or a key that does not begin
// with F gives false and leaves keyCode as it was.
bool CWedTestScenario::ToolKey(int command, int& keyCode, int& modifiers)
{
    // "F3", "Shift+F2": the key the tool's menu item and tip name.
    const WedTool* tool = Wed_FindTool(command);
    std::string text = tool && tool->keyText ? tool->keyText : "";
    modifiers = 0;
    if (text.rfind("Shift+", 0) == 0) {
        modifiers = wxMOD_SHIFT;
        text = text.substr(6);
    }
    if (text.size() < 2 || text[0] != 'F')
        return false;
    keyCode = WXK_F1 + std::atoi(text.c_str() + 1) - 1;
    return true;
}

// A tool for which ToolKey finds no function key keeps the act from succeeding and so ends in the
// timeout. The step waits for the tool's form as well as for the tool, because the steps that
// follow look for controls in that form.
void CWedTestScenario::AddChooseTool(int command, const std::string& label)
{
    AddUntil(
        "choose " + label + " by its key",
        [this, command] {
            int keyCode = 0, modifiers = 0;
            if (!FrameHasKeyboard() || !ToolKey(command, keyCode, modifiers))
                return false;
            Key(keyCode, modifiers);
            return true;
        },
        [this, command] {
            return m_pFrame->GetCurrentTool() == command && m_pFrame->GetForm() &&
                   m_pFrame->GetForm()->IsShownOnScreen() && FrameHasKeyboard();
        });
}

// Cells are numbered from 0 in rows of four: cell 5 is column 1 of row 1, and with cells of 32
// pixels its centre lies 48 pixels inside the palette's frame both ways. A click is done when
// palette and document agree on the brush, a double click when Brush Options has the keyboard.
void CWedTestScenario::AddClickPaletteCell(uint32_t cell, bool twice)
{
    // Looked up anew at each call, since choosing a tool can replace the form and a kept pointer
    // would then be stale.
    auto findPalette = [this]() -> CBrushPaletteCtrl* {
        auto* form = dynamic_cast<CBrushFormView*>(m_pFrame->GetForm());
        return form && form->GetPalette()->IsShownOnScreen() ? form->GetPalette() : nullptr;
    };
    auto done = [this, cell, twice, findPalette] {
        if (twice)
            return HasKeyboard(dynamic_cast<CBrushOptionsDlg*>(ModalDialog()));
        CBrushPaletteCtrl* palette = findPalette();
        // A cell without a brush gives null, and a single click on it never counts as done.
        const CTerrainBrush* brush = palette ? palette->GetPalette().BrushAt(cell) : nullptr;
        return brush && palette->GetPalette().m_nSelectedId == brush->m_nId &&
               m_pDoc->m_CurrentBrush.m_nId == brush->m_nId;
    };
    AddUntil(
        std::string(twice ? "double click" : "click") + " palette cell " + std::to_string(cell),
        [this, cell, twice, findPalette] {
            CBrushPaletteCtrl* palette = findPalette();
            if (!palette || !FrameHasKeyboard())
                return false;
            const int size = int(palette->GetPalette().GetCellSize());
            const wxPoint at =
                palette->ClientToScreen(wxPoint(CBrushPaletteCtrl::kFrame + int(cell % 4) * size + size / 2,
                                                CBrushPaletteCtrl::kFrame + int(cell / 4) * size + size / 2));
            ClickAt(at, twice);
            return true;
        },
        done);
}

void CWedTestScenario::BuildForms()
{
    AddStartAndNewMap();
    const std::pair<int, const char*> tools[] = {
        {ID_TOOL_SELECT_VERTICES, "select"}, {ID_TOOL_PUSH_PULL_HEIGHT, "move"},
        {ID_TOOL_PAINT_HEIGHT, "height"},    {ID_TOOL_SMOOTH_HEIGHT, "smooth"},
        {ID_TOOL_FLATTEN_HEIGHT, "flatten"}, {ID_TOOL_ROUGHEN_HEIGHT, "roughen"},
        {ID_TOOL_PAINT_COLOR, "paint"},      {ID_TOOL_DEFINE_PATHS, "pathdata"},
    };
    for (const auto& [command, label] : tools) {
        // The lambdas below run long after this loop has ended, so they capture the name by value.
        const std::string name = label;
        AddChooseTool(command, name);
        Add("picture of the " + name + " form", [this, name] {
            auto* form = dynamic_cast<CBrushFormView*>(m_pFrame->GetForm());
            Record(name + "_palette", form && form->GetPalette()->IsShown() ? "1" : "0");
            Record(name + "_brushes",
                   form ? std::to_string(form->GetPalette()->GetPalette().GetBrushCount()) : "0");
            Screenshot("form-" + name);
            return true;
        });
        // The extra steps for this tool and for "flatten" are queued inside the loop, because they
        // need that tool's form, which the next pass replaces.
        if (name == "height") {
            AddClickPaletteCell(3, false);
            Add("the chosen brush", [this] {
                Record("height_brush_width", std::to_string(m_pDoc->m_CurrentBrush.m_nWidth));
                Screenshot("form-height-chosen");
                return true;
            });
            AddClickPaletteCell(5, true);
            AddPictureThenCancel("Brush Options", "brush-options", [this](wxWindow& window) {
                auto* dialog = dynamic_cast<CBrushOptionsDlg*>(&window);
                if (!dialog)
                    return false;
                Record("options_title", dialog->GetTitle().utf8_string());
                return true;
            });
        }
        if (name == "flatten") {
            AddClickFormControl(CFlattenViewValues::IDC_CONSTRAIN, "Constrain to specific height",
                                [this] { return m_pDoc->m_bFlattenFixed != 0; });
            Add("the fixed height", [this] {
                wxWindow* trackbar = m_pFrame->GetForm()->FindWindow(ToolForms::IDC_TRACKBAR);
                Record("flatten_fixed", std::to_string(m_pDoc->m_bFlattenFixed));
                Record("flatten_trackbar_enabled", trackbar && trackbar->IsEnabled() ? "1" : "0");
                Screenshot("form-flatten-fixed");
                return true;
            });
        }
    }
    AddCloseAnsweringNo();
}

// Cell 4 is the first cell of the palette's second row. The width that the document then holds is
// logged, so the log shows which brush really made a stroke.
void CWedTestScenario::AddBrushTool(int command, const std::string& label)
{
    AddChooseTool(command, label);
    AddClickPaletteCell(4, false); // 12 x 12 cells
    Add("the brush", [this] {
        Record("brush_width", std::to_string(m_pDoc->m_CurrentBrush.m_nWidth));
        return true;
    });
}

// Leaves the heights from before the stroke in m_HeightsBefore for the scenario's own comparisons.
// They are copied after the brush is chosen and before the press, so the stroke is the one thing
// between the two states.
void CWedTestScenario::AddRaiseStroke()
{
    AddBrushTool(ID_TOOL_PAINT_HEIGHT, "paint height");
    Add("the heights before", [this] {
        m_HeightsBefore = Heights();
        return true;
    });
    AddPointAtView();
    AddStroke();
}

void CWedTestScenario::AddPointAtView()
{
    // The view takes the keyboard while the mouse rests on it.
    AddUntil(
        "point at the 3D view",
        [this] {
            if (!NoModalDialog())
                return false;
            // The middle, or where no other window (the History window)
            // covers the view.
            const wxRect view = m_pFrame->GetRasterView()->GetScreenRect();
            // For a view of 800 by 600 at (0, 0) these are (400, 300), (100, 75) and (699, 524).
            // The first one that no other window covers is used; if all are covered, the step
            // tries again at the next tick.
            const wxPoint points[] = {
                wxPoint(view.x + view.width / 2, view.y + view.height / 2),
                wxPoint(view.x + view.width / 8, view.y + view.height / 8),
                wxPoint(view.GetRight() - view.width / 8, view.GetBottom() - view.height / 8)};
            for (const wxPoint& point : points) {
                bool covered = false;
                for (wxWindow* window : wxTopLevelWindows)
                    covered |= window != m_pFrame && window->IsShown() && window->GetScreenRect().Contains(point);
                if (!covered) {
                    m_pSimulator->MouseMove(point);
                    return true;
                }
            }
            return false;
        },
        [this] { return ViewIsReady(); });
}

// Needs the pointer on the view beforehand. The picture stays in m_Before, so the caller can
// compare it with one taken after the move.
void CWedTestScenario::AddCameraMoveByKey(const std::string& picture)
{
    Add("picture before the camera moves", [this, picture] {
        if (!ViewIsReady())
            return false;
        m_Before = Screenshot(picture);
        return true;
    });
    AddHoldKeyUntil("the Up key until the camera moved", WXK_UP, 0, DIK_UP, [this] { return CameraMoved(); });
}

// The key goes down in the first step and up in the second, so it is held across as many ticks as
// reached takes to come true. keyCode is what the simulator sends and dik the place in the view's
// key table; both have to name the same key.
void CWedTestScenario::AddHoldKeyUntil(const std::string& what, int keyCode, int modifiers, uint8_t dik,
                                       std::function<bool()> reached)
{
    AddUntil(
        "hold " + what,
        [this, keyCode, modifiers] {
            if (!ViewIsReady())
                return false;
            // Picture and eye are noted before the key goes down: CameraMoved compares with the
            // eye, and the release step with the picture.
            m_ViewBefore = m_pFrame->GetRasterView()->GetPicture();
            Q_Vec3 target;
            m_pFrame->GetRasterView()->GetCameraLookAt(m_EyeBefore, target);
            m_pSimulator->KeyDown(keyCode, modifiers);
            return true;
        },
        std::move(reached));
    AddUntil(
        "let go of " + what,
        [this, keyCode, modifiers] {
            m_pSimulator->KeyUp(keyCode, modifiers);
            return true;
        },
        [this, dik, modifiers] {
            // The view has seen the keys go up and drawn the camera where it went.
            const uint8_t* keys = m_pFrame->GetRasterView()->GetInputWindow().KeyStates();
            const bool control = ((keys[DIK_LCONTROL] | keys[DIK_RCONTROL]) & 0x80) != 0;
            // A key the view still saw as down would go on moving the camera during the next step.
            // Ctrl is waited for just when it was part of the press.
            return (keys[dik] & 0x80) == 0 && !((modifiers & wxMOD_CONTROL) && control) &&
                   ViewDrewAnew(m_ViewBefore);
        });
}

// The press happens wherever the pointer is, so the caller points at the view first. The offsets
// are screen pixels, each counted from the point (fx, fy) and not from the offset before it. The
// stroke has to end in a new history step.
void CWedTestScenario::AddStroke(const std::vector<wxPoint>& offsets, double fx, double fy)
{
    AddPressLeft("press the left button");
    AddDragThrough("drag", int(offsets.size()),
                   [this, offsets, fx, fy](int k) { return ViewPoint(fx, fy) + offsets[size_t(k - 1)]; });
    AddReleaseEndingAStep();
}

// Something to redo is the sign that the Undo has run. With an undone step left over from before,
// the test would hold at once, so this is for a history whose last step is the current one.
void CWedTestScenario::AddUndoByKey()
{
    AddKeyInView("Undo by its key", 'Z', wxMOD_CONTROL, [this] { return m_pDoc->CanRedo(); });
}

void CWedTestScenario::AddStroke()
{
    // A short stroke across the view's middle (the ground rises at every
    // input tick while the button is down).
    AddStroke({{-40, 0}, {0, 0}, {40, 0}});
}

void CWedTestScenario::BuildRaiseStroke()
{
    AddStartAndNewMap();
    AddRaiseStroke();
    Add("the heights rose under the stroke", [this] {
        const std::vector<float> after = Heights();
        Record("risen", std::to_string(CountRisen(m_HeightsBefore, after)));
        Record("lowered", std::to_string(CountRisen(after, m_HeightsBefore)));
        // Starts at 0, so a stroke that raised nothing is logged as a rise of 0 and not as a
        // negative number.
        float highest = 0.0f;
        for (size_t i = 0; i < after.size() && i < m_HeightsBefore.size(); ++i)
            highest = std::max(highest, after[i] - m_HeightsBefore[i]);
        Record("highest_rise", std::to_string(highest));
        Record("can_undo", m_pDoc->CanUndo() ? "1" : "0");
        Screenshot("stroke");
        SaveViewPicture();
        return true;
    });
    AddUndoByKey();
    Add("the heights are back", [this] {
        const std::vector<float> after = Heights();
        Record("undone_same", after == m_HeightsBefore ? "1" : "0");
        Record("undone_risen", std::to_string(CountRisen(m_HeightsBefore, after)));
        Screenshot("undone");
        return true;
    });
    AddCloseAnsweringNo();
}

// Checks that Undo brings the picture back byte for byte, and so keeps everything else that could
// change it still: the world's animation is off, the view has come to rest before each picture,
// and the pointer returns to where it was. Without any one of these, bytes could differ although
// the Undo was right.
void CWedTestScenario::BuildUndoLargeMap()
{
    AddStart();
    // A new level of the largest size, chosen in the New Level dialog's size
    // list.
    AddKeyInFrame("File New by its key", 'N', wxMOD_CONTROL,
                  [this] { return HasKeyboard(dynamic_cast<CNewLevelDialog*>(ModalDialog())); });
    AddChooseInDialogList("the largest size", int(CNewLevelDlg::IDC_MAP_SIZE), -1);
    AddScreenshot("new-level-dialog");
    AddClickInDialog("OK in the New Level dialog: a map exists", wxID_OK,
                     [this] { return FrameHasKeyboard() && m_pDoc->HasMap(); });
    Add("the map's size", [this] {
        Record("tiles", std::to_string(m_pDoc->GetTerrain()->m_nWidth));
        return true;
    });
    AddBrushTool(ID_TOOL_PAINT_HEIGHT, "paint height");
    AddPointAtView();
    AddKeyInView("Animate World off by its key", 'A', 0, [this] { return m_pDoc->m_bAnimate == 0; });
    AddViewRests("rests_before");
    Add("the picture before the stroke", [this] {
        m_HeightsBefore = Heights();
        m_Before = m_pFrame->GetRasterView()->GetPicture();
        // m_Before stays as it is for the final comparison, while m_ViewBefore is renewed before
        // each change to tell when that change has been drawn.
        m_ViewBefore = m_Before;
        m_pFrame->GetRasterView()->GetCameraLookAt(m_EyeBefore, m_TargetBefore);
        Screenshot("before");
        return m_Before.IsOk();
    });
    AddStroke();
    Add("the stroke is drawn", [this] {
        if (!ViewDrewAnew(m_ViewBefore))
            return false;
        Record("risen", std::to_string(CountRisen(m_HeightsBefore, Heights())));
        return true;
    });
    AddViewRests("rests_after_stroke");
    Add("the picture before the Undo", [this] {
        m_ViewBefore = m_pFrame->GetRasterView()->GetPicture();
        Screenshot("stroke");
        return m_ViewBefore.IsOk();
    });
    AddUndoByKey();
    // The pointer back where it rested before the stroke: the brush's
    // footprint is drawn where it was then.
    AddPointAtView();
    AddViewRests("rests_after_undo");
    Add("the picture after the Undo", [this] {
        const wxImage now = m_pFrame->GetRasterView()->GetPicture();
        // The heights are back before the view shows it, so the comparison waits until the picture
        // differs from the one with the stroke.
        if (!ViewDrewAnew(m_ViewBefore))
            return false;
        Record("undone_same", Heights() == m_HeightsBefore ? "1" : "0");
        // A stroke and its Undo leave the camera where it was: only a pan
        // makes it follow the ground.
        Q_Vec3 eye, target;
        m_pFrame->GetRasterView()->GetCameraLookAt(eye, target);
        const bool sameEye = eye.x == m_EyeBefore.x && eye.y == m_EyeBefore.y && eye.z == m_EyeBefore.z;
        const bool sameTarget =
            target.x == m_TargetBefore.x && target.y == m_TargetBefore.y && target.z == m_TargetBefore.z;
        Record("camera_same", sameEye && sameTarget ? "1" : "0");
        // Counts colour bytes, so one pixel can add up to 3. If the sizes differ, the largest
        // 64-bit number is logged, which cannot be mistaken for a match.
        uint64_t differing = 0;
        if (now.GetSize() == m_Before.GetSize())
            for (size_t k = 0; k < size_t(now.GetWidth()) * size_t(now.GetHeight()) * 3; ++k)
                differing += now.GetData()[k] != m_Before.GetData()[k] ? 1 : 0;
        else
            differing = ~uint64_t(0);
        Record("picture_bytes_differing", std::to_string(differing));
        Screenshot("undone");
        return true;
    });
    AddCloseAnsweringNo();
}

// Waits until the frame reports its view at rest and logs 1. An animated view does not come to
// rest, so the animation has to be off before this step, or it times out.
void CWedTestScenario::AddViewRests(const std::string& key)
{
    Add("the view rests: " + key, [this, key] {
        if (!m_pFrame->IsViewResting())
            return false;
        Record(key, "1");
        return true;
    });
}

// Tests the resting view both ways: at rest it must still draw an edit and an Undo, and it must
// run again when the animation is switched on and after a dialog has closed.
void CWedTestScenario::BuildStillView()
{
    AddStartAndNewMap();
    AddChooseTool(ID_TOOL_PAINT_HEIGHT, "paint height");
    AddClickPaletteCell(4, false);
    AddPointAtView();
    AddKeyInView("Animate World off by its key", 'A', 0, [this] { return m_pDoc->m_bAnimate == 0; });
    AddViewRests("rests_unchanged");
    Add("the picture before the edit", [this] {
        m_ViewBefore = m_pFrame->GetRasterView()->GetPicture();
        return m_ViewBefore.IsOk();
    });
    AddStroke();
    Add("the edit is drawn", [this] {
        if (!ViewDrewAnew(m_ViewBefore))
            return false;
        Record("edit_drawn", "1");
        return true;
    });
    AddViewRests("rests_after_edit");
    Add("the picture before the Undo", [this] {
        m_ViewBefore = m_pFrame->GetRasterView()->GetPicture();
        return m_ViewBefore.IsOk();
    });
    AddUntil(
        "Undo by its key",
        [this] {
            if (!ViewIsReady())
                return false;
            Key('Z', wxMOD_CONTROL);
            return true;
        },
        [this] { return m_pDoc->CanRedo(); });
    Add("the Undo is drawn", [this] {
        if (!ViewDrewAnew(m_ViewBefore))
            return false;
        Record("undo_drawn", "1");
        Screenshot("undone");
        return true;
    });
    AddViewRests("rests_after_undo");
    AddKeyInView("Animate World on by its key", 'A', 0, [this] { return m_pDoc->m_bAnimate != 0; });
    Add("the view runs animated", [this] {
        if (m_pFrame->IsViewResting())
            return false;
        Record("runs_animated", "1");
        return true;
    });
    AddMenuCommand("open Level Properties", ID_LEVEL_SETTINGS, [this] { return HasKeyboard(ModalDialog()); });
    Add("the view rests under the dialog", [this] {
        // Logged as found and not waited for, so a view that keeps running under the dialog shows
        // up as 0.
        Record("rests_under_dialog", m_pFrame->IsViewResting() ? "1" : "0");
        Screenshot("dialog");
        return true;
    });
    AddCloseDialogByKey("Level Properties", WXK_ESCAPE);
    AddPointAtView();
    Add("the view runs again", [this] {
        if (m_pFrame->IsViewResting())
            return false;
        Record("runs_after_dialog", "1");
        return true;
    });
    AddClose();
    AddAnswer("No", 'N', wxMOD_ALT);
}

// Goes up from the middle row in steps of 4 device pixels, and in each row from the middle
// outwards in steps of 8, left before right. In a view of 800 by 600 it tries (400, 300) first,
// then (392, 300) and (408, 300). The hit is divided by the scale and kept in m_OffMap as a screen
// point for the simulator; on false m_OffMap keeps its old value.
bool CWedTestScenario::FindOffMap()
{
    // Where a person sees the world beyond the map: up the middle of the view
    // from its centre first.
    CRasterView* view = m_pFrame->GetRasterView();
    if (!view || !m_pDoc->GetTerrain())
        return false;
    int32_t width = 0, height = 0;
    view->GetPixelSize(width, height);
    const double scale = view->GetContentScaleFactor();
    for (int32_t y = height / 2; y >= 0; y -= 4)
        for (int32_t dx = 0; dx < width / 2; dx += 8)
            for (int32_t x : {width / 2 - dx, width / 2 + dx})
                if (!ShowsMapAt(x, y)) {
                    m_OffMap = view->ClientToScreen(wxPoint(int(x / scale), int(y / scale)));
                    return true;
                }
    return false;
}

// A stroke that begins beside the map and is dragged onto it must become a step of its own, so
// that one Undo takes back that stroke and leaves the first one.
void CWedTestScenario::BuildSecondStroke()
{
    AddStartAndNewMap();
    AddRaiseStroke();
    Add("the first stroke is one step", [this] {
        m_HeightsBefore = Heights();
        // The history's root is counted too, so one stroke makes a count of 2, logged as 1.
        Record("first_steps", std::to_string(m_pDoc->m_History.count - 1));
        return true;
    });
    // Far enough out to see past the map's edges: Ctrl+Down held until the
    // view shows the world beyond the map.
    AddHoldKeyUntil("Ctrl+Down until the view shows past the map's edge", WXK_DOWN, wxMOD_CONTROL, DIK_DOWN,
                    [this] { return FindOffMap(); });
    Add("past the map's edge", [this] {
        Record("off_map_found", "1");
        Screenshot("zoomed-out");
        return true;
    });
    AddUntil(
        "point off the map",
        [this] {
            // Searched for again, because the camera may have gone on a little between finding the
            // point and letting go of the keys.
            if (!FindOffMap())
                return false;
            MoveInView(m_OffMap);
            return true;
        },
        [this] { return ViewSawTheMove(); });
    AddPressLeft("press the left button off the map");
    Add("the press made no step", [this] {
        // Read while the button is still down: the press has started a stroke, but should not have
        // added anything to the history.
        Record("press_steps", std::to_string(m_pDoc->m_History.count - 1));
        return true;
    });
    // Onto the map, below the first stroke, and along it: each move waits
    // until the view's input tick has read the cursor there.
    for (int k = 0; k < 5; ++k)
        AddUntil(
            "drag onto the map",
            [this, k] {
                // The line runs 60 pixels below the middle of the view. For k 0 the pointer goes
                // halfway from the point off the map to the line's start at -40; k 1 to 4 then
                // take it to -20, 0, 20 and 40.
                const wxPoint to = ViewPoint(0.5, 0.5) + wxPoint(-40 + 20 * k, 60);
                m_DragTo = k == 0 ? wxPoint((m_OffMap.x + to.x) / 2, (m_OffMap.y + to.y) / 2) : to;
                MoveInView(m_DragTo);
                return true;
            },
            [this] { return ViewSawCursorAt(m_DragTo); });
    AddReleaseEndingAStep();
    Add("the second stroke raised the ground", [this] {
        Record("second_risen", std::to_string(CountRisen(m_HeightsBefore, Heights())));
        Record("steps", std::to_string(m_pDoc->m_History.count - 1));
        Screenshot("second");
        return true;
    });
    AddUndoByKey();
    Add("only the second stroke went back", [this] {
        Record("undone_to_first", Heights() == m_HeightsBefore ? "1" : "0");
        // Still true after the Undo if just the second stroke went back, as the first one is then
        // left to undo.
        Record("can_undo", m_pDoc->CanUndo() ? "1" : "0");
        Screenshot("undone");
        return true;
    });
    AddCloseAnsweringNo();
}

// The level is saved first and its name edited after that, so when the process is ended, the level
// in memory differs from the one on disk.
void CWedTestScenario::BuildSignalEdit()
{
    AddStartAndNewMap();
    AddRaiseStroke();
    Add("the stroke raised the ground", [this] { return CountRisen(m_HeightsBefore, Heights()) > 0; });
    AddMakePlayable();
    AddSaveByKey();
    AddEditMapName();
    AddRecordLevel("edited_");
    AddScreenshot("edited");
    AddWaitToBeEnded();
}

void CWedTestScenario::BuildSignalDialog()
{
    AddStartAndNewMap();
    AddRecordLevel("new_");
    AddMenuCommand("Level Settings", ID_LEVEL_SETTINGS,
                   [this] { return HasKeyboard(dynamic_cast<CLevelPropertiesDialog*>(ModalDialog())); });
    AddScreenshot("level-properties");
    AddWaitToBeEnded();
}

// The last step of its scenario: after it the queue is empty and the program keeps running until
// something outside ends it. pid is written before ready, so whoever sees ready can already read
// the number.
void CWedTestScenario::AddWaitToBeEnded()
{
    Add("wait to be ended", [this] {
        Record("pid", std::to_string(getpid()));
        Record("ready", "1");
        return true;
    });
}

void CWedTestScenario::BuildRecovery()
{
    // The start's offer of the copy, a box like the save question, comes
    // before the frame has the keyboard.
    AddAnswer("Yes", 'Y', wxMOD_ALT);
    Add("the copy opened", [this] { return FrameHasKeyboard() && m_pDoc->HasMap(); });
    AddRecordAndCloseUnsaved("recovered_", "recovered");
}

namespace {

// A window that shows one file as a file manager does: a press on its name
// starts dragging the file, as a file manager's drag does.
class CFileWindow : public wxFrame {
  public:
    // The child windows belong to their parents and go with the frame. The frame destroys itself
    // when it is closed, so a pointer to it is stale from then on.
    explicit CFileWindow(const std::string& path)
        : wxFrame(nullptr, wxID_ANY, "Files", wxPoint(0, 0), wxSize(220, 90)), m_strPath(path)
    {
        auto* panel = new wxPanel(this);
        // The file's name in a window of its own, which gets the mouse.
        m_pName = new wxWindow(panel, wxID_ANY, wxPoint(8, 8), wxSize(180, 40));
        m_pName->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(m_pName);
            dc.DrawText(wxFileName(wxString::FromUTF8(m_strPath)).GetFullName(), 8, 8);
        });
        m_pName->Bind(wxEVT_LEFT_DOWN, &CFileWindow::OnPress, this);
    }
    wxWindow* GetFileName() const { return m_pName; }
    // The drag under way, or null.
    wxDropSource* GetDrag() const { return m_pDrag; }
    bool HasDragged() const { return m_bDragged; }
    wxDragResult GetResult() const { return m_Result; }

  private:
    // DoDragDrop handles events itself and returns when the drag is over. Ticks that arrive in the
    // meantime see the drag through m_pDrag, which points to a local object and is therefore
    // cleared before this returns. The result is stored before m_bDragged is set, so a reader who
    // sees the flag gets the final result.
    void OnPress(wxMouseEvent&)
    {
        wxFileDataObject data;
        data.AddFile(wxString::FromUTF8(m_strPath));
        wxDropSource drag(data, this);
        m_pDrag = &drag;
        // Copying is the one effect offered, so an accepted drop gives wxDragCopy, which is what
        // AddDropLevel tests for.
        m_Result = drag.DoDragDrop(wxDrag_CopyOnly);
        m_pDrag = nullptr;
        m_bDragged = true;
    }

    std::string m_strPath;
    wxWindow* m_pName;
    wxDropSource* m_pDrag = nullptr;
    bool m_bDragged = false;
    wxDragResult m_Result = wxDragNone;
};

} // namespace

void CWedTestScenario::AddDropLevel(const std::string& what)
{
    // The level ZOLMARK_TEST_LEVEL dragged with the mouse from a window that
    // shows it, as from a file manager, and dropped on the 3D view.
    auto files = std::make_shared<CFileWindow*>(nullptr);
    // The window is created when this step runs, long after the lambdas were made. They share one
    // slot for the pointer, so the later steps find what this one puts in it.
    AddUntil(
        what + ": a window showing the level",
        [this, files] {
            if (!FrameHasKeyboard())
                return false;
            *files = new CFileWindow(m_strLevel);
            (*files)->Show();
            return true;
        },
        [files] { return HasKeyboard(*files); });
    AddUntil(
        what + ": press on its name",
        [this, files] {
            const wxRect name = (*files)->GetFileName()->GetScreenRect();
            m_pSimulator->MouseMove(wxPoint(name.x + name.width / 2, name.y + name.height / 2));
            wxYield();
            m_pSimulator->MouseDown(wxMOUSE_BTN_LEFT);
            return true;
        },
        [files] { return (*files)->GetDrag() != nullptr; });
    // The drag goes over the frame until the frame's drop target has seen it
    // arrive.
    for (int k = 1; k <= 4; ++k)
        AddUntil(
            what + ": drag onto the 3D view",
            [this, k] {
                // k 1 to 4 lead to an eighth, a quarter, three eighths and half of the view in
                // both directions, so the drag approaches in several moves as a hand would.
                m_pSimulator->MouseMove(ViewPoint(0.5 * k / 4, 0.5 * k / 4));
                return true;
            },
            [this, k] {
                // The first three moves pass at once. After the fourth, the frame's drop target
                // must have had its first motion; a release before that would come before the
                // target knew of the drag.
                wxDropTarget* target = m_pFrame->GetDropTarget();
                return k < 4 || (target && !target->m_firstMotion);
            });
    AddUntil(
        what + ": release it there",
        [this] {
            m_pSimulator->MouseUp(wxMOUSE_BTN_LEFT);
            return true;
        },
        [this, files] {
            // Until DoDragDrop has returned, the result is still the wxDragNone it began with, so
            // the flag is tested first.
            if (!(*files)->HasDragged())
                return false;
            Record("drop_accepted", (*files)->GetResult() == wxDragCopy ? "1" : "0");
            return true;
        });
}

void CWedTestScenario::AddCloseFileWindow()
{
    // Found through the window list each time, because the window is destroyed when it closes.
    // Null then means that it is gone, which the last step waits for.
    auto files = [] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* found = dynamic_cast<CFileWindow*>(window))
                return found;
        return static_cast<CFileWindow*>(nullptr);
    };
    // A click beside the file's name brings the window forward; the window
    // manager's Alt+F4 closes it and gives the keyboard back to the frame.
    const auto clickFiles = [this, files] {
        const wxRect rect = files()->GetClientRect();
        ClickAt(files()->ClientToScreen(wxPoint(rect.GetRight() - 8, rect.GetBottom() - 8)));
    };
    AddUntil(
        "click the window showing the level",
        [this, files, clickFiles] {
            if (!files() || !NoModalDialog())
                return false;
            clickFiles();
            return true;
        },
        [files] { return HasKeyboard(files()); });
    // A press the window manager missed (the window had only just come
    // forward, or the frame took the keyboard back as the level opened) is
    // made again, after a click on the window if it lost the keyboard, as a
    // person would.
    auto pressed = std::make_shared<long>(0);
    AddUntil(
        "close the window showing the level by Alt+F4",
        [this, pressed] {
            Key(WXK_F4, wxMOD_ALT);
            *pressed = Now();
            return true;
        },
        [this, files, pressed, clickFiles] {
            if (!files())
                return FrameHasKeyboard();
            // This done test sends input itself. The time stamp is renewed at each try, so the
            // tries lie more than 2 seconds apart and the window has time to react to one before
            // the next.
            if (Now() - *pressed > 2000 && NoModalDialog()) {
                if (HasKeyboard(files()))
                    Key(WXK_F4, wxMOD_ALT);
                else
                    clickFiles();
                *pressed = Now();
            }
            return false;
        });
}

void CWedTestScenario::BuildDrop()
{
    AddStart();
    AddDropLevel("drop the level on the frame");
    AddCloseFileWindow();
    Add("the dropped level opened", [this] { return FrameHasKeyboard() && m_pDoc->HasMap(); });
    AddRecordAndCloseUnsaved("dropped_", "dropped");
}

// --- the history window and the batch map checker ---

CHistoryDlg* CWedTestScenario::HistoryWindow() const
{
    // Null when the window is hidden as well as when there is none, so a null result can serve as
    // the proof that the H key has hidden it.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* history = dynamic_cast<CHistoryDlg*>(window); history && history->IsShown())
            return history;
    return nullptr;
}

// row counts from 0, where row 0 is the history's root; a negative row means the last one. A row
// that the list does not have yet makes the act wait.
void CWedTestScenario::AddClickHistoryRow(int row, std::function<bool()> done)
{
    AddUntil(
        "click history row " + std::to_string(row),
        [this, row] {
            CHistoryDlg* history = HistoryWindow();
            auto* list =
                history ? dynamic_cast<CHistoryListBox*>(history->FindWindow(CHistoryDlg::IDC_HISTORY_LIST))
                        : nullptr;
            if (!list || int(list->GetItemCount()) <= row)
                return false;
            const int index = row < 0 ? int(list->GetItemCount()) - 1 : row;
            const wxRect rect = list->GetItemRect(size_t(index));
            // A row that is not on screen has no rectangle to aim at, so the step waits instead of
            // clicking somewhere else.
            if (rect.IsEmpty())
                return false;
            ClickAt(list->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2)));
            return true;
        },
        std::move(done));
}

// Takes one stroke back and forth by several routes: the menu, the keys in the view, clicks on the
// rows, and the keys in the History window. Each result is compared with the same two copies,
// m_HeightsBefore and m_HeightsAfter.
void CWedTestScenario::BuildHistory()
{
    AddStartAndNewMap();
    AddRaiseStroke();
    Add("the stroke raised the ground", [this] {
        m_HeightsAfter = Heights();
        Record("risen", std::to_string(CountRisen(m_HeightsBefore, m_HeightsAfter)));
        return true;
    });
    AddMenuCommand("Undo from the Edit menu", ID_EDIT_UNDO, [this] { return m_pDoc->CanRedo(); });
    Add("the menu's Undo lowered it", [this] {
        Record("menu_undo_same", Heights() == m_HeightsBefore ? "1" : "0");
        Record("title_after_undo", m_pFrame->GetTitle().utf8_string());
        return true;
    });
    AddKeyInView("Redo by its key", 'Y', wxMOD_CONTROL, [this] { return !m_pDoc->CanRedo(); });
    Add("Redo raised it again", [this] {
        Record("redo_same", Heights() == m_HeightsAfter ? "1" : "0");
        return true;
    });
    AddKeyInView("the History window by its key", 'H', 0, [this] {
        CHistoryDlg* history = HistoryWindow();
        auto* list = history
                         ? dynamic_cast<CHistoryListBox*>(history->FindWindow(CHistoryDlg::IDC_HISTORY_LIST))
                         : nullptr;
        return list && list->IsShownOnScreen() && list->GetItemCount() > 0;
    });
    Add("picture of the History window", [this] {
        Record("history_title", HistoryWindow()->GetTitle().utf8_string());
        if (auto* list =
                dynamic_cast<CHistoryListBox*>(HistoryWindow()->FindWindow(CHistoryDlg::IDC_HISTORY_LIST)))
            Record("history_rows", std::to_string(list->GetItemCount()));
        Screenshot("history-window");
        return true;
    });
    AddClickHistoryRow(0, [this] { return !m_pDoc->CanUndo(); });
    Add("the jump to the root undid the stroke", [this] {
        Record("jump_root_same", Heights() == m_HeightsBefore ? "1" : "0");
        Record("can_redo_after_jump", m_pDoc->CanRedo() ? "1" : "0");
        Screenshot("history-jumped-to-root");
        return true;
    });
    AddClickHistoryRow(-1, [this] { return !m_pDoc->CanRedo(); });
    Add("the jump to the last step redid it", [this] {
        Record("jump_last_same", Heights() == m_HeightsAfter ? "1" : "0");
        Screenshot("history-jumped-to-last");
        return true;
    });
    AddHistoryWindowKeys();
    AddCloseAnsweringNo();
}

// Expects the stroke to be redone and the History window to hold the keyboard, as the click on its
// last row leaves things, and ends with the stroke redone again.
void CWedTestScenario::AddHistoryWindowKeys()
{
    // The keyboard is in the History window since its row was clicked: the
    // frame's keys work there too.
    AddUntil(
        "Ctrl+Z with the keyboard in the History window",
        [this] {
            if (!HasKeyboard(HistoryWindow()))
                return false;
            Key('Z', wxMOD_CONTROL);
            return true;
        },
        [this] { return m_pDoc->CanRedo(); });
    Add("the key in the History window undid the stroke", [this] {
        Record("history_key_undo_same", Heights() == m_HeightsBefore ? "1" : "0");
        return true;
    });
    // The cursor moved (no click) onto a part of the 3D view that the History
    // window leaves free: the view takes the keyboard back.
    AddUntil(
        "the cursor onto the 3D view beside the History window",
        [this] {
            CHistoryDlg* history = HistoryWindow();
            if (!history || !NoModalDialog())
                return false;
            const wxRect view = m_pFrame->GetRasterView()->GetScreenRect();
            const wxRect covered = history->GetScreenRect();
            const wxPoint corners[] = {
                wxPoint(view.x + view.width / 8, view.y + view.height / 8),
                wxPoint(view.GetRight() - view.width / 8, view.GetBottom() - view.height / 8)};
            for (const wxPoint& point : corners)
                if (!covered.Contains(point)) {
                    m_pSimulator->MouseMove(point);
                    return true;
                }
            return false;
        },
        [this] { return ViewIsReady(); });
    AddKeyInView("Redo by its key with the History window up", 'Y', wxMOD_CONTROL,
                 [this] { return !m_pDoc->CanRedo(); });
    Add("the view's Redo raised it again", [this] {
        Record("view_redo_same", Heights() == m_HeightsAfter ? "1" : "0");
        return true;
    });
    // The arrow keys move the camera, never the History window's row.
    AddHoldKeyUntil("Up with the History window up until the camera moved", WXK_UP, 0, DIK_UP,
                    [this] { return CameraMoved(); });
    Add("the arrow key left the history as it was", [this] {
        Record("arrow_kept_history",
               Heights() == m_HeightsAfter && m_pDoc->CanUndo() && !m_pDoc->CanRedo() ? "1" : "0");
        Screenshot("history-beside-the-view");
        return true;
    });
    AddKeyInView("H hides the History window again", 'H', 0, [this] { return HistoryWindow() == nullptr; });
}

void CWedTestScenario::BuildBatch()
{
    // Two levels and a damaged one in a folder beside the test's level.
    const std::string folder = m_strLevel + ".batch";
    AddStartAndNewMap();
    AddMakePlayable();
    Add("a folder for the levels to check, and a damaged one in it", [this, folder] {
        // The flag for the full path makes the parent folder along with its subfolder, and folders
        // left from an earlier run are no error.
        wxFileName::Mkdir(wxString::FromUTF8(folder + "/sub"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        std::ofstream(folder + "/broken.vmp") << "not a level";
        return true;
    });
    // One level goes into the folder and the other into its subfolder, so the log shows whether
    // the checker also looks further down.
    AddSaveAsByMenu(folder + "/first.vmp");
    AddSaveAsByMenu(folder + "/sub/second.vmp");
    Add("both levels are written", [this, folder] {
        Record("levels_written",
               wxFileName::FileExists(wxString::FromUTF8(folder + "/first.vmp")) &&
                       wxFileName::FileExists(wxString::FromUTF8(folder + "/sub/second.vmp"))
                   ? "1"
                   : "0");
        return true;
    });
    AddMenuCommand("open the batch map checker from the File menu", ID_BATCH_MAP_CHECKER,
                   [] { return CWedTestProbe::IsBoxShown(); });
    // The checker first looks in the current folder, the demo data's, which
    // holds no level: it says so.
    AddUntil(
        "dismiss the box saying the current folder has no levels",
        [this] {
            if (!ToolkitDialogHasKeyboard())
                return false;
            Key(WXK_RETURN);
            return true;
        },
        [this] {
            return !CWedTestProbe::IsBoxShown() &&
                   HasKeyboard(dynamic_cast<CBatchMapCheckerDlg*>(ModalDialog()));
        });
    AddTypeInField("type the folder", CBatchMapCheckerDlg::IDC_SOURCE_PATH, folder);
    AddUntil(
        "press Update !",
        [this] {
            auto* dialog = dynamic_cast<CBatchMapCheckerDlg*>(ModalDialog());
            if (!dialog)
                return false;
            PointAt(dialog->FindWindow(CBatchMapCheckerDlg::IDC_UPDATE));
            m_pSimulator->MouseClick();
            return true;
        },
        [this] {
            auto* dialog = dynamic_cast<CBatchMapCheckerDlg*>(ModalDialog());
            // The run has ended once its buttons are back.
            wxWindow* close = dialog ? dialog->FindWindow(wxID_CANCEL) : nullptr;
            return dialog && dialog->GetLogLines().Index("Update Complete.") != wxNOT_FOUND && close &&
                   close->IsEnabled() && HasKeyboard(dialog);
        });
    Add("picture of the checker's log", [this] {
        auto* dialog = dynamic_cast<CBatchMapCheckerDlg*>(ModalDialog());
        if (!dialog)
            return false;
        for (const wxString& line : dialog->GetLogLines())
            Record("log", line.utf8_string());
        Screenshot("batch-map-checker");
        return true;
    });
    AddClickInDialog("close the checker", wxID_CANCEL);
    // Shows whether the run over the other files left the open level as it was.
    AddRecordLevel("after_");
    AddCloseAnsweringNo();
}

// --- the object tool ---

std::string CWedTestScenario::PlacedObjects() const
{
    // Gives x and y with one decimal, joined by semicolons in list order, as in
    // "12.0,8.5;20.0,8.5". z is left out, so a move along z alone does not show; without objects
    // the text is empty.
    std::string text;
    for (const Q_ListNode<CMapObject*>* node = m_pDoc->m_Objects.head; node; node = node->next) {
        char entry[64];
        std::snprintf(entry, sizeof entry, "%s%.1f,%.1f", text.empty() ? "" : ";",
                      static_cast<double>(node->item->m_vPosition.x),
                      static_cast<double>(node->item->m_vPosition.y));
        text += entry;
    }
    return text;
}

// Turns fractions of the view into a screen point, cutting off parts of a pixel: (0.4, 0.5) in a
// view of 800 by 600 at (10, 20) gives (330, 320). The view's place is read at each call, so steps
// should call this when they run.
wxPoint CWedTestScenario::ViewPoint(double fx, double fy) const
{
    const wxRect rect = m_pFrame->GetRasterView()->GetScreenRect();
    return wxPoint(rect.x + int(rect.width * fx), rect.y + int(rect.height * fy));
}

// look, if given, is called just before the click with the tree, the signpost's item and the names
// of the categories that come before "Objects", each followed by a semicolon. The step ends when
// the document has a chosen object type.
void CWedTestScenario::AddClickSignpost(
    std::function<void(wxTreeCtrl&, const wxTreeItemId&, const std::string&)> look)
{
    auto objectTree = [this]() -> wxTreeCtrl* {
        auto* tree = dynamic_cast<wxTreeCtrl*>(wxWindow::FindWindowByName("ObjectTree", m_pFrame));
        return tree && tree->IsShownOnScreen() ? tree : nullptr;
    };
    // Gives an invalid item when the tree is not on screen or has no such category. A valid item
    // thus also proves that there is a tree, and callers test it before they use the tree.
    auto category = [objectTree] {
        wxTreeCtrl* tree = objectTree();
        wxTreeItemIdValue cookie;
        wxTreeItemId item = tree ? tree->GetFirstChild(tree->GetRootItem(), cookie) : wxTreeItemId();
        while (item.IsOk() && tree->GetItemText(item) != "Objects")
            item = tree->GetNextChild(tree->GetRootItem(), cookie);
        return item;
    };
    // The category opened as a person opens it: a click on its row, then
    // the Right key.
    AddUntil(
        "open the Objects category of the Objects form's tree",
        [this, objectTree, category] {
            wxTreeCtrl* tree = objectTree();
            const wxTreeItemId item = category();
            wxRect box;
            if (!item.IsOk() || !FrameHasKeyboard() || !tree->GetBoundingRect(item, box, true))
                return false;
            // An open category needs no click, and the Right key on an open row may move the
            // selection on to a child.
            if (tree->IsExpanded(item))
                return true;
            ClickAt(tree->ClientToScreen(box.GetPosition() + wxPoint(box.width / 2, box.height / 2)));
            Key(WXK_RIGHT);
            return true;
        },
        [objectTree, category] {
            const wxTreeItemId item = category();
            return item.IsOk() && objectTree()->IsExpanded(item);
        });
    AddUntil(
        "click the signpost in the Objects form's tree",
        [this, look, objectTree, category] {
            wxTreeCtrl* tree = objectTree();
            const wxTreeItemId objects = category();
            if (!objects.IsOk() || !FrameHasKeyboard())
                return false;
            std::string categories;
            wxTreeItemIdValue cookie;
            // Ends without a test for an invalid item, because the category it looks for has just
            // been found among the same children.
            for (wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie); item != objects;
                 item = tree->GetNextChild(tree->GetRootItem(), cookie))
                categories += tree->GetItemText(item).utf8_string() + ";";
            wxTreeItemIdValue inner;
            wxTreeItemId item = tree->GetFirstChild(objects, inner);
            while (item.IsOk() && tree->GetItemText(item) != "Signpost")
                item = tree->GetNextChild(objects, inner);
            wxRect box;
            if (!item.IsOk() || !tree->GetBoundingRect(item, box, true))
                return false;
            if (look)
                look(*tree, item, categories);
            // The rectangle was measured before look ran, so look has to leave the tree's size and
            // scroll position as it found them.
            ClickAt(tree->ClientToScreen(box.GetPosition() + wxPoint(box.width / 2, box.height / 2)));
            return true;
        },
        [this] { return m_pDoc->m_nSelectedObjectType >= 0; });
}

// Gets the tip by sending the tree the event that asks for it, with no need to hover and wait.
// "none" means that no handler took the event or that the handler refused it.
std::string CWedTestScenario::TreeItemTip(wxTreeCtrl& tree, const wxTreeItemId& item)
{
    wxTreeEvent event(wxEVT_TREE_ITEM_GETTOOLTIP, &tree, item);
    if (!tree.GetEventHandler()->ProcessEvent(event) || !event.IsAllowed())
        return "none";
    return event.GetLabel().utf8_string();
}

void CWedTestScenario::BuildObjects()
{
    AddStartAndNewMap();
    // The Objects form is the pane's form at start; its "Objects" category
    // holds the signpost.
    AddClickSignpost([this](wxTreeCtrl& tree, const wxTreeItemId& item, const std::string& categories) {
        Record("categories", categories + "Objects");
        Record("tip", TreeItemTip(tree, item));
        // Narrowed until the name is cut off, the item shows its whole name.
        wxRect box;
        tree.GetBoundingRect(item, box, true);
        const wxSize size = tree.GetSize();
        // Cuts the name in half: an item that begins at x 30 and is 80 wide makes the tree 70
        // wide. The old size is put back below, before the click that follows.
        tree.SetSize(box.x + box.width / 2, size.y);
        Record("narrow_tip", TreeItemTip(tree, item));
        tree.SetSize(size);
    });
    Add("the signpost is the chosen type", [this] {
        const int32_t chosen = m_pDoc->m_nSelectedObjectType;
        if (chosen < 0)
            return false;
        Record("chosen", m_pDoc->m_ObjectTypes[uint32_t(chosen)].m_strTypeName.GetAnsi());
        Screenshot("chosen");
        return true;
    });
    // Each click: the cursor comes from beside the place so the preview
    // follows it, then the click places the object.
    AddClickInView(0.4, 0.5, [this] { return m_pDoc->m_Objects.count == 1; });
    AddClickInView(0.6, 0.5, [this] { return m_pDoc->m_Objects.count == 2; });
    Add("two objects stand where they were clicked", [this] {
        Record("placed", PlacedObjects());
        Record("placed_steps", m_pDoc->CanUndo() ? "1" : "0");
        Screenshot("placed");
        SaveViewPicture();
        return true;
    });
    // Drag the first one down the view.
    AddPressOnViewPoint(0.4, 0.5);
    // The fraction down the view goes through 0.55, 0.60, 0.65 and 0.70 while the one across stays
    // at 0.4.
    AddDragThrough("drag", 4, [this](int k) { return ViewPoint(0.4, 0.5 + 0.05 * k); });
    AddReleaseEndingAStep();
    Add("the first object moved", [this] {
        Record("dragged", PlacedObjects());
        Screenshot("dragged");
        return true;
    });
    AddUndoByKey();
    Add("the drag is undone", [this] {
        Record("undone", PlacedObjects());
        Screenshot("undone");
        return true;
    });
    // The file dialog gets the keys only once the view has let the mouse go.
    Add("the 3D view holds no mouse capture", [this] { return !m_pFrame->GetRasterView()->HasCapture(); });
    AddMakePlayable();
    AddSaveByKey();
    AddClose();
}

// --- lakes ---

void CWedTestScenario::AddRecordLakes(const std::string& prefix)
{
    // The two flags are counted separately, so a vertex that carries both adds to both numbers.
    // The level is that of the first entry in the list of water levels, or "none" if the list is
    // empty.
    Add("record the lakes", [this, prefix] {
        const CLakeList& lakes = m_pDoc->m_Lakes;
        Record(prefix + "lakes", std::to_string(lakes.GetCount()));
        size_t under = 0, shore = 0;
        if (Q_Terrain* terrain = m_pDoc->GetTerrain(); terrain && terrain->m_pVertices)
            for (uint32_t i = 0; i < terrain->m_nVertexColumns * terrain->m_nVertexRows; ++i) {
                under += (terrain->m_pVertices[i].flags & Q_TerrainVertexFlags::kLake) ? 1 : 0;
                shore += (terrain->m_pVertices[i].flags & Q_TerrainVertexFlags::kShore) ? 1 : 0;
            }
        Record(prefix + "under_water", std::to_string(under));
        Record(prefix + "shore", std::to_string(shore));
        const Q_ListNode<Q_WaterLevel>* first = lakes.GetWaterLevels().head;
        Record(prefix + "level", first ? std::to_string(first->item.level) : "none");
        return true;
    });
}

void CWedTestScenario::BuildLakes()
{
    AddStartAndNewMap();
    AddBrushTool(ID_TOOL_PAINT_LAKES, "paint lakes");
    AddPointAtView();
    AddStroke();
    AddRecordLakes("painted_");
    Add("picture of the lake", [this] {
        Record("can_undo", m_pDoc->CanUndo() ? "1" : "0");
        Screenshot("lake-painted");
        SaveViewPicture();
        return true;
    });
    AddMakePlayable(false);
    AddSaveByKey();
    AddChooseTool(ID_TOOL_CLOUDS, "clouds");
    Add("picture of the clouds form", [this] {
        wxWindow* dial = m_pFrame->GetForm()->FindWindow(CCloudsViewValues::IDC_DIRECTION);
        Record("clouds_dial", dial && dial->IsShown() ? "1" : "0");
        Screenshot("clouds-form");
        return true;
    });
    // No answer is queued, so choosing the clouds tool after the save must not count as a change
    // to the level.
    AddClose();
}

// --- texture painting ---

std::string CWedTestScenario::TileTypeCounts() const
{
    // The map keeps the codes sorted, so the text does not depend on where the types lie: 100
    // tiles of A and 44 of B give "A=100;B=44" in either case.
    const Q_Terrain* terrain = m_pDoc->GetTerrain();
    if (!terrain || !terrain->m_pTileCodes)
        return "none";
    std::map<char, int> counts;
    for (uint32_t i = 0; i < terrain->m_nVertexColumns * terrain->m_nVertexRows; ++i)
        ++counts[char(terrain->m_pTileCodes[i])];
    std::string out;
    for (const auto& [type, count] : counts)
        out += (out.empty() ? "" : ";") + std::string(1, type) + "=" + std::to_string(count);
    return out;
}

// Gives the first shown swatch with a tile whose key, cut to 8 bits, satisfies which. Null comes
// back when there is no form, when the form has no such controls, or when none fits, and callers
// then wait.
CTextureSwatch* CWedTestScenario::Swatch(const std::function<bool(uint8_t)>& which) const
{
    wxWindow* form = m_pFrame->GetForm();
    for (int i = 0; form && i < PaintTextures::kSwatchCount; ++i) {
        auto* swatch = dynamic_cast<CTextureSwatch*>(form->FindWindow(PaintTextures::IDC_SWATCH_FIRST + i));
        if (swatch && swatch->IsShown() && swatch->GetTile() && which(uint8_t(swatch->GetTile()->m_nKey)))
            return swatch;
    }
    return nullptr;
}

void CWedTestScenario::AddClickSwatch(const std::string& what, std::function<bool(uint8_t)> which,
                                      std::function<bool()> done)
{
    AddUntil(
        "click " + what,
        [this, which] {
            CTextureSwatch* swatch = Swatch(which);
            if (!swatch)
                return false;
            ClickOn(swatch);
            return true;
        },
        std::move(done));
}

void CWedTestScenario::BuildPaintTextures()
{
    AddStartAndNewMap();
    AddRecordLevel("new_");
    AddChooseTool(ID_TOOL_PAINT_TEXTURES, "paint textures");
    // The swatch of the type the new level is not filled with.
    const auto other = [this](uint8_t key) {
        // The first tile stands for the type the level is filled with. That holds as long as this
        // tile is not painted over, and the stroke below stays within 60 pixels of the view's
        // middle in each direction.
        const Q_Terrain* terrain = m_pDoc->GetTerrain();
        return terrain && key != terrain->m_pTileCodes[0];
    };
    auto otherSwatch = [this, other] { return Swatch(other); };
    Add("the swatches are up", [this, otherSwatch] {
        wxWindow* form = m_pFrame->GetForm();
        if (!otherSwatch())
            return false;
        int shown = 0;
        for (int i = 0; i < PaintTextures::kSwatchCount; ++i)
            if (wxWindow* swatch = form->FindWindow(PaintTextures::IDC_SWATCH_FIRST + i);
                swatch && swatch->IsShown())
                ++shown;
        Record("swatches", std::to_string(shown));
        Record("first_chosen", std::string(1, char(m_pDoc->m_nSelectedTerrainType)));
        return true;
    });
    AddClickSwatch("the other type's swatch", other, [otherSwatch] {
        CTextureSwatch* swatch = otherSwatch();
        return swatch && swatch->IsChosen();
    });
    // (The click is sent once the swatch is there.)
    Add("the other type is chosen", [this, otherSwatch] {
        CTextureSwatch* swatch = otherSwatch();
        Record("chosen", std::string(1, char(m_pDoc->m_nSelectedTerrainType)));
        Record("chosen_name", swatch->GetDisplayName());
        Screenshot("chosen");
        return true;
    });
    AddClickPaletteCell(4, false); // 12 x 12 cells
    AddPointAtView();
    // The texture tool paints where the cursor moved on in both directions.
    AddStroke({{-60, -60}, {-20, -20}, {20, 20}, {60, 60}});
    Add("the stroke painted the chosen type", [this] {
        Record("painted_tile_types", TileTypeCounts());
        Record("can_undo", m_pDoc->CanUndo() ? "1" : "0");
        Screenshot("painted");
        SaveViewPicture();
        return true;
    });
    // A right click: the view counts a button pressed since its last input
    // tick as down on that tick, and ignores the buttons on the next.
    AddUntil(
        "right click a painted block",
        [this] {
            if (!ViewIsReady())
                return false;
            m_pSimulator->MouseClick(wxMOUSE_BTN_RIGHT);
            return true;
        },
        [this] {
            CVariantsDlg* popup = m_pFrame->GetRasterView()->GetVariantsPopup();
            return popup && popup->IsShownOnScreen();
        });
    Add("picture of the variants popup", [this] {
        Record("popup_columns",
               std::to_string(m_pFrame->GetRasterView()->GetVariantsPopup()->GetSwatches().size()));
        Screenshot("variants");
        return true;
    });
    // Closed as any window is, by the window manager's Alt+F4 once it has
    // the keyboard; the keyboard goes back to the frame.
    AddUntil(
        "close the popup by Alt+F4",
        [this] {
            CVariantsDlg* popup = m_pFrame->GetRasterView()->GetVariantsPopup();
            if (!HasKeyboard(popup))
                return false;
            Key(WXK_F4, wxMOD_ALT);
            return true;
        },
        [this] {
            CVariantsDlg* popup = m_pFrame->GetRasterView()->GetVariantsPopup();
            // A popup that no longer exists and one that is merely hidden both count as closed.
            return !(popup && popup->IsShown()) && FrameHasKeyboard();
        });
    AddMakePlayable();
    AddSaveByKey();
    AddClose();
}
