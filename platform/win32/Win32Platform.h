// The small part of the Windows interface the engine's base library calls:
// message boxes, the debugger check and the debugger break.  Everything here is
// safe to call on the fatal path: nothing allocates.
#pragma once

#include <cstdint>

// Message-box flags the engine passes (the values are the Windows ones, so
// callers can keep the flag words they were written with).
constexpr uint32_t MB_OK = 0x00000000;
constexpr uint32_t MB_OKCANCEL = 0x00000001;
constexpr uint32_t MB_YESNOCANCEL = 0x00000003;
constexpr uint32_t MB_YESNO = 0x00000004;
constexpr uint32_t MB_ICONERROR = 0x00000010;
constexpr uint32_t MB_ICONQUESTION = 0x00000020;
constexpr uint32_t MB_ICONWARNING = 0x00000030;
constexpr uint32_t MB_ICONINFORMATION = 0x00000040;
constexpr uint32_t MB_TASKMODAL = 0x00002000;
constexpr uint32_t MB_SETFOREGROUND = 0x00010000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows a modal message box.  `text` and `caption` are NUL-terminated bytes in
// the ANSI code page (Windows-1252) as the engine produces them; they are shown
// literally, never used as a format.  Returns the button pressed (IDOK and so on).
using Win32_MessageBoxHook = int (*)(const char* text, const char* caption, uint32_t flags);

// Points message boxes at `hook` (the editor sets one that shows a real dialog;
// tests set a recorder).  Null restores the default, which writes
// "caption: text" to standard error and answers IDOK.  Returns the previous hook.
Win32_MessageBoxHook Win32_SetMessageBoxHook(Win32_MessageBoxHook hook);

int Win32_MessageBox(const char* text, const char* caption, uint32_t flags);

// True when a debugger (a tracer) is attached to this process.
bool Win32_IsDebuggerPresent();

// Stops in the attached debugger (a breakpoint trap).
void Win32_DebugBreak();
