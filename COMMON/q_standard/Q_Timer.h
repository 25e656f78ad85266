// Elapsed milliseconds on the high-resolution performance counter, or on the
// 32-bit multimedia clock when the machine has no counter.  A timer starts
// counting at construction; Reset restarts it.
#pragma once

#include <cstdint>

class Q_Timer {
  public:
    Q_Timer();
    ~Q_Timer();
    Q_Timer(const Q_Timer&) = default;
    Q_Timer& operator=(const Q_Timer&) = default;

    void Init();
    // The clock in milliseconds.
    uint64_t GetTimeMs() const;
    void Reset();
    // Adds the time since the last reading to the total and returns the total.
    uint64_t Update();
    // Milliseconds accumulated since the last reset.
    uint64_t GetElapsedMs() { return Update(); }
    // Milliseconds since a mark taken from an earlier total.
    uint64_t GetElapsedSince(uint64_t mark);
    // to - from; when to is smaller: to itself with the counter, and the
    // difference modulo 2^32 with the multimedia clock (which wraps after about
    // 49.7 days; Update must run at least that often).
    uint64_t Diff(uint64_t from, uint64_t to) const;

  private:
    int m_usesCounter = 0;
    int64_t m_frequency = 0;
    uint64_t m_lastMs = 0;
    uint64_t m_totalMs = 0;
};
