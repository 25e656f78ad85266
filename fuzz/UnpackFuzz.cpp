// Q_Unpack and Q_UnpackToNew (the explode decoder behind them): a 12-byte
// header, then the stored bytes.
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "Q_Pack.h"

// Unpacks the same stored bytes into a caller's buffer and into a newly allocated one, and traps
// when the two disagree on success or content.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < sizeof(Q_PackHeader))
        return 0;
    Q_PackHeader header;
    std::memcpy(&header, data, sizeof header);
    const std::vector<uint8_t> stored(data + sizeof header, data + size);
    const uint32_t storedSize = uint32_t(stored.size());
    // The header's size is raw input, so the buffer is capped at 1 MiB.
    const uint32_t capacity = header.unpackedSize < (1u << 20) ? header.unpackedSize : (1u << 20);
    std::vector<uint8_t> out(capacity);

    const FuzzAllocationLimit limit(0x10000 + 380 * std::size_t(storedSize));
    const uint32_t result = Q_Unpack(stored.empty() ? nullptr : stored.data(), storedSize,
                                     out.empty() ? nullptr : out.data(), capacity, header);
    uint8_t* grown = Q_UnpackToNew(stored.empty() ? nullptr : stored.data(), storedSize, header);
    if (result && result != header.unpackedSize)
        __builtin_trap();
    // Compared only when the claimed size fits: a claim of 2 MiB leaves a 1 MiB buffer, where only
    // the allocating form could succeed.
    if (header.unpackedSize <= capacity && (result != 0) != (grown != nullptr))
        __builtin_trap(); // the two forms disagree
    // A nonzero result equals unpackedSize by now, so this compares the full output.
    if (result && grown && std::memcmp(grown, out.data(), result) != 0)
        __builtin_trap();
    delete[] grown;
    return 0;
}
