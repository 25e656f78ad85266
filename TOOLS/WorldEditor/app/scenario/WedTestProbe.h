// What the window tests watch from inside the program: the message boxes it
// shows.  Without a scenario running nothing is recorded.
#pragma once

#include <functional>
#include <string>

class wxFileDialog;

class CWedTestProbe {
  public:
    // A box is about to be shown with this text.
    static void BoxShown(const std::string& text);
    // The box has been answered.
    static void BoxClosed();
    static bool IsBoxShown();
    // A file dialog opens (the dialog) or has closed (null); the toolkit's own
    // file dialog is no window the program can list.
    static void FileDialogShown(wxFileDialog* dialog);
    static bool IsFileDialogShown();
    // The file dialog that is up, or null.
    static wxFileDialog* GetFileDialog();
    // The scenario's recorder (null: none).
    static void SetRecorder(std::function<void(const std::string&)> recorder);
};
