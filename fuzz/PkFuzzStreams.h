// Memory streams for the DCL codec's harnesses: reads of at most `piece`
// bytes from the input, writes appended to the output.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

struct PkFuzzStreams {
    PkFuzzStreams(const uint8_t* data, std::size_t size, std::size_t piece = ~std::size_t{0})
        : data(data), size(size), piece(piece)
    {
    }

    const uint8_t* data;
    std::size_t size;
    std::size_t piece;
    std::size_t position = 0;
    std::vector<uint8_t> output;

    static unsigned int Read(char* buffer, unsigned int* size, void* context)
    {
        PkFuzzStreams& s = *static_cast<PkFuzzStreams*>(context);
        const std::size_t n = std::min({std::size_t{*size}, s.piece, s.size - s.position});
        std::copy(s.data + s.position, s.data + s.position + n, buffer);
        s.position += n;
        return unsigned(n);
    }

    static void Write(char* buffer, unsigned int* size, void* context)
    {
        PkFuzzStreams& s = *static_cast<PkFuzzStreams*>(context);
        s.output.insert(s.output.end(), buffer, buffer + *size);
    }
};
