/*
 * Models a small DirectInput 7 in process: a caller loads the library, gets the entry point,
 * creates a DirectInput object and from it a keyboard device. The device needs a data format, a
 * cooperative window and then Acquire before GetDeviceState copies that window's key states. Loss
 * is not pushed to devices; CheckLost finds it when a call asks. File-wide tables hold the live
 * devices and events, the library load count, and the faults and call counts that Faulted consults
 * at the start of the switchable calls. Nothing here takes a lock.
 */
#include "DInput.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "DInputWindow.h"

// Identifiers of our own; nothing stores them, they only have to differ.
const DIGUID IID_IDirectInput7A = {0x5A4D0701, 0x0001, 0x0007, {'Z', 'M', 'D', 'I', 'N', 'P', '7', 'A'}};
const DIGUID IID_IDirectInputDevice7A = {
    0x5A4D0701, 0x0002, 0x0007, {'Z', 'M', 'D', 'E', 'V', 'I', '7', 'A'}};
const DIGUID GUID_SysKeyboard = {0x5A4D0701, 0x0003, 0x0000, {'Z', 'M', 'K', 'E', 'Y', 'B', 'R', 'D'}};
const DIGUID GUID_SysMouse = {0x5A4D0701, 0x0004, 0x0000, {'Z', 'M', 'M', 'O', 'U', 'S', 'E', '_'}};

// SetDataFormat compares dwSize, dwDataSize and dwNumObjs with these values; dwObjSize and dwFlags
// are not looked at.
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), 16, DIDF_RELAXIS, DINPUT_KEYBOARD_STATE_SIZE,
                                     DINPUT_KEYBOARD_STATE_SIZE};

struct DInputEventObject {
    bool manualReset;
    bool signalled;
    std::string name;
};

struct DInputModuleObject {
    int loads = 0;
};

namespace {

// One fault per call kind. While active, times is the number of failures still to come, and 0
// means it fails until cleared.
struct Fault {
    bool active = false;
    HRESULT result = DI_OK;
    int times = 0;
};

constexpr int kCallKinds = static_cast<int>(DInputCall::Count);

Fault g_faults[kCallKinds];
int g_callCounts[kCallKinds];
int g_liveDirectInputs = 0;
DInputModuleObject g_module;

// A function-local static is built on first use, so it does not depend on the initialisation order
// of other source files. The pointers are not references: devices add and remove themselves.
std::vector<IDirectInputDevice7*>& Devices()
{
    static std::vector<IDirectInputDevice7*> devices;
    return devices;
}

std::unordered_set<DInputEventObject*>& Events()
{
    static std::unordered_set<DInputEventObject*> events;
    return events;
}

// Counts the call; true with `result` set when the fault switch makes it fail.
bool Faulted(DInputCall call, HRESULT* result = nullptr)
{
    // The count goes up before the fault is looked at, so calls made to fail are counted too.
    int index = static_cast<int>(call);
    ++g_callCounts[index];
    Fault& fault = g_faults[index];
    if (!fault.active)
        return false;
    // With times 2 the first call leaves 1 and fails, the second reaches 0, switches the fault off
    // and still fails, and the third goes through. An endless fault holds 0 and skips the
    // decrement.
    if (fault.times > 0 && --fault.times == 0)
        fault.active = false;
    if (result)
        *result = fault.result;
    return true;
}

// Looks up the address without following it, so a handle may be tested after its event was
// deleted.
bool IsLiveEvent(DInputEventObject* event)
{
    return event && Events().count(event) != 0;
}

bool EqualNoCase(const char* a, const char* b)
{
    // Folds ASCII letters only, independent of the locale. The terminator takes part in the
    // comparison, so a string that is merely a prefix of the other differs at its end.
    for (;; ++a, ++b) {
        char ca = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
        char cb = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
}

} // namespace

bool operator==(const DIGUID& a, const DIGUID& b)
{
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
           std::memcmp(a.data4, b.data4, sizeof(a.data4)) == 0;
}

// --- events -----------------------------------------------------------------

DInputEvent DInput_CreateEvent(bool manualReset, bool initiallySignalled, const char* name)
{
    if (Faulted(DInputCall::CreateEvent))
        return nullptr;
    auto* event = new DInputEventObject{manualReset, initiallySignalled, name ? name : ""};
    Events().insert(event);
    return event;
}

bool DInput_CloseEvent(DInputEvent event)
{
    if (!IsLiveEvent(event))
        return false;
    // Taken out of the set before the delete, so the handle stops counting as live. A device may
    // still hold it, which is why signalling checks the event again.
    Events().erase(event);
    delete event;
    return true;
}

bool DInput_TestEvent(DInputEvent event)
{
    if (!IsLiveEvent(event) || !event->signalled)
        return false;
    // An auto-reset event gives its signal to one successful test; a manual-reset event stays
    // signalled here.
    if (!event->manualReset)
        event->signalled = false;
    return true;
}

// --- the keyboard device ----------------------------------------------------

IDirectInputDevice7::IDirectInputDevice7(IDirectInput7* owner) : m_owner(owner)
{
    // The reference keeps the DirectInput object alive as long as the device, so the application
    // may release the two in either order.
    m_owner->AddRef();
    Devices().push_back(this);
}

IDirectInputDevice7::~IDirectInputDevice7()
{
    auto& devices = Devices();
    devices.erase(std::remove(devices.begin(), devices.end(), this), devices.end());
    // May destroy the owner if the application has already dropped its own reference, so m_owner
    // must not be used after this.
    m_owner->Release();
}

uint32_t IDirectInputDevice7::AddRef()
{
    return ++m_references;
}

uint32_t IDirectInputDevice7::Release()
{
    // The count is kept in a local because the object, and m_references with it, may be gone by
    // the return.
    uint32_t left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

// Moves the device from acquired to lost when its window is gone or, for a foreground device, has
// been deactivated. Once set, m_lost stays until Acquire succeeds or Unacquire clears it.
bool IDirectInputDevice7::CheckLost()
{
    if (m_acquired) {
        DInputWindow* window = DInputWindow::FromHandle(m_window);
        bool gone = !window;
        // The count catches a window that lost activation and regained it between two calls.
        // Acquired at count 3 and now active at count 4, the device is still lost. Background
        // devices skip this test.
        if (!gone && (m_cooperativeFlags & DISCL_FOREGROUND))
            gone = !window->IsActive() || window->DeactivationCount() != m_acquiredDeactivations;
        if (gone) {
            m_acquired = false;
            m_lost = true;
        }
    }
    return m_lost;
}

HRESULT IDirectInputDevice7::SetDataFormat(const DIDATAFORMAT* format)
{
    HRESULT result;
    if (Faulted(DInputCall::SetDataFormat, &result))
        return result;
    if (m_acquired)
        return DIERR_ACQUIRED;
    if (!format || format->dwSize != sizeof(DIDATAFORMAT) ||
        format->dwDataSize != DINPUT_KEYBOARD_STATE_SIZE || format->dwNumObjs != DINPUT_KEYBOARD_STATE_SIZE)
        return DIERR_INVALIDPARAM;
    m_hasFormat = true;
    return DI_OK;
}

HRESULT IDirectInputDevice7::SetCooperativeLevel(DInputHwnd window, uint32_t flags)
{
    HRESULT result;
    if (Faulted(DInputCall::SetCooperativeLevel, &result))
        return result;
    if (m_acquired)
        return DIERR_ACQUIRED;
    constexpr uint32_t known =
        DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_BACKGROUND | DISCL_NOWINKEY;
    // Exactly one bit of each pair must be set: 0x06 gives access 0x02 and scope 0x04 and passes,
    // while 0x07 has both access bits and fails.
    uint32_t access = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
    uint32_t scope = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
    if ((flags & ~known) != 0 || access == 0 || access == (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE) ||
        scope == 0 || scope == (DISCL_FOREGROUND | DISCL_BACKGROUND))
        return DIERR_INVALIDPARAM;
    if ((flags & DISCL_NOWINKEY) && access != DISCL_NONEXCLUSIVE)
        return DIERR_INVALIDPARAM;
    if (access == DISCL_EXCLUSIVE && scope == DISCL_BACKGROUND)
        return DIERR_UNSUPPORTED;
    if (!DInputWindow::FromHandle(window))
        return DIERR_INVALIDPARAM;
    m_window = window;
    m_cooperativeFlags = flags;
    return DI_OK;
}

HRESULT IDirectInputDevice7::SetEventNotification(DInputEvent event)
{
    HRESULT result;
    if (Faulted(DInputCall::SetEventNotification, &result))
        return result;
    // Null passes and turns notification off. The device does not own the event; closing it
    // remains the caller's job.
    if (m_acquired)
        return DIERR_ACQUIRED;
    if (event && !IsLiveEvent(event))
        return DIERR_INVALIDPARAM;
    m_event = event;
    return DI_OK;
}

HRESULT IDirectInputDevice7::SetProperty(uintptr_t property, const DIPROPHEADER* header)
{
    HRESULT result;
    if (Faulted(DInputCall::SetProperty, &result))
        return result;
    if (property != DIPROP_BUFFERSIZE)
        return DIERR_UNSUPPORTED;
    // The size checks come before the cast below, as dwSize is the caller's statement that a
    // DIPROPDWORD follows the header. They also come before the acquired test, so a bad header
    // reports DIERR_INVALIDPARAM even while acquired.
    if (!header || header->dwSize != sizeof(DIPROPDWORD) || header->dwHeaderSize != sizeof(DIPROPHEADER) ||
        header->dwHow != DIPH_DEVICE || header->dwObj != 0)
        return DIERR_INVALIDPARAM;
    if (m_acquired)
        return DIERR_ACQUIRED;
    // The value is only stored for GetProperty to return; GetDeviceState does not depend on it.
    m_bufferSize = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
    return DI_OK;
}

HRESULT IDirectInputDevice7::GetProperty(uintptr_t property, DIPROPHEADER* header)
{
    if (property != DIPROP_BUFFERSIZE)
        return DIERR_UNSUPPORTED;
    if (!header || header->dwSize != sizeof(DIPROPDWORD) || header->dwHeaderSize != sizeof(DIPROPHEADER) ||
        header->dwHow != DIPH_DEVICE || header->dwObj != 0)
        return DIERR_INVALIDPARAM;
    reinterpret_cast<DIPROPDWORD*>(header)->dwData = m_bufferSize;
    return DI_OK;
}

HRESULT IDirectInputDevice7::Acquire()
{
    HRESULT result;
    if (Faulted(DInputCall::Acquire, &result))
        return result;
    // CheckLost must run first: it clears m_acquired for a stale acquisition, which then goes on
    // to be acquired afresh instead of answering DI_NOEFFECT.
    if (!CheckLost() && m_acquired)
        return DI_NOEFFECT;
    if (!m_hasFormat)
        return DIERR_INVALIDPARAM;
    DInputWindow* window = DInputWindow::FromHandle(m_window);
    if (!window)
        return DIERR_NOTINITIALIZED;
    if ((m_cooperativeFlags & DISCL_FOREGROUND) && !window->IsActive())
        return DIERR_OTHERAPPHASPRIO;
    // The state changes only after all checks have passed, so a failed attempt leaves a lost
    // device lost. The deactivation count taken here is the baseline CheckLost compares with.
    m_acquired = true;
    m_lost = false;
    m_acquiredDeactivations = window->DeactivationCount();
    return DI_OK;
}

HRESULT IDirectInputDevice7::Unacquire()
{
    HRESULT result;
    if (Faulted(DInputCall::Unacquire, &result))
        return result;
    // A lost device is no longer acquired but still has something to clear, so it gets DI_OK.
    // Afterwards GetDeviceState answers DIERR_NOTACQUIRED instead of DIERR_INPUTLOST.
    if (!m_acquired && !m_lost)
        return DI_NOEFFECT;
    m_acquired = false;
    m_lost = false;
    return DI_OK;
}

HRESULT IDirectInputDevice7::GetDeviceState(uint32_t size, void* data)
{
    HRESULT result;
    if (Faulted(DInputCall::GetDeviceState, &result))
        return result;
    if (!data || !m_hasFormat || size != DINPUT_KEYBOARD_STATE_SIZE)
        return DIERR_INVALIDPARAM;
    // Loss is tested before the acquired flag because CheckLost clears that flag; the other order
    // would report a lost device as merely not acquired.
    if (CheckLost())
        return DIERR_INPUTLOST;
    if (!m_acquired)
        return DIERR_NOTACQUIRED;
    // No null test is needed: CheckLost has just found this window for an acquired device.
    DInputWindow* window = DInputWindow::FromHandle(m_window);
    auto* state = static_cast<uint8_t*>(data);
    std::memcpy(state, window->KeyStates(), DINPUT_KEYBOARD_STATE_SIZE);
    if (m_cooperativeFlags & DISCL_NOWINKEY) {
        state[0xDB] = 0; // the two Windows keys
        state[0xDC] = 0;
    }
    return DI_OK;
}

void DInput_SignalKeyboardEvents(DInputHwnd window)
{
    for (IDirectInputDevice7* device : Devices()) {
        // The event is checked last and by lookup, since it may have been closed after
        // SetEventNotification. CheckLost can change a device's flags but not the list being
        // walked.
        if (device->m_window == window && device->m_acquired && !device->CheckLost() &&
            IsLiveEvent(device->m_event))
            device->m_event->signalled = true;
    }
}

// --- the DirectInput object -------------------------------------------------

IDirectInput7::IDirectInput7()
{
    ++g_liveDirectInputs;
}

IDirectInput7::~IDirectInput7()
{
    --g_liveDirectInputs;
}

uint32_t IDirectInput7::AddRef()
{
    return ++m_references;
}

uint32_t IDirectInput7::Release()
{
    uint32_t left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT IDirectInput7::CreateDeviceEx(const DIGUID& device, const DIGUID& iid, void** out, void* outer)
{
    HRESULT result;
    if (Faulted(DInputCall::CreateDeviceEx, &result)) {
        // An injected failure clears the out pointer as well, so the caller is not left with an
        // old value.
        if (out)
            *out = nullptr;
        return result;
    }
    if (!out)
        return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (outer)
        return DIERR_INVALIDPARAM;
    if (!(iid == IID_IDirectInputDevice7A))
        return DIERR_NOINTERFACE;
    if (!(device == GUID_SysKeyboard))
        return DIERR_DEVICENOTREG;
    *out = new IDirectInputDevice7(this);
    return DI_OK;
}

HRESULT DirectInputCreateEx(void*, uint32_t version, const DIGUID& iid, void** out, void* outer)
{
    HRESULT result;
    if (Faulted(DInputCall::DirectInputCreateEx, &result)) {
        if (out)
            *out = nullptr;
        return result;
    }
    if (!out)
        return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (outer)
        return DIERR_INVALIDPARAM;
    // Versions below 0x0700 are accepted too; only a newer one is refused.
    if (version > DIRECTINPUT_VERSION_7)
        return DIERR_OLDDIRECTINPUTVERSION;
    if (!(iid == IID_IDirectInput7A))
        return DIERR_NOINTERFACE;
    *out = new IDirectInput7();
    return DI_OK;
}

// --- loading the library ----------------------------------------------------

DInputModule DInput_LoadLibrary(const char* name)
{
    // Faulted stands first so that the call is counted even when the name is null or wrong.
    if (Faulted(DInputCall::LoadLibrary) || !name || !EqualNoCase(name, "dinput.dll"))
        return nullptr;
    ++g_module.loads;
    return &g_module;
}

DInputProc DInput_GetProcAddress(DInputModule module, const char* name)
{
    if (Faulted(DInputCall::GetProcAddress) || module != &g_module || g_module.loads == 0 || !name ||
        std::strcmp(name, "DirectInputCreateEx") != 0)
        return nullptr;
    // The signature is dropped here; the caller must cast back to PFN_DirectInputCreateEx before
    // calling.
    return reinterpret_cast<DInputProc>(&DirectInputCreateEx);
}

bool DInput_FreeLibrary(DInputModule module)
{
    if (module != &g_module || g_module.loads == 0)
        return false;
    --g_module.loads;
    return true;
}

// --- test switches ------------------------------------------------------------

void DInput_SetFault(DInputCall call, HRESULT result, int times)
{
    // A times of 0 leaves an earlier fault in place. Negative values are stored as 0, the endless
    // form in Fault.
    if (call == DInputCall::Count || times == 0)
        return;
    g_faults[static_cast<int>(call)] = Fault{true, result, times < 0 ? 0 : times};
}

void DInput_ClearFaults()
{
    for (Fault& fault : g_faults)
        fault = Fault{};
}

int DInput_CallCount(DInputCall call)
{
    return call == DInputCall::Count ? 0 : g_callCounts[static_cast<int>(call)];
}

void DInput_ResetCallCounts()
{
    for (int& count : g_callCounts)
        count = 0;
}

int DInput_LiveObjectCount()
{
    // A loaded library, one DirectInput object, its keyboard and one event give 4. An unreleased
    // device counts twice, because it also keeps its owner alive.
    return g_liveDirectInputs + static_cast<int>(Devices().size() + Events().size()) + g_module.loads;
}
