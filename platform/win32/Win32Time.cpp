/*
 * Derives both Windows-style clocks from one nanosecond reading, taken from the installed hook or
 * else from CLOCK_MONOTONIC, and divides it down to 100-ns counts or to milliseconds. The hook and
 * the presence flag are atomics, so one thread may change them while another reads the time.
 */
#include "Win32Time.h"

#include <atomic>
#include <time.h>

namespace {

constexpr int64_t kCounterFrequency = 10'000'000; // 100-ns counts
// 1,000,000,000 / 10,000,000 = 100, so a reading of 1,234 ns becomes count 12.
constexpr uint64_t kNanosecondsPerCount = 1'000'000'000 / kCounterFrequency;

std::atomic<Win32_ClockHook> g_clockHook{nullptr};
std::atomic<bool> g_counterPresent{true};

uint64_t MonotonicNanoseconds()
{
    // A single load serves both the test and the call, so a hook cleared in between cannot be
    // called as null.
    Win32_ClockHook hook = g_clockHook.load();
    if (hook)
        return hook();
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
}

} // namespace

int Win32_QueryPerformanceFrequency(int64_t* frequency)
{
    bool present = g_counterPresent.load();
    if (frequency)
        *frequency = present ? kCounterFrequency : 0;
    return present ? 1 : 0;
}

int Win32_QueryPerformanceCounter(int64_t* count)
{
    bool present = g_counterPresent.load();
    if (count)
        *count = present ? static_cast<int64_t>(MonotonicNanoseconds() / kNanosecondsPerCount) : 0;
    return present ? 1 : 0;
}

uint32_t Win32_TimeGetTime()
{
    return static_cast<uint32_t>(MonotonicNanoseconds() / 1'000'000u);
}

uint32_t Win32_TimeBeginPeriod(uint32_t)
{
    return TIMERR_NOERROR;
}

uint32_t Win32_TimeEndPeriod(uint32_t)
{
    return TIMERR_NOERROR;
}

Win32_ClockHook Win32_SetClockHook(Win32_ClockHook hook)
{
    return g_clockHook.exchange(hook);
}

void Win32_SetPerformanceCounterPresent(bool present)
{
    g_counterPresent.store(present);
}
