// Q_SoundChannel: plays one sound at a time through its own DirectSound
// buffer of 24 KiB, which plays looping as a ring.  The channel opens its
// source with a Q_WaveReader, converts it with a Q_AcmStream, keeps the ring
// filled ahead of the play cursor in whole decoded blocks, ends the play at
// the end of the data or wraps it for a looping sound, and runs volume fades
// with an optional stop, pause or volume change at their end.
//
// The sound module owns the channels and calls every operation inside its
// channel lock: the service from the timer thread, the rest from the caller's.
#pragma once

#include <cstdint>

#include "Q_AcmStream.h"
#include "Q_File.h"
#include "Q_SoundTypes.h"
#include "Q_String.h"
#include "Q_Timer.h"
#include "Q_WaveReader.h"

class IDirectSoundBuffer;
class IDirectSound3DBuffer;

// What all channels share: the master volume, the output formats, the work
// buffers of the service and the clock.
struct Q_SoundChannelData {
    static constexpr uint32_t kWorkBufferBytes = 24576;

    float masterVolume = 1.0f;
    WAVEFORMATEX mono44100;   // 44 100 Hz 16-bit mono
    WAVEFORMATEX mono22050;   // 22 050 Hz 16-bit mono
    WAVEFORMATEX stereo44100; // 44 100 Hz 16-bit stereo
    uint8_t fillSource[kWorkBufferBytes];
    uint8_t fillConverted[kWorkBufferBytes];
    uint8_t wrapSource[kWorkBufferBytes];
    uint8_t wrapConverted[kWorkBufferBytes];
    Q_Timer clock; // milliseconds for fades and pause times

    Q_SoundChannelData();
};
extern Q_SoundChannelData g_SoundChannelData;

// DirectSound's hundredths of a decibel for a volume of 0 to 1 and a pan of
// -1 (left) to 1 (right).
int32_t Q_SoundAttenuation(float volume);
int32_t Q_SoundPan(float pan);

class Q_SoundChannel {
  public:
    static constexpr uint32_t kRingBytes = 24576;

    enum State : int32_t {
        kStarting = 0,      // prepared by Sound_Play; the service starts it
        kPlaying = 1,       // the ring plays; the service refills it and steps fades
        kStopRequested = 2, // ended, its callback has run; the handle lasts until the next pass
        kPaused = 3,
        kFree = 4,
    };

    Q_SoundChannel();
    ~Q_SoundChannel();
    Q_SoundChannel(const Q_SoundChannel&) = delete;
    Q_SoundChannel& operator=(const Q_SoundChannel&) = delete;

    // Records the group and resets the channel (once, after start-up made its buffer).
    void SetGroup(int32_t group);
    // Clears the play's data, stream parameters, counters and fade and closes
    // the reader and the stream; handle, state, buffers, group, index and
    // priority stay.
    void Reset();
    // Opens the memory image (flag set) or the named file in the mount, then
    // computes the stream parameters; on failure the reader is closed.
    int Open(int fromMemory);
    // 6 for a format other than PCM and MS ADPCM and for a format that cannot
    // be streamed (no channels, no rate, no block size, a block too large for
    // the ring, an MS ADPCM record shorter than its extra bytes).  A PCM
    // source of another rate than the channel's output is converted to it:
    // its blocks are then those of the conversion (the lowest terms of the
    // rate ratio: q source frames give p output frames).
    int ComputeStreamParameters(Q_WaveReader& source);
    // The output format for a source of the format on this channel's group.
    const WAVEFORMATEX* DestinationFor(const WAVEFORMATEX& format) const;
    // Total frames / sample rate; 0 seconds and 1 when either is 0.
    int GetDuration(Q_WaveReader& source, float* seconds);
    // Moves the source to the block of that time; 1 when it lies past the data.
    int SeekToTime(float seconds);

    // One service step of the module's pass.
    void Service();

    int Start();
    int Refill();
    // Reads `sourceBytes` of the source, converts them into at most `room`
    // bytes and writes those into the ring.
    int Fill(uint32_t sourceBytes, uint32_t room);
    int FillWrapped(uint32_t bytes);
    // Output bytes (at most) for source bytes, and the source bytes of whole
    // decoded blocks of output.
    uint32_t OutputBytesOf(uint32_t sourceBytes) const;
    uint32_t SourceBytesOf(uint32_t outputBytes) const;
    int WriteRing(const uint8_t* data, uint32_t bytes);
    int WriteSilence(uint32_t bytes);

    int ApplyVolume(float factor);
    int SetPan(float pan);
    int SetVolume(float volume, float fadeTime);

    int Stop(float fadeTime);
    int Pause(float fadeTime);
    int Resume(float fadeTime);

    // The play's data, set by the sound module.
    Q_String name;
    Q_MountHandle mount = nullptr;
    const void* image = nullptr;
    uint32_t imageSize = 0;
    SoundEndCallback endCallback = nullptr;
    uint32_t callbackArgument = 0;
    int32_t index = 0;
    uint32_t priority = 0;
    int32_t group = -1;
    float pan = 0.0f;
    float volume = 0.0f;
    int32_t loop = 0;
    uint64_t pauseTime = 0;
    uint32_t handle = 0;
    IDirectSoundBuffer* buffer = nullptr;
    IDirectSound3DBuffer* buffer3D = nullptr;
    int32_t state = kFree;
    Q_AcmStream stream;
    Q_WaveReader reader;
    int32_t ready = 0;
    const WAVEFORMATEX* destinationFormat = nullptr;

    // Stream parameters (bytes unless said otherwise).
    uint32_t sourceBlockAlign = 0;
    uint32_t decodedBlockBytes = 0;
    uint32_t sourceDataBytes = 0;
    uint32_t totalOutputBytes = 0;
    uint32_t ringBytes = kRingBytes;
    uint32_t outputFrameBytes = 0;
    uint32_t samplesPerBlock = 0;
    uint32_t outputBlockBytes = 0;
    uint32_t blockCount = 0;
    uint32_t totalFrames = 0;

    // Streaming counters, in output bytes from the start of the sound (for a
    // looping sound, of its present time round).
    uint32_t endReached = 0;
    uint32_t endPosition = 0;
    uint32_t writtenBytes = 0;
    uint32_t playedBytes = 0;
    uint32_t lastPlayCursor = 0;
    uint32_t writeCursor = 0;

    // The fade: a factor moving from `fadeFrom` to `fadeTo` over `fadeDuration`
    // seconds from `fadeStart` (clock milliseconds).
    int32_t fadeActive = 0;
    uint64_t fadeStart = 0;
    float fadeDuration = 0.0f;
    float fadeFrom = 0.0f;
    float fadeTo = 0.0f;
    int32_t stopAfterFade = 0;
    int32_t pauseAfterFade = 0;
    int32_t setVolumeAfterFade = 0;
    float pendingVolume = 0.0f;

  private:
    float PresentFactor() const;
    void FadeStep();
    // Closes the reader and the conversion stream after a failure.
    void CloseSource();
    // Reads `bytes` source bytes: a pointer into a memory image, or the bytes
    // read into `work` from a file.  5 when they are not there.
    int ReadSource(uint32_t bytes, uint8_t* work, const uint8_t** data);
};
