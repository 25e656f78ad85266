// What the window tests watch from inside the program: the message boxes it
// shows.  Without a scenario running nothing is recorded.
#pragma once

#include <functional>
#include <string>

class CWedTestProbe {
  public:
    // A box is about to be shown with this text.
    static void BoxShown(const std::string& text);
    // The box has been answered.
    static void BoxClosed();
    static bool IsBoxShown();
    // A file dialog opens (true) or has closed (false); the toolkit's own file
    // dialog is no window the program can list.
    static void FileDialogShown(bool shown);
    static bool IsFileDialogShown();
    // The scenario's recorder (null: none).
    static void SetRecorder(std::function<void(const std::string&)> recorder);
};
