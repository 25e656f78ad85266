/*
 * Checks the performance counter and the millisecond clock against a fake clock set to exact
 * nanosecond values, so the expected results are exact. The last test doesn't use that fixture and
 * reads the counter twice.
 */
#include <gtest/gtest.h>

#include "FakeClock.h"
#include "win32/Win32Time.h"

namespace {

class Win32TimeTest : public testing::Test {
  protected:
    FakeClock clock;
};

} // namespace

TEST_F(Win32TimeTest, CounterTicksInHundredNanosecondSteps)
{
    int64_t frequency = 0, count = 0;
    // 1,234,567,891 ns / 100 = 12,345,678 ticks, with the rest dropped.
    clock.SetNanoseconds(1'234'567'891u);
    EXPECT_EQ(1, Win32_QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(10'000'000, frequency);
    EXPECT_EQ(1, Win32_QueryPerformanceCounter(&count));
    EXPECT_EQ(12'345'678, count);
}

TEST_F(Win32TimeTest, MillisecondClockWrapsAt32Bits)
{
    clock.SetNanoseconds(1'234'567'891u);
    EXPECT_EQ(1'234u, Win32_TimeGetTime());
    // 2^32 + 5 milliseconds keep only their low 32 bits, which leaves 5.
    clock.SetNanoseconds((0x100000000ull + 5) * 1'000'000u);
    EXPECT_EQ(5u, Win32_TimeGetTime());
    EXPECT_EQ(TIMERR_NOERROR, Win32_TimeBeginPeriod(1));
    EXPECT_EQ(TIMERR_NOERROR, Win32_TimeEndPeriod(1));
}

TEST_F(Win32TimeTest, WithoutACounterTheCounterCallsFail)
{
    Win32_SetPerformanceCounterPresent(false);
    // Starting at 7 shows that the failing calls set their outputs to zero.
    int64_t frequency = 7, count = 7;
    EXPECT_EQ(0, Win32_QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(0, frequency);
    EXPECT_EQ(0, Win32_QueryPerformanceCounter(&count));
    EXPECT_EQ(0, count);
}

TEST(Win32Time, SystemClockIsMonotonic)
{
    int64_t first = 0, second = 0;
    ASSERT_EQ(1, Win32_QueryPerformanceCounter(&first));
    ASSERT_EQ(1, Win32_QueryPerformanceCounter(&second));
    // Two reads may fall in the same tick, so equal values pass.
    EXPECT_LE(first, second);
}
