#include "pkware/PkCrc32.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PK_CRC32_FOLDS 1
#endif

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

// Eight tables: table 0 is the classic byte-at-a-time table; table k gives the
// effect of a byte followed by k zero bytes, so eight bytes go in one step.
constexpr std::array<std::array<uint32_t, 256>, 8> MakeTables()
{
    std::array<std::array<uint32_t, 256>, 8> t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
        t[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; ++n)
        for (int k = 1; k < 8; ++k)
            t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    return t;
}

constexpr std::array<std::array<uint32_t, 256>, 8> kTables = MakeTables();

uint32_t Sliced(uint32_t c, const uint8_t* p, std::size_t n)
{
    while (n >= 8) {
        uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        lo ^= c; // the register meets the first four bytes (little-endian)
        c = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
            kTables[4][lo >> 24] ^ kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^
            kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    while (n--)
        c = (c >> 8) ^ kTables[0][(c ^ *p++) & 0xFF];
    return c;
}

#ifdef PK_CRC32_FOLDS

// Folding with carry-less multiplication: the register joins the first 16
// bytes, four 128-bit lanes run over the data 64 bytes at a time, each lane
// multiplied forward by the distance it jumps (x^n mod P), then the lanes
// fold into one, the one into 64 bits and a Barrett reduction gives the
// 32-bit register.  All of it in the bit-reflected form the table uses, so
// both give the same register for the same bytes.

constexpr uint32_t kNormalPolynomial = 0x04C11DB7u; // kPolynomial unreflected

constexpr uint32_t Reflect32(uint32_t v)
{
    uint32_t r = 0;
    for (int i = 0; i < 32; ++i)
        if (v >> i & 1)
            r |= 1u << (31 - i);
    return r;
}

constexpr uint64_t Reflect33(uint64_t v)
{
    uint64_t r = 0;
    for (int i = 0; i < 33; ++i)
        if (v >> i & 1)
            r |= uint64_t{1} << (32 - i);
    return r;
}

// (x^n mod P) reflected, times x: the factor that moves a 64-bit half n - 32
// bits forward.
constexpr uint64_t FoldFactor(unsigned n)
{
    uint32_t r = 1;
    for (unsigned i = 0; i < n; ++i)
        r = (r & 0x80000000u) ? (r << 1) ^ kNormalPolynomial : r << 1;
    return uint64_t{Reflect32(r)} << 1;
}

// floor(x^64 / P), reflected: Barrett's multiplier.
constexpr uint64_t BarrettQuotient()
{
    unsigned __int128 remainder = static_cast<unsigned __int128>(1) << 64;
    const unsigned __int128 p = (static_cast<unsigned __int128>(1) << 32) | kNormalPolynomial;
    uint64_t quotient = 0;
    for (int d = 64; d >= 32; --d)
        if ((remainder >> d) & 1) {
            remainder ^= p << (d - 32);
            quotient |= uint64_t{1} << (d - 32);
        }
    return Reflect33(quotient);
}

constexpr uint64_t kFold512Low = FoldFactor(4 * 128 + 32), kFold512High = FoldFactor(4 * 128 - 32);
constexpr uint64_t kFold128Low = FoldFactor(128 + 32), kFold128High = FoldFactor(128 - 32);
constexpr uint64_t kFold64 = FoldFactor(64);
constexpr uint64_t kBarrettQuotient = BarrettQuotient();
constexpr uint64_t kReflectedPolynomial = Reflect33((uint64_t{1} << 32) | kNormalPolynomial);

__attribute__((target("pclmul,sse4.1"))) inline __m128i FoldLane(__m128i lane, __m128i factors, __m128i next)
{
    const __m128i low = _mm_clmulepi64_si128(lane, factors, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, factors, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// At least 64 bytes; answers the register after the whole multiple of 16
// bytes and leaves the rest to the caller.
__attribute__((target("pclmul,sse4.1"))) uint32_t Folded(uint32_t c, const uint8_t*& p, std::size_t& n)
{
    const auto load = [](const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(c)));
    __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
    p += 64;
    n -= 64;

    const __m128i by512 =
        _mm_set_epi64x(static_cast<long long>(kFold512High), static_cast<long long>(kFold512Low));
    for (; n >= 64; p += 64, n -= 64) {
        x1 = FoldLane(x1, by512, load(p));
        x2 = FoldLane(x2, by512, load(p + 16));
        x3 = FoldLane(x3, by512, load(p + 32));
        x4 = FoldLane(x4, by512, load(p + 48));
    }

    const __m128i by128 =
        _mm_set_epi64x(static_cast<long long>(kFold128High), static_cast<long long>(kFold128Low));
    x1 = FoldLane(x1, by128, x2);
    x1 = FoldLane(x1, by128, x3);
    x1 = FoldLane(x1, by128, x4);
    for (; n >= 16; p += 16, n -= 16)
        x1 = FoldLane(x1, by128, load(p));

    // 128 bits to 64: the low half moves 64 bits forward onto the high half,
    // then the low 32 bits of that 96 bits onto the rest.
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
    __m128i x = _mm_xor_si128(_mm_clmulepi64_si128(x1, by128, 0x10), _mm_srli_si128(x1, 8));
    const __m128i by64 = _mm_set_epi64x(0, static_cast<long long>(kFold64));
    x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), by64, 0x00), _mm_srli_si128(x, 4));

    // Barrett: the quotient of the low 32 bits by P, times P, cancels them.
    const __m128i barrett = _mm_set_epi64x(static_cast<long long>(kBarrettQuotient),
                                           static_cast<long long>(kReflectedPolynomial));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x, t), 1));
}

bool CanFold()
{
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return can;
}

#endif

} // namespace

uint32_t PK_Crc32(const char* buffer, unsigned int* size, uint32_t* crc)
{
    if (!crc)
        return 0;
    uint32_t c = *crc;
    if (!buffer || !size)
        return c;
    const auto* p = reinterpret_cast<const uint8_t*>(buffer);
    std::size_t n = *size;
#ifdef PK_CRC32_FOLDS
    if (n >= 256 && CanFold())
        c = Folded(c, p, n);
#endif
    return Sliced(c, p, n);
}
