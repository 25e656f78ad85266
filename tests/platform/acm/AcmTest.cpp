/*
 * Exercises the audio conversion calls declared in acm/Acm.h: opening streams, sizing buffers,
 * preparing headers, converting and closing. Format builds the wave format records, and Stream
 * opens a pair of them and runs a prepare, convert and unprepare cycle for each conversion.
 * Expected samples are worked out by hand, taken from a formula or returned by the test encoder.
 * Version, faults and call counts are shared by the whole process, so the tests that change the
 * version or set faults put them back before they end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "WaveWriter.h"
#include "acm/Acm.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A format record with its extra bytes, kept in one buffer as a file stores it.
struct Format {
    // Both accessors point into this buffer, so their results last only until it is resized or the
    // Format is destroyed.
    Bytes bytes;
    const WAVEFORMATEX* get() const { return reinterpret_cast<const WAVEFORMATEX*>(bytes.data()); }
    WAVEFORMATEX* edit() { return reinterpret_cast<WAVEFORMATEX*>(bytes.data()); }
};

Format Pcm(uint16_t channels, uint32_t rate, uint16_t bits)
{
    Format f{wave::PcmFormat(channels, rate, bits)};
    // The record is padded to a full WAVEFORMATEX, so that reading cbSize stays inside the buffer.
    f.bytes.resize(sizeof(WAVEFORMATEX), 0); // cbSize 0
    return f;
}

Format MsAdpcm(uint16_t channels, uint32_t rate, uint16_t blockAlign)
{
    return Format{wave::MsAdpcmFormat(channels, rate, blockAlign)};
}

Format Ima(uint16_t channels, uint32_t rate, uint16_t blockAlign)
{
    Bytes extra;
    // The extra field holds the frames of one block. Each channel has a 4-byte header that carries
    // one frame, and every data byte after that holds two nibbles. Mono with 8 bytes gives (8 - 4)
    // * 2 + 1 = 9 frames, and stereo with 16 bytes gives (16 - 8) * 2 / 2 + 1 = 9.
    wave::PutU16(extra, (blockAlign - 4u * channels) * 2u / channels + 1u);
    return Format{wave::FormatRecord(WAVE_FORMAT_IMA_ADPCM, channels, rate, rate * blockAlign / 1000,
                                     blockAlign, 4, extra)};
}

std::vector<int16_t> Samples(const Bytes& bytes, uint32_t count)
{
    std::vector<int16_t> out(count);
    // The bytes must hold at least count * 2 bytes, as nothing is checked here. Copying avoids
    // reading a byte buffer through an int16_t pointer.
    std::memcpy(out.data(), bytes.data(), count * 2);
    return out;
}

// An open stream that closes itself.
class Stream {
  public:
    Stream(const Format& source, const Format& destination)
    {
        // Callers often pass temporary formats that are destroyed right after this constructor, so
        // the records are there only while the open call runs. A failure is kept in result for the
        // test to judge.
        result = acmStreamOpen(&handle, nullptr, source.get(), destination.get(), nullptr, 0, 0, 0);
    }
    ~Stream()
    {
        // A refused open leaves the handle null, and then there is nothing to close.
        if (handle)
            acmStreamClose(handle, 0);
    }
    // Converts; the used counts go to the out values.
    MMRESULT Convert(const Bytes& source, Bytes& destination, uint32_t flags, uint32_t* srcUsed = nullptr,
                     uint32_t* dstUsed = nullptr)
    {
        // The header is new for each call, so whatever carries over between two conversions, such
        // as the last frame of a rate change, lives in the stream itself.
        ACMSTREAMHEADER header{};
        header.cbStruct = sizeof(header);
        header.pbSrc = source.data();
        header.cbSrcLength = uint32_t(source.size());
        header.pbDst = destination.data();
        header.cbDstLength = uint32_t(destination.size());
        EXPECT_EQ(acmStreamPrepareHeader(handle, &header, 0), MMSYSERR_NOERROR);
        MMRESULT r = acmStreamConvert(handle, &header, flags);
        // The used counts are copied even when the conversion failed, which lets a test see how
        // far it got before a bad block.
        if (srcUsed)
            *srcUsed = header.cbSrcLengthUsed;
        if (dstUsed)
            *dstUsed = header.cbDstLengthUsed;
        // Unpreparing also follows a failed conversion, with the same lengths that were prepared.
        EXPECT_EQ(acmStreamUnprepareHeader(handle, &header, 0), MMSYSERR_NOERROR);
        return r;
    }
    HACMSTREAM handle = nullptr;
    MMRESULT result = 0;
};

// One mono MS ADPCM block of 9 bytes (6 frames): predictor, delta, sample1, sample2, 2 data bytes.
Bytes MonoAdpcmBlock(uint8_t predictor, int16_t delta, int16_t sample1, int16_t sample2, uint8_t b0,
                     uint8_t b1)
{
    Bytes out;
    wave::PutU8(out, predictor);
    wave::PutU16(out, uint16_t(delta));
    // sample1 is the newer of the two although it is stored first: the decoder puts out sample2,
    // then sample1, then one frame for each nibble.
    wave::PutU16(out, uint16_t(sample1));
    wave::PutU16(out, uint16_t(sample2));
    wave::PutU8(out, b0);
    wave::PutU8(out, b1);
    return out;
}

} // namespace

TEST(Acm, ReportsAVersionTheSoundModuleAccepts)
{
    // The top byte is the major version and the next the minor one, so 0x03320000 stands for 3.50.
    EXPECT_GE(acmGetVersion(), 0x03320000u);
    Acm_SetReportedVersion(0x03000000);
    EXPECT_EQ(acmGetVersion(), 0x03000000u);
    // Setting 0 brings back the built-in version, which also keeps the change from reaching later
    // tests.
    Acm_SetReportedVersion(0);
    EXPECT_GE(acmGetVersion(), 0x03320000u);
}

TEST(Acm, OpensPairsOfTheSameChannelsTo16BitPcmAndChangesTheRateOfPcmOnly)
{
    // Rate changes depend on the reduced ratio: 48000 to 22050 is 320 to 147, while 44101 to 44100
    // cannot be reduced at all. The 13-byte stereo block is one byte short of its two 7-byte
    // channel headers.
    struct Case {
        const char* what;
        Format source, destination;
        MMRESULT expected;
    } cases[] = {
        {"16-bit PCM", Pcm(1, 44100, 16), Pcm(1, 44100, 16), MMSYSERR_NOERROR},
        {"8-bit PCM stereo", Pcm(2, 22050, 8), Pcm(2, 22050, 16), MMSYSERR_NOERROR},
        {"MS ADPCM", MsAdpcm(1, 44100, 1024), Pcm(1, 44100, 16), MMSYSERR_NOERROR},
        {"IMA ADPCM", Ima(2, 44100, 2048), Pcm(2, 44100, 16), MMSYSERR_NOERROR},
        {"PCM rate change", Pcm(1, 22050, 16), Pcm(1, 44100, 16), MMSYSERR_NOERROR},
        {"8-bit PCM rate change", Pcm(2, 11025, 8), Pcm(2, 22050, 16), MMSYSERR_NOERROR},
        {"PCM to a lower rate", Pcm(1, 48000, 16), Pcm(1, 22050, 16), MMSYSERR_NOERROR},
        {"MS ADPCM rate change", MsAdpcm(1, 22050, 512), Pcm(1, 44100, 16), ACMERR_NOTPOSSIBLE},
        {"IMA ADPCM rate change", Ima(1, 22050, 512), Pcm(1, 44100, 16), ACMERR_NOTPOSSIBLE},
        {"rates without a small ratio", Pcm(1, 44101, 16), Pcm(1, 44100, 16), ACMERR_NOTPOSSIBLE},
        {"zero destination rate", Pcm(1, 44100, 16), Pcm(1, 0, 16), ACMERR_NOTPOSSIBLE},
        {"channel change", MsAdpcm(1, 44100, 512), Pcm(2, 44100, 16), ACMERR_NOTPOSSIBLE},
        {"to 8 bits", Pcm(1, 44100, 16), Pcm(1, 44100, 8), ACMERR_NOTPOSSIBLE},
        {"to ADPCM", Pcm(1, 44100, 16), MsAdpcm(1, 44100, 512), ACMERR_NOTPOSSIBLE},
        {"zero channels", Pcm(0, 44100, 16), Pcm(0, 44100, 16), ACMERR_NOTPOSSIBLE},
        {"zero rate", Pcm(1, 0, 16), Pcm(1, 0, 16), ACMERR_NOTPOSSIBLE},
        {"24-bit PCM", Pcm(1, 44100, 24), Pcm(1, 44100, 16), ACMERR_NOTPOSSIBLE},
        {"MS ADPCM with a block too small", MsAdpcm(2, 44100, 13), Pcm(2, 44100, 16), ACMERR_NOTPOSSIBLE},
    };
    for (auto& c : cases) {
        Stream stream(c.source, c.destination);
        EXPECT_EQ(stream.result, c.expected) << c.what;
        // A handle must exist exactly when the open succeeded, so a refused pair may not leave one
        // behind.
        EXPECT_EQ(stream.handle != nullptr, c.expected == MMSYSERR_NOERROR) << c.what;
    }
    EXPECT_EQ(Acm_OpenStreamCount(), 0);
}

TEST(Acm, RefusesMalformedMsAdpcmExtraBytes)
{
    Format tooManyCoefficients = MsAdpcm(1, 44100, 512);
    // WAVEFORMATEX takes 18 bytes, so bytes 18 and 19 hold the frames per block and byte 20 is the
    // low byte of the number of coefficient pairs.
    tooManyCoefficients.bytes[20] = 8; // eight pairs claimed, seven stored
    Format noCoefficients = MsAdpcm(1, 44100, 512);
    noCoefficients.bytes[20] = 0;
    Format tooManySamples = MsAdpcm(1, 44100, 512);
    // The mono header takes 7 of the 512 bytes and carries two frames, so the block holds (512 -
    // 7) * 2 + 2 = 1012.
    tooManySamples.bytes[18] = 0xFF;
    tooManySamples.bytes[19] = 0x03; // 1023 frames in a block that holds 1012
    Format shortExtra = MsAdpcm(1, 44100, 512);
    // The bytes stay in the buffer, but a cbSize of 2 covers the frames per block alone and leaves
    // the coefficient count outside the record.
    shortExtra.edit()->cbSize = 2;
    for (Format* f : {&tooManyCoefficients, &noCoefficients, &tooManySamples, &shortExtra}) {
        Stream stream(*f, Pcm(1, 44100, 16));
        EXPECT_EQ(stream.result, ACMERR_NOTPOSSIBLE);
    }
}

TEST(Acm, ChecksItsArgumentsAndHandles)
{
    Format src = Pcm(1, 44100, 16), dst = Pcm(1, 44100, 16);
    // The handle starts as a non-null dummy, so finding null after the refused open shows that the
    // call cleared it.
    HACMSTREAM handle = reinterpret_cast<HACMSTREAM>(1);
    EXPECT_EQ(acmStreamOpen(&handle, nullptr, nullptr, dst.get(), nullptr, 0, 0, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(acmStreamOpen(nullptr, nullptr, src.get(), dst.get(), nullptr, 0, 0, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(acmStreamOpen(&handle, nullptr, src.get(), dst.get(), nullptr, 0, 0, 0x100),
              MMSYSERR_INVALFLAG);
    WAVEFILTER filter{};
    EXPECT_EQ(acmStreamOpen(&handle, nullptr, src.get(), dst.get(), &filter, 0, 0, 0), ACMERR_NOTPOSSIBLE);
    // A query only asks whether the pair is possible. It may do without a handle pointer, which
    // the plain open above may not, and it adds no open stream.
    EXPECT_EQ(acmStreamOpen(nullptr, nullptr, src.get(), dst.get(), nullptr, 0, 0, ACM_STREAMOPENF_QUERY),
              MMSYSERR_NOERROR);
    EXPECT_EQ(Acm_OpenStreamCount(), 0);

    ASSERT_EQ(acmStreamOpen(&handle, nullptr, src.get(), dst.get(), nullptr, 0, 0, 0), MMSYSERR_NOERROR);
    ACMSTREAMHEADER header{};
    Bytes in(8), out(8);
    header.pbSrc = in.data();
    header.cbSrcLength = 8;
    header.pbDst = out.data();
    header.cbDstLength = 8;
    EXPECT_EQ(acmStreamPrepareHeader(handle, &header, 0), MMSYSERR_INVALPARAM); // cbStruct not set
    header.cbStruct = sizeof(header);
    EXPECT_EQ(acmStreamConvert(handle, &header, 0), ACMERR_UNPREPARED);
    EXPECT_EQ(acmStreamUnprepareHeader(handle, &header, 0), ACMERR_UNPREPARED);
    EXPECT_EQ(acmStreamPrepareHeader(handle, &header, 1), MMSYSERR_INVALFLAG);
    EXPECT_EQ(acmStreamPrepareHeader(handle, &header, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(acmStreamConvert(handle, &header, 0x1000), MMSYSERR_INVALFLAG);
    // The output buffer really has 8 bytes, so accepting 16 would allow writing past it. Both
    // convert and unprepare compare the lengths with the prepared ones.
    header.cbDstLength = 16; // larger than prepared
    EXPECT_EQ(acmStreamConvert(handle, &header, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(acmStreamUnprepareHeader(handle, &header, 0), MMSYSERR_INVALPARAM);
    // The prepared length has to be restored before the header can be unprepared.
    header.cbDstLength = 8;
    EXPECT_EQ(acmStreamUnprepareHeader(handle, &header, 0), MMSYSERR_NOERROR);

    EXPECT_EQ(acmStreamClose(handle, 0), MMSYSERR_NOERROR);
    // A closed handle is reported as invalid by close and prepare alike, even though its value is
    // not null.
    EXPECT_EQ(acmStreamClose(handle, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(acmStreamPrepareHeader(handle, &header, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(acmStreamConvert(nullptr, &header, 0), MMSYSERR_INVALHANDLE);
}

TEST(Acm, Converts8BitPcmTo16BitAndCopies16BitPcm)
{
    Stream eight(Pcm(2, 22050, 8), Pcm(2, 22050, 16));
    // 8-bit PCM is unsigned with 0x80 as silence, so each byte becomes (byte - 128) * 256: 0x00
    // gives -32768, 0xFF gives 127 * 256 = 32512 and 0x81 gives 256.
    Bytes in = {0x80, 0x00, 0xFF, 0x81};
    Bytes out(8, 0xCC);
    uint32_t srcUsed, dstUsed;
    EXPECT_EQ(eight.Convert(in, out, ACM_STREAMCONVERTF_BLOCKALIGN, &srcUsed, &dstUsed), MMSYSERR_NOERROR);
    EXPECT_EQ(srcUsed, 4u);
    EXPECT_EQ(dstUsed, 8u);
    EXPECT_EQ(Samples(out, 4), (std::vector<int16_t>{0, -32768, 32512, 256}));

    Stream sixteen(Pcm(1, 44100, 16), Pcm(1, 44100, 16));
    Bytes pcm = wave::EncodePcm({1, -2, 30000, -30000}, 16);
    Bytes copy(8);
    EXPECT_EQ(sixteen.Convert(pcm, copy, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(copy, pcm);
}

TEST(Acm, StreamSizesFollowTheRateChange)
{
    // A block is the smallest whole number of frames on both sides. 8000 to 44100 reduces by 100
    // to 80 and 441 frames, which at 2 bytes a frame makes 160 and 882 bytes.
    struct Case {
        const char* what;
        Format source, destination;
        uint32_t sourceBytes, destinationBytes; // one whole block of each
    } cases[] = {
        {"twice the rate", Pcm(1, 22050, 16), Pcm(1, 44100, 16), 2, 4},
        {"four times, 8-bit", Pcm(1, 11025, 8), Pcm(1, 44100, 16), 1, 8},
        {"stereo, twice", Pcm(2, 22050, 16), Pcm(2, 44100, 16), 4, 8},
        {"half the rate", Pcm(1, 44100, 16), Pcm(1, 22050, 16), 4, 2},
        {"441 frames for 80", Pcm(1, 8000, 16), Pcm(1, 44100, 16), 160, 882},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stream stream(c.source, c.destination);
        ASSERT_EQ(stream.result, MMSYSERR_NOERROR);
        uint32_t size = 0;
        ASSERT_EQ(acmStreamSize(stream.handle, c.sourceBytes, &size, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
        EXPECT_EQ(size, c.destinationBytes);
        ASSERT_EQ(acmStreamSize(stream.handle, 10 * c.sourceBytes, &size, ACM_STREAMSIZEF_SOURCE),
                  MMSYSERR_NOERROR);
        EXPECT_EQ(size, 10 * c.destinationBytes);
        // The reverse question starts from room for three destination blocks and must give the
        // source bytes that fill them.
        ASSERT_EQ(acmStreamSize(stream.handle, 3 * c.destinationBytes, &size, ACM_STREAMSIZEF_DESTINATION),
                  MMSYSERR_NOERROR);
        EXPECT_EQ(size, 3 * c.sourceBytes);
    }
}

TEST(Acm, ARateChangeInterpolatesBetweenTheFramesAroundEachOutputFrame)
{
    // A ramp of 100 a frame: every output frame lies on it, one input frame
    // behind (the first ones hold the first frame).
    std::vector<int16_t> ramp(250);
    // The ramp runs from -12000 to 100 * 249 - 12000 = 12900, so no value leaves the 16-bit range.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = int16_t(100 * int32_t(i) - 12000);
    const Bytes in = wave::EncodePcm(ramp, 16);
    struct Case {
        const char* what;
        uint32_t from, to;
        uint32_t blockFrames; // input frames of one block
    } cases[] = {{"twice", 22050, 44100, 1}, {"four times", 11025, 44100, 1}, {"half", 44100, 22050, 2},
                 {"441 for 80", 8000, 44100, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stream stream(Pcm(1, c.from, 16), Pcm(1, c.to, 16));
        ASSERT_EQ(stream.result, MMSYSERR_NOERROR);
        // Half the whole blocks first; the second call goes on from the first
        // one's last frame and converts the short last block as well.
        const size_t split = size_t(ramp.size() / c.blockFrames / 2 * c.blockFrames) * 2;
        const Bytes first(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(split));
        const Bytes second(in.begin() + static_cast<std::ptrdiff_t>(split), in.end());
        // The product is formed in 64 bits and rounded down: 250 * 44100 / 8000 is 1378.125, so
        // 1378 frames are expected.
        const uint32_t frames = uint32_t(uint64_t(ramp.size()) * c.to / c.from);
        Bytes out(frames * 2), rest(frames * 2);
        uint32_t used1 = 0, produced1 = 0, used2 = 0, produced2 = 0;
        ASSERT_EQ(stream.Convert(first, out, ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_BLOCKALIGN, &used1,
                                 &produced1),
                  MMSYSERR_NOERROR);
        // Without the block-align flag the remainder is converted too. In the 80-frame case the
        // 170 frames left are two blocks and 10 frames over.
        ASSERT_EQ(stream.Convert(second, rest, ACM_STREAMCONVERTF_END, &used2, &produced2), MMSYSERR_NOERROR);
        EXPECT_EQ(used1 + used2, in.size());
        ASSERT_EQ((produced1 + produced2) / 2, frames);
        std::copy(rest.begin(), rest.begin() + produced2, out.begin() + produced1);
        const std::vector<int16_t> samples = Samples(out, frames);
        for (uint32_t j = 0; j < frames; ++j) {
            // At twice the rate, output frame 3 lies at 3 / 2 - 1 = 0.5, halfway between the first
            // two inputs, and should be near -11950. Frame 0 would lie at -1 and is held at 0.
            const double position = std::max(0.0, double(j) * c.from / c.to - 1.0);
            ASSERT_NEAR(samples[j], 100.0 * position - 12000.0, 0.5) << j;
        }
    }
}

TEST(Acm, DecodesAnMsAdpcmBlockAsThePublishedStepsGiveIt)
{
    Stream stream(MsAdpcm(1, 44100, 9), Pcm(1, 44100, 16));
    ASSERT_EQ(stream.result, MMSYSERR_NOERROR);
    // Predictor 0 (256, 0): each sample predicts the next; nibbles 1, 2, -1, 7 at delta 16.
    // Predictor 3 (192, 64) with negative history: predictions round toward zero.
    Bytes in = MonoAdpcmBlock(0, 16, 100, 50, 0x12, 0xF7);
    // An arithmetic right shift would turn -1.25 into -2, so this block tells division toward zero
    // from shifting.
    Bytes second = MonoAdpcmBlock(3, 16, -1, -2, 0x00, 0x00);
    in.insert(in.end(), second.begin(), second.end());
    Bytes out(24);
    uint32_t dstUsed;
    EXPECT_EQ(stream.Convert(in, out, ACM_STREAMCONVERTF_BLOCKALIGN, nullptr, &dstUsed), MMSYSERR_NOERROR);
    EXPECT_EQ(dstUsed, 24u);
    // (-1 * 192 + -2 * 64) / 256 = -1.25 -> -1; then (-1*192 + -1*64)/256 = -1 ...
    EXPECT_EQ(Samples(out, 12), (std::vector<int16_t>{50, 100, 116, 148, 132, 244, -2, -1, -1, -1, -1, -1}));
}

TEST(Acm, DecodesEncodedMsAdpcmMonoAndStereoLikeTheEncoderPredicts)
{
    for (uint16_t channels : {uint16_t(1), uint16_t(2)}) {
        // Both sizes give 500 frames a block: (256 - 7) * 2 + 2 for mono, and 512 - 14 + 2 for
        // stereo, where each data byte holds one nibble per channel.
        uint16_t blockAlign = channels == 1 ? 256 : 512;
        std::vector<int16_t> tone = wave::Tone(440, 44100, 1200, 12000, channels);
        // Samples are interleaved, so the odd positions belong to the right channel. Making it
        // differ exposes a decoder that swaps or mixes the two channels.
        for (size_t i = 1; i < tone.size(); i += 2)
            if (channels == 2)
                tone[i] = int16_t(-tone[i] / 2); // a different right channel
        std::vector<int16_t> expected;
        Bytes data = wave::EncodeMsAdpcm(tone, channels, blockAlign, &expected);
        Stream stream(MsAdpcm(channels, 44100, blockAlign), Pcm(channels, 44100, 16));
        ASSERT_EQ(stream.result, MMSYSERR_NOERROR);
        Bytes out(expected.size() * 2);
        uint32_t dstUsed;
        EXPECT_EQ(stream.Convert(data, out, ACM_STREAMCONVERTF_BLOCKALIGN, nullptr, &dstUsed),
                  MMSYSERR_NOERROR);
        ASSERT_EQ(dstUsed, out.size());
        // The match with the encoder's own reconstruction must be exact; the comparison with the
        // tone below is loose because the coding loses detail.
        EXPECT_EQ(Samples(out, uint32_t(expected.size())), expected) << channels << " channels";
        // And the coding is close to the tone itself.
        std::vector<int16_t> decoded = Samples(out, uint32_t(tone.size()));
        for (size_t i = 0; i < tone.size(); ++i)
            ASSERT_NEAR(decoded[i], tone[i], 1200) << i;
    }
}

TEST(Acm, ConvertsWholeBlocksThatFitAndTheShortLastBlockOnlyAtTheEnd)
{
    Stream stream(MsAdpcm(1, 44100, 9), Pcm(1, 44100, 16));
    Bytes in = MonoAdpcmBlock(0, 16, 100, 50, 0x12, 0xF7);
    Bytes block2 = MonoAdpcmBlock(0, 16, 10, 20, 0x00, 0x00);
    in.insert(in.end(), block2.begin(), block2.end());
    in.insert(in.end(), {0, 16, 0, 7, 0, 8, 0, 0x10}); // 8 bytes: header and one data byte, 4 frames

    Bytes out(100);
    uint32_t srcUsed, dstUsed;
    // With the block-align flag the 8 trailing bytes stay unused: two blocks take 18 bytes and
    // give 12 frames, or 24 bytes.
    EXPECT_EQ(stream.Convert(in, out, ACM_STREAMCONVERTF_BLOCKALIGN, &srcUsed, &dstUsed), MMSYSERR_NOERROR);
    EXPECT_EQ(srcUsed, 18u);
    EXPECT_EQ(dstUsed, 24u);

    // Without the flag the short block counts as the end of the data and adds its 4 frames, making
    // 16 frames or 32 bytes.
    EXPECT_EQ(stream.Convert(in, out, 0, &srcUsed, &dstUsed), MMSYSERR_NOERROR);
    EXPECT_EQ(srcUsed, 26u);
    EXPECT_EQ(dstUsed, 32u);
    EXPECT_EQ(Samples(out, 16)[12], 8);  // the short block's sample2
    EXPECT_EQ(Samples(out, 16)[13], 7);  // sample1
    EXPECT_EQ(Samples(out, 16)[14], 23); // 7 + 1 * 16
    EXPECT_EQ(Samples(out, 16)[15], 23); // 23 + 0

    // A destination with room for one and a half blocks takes one block.
    Bytes small(18);
    // One block needs 12 bytes of output and two need 24, so 18 bytes hold one. The source count
    // stops at 9, which tells the caller where to go on.
    EXPECT_EQ(stream.Convert(in, small, 0, &srcUsed, &dstUsed), MMSYSERR_NOERROR);
    EXPECT_EQ(srcUsed, 9u);
    EXPECT_EQ(dstUsed, 12u);

    // A last piece shorter than the block headers is used up and gives nothing.
    Bytes stub(in.begin(), in.begin() + 9 + 5);
    EXPECT_EQ(stream.Convert(stub, out, 0, &srcUsed, &dstUsed), MMSYSERR_NOERROR);
    EXPECT_EQ(srcUsed, 14u);
    EXPECT_EQ(dstUsed, 12u);
}

TEST(Acm, FailsABlockWithAPredictorIndexOutOfRangeAfterTheGoodOnes)
{
    Stream stream(MsAdpcm(1, 44100, 9), Pcm(1, 44100, 16));
    Bytes in = MonoAdpcmBlock(0, 16, 100, 50, 0x12, 0xF7);
    Bytes bad = MonoAdpcmBlock(7, 16, 0, 0, 0, 0); // seven pairs: indices 0..6
    in.insert(in.end(), bad.begin(), bad.end());
    Bytes out(24);
    uint32_t srcUsed, dstUsed;
    EXPECT_EQ(stream.Convert(in, out, ACM_STREAMCONVERTF_BLOCKALIGN, &srcUsed, &dstUsed), MMSYSERR_ERROR);
    // The counts cover the good block even though the call reports an error, so its 6 frames are
    // not lost.
    EXPECT_EQ(srcUsed, 9u);
    EXPECT_EQ(dstUsed, 12u);
    Bytes worst = MonoAdpcmBlock(0xFF, 16, 0, 0, 0, 0);
    EXPECT_EQ(stream.Convert(worst, out, 0, &srcUsed, &dstUsed), MMSYSERR_ERROR);
    EXPECT_EQ(dstUsed, 0u);
}

TEST(Acm, KeepsTheMsAdpcmStepBoundedOnHostileData)
{
    // Nibble 4 raises the step by 768/256 every sample: without a bound the
    // step would overflow long before the block ends.
    Format f = MsAdpcm(1, 44100, 1024);
    Stream stream(f, Pcm(1, 44100, 16));
    // Predictor 2 has two zero coefficients, so every decoded frame is just nibble times step.
    // Trebling 0x7FFF eleven times already exceeds a signed 32-bit integer.
    Bytes block = MonoAdpcmBlock(2, 0x7FFF, 0, 0, 0x44, 0x44);
    block.resize(1024, 0x44);
    // A block of 1024 bytes holds (1024 - 7) * 2 + 2 = 2036 frames.
    Bytes out(2036 * 2);
    EXPECT_EQ(stream.Convert(block, out, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
    EXPECT_EQ(Samples(out, 2036).back(), 32767);
}

TEST(Acm, DecodesImaAdpcmMonoAndStereoBlocks)
{
    Stream mono(Ima(1, 22050, 8), Pcm(1, 22050, 16));
    ASSERT_EQ(mono.result, MMSYSERR_NOERROR);
    // Here the low nibble comes first, so 0x71 means 1, then 7. At step 7 they add 1 and 11,
    // giving 1 and 12; the step is then 16, and nibble 8 takes away 2 to give 10. The zero nibbles
    // each add 1 as the step shrinks from 14 to 10.
    Bytes in = {0, 0, 0, 0, 0x71, 0x08, 0x00, 0x00};
    Bytes out(18);
    EXPECT_EQ(mono.Convert(in, out, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
    EXPECT_EQ(Samples(out, 9), (std::vector<int16_t>{0, 1, 12, 10, 11, 12, 13, 14, 15}));

    // Stereo: headers left then right, then four bytes of left, four of right.
    Stream stereo(Ima(2, 22050, 16), Pcm(2, 22050, 16));
    ASSERT_EQ(stereo.result, MMSYSERR_NOERROR);
    // On the left, nibble 1 at step 7 adds 1 each time and the step stays at its lowest, giving 0
    // to 8. On the right, nibble 0 adds 7 / 8, cut to 0, so 100 never moves.
    Bytes both = {0, 0, 0, 0, 100, 0, 0, 0, 0x11, 0x11, 0x11, 0x11, 0, 0, 0, 0};
    Bytes out2(36);
    EXPECT_EQ(stereo.Convert(both, out2, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
    std::vector<int16_t> s = Samples(out2, 18);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(s[2 * i], i) << i;
        EXPECT_EQ(s[2 * i + 1], 100) << i;
    }

    // The step table has 89 entries, so 88 is the last valid index and 89 must fail before it is
    // looked up.
    Bytes badIndex = {0, 0, 89, 0, 0, 0, 0, 0};
    EXPECT_EQ(mono.Convert(badIndex, out, 0), MMSYSERR_ERROR);
}

TEST(Acm, SizesWholeBlocksBothWays)
{
    Stream stream(MsAdpcm(1, 44100, 1024), Pcm(1, 44100, 16));
    uint32_t size = 0;
    EXPECT_EQ(acmStreamSize(stream.handle, 1024, &size, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
    EXPECT_EQ(size, 2036u * 2);
    // Source sizes round up: one byte over a block asks for room for two, so that a short last
    // block has space.
    EXPECT_EQ(acmStreamSize(stream.handle, 1025, &size, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
    EXPECT_EQ(size, 2u * 2036 * 2);
    // Destination sizes round down: the 5 bytes over three blocks are ignored, and 10 bytes, less
    // than one block, cannot be answered at all.
    EXPECT_EQ(acmStreamSize(stream.handle, 2036 * 2 * 3 + 5, &size, ACM_STREAMSIZEF_DESTINATION),
              MMSYSERR_NOERROR);
    EXPECT_EQ(size, 3u * 1024);
    EXPECT_EQ(acmStreamSize(stream.handle, 10, &size, ACM_STREAMSIZEF_DESTINATION), ACMERR_NOTPOSSIBLE);
    EXPECT_EQ(acmStreamSize(stream.handle, 10, &size, 7), MMSYSERR_INVALFLAG);
}

TEST(Acm, FaultSwitchMakesChosenCallsFail)
{
    Format src = Pcm(1, 44100, 16);
    Acm_ResetCallCounts();
    // The last argument limits the fault to one call, so the next open succeeds. The failed call
    // is counted too, which makes the count 2.
    Acm_SetFault(AcmCall::StreamOpen, MMSYSERR_NOMEM, 1);
    HACMSTREAM handle = nullptr;
    EXPECT_EQ(acmStreamOpen(&handle, nullptr, src.get(), src.get(), nullptr, 0, 0, 0), MMSYSERR_NOMEM);
    EXPECT_EQ(acmStreamOpen(&handle, nullptr, src.get(), src.get(), nullptr, 0, 0, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(Acm_CallCount(AcmCall::StreamOpen), 2);
    // Set without a number of calls, this fault is lifted by clearing it. The failed close leaves
    // the stream open, so the same handle can still be closed properly afterwards.
    Acm_SetFault(AcmCall::StreamClose, ACMERR_BUSY);
    EXPECT_EQ(acmStreamClose(handle, 0), ACMERR_BUSY);
    Acm_ClearFaults();
    EXPECT_EQ(acmStreamClose(handle, 0), MMSYSERR_NOERROR);
}
