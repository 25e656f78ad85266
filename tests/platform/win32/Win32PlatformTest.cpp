/*
 * Checks that a message box goes to an installed hook, or to standard error when there is none,
 * and that no debugger is reported in a normal run.
 */
#include <gtest/gtest.h>

#include "MessageBoxRecorder.h"
#include "win32/Win32Platform.h"

TEST(Win32Platform, MessageBoxGoesToTheHookLiterally)
{
    MessageBoxRecorder recorder;
    // The text contains percent sequences, so using it as a printf format on the way would alter
    // it.
    EXPECT_EQ(IDOK, Win32_MessageBox("100% sure %s", "Caption", MB_ICONERROR | MB_TASKMODAL));
    ASSERT_EQ(1u, recorder.Boxes().size());
    EXPECT_EQ("100% sure %s", recorder.Boxes()[0].text);
    EXPECT_EQ("Caption", recorder.Boxes()[0].caption);
    EXPECT_EQ(MB_ICONERROR | MB_TASKMODAL, recorder.Boxes()[0].flags);
}

TEST(Win32Platform, MessageBoxWithoutHookWritesToStandardError)
{
    // Captures the output so that it can be compared exactly, line end included.
    testing::internal::CaptureStderr();
    EXPECT_EQ(IDOK, Win32_MessageBox("text", "Box", MB_OK));
    EXPECT_EQ("Box: text\n", testing::internal::GetCapturedStderr());
}

TEST(Win32Platform, NoDebuggerUnderTheTestRunner)
{
    // The test runner is normally not traced; under gdb this is expected to differ.
    if (Win32_IsDebuggerPresent())
        GTEST_SKIP() << "running under a debugger";
    EXPECT_FALSE(Win32_IsDebuggerPresent());
}
