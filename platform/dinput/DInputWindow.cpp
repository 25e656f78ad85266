/*
 * Turns an application's window events into key states, a shared cursor and button record, and
 * Windows-style message records. Each window registers itself under its handle on construction and
 * leaves on destruction, which lets the free functions and other windows find it. Key calls change
 * the window's own arrays and signal the keyboard events, while mouse calls write the one desktop
 * record that the cursor and button queries read. Messages are only built and returned here;
 * delivering them is up to the caller.
 */
#include "DInputWindow.h"

#include <cstring>
#include <unordered_map>

#include "DInput.h"
#include "DInputCodePage.h"
#include "DInputKeys.h"

namespace {

std::unordered_map<uintptr_t, DInputWindow*>& Windows()
{
    // Built on first use, inside the first window's constructor, so even a window with static
    // storage finds the map ready and can still unregister at exit.
    static std::unordered_map<uintptr_t, DInputWindow*> windows;
    return windows;
}

// Starts at 1 and only counts up, so no window gets the value of DInputHwnd::None.
uintptr_t g_nextHandle = 1;

struct ButtonState {
    bool down = false;
    bool pressedSinceQuery = false;
};

struct Desktop {
    int32_t cursorX = 0;
    int32_t cursorY = 0;
    ButtonState buttons[3];
    DInput_CursorWarpHook warpHook = nullptr;
    void* warpUser = nullptr;
};

Desktop g_desktop;

ButtonState& Button(DInputButton button)
{
    return g_desktop.buttons[static_cast<int>(button)];
}

} // namespace

DInputWindow::DInputWindow() : m_handle(static_cast<DInputHwnd>(g_nextHandle++))
{
    Windows()[static_cast<uintptr_t>(m_handle)] = this;
}

DInputWindow::~DInputWindow()
{
    Windows().erase(static_cast<uintptr_t>(m_handle));
}

DInputWindow* DInputWindow::FromHandle(DInputHwnd handle)
{
    // Uses find because operator[] would insert a null entry for a handle that is gone.
    auto found = Windows().find(static_cast<uintptr_t>(handle));
    return found == Windows().end() ? nullptr : found->second;
}

void DInputWindow::SetClientOrigin(int32_t x, int32_t y)
{
    m_originX = x;
    m_originY = y;
}

DInputMessage DInputWindow::Activate(bool active)
{
    if (active && !m_active) {
        // The nested call takes the deactivation branch, which leaves the map untouched, so this
        // iteration stays valid.
        for (auto& [handle, window] : Windows()) {
            if (window != this && window->m_active)
                window->Activate(false);
        }
        m_active = true;
    } else if (!active && m_active) {
        m_active = false;
        ++m_deactivations;
        std::memset(m_keys, 0, sizeof(m_keys));
        std::memset(m_pressed, 0, sizeof(m_pressed));
    }
    // The message is built even when the window was already in the requested state; only the
    // bookkeeping above is skipped.
    return Message(WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
}

void DInputWindow::SetKey(uint32_t dik, bool down)
{
    if (dik == 0 || dik > 255)
        return;
    uint8_t state = down ? 0x80 : 0x00;
    // Auto-repeat sends further downs for a held key; they stop here, so one long press marks
    // m_pressed and signals just once.
    if (m_keys[dik] == state)
        return;
    m_keys[dik] = state;
    // A release leaves this mark in place, so a tap that ends before the next poll is still
    // reported by TakeKeyPress.
    if (down)
        m_pressed[dik] = true;
    DInput_SignalKeyboardEvents(m_handle);
}

bool DInputWindow::TakeKeyPress(uint32_t dik)
{
    if (dik == 0 || dik > 255)
        return false;
    const bool pressed = m_pressed[dik];
    m_pressed[dik] = false;
    return pressed;
}

uint8_t DInputWindow::KeyEvent(uint32_t hardwareCode, uint32_t keysym, bool down)
{
    uint8_t dik = hardwareCode != 0 ? DInput_KeyFromHardwareCode(hardwareCode) : 0;
    // The keysym also serves when a hardware code is given but has no DIK code. Hardware code 38
    // gives event code 30, which is DIK_A, without reaching this step.
    if (dik == 0)
        dik = DInput_KeyFromKeysym(keysym);
    SetKey(dik, down);
    return dik;
}

void DInputWindow::ReleaseKeys()
{
    std::memset(m_keys, 0, sizeof(m_keys));
    std::memset(m_pressed, 0, sizeof(m_pressed));
    DInput_SignalKeyboardEvents(m_handle);
}

DInputMessage DInputWindow::MouseMove(int32_t x, int32_t y, uint32_t keys)
{
    g_desktop.cursorX = m_originX + x;
    g_desktop.cursorY = m_originY + y;
    return Message(WM_MOUSEMOVE, keys, DInput_MakePosition(x, y));
}

DInputMessage DInputWindow::MouseButton(DInputButton button, DInputButtonAction action, int32_t x, int32_t y,
                                        uint32_t keys)
{
    // Rows follow the order of DInputButton and columns that of DInputButtonAction, so reordering
    // either enum means reordering this table. Middle with DoubleClick reads [1][2],
    // WM_MBUTTONDBLCLK.
    static constexpr uint32_t kMessages[3][3] = {
        {WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK},
        {WM_MBUTTONUP, WM_MBUTTONDOWN, WM_MBUTTONDBLCLK},
        {WM_RBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK},
    };
    g_desktop.cursorX = m_originX + x;
    g_desktop.cursorY = m_originY + y;
    ButtonState& state = Button(button);
    if (action == DInputButtonAction::Released) {
        state.down = false;
    } else {
        state.down = true;
        state.pressedSinceQuery = true;
    }
    return Message(kMessages[static_cast<int>(button)][static_cast<int>(action)], keys,
                   DInput_MakePosition(x, y));
}

DInputMessage DInputWindow::MouseWheel(int32_t delta, int32_t x, int32_t y, uint32_t keys)
{
    g_desktop.cursorX = m_originX + x;
    g_desktop.cursorY = m_originY + y;
    // The mask keeps a negative delta within its 16 bits: -120 becomes 0xFF88, and with MK_CONTROL
    // held wParam is 0xFF880008.
    uintptr_t wParam = (keys & 0xFFFFu) | ((static_cast<uint32_t>(delta) & 0xFFFFu) << 16);
    // With the client origin at 100,50, a wheel event at 10,20 carries 110,70, whereas MouseMove
    // would carry 10,20.
    return Message(WM_MOUSEWHEEL, wParam, DInput_MakePosition(g_desktop.cursorX, g_desktop.cursorY));
}

int DInputWindow::CharMessages(char32_t character, DInputMessage out[2]) const
{
    uint8_t bytes[2];
    int count = DInput_CharToMultiByte(DInput_GetKeyboardCodePage(), character, bytes);
    for (int i = 0; i < count; ++i)
        out[i] = CharMessage(bytes[i]);
    return count;
}

DInputMessage DInputWindow::CharMessage(uint8_t byte) const
{
    return Message(WM_CHAR, byte, 0);
}

DInputMessage DInputWindow::SysCommand(uint32_t command) const
{
    return Message(WM_SYSCOMMAND, command, 0);
}

DInputMessage DInputWindow::Message(uint32_t message, uintptr_t wParam, intptr_t lParam) const
{
    return DInputMessage{m_handle, message, wParam, lParam};
}

bool DInput_GetCursorPos(int32_t* x, int32_t* y)
{
    if (!x || !y)
        return false;
    *x = g_desktop.cursorX;
    *y = g_desktop.cursorY;
    return true;
}

bool DInput_SetCursorPos(int32_t x, int32_t y)
{
    g_desktop.cursorX = x;
    g_desktop.cursorY = y;
    // The new position is stored first, so a hook that queries the cursor already sees it.
    if (g_desktop.warpHook)
        g_desktop.warpHook(x, y, g_desktop.warpUser);
    return true;
}

void DInput_SetCursorWarpHook(DInput_CursorWarpHook hook, void* user)
{
    g_desktop.warpHook = hook;
    g_desktop.warpUser = user;
}

bool DInput_ScreenToClient(DInputHwnd handle, int32_t* x, int32_t* y)
{
    DInputWindow* window = DInputWindow::FromHandle(handle);
    // All checks come before the subtraction, so a failed call leaves both coordinates unchanged.
    if (!window || !x || !y)
        return false;
    *x -= window->ClientOriginX();
    *y -= window->ClientOriginY();
    return true;
}

bool DInput_ClientToScreen(DInputHwnd handle, int32_t* x, int32_t* y)
{
    DInputWindow* window = DInputWindow::FromHandle(handle);
    if (!window || !x || !y)
        return false;
    *x += window->ClientOriginX();
    *y += window->ClientOriginY();
    return true;
}

int16_t DInput_GetAsyncKeyState(int32_t virtualKey)
{
    ButtonState* state = nullptr;
    switch (virtualKey) {
    case VK_LBUTTON:
        state = &Button(DInputButton::Left);
        break;
    case VK_MBUTTON:
        state = &Button(DInputButton::Middle);
        break;
    case VK_RBUTTON:
        state = &Button(DInputButton::Right);
        break;
    default:
        return 0;
    }
    // A button still held since a fresh press gives 0x8001; the next query gives 0x8000, and a tap
    // already released gives 1.
    uint16_t result = (state->down ? 0x8000u : 0u) | (state->pressedSinceQuery ? 1u : 0u);
    state->pressedSinceQuery = false;
    return static_cast<int16_t>(result);
}

void DInput_ResetDesktop()
{
    // Assigning a fresh Desktop restores each member's initializer, so a field added to the struct
    // is reset here too.
    g_desktop = Desktop{};
    DInput_SetKeyboardCodePage(DINPUT_CP_WINDOWS_1252);
}
