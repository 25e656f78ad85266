/*
 * Pins down the behaviour of an animation clock that turns millisecond ticks into a position from
 * 0 to 1 within a clip and into the pair of keys around that position. A clock is given its speed
 * and clip, then a position, then Play with a starting tick; Advance and AdvanceTime move it by
 * the time since the last tick. The tests cover wrapping, stopping at the ends, pausing, clamping
 * and key search, and go on to odd input such as NaN, a length of zero and unordered key times.
 * Positions are fractions of the clip, so the same time moves a longer clip less.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Q_AnimClock.h"

namespace {

// The last gap is twice as wide as the others, so a key search that assumed even spacing would
// give wrong pairs or fractions here.
const float kFourKeys[] = {0.0f, 0.25f, 0.5f, 1.0f};
const float kEvenKeys[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};

// A clock of the given clip length, speed and position, playing from tick 1000.
Q_AnimClock PlayingClock(float length, float speed, float position, bool looping,
                         const float* keys = kEvenKeys, uint32_t keyCount = 5)
{
    Q_AnimClock clock;
    // The speed may be set before Setup because Setup keeps it.
    clock.SetSpeed(speed);
    clock.Setup(keyCount, length, keys);
    // The 0 leaves the playing state alone, and Play keeps any position up to 1, so the clock
    // starts exactly where the caller asked.
    clock.SetPosition(position, 0);
    clock.Play(1000, looping);
    return clock;
}

} // namespace

TEST(Q_AnimClock, StartsIdleWithEveryFieldZero)
{
    Q_AnimClock clock;
    EXPECT_EQ(clock.GetKeyCount(), 0u);
    EXPECT_EQ(clock.GetKeyTimes(), nullptr);
    EXPECT_FALSE(clock.IsPlaying());
    EXPECT_EQ(clock.GetPosition(), 0.0f);
    EXPECT_EQ(clock.GetSpeed(), 0.0f);
    EXPECT_EQ(clock.GetLastTick(), 0u);
}

TEST(Q_AnimClock, SetupKeepsTheSpeedAndResetDropsIt)
{
    Q_AnimClock clock;
    clock.SetSpeed(1.5f);
    clock.Setup(4, 2.0f, kFourKeys);
    EXPECT_EQ(clock.GetSpeed(), 1.5f);
    EXPECT_EQ(clock.GetKeyCount(), 4u);
    EXPECT_EQ(clock.GetLength(), 2.0f);
    EXPECT_EQ(clock.GetInverseLength(), 0.5f);
    // The clock keeps the caller's pointer and not a copy, so an array of key times must outlive
    // every clock set up with it.
    EXPECT_EQ(clock.GetKeyTimes(), kFourKeys);

    // A length of zero or less gives an inverse of 0 in place of a division, and so a clock that
    // stands still.
    clock.Setup(4, 0.0f, kFourKeys);
    EXPECT_EQ(clock.GetInverseLength(), 0.0f);
    clock.Setup(4, -1.0f, kFourKeys);
    EXPECT_EQ(clock.GetInverseLength(), 0.0f);

    clock.Reset();
    EXPECT_EQ(clock.GetSpeed(), 0.0f);
    EXPECT_EQ(clock.GetKeyCount(), 0u);
}

// One row of the table below: the state before, the milliseconds to advance, and what is expected
// after. Wraps are signed and count backward turns as negative.
struct AdvanceCase {
    const char* what;
    float speed;
    float position;
    bool looping;
    uint32_t ms;
    float position_after;
    int32_t wraps;
    bool playing_after;
};

// With looping, the position before wrapping equals wraps plus the new position. From 0.5, 5000 ms
// in 2 seconds add 2.5, and 3.0 becomes 3 wraps and 0.0. Landing on exactly 1.0 stays there with
// no wrap, while exactly -1.0 becomes -2 wraps and 1.0. Without looping the clock stops at the end
// it hits and counts no wrap.
TEST(Q_AnimClock, AdvanceMovesWrapsAndStopsAtTheEnds)
{
    // A clip of 2 seconds throughout.
    const AdvanceCase cases[] = {
        {"forward within the clip", 1.0f, 0.2f, true, 400, 0.4f, 0, true},
        {"forward over the end, looping", 1.0f, 0.9f, true, 400, 0.1f, 1, true},
        {"forward over the end, once", 1.0f, 0.9f, false, 400, 1.0f, 0, false},
        {"backward over the start, looping", -1.0f, 0.1f, true, 400, 0.9f, -1, true},
        {"backward over the start, once", -1.0f, 0.1f, false, 400, 0.0f, 0, false},
        {"several turns at once", 1.0f, 0.5f, true, 5000, 0.0f, 3, true},
        {"exactly onto the end does not wrap", 1.0f, 0.5f, true, 1000, 1.0f, 0, true},
        {"exactly minus one wraps to the end", -1.0f, 0.0f, true, 2000, 1.0f, -2, true},
        {"double speed", 2.0f, 0.0f, true, 500, 0.5f, 0, true},
    };
    for (const AdvanceCase& c : cases) {
        SCOPED_TRACE(c.what);
        Q_AnimClock clock = PlayingClock(2.0f, c.speed, c.position, c.looping);
        clock.Advance(1000 + c.ms);
        EXPECT_NEAR(clock.GetPosition(), c.position_after, 1e-5f);
        EXPECT_EQ(clock.GetWrapCount(), c.wraps);
        EXPECT_EQ(clock.IsPlaying(), c.playing_after);
        EXPECT_EQ(clock.GetLastTick(), 1000 + c.ms);
        // Elapsed is in seconds, scaled and signed by the speed but not divided by the clip
        // length: 400 ms at speed -1 give -0.4.
        EXPECT_NEAR(clock.GetElapsed(), c.ms * c.speed * 0.001f, 1e-5f);
    }
}

TEST(Q_AnimClock, AdvanceReportsThePositionDeltaOfTheStepBeforeWrapping)
{
    Q_AnimClock clock = PlayingClock(2.0f, 1.0f, 0.9f, true);
    clock.Advance(1400);
    // 400 ms of a 2 second clip are 0.2, although the position itself went from 0.9 down to 0.1.
    EXPECT_NEAR(clock.GetPositionDelta(), 0.2f, 1e-6f);
    // The next step starts from the wrapped position, with a fresh count.
    clock.Advance(1600);
    EXPECT_NEAR(clock.GetPosition(), 0.2f, 1e-5f);
    EXPECT_EQ(clock.GetWrapCount(), 0);
}

TEST(Q_AnimClock, ATickBeforeTheLastTickMovesNothingAndBecomesTheLastTick)
{
    Q_AnimClock clock = PlayingClock(2.0f, 1.0f, 0.5f, true);
    clock.Advance(900);
    EXPECT_EQ(clock.GetPosition(), 0.5f);
    EXPECT_EQ(clock.GetLastTick(), 900u);
    EXPECT_EQ(clock.GetElapsed(), 0.0f);
    // Time is then counted from the lowered tick.
    clock.Advance(1100);
    // From tick 900 to 1100 are 200 ms, or 0.1 of the clip; counting from 1000 would give 0.55.
    EXPECT_NEAR(clock.GetPosition(), 0.6f, 1e-6f);
}

TEST(Q_AnimClock, IdlePausedAndLengthlessClocksKeepOnlyTheTick)
{
    Q_AnimClock idle;
    idle.SetSpeed(1.0f);
    idle.Setup(5, 2.0f, kEvenKeys);
    idle.SetPosition(0.3f, 0);
    idle.Advance(500);
    EXPECT_EQ(idle.GetPosition(), 0.3f);
    EXPECT_EQ(idle.GetLastTick(), 500u);
    // Elapsed time is still measured on an idle clock, here from tick 0; only the position is
    // held.
    EXPECT_NEAR(idle.GetElapsed(), 0.5f, 1e-6f);

    Q_AnimClock paused = PlayingClock(2.0f, 1.0f, 0.3f, true);
    paused.Pause();
    paused.Advance(1500);
    EXPECT_EQ(paused.GetPosition(), 0.3f);
    EXPECT_TRUE(paused.IsPaused());
    EXPECT_EQ(paused.PeekPosition(2000), 0.3f);
    // Only Play clears the pause, and it counts from its own tick.
    paused.Play(2000, 1);
    EXPECT_FALSE(paused.IsPaused());
    paused.Advance(2200);
    // 200 ms after the second Play add 0.1. Counted from the paused tick 1500 it would be 700 ms
    // and 0.65.
    EXPECT_NEAR(paused.GetPosition(), 0.4f, 1e-6f);

    Q_AnimClock lengthless = PlayingClock(0.0f, 1.0f, 0.3f, true);
    lengthless.Advance(1500);
    EXPECT_EQ(lengthless.GetPosition(), 0.3f);

    // Pause on a clock that is not playing does nothing.
    Q_AnimClock stopped;
    stopped.Pause();
    EXPECT_FALSE(stopped.IsPaused());
}

TEST(Q_AnimClock, AOneKeyClockMovesOnlyUnderAdvanceTime)
{
    const float oneKey[] = {0.0f};
    Q_AnimClock clock = PlayingClock(1.0f, 1.0f, 0.0f, true, oneKey, 1);
    // Advance leaves the position alone but still moves the last tick to 1250, so the AdvanceTime
    // that follows counts 250 ms and not 500.
    clock.Advance(1250);
    EXPECT_EQ(clock.GetPosition(), 0.0f);
    clock.AdvanceTime(1500);
    EXPECT_NEAR(clock.GetPosition(), 0.25f, 1e-6f);
    clock.SetPosition(0.6f, 0);
    EXPECT_EQ(clock.GetLowerKey(), 0u);
    EXPECT_EQ(clock.GetUpperKey(), 0u);

    // A clock without keys or times keeps time the same way.
    Q_AnimClock timer = PlayingClock(2.0f, 1.0f, 0.0f, false, nullptr, 0);
    timer.AdvanceTime(2000);
    EXPECT_NEAR(timer.GetPosition(), 0.5f, 1e-6f);
    timer.Advance(2500);
    // Had Advance moved this clock without keys, another 500 ms of 2 seconds would have brought it
    // to 0.75.
    EXPECT_NEAR(timer.GetPosition(), 0.5f, 1e-6f);
    timer.FindKeys();
    EXPECT_EQ(timer.GetLowerKey(), 0u);
    EXPECT_EQ(timer.GetUpperKey(), 0u);
}

TEST(Q_AnimClock, SetPositionClampsAndCanStopFirst)
{
    Q_AnimClock clock = PlayingClock(2.0f, 1.0f, 0.0f, true);
    clock.SetPosition(1.5f, 0);
    EXPECT_EQ(clock.GetPosition(), 1.0f);
    clock.SetPosition(-3.0f, 0);
    EXPECT_EQ(clock.GetPosition(), 0.0f);
    // NaN compares false with both bounds, so a plain pair of comparisons would let it through;
    // the position must read 0 here.
    clock.SetPosition(std::numeric_limits<float>::quiet_NaN(), 0);
    EXPECT_EQ(clock.GetPosition(), 0.0f);
    EXPECT_TRUE(clock.IsPlaying());

    // With 1 the clock is stopped before the position is stored. The order matters, since stopping
    // sets the position to 0.
    clock.SetPosition(0.75f, 1);
    EXPECT_FALSE(clock.IsPlaying());
    EXPECT_FALSE(clock.IsLooping());
    EXPECT_EQ(clock.GetPosition(), 0.75f);
    EXPECT_EQ(clock.GetLowerKey(), 3u);
    EXPECT_EQ(clock.GetSpeed(), 1.0f);
    EXPECT_EQ(clock.GetKeyCount(), 5u);
}

TEST(Q_AnimClock, PlayRestartsOnlyAPositionAboveOne)
{
    Q_AnimClock clock;
    clock.Setup(5, 2.0f, kEvenKeys);
    clock.SetPosition(1.0f, 0);
    clock.Play(10, 0);
    EXPECT_EQ(clock.GetPosition(), 1.0f);
    EXPECT_TRUE(clock.IsPlaying());
    EXPECT_EQ(clock.GetLastTick(), 10u);
    // Play leaves both keys at 0 even though position 1.0 belongs to the last key; the pair is
    // right again after the next key search.
    EXPECT_EQ(clock.GetLowerKey(), 0u);
    EXPECT_EQ(clock.GetUpperKey(), 0u);
}

TEST(Q_AnimClock, StopReturnsToIdleKeepingClipAndSpeed)
{
    Q_AnimClock clock = PlayingClock(2.0f, -0.5f, 0.6f, true);
    // This step runs backward, so elapsed time, position delta and last tick are all non-zero
    // before Stop has to clear them.
    clock.Advance(1100);
    clock.Stop();
    EXPECT_FALSE(clock.IsPlaying());
    EXPECT_FALSE(clock.IsLooping());
    EXPECT_EQ(clock.GetPosition(), 0.0f);
    EXPECT_EQ(clock.GetLastTick(), 0u);
    EXPECT_EQ(clock.GetElapsed(), 0.0f);
    EXPECT_EQ(clock.GetPositionDelta(), 0.0f);
    EXPECT_EQ(clock.GetSpeed(), -0.5f);
    EXPECT_EQ(clock.GetLength(), 2.0f);
    EXPECT_EQ(clock.GetKeyTimes(), kEvenKeys);
}

TEST(Q_AnimClock, PeekPositionForeseesAdvanceTimeWithoutMoving)
{
    const struct {
        float speed;
        float position;
        bool looping;
        uint32_t ms;
    } cases[] = {{1.0f, 0.2f, true, 333},  {1.0f, 0.9f, true, 401},   {1.0f, 0.9f, false, 401},
                 {-1.0f, 0.1f, true, 777}, {-1.0f, 0.1f, false, 777}, {0.37f, 0.0f, true, 12345}};
    for (const auto& c : cases) {
        Q_AnimClock clock = PlayingClock(1.3f, c.speed, c.position, c.looping);
        const Q_AnimClock before = clock;
        const float peeked = clock.PeekPosition(1000 + c.ms);
        EXPECT_EQ(clock.GetPosition(), before.GetPosition());
        EXPECT_EQ(clock.GetLastTick(), before.GetLastTick());
        clock.AdvanceTime(1000 + c.ms);
        // The comparison is exact, so the peek must do the same arithmetic in the same order as
        // AdvanceTime; a rounding difference in the last bit fails.
        EXPECT_EQ(peeked, clock.GetPosition()) << c.speed << " " << c.position << " " << c.ms;
    }

    Q_AnimClock clock = PlayingClock(2.0f, 1.0f, 0.5f, true);
    EXPECT_EQ(clock.PeekPosition(400), 0.5f);
    // A tick before the last one is the case where peeking does change the clock: the last tick is
    // lowered, as in Advance, while the position stays.
    EXPECT_EQ(clock.GetLastTick(), 400u);
}

// On a key both indices name that key and the fraction is 0. Between keys the fraction is the
// distance from the lower key over the gap: 0.3 lies 0.05 past 0.25 in a gap of 0.25, which gives
// 0.2.
TEST(Q_AnimClock, FindKeysGivesTheSurroundingPairAndTheFraction)
{
    const struct {
        float position;
        uint32_t lower;
        uint32_t upper;
        float fraction;
    } cases[] = {
        {0.5f, 2, 2, 0.0f}, {0.75f, 2, 3, 0.5f}, {0.0f, 0, 0, 0.0f},  {1.0f, 3, 3, 0.0f},
        {0.1f, 0, 1, 0.4f}, {0.3f, 1, 2, 0.2f},  {0.25f, 1, 1, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        Q_AnimClock clock;
        clock.Setup(4, 1.0f, kFourKeys);
        clock.SetPosition(c.position, 0);
        EXPECT_EQ(clock.GetLowerKey(), c.lower);
        EXPECT_EQ(clock.GetUpperKey(), c.upper);
        EXPECT_NEAR(clock.GetKeyFraction(), c.fraction, 1e-6f);
    }
}

TEST(Q_AnimClock, FindKeysOutsideTheKeyTimesExtrapolatesTheEndPairs)
{
    const float inner[] = {0.2f, 0.4f, 0.6f, 0.8f};
    Q_AnimClock clock;
    clock.Setup(4, 1.0f, inner);
    clock.SetPosition(0.1f, 0);
    EXPECT_EQ(clock.GetLowerKey(), 0u);
    EXPECT_EQ(clock.GetUpperKey(), 1u);
    // The nearest end pair is extended in a straight line: (0.1 - 0.2) / 0.2 is -0.5, and below
    // (0.9 - 0.6) / 0.2 is 1.5. Users of the fraction must therefore expect values outside 0 to 1.
    EXPECT_NEAR(clock.GetKeyFraction(), -0.5f, 1e-5f);
    clock.SetPosition(0.9f, 0);
    EXPECT_EQ(clock.GetLowerKey(), 2u);
    EXPECT_EQ(clock.GetUpperKey(), 3u);
    EXPECT_NEAR(clock.GetKeyFraction(), 1.5f, 1e-5f);
}

TEST(Q_AnimClock, AdvanceFindsTheKeysOfTheNewPosition)
{
    Q_AnimClock clock = PlayingClock(1.0f, 1.0f, 0.0f, true, kFourKeys, 4);
    clock.Advance(1750);
    EXPECT_EQ(clock.GetLowerKey(), 2u);
    EXPECT_EQ(clock.GetUpperKey(), 3u);
    EXPECT_NEAR(clock.GetKeyFraction(), 0.5f, 1e-5f);
}

TEST(Q_AnimClock, DamagedKeyTimesAndAbsurdLengthsStayInsideTheKeys)
{
    // Times from a damaged file: unordered, NaN, all equal.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float unordered[] = {0.9f, 0.1f, 0.8f, 0.2f, 0.7f};
    const float withNan[] = {nan, nan, nan};
    const float equal[] = {0.5f, 0.5f, 0.5f};
    const struct {
        const float* times;
        uint32_t count;
    } clips[] = {{unordered, 5}, {withNan, 3}, {equal, 3}};
    const float positions[] = {0.0f, 0.15f, 0.5f, 0.99f, 1.0f};
    for (const auto& clip : clips)
        for (float p : positions) {
            Q_AnimClock clock;
            clock.Setup(clip.count, 1.0f, clip.times);
            clock.SetPosition(p, 0);
            // Only the bounds are checked, as no pair is right for such times; an index at or past
            // the count would read beyond the key data.
            EXPECT_LT(clock.GetLowerKey(), clip.count);
            EXPECT_LT(clock.GetUpperKey(), clip.count);
        }

    // A length so small that one millisecond is billions of turns.
    Q_AnimClock tiny = PlayingClock(1e-30f, 1.0f, 0.5f, true);
    tiny.Advance(1001);
    EXPECT_GE(tiny.GetPosition(), 0.0f);
    EXPECT_LE(tiny.GetPosition(), 1.0f);
    // 0.001 s over 1e-30 s is about 1e27 turns, far above what an int32_t holds, so the count
    // stops at its largest value.
    EXPECT_EQ(tiny.GetWrapCount(), INT32_MAX);
    EXPECT_LT(tiny.GetUpperKey(), 5u);
}

TEST(Q_AnimClock, CopiesCarryTheWholeState)
{
    Q_AnimClock clock = PlayingClock(2.0f, 1.0f, 0.2f, true);
    clock.Advance(1300);
    Q_AnimClock copy;
    copy = clock;
    // The copy is advanced first, so any state shared between the two would show as a different
    // result in the original.
    copy.Advance(1500);
    clock.Advance(1500);
    EXPECT_EQ(copy.GetPosition(), clock.GetPosition());
    EXPECT_EQ(copy.GetLowerKey(), clock.GetLowerKey());
    EXPECT_EQ(copy.GetKeyFraction(), clock.GetKeyFraction());
}
