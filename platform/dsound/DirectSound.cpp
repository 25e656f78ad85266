/*
 * Creates the device object and its buffers, and turns the playing buffers into 16-bit output. A
 * caller goes from DirectSoundCreate to SetCooperativeLevel and then CreateSoundBuffer, which
 * refuses to work before a level is set. Mix is reached either from the output's own thread
 * through MixCallback or from a caller through DSound_Mix. Both paths, the setters and the 3-D
 * interfaces share m_mutex, so a mix sees settings that hold still from its first sample to its
 * last.
 */
#include "DirectSound.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "DSoundFaults.h"
#include "DirectSound3DListener.h"
#include "DirectSoundBuffer.h"

const DSGUID IID_IDirectSoundBuffer = {
    0x279AFA85, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const DSGUID IID_IDirectSound3DBuffer = {
    0x279AFA86, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const DSGUID IID_IDirectSound3DListener = {
    0x279AFA84, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const DSGUID DS3DALG_DEFAULT = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

bool operator==(const DSGUID& a, const DSGUID& b)
{
    return std::memcmp(&a, &b, sizeof(DSGUID)) == 0;
}

namespace {

// Read once per DirectSoundCreate, so a change affects objects created afterwards and leaves
// existing ones as they are.
std::atomic<DSoundOutputMode> g_outputMode{DSoundOutputMode::Device};

DS3DLISTENER DefaultListener()
{
    // The braces zero the position and velocity, so the listener starts at rest at the origin,
    // looking along +z with +y up.
    DS3DLISTENER listener{};
    listener.dwSize = sizeof(listener);
    listener.vOrientFront = {0.0f, 0.0f, 1.0f};
    listener.vOrientTop = {0.0f, 1.0f, 0.0f};
    listener.flDistanceFactor = DS3D_DEFAULTDISTANCEFACTOR;
    listener.flRolloffFactor = DS3D_DEFAULTROLLOFFFACTOR;
    listener.flDopplerFactor = DS3D_DEFAULTDOPPLERFACTOR;
    return listener;
}

// A format the mixer can play from a secondary buffer.
bool IsPlayableFormat(const WAVEFORMATEX* format)
{
    // The block size must agree with the other fields: 16-bit stereo needs 2 * 16 / 8 = 4 bytes
    // per frame, 8-bit mono needs 1.
    return format && format->wFormatTag == WAVE_FORMAT_PCM && format->nChannels >= 1 &&
           format->nChannels <= 2 && (format->wBitsPerSample == 8 || format->wBitsPerSample == 16) &&
           format->nBlockAlign == format->nChannels * format->wBitsPerSample / 8 &&
           format->nSamplesPerSec >= DSBFREQUENCY_MIN && format->nSamplesPerSec <= DSBFREQUENCY_MAX;
}

} // namespace

void DSound_SetOutputMode(DSoundOutputMode mode)
{
    g_outputMode = mode;
}

DSoundOutputMode DSound_GetOutputMode()
{
    return g_outputMode.load();
}

HRESULT DirectSoundCreate(const DSGUID* device, IDirectSound** out, void* outer)
{
    // Cleared before any check, so a caller never finds a stale pointer after a failure.
    if (out)
        *out = nullptr;
    HRESULT faulted;
    if (DSound_CheckFault(DSoundCall::DirectSoundCreate, faulted))
        return faulted;
    if (!out)
        return DSERR_INVALIDPARAM;
    if (outer)
        return DSERR_NOAGGREGATION;
    if (device)
        return DSERR_NODRIVER; // only the default device exists
    IDirectSound* object = new (std::nothrow) IDirectSound;
    if (!object)
        return DSERR_OUTOFMEMORY;
    // In any other mode no thread is started, and the mix advances only when DSound_Mix is called.
    if (g_outputMode.load() == DSoundOutputMode::Device &&
        !object->m_output.Open(&IDirectSound::MixCallback, object)) {
        // The count starts at 1, so this single Release destroys the half-made object.
        object->Release();
        return DSERR_NODRIVER;
    }
    *out = object;
    return DS_OK;
}

IDirectSound::IDirectSound() : m_listener(DefaultListener()), m_listenerPending(DefaultListener())
{
    DSound_ObjectCreated();
}

IDirectSound::~IDirectSound()
{
    DSound_ObjectDestroyed();
}

uint32_t IDirectSound::AddRef()
{
    return ++m_references;
}

uint32_t IDirectSound::Release()
{
    // Kept in a local because the object may be gone by the return. m_mutex must not be held here:
    // Close waits for a running mix call, and that call needs the mutex to finish.
    uint32_t left = --m_references;
    if (left == 0) {
        // The device's mix thread must be gone before the object is.
        m_output.Close();
        delete this;
    }
    return left;
}

HRESULT IDirectSound::SetCooperativeLevel(void* window, uint32_t level)
{
    HRESULT faulted;
    if (DSound_CheckFault(DSoundCall::SetCooperativeLevel, faulted))
        return faulted;
    if (!window || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY)
        return DSERR_INVALIDPARAM;
    // Window and level change together under the lock. A refused call returns earlier and keeps
    // the previous pair.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_window = window;
    m_level = level;
    return DS_OK;
}

uint32_t IDirectSound::GetCooperativeLevel()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_level;
}

void* IDirectSound::GetCooperativeWindow()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_window;
}

HRESULT IDirectSound::CreateSoundBuffer(const DSBUFFERDESC* description, IDirectSoundBuffer** out,
                                        void* outer)
{
    if (out)
        *out = nullptr;
    HRESULT faulted;
    if (DSound_CheckFault(DSoundCall::CreateSoundBuffer, faulted))
        return faulted;
    if (!description || !out || description->dwSize < sizeof(DSBUFFERDESC))
        return DSERR_INVALIDPARAM;
    if (outer)
        return DSERR_NOAGGREGATION;
    const uint32_t flags = description->dwFlags;
    // Held until return, also while a buffer is constructed. The mutex is not recursive, so the
    // buffer's constructor must not lock it again.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_level == 0)
        return DSERR_PRIOLEVELNEEDED;
    if ((flags & DSBCAPS_LOCHARDWARE) && (flags & DSBCAPS_LOCSOFTWARE))
        return DSERR_INVALIDPARAM;
    // The primary buffer never enters m_buffers, so Mix does not play it. It is shared: each
    // further request returns the same object with one more reference, which the caller has to
    // release.
    if (flags & DSBCAPS_PRIMARYBUFFER) {
        if (description->dwBufferBytes != 0 || description->lpwfxFormat ||
            (flags & (DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPOSITIONNOTIFY)))
            return DSERR_INVALIDPARAM;
        if (m_primary) {
            m_primary->AddRef();
            *out = m_primary;
            return DS_OK;
        }
        m_primary = new (std::nothrow) IDirectSoundBuffer(this, *description);
        if (!m_primary)
            return DSERR_OUTOFMEMORY;
        *out = m_primary;
        return DS_OK;
    }
    if (!description->lpwfxFormat)
        return DSERR_INVALIDPARAM;
    if (!IsPlayableFormat(description->lpwfxFormat))
        return DSERR_BADFORMAT;
    if ((flags & DSBCAPS_CTRL3D) && description->lpwfxFormat->nChannels != 1)
        return DSERR_INVALIDPARAM;
    if ((flags & DSBCAPS_CTRL3D) && (flags & DSBCAPS_CTRLPAN))
        return DSERR_INVALIDPARAM;
    if (description->dwBufferBytes < DSBSIZE_MIN || description->dwBufferBytes > DSBSIZE_MAX ||
        description->dwBufferBytes < description->lpwfxFormat->nBlockAlign)
        return DSERR_INVALIDPARAM;
    IDirectSoundBuffer* buffer = nullptr;
    // Covers the object itself as well as memory its constructor allocates, either of which may
    // throw.
    try {
        buffer = new IDirectSoundBuffer(this, *description);
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }
    // The list holds a plain pointer and adds no reference; the one reference belongs to the
    // caller.
    m_buffers.push_back(buffer);
    *out = buffer;
    return DS_OK;
}

// The caller holds m_mutex. Since Mix takes the same lock, the listener and all secondary buffers
// switch between two mixes, never halfway through one.
void IDirectSound::CommitDeferredLocked()
{
    m_listener = m_listenerPending;
    for (IDirectSoundBuffer* buffer : m_buffers)
        buffer->m_3d = buffer->m_3dPending;
}

void IDirectSound::MixCallback(void* self, int16_t* out, uint32_t frames)
{
    static_cast<IDirectSound*>(self)->Mix(out, frames);
}

void IDirectSound::Mix(int16_t* out, uint32_t frames)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const size_t samples = size_t(frames) * DSOUND_MIX_CHANNELS;
    // The accumulator grows to the largest request and is then reused, so only the part needed now
    // is cleared: 1024 stereo frames use 2048 floats.
    if (m_accumulator.size() < samples)
        m_accumulator.resize(samples);
    std::fill(m_accumulator.begin(), m_accumulator.begin() + samples, 0.0f);
    for (IDirectSoundBuffer* buffer : m_buffers)
        if (buffer->m_playing)
            buffer->MixLocked(m_accumulator.data(), frames, m_listener);
    // Buffers are summed as floats and limited once at the end. Samples of 30000, 30000 and -40000
    // give 20000 intact, while the first two alone give 60000, which becomes 32767.
    for (size_t i = 0; i < samples; ++i) {
        float value = std::nearbyint(m_accumulator[i]);
        out[i] = int16_t(std::clamp(value, -32768.0f, 32767.0f));
    }
}

HRESULT DSound_Mix(IDirectSound* device, int16_t* out, uint32_t frames)
{
    // A null output is accepted when no frames are asked for, as nothing is written then.
    if (!device || (!out && frames))
        return DSERR_INVALIDPARAM;
    device->Mix(out, frames);
    return DS_OK;
}
