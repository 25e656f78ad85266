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
constexpr auto kLookTime = std::chrono::microseconds(200);

// The helper threads, made on the first loop that wants them and kept, waiting,
// until the program ends (they are never joined, so an exit from anywhere
// does not wait on them): a level load runs several such loops, and a thread
// kept waiting costs nothing while a new one costs its start and its stack.
// One loop at a time uses them; a loop that finds them busy (another
// thread's, or its own from inside a range) runs on its own thread.
class HelperThreads {
  public:
    static constexpr uint32_t kHelpers = kMostThreads - 1;

    HelperThreads() : m_pid(::getpid())
    {
        for (uint32_t i = 0; i < kHelpers; ++i)
            m_threads.emplace_back([this, i] { Serve(i); });
    }

    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;

    // Runs work over the ranges on the helpers, the first range on the
    // calling thread; false (nothing run) when the helpers are busy or were
    // not made in this process (a forked child has only its own thread).
    bool Run(const std::vector<std::pair<uint32_t, uint32_t>>& ranges,
             const std::function<void(uint32_t, uint32_t)>& work)
    {
        if (::getpid() != m_pid || ranges.size() > kHelpers + 1 || m_busy.exchange(true, std::memory_order_acquire))
            return false;
        // Declared in this order, the helpers are done with `work` before the
        // helpers are given up, even when the first range throws.
        struct GiveUp {
            std::atomic<bool>& busy;
            ~GiveUp() { busy.store(false, std::memory_order_release); }
        } giveUp{m_busy};
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_pWork = &work;
            m_ranges.assign(ranges.begin() + 1, ranges.end());
            m_nPending = static_cast<uint32_t>(m_ranges.size());
            ++m_nRound;
        }
        m_wake.notify_all();
        struct WaitForHelpers {
            HelperThreads& self;
            ~WaitForHelpers()
            {
                std::unique_lock<std::mutex> lock(self.m_lock);
                self.m_done.wait(lock, [this] { return self.m_nPending == 0; });
                self.m_pWork = nullptr;
                // The calling thread's own throw, if any, is the one that goes on.
                self.m_thrown = nullptr;
            }
        } waitForHelpers{*this};
        work(ranges[0].first, ranges[0].second);
        // What a helper's range threw comes out here, once they are done.
        std::exception_ptr thrown;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_done.wait(lock, [this] { return m_nPending == 0; });
            thrown = std::exchange(m_thrown, nullptr);
        }
        if (thrown)
            std::rethrow_exception(thrown);
        return true;
    }

  private:
    void Serve(uint32_t index)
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
            m_wake.wait(lock, [&] { return m_nRound != seen; });
            seen = m_nRound;
            if (index >= m_ranges.size())
                continue;
            const std::pair<uint32_t, uint32_t> range = m_ranges[index];
            const std::function<void(uint32_t, uint32_t)>* work = m_pWork;
            lock.unlock();
            std::exception_ptr thrown;
            try {
                (*work)(range.first, range.second);
            } catch (...) {
                thrown = std::current_exception();
            }
            lock.lock();
            if (thrown && !m_thrown)
                m_thrown = thrown;
            if (--m_nPending == 0)
                m_done.notify_one();
        }
    }

    const pid_t m_pid;
    std::atomic<bool> m_busy{false}; // set by the loop that uses the helpers
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::vector<std::thread> m_threads;
    std::atomic<uint64_t> m_nRound{0}; // changed under m_lock
    const std::function<void(uint32_t, uint32_t)>* m_pWork = nullptr;
    std::vector<std::pair<uint32_t, uint32_t>> m_ranges;
    uint32_t m_nPending = 0;
    std::exception_ptr m_thrown; // the first a helper's range threw in this loop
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

void Q_ParallelFor(uint32_t count, uint32_t grain, const std::function<void(uint32_t, uint32_t)>& work)
{
    if (count == 0)
        return;
    grain = std::max(grain, 1u);
    const uint32_t threads = std::min({kMostThreads, HardwareThreads(), (count + grain - 1) / grain});
    if (threads <= 1) {
        work(0, count);
        return;
    }
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    ranges.reserve(threads);
    const uint32_t step = (count + threads - 1) / threads;
    for (uint32_t t = 0; t < threads; ++t) {
        const uint32_t begin = std::min(count, t * step);
        const uint32_t end = std::min(count, begin + step);
        if (begin < end)
            ranges.emplace_back(begin, end);
    }
    static HelperThreads* const helpers = new HelperThreads;
    if (!helpers->Run(ranges, work))
        work(0, count);
}
