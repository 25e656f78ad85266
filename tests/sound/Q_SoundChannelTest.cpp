/*
 * Follows a single Q_SoundChannel from a wave image in memory to the mixed samples. Prepare fills
 * in the channel and opens it, the first Service fills the ring and starts the buffer, and later
 * passes refill it, move the fades and notice the end. Playback advances when a test pulls frames
 * from the mixer, while fades follow the fake clock, which a test moves itself. A play that ends
 * runs its callback in one pass and frees the channel in the next, so a test that reuses the
 * channel needs that further pass.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Q_SoundChannel.h"
#include "SoundTestSupport.h"
#include "WaveWriter.h"
#include "dsound/DSound.h"
#include "dsound/DirectSound.h"
#include "dsound/DirectSoundBuffer.h"

using wave::Bytes;

namespace {

// Arguments of the end callbacks in the order they ran. The callback is a plain function without
// access to the fixture, so they are kept here; tests with several plays clear the list between
// them.
std::vector<uint32_t> g_ends;

void RecordEnd(uint32_t argument)
{
    g_ends.push_back(argument);
}

class ChannelTest : public SoundChannelTest {
  protected:
    void SetUp() override
    {
        g_ends.clear();
        SoundChannelTest::SetUp();
    }

    // Prepares a play of the image as Sound_Play does.
    void Prepare(const Bytes& bytes, int loop, float fadeIn = 0.0f, float volume = 1.0f)
    {
        // The channel gets only a pointer to the bytes and reads them while it streams, so they
        // are held in the fixture for the length of the play.
        image = bytes;
        channel.image = image.data();
        channel.imageSize = uint32_t(image.size());
        channel.endCallback = &RecordEnd;
        channel.callbackArgument = 42;
        channel.loop = loop;
        channel.volume = volume;
        channel.priority = 50;
        // The next Service takes a channel in this state, fills its ring and starts its buffer.
        channel.state = Q_SoundChannel::kStarting;
        channel.handle = 1;
        channel.fadeActive = fadeIn != 0.0f;
        channel.fadeStart = g_SoundChannelData.clock.GetTimeMs();
        channel.fadeDuration = fadeIn;
        // Without a fade-in both ends of the fade are 1, so the play begins at its own volume.
        channel.fadeFrom = fadeIn != 0.0f ? 0.0f : 1.0f;
        channel.fadeTo = 1.0f;
        ASSERT_EQ(channel.Open(1), 0);
        // Set last, and not at all when Open fails, because the ASSERT returns first.
        channel.ready = 1;
    }

    // Pulls `passes` service periods of 40 ms, running the service after each.
    std::vector<int16_t> Play(int passes, uint32_t frames = 1764)
    {
        std::vector<int16_t> left;
        // The default of 1764 frames is 44100 * 0.04. Frames are pulled before the pass, so
        // Service finds the play cursor where the mixer left it.
        for (int i = 0; i < passes; ++i) {
            MixedFrames mixed = PullMix(ds, frames);
            left.insert(left.end(), mixed.left.begin(), mixed.left.end());
            channel.Service();
        }
        return left;
    }

    int32_t BufferVolume()
    {
        // Asks the buffer rather than the channel, to see the level that was really applied, in
        // hundredths of a decibel.
        int32_t volume = 0;
        channel.buffer->GetVolume(&volume);
        return volume;
    }

    FakeClock clock{kSoundClockStart};
    Bytes image;
};

} // namespace

TEST(Q_SoundChannelLevels, ConvertVolumeAndPanToHundredthsOfADecibel)
{
    // The level is 1200 * log2(value), cut to a whole number and held between -10000 and 0: 0.5
    // gives -1200, 0.1 gives -3986, and 0.003 would give about -10057 and is held at -10000.
    struct Case {
        float value;
        int32_t volume;
    } volumes[] = {{0.0f, -10000}, {-1.0f, -10000}, {1.0f, 0},        {2.0f, 0},   {0.5f, -1200},
                   {0.25f, -2400}, {0.1f, -3986},   {0.003f, -10000}, {0.9f, -182}};
    for (const Case& c : volumes)
        EXPECT_EQ(Q_SoundAttenuation(c.value), c.volume) << c.value;
    // The pan lowers the far side by the level of what is left of it: 0.9 leaves 0.1 and gives
    // 3986, -0.25 leaves 0.75 and gives -498. Values beyond 1 count as 1.
    Case pans[] = {{-1.0f, -10000}, {1.0f, 10000}, {0.0f, 0},      {0.5f, 1200},
                   {-0.5f, -1200},  {0.9f, 3986},  {-0.25f, -498}, {5.0f, 10000}};
    for (const Case& c : pans)
        EXPECT_EQ(Q_SoundPan(c.value), c.volume) << c.value;
}

TEST_F(ChannelTest, ComputesStreamParametersForPcmAndMsAdpcm)
{
    Prepare(wave::MakePcmWave(Pattern(1000), 1, 44100, 16), 0);
    EXPECT_EQ(channel.sourceBlockAlign, 2u);
    EXPECT_EQ(channel.totalOutputBytes, 2000u);
    EXPECT_EQ(channel.totalFrames, 1000u);
    EXPECT_EQ(channel.decodedBlockBytes, 2u);
    float seconds = 0;
    EXPECT_EQ(channel.GetDuration(channel.reader, &seconds), 0);
    EXPECT_FLOAT_EQ(seconds, 1000.0f / 44100.0f);

    // 8-bit samples come out as 16-bit ones, at twice the rate: 500 frames
    // of two bytes give 1000 frames of four.
    Prepare(wave::MakePcmWave(Pattern(1000), 2, 22050, 8), 0);
    EXPECT_EQ(channel.sourceBlockAlign, 2u);
    // One source frame becomes two output frames of 4 bytes each.
    EXPECT_EQ(channel.decodedBlockBytes, 8u);
    EXPECT_EQ(channel.outputFrameBytes, 4u);
    EXPECT_EQ(channel.totalOutputBytes, 4000u);
    // Counts source frames, not the 1000 output frames, so the duration below is taken at the
    // source's rate.
    EXPECT_EQ(channel.totalFrames, 500u);
    EXPECT_EQ(channel.GetDuration(channel.reader, &seconds), 0);
    EXPECT_FLOAT_EQ(seconds, 500.0f / 22050.0f);

    Prepare(wave::MakeMsAdpcmWave(wave::Tone(200, 44100, 5000, 8000), 1, 44100, 1024), 0);
    EXPECT_EQ(channel.decodedBlockBytes, 4096u); // four output bytes a source byte
    // A mono block of 1024 bytes holds 2 + 2 * (1024 - 7) = 2036 samples, and 5000 samples need
    // three blocks. Their 4072 bytes fit into the 4096 set aside for a block.
    EXPECT_EQ(channel.samplesPerBlock, 2036u);
    EXPECT_EQ(channel.blockCount, 3u);
    EXPECT_EQ(channel.totalOutputBytes, 10000u); // the fact count, not three whole blocks
    EXPECT_EQ(channel.totalFrames, 5000u);
}

TEST_F(ChannelTest, RefusesFormatsItCannotStream)
{
    struct Case {
        const char* what;
        Bytes format;
    } cases[] = {
        {"IMA ADPCM", wave::FormatRecord(0x11, 1, 44100, 22000, 512, 4, Bytes{0xF9, 0x03})},
        {"zero channels", wave::PcmFormat(0, 44100, 16)},
        {"zero rate", wave::PcmFormat(1, 0, 16)},
        {"zero block", wave::FormatRecord(1, 1, 44100, 0, 0, 16, {})},
        {"ADPCM without its extra bytes", wave::FormatRecord(2, 1, 44100, 0, 512, 4, {})},
        {"ADPCM block larger than the ring", wave::MsAdpcmFormat(1, 44100, 8192)},
    };
    // The formats fail for different reasons but all give 6, and the reader must be closed again
    // each time so that the same channel can open the next image. The last one would need 4 * 8192
    // = 32768 bytes of output for one block.
    for (const Case& c : cases) {
        wave::WaveFile file;
        file.AddChunk("fmt ", c.format);
        file.AddChunk("data", Bytes(100));
        image = file.Build();
        channel.image = image.data();
        channel.imageSize = uint32_t(image.size());
        EXPECT_EQ(channel.Open(1), 6) << c.what;
        EXPECT_EQ(channel.reader.GetSourceKind(), Q_WaveReader::kClosed) << c.what;
    }
}

TEST_F(ChannelTest, WritesASoundThatFitsTheRingWholeWithSilenceBehindBeforeItPlays)
{
    std::vector<int16_t> source = Pattern(5000);
    Prepare(wave::MakePcmWave(source, 1, 44100, 16), 0);
    channel.Service();
    ASSERT_EQ(channel.state, Q_SoundChannel::kPlaying);
    // The count includes the silence: the sound itself has only 10000 bytes.
    EXPECT_EQ(channel.writtenBytes, Q_SoundChannel::kRingBytes);
    void *p1, *p2;
    uint32_t n1, n2;
    // With this flag Lock covers the whole ring whatever length is passed, and from offset 0 it is
    // one piece, so p1 alone is enough.
    ASSERT_EQ(channel.buffer->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    const int16_t* ring = static_cast<const int16_t*>(p1);
    EXPECT_TRUE(std::equal(source.begin(), source.end(), ring));
    for (uint32_t i = 5000; i < n1 / 2; ++i)
        ASSERT_EQ(ring[i], 0) << i;
    // The ring was only read, so no bytes are reported as written.
    channel.buffer->Unlock(p1, 0, nullptr, 0);
}

TEST_F(ChannelTest, EndsAPlayAtTheFirstPassAfterTheCursorPassedItsEnd)
{
    std::vector<int16_t> source = Pattern(5000);
    Prepare(wave::MakePcmWave(source, 1, 44100, 16), 0);
    channel.Service();
    std::vector<int16_t> out = Play(2); // 3528 frames: not at the end yet
    EXPECT_TRUE(g_ends.empty());
    EXPECT_EQ(channel.state, Q_SoundChannel::kPlaying);
    // The third pass brings the cursor to 5292 frames, past the 5000 of the sound.
    std::vector<int16_t> more = Play(1);
    out.insert(out.end(), more.begin(), more.end());
    EXPECT_EQ(g_ends, std::vector<uint32_t>{42});
    EXPECT_EQ(channel.state, Q_SoundChannel::kStopRequested);
    EXPECT_EQ(channel.handle, 1u); // valid until the next pass
    EXPECT_TRUE(std::equal(source.begin(), source.end(), out.begin()));
    for (size_t i = 5000; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0) << i;
    // The pass that noticed the end has run the callback; this one only frees the channel and must
    // not run it again.
    channel.Service();
    EXPECT_EQ(channel.state, Q_SoundChannel::kFree);
    EXPECT_EQ(channel.handle, 0u);
    EXPECT_EQ(g_ends.size(), 1u);
}

TEST_F(ChannelTest, RefillsALongStreamWithoutAGap)
{
    std::vector<int16_t> source = Pattern(60000);
    Prepare(wave::MakePcmWave(source, 1, 44100, 16), 0);
    channel.Service();
    // 36 passes give 63504 frames, enough for the whole sound and its end.
    std::vector<int16_t> out = Play(36);
    ASSERT_GE(out.size(), source.size());
    for (size_t i = 0; i < source.size(); ++i)
        ASSERT_EQ(out[i], source[i]) << i;
    EXPECT_EQ(g_ends.size(), 1u);
}

TEST_F(ChannelTest, StreamsEightBitAndMsAdpcmSourcesThroughTheConversion)
{
    std::vector<int16_t> tone = wave::Tone(300, 44100, 30000, 10000);
    // MS ADPCM loses detail, so the output is compared with what the encoded blocks decode to and
    // not with the tone.
    std::vector<int16_t> decoded;
    Prepare(wave::MakeMsAdpcmWave(tone, 1, 44100, 1024, &decoded), 0);
    channel.Service();
    std::vector<int16_t> out = Play(20);
    for (size_t i = 0; i < tone.size(); ++i)
        ASSERT_EQ(out[i], decoded[i]) << i;
    EXPECT_EQ(g_ends.size(), 1u);

    std::vector<int16_t> pattern = Pattern(20000);
    for (int16_t& s : pattern)
        s = int16_t(s & ~0xFF); // what 8 bits keep
    channel.Service();
    Prepare(wave::MakePcmWave(pattern, 1, 44100, 8), 0);
    channel.Service();
    // 14 passes give 24696 frames, more than the 20000 compared.
    out = Play(14);
    for (size_t i = 0; i < pattern.size(); ++i)
        ASSERT_EQ(out[i], pattern[i]) << i;
}

TEST_F(ChannelTest, LoopsAcrossTheLoopPointWithoutAGap)
{
    struct Case {
        const char* what;
        uint32_t frames;
    } cases[] = {{"longer than the ring", 20000}, {"shorter than the ring", 3000}, {"tiny", 7}};
    // The sounds differ in how the ring is filled: the long one needs several fills for one time
    // round, while the one of 7 frames is repeated many times within a single fill.
    for (const Case& c : cases) {
        std::vector<int16_t> source = Pattern(c.frames);
        Prepare(wave::MakePcmWave(source, 1, 44100, 16), 1);
        channel.Service();
        std::vector<int16_t> out = Play(40);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], source[i % c.frames]) << c.what << " at " << i;
        EXPECT_TRUE(g_ends.empty()) << c.what;
        // Ends the endless play and frees the channel for the next case. Stop runs the end
        // callback, so the list is cleared afterwards.
        channel.Stop(0);
        channel.Service();
        g_ends.clear();
    }
}

namespace {

// A ramp of `slope` a frame from `start`; a second channel holds its negation.
std::vector<int16_t> Ramp(uint32_t frames, uint16_t channels, int32_t start, int32_t slope)
{
    std::vector<int16_t> out;
    for (uint32_t i = 0; i < frames; ++i)
        for (uint16_t c = 0; c < channels; ++c)
            out.push_back(int16_t((start + slope * int32_t(i)) * (c ? -1 : 1)));
    return out;
}

} // namespace

TEST_F(ChannelTest, PlaysSoundsOfOtherRatesOnEveryGroupAtTheGroupsRate)
{
    // The output frames lie on the source's ramp, one source frame behind;
    // the mixer runs at 44 100 Hz, so the 22 050 Hz group is read at every
    // other mixed frame.
    struct Case {
        const char* what;
        int32_t group;
        const WAVEFORMATEX* output;
        uint16_t channels, bits;
        uint32_t rate;
        int32_t slope;
    } cases[] = {
        {"22 050 Hz on a 44 100 Hz group", 0, &g_SoundChannelData.mono44100, 1, 16, 22050, 1},
        {"11 025 Hz 8-bit on a 44 100 Hz group", 1, &g_SoundChannelData.mono44100, 1, 8, 11025, 256},
        {"22 050 Hz stereo", 0, &g_SoundChannelData.stereo44100, 2, 16, 22050, 1},
        {"11 025 Hz on the 22 050 Hz group", 3, &g_SoundChannelData.mono22050, 1, 16, 11025, 1},
        {"44 100 Hz on the 22 050 Hz group", 3, &g_SoundChannelData.mono22050, 1, 16, 44100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old play must be let go before its buffer is released, and the new buffer needs the
        // output format of the case, as the channel's rate comes from it.
        channel.Reset();
        channel.buffer->Release();
        DSBUFFERDESC d{sizeof(DSBUFFERDESC), 0x100C8, Q_SoundChannel::kRingBytes, 0,
                       const_cast<WAVEFORMATEX*>(c.output), DS3DALG_DEFAULT};
        ASSERT_EQ(ds->CreateSoundBuffer(&d, &channel.buffer, nullptr), DS_OK);
        channel.SetGroup(c.group);
        g_ends.clear();
        // 8-bit samples keep their top byte only: a ramp of 256 a frame is exact.
        const uint32_t frames = c.bits == 8 ? 120 : 25000;
        // Centres the ramp on zero so that it and its negation fit 16 bits: 120 steps of 256 run
        // from -15360 to 15104, 25000 steps of 1 from -12500 to 12499.
        const int32_t start = c.bits == 8 ? -15360 : -12500;
        Prepare(wave::MakePcmWave(Ramp(frames, c.channels, start, c.slope), c.channels, c.rate, c.bits), 0);
        const uint32_t rate = c.output->nSamplesPerSec;
        // 25000 frames at 22050 Hz become 50000 at 44100 Hz, and 25000 at 44100 Hz become 12500 at
        // 22050 Hz.
        const uint32_t outFrames = uint32_t(uint64_t(frames) * rate / c.rate);
        EXPECT_EQ(channel.totalOutputBytes, outFrames * 2u * c.channels);
        channel.Service();
        ASSERT_EQ(channel.state, Q_SoundChannel::kPlaying);
        MixedFrames mixed;
        const uint32_t step = 44100 / rate;
        // The limit stops the test if the play never ends. The longest case has 50000 output
        // frames at half the mixer's rate, which are 100000 mixed frames or 57 passes.
        for (int pass = 0; pass < 100 && g_ends.empty(); ++pass) {
            MixedFrames part = PullMix(ds, 1764);
            mixed.left.insert(mixed.left.end(), part.left.begin(), part.left.end());
            mixed.right.insert(mixed.right.end(), part.right.begin(), part.right.end());
            channel.Service();
        }
        EXPECT_EQ(g_ends, std::vector<uint32_t>{42}); // the whole sound played, then it ended
        ASSERT_GE(mixed.left.size(), size_t(outFrames) * step);
        for (uint32_t j = 0; j < outFrames; ++j) {
            // Output frame j lies one source frame behind j * c.rate / rate. From 22050 to 44100
            // Hz frame 5 is at 2.5 - 1 = 1.5, halfway between two samples, hence the tolerance of
            // 0.5 for rounding. The first frames would lie before the sound and hold its first
            // sample.
            const double position = std::max(0.0, double(j) * c.rate / rate - 1.0);
            const double value = start + c.slope * position;
            ASSERT_NEAR(mixed.left[size_t(j) * step], value, 0.5) << j;
            if (c.channels == 2) {
                ASSERT_NEAR(mixed.right[size_t(j) * step], -value, 0.5) << j;
            }
        }
        // Silence after the end.
        for (size_t i = size_t(outFrames + 2) * step; i < mixed.left.size(); ++i)
            ASSERT_EQ(mixed.left[i], 0) << i;
    }
}

TEST_F(ChannelTest, LoopsASoundOfAnotherRateWithoutAGap)
{
    for (uint32_t frames : {20000u, 3000u, 7u}) {
        SCOPED_TRACE(frames);
        Prepare(wave::MakePcmWave(Pattern(frames), 1, 22050, 16), 1);
        channel.Service();
        std::vector<int16_t> out = Play(60);
        // Twice the frames a time round; the first frames wait for the one
        // before them.
        const size_t period = 2 * frames;
        // At least two times round are needed to compare one with the next; the longest sound has
        // a period of 40000 frames and 60 passes give 105840. Comparing the output with itself
        // needs no knowledge of the interpolated values.
        ASSERT_GT(out.size(), 2 * period);
        for (size_t i = 2; i + period < out.size(); ++i)
            ASSERT_EQ(out[i + period], out[i]) << i;
        EXPECT_TRUE(g_ends.empty());
        channel.Stop(0);
        channel.Service();
        g_ends.clear();
    }
}

TEST_F(ChannelTest, LoopsAnMsAdpcmSoundAtItsFactLengthNotItsPaddedBlocks)
{
    // 2800 samples in blocks of 500 take six blocks, which hold 3000. The 200 samples of padding
    // must not be heard before the loop starts again.
    std::vector<int16_t> tone = wave::Tone(250, 44100, 2800, 9000);
    std::vector<int16_t> decoded;
    Prepare(wave::MakeMsAdpcmWave(tone, 1, 44100, 256, &decoded), 1);
    channel.Service();
    std::vector<int16_t> out = Play(30);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], decoded[i % 2800]) << i;
}

TEST_F(ChannelTest, StartsAtTheBlockOfASeekTime)
{
    std::vector<int16_t> source = Pattern(44100);
    Prepare(wave::MakePcmWave(source, 1, 44100, 16), 0);
    // Half a second is 22050 frames of 2 bytes, and the written count starts at these 44100 bytes
    // as if they had been played. The seek comes before the first pass, which fills the ring from
    // there.
    ASSERT_EQ(channel.SeekToTime(0.5f), 0);
    EXPECT_EQ(channel.writtenBytes, 44100u);
    channel.Service();
    std::vector<int16_t> out = Play(2);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], source[22050 + i]) << i;
    // The sound is exactly one second long, so its very end is already refused.
    EXPECT_EQ(channel.SeekToTime(1.0f), 1);
    EXPECT_EQ(channel.SeekToTime(2.0f), 1);
}

TEST_F(ChannelTest, FadesInFromSilenceOverTheFadeTimeFromTheStart)
{
    Prepare(wave::MakePcmWave(Pattern(44100 * 4), 1, 44100, 16), 1, 2.0f);
    clock.AdvanceMilliseconds(500); // waiting for the service does not count
    channel.Service();
    // The fade starts anew with the play; counted from Prepare it would already stand at a
    // quarter.
    EXPECT_EQ(BufferVolume(), -10000);
    clock.AdvanceMilliseconds(1000);
    channel.Service();
    // 1000 of 2000 ms give a factor of 0.5. The fade is even in the factor, and only the result is
    // converted to decibels.
    EXPECT_EQ(BufferVolume(), Q_SoundAttenuation(0.5f));
    clock.AdvanceMilliseconds(1100);
    channel.Service();
    EXPECT_EQ(BufferVolume(), 0);
    EXPECT_EQ(channel.fadeActive, 0);

    // Without a fade-in the play starts at its level.
    channel.Stop(0);
    channel.Service();
    Prepare(wave::MakePcmWave(Pattern(1000), 1, 44100, 16), 0, 0.0f, 0.5f);
    channel.Service();
    EXPECT_EQ(BufferVolume(), Q_SoundAttenuation(0.5f));
}

TEST_F(ChannelTest, ChangesTheVolumeOnlyByANewFadeWhileOneRuns)
{
    Prepare(wave::MakePcmWave(Pattern(44100 * 4), 1, 44100, 16), 1, 2.0f);
    channel.Service();
    clock.AdvanceMilliseconds(1000);
    channel.Service();
    // While a fade runs, a change without a fade time is accepted with 0 but has no effect.
    EXPECT_EQ(channel.SetVolume(0.5f, 0.0f), 0);
    EXPECT_EQ(channel.volume, 1.0f); // nothing changed
    // Down from the present level (half) to a quarter over a second.
    EXPECT_EQ(channel.SetVolume(0.25f, 1.0f), 0);
    channel.Service();
    EXPECT_EQ(BufferVolume(), Q_SoundAttenuation(0.5f));
    clock.AdvanceMilliseconds(500);
    channel.Service();
    // Halfway from 0.5 to 0.25: 0.5 - 0.5 * 0.25 = 0.375.
    EXPECT_EQ(BufferVolume(), Q_SoundAttenuation(0.375f));
    clock.AdvanceMilliseconds(600);
    channel.Service();
    EXPECT_EQ(channel.volume, 0.25f);
    EXPECT_EQ(BufferVolume(), Q_SoundAttenuation(0.25f));
    // Up again: the channel takes the new volume and fades towards it.
    EXPECT_EQ(channel.SetVolume(1.0f, 1.0f), 0);
    EXPECT_EQ(channel.volume, 1.0f);
    channel.Service();
    // The new fade begins at the level just heard, so taking the higher volume at once causes no
    // jump.
    EXPECT_EQ(BufferVolume(), Q_SoundAttenuation(0.25f));
    clock.AdvanceMilliseconds(1100);
    channel.Service();
    EXPECT_EQ(BufferVolume(), 0);
    // With no fade running, a change without a fade time applies at once.
    EXPECT_EQ(channel.SetVolume(0.1f, 0.0f), 0);
    // No pass has run since the call, so SetVolume has set the buffer's level itself.
    EXPECT_EQ(BufferVolume(), Q_SoundAttenuation(0.1f));
}

TEST_F(ChannelTest, StopsAfterAStopFadeAndAtOnceWhenPaused)
{
    Prepare(wave::MakePcmWave(Pattern(44100 * 4), 1, 44100, 16), 1);
    channel.Service();
    EXPECT_EQ(channel.Stop(1.0f), 0);
    clock.AdvanceMilliseconds(500);
    channel.Service();
    EXPECT_EQ(BufferVolume(), Q_SoundAttenuation(0.5f));
    EXPECT_TRUE(g_ends.empty());
    clock.AdvanceMilliseconds(600);
    // At 1100 ms the stop fade is over, so this pass ends the play instead of lowering it further.
    channel.Service();
    EXPECT_EQ(g_ends, std::vector<uint32_t>{42});
    EXPECT_EQ(channel.state, Q_SoundChannel::kStopRequested);
    // Frees the channel, which the second play below takes again.
    channel.Service();

    g_ends.clear();
    Prepare(wave::MakePcmWave(Pattern(44100), 1, 44100, 16), 1);
    channel.Service();
    ASSERT_EQ(channel.Pause(0.0f), 0);
    EXPECT_EQ(channel.state, Q_SoundChannel::kPaused);
    EXPECT_EQ(channel.Stop(2.0f), 0); // no fade for a paused channel
    EXPECT_EQ(channel.state, Q_SoundChannel::kStopRequested);
    // The callback has run inside Stop, without a service pass.
    EXPECT_EQ(g_ends, std::vector<uint32_t>{42});
}

TEST_F(ChannelTest, PausesAndResumesWhereItStood)
{
    std::vector<int16_t> source = Pattern(40000);
    Prepare(wave::MakePcmWave(source, 1, 44100, 16), 0);
    // Paused before it started: resuming starts it anew at the next pass.
    ASSERT_EQ(channel.Pause(0.0f), 0);
    EXPECT_EQ(channel.state, Q_SoundChannel::kPaused);
    ASSERT_EQ(channel.Resume(0.0f), 0);
    EXPECT_EQ(channel.state, Q_SoundChannel::kStarting);
    channel.Service();
    EXPECT_EQ(channel.state, Q_SoundChannel::kPlaying);

    std::vector<int16_t> out = Play(3);
    ASSERT_EQ(channel.Pause(0.5f), 0); // fades out, then pauses
    clock.AdvanceMilliseconds(600);
    // The frames are pulled before the pass that completes the pause, so they are still heard and
    // belong to the output compared below.
    std::vector<int16_t> more = Play(1);
    out.insert(out.end(), more.begin(), more.end());
    EXPECT_EQ(channel.state, Q_SoundChannel::kPaused);
    // A paused channel adds silence and keeps its place in the source, so these frames are left
    // out of the comparison.
    MixedFrames silent = PullMix(ds, 500);
    EXPECT_EQ(silent.left, std::vector<int16_t>(500, 0));
    ASSERT_EQ(channel.Resume(0.0f), 0);
    EXPECT_EQ(channel.state, Q_SoundChannel::kPlaying);
    // Resuming without a fade must undo the silence in which the pause fade ended.
    EXPECT_EQ(BufferVolume(), 0);
    more = Play(3);
    out.insert(out.end(), more.begin(), more.end());
    // The pause fade lowered the level of its last pass; the rest is the
    // source in order, with no gap where the pause was.
    for (size_t i = 0; i < out.size(); ++i) {
        // Frames 5292 to 7055 are the one pass pulled during the pause fade.
        if (i >= 3 * 1764 && i < 4 * 1764)
            continue;
        ASSERT_EQ(out[i], source[i]) << i;
    }
}

TEST_F(ChannelTest, ResumingMovesARunningFadeByThePausedTime)
{
    Prepare(wave::MakePcmWave(Pattern(44100 * 4), 1, 44100, 16), 1, 2.0f);
    channel.Service();
    clock.AdvanceMilliseconds(1000);
    channel.Service();
    ASSERT_EQ(channel.Pause(0.0f), 0);
    clock.AdvanceMilliseconds(5000);
    ASSERT_EQ(channel.Resume(3.0f), 0); // the running fade goes on, no new one
    channel.Service();
    // The start of the fade has moved on by the 5000 ms of the pause, so 1000 of its 2000 ms have
    // passed. Unmoved, it would count 6000 ms and already stand at full level.
    EXPECT_EQ(BufferVolume(), Q_SoundAttenuation(0.5f));
    clock.AdvanceMilliseconds(1100);
    channel.Service();
    EXPECT_EQ(BufferVolume(), 0);
}

TEST_F(ChannelTest, EndsAPlayWhoseSourceCannotBeDecodedAnyMore)
{
    // A later block's predictor index is out of range.
    std::vector<int16_t> tone = wave::Tone(300, 44100, 40000, 10000);
    Bytes file = wave::MakeMsAdpcmWave(tone, 1, 44100, 1024);
    // 40000 samples at 2036 a block take 20 blocks, and they are the last bytes of the file.
    size_t data = file.size() - 20 * 1024;
    // The first byte of a mono block is its predictor index, and the format's standard table has
    // seven entries, 0 to 6.
    file[data + 7 * 1024] = 9;
    Prepare(file, 0);
    channel.Service();
    EXPECT_EQ(channel.state, Q_SoundChannel::kPlaying);
    // The seven good blocks hold 14252 frames; ten passes pull 17640 and so go past them.
    Play(10);
    EXPECT_EQ(g_ends, std::vector<uint32_t>{42});
    EXPECT_NE(channel.state, Q_SoundChannel::kPlaying);

    // A bad first block fails the start: the end callback runs and the channel is free.
    g_ends.clear();
    file[data] = 200;
    // Opening reads the format but does not decode the data, so Prepare succeeds and the bad block
    // shows only in the first pass. That pass frees the channel at once, where a play that has
    // started needs one more.
    Prepare(file, 0);
    channel.Service();
    EXPECT_EQ(g_ends, std::vector<uint32_t>{42});
    EXPECT_EQ(channel.state, Q_SoundChannel::kFree);
    EXPECT_EQ(channel.handle, 0u);
}
