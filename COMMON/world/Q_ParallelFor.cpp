#include "Q_ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

// The machine is shared with other work: a few threads are enough for the
// map-sized passes, and more would mostly wait for memory.
constexpr uint32_t kMostThreads = 6;

// How long a helper done with a loop looks for the next before it sleeps.
// Short: a loop no longer waits for a helper that comes late, while helpers
// that look on take the cores the work under way wants when the machine is
// loaded (opens at a load of 30 on 15 cores: 10-20 % faster than at 200 us).
constexpr auto kLookTime = std::chrono::microseconds(50);

// How many ranges a loop is cut into for each thread at most: a helper that
// waits for a core (the machine is shared) holds only the range it took, and
// the others take the rest.
constexpr uint32_t kRangesPerThread = 4;

// How long the calling thread, done with its ranges, looks for the helpers to
// finish theirs before it sleeps.
constexpr auto kFinishLookTime = std::chrono::microseconds(100);

// The helper threads, made on the first loop that wants them and kept, waiting,
// until the program ends (they are never joined, so an exit from anywhere
// does not wait on them): a level load runs several such loops, and a thread
// kept waiting costs nothing while a new one costs its start and its stack.
// One loop at a time uses them; a loop that finds them busy (another
// thread's, or its own from inside a range) runs on its own thread.
//
// The ranges are taken in order by whichever thread comes for one: the
// calling thread takes the first, then the next free one, and so does each
// helper as it joins the loop.  A helper that wakes after the last range was
// taken joins no loop, so the calling thread waits only for ranges under
// way, never for a helper that has not yet had a core.
class HelperThreads {
  public:
    static constexpr uint32_t kHelpers = kMostThreads - 1;

    HelperThreads() : m_pid(::getpid())
    {
        for (uint32_t i = 0; i < kHelpers; ++i)
            m_threads.emplace_back([this] { Serve(); });
    }

    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;

    // Runs work over the ranges, the first on the calling thread and each of
    // the others on whichever thread takes it; false (nothing run) when the
    // helpers are busy or were not made in this process (a forked child has
    // only its own thread).
    bool Run(const std::vector<std::pair<uint32_t, uint32_t>>& ranges,
             const std::function<void(uint32_t, uint32_t)>& work, bool wakeSleepers)
    {
        if (::getpid() != m_pid || m_busy.exchange(true, std::memory_order_acquire))
            return false;
        struct GiveUp {
            std::atomic<bool>& busy;
            ~GiveUp() { busy.store(false, std::memory_order_release); }
        } giveUp{m_busy};
        bool wake = false;
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_pWork = &work;
            m_pRanges = ranges.data();
            m_nRanges = static_cast<uint32_t>(ranges.size());
            m_nNext.store(1, std::memory_order_relaxed);
            m_bOpen = true;
            m_bWakeSleepers = wakeSleepers;
            m_nRound.fetch_add(1, std::memory_order_release);
            wake = wakeSleepers && m_nSleepers != 0;
        }
        // One sleeper is woken here, and each helper that joins wakes the
        // next while ranges are left (each wake is a system call).
        if (wake)
            m_wake.notify_one();
        // The calling thread's own throw, if any, is the one that goes on.
        std::exception_ptr own = RunRanges(work, ranges.data(), static_cast<uint32_t>(ranges.size()), 0);
        // No helper joins from here on; those that did finish their ranges.
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_bOpen = false;
        }
        Q_SpinUntil(kFinishLookTime, [this] { return m_nActive.load(std::memory_order_acquire) == 0; });
        std::exception_ptr thrown;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_done.wait(lock, [this] { return m_nActive.load(std::memory_order_relaxed) == 0; });
            m_pWork = nullptr;
            m_pRanges = nullptr;
            thrown = std::exchange(m_thrown, nullptr);
        }
        if (own)
            std::rethrow_exception(own);
        if (thrown)
            std::rethrow_exception(thrown);
        return true;
    }

  private:
    // Runs `first` (when it is a range) and then each range still free;
    // every range is run, and the first throw among them is handed back.
    std::exception_ptr RunRanges(const std::function<void(uint32_t, uint32_t)>& work,
                                 const std::pair<uint32_t, uint32_t>* ranges, uint32_t count, uint32_t first)
    {
        std::exception_ptr thrown;
        for (uint32_t i = first; i < count; i = m_nNext.fetch_add(1, std::memory_order_relaxed)) {
            try {
                work(ranges[i].first, ranges[i].second);
            } catch (...) {
                if (!thrown)
                    thrown = std::current_exception();
            }
        }
        return thrown;
    }

    void Serve()
    {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            // Loops come in runs (a level load makes several one after the
            // other): the next is looked for a while before the thread
            // sleeps, as a sleeping thread is slow to wake.
            lock.unlock();
            Q_SpinUntil(kLookTime, [&] { return m_nRound.load(std::memory_order_relaxed) != seen; });
            lock.lock();
            ++m_nSleepers;
            m_wake.wait(lock, [&] { return m_nRound.load(std::memory_order_relaxed) != seen; });
            --m_nSleepers;
            seen = m_nRound.load(std::memory_order_relaxed);
            if (!m_bOpen)
                continue;
            const uint32_t active = m_nActive.fetch_add(1, std::memory_order_relaxed) + 1;
            const std::function<void(uint32_t, uint32_t)>* work = m_pWork;
            const std::pair<uint32_t, uint32_t>* ranges = m_pRanges;
            const uint32_t count = m_nRanges;
            const bool wakeNext = m_bWakeSleepers && m_nSleepers != 0 &&
                                  m_nNext.load(std::memory_order_relaxed) + active < count;
            lock.unlock();
            if (wakeNext)
                m_wake.notify_one();
            std::exception_ptr thrown =
                RunRanges(*work, ranges, count, m_nNext.fetch_add(1, std::memory_order_relaxed));
            lock.lock();
            if (thrown && !m_thrown)
                m_thrown = thrown;
            if (m_nActive.fetch_sub(1, std::memory_order_release) == 1)
                m_done.notify_one();
        }
    }

    const pid_t m_pid;
    std::atomic<bool> m_busy{false}; // set by the loop that uses the helpers
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::vector<std::thread> m_threads;
    // Set under m_lock by the loop: its work and ranges, and whether helpers
    // may still join it.
    std::atomic<uint64_t> m_nRound{0}; // changed under m_lock
    const std::function<void(uint32_t, uint32_t)>* m_pWork = nullptr;
    const std::pair<uint32_t, uint32_t>* m_pRanges = nullptr;
    uint32_t m_nRanges = 0;
    bool m_bOpen = false;
    bool m_bWakeSleepers = true; // whether the loop's helpers wake sleeping ones
    uint32_t m_nSleepers = 0;           // helpers waiting on m_wake, under m_lock
    std::atomic<uint32_t> m_nNext{0};   // the next range free to take
    std::atomic<uint32_t> m_nActive{0}; // helpers in the loop; changed under m_lock
    std::exception_ptr m_thrown;        // the first a helper's range threw in this loop
};

uint32_t HardwareThreads()
{
    static const uint32_t threads = std::max(std::thread::hardware_concurrency(), 1u);
    return threads;
}

} // namespace

uint32_t Q_ParallelThreads()
{
    return std::min(kMostThreads, HardwareThreads());
}

namespace {

void ParallelFor(uint32_t count, uint32_t grain, const std::function<void(uint32_t, uint32_t)>& work,
                 bool wakeSleepers)
{
    if (count == 0)
        return;
    grain = std::max(grain, 1u);
    const uint32_t threads = std::min({kMostThreads, HardwareThreads(), (count + grain - 1) / grain});
    if (threads <= 1) {
        work(0, count);
        return;
    }
    const uint32_t pieces = std::min(threads * kRangesPerThread, (count + grain - 1) / grain);
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    ranges.reserve(pieces);
    const uint32_t step = (count + pieces - 1) / pieces;
    for (uint32_t t = 0; t < pieces; ++t) {
        const uint32_t begin = std::min(count, t * step);
        const uint32_t end = std::min(count, begin + step);
        if (begin < end)
            ranges.emplace_back(begin, end);
    }
    static HelperThreads* const helpers = new HelperThreads;
    if (!helpers->Run(ranges, work, wakeSleepers))
        work(0, count);
}

} // namespace

void Q_ParallelFor(uint32_t count, uint32_t grain, const std::function<void(uint32_t, uint32_t)>& work)
{
    ParallelFor(count, grain, work, true);
}

void Q_ParallelForAwake(uint32_t count, uint32_t grain, const std::function<void(uint32_t, uint32_t)>& work)
{
    ParallelFor(count, grain, work, false);
}
