/*
 * Streams a PCM or MS ADPCM sound into a looping DirectSound buffer and drives its level and
 * fades. Open fixes the block sizes, SeekToTime may then move the start, and repeated Service
 * calls act on the state: Start on the first pass, Refill and FadeStep after it. Refill measures
 * how far the play cursor has moved and passes whole blocks from the reader through the conversion
 * stream into the ring. The channels share the work buffers, formats, clock and master volume, so
 * calls on different channels must not overlap.
 */
#include "Q_SoundChannel.h"

#include <cmath>
#include <cstring>
#include <numeric>

#include "dsound/DSound.h"
#include "dsound/DirectSound3DBuffer.h"
#include "dsound/DirectSoundBuffer.h"

namespace {

// Hundredths of a decibel per decade of the volume factor.
constexpr double kDecibelFactor = 3986.313720703125;

// The block size is set before the byte rate, which is derived from it: stereo at 44100 Hz gives 4
// bytes a frame and 176400 bytes a second.
WAVEFORMATEX PcmFormat(uint16_t channels, uint32_t rate)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = uint16_t(2 * channels);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    format.cbSize = 0;
    return format;
}

uint64_t Now()
{
    return g_SoundChannelData.clock.GetTimeMs();
}

} // namespace

// The work buffers hold data only within one Fill or FillWrapped call, so one set serves the
// channels in turn. The formats are handed out by address and have to outlive the channels.
Q_SoundChannelData g_SoundChannelData;

Q_SoundChannelData::Q_SoundChannelData()
    : mono44100(PcmFormat(1, 44100)), mono22050(PcmFormat(1, 22050)), stereo44100(PcmFormat(2, 44100)),
      fillSource(), fillConverted(), wrapSource(), wrapConverted()
{
}

// Volume 0.5 gives 3986.31 * log10(0.5) = -1200, which is 12 dB down. Below about 0.0031 the
// result would pass DSBVOLUME_MIN and is held there.
int32_t Q_SoundAttenuation(float volume)
{
    // The negated comparison also catches a volume that is not a number, and it keeps zero and
    // negative values away from log10.
    if (!(volume > 0.0f))
        return DSBVOLUME_MIN;
    if (volume >= 1.0f)
        return DSBVOLUME_MAX;
    double hundredths = std::trunc(kDecibelFactor * std::log10(double(volume)));
    return hundredths < DSBVOLUME_MIN ? DSBVOLUME_MIN : int32_t(hundredths);
}

// The sign names the side that keeps its full level: 0.5 gives 1200, which lowers the left channel
// by 12 dB, and -0.5 gives -1200, which lowers the right. The ends are handled first because log10
// would get 0 there.
int32_t Q_SoundPan(float pan)
{
    if (pan <= -1.0f)
        return DSBPAN_LEFT;
    if (pan >= 1.0f)
        return DSBPAN_RIGHT;
    if (!(pan == pan)) // not a number: centred
        return DSBPAN_CENTER;
    double hundredths =
        pan >= 0.0f ? -kDecibelFactor * std::log10(1.0 - pan) : kDecibelFactor * std::log10(1.0 + pan);
    hundredths = std::trunc(hundredths);
    if (hundredths < DSBPAN_LEFT)
        return DSBPAN_LEFT;
    if (hundredths > DSBPAN_RIGHT)
        return DSBPAN_RIGHT;
    return int32_t(hundredths);
}

Q_SoundChannel::Q_SoundChannel()
{
    Reset();
}

// The reader and the stream are closed through Reset; the DirectSound buffers are not released
// here.
Q_SoundChannel::~Q_SoundChannel()
{
    Reset();
}

void Q_SoundChannel::SetGroup(int32_t newGroup)
{
    group = newGroup;
    Reset();
}

// The callback and its argument are cleared too, so code that still has to run the callback copies
// both first, as Service and Stop do. The DirectSound buffer is not stopped here.
void Q_SoundChannel::Reset()
{
    name.Clear();
    mount = nullptr;
    image = nullptr;
    imageSize = 0;
    endCallback = nullptr;
    callbackArgument = 0;
    volume = 0.0f;
    pan = 0.0f;
    loop = 0;
    ready = 0;
    pauseTime = 0;
    destinationFormat = nullptr;
    sourceBlockAlign = decodedBlockBytes = sourceDataBytes = totalOutputBytes = 0;
    ringBytes = kRingBytes;
    outputFrameBytes = samplesPerBlock = outputBlockBytes = blockCount = totalFrames = 0;
    endReached = endPosition = writtenBytes = playedBytes = lastPlayCursor = writeCursor = 0;
    fadeActive = 0;
    fadeStart = 0;
    fadeDuration = fadeFrom = fadeTo = 0.0f;
    stopAfterFade = pauseAfterFade = setVolumeAfterFade = 0;
    pendingVolume = 0.0f;
    stream.Close();
    reader.Close();
}

void Q_SoundChannel::CloseSource()
{
    reader.Close();
    stream.Close();
}

// The parameters need the parsed format and data size, so the reader opens first. They also depend
// on the group, which has to be set before this call.
int Q_SoundChannel::Open(int fromMemory)
{
    int result = fromMemory ? reader.OpenMemory(image, imageSize) : reader.OpenFile(name, mount);
    if (result == 0)
        result = ComputeStreamParameters(reader);
    if (result != 0)
        reader.Close();
    return result;
}

// A source with two or more channels goes to stereo even in group 3; a mono source there gets
// 22050 Hz.
const WAVEFORMATEX* Q_SoundChannel::DestinationFor(const WAVEFORMATEX& format) const
{
    if (format.nChannels > 1)
        return &g_SoundChannelData.stereo44100;
    if (group == 3)
        return &g_SoundChannelData.mono22050;
    return &g_SoundChannelData.mono44100;
}

int Q_SoundChannel::ComputeStreamParameters(Q_WaveReader& source)
{
    const WAVEFORMATEX* format = source.GetFormat();
    const uint32_t formatSize = source.GetFormatSize();
    if (!format || formatSize < WAVE_PCM_FORMAT_BYTES)
        return 6;
    const uint32_t channels = format->nChannels;
    const uint32_t bits = format->wBitsPerSample;
    // Nothing without channels, a rate or a block size can be streamed, and
    // the sizes below divide by them.
    if (channels == 0 || format->nSamplesPerSec == 0 || format->nBlockAlign == 0)
        return 6;
    uint32_t bytesPerSample;
    uint32_t ratio; // output bytes per source byte at the source's rate
    uint32_t blockSamples;
    // A rate change (PCM only): q source frames give p output frames.
    uint32_t p = 1, q = 1;
    if (format->wFormatTag == WAVE_FORMAT_PCM) {
        // The conversion always gives 16-bit samples: 8-bit data doubles.
        if (bits == 8) {
            bytesPerSample = 2;
            ratio = 2;
        } else {
            bytesPerSample = bits / 8;
            ratio = 1;
        }
        // From 48000 to 44100 Hz the common divisor is 300, so p is 147 and q is 160. At equal
        // rates both are 1 and a block is a single frame.
        const uint32_t rate = DestinationFor(*format)->nSamplesPerSec;
        const uint32_t common = std::gcd(rate, format->nSamplesPerSec);
        p = rate / common;
        q = format->nSamplesPerSec / common;
        blockSamples = q; // a PCM block is one frame, or the conversion's q frames
    } else if (format->wFormatTag == WAVE_FORMAT_ADPCM) {
        // The order of the tests matters: cbSize is the last field of WAVEFORMATEX, so it is read
        // only once the record is known to be longer than that.
        if (bits == 0 || formatSize < sizeof(WAVEFORMATEX) + 2 ||
            formatSize < sizeof(WAVEFORMATEX) + uint32_t(format->cbSize) || source.GetSamplesPerBlock() == 0)
            return 6;
        // With 4-bit samples this gives 2 bytes per output sample. The ratio of 4 is an upper
        // bound because of the block header: a 512-byte mono block of 1012 samples yields 2024
        // bytes, while decodedBlockBytes becomes 2048.
        bytesPerSample = 8 / bits;
        ratio = 4;
        blockSamples = source.GetSamplesPerBlock();
    } else {
        return 6;
    }
    // The 64-bit products cannot wrap below the limits. For 16-bit stereo from 48000 to 44100 Hz,
    // block is 4 * 160 = 640 and decoded is 4 * 147 = 588. Refill relies on both limits holding at
    // least one block.
    const uint64_t block = uint64_t(format->nBlockAlign) * q;
    const uint64_t decoded = uint64_t(format->nBlockAlign) * ratio * p;
    if (decoded > kRingBytes || block > Q_SoundChannelData::kWorkBufferBytes)
        return 6; // not even one block fits in the ring or the work buffers
    sourceBlockAlign = uint32_t(block);
    decodedBlockBytes = uint32_t(decoded);
    sourceDataBytes = source.GetDataSize();
    outputFrameBytes = bytesPerSample * channels;
    samplesPerBlock = blockSamples;
    // The division by q is exact: for PCM samplesPerBlock equals q, and for ADPCM q is 1.
    outputBlockBytes = outputFrameBytes * samplesPerBlock / q * p;
    blockCount = sourceDataBytes / sourceBlockAlign;
    uint64_t total = uint64_t(outputBlockBytes) * blockCount;
    totalFrames = samplesPerBlock * blockCount;
    if (q > 1) {
        // The conversion gives output frames for a short last block as well.
        const uint64_t frames = sourceDataBytes / format->nBlockAlign;
        // Counting frames keeps the short last block: 1000 source frames at 147 to 160 fill only 6
        // blocks, or 960 frames, yet give 918 output frames.
        total = frames * p / q * outputFrameBytes;
        totalFrames = uint32_t(frames);
    }
    totalOutputBytes = total > UINT32_MAX ? UINT32_MAX : uint32_t(total);
    // A fact chunk gives the true length of a sound whose last block is not full.
    if (source.GetFactSize() == 4) {
        // The fact count can shorten the sound but not lengthen it. Ten mono ADPCM blocks of 1012
        // samples make 20240 bytes; a count of 10000 cuts them to 20000.
        uint64_t factBytes = uint64_t(source.GetFactSampleCount()) * p / q * outputFrameBytes;
        if (factBytes < totalOutputBytes) {
            totalOutputBytes = uint32_t(factBytes);
            totalFrames = source.GetFactSampleCount();
        }
    }
    ringBytes = kRingBytes;
    endReached = endPosition = writtenBytes = playedBytes = lastPlayCursor = writeCursor = 0;
    return 0;
}

// For ADPCM this is more than the blocks really yield, so it serves as room for the conversion and
// not as a count of bytes produced.
uint32_t Q_SoundChannel::OutputBytesOf(uint32_t sourceBytes) const
{
    if (sourceBlockAlign == 0)
        return 0;
    return uint32_t(uint64_t(sourceBytes) * decodedBlockBytes / sourceBlockAlign);
}

// Rounds down to whole blocks: with blocks of 640 source and 588 output bytes, 1000 output bytes
// give 640.
uint32_t Q_SoundChannel::SourceBytesOf(uint32_t outputBytes) const
{
    if (decodedBlockBytes == 0)
        return 0;
    return outputBytes / decodedBlockBytes * sourceBlockAlign;
}

// totalFrames counts frames at the source's own rate even when the sound is converted, so it is
// divided by that rate. ComputeStreamParameters has to run on the same source first.
int Q_SoundChannel::GetDuration(Q_WaveReader& source, float* seconds)
{
    const WAVEFORMATEX* format = source.GetFormat();
    uint32_t rate = format ? format->nSamplesPerSec : 0;
    if (totalFrames == 0 || rate == 0) {
        *seconds = 0.0f;
        return 1;
    }
    *seconds = float(totalFrames) / float(rate);
    return 0;
}

// Rounds down to the start of a block. One second of 48000 Hz 16-bit stereo, in blocks of 160
// frames, is block 300: source byte 192000 and output byte 176400. writeCursor is not moved, so
// the call belongs between Open and Start.
int Q_SoundChannel::SeekToTime(float seconds)
{
    const WAVEFORMATEX* format = reader.GetFormat();
    if (!format || samplesPerBlock == 0)
        return 1;
    uint32_t frames = uint32_t(double(format->nSamplesPerSec) * seconds);
    uint32_t blocks = frames / samplesPerBlock;
    uint64_t position = uint64_t(blocks) * sourceBlockAlign;
    if (position >= sourceDataBytes)
        return 1;
    if (reader.SeekData(uint32_t(position)) != 0)
        return 5;
    // Equal counters tell Refill that nothing lies ahead of the play cursor. They start at the
    // seek point because the end position is counted from the start of the sound.
    writtenBytes = playedBytes = blocks * outputBlockBytes;
    lastPlayCursor = 0;
    return 0;
}

void Q_SoundChannel::Service()
{
    if (state == kStopRequested) {
        handle = 0;
        state = kFree;
        return;
    }
    if (state == kFree)
        return;
    if (state == kStarting) {
        if (!ready)
            return;
        if (Start() != 0) {
            // Both are copied before Reset clears them. Nothing is touched after the callback,
            // which may have started another play on this channel.
            SoundEndCallback callback = endCallback;
            uint32_t argument = callbackArgument;
            handle = 0;
            state = kFree;
            Reset();
            if (callback)
                callback(argument);
            return;
        }
        // Started: the ring is refilled once more in this pass.
    }
    if (state == kPlaying && Refill() != 0) {
        // The source is gone (a read or a conversion failed): the play
        // cannot go on, so it ends as if stopped.
        Stop(0.0f);
        return;
    }
    // Refill can end the play through Stop and still return 0, so the state is read again.
    if (state != kFree && state != kStopRequested)
        FadeStep();
}

// The stream, the level, the cursor and a first fill all come before Play, so the buffer does not
// sound with old data or an old level. A failure closes the source and leaves the state alone;
// Service then frees the channel.
int Q_SoundChannel::Start()
{
    const WAVEFORMATEX* format = reader.GetFormat();
    if (!format || !buffer) {
        CloseSource();
        return 2;
    }
    destinationFormat = DestinationFor(*format);
    int result = stream.Open(format, destinationFormat);
    if (result != 0) {
        CloseSource();
        return result;
    }
    if (fadeActive) {
        result = ApplyVolume(0.0f);
        fadeStart = Now(); // a fade-in counts from the moment the sound starts
    } else {
        result = ApplyVolume(1.0f);
    }
    if (result != 0) {
        CloseSource();
        return result;
    }
    if (DSound_Failed(buffer->SetCurrentPosition(0))) {
        CloseSource();
        return 2;
    }
    lastPlayCursor = 0;
    result = Refill();
    if (result != 0) {
        CloseSource();
        return result;
    }
    // Looping is what makes the buffer a ring: without it DirectSound would stop at the end of the
    // buffer.
    if (DSound_Failed(buffer->Play(0, 0, DSBPLAY_LOOPING))) {
        CloseSource();
        return 1;
    }
    state = kPlaying;
    return 0;
}

int Q_SoundChannel::Refill()
{
    if (!ready)
        return 0;
    uint32_t cursor = 0;
    if (DSound_Failed(buffer->GetCurrentPosition(&cursor, nullptr))) {
        CloseSource();
        return 2;
    }
    // The cursor is only a place in the ring, so a move from 24000 to 500 counts as 576 + 500 =
    // 1076 bytes. A full lap between two passes would go unseen; at 44100 Hz stereo a lap lasts
    // 24576 / 176400, about 0.14 seconds.
    playedBytes += cursor >= lastPlayCursor ? cursor - lastPlayCursor : ringBytes - lastPlayCursor + cursor;
    // The play ends when the last byte has been passed by the cursor, not when it has been
    // written.
    if (endReached && !loop && playedBytes >= endPosition) {
        Stop(0.0f);
        return 0;
    }
    // The counters are compared as a signed distance: after a loop wrap the
    // played count runs behind zero until the cursor passes the loop point.
    int32_t distance = int32_t(writtenBytes - playedBytes);
    uint32_t ahead = distance > 0 ? uint32_t(distance) : 0;
    if (ahead > ringBytes)
        ahead = ringBytes;
    // With 20000 bytes ahead and decoded blocks of 588, the free 4576 bytes take 7 blocks, or 4116
    // bytes.
    uint32_t toFill = (ringBytes - ahead) / decodedBlockBytes * decodedBlockBytes;
    // A source read at a higher rate than it plays may not exceed the work
    // buffers: the rest is filled at the next pass.
    const uint32_t most = Q_SoundChannelData::kWorkBufferBytes / sourceBlockAlign * decodedBlockBytes;
    if (toFill > most)
        toFill = most;
    uint32_t sourceBytes = SourceBytesOf(toFill);
    uint32_t silence = 0;
    const uint32_t position = reader.GetDataPosition();
    // Reading exactly up to the last byte counts as the end too. Later passes of a sound that does
    // not loop come here with nothing left to read.
    if (uint64_t(position) + sourceBytes >= sourceDataBytes) {
        sourceBytes = position < sourceDataBytes ? sourceDataBytes - position : 0;
        endReached = 1;
        endPosition = totalOutputBytes;
    }
    if (endReached) {
        if (loop) {
            // A tail that leaves less than one block of room is not written yet; a later pass
            // finds more room and wraps then. After the wrap the end marks are cleared, since the
            // new time round is not at its end.
            if (toFill - OutputBytesOf(sourceBytes) >= decodedBlockBytes) {
                int result = FillWrapped(toFill);
                if (result != 0)
                    return result;
                endReached = 0;
                endPosition = 0;
            }
            lastPlayCursor = cursor;
            return 0;
        }
        toFill = OutputBytesOf(sourceBytes);
        // The buffer goes on looping after the data, so the rest of the ring is silenced;
        // otherwise old sound could be heard before the play is stopped. With 10000 bytes ahead
        // and 3000 to write, 11576 bytes are silence.
        silence = toFill + ahead < ringBytes ? ringBytes - toFill - ahead : 0;
    }
    if (toFill > 0) {
        int result = Fill(sourceBytes, toFill);
        if (result != 0)
            return result;
    }
    if (silence > 0)
        WriteSilence(silence);
    lastPlayCursor = cursor;
    return 0;
}

int Q_SoundChannel::ReadSource(uint32_t bytes, uint8_t* work, const uint8_t** data)
{
    if (reader.GetSourceKind() == Q_WaveReader::kMemory)
        return reader.ReadMemory(data, bytes);
    *data = work;
    return reader.ReadFile(work, bytes);
}

int Q_SoundChannel::Fill(uint32_t count, uint32_t bytes)
{
    const uint8_t* data = nullptr;
    int result = ReadSource(count, g_SoundChannelData.fillSource, &data);
    if (result != 0) {
        CloseSource();
        return result;
    }
    uint32_t produced = 0;
    // endReached marks the piece that ends the data. The conversion may produce less than the
    // room, and only the produced bytes enter the ring and the counters.
    result = stream.Convert(data, count, g_SoundChannelData.fillConverted, bytes, &produced, endReached);
    if (result == 0)
        result = WriteRing(g_SoundChannelData.fillConverted, produced);
    if (result != 0)
        CloseSource();
    return result;
}

// Take 16-bit mono at 44100 Hz, where source and output sizes are equal: length 10000, 8000
// written, 6000 played, so 22576 bytes are free. The tail of 2000, the whole sound twice and 576
// bytes more are written, with three wraps. The written count becomes 30576 - 30000 = 576 and the
// played count -24000, which are 24576 apart: a full ring.
int Q_SoundChannel::FillWrapped(uint32_t bytes)
{
    // The tail of the data, then the data from its start again, as often as
    // the room allows: a sound shorter than the ring loops without a gap.
    uint8_t* out = g_SoundChannelData.wrapConverted;
    const uint32_t sourceRoom = SourceBytesOf(bytes);
    uint32_t sourceUsed = 0;
    uint32_t produced = 0;
    uint32_t wraps = 0;
    // Output bytes of the present time round written so far.
    uint32_t roundBytes = writtenBytes;
    uint32_t tail = sourceDataBytes - reader.GetDataPosition();
    for (;;) {
        const uint8_t* data = nullptr;
        int result = ReadSource(tail, g_SoundChannelData.wrapSource, &data);
        uint32_t part = 0;
        if (result == 0)
            result = stream.Convert(data, tail, out + produced, OutputBytesOf(tail), &part, 1);
        if (result != 0) {
            CloseSource();
            return result;
        }
        // A time round gives exactly the sound's length: a padded last block
        // or samples past the fact count are not played.
        if (uint64_t(roundBytes) + part > totalOutputBytes)
            part = totalOutputBytes > roundBytes ? totalOutputBytes - roundBytes : 0;
        produced += part;
        sourceUsed += tail;
        // Rewind reports success with 1, unlike the read and seek calls of the reader, which
        // return 0.
        if (reader.Rewind() != 1) {
            CloseSource();
            return 2;
        }
        ++wraps;
        roundBytes = 0;
        // The next piece from the start: the whole data again, or as much as
        // the room leaves in whole source blocks.
        uint32_t want = sourceRoom - sourceUsed;
        // The test for empty data keeps the loop finite: a length of 0 would always fit and use up
        // no room.
        if (want >= sourceDataBytes && sourceDataBytes > 0) {
            tail = sourceDataBytes;
            continue;
        }
        want = want / sourceBlockAlign * sourceBlockAlign;
        if (want > 0) {
            result = ReadSource(want, g_SoundChannelData.wrapSource, &data);
            part = 0;
            if (result == 0)
                result = stream.Convert(data, want, out + produced, OutputBytesOf(want), &part, 0);
            if (result != 0) {
                CloseSource();
                return result;
            }
            produced += part;
        }
        break;
    }
    int result = WriteRing(out, produced);
    if (result != 0) {
        CloseSource();
        return result;
    }
    // Both counters step back by the same amount, so the distance between them is kept while they
    // count from the start of the present time round.
    writtenBytes -= totalOutputBytes * wraps;
    playedBytes -= totalOutputBytes * wraps;
    return 0;
}

int Q_SoundChannel::WriteRing(const uint8_t* data, uint32_t bytes)
{
    if (bytes == 0)
        return 0;
    void* part1 = nullptr;
    void* part2 = nullptr;
    uint32_t bytes1 = 0, bytes2 = 0;
    // A range that runs past the end of the buffer comes back in two parts: 1000 bytes at cursor
    // 24000 split into 576 and 424, and the cursor then moves to 424.
    if (DSound_Failed(buffer->Lock(writeCursor, bytes, &part1, &bytes1, &part2, &bytes2, 0)))
        return 1;
    std::memcpy(part1, data, bytes1);
    if (part2 && bytes2)
        std::memcpy(part2, data + bytes1, bytes2);
    if (DSound_Failed(buffer->Unlock(part1, bytes1, part2, bytes2)))
        return 1;
    writtenBytes += bytes;
    writeCursor = (writeCursor + bytes) % ringBytes;
    return 0;
}

int Q_SoundChannel::WriteSilence(uint32_t bytes)
{
    if (bytes == 0)
        return 0;
    void* part1 = nullptr;
    void* part2 = nullptr;
    uint32_t bytes1 = 0, bytes2 = 0;
    // DSBLOCK_ENTIREBUFFER makes DirectSound ignore the byte count, so the counters below advance
    // by the sizes really locked.
    uint32_t flags = writtenBytes == 0 ? DSBLOCK_ENTIREBUFFER : 0;
    if (DSound_Failed(buffer->Lock(writeCursor, bytes, &part1, &bytes1, &part2, &bytes2, flags))) {
        CloseSource();
        return 0;
    }
    std::memset(part1, 0, bytes1);
    if (part2 && bytes2)
        std::memset(part2, 0, bytes2);
    writtenBytes += bytes1 + bytes2;
    writeCursor = (writeCursor + bytes1 + bytes2) % ringBytes;
    if (DSound_Failed(buffer->Unlock(part1, bytes1, part2, bytes2)))
        CloseSource();
    return 0;
}

// The factors are multiplied as linear values before the change to decibels: master 0.5, volume
// 0.5 and factor 1 give 0.25, which is -2400.
int Q_SoundChannel::ApplyVolume(float factor)
{
    int32_t level = Q_SoundAttenuation(g_SoundChannelData.masterVolume * volume * factor);
    return DSound_Failed(buffer->SetVolume(level)) ? 2 : 0;
}

int Q_SoundChannel::SetPan(float newPan)
{
    pan = newPan;
    return DSound_Failed(buffer->SetPan(Q_SoundPan(newPan))) ? 2 : 0;
}

// The factor is linear in time: from 1 to 0 over 2 seconds it is 0.75 after 500 ms. It is not
// limited past the end of the fade, so FadeStep clamps it.
float Q_SoundChannel::PresentFactor() const
{
    if (fadeDuration <= 0.0f)
        return fadeTo;
    uint64_t now = Now();
    double elapsed = now > fadeStart ? double(now - fadeStart) / 1000.0 : 0.0;
    return float(fadeFrom + (fadeTo - fadeFrom) * elapsed / fadeDuration);
}

int Q_SoundChannel::SetVolume(float newVolume, float fadeTime)
{
    if (fadeTime > 0.0f) {
        float factor = fadeActive ? PresentFactor() : 1.0f;
        float current = factor * volume;
        fadeActive = 1;
        fadeStart = Now();
        fadeDuration = fadeTime;
        // A new volume fade cancels a stop or pause that was waiting for the end of an earlier
        // fade.
        stopAfterFade = 0;
        pauseAfterFade = 0;
        if (current > newVolume) {
            // Down from the present level to the new volume, which the
            // channel takes when the fade ends.
            setVolumeAfterFade = 1;
            pendingVolume = newVolume;
            fadeFrom = volume > 0.0f ? current / volume : 0.0f;
            fadeTo = volume > 0.0f ? newVolume / volume : 0.0f;
        } else {
            setVolumeAfterFade = 0;
            volume = newVolume;
            fadeTo = 1.0f;
            fadeFrom = newVolume > 0.0f ? current / newVolume : 0.0f;
        }
    }
    if (fadeActive)
        return 0; // the fade step applies the level
    volume = newVolume;
    int32_t level = Q_SoundAttenuation(newVolume * g_SoundChannelData.masterVolume);
    return DSound_Failed(buffer->SetVolume(level)) ? 2 : 0;
}

void Q_SoundChannel::FadeStep()
{
    if (state != kPlaying || !fadeActive)
        return;
    uint64_t now = Now();
    double elapsed = now > fadeStart ? double(now - fadeStart) / 1000.0 : 0.0;
    float factor;
    if (elapsed > fadeDuration) {
        // The fade is cleared before Pause runs, so a later Resume does not take it up again.
        fadeDuration = 0.0f;
        fadeStart = 0;
        fadeFrom = fadeTo = 0.0f;
        fadeActive = 0;
        if (stopAfterFade) {
            stopAfterFade = 0;
            Stop(0.0f);
            return; // the play has ended
        }
        if (pauseAfterFade) {
            pauseAfterFade = 0;
            Pause(0.0f);
        } else if (setVolumeAfterFade) {
            setVolumeAfterFade = 0;
            volume = pendingVolume;
        }
        // After a fade down to 0.2 the new volume times 1 equals the 0.8 * 0.25 just reached, so
        // the level does not jump. After a pause it leaves the stopped buffer at its normal level
        // for Resume.
        factor = 1.0f;
    } else {
        factor = PresentFactor();
        factor = factor < 0.0f ? 0.0f : (factor > 1.0f ? 1.0f : factor);
    }
    ApplyVolume(factor);
}

int Q_SoundChannel::Stop(float fadeTime)
{
    // A paused channel stops at once, because FadeStep does nothing there and the fade would not
    // end.
    if (fadeTime > 0.0f && state != kPaused) {
        fadeFrom = fadeActive ? PresentFactor() : 1.0f;
        fadeStart = Now();
        fadeDuration = fadeTime;
        fadeTo = 0.0f;
        fadeActive = 1;
        stopAfterFade = 1;
        pauseAfterFade = 0;
        setVolumeAfterFade = 0;
        return 0;
    }
    if (buffer)
        buffer->Stop();
    // Set before the callback runs, since a play started from it may give this channel another
    // state.
    state = kStopRequested;
    stream.Close();
    reader.Close();
    // The channel is reset before its callback runs, so a callback that
    // starts a new play may take this channel.
    SoundEndCallback callback = endCallback;
    uint32_t argument = callbackArgument;
    Reset();
    if (callback)
        callback(argument);
    return 0;
}

int Q_SoundChannel::Pause(float fadeTime)
{
    if (fadeTime > 0.0f) {
        fadeFrom = fadeActive ? PresentFactor() : 1.0f;
        fadeStart = Now();
        fadeDuration = fadeTime;
        fadeTo = 0.0f;
        fadeActive = 1;
        stopAfterFade = 0;
        pauseAfterFade = 1;
        setVolumeAfterFade = 0;
        return 0;
    }
    // DirectSound keeps the play cursor when a buffer stops, so the ring and the counters still
    // fit when Resume plays it again.
    if (DSound_Failed(buffer->Stop()))
        return 2;
    pauseTime = Now();
    state = kPaused;
    return 0;
}

int Q_SoundChannel::Resume(float fadeTime)
{
    uint64_t now = Now();
    uint64_t pausedFor = now > pauseTime ? now - pauseTime : 0;
    bool moved = false;
    bool play = false;
    // A play that was started has data in the ring and goes on from where it
    // stood; one paused before it started is started anew.
    if (stream.IsOpen()) {
        // An unfinished fade is moved by the length of the pause: started at 1000 ms, paused at
        // 1500 and resumed at 4000, its start becomes 3500 and 500 ms have elapsed, as before. It
        // takes precedence over fadeTime.
        if (fadeActive) {
            fadeStart += pausedFor;
            moved = true;
        }
        state = kPlaying;
        play = true;
    } else {
        state = kStarting;
    }
    if (!moved && fadeTime > 0.0f) {
        fadeStart = now;
        fadeDuration = fadeTime;
        fadeFrom = 0.0f;
        fadeTo = 1.0f;
        fadeActive = 1;
        stopAfterFade = pauseAfterFade = setVolumeAfterFade = 0;
    }
    pauseTime = 0;
    if (play && DSound_Failed(buffer->Play(0, 0, DSBPLAY_LOOPING)))
        return 2;
    return 0;
}
