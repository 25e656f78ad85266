#include "FakeClock.h"

#include <atomic>

namespace {

// The clock hook is a plain function, so the time it reports lives here.
std::atomic<uint64_t> g_nanoseconds{0};

uint64_t FakeNow()
{
    return g_nanoseconds.load();
}

} // namespace

FakeClock::FakeClock(uint64_t nanoseconds)
{
    SetNanoseconds(nanoseconds);
    m_previous = Win32_SetClockHook(FakeNow);
}

FakeClock::~FakeClock()
{
    Win32_SetClockHook(m_previous);
    Win32_SetPerformanceCounterPresent(true);
}

void FakeClock::SetNanoseconds(uint64_t nanoseconds)
{
    g_nanoseconds = nanoseconds;
}

void FakeClock::AdvanceMilliseconds(uint64_t milliseconds)
{
    g_nanoseconds += milliseconds * 1'000'000u;
}
