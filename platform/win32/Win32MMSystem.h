// The multimedia-system declarations that the sound code shares: the result
// type and its codes, and the wave format record that WAVE files store and
// that the conversion layer and the mixer take.  The values are the Windows
// ones, so callers can test the codes they were written against.
#pragma once

#include <cstdint>

using MMRESULT = uint32_t;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;

// Format tags.
constexpr uint16_t WAVE_FORMAT_PCM = 0x0001;
constexpr uint16_t WAVE_FORMAT_ADPCM = 0x0002;     // MS ADPCM
constexpr uint16_t WAVE_FORMAT_IMA_ADPCM = 0x0011; // IMA (DVI) ADPCM

// The wave format as a WAVE file's "fmt " chunk stores it, byte for byte; the
// format's extra bytes (cbSize of them) follow directly.  Packed to single
// bytes, because a format may sit at any address inside a file image.
#pragma pack(push, 1)
struct WAVEFORMATEX {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is stored as 18 bytes");

// A PCM format record is the first 16 bytes: it has no cbSize.
constexpr uint32_t WAVE_PCM_FORMAT_BYTES = 16;
