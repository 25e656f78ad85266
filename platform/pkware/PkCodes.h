// The fixed codes of the DCL implode format, shared by implode and explode.
//
// A stream is two header bytes (compression type, then the number of low
// distance bits: 4, 5 or 6 for a dictionary of 1024, 2048 or 4096 bytes)
// followed by a bit stream sent least significant bit first.  Each token
// starts with one flag bit: 0 for a literal byte, 1 for a match.
//
// A literal is its 8 bits (binary type) or its code from the literal table
// (ASCII type).  A match is a length code with its extra bits, then the code
// of the distance's high six bits and its low bits: two for a match of length
// 2, the header's count otherwise.  Length 519 marks the end of the stream.
//
// Every code is given by its length: codes are assigned in canonical order
// (shorter codes first, symbols in ascending order within a length) and sent
// complemented, most significant bit first.  This header turns the lengths
// into the codes as they appear in the stream and into lookup tables indexed
// by the next bits of the stream.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace PkCodes {

constexpr unsigned kMinMatch = 2;
constexpr unsigned kMaxMatch = 518;  // the longest match a stream can hold
constexpr unsigned kEndLength = 519; // the length that marks the end
constexpr unsigned kMaxDictBits = 6;
constexpr unsigned kMaxDict = 4096;
constexpr unsigned kShortMatchMaxDistance = 256; // a match of length 2 has 2 low distance bits

// Length symbols: the first length of each symbol and the extra bits that
// select the length within it.
constexpr uint16_t kLengthBase[16] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
constexpr uint8_t kLengthExtra[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr uint8_t kLengthCodeBits[16] = {3, 2, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7};

// Code lengths of the 64 values of a distance's high bits.
constexpr uint8_t kDistanceCodeBits[64] = {
    2, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
};

// Code lengths of the 256 literal bytes in the ASCII type.
constexpr uint8_t kLiteralCodeBits[256] = {
    11, 12, 12, 12, 12, 12, 12, 12, 12, 8,  7,  12, 12, 7,  12, 12, // 0x00
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 13, 12, 12, 12, 12, 12, // 0x10
    4,  10, 8,  12, 10, 12, 10, 8,  7,  7,  8,  9,  7,  6,  7,  8,  // 0x20
    7,  6,  7,  7,  7,  7,  8,  7,  7,  8,  8,  12, 11, 7,  9,  11, // 0x30
    12, 6,  7,  6,  6,  5,  7,  8,  8,  6,  11, 9,  6,  7,  6,  6,  // 0x40
    7,  11, 6,  6,  6,  7,  9,  8,  9,  9,  11, 8,  11, 9,  12, 8,  // 0x50
    12, 5,  6,  6,  6,  5,  6,  6,  6,  5,  11, 7,  5,  6,  5,  5,  // 0x60
    6,  10, 5,  5,  5,  5,  8,  7,  8,  8,  10, 11, 11, 12, 12, 12, // 0x70
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, // 0x80
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, // 0x90
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, // 0xA0
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, // 0xB0
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, // 0xC0
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, // 0xD0
    13, 12, 13, 13, 13, 12, 13, 13, 13, 12, 13, 13, 13, 13, 12, 13, // 0xE0
    13, 13, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, // 0xF0
};

constexpr unsigned kLengthLookupBits = 7;
constexpr unsigned kDistanceLookupBits = 8;
constexpr unsigned kLiteralLookupBits = 13;

// A code as it is sent: `bits` holds the code's first bit in bit 0, so it can
// be put into the least-significant-first stream as one number.
struct Code {
    uint16_t bits;
    uint8_t length;
};

template <std::size_t N> constexpr std::array<Code, N> MakeCodes(const uint8_t (&lengths)[N])
{
    unsigned count[16] = {};
    for (std::size_t s = 0; s < N; ++s)
        ++count[lengths[s]];
    unsigned next[16] = {};
    unsigned code = 0;
    for (unsigned len = 1; len < 16; ++len) {
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    std::array<Code, N> codes{};
    for (std::size_t s = 0; s < N; ++s) {
        const unsigned len = lengths[s];
        const unsigned canonical = next[len]++;
        const unsigned sent = ~canonical & ((1u << len) - 1); // complemented
        unsigned reversed = 0;                                // most significant bit goes first
        for (unsigned b = 0; b < len; ++b)
            reversed |= ((sent >> (len - 1 - b)) & 1u) << b;
        codes[s] = Code{static_cast<uint16_t>(reversed), static_cast<uint8_t>(len)};
    }
    return codes;
}

// A lookup table indexed by the next `Bits` bits of the stream: each entry is
// the symbol in its low byte and its code length above it.  The codes are
// complete, so every entry is filled.
template <unsigned Bits, std::size_t N>
constexpr std::array<uint16_t, (1u << Bits)> MakeLookup(const uint8_t (&lengths)[N])
{
    const std::array<Code, N> codes = MakeCodes(lengths);
    std::array<uint16_t, (1u << Bits)> table{};
    for (std::size_t s = 0; s < N; ++s) {
        const unsigned len = codes[s].length;
        for (unsigned high = 0; high < (1u << (Bits - len)); ++high)
            table[codes[s].bits | (high << len)] = static_cast<uint16_t>(s | (len << 8));
    }
    return table;
}

inline constexpr std::array<Code, 16> kLengthCodes = MakeCodes(kLengthCodeBits);
inline constexpr std::array<Code, 64> kDistanceCodes = MakeCodes(kDistanceCodeBits);
inline constexpr std::array<Code, 256> kLiteralCodes = MakeCodes(kLiteralCodeBits);

inline constexpr std::array<uint16_t, 1u << kLengthLookupBits> kLengthLookup =
    MakeLookup<kLengthLookupBits>(kLengthCodeBits);
inline constexpr std::array<uint16_t, 1u << kDistanceLookupBits> kDistanceLookup =
    MakeLookup<kDistanceLookupBits>(kDistanceCodeBits);
inline constexpr std::array<uint16_t, 1u << kLiteralLookupBits> kLiteralLookup =
    MakeLookup<kLiteralLookupBits>(kLiteralCodeBits);

// The length symbol of every length from 0 to kEndLength (0 below kMinMatch).
constexpr std::array<uint8_t, kEndLength + 1> MakeLengthSymbols()
{
    std::array<uint8_t, kEndLength + 1> symbols{};
    for (unsigned s = 0; s < 16; ++s)
        for (unsigned len = kLengthBase[s]; len < kLengthBase[s] + (1u << kLengthExtra[s]); ++len)
            symbols[len] = static_cast<uint8_t>(s);
    return symbols;
}
inline constexpr std::array<uint8_t, kEndLength + 1> kLengthSymbols = MakeLengthSymbols();

} // namespace PkCodes
