// Memory sources and sinks for calling implode and explode in tests, with
// optional small pieces so the kit's buffering is exercised.  Both callbacks
// get the same context, as the kit passes one context to both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct MemoryStreams {
    const uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
    unsigned maxPiece = 0;   // 0: as much as asked for
    unsigned endReports = 0; // reads that returned 0
    std::vector<uint8_t> output;
};

unsigned int ReadFromMemory(char* buffer, unsigned int* size, void* context);
void AppendToOutput(char* buffer, unsigned int* size, void* context);

// Implodes `input`; `result` receives the kit's result.
std::vector<uint8_t> ImplodeBytes(const std::vector<uint8_t>& input, unsigned type, unsigned dictSize,
                                  unsigned* result = nullptr, unsigned readPiece = 0);

// Explodes `stream` into `output`; returns the kit's result.  `streams` (when
// given) receives the state of both sides at the end.
unsigned ExplodeBytes(const std::vector<uint8_t>& stream, std::vector<uint8_t>& output,
                      unsigned readPiece = 0, MemoryStreams* streams = nullptr);

std::vector<uint8_t> Bytes(const char* text);
