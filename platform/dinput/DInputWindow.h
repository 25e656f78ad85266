// The input side of one application window: what the keyboard device and the
// input module need to know of it.  The application owns one per window it hands
// to the input layer and feeds it from its own events: key presses and releases
// (the 256 key states a keyboard device attached to the window reads),
// activation, and the mouse.  The mouse and activation calls also build the
// window message that the application then passes to the input module's
// message filter.  Tests drive it the same way, or set key states directly.
//
// Beside the windows stands the desktop: the cursor position in screen
// coordinates and the state of the three mouse buttons, as the system keeps
// them for every window.
#pragma once

#include <cstdint>

#include "DInputMessage.h"

enum class DInputButton { Left, Middle, Right };
enum class DInputButtonAction { Released, Pressed, DoubleClick };

class DInputWindow {
  public:
    DInputWindow();
    ~DInputWindow();
    DInputWindow(const DInputWindow&) = delete;
    DInputWindow& operator=(const DInputWindow&) = delete;

    DInputHwnd Handle() const { return m_handle; }
    // The live window of a handle; null once the window is gone.
    static DInputWindow* FromHandle(DInputHwnd handle);

    // Screen position of the client area's top-left corner (the application
    // updates it when the window moves).
    void SetClientOrigin(int32_t x, int32_t y);
    int32_t ClientOriginX() const { return m_originX; }
    int32_t ClientOriginY() const { return m_originY; }

    // The window becomes the active (foreground) window, or stops being it.
    // Only one window is active: activating one deactivates the others.  A
    // window that loses activation forgets its keys (their releases go to
    // another window) and its keyboard devices lose their input.  Returns the
    // WM_ACTIVATE message of the change.
    DInputMessage Activate(bool active);
    bool IsActive() const { return m_active; }
    // Counts the losses of activation; keyboard devices compare it with the
    // count seen when they were acquired.
    uint32_t DeactivationCount() const { return m_deactivations; }

    // A key went down or up.  `dik` is a DIK code; 0 and codes past 255 name
    // no key and are ignored.
    void SetKey(uint32_t dik, bool down);
    // A key event of the windowing system: the hardware key code when it has
    // one (0 when not), else the keysym.  Returns the DIK code, 0 when the key
    // has none (nothing changes then).
    uint8_t KeyEvent(uint32_t hardwareCode, uint32_t keysym, bool down);
    // Every key up.
    void ReleaseKeys();
    // The 256 key states, 0x80 for a key that is down.
    const uint8_t* KeyStates() const { return m_keys; }
    // Whether the key went down since the previous call for it (which clears
    // it): a tap pressed and released between two polls of the key states
    // still counts once.
    bool TakeKeyPress(uint32_t dik);

    // Mouse events in client coordinates.  `keys` holds the MK_* flags of the
    // buttons and keys down after the event, as the window system reports
    // them.  Each call moves the desktop cursor and returns the message.
    DInputMessage MouseMove(int32_t x, int32_t y, uint32_t keys);
    // Also records the button's new state for DInput_GetAsyncKeyState.
    DInputMessage MouseButton(DInputButton button, DInputButtonAction action, int32_t x, int32_t y,
                              uint32_t keys);
    // `delta` in WHEEL_DELTA units per notch, positive away from the user.  The
    // message carries the position in screen coordinates, as the system sends it.
    DInputMessage MouseWheel(int32_t delta, int32_t x, int32_t y, uint32_t keys);

    // A typed character, as the WM_CHAR messages of the keyboard layout's code
    // page: one for a single byte, two (lead byte, then trail byte) for a
    // double-byte character, none when the code page cannot represent it.
    // Returns the number of messages written to `out`.
    int CharMessages(char32_t character, DInputMessage out[2]) const;
    DInputMessage CharMessage(uint8_t byte) const;
    DInputMessage SysCommand(uint32_t command) const;

  private:
    DInputMessage Message(uint32_t message, uintptr_t wParam, intptr_t lParam) const;

    DInputHwnd m_handle;
    int32_t m_originX = 0;
    int32_t m_originY = 0;
    bool m_active = false;
    uint32_t m_deactivations = 0;
    uint8_t m_keys[256] = {};
    bool m_pressed[256] = {};
};

// The cursor in screen coordinates.
bool DInput_GetCursorPos(int32_t* x, int32_t* y);
// Moves the cursor; the warp hook, when set, moves the real pointer.
bool DInput_SetCursorPos(int32_t x, int32_t y);
using DInput_CursorWarpHook = void (*)(int32_t x, int32_t y, void* user);
void DInput_SetCursorWarpHook(DInput_CursorWarpHook hook, void* user);

// Coordinate conversion for a window; false when the window is gone.
bool DInput_ScreenToClient(DInputHwnd window, int32_t* x, int32_t* y);
bool DInput_ClientToScreen(DInputHwnd window, int32_t* x, int32_t* y);

// The state of a mouse button (VK_LBUTTON, VK_MBUTTON, VK_RBUTTON) as a signed
// 16-bit word: the top bit set while the button is down, bit 0 set when it was
// pressed since the previous query of that button (which clears it).  0 for
// any other key.
int16_t DInput_GetAsyncKeyState(int32_t virtualKey);

// Back to the desktop of a fresh start: cursor at 0,0, buttons up, no warp
// hook, the default keyboard code page.  Windows are left alone.
void DInput_ResetDesktop();
