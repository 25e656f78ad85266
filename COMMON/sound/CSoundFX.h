// CSoundFX: the editor's sound-effect player.  A thin layer over the sound
// module with its own table of channels: it plays sounds two-dimensionally
// (fixed volume and pan) or three-dimensionally (volume and pan worked out
// from the sound's position, the listener and two distances) and re-works the
// three-dimensional ones as the listener moves.  The sounds come from the
// folder "Sound\SFX" and the archive "Sound\SFX.ZPK", which Init mounts.
//
// Free functions over one module-wide state, named as members; every call
// comes from the user-interface thread.  The end-of-play callback comes from
// the sound module inside its channel lock (on the timer thread or this one)
// and takes the player's own lock; the player never holds its lock while it
// calls the sound module, so the lock order is always the channel lock, then
// the player's lock.
//
// Results: 0 success; 1 no free channel or no channel with the handle; 12 the
// sound module is not started (Shutdown); 13 Init when already started; 14
// Shutdown when not started; any other code is the sound module's.
#pragma once

#include <atomic>
#include <cstdint>

#include "Q_File.h"
#include "Q_MemoryPool.h"
#include "Q_String.h"
#include "Q_Vec3.h"

constexpr int CSOUNDFX_SOUND_NOT_STARTED = 12;
constexpr int CSOUNDFX_ALREADY_STARTED = 13;
constexpr int CSOUNDFX_NOT_STARTED = 14;

struct CSoundFXChannel {
    int32_t kind = -1;  // -1 free, 0 two-dimensional, 1 three-dimensional
    int32_t group = -1; // the sound module's group of the play
    std::atomic<int32_t> active{0};
    uint32_t handle = 0;
    int32_t cacheSlot = -1; // the cached sound the play uses, -1 when it streams its file
    int32_t priority = 100;
    int32_t loop = 0;
    float volume = 0.0f; // before distance attenuation
    float pan = 0.0f;    // of a three-dimensional play: the pan last worked out
    Q_Vec3 position{0.0f, 0.0f, 0.0f};
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    int32_t noPosition = 0; // a three-dimensional play without a position yet
    float fadeInTime = 0.0f;

    CSoundFXChannel() = default;
    CSoundFXChannel(const CSoundFXChannel& other) { *this = other; }
    CSoundFXChannel& operator=(const CSoundFXChannel& other);
};

class CSoundFX {
  public:
    static constexpr uint32_t kPoolBytes = 4194304;
    static constexpr uint32_t kCachedSounds = 1078;

    static int Init(uint32_t channelCount);
    // Stops every play (over the wait time, then waits for their ends), then
    // releases everything.
    static int Shutdown(float waitTime);

    static int Play(const Q_String& fileName, uint32_t* outHandle, Q_MountHandle mount, int32_t group,
                    int32_t priority, int32_t loop, float volume, float pan, float fadeInTime);
    // Without a position (null) the play keeps the given volume and pan 0
    // until SetPosition gives it one.
    static int Play3D(const Q_String& fileName, uint32_t* outHandle, Q_MountHandle mount, int32_t group,
                      int32_t priority, int32_t loop, float volume, const Q_Vec3* position, float minDistance,
                      float maxDistance, float fadeInTime);
    static int Stop(uint32_t handle, float fadeTime);
    static int StopAll(float fadeTime);
    static int PauseAll(float fadeTime);
    static int ResumeAll(float fadeTime);
    static int SetVolume(uint32_t handle, float volume);
    static int SetPosition(uint32_t handle, const Q_Vec3& position);
    static int SetMinDistance(uint32_t handle, float distance);
    static int SetMaxDistance(uint32_t handle, float distance);
    static int SetListenerPosition(const Q_Vec3& position);
    static int SetListenerOrientation(const Q_Vec3& front, const Q_Vec3& top);
    // Re-works the volume and pan of every three-dimensional play that has a position.
    static void Update();
    // 1 (and the flag set) when any channel is active.
    static int IsAnyActive(int32_t* outFlag);

    // The volume and pan of a sound at the position for the listener: full
    // volume up to the minimum distance, falling linearly to silence at the
    // maximum; full pan at the minimum distance from the line of sight, z
    // being the height.  The position itself is not changed.
    static void Attenuate(const Q_Vec3& position, float minDistance, float maxDistance, float volume,
                          float* outVolume, float* outPan);
    // The sound module's end-of-play callback; the argument is the channel's index.
    static void OnSoundEnd(uint32_t index);

    // The index of the active channel with the handle, or -1.
    static int32_t FindChannel(uint32_t handle);
    // The index of the first inactive channel, or -1.
    static int32_t FindFreeChannel();
    static void ClearChannel(CSoundFXChannel& channel);

    static int IsInitialized();
    static uint32_t GetChannelCount();
    // A copy of the channel's record (taken under the player's lock).
    static int GetChannel(uint32_t index, CSoundFXChannel* out);
    static Q_MountHandle GetArchiveMount();
    static const Q_Vec3& GetListenerPosition();

  private:
    static int PlayOn(int32_t index, const Q_String& fileName, uint32_t* outHandle, Q_MountHandle mount,
                      float volume, float pan);
};
