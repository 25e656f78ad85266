/*
 * Runs implode and explode wholly in memory: each helper sets up a MemoryStreams for one call and
 * passes it to the kit as the context, through which the two callbacks advance the read position
 * and collect the output.
 */
#include "PkStreams.h"

#include "pkware/PkExplode.h"
#include "pkware/PkImplode.h"

#include <algorithm>
#include <cstring>
#include <memory>

unsigned int ReadFromMemory(char* buffer, unsigned int* size, void* context)
{
    auto& s = *static_cast<MemoryStreams*>(context);
    std::size_t n = std::min<std::size_t>(*size, s.size - s.position);
    // The cap can only shrink n: with 10 bytes left, 4096 asked for and a piece of 3, the reads
    // give 3, 3, 3, 1 and then 0.
    if (s.maxPiece)
        n = std::min<std::size_t>(n, s.maxPiece);
    if (n == 0) {
        ++s.endReports;
        return 0;
    }
    std::memcpy(buffer, s.data + s.position, n);
    s.position += n;
    return static_cast<unsigned int>(n);
}

void AppendToOutput(char* buffer, unsigned int* size, void* context)
{
    auto& s = *static_cast<MemoryStreams*>(context);
    s.output.insert(s.output.end(), buffer, buffer + *size);
}

std::vector<uint8_t> ImplodeBytes(const std::vector<uint8_t>& input, unsigned type, unsigned dictSize,
                                  unsigned* result, unsigned readPiece)
{
    auto work = std::make_unique<char[]>(PK_IMPLODE_WORK_SIZE);
    MemoryStreams s;
    s.data = input.data();
    s.size = input.size();
    s.maxPiece = readPiece;
    const unsigned r = PK_Implode(ReadFromMemory, AppendToOutput, work.get(), &s, &type, &dictSize);
    if (result)
        *result = r;
    // A plain return would copy the vector, since a member of a local is not moved implicitly.
    return std::move(s.output);
}

unsigned ExplodeBytes(const std::vector<uint8_t>& stream, std::vector<uint8_t>& output, unsigned readPiece,
                      MemoryStreams* streams)
{
    auto work = std::make_unique<char[]>(PK_EXPLODE_WORK_SIZE);
    MemoryStreams s;
    s.data = stream.data();
    s.size = stream.size();
    s.maxPiece = readPiece;
    const unsigned r = PK_Explode(ReadFromMemory, AppendToOutput, work.get(), &s);
    // Copied before the move below takes the bytes away. The moved state still points into
    // `stream`, so its data pointer lasts only as long as that vector.
    output = s.output;
    if (streams)
        *streams = std::move(s);
    return r;
}

std::vector<uint8_t> Bytes(const char* text)
{
    return std::vector<uint8_t>(text, text + std::strlen(text));
}
