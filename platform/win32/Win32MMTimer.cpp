/*
 * Runs each timer as a thread that sleeps until its next deadline or a stop request, then calls
 * the callback. A map guarded by one global mutex owns the threads, while the stop flag sits in a
 * state shared by thread and map entry. A kill takes the entry out first, then signals and joins.
 */
#include "Win32MMTimer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "Win32Time.h"

namespace {

struct TimerState {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
};

struct Timer {
    std::shared_ptr<TimerState> state;
    std::thread thread;
};

std::mutex g_timersMutex;
std::map<uint32_t, Timer>& Timers()
{
    static std::map<uint32_t, Timer> timers;
    return timers;
}
uint32_t g_lastId = 0;

// Ids count up from 1 and skip 0 and ids still in use.
uint32_t NextId()
{
    auto& timers = Timers();
    do {
        ++g_lastId;
    } while (g_lastId == 0 || timers.count(g_lastId));
    return g_lastId;
}

void RunTimer(std::shared_ptr<TimerState> state, uint32_t id, uint32_t delayMs, Win32_TimerCallback callback,
              uintptr_t user, bool periodic)
{
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(delayMs);
    auto next = Clock::now() + period;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(state->mutex);
            // The predicate makes a stop set before the wait return at once, and keeps a spurious
            // wake-up from firing the callback early.
            if (state->wake.wait_until(lock, next, [&] { return state->stop; }))
                return;
        }
        callback(id, 0, user, 0, 0);
        if (!periodic) {
            // A one-shot event is gone once it has fired.
            std::lock_guard<std::mutex> lock(g_timersMutex);
            auto it = Timers().find(id);
            // A kill may have taken the entry already, so the shared state confirms it is this
            // timer's. Detaching precedes the erase because destroying a joinable std::thread
            // terminates the program.
            if (it != Timers().end() && it->second.state == state) {
                it->second.thread.detach();
                Timers().erase(it);
            }
            return;
        }
        next += period;
        // A callback that ran longer than the period skips the ticks it missed
        // instead of firing them back to back.
        auto now = Clock::now();
        // With a 10 ms period, a callback due at 10 that ends at 35 leaves next at 20, which moves
        // to 45.
        if (next < now)
            next = now + period;
    }
}

} // namespace

uint32_t Win32_TimeSetEvent(uint32_t delayMs, uint32_t, Win32_TimerCallback callback, uintptr_t user,
                            uint32_t flags)
{
    if (!callback || delayMs < WIN32_TIMER_MIN_DELAY || delayMs > WIN32_TIMER_MAX_DELAY ||
        (flags & ~TIME_PERIODIC) != 0)
        return 0;
    // Held until the entry is stored, so a callback that fires at once and kills its own id finds
    // it.
    std::lock_guard<std::mutex> lock(g_timersMutex);
    uint32_t id = NextId();
    Timer timer;
    timer.state = std::make_shared<TimerState>();
    try {
        timer.thread =
            std::thread(RunTimer, timer.state, id, delayMs, callback, user, (flags & TIME_PERIODIC) != 0);
    } catch (...) {
        return 0;
    }
    Timers().emplace(id, std::move(timer));
    return id;
}

MMRESULT Win32_TimeKillEvent(uint32_t timerId)
{
    Timer timer;
    {
        std::lock_guard<std::mutex> lock(g_timersMutex);
        auto it = Timers().find(timerId);
        if (it == Timers().end())
            return MMSYSERR_INVALPARAM;
        timer = std::move(it->second);
        Timers().erase(it);
    }
    {
        std::lock_guard<std::mutex> lock(timer.state->mutex);
        timer.state->stop = true;
    }
    // The global mutex is released by now: a one-shot thread may need it to finish, and the join
    // would otherwise deadlock.
    timer.state->wake.notify_all();
    if (timer.thread.get_id() == std::this_thread::get_id())
        timer.thread.detach(); // killed from its own callback: it ends when the callback returns
    else if (timer.thread.joinable())
        timer.thread.join();
    return TIMERR_NOERROR;
}

int Win32_TimerCount()
{
    std::lock_guard<std::mutex> lock(g_timersMutex);
    return int(Timers().size());
}
