// The interface of our DCL implode kit: the compression types, dictionary
// sizes, result codes and data callbacks that implode and explode share.
//
// Both calls stream: they pull their input through a read callback and push
// their output through a write callback, and keep all of their state in a work
// buffer the caller supplies, so they allocate nothing.
#pragma once

#include <cstddef>
#include <cstdint>

// Read callback: copies up to *size bytes into buffer and returns how many it
// copied; 0 means the input has ended.
using PK_ReadFunc = unsigned int (*)(char* buffer, unsigned int* size, void* context);

// Write callback: takes *size bytes from buffer.
using PK_WriteFunc = void (*)(char* buffer, unsigned int* size, void* context);

// Compression types (how literal bytes are coded).
constexpr unsigned int PK_BINARY = 0; // every literal as its 8 bits
constexpr unsigned int PK_ASCII = 1;  // literals through the fixed text code

// Dictionary sizes in bytes (the farthest a match may reach back).
constexpr unsigned int PK_DICT_1024 = 1024;
constexpr unsigned int PK_DICT_2048 = 2048;
constexpr unsigned int PK_DICT_4096 = 4096;

// Results of implode and explode.
constexpr unsigned int PK_OK = 0;
constexpr unsigned int PK_INVALID_DICTSIZE = 1; // not 1024, 2048 or 4096 (or a bad stream header)
constexpr unsigned int PK_INVALID_MODE = 2;     // neither binary nor ASCII (or a bad stream header)
constexpr unsigned int PK_BAD_DATA = 3;         // the compressed stream is damaged or truncated
constexpr unsigned int PK_ABORT = 4;            // a null callback or buffer

// Sizes of the work buffers (any alignment will do).
constexpr std::size_t PK_IMPLODE_WORK_SIZE = 0x42000;
constexpr std::size_t PK_EXPLODE_WORK_SIZE = 0x7000;
constexpr std::size_t PK_WORK_SIZE =
    PK_IMPLODE_WORK_SIZE > PK_EXPLODE_WORK_SIZE ? PK_IMPLODE_WORK_SIZE : PK_EXPLODE_WORK_SIZE;
