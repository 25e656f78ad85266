/*
 * Converts PCM, MS ADPCM and IMA ADPCM to 16-bit PCM, one source block after another. Opening a
 * stream runs Describe, which checks the pair of formats and reduces it to a kind, a block size
 * and a frame count; sizing and conversion work from that description. A caller opens a stream,
 * prepares a header, converts with it as often as needed, unprepares it and closes the stream. A
 * handle is valid only while it is in one set guarded by a mutex. Of the state kept here, only the
 * last frame of a rate change passes from one block to the next.
 */
#include "Acm.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>
#include <mutex>
#include <new>
#include <set>

#include "AcmImaAdpcm.h"
#include "AcmMsAdpcm.h"
#include "CallFaults.h"

// Version 4.00 of the manager.
constexpr uint32_t kAcmVersion = 0x04000000;

// Describe picks the kind once; BlockFrames and DecodeBlock switch on it. A rate change has its
// own kind because its block is many frames, while a plain PCM block is a single frame.
enum class SourceKind { Pcm, PcmResampled, MsAdpcm, ImaAdpcm };

// The most channels the PCM converter changes the rate of, and the largest
// reduced rate ratio it takes (enough for every pair of common rates).
constexpr uint32_t kMaxResampledChannels = 8;
// The limit applies after reduction: 48000 to 44100 reduces to 160 and 147 and passes, while 44100
// to 44099 has no common factor and is refused. It also keeps a source block to at most 4096 * 16
// bytes.
constexpr uint32_t kMaxRateTerm = 4096;

// Everything but hasPrevious and previous is fixed once the stream is open. The kind tells which
// of the two ADPCM descriptions is filled in.
struct AcmStreamObject {
    SourceKind kind = SourceKind::Pcm;
    uint16_t channels = 0;
    uint16_t sourceBits = 0;     // PCM
    uint32_t sourceBlock = 0;    // bytes of one source block (PCM: sourceFrames frames)
    uint32_t framesPerBlock = 0; // frames a whole source block gives
    AcmMsAdpcmFormat msAdpcm;
    AcmImaAdpcmFormat imaAdpcm;
    // A rate change: sourceFrames input frames give framesPerBlock output
    // frames (the rate ratio in lowest terms).  Output frame j of the stream
    // lies at input position j * sourceFrames / framesPerBlock - 1 and is
    // interpolated linearly between its two neighbours; the frame before a
    // block is the last frame of the block converted before it.
    uint32_t frameBytes = 0;   // PCM: bytes of one input frame
    // Stays 1 unless the rate changes, so it must not be read as a frame count for ADPCM.
    uint32_t sourceFrames = 1; // PCM: input frames of one block
    // False on a new stream and after ACM_STREAMCONVERTF_START; ResampleBlock then seeds previous
    // from the first frame it is given.
    bool hasPrevious = false;
    // One value per channel, already scaled to 16 bits. The array is why Describe limits the
    // channels of a rate change; plain PCM never uses it.
    int32_t previous[kMaxResampledChannels] = {};
};

namespace {

// Guards the set of open streams, not the streams' contents.
std::mutex g_mutex;
// Call this with g_mutex held. The set is built on first use, so it does not depend on the order
// in which static objects are constructed.
std::set<HACMSTREAM>& Streams()
{
    static std::set<HACMSTREAM> streams;
    return streams;
}

// Each stream call asks this before it checks its own arguments, so an injected result wins over
// any argument error.
CallFaults<AcmCall, MMRESULT> g_faults;
// Zero means that no replacement is set and kAcmVersion is reported.
std::atomic<uint32_t> g_reportedVersion{0};

// Looks the pointer up by value and does not dereference it, so a stale or made-up handle is
// simply not found. The lock ends on return, so no other thread may close the stream while the
// caller goes on using it.
bool IsStream(HACMSTREAM stream)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return stream && Streams().count(stream) != 0;
}

// The words of a prepared header that remember what was prepared.
enum PreparedWord { kPreparedSrc, kPreparedSrcLength, kPreparedDst, kPreparedDstLength };

// Checks the pair and fills in the stream; ACMERR_NOTPOSSIBLE when it cannot
// be converted.

MMRESULT Describe(const WAVEFORMATEX* source, const WAVEFORMATEX* destination, AcmStreamObject& out)
{
    const WAVEFORMATEX& dst = *destination;
    // The output layout is fixed at two bytes per sample and no padding, which the decoders and
    // all the size sums rely on.
    if (dst.wFormatTag != WAVE_FORMAT_PCM || dst.wBitsPerSample != 16 || dst.nChannels != source->nChannels ||
        dst.nBlockAlign != 2u * dst.nChannels)
        return ACMERR_NOTPOSSIBLE;
    if (source->nChannels == 0 || source->nSamplesPerSec == 0 || dst.nSamplesPerSec == 0)
        return ACMERR_NOTPOSSIBLE;
    const bool rateChange = dst.nSamplesPerSec != source->nSamplesPerSec;
    // Only the PCM converter changes the rate, as the system's does.
    if (rateChange && source->wFormatTag != WAVE_FORMAT_PCM)
        return ACMERR_NOTPOSSIBLE;
    // From here on a refusal may leave out partly filled, so it is usable only after
    // MMSYSERR_NOERROR.
    out.channels = source->nChannels;
    switch (source->wFormatTag) {
    case WAVE_FORMAT_PCM:
        // The block must be exactly one packed frame, for example 2 bytes for 8-bit stereo,
        // because samples are later found by that stride.
        if ((source->wBitsPerSample != 8 && source->wBitsPerSample != 16) ||
            source->nBlockAlign != source->nChannels * (source->wBitsPerSample / 8u))
            return ACMERR_NOTPOSSIBLE;
        out.kind = SourceKind::Pcm;
        out.sourceBits = source->wBitsPerSample;
        out.frameBytes = source->nBlockAlign;
        out.sourceBlock = source->nBlockAlign;
        out.framesPerBlock = 1;
        if (rateChange) {
            // For 22050 to 44100 the common factor is 22050, so one input frame gives two output
            // frames. For 48000 to 44100 it is 300, so 160 frames give 147.
            const uint32_t common = std::gcd(dst.nSamplesPerSec, source->nSamplesPerSec);
            const uint32_t outFrames = dst.nSamplesPerSec / common;
            const uint32_t inFrames = source->nSamplesPerSec / common;
            // Checked before the block size is multiplied out, so the product below cannot
            // overflow.
            if (source->nChannels > kMaxResampledChannels || outFrames > kMaxRateTerm || inFrames > kMaxRateTerm)
                return ACMERR_NOTPOSSIBLE;
            out.kind = SourceKind::PcmResampled;
            out.sourceFrames = inFrames;
            out.sourceBlock = inFrames * source->nBlockAlign;
            out.framesPerBlock = outFrames;
        }
        return MMSYSERR_NOERROR;
    case WAVE_FORMAT_ADPCM:
        if (!AcmMsAdpcm_ReadFormat(source, out.msAdpcm))
            return ACMERR_NOTPOSSIBLE;
        out.kind = SourceKind::MsAdpcm;
        out.sourceBlock = out.msAdpcm.blockAlign;
        out.framesPerBlock = out.msAdpcm.samplesPerBlock;
        return MMSYSERR_NOERROR;
    case WAVE_FORMAT_IMA_ADPCM:
        if (!AcmImaAdpcm_ReadFormat(source, out.imaAdpcm))
            return ACMERR_NOTPOSSIBLE;
        out.kind = SourceKind::ImaAdpcm;
        out.sourceBlock = out.imaAdpcm.blockAlign;
        out.framesPerBlock = out.imaAdpcm.samplesPerBlock;
        return MMSYSERR_NOERROR;
    default:
        return ACMERR_NOTPOSSIBLE;
    }
}

// Frames a source block of `bytes` bytes (a whole or a short last one) gives.
uint32_t BlockFrames(const AcmStreamObject& stream, uint32_t bytes)
{
    // Must agree with what DecodeBlock writes, since acmStreamConvert checks the room and advances
    // its counts by this number.
    switch (stream.kind) {
    case SourceKind::Pcm:
        return bytes >= stream.sourceBlock ? 1 : 0;
    case SourceKind::PcmResampled:
        // At 147 input to 160 output frames, a rest of 10 frames gives 10 * 160 / 147 = 10. The
        // last of them, j = 9, reads input frames 7 and 8, so nothing past the rest is touched.
        if (bytes >= stream.sourceBlock)
            return stream.framesPerBlock;
        // The output frames whose both neighbours the short block holds.
        return uint32_t(uint64_t(bytes / stream.frameBytes) * stream.framesPerBlock / stream.sourceFrames);
    case SourceKind::MsAdpcm:
        return AcmMsAdpcm_BlockFrames(stream.msAdpcm, bytes);
    case SourceKind::ImaAdpcm:
        return AcmImaAdpcm_BlockFrames(stream.imaAdpcm, bytes);
    }
    return 0;
}

// Sample c of input frame `frame` of a PCM block, as a signed 16-bit value.
int32_t PcmSample(const AcmStreamObject& stream, const uint8_t* block, uint32_t frame, uint32_t c)
{
    const uint8_t* at = block + size_t(frame) * stream.frameBytes;
    // The midpoint 128 becomes 0, 0 becomes -32768 and 255 becomes 32512.
    if (stream.sourceBits == 8)
        return (int32_t(at[c]) - 128) * 256;
    return int16_t(uint16_t(at[2 * c] | at[2 * c + 1] << 8));
}

// `frames` output frames of a block of `bytes` bytes at the other rate.
void ResampleBlock(AcmStreamObject& stream, const uint8_t* block, uint32_t bytes, uint8_t* out, uint32_t frames)
{
    // Bytes after the last whole frame are ignored.
    const uint32_t inFrames = bytes / stream.frameBytes;
    if (inFrames == 0)
        return;
    // Signed, so that the products with negative samples below stay signed.
    const int64_t p = stream.framesPerBlock;
    // With nothing before the block, its first frame stands in for the missing neighbour, so the
    // output begins level at that value instead of rising from zero.
    if (!stream.hasPrevious) {
        for (uint32_t c = 0; c < stream.channels; ++c)
            stream.previous[c] = PcmSample(stream, block, 0, c);
        stream.hasPrevious = true;
    }
    for (uint32_t j = 0; j < frames; ++j) {
        // Input position j q / p - 1: frame k, k + 1 and the fraction f / p.
        const uint64_t position = uint64_t(j) * stream.sourceFrames;
        // With one input frame giving two, j = 0 has k = -1 and f = 0 and yields the previous
        // frame; j = 1 has k = -1 and f = 1 and yields the mean of the previous frame and frame 0.
        // The output thus runs one input frame late, which lets a block be finished without seeing
        // the next one.
        const int64_t k = int64_t(position / uint64_t(p)) - 1;
        const int64_t f = int64_t(position % uint64_t(p));
        for (uint32_t c = 0; c < stream.channels; ++c) {
            const int64_t x0 = k < 0 ? stream.previous[c] : PcmSample(stream, block, uint32_t(k), c);
            const int64_t x1 = PcmSample(stream, block, uint32_t(k + 1), c);
            const int64_t sum = x0 * (p - f) + x1 * f;
            // Rounds to nearest with halves away from zero, alike for both signs: with p = 2, a
            // sum of 3 gives 2 and -3 gives -2. The result lies between x0 and x1, so it fits 16
            // bits.
            const int64_t value = sum >= 0 ? (sum + p / 2) / p : -((-sum + p / 2) / p);
            const uint16_t bits = uint16_t(int16_t(value));
            out[size_t(j) * 2 * stream.channels + 2 * c] = uint8_t(bits);
            out[size_t(j) * 2 * stream.channels + 2 * c + 1] = uint8_t(bits >> 8);
        }
    }
    // Must follow the loop, which still needs the old values wherever k is -1.
    for (uint32_t c = 0; c < stream.channels; ++c)
        stream.previous[c] = PcmSample(stream, block, inFrames - 1, c);
}

// False can come only from the ADPCM decoders; the caller then leaves the block out of its used
// counts.
bool DecodeBlock(AcmStreamObject& stream, const uint8_t* block, uint32_t bytes, uint8_t* out, uint32_t frames)
{
    switch (stream.kind) {
    case SourceKind::PcmResampled:
        ResampleBlock(stream, block, bytes, out, frames);
        return true;
    // Describe sets plain PCM to one frame per block, so exactly one frame is written here and
    // bytes and frames are not needed.
    case SourceKind::Pcm:
        for (uint32_t c = 0; c < stream.channels; ++c) {
            if (stream.sourceBits == 8) {
                // Unsigned 8-bit samples centred on 128 become signed 16-bit ones.
                out[2 * c] = 0;
                // Flipping the top bit subtracts 128, and storing the result as the high byte
                // multiplies it by 256, as PcmSample does: 0xFF becomes 0x7F00, or 32512.
                out[2 * c + 1] = uint8_t(block[c] ^ 0x80);
            } else {
                out[2 * c] = block[2 * c];
                out[2 * c + 1] = block[2 * c + 1];
            }
        }
        return true;
    case SourceKind::MsAdpcm:
        return AcmMsAdpcm_DecodeBlock(stream.msAdpcm, block, bytes, out, frames);
    case SourceKind::ImaAdpcm:
        return AcmImaAdpcm_DecodeBlock(stream.imaAdpcm, block, bytes, out, frames);
    }
    return false;
}

} // namespace

uint32_t acmGetVersion()
{
    uint32_t version = g_reportedVersion.load();
    return version ? version : kAcmVersion;
}

MMRESULT acmStreamOpen(HACMSTREAM* stream, HACMDRIVER driver, const WAVEFORMATEX* source,
                       const WAVEFORMATEX* destination, const WAVEFILTER* filter, uintptr_t, uintptr_t,
                       uint32_t flags)
{
    // Done before anything can fail, so a failed open, even an injected one, leaves a null handle.
    // A query leaves the caller's handle alone.
    if (stream && !(flags & ACM_STREAMOPENF_QUERY))
        *stream = nullptr;
    MMRESULT faulted;
    if (g_faults.Check(AcmCall::StreamOpen, faulted))
        return faulted;
    if ((flags & ~(ACM_STREAMOPENF_QUERY | ACM_STREAMOPENF_NONREALTIME)) != 0)
        return MMSYSERR_INVALFLAG;
    if (!source || !destination || (!stream && !(flags & ACM_STREAMOPENF_QUERY)))
        return MMSYSERR_INVALPARAM;
    if (driver)
        return MMSYSERR_INVALHANDLE; // no drivers are installed besides the default one
    if (filter)
        return ACMERR_NOTPOSSIBLE;
    // Described on the stack first, so a query or a refused pair allocates nothing.
    AcmStreamObject description;
    MMRESULT result = Describe(source, destination, description);
    if (result != MMSYSERR_NOERROR || (flags & ACM_STREAMOPENF_QUERY))
        return result;
    HACMSTREAM created = new (std::nothrow) AcmStreamObject(description);
    if (!created)
        return MMSYSERR_NOMEM;
    {
        // The other calls accept the handle only once it is in the set.
        std::lock_guard<std::mutex> lock(g_mutex);
        Streams().insert(created);
    }
    *stream = created;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamSize(HACMSTREAM stream, uint32_t input, uint32_t* output, uint32_t flags)
{
    MMRESULT faulted;
    if (g_faults.Check(AcmCall::StreamSize, faulted))
        return faulted;
    if (!IsStream(stream))
        return MMSYSERR_INVALHANDLE;
    if (!output)
        return MMSYSERR_INVALPARAM;
    if (flags != ACM_STREAMSIZEF_SOURCE && flags != ACM_STREAMSIZEF_DESTINATION)
        return MMSYSERR_INVALFLAG;
    // Computed in 64 bits, so a result too large for the caller's 32-bit count is caught below
    // instead of wrapping.
    uint64_t outBlock = uint64_t(stream->framesPerBlock) * stream->channels * 2u;
    uint64_t size;
    // For 16-bit mono from 22050 to 44100 a block is 2 bytes in and 4 out: 5 source bytes round up
    // to 3 blocks and 12 bytes, and 10 destination bytes hold 2 blocks, or 4 source bytes.
    if (flags == ACM_STREAMSIZEF_SOURCE)
        size = (uint64_t(input) + stream->sourceBlock - 1) / stream->sourceBlock * outBlock;
    else
        size = uint64_t(input) / outBlock * stream->sourceBlock;
    // Zero comes from an empty input or from a destination smaller than one block's output.
    if (size == 0 || size > UINT32_MAX)
        return ACMERR_NOTPOSSIBLE;
    *output = uint32_t(size);
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamPrepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, uint32_t flags)
{
    MMRESULT faulted;
    if (g_faults.Check(AcmCall::PrepareHeader, faulted))
        return faulted;
    if (!IsStream(stream))
        return MMSYSERR_INVALHANDLE;
    if (flags != 0)
        return MMSYSERR_INVALFLAG;
    if (!header || header->cbStruct < sizeof(ACMSTREAMHEADER) || (!header->pbSrc && header->cbSrcLength) ||
        (!header->pbDst && header->cbDstLength))
        return MMSYSERR_INVALPARAM;
    // A second prepare succeeds but records nothing, so a header given new buffers must be
    // unprepared first, while it still holds the old ones.
    if (header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)
        return MMSYSERR_NOERROR;
    header->dwReservedDriver[kPreparedSrc] = reinterpret_cast<uintptr_t>(header->pbSrc);
    header->dwReservedDriver[kPreparedSrcLength] = header->cbSrcLength;
    header->dwReservedDriver[kPreparedDst] = reinterpret_cast<uintptr_t>(header->pbDst);
    header->dwReservedDriver[kPreparedDstLength] = header->cbDstLength;
    header->fdwStatus =
        (header->fdwStatus & ~ACMSTREAMHEADER_STATUSF_DONE) | ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, uint32_t flags)
{
    MMRESULT faulted;
    if (g_faults.Check(AcmCall::UnprepareHeader, faulted))
        return faulted;
    if (!IsStream(stream))
        return MMSYSERR_INVALHANDLE;
    if (flags != 0)
        return MMSYSERR_INVALFLAG;
    if (!header || header->cbStruct < sizeof(ACMSTREAMHEADER))
        return MMSYSERR_INVALPARAM;
    if (!(header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED))
        return ACMERR_UNPREPARED;
    // Unlike acmStreamConvert, this wants the exact lengths. A caller that shortened cbSrcLength
    // for a last piece must restore it before unpreparing.
    if (header->dwReservedDriver[kPreparedSrc] != reinterpret_cast<uintptr_t>(header->pbSrc) ||
        header->dwReservedDriver[kPreparedSrcLength] != header->cbSrcLength ||
        header->dwReservedDriver[kPreparedDst] != reinterpret_cast<uintptr_t>(header->pbDst) ||
        header->dwReservedDriver[kPreparedDstLength] != header->cbDstLength)
        return MMSYSERR_INVALPARAM;
    header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
    std::memset(header->dwReservedDriver, 0, sizeof(header->dwReservedDriver));
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamConvert(HACMSTREAM stream, ACMSTREAMHEADER* header, uint32_t flags)
{
    MMRESULT faulted;
    if (g_faults.Check(AcmCall::StreamConvert, faulted))
        return faulted;
    if (!IsStream(stream))
        return MMSYSERR_INVALHANDLE;
    if ((flags & ~(ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END)) != 0)
        return MMSYSERR_INVALFLAG;
    if (!header || header->cbStruct < sizeof(ACMSTREAMHEADER))
        return MMSYSERR_INVALPARAM;
    if (!(header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED))
        return ACMERR_UNPREPARED;
    // The buffers must be the prepared ones, the lengths no longer.
    if (header->dwReservedDriver[kPreparedSrc] != reinterpret_cast<uintptr_t>(header->pbSrc) ||
        header->dwReservedDriver[kPreparedDst] != reinterpret_cast<uintptr_t>(header->pbDst) ||
        header->cbSrcLength > header->dwReservedDriver[kPreparedSrcLength] ||
        header->cbDstLength > header->dwReservedDriver[kPreparedDstLength])
        return MMSYSERR_INVALPARAM;

    header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_DONE;
    // Only a rate change has anything to forget here. ACM_STREAMCONVERTF_END is accepted but
    // changes nothing.
    if (flags & ACM_STREAMCONVERTF_START)
        stream->hasPrevious = false; // a new stream of data: nothing before it
    header->cbSrcLengthUsed = 0;
    header->cbDstLengthUsed = 0;
    // Bytes of an output frame, not the stream's frameBytes, which measures an input frame.
    const uint32_t frameBytes = 2u * stream->channels;
    const uint32_t block = stream->sourceBlock;
    const uint32_t wholeOut = stream->framesPerBlock * frameBytes;
    uint32_t srcUsed = 0, dstUsed = 0;
    MMRESULT result = MMSYSERR_NOERROR;
    // Whole blocks, as long as their output fits.
    while (header->cbSrcLength - srcUsed >= block && header->cbDstLength - dstUsed >= wholeOut) {
        if (!DecodeBlock(*stream, header->pbSrc + srcUsed, block, header->pbDst + dstUsed,
                         stream->framesPerBlock)) {
            // The failed block is not counted, though its part of the destination may already have
            // been written to.
            result = MMSYSERR_ERROR;
            break;
        }
        srcUsed += block;
        dstUsed += wholeOut;
    }
    // A short last block when not converting whole blocks only; one whose
    // headers are not all there gives nothing.
    uint32_t rest = header->cbSrcLength - srcUsed;
    // A rest of a block or more means the destination was full, so it stays for the next call. So
    // does any short rest under ACM_STREAMCONVERTF_BLOCKALIGN.
    if (result == MMSYSERR_NOERROR && !(flags & ACM_STREAMCONVERTF_BLOCKALIGN) && rest > 0 && rest < block) {
        uint32_t frames = BlockFrames(*stream, rest);
        // A rest that gives no frames still counts as used, so a caller looping until its source
        // is gone does not stall on it.
        if (frames == 0 || header->cbDstLength - dstUsed >= frames * frameBytes) {
            if (frames &&
                !DecodeBlock(*stream, header->pbSrc + srcUsed, rest, header->pbDst + dstUsed, frames)) {
                result = MMSYSERR_ERROR;
            } else {
                srcUsed += rest;
                dstUsed += frames * frameBytes;
            }
        }
    }
    header->cbSrcLengthUsed = srcUsed;
    header->cbDstLengthUsed = dstUsed;
    // Set after a decoding error too, so the return value, not this bit, tells success.
    header->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
    return result;
}

// An injected fault returns before the stream is removed, so the stream stays open and still
// counts in Acm_OpenStreamCount.
MMRESULT acmStreamClose(HACMSTREAM stream, uint32_t flags)
{
    MMRESULT faulted;
    if (g_faults.Check(AcmCall::StreamClose, faulted))
        return faulted;
    if (flags != 0)
        return MMSYSERR_INVALFLAG;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Removal under the lock lets only one close of a handle succeed; a second finds nothing
        // and never reaches the delete.
        if (!stream || !Streams().erase(stream))
            return MMSYSERR_INVALHANDLE;
    }
    delete stream;
    return MMSYSERR_NOERROR;
}

void Acm_SetFault(AcmCall call, MMRESULT result, int times)
{
    g_faults.Set(call, result, times);
}

void Acm_ClearFaults()
{
    g_faults.Clear();
}

int Acm_CallCount(AcmCall call)
{
    return g_faults.Count(call);
}

void Acm_ResetCallCounts()
{
    g_faults.ResetCounts();
}

void Acm_SetReportedVersion(uint32_t version)
{
    g_reportedVersion = version;
}

int Acm_OpenStreamCount()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return int(Streams().size());
}
