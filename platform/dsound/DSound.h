// Our model of the part of DirectSound the sound module uses: the DirectSound
// object, primary and secondary buffers (play and write cursors, Lock/Unlock
// with the two regions of a wrap, volume in hundredths of a decibel, pan,
// frequency, status, looping), 3-D buffers and the listener, the cooperative
// level and the result codes the module tests.
//
// Behind it stands a software mixer.  It always mixes to 44 100 Hz 16-bit
// stereo: the format given to the primary buffer is kept and reported but does
// not change the mix.  The mix goes to an SDL2 audio device (SDL's dummy
// driver when there is no sound card) or, with DSound_SetOutputMode(None), to
// no device at all: then DSound_Mix pulls mixed frames into memory and nothing
// else moves the play cursors, which is how tests run.
//
// Beside it: loading the library at run time as the engine does, a call
// counter and a fault switch with which tests make chosen calls fail.
//
// Objects are reference counted like the originals.  Every buffer holds a
// reference on the DirectSound object that made it; a 3-D buffer holds one on
// its buffer, the listener one on the DirectSound object.  All calls are safe
// from any thread; the mixer takes the object's lock only briefly.
#pragma once

#include <cstdint>

#include "win32/Win32MMSystem.h"

using HRESULT = int32_t;

constexpr HRESULT DS_OK = 0;
constexpr HRESULT DS_NO_VIRTUALIZATION = 0x0878000A;
constexpr HRESULT DSERR_ALLOCATED = static_cast<HRESULT>(0x8878000A);
constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001E);
constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057);
constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032);
constexpr HRESULT DSERR_GENERIC = static_cast<HRESULT>(0x80004005);
constexpr HRESULT DSERR_PRIOLEVELNEEDED = static_cast<HRESULT>(0x88780046);
constexpr HRESULT DSERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064);
constexpr HRESULT DSERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001);
constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078);
constexpr HRESULT DSERR_ALREADYINITIALIZED = static_cast<HRESULT>(0x88780082);
constexpr HRESULT DSERR_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096);
constexpr HRESULT DSERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x887800A0);
constexpr HRESULT DSERR_UNINITIALIZED = static_cast<HRESULT>(0x887800AA);
constexpr HRESULT DSERR_NOINTERFACE = static_cast<HRESULT>(0x80004002);

constexpr bool DSound_Failed(HRESULT result)
{
    return result < 0;
}

// Interface identifiers; only their identity matters here.
struct DSGUID {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
bool operator==(const DSGUID& a, const DSGUID& b);

extern const DSGUID IID_IDirectSoundBuffer;
extern const DSGUID IID_IDirectSound3DBuffer;
extern const DSGUID IID_IDirectSound3DListener;
extern const DSGUID DS3DALG_DEFAULT;

// Cooperative levels.
constexpr uint32_t DSSCL_NORMAL = 1;
constexpr uint32_t DSSCL_PRIORITY = 2;
constexpr uint32_t DSSCL_EXCLUSIVE = 3;
constexpr uint32_t DSSCL_WRITEPRIMARY = 4;

// Buffer capabilities.
constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 0x00000001;
constexpr uint32_t DSBCAPS_STATIC = 0x00000002;
constexpr uint32_t DSBCAPS_LOCHARDWARE = 0x00000004;
constexpr uint32_t DSBCAPS_LOCSOFTWARE = 0x00000008;
constexpr uint32_t DSBCAPS_CTRL3D = 0x00000010;
constexpr uint32_t DSBCAPS_CTRLFREQUENCY = 0x00000020;
constexpr uint32_t DSBCAPS_CTRLPAN = 0x00000040;
constexpr uint32_t DSBCAPS_CTRLVOLUME = 0x00000080;
constexpr uint32_t DSBCAPS_CTRLPOSITIONNOTIFY = 0x00000100;
constexpr uint32_t DSBCAPS_STICKYFOCUS = 0x00004000;
constexpr uint32_t DSBCAPS_GLOBALFOCUS = 0x00008000;
constexpr uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;
constexpr uint32_t DSBCAPS_MUTE3DATMAXDISTANCE = 0x00020000;

// Play, lock and status flags.
constexpr uint32_t DSBPLAY_LOOPING = 0x00000001;
constexpr uint32_t DSBLOCK_FROMWRITECURSOR = 0x00000001;
constexpr uint32_t DSBLOCK_ENTIREBUFFER = 0x00000002;
constexpr uint32_t DSBSTATUS_PLAYING = 0x00000001;
constexpr uint32_t DSBSTATUS_BUFFERLOST = 0x00000002;
constexpr uint32_t DSBSTATUS_LOOPING = 0x00000004;

// Ranges.
constexpr int32_t DSBVOLUME_MIN = -10000;
constexpr int32_t DSBVOLUME_MAX = 0;
constexpr int32_t DSBPAN_LEFT = -10000;
constexpr int32_t DSBPAN_CENTER = 0;
constexpr int32_t DSBPAN_RIGHT = 10000;
constexpr uint32_t DSBFREQUENCY_ORIGINAL = 0;
constexpr uint32_t DSBFREQUENCY_MIN = 100;
constexpr uint32_t DSBFREQUENCY_MAX = 200000;
constexpr uint32_t DSBSIZE_MIN = 4;
constexpr uint32_t DSBSIZE_MAX = 0x0FFFFFFF;

// 3-D settings.
constexpr uint32_t DS3D_IMMEDIATE = 0;
constexpr uint32_t DS3D_DEFERRED = 1;
constexpr uint32_t DS3DMODE_NORMAL = 0;
constexpr uint32_t DS3DMODE_HEADRELATIVE = 1;
constexpr uint32_t DS3DMODE_DISABLE = 2;
constexpr float DS3D_MINROLLOFFFACTOR = 0.0f;
constexpr float DS3D_MAXROLLOFFFACTOR = 10.0f;
constexpr float DS3D_DEFAULTROLLOFFFACTOR = 1.0f;
constexpr float DS3D_DEFAULTDISTANCEFACTOR = 1.0f;
constexpr float DS3D_DEFAULTDOPPLERFACTOR = 1.0f;
constexpr float DS3D_DEFAULTMINDISTANCE = 1.0f;
constexpr float DS3D_DEFAULTMAXDISTANCE = 1000000000.0f;

// What the mixer produces.
constexpr uint32_t DSOUND_MIX_RATE = 44100;
constexpr uint32_t DSOUND_MIX_CHANNELS = 2;

struct DSBUFFERDESC {
    uint32_t dwSize;
    uint32_t dwFlags;
    uint32_t dwBufferBytes;
    uint32_t dwReserved;
    const WAVEFORMATEX* lpwfxFormat;
    DSGUID guid3DAlgorithm;
};

struct DSBCAPS {
    uint32_t dwSize;
    uint32_t dwFlags;
    uint32_t dwBufferBytes;
    uint32_t dwUnlockTransferRate;
    uint32_t dwPlayCpuOverhead;
};

struct DSVECTOR {
    float x, y, z;
};

struct DS3DLISTENER {
    uint32_t dwSize;
    DSVECTOR vPosition;
    DSVECTOR vVelocity;
    DSVECTOR vOrientFront;
    DSVECTOR vOrientTop;
    float flDistanceFactor;
    float flRolloffFactor;
    float flDopplerFactor;
};

struct DS3DBUFFER {
    uint32_t dwSize;
    DSVECTOR vPosition;
    DSVECTOR vVelocity;
    uint32_t dwInsideConeAngle;
    uint32_t dwOutsideConeAngle;
    DSVECTOR vConeOrientation;
    int32_t lConeOutsideVolume;
    float flMinDistance;
    float flMaxDistance;
    uint32_t dwMode;
};

class IDirectSound;
class IDirectSoundBuffer;
class IDirectSound3DBuffer;
class IDirectSound3DListener;

// Creates the DirectSound object on the default device (device must be null)
// with no outer object.  DSERR_NODRIVER when no audio output can be opened.
HRESULT DirectSoundCreate(const DSGUID* device, IDirectSound** out, void* outer);
using PFN_DirectSoundCreate = HRESULT (*)(const DSGUID* device, IDirectSound** out, void* outer);

// Where new DirectSound objects send their mix.
enum class DSoundOutputMode {
    Device, // an SDL2 audio device: the default one, else SDL's dummy driver
    None,   // no device: the mix is only pulled with DSound_Mix
};
void DSound_SetOutputMode(DSoundOutputMode mode);
DSoundOutputMode DSound_GetOutputMode();

// Mixes the next `frames` frames of 44 100 Hz stereo (interleaved left,
// right) into `out`, moving the play cursors of the playing buffers as a
// device would.  DSERR_INVALIDPARAM for a null object or buffer.
HRESULT DSound_Mix(IDirectSound* device, int16_t* out, uint32_t frames);

// Run-time loading of the library: "dsound.dll" (any case) loads and its
// entry point "DirectSoundCreate" is found.
using DSoundModule = struct DSoundModuleObject*;
using DSoundProc = void (*)();
DSoundModule DSound_LoadLibrary(const char* name);
DSoundProc DSound_GetProcAddress(DSoundModule module, const char* name);
bool DSound_FreeLibrary(DSoundModule module);

// Calls tests can count and make fail.
enum class DSoundCall {
    LoadLibrary,
    GetProcAddress,
    DirectSoundCreate,
    SetCooperativeLevel,
    CreateSoundBuffer,
    QueryInterface,
    Play,
    Stop,
    Restore,
    SetFormat,
    SetCurrentPosition,
    GetCurrentPosition,
    Lock,
    Unlock,
    SetVolume,
    SetPan,
    SetFrequency,
    GetAllParameters,
    SetRolloffFactor,
    CommitDeferredSettings,
    Count
};

// The next `times` calls of `call` (every call for -1) fail with `result`
// (LoadLibrary and GetProcAddress fail with a null answer) and do nothing else.
void DSound_SetFault(DSoundCall call, HRESULT result, int times = -1);
void DSound_ClearFaults();
int DSound_CallCount(DSoundCall call);
void DSound_ResetCallCounts();
// DirectSound objects, buffers, 3-D buffers, listeners and library loads alive.
int DSound_LiveObjectCount();
