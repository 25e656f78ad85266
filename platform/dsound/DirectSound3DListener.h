// IDirectSound3DListener: the listener of a DirectSound object, obtained from
// its primary buffer: position, orientation, rolloff, distance and Doppler
// factors.  Changes apply at once or, with DS3D_DEFERRED, at
// CommitDeferredSettings, which also applies the buffers' deferred changes.
#pragma once

#include <atomic>
#include <cstdint>

#include "DSound.h"

class IDirectSound3DListener {
  public:
    uint32_t AddRef();
    uint32_t Release();

    // The settings with every change made so far, deferred ones included.
    HRESULT GetAllParameters(DS3DLISTENER* parameters);
    HRESULT SetAllParameters(const DS3DLISTENER* parameters, uint32_t apply);
    HRESULT SetPosition(float x, float y, float z, uint32_t apply);
    HRESULT SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ,
                           uint32_t apply);
    HRESULT SetVelocity(float x, float y, float z, uint32_t apply);
    // DS3D_MINROLLOFFFACTOR to DS3D_MAXROLLOFFFACTOR.
    HRESULT SetRolloffFactor(float factor, uint32_t apply);
    HRESULT SetDistanceFactor(float factor, uint32_t apply);
    HRESULT SetDopplerFactor(float factor, uint32_t apply);
    HRESULT CommitDeferredSettings();

  private:
    friend class IDirectSoundBuffer;
    explicit IDirectSound3DListener(IDirectSound* device);
    ~IDirectSound3DListener();
    IDirectSound3DListener(const IDirectSound3DListener&) = delete;
    IDirectSound3DListener& operator=(const IDirectSound3DListener&) = delete;

    template <class Change> HRESULT Edit(uint32_t apply, Change change);

    IDirectSound* m_device;
    std::atomic<uint32_t> m_references{1};
};
