// What a piece of code asks the allocator for, through the allocation watch
// of Q_Memory: for test programs that link q_standard and check that readers
// of damaged files never ask for more than their input justifies.
#pragma once

#include <cstddef>

#include "Q_Memory.h"

struct AllocationStats {
    std::size_t largest = 0; // the largest single request
    std::size_t total = 0;   // the sum of all requests
    std::size_t count = 0;
};

inline AllocationStats g_allocationStats;

inline void RecordAllocation(std::size_t size)
{
    if (size > g_allocationStats.largest)
        g_allocationStats.largest = size;
    g_allocationStats.total += size;
    ++g_allocationStats.count;
}

// What `work` asked the allocator for.  Nothing inside may use gtest's
// assertions: their messages allocate.
template <typename Work> AllocationStats Measure(Work&& work)
{
    g_allocationStats = AllocationStats{};
    const Q_AllocationWatch previous = Q_SetAllocationWatch(RecordAllocation);
    work();
    Q_SetAllocationWatch(previous);
    return g_allocationStats;
}
