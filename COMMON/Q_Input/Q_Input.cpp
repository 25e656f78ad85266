/*
 * Keeps one DirectInput keyboard and three bounded queues, for mouse buttons, pointer events and
 * characters, in the single g_input record. Key states are polled from the device on request,
 * while mouse and text input arrives as window messages that Input_ProcessMessage turns into queue
 * entries for the Pop calls. Input_Init has to succeed before messages are handled, and entries
 * are stored only while Input_Active is set, which activation messages switch by acquiring or
 * releasing the keyboard. Release goes from the device to DirectInput to the library, since each
 * needs the next one to be still there.
 */
#include "Q_Input.h"

#include "Q_Fatal.h"
#include "Q_List.h"
#include "Q_String.h"
#include "dinput/DInput.h"
#include "dinput/DInputCodePage.h"
#include "dinput/DInputKeys.h"
#include "dinput/DInputWindow.h"

int32_t Input_Active = 0;

namespace {

// Non-exclusive, foreground, and the Windows keys kept out of the state.
constexpr uint32_t kCooperativeLevel = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_NOWINKEY;
constexpr uint32_t kQueueBlock = 64;

struct InputState {
    int initialised = 0;
    void* instance = nullptr;
    DInputHwnd window = DInputHwnd::None;
    DInputModule library = nullptr;
    PFN_DirectInputCreateEx createEx = nullptr;
    IDirectInput7* directInput = nullptr;
    IDirectInputDevice7* keyboard = nullptr;
    int keyboardReady = 0;
    int acquired = 0;
    DInputEvent event = nullptr;
    uint32_t bufferSize = 0;
    // A snapshot taken by Input_Acquire and stamped on the queued mouse events. It does not follow
    // keys pressed later; Input_GetModifiers reads those from the device.
    uint32_t modifiers = 0;
    uint32_t codePage = 0;
    uint8_t leadByte = 0;
    int leadPending = 0;
    Q_List<Q_InputEvent> buttons{kQueueBlock, kQueueBlock};
    Q_List<Q_PointerEvent> pointers{kQueueBlock, kQueueBlock};
    Q_List<char16_t> chars{kQueueBlock, kQueueBlock};
};

InputState g_input;

// DirectInput marks a held key with the top bit of its byte, hence the 0x80 tests. Left Shift and
// right Control held together give 0x04 | 0x02 = 0x06.
uint32_t ModifiersOf(const uint8_t* state)
{
    uint32_t bits = 0;
    if (state[DIK_LCONTROL] & 0x80)
        bits |= INPUT_MOD_LCONTROL;
    if (state[DIK_RCONTROL] & 0x80)
        bits |= INPUT_MOD_RCONTROL;
    if (state[DIK_LSHIFT] & 0x80)
        bits |= INPUT_MOD_LSHIFT;
    if (state[DIK_RSHIFT] & 0x80)
        bits |= INPUT_MOD_RSHIFT;
    if (state[DIK_LMENU] & 0x80)
        bits |= INPUT_MOD_LALT;
    if (state[DIK_RMENU] & 0x80)
        bits |= INPUT_MOD_RALT;
    return bits;
}

// The keyboard handles and flags and the stored modifier bits, and a fresh
// character queue.  The button and pointer queues and a pending lead byte stay.
void ResetState()
{
    // The pointers are only forgotten here, not released, so the objects must have been released
    // before this runs, as Input_Shutdown does.
    g_input.directInput = nullptr;
    g_input.keyboard = nullptr;
    g_input.keyboardReady = 0;
    g_input.acquired = 0;
    g_input.event = nullptr;
    g_input.bufferSize = 0;
    g_input.modifiers = 0;
    g_input.chars.Init(kQueueBlock, kQueueBlock);
}

// Copes with a half-built keyboard, since CreateKeyboard calls it from whichever step failed: each
// handle is tested and then nulled, so a repeated call releases nothing twice.
void ReleaseKeyboard()
{
    if (g_input.keyboard) {
        g_input.keyboard->Unacquire();
        g_input.keyboard->Release();
        g_input.keyboard = nullptr;
    }
    if (g_input.event) {
        DInput_CloseEvent(g_input.event);
        g_input.event = nullptr;
    }
    g_input.keyboardReady = 0;
    g_input.acquired = 0;
}

void ReleaseDirectInput()
{
    if (g_input.directInput) {
        g_input.directInput->Release();
        g_input.directInput = nullptr;
    }
    if (g_input.library) {
        DInput_FreeLibrary(g_input.library);
        g_input.library = nullptr;
    }
    g_input.createEx = nullptr;
}

// Each step runs only while ok still holds, so the first failure skips the rest and ends in
// ReleaseKeyboard. Format, cooperative level, event and buffer size are all set before the first
// Acquire, because DirectInput refuses to change them on an acquired device.
int CreateKeyboard(DInputHwnd window, IDirectInput7* directInput, uint32_t bufferSize)
{
    void* device = nullptr;
    bool ok =
        directInput->CreateDeviceEx(GUID_SysKeyboard, IID_IDirectInputDevice7A, &device, nullptr) == DI_OK;
    g_input.keyboard = ok ? static_cast<IDirectInputDevice7*>(device) : nullptr;
    ok = ok && g_input.keyboard->SetDataFormat(&c_dfDIKeyboard) == DI_OK;
    ok = ok && g_input.keyboard->SetCooperativeLevel(window, kCooperativeLevel) == DI_OK;
    if (ok) {
        g_input.event = DInput_CreateEvent(false, false, "ORVANE_KEYBOARD");
        ok = g_input.event && g_input.keyboard->SetEventNotification(g_input.event) == DI_OK;
    }
    if (ok) {
        DIPROPDWORD property = {{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, bufferSize};
        ok = g_input.keyboard->SetProperty(DIPROP_BUFFERSIZE, &property.diph) == DI_OK;
    }
    if (!ok) {
        ReleaseKeyboard();
        return 0;
    }
    g_input.bufferSize = bufferSize;
    g_input.codePage = DInput_GetKeyboardCodePage();
    g_input.keyboardReady = 1;
    return 1;
}

// The whole keyboard state; lost input is acquired again once.
int ReadKeyboard(uint8_t* state)
{
    if (!g_input.keyboardReady)
        return 0;
    HRESULT result = g_input.keyboard->GetDeviceState(DINPUT_KEYBOARD_STATE_SIZE, state);
    // Only DIERR_INPUTLOST leads to a retry. Other failures, such as a keyboard that was never
    // acquired, give 0 at once and wait for the next Input_Acquire.
    if (result == DIERR_INPUTLOST) {
        if (DInput_Failed(g_input.keyboard->Acquire()))
            return 0;
        result = g_input.keyboard->GetDeviceState(DINPUT_KEYBOARD_STATE_SIZE, state);
    }
    return result == DI_OK ? 1 : 0;
}

// Like every engine trace, the text is made and dropped.
void TraceAcquireFailure(HRESULT result)
{
    const char* name = "";
    if (result == DIERR_OTHERAPPHASPRIO)
        name = "DIERR_OTHERAPPHASPRIO";
    else if (result == DIERR_NOTINITIALIZED)
        name = "DIERR_NOTINITIALIZED";
    else if (result == DIERR_INVALIDPARAM)
        name = "DIERR_INVALIDPARAM";
    Q_String trace("INPUT - m_pDIKeyboard->Acquire() failed:  ");
    trace += name;
}

// Entries that come while Input_Active is 0 are dropped. At the limit the head is popped before
// the new entry is added, so the 257th entry pushes out the first: a slow reader loses old input,
// not new.
template <class T> void Queue(Q_List<T>& queue, const T& entry)
{
    if (!Input_Active)
        return;
    if (queue.count >= INPUT_QUEUE_LIMIT) {
        T oldest;
        queue.PopHead(oldest);
    }
    queue.AddTail(entry);
}

void QueueButton(int32_t button, int32_t action, intptr_t lParam)
{
    Queue(g_input.buttons, Q_InputEvent{button, action, static_cast<int32_t>(g_input.modifiers),
                                        DInput_PositionX(lParam), DInput_PositionY(lParam)});
}

// Converts one or two bytes of the layout's code page into one UTF-16 unit.
void ConvertBytes(const uint8_t* bytes, int count)
{
    char16_t unit = 0;
    // Any result but exactly one unit queues nothing and leaves leadPending as it was, which is
    // why ConvertChar clears that flag itself before handing over a pair.
    if (DInput_MultiByteToWideChar(g_input.codePage, bytes, count, &unit, 1) != 1)
        return;
    Queue(g_input.chars, unit);
    g_input.leadPending = 0;
}

// Joins bytes that arrive one message at a time. On code page 932, 0x82 is a lead byte and is only
// stored; the following 0xA0 completes the pair, which converts to U+3042. Other bytes convert at
// once.
void ConvertChar(uint8_t byte)
{
    if (!g_input.leadPending) {
        if (DInput_IsDBCSLeadByte(g_input.codePage, byte)) {
            g_input.leadByte = byte;
            g_input.leadPending = 1;
            return;
        }
        ConvertBytes(&byte, 1);
        return;
    }
    const uint8_t pair[2] = {g_input.leadByte, byte};
    // The trail byte ends the pair whether or not it converts: a pair that does
    // not convert must not turn the next character into a trail byte.
    g_input.leadPending = 0;
    ConvertBytes(pair, 2);
}

} // namespace

int Input_Init(void* instance, DInputHwnd window, uint32_t bufferSize)
{
    if (g_input.initialised)
        return 0;
    ResetState();
    g_input.instance = instance;
    g_input.window = window;

    g_input.library = DInput_LoadLibrary("dinput.dll");
    if (!g_input.library) {
        Q_Fatal(L"Failed to load Dinpuy.dll.\n");
        return 0;
    }
    g_input.createEx = reinterpret_cast<PFN_DirectInputCreateEx>(
        DInput_GetProcAddress(g_input.library, "DirectInputCreateEx"));
    if (!g_input.createEx) {
        Q_Fatal(L"Failed to load Direct Input (m_fpDirectInputCreateEx).\n");
        ReleaseDirectInput();
        return 0;
    }
    void* directInput = nullptr;
    if (g_input.createEx(instance, DIRECTINPUT_VERSION_7, IID_IDirectInput7A, &directInput, nullptr) !=
            DI_OK ||
        !directInput) {
        ReleaseDirectInput();
        return 0;
    }
    g_input.directInput = static_cast<IDirectInput7*>(directInput);
    // CreateKeyboard has released its own parts when it fails, so only DirectInput and the library
    // are left to undo.
    if (!CreateKeyboard(window, g_input.directInput, bufferSize)) {
        ReleaseDirectInput();
        return 0;
    }

    g_input.window = window;
    g_input.initialised = 1;
    g_input.codePage = DInput_GetKeyboardCodePage();
    // The cooperative level is foreground, so this can fail while the window is not in front.
    // Start-up still succeeds then: Input_Active stays 0 and the next activation message tries
    // again.
    Input_Active = Input_Acquire(1);
    return 1;
}

// Leaves `initialised` set, so a second call gets past the check, but it finds null pointers and
// releases nothing again.
void Input_Shutdown()
{
    if (!g_input.initialised)
        return;
    ReleaseKeyboard();
    if (g_input.directInput) {
        g_input.directInput->Release();
        g_input.directInput = nullptr;
    }
    ResetState();
    Input_Active = 0;
    ReleaseDirectInput();
}

int Input_Acquire(int32_t flag)
{
    if (!g_input.keyboardReady)
        return 0;
    if (!flag) {
        g_input.keyboard->Unacquire();
        g_input.acquired = 0;
        return 1;
    }
    // DI_NOEFFECT (acquired already) is a success: the keyboard is ours.
    HRESULT result = g_input.keyboard->Acquire();
    if (DInput_Failed(result)) {
        TraceAcquireFailure(result);
        return 0;
    }
    uint8_t state[DINPUT_KEYBOARD_STATE_SIZE];
    if (!ReadKeyboard(state))
        return 0;
    g_input.modifiers = ModifiersOf(state);
    g_input.acquired = 1;
    return 1;
}

int Input_GetKeyState(int32_t key, int32_t* pressed, uint32_t* modifiers)
{
    if (key < 0 || key >= static_cast<int32_t>(DINPUT_KEYBOARD_STATE_SIZE))
        return 0;
    uint8_t state[DINPUT_KEYBOARD_STATE_SIZE];
    if (!ReadKeyboard(state))
        return 0;
    if (pressed)
        *pressed = state[key] & 0x80;
    if (modifiers)
        *modifiers = ModifiersOf(state);
    return 1;
}

uint32_t Input_GetModifiers()
{
    uint8_t state[DINPUT_KEYBOARD_STATE_SIZE];
    return ReadKeyboard(state) ? ModifiersOf(state) : 0;
}

int Input_GetCodePage(uint32_t* codePage)
{
    if (!g_input.keyboardReady || !codePage)
        return 0;
    *codePage = g_input.codePage;
    return 1;
}

int Input_GetCursorPos(int32_t* x, int32_t* y)
{
    if (!g_input.initialised || !x || !y)
        return 0;
    int32_t cursorX, cursorY;
    if (!DInput_GetCursorPos(&cursorX, &cursorY) ||
        !DInput_ScreenToClient(g_input.window, &cursorX, &cursorY))
        return 0;
    *x = cursorX;
    *y = cursorY;
    return 1;
}

int Input_SetCursorPos(int32_t x, int32_t y)
{
    if (!g_input.initialised || !DInput_ClientToScreen(g_input.window, &x, &y))
        return 0;
    return DInput_SetCursorPos(x, y) ? 1 : 0;
}

int Input_GetMouseButtons(int32_t* left, int32_t* middle, int32_t* right)
{
    if (!g_input.initialised || !left || !middle || !right)
        return 0;
    *left = DInput_GetAsyncKeyState(VK_LBUTTON);
    *middle = DInput_GetAsyncKeyState(VK_MBUTTON);
    *right = DInput_GetAsyncKeyState(VK_RBUTTON);
    return 1;
}

int Input_ProcessMessage(DInputHwnd, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (!g_input.initialised)
        return 1;
    switch (message) {
    case WM_ACTIVATE:
        // The low word is the activation state and the high word the minimised flag; without the
        // mask a minimised window losing activation would count as active. On that path
        // Input_Active is cleared first, which closes the queues before the keyboard is let go.
        if (wParam & 0xFFFF) {
            Input_Active = Input_Acquire(1);
        } else {
            Input_Active = 0;
            Input_Acquire(0);
        }
        return 1;
    case WM_SYSCOMMAND:
        return wParam == SC_KEYMENU ? 0 : 1;
    case WM_MOUSEMOVE:
        Queue(g_input.pointers,
              Q_PointerEvent{static_cast<int32_t>(g_input.modifiers), 0, DInput_PositionX(lParam),
                             DInput_PositionY(lParam), static_cast<int32_t>(wParam & MK_LBUTTON),
                             static_cast<int32_t>(wParam & MK_MBUTTON),
                             static_cast<int32_t>(wParam & MK_RBUTTON)});
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        // A double-click message stands in for the second press, so one double click reads 1, 0,
        // 2, 0. A reader that tracks held buttons must count 2 as a press.
        QueueButton(0, message == WM_LBUTTONDOWN ? 1 : message == WM_LBUTTONUP ? 0 : 2, lParam);
        return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        QueueButton(1, message == WM_MBUTTONDOWN ? 1 : message == WM_MBUTTONUP ? 0 : 2, lParam);
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
        QueueButton(2, message == WM_RBUTTONDOWN ? 1 : message == WM_RBUTTONUP ? 0 : 2, lParam);
        return 0;
    case WM_MOUSEWHEEL: {
        // The high word is a signed distance and the 16-bit cast restores its sign: 0xFF88 becomes
        // -120, which is -1 step. A distance of 60 divides to 0 and is still queued.
        int32_t delta = static_cast<int16_t>((wParam >> 16) & 0xFFFF);
        Queue(g_input.pointers, Q_PointerEvent{static_cast<int32_t>(g_input.modifiers), delta / WHEEL_DELTA,
                                               DInput_PositionX(lParam), DInput_PositionY(lParam), 0, 0, 0});
        return 0;
    }
    case WM_CHAR:
        ConvertChar(static_cast<uint8_t>(wParam & 0xFF));
        return 0;
    case WM_IME_CHAR:
        // A two-byte character carries its lead byte in the high half, so 0x82A0 is split into
        // 0x82 and 0xA0 and converted without waiting for another message.
        if (wParam >= 256) {
            const uint8_t pair[2] = {static_cast<uint8_t>((wParam >> 8) & 0xFF),
                                     static_cast<uint8_t>(wParam & 0xFF)};
            ConvertBytes(pair, 2);
        } else {
            ConvertChar(static_cast<uint8_t>(wParam & 0xFF));
        }
        return 0;
    default:
        return 1;
    }
}

int Input_PopButtonEvent(Q_InputEvent* out)
{
    return out ? g_input.buttons.PopHead(*out) : 0;
}

int Input_PopPointerEvent(Q_PointerEvent* out)
{
    return out ? g_input.pointers.PopHead(*out) : 0;
}

int Input_PopChar(char16_t* out)
{
    return out ? g_input.chars.PopHead(*out) : 0;
}

void Input_GetQueueCounts(uint32_t* buttons, uint32_t* pointers, uint32_t* chars)
{
    if (buttons)
        *buttons = g_input.buttons.count;
    if (pointers)
        *pointers = g_input.pointers.count;
    if (chars)
        *chars = g_input.chars.count;
}

void Input_FlushQueues()
{
    g_input.buttons.Clear();
    g_input.pointers.Clear();
    g_input.chars.Clear();
}

void Input_ResetModule()
{
    // Input_Shutdown returns early when the module never started, so the release calls are
    // repeated here; after a full shutdown they find nothing left.
    Input_Shutdown();
    ReleaseKeyboard();
    ReleaseDirectInput();
    Input_FlushQueues();
    g_input.initialised = 0;
    g_input.instance = nullptr;
    g_input.window = DInputHwnd::None;
    g_input.codePage = 0;
    g_input.leadByte = 0;
    g_input.leadPending = 0;
    Input_Active = 0;
}
