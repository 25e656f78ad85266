// CMainFrame: the editor's main window.  It holds the menus, the toolbar of 18
// buttons, the three-pane status bar and the fixed two-pane client (the active
// tool's form on the left, the 3D view on the right), and drives the 3D view
// with one timer (5) that runs its input ticks and draws its frames when the
// view's pacer (CViewPacer) says they are due, and rests while nothing is
// (nothing changing, a modal dialog up).  It chooses tools, flips the show
// flags and runs the frame's other commands.
#pragma once

#include "CWedToolSwitcher.h"
#include "ViewPacer.h"
#include "WedToolTable.h"

#include <wx/frame.h>
#include <wx/timer.h>

#include <cstdint>
#include <memory>
#include <vector>

class CFixedSplitterWnd;
class CHistoryDlg;
class CRasterView;
class CToolFormView;
class CWedDoc;
class CWedDocTemplate;
class wxMenu;
class wxMenuEvent;
class wxToolBar;

class CMainFrame : public wxFrame, private IWedToolHost {
  public:
    // The 3D view's timer: its input ticks and frames.
    static constexpr int kViewTimerId = 5;

    CMainFrame(CWedDoc* doc, CWedDocTemplate* docTemplate);
    ~CMainFrame() override;

    CRasterView* GetRasterView() const { return m_pView; }
    CToolFormView* GetForm() const;
    bool IsInMenuLoop() const { return m_bInMenuLoop; }
    int32_t GetCurrentTool() const { return m_ToolSwitcher.GetCurrentTool(); }
    bool IsToolChecked(int32_t command) const { return m_ToolSwitcher.IsChecked(command); }

    // Every view's initial update: after every New and Open, and at start.
    void InitialUpdateViews();
    // The window title for the document's title.
    void UpdateTitle(const std::string& documentTitle);
    // The File menu's recent files.
    void UpdateRecentFilesMenu(const std::vector<std::string>& files);
    // Writes status pane `pane` (0..2).
    void SetStatus(int pane, const wxString& text);
    // Runs a frame command as its menu item would (the window tests use it).
    void RunCommand(int32_t command);
    // The editor is ended from outside (a signal): it closes as File Exit
    // does, without asking.  The forms save their palettes, the settings are
    // written, a level with unsaved changes goes into its recovery copy; then
    // the dialogs up are cancelled and the frame closes once their loops have
    // returned.
    void EndWithoutAsking();
    // Something for the 3D view to do (a change to draw, an input event):
    // its timer wakes when that is due.  False while a modal dialog runs and
    // the view's timer rests (the view then paints as the toolkit asks).
    bool WakeView();
    // The view's timer rests: nothing is due until an event asks.
    bool IsViewResting() const { return !m_ViewTimer.IsRunning(); }

  private:
    void CreateMenus();
    void CreateToolBar2();
    void CreateStatusBar2();
    void CreateClient();
    void BindCommands();

    // The view's timer, window state.
    class CModalHook;
    void OnTimer(wxTimerEvent& event);
    // The view's frame, when one is due, drawn at once rather than at the
    // timer's next tick.
    void DrawViewNow();
    // The event loop is idle: the next frame may start.
    void OnIdle(wxIdleEvent& event);
    // What the view's pacer needs to know now.
    CViewPaceState PaceState() const;
    // Starts the view's timer for its next wake, or stops it to rest.
    void ScheduleView();
    // A modal dialog begins or ends (the toolkit's dialogs too).
    void OnModalEnter();
    void OnModalExit();
    // The History window or the Info window (the modeless windows whose
    // keys are the frame's).
    bool IsModelessWindow(const wxWindow* window) const;
    void ActivateViewUnderCursor();
    void OnActivate(wxActivateEvent& event);
    void OnActivateApp(wxActivateEvent& event);
    void OnMenuOpen(wxMenuEvent& event);
    void OnMenuClose(wxMenuEvent& event);
    void OnClose(wxCloseEvent& event);
    // The last part of EndWithoutAsking, once no modal loop runs.
    void FinishEnding();

    // Commands (MainFrmCommands.cpp).
    void OnUndoRedo(wxCommandEvent& event);
    void OnUpdateUndoRedo(wxUpdateUIEvent& event);
    void OnShowHistory(wxCommandEvent& event);
    void OnProgramOptions(wxCommandEvent& event);
    void OnShowStats(wxCommandEvent& event);
    void OnBatchMapChecker(wxCommandEvent& event);
    void OnToolCommand(wxCommandEvent& event);
    void OnUpdateTool(wxUpdateUIEvent& event);
    void OnShowToggle(wxCommandEvent& event);
    void OnAnimateWorld(wxCommandEvent& event);
    void OnUpdateAnimateWorld(wxUpdateUIEvent& event);
    void OnWireframe(wxCommandEvent& event);
    void OnShadeMode(wxCommandEvent& event);
    void OnPickMode(wxCommandEvent& event);
    // MainFrmKeys.cpp: every key of the command tables, wherever the
    // keyboard is in the frame.
    void OnCharHook(wxKeyEvent& event);
    // A command the active form answers with its button of that id (a
    // disabled button takes it and does nothing); false when the keyboard is
    // not in a form or the form has no such button.
    bool OfferToForm(int32_t command);
    void OnLightTerrain(wxCommandEvent& event);
    void OnGameCamera(wxCommandEvent& event);
    void OnGotoMapCenter(wxCommandEvent& event);
    void OnShowInfo(wxCommandEvent& event);
    void OnLevelSettings(wxCommandEvent& event);
    void OnPlayerSettings(wxCommandEvent& event);
    void OnRandomTerrain(wxCommandEvent& event);
    void OnNotAvailable(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnFileCommand(wxCommandEvent& event);
    void OnRecentFile(wxCommandEvent& event);
    void OnUpdateNeedsMap(wxUpdateUIEvent& event);
    void SyncShowChecks();
    int32_t& ShowFlag(WedShowFlag flag);
    void SetIgnoreButtons();
    void SendHint(WedHint hint);

    // IWedToolHost
    bool HasDocument() override;
    bool HasTerrain() override;
    void ShowMessage(uint32_t stringId) override;
    bool RunNewDocument() override;
    void SetToolMode(int32_t command, uint32_t modeBit) override;
    bool ReplaceForm(const WedTool& tool) override;
    void FormNotAvailable(const WedTool& tool) override;
    void RecalculateLighting() override;
    void FormShown(const WedTool& tool) override;

    CWedDoc* m_pDoc;
    CWedDocTemplate* m_pTemplate;
    CFixedSplitterWnd* m_pSplitter = nullptr;
    CRasterView* m_pView = nullptr;
    CHistoryDlg* m_pHistoryDlg = nullptr; // modeless, a child of the frame
    wxToolBar* m_pToolBar = nullptr;
    wxMenu* m_pFileMenu = nullptr;
    wxMenu* m_pToolMenu = nullptr;
    size_t m_nRecentMenuStart = 0; // the File menu's position of the first recent file
    size_t m_nRecentMenuCount = 0; // recent-file items in the menu, with their separator
    wxTimer m_ViewTimer;
    CViewPacer m_Pacer;
    // When the view's timer is set to fire (while it runs).
    CViewPacer::TimePoint m_ViewWakeAt{};
    std::unique_ptr<CModalHook> m_pModalHook;
    int m_nModalDepth = 0;
    // One input tick is owed: the view may take the keyboard from under the
    // cursor (after a dialog, a menu, the frame activated).
    bool m_bInputOwed = false;
    wxTimer m_EndTimer; // waits for modal loops to return while the editor ends
    int m_nEndTicks = 0;
    bool m_bEnding = false;
    CWedToolSwitcher m_ToolSwitcher;
    int m_nImageSize = 42;
    bool m_bAnimateChecked = true;
    bool m_bInMenuLoop = false;
    bool m_bInfoKeysBound = false; // the Info window passes the frame's keys on
    bool m_bAppActive = true;
    int32_t m_nFillMode = kWedFillSolid;
    wxString m_strStartFolder; // the working folder at start-up
};
