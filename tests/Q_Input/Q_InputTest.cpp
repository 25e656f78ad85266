/*
 * Exercises the input module through its public calls, while a simulated window and DirectInput
 * layer supply the keys, messages and failures. A test usually starts the module, lets m_window
 * build a message, passes it on through Send and then drains the module's queues to see what
 * arrived. Calling a method of m_window without Send changes only the simulated desktop, and
 * several tests rely on that difference. Module, faults, call counts and desktop are global state,
 * so the fixture resets them around each test and compares the number of live DirectInput objects
 * before and after.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Q_Input.h"
#include "dinput/DInput.h"
#include "dinput/DInputCodePage.h"
#include "dinput/DInputKeys.h"
#include "dinput/DInputWindow.h"

namespace {

// A fresh module and desktop, and the editor's window, active, for every test.
class Q_InputTest : public testing::Test {
  protected:
    void SetUp() override
    {
        Input_ResetModule();
        DInput_ClearFaults();
        DInput_ResetCallCounts();
        DInput_ResetDesktop();
        m_window.Activate(true);
        // The baseline is read last, when the fixture's window already exists and is active, so
        // whatever that contributes is not mistaken for a leak.
        m_baseline = DInput_LiveObjectCount();
    }
    void TearDown() override
    {
        // The reset comes before the comparison, so a test may end with the module still started;
        // only objects that outlive the reset count as leaked.
        Input_ResetModule();
        DInput_ClearFaults();
        DInput_ResetDesktop();
        EXPECT_EQ(m_baseline, DInput_LiveObjectCount());
    }

    // A failing ASSERT_EQ leaves only the function it stands in and needs that function to return
    // void. The calling test therefore runs on after a failed start, though it is marked as
    // failed.
    void Start() { ASSERT_EQ(1, Input_Init(nullptr, m_window.Handle(), 50)); }

    int Send(const DInputMessage& message)
    {
        // The result is the module's verdict: 0 means it took the message, 1 means the message is
        // left to the window's normal handling.
        return Input_ProcessMessage(message.window, message.message, message.wParam, message.lParam);
    }

    // Empties the pointer queue, oldest event first. A second call in the same test therefore
    // returns only what was queued since the first.
    std::vector<Q_PointerEvent> PointerEvents()
    {
        std::vector<Q_PointerEvent> events;
        Q_PointerEvent event;
        while (Input_PopPointerEvent(&event))
            events.push_back(event);
        return events;
    }

    // Drains the character queue into one string, so a comparison checks the order and the absence
    // of extra units as well as the values.
    std::u16string Chars()
    {
        std::u16string text;
        char16_t unit;
        while (Input_PopChar(&unit))
            text += unit;
        return text;
    }

    DInputWindow m_window;
    int m_baseline = 0;
};

// Death tests run first, in a process of their own.
using Q_InputDeathTest = Q_InputTest;

} // namespace

TEST_F(Q_InputTest, InitAcquiresTheKeyboardOfTheActiveWindow)
{
    Start();
    EXPECT_EQ(1, Input_Active);
    uint32_t codePage = 0;
    ASSERT_EQ(1, Input_GetCodePage(&codePage));
    EXPECT_EQ(1252u, codePage);
    m_window.SetKey(DIK_A, true);
    // Starting values that no successful read would leave (-1 and 99) prove that the call wrote
    // both results.
    int32_t pressed = -1;
    uint32_t modifiers = 99;
    ASSERT_EQ(1, Input_GetKeyState(DIK_A, &pressed, &modifiers));
    // DirectInput marks a key that is down with the high bit of its state byte; the module hands
    // out that 0x80 and does not reduce it to 1.
    EXPECT_EQ(0x80, pressed);
    EXPECT_EQ(0u, modifiers);
    ASSERT_EQ(1, Input_GetKeyState(DIK_B, &pressed, nullptr));
    EXPECT_EQ(0, pressed);
}

TEST_F(Q_InputTest, AnInactiveWindowStartsTheModuleInactive)
{
    m_window.Activate(false);
    // Start still succeeds with the window inactive. Only the keyboard is missing, and the
    // activation message sent below is what acquires it.
    Start();
    EXPECT_EQ(0, Input_Active);
    EXPECT_EQ(0, Input_GetKeyState(DIK_A, nullptr, nullptr));
    EXPECT_EQ(1, Send(m_window.Activate(true)));
    EXPECT_EQ(1, Input_Active);
    EXPECT_EQ(1, Input_GetKeyState(DIK_A, nullptr, nullptr));
}

TEST_F(Q_InputTest, TheKeyboardLeavesTheWindowsKeysOut)
{
    Start();
    m_window.SetKey(DIK_LWIN, true);
    int32_t pressed = -1;
    // The read succeeds and shows the key as up, so a caller cannot tell a key that is left out
    // from one that is not pressed.
    ASSERT_EQ(1, Input_GetKeyState(DIK_LWIN, &pressed, nullptr));
    EXPECT_EQ(0, pressed);
}

TEST_F(Q_InputTest, TheModuleStartsOncePerProcess)
{
    Start();
    EXPECT_EQ(0, Input_Init(nullptr, m_window.Handle(), 50));
    Input_Shutdown();
    EXPECT_EQ(0, Input_Active);
    EXPECT_EQ(m_baseline, DInput_LiveObjectCount()); // keyboard, event, DirectInput and library released
    // Shutdown releases the objects but does not make the module startable again, so this attempt
    // is refused too. The fixture needs Input_ResetModule for that reason.
    EXPECT_EQ(0, Input_Init(nullptr, m_window.Handle(), 50));

    // Still started: messages are filtered, but with no keyboard nothing is active.
    EXPECT_EQ(1, Send(m_window.Activate(true)));
    EXPECT_EQ(0, Input_Active);
    // The move is still taken (0), yet nothing is queued. The counter below starts at 1 so that
    // reading 0 shows it was written.
    EXPECT_EQ(0, Send(m_window.MouseMove(1, 2, 0)));
    uint32_t pointers = 1;
    Input_GetQueueCounts(nullptr, &pointers, nullptr);
    EXPECT_EQ(0u, pointers);
    EXPECT_EQ(0, Input_GetKeyState(DIK_A, nullptr, nullptr));
    EXPECT_EQ(0u, Input_GetModifiers());
    uint32_t codePage;
    EXPECT_EQ(0, Input_GetCodePage(&codePage));
    EXPECT_EQ(0, Input_Acquire(1));
}

TEST_F(Q_InputTest, FailedCreationLeavesTheModuleUnstartedAndReleasesWhatItMade)
{
    // One entry for each creation step that can fail without ending the process. Failing them in
    // turn shows that whatever the earlier steps had made is released again.
    const DInputCall calls[] = {DInputCall::DirectInputCreateEx, DInputCall::CreateDeviceEx,
                                DInputCall::SetDataFormat,       DInputCall::SetCooperativeLevel,
                                DInputCall::CreateEvent,         DInputCall::SetEventNotification,
                                DInputCall::SetProperty};
    for (DInputCall call : calls) {
        SCOPED_TRACE(static_cast<int>(call));
        // The fault is good for one call. The first Input_Init uses it up, so the second attempt
        // in the same pass succeeds without clearing it.
        DInput_SetFault(call, DIERR_OUTOFMEMORY, 1);
        EXPECT_EQ(0, Input_Init(nullptr, m_window.Handle(), 50));
        EXPECT_EQ(m_baseline, DInput_LiveObjectCount());
        EXPECT_EQ(0, Input_Active);
        EXPECT_EQ(1, Send(m_window.MouseMove(1, 2, 0)));
        EXPECT_EQ(0, Input_GetKeyState(DIK_A, nullptr, nullptr));
        int32_t x, y;
        EXPECT_EQ(0, Input_GetCursorPos(&x, &y));
        // Unstarted, so a second attempt may succeed.
        EXPECT_EQ(1, Input_Init(nullptr, m_window.Handle(), 50));
        // Without this reset the next pass would find a started module, and Input_Init would
        // return 0 for that reason and not because of the fault.
        Input_ResetModule();
    }
}

TEST_F(Q_InputDeathTest, AMissingLibraryOrEntryPointIsFatal)
{
    // In this style GoogleTest starts the test program afresh for each death statement, so the
    // child does not inherit the parent's threads or state.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            DInput_SetFault(DInputCall::LoadLibrary, DI_OK);
            Input_Init(nullptr, m_window.Handle(), 50);
        },
        testing::ExitedWithCode(1), "Orvane Fatal: Failed to load Dinpuy\\.dll\\.");
    // The fault is set inside the statement and so exists only in that child process. The library
    // fault above is absent here, which lets start-up get as far as looking up the entry point.
    EXPECT_EXIT(
        {
            DInput_SetFault(DInputCall::GetProcAddress, DI_OK);
            Input_Init(nullptr, m_window.Handle(), 50);
        },
        testing::ExitedWithCode(1), "Failed to load Direct Input \\(m_fpDirectInputCreateEx\\)\\.");
}

TEST_F(Q_InputTest, ModifierBitsComeFromTheSixModifierKeys)
{
    Start();
    const struct {
        uint8_t key;
        uint32_t bit;
    } cases[] = {{DIK_LCONTROL, 0x01}, {DIK_RCONTROL, 0x02}, {DIK_LSHIFT, 0x04},
                 {DIK_RSHIFT, 0x08},   {DIK_LMENU, 0x10},    {DIK_RMENU, 0x20}};
    for (const auto& c : cases) {
        m_window.SetKey(c.key, true);
        EXPECT_EQ(c.bit, Input_GetModifiers()) << int(c.key);
        // Each key is released before the next one goes down; otherwise the bits would add up and
        // the single-bit comparison would fail from the second case on.
        m_window.SetKey(c.key, false);
    }
    m_window.SetKey(DIK_LSHIFT, true);
    m_window.SetKey(DIK_RSHIFT, true);
    m_window.SetKey(DIK_RMENU, true);
    // Left shift 0x04, right shift 0x08 and right menu 0x20 add up to 0x2C: the two sides of a
    // modifier keep separate bits.
    EXPECT_EQ(0x2Cu, Input_GetModifiers());
    uint32_t modifiers = 0;
    ASSERT_EQ(1, Input_GetKeyState(DIK_SPACE, nullptr, &modifiers));
    EXPECT_EQ(0x2Cu, modifiers);
}

TEST_F(Q_InputTest, KeyCodesOutsideTheStateAreRefusedWithoutReadingTheDevice)
{
    Start();
    // The number of device reads is noted first, so the later comparison shows that a bad key code
    // is refused before the device is touched.
    int reads = DInput_CallCount(DInputCall::GetDeviceState);
    int32_t pressed = 7;
    // 256 is the first code past the 256-byte keyboard state. The negative values make sure that
    // the lower bound is checked too and no negative index gets through.
    for (int32_t key : {256, 1000, -1, INT32_MIN})
        EXPECT_EQ(0, Input_GetKeyState(key, &pressed, nullptr)) << key;
    EXPECT_EQ(7, pressed);
    EXPECT_EQ(reads, DInput_CallCount(DInputCall::GetDeviceState));
    // 255 is the last valid code, so the upper limit is not off by one.
    EXPECT_EQ(1, Input_GetKeyState(255, &pressed, nullptr));
}

TEST_F(Q_InputTest, LostInputIsAcquiredAgainOnceInsideAStateRead)
{
    Start();
    m_window.SetKey(DIK_W, true);
    // The window lost and regained activation without the module hearing of it.
    m_window.Activate(false);
    // Neither activation goes through Send, so the module still believes it holds the keyboard.
    // The next read has to discover the loss and recover by itself.
    m_window.Activate(true);
    m_window.SetKey(DIK_W, true);
    int32_t pressed = 0;
    ASSERT_EQ(1, Input_GetKeyState(DIK_W, &pressed, nullptr));
    EXPECT_EQ(0x80, pressed);

    const struct {
        HRESULT readFailure;
        int readFailures;
        bool acquireFails;
        int result;
    } cases[] = {
        {DIERR_INPUTLOST, 1, false, 1},   // lost once: acquired again and read
        {DIERR_INPUTLOST, 2, false, 0},   // lost again after the acquisition
        {DIERR_INPUTLOST, 1, true, 0},    // the acquisition fails
        {DIERR_NOTACQUIRED, 1, false, 0}, // any other failure: no second try
    };
    for (const auto& c : cases) {
        // Counts start from zero in each case, so the Acquire count below belongs to this one
        // read.
        DInput_ResetCallCounts();
        DInput_SetFault(DInputCall::GetDeviceState, c.readFailure, c.readFailures);
        if (c.acquireFails)
            DInput_SetFault(DInputCall::Acquire, DIERR_OTHERAPPHASPRIO, 1);
        EXPECT_EQ(c.result, Input_GetKeyState(DIK_W, &pressed, nullptr));
        // In the second case the read fails, the keyboard is acquired once, the read fails again
        // and the result is 0 with an Acquire count of 1, so there is no endless retry.
        // DIERR_NOTACQUIRED leads to no acquisition at all.
        EXPECT_EQ(c.readFailure == DIERR_INPUTLOST ? 1 : 0, DInput_CallCount(DInputCall::Acquire));
        // Drops any fault the read did not use up, so it cannot spill into the next case.
        DInput_ClearFaults();
    }
}

TEST_F(Q_InputTest, AcquisitionFollowsTheWindowsActivation)
{
    Start();
    EXPECT_EQ(1, Send(m_window.Activate(false)));
    EXPECT_EQ(0, Input_Active);
    EXPECT_EQ(0, Input_Acquire(1)); // another window is in front
    // Giving the keyboard up succeeds even while the window is inactive; only taking it depends on
    // being in front.
    EXPECT_EQ(1, Input_Acquire(0));
    EXPECT_EQ(1, Send(m_window.Activate(true)));
    EXPECT_EQ(1, Input_Active);
    // A repeated activation finds the keyboard acquired already; it stays active.
    EXPECT_EQ(1, Send(m_window.Activate(true)));
    EXPECT_EQ(1, Input_Active);
    EXPECT_EQ(1, Input_Acquire(1));
}

TEST_F(Q_InputTest, EventsCarryTheModifiersOfTheLastAcquisition)
{
    // The key goes down before Start because events carry a snapshot of the modifiers taken at
    // acquisition. Control is up again when the events are made, yet they still report 0x01, and
    // the right shift pressed later does not show.
    m_window.SetKey(DIK_LCONTROL, true);
    Start();
    m_window.SetKey(DIK_LCONTROL, false);
    m_window.SetKey(DIK_RSHIFT, true);
    Send(m_window.MouseButton(DInputButton::Left, DInputButtonAction::Pressed, 1, 1, MK_LBUTTON));
    Send(m_window.MouseMove(2, 2, 0));
    Q_InputEvent button;
    ASSERT_EQ(1, Input_PopButtonEvent(&button));
    EXPECT_EQ(0x01, button.modifiers);
    // This also drains the first move, so the list fetched after the new acquisition holds just
    // one event.
    ASSERT_EQ(1u, PointerEvents().size());

    // A new acquisition takes the keys down at that moment.
    ASSERT_EQ(1, Input_Acquire(1));
    Send(m_window.MouseMove(3, 3, 0));
    auto events = PointerEvents();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(0x08, events[0].modifiers);
}

TEST_F(Q_InputTest, MessagesAreFilteredOnlyOnceStarted)
{
    const uint32_t messages[] = {WM_ACTIVATE,   WM_SYSCOMMAND, WM_MOUSEMOVE, WM_LBUTTONDOWN,
                                 WM_MOUSEWHEEL, WM_CHAR,       WM_IME_CHAR,  0x0100};
    // Before the start every message comes back as 1, even those the module would take once it
    // runs, so a window procedure can call it at any time.
    for (uint32_t message : messages)
        EXPECT_EQ(1, Input_ProcessMessage(m_window.Handle(), message, SC_KEYMENU, 0)) << message;
    Start();
    // SC_KEYMENU is the system command for opening the window menu from the keyboard. The module
    // swallows it, while SC_CLOSE must get through or the window could not be closed that way.
    EXPECT_EQ(0, Send(m_window.SysCommand(SC_KEYMENU)));
    EXPECT_EQ(1, Send(m_window.SysCommand(SC_CLOSE)));
    EXPECT_EQ(1, Input_ProcessMessage(m_window.Handle(), 0x0100 /* a key-down message */, 0x41, 0));
    EXPECT_EQ(1, Input_ProcessMessage(m_window.Handle(), 0x000F /* a paint message */, 0, 0));
}

TEST_F(Q_InputTest, MouseMovesBecomePointerEventsWithTheirButtonFlags)
{
    Start();
    // MK_SHIFT is sent along to show that it does not disturb the button flags, and the negative x
    // that the coordinate keeps its sign.
    EXPECT_EQ(0, Send(m_window.MouseMove(-5, 700, MK_LBUTTON | MK_MBUTTON | MK_RBUTTON | MK_SHIFT)));
    EXPECT_EQ(0, Send(m_window.MouseMove(3, 4, MK_RBUTTON)));
    auto events = PointerEvents();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(0, events[0].wheelSteps);
    EXPECT_EQ(-5, events[0].x);
    EXPECT_EQ(700, events[0].y);
    // The flags are the MK_ mask bits themselves (left 1, right 2, middle 16), so callers should
    // test for non-zero and not compare with 1.
    EXPECT_EQ(1, events[0].left);
    EXPECT_EQ(16, events[0].middle);
    EXPECT_EQ(2, events[0].right);
    EXPECT_EQ(0, events[1].left);
    EXPECT_EQ(0, events[1].middle);
    EXPECT_EQ(2, events[1].right);
}

TEST_F(Q_InputTest, ButtonMessagesBecomeButtonEvents)
{
    Start();
    // Buttons are numbered 0 left, 1 middle, 2 right; actions are 0 released, 1 pressed, 2 double
    // click.
    const struct {
        DInputButton button;
        DInputButtonAction action;
        int32_t index;
        int32_t code;
    } cases[] = {
        {DInputButton::Left, DInputButtonAction::Pressed, 0, 1},
        {DInputButton::Left, DInputButtonAction::Released, 0, 0},
        {DInputButton::Left, DInputButtonAction::DoubleClick, 0, 2},
        {DInputButton::Middle, DInputButtonAction::Pressed, 1, 1},
        {DInputButton::Middle, DInputButtonAction::Released, 1, 0},
        {DInputButton::Middle, DInputButtonAction::DoubleClick, 1, 2},
        {DInputButton::Right, DInputButtonAction::Pressed, 2, 1},
        {DInputButton::Right, DInputButtonAction::Released, 2, 0},
        {DInputButton::Right, DInputButtonAction::DoubleClick, 2, 2},
    };
    // All nine messages are sent before the first event is popped, so the second loop checks the
    // queue's order as well as each event.
    for (const auto& c : cases)
        EXPECT_EQ(0, Send(m_window.MouseButton(c.button, c.action, 10, -20, 0)));
    for (const auto& c : cases) {
        Q_InputEvent event;
        ASSERT_EQ(1, Input_PopButtonEvent(&event));
        EXPECT_EQ(c.index, event.button);
        EXPECT_EQ(c.code, event.action);
        EXPECT_EQ(0, event.modifiers);
        EXPECT_EQ(10, event.x);
        EXPECT_EQ(-20, event.y);
    }
    // Popping from an empty queue returns 0 and leaves the caller's record as it was, hence the
    // recognisable nines.
    Q_InputEvent untouched{9, 9, 9, 9, 9};
    EXPECT_EQ(0, Input_PopButtonEvent(&untouched));
    EXPECT_EQ(9, untouched.button);
}

TEST_F(Q_InputTest, WheelStepsAreTheDeltaInNotchesTowardsZero)
{
    Start();
    // Wheel messages carry screen coordinates, unlike the other mouse messages. With this origin
    // the client point (5, 6) arrives as (205, 106), and the module passes it on unconverted.
    m_window.SetClientOrigin(200, 100);
    const struct {
        int32_t delta;
        int32_t steps;
    } cases[] = {{-240, -2}, {100, 0}, {120, 1}, {360, 3}, {-119, 0}, {-121, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(0, Send(m_window.MouseWheel(c.delta, 5, 6, MK_LBUTTON)));
    auto events = PointerEvents();
    ASSERT_EQ(std::size(cases), events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(cases[i].steps, events[i].wheelSteps) << cases[i].delta;
        EXPECT_EQ(205, events[i].x); // screen coordinates
        EXPECT_EQ(106, events[i].y);
        // MK_LBUTTON was sent with the wheel message, but a wheel event does not report it.
        EXPECT_EQ(0, events[i].left);
    }
}

TEST_F(Q_InputTest, AnInactiveWindowQueuesNothingButStillTakesTheMessages)
{
    Start();
    Send(m_window.Activate(false));
    EXPECT_EQ(0, Send(m_window.MouseMove(1, 1, 0)));
    EXPECT_EQ(0, Send(m_window.MouseButton(DInputButton::Left, DInputButtonAction::Pressed, 1, 1, 0)));
    EXPECT_EQ(0, Send(m_window.MouseWheel(120, 1, 1, 0)));
    EXPECT_EQ(0, Send(m_window.CharMessage('a')));
    // All three start at 1, so a zero below can only come from the call.
    uint32_t buttons = 1, pointers = 1, chars = 1;
    Input_GetQueueCounts(&buttons, &pointers, &chars);
    EXPECT_EQ(0u, buttons);
    EXPECT_EQ(0u, pointers);
    EXPECT_EQ(0u, chars);
}

TEST_F(Q_InputTest, CharactersAreConvertedFromTheLayoutsCodePage)
{
    Start();
    EXPECT_EQ(0, Send(m_window.CharMessage('A')));
    EXPECT_EQ(0, Send(m_window.CharMessage(0x80)));
    EXPECT_EQ(0, Send(m_window.CharMessage(0xE9)));
    EXPECT_EQ(0, Input_ProcessMessage(m_window.Handle(), WM_IME_CHAR, 'z', 0));
    // In Windows-1252 the byte 0x80 is the euro sign U+20AC and 0xE9 is U+00E9. The input method's
    // message goes through the same conversion and joins the same queue.
    EXPECT_EQ(u"A\u20AC\u00E9z", Chars());
}

TEST_F(Q_InputTest, ADoubleByteCharacterIsQueuedAfterItsTrailByte)
{
    DInput_SetKeyboardCodePage(932);
    Start();
    uint32_t codePage = 0;
    ASSERT_EQ(1, Input_GetCodePage(&codePage));
    EXPECT_EQ(932u, codePage);
    DInputMessage messages[2];
    // In code page 932 this character is the byte pair 0x82 0xA0, which arrives as two messages.
    // The module must hold the lead byte back and queue nothing until the second one comes.
    ASSERT_EQ(2, m_window.CharMessages(U'\u3042', messages));
    EXPECT_EQ(0, Send(messages[0]));
    uint32_t chars = 1;
    Input_GetQueueCounts(nullptr, nullptr, &chars);
    EXPECT_EQ(0u, chars);
    EXPECT_EQ(0, Send(messages[1]));
    EXPECT_EQ(u"\u3042", Chars());

    // The input method's form: both bytes in one message.
    EXPECT_EQ(0, Input_ProcessMessage(m_window.Handle(), WM_IME_CHAR, 0x82A2, 0));
    // 0xB1 is not a lead byte in code page 932, so it converts at once to U+FF71 and does not wait
    // for a partner.
    EXPECT_EQ(0, Send(m_window.CharMessage(0xB1))); // a single-byte katakana
    EXPECT_EQ(u"\u3044\uFF71", Chars());
}

TEST_F(Q_InputTest, APairThatDoesNotConvertEndsAtItsTrailByte)
{
    DInput_SetKeyboardCodePage(932);
    Start();
    Send(m_window.CharMessage(0x82));
    Send(m_window.CharMessage(0x0D)); // not a trail byte: nothing to queue
    // The failed pair must also clear the held lead byte. If 0x82 were still waiting, 'b' (0x62)
    // would complete it to 0x8262, a full-width letter, and the plain b would be lost.
    Send(m_window.CharMessage('b'));  // converted on its own
    EXPECT_EQ(u"b", Chars());
}

TEST_F(Q_InputTest, QueuesKeepTheNewestEntriesUpToTheirLimit)
{
    Start();
    // 44 entries too many, so in each queue the entries numbered 0 to 43 are pushed out and number
    // 44 becomes the oldest.
    const int sent = static_cast<int>(INPUT_QUEUE_LIMIT) + 44;
    for (int i = 0; i < sent; ++i) {
        Send(m_window.MouseMove(i, 0, 0));
        Send(m_window.MouseButton(DInputButton::Left, DInputButtonAction::Pressed, i, 0, MK_LBUTTON));
        Send(m_window.CharMessage(static_cast<uint8_t>('a' + i % 26)));
    }
    uint32_t buttons = 0, pointers = 0, chars = 0;
    Input_GetQueueCounts(&buttons, &pointers, &chars);
    EXPECT_EQ(INPUT_QUEUE_LIMIT, buttons);
    EXPECT_EQ(INPUT_QUEUE_LIMIT, pointers);
    EXPECT_EQ(INPUT_QUEUE_LIMIT, chars);
    auto events = PointerEvents();
    EXPECT_EQ(44, events.front().x);
    EXPECT_EQ(sent - 1, events.back().x);
    Q_InputEvent button;
    ASSERT_EQ(1, Input_PopButtonEvent(&button));
    EXPECT_EQ(44, button.x);
    // Entry 44 was sent as 'a' + 18, because 44 % 26 = 18, so the queue now starts with 's'.
    EXPECT_EQ(u'a' + 44 % 26, Chars()[0]);
    // The pointer and character queues are empty by now, but the button queue has lost only one
    // entry, so this is the queue that shows the flush at work.
    Input_FlushQueues();
    Input_GetQueueCounts(&buttons, nullptr, nullptr);
    EXPECT_EQ(0u, buttons);
}

TEST_F(Q_InputTest, ShutdownEmptiesTheCharacterQueueOnly)
{
    Start();
    Send(m_window.CharMessage('x'));
    Send(m_window.MouseMove(1, 1, 0));
    Send(m_window.MouseButton(DInputButton::Right, DInputButtonAction::Pressed, 1, 1, MK_RBUTTON));
    // Button and pointer events queued earlier can still be popped after the shutdown; typed
    // characters are discarded.
    Input_Shutdown();
    uint32_t buttons = 0, pointers = 0, chars = 1;
    Input_GetQueueCounts(&buttons, &pointers, &chars);
    EXPECT_EQ(1u, buttons);
    EXPECT_EQ(1u, pointers);
    EXPECT_EQ(0u, chars);
}

TEST_F(Q_InputTest, TheCursorIsInTheWindowsClientCoordinates)
{
    int32_t x = 0, y = 0;
    EXPECT_EQ(0, Input_GetCursorPos(&x, &y));
    EXPECT_EQ(0, Input_SetCursorPos(1, 1));
    m_window.SetClientOrigin(100, 50);
    Start();
    // The message is deliberately not sent on: building it moves the simulated cursor, and the
    // module is to ask the desktop for the position.
    m_window.MouseMove(10, 20, 0);
    ASSERT_EQ(1, Input_GetCursorPos(&x, &y));
    EXPECT_EQ(10, x);
    EXPECT_EQ(20, y);
    ASSERT_EQ(1, Input_SetCursorPos(-5, 6));
    int32_t screenX, screenY;
    ASSERT_TRUE(DInput_GetCursorPos(&screenX, &screenY));
    // Client (-5, 6) plus the origin (100, 50) gives screen (95, 56). Positions outside the client
    // area are accepted and not clamped.
    EXPECT_EQ(95, screenX);
    EXPECT_EQ(56, screenY);
}

TEST_F(Q_InputTest, CursorCallsFailOnceTheWindowIsGone)
{
    // This test owns its window so that it can destroy it while the module is running and still
    // holds the handle.
    auto window = std::make_unique<DInputWindow>();
    window->Activate(true);
    ASSERT_EQ(1, Input_Init(nullptr, window->Handle(), 50));
    window.reset();
    int32_t x, y;
    EXPECT_EQ(0, Input_GetCursorPos(&x, &y));
    EXPECT_EQ(0, Input_SetCursorPos(1, 1));
    EXPECT_EQ(0, Input_GetKeyState(DIK_A, nullptr, nullptr));
}

TEST_F(Q_InputTest, MouseButtonsAreTheAsynchronousButtonStates)
{
    int32_t left = 5, middle = 5, right = 5;
    EXPECT_EQ(0, Input_GetMouseButtons(&left, &middle, &right));
    Start();
    // The messages are not sent on here either, as the module queries the button state directly
    // and does not derive it from its event queue.
    m_window.MouseButton(DInputButton::Left, DInputButtonAction::Pressed, 0, 0, MK_LBUTTON);
    m_window.MouseButton(DInputButton::Right, DInputButtonAction::Pressed, 0, 0, MK_RBUTTON);
    m_window.MouseButton(DInputButton::Right, DInputButtonAction::Released, 0, 0, 0);
    ASSERT_EQ(1, Input_GetMouseButtons(&left, &middle, &right));
    // As a signed 16-bit value, 0x8001 is -32767: the high bit says the button is down, the low
    // bit that it was pressed since the last query.
    EXPECT_EQ(-32767, left); // down, and pressed since the last query
    EXPECT_EQ(0, middle);
    EXPECT_EQ(1, right); // pressed and released again
    // The first query cleared the low bits, so left falls to 0x8000 (-32768) and right to 0.
    ASSERT_EQ(1, Input_GetMouseButtons(&left, &middle, &right));
    EXPECT_EQ(-32768, left);
    EXPECT_EQ(0, right);
}
