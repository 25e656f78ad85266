#include "Q_ParallelFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// How often each item of [0, count) was done.
std::vector<int> Coverage(uint32_t count, uint32_t grain)
{
    std::vector<std::atomic<int>> done(count);
    Q_ParallelFor(count, grain, [&](uint32_t begin, uint32_t end) {
        for (uint32_t i = begin; i < end; ++i)
            ++done[i];
    });
    std::vector<int> times;
    for (const std::atomic<int>& d : done)
        times.push_back(d.load());
    return times;
}

TEST(Q_ParallelFor, EveryItemIsDoneOnceWhateverTheSplit)
{
    const struct {
        const char* name;
        uint32_t count;
        uint32_t grain;
    } cases[] = {
        {"nothing", 0, 1},
        {"one item", 1, 1},
        {"fewer than a grain", 10, 16},
        {"just over a grain", 17, 16},
        {"more items than threads", 1003, 1},
        {"a map's vertices", 66049, 16384},
        {"grain zero", 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Twice: the second loop finds the helpers the first one woke.
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(Coverage(c.count, c.grain), std::vector<int>(c.count, 1));
    }
}

TEST(Q_ParallelFor, AThreadDoneWithItsRangeTakesTheNextFreeOneSoASlowHelperHoldsOnlyItsOwn)
{
    // Every range a helper takes waits until the calling thread has run a
    // second range: the calling thread, done with its first, must take the
    // free ones rather than wait for helpers that have not come for them.
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<uint32_t> callerRanges{0};
    std::atomic<bool> timedOut{false};
    std::vector<std::atomic<int>> done(1000);
    Q_ParallelFor(1000, 1, [&](uint32_t begin, uint32_t end) {
        if (std::this_thread::get_id() == caller) {
            ++callerRanges;
        } else {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (callerRanges.load() < 2 && !timedOut.load())
                if (std::chrono::steady_clock::now() > until)
                    timedOut = true;
        }
        for (uint32_t i = begin; i < end; ++i)
            ++done[i];
    });
    EXPECT_FALSE(timedOut.load());
    EXPECT_GE(callerRanges.load(), 2u);
    for (const std::atomic<int>& d : done)
        EXPECT_EQ(d.load(), 1);
}

TEST(Q_ParallelFor, ALoopInsideARangeAndLoopsOfTwoThreadsAtOnceAllFinish)
{
    // A range that runs a loop of its own, while another thread runs loops
    // too: whichever finds the helpers busy does its loop on its own thread.
    std::atomic<uint32_t> inner{0};
    std::thread other([] {
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(Coverage(4000, 100), std::vector<int>(4000, 1));
    });
    Q_ParallelFor(8, 1, [&](uint32_t begin, uint32_t end) {
        for (uint32_t i = begin; i < end; ++i)
            Q_ParallelFor(1000, 10, [&](uint32_t b, uint32_t e) { inner += e - b; });
    });
    other.join();
    EXPECT_EQ(inner.load(), 8000u);
}

TEST(Q_ParallelFor, ARangeThatThrowsWaitsForTheOthersAndLeavesTheHelpersToTheNextLoop)
{
    // The calling thread's range (the first) throws while the helpers still
    // run theirs on the loop's own captures: the throw comes out only after
    // they are done, and the next loop gets the helpers again.
    std::atomic<uint32_t> others{0};
    uint32_t firstEnd = 0;
    EXPECT_THROW(Q_ParallelFor(4, 1,
                               [&](uint32_t begin, uint32_t end) {
                                   if (begin == 0) {
                                       firstEnd = end;
                                       throw std::runtime_error("out of memory");
                                   }
                                   std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                   others += end - begin;
                               }),
                 std::runtime_error);
    EXPECT_EQ(others.load(), 4u - firstEnd);
    EXPECT_EQ(Coverage(1003, 1), std::vector<int>(1003, 1));
}

TEST(Q_ParallelFor, ALoopForTheHelpersAwakeDoesEveryItemOnceWhetherTheyAreLookingOrAsleep)
{
    const struct {
        const char* name;
        // How long the helpers are left alone before the loop: a moment (they
        // are still looking for the next loop) or long enough to sleep.
        std::chrono::milliseconds pause;
    } cases[] = {{"right after a loop", std::chrono::milliseconds(0)},
                 {"the helpers asleep", std::chrono::milliseconds(50)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t count : {1u, 6u, 1003u}) {
            EXPECT_EQ(Coverage(1003, 1), std::vector<int>(1003, 1));
            std::this_thread::sleep_for(c.pause);
            std::vector<std::atomic<int>> done(count);
            Q_ParallelForAwake(count, 1, [&](uint32_t begin, uint32_t end) {
                for (uint32_t i = begin; i < end; ++i)
                    ++done[i];
            });
            for (const std::atomic<int>& d : done)
                EXPECT_EQ(d.load(), 1);
        }
    }
}

TEST(Q_ParallelFor, ALoopForTheHelpersAwakeWakesNoneThatSleeps)
{
    // Long after the last loop every helper sleeps: the calling thread runs
    // every range itself, and the next loop gets the helpers as before.
    EXPECT_EQ(Coverage(1003, 1), std::vector<int>(1003, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<uint32_t> elsewhere{0}, ranges{0};
    Q_ParallelForAwake(6, 1, [&](uint32_t, uint32_t) {
        ++ranges;
        if (std::this_thread::get_id() != caller)
            ++elsewhere;
        // Long enough for a woken helper to come.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    EXPECT_EQ(ranges.load(), 6u);
    EXPECT_EQ(elsewhere.load(), 0u);
    EXPECT_EQ(Coverage(1003, 1), std::vector<int>(1003, 1));
}

} // namespace

TEST(Q_ParallelFor, ARangeThatThrowsOnAHelperComesOutOfTheLoopOnTheCallingThread)
{
    // Whichever thread runs the last item (a helper, or the calling thread
    // when the helpers are busy) throws; the others finish their ranges.
    std::atomic<uint32_t> done{0};
    for (int round = 0; round < 3; ++round) {
        done = 0;
        EXPECT_THROW(Q_ParallelFor(4, 1,
                                   [&](uint32_t begin, uint32_t end) {
                                       if (begin <= 3 && 3 < end)
                                           throw std::runtime_error("out of memory");
                                       done += end - begin;
                                   }),
                     std::runtime_error);
        EXPECT_LE(done.load(), 3u);
    }
    // And nothing of it is left for the next loop.
    EXPECT_EQ(Coverage(1003, 1), std::vector<int>(1003, 1));
}
