// The process's folders in the engine's form: a drive letter, a colon and
// backslash separators ("/home/x" is "C:\home\x", the root "/" is "C:"), at most
// WIN32_MAX_PATH characters with the terminator, without a trailing backslash.
// Nothing here allocates, so the engine may call it during static set-up.
#pragma once

#include <cstdint>

// The system's own limit (PATH_MAX): a program or data folder deeper than the
// 260 characters of the original platform works.
constexpr uint32_t WIN32_MAX_PATH = 4096;

// Converts an absolute POSIX path (UTF-8) to the engine's form into `buffer` of
// `count` units.  Returns the length written (without the terminator), or 0 when
// the path is not absolute or the text and its terminator do not fit.
uint32_t Win32_PosixToEnginePath(const char* posixPath, char16_t* buffer, uint32_t count);

// The current directory now.  Returns its length, or 0 when it cannot be read,
// for a null buffer or count 0, or when the text and its terminator do not fit
// into `count` units or WIN32_MAX_PATH characters.
uint32_t Win32_GetCurrentDirectory(char16_t* buffer, uint32_t count);

// The full path of the running program file; the same results as above.
uint32_t Win32_GetModuleFileName(char16_t* buffer, uint32_t count);
