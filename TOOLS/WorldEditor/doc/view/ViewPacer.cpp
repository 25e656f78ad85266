#include "ViewPacer.h"

#include <algorithm>

bool CViewPacer::WantsInput(const CViewPaceState& state)
{
    return !state.bSuspended && state.bAppActive && state.bInputAwake;
}

bool CViewPacer::WantsFrame(const CViewPaceState& state)
{
    if (state.bSuspended || !state.bCanDraw)
        return false;
    return state.bRedraw || (state.bAnimate && state.bFocused && state.bAppActive);
}

void CViewPacer::BeginWake(TimePoint now)
{
    m_wakeStart = now;
    m_nWakeTicks = 0;
}

bool CViewPacer::TakeInputTick(TimePoint now, const CViewPaceState& state)
{
    if (!WantsInput(state)) {
        m_bInputRunning = false;
        return false;
    }
    if (!m_bInputRunning) {
        // Awake again after a rest: the first tick runs at once, unless the
        // last one ran less than a period ago (the pointer moving over the
        // view wakes the input at every event).
        m_bInputRunning = true;
        m_nextInput = std::max(m_nextInput, now);
    }
    if (now < m_nextInput)
        return false;
    // The wake's ticks took their period: the frame first, the rest after.
    if (m_nWakeTicks > 0 && now - m_wakeStart >= kInputPeriod)
        return false;
    ++m_nWakeTicks;
    m_nextInput = std::max(m_nextInput, now - kInputCatchUp + kInputPeriod) + kInputPeriod;
    return true;
}

void CViewPacer::RestInput()
{
    m_bInputRunning = false;
}

CViewPacer::TimePoint CViewPacer::NextFrameDue() const
{
    const TimePoint due = std::max(m_lastFrameDue + kDisplayPeriod, m_lastFrameEnd + kFrameGap);
    return m_bAwaitLoop ? std::max(due, m_lastFrameEnd + kLoopWait) : due;
}

bool CViewPacer::TakeFrame(TimePoint now, const CViewPaceState& state)
{
    if (!WantsFrame(state))
        return false;
    const TimePoint due = NextFrameDue();
    if (now < due)
        return false;
    // A frame more than a period late (after a rest, or a slow frame) starts
    // the cadence again from now.
    m_lastFrameDue = now - due > kDisplayPeriod ? now : due;
    return true;
}

void CViewPacer::FrameEnded(TimePoint end)
{
    m_lastFrameEnd = end;
    m_bAwaitLoop = true;
}

void CViewPacer::LoopIdle()
{
    m_bAwaitLoop = false;
}

std::optional<CViewPacer::Duration> CViewPacer::NextWake(TimePoint now, const CViewPaceState& state) const
{
    std::optional<TimePoint> wake;
    if (WantsInput(state))
        wake = m_bInputRunning ? m_nextInput : std::max(m_nextInput, now);
    if (WantsFrame(state))
        wake = wake ? std::min(*wake, NextFrameDue()) : NextFrameDue();
    if (!wake)
        return std::nullopt;
    return std::max(*wake - now, Duration::zero());
}
