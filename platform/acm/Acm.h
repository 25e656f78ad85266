// Our audio compression manager: the conversion streams the sound module opens
// to turn a WAVE file's samples into the 16-bit PCM its DirectSound buffers
// play.  The calls, flags, header record and result codes are those the
// engine was written against; behind them stand our own decoders of PCM
// (8 and 16 bits), MS ADPCM and IMA ADPCM.
//
// A stream converts to 16-bit PCM of the same channel count.  As the
// system's PCM converter does, a PCM source may have another sample rate: its
// blocks are then as many input frames as the rate ratio's lowest terms have
// (q frames giving p output frames, which acmStreamSize reports), and the
// output frames are interpolated linearly between the input frames around
// them.  ADPCM sources keep their rate.  Any other pair cannot be converted
// (ACMERR_NOTPOSSIBLE).  Conversion is synchronous.  Streams may be used from several threads, each
// stream by one thread at a time.
#pragma once

#include <cstdint>

#include "win32/Win32MMSystem.h"

constexpr MMRESULT ACMERR_BASE = 512;
constexpr MMRESULT ACMERR_NOTPOSSIBLE = ACMERR_BASE + 0;
constexpr MMRESULT ACMERR_BUSY = ACMERR_BASE + 1;
constexpr MMRESULT ACMERR_UNPREPARED = ACMERR_BASE + 2;
constexpr MMRESULT ACMERR_CANCELED = ACMERR_BASE + 3;

using HACMDRIVER = struct AcmDriverObject*;
using HACMSTREAM = struct AcmStreamObject*;

// A filter record; no filters are installed, so any filter cannot be applied.
struct WAVEFILTER {
    uint32_t cbStruct;
    uint32_t dwFilterTag;
    uint32_t fdwFilter;
    uint32_t dwReserved[5];
};

// acmStreamOpen flags.
constexpr uint32_t ACM_STREAMOPENF_QUERY = 0x00000001;
constexpr uint32_t ACM_STREAMOPENF_ASYNC = 0x00000002;
constexpr uint32_t ACM_STREAMOPENF_NONREALTIME = 0x00000004;

// acmStreamSize flags.
constexpr uint32_t ACM_STREAMSIZEF_SOURCE = 0x00000000;
constexpr uint32_t ACM_STREAMSIZEF_DESTINATION = 0x00000001;

// acmStreamConvert flags.
constexpr uint32_t ACM_STREAMCONVERTF_BLOCKALIGN = 0x00000004;
constexpr uint32_t ACM_STREAMCONVERTF_START = 0x00000010;
constexpr uint32_t ACM_STREAMCONVERTF_END = 0x00000020;

// Header status bits.
constexpr uint32_t ACMSTREAMHEADER_STATUSF_DONE = 0x00010000;
constexpr uint32_t ACMSTREAMHEADER_STATUSF_PREPARED = 0x00020000;
constexpr uint32_t ACMSTREAMHEADER_STATUSF_INQUEUE = 0x00100000;

// One conversion: the caller fills cbStruct, the source and the destination;
// the stream reports the bytes it used of each.  The driver words are the
// stream's own (they remember what was prepared).
struct ACMSTREAMHEADER {
    uint32_t cbStruct;
    uint32_t fdwStatus;
    uintptr_t dwUser;
    const uint8_t* pbSrc;
    uint32_t cbSrcLength;
    uint32_t cbSrcLengthUsed;
    uintptr_t dwSrcUser;
    uint8_t* pbDst;
    uint32_t cbDstLength;
    uint32_t cbDstLengthUsed;
    uintptr_t dwDstUser;
    uintptr_t dwReservedDriver[10];
};

// The manager's version word (major in the top byte, minor in the next, build
// in the low word).
uint32_t acmGetVersion();

// Opens a conversion stream from the source to the destination format with
// the default driver (had must be null).  ACMERR_NOTPOSSIBLE for a pair no
// decoder converts, for a malformed format, and for any filter;
// MMSYSERR_INVALPARAM for null formats or a null handle pointer without
// ACM_STREAMOPENF_QUERY; MMSYSERR_INVALFLAG for other flags; MMSYSERR_NOMEM.
// With ACM_STREAMOPENF_QUERY only tells whether the stream could be opened.
MMRESULT acmStreamOpen(HACMSTREAM* stream, HACMDRIVER driver, const WAVEFORMATEX* source,
                       const WAVEFORMATEX* destination, const WAVEFILTER* filter, uintptr_t callback,
                       uintptr_t instance, uint32_t flags);

// Destination bytes for `input` source bytes (ACM_STREAMSIZEF_SOURCE, whole
// source blocks rounded up) or source bytes for `input` destination bytes
// (ACM_STREAMSIZEF_DESTINATION, whole blocks that fit).
MMRESULT acmStreamSize(HACMSTREAM stream, uint32_t input, uint32_t* output, uint32_t flags);

// Prepares a header for conversions (flags must be 0).  MMSYSERR_INVALPARAM
// for a null header, a cbStruct below the record's size or a null buffer of
// non-zero length.
MMRESULT acmStreamPrepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, uint32_t flags);

// ACMERR_UNPREPARED for a header that is not prepared; MMSYSERR_INVALPARAM
// when its buffers or lengths are not those it was prepared with.
MMRESULT acmStreamUnprepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, uint32_t flags);

// Converts the header's source into its destination.  With
// ACM_STREAMCONVERTF_START a rate change starts afresh (it interpolates from
// the last frame of the conversion before otherwise).  With
// ACM_STREAMCONVERTF_BLOCKALIGN only whole source blocks are converted;
// without it a last partial block is converted too.  Never reads past
// cbSrcLength nor writes past cbDstLength: a block whose output does not fit
// is left for the next call.  A block that cannot be decoded (a predictor or
// step index out of range) ends the conversion with MMSYSERR_ERROR; what was
// converted before it is reported in the used counts.
MMRESULT acmStreamConvert(HACMSTREAM stream, ACMSTREAMHEADER* header, uint32_t flags);

MMRESULT acmStreamClose(HACMSTREAM stream, uint32_t flags);

// Calls tests can count and make fail.
enum class AcmCall {
    StreamOpen,
    StreamSize,
    PrepareHeader,
    UnprepareHeader,
    StreamConvert,
    StreamClose,
    Count
};

// The next `times` calls of `call` (every call for -1) return `result` and do
// nothing else.
void Acm_SetFault(AcmCall call, MMRESULT result, int times = -1);
void Acm_ClearFaults();
int Acm_CallCount(AcmCall call);
void Acm_ResetCallCounts();
// Replaces the version acmGetVersion reports (0 restores the real one).
void Acm_SetReportedVersion(uint32_t version);
// Streams open, for leak checks.
int Acm_OpenStreamCount();
