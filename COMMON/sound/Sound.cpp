/*
 * Keeps a fixed pool of DirectSound channels, split into four groups, and routes each play,
 * volume, pan, pause and stop request to one of them. Sound_Init must succeed before a play can
 * find a channel; it builds the buffers, the 3D listener and the periodic timer, and
 * Sound_Shutdown undoes that. Callers prepare or alter channels under the channel lock, and
 * Sound_Service, driven by the timer, takes the same lock to advance them. Handles, not pointers,
 * link a caller to a running play, so a handle whose channel was reused is simply not found.
 */
#include "Sound.h"

#include <atomic>
#include <mutex>

#include "Q_SoundChannel.h"
#include "acm/Acm.h"
#include "dsound/DSound.h"
#include "dsound/DirectSound.h"
#include "dsound/DirectSound3DBuffer.h"
#include "dsound/DirectSound3DListener.h"
#include "dsound/DirectSoundBuffer.h"
#include "win32/Win32MMTimer.h"

namespace {

// The lowest acmGetVersion result accepted; anything smaller ends start-up with result 9.
constexpr uint32_t kOldestAcm = 0x03320000;
constexpr uint32_t kRingBytes = Q_SoundChannel::kRingBytes;
constexpr uint32_t kGroupCount = 4;
// Channels are laid out group 1 first, then 0, 2 and 3.
constexpr int32_t kLayoutOrder[kGroupCount] = {1, 0, 2, 3};
// Indexed by group number, not by position in kLayoutOrder, and passed as the dwFlags of each of
// the group's buffers.
constexpr uint32_t kGroupFlags[kGroupCount] = {0x100C8, 0x10088, 0x30098, 0x100C8};

// An inclusive range of channel indexes. The defaults, 0 to -1, describe an empty group, so a loop
// from first to last does not run.
struct GroupRange {
    int32_t first = 0;
    int32_t last = -1;
};

struct SoundModule {
    int32_t initialised = 0;
    DSoundModule library = nullptr;
    PFN_DirectSoundCreate create = nullptr;
    IDirectSound* directSound = nullptr;
    IDirectSound3DListener* listener = nullptr;
    // Set when a deferred listener setting awaits a commit; Sound_Service clears it after
    // committing.
    int32_t listenerChanged = 0;
    DS3DLISTENER listenerParameters{};
    // 1 while a service pass runs. It is atomic because it is tested before the channel lock is
    // taken.
    std::atomic<int32_t> serviceBusy{0};
    uint32_t timer = 0;
    uint32_t groupCounts[kGroupCount] = {};
    GroupRange groupRanges[kGroupCount];
    int32_t channelCount = 0;
    Q_SoundChannel* channels = nullptr;
    // The volume that unmuting restores. While a mute owner is set, Sound_SetMasterVolume writes
    // here instead of to the live volume.
    float savedMasterVolume = 1.0f;
    void* muteOwner = nullptr;
    // The last handle given out; Sound_NextHandle advances it and skips 0 when it wraps.
    uint32_t handleCounter = 0;
};

SoundModule g_sound;
// The channel lock.  A critical section: the thread that holds it may take
// it again (an end callback may call back into the module).
std::recursive_mutex g_channelLock;

// Groups 0 and 2 share the 44100 mono format, group 1 is stereo and group 3 uses the 22050 mono
// format.
const WAVEFORMATEX* GroupFormat(int32_t group)
{
    return group == 1 ? &g_SoundChannelData.stereo44100
                      : (group == 3 ? &g_SoundChannelData.mono22050 : &g_SoundChannelData.mono44100);
}

// Releases whatever start-up has set up, in the reverse order.
void ReleaseAll()
{
    // The null checks let this run after a start-up that failed part way, when some channels have
    // no buffer yet.
    if (g_sound.channels) {
        for (int32_t i = 0; i < g_sound.channelCount; ++i) {
            Q_SoundChannel& channel = g_sound.channels[i];
            if (channel.buffer)
                channel.buffer->Stop();
            if (channel.buffer3D)
                channel.buffer3D->Release();
            channel.buffer3D = nullptr;
            if (channel.buffer)
                channel.buffer->Release();
            channel.buffer = nullptr;
        }
        delete[] g_sound.channels;
        g_sound.channels = nullptr;
    }
    // With the count at 0 and the ranges empty, later lookups and service passes find no channel
    // and never touch the deleted array.
    g_sound.channelCount = 0;
    for (uint32_t g = 0; g < kGroupCount; ++g) {
        g_sound.groupCounts[g] = 0;
        g_sound.groupRanges[g] = GroupRange{};
    }
    if (g_sound.listener)
        g_sound.listener->Release();
    g_sound.listener = nullptr;
    if (g_sound.directSound)
        g_sound.directSound->Release();
    g_sound.directSound = nullptr;
    // The library goes last: the buffers, listener and DirectSound object run code inside it, so
    // their Release calls must come first.
    if (g_sound.library)
        DSound_FreeLibrary(g_sound.library);
    g_sound.library = nullptr;
    g_sound.create = nullptr;
}

// Lets each failing step of Sound_Init clean up and return its code in one statement.
int FailStart(int result)
{
    ReleaseAll();
    return result;
}

} // namespace

int Sound_Init(void* window, uint32_t periodMs, uint32_t resolutionMs, uint32_t group0Count,
               uint32_t group1Count, uint32_t group2Count, uint32_t group3Count)
{
    if (g_sound.initialised)
        return 0;
    // Nothing is held yet at this point, so these first failures return directly rather than
    // through FailStart.
    if (acmGetVersion() < kOldestAcm)
        return 9;
    g_sound.library = DSound_LoadLibrary("dsound.dll");
    if (!g_sound.library)
        return 10;
    g_sound.create =
        reinterpret_cast<PFN_DirectSoundCreate>(DSound_GetProcAddress(g_sound.library, "DirectSoundCreate"));
    if (!g_sound.create)
        return FailStart(11);
    if (DSound_Failed(g_sound.create(nullptr, &g_sound.directSound, nullptr)))
        return FailStart(1);
    if (DSound_Failed(g_sound.directSound->SetCooperativeLevel(window, DSSCL_PRIORITY)))
        return FailStart(1);

    // Held until the function returns, so a tick that fires as soon as the timer exists waits
    // until the master volume and the initialised flag are set.
    std::lock_guard<std::recursive_mutex> lock(g_channelLock);
    const uint32_t counts[kGroupCount] = {group0Count, group1Count, group2Count, group3Count};
    // Gives each group a contiguous run of indexes. With counts 2, 1, 3 and 4 for groups 0 to 3,
    // group 1 gets 0 to 0, group 0 gets 1 to 2, group 2 gets 3 to 5 and group 3 gets 6 to 9,
    // making 10 channels. A count of 0 leaves last one below first.
    int32_t next = 0;
    for (int32_t group : kLayoutOrder) {
        g_sound.groupCounts[group] = counts[group];
        g_sound.groupRanges[group].first = next;
        next += int32_t(counts[group]);
        g_sound.groupRanges[group].last = next - 1;
    }
    g_sound.channelCount = next;
    // Allocates at least one element, even when all counts are 0; loops still go by channelCount,
    // so the spare one is not used.
    g_sound.channels = new Q_SoundChannel[g_sound.channelCount > 0 ? g_sound.channelCount : 1];

    for (int32_t group : kLayoutOrder) {
        for (int32_t i = g_sound.groupRanges[group].first; i <= g_sound.groupRanges[group].last; ++i) {
            Q_SoundChannel& channel = g_sound.channels[i];
            DSBUFFERDESC description{};
            description.dwSize = sizeof(description);
            description.dwFlags = kGroupFlags[group];
            description.dwBufferBytes = kRingBytes;
            description.lpwfxFormat = GroupFormat(group);
            if (DSound_Failed(g_sound.directSound->CreateSoundBuffer(&description, &channel.buffer, nullptr)))
                return FailStart(2);
            // Only group 2 channels get a 3D interface; in the other groups this step is skipped.
            if (group == 2 && DSound_Failed(channel.buffer->QueryInterface(
                                  IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&channel.buffer3D))))
                return FailStart(2);
            channel.SetGroup(group);
            channel.index = i;
        }
    }

    // The primary buffer is needed here to reach the listener, which DirectSound exposes only
    // through a primary buffer created with 3D control.
    DSBUFFERDESC primaryDescription{};
    primaryDescription.dwSize = sizeof(primaryDescription);
    primaryDescription.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    IDirectSoundBuffer* primary = nullptr;
    if (DSound_Failed(g_sound.directSound->CreateSoundBuffer(&primaryDescription, &primary, nullptr)))
        return FailStart(1);
    if (DSound_Failed(primary->SetFormat(&g_SoundChannelData.mono22050))) {
        primary->Release();
        return FailStart(1);
    }
    // A lost buffer is restored and played once more. The outcome of playing does not decide
    // whether start-up succeeds.
    if (primary->Play(0, 0, DSBPLAY_LOOPING) == DSERR_BUFFERLOST && !DSound_Failed(primary->Restore()))
        primary->Play(0, 0, DSBPLAY_LOOPING);
    HRESULT listenerResult =
        primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&g_sound.listener));
    // The listener holds its own COM reference, so the local primary pointer can be released
    // whether or not the query succeeded.
    primary->Release();
    if (DSound_Failed(listenerResult)) {
        g_sound.listener = nullptr;
        return FailStart(1);
    }
    g_sound.listenerParameters = DS3DLISTENER{};
    g_sound.listenerParameters.dwSize = sizeof(DS3DLISTENER);
    if (DSound_Failed(g_sound.listener->GetAllParameters(&g_sound.listenerParameters)))
        return FailStart(2);
    g_sound.listenerChanged = 0;

    // The timer starts last, once every channel and the listener are ready for a pass.
    g_sound.timer = Win32_TimeSetEvent(periodMs, resolutionMs, &Sound_Service, 0, TIME_PERIODIC);
    if (!g_sound.timer)
        return FailStart(2);
    g_sound.initialised = 1;
    g_SoundChannelData.masterVolume = 1.0f;
    return 0;
}

int Sound_Shutdown()
{
    if (!g_sound.initialised)
        return 0;
    // No pass may run once the channels go.
    Win32_TimeKillEvent(g_sound.timer);
    g_sound.timer = 0;
    // A pass that was waiting for this lock finds no channels and no listener afterwards, and so
    // does nothing.
    std::lock_guard<std::recursive_mutex> lock(g_channelLock);
    ReleaseAll();
    g_SoundChannelData.masterVolume = 0.0f;
    g_sound.muteOwner = nullptr;
    g_sound.initialised = 0;
    return 0;
}

int Sound_IsInitialized()
{
    return g_sound.initialised;
}

uint32_t Sound_NextHandle()
{
    // After 0xFFFFFFFF the increment gives 0, which becomes 1; if a channel still has handle 1,
    // the loop moves on to 2.
    do {
        if (++g_sound.handleCounter == 0)
            g_sound.handleCounter = 1;
    } while (Sound_FindChannel(g_sound.handleCounter));
    return g_sound.handleCounter;
}

// Takes no lock itself; the handle functions here call it with the channel lock held. Handle 0
// marks a released channel and could match one, so those callers reject 0 first.
Q_SoundChannel* Sound_FindChannel(uint32_t handle)
{
    for (int32_t i = 0; i < g_sound.channelCount; ++i)
        if (g_sound.channels[i].handle == handle)
            return &g_sound.channels[i];
    return nullptr;
}

// Tries three choices in turn: a free channel, one whose stop was requested, then one playing at a
// lower importance. A larger priority number means less important. The channel returned has its
// state set to free, but it is not reserved, so the caller must keep the lock until it has claimed
// it.
Q_SoundChannel* Sound_ChooseChannel(int32_t group, uint32_t priority)
{
    if (group < 0 || group >= int32_t(kGroupCount) || g_sound.groupCounts[group] == 0)
        return nullptr;
    const GroupRange range = g_sound.groupRanges[group];
    for (int32_t i = range.first; i <= range.last; ++i)
        if (g_sound.channels[i].state == Q_SoundChannel::kFree)
            return &g_sound.channels[i];
    for (int32_t i = range.first; i <= range.last; ++i) {
        Q_SoundChannel& channel = g_sound.channels[i];
        if (channel.state == Q_SoundChannel::kStopRequested) {
            channel.handle = 0;
            channel.state = Q_SoundChannel::kFree;
            return &channel;
        }
    }
    // The first less important play in index order gives way.
    for (int32_t i = range.first; i <= range.last; ++i) {
        Q_SoundChannel& channel = g_sound.channels[i];
        // Strictly greater, so equal priorities do not displace each other. With priorities 3, 5
        // and 9 and a request of 4, the channel at 5 is taken because it comes first, not the one
        // at 9.
        if (channel.priority > priority) {
            channel.Stop(0.0f);
            channel.handle = 0;
            channel.state = Q_SoundChannel::kFree;
            return &channel;
        }
    }
    return nullptr;
}

int Sound_Play(Q_SoundPlayRequest request)
{
    // Cleared up front so that a play refused for want of a channel leaves the caller with handle
    // 0.
    if (request.outHandle)
        *request.outHandle = 0;
    std::lock_guard<std::recursive_mutex> lock(g_channelLock);
    Q_SoundChannel* channel = Sound_ChooseChannel(request.group, request.priority);
    if (!channel) {
        // A refused play still reports its end, so a caller that waits for the callback is not
        // left hanging. It runs with the channel lock held.
        if (request.endCallback)
            request.endCallback(request.callbackArgument);
        return 8;
    }
    // A missing or empty name selects the memory image; otherwise the name decides the source.
    const bool fromMemory = !request.name || request.name->IsEmpty();
    if (fromMemory)
        channel->name.Clear();
    else
        channel->name = *request.name;
    channel->mount = request.mount;
    channel->image = request.image;
    channel->imageSize = request.imageSize;
    channel->endCallback = request.endCallback;
    channel->callbackArgument = request.callbackArgument;
    channel->priority = request.priority;
    channel->loop = request.loop;
    channel->volume = request.volume;
    if (channel->group == 0 || channel->group == 3)
        channel->SetPan(request.pan);

    channel->state = Q_SoundChannel::kStarting;
    channel->handle = Sound_NextHandle();
    // Written while the lock is held, so the caller has the handle before a service pass can act
    // on the play.
    if (request.outHandle)
        *request.outHandle = channel->handle;

    // A fade-in runs from 0 to 1 over the given time, starting now; without one the fade is
    // inactive and rests at 1.
    if (request.fadeInTime != 0.0f) {
        channel->fadeActive = 1;
        channel->fadeStart = g_SoundChannelData.clock.GetTimeMs();
        channel->fadeDuration = request.fadeInTime;
        channel->fadeFrom = 0.0f;
    } else {
        channel->fadeActive = 0;
        channel->fadeDuration = 0.0f;
        channel->fadeFrom = 1.0f;
    }
    channel->fadeTo = 1.0f;
    channel->stopAfterFade = channel->pauseAfterFade = channel->setVolumeAfterFade = 0;

    int result = channel->Open(fromMemory ? 1 : 0);
    if (result == 0) {
        float duration = 0.0f;
        channel->GetDuration(channel->reader, &duration);
        float offset = request.startOffset;
        // The negated test also catches a NaN offset and a duration of 0. With a duration of 2.0,
        // an offset of 1.5 is kept, while 2.0 or 2.5 starts from the beginning.
        if (offset < 0.0f || !(offset < duration))
            offset = 0.0f;
        if (offset > 0.0f)
            result = channel->SeekToTime(offset);
    }
    if (result != 0) {
        // Copied before Reset so the call does not depend on what Reset leaves in the channel. The
        // channel is already free when the callback runs, so a callback that starts another play
        // can be given it.
        SoundEndCallback callback = channel->endCallback;
        uint32_t argument = channel->callbackArgument;
        channel->state = Q_SoundChannel::kFree;
        channel->handle = 0;
        channel->Reset();
        if (callback)
            callback(argument);
        if (request.outHandle)
            *request.outHandle = 0;
        return result;
    }
    channel->ready = 1;
    return 0;
}

int Sound_SetVolume(uint32_t handle, float volume, float fadeTime)
{
    if (handle == 0)
        return 1;
    std::lock_guard<std::recursive_mutex> lock(g_channelLock);
    Q_SoundChannel* channel = Sound_FindChannel(handle);
    if (!channel)
        return 3;
    channel->SetVolume(volume, fadeTime);
    return 0;
}

int Sound_SetPan(uint32_t handle, float pan)
{
    if (handle == 0)
        return 1;
    std::lock_guard<std::recursive_mutex> lock(g_channelLock);
    Q_SoundChannel* channel = Sound_FindChannel(handle);
    if (!channel)
        return 3;
    channel->SetPan(pan);
    return 0;
}

int Sound_Pause(uint32_t handle, float fadeTime)
{
    std::lock_guard<std::recursive_mutex> lock(g_channelLock);
    Q_SoundChannel* channel = handle ? Sound_FindChannel(handle) : nullptr;
    if (!channel)
        return 3;
    // A channel in another state is left alone, and the call still returns 0.
    if (channel->state == Q_SoundChannel::kStarting || channel->state == Q_SoundChannel::kPlaying)
        channel->Pause(fadeTime);
    return 0;
}

int Sound_Resume(uint32_t handle, float fadeTime)
{
    std::lock_guard<std::recursive_mutex> lock(g_channelLock);
    Q_SoundChannel* channel = handle ? Sound_FindChannel(handle) : nullptr;
    if (!channel)
        return 3;
    if (channel->state == Q_SoundChannel::kPaused)
        channel->Resume(fadeTime);
    return 0;
}

int Sound_Stop(uint32_t handle, float fadeTime)
{
    std::lock_guard<std::recursive_mutex> lock(g_channelLock);
    Q_SoundChannel* channel = handle ? Sound_FindChannel(handle) : nullptr;
    if (!channel)
        return 3;
    channel->Stop(fadeTime);
    return 0;
}

int Sound_SetMasterVolume(float volume, float fadeTime)
{
    std::lock_guard<std::recursive_mutex> lock(g_channelLock);
    // While muted, only the saved volume changes, so the new value takes effect on unmuting.
    if (g_sound.muteOwner) {
        g_sound.savedMasterVolume = volume;
        return 0;
    }
    g_SoundChannelData.masterVolume = volume;
    int result = 0;
    for (int32_t i = 0; i < g_sound.channelCount; ++i) {
        Q_SoundChannel& channel = g_sound.channels[i];
        // Passes each channel its own volume again so that it is applied under the new master
        // volume. A failure does not stop the loop; the first error code is the one returned.
        int r = channel.SetVolume(channel.volume, fadeTime);
        if (r != 0 && result == 0)
            result = r;
    }
    return result;
}

float Sound_GetMasterVolume()
{
    std::lock_guard<std::recursive_mutex> lock(g_channelLock);
    return g_SoundChannelData.masterVolume;
}

// Muting again only changes the owner. With the master at 0.8, a first mute saves 0.8, a second
// keeps it, setting 0.5 replaces the saved value, and unmuting restores 0.5.
int Sound_Mute(void* owner)
{
    std::lock_guard<std::recursive_mutex> lock(g_channelLock);
    if (!g_sound.directSound)
        return 1;
    if (owner) {
        if (!g_sound.muteOwner)
            g_sound.savedMasterVolume = g_SoundChannelData.masterVolume;
        // Sound_SetMasterVolume only stores the volume while an owner is set, so the owner is
        // cleared around the call that really silences the channels. The nested call takes the
        // lock again, which the recursive mutex allows.
        g_sound.muteOwner = nullptr;
        Sound_SetMasterVolume(0.0f, 0.0f);
        g_sound.muteOwner = owner;
    } else if (g_sound.muteOwner) {
        g_sound.muteOwner = nullptr;
        Sound_SetMasterVolume(g_sound.savedMasterVolume, 0.0f);
    }
    return 0;
}

void* Sound_GetMuteOwner()
{
    std::lock_guard<std::recursive_mutex> lock(g_channelLock);
    return g_sound.muteOwner;
}

int Sound_SetRolloffFactor(float factor)
{
    std::lock_guard<std::recursive_mutex> lock(g_channelLock);
    if (g_sound.listener) {
        // Deferred, so the change waits for the commit in Sound_Service, which happens only when
        // group 2 has channels.
        g_sound.listener->SetRolloffFactor(factor, DS3D_DEFERRED);
        g_sound.listenerChanged = 1;
    }
    return 0;
}

int Sound_GetListener(DS3DLISTENER* parameters)
{
    std::lock_guard<std::recursive_mutex> lock(g_channelLock);
    if (!g_sound.listener || !parameters)
        return 2;
    // DirectSound requires the size to be filled in before it writes the structure.
    parameters->dwSize = sizeof(DS3DLISTENER);
    if (DSound_Failed(g_sound.listener->GetAllParameters(parameters)))
        return 2;
    g_sound.listenerParameters = *parameters;
    return 0;
}

void Sound_Service(uint32_t, uint32_t, uintptr_t, uintptr_t, uintptr_t)
{
    // Tested before the lock: if a pass is waiting behind a long Sound_Play, later ticks return at
    // once instead of queuing up.
    if (g_sound.serviceBusy.exchange(1) == 1)
        return; // the previous pass is still running
    {
        std::lock_guard<std::recursive_mutex> lock(g_channelLock);
        for (int32_t i = 0; i < g_sound.channelCount; ++i)
            g_sound.channels[i].Service();
        // Committing once per pass, after the channels are serviced, applies all the deferred 3D
        // changes together.
        if (g_sound.groupCounts[2] > 0 && g_sound.listenerChanged && g_sound.listener) {
            g_sound.listener->CommitDeferredSettings();
            g_sound.listenerChanged = 0;
        }
    }
    g_sound.serviceBusy.exchange(0);
}

IDirectSound* Sound_GetDirectSound()
{
    return g_sound.directSound;
}

int32_t Sound_GetChannelCount()
{
    return g_sound.channelCount;
}

Q_SoundChannel* Sound_GetChannel(int32_t index)
{
    if (index < 0 || index >= g_sound.channelCount)
        return nullptr;
    return &g_sound.channels[index];
}
