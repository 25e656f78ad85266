// The signals that end the editor from outside: SIGTERM (a logout, a
// shutdown, kill), SIGHUP (its terminal went) and SIGINT (Ctrl+C where it was
// started).  The signal handler itself only writes the signal's number into a
// pipe; the event loop watches the pipe's other end, so the editor's answer
// runs on the user-interface thread between two events, in whichever loop
// runs (a modal dialog's too).
#pragma once

#include <functional>

class CWedEndSignals {
  public:
    using Handler = std::function<void(int signal)>;

    // Catches the three signals and hands each one that arrives to `handler`
    // from the event loop.  False (nothing changed) when the pipe or the
    // loop's watch could not be set up.
    static bool Install(Handler handler);
    // The signals get their default action again.
    static void Uninstall();
};
