// The MS ADPCM decoder: 4-bit samples in blocks, each block starting with a
// header per channel (predictor index, step, the first two samples) from
// which the rest is predicted with the format's coefficient pairs.
#pragma once

#include <cstdint>

#include "win32/Win32MMSystem.h"

struct AcmMsAdpcmFormat {
    uint16_t channels = 0;
    uint16_t blockAlign = 0;
    uint16_t samplesPerBlock = 0;
    uint16_t coefficientCount = 0;
    int16_t coefficients[256][2] = {};
};

// Reads the format record and its extra bytes (samples per block, coefficient
// count, coefficient pairs) and checks them: 4 bits per sample, one or two
// channels, a block that holds its headers and its samples, 1 to 256
// coefficient pairs that lie within the extra bytes.  False when any check fails.
bool AcmMsAdpcm_ReadFormat(const WAVEFORMATEX* format, AcmMsAdpcmFormat& out);

// The frames a block of `bytes` bytes gives: the format's samples per block
// for a whole block, fewer for a short last block, 0 when even the headers
// are not all there.
uint32_t AcmMsAdpcm_BlockFrames(const AcmMsAdpcmFormat& format, uint32_t bytes);

// Decodes `frames` frames (at most AcmMsAdpcm_BlockFrames(bytes)) of the block
// into interleaved 16-bit little-endian samples.  False when a predictor index is not below
// the coefficient count.
bool AcmMsAdpcm_DecodeBlock(const AcmMsAdpcmFormat& format, const uint8_t* block, uint32_t bytes,
                            uint8_t* out, uint32_t frames);
