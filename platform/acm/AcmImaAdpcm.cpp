/*
 * Checks IMA ADPCM formats and decodes their blocks to interleaved 16-bit PCM.
 * AcmImaAdpcm_ReadFormat must succeed first, as the other two functions rely on the channel count
 * and sizes it accepted. Each block carries its own starting state, so blocks decode independently
 * and no state is kept between calls.
 */
#include "AcmImaAdpcm.h"

#include <algorithm>

namespace {

constexpr int32_t kSteps[] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
static_assert(sizeof(kSteps) / sizeof(kSteps[0]) == 89, "the IMA step table has 89 steps");
constexpr int32_t kMaxStepIndex = 88;
// Indexed by a code's three magnitude bits: small codes shrink the step, large ones grow it
// quickly.
constexpr int32_t kIndexChange[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

uint16_t U16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

void Put16(uint8_t* p, int32_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

} // namespace

bool AcmImaAdpcm_ReadFormat(const WAVEFORMATEX* format, AcmImaAdpcmFormat& out)
{
    if (!format || format->wFormatTag != WAVE_FORMAT_IMA_ADPCM || format->wBitsPerSample != 4)
        return false;
    uint16_t channels = format->nChannels;
    // The cbSize test covers the two extra bytes read below, which must follow the structure in
    // memory.
    if (channels < 1 || channels > 2 || format->nSamplesPerSec == 0 || format->cbSize < 2)
        return false;
    uint32_t header = 4u * channels;
    if (format->nBlockAlign < header || (format->nBlockAlign - header) % (4u * channels) != 0)
        return false;
    const uint8_t* extra = reinterpret_cast<const uint8_t*>(format) + sizeof(WAVEFORMATEX);
    uint16_t samplesPerBlock = U16(extra);
    // A mono block of 1024 bytes holds 1020 * 2 + 1 = 2041 frames, the one being the header's own
    // sample. A format may declare fewer, and the surplus is then not decoded.
    uint32_t maxFrames = (format->nBlockAlign - header) * 2u / channels + 1u;
    if (samplesPerBlock < 1 || samplesPerBlock > maxFrames)
        return false;
    out.channels = channels;
    out.blockAlign = format->nBlockAlign;
    out.samplesPerBlock = samplesPerBlock;
    return true;
}

uint32_t AcmImaAdpcm_BlockFrames(const AcmImaAdpcmFormat& format, uint32_t bytes)
{
    uint32_t header = 4u * format.channels;
    if (format.channels == 0 || bytes < header)
        return 0;
    bytes = std::min<uint32_t>(bytes, format.blockAlign);
    // Samples come in groups of four bytes (eight samples) per channel.
    uint32_t groups = (bytes - header) / (4u * format.channels);
    // A mono rest of 100 bytes has 24 whole groups and gives 193 frames, if the format allows that
    // many.
    return std::min<uint32_t>(groups * 8u + 1u, format.samplesPerBlock);
}

bool AcmImaAdpcm_DecodeBlock(const AcmImaAdpcmFormat& format, const uint8_t* block, uint32_t bytes,
                             uint8_t* out, uint32_t frames)
{
    const uint32_t channels = format.channels;
    // Limited again here, so a caller's larger count cannot read past the block.
    frames = std::min(frames, AcmImaAdpcm_BlockFrames(format, bytes));
    if (frames == 0)
        return true;
    int32_t predictor[2], index[2];
    for (uint32_t c = 0; c < channels; ++c) {
        predictor[c] = int16_t(U16(block + 4 * c));
        index[c] = block[4 * c + 2];
        // An index past the table would read outside kSteps. For the second channel this comes
        // after the first channel's sample has been written.
        if (index[c] > kMaxStepIndex)
            return false;
        // The header's predictor is itself frame 0, so the codes below start at frame 1.
        Put16(out + 2 * c, predictor[c]);
    }
    const uint8_t* data = block + 4 * channels;
    for (uint32_t c = 0; c < channels; ++c) {
        for (uint32_t i = 0; i + 1 < frames; ++i) {
            // Sample i of the channel: group i / 8 of the channel's groups,
            // the low nibble of each byte first.
            uint32_t group = i / 8, within = i % 8;
            // In stereo, i = 10 of channel 1 is in group 1 at place 2, so byte (1 * 2 + 1) * 4 + 1
            // = 13, low nibble.
            uint8_t byte = data[(group * channels + c) * 4 + within / 2];
            int32_t nibble = (within % 2 == 0) ? (byte & 0x0F) : (byte >> 4);
            int32_t step = kSteps[index[c]];
            // With step 7, code 5 gives 0 + 1 + 7 = 8 and then raises the index by 4.
            int32_t diff = step >> 3;
            if (nibble & 1)
                diff += step >> 2;
            if (nibble & 2)
                diff += step >> 1;
            if (nibble & 4)
                diff += step;
            if (nibble & 8)
                diff = -diff;
            // Clamped before it is stored, so the next difference builds on the value actually
            // output.
            predictor[c] = std::clamp(predictor[c] + diff, -32768, 32767);
            index[c] = std::clamp(index[c] + kIndexChange[nibble & 7], 0, kMaxStepIndex);
            Put16(out + 2 * ((i + 1) * channels + c), predictor[c]);
        }
    }
    return true;
}
