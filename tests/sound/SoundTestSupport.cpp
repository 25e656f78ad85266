/*
 * Builds the sound set-up that a channel test runs on, with output mode None, and takes it down
 * again while checking that nothing was left alive. PullMix then draws interleaved stereo from the
 * DirectSound object on demand, and Pattern supplies samples whose place in the ramp can be
 * recognised.
 */
#include "SoundTestSupport.h"

#include "acm/Acm.h"
#include "dsound/DSound.h"
#include "dsound/DirectSound.h"
#include "dsound/DirectSoundBuffer.h"

namespace {

int g_channelWindow; // the cooperative level's window: any address will do

} // namespace

void SoundChannelTest::SetUp()
{
    g_SoundChannelData.masterVolume = 1.0f;
    DSound_SetOutputMode(DSoundOutputMode::None);
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    ASSERT_EQ(ds->SetCooperativeLevel(&g_channelWindow, DSSCL_PRIORITY), DS_OK);
    DSBUFFERDESC d{sizeof(DSBUFFERDESC),          0x100C8,        Q_SoundChannel::kRingBytes, 0,
                   &g_SoundChannelData.mono44100, DS3DALG_DEFAULT};
    ASSERT_EQ(ds->CreateSoundBuffer(&d, &channel.buffer, nullptr), DS_OK);
    channel.SetGroup(0);
}

void SoundChannelTest::TearDown()
{
    channel.Reset();
    // gtest runs TearDown even when an assertion ended SetUp early, so either pointer may still be
    // null here.
    if (channel.buffer)
        channel.buffer->Release();
    channel.buffer = nullptr;
    if (ds)
        ds->Release();
    ds = nullptr;
    EXPECT_EQ(DSound_LiveObjectCount(), 0);
    EXPECT_EQ(Acm_OpenStreamCount(), 0);
    DSound_SetOutputMode(DSoundOutputMode::Device);
    g_SoundChannelData.masterVolume = 1.0f;
}

MixedFrames PullMix(IDirectSound* device, uint32_t frames)
{
    std::vector<int16_t> out(size_t(frames) * 2);
    DSound_Mix(device, out.data(), frames);
    MixedFrames mixed;
    for (uint32_t i = 0; i < frames; ++i) {
        mixed.left.push_back(out[2 * i]);
        mixed.right.push_back(out[2 * i + 1]);
    }
    return mixed;
}

std::vector<int16_t> Pattern(uint32_t frames)
{
    std::vector<int16_t> out(frames);
    // Frame 0 is -15000 and frame 29999 is 14999; frame 30000 starts the next ramp one higher, at
    // -14999.
    for (uint32_t i = 0; i < frames; ++i)
        out[i] = int16_t(int32_t(i % 30000) - 15000 + int32_t(i / 30000));
    return out;
}
