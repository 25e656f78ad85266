// What the fuzzing harnesses share: the input as a file the engine can open,
// a scratch folder to lay files out in, and a cap on single allocations that
// turns a request the input cannot justify into a crash the fuzzer reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Q_String.h"

// Writes the input to this process's scratch file and gives its engine path.
Q_String FuzzInputFile(const uint8_t* data, std::size_t size);

// This process's own folder under /dev/shm or /tmp (made on first use), as a
// POSIX path.
const std::string& FuzzScratchFolder();
// Writes the input as the file at `relative` (POSIX, below the scratch
// folder; its folders are made) and gives the file's engine path.
Q_String FuzzScratchFile(const std::string& relative, const uint8_t* data, std::size_t size);
// The engine's form of a POSIX path: "C:" and backslashes.
Q_String FuzzEnginePath(const std::string& path);
// Makes the scratch folder the start folder the engine builds asset paths
// from, so that nothing of the user's or the machine's is found.
void FuzzUseScratchAsStartFolder();

// While it lives, a single request above `limit` bytes traps.  Created after
// the harness's own buffers, so that only the reader's requests count.
class FuzzAllocationLimit {
  public:
    explicit FuzzAllocationLimit(std::size_t limit);
    ~FuzzAllocationLimit();
    FuzzAllocationLimit(const FuzzAllocationLimit&) = delete;
    FuzzAllocationLimit& operator=(const FuzzAllocationLimit&) = delete;
};
