#include "pkware/PkExplode.h"

#include "pkware/PkCodes.h"

#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

namespace {

using namespace PkCodes;

static_assert(std::endian::native == std::endian::little,
              "the bit reader loads bytes as a little-endian word");

constexpr unsigned kInputSize = 0x1000;
constexpr unsigned kFlushSize = 0x4000; // output is handed on in pieces of about this size
// The output window: the dictionary's worth of history, the bytes not yet
// handed on, and room for one more match (copied in blocks, so a little more).
constexpr unsigned kWindowSize = kMaxDict + kFlushSize + kEndLength + 32;

struct ExplodeState {
    PK_ReadFunc read;
    PK_WriteFunc write;
    void* context;
    unsigned inEnd;
    bool inputEnded;
    uint8_t input[kInputSize];
    uint8_t window[kWindowSize];
};

static_assert(sizeof(ExplodeState) + alignof(ExplodeState) <= PK_EXPLODE_WORK_SIZE);

// Fills the input buffer from the read callback after its first `kept`
// bytes, until it is full or the input ends.  Returns the number of bytes in it.
unsigned FillInput(ExplodeState& s, unsigned kept = 0)
{
    s.inEnd = kept;
    while (!s.inputEnded && s.inEnd < kInputSize) {
        unsigned int wanted = kInputSize - s.inEnd;
        unsigned int got = s.read(reinterpret_cast<char*>(s.input + s.inEnd), &wanted, s.context);
        if (got == 0)
            s.inputEnded = true;
        else
            s.inEnd += got < wanted ? got : wanted;
    }
    return s.inEnd;
}

// The bit stream.  It lives in locals of the decoder, so that stores into the
// output window (which may alias anything) don't force it back to memory.
//
// Every bit of `bits` is a bit of the stream (or 0 past the input's end):
// a refill loads whole words, and the bits above `count` already hold the
// bytes at `next`, which the next refill puts in the same place again.  So
// right after a refill from a word all 64 bits are the stream's next bits,
// even though only `count` (56 or more) are counted.
struct BitReader {
    uint64_t bits = 0; // the next bits of the stream, first in bit 0
    unsigned count = 0;
    const uint8_t* next = nullptr;
    const uint8_t* end = nullptr;

    // Tops the buffer up from a word of the input; at least 8 bytes must be
    // left.  Takes no branch, and its load does not wait for the bits.
    inline void RefillWord()
    {
        uint64_t word;
        std::memcpy(&word, next, 8);
        bits |= word << count;
        next += 7 - (count >> 3); // the whole bytes that fit
        count |= 56;
    }

    // Tops the buffer up to at least 56 bits while the input lasts.
    inline void Refill(ExplodeState& s)
    {
        if (end - next >= 8) {
            RefillWord();
            return;
        }
        while (count <= 56) {
            if (next == end) {
                const unsigned got = FillInput(s);
                if (got == 0)
                    return;
                next = s.input;
                end = s.input + got;
            }
            bits |= static_cast<uint64_t>(*next++) << count;
            count += 8;
        }
    }
    inline void Drop(unsigned n)
    {
        bits >>= n;
        count -= n;
    }

    // Moves the unread bytes to the front of the input buffer and fills the
    // rest, so that decoding runs on without checks up to the input's end.
    inline void TopUp(ExplodeState& s)
    {
        const unsigned left = static_cast<unsigned>(end - next);
        std::memmove(s.input, next, left);
        next = s.input;
        end = s.input + FillInput(s, left);
    }
};

// What the next bits after a match flag say about the length: its first
// value, where its extra bits start and which of them select within it, the
// bits the whole length takes (flag, code and extra bits), and which table
// of distances and which of the distance's low bits follow (two bits after a
// length of 2, else the header's count).  One lookup per length.
struct LengthEntry {
    uint16_t base;
    uint8_t extraShift;
    uint8_t bits;
    uint16_t extraMask;
    uint8_t lowMask;
    uint8_t distances;
};
static_assert(sizeof(LengthEntry) == 8);

// What the next bits say about a distance: its value with low bits 0, the
// bits of its code, and the bits the whole distance takes.
struct DistanceEntry {
    uint16_t first;
    uint8_t codeBits;
    uint8_t bits;
};

template <unsigned DictBits> struct DecodeTables {
    // Lengths right at the bits, then after the nine bits of a binary literal.
    std::array<LengthEntry, 2u << kLengthLookupBits> lengths{};
    std::array<DistanceEntry, 1u << kDistanceLookupBits>
        distances[2]{}; // after a length of 2, after any other
};

template <unsigned DictBits> constexpr DecodeTables<DictBits> MakeDecodeTables()
{
    DecodeTables<DictBits> tables;
    for (unsigned skip = 0; skip < 2; ++skip) {
        for (unsigned i = 0; i < kLengthLookup.size(); ++i) {
            const unsigned symbol = kLengthLookup[i] & 0xFF;
            const unsigned start = 1 + (kLengthLookup[i] >> 8) + skip * 9;
            const unsigned lowBits = kLengthBase[symbol] == 2 ? 2 : DictBits;
            tables.lengths[(skip << kLengthLookupBits) + i] =
                LengthEntry{kLengthBase[symbol],
                            static_cast<uint8_t>(start),
                            static_cast<uint8_t>(start + kLengthExtra[symbol]),
                            static_cast<uint16_t>((1u << kLengthExtra[symbol]) - 1),
                            static_cast<uint8_t>((1u << lowBits) - 1),
                            static_cast<uint8_t>(kLengthBase[symbol] == 2 ? 0 : 1)};
        }
    }
    for (unsigned t = 0; t < 2; ++t) {
        const unsigned lowBits = t == 0 ? 2 : DictBits;
        for (unsigned i = 0; i < tables.distances[t].size(); ++i) {
            const unsigned high = kDistanceLookup[i] & 0xFF;
            const unsigned codeLen = kDistanceLookup[i] >> 8;
            tables.distances[t][i] =
                DistanceEntry{static_cast<uint16_t>((high << lowBits) + 1), static_cast<uint8_t>(codeLen),
                              static_cast<uint8_t>(codeLen + lowBits)};
        }
    }
    return tables;
}
template <unsigned DictBits>
inline constexpr DecodeTables<DictBits> kDecodeTables = MakeDecodeTables<DictBits>();

// The bits of six literals in a row (binary type): six zero flags, nine bits apart.
constexpr uint64_t kSixLiteralFlags = 1ull | 1ull << 9 | 1ull << 18 | 1ull << 27 | 1ull << 36 | 1ull << 45;

inline void Copy8(uint8_t* to, const uint8_t* from)
{
    uint64_t word;
    std::memcpy(&word, from, 8);
    std::memcpy(to, &word, 8);
}

inline void Copy16(uint8_t* to, const uint8_t* from)
{
    uint8_t block[16];
    std::memcpy(block, from, 16);
    std::memcpy(to, block, 16);
}

// Copies a match of `length` bytes from `distance` bytes back.  It may write
// up to 15 bytes past the match (the window leaves room for that); those
// bytes are overwritten by what follows before they are handed on.
inline void CopyMatch(uint8_t* to, unsigned distance, unsigned length)
{
    const uint8_t* from = to - distance;
    if (length <= 3) {
        // Most matches are this short: three bytes one by one, whatever the
        // distance.  Single bytes also come straight from recent stores,
        // where a wider load across several of them would have to wait.
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
    } else if (distance >= 8 && length <= 16) {
        // Most of the rest: two words, each reading only bytes already there.
        Copy8(to, from);
        Copy8(to + 8, from + 8);
    } else if (distance >= 16) {
        // Each block reads only bytes that are already there.
        for (unsigned i = 0; i < length; i += 16)
            Copy16(to + i, from + i);
    } else if (distance >= 8) {
        for (unsigned i = 0; i < length; i += 8)
            Copy8(to + i, from + i);
    } else {
        // The match repeats its last `distance` bytes: lay down the first
        // eight bytes one by one, then copy words from a whole number of
        // periods back, which is at least eight bytes.
        for (unsigned i = 0; i < 8; ++i)
            to[i] = from[i];
        const unsigned period = distance * ((8 + distance - 1) / distance);
        for (unsigned i = 8; i < length; i += 8)
            Copy8(to + i, to + i - period);
    }
}

// `ifClear` when bit 0 of `bits` is clear, else `ifSet`, without a branch.
inline unsigned PickByFlag(uint64_t bits, unsigned ifClear, unsigned ifSet)
{
#if defined(__x86_64__)
    // The compiler makes a branch of the plain form, and whether a literal
    // comes first is often guessed wrong; a conditional move also waits
    // only for bit 0.
    asm("testb $1, %b[bits]\n\tcmovz %[ifClear], %[ifSet]"
        : [ifSet] "+r"(ifSet)
        : [ifClear] "r"(ifClear), [bits] "r"(bits)
        : "cc");
    return ifSet;
#else
    return ifSet ^ ((ifSet ^ ifClear) & (static_cast<unsigned>(bits & 1) - 1));
#endif
}

template <bool Ascii, unsigned DictBits> unsigned DecodeTokens(ExplodeState& s, BitReader& in)
{
    constexpr unsigned dictSize = 1u << (DictBits + 6);
    constexpr const DecodeTables<DictBits>& tables = kDecodeTables<DictBits>;
    uint8_t* const window = s.window;
    unsigned pos = 0;     // bytes in the window
    unsigned flushed = 0; // bytes of the window already handed on
    auto flush = [&] {
        unsigned int size = pos - flushed;
        if (size)
            s.write(reinterpret_cast<char*>(window + flushed), &size, s.context);
        flushed = pos;
    };

    constexpr unsigned kFlushAt = kMaxDict + kFlushSize;
    for (;;) {
        // While sixteen bytes of input are at hand, every token finds all of
        // its bits there (a token takes at most 30) and up to two refills
        // from a word may follow, so it needs no checks.  Each pass starts
        // on bits left from the last one (at least 25 of the stream's bits,
        // enough for the first lookups) while a refill loads the rest.
        if (pos < kFlushAt && in.end - in.next >= 16) {
            in.RefillWord();
            while (pos < kFlushAt && in.end - in.next >= 16) {
                const uint64_t head = in.bits;
                in.RefillWord();
                const LengthEntry* entry;
                if constexpr (Ascii) {
                    if ((head & 1) == 0) {
                        const unsigned literal =
                            kLiteralLookup[(head >> 1) & ((1u << kLiteralLookupBits) - 1)];
                        window[pos++] = static_cast<uint8_t>(literal);
                        in.Drop(1 + (literal >> 8));
                        continue;
                    }
                    entry = &tables.lengths[(head >> 1) & ((1u << kLengthLookupBits) - 1)];
                } else {
                    const uint64_t ahead = in.bits;
                    if ((ahead & kSixLiteralFlags) == 0) {
                        // A run of literals, as in data that does not repeat.
                        const uint64_t six = (ahead >> 1 & 0xFF) | (ahead >> 2 & 0xFF00) |
                                             (ahead >> 3 & 0xFF0000) | (ahead >> 4 & 0xFF000000) |
                                             (ahead >> 5 & 0xFF00000000) | (ahead >> 6 & 0xFF0000000000);
                        std::memcpy(window + pos, &six, 8);
                        pos += 6;
                        in.Drop(54);
                        in.RefillWord();
                        continue;
                    }
                    if ((head & 0x201) == 0) {
                        window[pos] = static_cast<uint8_t>(head >> 1);
                        window[pos + 1] = static_cast<uint8_t>(head >> 10);
                        pos += 2;
                        in.Drop(18);
                        continue;
                    }
                    // A literal before a match takes no branch (one would be
                    // wrong about as often as right): its byte is stored
                    // either way (a match overwrites it) and counted only
                    // when it is one, and the length entry is picked from the
                    // one at the flag and the one after the literal.
                    const unsigned literal = ~static_cast<unsigned>(head) & 1;
                    window[pos] = static_cast<uint8_t>(head >> 1);
                    pos += literal;
                    const unsigned atFlag =
                        static_cast<unsigned>(head >> 1) & ((1u << kLengthLookupBits) - 1);
                    const unsigned afterLiteral =
                        (1u << kLengthLookupBits) +
                        (static_cast<unsigned>(head >> 10) & ((1u << kLengthLookupBits) - 1));
                    entry = &tables.lengths[PickByFlag(head, afterLiteral, atFlag)];
                }
                const LengthEntry len = *entry;
                const uint64_t bits = in.bits;
                const unsigned length =
                    len.base + (static_cast<unsigned>(bits >> len.extraShift) & len.extraMask);
                if (length == kEndLength) {
                    in.Drop(len.extraShift > 9 ? 9 : 0); // a literal before it is taken
                    break;                               // the careful path below ends the stream
                }
                // Ascii: no literal goes before the match, so all of its bits
                // (at most 30) are in `head`, which holds at least 34.
                const uint64_t dbits = (Ascii ? head : bits) >> len.bits;
                const DistanceEntry dist =
                    tables.distances[len.distances][dbits & ((1u << kDistanceLookupBits) - 1)];
                const unsigned distance =
                    dist.first + (static_cast<unsigned>(dbits >> dist.codeBits) & len.lowMask);
                if (distance > pos)
                    return PK_BAD_DATA; // reaches back before the start of the output
                in.Drop(len.bits + dist.bits);
                CopyMatch(window + pos, distance, length);
                pos += length;
            }
        }
        if (in.end - in.next < 16 && !s.inputEnded) {
            in.TopUp(s);
            continue;
        }
        if (pos >= kFlushAt) {
            // Hand on the pending output and keep only the history a match can reach.
            flush();
            std::memmove(window, window + pos - dictSize, dictSize);
            pos = dictSize;
            flushed = dictSize;
        }

        // One token near the end of the input: every field is checked against
        // the bits that are really there.
        if (in.count < 32)
            in.Refill(s);
        const uint64_t bits = in.bits;
        if ((bits & 1) == 0) {
            if constexpr (Ascii) {
                const unsigned entry = kLiteralLookup[(bits >> 1) & ((1u << kLiteralLookupBits) - 1)];
                const unsigned len = 1 + (entry >> 8);
                if (len > in.count)
                    return PK_BAD_DATA;
                window[pos++] = static_cast<uint8_t>(entry);
                in.Drop(len);
            } else {
                if (in.count < 9)
                    return PK_BAD_DATA;
                window[pos++] = static_cast<uint8_t>(bits >> 1);
                in.Drop(9);
            }
        } else {
            const LengthEntry len = tables.lengths[(bits >> 1) & ((1u << kLengthLookupBits) - 1)];
            if (len.bits > in.count)
                return PK_BAD_DATA;
            const unsigned length =
                len.base + (static_cast<unsigned>(bits >> len.extraShift) & len.extraMask);
            in.Drop(len.bits);
            if (length == kEndLength)
                break;

            const uint64_t dbits = in.bits;
            const DistanceEntry dist =
                tables.distances[len.distances][dbits & ((1u << kDistanceLookupBits) - 1)];
            if (dist.bits > in.count)
                return PK_BAD_DATA;
            const unsigned distance =
                dist.first + (static_cast<unsigned>(dbits >> dist.codeBits) & len.lowMask);
            in.Drop(dist.bits);
            if (distance > pos)
                return PK_BAD_DATA; // reaches back before the start of the output
            CopyMatch(window + pos, distance, length);
            pos += length;
        }
    }
    flush();
    return PK_OK;
}

template <bool Ascii> unsigned DecodeTokens(ExplodeState& s, BitReader& in, unsigned dictBits)
{
    switch (dictBits) {
    case 4:
        return DecodeTokens<Ascii, 4>(s, in);
    case 5:
        return DecodeTokens<Ascii, 5>(s, in);
    default:
        return DecodeTokens<Ascii, 6>(s, in);
    }
}

unsigned Decode(ExplodeState& s)
{
    BitReader in;
    in.Refill(s);
    if (in.count < 16)
        return PK_BAD_DATA;
    const unsigned type = static_cast<unsigned>(in.bits & 0xFF);
    const unsigned dictBits = static_cast<unsigned>((in.bits >> 8) & 0xFF);
    in.Drop(16);
    if (type != PK_BINARY && type != PK_ASCII)
        return PK_INVALID_MODE;
    if (dictBits < 4 || dictBits > kMaxDictBits)
        return PK_INVALID_DICTSIZE;
    const unsigned result =
        type == PK_ASCII ? DecodeTokens<true>(s, in, dictBits) : DecodeTokens<false>(s, in, dictBits);
    if (result != PK_OK)
        return result;
    // Tell the source we are done only once it has said it has no more.
    if (!s.inputEnded && in.next == in.end)
        FillInput(s);
    return PK_OK;
}

} // namespace

unsigned int PK_Explode(PK_ReadFunc read, PK_WriteFunc write, char* work, void* context)
{
    if (!read || !write || !work)
        return PK_ABORT;
    void* place = work;
    std::size_t space = PK_EXPLODE_WORK_SIZE;
    place = std::align(alignof(ExplodeState), sizeof(ExplodeState), place, space);
    ExplodeState& s = *new (place) ExplodeState;
    s.read = read;
    s.write = write;
    s.context = context;
    s.inEnd = 0;
    s.inputEnded = false;
    return Decode(s);
}
