// The IMA ADPCM decoder: 4-bit samples in blocks, each block starting with a
// header per channel (the first sample and the step index), the samples then
// in groups of eight per channel.
#pragma once

#include <cstdint>

#include "win32/Win32MMSystem.h"

struct AcmImaAdpcmFormat {
    uint16_t channels = 0;
    uint16_t blockAlign = 0;
    uint16_t samplesPerBlock = 0;
};

// Reads and checks the format: 4 bits per sample, one or two channels, a block
// of whole four-byte groups per channel after the headers, samples per block
// (the extra word) between 1 and what the block holds.
bool AcmImaAdpcm_ReadFormat(const WAVEFORMATEX* format, AcmImaAdpcmFormat& out);

// The frames a block of `bytes` bytes gives (fewer for a short last block, 0
// when the headers are not all there).
uint32_t AcmImaAdpcm_BlockFrames(const AcmImaAdpcmFormat& format, uint32_t bytes);

// Decodes `frames` frames of the block into interleaved 16-bit little-endian samples.  False
// when a step index is above 88.
bool AcmImaAdpcm_DecodeBlock(const AcmImaAdpcmFormat& format, const uint8_t* block, uint32_t bytes,
                             uint8_t* out, uint32_t frames);
