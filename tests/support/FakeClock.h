// Holds the platform clock at a time the test sets, for the life of the object;
// afterwards the previous clock and the performance counter are back.
#pragma once

#include <cstdint>

#include "win32/Win32Time.h"

class FakeClock {
  public:
    explicit FakeClock(uint64_t nanoseconds = 0);
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void SetNanoseconds(uint64_t nanoseconds);
    void SetMilliseconds(uint64_t milliseconds) { SetNanoseconds(milliseconds * 1'000'000u); }
    void AdvanceMilliseconds(uint64_t milliseconds);

  private:
    Win32_ClockHook m_previous;
};
