// Our model of the part of DirectInput 7 the engine uses: the DirectInput
// object, the system keyboard device with its 256-byte immediate state, data
// format, cooperative level, event notification and buffer-size property,
// acquisition and loss, and the result codes the engine tests.  The keyboard
// reads the key states of the DInputWindow it cooperates with.
//
// Beside it: loading the library at run time as the engine does (library
// handle, entry point), the notification event, a call counter and a fault
// switch with which tests make chosen calls fail.
//
// Objects are reference counted like the originals: creation hands out one
// reference, Release drops one, the last one destroys the object.  A device
// holds a reference on the DirectInput object that made it.
#pragma once

#include <cstdint>

#include "DInputMessage.h"

using HRESULT = int32_t;

constexpr HRESULT DI_OK = 0;
constexpr HRESULT DI_NOEFFECT = 1;
constexpr HRESULT DIERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x80070005); // E_ACCESSDENIED
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000C);
constexpr HRESULT DIERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E); // E_OUTOFMEMORY
constexpr HRESULT DIERR_NOTINITIALIZED = static_cast<HRESULT>(0x80070015);
constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001E);
constexpr HRESULT DIERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057); // E_INVALIDARG
constexpr HRESULT DIERR_ACQUIRED = static_cast<HRESULT>(0x800700AA);
constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = static_cast<HRESULT>(0x8007047E);
constexpr HRESULT DIERR_NOINTERFACE = static_cast<HRESULT>(0x80004002); // E_NOINTERFACE
constexpr HRESULT DIERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001); // E_NOTIMPL
constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154);

constexpr bool DInput_Failed(HRESULT result)
{
    return result < 0;
}

constexpr uint32_t DIRECTINPUT_VERSION_7 = 0x0700;

// Interface and device identifiers.  Only their identity matters here.
struct DIGUID {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
bool operator==(const DIGUID& a, const DIGUID& b);

extern const DIGUID IID_IDirectInput7A;
extern const DIGUID IID_IDirectInputDevice7A;
extern const DIGUID GUID_SysKeyboard;
extern const DIGUID GUID_SysMouse;

// A device data format; the keyboard accepts the standard keyboard format,
// whose immediate state is one byte per DIK code.
struct DIDATAFORMAT {
    uint32_t dwSize;
    uint32_t dwObjSize;
    uint32_t dwFlags;
    uint32_t dwDataSize;
    uint32_t dwNumObjs;
};
constexpr uint32_t DIDF_RELAXIS = 0x00000002;
extern const DIDATAFORMAT c_dfDIKeyboard;
constexpr uint32_t DINPUT_KEYBOARD_STATE_SIZE = 256;

// Cooperative levels.
constexpr uint32_t DISCL_EXCLUSIVE = 0x01;
constexpr uint32_t DISCL_NONEXCLUSIVE = 0x02;
constexpr uint32_t DISCL_FOREGROUND = 0x04;
constexpr uint32_t DISCL_BACKGROUND = 0x08;
constexpr uint32_t DISCL_NOWINKEY = 0x10;

// Properties: a header followed by the value.
struct DIPROPHEADER {
    uint32_t dwSize;
    uint32_t dwHeaderSize;
    uint32_t dwObj;
    uint32_t dwHow;
};
struct DIPROPDWORD {
    DIPROPHEADER diph;
    uint32_t dwData;
};
constexpr uint32_t DIPH_DEVICE = 0;
constexpr uintptr_t DIPROP_BUFFERSIZE = 1;

// An event object: signalled by the keyboard when a key it reports changes.
using DInputEvent = struct DInputEventObject*;
DInputEvent DInput_CreateEvent(bool manualReset, bool initiallySignalled, const char* name);
bool DInput_CloseEvent(DInputEvent event);
// Looks at the event without waiting: true when signalled (an auto-reset event
// is reset by this).
bool DInput_TestEvent(DInputEvent event);

class IDirectInput7;

class IDirectInputDevice7 {
  public:
    uint32_t AddRef();
    uint32_t Release();

    // Not while acquired; the keyboard takes the standard keyboard format only.
    HRESULT SetDataFormat(const DIDATAFORMAT* format);
    // One of exclusive/non-exclusive and one of foreground/background, plus
    // NOWINKEY (Windows keys not reported) with non-exclusive foreground.  The
    // keyboard is never exclusive in the background.
    HRESULT SetCooperativeLevel(DInputHwnd window, uint32_t flags);
    // Null stops notification.  Not while acquired.
    HRESULT SetEventNotification(DInputEvent event);
    // DIPROP_BUFFERSIZE, device-wide.  Not while acquired.
    HRESULT SetProperty(uintptr_t property, const DIPROPHEADER* header);
    HRESULT GetProperty(uintptr_t property, DIPROPHEADER* header);

    // DI_OK, DI_NOEFFECT when acquired already; DIERR_INVALIDPARAM without a
    // data format, DIERR_NOTINITIALIZED without a live cooperative window,
    // DIERR_OTHERAPPHASPRIO for a foreground device whose window is inactive.
    HRESULT Acquire();
    // DI_OK, or DI_NOEFFECT when not acquired.
    HRESULT Unacquire();
    // Copies the immediate state.  DIERR_INPUTLOST once the device lost its
    // input (its foreground window lost activation, or the window is gone)
    // until it is acquired or unacquired again; DIERR_NOTACQUIRED when not
    // acquired; DIERR_INVALIDPARAM for a size other than the format's.
    HRESULT GetDeviceState(uint32_t size, void* data);

    // The window and flags of the cooperative level (for tests).
    DInputHwnd CooperativeWindow() const { return m_window; }
    uint32_t CooperativeFlags() const { return m_cooperativeFlags; }
    bool IsAcquired() const { return m_acquired; }

  private:
    friend class IDirectInput7;
    friend void DInput_SignalKeyboardEvents(DInputHwnd window);
    explicit IDirectInputDevice7(IDirectInput7* owner);
    ~IDirectInputDevice7();
    IDirectInputDevice7(const IDirectInputDevice7&) = delete;
    IDirectInputDevice7& operator=(const IDirectInputDevice7&) = delete;

    // True, after marking the device lost, when its input is gone.
    bool CheckLost();

    IDirectInput7* m_owner;
    uint32_t m_references = 1;
    bool m_hasFormat = false;
    DInputHwnd m_window = DInputHwnd::None;
    uint32_t m_cooperativeFlags = 0;
    DInputEvent m_event = nullptr;
    uint32_t m_bufferSize = 0;
    bool m_acquired = false;
    bool m_lost = false;
    uint32_t m_acquiredDeactivations = 0;
};

class IDirectInput7 {
  public:
    uint32_t AddRef();
    uint32_t Release();

    // GUID_SysKeyboard with IID_IDirectInputDevice7A; other devices are not
    // registered here.
    HRESULT CreateDeviceEx(const DIGUID& device, const DIGUID& iid, void** out, void* outer);

  private:
    friend HRESULT DirectInputCreateEx(void*, uint32_t, const DIGUID&, void**, void*);
    IDirectInput7();
    ~IDirectInput7();
    IDirectInput7(const IDirectInput7&) = delete;
    IDirectInput7& operator=(const IDirectInput7&) = delete;

    uint32_t m_references = 1;
};

// Creates the DirectInput object: version up to 0x0700, IID_IDirectInput7A, no
// outer object.  `instance` is the application's and not looked at.
HRESULT DirectInputCreateEx(void* instance, uint32_t version, const DIGUID& iid, void** out, void* outer);
using PFN_DirectInputCreateEx = HRESULT (*)(void* instance, uint32_t version, const DIGUID& iid, void** out,
                                            void* outer);

// Run-time loading of the library: "dinput.dll" (any case) loads, its entry
// point "DirectInputCreateEx" is found.  Loads are counted like the system's.
using DInputModule = struct DInputModuleObject*;
using DInputProc = void (*)();
DInputModule DInput_LoadLibrary(const char* name);
DInputProc DInput_GetProcAddress(DInputModule module, const char* name);
bool DInput_FreeLibrary(DInputModule module);

// Called by a window when one of its keys changes: signals the notification
// events of the acquired keyboards that read it.
void DInput_SignalKeyboardEvents(DInputHwnd window);

// Calls tests can count and make fail.
enum class DInputCall {
    LoadLibrary,
    GetProcAddress,
    DirectInputCreateEx,
    CreateDeviceEx,
    SetDataFormat,
    SetCooperativeLevel,
    CreateEvent,
    SetEventNotification,
    SetProperty,
    Acquire,
    Unacquire,
    GetDeviceState,
    Count
};

// The next `times` calls of `call` (every call for -1) fail with `result`
// (LoadLibrary, GetProcAddress and CreateEvent fail with a null answer).
void DInput_SetFault(DInputCall call, HRESULT result, int times = -1);
void DInput_ClearFaults();
// How often `call` was made since the last reset.
int DInput_CallCount(DInputCall call);
void DInput_ResetCallCounts();
// DirectInput objects, devices, events and library loads alive, for leak checks.
int DInput_LiveObjectCount();
