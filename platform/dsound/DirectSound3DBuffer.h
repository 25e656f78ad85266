// IDirectSound3DBuffer: the 3-D settings of a secondary buffer made with
// DSBCAPS_CTRL3D (position, distances, mode).  Changes apply at once or, with
// DS3D_DEFERRED, at the listener's CommitDeferredSettings.
#pragma once

#include <atomic>
#include <cstdint>

#include "DSound.h"

class IDirectSound3DBuffer {
  public:
    uint32_t AddRef();
    uint32_t Release();

    HRESULT GetAllParameters(DS3DBUFFER* parameters);
    HRESULT SetAllParameters(const DS3DBUFFER* parameters, uint32_t apply);
    HRESULT SetPosition(float x, float y, float z, uint32_t apply);
    HRESULT GetPosition(DSVECTOR* position);
    HRESULT SetMinDistance(float distance, uint32_t apply);
    HRESULT SetMaxDistance(float distance, uint32_t apply);
    HRESULT SetMode(uint32_t mode, uint32_t apply);

  private:
    friend class IDirectSoundBuffer;
    explicit IDirectSound3DBuffer(IDirectSoundBuffer* buffer);
    ~IDirectSound3DBuffer();
    IDirectSound3DBuffer(const IDirectSound3DBuffer&) = delete;
    IDirectSound3DBuffer& operator=(const IDirectSound3DBuffer&) = delete;

    template <class Change> HRESULT Edit(uint32_t apply, Change change);

    IDirectSoundBuffer* m_buffer;
    std::atomic<uint32_t> m_references{1};
};
