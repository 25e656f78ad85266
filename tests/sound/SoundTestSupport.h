// Helpers of the sound tests: a clock the tests move by hand, engine paths of
// temporary files, and pulling the mix of a DirectSound object.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "Q_String.h"
#include "WaveWriter.h"

class IDirectSound;

// Replaces the system clock for the life of the object; starts at 1000 s.
class FakeClock {
  public:
    FakeClock();
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    void AdvanceMs(uint64_t ms);
};

// "C:\..." with backslashes for a POSIX path.
Q_String EnginePath(const std::filesystem::path& path);

// The left and right samples of the next `frames` mixed frames.
struct MixedFrames {
    std::vector<int16_t> left, right;
};
MixedFrames PullMix(IDirectSound* device, uint32_t frames);

// A mono 16-bit ramp that never repeats within `frames` frames (so a gap or a
// repeat shows), as samples.
std::vector<int16_t> Pattern(uint32_t frames);
