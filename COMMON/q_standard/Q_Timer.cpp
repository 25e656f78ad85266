/*
 * Turns clock readings into a running total of milliseconds. Init chooses the clock and Reset
 * takes the first reading from it, so the choice must come first. Update adds the step since the
 * last reading, and marks for GetElapsedSince are totals, not clock values.
 */
#include "Q_Timer.h"

#include "win32/Win32Time.h"

Q_Timer::Q_Timer()
{
    Init();
}

Q_Timer::~Q_Timer()
{
    m_usesCounter = 0;
    m_frequency = 0;
    m_lastMs = 0;
    m_totalMs = 0;
    Win32_TimeEndPeriod(1);
}

void Q_Timer::Init()
{
    m_usesCounter = Win32_QueryPerformanceFrequency(&m_frequency) ? 1 : 0;
    if (!m_usesCounter) {
        m_frequency = 0;
        Win32_TimeBeginPeriod(1);
    }
    Reset();
}

uint64_t Q_Timer::GetTimeMs() const
{
    if (m_usesCounter) {
        int64_t count = 0;
        Win32_QueryPerformanceCounter(&count);
        return static_cast<uint64_t>(count) * 1000u / static_cast<uint64_t>(m_frequency);
    }
    return Win32_TimeGetTime();
}

void Q_Timer::Reset()
{
    m_lastMs = GetTimeMs();
    m_totalMs = 0;
}

uint64_t Q_Timer::Update()
{
    uint64_t now = GetTimeMs();
    m_totalMs += Diff(m_lastMs, now);
    m_lastMs = now;
    return m_totalMs;
}

uint64_t Q_Timer::GetElapsedSince(uint64_t mark)
{
    Update();
    return Diff(mark, m_totalMs);
}

uint64_t Q_Timer::Diff(uint64_t from, uint64_t to) const
{
    if (to >= from)
        return to - from;
    if (m_usesCounter)
        return to;
    // The 32-bit clock has wrapped: from 0xFFFFFFF0 to 5 gives 5 + 16 = 21.
    return to + (0x100000000ull - from);
}
