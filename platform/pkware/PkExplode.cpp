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
// handed on, and room for one more match (copied in words, so a little more).
constexpr unsigned kWindowSize = kMaxDict + kFlushSize + kEndLength + 16;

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

// Fills the input buffer from the read callback, until it is full or the
// input ends.  Returns the number of bytes in it.
unsigned FillInput(ExplodeState& s)
{
    s.inEnd = 0;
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
struct BitReader {
    uint64_t bits = 0; // the next bits of the stream, first in bit 0
    unsigned count = 0;
    const uint8_t* next = nullptr;
    const uint8_t* end = nullptr;

    // Tops the buffer up to at least 56 bits while the input lasts.
    inline void Refill(ExplodeState& s)
    {
        if (end - next >= 8) {
            uint64_t word;
            std::memcpy(&word, next, 8);
            const unsigned take = (63 - count) >> 3; // whole bytes that fit
            // The bits above `count` are left holding the bytes at `next`,
            // which the next refill puts in the same place again.
            bits |= word << count;
            next += take;
            count += take * 8;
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
};

// What the next bits after a match flag say about the length: its first
// value, the count of extra bits that select within it, and the bits the
// whole length takes (flag, code and extra bits).  One lookup per length.
struct LengthEntry {
    uint16_t base;
    uint8_t extra;
    uint8_t bits;
};

constexpr std::array<LengthEntry, 1u << kLengthLookupBits> MakeLengthEntries()
{
    std::array<LengthEntry, 1u << kLengthLookupBits> entries{};
    for (unsigned i = 0; i < entries.size(); ++i) {
        const unsigned symbol = kLengthLookup[i] & 0xFF;
        const unsigned codeLen = kLengthLookup[i] >> 8;
        entries[i] = LengthEntry{kLengthBase[symbol], kLengthExtra[symbol],
                                 static_cast<uint8_t>(1 + codeLen + kLengthExtra[symbol])};
    }
    return entries;
}
inline constexpr std::array<LengthEntry, 1u << kLengthLookupBits> kLengthEntries = MakeLengthEntries();

inline void Copy8(uint8_t* to, const uint8_t* from)
{
    uint64_t word;
    std::memcpy(&word, from, 8);
    std::memcpy(to, &word, 8);
}

// Copies a match of `length` bytes from `distance` bytes back.  It may write
// up to 15 bytes past the match (the window leaves room for that); those
// bytes are overwritten by what follows before they are handed on.
inline void CopyMatch(uint8_t* to, unsigned distance, unsigned length)
{
    const uint8_t* from = to - distance;
    if (length <= 3) {
        // Most matches are this short: three bytes one by one, whatever the distance.
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
    } else if (distance >= 8) {
        // Each word reads only bytes that are already there.
        Copy8(to, from);
        Copy8(to + 8, from + 8);
        for (unsigned i = 16; i < length; i += 8)
            Copy8(to + i, from + i);
    } else if (length <= distance) {
        Copy8(to, from); // one load before the store, so the overlap does not matter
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

template <bool Ascii> unsigned DecodeTokens(ExplodeState& s, BitReader& in, unsigned dictBits)
{
    const unsigned dictSize = 1u << (dictBits + 6);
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
        // While eight bytes of input are at hand, every token finds all of
        // its bits there (a token takes at most 30), so it needs no checks.
        while (pos < kFlushAt && in.end - in.next >= 8) {
            in.Refill(s);
            if constexpr (!Ascii) {
                // A literal before a match takes no branch: its byte is
                // stored either way (a match overwrites it) and counted only
                // when it is one.
                const unsigned literal = ~static_cast<unsigned>(in.bits) & 1;
                window[pos] = static_cast<uint8_t>(in.bits >> 1);
                pos += literal;
                in.Drop(literal * 9);
            }
            const uint64_t bits = in.bits;
            if ((bits & 1) == 0) {
                if constexpr (Ascii) {
                    const unsigned entry = kLiteralLookup[(bits >> 1) & ((1u << kLiteralLookupBits) - 1)];
                    window[pos++] = static_cast<uint8_t>(entry);
                    in.Drop(1 + (entry >> 8));
                } else if ((bits & 0x200) == 0) {
                    window[pos] = static_cast<uint8_t>(bits >> 1);
                    window[pos + 1] = static_cast<uint8_t>(bits >> 10);
                    pos += 2;
                    in.Drop(18);
                } else {
                    window[pos++] = static_cast<uint8_t>(bits >> 1);
                    in.Drop(9);
                }
                continue;
            }
            const LengthEntry len = kLengthEntries[(bits >> 1) & ((1u << kLengthLookupBits) - 1)];
            const unsigned length =
                len.base + static_cast<unsigned>((bits >> (len.bits - len.extra)) & ((1u << len.extra) - 1));
            if (length == kEndLength)
                break; // the careful path below ends the stream
            const uint64_t dbits = bits >> len.bits;
            const unsigned distEntry = kDistanceLookup[dbits & ((1u << kDistanceLookupBits) - 1)];
            const unsigned distCodeLen = distEntry >> 8;
            const unsigned lowBits = length == 2 ? 2 : dictBits;
            const unsigned low = static_cast<unsigned>((dbits >> distCodeLen) & ((1u << lowBits) - 1));
            const unsigned distance = (((distEntry & 0xFF) << lowBits) | low) + 1;
            if (distance > pos)
                return PK_BAD_DATA; // reaches back before the start of the output
            in.Drop(len.bits + distCodeLen + lowBits);
            CopyMatch(window + pos, distance, length);
            pos += length;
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
            } else if ((bits & 0x200) == 0 && in.count >= 18) {
                // Two literals in a row, as in data that does not repeat.
                window[pos] = static_cast<uint8_t>(bits >> 1);
                window[pos + 1] = static_cast<uint8_t>(bits >> 10);
                pos += 2;
                in.Drop(18);
            } else {
                if (in.count < 9)
                    return PK_BAD_DATA;
                window[pos++] = static_cast<uint8_t>(bits >> 1);
                in.Drop(9);
            }
        } else {
            const LengthEntry len = kLengthEntries[(bits >> 1) & ((1u << kLengthLookupBits) - 1)];
            if (len.bits > in.count)
                return PK_BAD_DATA;
            const unsigned length =
                len.base + static_cast<unsigned>((bits >> (len.bits - len.extra)) & ((1u << len.extra) - 1));
            in.Drop(len.bits);
            if (length == kEndLength)
                break;

            const uint64_t dbits = in.bits;
            const unsigned distEntry = kDistanceLookup[dbits & ((1u << kDistanceLookupBits) - 1)];
            const unsigned distCodeLen = distEntry >> 8;
            const unsigned lowBits = length == 2 ? 2 : dictBits;
            if (distCodeLen + lowBits > in.count)
                return PK_BAD_DATA;
            const unsigned low = static_cast<unsigned>((dbits >> distCodeLen) & ((1u << lowBits) - 1));
            const unsigned distance = (((distEntry & 0xFF) << lowBits) | low) + 1;
            in.Drop(distCodeLen + lowBits);
            if (distance > pos)
                return PK_BAD_DATA; // reaches back before the start of the output
            CopyMatch(window + pos, distance, length);
            pos += length;
        }
    }
    flush();
    return PK_OK;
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
    const unsigned result = type == PK_ASCII ? DecodeTokens<true>(s, in, dictBits) : DecodeTokens<false>(s, in, dictBits);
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
