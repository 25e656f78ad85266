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
