// What the fuzzing harnesses share: the input as a file the engine can open,
// and a cap on single allocations that turns a request the input cannot
// justify into a crash the fuzzer reports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Q_String.h"

// Writes the input to this process's scratch file and gives its engine path.
Q_String FuzzInputFile(const uint8_t* data, std::size_t size);

// While it lives, a single request above `limit` bytes traps.  Created after
// the harness's own buffers, so that only the reader's requests count.
class FuzzAllocationLimit {
  public:
    explicit FuzzAllocationLimit(std::size_t limit);
    ~FuzzAllocationLimit();
    FuzzAllocationLimit(const FuzzAllocationLimit&) = delete;
    FuzzAllocationLimit& operator=(const FuzzAllocationLimit&) = delete;
};
