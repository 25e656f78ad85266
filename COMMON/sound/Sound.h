// The sound module: plays WAVE sounds through DirectSound.  A caller asks for
// a play with a Q_SoundPlayRequest; the module picks a channel of one of four
// channel groups, opens the source and hands back a play handle.  A periodic
// service on the multimedia-timer thread then starts the play, streams it
// through a conversion stream into the channel's ring, runs fades and ends
// the play, calling the caller's end-of-play callback exactly once.
//
// Threads: the functions come from the caller's thread, Sound_Service from
// the timer's.  One lock (the channel lock) guards every channel, the
// listener and the master volume; end callbacks run inside it, so a callback
// that takes a lock of its own takes it after the channel lock.
//
// Results are the codes of Q_SoundTypes.h.
#pragma once

#include <cstdint>

#include "Q_SoundTypes.h"

class IDirectSound;
class Q_SoundChannel;
struct DS3DLISTENER;

// Starts the module on the window: the service runs every `periodMs`
// milliseconds; the counts are the channels of groups 0, 1, 2 and 3.  0 at
// once when already started; on failure nothing stays set up.
int Sound_Init(void* window, uint32_t periodMs, uint32_t resolutionMs, uint32_t group0Count,
               uint32_t group1Count, uint32_t group2Count, uint32_t group3Count);
// Stops the service, then releases everything; calls no end callback.
int Sound_Shutdown();
int Sound_IsInitialized();

int Sound_Play(Q_SoundPlayRequest request);
// 1 for handle 0, 3 for a handle no channel has; else 0 whatever DirectSound says.
int Sound_SetVolume(uint32_t handle, float volume, float fadeTime);
int Sound_SetPan(uint32_t handle, float pan);
// 3 for a handle no channel has (handle 0 included).
int Sound_Pause(uint32_t handle, float fadeTime);
int Sound_Resume(uint32_t handle, float fadeTime);
int Sound_Stop(uint32_t handle, float fadeTime);

int Sound_SetMasterVolume(float volume, float fadeTime);
float Sound_GetMasterVolume();
// Mutes with an owner (the master volume is saved and set to 0) or, with
// null, unmutes (the saved master volume comes back).  1 before start-up.
int Sound_Mute(void* owner);
// The mute owner; null when not muted.
void* Sound_GetMuteOwner();
// Sets the listener's rolloff factor, applied at the next service pass.
int Sound_SetRolloffFactor(float factor);
// The listener's settings; 2 when they cannot be read.
int Sound_GetListener(DS3DLISTENER* parameters);

// One service pass; the timer's callback.  A tick that finds the previous
// pass still running returns at once.
void Sound_Service(uint32_t timerId, uint32_t message, uintptr_t user, uintptr_t reserved1,
                   uintptr_t reserved2);

// The next play handle: never 0, never one a channel has.
uint32_t Sound_NextHandle();
// The channel with the handle, in index order; null when none has it.
Q_SoundChannel* Sound_FindChannel(uint32_t handle);
// A channel of the group for a play of that priority (see Sound_Play), or null.
Q_SoundChannel* Sound_ChooseChannel(int32_t group, uint32_t priority);

// For tests and diagnostics: the DirectSound object and the channels.
IDirectSound* Sound_GetDirectSound();
int32_t Sound_GetChannelCount();
Q_SoundChannel* Sound_GetChannel(int32_t index);
