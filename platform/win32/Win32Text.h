// Text conversions of the platform layer, in the manner of MultiByteToWideChar
// and WideCharToMultiByte.  The engine's wide text is UTF-16 (char16_t); its
// "ANSI code page" is Windows-1252 (text read from game files); text handed to
// the operating system (file names) is UTF-8.
//
// Every conversion takes a source count in units; WIN32_NUL_TERMINATED makes it
// run up to and including the source's NUL, which is then converted too.  With a
// null destination (or a destination size of 0) it returns the number of units
// the result needs.  Otherwise it returns the number of units written, or 0 when
// the destination is too small (its content is then not to be used).  Nothing
// here allocates except the two std::string forms at the end.
#pragma once

#include <cstdint>
#include <string>

constexpr uint32_t WIN32_NUL_TERMINATED = 0xFFFFFFFFu;

// One Windows-1252 byte as UTF-16.  The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control codes of the same
// value, as Windows does.
char16_t Win32_AnsiCharToWide(unsigned char ansi);

// One UTF-16 unit as a Windows-1252 byte.  Returns 1 and the byte when the code
// page has the character, else 0 and '?'.
int Win32_WideCharToAnsi(char16_t wide, char* ansi);

// Windows-1252 bytes to UTF-16: one unit per byte.
uint32_t Win32_AnsiToWide(const char* src, uint32_t srcBytes, char16_t* dst, uint32_t dstCount);

// UTF-16 to Windows-1252: characters the code page lacks become '?', a
// surrogate pair becomes a single '?'.
uint32_t Win32_WideToAnsi(const char16_t* src, uint32_t srcUnits, char* dst, uint32_t dstSize);

// UTF-8 to UTF-16.  Malformed sequences (bad or missing continuation bytes,
// overlong forms, encoded surrogates, values past U+10FFFF) become U+FFFD, one
// for each maximal ill-formed part.
uint32_t Win32_Utf8ToWide(const char* src, uint32_t srcBytes, char16_t* dst, uint32_t dstCount);

// UTF-16 to UTF-8.  A lone surrogate becomes U+FFFD.
uint32_t Win32_WideToUtf8(const char16_t* src, uint32_t srcUnits, char* dst, uint32_t dstSize);

// Convenience forms for NUL-terminated text (null gives an empty result).
std::string Win32_WideToUtf8String(const char16_t* text);
std::u16string Win32_Utf8ToWideString(const char* text);
