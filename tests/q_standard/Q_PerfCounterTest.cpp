/*
 * Checks a performance counter wrapper against a fake clock, with the counter present and with it
 * absent.
 */
#include <gtest/gtest.h>

#include "FakeClock.h"
#include "Q_PerfCounter.h"
#include "win32/Win32Time.h"

TEST(Q_PerfCounter, SamplesTheCounter)
{
    FakeClock clock(2'500'000'000u); // 2.5 s
    Q_PerfCounter counter;
    EXPECT_EQ(0, counter.start);
    EXPECT_EQ(1, counter.QueryFrequency());
    EXPECT_EQ(10'000'000, counter.frequency);
    counter.Start();
    // 2.5 s at 10'000'000 ticks a second is 25'000'000 ticks.
    EXPECT_EQ(25'000'000, counter.start);
    EXPECT_EQ(0, counter.reserved);
}

TEST(Q_PerfCounter, WithoutACounterTheFrequencyIsZero)
{
    Win32_SetPerformanceCounterPresent(false);
    Q_PerfCounter counter;
    EXPECT_EQ(0, counter.QueryFrequency());
    EXPECT_EQ(0, counter.frequency);
    // The switch outlives this test, so it is put back for later ones.
    Win32_SetPerformanceCounterPresent(true);
}
