// The program-wide allocation operators.  Every operator new and delete of the
// program - the toolkit's and the run-time library's included - is defined in
// Q_Memory.cpp: allocation is malloc, release is free, and a failed allocation
// is the fatal error "Out of memory." (see Q_Fatal.h).  There is no bookkeeping
// of live blocks and nothing to start or stop.
//
// Nothing needs to include this header to get the operators; it only names the
// allocation routine they share.
#pragma once

#include <cstddef>

// malloc of `size` bytes (at least one); never null, unless a debugger was
// attached to the fatal error and let the program go on.
void* Q_Allocate(std::size_t size);

// Lets a test see the size of every request that reaches the operators, so it
// can check that a reader of untrusted files never asks for more than its
// input justifies.  Null (the default) watches nothing and costs one load per
// allocation.  The watch runs before the block is taken and must not allocate.
// Returns the previous watch.
using Q_AllocationWatch = void (*)(std::size_t size);
Q_AllocationWatch Q_SetAllocationWatch(Q_AllocationWatch watch);
