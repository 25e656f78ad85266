/*
 * Builds RIFF sound files in memory, from single chunks up to whole PCM and MS ADPCM files. Chunk
 * contents are made as separate byte buffers, WaveFile strings them together in call order, and
 * its Build puts the RIFF header in front. The ADPCM path encodes each block independently: it
 * tries the predictors and a range of step sizes on the block's samples, keeps the best pair, then
 * encodes with it. The encoder follows the decoder's arithmetic, which is how it can also report
 * the decoded samples.
 */
#include "WaveWriter.h"

#include "ByteWriter.h"
#include "FileBytes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wave {

namespace {

// The MS ADPCM step adaptation and the standard predictor coefficient pairs.
constexpr int kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                 768, 614, 512, 409, 307, 230, 230, 230};
// Weights in 1/256ths for the last sample and the one before: {512, -256} predicts 2 * sample1 -
// sample2, a straight line. A block header stores the row number and MsAdpcmFormat writes the rows
// in this order, so the order must stay the same for both.
constexpr int kCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                     {240, 0}, {460, -208}, {392, -232}};

int Clamp16(int64_t value)
{
    return int(std::clamp<int64_t>(value, -32768, 32767));
}

// One channel's coder state, the same steps a decoder takes.
struct AdpcmState {
    // sample1 is the newer of the two past samples, sample2 the older.
    int coef1 = 0, coef2 = 0;
    int delta = 16;
    int sample1 = 0, sample2 = 0;

    // Codes one sample; returns the nibble and leaves the reconstruction in sample1.
    int Encode(int sample)
    {
        int predicted = int((int64_t(sample1) * coef1 + int64_t(sample2) * coef2) / 256);
        int error = sample - predicted;
        int nibble;
        // Rounds to the nearest step. Integer division truncates towards zero, so negative errors
        // are negated first to round alike: with delta 16, an error of 40 gives 3 and -40 gives
        // -3.
        if (error >= 0)
            nibble = (error + delta / 2) / delta;
        else
            nibble = -((-error + delta / 2) / delta);
        nibble = std::clamp(nibble, -8, 7);
        // Prediction continues from the reconstructed value, not the original sample, because that
        // is what a decoder has. Using the original would let the two drift apart.
        int reconstructed = Clamp16(int64_t(predicted) + int64_t(nibble) * delta);
        sample2 = sample1;
        sample1 = reconstructed;
        // The mask turns -8..7 into table index 0..15. Small nibbles shrink the step and large
        // ones widen it: from delta 100, nibble 0 leads to 89 and nibble 7 to 239. The floor of 16
        // also keeps the divisor above from reaching zero.
        delta = kAdaptation[nibble & 15] * delta / 256;
        if (delta < 16)
            delta = 16;
        return nibble & 15;
    }
};

// The squared error of coding `count` frames of one channel from `first` on
// with the given predictor and initial delta.
double TrialError(const std::vector<int>& channelSamples, int predictor, int delta)
{
    // Starts as a block does, with its first two samples known exactly, so the vector needs at
    // least two entries. EncodeMsAdpcm ensures this by returning early for fewer than two frames.
    AdpcmState state;
    state.coef1 = kCoefficients[predictor][0];
    state.coef2 = kCoefficients[predictor][1];
    state.delta = delta;
    state.sample2 = channelSamples[0];
    state.sample1 = channelSamples[1];
    double error = 0;
    for (size_t i = 2; i < channelSamples.size(); ++i) {
        state.Encode(channelSamples[i]);
        double d = double(state.sample1) - channelSamples[i];
        error += d * d;
    }
    return error;
}

} // namespace

void PutU8(Bytes& out, uint32_t value)
{
    out.push_back(uint8_t(value));
}

void PutU16(Bytes& out, uint32_t value)
{
    toolscommon::AppendLE(out, value, 2);
}

void PutU32(Bytes& out, uint32_t value)
{
    toolscommon::AppendLE(out, value, 4);
}

void PutId(Bytes& out, const char* id)
{
    // Reads exactly four characters with no stop at a NUL, so shorter ids need padding, as in "fmt
    // ".
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(id[i]));
}

void PutBytes(Bytes& out, const Bytes& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void WaveFile::AddChunk(const char* id, const Bytes& data)
{
    AddChunkWithSize(id, uint32_t(data.size()), data);
}

void WaveFile::AddChunkWithSize(const char* id, uint32_t size, const Bytes& data)
{
    PutId(m_body, id);
    PutU32(m_body, size);
    PutBytes(m_body, data);
}

void WaveFile::AddRaw(const Bytes& bytes)
{
    PutBytes(m_body, bytes);
}

void WaveFile::SetRiffSize(uint32_t size)
{
    m_riffSizeSet = true;
    m_riffSize = size;
}

void WaveFile::SetFormType(const char* type)
{
    m_formType.assign(type, 4);
}

Bytes WaveFile::Build() const
{
    Bytes out;
    PutId(out, "RIFF");
    // The size covers the form type and the chunks but not the first 8 bytes. A 16-byte "fmt " and
    // 4 bytes of "data" give 4 + 24 + 12 = 40 in a file of 48 bytes.
    PutU32(out, m_riffSizeSet ? m_riffSize : uint32_t(4 + m_body.size()));
    PutId(out, m_formType.c_str());
    PutBytes(out, m_body);
    return out;
}

Bytes FormatRecord(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t avgBytes, uint16_t blockAlign,
                   uint16_t bits, const Bytes& extra)
{
    Bytes out;
    PutU16(out, tag);
    PutU16(out, channels);
    PutU32(out, rate);
    PutU32(out, avgBytes);
    PutU16(out, blockAlign);
    PutU16(out, bits);
    PutU16(out, uint32_t(extra.size()));
    PutBytes(out, extra);
    return out;
}

Bytes PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits)
{
    // Bytes per frame: 16-bit stereo gives 4, and at 44100 Hz 176400 bytes a second. This record
    // has no extra-size field, so it is 16 bytes long.
    uint16_t blockAlign = uint16_t(channels * (bits / 8));
    Bytes out;
    PutU16(out, kFormatPcm);
    PutU16(out, channels);
    PutU32(out, rate);
    PutU32(out, rate * blockAlign);
    PutU16(out, blockAlign);
    PutU16(out, bits);
    return out;
}

uint16_t MsAdpcmSamplesPerBlock(uint16_t channels, uint16_t blockAlign)
{
    // Also keeps the unsigned subtraction below from wrapping and the division from meeting zero;
    // callers take 0 as "no valid block".
    if (channels == 0 || blockAlign < 7u * channels)
        return 0;
    // Each channel spends 7 header bytes (predictor 1, delta 2, two samples 4) and the rest holds
    // two nibbles a byte. The header's two samples are added back: 256 bytes hold (256 - 7) * 2 +
    // 2 = 500 frames in mono, 244 in stereo.
    return uint16_t((blockAlign - 7u * channels) * 2u / channels + 2u);
}

Bytes MsAdpcmFormat(uint16_t channels, uint32_t rate, uint16_t blockAlign)
{
    uint16_t samplesPerBlock = MsAdpcmSamplesPerBlock(channels, blockAlign);
    Bytes extra;
    PutU16(extra, samplesPerBlock);
    PutU16(extra, 7);
    for (const auto& pair : kCoefficients) {
        // Negative coefficients go out as 16-bit two's complement, -256 as 0xFF00.
        PutU16(extra, uint32_t(int32_t(pair[0])) & 0xFFFF);
        PutU16(extra, uint32_t(int32_t(pair[1])) & 0xFFFF);
    }
    // The product is taken in 64 bits so that a high rate cannot overflow it. Mono at 22050 Hz
    // with 256-byte blocks gives 11289.
    uint32_t avgBytes = samplesPerBlock ? uint32_t(uint64_t(rate) * blockAlign / samplesPerBlock) : 0;
    return FormatRecord(kFormatMsAdpcm, channels, rate, avgBytes, blockAlign, 4, extra);
}

Bytes EncodePcm(const std::vector<int16_t>& samples, uint16_t bits)
{
    Bytes out;
    for (int16_t s : samples) {
        // 8-bit PCM is unsigned around 128: -32768 becomes 0, 0 becomes 128 and 32767 becomes 255.
        // A depth other than 8 is written as 16 bits.
        if (bits == 8)
            PutU8(out, uint32_t((s >> 8) + 128));
        else
            PutU16(out, uint16_t(s));
    }
    return out;
}

Bytes EncodeMsAdpcm(const std::vector<int16_t>& samples, uint16_t channels, uint16_t blockAlign,
                    std::vector<int16_t>* decoded)
{
    Bytes out;
    uint16_t frames = MsAdpcmSamplesPerBlock(channels, blockAlign);
    // Must come before the divisions below, as zero channels also yield 0 frames. `decoded` is
    // left untouched on this path.
    if (frames < 2)
        return out;
    size_t totalFrames = samples.size() / channels;
    // Rounds up: 600 mono frames at 500 a block make two blocks, the second with 400 frames of
    // silence.
    size_t blocks = (totalFrames + frames - 1) / frames;
    if (decoded)
        decoded->clear();
    for (size_t block = 0; block < blocks; ++block) {
        // The block's samples per channel, silence past the end.
        std::vector<std::vector<int>> channelSamples(channels, std::vector<int>(frames, 0));
        for (size_t f = 0; f < frames; ++f) {
            size_t frame = block * frames + f;
            for (uint16_t c = 0; c < channels; ++c)
                channelSamples[c][f] = frame < totalFrames ? samples[frame * channels + c] : 0;
        }
        // The predictor and initial delta with the least error, per channel.
        std::vector<AdpcmState> states(channels);
        std::vector<int> predictors(channels, 0);
        for (uint16_t c = 0; c < channels; ++c) {
            double best = std::numeric_limits<double>::infinity();
            // Tries 7 predictors with 11 deltas, the powers of two from 16 to 16384, coding the
            // block 77 times per channel. The strict comparison keeps the first of equal results,
            // so silence settles on predictor 0 and delta 16.
            for (int p = 0; p < 7; ++p) {
                for (int delta = 16; delta <= 16384; delta *= 2) {
                    double error = TrialError(channelSamples[c], p, delta);
                    if (error < best) {
                        best = error;
                        predictors[c] = p;
                        states[c].delta = delta;
                    }
                }
            }
            states[c].coef1 = kCoefficients[predictors[c]][0];
            states[c].coef2 = kCoefficients[predictors[c]][1];
            // Restarts from the exact samples; the trials ran on states of their own.
            states[c].sample2 = channelSamples[c][0];
            states[c].sample1 = channelSamples[c][1];
        }
        size_t start = out.size();
        for (uint16_t c = 0; c < channels; ++c)
            PutU8(out, uint32_t(predictors[c]));
        for (uint16_t c = 0; c < channels; ++c)
            PutU16(out, uint32_t(states[c].delta));
        // The header stores the newer sample first, although `decoded` below takes sample2 first
        // because it is frame 0.
        for (uint16_t c = 0; c < channels; ++c)
            PutU16(out, uint16_t(int16_t(states[c].sample1)));
        for (uint16_t c = 0; c < channels; ++c)
            PutU16(out, uint16_t(int16_t(states[c].sample2)));
        if (decoded) {
            for (uint16_t c = 0; c < channels; ++c)
                decoded->push_back(int16_t(states[c].sample2));
            for (uint16_t c = 0; c < channels; ++c)
                decoded->push_back(int16_t(states[c].sample1));
        }
        // Nibbles in frame order, channels interleaved, high nibble first.
        bool high = true;
        uint8_t byte = 0;
        // Frames 0 and 1 are already in the header.
        for (size_t f = 2; f < frames; ++f) {
            for (uint16_t c = 0; c < channels; ++c) {
                int nibble = states[c].Encode(channelSamples[c][f]);
                if (decoded)
                    decoded->push_back(int16_t(states[c].sample1));
                if (high)
                    byte = uint8_t(nibble << 4);
                else
                    out.push_back(uint8_t(byte | nibble));
                high = !high;
            }
        }
        // Flushes a half-filled byte, which takes an odd number of nibbles: three channels in 23
        // bytes code one frame after the header, so three nibbles. Mono and stereo fill the block
        // exactly.
        if (!high)
            out.push_back(byte);
        out.resize(start + blockAlign, 0);
    }
    return out;
}

Bytes MakePcmWave(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate, uint16_t bits)
{
    WaveFile file;
    file.AddChunk("fmt ", PcmFormat(channels, rate, bits));
    file.AddChunk("data", EncodePcm(samples, bits));
    return file.Build();
}

Bytes MakeMsAdpcmWave(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate,
                      uint16_t blockAlign, std::vector<int16_t>* decoded)
{
    WaveFile file;
    file.AddChunk("fmt ", MsAdpcmFormat(channels, rate, blockAlign));
    Bytes fact;
    // Counts the real frames, without the silence that fills the last block. The division needs at
    // least one channel.
    PutU32(fact, uint32_t(samples.size() / channels));
    file.AddChunk("fact", fact);
    file.AddChunk("data", EncodeMsAdpcm(samples, channels, blockAlign, decoded));
    return file.Build();
}

Bytes CueChunk(const std::vector<CuePoint>& points)
{
    Bytes out;
    PutU32(out, uint32_t(points.size()));
    for (const CuePoint& point : points) {
        // Each point takes 24 bytes, with the sample offset stored both as position and as offset
        // within "data".
        PutU32(out, point.id);
        PutU32(out, point.sampleOffset); // position
        PutId(out, "data");
        PutU32(out, 0); // chunk start
        PutU32(out, 0); // block start
        PutU32(out, point.sampleOffset);
    }
    return out;
}

Bytes AdtlList(const std::vector<Label>& labels)
{
    Bytes out;
    PutId(out, "adtl");
    for (const Label& label : labels) {
        PutId(out, "labl");
        // Counts the cue id, the text and its zero byte: "Hi" gives 4 + 2 + 1 = 7.
        PutU32(out, uint32_t(4 + label.text.size() + 1));
        PutU32(out, label.cueId);
        for (char ch : label.text)
            PutU8(out, uint8_t(ch));
        PutU8(out, 0);
    }
    return out;
}

std::vector<int16_t> Tone(double frequency, uint32_t rate, uint32_t frames, double amplitude,
                          uint16_t channels)
{
    std::vector<int16_t> out;
    out.reserve(size_t(frames) * channels);
    const double kPi = 3.14159265358979323846;
    for (uint32_t i = 0; i < frames; ++i) {
        // The phase comes from the frame number rather than a running sum, so rounding does not
        // build up. At 1000 Hz and rate 8000, frame 2 is a quarter turn and hits the full
        // amplitude.
        double value = amplitude * std::sin(2.0 * kPi * frequency * i / rate);
        // Clamping before the conversion flattens peaks that are too loud instead of letting them
        // wrap.
        int16_t s = int16_t(std::lround(std::clamp(value, -32768.0, 32767.0)));
        for (uint16_t c = 0; c < channels; ++c)
            out.push_back(s);
    }
    return out;
}

bool WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::error_code error;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    return toolscommon::WriteFileBytes(path, bytes);
}

} // namespace wave
