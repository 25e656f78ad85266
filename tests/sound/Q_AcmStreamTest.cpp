/*
 * Checks Q_AcmStream, which opens, runs and closes a conversion of the audio compression manager
 * and turns the manager's results into small codes of its own. One test converts real MS ADPCM
 * data from start to end. The other makes chosen manager calls fail through Acm_SetFault, so that
 * each result in its tables is reached without a faulty codec.
 */
#include <gtest/gtest.h>

#include "Q_AcmStream.h"
#include "WaveWriter.h"

namespace {

WAVEFORMATEX Pcm16(uint16_t channels, uint32_t rate)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = 16;
    f.nBlockAlign = uint16_t(2 * channels);
    // Needs nBlockAlign, so that is set first: mono at 44100 Hz gives 2 * 44100 = 88200.
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// The destructor also runs when a failed ASSERT leaves the test early, so no fault stays set for
// the next test.
struct FaultGuard {
    ~FaultGuard() { Acm_ClearFaults(); }
};

} // namespace

TEST(Q_AcmStream, OpensConvertsAndClosesOnceOnly)
{
    wave::Bytes format = wave::MsAdpcmFormat(1, 44100, 256);
    WAVEFORMATEX pcm = Pcm16(1, 44100);
    Q_AcmStream stream;
    ASSERT_EQ(stream.Open(reinterpret_cast<const WAVEFORMATEX*>(format.data()), &pcm), 0);
    EXPECT_TRUE(stream.IsOpen());
    std::vector<int16_t> expected;
    wave::Bytes data = wave::EncodeMsAdpcm(wave::Tone(300, 44100, 600, 9000), 1, 256, &expected);
    // A mono block of 256 bytes decodes to 2 + 2 * (256 - 7) = 500 samples, so 600 samples take
    // two blocks and at most 2000 bytes.
    std::vector<uint8_t> out(4096);
    uint32_t produced = 0;
    EXPECT_EQ(
        stream.Convert(data.data(), uint32_t(data.size()), out.data(), uint32_t(out.size()), &produced, 0),
        0);
    EXPECT_EQ(produced, expected.size() * 2);
    EXPECT_EQ(stream.Close(), 0);
    EXPECT_EQ(stream.GetSourceFormat(), nullptr);
    EXPECT_EQ(stream.Close(), 0); // closing a closed stream does nothing
}

TEST(Q_AcmStream, MapsTheManagersResultsToTheModulesCodes)
{
    FaultGuard guard;
    WAVEFORMATEX pcm = Pcm16(1, 44100), other = Pcm16(2, 44100);
    Q_AcmStream stream;
    EXPECT_EQ(stream.Open(&other, &pcm), 6); // a channel change is not possible
    EXPECT_FALSE(stream.IsOpen());
    struct Case {
        MMRESULT result;
        int expected;
    } openCases[] = {{MMSYSERR_NOMEM, 7},       {MMSYSERR_INVALPARAM, 7}, {MMSYSERR_INVALFLAG, 7},
                     {MMSYSERR_INVALHANDLE, 7}, {MMSYSERR_ERROR, 2},      {ACMERR_NOTPOSSIBLE, 6}};
    for (const Case& c : openCases) {
        // The fault holds for one call: after the failed Close further down, a second Close
        // succeeds without clearing anything. The formats are equal, so nothing but the fault can
        // make this Open fail.
        Acm_SetFault(AcmCall::StreamOpen, c.result, 1);
        EXPECT_EQ(stream.Open(&pcm, &pcm), c.expected) << c.result;
    }
    ASSERT_EQ(stream.Open(&pcm, &pcm), 0);
    uint8_t in[8] = {}, out[8];
    uint32_t produced = 99;
    // ACMERR_NOTPOSSIBLE gives 7 here but 6 from Open, so the two calls need separate tables.
    Case convertCases[] = {{ACMERR_UNPREPARED, 7},
                           {ACMERR_BUSY, 7},
                           {ACMERR_NOTPOSSIBLE, 7},
                           {MMSYSERR_INVALPARAM, 7},
                           {MMSYSERR_ERROR, 2}};
    for (const Case& c : convertCases) {
        Acm_SetFault(AcmCall::StreamConvert, c.result, 1);
        EXPECT_EQ(stream.Convert(in, 8, out, 8, &produced, 0), c.expected) << c.result;
    }
    Acm_SetFault(AcmCall::PrepareHeader, MMSYSERR_NOMEM, 1);
    EXPECT_EQ(stream.Convert(in, 8, out, 8, &produced, 0), 7);
    Acm_SetFault(AcmCall::PrepareHeader, MMSYSERR_ERROR, 1);
    EXPECT_EQ(stream.Convert(in, 8, out, 8, &produced, 0), 2);
    // The header is unprepared after the conversion, so the call fails although its 8 bytes have
    // been produced.
    Acm_SetFault(AcmCall::UnprepareHeader, ACMERR_BUSY, 1);
    EXPECT_EQ(stream.Convert(in, 8, out, 8, &produced, 0), 7);
    EXPECT_EQ(produced, 8u); // reported whatever the outcome
    Acm_SetFault(AcmCall::StreamClose, ACMERR_BUSY, 1);
    EXPECT_EQ(stream.Close(), 7);
    EXPECT_TRUE(stream.IsOpen()); // still open
    EXPECT_EQ(stream.Close(), 0);
    EXPECT_EQ(Acm_OpenStreamCount(), 0);
}
