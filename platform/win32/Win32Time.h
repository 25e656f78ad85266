// The time sources the engine calls by their Windows names: the high-resolution
// performance counter and the multimedia millisecond clock.  Both run on the
// system's monotonic clock, so they never step back when the wall clock is set.
#pragma once

#include <cstdint>

// Result of the multimedia timer calls that succeed.
constexpr uint32_t TIMERR_NOERROR = 0;

// Counts per second of the performance counter (1 when it exists, else 0 and a
// frequency of 0).  The counter ticks in 100-ns steps, as on current Windows.
int Win32_QueryPerformanceFrequency(int64_t* frequency);

// The performance counter's current count (1 when it exists, else 0 and a count of 0).
int Win32_QueryPerformanceCounter(int64_t* count);

// Milliseconds of the monotonic clock in 32 bits: it wraps after about 49.7 days,
// as the multimedia clock does.
uint32_t Win32_TimeGetTime();

// Resolution requests of the multimedia clock.  It always has 1-ms resolution
// here, so these only answer TIMERR_NOERROR.
uint32_t Win32_TimeBeginPeriod(uint32_t periodMs);
uint32_t Win32_TimeEndPeriod(uint32_t periodMs);

// Test hooks.  A clock hook returns nanoseconds on a monotonic clock and replaces
// the system clock for the counter and the millisecond clock (null restores the
// system clock); it returns the previous hook.  Without a performance counter,
// the frequency and counter calls fail as on a machine that has none.
using Win32_ClockHook = uint64_t (*)();
Win32_ClockHook Win32_SetClockHook(Win32_ClockHook hook);
void Win32_SetPerformanceCounterPresent(bool present);
