// What the window tests watch from inside the program: the message boxes it
// shows.  Without a scenario running nothing is recorded.
#pragma once

#include <functional>
#include <string>

class CWedTestProbe {
  public:
    // A box is about to be shown with this text.
    static void BoxShown(const std::string& text);
    // The scenario's recorder (null: none).
    static void SetRecorder(std::function<void(const std::string&)> recorder);
};
