#include "Q_AnimClock.h"

#include <cmath>
#include <cstdint>

namespace {

// Truncation toward zero into the wrap counter; values beyond its range (only
// from absurd clip lengths) saturate instead of being undefined.
int32_t TruncToInt(float value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The normalised distance ms milliseconds cover, computed the same way by the
// advance and by the peek so that both give the same position bit for bit.
float ElapsedSeconds(uint32_t ms, float speed)
{
    return static_cast<float>(ms) * speed * 0.001f;
}

} // namespace

void Q_AnimClock::Reset()
{
    m_nKeyCount = 0;
    m_fLength = 0.0f;
    m_fInverseLength = 0.0f;
    m_pKeyTimes = nullptr;
    m_bPlaying = 0;
    m_bPaused = 0;
    m_bLooping = 0;
    m_fPosition = 0.0f;
    m_fSpeed = 0.0f;
    m_nLastTick = 0;
    m_nWrapCount = 0;
    m_nLowerKey = 0;
    m_nUpperKey = 0;
    m_fKeyFraction = 0.0f;
    m_fPositionDelta = 0.0f;
    m_fElapsed = 0.0f;
}

void Q_AnimClock::Setup(uint32_t keyCount, float length, const float* keyTimes)
{
    const float speed = m_fSpeed;
    Reset();
    m_fSpeed = speed;
    m_nKeyCount = keyCount;
    m_fLength = length;
    m_fInverseLength = length > 0.0f ? 1.0f / length : 0.0f;
    m_pKeyTimes = keyTimes;
}

void Q_AnimClock::Play(uint32_t tick, int looping)
{
    if (m_fPosition > 1.0f)
        m_fPosition = 0.0f;
    m_bLooping = looping ? 1 : 0;
    m_bPlaying = 1;
    m_bPaused = 0;
    m_fKeyFraction = 0.0f;
    m_fPositionDelta = 0.0f;
    m_fElapsed = 0.0f;
    m_nWrapCount = 0;
    m_nLowerKey = 0;
    m_nUpperKey = 0;
    m_nLastTick = tick;
}

void Q_AnimClock::Stop()
{
    m_bPlaying = 0;
    m_bPaused = 0;
    m_bLooping = 0;
    m_fPosition = 0.0f;
    m_fKeyFraction = 0.0f;
    m_nLastTick = 0;
    m_nWrapCount = 0;
    m_fPositionDelta = 0.0f;
    m_nLowerKey = 0;
    m_nUpperKey = 0;
    m_fElapsed = 0.0f;
}

void Q_AnimClock::Pause()
{
    if (m_bPlaying)
        m_bPaused = 1;
}

void Q_AnimClock::SetPosition(float position, int stopFirst)
{
    if (!(position >= 0.0f))
        position = 0.0f;
    else if (position > 1.0f)
        position = 1.0f;
    if (stopFirst)
        Stop();
    m_fPosition = position;
    if (m_nKeyCount > 1)
        FindKeys();
}

void Q_AnimClock::Advance(uint32_t tick)
{
    Move(tick, true);
}

void Q_AnimClock::AdvanceTime(uint32_t tick)
{
    Move(tick, false);
}

void Q_AnimClock::Move(uint32_t tick, bool needKeys)
{
    // Time running backwards counts as no time passing.
    if (tick < m_nLastTick)
        m_nLastTick = tick;
    const uint32_t ms = tick - m_nLastTick;
    m_fPositionDelta = 0.0f;
    m_nWrapCount = 0;
    m_nLastTick = tick;
    m_fElapsed = ElapsedSeconds(ms, m_fSpeed);

    if (!m_bPlaying || m_bPaused || m_fLength <= 0.0f || (needKeys && m_nKeyCount <= 1))
        return;

    m_fPositionDelta = m_fElapsed * m_fInverseLength;
    m_fPosition += m_fPositionDelta;
    if (m_fPosition > 1.0f) {
        if (m_bLooping) {
            const float turns = std::trunc(m_fPosition);
            m_nWrapCount = TruncToInt(turns);
            m_fPosition -= turns;
        } else {
            m_bPlaying = 0;
            m_fPosition = 1.0f;
        }
    }
    if (m_fPosition < 0.0f) {
        if (m_bLooping) {
            const float turns = std::trunc(m_fPosition - 1.0f);
            m_nWrapCount = TruncToInt(turns);
            m_fPosition -= turns;
        } else {
            m_bPlaying = 0;
            m_fPosition = 0.0f;
        }
    }
    if (needKeys)
        FindKeys();
}

float Q_AnimClock::PeekPosition(uint32_t tick)
{
    if (tick < m_nLastTick)
        m_nLastTick = tick;
    float p = m_fPosition;
    if (m_bPlaying && !m_bPaused && m_fLength > 0.0f) {
        p += ElapsedSeconds(tick - m_nLastTick, m_fSpeed) * m_fInverseLength;
        if (p > 1.0f)
            p = m_bLooping ? p - std::trunc(p) : 1.0f;
        if (p < 0.0f)
            p = m_bLooping ? p - std::trunc(p - 1.0f) : 0.0f;
    }
    return p;
}

void Q_AnimClock::FindKeys()
{
    const uint32_t n = m_nKeyCount;
    const float* t = m_pKeyTimes;
    const float p = m_fPosition;
    // Without a pair of keys there is nothing to search: a single key is both
    // neighbours.
    if (n < 2 || !t) {
        m_nLowerKey = 0;
        m_nUpperKey = 0;
        m_fKeyFraction = 0.0f;
        return;
    }

    // Evenly spaced keys make this guess right at once.  The guess is kept
    // inside the array whatever the position holds.
    const float guess = static_cast<float>(n - 1) * p;
    uint32_t i = 0;
    if (guess >= static_cast<float>(n - 1))
        i = n - 1;
    else if (guess > 0.0f)
        i = static_cast<uint32_t>(guess);

    uint32_t lower, upper;
    if (t[i] > p) {
        lower = i;
        while (lower > 0 && t[lower] > p)
            --lower;
        if (t[lower] == p) {
            m_nLowerKey = m_nUpperKey = lower;
            m_fKeyFraction = 0.0f;
            return;
        }
        upper = lower + 1;
    } else {
        upper = i;
        while (upper < n - 1 && t[upper] < p)
            ++upper;
        // Unordered comparisons (a NaN time or position) can leave the walk at
        // the first key: it is then both neighbours.
        if (t[upper] == p || upper == 0) {
            m_nLowerKey = m_nUpperKey = upper;
            m_fKeyFraction = 0.0f;
            return;
        }
        lower = upper - 1;
    }
    m_nLowerKey = lower;
    m_nUpperKey = upper;
    m_fKeyFraction = (p - t[lower]) / (t[upper] - t[lower]);
}
