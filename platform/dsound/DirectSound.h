// IDirectSound: the DirectSound object.  It makes the buffers, keeps the
// cooperative level and the listener's settings, and mixes its playing
// secondary buffers into its output (an audio device or DSound_Mix).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "DSound.h"
#include "DSoundOutput.h"

class IDirectSound {
  public:
    uint32_t AddRef();
    uint32_t Release();

    // The window must not be null; the level is one of the DSSCL_ values.
    HRESULT SetCooperativeLevel(void* window, uint32_t level);
    // A primary buffer (DSBCAPS_PRIMARYBUFFER, no size, no format; the same
    // object again while one exists) or a secondary buffer of 8- or 16-bit
    // PCM, mono or stereo (mono only with DSBCAPS_CTRL3D).  Needs a
    // cooperative level (DSERR_PRIOLEVELNEEDED).
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* description, IDirectSoundBuffer** out, void* outer);

    uint32_t GetCooperativeLevel();
    void* GetCooperativeWindow();
    // True when the mix goes to an audio device.
    bool HasDevice() const { return m_output.IsOpen(); }

  private:
    friend HRESULT DirectSoundCreate(const DSGUID*, IDirectSound**, void*);
    friend HRESULT DSound_Mix(IDirectSound*, int16_t*, uint32_t);
    friend class IDirectSoundBuffer;
    friend class IDirectSound3DBuffer;
    friend class IDirectSound3DListener;

    IDirectSound();
    ~IDirectSound();
    IDirectSound(const IDirectSound&) = delete;
    IDirectSound& operator=(const IDirectSound&) = delete;

    static void MixCallback(void* self, int16_t* out, uint32_t frames);
    void Mix(int16_t* out, uint32_t frames);

    // Applies every deferred 3-D setting (the listener's and the buffers').
    void CommitDeferredLocked();

    std::atomic<uint32_t> m_references{1};
    // Guards everything below and every buffer's state.
    std::mutex m_mutex;
    void* m_window = nullptr;
    uint32_t m_level = 0;
    IDirectSoundBuffer* m_primary = nullptr;
    std::vector<IDirectSoundBuffer*> m_buffers; // secondary buffers in creation order
    IDirectSound3DListener* m_listenerObject = nullptr;
    DS3DLISTENER m_listener;        // in effect
    DS3DLISTENER m_listenerPending; // with deferred changes
    std::vector<float> m_accumulator;
    DSoundOutput m_output;
};
