/*
 * Exercises the DirectInput keyboard from creation to release against a simulated window whose
 * focus and keys the test sets itself. A keyboard needs a data format, then a cooperative level,
 * then Acquire before its state can be read, and losing the window or its foreground sends it back
 * to Acquire. Key states flow from the window through the device into a 256-byte array. Faults,
 * call counts and the live object count are global, so the fixture clears or compares them around
 * each test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "dinput/DInput.h"
#include "dinput/DInputKeys.h"
#include "dinput/DInputWindow.h"

namespace {

class DInputTest : public testing::Test {
  protected:
    void SetUp() override
    {
        DInput_ClearFaults();
        DInput_ResetCallCounts();
        // Taken before the test creates anything, so TearDown can tell this test's leaks from
        // objects that were there already.
        m_baseline = DInput_LiveObjectCount();
    }
    void TearDown() override
    {
        // Tests that release an object themselves set the member to null, so that it is not
        // released a second time here.
        if (m_keyboard)
            m_keyboard->Release();
        if (m_input)
            m_input->Release();
        DInput_ClearFaults();
        // Comes after both releases, so a reference left over by the device or the test shows up
        // as a difference.
        EXPECT_EQ(m_baseline, DInput_LiveObjectCount());
    }

    // A DirectInput object and its keyboard, formatted, cooperating with `m_window`.
    void MakeKeyboard(uint32_t flags = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND)
    {
        // A failing ASSERT leaves just this helper, not the calling test. The pointers are stored
        // as soon as they exist, so TearDown still releases what was made before the failure.
        void* out = nullptr;
        ASSERT_EQ(DI_OK,
                  DirectInputCreateEx(nullptr, DIRECTINPUT_VERSION_7, IID_IDirectInput7A, &out, nullptr));
        m_input = static_cast<IDirectInput7*>(out);
        ASSERT_EQ(DI_OK, m_input->CreateDeviceEx(GUID_SysKeyboard, IID_IDirectInputDevice7A, &out, nullptr));
        m_keyboard = static_cast<IDirectInputDevice7*>(out);
        ASSERT_EQ(DI_OK, m_keyboard->SetDataFormat(&c_dfDIKeyboard));
        ASSERT_EQ(DI_OK, m_keyboard->SetCooperativeLevel(m_window.Handle(), flags));
    }

    HRESULT ReadState(uint8_t* state)
    {
        // The size passed must be exactly the keyboard's state size, so the buffer has to hold 256
        // bytes.
        return m_keyboard->GetDeviceState(DINPUT_KEYBOARD_STATE_SIZE, state);
    }

    int m_baseline = 0;
    // A member is destroyed after TearDown, so the window still exists while the keyboard is being
    // released.
    DInputWindow m_window;
    // This and the keyboard below hold one reference each, owned by the fixture.
    IDirectInput7* m_input = nullptr;
    IDirectInputDevice7* m_keyboard = nullptr;
};

} // namespace

TEST_F(DInputTest, CreationChecksVersionInterfaceAndDevice)
{
    // Points at itself to be non-null, so the null expected after a failure must have been written
    // by the call.
    void* out = &out;
    EXPECT_EQ(DIERR_OLDDIRECTINPUTVERSION,
              DirectInputCreateEx(nullptr, 0x0800, IID_IDirectInput7A, &out, nullptr));
    EXPECT_EQ(nullptr, out);
    // A GUID that is known, but names a device and not an interface.
    EXPECT_EQ(DIERR_NOINTERFACE, DirectInputCreateEx(nullptr, 0x0700, GUID_SysKeyboard, &out, nullptr));
    EXPECT_EQ(DIERR_INVALIDPARAM, DirectInputCreateEx(nullptr, 0x0700, IID_IDirectInput7A, nullptr, nullptr));
    // The last argument would be an outer object for aggregation, which is refused.
    EXPECT_EQ(DIERR_INVALIDPARAM, DirectInputCreateEx(nullptr, 0x0700, IID_IDirectInput7A, &out, &out));

    ASSERT_EQ(DI_OK, DirectInputCreateEx(nullptr, 0x0700, IID_IDirectInput7A, &out, nullptr));
    m_input = static_cast<IDirectInput7*>(out);
    // The mouse GUID has its own error: the identifier is well formed but no such device is
    // registered here.
    EXPECT_EQ(DIERR_DEVICENOTREG,
              m_input->CreateDeviceEx(GUID_SysMouse, IID_IDirectInputDevice7A, &out, nullptr));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(DIERR_NOINTERFACE,
              m_input->CreateDeviceEx(GUID_SysKeyboard, IID_IDirectInput7A, &out, nullptr));
}

TEST_F(DInputTest, TheKeyboardKeepsItsDirectInputObjectAlive)
{
    MakeKeyboard();
    int live = DInput_LiveObjectCount();
    // Two references existed, the test's and the keyboard's, so one is left and the object must
    // stay alive.
    EXPECT_EQ(1u, m_input->Release()); // the device still holds one
    m_input = nullptr;
    EXPECT_EQ(live, DInput_LiveObjectCount());
    EXPECT_EQ(0u, m_keyboard->Release());
    m_keyboard = nullptr;
    // Releasing the keyboard also drops its hold on the DirectInput object, so both go at once.
    EXPECT_EQ(live - 2, DInput_LiveObjectCount());
}

TEST_F(DInputTest, TheKeyboardTakesOnlyTheKeyboardFormat)
{
    MakeKeyboard();
    // A copy that differs from the accepted format in its data size alone, so that field must be
    // checked.
    DIDATAFORMAT other = c_dfDIKeyboard;
    other.dwDataSize = 16;
    EXPECT_EQ(DIERR_INVALIDPARAM, m_keyboard->SetDataFormat(&other));
    EXPECT_EQ(DIERR_INVALIDPARAM, m_keyboard->SetDataFormat(nullptr));
    m_window.Activate(true);
    ASSERT_EQ(DI_OK, m_keyboard->Acquire());
    // The format cannot change while acquired, even to the one already set.
    EXPECT_EQ(DIERR_ACQUIRED, m_keyboard->SetDataFormat(&c_dfDIKeyboard));
}

TEST_F(DInputTest, CooperativeLevelsAreChecked)
{
    MakeKeyboard();
    // A valid set has exactly one of exclusive and non-exclusive and exactly one of foreground and
    // background. Exclusive with background is well formed but unsupported, no-Windows-key does
    // not go with exclusive, and an unknown bit such as 0x20 spoils an otherwise valid set.
    const struct {
        uint32_t flags;
        HRESULT result;
    } cases[] = {
        {DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_NOWINKEY, DI_OK},
        {DISCL_NONEXCLUSIVE | DISCL_BACKGROUND, DI_OK},
        {DISCL_EXCLUSIVE | DISCL_FOREGROUND, DI_OK},
        {DISCL_EXCLUSIVE | DISCL_BACKGROUND, DIERR_UNSUPPORTED},
        {DISCL_EXCLUSIVE | DISCL_FOREGROUND | DISCL_NOWINKEY, DIERR_INVALIDPARAM},
        {DISCL_FOREGROUND, DIERR_INVALIDPARAM},
        {DISCL_NONEXCLUSIVE, DIERR_INVALIDPARAM},
        {DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, DIERR_INVALIDPARAM},
        {DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_BACKGROUND, DIERR_INVALIDPARAM},
        {DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | 0x20, DIERR_INVALIDPARAM},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, m_keyboard->SetCooperativeLevel(m_window.Handle(), c.flags))
            << "flags " << c.flags;
    EXPECT_EQ(DIERR_INVALIDPARAM,
              m_keyboard->SetCooperativeLevel(DInputHwnd::None, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND));
}

TEST_F(DInputTest, AcquireNeedsFormatWindowAndForeground)
{
    // Set up by hand, because MakeKeyboard would already supply the format and the level whose
    // absence is tested here.
    void* out = nullptr;
    ASSERT_EQ(DI_OK, DirectInputCreateEx(nullptr, 0x0700, IID_IDirectInput7A, &out, nullptr));
    m_input = static_cast<IDirectInput7*>(out);
    ASSERT_EQ(DI_OK, m_input->CreateDeviceEx(GUID_SysKeyboard, IID_IDirectInputDevice7A, &out, nullptr));
    m_keyboard = static_cast<IDirectInputDevice7*>(out);

    // The conditions are met one at a time and each missing one has its own error: first the
    // format, then the window, then the foreground.
    EXPECT_EQ(DIERR_INVALIDPARAM, m_keyboard->Acquire());
    ASSERT_EQ(DI_OK, m_keyboard->SetDataFormat(&c_dfDIKeyboard));
    EXPECT_EQ(DIERR_NOTINITIALIZED, m_keyboard->Acquire());
    ASSERT_EQ(DI_OK,
              m_keyboard->SetCooperativeLevel(m_window.Handle(), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND));
    EXPECT_EQ(DIERR_OTHERAPPHASPRIO, m_keyboard->Acquire());
    m_window.Activate(true);
    EXPECT_EQ(DI_OK, m_keyboard->Acquire());
    EXPECT_TRUE(m_keyboard->IsAcquired());
    // Acquiring twice is not an error and does not count up: a single Unacquire below ends it.
    EXPECT_EQ(DI_NOEFFECT, m_keyboard->Acquire());
    EXPECT_EQ(DI_OK, m_keyboard->Unacquire());
    EXPECT_EQ(DI_NOEFFECT, m_keyboard->Unacquire());
}

TEST_F(DInputTest, ABackgroundKeyboardAcquiresAnInactiveWindow)
{
    MakeKeyboard(DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    ASSERT_EQ(DI_OK, m_keyboard->Acquire());
    // The window was never activated, so the key gets through thanks to the background level.
    m_window.SetKey(DIK_Q, true);
    uint8_t state[256];
    ASSERT_EQ(DI_OK, ReadState(state));
    EXPECT_EQ(0x80, state[DIK_Q]);
}

TEST_F(DInputTest, TheStateIsTheWindowsKeys)
{
    MakeKeyboard(DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_NOWINKEY);
    uint8_t state[256];
    EXPECT_EQ(DIERR_NOTACQUIRED, ReadState(state));
    m_window.Activate(true);
    ASSERT_EQ(DI_OK, m_keyboard->Acquire());
    m_window.SetKey(DIK_LSHIFT, true);
    m_window.SetKey(DIK_RMENU, true);
    m_window.SetKey(DIK_LWIN, true);
    // Filled with a value that is neither 0 nor 0x80, so a byte the call leaves untouched fails
    // the loop below.
    std::memset(state, 0xAA, sizeof(state));
    ASSERT_EQ(DI_OK, ReadState(state));
    for (int key = 0; key < 256; ++key) {
        // The left Windows key is down in the window, but DISCL_NOWINKEY makes it read as up.
        uint8_t expected = key == DIK_LSHIFT || key == DIK_RMENU ? 0x80 : 0; // no Windows keys
        EXPECT_EQ(expected, state[key]) << key;
    }
    // The size has to match exactly; one byte less is refused and not served with a shortened
    // state.
    EXPECT_EQ(DIERR_INVALIDPARAM, m_keyboard->GetDeviceState(255, state));
    EXPECT_EQ(DIERR_INVALIDPARAM, m_keyboard->GetDeviceState(256, nullptr));
}

TEST_F(DInputTest, LosingTheForegroundLosesTheInputUntilAcquiredAgain)
{
    MakeKeyboard();
    m_window.Activate(true);
    ASSERT_EQ(DI_OK, m_keyboard->Acquire());
    uint8_t state[256];
    m_window.Activate(false);
    EXPECT_EQ(DIERR_INPUTLOST, ReadState(state));
    // The loss is reported on each read, not just on the first, until the caller acts on it.
    EXPECT_EQ(DIERR_INPUTLOST, ReadState(state));
    EXPECT_FALSE(m_keyboard->IsAcquired());
    EXPECT_EQ(DIERR_OTHERAPPHASPRIO, m_keyboard->Acquire());

    // Back in front without the keyboard being told: the input is still lost,
    // one acquisition brings it back.
    m_window.Activate(true);
    EXPECT_EQ(DIERR_INPUTLOST, ReadState(state));
    EXPECT_EQ(DI_OK, m_keyboard->Acquire());
    EXPECT_EQ(DI_OK, ReadState(state));

    // Unacquiring also ends the lost state.
    m_window.Activate(false);
    // No read happens between the two changes of focus, so the loss must be remembered and not
    // worked out from the current focus.
    m_window.Activate(true);
    // Returns DI_OK and not DI_NOEFFECT: giving up a lost keyboard still changes its state, and
    // reads then say not acquired instead of lost.
    EXPECT_EQ(DI_OK, m_keyboard->Unacquire());
    EXPECT_EQ(DIERR_NOTACQUIRED, ReadState(state));
}

TEST_F(DInputTest, AGoneWindowLosesTheInputAndCannotBeAcquired)
{
    MakeKeyboard(DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    {
        // Lives in its own block, so the window is gone while the keyboard still refers to it.
        // With the background level, focus cannot be the cause of the loss.
        DInputWindow other;
        ASSERT_EQ(DI_OK,
                  m_keyboard->SetCooperativeLevel(other.Handle(), DISCL_NONEXCLUSIVE | DISCL_BACKGROUND));
        ASSERT_EQ(DI_OK, m_keyboard->Acquire());
    }
    uint8_t state[256];
    EXPECT_EQ(DIERR_INPUTLOST, ReadState(state));
    // The answer is the same as for a keyboard that was never given a window.
    EXPECT_EQ(DIERR_NOTINITIALIZED, m_keyboard->Acquire());
}

TEST_F(DInputTest, KeyChangesSignalTheNotificationEventWhileAcquired)
{
    MakeKeyboard();
    // Neither manual-reset nor signalled at the start, so a successful test also clears it.
    DInputEvent event = DInput_CreateEvent(false, false, "KEYS");
    ASSERT_NE(nullptr, event);
    ASSERT_EQ(DI_OK, m_keyboard->SetEventNotification(event));
    m_window.Activate(true);
    m_window.SetKey(DIK_A, true);
    EXPECT_FALSE(DInput_TestEvent(event)); // not acquired yet
    ASSERT_EQ(DI_OK, m_keyboard->Acquire());
    EXPECT_EQ(DIERR_ACQUIRED, m_keyboard->SetEventNotification(nullptr));
    // The key went down before the keyboard was acquired, so this repeats the current state and
    // must not signal.
    m_window.SetKey(DIK_A, true); // no change
    EXPECT_FALSE(DInput_TestEvent(event));
    m_window.SetKey(DIK_A, false);
    EXPECT_TRUE(DInput_TestEvent(event));
    EXPECT_FALSE(DInput_TestEvent(event)); // auto-reset
    m_keyboard->Unacquire();
    // The event is detached before it is closed, so the device keeps no handle to a closed event;
    // that in turn requires Unacquire first.
    EXPECT_EQ(DI_OK, m_keyboard->SetEventNotification(nullptr));
    EXPECT_TRUE(DInput_CloseEvent(event));
    EXPECT_FALSE(DInput_CloseEvent(event));
    DInputEvent gone = event;
    // The handle's value is unchanged, so the device has to look up whether the event still
    // exists.
    EXPECT_EQ(DIERR_INVALIDPARAM, m_keyboard->SetEventNotification(gone));
}

TEST_F(DInputTest, TheBufferSizeIsADeviceProperty)
{
    MakeKeyboard();
    // The header gives both sizes, object 0 and DIPH_DEVICE, meaning the property belongs to the
    // whole device; 50 is the buffer size.
    DIPROPDWORD property = {{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 50};
    EXPECT_EQ(DI_OK, m_keyboard->SetProperty(DIPROP_BUFFERSIZE, &property.diph));
    // Starts at 0, so the 50 can come only from the device.
    DIPROPDWORD read = {{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 0};
    EXPECT_EQ(DI_OK, m_keyboard->GetProperty(DIPROP_BUFFERSIZE, &read.diph));
    EXPECT_EQ(50u, read.dwData);

    DIPROPDWORD wrong = property;
    wrong.diph.dwHeaderSize = 4;
    EXPECT_EQ(DIERR_INVALIDPARAM, m_keyboard->SetProperty(DIPROP_BUFFERSIZE, &wrong.diph));
    wrong = property;
    // An object number makes no sense together with DIPH_DEVICE, so anything but 0 is refused.
    wrong.diph.dwObj = DIK_A;
    EXPECT_EQ(DIERR_INVALIDPARAM, m_keyboard->SetProperty(DIPROP_BUFFERSIZE, &wrong.diph));
    EXPECT_EQ(DIERR_UNSUPPORTED, m_keyboard->SetProperty(7, &property.diph));
    m_window.Activate(true);
    ASSERT_EQ(DI_OK, m_keyboard->Acquire());
    EXPECT_EQ(DIERR_ACQUIRED, m_keyboard->SetProperty(DIPROP_BUFFERSIZE, &property.diph));
}

TEST_F(DInputTest, TheLibraryLoadsByNameAndGivesItsEntryPoint)
{
    EXPECT_EQ(nullptr, DInput_LoadLibrary("dsound.dll"));
    // The library name is matched without regard to case, unlike what a lookup by exact spelling
    // would do.
    DInputModule module = DInput_LoadLibrary("DInput.DLL");
    ASSERT_NE(nullptr, module);
    // DirectInputCreateEx is the entry point offered; the older name is not found.
    EXPECT_EQ(nullptr, DInput_GetProcAddress(module, "DirectInputCreate"));
    auto create =
        reinterpret_cast<PFN_DirectInputCreateEx>(DInput_GetProcAddress(module, "DirectInputCreateEx"));
    ASSERT_NE(nullptr, create);
    void* out = nullptr;
    ASSERT_EQ(DI_OK, create(nullptr, 0x0700, IID_IDirectInput7A, &out, nullptr));
    // Released before the library is freed, as its code would otherwise be needed after unloading.
    static_cast<IDirectInput7*>(out)->Release();
    EXPECT_TRUE(DInput_FreeLibrary(module));
    // A freed module is remembered as gone: freeing it again fails, and so does looking up a name
    // that worked before.
    EXPECT_FALSE(DInput_FreeLibrary(module));
    EXPECT_EQ(nullptr, DInput_GetProcAddress(module, "DirectInputCreateEx"));
}

TEST_F(DInputTest, TheFaultSwitchFailsChosenCallsAndCountsThem)
{
    MakeKeyboard();
    m_window.Activate(true);
    // The last argument limits the fault to one call, so the second Acquire gets through to the
    // real code.
    DInput_SetFault(DInputCall::Acquire, DIERR_NOTINITIALIZED, 1);
    EXPECT_EQ(DIERR_NOTINITIALIZED, m_keyboard->Acquire());
    EXPECT_EQ(DI_OK, m_keyboard->Acquire());
    // The call that was made to fail is counted too. MakeKeyboard does not acquire, so nothing
    // else adds to the number.
    EXPECT_EQ(2, DInput_CallCount(DInputCall::Acquire));

    // Without a limit the fault stays until it is cleared.
    DInput_SetFault(DInputCall::GetDeviceState, DIERR_INPUTLOST);
    uint8_t state[256];
    EXPECT_EQ(DIERR_INPUTLOST, ReadState(state));
    EXPECT_EQ(DIERR_INPUTLOST, ReadState(state));
    DInput_ClearFaults();
    // The keyboard is still acquired: the injected loss changed the answer but not the device's
    // state.
    EXPECT_EQ(DI_OK, ReadState(state));

    // These functions return a pointer, so the fault shows as null even though the code given is
    // DI_OK.
    DInput_SetFault(DInputCall::LoadLibrary, DI_OK, 1);
    EXPECT_EQ(nullptr, DInput_LoadLibrary("dinput.dll"));
    DInput_SetFault(DInputCall::CreateEvent, DI_OK, 1);
    EXPECT_EQ(nullptr, DInput_CreateEvent(false, false, "X"));
}
