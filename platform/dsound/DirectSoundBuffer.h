// IDirectSoundBuffer: a primary or secondary sound buffer.  A secondary buffer
// holds PCM samples that the mixer plays from its play cursor, once or as a
// ring; the primary buffer stands for the output and carries the listener.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "DSound.h"

class IDirectSoundBuffer {
  public:
    uint32_t AddRef();
    uint32_t Release();
    // IID_IDirectSoundBuffer; IID_IDirectSound3DBuffer of a secondary buffer
    // with DSBCAPS_CTRL3D; IID_IDirectSound3DListener of a primary buffer with
    // DSBCAPS_CTRL3D.  DSERR_NOINTERFACE otherwise.
    HRESULT QueryInterface(const DSGUID& iid, void** out);

    HRESULT GetCaps(DSBCAPS* caps);
    HRESULT GetFormat(WAVEFORMATEX* format, uint32_t size, uint32_t* written);
    // Only the primary buffer's format can be set, and only at the priority
    // level or above.
    HRESULT SetFormat(const WAVEFORMATEX* format);

    // Byte offsets in the buffer; either pointer may be null.
    HRESULT GetCurrentPosition(uint32_t* play, uint32_t* write);
    HRESULT SetCurrentPosition(uint32_t position);
    HRESULT GetStatus(uint32_t* status);

    // Locks `bytes` bytes from `offset` (or from the write cursor, or the
    // whole buffer): the first region up to the buffer's end, the second (or
    // null and 0) from its start.  What is written there goes into the
    // buffer at Unlock, with the lengths actually written.
    HRESULT Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                 uint32_t* bytes2, uint32_t flags);
    HRESULT Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2);

    // Reserved and priority must be 0; the primary buffer plays only looping.
    HRESULT Play(uint32_t reserved, uint32_t priority, uint32_t flags);
    HRESULT Stop();
    HRESULT Restore();

    // Hundredths of a decibel: -10000 (silence) to 0; -10000 (left only) to
    // 10000 (right only); 100 to 200000 Hz or 0 for the format's rate.  Each
    // needs its capability (DSERR_CONTROLUNAVAIL).
    HRESULT SetVolume(int32_t volume);
    HRESULT GetVolume(int32_t* volume);
    HRESULT SetPan(int32_t pan);
    HRESULT GetPan(int32_t* pan);
    HRESULT SetFrequency(uint32_t frequency);
    HRESULT GetFrequency(uint32_t* frequency);

  private:
    friend class IDirectSound;
    friend class IDirectSound3DBuffer;

    IDirectSoundBuffer(IDirectSound* device, const DSBUFFERDESC& description);
    ~IDirectSoundBuffer();
    IDirectSoundBuffer(const IDirectSoundBuffer&) = delete;
    IDirectSoundBuffer& operator=(const IDirectSoundBuffer&) = delete;

    uint32_t FrameCount() const { return m_size / m_format.nBlockAlign; }
    uint32_t PlayCursorLocked() const;
    float SampleLocked(uint32_t frame, uint32_t channel) const;
    bool IsLockedLocked(uint32_t offset) const;
    // Copies buffer bytes into the staging area for a new lock.
    void CopyToStagingLocked(uint32_t offset, uint32_t bytes);
    // Adds `frames` frames of this buffer to the stereo accumulator and moves
    // the play cursor; a buffer that plays once stops at its end.
    void MixLocked(float* accumulator, uint32_t frames, const DS3DLISTENER& listener);
    void Gains3DLocked(const DS3DLISTENER& listener, float& left, float& right) const;

    struct LockedRegion {
        uint8_t* part1;
        uint32_t bytes1;
        uint8_t* part2;
        uint32_t bytes2;
    };

    IDirectSound* m_device;
    std::atomic<uint32_t> m_references{1};
    bool m_primary;
    uint32_t m_flags;
    WAVEFORMATEX m_format{};
    uint32_t m_size = 0;
    std::vector<uint8_t> m_data;
    // Locked regions are handed out here and copied into the data at Unlock,
    // so the mixer never reads bytes while they are being written.
    std::vector<uint8_t> m_staging;
    std::vector<LockedRegion> m_locks;

    bool m_playing = false;
    bool m_looping = false;
    uint64_t m_position = 0; // frames, 32.32 fixed point
    int32_t m_volume = 0;
    int32_t m_pan = 0;
    uint32_t m_frequency = 0; // 0: the format's rate

    IDirectSound3DBuffer* m_3dObject = nullptr;
    DS3DBUFFER m_3d{};        // in effect
    DS3DBUFFER m_3dPending{}; // with deferred changes
};
