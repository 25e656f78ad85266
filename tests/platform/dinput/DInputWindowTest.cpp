/*
 * Drives window objects and the DInput_ functions by hand and checks the messages, positions and
 * key states that come back. Each step passes straight through a call: an input method of the
 * window returns the message it made, and the same call updates the pointer, button or key state
 * that a later query reads. That state outlives a single window, so each test starts and ends with
 * a desktop reset. Several queries also use up what they report, so the order of the checks within
 * a test matters.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "dinput/DInputCodePage.h"
#include "dinput/DInputKeys.h"
#include "dinput/DInputWindow.h"

namespace {

// Resets the desktop on both sides of a test, because the cursor, buttons and code page are read
// through free functions that take no window.
class DInputWindowTest : public testing::Test {
  protected:
    void SetUp() override { DInput_ResetDesktop(); }
    void TearDown() override { DInput_ResetDesktop(); }
};

std::vector<std::pair<int32_t, int32_t>> g_warps;

// Hook handed to DInput_SetCursorWarpHook. The check on user proves that the pointer given at
// registration comes back unchanged.
void RecordWarp(int32_t x, int32_t y, void* user)
{
    EXPECT_EQ(&g_warps, user);
    g_warps.emplace_back(x, y);
}

} // namespace

TEST_F(DInputWindowTest, HandlesOfGoneWindowsAreNotFound)
{
    DInputHwnd handle;
    {
        DInputWindow window;
        handle = window.Handle();
        EXPECT_EQ(&window, DInputWindow::FromHandle(handle));
    }
    // The handle value is kept past the window's scope on purpose: lookup must give null, and the
    // next window must get a different value, or an old handle would reach the wrong window.
    EXPECT_EQ(nullptr, DInputWindow::FromHandle(handle));
    DInputWindow next;
    EXPECT_NE(handle, next.Handle());
    EXPECT_EQ(nullptr, DInputWindow::FromHandle(DInputHwnd::None));
    int32_t x = 1, y = 2;
    // A failed conversion leaves its arguments alone, hence the 1 and 2 checked afterwards.
    EXPECT_FALSE(DInput_ScreenToClient(handle, &x, &y));
    EXPECT_FALSE(DInput_ClientToScreen(handle, &x, &y));
    EXPECT_EQ(1, x);
    EXPECT_EQ(2, y);
}

TEST_F(DInputWindowTest, ClientAndScreenCoordinatesDifferByTheClientOrigin)
{
    DInputWindow window;
    window.SetClientOrigin(100, 50);
    int32_t x = 10, y = -5;
    // Converts in place by adding the origin: 10 + 100 = 110 and -5 + 50 = 45. The way back
    // subtracts it.
    ASSERT_TRUE(DInput_ClientToScreen(window.Handle(), &x, &y));
    EXPECT_EQ(110, x);
    EXPECT_EQ(45, y);
    ASSERT_TRUE(DInput_ScreenToClient(window.Handle(), &x, &y));
    EXPECT_EQ(10, x);
    EXPECT_EQ(-5, y);
}

TEST_F(DInputWindowTest, MouseMessagesCarryFlagsAndSignedClientPositions)
{
    DInputWindow window;
    window.SetClientOrigin(300, 200);
    // The message keeps client coordinates, while the cursor is stored in screen coordinates: 300
    // - 3 = 297 and 200 + 40 = 240. The negative x shows that the packed position is read back
    // with its sign.
    DInputMessage move = window.MouseMove(-3, 40, MK_LBUTTON | MK_MBUTTON);
    EXPECT_EQ(window.Handle(), move.window);
    EXPECT_EQ(WM_MOUSEMOVE, move.message);
    EXPECT_EQ(MK_LBUTTON | MK_MBUTTON, move.wParam);
    EXPECT_EQ(-3, DInput_PositionX(move.lParam));
    EXPECT_EQ(40, DInput_PositionY(move.lParam));
    int32_t x, y;
    ASSERT_TRUE(DInput_GetCursorPos(&x, &y));
    EXPECT_EQ(297, x);
    EXPECT_EQ(240, y);

    const struct {
        DInputButton button;
        DInputButtonAction action;
        uint32_t message;
    } buttons[] = {
        {DInputButton::Left, DInputButtonAction::Pressed, WM_LBUTTONDOWN},
        {DInputButton::Left, DInputButtonAction::Released, WM_LBUTTONUP},
        {DInputButton::Left, DInputButtonAction::DoubleClick, WM_LBUTTONDBLCLK},
        {DInputButton::Middle, DInputButtonAction::Pressed, WM_MBUTTONDOWN},
        {DInputButton::Middle, DInputButtonAction::Released, WM_MBUTTONUP},
        {DInputButton::Middle, DInputButtonAction::DoubleClick, WM_MBUTTONDBLCLK},
        {DInputButton::Right, DInputButtonAction::Pressed, WM_RBUTTONDOWN},
        {DInputButton::Right, DInputButtonAction::Released, WM_RBUTTONUP},
        {DInputButton::Right, DInputButtonAction::DoubleClick, WM_RBUTTONDBLCLK},
    };
    for (const auto& b : buttons) {
        // The flags come from the caller as they are: MK_SHIFT alone comes back, with no flag
        // added for the button itself.
        DInputMessage message = window.MouseButton(b.button, b.action, 7, -8, MK_SHIFT);
        EXPECT_EQ(b.message, message.message);
        EXPECT_EQ(MK_SHIFT, message.wParam);
        EXPECT_EQ(7, DInput_PositionX(message.lParam));
        EXPECT_EQ(-8, DInput_PositionY(message.lParam));
    }
}

TEST_F(DInputWindowTest, WheelMessagesCarryTheDeltaAndScreenPosition)
{
    DInputWindow window;
    window.SetClientOrigin(1000, 20);
    DInputMessage wheel = window.MouseWheel(-240, 5, 6, MK_CONTROL);
    EXPECT_EQ(WM_MOUSEWHEEL, wheel.message);
    EXPECT_EQ(MK_CONTROL, wheel.wParam & 0xFFFF);
    // The delta sits in the upper 16 bits of wParam. Without the signed cast -240 would read as
    // 65296.
    EXPECT_EQ(-240, static_cast<int16_t>((wheel.wParam >> 16) & 0xFFFF));
    // Unlike the other mouse messages, the wheel reports screen coordinates: 1000 + 5 and 20 + 6.
    EXPECT_EQ(1005, DInput_PositionX(wheel.lParam));
    EXPECT_EQ(26, DInput_PositionY(wheel.lParam));
}

TEST_F(DInputWindowTest, ButtonStateShowsDownAndPressedSinceTheLastQuery)
{
    DInputWindow window;
    EXPECT_EQ(0, DInput_GetAsyncKeyState(VK_LBUTTON));
    window.MouseButton(DInputButton::Left, DInputButtonAction::Pressed, 0, 0, MK_LBUTTON);
    // The high bit means down now, the low bit pressed since the last query. Reading clears the
    // low bit, so the second query gives 0x8000 although nothing happened in between.
    EXPECT_EQ(static_cast<int16_t>(0x8001), DInput_GetAsyncKeyState(VK_LBUTTON));
    EXPECT_EQ(static_cast<int16_t>(0x8000), DInput_GetAsyncKeyState(VK_LBUTTON));
    window.MouseButton(DInputButton::Left, DInputButtonAction::Released, 0, 0, 0);
    EXPECT_EQ(0, DInput_GetAsyncKeyState(VK_LBUTTON));

    // Pressed and released between two queries: only the pressed bit.
    window.MouseButton(DInputButton::Right, DInputButtonAction::Pressed, 0, 0, MK_RBUTTON);
    window.MouseButton(DInputButton::Right, DInputButtonAction::Released, 0, 0, 0);
    EXPECT_EQ(1, DInput_GetAsyncKeyState(VK_RBUTTON));
    EXPECT_EQ(0, DInput_GetAsyncKeyState(VK_RBUTTON));
    EXPECT_EQ(0, DInput_GetAsyncKeyState(VK_MBUTTON));
    EXPECT_EQ(0, DInput_GetAsyncKeyState(0x41));
}

TEST_F(DInputWindowTest, SetCursorPosMovesTheRealPointerThroughTheHook)
{
    // The list is shared by the whole program, so entries from an earlier run of this test must go
    // first.
    g_warps.clear();
    EXPECT_TRUE(DInput_SetCursorPos(3, 4)); // no hook yet
    DInput_SetCursorWarpHook(&RecordWarp, &g_warps);
    EXPECT_TRUE(DInput_SetCursorPos(-20, 30));
    ASSERT_EQ(1u, g_warps.size());
    EXPECT_EQ(std::make_pair(-20, 30), g_warps[0]);
    int32_t x, y;
    ASSERT_TRUE(DInput_GetCursorPos(&x, &y));
    EXPECT_EQ(-20, x);
    EXPECT_EQ(30, y);
}

TEST_F(DInputWindowTest, OnlyOneWindowIsActive)
{
    DInputWindow first, second;
    DInputMessage activate = first.Activate(true);
    EXPECT_EQ(WM_ACTIVATE, activate.message);
    EXPECT_EQ(WA_ACTIVE, activate.wParam & 0xFFFF);
    EXPECT_TRUE(first.IsActive());
    // Activating one window deactivates the other without a call on it, and this counts as one
    // deactivation of the first.
    second.Activate(true);
    EXPECT_FALSE(first.IsActive());
    EXPECT_TRUE(second.IsActive());
    EXPECT_EQ(1u, first.DeactivationCount());
    DInputMessage deactivate = second.Activate(false);
    EXPECT_EQ(WA_INACTIVE, deactivate.wParam & 0xFFFF);
    EXPECT_FALSE(second.IsActive());
}

TEST_F(DInputWindowTest, KeysChangeByDikCodeOrKeyEventAndClearOnDeactivation)
{
    DInputWindow window;
    window.Activate(true);
    window.SetKey(DIK_LSHIFT, true);
    // Codes 0 and 256 lie outside the usable range of 1 to 255 and are ignored.
    window.SetKey(0, true);
    window.SetKey(256, true);
    EXPECT_EQ(0x80, window.KeyStates()[DIK_LSHIFT]);
    EXPECT_EQ(0, window.KeyStates()[0]);
    EXPECT_EQ(DIK_RCONTROL, window.KeyEvent(105, 0xFFE4, true)); // hardware code first
    EXPECT_EQ(DIK_W, window.KeyEvent(0, 'w', true));             // keysym when there is no code
    // A keysym with no matching key returns 0 and changes nothing.
    EXPECT_EQ(0, window.KeyEvent(0, 0x1234, true));
    EXPECT_EQ(0x80, window.KeyStates()[DIK_RCONTROL]);
    EXPECT_EQ(0x80, window.KeyStates()[DIK_W]);
    // Both cases of a letter map to one key, so a key pressed as 'w' is also released by 'W', as
    // when Shift changes in between.
    window.KeyEvent(0, 'W', false);
    EXPECT_EQ(0, window.KeyStates()[DIK_W]);
    window.Activate(false);
    for (int key = 0; key < 256; ++key)
        EXPECT_EQ(0, window.KeyStates()[key]) << key;
}

TEST_F(DInputWindowTest, AKeyTappedBetweenTwoPollsCountsAsOnePress)
{
    DInputWindow window;
    window.Activate(true);
    EXPECT_FALSE(window.TakeKeyPress(DIK_SPACE));
    // The press is remembered apart from the current state, so it survives the release until
    // TakeKeyPress uses it up.
    window.KeyEvent(0, ' ', true);
    window.KeyEvent(0, ' ', false);
    EXPECT_EQ(0, window.KeyStates()[DIK_SPACE]);
    EXPECT_TRUE(window.TakeKeyPress(DIK_SPACE));
    EXPECT_FALSE(window.TakeKeyPress(DIK_SPACE));
    EXPECT_FALSE(window.TakeKeyPress(0));
    EXPECT_FALSE(window.TakeKeyPress(256));
}

TEST_F(DInputWindowTest, APressIsForgottenWhenTheWindowLosesTheKeyboard)
{
    DInputWindow window;
    window.Activate(true);
    window.SetKey(DIK_DELETE, true);
    // Deactivation drops presses not yet taken as well as held keys. ReleaseKeys does the same
    // below while the window stays active.
    window.Activate(false);
    EXPECT_FALSE(window.TakeKeyPress(DIK_DELETE));
    window.Activate(true);
    window.SetKey(DIK_DELETE, true);
    window.ReleaseKeys();
    EXPECT_FALSE(window.TakeKeyPress(DIK_DELETE));
}

TEST_F(DInputWindowTest, CharactersBecomeWmCharBytesOfTheLayoutCodePage)
{
    DInputWindow window;
    DInputMessage messages[2];
    // The return value is the number of messages written. A character that the code page can't
    // express gives 0, as the kana does before the switch to 932.
    ASSERT_EQ(1, window.CharMessages(U'\u00E9', messages));
    EXPECT_EQ(WM_CHAR, messages[0].message);
    EXPECT_EQ(0xE9u, messages[0].wParam);
    EXPECT_EQ(0, window.CharMessages(U'\u3042', messages));

    DInput_SetKeyboardCodePage(932);
    // A double-byte character takes two messages, lead byte 0x82 first and then 0xA0, so the array
    // needs room for two.
    ASSERT_EQ(2, window.CharMessages(U'\u3042', messages));
    EXPECT_EQ(0x82u, messages[0].wParam);
    EXPECT_EQ(0xA0u, messages[1].wParam);
    EXPECT_EQ(WM_CHAR, messages[1].message);

    DInputMessage command = window.SysCommand(SC_KEYMENU);
    EXPECT_EQ(WM_SYSCOMMAND, command.message);
    EXPECT_EQ(SC_KEYMENU, command.wParam);
}
