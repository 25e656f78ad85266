// Opening a document with the program the desktop associates with it, in the
// manner of ShellExecute with the verb "open" (the editor opens its help
// document this way).
//
// The document is handed to `xdg-open` as one argument of an argument vector,
// never through a shell, so blanks, quotes, semicolons and other characters in
// its name reach the program unchanged.  The call does not wait for the program.
#pragma once

#include <cstdint>
#include <functional>

// Show commands the callers pass (Windows values; the desktop decides how the
// program's window is shown, so they are accepted and not used).
constexpr int SW_SHOWNORMAL = 1;

// Results of Win32_ShellExecute (Windows values): above 32 means the program
// was started, 32 or below is one of the failures.
constexpr intptr_t SHELL_ERROR_FILE_NOT_FOUND = 2; // the document does not exist
constexpr intptr_t SHELL_ERROR_PATH_NOT_FOUND = 3; // nor does its folder
constexpr intptr_t SHELL_ERR_ACCESSDENIED = 5;     // the document's folder cannot be searched
constexpr intptr_t SHELL_ERR_OOM = 8;              // no resources to start a program
constexpr intptr_t SHELL_ERR_NOASSOC = 31;         // an unsupported verb, or the opener cannot be started
constexpr intptr_t SHELL_STARTED = 42;

// Opens the document `file` (a path in the engine's form, resolved as by the
// file layer; a relative one is taken from the current directory and handed on
// as an absolute path, so a name starting with "-" cannot be read as an
// option).  `operation` must be "open" (in any letter case) or null, which
// means "open".  Returns SHELL_STARTED when the opener was started; the opener
// reports its own failures to the user.
intptr_t Win32_ShellExecute(const char* operation, const char* file, int showCommand);

// Win32_ShellExecute that also tells when the opener it started has ended:
// `ended` gets the opener's exit status (0 when it opened the document; a
// non-zero status is its failure, such as no program for the document), or -1
// when a signal ended it.  It is called on a thread of its own, never when the
// opener could not be started (the result tells that), and never from inside
// this call.
using Win32ShellOpenerEnded = std::function<void(int status)>;
intptr_t Win32_ShellExecuteWatched(const char* operation, const char* file, int showCommand,
                                   Win32ShellOpenerEnded ended);

// The program started to open documents: "xdg-open", looked up on the PATH.
// Tests set a script of their own so that nothing real is launched; null
// restores "xdg-open".
void Win32_SetShellOpenProgram(const char* program);
