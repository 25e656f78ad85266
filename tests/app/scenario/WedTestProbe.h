// What the window tests watch from inside the program: the message boxes and
// file dialogs it shows, learnt through the windows' modal watcher.
#pragma once

#include <functional>
#include <string>

class wxFileDialog;

class CWedTestProbe {
  public:
    // Becomes the windows' modal watcher (once, before the frame is made).
    static void Install();
    static bool IsBoxShown();
    // The toolkit's own file dialog is no window the program can list.
    static bool IsFileDialogShown();
    // The file dialog that is up, or null.
    static wxFileDialog* GetFileDialog();
    // Told each box's text as it is shown (null: nobody).
    static void SetRecorder(std::function<void(const std::string&)> recorder);
};
