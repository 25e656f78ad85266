// Code pages of the keyboard layout: the characters of the window's character
// messages are bytes in the layout's ANSI code page, one byte or a lead and a
// trail byte for the double-byte code pages of East Asian layouts.
#pragma once

#include <cstdint>

// The default code page: Windows-1252, also what code page 0 stands for.
constexpr uint32_t DINPUT_CP_ACP = 0;
constexpr uint32_t DINPUT_CP_WINDOWS_1252 = 1252;

// The ANSI code page of the current keyboard layout (Windows-1252 unless set).
uint32_t DInput_GetKeyboardCodePage();
// Sets the layout's code page; the application sets it from the input method
// it runs with, tests to try other layouts.  0 stands for the default.
void DInput_SetKeyboardCodePage(uint32_t codePage);

// True when `byte` starts a two-byte character in `codePage` (Shift-JIS 932,
// GBK 936, Korean 949 and Big5 950 have lead bytes; other code pages none).
bool DInput_IsDBCSLeadByte(uint32_t codePage, uint8_t byte);

// Converts `count` bytes of `codePage` to UTF-16.  Returns the number of units
// written, 0 when the bytes are not a valid sequence of that code page, when the
// code page is unknown or when the units do not fit in `capacity`.
int DInput_MultiByteToWideChar(uint32_t codePage, const uint8_t* bytes, int count, char16_t* out,
                               int capacity);

// The bytes of one character in `codePage`: 1 or 2 written to `out`, 0 when the
// code page cannot represent it.
int DInput_CharToMultiByte(uint32_t codePage, char32_t character, uint8_t out[2]);
