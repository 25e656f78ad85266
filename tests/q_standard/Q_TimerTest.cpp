/*
 * Checks the elapsed-time arithmetic of Q_Timer on a clock that the tests set by hand, with the
 * performance counter and with the 32-bit fallback. The fixture sets the clock before a test
 * builds its timer, because a timer counts from the reading at its construction. The last test
 * uses the real clock and can therefore check only the order of two readings.
 */
#include <gtest/gtest.h>

#include "FakeClock.h"
#include "Q_Timer.h"
#include "win32/Win32Time.h"

namespace {

// Runs the timers of a test on a clock the test sets, with or without the
// performance counter.
class Q_TimerTest : public testing::Test {
  protected:
    void SetUp() override { clock.SetMilliseconds(1'000'000); }

    FakeClock clock;
};

} // namespace

TEST_F(Q_TimerTest, CountsMillisecondsOfTheCounterSinceReset)
{
    clock.SetMilliseconds(123'456);
    Q_Timer timer;
    EXPECT_EQ(123'456u, timer.GetTimeMs());
    EXPECT_EQ(0u, timer.GetElapsedMs());
    clock.SetMilliseconds(123'500);
    EXPECT_EQ(44u, timer.GetElapsedMs());
    clock.SetMilliseconds(124'000);
    // The total runs from the start of the timer, not from the reading before: 124'000 - 123'456 =
    // 544.
    EXPECT_EQ(544u, timer.Update());
    timer.Reset();
    EXPECT_EQ(0u, timer.GetElapsedMs());
}

TEST_F(Q_TimerTest, ElapsedSinceAMarkOfAnEarlierTotal)
{
    Q_Timer timer;
    clock.SetMilliseconds(1'000'100);
    uint64_t mark = timer.Update();
    clock.SetMilliseconds(1'000'350);
    // The mark is the total 100, so 350 - 100 = 250.
    EXPECT_EQ(250u, timer.GetElapsedSince(mark));
    EXPECT_EQ(350u, timer.GetElapsedMs());
}

TEST_F(Q_TimerTest, DiffWithTheCounterGivesTheNewReadingWhenItIsSmaller)
{
    Q_Timer timer;
    struct Case {
        uint64_t from, to, diff;
    };
    // With the counter, a smaller new reading is the result itself: 25 to 10 gives 10, and
    // 0xFFFFFFF0 to 16 gives 16 rather than the 32 of a 32-bit wrap.
    const Case cases[] = {{10, 10, 0}, {10, 25, 15}, {25, 10, 10}, {0xFFFFFFF0u, 16, 16}};
    for (const Case& c : cases)
        EXPECT_EQ(c.diff, timer.Diff(c.from, c.to)) << c.from << " -> " << c.to;
}

TEST_F(Q_TimerTest, DiffWithTheFallbackClockWrapsAt32Bits)
{
    Win32_SetPerformanceCounterPresent(false);
    Q_Timer timer;
    struct Case {
        uint64_t from, to, diff;
    };
    // The difference is taken modulo 2^32: 16 ticks up to the wrap and 16 after it give 32, and 25
    // to 10 gives 2^32 - 15 = 0xFFFFFFF1.
    const Case cases[] = {{10, 25, 15}, {0x100000000u - 16, 16, 32}, {25, 10, 0xFFFFFFF1u}};
    for (const Case& c : cases)
        EXPECT_EQ(c.diff, timer.Diff(c.from, c.to)) << c.from << " -> " << c.to;
}

TEST_F(Q_TimerTest, FallbackClockKeepsCountingAcrossItsWrap)
{
    Win32_SetPerformanceCounterPresent(false);
    clock.SetMilliseconds(0x100000000u - 16);
    Q_Timer timer;
    EXPECT_EQ(0xFFFFFFF0u, timer.GetTimeMs());
    clock.SetMilliseconds(0x100000000u + 16);
    EXPECT_EQ(16u, timer.GetTimeMs());
    EXPECT_EQ(32u, timer.GetElapsedMs());
}

TEST_F(Q_TimerTest, CounterThatStepsBackAddsTheNewReading)
{
    clock.SetMilliseconds(5'000);
    Q_Timer timer;
    clock.SetMilliseconds(4'000);
    EXPECT_EQ(4'000u, timer.GetElapsedMs());
}

TEST(Q_Timer, RealClockNeverRunsBackwards)
{
    Q_Timer timer;
    uint64_t first = timer.GetElapsedMs();
    uint64_t second = timer.GetElapsedMs();
    EXPECT_LE(first, second);
}
