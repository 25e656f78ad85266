// Q_AnimClock: the time base of every animation of the model system.  It turns
// millisecond ticks into a play position 0..1 of one clip, loops or stops at
// the ends, plays backwards with a negative speed, and finds the two keys
// around the position with the fraction between them.
//
// A plain value type: copying a clock copies its whole state.  The key times
// belong to the clip (a skeleton or mesh resource) and are only pointed at.
// All arithmetic is single precision.
#pragma once

#include <cstdint>

class Q_AnimClock {
  public:
    Q_AnimClock() { Reset(); }
    Q_AnimClock(const Q_AnimClock&) = default;
    Q_AnimClock& operator=(const Q_AnimClock&) = default;

    // Every field 0, the speed included.
    void Reset();
    // Reset, keeping the speed; then the clip: key count, length in seconds
    // and the ascending key times (normalised 0..1, not owned).  A clock with
    // no keys and no times only keeps time.
    void Setup(uint32_t keyCount, float length, const float* keyTimes);
    void SetSpeed(float speed) { m_fSpeed = speed; }

    // Starts playing from the present position (a position above 1 restarts
    // at 0); the tick becomes the last tick.
    void Play(uint32_t tick, int looping);
    // Back to idle at position 0; the clip and the speed stay.
    void Stop();
    // A paused clock does not move until Play.
    void Pause();
    // Clamps to 0..1 (anything not >= 0, NaN included, is 0), with stopFirst
    // stops the clock first, and finds the keys when there are two or more.
    void SetPosition(float position, int stopFirst);

    // Moves the clock to the tick and finds the keys; a clock of fewer than
    // two keys does not move.
    void Advance(uint32_t tick);
    // The same movement without the key condition and without finding keys.
    void AdvanceTime(uint32_t tick);
    // The position AdvanceTime(tick) would give, leaving the clock as it is
    // (except that a tick below the last tick becomes the last tick).
    float PeekPosition(uint32_t tick);
    // The keys at or around the position and the fraction between them.
    void FindKeys();

    uint32_t GetKeyCount() const { return m_nKeyCount; }
    float GetLength() const { return m_fLength; }
    float GetInverseLength() const { return m_fInverseLength; }
    const float* GetKeyTimes() const { return m_pKeyTimes; }
    int IsPlaying() const { return m_bPlaying != 0; }
    int IsPaused() const { return m_bPaused != 0; }
    int IsLooping() const { return m_bLooping != 0; }
    float GetPosition() const { return m_fPosition; }
    float GetSpeed() const { return m_fSpeed; }
    uint32_t GetLastTick() const { return m_nLastTick; }
    // Whole turns the last advance wrapped over, negative backwards.
    int32_t GetWrapCount() const { return m_nWrapCount; }
    uint32_t GetLowerKey() const { return m_nLowerKey; }
    uint32_t GetUpperKey() const { return m_nUpperKey; }
    // (position - time[lower]) / (time[upper] - time[lower]); 0 on a key, below
    // 0 before the first key time and above 1 after the last.
    float GetKeyFraction() const { return m_fKeyFraction; }
    // The change of the position in the last advance.
    float GetPositionDelta() const { return m_fPositionDelta; }
    // Seconds the last advance covered, times the speed.
    float GetElapsed() const { return m_fElapsed; }

  private:
    void Move(uint32_t tick, bool needKeys);

    uint32_t m_nKeyCount;
    float m_fLength;
    float m_fInverseLength;
    const float* m_pKeyTimes;
    uint32_t m_bPlaying;
    uint32_t m_bPaused;
    uint32_t m_bLooping;
    float m_fPosition;
    float m_fSpeed;
    uint32_t m_nLastTick;
    int32_t m_nWrapCount;
    uint32_t m_nLowerKey;
    uint32_t m_nUpperKey;
    float m_fKeyFraction;
    float m_fPositionDelta;
    float m_fElapsed;
};
