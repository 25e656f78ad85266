// Helpers of the sound tests: where their clock starts, a channel on its own
// DirectSound object, and pulling the mix of a DirectSound object.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "EnginePaths.h"
#include "FakeClock.h"
#include "Q_String.h"
#include "WaveWriter.h"

#include <gtest/gtest.h>

#include "Q_SoundChannel.h"

class IDirectSound;

// One channel of group 0 on its own DirectSound object without a device, at
// master volume 1; the test pulls the mix and runs the channel's service by
// hand.  Afterwards no DirectSound object and no conversion stream is left.
class SoundChannelTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    IDirectSound* ds = nullptr;
    Q_SoundChannel channel;
};

// The sound tests' clocks start at 1000 s.
constexpr uint64_t kSoundClockStart = 1000ull * 1'000'000'000ull;

// The left and right samples of the next `frames` mixed frames.
struct MixedFrames {
    std::vector<int16_t> left, right;
};
MixedFrames PullMix(IDirectSound* device, uint32_t frames);

// A mono 16-bit ramp that never repeats within `frames` frames (so a gap or a
// repeat shows), as samples.
std::vector<int16_t> Pattern(uint32_t frames);
