#include "Q_ParallelFor.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// The machine is shared with other work: a few threads are enough for the
// map-sized passes, and more would mostly wait for memory.
constexpr uint32_t kMostThreads = 4;

} // namespace

void Q_ParallelFor(uint32_t count, uint32_t grain, const std::function<void(uint32_t, uint32_t)>& work)
{
    if (count == 0)
        return;
    grain = std::max(grain, 1u);
    const uint32_t hardware = std::max(std::thread::hardware_concurrency(), 1u);
    const uint32_t threads = std::min({kMostThreads, hardware, (count + grain - 1) / grain});
    if (threads <= 1) {
        work(0, count);
        return;
    }
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    const uint32_t step = (count + threads - 1) / threads;
    for (uint32_t t = 1; t < threads; ++t) {
        const uint32_t begin = std::min(count, t * step);
        const uint32_t end = std::min(count, begin + step);
        if (begin < end)
            helpers.emplace_back([&work, begin, end] { work(begin, end); });
    }
    work(0, std::min(count, step));
    for (std::thread& helper : helpers)
        helper.join();
}
