// The window messages the input module filters, in a neutral record the
// application forwards from its own window events.  Message numbers, flag bits
// and the packing of positions into the parameters are the Windows ones, so the
// module decodes them as it always has.
#pragma once

#include <cstdint>

// A window of the input layer (see DInputWindow).  Handles are never reused, so a
// handle kept past its window's end is recognised as gone.
enum class DInputHwnd : uintptr_t { None = 0 };

struct DInputMessage {
    DInputHwnd window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_IME_CHAR = 0x0286;

// WM_ACTIVATE: the low word of wParam.
constexpr uint32_t WA_INACTIVE = 0;
constexpr uint32_t WA_ACTIVE = 1;
constexpr uint32_t WA_CLICKACTIVE = 2;

// WM_SYSCOMMAND: wParam.
constexpr uint32_t SC_CLOSE = 0xF060;
constexpr uint32_t SC_KEYMENU = 0xF100;

// Mouse messages: the buttons and keys down, in wParam (the low word for the wheel).
constexpr uint32_t MK_LBUTTON = 0x0001;
constexpr uint32_t MK_RBUTTON = 0x0002;
constexpr uint32_t MK_SHIFT = 0x0004;
constexpr uint32_t MK_CONTROL = 0x0008;
constexpr uint32_t MK_MBUTTON = 0x0010;

// One notch of a mouse wheel, in the high word of WM_MOUSEWHEEL's wParam.
constexpr int32_t WHEEL_DELTA = 120;

// Virtual keys of the mouse buttons, for DInput_GetAsyncKeyState.
constexpr int32_t VK_LBUTTON = 0x01;
constexpr int32_t VK_RBUTTON = 0x02;
constexpr int32_t VK_MBUTTON = 0x04;

// Positions travel as two signed 16-bit words: x low, y high.
constexpr intptr_t DInput_MakePosition(int32_t x, int32_t y)
{
    return static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFFu) |
                                 ((static_cast<uint32_t>(y) & 0xFFFFu) << 16));
}
constexpr int32_t DInput_PositionX(intptr_t lParam)
{
    return static_cast<int16_t>(lParam & 0xFFFF);
}
constexpr int32_t DInput_PositionY(intptr_t lParam)
{
    return static_cast<int16_t>((lParam >> 16) & 0xFFFF);
}
