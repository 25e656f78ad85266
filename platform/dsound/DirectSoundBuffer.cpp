/*
 * Implements sound buffers in software: it keeps PCM bytes, hands out regions for writing and
 * mixes playing sound into a float stereo accumulator. Lock gives the caller pointers into
 * m_staging, Unlock copies the written bytes into m_data, and MixLocked reads m_data through
 * SampleLocked, so half-written bytes stay out of the mix. Volume, pan, frequency and 3D settings
 * are only stored by their setters and become gains and a step when the next MixLocked call
 * starts. The state shared with the mixer is guarded by the device's m_mutex. Methods ending in
 * Locked expect the caller to hold it, and since std::mutex is not recursive they must not take it
 * again.
 */
#include "DirectSoundBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DSoundFaults.h"
#include "DirectSound.h"
#include "DirectSound3DBuffer.h"
#include "DirectSound3DListener.h"

namespace {

// Hundredths of a decibel as a gain; the bottom of the range is silence.
float Gain(int32_t hundredths)
{
    // Silence needs its own case, because the formula would still give a small gain at the bottom
    // of the range.
    if (hundredths <= DSBVOLUME_MIN)
        return 0.0f;
    if (hundredths == 0)
        return 1.0f;
    // Amplitude falls tenfold per 20 dB, which is 2000 hundredths: -600 gives 10^-0.3, about 0.50,
    // and -2000 gives 0.1.
    return float(std::pow(10.0, hundredths / 2000.0));
}

DSVECTOR Subtract(const DSVECTOR& a, const DSVECTOR& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float Dot(const DSVECTOR& a, const DSVECTOR& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

DSVECTOR Cross(const DSVECTOR& a, const DSVECTOR& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A zero vector comes back unchanged instead of being divided by zero. In Gains3DLocked that makes
// the right axis zero, so the sound stays centred.
DSVECTOR Normalised(const DSVECTOR& v)
{
    float length = std::sqrt(Dot(v, v));
    if (length <= 0.0f)
        return v;
    return {v.x / length, v.y / length, v.z / length};
}

// With both cone angles at 360 degrees the inside cone covers every direction, so the default
// source has no directional effect.
DS3DBUFFER Default3D()
{
    DS3DBUFFER parameters{};
    parameters.dwSize = sizeof(parameters);
    parameters.dwInsideConeAngle = 360;
    parameters.dwOutsideConeAngle = 360;
    parameters.vConeOrientation = {0.0f, 0.0f, 1.0f};
    parameters.flMinDistance = DS3D_DEFAULTMINDISTANCE;
    parameters.flMaxDistance = DS3D_DEFAULTMAXDISTANCE;
    parameters.dwMode = DS3DMODE_NORMAL;
    return parameters;
}

// What a primary buffer reports as its size: a second of the mix.
constexpr uint32_t kPrimaryBytes = DSOUND_MIX_RATE * DSOUND_MIX_CHANNELS * 2;

} // namespace

// The description must already be checked: for a secondary buffer lpwfxFormat is dereferenced and
// its nBlockAlign is a divisor. m_3d and m_3dPending start equal, so the settings in effect and
// the deferred ones agree until one is changed.
IDirectSoundBuffer::IDirectSoundBuffer(IDirectSound* device, const DSBUFFERDESC& description)
    : m_device(device), m_primary((description.dwFlags & DSBCAPS_PRIMARYBUFFER) != 0),
      m_flags(description.dwFlags), m_3d(Default3D()), m_3dPending(Default3D())
{
    if (m_primary) {
        m_format.wFormatTag = WAVE_FORMAT_PCM;
        m_format.nChannels = DSOUND_MIX_CHANNELS;
        m_format.nSamplesPerSec = DSOUND_MIX_RATE;
        m_format.wBitsPerSample = 16;
        m_format.nBlockAlign = 4;
        m_format.nAvgBytesPerSec = DSOUND_MIX_RATE * 4;
        m_size = kPrimaryBytes;
    } else {
        // Only the PCM part of the caller's structure is read, so cbSize is set here and not taken
        // from the caller.
        std::memcpy(&m_format, description.lpwfxFormat, WAVE_PCM_FORMAT_BYTES);
        m_format.cbSize = 0;
        // Rounds down to whole frames, so the ring never ends inside one: 1003 bytes with a block
        // of 4 become 1000.
        m_size = description.dwBufferBytes / m_format.nBlockAlign * m_format.nBlockAlign;
        // 8-bit PCM is unsigned with its zero level at 0x80, the value SampleLocked subtracts;
        // 16-bit PCM is signed, so silence is 0.
        m_data.assign(m_size, m_format.wBitsPerSample == 8 ? 0x80 : 0x00);
        // The staging area mirrors m_data byte for byte. It must not be resized while a lock is
        // held, because callers and m_locks hold pointers into it.
        m_staging.assign(m_size, 0);
        m_locks.reserve(4);
    }
    // The buffer keeps its device alive; the matching Release of the device is in the buffer's own
    // Release.
    device->AddRef();
    DSound_ObjectCreated();
}

IDirectSoundBuffer::~IDirectSoundBuffer()
{
    DSound_ObjectDestroyed();
}

uint32_t IDirectSoundBuffer::AddRef()
{
    return ++m_references;
}

// The last reference takes the buffer out of the device under the mutex, so whoever walks the
// device's buffers with the mutex held cannot meet a deleted one. A secondary buffer must be in
// m_buffers by then, because erasing the end iterator is undefined.
uint32_t IDirectSoundBuffer::Release()
{
    uint32_t left = --m_references;
    if (left == 0) {
        // The pointer is copied because m_device can't be read once the buffer is deleted.
        IDirectSound* device = m_device;
        {
            std::lock_guard<std::mutex> lock(device->m_mutex);
            if (m_primary)
                device->m_primary = nullptr;
            else
                device->m_buffers.erase(std::find(device->m_buffers.begin(), device->m_buffers.end(), this));
        }
        delete this;
        // Comes after the lock's scope has ended, since this may be the device's last reference
        // and the mutex lives inside the device.
        device->Release();
    }
    return left;
}

// The result pointer is cleared first, so a failed query leaves null there. The mutex is held
// across the test and the creation of the 3D objects, so two threads can't both create one; their
// constructors must therefore not lock it.
HRESULT IDirectSoundBuffer::QueryInterface(const DSGUID& iid, void** out)
{
    HRESULT faulted;
    if (out)
        *out = nullptr;
    if (DSound_CheckFault(DSoundCall::QueryInterface, faulted))
        return faulted;
    if (!out)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_device->m_mutex);
    if (iid == IID_IDirectSoundBuffer) {
        AddRef();
        *out = this;
        return DS_OK;
    }
    if (iid == IID_IDirectSound3DBuffer && !m_primary && (m_flags & DSBCAPS_CTRL3D)) {
        // Repeated queries share one 3D object per buffer, and each later query adds a reference
        // to it.
        if (m_3dObject)
            m_3dObject->AddRef();
        else
            m_3dObject = new IDirectSound3DBuffer(this);
        *out = m_3dObject;
        return DS_OK;
    }
    // The listener is kept in the device and not in the primary buffer, so it is found again
    // through m_device.
    if (iid == IID_IDirectSound3DListener && m_primary && (m_flags & DSBCAPS_CTRL3D)) {
        if (m_device->m_listenerObject)
            m_device->m_listenerObject->AddRef();
        else
            m_device->m_listenerObject = new IDirectSound3DListener(m_device);
        *out = m_device->m_listenerObject;
        return DS_OK;
    }
    return DSERR_NOINTERFACE;
}

HRESULT IDirectSoundBuffer::GetCaps(DSBCAPS* caps)
{
    if (!caps || caps->dwSize < sizeof(DSBCAPS))
        return DSERR_INVALIDPARAM;
    caps->dwFlags = m_flags;
    caps->dwBufferBytes = m_size;
    caps->dwUnlockTransferRate = 0;
    caps->dwPlayCpuOverhead = 0;
    return DS_OK;
}

// A null format asks only for the size needed. Otherwise a small `size` truncates the copy and
// `written` tells how many bytes were stored.
HRESULT IDirectSoundBuffer::GetFormat(WAVEFORMATEX* format, uint32_t size, uint32_t* written)
{
    std::lock_guard<std::mutex> lock(m_device->m_mutex);
    if (!format) {
        if (!written)
            return DSERR_INVALIDPARAM;
        *written = sizeof(WAVEFORMATEX);
        return DS_OK;
    }
    uint32_t count = std::min<uint32_t>(size, sizeof(WAVEFORMATEX));
    std::memcpy(format, &m_format, count);
    if (written)
        *written = count;
    return DS_OK;
}

// A fault that is set wins over the checks that follow, as in the other methods that call
// DSound_CheckFault. The priority level is tested before the format, so a caller below
// DSSCL_PRIORITY gets DSERR_PRIOLEVELNEEDED even for a bad format.
HRESULT IDirectSoundBuffer::SetFormat(const WAVEFORMATEX* format)
{
    HRESULT faulted;
    if (DSound_CheckFault(DSoundCall::SetFormat, faulted))
        return faulted;
    if (!m_primary)
        return DSERR_INVALIDCALL;
    if (!format)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_device->m_mutex);
    if (m_device->m_level < DSSCL_PRIORITY)
        return DSERR_PRIOLEVELNEEDED;
    // The block size must agree with the other fields: 2 channels of 16 bits need 2 * 16 / 8 = 4
    // bytes.
    if (format->wFormatTag != WAVE_FORMAT_PCM || format->nChannels < 1 || format->nChannels > 2 ||
        (format->wBitsPerSample != 8 && format->wBitsPerSample != 16) ||
        format->nBlockAlign != format->nChannels * format->wBitsPerSample / 8 ||
        format->nSamplesPerSec < DSBFREQUENCY_MIN || format->nSamplesPerSec > DSBFREQUENCY_MAX)
        return DSERR_BADFORMAT;
    std::memcpy(&m_format, format, WAVE_PCM_FORMAT_BYTES);
    m_format.cbSize = 0;
    return DS_OK;
}

uint32_t IDirectSoundBuffer::PlayCursorLocked() const
{
    if (m_primary)
        return 0;
    // The upper 32 bits of m_position are the whole frame and the lower 32 the fraction, which is
    // dropped: frame 10 with a block of 4 is byte 40.
    return uint32_t(m_position >> 32) * m_format.nBlockAlign;
}

HRESULT IDirectSoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write)
{
    HRESULT faulted;
    if (DSound_CheckFault(DSoundCall::GetCurrentPosition, faulted))
        return faulted;
    if (!play && !write)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_device->m_mutex);
    uint32_t cursor = PlayCursorLocked();
    if (play)
        *play = cursor;
    if (write) {
        // The frame under the play cursor is still being read while the
        // mixer stands between two frames.
        uint32_t ahead = (m_position & 0xFFFFFFFFu) ? m_format.nBlockAlign : 0;
        *write = m_size ? (cursor + ahead) % m_size : 0;
    }
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetCurrentPosition(uint32_t position)
{
    HRESULT faulted;
    if (DSound_CheckFault(DSoundCall::SetCurrentPosition, faulted))
        return faulted;
    if (m_primary)
        return DSERR_INVALIDCALL;
    std::lock_guard<std::mutex> lock(m_device->m_mutex);
    if (position >= m_size)
        return DSERR_INVALIDPARAM;
    // Rounds down to a frame and clears the fraction: byte 10 with a block of 4 becomes the start
    // of frame 2, so the cursor then reads back as 8.
    m_position = uint64_t(position / m_format.nBlockAlign) << 32;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetStatus(uint32_t* status)
{
    if (!status)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_device->m_mutex);
    *status = (m_playing ? DSBSTATUS_PLAYING : 0) | (m_playing && m_looping ? DSBSTATUS_LOOPING : 0);
    return DS_OK;
}

// Works on the staging copy, filled with the present data, so bytes the caller leaves alone keep
// their content when Unlock copies them back. The outputs are cleared before any check, so each
// failure returns null regions and zero lengths.
HRESULT IDirectSoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1,
                                 void** part2, uint32_t* bytes2, uint32_t flags)
{
    if (part1)
        *part1 = nullptr;
    if (bytes1)
        *bytes1 = 0;
    if (part2)
        *part2 = nullptr;
    if (bytes2)
        *bytes2 = 0;
    HRESULT faulted;
    if (DSound_CheckFault(DSoundCall::Lock, faulted))
        return faulted;
    if (!part1 || !bytes1)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_device->m_mutex);
    // The primary buffer has no sample memory to hand out, so both outcomes are errors; the level
    // only decides which one.
    if (m_primary)
        return m_device->m_level == DSSCL_WRITEPRIMARY ? DSERR_INVALIDCALL : DSERR_PRIOLEVELNEEDED;
    if (flags & DSBLOCK_ENTIREBUFFER) {
        offset = 0;
        bytes = m_size;
    } else if (flags & DSBLOCK_FROMWRITECURSOR) {
        // The same write cursor as GetCurrentPosition reports, taken under the same mutex hold as
        // the lock itself, so the mixer can't move it in between.
        uint32_t ahead = (m_position & 0xFFFFFFFFu) ? m_format.nBlockAlign : 0;
        offset = (PlayCursorLocked() + ahead) % m_size;
    }
    if (bytes == 0 || bytes > m_size || offset >= m_size)
        return DSERR_INVALIDPARAM;
    // The request is split at the end of the ring: 300 bytes from offset 900 of a 1000-byte buffer
    // give 100 bytes there and 200 from the start.
    uint32_t first = std::min(bytes, m_size - offset);
    uint32_t second = bytes - first;
    // A request that wraps needs somewhere to return its second region, so it is refused before
    // anything is recorded.
    if (second && (!part2 || !bytes2))
        return DSERR_INVALIDPARAM;
    LockedRegion region{m_staging.data() + offset, first, second ? m_staging.data() : nullptr, second};
    // Both copies must come before the region is added to m_locks. Otherwise IsLockedLocked would
    // count the new region as already handed out and its bytes would not be filled.
    CopyToStagingLocked(offset, first);
    CopyToStagingLocked(0, second);
    m_locks.push_back(region);
    *part1 = region.part1;
    *bytes1 = first;
    if (part2)
        *part2 = region.part2;
    if (bytes2)
        *bytes2 = second;
    return DS_OK;
}

// Finds the lock by its first pointer, which must be exactly the one Lock returned. Lengths may be
// shorter than those locked, and only that many bytes reach m_data. A refused call leaves the
// region locked, so it can be tried again.
HRESULT IDirectSoundBuffer::Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2)
{
    HRESULT faulted;
    if (DSound_CheckFault(DSoundCall::Unlock, faulted))
        return faulted;
    std::lock_guard<std::mutex> lock(m_device->m_mutex);
    auto it = std::find_if(m_locks.begin(), m_locks.end(),
                           [&](const LockedRegion& r) { return r.part1 == static_cast<uint8_t*>(part1); });
    if (!part1 || it == m_locks.end())
        return DSERR_INVALIDPARAM;
    if (bytes1 > it->bytes1 || bytes2 > it->bytes2 || (part2 && static_cast<uint8_t*>(part2) != it->part2) ||
        (!part2 && bytes2))
        return DSERR_INVALIDPARAM;
    // The distance from the start of m_staging is also the offset in m_data, as the two have the
    // same layout. The second region begins at offset 0.
    std::memcpy(m_data.data() + (it->part1 - m_staging.data()), it->part1, bytes1);
    if (bytes2)
        std::memcpy(m_data.data(), it->part2, bytes2);
    m_locks.erase(it);
    return DS_OK;
}

// Playback goes on from the present m_position, so Play after Stop resumes. On a buffer already
// playing it only changes whether it loops.
HRESULT IDirectSoundBuffer::Play(uint32_t reserved, uint32_t, uint32_t flags)
{
    HRESULT faulted;
    if (DSound_CheckFault(DSoundCall::Play, faulted))
        return faulted;
    if (reserved != 0 || (flags & ~DSBPLAY_LOOPING) != 0)
        return DSERR_INVALIDPARAM;
    if (m_primary && !(flags & DSBPLAY_LOOPING))
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_device->m_mutex);
    m_playing = true;
    m_looping = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
}

// Leaves m_position where it is; only SetCurrentPosition or the end of a buffer played once
// returns it to the start.
HRESULT IDirectSoundBuffer::Stop()
{
    HRESULT faulted;
    if (DSound_CheckFault(DSoundCall::Stop, faulted))
        return faulted;
    std::lock_guard<std::mutex> lock(m_device->m_mutex);
    m_playing = false;
    return DS_OK;
}

// The sample memory here is ordinary vectors that are not lost, so there is nothing to bring back.
HRESULT IDirectSoundBuffer::Restore()
{
    HRESULT faulted;
    if (DSound_CheckFault(DSoundCall::Restore, faulted))
        return faulted;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetVolume(int32_t volume)
{
    HRESULT faulted;
    if (DSound_CheckFault(DSoundCall::SetVolume, faulted))
        return faulted;
    if (!(m_flags & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_device->m_mutex);
    m_volume = volume;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetVolume(int32_t* volume)
{
    if (!volume)
        return DSERR_INVALIDPARAM;
    if (!(m_flags & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> lock(m_device->m_mutex);
    *volume = m_volume;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetPan(int32_t pan)
{
    HRESULT faulted;
    if (DSound_CheckFault(DSoundCall::SetPan, faulted))
        return faulted;
    if (!(m_flags & DSBCAPS_CTRLPAN))
        return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_device->m_mutex);
    m_pan = pan;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetPan(int32_t* pan)
{
    if (!pan)
        return DSERR_INVALIDPARAM;
    if (!(m_flags & DSBCAPS_CTRLPAN))
        return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> lock(m_device->m_mutex);
    *pan = m_pan;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetFrequency(uint32_t frequency)
{
    HRESULT faulted;
    if (DSound_CheckFault(DSoundCall::SetFrequency, faulted))
        return faulted;
    if (!(m_flags & DSBCAPS_CTRLFREQUENCY) || m_primary)
        return DSERR_CONTROLUNAVAIL;
    // DSBFREQUENCY_ORIGINAL lies outside the permitted range and needs its own exemption. It is
    // stored as given, and GetFrequency and MixLocked take a stored 0 as the format's rate.
    if (frequency != DSBFREQUENCY_ORIGINAL && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_device->m_mutex);
    m_frequency = frequency;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetFrequency(uint32_t* frequency)
{
    if (!frequency)
        return DSERR_INVALIDPARAM;
    if (!(m_flags & DSBCAPS_CTRLFREQUENCY))
        return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> lock(m_device->m_mutex);
    *frequency = m_frequency ? m_frequency : m_format.nSamplesPerSec;
    return DS_OK;
}

// Compares addresses within m_staging, so `offset` counts from the start of the buffer and both
// parts of a wrapped lock are covered.
bool IDirectSoundBuffer::IsLockedLocked(uint32_t offset) const
{
    const uint8_t* byte = m_staging.data() + offset;
    for (const LockedRegion& r : m_locks)
        if ((byte >= r.part1 && byte < r.part1 + r.bytes1) ||
            (r.part2 && byte >= r.part2 && byte < r.part2 + r.bytes2))
            return true;
    return false;
}

void IDirectSoundBuffer::CopyToStagingLocked(uint32_t offset, uint32_t bytes)
{
    // Bytes that another lock has handed out keep what was written there, as
    // they would in a buffer locked twice over the same bytes.
    if (m_locks.empty()) {
        std::memcpy(m_staging.data() + offset, m_data.data() + offset, bytes);
        return;
    }
    // With bytes 0 to 99 locked, a new lock of 50 to 149 refreshes only 100 to 149; 50 to 99 may
    // already hold the first caller's writing.
    for (uint32_t i = offset; i < offset + bytes; ++i)
        if (!IsLockedLocked(i))
            m_staging[i] = m_data[i];
}

// Brings both sample sizes to the 16-bit scale: 8-bit 0x80 becomes 0 and 0xFF becomes 127 * 256 =
// 32512. `frame` must be below FrameCount() and `channel` below nChannels, as nothing is checked
// here.
float IDirectSoundBuffer::SampleLocked(uint32_t frame, uint32_t channel) const
{
    const uint8_t* p = m_data.data() + size_t(frame) * m_format.nBlockAlign;
    if (m_format.wBitsPerSample == 8)
        return float((int32_t(p[channel]) - 128) * 256);
    return float(int16_t(uint16_t(p[2 * channel] | (p[2 * channel + 1] << 8))));
}

// Uses m_3d, the settings in effect, so deferred changes in m_3dPending are not heard yet. A
// head-relative position is already an offset from the listener and is not reduced by the
// listener's position.
void IDirectSoundBuffer::Gains3DLocked(const DS3DLISTENER& listener, float& left, float& right) const
{
    DSVECTOR relative =
        m_3d.dwMode == DS3DMODE_HEADRELATIVE ? m_3d.vPosition : Subtract(m_3d.vPosition, listener.vPosition);
    float distance = std::sqrt(Dot(relative, relative));
    if (distance > m_3d.flMaxDistance) {
        if (m_flags & DSBCAPS_MUTE3DATMAXDISTANCE) {
            left = right = 0.0f;
            return;
        }
        // Past the maximum distance the level stops falling and stays at its value there, unless
        // the buffer asks to be muted.
        distance = m_3d.flMaxDistance;
    }
    // The level falls with the distance beyond the minimum distance, the
    // faster the larger the rolloff factor (6 dB per doubling at 1).
    float gain = 1.0f;
    float minimum = m_3d.flMinDistance;
    // With a minimum of 1 and a rolloff of 1, distance 2 gives 1 / (1 + 1) = 0.5 and distance 4
    // gives 0.25. A minimum of 0 is handled apart, since with a rolloff of 0 the formula would
    // divide 0 by 0.
    if (distance > minimum && minimum > 0.0f)
        gain = minimum / (minimum + listener.flRolloffFactor * (distance - minimum));
    else if (distance > minimum)
        gain = 0.0f;
    // Left and right from the listener's orientation: DirectSound's axes are
    // left-handed, so the right is the top crossed with the front.
    float side = 0.0f;
    // A source at the listener has no direction, and the division below would be by zero, so it
    // stays centred.
    if (distance > 0.0f) {
        DSVECTOR rightAxis =
            Normalised(Cross(Normalised(listener.vOrientTop), Normalised(listener.vOrientFront)));
        // Divides by the true length, because `distance` may have been cut to the maximum. Top
        // (0,1,0) and front (0,0,1) give the right axis (1,0,0), so a source at (5,0,0) has side
        // 1.
        side = std::clamp(Dot(relative, rightAxis) / std::sqrt(Dot(relative, relative)), -1.0f, 1.0f);
    }
    // Only the ear facing away is turned down: side 1 silences the left and leaves the right at
    // `gain`, while side 0 leaves both equal.
    left = gain * (side > 0.0f ? 1.0f - side : 1.0f);
    right = gain * (side < 0.0f ? 1.0f + side : 1.0f);
}

// Gains and step are worked out once per call, then each output frame adds a linearly interpolated
// sample. It adds to the accumulator and never clears it, so several buffers can be mixed into the
// same one.
void IDirectSoundBuffer::MixLocked(float* accumulator, uint32_t frames, const DS3DLISTENER& listener)
{
    const uint32_t count = FrameCount();
    if (count == 0) {
        m_playing = false;
        return;
    }
    const uint32_t rate = m_frequency ? m_frequency : m_format.nSamplesPerSec;
    // Source frames per output frame in 32.32 fixed point: a rate of half DSOUND_MIX_RATE gives
    // 0x80000000, so each source frame lasts two output frames. The 64-bit cast keeps the shift
    // from overflowing.
    const uint64_t step = (uint64_t(rate) << 32) / DSOUND_MIX_RATE;
    const uint64_t end = uint64_t(count) << 32;
    float volume = Gain(m_volume);
    // Pan turns down the opposite side and never raises a level: a positive pan lowers the left,
    // and at 10000 the left is silent.
    float left = volume * (m_pan > 0 ? Gain(-m_pan) : 1.0f);
    float right = volume * (m_pan < 0 ? Gain(m_pan) : 1.0f);
    if ((m_flags & DSBCAPS_CTRL3D) && m_3d.dwMode != DS3DMODE_DISABLE) {
        float left3d, right3d;
        Gains3DLocked(listener, left3d, right3d);
        left *= left3d;
        right *= right3d;
    }
    const bool stereo = m_format.nChannels == 2;
    for (uint32_t i = 0; i < frames; ++i) {
        uint32_t frame = uint32_t(m_position >> 32);
        float fraction = float(double(m_position & 0xFFFFFFFFu) / 4294967296.0);
        // The last frame blends into the first when looping; otherwise it blends with itself, so
        // nothing is read past the end.
        uint32_t next = frame + 1 < count ? frame + 1 : (m_looping ? 0 : frame);
        float a = SampleLocked(frame, 0);
        float sampleLeft = fraction ? a + (SampleLocked(next, 0) - a) * fraction : a;
        // Mono sends the same sample to both sides, which then differ only by their gains.
        float sampleRight = sampleLeft;
        if (stereo) {
            float b = SampleLocked(frame, 1);
            sampleRight = fraction ? b + (SampleLocked(next, 1) - b) * fraction : b;
        }
        accumulator[2 * i] += sampleLeft * left;
        accumulator[2 * i + 1] += sampleRight * right;
        m_position += step;
        if (m_position >= end) {
            if (m_looping) {
                m_position -= end;
            } else {
                // A buffer played once stops at its end and stands at its start.
                m_playing = false;
                m_position = 0;
                return;
            }
        }
    }
}
