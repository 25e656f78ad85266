// Small pieces the editor's windows share: paths in the engine's form, the
// compiled-in pictures as bitmap bundles, the string table's texts as wx
// strings, and the windows that stand behind the document's interfaces
// (message boxes, the wait cursor).
#pragma once

#include "WedMessages.h"
#include "WedWaitCursor.h"

#include "Q_String.h"

#include <wx/bmpbndl.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <string>

class wxBusyCursor;
class wxFileDialog;
class wxWindow;

// An absolute POSIX path (UTF-8) in the engine's form ("C:\home\x\a.vmp"); an
// empty string when it cannot be converted.
Q_String Zolmark_ToEnginePath(const std::string& posixPath);
// A path as the user gives it (relative or absolute) made absolute and normal.
std::string Zolmark_AbsolutePath(const std::string& path);

// The compiled-in picture `name` (a file name of res/ without ".svg") as a
// bundle of `size` pixels square; an empty bundle for an unknown name.
wxBitmapBundle Zolmark_Picture(const char* name, int size);
// The SVG text of the picture, or null.
const char* Zolmark_PictureSvg(const char* name);
// The toolbar's picture `index` (0..18) at `size` pixels.
wxBitmapBundle Zolmark_ToolbarPicture(int index, int size);

// An engine string (its 8-bit ANSI form) as a wx string.
wxString Zolmark_Text(const Q_String& text);

// A string-table text as a wx string.
wxString Zolmark_String(uint32_t id);

// The title of the editor's message boxes.
constexpr const char* kZolmarkBoxCaption = "Zolmark";

// Message boxes of the document, shown over the main window.
class CWxMessageSink : public IWedMessageSink {
  public:
    WedAnswer ShowMessage(const WedMessage& message) override;
};

// The document's wait cursor: the busy cursor while any scope is open.
class CWxWaitCursor : public IWedWaitCursor {
  public:
    ~CWxWaitCursor() override;
    void BeginWait() override;
    void EndWait() override;

  private:
    int m_nDepth = 0;
    std::unique_ptr<wxBusyCursor> m_pCursor;
};

// Shows a message box with the Windows-style flags and answer (MB_*, IDOK...).
int Zolmark_MessageBox(const wxString& text, const wxString& caption, uint32_t flags);
// Answers every message box that is up with Cancel (IDCANCEL), as when the
// editor is ended from outside.
void Zolmark_CancelMessageBoxes();
// True while a message box is up (its loop is the toolkit's own, which the
// windows library does not count among its event loops).
bool Zolmark_IsMessageBoxShown();

// Messages of the document while nobody is there to read a box (the editor
// ends from outside): written to the error output; every question is
// answered No, or Cancel where it has no No.
class CStderrMessageSink : public IWedMessageSink {
  public:
    WedAnswer ShowMessage(const WedMessage& message) override;
};
// Points the engine's message boxes at real dialogs.
void Zolmark_HookEngineMessageBoxes();

// Told of the modal boxes the toolkit draws itself (its message and file
// dialogs are no windows the program can list) as each one opens and closes.
class IWedModalWatcher {
  public:
    // A message box is about to be shown with this text.
    virtual void MessageBoxShown(const wxString& text) = 0;
    // It has been answered.
    virtual void MessageBoxClosed() = 0;
    // A file dialog is about to be shown modally.
    virtual void FileDialogShown(wxFileDialog& dialog) = 0;
    // It has closed.
    virtual void FileDialogClosed() = 0;

  protected:
    ~IWedModalWatcher() = default;
};
// The one watcher (null: none, as the editor starts).
void Zolmark_SetModalWatcher(IWedModalWatcher* watcher);
// Shows the file dialog modally (telling the watcher); its answer.
int Zolmark_ShowFileDialog(wxFileDialog& dialog);
