/*
 * Runs each play through a channel: Play or Play3D reserves a free one, PlayOn hands the request
 * to the sound module with the channel's index as callback argument and then stores the handle.
 * The setters find the channel by that handle, and Update turns positions and the listener into
 * volume and pan. A channel becomes free in OnSoundEnd, or in PlayOn when the start fails. Init
 * comes before any play, and Shutdown while the sound module still runs.
 */
#include "CSoundFX.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "Q_Archive.h"
#include "Sound.h"

namespace {

struct SoundFXState {
    int32_t initialised = 0;
    uint32_t channelCount = 0;
    CSoundFXChannel* channels = nullptr;
    Q_MountHandle archiveMount = nullptr;
    Q_MemoryPool::ChunkNode* cachedSounds[CSoundFX::kCachedSounds] = {};
};

SoundFXState g_fx;
Q_String g_archiveName;
Q_String g_folderName;
Q_MemoryPool g_soundPool;
Q_Vec3 g_listenerPosition(0.0f, 0.0f, 0.0f);
Q_Vec3 g_listenerFront(0.0f, 0.0f, 0.0f);
Q_Vec3 g_listenerTop(0.0f, 0.0f, 0.0f);
// Taken by the end callback (inside the sound module's channel lock) and, for
// a moment, by the calls that read or change the channel table; never held
// while the sound module is called.
std::mutex g_lock;

// How much longer than its wait time Shutdown waits for the end callbacks.
constexpr auto kShutdownGrace = std::chrono::seconds(5);

void ClearCachedSounds()
{
    for (auto& chunk : g_fx.cachedSounds)
        chunk = nullptr;
}

float Dot(const Q_Vec3& a, const Q_Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

// Written out member by member because std::atomic cannot be copied. The copy constructor and
// GetChannel both rely on it, so a field added to the record must be added here too.
CSoundFXChannel& CSoundFXChannel::operator=(const CSoundFXChannel& other)
{
    kind = other.kind;
    group = other.group;
    active = other.active.load();
    handle = other.handle;
    cacheSlot = other.cacheSlot;
    priority = other.priority;
    loop = other.loop;
    volume = other.volume;
    pan = other.pan;
    position = other.position;
    minDistance = other.minDistance;
    maxDistance = other.maxDistance;
    noPosition = other.noPosition;
    fadeInTime = other.fadeInTime;
    return *this;
}

// Makes a channel free. The position, noPosition, the distances and the fade-in time keep their
// old values: Play3D writes them all for a new play, and Play writes the fade-in time.
void CSoundFX::ClearChannel(CSoundFXChannel& channel)
{
    channel.kind = -1;
    channel.group = -1;
    channel.active = 0;
    channel.handle = 0;
    channel.cacheSlot = -1;
    channel.priority = 100;
    channel.loop = 0;
    channel.volume = 0.0f;
    channel.pan = 0.0f;
}

int CSoundFX::Init(uint32_t channelCount)
{
    if (g_fx.initialised)
        return CSOUNDFX_ALREADY_STARTED;
    g_fx.initialised = 1;
    g_soundPool.Init(kPoolBytes);
    ClearCachedSounds();
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // A count of 0 still allocates one record, but channelCount stays 0, so no channel is
        // found and each play returns 1.
        g_fx.channels = new CSoundFXChannel[channelCount ? channelCount : 1];
        g_fx.channelCount = channelCount;
        for (uint32_t i = 0; i < channelCount; ++i)
            ClearChannel(g_fx.channels[i]);
    }
    g_archiveName = "Sound\\SFX.ZPK";
    g_folderName = "Sound\\SFX";
    // A null mount does not fail Init, which still returns 0; GetArchiveMount then returns null.
    g_fx.archiveMount = Q_File::MountArchive(g_archiveName, 0, 0);
    if (g_fx.archiveMount)
        Q_File::GetMountedArchive(g_fx.archiveMount)->SetOverrideFolder(g_folderName);
    return 0;
}

int CSoundFX::Shutdown(float waitTime)
{
    // The sound module must still be running: once it has stopped, this returns 12 and releases
    // nothing.
    if (!Sound_IsInitialized())
        return CSOUNDFX_SOUND_NOT_STARTED;
    if (!g_fx.initialised)
        return CSOUNDFX_NOT_STARTED;
    if (waitTime < 0.0f)
        waitTime = 0.0f;
    StopAll(waitTime);
    if (waitTime > 0.0f) {
        // The plays end as their fades run out and their callbacks free the
        // channels.  A service that has stopped would never send them: the
        // wait gives up some time after the fades should have ended.
        auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(int64_t(double(waitTime) * 1000.0)) + kShutdownGrace;
        int32_t any = 0;
        // g_lock is not held while waiting, because the callbacks need it to free the channels.
        // With a wait time of 2 the loop gives up after about 7 seconds, even if channels are
        // still active.
        while (IsAnyActive(&any) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }
    g_fx.initialised = 0;
    g_soundPool.Reset();
    ClearCachedSounds();
    if (g_fx.archiveMount)
        Q_File::UnmountArchive(g_fx.archiveMount);
    g_fx.archiveMount = nullptr;
    g_archiveName.Clear();
    g_folderName.Clear();
    // The table goes under the lock, so a callback still to come either finishes with it first or
    // finds it null and returns.
    std::lock_guard<std::mutex> lock(g_lock);
    delete[] g_fx.channels;
    g_fx.channels = nullptr;
    g_fx.channelCount = 0;
    return 0;
}

// Takes no lock itself; the callers here already hold g_lock, which is not recursive. A freed
// channel has handle 0, so the active test keeps a search for 0 from finding it.
int32_t CSoundFX::FindChannel(uint32_t handle)
{
    for (uint32_t i = 0; i < g_fx.channelCount; ++i)
        if (g_fx.channels[i].active && g_fx.channels[i].handle == handle)
            return int32_t(i);
    return -1;
}

int32_t CSoundFX::FindFreeChannel()
{
    for (uint32_t i = 0; i < g_fx.channelCount; ++i)
        if (!g_fx.channels[i].active)
            return int32_t(i);
    return -1;
}

// Expects a channel already marked active. Volume and pan are separate arguments because a
// three-dimensional play starts with the attenuated volume while its channel keeps the one before
// attenuation.
int CSoundFX::PlayOn(int32_t index, const Q_String& fileName, uint32_t* outHandle, Q_MountHandle mount,
                     float volume, float pan)
{
    uint32_t handle = 0;
    Q_SoundPlayRequest request;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        const CSoundFXChannel& channel = g_fx.channels[index];
        request.name = &fileName;
        request.mount = mount;
        request.endCallback = &CSoundFX::OnSoundEnd;
        request.callbackArgument = uint32_t(index);
        request.group = channel.group;
        request.outHandle = &handle;
        request.priority = uint32_t(channel.priority);
        request.loop = channel.loop;
        request.volume = volume;
        request.pan = pan;
        request.fadeInTime = channel.fadeInTime;
        request.startOffset = 0.0f;
    }
    // Called without g_lock: the module can run OnSoundEnd on this thread, and that takes the
    // lock.
    int result = Sound_Play(request);
    if (outHandle)
        *outHandle = handle;
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_fx.channels)
        return result;
    CSoundFXChannel& channel = g_fx.channels[index];
    if (result == 0) {
        // A play that already ended (its callback ran) has left the channel free.
        if (channel.active)
            channel.handle = handle;
    } else {
        ClearChannel(channel);
    }
    return result;
}

int CSoundFX::Play(const Q_String& fileName, uint32_t* outHandle, Q_MountHandle mount, int32_t group,
                   int32_t priority, int32_t loop, float volume, float pan, float fadeInTime)
{
    int32_t index;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        index = FindFreeChannel();
        if (index < 0)
            return 1;
        CSoundFXChannel& channel = g_fx.channels[index];
        channel.kind = 0;
        channel.group = group;
        channel.priority = priority;
        channel.loop = loop;
        channel.volume = volume;
        channel.pan = pan;
        channel.fadeInTime = fadeInTime;
        // Reserves the channel before the sound starts, so that an end callback arriving before
        // Sound_Play returns can clear it and PlayOn can see that it did.
        channel.active = 1;
    }
    return PlayOn(index, fileName, outHandle, mount, volume, pan);
}

int CSoundFX::Play3D(const Q_String& fileName, uint32_t* outHandle, Q_MountHandle mount, int32_t group,
                     int32_t priority, int32_t loop, float volume, const Q_Vec3* position, float minDistance,
                     float maxDistance, float fadeInTime)
{
    int32_t index;
    float playVolume = volume, playPan = 0.0f;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        index = FindFreeChannel();
        if (index < 0)
            return 1;
        CSoundFXChannel& channel = g_fx.channels[index];
        channel.kind = 1;
        channel.group = group;
        channel.priority = priority;
        channel.loop = loop;
        channel.volume = volume;
        channel.fadeInTime = fadeInTime;
        channel.minDistance = minDistance;
        channel.maxDistance = maxDistance;
        if (position) {
            channel.position = *position;
            channel.noPosition = 0;
            // Worked out here so that the sound starts with the right volume and pan instead of
            // waiting for the next Update.
            Attenuate(channel.position, minDistance, maxDistance, volume, &playVolume, &playPan);
            channel.pan = playPan;
        } else {
            channel.position.Set(0.0f, 0.0f, 0.0f);
            channel.noPosition = 1;
            // This is 0, because a free channel has been through ClearChannel.
            playPan = channel.pan;
        }
        channel.active = 1;
    }
    return PlayOn(index, fileName, outHandle, mount, playVolume, playPan);
}

// The channel stays active until the play ends and OnSoundEnd frees it.
int CSoundFX::Stop(uint32_t handle, float fadeTime)
{
    return Sound_Stop(handle, fadeTime);
}

namespace {

// Calls the operation for the handle of every active channel in index order;
// the last result, 0 when none is active.
template <class Operation> int ForEachActive(Operation operation)
{
    int result = 0;
    // The count is read under the lock, so the loop ends from inside. The lock is released before
    // each operation, since stopping a sound can run OnSoundEnd on this thread and would deadlock.
    // Channels may become free during the walk, but they stay in place, so the index remains good.
    for (uint32_t i = 0;; ++i) {
        uint32_t handle;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            if (i >= g_fx.channelCount)
                break;
            if (!g_fx.channels[i].active)
                continue;
            handle = g_fx.channels[i].handle;
        }
        result = operation(handle);
    }
    return result;
}

} // namespace

int CSoundFX::StopAll(float fadeTime)
{
    return ForEachActive([&](uint32_t handle) { return Sound_Stop(handle, fadeTime); });
}

int CSoundFX::PauseAll(float fadeTime)
{
    return ForEachActive([&](uint32_t handle) { return Sound_Pause(handle, fadeTime); });
}

int CSoundFX::ResumeAll(float fadeTime)
{
    return ForEachActive([&](uint32_t handle) { return Sound_Resume(handle, fadeTime); });
}

int CSoundFX::SetVolume(uint32_t handle, float volume)
{
    {
        // The channel keeps the volume before attenuation, from which Update works out that of a
        // three-dimensional play.
        std::lock_guard<std::mutex> lock(g_lock);
        int32_t index = FindChannel(handle);
        if (index >= 0)
            g_fx.channels[index].volume = volume;
    }
    return Sound_SetVolume(handle, volume, 0.0f);
}

int CSoundFX::SetPosition(uint32_t handle, const Q_Vec3& position)
{
    std::lock_guard<std::mutex> lock(g_lock);
    int32_t index = FindChannel(handle);
    if (index < 0)
        return 1;
    g_fx.channels[index].position = position;
    // From now on Update includes this play; the new position is heard when it next runs.
    g_fx.channels[index].noPosition = 0;
    return 0;
}

int CSoundFX::SetMinDistance(uint32_t handle, float distance)
{
    std::lock_guard<std::mutex> lock(g_lock);
    int32_t index = FindChannel(handle);
    if (index < 0)
        return 1;
    g_fx.channels[index].minDistance = distance;
    return 0;
}

int CSoundFX::SetMaxDistance(uint32_t handle, float distance)
{
    std::lock_guard<std::mutex> lock(g_lock);
    int32_t index = FindChannel(handle);
    if (index < 0)
        return 1;
    g_fx.channels[index].maxDistance = distance;
    return 0;
}

// Only stores the position: three-dimensional plays already running follow at the next Update.
int CSoundFX::SetListenerPosition(const Q_Vec3& position)
{
    g_listenerPosition = position;
    return 0;
}

int CSoundFX::SetListenerOrientation(const Q_Vec3& front, const Q_Vec3& top)
{
    g_listenerFront = front;
    g_listenerTop = top;
    return 0;
}

const Q_Vec3& CSoundFX::GetListenerPosition()
{
    return g_listenerPosition;
}

void CSoundFX::Attenuate(const Q_Vec3& position, float minDistance, float maxDistance, float volume,
                         float* outVolume, float* outPan)
{
    const Q_Vec3& listener = g_listenerPosition;
    float distance = listener.Distance(position);
    // The last case needs a distance above the minimum and not above the maximum, so its divisor
    // is not 0 even when the two are equal. Volume 0.8, distances 10 and 50 and a sound 30 away
    // give 0.8 * (1 - 20 / 40) = 0.4.
    if (distance <= minDistance)
        *outVolume = volume;
    else if (distance > maxDistance)
        *outVolume = 0.0f;
    else
        *outVolume = volume * (1.0f - (distance - minDistance) / (maxDistance - minDistance));

    // The line of sight on the ground; the sound brought to the listener's height.
    Q_Vec3 front(g_listenerFront.x, g_listenerFront.y, 0.0f);
    // A front with no ground part, as before SetListenerOrientation is called, stays zero. The
    // lateral distance is then the whole ground distance, and the pan does not turn negative.
    if (front.Length() > 0.0f)
        front.Normalize();
    Q_Vec3 level(position.x, position.y, listener.z);
    Q_Vec3 v(level.x - listener.x, level.y - listener.y, level.z - listener.z);
    float along = Dot(v, front);
    Q_Vec3 across(along * front.x - v.x, along * front.y - v.y, along * front.z - v.z);
    float lateral = across.Length();
    // Below the minimum distance this equals lateral / minDistance: 4 against 10 gives 1 - 6 / 10
    // = 0.4. A minimum of 0 takes the first branch, so nothing is divided by 0 and the pan is full
    // even straight ahead.
    float pan = lateral >= minDistance ? 1.0f : 1.0f - (minDistance - lateral) / minDistance;
    // The front turned by a quarter on the ground: (1, 0) gives (0, 1), so a sound towards +y gets
    // the negative pan.
    Q_Vec3 normal(-front.y, front.x, 0.0f);
    if (Dot(normal, level) > Dot(normal, listener))
        pan = -pan;
    *outPan = pan;
}

void CSoundFX::Update()
{
    for (uint32_t i = 0;; ++i) {
        uint32_t handle;
        float volume, pan;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            if (i >= g_fx.channelCount)
                break;
            CSoundFXChannel& channel = g_fx.channels[i];
            if (!channel.active || channel.kind != 1 || channel.noPosition)
                continue;
            Attenuate(channel.position, channel.minDistance, channel.maxDistance, channel.volume, &volume,
                      &pan);
            channel.pan = pan;
            handle = channel.handle;
        }
        Sound_SetPan(handle, pan);
        Sound_SetVolume(handle, volume, 0.0f);
    }
}

// Reads without the lock: the flags are atomic, and only Init and Shutdown replace the table.
// Shutdown polls it while callbacks clear the flags.
int CSoundFX::IsAnyActive(int32_t* outFlag)
{
    int32_t any = 0;
    for (uint32_t i = 0; i < g_fx.channelCount && !any; ++i)
        any = g_fx.channels[i].active;
    if (outFlag)
        *outFlag = any;
    return any;
}

void CSoundFX::OnSoundEnd(uint32_t index)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_fx.channels || index >= g_fx.channelCount)
        return; // the player has shut down meanwhile
    CSoundFXChannel& channel = g_fx.channels[index];
    // A slot of -1 has no cached chunk to give back. The release must come before ClearChannel,
    // which resets the slot.
    if ((channel.kind == 0 || channel.kind == 1) && channel.cacheSlot != -1) {
        if (channel.cacheSlot >= 0 && uint32_t(channel.cacheSlot) < kCachedSounds)
            g_soundPool.Release(g_fx.cachedSounds[channel.cacheSlot]);
    }
    ClearChannel(channel);
}

int CSoundFX::IsInitialized()
{
    return g_fx.initialised;
}

uint32_t CSoundFX::GetChannelCount()
{
    return g_fx.channelCount;
}

// Returns 0 and leaves out untouched when the index is out of range.
int CSoundFX::GetChannel(uint32_t index, CSoundFXChannel* out)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (index >= g_fx.channelCount || !out)
        return 0;
    *out = g_fx.channels[index];
    return 1;
}

Q_MountHandle CSoundFX::GetArchiveMount()
{
    return g_fx.archiveMount;
}
