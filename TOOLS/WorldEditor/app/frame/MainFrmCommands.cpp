// The frame's commands: tools, show toggles, the view commands, the level
// dialogs, help and about, and the File menu's hand-over to the document glue.
#include "MainFrm.h"

#include "BatchMapCheckerDlg.h"

#include "HistoryDlg.h"
#include "StatsSheets.h"

#include "CWedFrameCamera.h"
#include "FixedSplitterWnd.h"
#include "LevelPropertiesDialog.h"
#include "RasterView.h"
#include "ToolFormView.h"
#include "WedAboutDlg.h"
#include "WedAppSupport.h"
#include "WedDoc.h"
#include "WedDocTemplate.h"
#include "WedTerrainOps.h"
#include "WedStrings.h"

#include "Q_Rasterizer.h"
#include "Q_RasterizerTable.h"
#include "win32/Win32Shell.h"
#include "win32/Win32Text.h"

#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/toolbar.h>

namespace {

// The window id of a command, and the command of an event from the windows.
int Id(int32_t command)
{
    // Frame code speaks in command ids and the toolkit in window ids, so each id handed to Bind,
    // Check or FindItem in the frame's commands goes through Id(). CommandOf() turns an event's id
    // back before it is compared with an ID_ constant.
    return Wed_WindowIdOf(command);
}

int32_t CommandOf(const wxEvent& event)
{
    return Wed_CommandOfWindowId(event.GetId());
}

} // namespace

// Ties the window events and the menu commands to their handlers. Tools and show toggles come from
// their tables, so a new table entry is bound without a change here, while a single command needs
// its own line. Commands that share a handler, such as Undo and Redo, are told apart inside it by
// CommandOf().
void CMainFrame::BindCommands()
{
    Bind(wxEVT_TIMER, &CMainFrame::OnTimer, this);
    Bind(wxEVT_IDLE, &CMainFrame::OnIdle, this);
    Bind(wxEVT_ACTIVATE, &CMainFrame::OnActivate, this);
    Bind(wxEVT_ACTIVATE_APP, &CMainFrame::OnActivateApp, this);
    Bind(wxEVT_MENU_OPEN, &CMainFrame::OnMenuOpen, this);
    Bind(wxEVT_MENU_CLOSE, &CMainFrame::OnMenuClose, this);
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_CHAR_HOOK, &CMainFrame::OnCharHook, this);

    for (const WedTool& tool : Wed_GetTools()) {
        Bind(wxEVT_MENU, &CMainFrame::OnToolCommand, this, Id(tool.command));
        Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateTool, this, Id(tool.command));
    }
    for (const WedShowToggle& toggle : Wed_GetShowToggles())
        Bind(wxEVT_MENU, &CMainFrame::OnShowToggle, this, Id(toggle.command));
    Bind(wxEVT_MENU, &CMainFrame::OnAnimateWorld, this, Id(ID_ANIMATE_WORLD));
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateAnimateWorld, this, Id(ID_ANIMATE_WORLD));
    Bind(wxEVT_MENU, &CMainFrame::OnWireframe, this, Id(ID_WIREFRAME));
    Bind(wxEVT_MENU, &CMainFrame::OnShadeMode, this, Id(ID_SHADE_FLAT));
    Bind(wxEVT_MENU, &CMainFrame::OnShadeMode, this, Id(ID_SHADE_GOURAUD));
    Bind(wxEVT_MENU, &CMainFrame::OnPickMode, this, Id(ID_PICK_EYE_DROPPER));
    Bind(wxEVT_MENU, &CMainFrame::OnPickMode, this, Id(ID_PICK_MAGIC_WAND));
    Bind(wxEVT_MENU, &CMainFrame::OnLightTerrain, this, Id(ID_LIGHT_TERRAIN));
    Bind(wxEVT_MENU, &CMainFrame::OnGameCamera, this, Id(ID_GAME_CAMERA));
    Bind(wxEVT_MENU, &CMainFrame::OnGotoMapCenter, this, Id(ID_GOTO_MAP_CENTER));
    Bind(wxEVT_MENU, &CMainFrame::OnLevelSettings, this, Id(ID_LEVEL_SETTINGS));
    Bind(wxEVT_MENU, &CMainFrame::OnPlayerSettings, this, Id(ID_PLAYER_SETTINGS));
    Bind(wxEVT_MENU, &CMainFrame::OnUndoRedo, this, Id(ID_EDIT_UNDO));
    Bind(wxEVT_MENU, &CMainFrame::OnUndoRedo, this, Id(ID_EDIT_REDO));
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateUndoRedo, this, Id(ID_EDIT_UNDO));
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateUndoRedo, this, Id(ID_EDIT_REDO));
    Bind(wxEVT_MENU, &CMainFrame::OnShowHistory, this, Id(ID_SHOW_HISTORY));
    Bind(wxEVT_MENU, &CMainFrame::OnShowInfo, this, Id(ID_SHOW_INFO));
    Bind(wxEVT_MENU, &CMainFrame::OnProgramOptions, this, Id(ID_PROGRAM_OPTIONS));
    Bind(wxEVT_MENU, &CMainFrame::OnShowStats, this, Id(ID_SHOW_STATS));
    Bind(wxEVT_MENU, &CMainFrame::OnBatchMapChecker, this, Id(ID_BATCH_MAP_CHECKER));
    Bind(wxEVT_MENU, &CMainFrame::OnRandomTerrain, this, Id(ID_RANDOM_TERRAIN));
    Bind(wxEVT_MENU, &CMainFrame::OnNotAvailable, this, Id(ID_IMPORT_HEIGHTMAP));
    Bind(wxEVT_MENU, &CMainFrame::OnHelp, this, Id(ID_HELP_ZOLMARK));
    Bind(wxEVT_MENU, &CMainFrame::OnAbout, this, Id(ID_APP_ABOUT));
    for (int32_t command : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_APP_EXIT})
        Bind(wxEVT_MENU, &CMainFrame::OnFileCommand, this, Id(command));
    // One binding covers the whole run of recent-file ids. Both ends of the range are included,
    // hence the - 1: with a count of 4 it would run from FILE1 to FILE1 + 3. The window ids of
    // these commands must therefore follow one another as the commands do.
    Bind(wxEVT_MENU, &CMainFrame::OnRecentFile, this, Id(ID_FILE_MRU_FILE1),
         Id(ID_FILE_MRU_FILE1 + kWedRecentFileCount - 1));
    // These items are greyed while no map is loaded. The handlers are reached through RunCommand()
    // too, which does not look at the greying, so this does not replace their own tests.
    for (int32_t command : {ID_LIGHT_TERRAIN, ID_GAME_CAMERA, ID_GOTO_MAP_CENTER, ID_FILE_SAVE, ID_FILE_SAVE_AS,
                            ID_LEVEL_SETTINGS})
        Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateNeedsMap, this, Id(command));
}

// Builds the event a menu item would send and has it handled before returning; a command that
// opens a modal dialog returns after the dialog closes. The enabled state set by the update
// handlers is not consulted, so a handler that needs a document or a terrain has to test for it.
void CMainFrame::RunCommand(int32_t command)
{
    wxCommandEvent event(wxEVT_MENU, Id(command));
    event.SetEventObject(this);
    ProcessWindowEvent(event);
}

// Does nothing while there is no view, so commands may call it without testing m_pView. Commands
// that run a dialog call it before ShowModal(), which does not return until the dialog is closed.
void CMainFrame::SetIgnoreButtons()
{
    if (m_pView)
        m_pView->SetIgnoreButtons();
}

void CMainFrame::SendHint(WedHint hint)
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(nullptr, WedOrigin::kMainFrame, hint);
}

// --- tools ---

void CMainFrame::OnToolCommand(wxCommandEvent& event)
{
    // The switcher decides what happens and works on the frame through the IWedToolHost methods
    // that follow, so a tool change is spread over those callbacks rather than done here.
    m_ToolSwitcher.OnToolCommand(CommandOf(event));
}

void CMainFrame::OnUpdateTool(wxUpdateUIEvent& event)
{
    event.Enable(true);
    // The check is taken from the switcher, not from the click. A button that toggled itself when
    // pressed is set right again if the tool did not change.
    event.Check(m_ToolSwitcher.IsChecked(CommandOf(event)));
}

bool CMainFrame::HasDocument()
{
    return m_pDoc != nullptr;
}

bool CMainFrame::HasTerrain()
{
    return m_pDoc && m_pDoc->HasMap();
}

void CMainFrame::ShowMessage(uint32_t stringId)
{
    m_pDoc->ShowMessage(stringId);
}

bool CMainFrame::RunNewDocument()
{
    return m_pTemplate->NewDocument();
}

// Checks the item of the chosen command and unchecks the other tools' items. Tools without a menu
// text are passed over, as they have no item to check. The mode is stored before the hint goes
// out, so a view that answers the hint reads the new mode. Needs a document.
void CMainFrame::SetToolMode(int32_t command, uint32_t modeBit)
{
    SetIgnoreButtons();
    for (const WedTool& tool : Wed_GetTools())
        if (tool.menuText)
            m_pToolMenu->Check(Id(tool.command), tool.command == command);
    m_pDoc->m_nToolMode = modeBit;
    SendHint(WedHint::kToolChanged);
}

bool CMainFrame::ReplaceForm(const WedTool& tool)
{
    // The new form is made before the old one is touched. When the factory has none for this
    // class, the left pane keeps its form and the caller learns of it by the false result.
    CToolFormView* form = CToolFormFactory::Create(tool.formClass, m_pSplitter, m_pDoc);
    if (!form)
        return false;
    m_pSplitter->ReplaceLeft(form);
    return true;
}

void CMainFrame::FormNotAvailable(const WedTool& tool)
{
    // Names the form that stays. If the current tool is not in the table, the text falls back to
    // "the current form stays".
    const WedTool* current = Wed_FindTool(m_ToolSwitcher.GetCurrentTool());
    SetStatusText(wxString::Format("%s: this tool's form is not part of this version; the %s form stays.",
                                   wxString::FromUTF8(tool.name),
                                   wxString::FromUTF8(current ? current->name : "current")),
                  0);
}

void CMainFrame::RecalculateLighting()
{
    // The handler is called directly, not through the event system. It ignores the event's
    // contents and returns at once when there is no terrain.
    wxCommandEvent event(wxEVT_MENU, Id(ID_LIGHT_TERRAIN));
    OnLightTerrain(event);
}

void CMainFrame::FormShown(const WedTool&)
{
    // The form is filled before it takes the keyboard. The focus matters to commands as well:
    // OfferToForm() gives a command to the form's buttons while the focus is inside the form.
    if (CToolFormView* form = GetForm()) {
        form->OnInitialUpdate();
        form->SetFocus();
    }
}

// --- show toggles ---

int32_t& CMainFrame::ShowFlag(WedShowFlag flag)
{
    // Yields a reference into the document, so callers can both read and change the flag; m_pDoc
    // must be set. The freeze flag leaves the switch and is returned at the end. An enumerator
    // added without a case here would end there too and act on m_bFreezeVisibility.
    switch (flag) {
    case WedShowFlag::kObjects:
        return m_pDoc->m_bShowObjects;
    case WedShowFlag::kClouds:
        return m_pDoc->m_bShowClouds;
    case WedShowFlag::kEffects:
        return m_pDoc->m_bShowEffects;
    case WedShowFlag::kForest:
        return m_pDoc->m_bShowForest;
    case WedShowFlag::kRice:
        return m_pDoc->m_bShowRice;
    case WedShowFlag::kSoundPoints:
        return m_pDoc->m_bShowSoundPoints;
    case WedShowFlag::kTagPoints:
        return m_pDoc->m_bShowTagPoints;
    case WedShowFlag::kWater:
        return m_pDoc->m_bShowWater;
    case WedShowFlag::kEmitters:
        return m_pDoc->m_bShowEmitters;
    case WedShowFlag::kSoundRanges:
        return m_pDoc->m_bShowSoundRanges;
    case WedShowFlag::kNormals:
        return m_pDoc->m_bShowNormals;
    case WedShowFlag::kGrid:
        return m_pDoc->m_bShowGrid;
    case WedShowFlag::kFreezeVisibility:
        break;
    }
    return m_pDoc->m_bFreezeVisibility;
}

void CMainFrame::OnShowToggle(wxCommandEvent& event)
{
    const WedShowToggle* toggle = Wed_FindShowToggle(CommandOf(event));
    if (!toggle || !m_pDoc)
        return;
    int32_t& flag = ShowFlag(toggle->flag);
    // Any nonzero value counts as on and becomes 0; 0 becomes 1. As flag is a reference, this
    // writes the document's own field, and the menu check and the hint below follow the new value.
    flag = flag ? 0 : 1;
    SetIgnoreButtons();
    // The check is set from the flag because the command may come from a key, where no menu item
    // has toggled itself. FindItem() comes first since Check() must not be given an id the menu
    // bar lacks.
    if (toggle->menuText && GetMenuBar()->FindItem(Id(toggle->command)))
        GetMenuBar()->Check(Id(toggle->command), flag != 0);
    SendHint(toggle->hint);
}

// Works the other way round from OnShowToggle(): the document's flags stay as they are and the
// menu is made to match them. One hint at the end stands for all the flags.
void CMainFrame::SyncShowChecks()
{
    if (!m_pDoc)
        return;
    SetIgnoreButtons();
    for (const WedShowToggle& toggle : Wed_GetShowToggles())
        if (toggle.menuText && GetMenuBar()->FindItem(Id(toggle.command)))
            GetMenuBar()->Check(Id(toggle.command), ShowFlag(toggle.flag) != 0);
    GetMenuBar()->Check(Id(ID_ANIMATE_WORLD), m_pDoc->m_bAnimate != 0);
    SendHint(WedHint::kShowFlags);
}

// --- view commands ---

void CMainFrame::OnAnimateWorld(wxCommandEvent&)
{
    if (!m_pDoc)
        return;
    m_pDoc->m_bAnimate = m_pDoc->m_bAnimate ? 0 : 1;
    // The frame keeps this check apart from the document's flag. The sounds below and the item's
    // update handler go by the frame's check.
    m_bAnimateChecked = !m_bAnimateChecked;
    // Off, the view draws only what changes; on, it draws on and on while it
    // holds the keyboard (the pacer reads the check).
    if (m_pView) {
        if (!m_bAnimateChecked)
            m_pView->GetEngine().PauseSounds();
        else
            m_pView->GetEngine().ResumeSounds();
    }
    SendHint(WedHint::kRedraw);
    // The view's timer may be at rest when the command arrives; waking it lets the pacer act on
    // the new check.
    WakeView();
}

void CMainFrame::OnUpdateAnimateWorld(wxUpdateUIEvent& event)
{
    event.Enable(true);
    event.Check(m_bAnimateChecked);
}

void CMainFrame::OnWireframe(wxCommandEvent&)
{
    // The frame holds the current mode, so stepping to the next one works without a document. The
    // document gets a copy, and the rasterizer is told when it is installed and offers the call.
    m_nFillMode = Wed_NextFillMode(m_nFillMode);
    GetMenuBar()->Check(Id(ID_WIREFRAME), m_nFillMode == kWedFillWireframe);
    if (m_pDoc)
        m_pDoc->m_nFillMode = m_nFillMode;
    if (Rasterizer_IsInstalled() && Rast_SetFillMode)
        Rast_SetFillMode(m_nFillMode);
    SendHint(WedHint::kRedraw);
}

void CMainFrame::OnShadeMode(wxCommandEvent& event)
{
    // Flat gives 1 and Gouraud gives 2. Any other command bound to this handler would also give 2.
    const int32_t mode = CommandOf(event) == ID_SHADE_FLAT ? 1 : 2;
    if (m_pDoc)
        m_pDoc->m_nShadeMode = mode;
    if (Rasterizer_IsInstalled() && Rast_SetShadeMode)
        Rast_SetShadeMode(mode);
    SendHint(WedHint::kRedraw);
}

void CMainFrame::OnPickMode(wxCommandEvent& event)
{
    // Offered to the active view first: a tool form answers these ids with
    // its own buttons (the light form's New Light among them).
    if (!m_pDoc || OfferToForm(CommandOf(event)))
        return;
    // Reached when no form button took the command. A disabled button takes it as well, and then
    // the document's pick mode stays unchanged. The eye dropper stores 1, the magic wand 8.
    m_pDoc->m_nPickMode = CommandOf(event) == ID_PICK_EYE_DROPPER ? 1 : 8;
    SendHint(WedHint::kPickMode);
}

void CMainFrame::OnLightTerrain(wxCommandEvent&)
{
    if (!HasTerrain())
        return;
    // The wait cursor lasts as long as this object, so it covers both the lighting and the redraw
    // hint. HasTerrain() above has also made sure that m_pDoc is not null.
    CWedWaitScope wait(m_pDoc->GetWaitCursor());
    m_pDoc->LightTerrain();
    SendHint(WedHint::kRedraw);
}

void CMainFrame::OnGameCamera(wxCommandEvent&)
{
    if (!HasTerrain() || !m_pView) {
        // A check item toggles itself when clicked, so the check has to be taken off again when
        // the command cannot run.
        GetMenuBar()->Check(Id(ID_GAME_CAMERA), false);
        return;
    }
    GetMenuBar()->Check(Id(ID_GAME_CAMERA), true);
    SetIgnoreButtons();
    // One redraw from the game's viewpoint while the document says the game
    // camera is up; then the editor's camera takes that viewpoint over.
    CWedFrameCamera::ShowGameView(m_pDoc->m_GameCamera, *m_pDoc->GetTerrain(), m_pView->GetCamera());
    // The flag is up just for the redraw and the hint that follow. It must be down again before
    // TakeGameView() and the last redraw, which show the editor's own camera at the new viewpoint.
    m_pDoc->m_bGameCameraActive = 1;
    m_pView->Redraw();
    SendHint(WedHint::kRedraw);
    m_pDoc->m_bGameCameraActive = 0;
    GetMenuBar()->Check(Id(ID_GAME_CAMERA), false);
    CWedFrameCamera::TakeGameView(m_pView->GetCamera(), m_pDoc->m_GameCamera, m_pDoc->m_fNearPlane,
                                  m_pDoc->m_fBackClip);
    m_pView->Redraw();
}

void CMainFrame::OnGotoMapCenter(wxCommandEvent&)
{
    if (!HasTerrain() || !m_pView)
        return;
    CWedFrameCamera::GotoMapCenter(m_pView->GetCamera(), m_pDoc->m_GameCamera, m_pDoc->m_bGameCameraActive != 0,
                                   *m_pDoc->GetTerrain());
    m_pView->Redraw();
}

void CMainFrame::OnShowInfo(wxCommandEvent&)
{
    if (!m_pView || !m_pView->GetInfoWindow())
        return;
    wxDialog* info = m_pView->GetInfoWindow();
    // The Info window is shown and hidden again, not remade, so one binding lasts. Binding at each
    // call would stack handlers, and a key that OnCharHook() skips would pass through it several
    // times.
    if (!m_bInfoKeysBound) {
        // The frame's keys work while the keyboard is in the Info window.
        info->Bind(wxEVT_CHAR_HOOK, &CMainFrame::OnCharHook, this);
        m_bInfoKeysBound = true;
    }
    info->Show(!info->IsShown());
}

void CMainFrame::OnUpdateNeedsMap(wxUpdateUIEvent& event)
{
    // False both without a document and with a document that holds no map.
    event.Enable(HasTerrain());
}

// --- history ---

void CMainFrame::OnUndoRedo(wxCommandEvent& event)
{
    if (!m_pDoc)
        return;
    SetIgnoreButtons();
    if (CommandOf(event) == ID_EDIT_UNDO)
        m_pDoc->Undo();
    else
        m_pDoc->Redo();
    SendHint(WedHint::kRedraw);
}

void CMainFrame::OnUpdateUndoRedo(wxUpdateUIEvent& event)
{
    // Without a document both items are disabled; otherwise each asks the document about its own
    // direction.
    event.Enable(m_pDoc && (CommandOf(event) == ID_EDIT_UNDO ? m_pDoc->CanUndo() : m_pDoc->CanRedo()));
}

// A toggle with three cases: a window on show is hidden, a hidden one is used again, and a missing
// one is made on first use. It is refreshed before it is shown, so it opens with the current
// history.
void CMainFrame::OnShowHistory(wxCommandEvent&)
{
    if (!m_pDoc)
        return;
    SetIgnoreButtons();
    if (m_pHistoryDlg && m_pHistoryDlg->IsShown()) {
        m_pHistoryDlg->Hide();
        return;
    }
    if (!m_pHistoryDlg) {
        // Made with the frame as parent, so the toolkit destroys it along with the frame and
        // nothing here deletes it.
        m_pHistoryDlg = new CHistoryDlg(this, m_pDoc);
        // The frame's keys work while the keyboard is in the History window.
        m_pHistoryDlg->Bind(wxEVT_CHAR_HOOK, &CMainFrame::OnCharHook, this);
    }
    m_pHistoryDlg->Refresh(m_pDoc);
    m_pHistoryDlg->Show();
    m_pHistoryDlg->Raise();
}

void CMainFrame::OnProgramOptions(wxCommandEvent&)
{
    SetIgnoreButtons();
    CProgramOptionSheet sheet(this, m_pDoc);
    sheet.ShowModal();
}

void CMainFrame::OnShowStats(wxCommandEvent&)
{
    SetIgnoreButtons();
    CStatsSheet sheet(this, m_pDoc);
    sheet.ShowModal();
}

// A modified document leads to a question first. Yes with a successful save goes on, Yes with a
// failed or cancelled save returns, and No goes on with the changes unsaved. An unmodified
// document goes straight to the checker.
void CMainFrame::OnBatchMapChecker(wxCommandEvent&)
{
    SetIgnoreButtons();
    if (!m_pDoc) {
        // The toolkit's box is used here because the usual ShowMessage() belongs to the document,
        // which is what is missing.
        wxMessageBox(Zolmark_String(IDS_NO_DOCUMENT), "Zolmark", wxOK, this);
        return;
    }
    // The checker opens other levels into this document: unsaved work is
    // saved first (an untitled map through Save As), and a refused or
    // cancelled save keeps the checker closed.
    if (m_pDoc->IsModified() &&
        m_pDoc->ShowMessage(IDS_SESSION_NOT_SAVED, WedButtons::kYesNo, WedIcon::kWarning) == WedAnswer::kYes &&
        !m_pTemplate->OnFileSave())
        return;

    CBatchMapCheckerDlg dialog(this, m_pDoc, m_pDoc->GetMessageSink());
    // Batch mode spans the whole modal loop, in which the checker's run takes place. It is cleared
    // before AdoptBatchLevel(), so the held level is opened in the normal mode.
    m_pDoc->m_bBatchMode = 1;
    dialog.ShowModal();
    m_pDoc->m_bBatchMode = 0;
    // The document now holds the last level the run opened, read without its
    // tile set or device work: open that level properly under its own name.
    if (dialog.GetChecker().HasRun())
        m_pTemplate->AdoptBatchLevel(dialog.GetChecker().GetHeldLevel());
}

void CMainFrame::OnNotAvailable(wxCommandEvent& event)
{
    SetIgnoreButtons();
    wxMenuItem* item = GetMenuBar()->FindItem(event.GetId());
    // The label comes without its mnemonic and shortcut, ready for the status bar. If no item or
    // label is found, the text begins "This command: not part of".
    wxString what = item ? item->GetItemLabelText() : wxString();
    if (what.empty())
        what = "This command";
    SetStatusText(what + ": not part of this version of the editor yet.", 0);
}

// --- dialogs ---

void CMainFrame::OnLevelSettings(wxCommandEvent&)
{
    if (!m_pDoc)
        return;
    SetIgnoreButtons();
    CLevelPropertiesDialog dialog(this, m_pDoc);
    dialog.ShowModal();
}

void CMainFrame::OnPlayerSettings(wxCommandEvent&)
{
    if (!m_pDoc)
        return;
    SetIgnoreButtons();
    CPlayerPropertiesDialog dialog(this, m_pDoc);
    dialog.ShowModal();
}

void CMainFrame::OnRandomTerrain(wxCommandEvent&)
{
    if (!m_pDoc)
        return;
    SetIgnoreButtons();
    CRandomTerrainValues values;
    // The dialog starts from the values kept in the document.
    values.LoadFrom(m_pDoc->m_nRandomTerrain);
    CRandomTerrainDialog dialog(this, m_pDoc, values);
    // The document is asked to confirm only after OK, as the test stops at a cancelled dialog. If
    // either says no, the file name and the views are left alone.
    if (dialog.ShowModal() != wxID_OK || !m_pDoc->ConfirmRandomTerrain(dialog.GetValues()))
        return;
    // A new map: it has no file yet.
    if (m_pTemplate)
        m_pTemplate->OnNewMapWithoutFile();
    // The whole map has been replaced, so the views get the full initial update that follows a New
    // or an Open instead of a redraw hint. It comes after the template has dropped the old file.
    InitialUpdateViews();
}

void CMainFrame::OnHelp(wxCommandEvent&)
{
    // Our own short guide: in the start folder when one was put there,
    // otherwise the one beside the program.
    const wxString name = "Varkhold - Zolmark.html";
    wxFileName guide(m_strStartFolder, name);
    if (!guide.FileExists())
        guide = wxFileName(wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath(), name);
    // The path goes through the engine's form and back to UTF-8 for the opener. When no wide text
    // results, the string stays empty, and the test below shows the message without trying the
    // opener.
    const Q_String enginePath = Zolmark_ToEnginePath(guide.GetFullPath().utf8_string());
    const std::string file =
        enginePath.GetWide() ? Win32_WideToUtf8String(enginePath.GetWide()) : std::string();
    // The opener runs on by itself; when it gives up (no program for the
    // guide, or that program failed) the user is told as when it cannot start.
    const auto ended = [](int status) {
        if (status == 0 || !wxTheApp)
            return;
        // The message is left to the event loop, by which time the frame may be gone. The lambda
        // therefore captures nothing and looks the frame up afresh when it runs.
        wxTheApp->CallAfter([] {
            if (auto* frame = dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()); frame && frame->m_pDoc)
                frame->m_pDoc->ShowMessage(IDS_HELP_NOT_OPENED);
        });
    };
    // By the ShellExecute convention a result of 32 or less means the start failed. A later
    // failure is reported through the callback instead.
    if (file.empty() || Win32_ShellExecuteWatched("open", file.c_str(), SW_SHOWNORMAL, ended) <= 32)
        m_pDoc->ShowMessage(IDS_HELP_NOT_OPENED);
}

void CMainFrame::OnAbout(wxCommandEvent&)
{
    CWedAboutDlg dialog(this);
    dialog.ShowModal();
}

// --- File ---

void CMainFrame::OnFileCommand(wxCommandEvent& event)
{
    SetIgnoreButtons();
    switch (CommandOf(event)) {
    case ID_FILE_NEW:
        m_pTemplate->OnFileNew();
        break;
    case ID_FILE_OPEN:
        m_pTemplate->OnFileOpen();
        break;
    case ID_FILE_SAVE:
        m_pTemplate->OnFileSave();
        break;
    case ID_FILE_SAVE_AS:
        m_pTemplate->OnFileSaveAs();
        break;
    case ID_APP_EXIT:
        // Close() sends the close event, so File Exit takes the same path through OnClose() as the
        // window's own close button.
        Close();
        break;
    default:
        break;
    }
}

void CMainFrame::OnRecentFile(wxCommandEvent& event)
{
    SetIgnoreButtons();
    // Turns the command into an index counted from 0: FILE1 gives 0 and FILE1 + 3 gives 3. The
    // bound range keeps the index below kWedRecentFileCount.
    m_pTemplate->OpenRecentFile(size_t(CommandOf(event) - ID_FILE_MRU_FILE1));
}
