/*
 * Takes the one document through New, Open, Save and close, keeping its path, title and
 * recent-file list in step. File New and the opening of a level first ask through SaveModified,
 * then do the document's work between BeginMapChange and EndMapChange on the raster view, name the
 * result through SetPathName and update the views. An open that waits for the engine parks its
 * path in m_strPendingPath until OnPendingOpenFinished settles it. KeepRecoveryCopy and
 * OfferRecoveryCopy hand an unsaved level from one run to the next through the settings profile.
 */
#include "WedDocTemplate.h"

#include "CWedRecovery.h"
#include "MainFrm.h"
#include "NewLevelDialog.h"
#include "RasterView.h"
#include "WedAppSupport.h"
#include "WedDoc.h"
#include "WedFrameTitle.h"

#include "win32/Win32Platform.h"
#include "win32/Win32Profile.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

wxString FileFilter()
{
    return wxString::FromUTF8(kWedFileFilterName) + "|*.vmp";
}

} // namespace

CWedDocTemplate::CWedDocTemplate(CWedDoc* doc) : m_pDoc(doc)
{
    m_pDoc->SetTitleSink(this);
}

CWedDocTemplate::~CWedDocTemplate()
{
    // The document holds a plain pointer to this object, so it must outlive the template and be
    // told to drop it.
    m_pDoc->SetTitleSink(nullptr);
}

void CWedDocTemplate::SetFrame(CMainFrame* frame)
{
    // The kept dialog is a child of the old frame, so the next Open has to make one under the new
    // frame. The reference is cleared by hand because Destroy may delete a window later.
    if (frame != m_pFrame && m_pOpenDialog) {
        m_pOpenDialog->Destroy();
        m_pOpenDialog = nullptr;
    }
    m_pFrame = frame;
    // Fills the new frame's menu, which covers a list loaded before there was a frame.
    RecentFilesChanged();
}

void CWedDocTemplate::OnTitleChanged(const std::string& title)
{
    if (m_pFrame)
        m_pFrame->UpdateTitle(title);
}

void CWedDocTemplate::OnFileNew()
{
    if (!SaveModified())
        return;
    NewDocument();
}

bool CWedDocTemplate::NewDocument()
{
    if (m_pDoc->WantsNewLevelDialog()) {
        m_pDoc->m_NewLevelDlg.m_pDoc = m_pDoc;
        CNewLevelDialog dialog(m_pFrame, m_pDoc);
        if (dialog.ShowModal() != wxID_OK)
            return false;
    }
    CRasterView* view = m_pFrame ? m_pFrame->GetRasterView() : nullptr;
    // A cancelled dialog has returned by now, so the view is not disturbed for nothing. Each begin
    // needs its end, also after a failure, which `made` reports.
    if (view)
        view->BeginMapChange();
    const bool made = m_pDoc->OnNewDocument() != 0;
    if (view)
        view->EndMapChange(made);
    if (!made)
        return false;
    SetPathName(std::string(), false);
    if (m_pFrame)
        m_pFrame->InitialUpdateViews();
    return true;
}

void CWedDocTemplate::OnFileOpen()
{
    // The dialog shows the folder's levels (an empty file name given to the
    // toolkit's open dialog would select the folder itself in its parent).
    const wxString folder = wxString::FromUTF8(Wed_LevelDialogFolder(m_strPath, wxGetCwd().utf8_string()));
    if (!m_pOpenDialog)
        m_pOpenDialog = new wxFileDialog(m_pFrame, "Open", folder, wxEmptyString, FileFilter(),
                                         wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    wxFileDialog& dialog = *m_pOpenDialog;
    // The dialog is reused, so its folder is set each time to follow the level now open.
    dialog.SetDirectory(folder);
    const int answer = Zolmark_ShowFileDialog(dialog);
    if (answer != wxID_OK)
        return;
    OpenDocumentFile(dialog.GetPath().utf8_string());
}

bool CWedDocTemplate::OpenDocumentFile(const std::string& givenPath)
{
    const std::string path = Zolmark_AbsolutePath(givenPath);
    // The level already open stays as it is.
    if (!m_strPath.empty() && path == m_strPath)
        return true;
    if (!SaveModified())
        return false;
    const Q_String enginePath = Zolmark_ToEnginePath(path);
    // Checked before the document is touched, so a missing file or an unconvertible path costs the
    // user nothing of the old level.
    if (!wxFileName::FileExists(wxString::FromUTF8(path)) || enginePath.IsEmpty()) {
        m_pDoc->ShowMessageText("Cannot open " + path + ".", WedButtons::kOK, WedIcon::kError);
        return false;
    }
    // Still true when the user answered No to saving; it is read now because the open may change
    // the flag.
    const bool wasModified = m_pDoc->IsModified();
    bool opened;
    {
        wxBusyCursor wait;
        // The initial update after a good open fits the camera again.
        CRasterView* view = m_pFrame ? m_pFrame->GetRasterView() : nullptr;
        if (view)
            view->BeginMapChange();
        opened = m_pDoc->OnOpenDocument(enginePath) != 0;
        if (view)
            view->EndMapChange(opened);
    }
    if (!opened) {
        // After a failed open the flag tells what became of the old level: clear means untouched,
        // set means lost. A changed level whose open fails early thus goes from true to clear and
        // is set back to true here.
        if (!m_pDoc->IsModified()) {
            // The old level was not touched.
            m_pDoc->SetModifiedFlag(wasModified);
        } else {
            // The old level is gone: an empty document in its place.
            m_pDoc->OnNewDocument();
            SetPathName(std::string(), false);
        }
        ReportFailedOpen(path);
        return false;
    }
    if (!m_pDoc->m_strPendingPath.IsEmpty()) {
        // The open waits for the engine: the file becomes the level's only
        // once it has opened (OnPendingOpenFinished).
        m_strPendingPath = path;
        // With no name meanwhile, File Save asks for a file instead of writing over one whose
        // level has not loaded.
        SetPathName(std::string(), false);
    } else {
        SetPathName(path, true);
    }
    if (m_pFrame)
        m_pFrame->InitialUpdateViews();
    return true;
}

void CWedDocTemplate::OnPendingOpenFinished(const std::string& enginePath, bool opened)
{
    // Copied before the member is cleared; the path passed in serves only when none was parked.
    const std::string path = m_strPendingPath.empty() ? enginePath : m_strPendingPath;
    m_strPendingPath.clear();
    if (opened) {
        SetPathName(path, true);
        return;
    }
    if (m_pDoc->IsModified()) {
        // The old level is gone: an empty document in its place.
        m_pDoc->OnNewDocument();
    }
    SetPathName(std::string(), false);
    ReportFailedOpen(path);
}

void CWedDocTemplate::ReportFailedOpen(const std::string& path)
{
    m_pDoc->ShowMessageText(CWedDoc::OpenFailureMessage(path, m_pDoc->GetOpenFailure()), WedButtons::kOK,
                            WedIcon::kError);
}

void CWedDocTemplate::AdoptBatchLevel(const std::string& level)
{
    // Every level of the run was saved (or failed to open): nothing to ask.
    m_pDoc->SetModifiedFlag(false);
    // An empty path keeps OpenDocumentFile from taking `level` for the one already open and
    // returning early, so it is really read again.
    m_strPath.clear();
    if (!level.empty() && OpenDocumentFile(level))
        return;
    // Reached when the run left no level or the level would not open.
    m_pDoc->OnNewDocument();
    SetPathName(std::string(), false);
    if (m_pFrame)
        m_pFrame->InitialUpdateViews();
}

void CWedDocTemplate::OpenRecentFile(size_t index)
{
    if (index >= m_RecentFiles.GetFiles().size())
        return;
    // A copy, not a reference: opening adds to the recent files, which can move or replace the
    // entry.
    const std::string path = m_RecentFiles.GetFiles()[index];
    if (!OpenDocumentFile(path) && m_strPath != path) {
        auto& files = m_RecentFiles.GetFiles();
        // Searched by text, since a save made during the unsaved-changes question can shift the
        // entries and make `index` stale.
        for (size_t i = 0; i < files.size(); ++i)
            if (files[i] == path) {
                m_RecentFiles.Remove(i);
                break;
            }
        RecentFilesChanged();
    }
}

bool CWedDocTemplate::OnFileSave()
{
    return DoSave(m_strPath);
}

bool CWedDocTemplate::OnFileSaveAs()
{
    return DoSave(std::string());
}

bool CWedDocTemplate::DoSave(const std::string& givenPath)
{
    std::string path = givenPath;
    // Save As comes with an empty path, and so does Save for a level without a file; both ask for
    // one here.
    if (path.empty()) {
        const wxString folder =
            wxString::FromUTF8(Wed_LevelDialogFolder(m_strPath, wxGetCwd().utf8_string()));
        const wxString name = m_strPath.empty() ? wxString::FromUTF8(Wed_DefaultSaveName(m_pDoc->GetTitle()))
                                                : wxFileName(wxString::FromUTF8(m_strPath)).GetFullName();
        wxFileDialog dialog(m_pFrame, "Save As", folder, name, FileFilter(),
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        const int answer = Zolmark_ShowFileDialog(dialog);
        if (answer != wxID_OK)
            return false;
        // The extension is settled first, then the path is made absolute, so that m_strPath holds
        // the same form that OpenDocumentFile compares with.
        path = Zolmark_AbsolutePath(Wed_WithLevelExtension(dialog.GetPath().utf8_string()));
    }
    const Q_String enginePath = Zolmark_ToEnginePath(path);
    if (enginePath.IsEmpty())
        return false;
    bool saved;
    {
        wxBusyCursor wait;
        saved = m_pDoc->OnSaveDocument(enginePath) != 0;
    }
    // A refused or failed save leaves the file as it was: nothing is deleted.
    if (!saved)
        return false;
    // A new name goes to the document, the title and the recent files; a save under the old name
    // only needs the recent files brought up to date.
    if (path != m_strPath)
        SetPathName(path, true);
    else
        m_RecentFiles.Add(path), RecentFilesChanged();
    return true;
}

bool CWedDocTemplate::SaveModified()
{
    // Without a map there is nothing to save.
    if (!m_pDoc->HasMap())
        m_pDoc->SetModifiedFlag(false);
    if (!m_pDoc->IsModified())
        return true;
    const std::string prompt = Wed_SaveChangesPrompt(m_strPath, m_pDoc->GetTitle());
    switch (
        Zolmark_MessageBox(wxString::FromUTF8(prompt), kZolmarkBoxCaption, MB_YESNOCANCEL | MB_ICONWARNING)) {
    case IDYES:
        // Yes counts only if the save succeeds: a cancelled Save As dialog also gives false, and
        // the caller then keeps the level.
        return DoSave(m_strPath);
    case IDNO:
        return true;
    default:
        return false;
    }
}

void CWedDocTemplate::CloseDocument()
{
    m_pDoc->OnCloseDocument();
}

bool CWedDocTemplate::KeepRecoveryCopy()
{
    if (!m_pDoc->HasMap() || !m_pDoc->IsModified())
        return false;
    Win32Profile& profile = Win32_AppProfile();
    // A local sink, lent to the document for the writing only. The old one must be back before
    // this function returns, which is why the loop leaves by break.
    CStderrMessageSink quiet;
    IWedMessageSink* sink = m_pDoc->GetMessageSink();
    m_pDoc->SetMessageSink(&quiet);
    bool kept = false;
    // The copy holds the level as it stands, checked or not: it is the
    // user's work, not a level for the game yet.
    for (const std::string& copy :
         CWedRecovery::CopyPathsFor(m_strPath, CWedRecovery::FallbackFolderFor(profile.Path()))) {
        std::error_code error;
        // The error is not looked at: if the folder cannot be made, the write below fails and the
        // next place is tried.
        std::filesystem::create_directories(std::filesystem::path(copy).parent_path(), error);
        const Q_String enginePath = Zolmark_ToEnginePath(copy);
        if (enginePath.IsEmpty() || !m_pDoc->WriteLevel(enginePath))
            continue;
        std::fprintf(stderr, "Zolmark: the unsaved level was kept in %s\n", copy.c_str());
        // Remembered only after a good write, together with the level's own path, which is empty
        // for a level without a file.
        CWedRecovery::Remember(profile, {copy, m_strPath});
        kept = true;
        break;
    }
    m_pDoc->SetMessageSink(sink);
    return kept;
}

void CWedDocTemplate::OfferRecoveryCopy()
{
    Win32Profile& profile = Win32_AppProfile();
    const std::optional<CWedRecovery::Copy> copy = CWedRecovery::Pending(profile);
    if (!copy) {
        // A copy remembered but gone (moved or deleted by hand) is forgotten.
        if (!profile.GetString(CWedRecovery::kSection, CWedRecovery::kCopyKey, "").empty())
            CWedRecovery::Forget(profile);
        return;
    }
    const int answer = Zolmark_MessageBox(wxString::FromUTF8(CWedRecovery::OfferText(*copy)),
                                          kZolmarkBoxCaption, MB_YESNO | MB_ICONQUESTION);
    // A box closed without an answer (the editor ended from outside again)
    // offers the copy at the next start.
    if (answer != IDYES && answer != IDNO)
        return;
    // Forgotten before the open, so a copy that does not open is not offered again at every start.
    CWedRecovery::Forget(profile);
    if (answer == IDYES)
        OpenDocumentFile(copy->copy);
}

void CWedDocTemplate::SetPathName(const std::string& path, bool addToRecent)
{
    m_strPath = path;
    // The member keeps the POSIX form while the document gets the engine's form; an empty path
    // means the level has no file in both.
    m_pDoc->SetPathName(path.empty() ? Q_String() : Zolmark_ToEnginePath(path));
    m_pDoc->SetTitle(Wed_DocumentTitleFor(path));
    if (addToRecent && !path.empty()) {
        m_RecentFiles.Add(path);
        RecentFilesChanged();
    }
}

void CWedDocTemplate::LoadRecentFiles()
{
    m_RecentFiles.Load(Win32_AppProfile());
    RecentFilesChanged();
}

void CWedDocTemplate::SaveRecentFiles()
{
    m_RecentFiles.Save(Win32_AppProfile());
}

void CWedDocTemplate::RecentFilesChanged()
{
    // Without a frame the list just waits; SetFrame calls this again.
    if (m_pFrame)
        m_pFrame->UpdateRecentFilesMenu(m_RecentFiles.GetFiles());
}
