// What the sound module's callers and its parts share: the result codes, the
// end-of-play callback and the play request.
#pragma once

#include <cstdint>

#include "Q_File.h"

class Q_String;

// Result codes of the sound module and the sound-effect player.
constexpr int Q_SOUND_OK = 0;
// Setting up DirectSound or the listener failed, handle 0 given, muting before
// start-up, a ring lock or unlock failed, the buffer refused to play, a start
// offset past the end of the data.
constexpr int Q_SOUND_FAILED = 1;
// A buffer or the service timer could not be created, a DirectSound call
// failed, a general conversion failure.
constexpr int Q_SOUND_ERROR = 2;
constexpr int Q_SOUND_NO_SUCH_HANDLE = 3;
constexpr int Q_SOUND_CANNOT_OPEN = 4;
// A read failed: the file ended early, a chunk is damaged, or a "fact" chunk
// is not 4 bytes long.
constexpr int Q_SOUND_READ_FAILED = 5;
// Not a RIFF WAVE file, a format other than PCM and MS ADPCM, or a
// conversion that is not possible.
constexpr int Q_SOUND_BAD_FORMAT = 6;
// The conversion stream refused its parameters, had no memory or was busy.
constexpr int Q_SOUND_ACM_REFUSED = 7;
constexpr int Q_SOUND_NO_CHANNEL = 8;
constexpr int Q_SOUND_OLD_ACM = 9;
constexpr int Q_SOUND_NO_LIBRARY = 10;
constexpr int Q_SOUND_NO_ENTRY_POINT = 11;

// Called once when a play ends, is stopped or cannot be started, with the
// argument given in the play request.  Runs inside the channel lock.
using SoundEndCallback = void (*)(uint32_t argument);

// A play request, passed by value to Sound_Play.
struct Q_SoundPlayRequest {
    const Q_String* name = nullptr; // file name; empty (or null) plays the image
    Q_MountHandle mount = nullptr;  // archive to open the file in, or null for the usual search
    const void* image = nullptr;    // a whole WAVE file in memory
    uint32_t imageSize = 0;         // its size in bytes; the reader stays within it
    SoundEndCallback endCallback = nullptr;
    uint32_t callbackArgument = 0;
    int32_t group = 0;             // 0 to 3
    uint32_t* outHandle = nullptr; // receives the play handle, 0 on failure
    uint32_t priority = 0;         // a smaller number is more important
    int32_t loop = 0;
    float volume = 1.0f;
    float pan = 0.0f;
    float fadeInTime = 0.0f;  // seconds, 0 for none
    float startOffset = 0.0f; // seconds into the sound
};
