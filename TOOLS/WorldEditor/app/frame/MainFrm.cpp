#include "MainFrm.h"

#include "FixedSplitterWnd.h"
#include "HistoryDlg.h"
#include "RasterView.h"
#include "ToolFormView.h"
#include "WedAppSupport.h"
#include "WedDoc.h"
#include "WedDocTemplate.h"
#include "WedFrameLayout.h"
#include "WedFrameTitle.h"
#include "WedStartLoads.h"
#include "WedStrings.h"
#include "ZolmarkPictures.h"

#include "Q_Rasterizer.h"
#include "Q_RasterizerTable.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/dnd.h>
#include <wx/filename.h>
#include <wx/iconbndl.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// How long the ending waits for modal loops: 100 ticks of 50 ms.
constexpr int kEndTickMs = 50;
constexpr int kEndWaitTicks = 100;

// Files dropped on the frame open as File Open opens them.
class CFrameDropTarget : public wxFileDropTarget {
  public:
    explicit CFrameDropTarget(CWedDocTemplate* docTemplate) : m_pTemplate(docTemplate) {}
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override
    {
        // Opened after the drop has ended, one after another: the last stays.
        std::vector<std::string> paths;
        for (const wxString& file : files)
            paths.push_back(file.utf8_string());
        CWedDocTemplate* docTemplate = m_pTemplate;
        wxTheApp->CallAfter([docTemplate, paths] {
            for (const std::string& path : paths)
                docTemplate->OpenDocumentFile(path);
        });
        return true;
    }

  private:
    CWedDocTemplate* m_pTemplate;
};

wxString MenuText(int32_t command)
{
    return wxString::FromUTF8(Wed_CommandMenuText(command));
}

// The window id of a command (menu items, toolbar buttons and keys).
int Id(int32_t command)
{
    return Wed_WindowIdOf(command);
}

} // namespace

// Every modal dialog, the toolkit's file dialogs and message boxes too, passes
// here on its way in and out.
class CMainFrame::CModalHook : public wxModalDialogHook {
  public:
    explicit CModalHook(CMainFrame& frame) : m_frame(frame) {}

  protected:
    int Enter(wxDialog*) override
    {
        m_frame.OnModalEnter();
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { m_frame.OnModalExit(); }

  private:
    CMainFrame& m_frame;
};

CMainFrame::CMainFrame(CWedDoc* doc, CWedDocTemplate* docTemplate)
    : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(kWedAppTitle), wxDefaultPosition, wxSize(1100, 760)),
      m_pDoc(doc), m_pTemplate(docTemplate), m_ViewTimer(this, kViewTimerId), m_ToolSwitcher(this),
      m_strStartFolder(wxGetCwd())
{
    wxIconBundle icons;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        wxIcon icon;
        icon.CopyFromBitmap(Zolmark_Picture("zolmark", size).GetBitmap(wxSize(size, size)));
        icons.AddIcon(icon);
    }
    SetIcons(icons);

    // The client's panes last: the GL driver the 3D view's canvas needs
    // loads on a thread meanwhile (Zolmark_StartGLDriverLoad).  The client
    // window itself comes first, so that it stays the frame's first child
    // (the order the keyboard goes through the frame's children in).
    m_pSplitter = new CFixedSplitterWnd(this, FromDIP(kWedFormPaneWidth));
    CreateMenus();
    CreateStatusBar2();
    CreateToolBar2();
    CreateClient();
    BindCommands();
    SetDropTarget(new CFrameDropTarget(m_pTemplate));

    m_EndTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { FinishEnding(); });
    m_pModalHook = std::make_unique<CModalHook>(*this);
    m_pModalHook->Register();
    m_pView->SetWake([this] { return WakeView(); });
    ScheduleView();
}

CMainFrame::~CMainFrame()
{
    // The view goes after the frame's members, with the frame's children.
    if (m_pView)
        m_pView->SetWake(nullptr);
    m_pModalHook->Unregister();
    m_ViewTimer.Stop();
    m_EndTimer.Stop();
}

CToolFormView* CMainFrame::GetForm() const
{
    return m_pSplitter ? dynamic_cast<CToolFormView*>(m_pSplitter->GetLeft()) : nullptr;
}

void CMainFrame::CreateMenus()
{
    auto* menuBar = new wxMenuBar;

    m_pFileMenu = new wxMenu;
    for (int32_t command : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS})
        m_pFileMenu->Append(Id(command), MenuText(command));
    m_pFileMenu->AppendSeparator();
    m_pFileMenu->Append(Id(ID_BATCH_MAP_CHECKER), MenuText(ID_BATCH_MAP_CHECKER));
    m_pFileMenu->AppendSeparator();
    m_nRecentMenuStart = m_pFileMenu->GetMenuItemCount();
    m_pFileMenu->Append(Id(ID_APP_EXIT), MenuText(ID_APP_EXIT));
    menuBar->Append(m_pFileMenu, "&File");

    auto* editMenu = new wxMenu;
    editMenu->Append(Id(ID_EDIT_UNDO), MenuText(ID_EDIT_UNDO));
    editMenu->Append(Id(ID_EDIT_REDO), MenuText(ID_EDIT_REDO));
    editMenu->AppendSeparator();
    editMenu->Append(Id(ID_SHOW_HISTORY), MenuText(ID_SHOW_HISTORY));
    editMenu->Append(Id(ID_PROGRAM_OPTIONS), MenuText(ID_PROGRAM_OPTIONS));
    editMenu->AppendSeparator();
    editMenu->Append(Id(ID_LEVEL_SETTINGS), MenuText(ID_LEVEL_SETTINGS));
    menuBar->Append(editMenu, "&Edit");

    auto* viewMenu = new wxMenu;
    auto* objectsMenu = new wxMenu;
    for (const WedShowToggle& toggle : Wed_GetShowToggles())
        if (toggle.menuText && toggle.command != ID_SHOW_NORMALS && toggle.command != ID_SHOW_GRID)
            objectsMenu->AppendCheckItem(Id(toggle.command), wxString::FromUTF8(toggle.menuText));
    viewMenu->AppendSubMenu(objectsMenu, "Objects");
    m_pToolMenu = new wxMenu;
    for (const WedTool& tool : Wed_GetTools()) {
        if (!tool.menuText)
            continue;
        m_pToolMenu->AppendCheckItem(Id(tool.command), wxString::FromUTF8(tool.menuText));
        // Separators after Roughen, Paint Rice and Place Sounds.
        if (tool.command == ID_TOOL_ROUGHEN_HEIGHT || tool.command == ID_TOOL_PAINT_RICE ||
            tool.command == ID_TOOL_PLACE_SOUNDS)
            m_pToolMenu->AppendSeparator();
    }
    viewMenu->AppendSubMenu(m_pToolMenu, "ToolBar");
    viewMenu->AppendCheckItem(Id(ID_ANIMATE_WORLD), MenuText(ID_ANIMATE_WORLD));
    viewMenu->AppendCheckItem(Id(ID_GAME_CAMERA), MenuText(ID_GAME_CAMERA));
    viewMenu->Append(Id(ID_LIGHT_TERRAIN), MenuText(ID_LIGHT_TERRAIN));
    viewMenu->AppendCheckItem(Id(ID_SHOW_NORMALS), wxString::FromUTF8(Wed_FindShowToggle(ID_SHOW_NORMALS)->menuText));
    viewMenu->AppendCheckItem(Id(ID_SHOW_GRID), wxString::FromUTF8(Wed_FindShowToggle(ID_SHOW_GRID)->menuText));
    viewMenu->Append(Id(ID_SHOW_STATS), MenuText(ID_SHOW_STATS));
    viewMenu->AppendCheckItem(Id(ID_WIREFRAME), MenuText(ID_WIREFRAME));
    viewMenu->Append(Id(ID_GOTO_MAP_CENTER), MenuText(ID_GOTO_MAP_CENTER));
    menuBar->Append(viewMenu, "&View");

    auto* helpMenu = new wxMenu;
    helpMenu->Append(Id(ID_HELP_ZOLMARK), MenuText(ID_HELP_ZOLMARK));
    helpMenu->AppendSeparator();
    helpMenu->Append(Id(ID_APP_ABOUT), MenuText(ID_APP_ABOUT));
    menuBar->Append(helpMenu, "&Help");

    SetMenuBar(menuBar);
    m_pToolMenu->Check(Id(kWedStartTool), true);

    // Every key, those of commands without a menu item too, runs through the
    // frame's key hook (MainFrmKeys.cpp).
}

void CMainFrame::CreateStatusBar2()
{
    wxStatusBar* bar = CreateStatusBar(3, wxSTB_DEFAULT_STYLE);
    // The message pane takes what panes 1 and 2 leave (400 pixels); pane 1
    // holds the cursor's ground point, so it gets the room its three
    // coordinates need.
    const int widths[3] = {-1, 220, 180};
    bar->SetStatusWidths(3, widths);
    SetStatusText("_", 1);
    SetStatusText("_", 2);
}

void CMainFrame::CreateToolBar2()
{
    const wxRect screen = wxDisplay(wxDisplay::GetFromWindow(this) == wxNOT_FOUND
                                        ? 0u
                                        : unsigned(wxDisplay::GetFromWindow(this)))
                              .GetGeometry();
    const WedToolbarStrip strip = Wed_ToolbarStripFor(screen.width);
    m_nImageSize = strip.imageSize;

    m_pToolBar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER | wxBORDER_NONE);
    m_pToolBar->SetToolBitmapSize(wxSize(m_nImageSize, m_nImageSize));
    int index = 0;
    for (const WedToolbarButton& button : Wed_GetToolbarButtons()) {
        const wxString tip = button.command == ID_ANIMATE_WORLD ? wxString(kWedAnimateTip)
                                                                 : Zolmark_String(button.tipId);
        m_pToolBar->AddCheckTool(Id(button.command), tip, Zolmark_ToolbarPicture(index, m_nImageSize), wxBitmapBundle(),
                                 tip, tip);
        ++index;
    }
    m_pToolBar->Realize();
}

void CMainFrame::CreateClient()
{
    Zolmark_WaitForGLDriverLoad();
    m_pView = new CRasterView(m_pSplitter, m_pDoc);
    CToolFormView* form = nullptr;
    if (const WedTool* tool = Wed_FindTool(kWedStartTool)) {
        form = CToolFormFactory::Create(tool->formClass, m_pSplitter, m_pDoc);
        if (!form)
            form = new CToolFormPlaceholder(m_pSplitter, m_pDoc, tool->name);
    }
    m_pSplitter->SetPanes(form, m_pView);
}

void CMainFrame::InitialUpdateViews()
{
    if (m_pView)
        m_pView->OnInitialUpdate();
    if (CToolFormView* form = GetForm())
        form->OnInitialUpdate();
    // The new or opened map is drawn now, as the view's next tick would draw
    // it: what the event loop has waiting (the file dialog's after-work, the
    // toolkit's repaints of the frame, idle work) comes after the picture.
    DrawViewNow();
}

void CMainFrame::DrawViewNow()
{
    if (!m_pDoc || !m_pView)
        return;
    using Clock = CViewPacer::Clock;
    const CViewPaceState state = PaceState();
    if (!m_Pacer.TakeFrame(Clock::now(), state))
        return;
    m_pView->DrawFrame(state.bAnimate && state.bFocused && state.bAppActive);
    m_Pacer.FrameEnded(Clock::now());
    wxWakeUpIdle();
    m_ViewWakeAt = {};
    ScheduleView();
}

void CMainFrame::UpdateTitle(const std::string& documentTitle)
{
    SetTitle(wxString::FromUTF8(Wed_FrameTitle(documentTitle)));
}

void CMainFrame::UpdateRecentFilesMenu(const std::vector<std::string>& files)
{
    for (size_t i = 0; i < m_nRecentMenuCount; ++i)
        m_pFileMenu->Destroy(m_pFileMenu->FindItemByPosition(m_nRecentMenuStart));
    m_nRecentMenuCount = 0;
    size_t position = m_nRecentMenuStart;
    for (size_t i = 0; i < files.size() && i < size_t(kWedRecentFileCount); ++i) {
        wxString label = wxString::FromUTF8(files[i]);
        label.Replace("&", "&&");
        m_pFileMenu->Insert(position++, Id(ID_FILE_MRU_FILE1 + int32_t(i)), wxString::Format("&%d %s", int(i + 1), label));
        ++m_nRecentMenuCount;
    }
    if (m_nRecentMenuCount) {
        m_pFileMenu->InsertSeparator(position);
        ++m_nRecentMenuCount;
    }
}

void CMainFrame::SetStatus(int pane, const wxString& text)
{
    SetStatusText(text, pane);
}

void CMainFrame::OnTimer(wxTimerEvent&)
{
    // The view itself decides what a tick does before its engine runs (it may
    // still owe its first initial update).
    // While the batch map checker opens level after level into the document,
    // nothing draws it or reads the input (the pacer holds it suspended).
    if (!m_pDoc || !m_pView)
        return;
    using Clock = CViewPacer::Clock;
    CViewPaceState state = PaceState();
    bool ticked = false;
    m_Pacer.BeginWake(Clock::now());
    while (m_Pacer.TakeInputTick(Clock::now(), state)) {
        m_bInputOwed = false;
        if (!m_bInMenuLoop)
            m_pView->OnTimerInput();
        ticked = true;
        state = PaceState();
    }
    if (ticked) {
        ActivateViewUnderCursor();
        state = PaceState();
    }
    if (m_Pacer.TakeFrame(Clock::now(), state)) {
        m_pView->DrawFrame(state.bAnimate && state.bFocused && state.bAppActive);
        m_Pacer.FrameEnded(Clock::now());
        // The idle time after the toolkit's own work tells that it had its turn.
        wxWakeUpIdle();
    }
    m_ViewWakeAt = {};
    ScheduleView();
}

void CMainFrame::OnIdle(wxIdleEvent& event)
{
    m_Pacer.LoopIdle();
    // Lights changed since the lighting was remembered: the lighting of the
    // ground as it is, worked out in the background for the next Undo.
    if (m_pDoc && !m_pDoc->m_bBatchMode && m_nModalDepth == 0)
        m_pDoc->PrepareGroundLight();
    if (m_ViewTimer.IsRunning())
        ScheduleView();
    event.Skip();
}

CViewPaceState CMainFrame::PaceState() const
{
    CViewPaceState state;
    state.bSuspended = m_nModalDepth > 0 || m_bEnding || !m_pDoc || !m_pView || m_pDoc->m_bBatchMode;
    if (!m_pDoc || !m_pView)
        return state;
    state.bAppActive = m_bAppActive;
    state.bFocused = m_pView->HasFocus();
    state.bAnimate = m_bAnimateChecked;
    state.bCanDraw = m_pView->CanDraw();
    state.bRedraw = m_pView->IsRedrawPending();
    state.bInputAwake = m_bInputOwed || m_pView->IsInputAwake();
    return state;
}

void CMainFrame::ScheduleView()
{
    using Clock = CViewPacer::Clock;
    const auto now = Clock::now();
    const std::optional<CViewPacer::Duration> wake = m_Pacer.NextWake(now, PaceState());
    if (!wake) {
        m_ViewTimer.Stop();
        m_ViewWakeAt = {};
        return;
    }
    // Whole milliseconds, at least one: the event loop gets its turn.
    const int ms = std::max(1, int(std::ceil(std::chrono::duration<double, std::milli>(*wake).count())));
    const auto at = now + std::chrono::milliseconds(ms);
    if (m_ViewTimer.IsRunning() && m_ViewWakeAt != CViewPacer::TimePoint{} && m_ViewWakeAt <= at)
        return; // it wakes soon enough
    m_ViewTimer.StartOnce(ms);
    m_ViewWakeAt = at;
}

bool CMainFrame::WakeView()
{
    if (m_nModalDepth > 0 || m_bEnding)
        return false;
    ScheduleView();
    return true;
}

void CMainFrame::OnModalEnter()
{
    if (m_nModalDepth++ == 0) {
        m_ViewTimer.Stop();
        m_ViewWakeAt = {};
        m_Pacer.RestInput();
    }
}

void CMainFrame::OnModalExit()
{
    if (m_nModalDepth > 0 && --m_nModalDepth == 0) {
        m_bInputOwed = true;
        ScheduleView();
    }
}

bool CMainFrame::IsModelessWindow(const wxWindow* window) const
{
    return window && ((m_pHistoryDlg && window == static_cast<const wxWindow*>(m_pHistoryDlg)) ||
                      (m_pView && window == m_pView->FindInfoWindow()));
}

void CMainFrame::ActivateViewUnderCursor()
{
    // The 3D view takes the keyboard when the cursor rests on it, also from
    // the History and Info windows (the frame becomes the active window
    // again, those windows stay above it), but never from behind a dialog
    // (the toolkit's file dialog leaves the frame enabled, so the frame or
    // one of those windows must be the active window).
    wxWindow* focus = wxWindow::FindFocus();
    auto* focusTop = focus ? dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(focus)) : nullptr;
    const bool fromModeless = !IsActive() && IsModelessWindow(focusTop) && focusTop->IsActive();
    if ((!IsActive() && !fromModeless) || !IsEnabled() || focus == m_pView ||
        (focusTop && focusTop != this && !fromModeless))
        return;
    const wxPoint mouse = wxGetMousePosition();
    if (!wxRect(m_pView->GetClientSize()).Contains(m_pView->ScreenToClient(mouse)))
        return;
    // The History and Info windows stand above the frame: a cursor on one of
    // them is not on the view.
    const wxWindow* const modeless[] = {m_pHistoryDlg, m_pView->FindInfoWindow()};
    for (const wxWindow* window : modeless)
        if (window && window->IsShown() && window->GetScreenRect().Contains(mouse))
            return;
    if (fromModeless)
        Raise();
    m_pView->SetFocus();
    m_pView->SetIgnoreButtons();
}

void CMainFrame::OnActivate(wxActivateEvent& event)
{
    // The keyboard came back to the frame (a dialog or another window
    // closed): the view may take it from under the cursor.
    if (event.GetActive()) {
        m_bInputOwed = true;
        WakeView();
    }
    event.Skip();
}

void CMainFrame::OnActivateApp(wxActivateEvent& event)
{
    m_bAppActive = event.GetActive();
    if (m_pDoc && m_pView && m_pView->IsEngineStarted())
        m_pDoc->m_nFrameActivation = m_bAppActive ? 1 : 0;
    if (m_bAppActive && Rasterizer_IsInstalled()) {
        if (Rast_RestoreSurfaces)
            Rast_RestoreSurfaces(1);
        SendHint(WedHint::kRedraw);
    }
    m_bInputOwed = m_bAppActive;
    WakeView();
    event.Skip();
}

void CMainFrame::OnMenuOpen(wxMenuEvent& event)
{
    m_bInMenuLoop = true;
    SyncShowChecks();
    event.Skip();
}

void CMainFrame::OnMenuClose(wxMenuEvent& event)
{
    m_bInMenuLoop = false;
    m_bInputOwed = true;
    WakeView();
    event.Skip();
}

void CMainFrame::OnClose(wxCloseEvent& event)
{
    // The forms save their brush palettes on this hint; the settings follow.
    SendHint(WedHint::kClosing);
    if (m_pDoc)
        m_pDoc->SaveSettings();
    m_pTemplate->SaveRecentFiles();
    if (event.CanVeto() && !m_pTemplate->CanCloseFrame()) {
        event.Veto();
        return;
    }
    m_ViewTimer.Stop();
    m_pTemplate->CloseDocument();
    Destroy();
}

void CMainFrame::EndWithoutAsking()
{
    if (m_bEnding)
        return;
    m_bEnding = true;
    // What closing keeps, first: should the loops below not return, nothing
    // is lost.
    SendHint(WedHint::kClosing);
    if (m_pDoc)
        m_pDoc->SaveSettings();
    m_pTemplate->SaveRecentFiles();
    m_pTemplate->KeepRecoveryCopy();
    // Whatever the user was asked is cancelled.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
    Zolmark_CancelMessageBoxes();
    FinishEnding();
}

void CMainFrame::FinishEnding()
{
    // A modal loop still runs: its dialog's code returns first.  One that
    // does not end within a few seconds is not waited for: everything was
    // kept already.
    const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if ((loop && !loop->IsMain()) || Zolmark_IsMessageBoxShown()) {
        if (++m_nEndTicks > kEndWaitTicks) {
            std::fprintf(stderr, "Zolmark: a dialog did not close; ending without it\n");
            std::_Exit(0);
        }
        m_EndTimer.StartOnce(kEndTickMs);
        return;
    }
    m_ViewTimer.Stop();
    m_pTemplate->CloseDocument();
    Destroy();
    // The frame goes, and the program ends, at the next idle time; ended by a
    // signal while nobody uses it, nothing else would come to wake the event
    // loop (the signal's pipe is no toolkit event).
    wxWakeUpIdle();
}
