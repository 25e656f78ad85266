// The 3D view's pacing without a window or a clock: the states that want
// frames and input ticks, and runs of the view's timer on a simulated clock
// (the timer rounds up to whole milliseconds and fires a little late, as a
// toolkit's timer does).
#include "ViewPacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

namespace {

using namespace std::chrono_literals;
using Clock = CViewPacer::Clock;
using Duration = CViewPacer::Duration;

struct WantCase {
    const char* name;
    CViewPaceState state;
    bool frame;
    bool input;
};

// Starts from the default state, so a case names only what differs: an active program and a view
// that can draw are given, the rest is off.
CViewPaceState State(std::function<void(CViewPaceState&)> change)
{
    CViewPaceState state;
    change(state);
    return state;
}

// The rows together fit two rules. A frame is wanted when the view can draw, is not suspended, and
// either has a redraw pending or animates with the focus in an active program. An input tick is
// wanted when the input is awake, the program is active and the view is not suspended.
const WantCase kWantCases[] = {
    {"NothingChangingRests", State([](CViewPaceState& s) { s.bFocused = true; }), false, false},
    {"AnEditWithAnimateOffIsDrawn", State([](CViewPaceState& s) { s.bFocused = true, s.bRedraw = true; }),
     true, false},
    {"AnimateWithTheFocusDrawsOnAndOn",
     State([](CViewPaceState& s) { s.bFocused = true, s.bAnimate = true; }), true, false},
    {"AnimateWithoutTheFocusRests", State([](CViewPaceState& s) { s.bAnimate = true; }), false, false},
    {"AChangeWithoutTheFocusIsDrawn", State([](CViewPaceState& s) { s.bAnimate = true, s.bRedraw = true; }),
     true, false},
    {"AnimateWhileAnotherProgramIsActiveRests",
     State([](CViewPaceState& s) { s.bFocused = true, s.bAnimate = true, s.bAppActive = false; }), false,
     false},
    {"AChangeWhileAnotherProgramIsActiveIsDrawn",
     State([](CViewPaceState& s) { s.bRedraw = true, s.bAppActive = false; }), true, false},
    {"AModalDialogRestsBoth", State([](CViewPaceState& s) {
         s.bSuspended = true, s.bFocused = true, s.bAnimate = true, s.bRedraw = true, s.bInputAwake = true;
     }),
     false, false},
    {"AViewThatCannotDrawWaitsForItsPaint", State([](CViewPaceState& s) {
         s.bCanDraw = false, s.bRedraw = true, s.bFocused = true, s.bAnimate = true;
     }),
     false, false},
    {"AwakeInputTicks", State([](CViewPaceState& s) { s.bInputAwake = true; }), false, true},
    {"InputWhileAnotherProgramIsActiveRests",
     State([](CViewPaceState& s) { s.bInputAwake = true, s.bAppActive = false; }), false, false},
};

// A new pacer has neither drawn nor ticked, so whatever the state wants is due at once.
TEST(ViewPacer, EachStateWantsItsFramesAndInputTicks)
{
    for (const WantCase& want : kWantCases) {
        SCOPED_TRACE(want.name);
        EXPECT_EQ(CViewPacer::WantsFrame(want.state), want.frame);
        EXPECT_EQ(CViewPacer::WantsInput(want.state), want.input);
        CViewPacer pacer;
        const auto now = Clock::time_point() + 1h;
        EXPECT_EQ(pacer.NextWake(now, want.state).has_value(), want.frame || want.input);
        EXPECT_EQ(pacer.TakeFrame(now, want.state), want.frame);
        EXPECT_EQ(pacer.TakeInputTick(now, want.state), want.input);
    }
}

// The view's timer on a simulated clock: each wake runs the input ticks that
// are due (each may ask for a frame), then the frame when it is due.
struct TimerRun {
    CViewPacer pacer;
    CViewPaceState state;
    Clock::time_point now = Clock::time_point() + 1h;
    Duration drawTime = 8ms;
    Duration inputTime = 0ms;
    // How late the timer fires past the whole milliseconds it was set to.
    Duration timerLatency = 200us;
    // An input tick asks for a frame (a stroke's step).
    bool tickRedraws = false;
    // The event loop's turn comes right after each frame (false: never).
    bool loopTurns = true;
    int frames = 0;
    int ticks = 0;
    int mostTicksAtOnce = 0;
    // From a tick that asked for a frame to the start of the frame that drew it.
    Duration longestWaitForPicture{};
    Clock::time_point oldestUndrawnTick{};

    // One turn of the timer; false when no wake is wanted. A wait of 15.6 ms is rounded up to 16
    // and comes 0.2 late, and a wait of zero still costs 1.2 ms. The order then matters: BeginWake
    // once, input ticks until none is due, at most one frame, FrameEnded with the time after
    // drawing, then LoopIdle.
    bool Wake()
    {
        const std::optional<Duration> wake = pacer.NextWake(now, state);
        if (!wake)
            return false;
        const auto ms =
            std::max<long>(1, long(std::ceil(std::chrono::duration<double, std::milli>(*wake).count())));
        now += std::chrono::milliseconds(ms) + timerLatency;
        int atOnce = 0;
        pacer.BeginWake(now);
        while (pacer.TakeInputTick(now, state)) {
            ++ticks;
            ++atOnce;
            if (tickRedraws && !state.bRedraw) {
                state.bRedraw = true;
                oldestUndrawnTick = now;
            }
            now += inputTime;
        }
        mostTicksAtOnce = std::max(mostTicksAtOnce, atOnce);
        if (pacer.TakeFrame(now, state)) {
            // Measured before drawTime is added. The value has meaning only where ticks set
            // bRedraw: if a test sets it, oldestUndrawnTick may still be the epoch.
            if (state.bRedraw)
                longestWaitForPicture = std::max(longestWaitForPicture, now - oldestUndrawnTick);
            state.bRedraw = false;
            now += drawTime;
            pacer.FrameEnded(now);
            // The toolkit's idle time comes as soon as the handler returns.
            if (loopTurns)
                pacer.LoopIdle();
            ++frames;
        }
        return true;
    }

    // Wakes for `span` of simulated time.
    void RunFor(Duration span)
    {
        // Ends early once nothing is wanted, leaving `now` short of the span; the last wake may
        // also overshoot it.
        const auto end = now + span;
        while (now < end && Wake()) {
        }
    }
};

struct RateCase {
    const char* name;
    Duration drawTime;
};

const RateCase kRateCases[] = {
    {"TinyFrames", 1ms},  {"FastFrames", 8ms},    {"TwelveMsFrames", 12ms}, {"FramesNearTheRefresh", 16ms},
    {"SlowFrames", 20ms}, {"SlowerFrames", 30ms}, {"SoftwareFrames", 80ms},
};

// The lower of the display's 60 a second and what the drawing allows: 8 ms frames give min(60,
// 125) = 60, 20 ms frames 50 and 80 ms frames 12.5.
double FramesAllowed(Duration drawTime)
{
    return std::min(60.0, 1.0 / std::chrono::duration<double>(drawTime).count());
}

// The tenth taken off the lower bound pays for the gap between frames and the timer's rounding: 20
// ms frames need 45 a second, one every 22.2 ms.
TEST(ViewPacer, AnimatedFramesRunAsFastAsTheyAllowUpToTheDisplaysRefresh)
{
    for (const RateCase& rate : kRateCases) {
        SCOPED_TRACE(rate.name);
        TimerRun run;
        run.state.bAnimate = run.state.bFocused = true;
        run.drawTime = rate.drawTime;
        run.RunFor(10s);
        const double perSecond = run.frames / 10.0;
        EXPECT_GE(perSecond, 0.9 * FramesAllowed(rate.drawTime));
        EXPECT_LE(perSecond, 60.5);
    }
}

// The second frame is refused 45 ms after the first was taken, then allowed at the same `now` once
// LoopIdle is called, so the missing turn held it back, not the time.
TEST(ViewPacer, AFrameWaitsForTheEventLoopsTurn)
{
    CViewPacer pacer;
    CViewPaceState state;
    state.bAnimate = state.bFocused = true;
    auto now = Clock::time_point() + 1h;
    ASSERT_TRUE(pacer.TakeFrame(now, state));
    now += 40ms; // slower than the display
    pacer.FrameEnded(now);
    now += 5ms;
    EXPECT_FALSE(pacer.TakeFrame(now, state));
    pacer.LoopIdle();
    EXPECT_TRUE(pacer.TakeFrame(now, state));
}

// The pacer may not wait for LoopIdle for ever: 120 frames in 10 s mean one every 83 ms or less on
// average.
TEST(ViewPacer, WithoutTheLoopsTurnFramesStillComeAFewTimesASecond)
{
    TimerRun run;
    run.state.bAnimate = run.state.bFocused = true;
    run.loopTurns = false;
    run.RunFor(10s);
    EXPECT_GE(run.frames, 10 * 12);
}

// LoopIdle is not called here. Even after 80 ms of drawing the next wake must lie at least
// kFrameGap ahead, and a frame asked for straight away is refused.
TEST(ViewPacer, TheEventLoopGetsATurnBetweenFrames)
{
    for (const RateCase& rate : kRateCases) {
        SCOPED_TRACE(rate.name);
        CViewPacer pacer;
        CViewPaceState state;
        state.bAnimate = state.bFocused = true;
        auto now = Clock::time_point() + 1h;
        ASSERT_TRUE(pacer.TakeFrame(now, state));
        now += rate.drawTime;
        pacer.FrameEnded(now);
        const std::optional<Duration> wake = pacer.NextWake(now, state);
        ASSERT_TRUE(wake.has_value());
        EXPECT_GE(*wake, CViewPacer::kFrameGap);
        EXPECT_FALSE(pacer.TakeFrame(now, state));
    }
}

// The ticks come every 15.625 ms. About five fall due behind an 80 ms frame and are made up in one
// wake, so several at once are allowed, up to 10.
TEST(ViewPacer, AStrokeGetsSixtyFourTicksASecondHoweverSlowTheFrames)
{
    for (const RateCase& rate : kRateCases) {
        SCOPED_TRACE(rate.name);
        TimerRun run;
        run.state.bInputAwake = run.state.bFocused = true;
        run.tickRedraws = true;
        run.drawTime = rate.drawTime;
        run.inputTime = 1ms;
        run.RunFor(10s);
        EXPECT_NEAR(run.ticks, 640, 7);
        EXPECT_LE(run.mostTicksAtOnce, 10);
    }
}

// A 25 ms tick outlasts its 15.625 ms period, so the next is already due when it ends, and the
// loop in Wake might not reach a frame. With one tick per wake a pair takes 25 + 12 = 37 ms; 250
// pairs in 10 s leave 3 ms for gap and timer.
TEST(ViewPacer, TicksDearerThanTheirPeriodTakeTurnsWithTheFrames)
{
    TimerRun run;
    run.state.bInputAwake = run.state.bFocused = true;
    run.tickRedraws = true;
    run.drawTime = 12ms;
    run.inputTime = 25ms;
    run.RunFor(10s);
    EXPECT_EQ(run.mostTicksAtOnce, 1);
    EXPECT_NEAR(run.frames, run.ticks, 2);
    EXPECT_GE(run.frames, 250);
}

// The 2 ms on top of the bound cover the timer, which rounds up by at most 1 ms and fires 0.2 ms
// late.
TEST(ViewPacer, AStrokesStepIsDrawnByTheNextFrame)
{
    // Animate World off: the frames come from the steps alone.
    for (const RateCase& rate : kRateCases) {
        SCOPED_TRACE(rate.name);
        TimerRun run;
        run.state.bInputAwake = run.state.bFocused = true;
        run.tickRedraws = true;
        run.drawTime = rate.drawTime;
        run.RunFor(5s);
        ASSERT_GT(run.frames, 0);
        // One display period, or the frame being drawn when the step came
        // and its gap.
        EXPECT_LE(run.longestWaitForPicture,
                  std::max<Duration>(CViewPacer::kDisplayPeriod, rate.drawTime + CViewPacer::kFrameGap) +
                      2ms);
    }
}

TEST(ViewPacer, NothingChangingLeavesTheTimerResting)
{
    TimerRun run;
    run.state.bFocused = true;
    run.state.bRedraw = true;
    run.RunFor(1s);
    EXPECT_EQ(run.frames, 1);
    EXPECT_FALSE(run.pacer.NextWake(run.now, run.state).has_value());
}

// The next frame fell due long ago, yet the wait comes out as exactly zero and not as a negative
// time.
TEST(ViewPacer, AnEditAfterARestIsDrawnAtOnce)
{
    TimerRun run;
    run.state.bFocused = true;
    run.state.bRedraw = true;
    run.RunFor(1s);
    run.now += 10s;
    run.state.bRedraw = true;
    const std::optional<Duration> wake = run.pacer.NextWake(run.now, run.state);
    ASSERT_TRUE(wake.has_value());
    EXPECT_EQ(*wake, Duration::zero());
    EXPECT_TRUE(run.pacer.TakeFrame(run.now, run.state));
}

TEST(ViewPacer, InputAwakeAgainTicksAtOnceWithoutCatchingUpTheRest)
{
    TimerRun run;
    run.state.bInputAwake = true;
    run.RunFor(100ms);
    run.state.bInputAwake = false;
    // The pacer learns of the rest only from the state passed in, and this is the one call made
    // while the input sleeps. The 5 s after it span 320 ticks, but only one is given.
    EXPECT_FALSE(run.pacer.TakeInputTick(run.now, run.state));
    run.now += 5s;
    run.state.bInputAwake = true;
    run.pacer.BeginWake(run.now);
    EXPECT_TRUE(run.pacer.TakeInputTick(run.now, run.state));
    EXPECT_FALSE(run.pacer.TakeInputTick(run.now, run.state));
}

TEST(ViewPacer, ThePointerMovingOverTheViewTicksNoFasterThanTheCadence)
{
    // Each motion event wakes the input for one tick; the events come every
    // 2 ms.
    CViewPacer pacer;
    CViewPaceState state;
    auto now = Clock::time_point() + 1h;
    int ticks = 0;
    for (int event = 0; event < 500; ++event, now += 2ms) {
        state.bInputAwake = true;
        pacer.BeginWake(now);
        while (pacer.TakeInputTick(now, state)) {
            ++ticks;
            state.bInputAwake = false;
        }
        // Cleared even when no tick was due, so an event between two ticks is not kept. Waking
        // again may not restart the cadence, or 500 events would give far more than 64 ticks.
        state.bInputAwake = false;
        EXPECT_FALSE(pacer.TakeInputTick(now, state));
    }
    EXPECT_NEAR(ticks, 64, 1);
}

// bInputAwake stays set throughout, so RestInput alone tells the pacer that the 3 s, 192 periods
// long, were a rest and not a backlog.
TEST(ViewPacer, AfterAModalDialogTheInputTicksDoNotCatchUp)
{
    TimerRun run;
    run.state.bInputAwake = true;
    run.tickRedraws = true;
    run.RunFor(100ms);
    run.pacer.RestInput();
    run.now += 3s;
    int atOnce = 0;
    run.pacer.BeginWake(run.now);
    while (run.pacer.TakeInputTick(run.now, run.state))
        ++atOnce;
    EXPECT_EQ(atOnce, 1);
}

// Without RestInput the gap counts as a stall: 300 ms hold 19 periods, of which at most 10 are
// made up. `now` stands still, so the pacer itself must end the loop.
TEST(ViewPacer, AfterAStallTheInputTicksCatchUpATenthOfASecondAtMost)
{
    TimerRun run;
    run.state.bInputAwake = true;
    run.RunFor(100ms);
    run.now += 300ms; // a relight held the thread
    int atOnce = 0;
    run.pacer.BeginWake(run.now);
    while (run.pacer.TakeInputTick(run.now, run.state))
        ++atOnce;
    EXPECT_LE(atOnce, 10);
    EXPECT_GE(atOnce, 1);
}

TEST(ViewPacer, AfterAModalDialogTheViewRunsAgain)
{
    TimerRun run;
    run.state.bAnimate = run.state.bFocused = true;
    run.RunFor(1s);
    run.state.bSuspended = true;
    EXPECT_FALSE(run.pacer.NextWake(run.now, run.state).has_value());
    const int framesBefore = run.frames;
    run.now += 5s;
    run.state.bSuspended = false;
    run.RunFor(1s);
    EXPECT_GE(run.frames - framesBefore, 55);
}

} // namespace
