// The engine's fatal-error path.  Where the engine meets a condition under which
// it cannot go on it calls Q_Fatal: the registered emergency clean-ups run
// (newest first), a task-modal error box captioned "Orvane Fatal" shows the
// message, and the process ends with exit code 1 - unless a debugger is
// attached, which is stopped in instead and may let the caller carry on.
//
// The path allocates nothing itself, so it also serves when memory ran out.
// Four operations are guarded by one interlocked counter: while one runs (a
// fatal error inside a clean-up or inside the box, or on another thread), the
// others skip their work instead of waiting.
#pragma once

#include <cstdint>
#include <source_location>

// An emergency clean-up: called with its registered value, at most once.
using Q_FatalCleanupFn = void (*)(void* arg);

struct Q_FatalCleanup {
    Q_FatalCleanupFn fn;
    void* arg;
};

// Registers {fn, arg} at the end of the registry, unless fn is registered
// already (the first arg then stays).
void Q_AddFatalCleanup(Q_FatalCleanupFn fn, void* arg);
// Removes fn's registration, if any, without calling it.
void Q_RemoveFatalCleanup(Q_FatalCleanupFn fn);
// Empties the registry, calling each clean-up once, newest first.  Each entry
// leaves the registry before its clean-up is called.
void Q_RunFatalCleanups();

// Shows `message` literally (never as a format) in the fatal error box,
// converted to the ANSI code page.  The file and line say where the failing
// check is; they are not shown.
void Q_FatalMessage(const char16_t* message, const char* file, uint32_t line);
void Q_FatalMessage(const wchar_t* message, const char* file, uint32_t line);

bool Q_IsDebuggerPresent();

// The fatal-error procedure.  Does not return unless a debugger is attached
// and resumes.
void Q_Fatal(const char16_t* message, std::source_location where = std::source_location::current());
void Q_Fatal(const wchar_t* message, std::source_location where = std::source_location::current());

// The longest message the box shows, in ANSI bytes; longer ones are cut.
constexpr uint32_t Q_FATAL_MESSAGE_MAX = 2047;
