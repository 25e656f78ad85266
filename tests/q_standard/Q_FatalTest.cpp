/*
 * Checks how a fatal error runs registered clean-ups, shows a message box and ends the process.
 * Clean-ups sit in one registry shared by the whole process, and a guard blocks registry changes
 * and message boxes while they run. Helper clean-ups record their calls in g_calls and partly also
 * on standard error, because a death test runs in a child process whose memory the parent cannot
 * see. Tests of the box itself collect it with a MessageBoxRecorder, while the death tests match
 * the text printed before the exit.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "MessageBoxRecorder.h"
#include "Q_Fatal.h"

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

namespace {

// What the clean-ups of a test did, in order.
std::vector<std::string> g_calls;

void Say(const char* text)
{
    // Straight to the descriptor: death tests read standard error of a child
    // that ends through exit().
    ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

// Records its argument as a number, so a test can tell which registration was kept: 1 gives "A1"
// and a null pointer "A0".
void CleanupA(void* arg)
{
    g_calls.push_back("A" + std::to_string(reinterpret_cast<intptr_t>(arg)));
    Say("cleanup A\n");
}

void CleanupB(void*)
{
    g_calls.push_back("B");
    Say("cleanup B\n");
}

void CleanupC(void*)
{
    g_calls.push_back("C");
}

// Tries to change the registry while the clean-ups run.
void CleanupChangingTheRegistry(void*)
{
    g_calls.push_back("changer");
    // Both calls come while the guard is held, so neither may have an effect.
    Q_AddFatalCleanup(CleanupB, nullptr);
    Q_RemoveFatalCleanup(CleanupC);
}

// Asks for a box in the middle of a clean-up run, where it has to be skipped.
void CleanupShowingABox(void*)
{
    g_calls.push_back("box");
    Q_FatalMessage(u"inner", __FILE__, __LINE__);
}

// Writes to standard error instead of g_calls, since the process ends here and the list would be
// lost with it.
void CleanupRaisingAFatalError(void*)
{
    Say("inner fatal\n");
    Q_Fatal(u"inner");
}

// Used to skip tests that would otherwise stop in the debugger and never reach their checks.
bool DebuggerAttached()
{
    return Q_IsDebuggerPresent();
}

// Empties the shared registry around each test by running it, since a run removes what it calls.
// Without this a clean-up left by one test would show up in the next.
class Q_FatalTest : public testing::Test {
  protected:
    void SetUp() override
    {
        Q_RunFatalCleanups(); // nothing may be left from elsewhere
        // Cleared after the run, because leftover clean-ups may have just added entries.
        g_calls.clear();
    }
    void TearDown() override
    {
        Q_RunFatalCleanups();
        g_calls.clear();
    }
};

using Q_FatalDeathTest = Q_FatalTest;

} // namespace

TEST_F(Q_FatalTest, CleanupsRunNewestFirstAndOnlyOnce)
{
    Q_RunFatalCleanups(); // an empty registry: nothing happens
    EXPECT_TRUE(g_calls.empty());
    Q_AddFatalCleanup(CleanupA, reinterpret_cast<void*>(1));
    Q_AddFatalCleanup(CleanupB, nullptr);
    Q_AddFatalCleanup(CleanupC, nullptr);
    Q_RunFatalCleanups();
    EXPECT_EQ((std::vector<std::string>{"C", "B", "A1"}), g_calls);
    g_calls.clear();
    Q_RunFatalCleanups();
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(Q_FatalTest, SecondRegistrationOfAFunctionKeepsTheFirstArgument)
{
    Q_AddFatalCleanup(CleanupA, reinterpret_cast<void*>(1));
    // Registrations are matched by function alone, so this one is dropped together with its
    // argument, and the function runs once.
    Q_AddFatalCleanup(CleanupA, reinterpret_cast<void*>(2));
    Q_RunFatalCleanups();
    EXPECT_EQ((std::vector<std::string>{"A1"}), g_calls);
}

TEST_F(Q_FatalTest, RemovedCleanupIsNotCalled)
{
    Q_RemoveFatalCleanup(CleanupB); // not registered: nothing changes
    Q_AddFatalCleanup(CleanupA, nullptr);
    Q_AddFatalCleanup(CleanupB, nullptr);
    Q_AddFatalCleanup(CleanupC, nullptr);
    // B sits between the other two, so this also shows that removal keeps the order of the rest.
    Q_RemoveFatalCleanup(CleanupB);
    Q_RunFatalCleanups();
    EXPECT_EQ((std::vector<std::string>{"C", "A0"}), g_calls);
}

TEST_F(Q_FatalTest, CleanupCannotChangeTheRegistryWhileCleanupsRun)
{
    Q_AddFatalCleanup(CleanupC, nullptr);
    // Registered last and so run first, while C is still waiting. Otherwise the attempt to remove
    // C would prove nothing.
    Q_AddFatalCleanup(CleanupChangingTheRegistry, nullptr);
    Q_RunFatalCleanups();
    // C was not removed, and B was not added.
    EXPECT_EQ((std::vector<std::string>{"changer", "C"}), g_calls);
    g_calls.clear();
    Q_RunFatalCleanups();
    EXPECT_TRUE(g_calls.empty());
    // The guard is free again: registering works.
    Q_AddFatalCleanup(CleanupC, nullptr);
    Q_RunFatalCleanups();
    EXPECT_EQ((std::vector<std::string>{"C"}), g_calls);
}

TEST_F(Q_FatalTest, MessageIsShownLiterallyInTheFatalBox)
{
    MessageBoxRecorder recorder;
    // The text must not be used as a format string, where %s and %n would reach for arguments that
    // do not exist. The accented letter becomes the single byte E9, and the other two characters
    // become one question mark each, even though the last takes two UTF-16 units.
    Q_FatalMessage(u"100% %s %n caf\u00E9 \u4E2D \U0001F600", __FILE__, __LINE__);
    Q_FatalMessage(L"wide %d", __FILE__, __LINE__);
    ASSERT_EQ(2u, recorder.Boxes().size());
    EXPECT_EQ("100% %s %n caf\xE9 ? ?", recorder.Boxes()[0].text);
    EXPECT_EQ("Orvane Fatal", recorder.Boxes()[0].caption);
    EXPECT_EQ(MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND | MB_OK, recorder.Boxes()[0].flags);
    EXPECT_EQ("wide %d", recorder.Boxes()[1].text);
}

TEST_F(Q_FatalTest, OverlongMessageIsCut)
{
    MessageBoxRecorder recorder;
    // 100 characters over the limit; exactly Q_FATAL_MESSAGE_MAX of them must remain.
    std::u16string text(Q_FATAL_MESSAGE_MAX + 100, u'x');
    Q_FatalMessage(text.c_str(), __FILE__, __LINE__);
    // A null text gives an empty box. The cast picks the overload, since a bare nullptr would fit
    // both the char16_t and the wide version.
    Q_FatalMessage(static_cast<const char16_t*>(nullptr), __FILE__, __LINE__);
    ASSERT_EQ(2u, recorder.Boxes().size());
    EXPECT_EQ(std::string(Q_FATAL_MESSAGE_MAX, 'x'), recorder.Boxes()[0].text);
    EXPECT_EQ("", recorder.Boxes()[1].text);
}

TEST_F(Q_FatalTest, BoxRaisedInsideACleanupIsSkippedAndTheGuardIsFreedAfterwards)
{
    if (DebuggerAttached())
        GTEST_SKIP() << "a nested fatal box stops in the debugger";
    MessageBoxRecorder recorder;
    Q_AddFatalCleanup(CleanupShowingABox, nullptr);
    Q_RunFatalCleanups();
    EXPECT_EQ((std::vector<std::string>{"box"}), g_calls);
    EXPECT_TRUE(recorder.Boxes().empty());
    // Shown normally, which proves that the run released the guard even though a box was refused
    // inside it.
    Q_FatalMessage(u"later", __FILE__, __LINE__);
    ASSERT_EQ(1u, recorder.Boxes().size());
    EXPECT_EQ("later", recorder.Boxes()[0].text);
}

TEST_F(Q_FatalDeathTest, FatalErrorRunsCleanupsThenShowsTheBoxAndExitsWithCode1)
{
    if (DebuggerAttached())
        GTEST_SKIP() << "a fatal error stops in the debugger";
    // The statement runs in a child process, so its registrations do not reach this one. The
    // repeated A keeps its first place, so B is the newest and runs first. The pattern is anchored
    // at both ends, so extra output or a box before the clean-ups would fail.
    EXPECT_EXIT(
        {
            Q_AddFatalCleanup(CleanupA, nullptr);
            Q_AddFatalCleanup(CleanupB, nullptr);
            Q_AddFatalCleanup(CleanupA, nullptr); // once only
            Q_Fatal(u"Rasterizer Not Installed.");
        },
        testing::ExitedWithCode(1), "^cleanup B\ncleanup A\nOrvane Fatal: Rasterizer Not Installed\\.\n$");
}

TEST_F(Q_FatalDeathTest, FatalErrorInsideACleanupEndsAtOnceWithoutABox)
{
    if (DebuggerAttached())
        GTEST_SKIP() << "a fatal error stops in the debugger";
    // The clean-up that raises the error is the newest and runs first. The nested error ends the
    // process while A is still waiting and before the outer box, so neither may appear in the
    // output.
    EXPECT_EXIT(
        {
            Q_AddFatalCleanup(CleanupA, nullptr);
            Q_AddFatalCleanup(CleanupRaisingAFatalError, nullptr);
            Q_Fatal(u"outer");
        },
        testing::ExitedWithCode(1),
        AllOf(HasSubstr("inner fatal"), Not(HasSubstr("cleanup A")), Not(HasSubstr("Orvane Fatal"))));
}

TEST_F(Q_FatalDeathTest, GuardIsFreeAfterEveryGuardedOperation)
{
    if (DebuggerAttached())
        GTEST_SKIP() << "a fatal error stops in the debugger";
    // Each step works only if the one before released the guard. The recorder must hold just the
    // first box, as the one from the clean-up is skipped; otherwise exit code 3 marks the failure.
    // The hook is then removed so that the final box goes to standard error, where the pattern can
    // see it.
    EXPECT_EXIT(
        {
            Q_AddFatalCleanup(CleanupA, nullptr);
            Q_RemoveFatalCleanup(CleanupA);
            Q_RemoveFatalCleanup(CleanupB);
            Q_RunFatalCleanups();
            MessageBoxRecorder recorder;
            Q_FatalMessage(u"first", __FILE__, __LINE__);
            Q_AddFatalCleanup(CleanupShowingABox, nullptr);
            Q_RunFatalCleanups();
            if (recorder.Boxes().size() != 1)
                std::exit(3);
            Win32_SetMessageBoxHook(nullptr);
            Q_Fatal(L"Near and Far clip planes are too close.");
        },
        testing::ExitedWithCode(1), "^Orvane Fatal: Near and Far clip planes are too close\\.\n$");
}

TEST_F(Q_FatalDeathTest, NormalExitCallsNoCleanup)
{
    // Clean-ups belong to fatal errors and must not be tied to exit(), so a plain exit with code 0
    // leaves B uncalled.
    EXPECT_EXIT(
        {
            Q_AddFatalCleanup(CleanupB, nullptr);
            std::exit(0);
        },
        testing::ExitedWithCode(0), Not(HasSubstr("cleanup B")));
}
