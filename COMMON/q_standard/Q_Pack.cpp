#include "Q_Pack.h"

#include "pkware/PkCrc32.h"
#include "pkware/PkExplode.h"
#include "pkware/PkImplode.h"

#include <cstring>
#include <mutex>

namespace {

// What the kit's callbacks work on.
struct Q_PackContext {
    const uint8_t* source;
    uint8_t* destination;
    uint32_t size;     // source bytes
    uint32_t capacity; // destination bytes
    uint32_t readPosition = 0;
    uint32_t writePosition = 0;
    int endOfInput = 0; // the source was read to its end and one more read asked for
    int ok = 1;         // nothing was cut off for want of room
    uint32_t limit = 0; // with a growing destination (new[]): the most it may grow to; else 0
    // With bytes handed on as they arrive: told the bytes in place after
    // each write.
    const std::function<bool(uint32_t)>* arrived = nullptr;
};

// Makes a growing destination large enough for `needed` bytes, at most its
// limit.  0 when the limit does not allow it.
int Grow(Q_PackContext& c, uint64_t needed)
{
    if (needed > c.limit)
        return 0;
    uint64_t capacity = 2 * uint64_t(c.capacity);
    if (capacity < needed)
        capacity = needed;
    if (capacity > c.limit)
        capacity = c.limit;
    uint8_t* grown = new uint8_t[capacity];
    if (c.writePosition)
        std::memcpy(grown, c.destination, c.writePosition);
    delete[] c.destination;
    c.destination = grown;
    c.capacity = uint32_t(capacity);
    return 1;
}

// One work buffer serves both directions.  The lock lets the sound thread
// unpack an archive entry while the user-interface thread packs a level.
alignas(16) char g_work[PK_WORK_SIZE];
std::mutex g_workLock;
// Unpacking in order (a level's vertex block, on a helper thread while the
// level's textures are read from the archives) has a buffer of its own.
alignas(16) char g_orderWork[PK_EXPLODE_WORK_SIZE];
std::mutex g_orderWorkLock;

unsigned int Q_PackRead(char* buffer, unsigned int* size, void* context)
{
    Q_PackContext* c = static_cast<Q_PackContext*>(context);
    if (!buffer || !size || !c || *size == 0 || !c->ok)
        return 0;
    const uint32_t left = c->size - c->readPosition;
    if (left == 0) {
        c->endOfInput = 1;
        return 0;
    }
    const uint32_t n = *size < left ? *size : left;
    std::memcpy(buffer, c->source + c->readPosition, n);
    c->readPosition += n;
    return n;
}

void Q_PackWrite(char* buffer, unsigned int* size, void* context)
{
    Q_PackContext* c = static_cast<Q_PackContext*>(context);
    if (!buffer || !size || !c)
        return;
    if (*size > c->capacity - c->writePosition && !Grow(*c, uint64_t(c->writePosition) + *size)) {
        c->ok = 0;
        return;
    }
    std::memcpy(c->destination + c->writePosition, buffer, *size);
    c->writePosition += *size;
    if (c->arrived && c->ok && !(*c->arrived)(c->writePosition))
        c->ok = 0;
}

bool Overlap(const void* a, uint32_t aSize, const void* b, uint32_t bSize)
{
    const uint8_t* pa = static_cast<const uint8_t*>(a);
    const uint8_t* pb = static_cast<const uint8_t*>(b);
    return pa < pb + bSize && pb < pa + aSize;
}

} // namespace

uint32_t Q_Crc32(const void* data, uint32_t length)
{
    uint32_t crc = 0xFFFFFFFFu;
    unsigned int size = length;
    if (length)
        crc = PK_Crc32(static_cast<const char*>(data), &size, &crc);
    return ~crc;
}

namespace {

// Polynomials modulo the CRC's, as the reflected CRC keeps them: bit 31 is
// the coefficient of x^0, bit 0 that of x^31.
constexpr uint32_t kCrcPolynomial = 0xEDB88320u;
constexpr uint32_t kCrcOne = 1u << 31; // x^0

// a * b modulo the CRC polynomial.
uint32_t MultiplyModCrc(uint32_t a, uint32_t b)
{
    uint32_t product = 0;
    for (uint32_t bit = kCrcOne; bit; bit >>= 1) {
        if (a & bit)
            product ^= b;
        b = b & 1 ? (b >> 1) ^ kCrcPolynomial : b >> 1; // b * x
    }
    return product;
}

// x^(8 n) modulo the CRC polynomial: what running n zero bytes through the
// CRC register multiplies it by.
uint32_t ZeroBytesFactor(uint64_t n)
{
    uint32_t factor = kCrcOne;
    uint32_t square = kCrcOne >> 8; // x^8
    for (; n; n >>= 1) {
        if (n & 1)
            factor = MultiplyModCrc(factor, square);
        square = MultiplyModCrc(square, square);
    }
    return factor;
}

} // namespace

uint32_t Q_Crc32Combine(uint32_t crcA, uint32_t crcB, uint64_t lengthB)
{
    // The register after A, run on through B, is A's register times
    // x^(8 |B|) plus B's register from 0; the presets and complements of
    // the two CRCs cancel out the same way.
    return MultiplyModCrc(crcA, ZeroBytesFactor(lengthB)) ^ crcB;
}

void Q_Crc32Joiner::Append(uint32_t crc, uint64_t length)
{
    if (length != m_length || !m_factor) {
        m_length = length;
        m_factor = ZeroBytesFactor(length);
    }
    m_crc = MultiplyModCrc(m_crc, m_factor) ^ crc;
}

namespace {

// The unpacked bytes against the header's checksum.  Fuzzing builds take any
// checksum, so that mutated packed blocks reach the readers behind them.
bool ChecksumMatches(const void* unpacked, const Q_PackHeader& header)
{
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    (void)unpacked;
    (void)header;
    return true;
#else
    return Q_Crc32(unpacked, header.unpackedSize) == header.crc32;
#endif
}

// Whether a stored block of `header` in `source` can unpack into
// `destination` as Q_Unpack asks.
bool CanUnpackInto(const void* source, uint32_t storedSize, const void* destination, uint32_t capacity,
                   const Q_PackHeader& header)
{
    return source && destination && storedSize != 0 && capacity != 0 && header.storedSize != 0 &&
           header.unpackedSize != 0 && storedSize >= header.storedSize && capacity >= header.unpackedSize &&
           !Overlap(source, storedSize, destination, capacity);
}

// Explodes the context's source with a work buffer, held under its lock;
// true when exactly the header's unpacked size came out, whole.
bool Explode(Q_PackContext& c, char* work, std::mutex& workLock, const Q_PackHeader& header)
{
    unsigned int result;
    {
        const std::lock_guard<std::mutex> lock(workLock);
        result = PK_Explode(Q_PackRead, Q_PackWrite, work, &c);
    }
    return result == PK_OK && c.endOfInput && c.ok && c.writePosition == header.unpackedSize;
}

} // namespace

uint32_t Q_Pack(const void* source, uint32_t size, void* destination, uint32_t capacity, Q_PackHeader& header)
{
    if (!source || !destination || size == 0 || capacity == 0 || capacity < size ||
        Overlap(source, size, destination, capacity))
        return 0;
    const uint32_t crc = Q_Crc32(source, size);

    Q_PackContext c{static_cast<const uint8_t*>(source), static_cast<uint8_t*>(destination), size, capacity};
    unsigned int result;
    {
        std::lock_guard<std::mutex> lock(g_workLock);
        unsigned int type = PK_BINARY;
        unsigned int dictSize = PK_DICT_1024;
        result = PK_Implode(Q_PackRead, Q_PackWrite, g_work, &c, &type, &dictSize);
    }
    if (result == PK_OK && c.endOfInput && c.ok && c.writePosition != size) {
        header = Q_PackHeader{c.writePosition, size, crc};
        return c.writePosition;
    }
    std::memcpy(destination, source, size);
    header = Q_PackHeader{size, size, crc};
    return size;
}

uint32_t Q_Unpack(const void* source, uint32_t storedSize, void* destination, uint32_t capacity,
                  const Q_PackHeader& header)
{
    if (!CanUnpackInto(source, storedSize, destination, capacity, header))
        return 0;

    if (header.storedSize == header.unpackedSize) {
        std::memcpy(destination, source, header.unpackedSize);
        return ChecksumMatches(destination, header) ? header.unpackedSize : 0;
    }

    Q_PackContext c{static_cast<const uint8_t*>(source), static_cast<uint8_t*>(destination),
                    header.storedSize, capacity};
    if (!Explode(c, g_work, g_workLock, header))
        return 0;
    return ChecksumMatches(destination, header) ? header.unpackedSize : 0;
}

uint8_t* Q_UnpackToNew(const void* source, uint32_t storedSize, const Q_PackHeader& header)
{
    if (!source || storedSize == 0 || header.storedSize == 0 || header.unpackedSize == 0 ||
        storedSize < header.storedSize)
        return nullptr;

    if (header.storedSize == header.unpackedSize) {
        // The bytes themselves: no more than the caller already holds.
        uint8_t* copy = new uint8_t[header.unpackedSize];
        std::memcpy(copy, source, header.unpackedSize);
        if (ChecksumMatches(copy, header))
            return copy;
        delete[] copy;
        return nullptr;
    }

    // Room for a few times the stored bytes at first, which most blocks fit;
    // beyond that the buffer grows only as decoded bytes arrive.
    const uint64_t first = 4 * uint64_t(header.storedSize) + 0x10000;
    const uint32_t capacity = uint32_t(first < header.unpackedSize ? first : header.unpackedSize);
    Q_PackContext c{static_cast<const uint8_t*>(source), new uint8_t[capacity], header.storedSize, capacity};
    c.limit = header.unpackedSize;
    if (!Explode(c, g_work, g_workLock, header) || !ChecksumMatches(c.destination, header)) {
        delete[] c.destination;
        return nullptr;
    }
    return c.destination;
}

uint32_t Q_UnpackInOrderUnchecked(const void* source, uint32_t storedSize, void* destination, uint32_t capacity,
                                  const Q_PackHeader& header, const std::function<bool(uint32_t)>& arrived)
{
    if (!CanUnpackInto(source, storedSize, destination, capacity, header))
        return 0;

    if (header.storedSize == header.unpackedSize) {
        // The bytes themselves, copied and handed on a piece at a time.
        constexpr uint32_t kPiece = 0x10000;
        const auto* from = static_cast<const uint8_t*>(source);
        auto* to = static_cast<uint8_t*>(destination);
        for (uint32_t at = 0; at < header.unpackedSize;) {
            const uint32_t length = header.unpackedSize - at < kPiece ? header.unpackedSize - at : kPiece;
            std::memcpy(to + at, from + at, length);
            at += length;
            if (!arrived(at))
                return 0;
        }
        return header.unpackedSize;
    }

    Q_PackContext c{static_cast<const uint8_t*>(source), static_cast<uint8_t*>(destination),
                    header.storedSize, capacity};
    c.arrived = &arrived;
    return Explode(c, g_orderWork, g_orderWorkLock, header) ? header.unpackedSize : 0;
}

uint32_t Q_UnpackInOrder(const void* source, uint32_t storedSize, void* destination, uint32_t capacity,
                         const Q_PackHeader& header, const std::function<bool(uint32_t)>& arrived)
{
    const uint32_t unpacked = Q_UnpackInOrderUnchecked(source, storedSize, destination, capacity, header, arrived);
    return unpacked && ChecksumMatches(destination, header) ? unpacked : 0;
}

bool Q_PackChecksumMatches(uint32_t crc, const Q_PackHeader& header)
{
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    (void)crc;
    (void)header;
    return true;
#else
    return crc == header.crc32;
#endif
}
