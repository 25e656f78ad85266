// The editor's single-document glue: one document for the whole run, and what
// the framework's single-document template did around it, done deliberately
// here.  File New and Open ask first whether unsaved changes should be saved
// (Yes, No, Cancel); a failed open leaves the old level in place when it was
// not touched and an empty document when it was; every New and Open ends with
// the initial update of every view; the window title follows the document
// ("<name> - Varkhold - Zolmark", "Untitled" before the level has a file); the
// recent-file list of 9 is kept in the settings file.
#pragma once

#include "CWedRecentFiles.h"
#include "WedTitle.h"

#include <string>

#include <wx/filedlg.h>
#include <wx/weakref.h>

class CMainFrame;
class CWedDoc;

class CWedDocTemplate : public IWedTitleSink {
  public:
    explicit CWedDocTemplate(CWedDoc* doc);
    ~CWedDocTemplate() override;

    void SetFrame(CMainFrame* frame);

    // The File menu.
    void OnFileNew();
    void OnFileOpen();
    bool OnFileSave();
    bool OnFileSaveAs();

    // A new document: the New Level dialog (not for the first New at start-up,
    // which makes no map), then the document's New.  False when cancelled or
    // refused; the old level then stays as it was.
    bool NewDocument();
    // Opens the level (after the unsaved-changes question); false when it was
    // not opened.  The level already open is not opened again.
    bool OpenDocumentFile(const std::string& path);
    // Opens entry `index` of the recent files; one that does not open leaves
    // the list.
    void OpenRecentFile(size_t index);
    // The unsaved-changes question: true when the document may be dropped
    // (saved, or the user said No), false on Cancel or a failed save.
    bool SaveModified();
    bool CanCloseFrame() { return SaveModified(); }
    // After the batch map checker: the document reopens `level` (the last one
    // the run opened) under its name, or is emptied when it holds none.
    void AdoptBatchLevel(const std::string& level);
    // The document's map was replaced by a new one that has no file yet.
    void OnNewMapWithoutFile() { SetPathName(std::string(), false); }
    // The frame closes: the document lets its level go.
    void CloseDocument();
    // The editor is ended from outside: a level with unsaved changes goes
    // into its recovery copy (never over its own file), which the settings
    // remember.  True when a copy was written.  Messages go to the error
    // output: nobody is there to answer a box.
    bool KeepRecoveryCopy();
    // At start: a recovery copy kept when the editor was last ended from
    // outside is offered; Yes opens it.  Offered once, whatever the answer.
    void OfferRecoveryCopy();

    void LoadRecentFiles();
    void SaveRecentFiles();
    const CWedRecentFiles& GetRecentFiles() const { return m_RecentFiles; }
    // The level's file (an absolute POSIX path); empty before it has one.
    const std::string& GetPath() const { return m_strPath; }

    void OnTitleChanged(const std::string& title) override;
    // A level whose open waited for the engine: opened, it becomes the
    // level's file (title and recent files); failed, the user is told and an
    // empty document takes its place, naming no file.
    void OnPendingOpenFinished(const std::string& path, bool opened) override;

  private:
    // The message box of an open that failed.
    void ReportFailedOpen(const std::string& path);
    // Save to `path`, or ask for a file first when it is empty.
    bool DoSave(const std::string& path);
    void SetPathName(const std::string& path, bool addToRecent);
    void RecentFilesChanged();

    CWedDoc* m_pDoc;
    CMainFrame* m_pFrame = nullptr;
    // File Open's dialog, made at the first Open and shown again at every
    // later one: taking the toolkit's file chooser down took longer than
    // opening the largest level, between the user's choice and the level
    // drawn.  A child of the frame, which destroys it (the reference then
    // reads null).
    wxWeakRef<wxFileDialog> m_pOpenDialog;
    CWedRecentFiles m_RecentFiles;
    std::string m_strPath;
    // The file of an open that waits for the engine (absolute POSIX path).
    std::string m_strPendingPath;
};
