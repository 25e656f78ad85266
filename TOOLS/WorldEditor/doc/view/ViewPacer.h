// When the 3D view's next input tick and next frame are due, without the
// window: the frame's one view timer asks at every wake what to run now and
// how long to sleep after, and rests (no timer at all) while nothing is due.
//
// Frames run as fast as they can be drawn, up to the display's refresh: the
// next frame is due one display period after the last one was due (a steady
// cadence, however the timer rounds), and never before the event loop has had
// its turn after the last one (the toolkit's own painting and idle work run
// at lower priorities than a timer: frames back to back would starve the
// menus and the forms), nor sooner than a short gap after it ended.
// A frame is wanted when a change asked for one (an edit, a form, the camera,
// an Undo, an expose), or continuously while Animate World is on and the view
// holds the keyboard.
//
// Input ticks keep their own cadence, the one the tools' per-tick strengths
// are made for: a stroke held for a second gets the same number of steps
// whether the frames are fast or slow (after a slow frame the ticks it held
// up run at once, a few at most).  They run while the input is awake: an
// event came in since the last tick, a polled key or a mouse button is held,
// or a stroke runs.
//
// While a modal dialog runs (or the batch map checker), nothing is due.
#pragma once

#include <chrono>
#include <optional>

// What the view and the frame are doing, as the pacer needs to know it.
struct CViewPaceState {
    bool bSuspended = false;  // a modal dialog runs, or the batch map checker
    bool bAppActive = true;   // the application is the active one
    bool bFocused = false;    // the 3D view holds the keyboard
    bool bAnimate = false;    // Animate World is on
    bool bCanDraw = true;     // the view is on the screen with a device to draw with
    bool bRedraw = false;     // a change asked for a frame
    bool bInputAwake = false; // input events came, a key or button is held, a stroke runs
};

class CViewPacer {
  public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    using Duration = Clock::duration;

    // The input ticks' period, 64 a second: the brushes' strengths and the
    // camera's key and drag moves are steps per tick, made for that rate (a
    // desktop timer's tick of 15.625 ms).
    static constexpr Duration kInputPeriod = std::chrono::microseconds(15625);
    // The input ticks held up by a frame run at once, up to this much of
    // them: after a longer stall (a relight, a flood) they start again from
    // now.
    static constexpr Duration kInputCatchUp = 10 * kInputPeriod;
    // The display's refresh period, 60 Hz.
    static constexpr Duration kDisplayPeriod = std::chrono::nanoseconds(16666667);
    // The shortest time between the end of a frame and the next one.
    static constexpr Duration kFrameGap = std::chrono::milliseconds(1);
    // How long a frame waits for the event loop's turn at most (should the
    // toolkit never say it was idle).
    static constexpr Duration kLoopWait = 4 * kDisplayPeriod;

    // A wake of the view's timer begins (its ticks are counted from here).
    void BeginWake(TimePoint now);
    // Whether an input tick runs now; true counts it.  The caller runs it,
    // then asks again (several run at once after a slow frame).
    bool TakeInputTick(TimePoint now, const CViewPaceState& state);
    // The input rests (a modal dialog began): the ticks it missed are not
    // made up when it wakes.
    void RestInput();
    // Whether a frame is drawn now; true counts it.  The caller draws it,
    // then reports when it ended.
    bool TakeFrame(TimePoint now, const CViewPaceState& state);
    void FrameEnded(TimePoint end);
    // The event loop had its turn (the toolkit's idle time came) since the
    // last frame: the next one may start.
    void LoopIdle();

    // How long to sleep before the next wake: nothing while nothing is due
    // (the timer rests until an event asks again).
    std::optional<Duration> NextWake(TimePoint now, const CViewPaceState& state) const;

    static bool WantsInput(const CViewPaceState& state);
    static bool WantsFrame(const CViewPaceState& state);

  private:
    TimePoint NextFrameDue() const;

    bool m_bInputRunning = false;
    TimePoint m_nextInput{};
    TimePoint m_wakeStart{};
    int m_nWakeTicks = 0;
    TimePoint m_lastFrameDue{};
    TimePoint m_lastFrameEnd{};
    bool m_bAwaitLoop = false;
};
