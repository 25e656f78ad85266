// The multimedia timer service: a periodic (or one-shot) callback on a thread
// of its own, as the sound module's service runs.  Each timer has its own
// thread; its callbacks never overlap one another.
#pragma once

#include <cstdint>

#include "Win32MMSystem.h"
#include "Win32Time.h" // TIMERR_NOERROR

// Callback arguments: the timer id, a message word (always 0), the user value
// given to Win32_TimeSetEvent and two reserved words (0).
using Win32_TimerCallback = void (*)(uint32_t timerId, uint32_t message, uintptr_t user, uintptr_t reserved1,
                                     uintptr_t reserved2);

// Event kinds.
constexpr uint32_t TIME_ONESHOT = 0x0000;
constexpr uint32_t TIME_PERIODIC = 0x0001;

// The delays the service accepts, in milliseconds.
constexpr uint32_t WIN32_TIMER_MIN_DELAY = 1;
constexpr uint32_t WIN32_TIMER_MAX_DELAY = 1000000;

// Starts a timer that calls `callback` every `delayMs` milliseconds (or once
// after that long with TIME_ONESHOT).  The resolution is accepted and not
// needed: the thread sleeps to absolute deadlines.  Returns the timer's id, or
// 0 for a delay outside WIN32_TIMER_MIN_DELAY..WIN32_TIMER_MAX_DELAY, a null
// callback, unknown flags or a thread that cannot be started.
uint32_t Win32_TimeSetEvent(uint32_t delayMs, uint32_t resolutionMs, Win32_TimerCallback callback,
                            uintptr_t user, uint32_t flags);

// Stops the timer.  When a callback of it is running on another thread, waits
// until it has returned, so nothing of the timer runs afterwards; called from
// the timer's own callback it only stops further calls.  TIMERR_NOERROR, or
// MMSYSERR_INVALPARAM for an id that is not a running timer.
MMRESULT Win32_TimeKillEvent(uint32_t timerId);

// Timers alive (started and not yet killed), for leak checks.
int Win32_TimerCount();
