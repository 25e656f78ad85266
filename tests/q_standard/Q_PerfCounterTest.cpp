#include <gtest/gtest.h>

#include "Q_PerfCounter.h"
#include "win32/Win32Time.h"

namespace {

uint64_t FixedClock()
{
    return 2'500'000'000u; // 2.5 s
}

} // namespace

TEST(Q_PerfCounter, SamplesTheCounter)
{
    Win32_ClockHook previous = Win32_SetClockHook(FixedClock);
    Q_PerfCounter counter;
    EXPECT_EQ(0, counter.start);
    EXPECT_EQ(1, counter.QueryFrequency());
    EXPECT_EQ(10'000'000, counter.frequency);
    counter.Start();
    EXPECT_EQ(25'000'000, counter.start);
    EXPECT_EQ(0, counter.reserved);
    Win32_SetClockHook(previous);
}

TEST(Q_PerfCounter, WithoutACounterTheFrequencyIsZero)
{
    Win32_SetPerformanceCounterPresent(false);
    Q_PerfCounter counter;
    EXPECT_EQ(0, counter.QueryFrequency());
    EXPECT_EQ(0, counter.frequency);
    Win32_SetPerformanceCounterPresent(true);
}
