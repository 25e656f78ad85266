/*
 * Turns blocks of MS ADPCM into 16-bit PCM. AcmMsAdpcm_ReadFormat must succeed first: it fills the
 * record from which the other two take the channel count, block size and coefficients.
 * AcmMsAdpcm_DecodeBlock asks AcmMsAdpcm_BlockFrames how many frames the bytes can give before it
 * reads any of them. Nothing is carried from one block to the next, since each block header
 * restarts the predictor.
 */
#include "AcmMsAdpcm.h"

#include <algorithm>
#include <cstring>

namespace {

// How the step size follows each coded nibble.
constexpr int32_t kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                     768, 614, 512, 409, 307, 230, 230, 230};
// Keeps the step from overflowing on a stream that drives it up without end.
constexpr int32_t kMaxDelta = INT32_MAX / 768;

uint16_t U16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

int16_t S16(const uint8_t* p)
{
    return int16_t(U16(p));
}

void Put16(uint8_t* p, int32_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

} // namespace

bool AcmMsAdpcm_ReadFormat(const WAVEFORMATEX* format, AcmMsAdpcmFormat& out)
{
    if (!format || format->wFormatTag != WAVE_FORMAT_ADPCM || format->wBitsPerSample != 4)
        return false;
    uint16_t channels = format->nChannels;
    if (channels < 1 || channels > 2 || format->nSamplesPerSec == 0)
        return false;
    if (format->nBlockAlign < 7u * channels || format->cbSize < 4)
        return false;
    const uint8_t* extra = reinterpret_cast<const uint8_t*>(format) + sizeof(WAVEFORMATEX);
    uint16_t samplesPerBlock = U16(extra);
    uint16_t count = U16(extra + 2);
    // Seven header bytes per channel already give two frames, and each later byte holds two
    // samples. A mono block of 256 bytes gives (256 - 7) * 2 / 1 + 2 = 500 frames at most.
    uint32_t maxFrames = (format->nBlockAlign - 7u * channels) * 2u / channels + 2u;
    if (samplesPerBlock < 2 || samplesPerBlock > maxFrames)
        return false;
    // The upper limit is the size of the coefficient table, and the size test keeps the copy loop
    // below within the extra bytes: 7 pairs need 4 + 28 = 32.
    if (count < 1 || count > 256 || format->cbSize < 4u + 4u * count)
        return false;
    // Written only after the last check, so a refused format leaves the caller's record as it was.
    out.channels = channels;
    out.blockAlign = format->nBlockAlign;
    out.samplesPerBlock = samplesPerBlock;
    out.coefficientCount = count;
    for (uint16_t i = 0; i < count; ++i) {
        out.coefficients[i][0] = S16(extra + 4 + 4 * i);
        out.coefficients[i][1] = S16(extra + 6 + 4 * i);
    }
    return true;
}

uint32_t AcmMsAdpcm_BlockFrames(const AcmMsAdpcmFormat& format, uint32_t bytes)
{
    uint32_t header = 7u * format.channels;
    // A default-constructed record has no channels, which would divide by zero below.
    if (format.channels == 0 || bytes < header)
        return 0;
    bytes = std::min<uint32_t>(bytes, format.blockAlign);
    uint32_t frames = (bytes - header) * 2u / format.channels + 2u;
    return std::min<uint32_t>(frames, format.samplesPerBlock);
}

bool AcmMsAdpcm_DecodeBlock(const AcmMsAdpcmFormat& format, const uint8_t* block, uint32_t bytes,
                            uint8_t* out, uint32_t frames)
{
    const uint32_t channels = format.channels;
    // This limit keeps the header and nibble reads inside the block, whatever frame count the
    // caller asks for.
    frames = std::min(frames, AcmMsAdpcm_BlockFrames(format, bytes));
    if (frames == 0)
        return true;
    int32_t coef1[2], coef2[2], delta[2], sample1[2], sample2[2];
    for (uint32_t c = 0; c < channels; ++c) {
        // The header is grouped by field, then by channel. In stereo the predictors lie at bytes 0
        // and 1, the steps at 2 to 5, the newer samples at 6 to 9 and the older ones at 10 to 13.
        uint8_t predictor = block[c];
        if (predictor >= format.coefficientCount)
            return false;
        coef1[c] = format.coefficients[predictor][0];
        coef2[c] = format.coefficients[predictor][1];
        delta[c] = S16(block + channels + 2 * c);
        sample1[c] = S16(block + 3 * channels + 2 * c);
        sample2[c] = S16(block + 5 * channels + 2 * c);
    }
    // The header's samples come first, the older one before the newer one.
    for (uint32_t c = 0; c < channels; ++c)
        Put16(out + 2 * c, sample2[c]);
    if (frames > 1)
        for (uint32_t c = 0; c < channels; ++c)
            Put16(out + 2 * (channels + c), sample1[c]);
    const uint8_t* data = block + 7 * channels;
    uint32_t nibbles = (frames > 2 ? frames - 2 : 0) * channels;
    for (uint32_t n = 0; n < nibbles; ++n) {
        // The high nibble comes first, so in stereo it belongs to channel 0 and the low one to
        // channel 1.
        uint32_t c = n % channels;
        uint8_t byte = data[n / 2];
        int32_t nibble = (n % 2 == 0) ? (byte >> 4) : (byte & 0x0F);
        int32_t signedNibble = nibble >= 8 ? nibble - 16 : nibble;
        // The prediction's fixed point divides by 256, rounding toward zero.
        int64_t predicted = (int64_t(sample1[c]) * coef1[c] + int64_t(sample2[c]) * coef2[c]) / 256;
        // With samples 100 and 50, coefficients 512 and -256, step 16 and nibble 3, the prediction
        // is 150 and the value 150 + 3 * 16 = 198.
        int64_t value = std::clamp<int64_t>(predicted + int64_t(signedNibble) * delta[c], -32768, 32767);
        sample2[c] = sample1[c];
        sample1[c] = int32_t(value);
        Put16(out + 2 * (2 * channels + n), int32_t(value));
        // The table is indexed by the unsigned nibble. Entries below 256 shrink the step and
        // larger ones grow it; step 16 with nibble 3 gives 14, which the floor lifts back to 16.
        int64_t next = int64_t(kAdaptation[nibble]) * delta[c] / 256;
        delta[c] = int32_t(std::clamp<int64_t>(next, 16, kMaxDelta));
    }
    return true;
}
