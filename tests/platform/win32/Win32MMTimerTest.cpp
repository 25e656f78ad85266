/*
 * Tests the multimedia timer: periodic and one-shot events, refused arguments, and killing an
 * event from outside or from its own callback. Callbacks run while the test thread goes on, so the
 * two communicate through atomics, and the tests wait for a condition instead of expecting a tick
 * at a given time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "win32/Win32MMTimer.h"

namespace {

using namespace std::chrono_literals;

// Waits (boundedly) until the condition holds; no timing is asserted.
template <class Condition> bool WaitFor(Condition condition)
{
    // The 20 seconds only keep a broken timer from hanging the run; steady_clock is not affected
    // by changes to the system time.
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!condition() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    // Evaluated once more, so a condition that came true just at the deadline still counts.
    return condition();
}

std::atomic<int> g_ticks{0};
std::atomic<uint32_t> g_lastId{0};
std::atomic<uintptr_t> g_lastUser{0};

// The count is raised last, so a test that has seen a tick also sees the id and user value stored
// for it.
void CountTick(uint32_t id, uint32_t, uintptr_t user, uintptr_t, uintptr_t)
{
    g_lastId = id;
    g_lastUser = user;
    ++g_ticks;
}

} // namespace

TEST(Win32MMTimer, CallsAPeriodicCallbackUntilKilled)
{
    g_ticks = 0;
    uint32_t id = Win32_TimeSetEvent(2, 1, &CountTick, 77, TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(Win32_TimerCount(), 1);
    EXPECT_TRUE(WaitFor([] { return g_ticks >= 3; }));
    EXPECT_EQ(g_lastId, id);
    EXPECT_EQ(g_lastUser, 77u);
    EXPECT_EQ(Win32_TimeKillEvent(id), TIMERR_NOERROR);
    // Read after the kill has returned, so any later increase would be a callback that ran too
    // late.
    int after = g_ticks;
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(g_ticks, after); // nothing runs once killed
    EXPECT_EQ(Win32_TimeKillEvent(id), MMSYSERR_INVALPARAM);
    EXPECT_EQ(Win32_TimerCount(), 0);
}

TEST(Win32MMTimer, RefusesBadArguments)
{
    EXPECT_EQ(Win32_TimeSetEvent(0, 1, &CountTick, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(Win32_TimeSetEvent(WIN32_TIMER_MAX_DELAY + 1, 1, &CountTick, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(Win32_TimeSetEvent(5, 1, nullptr, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(Win32_TimeSetEvent(5, 1, &CountTick, 0, 0x100), 0u);
    EXPECT_EQ(Win32_TimeKillEvent(0), MMSYSERR_INVALPARAM);
}

TEST(Win32MMTimer, FiresAOneShotEventOnceAndForgetsIt)
{
    g_ticks = 0;
    uint32_t id = Win32_TimeSetEvent(1, 1, &CountTick, 0, TIME_ONESHOT);
    ASSERT_NE(id, 0u);
    // Waits for the count of timers as well, because the event may be forgotten only some time
    // after its callback has counted.
    EXPECT_TRUE(WaitFor([] { return g_ticks == 1 && Win32_TimerCount() == 0; }));
    EXPECT_EQ(Win32_TimeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST(Win32MMTimer, KillWaitsForARunningCallbackAndMayComeFromIt)
{
    // Static because a lambda passed as a plain function pointer cannot capture locals.
    static std::atomic<bool> inside{false}, finished{false};
    inside = finished = false;
    uint32_t id = Win32_TimeSetEvent(
        1, 1,
        [](uint32_t, uint32_t, uintptr_t, uintptr_t, uintptr_t) {
            // Later periods return at once, so only the first call is slow.
            if (finished)
                return;
            inside = true;
            // Long enough for the kill below to arrive while the callback is still running.
            std::this_thread::sleep_for(20ms);
            finished = true;
        },
        0, TIME_PERIODIC);
    ASSERT_TRUE(WaitFor([] { return inside.load(); }));
    EXPECT_EQ(Win32_TimeKillEvent(id), TIMERR_NOERROR);
    EXPECT_TRUE(finished); // the callback had returned

    static std::atomic<uint32_t> self{0};
    static std::atomic<int> calls{0};
    calls = 0;
    self = Win32_TimeSetEvent(
        1, 1,
        [](uint32_t id, uint32_t, uintptr_t, uintptr_t, uintptr_t) {
            // The callback uses the id it is passed, since it may run before the outer assignment
            // to self is done. A kill from here must not wait for the running callback, which
            // would be waiting for itself.
            ++calls;
            Win32_TimeKillEvent(id);
        },
        0, TIME_PERIODIC);
    ASSERT_NE(self, 0u);
    EXPECT_TRUE(WaitFor([] { return Win32_TimerCount() == 0; }));
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(calls, 1);
}
