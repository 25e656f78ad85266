#include "pkware/PkImplode.h"

#include "pkware/PkCodes.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

using namespace PkCodes;

// The input window: a dictionary's worth of history, then the bytes read
// ahead.  When fewer than kLookahead bytes remain ahead, the window slides.
constexpr unsigned kReadSize = 0x4000;
constexpr unsigned kLookahead = kMaxMatch + 2; // a match at the next position too
constexpr unsigned kWindowSize = kMaxDict + kReadSize + kLookahead;

// Matches of three bytes or more are found through chains of earlier
// positions whose next three bytes hash alike: one chain head per hash value,
// one link per position.  Matches of two bytes, which only pay when near, come
// from the last position of each byte pair (pairs hashed into a small table
// that stays in the cache; a slot taken by another pair is simply no match).
constexpr unsigned kHashBits = 15;
constexpr unsigned kHeadCount = 1u << kHashBits;
constexpr unsigned kPairBits = 12;
constexpr unsigned kPairCount = 1u << kPairBits;
constexpr unsigned kLinkCount = 2 * kMaxDict; // more than any distance, so a live link is never reused
constexpr unsigned kLinkMask = kLinkCount - 1;

constexpr unsigned kOutputSize = 0x1000;

// How hard the search tries: candidates looked at per position, and the
// length from which a match is taken without looking one byte further.
constexpr unsigned kMaxChain = 32;
constexpr unsigned kNiceLength = 64;

struct Match {
    unsigned length;
    unsigned distance;
};

struct ImplodeState {
    PK_ReadFunc read;
    PK_WriteFunc write;
    void* context;
    bool ascii;
    unsigned dictBits;
    unsigned dictSize;
    bool inputEnded;
    unsigned filled;     // bytes in the window
    uint32_t windowBase; // stream position of window[0], modulo 2^32
    uint64_t bitBuffer;  // bits not yet stored, first in bit 0
    unsigned bitCount;
    unsigned outPos;
    uint32_t heads[kHeadCount]; // stream positions, modulo 2^32
    uint32_t links[kLinkCount];
    uint16_t pairs[kPairCount]; // stream positions, modulo 2^16
    uint8_t window[kWindowSize];
    uint8_t output[kOutputSize + 8];
};

static_assert(sizeof(ImplodeState) + alignof(ImplodeState) <= PK_IMPLODE_WORK_SIZE);

void FlushOutput(ImplodeState& s)
{
    unsigned int size = s.outPos;
    if (size)
        s.write(reinterpret_cast<char*>(s.output), &size, s.context);
    s.outPos = 0;
}

// Appends up to 32 bits, first bit in bit 0.
inline void PutBits(ImplodeState& s, uint32_t bits, unsigned count)
{
    s.bitBuffer |= static_cast<uint64_t>(bits) << s.bitCount;
    s.bitCount += count;
    if (s.bitCount >= 32) {
        const uint32_t word = static_cast<uint32_t>(s.bitBuffer);
        s.output[s.outPos] = static_cast<uint8_t>(word);
        s.output[s.outPos + 1] = static_cast<uint8_t>(word >> 8);
        s.output[s.outPos + 2] = static_cast<uint8_t>(word >> 16);
        s.output[s.outPos + 3] = static_cast<uint8_t>(word >> 24);
        s.outPos += 4;
        s.bitBuffer >>= 32;
        s.bitCount -= 32;
        if (s.outPos >= kOutputSize)
            FlushOutput(s);
    }
}

// Stores the last bits, the final byte filled with zero bits.
void FinishBits(ImplodeState& s)
{
    while (s.bitCount > 0) {
        s.output[s.outPos++] = static_cast<uint8_t>(s.bitBuffer);
        s.bitBuffer >>= 8;
        s.bitCount = s.bitCount > 8 ? s.bitCount - 8 : 0;
    }
    FlushOutput(s);
}

inline unsigned LiteralCost(const ImplodeState& s, uint8_t byte)
{
    return s.ascii ? 1u + kLiteralCodes[byte].length : 9u;
}

inline unsigned MatchCost(const ImplodeState& s, Match m)
{
    const unsigned symbol = kLengthSymbols[m.length];
    const unsigned lowBits = m.length == 2 ? 2 : s.dictBits;
    return 1u + kLengthCodes[symbol].length + kLengthExtra[symbol] +
           kDistanceCodes[(m.distance - 1) >> lowBits].length + lowBits;
}

// Bits saved by coding the window bytes at `pos` as match `m` instead of literals.
inline int Saving(const ImplodeState& s, unsigned pos, Match m)
{
    if (m.length < kMinMatch)
        return 0;
    unsigned literals = 0;
    if (s.ascii) {
        for (unsigned i = 0; i < m.length; ++i)
            literals += LiteralCost(s, s.window[pos + i]);
    } else {
        literals = 9 * m.length;
    }
    return static_cast<int>(literals) - static_cast<int>(MatchCost(s, m));
}

void PutLiteral(ImplodeState& s, uint8_t byte)
{
    if (s.ascii) {
        const Code c = kLiteralCodes[byte];
        PutBits(s, static_cast<uint32_t>(c.bits) << 1, 1u + c.length);
    } else {
        PutBits(s, static_cast<uint32_t>(byte) << 1, 9);
    }
}

void PutLength(ImplodeState& s, unsigned length)
{
    const unsigned symbol = kLengthSymbols[length];
    const Code c = kLengthCodes[symbol];
    PutBits(s, 1u | (static_cast<uint32_t>(c.bits) << 1) | ((length - kLengthBase[symbol]) << (1 + c.length)),
            1u + c.length + kLengthExtra[symbol]);
}

void PutMatch(ImplodeState& s, Match m)
{
    PutLength(s, m.length);
    const unsigned lowBits = m.length == 2 ? 2 : s.dictBits;
    const unsigned d = m.distance - 1;
    const Code c = kDistanceCodes[d >> lowBits];
    PutBits(s, c.bits | ((d & ((1u << lowBits) - 1)) << c.length), c.length + lowBits);
}

inline unsigned PairKey(const uint8_t* p)
{
    const unsigned pair = p[0] | (static_cast<unsigned>(p[1]) << 8);
    return ((pair * 40503u) & 0xFFFFu) >> (16 - kPairBits);
}

inline unsigned HashKey(const uint8_t* p)
{
    const uint32_t three = p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
    return (three * 2654435761u) >> (32 - kHashBits);
}

// Enters window position `pos` into its chain and its byte pair's slot.
inline void Insert(ImplodeState& s, unsigned pos)
{
    if (pos + 2 >= s.filled) {
        if (pos + 1 < s.filled)
            s.pairs[PairKey(s.window + pos)] = static_cast<uint16_t>(s.windowBase + pos);
        return;
    }
    const uint32_t streamPos = s.windowBase + pos;
    s.pairs[PairKey(s.window + pos)] = static_cast<uint16_t>(streamPos);
    uint32_t& head = s.heads[HashKey(s.window + pos)];
    s.links[streamPos & kLinkMask] = head;
    head = streamPos;
}

inline unsigned CommonLength(const uint8_t* a, const uint8_t* b, unsigned limit)
{
    unsigned n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y)
            return n + static_cast<unsigned>(__builtin_ctzll(x ^ y) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

// The longest match for window position `pos` (nearest first among equals).
// Positions whose links are stale or never set are harmless: every candidate
// is checked against the bytes and the history that is really there.
Match FindMatch(const ImplodeState& s, unsigned pos)
{
    Match best{0, 0};
    const unsigned ahead = s.filled - pos;
    if (ahead < kMinMatch)
        return best;
    const unsigned limit = ahead < kMaxMatch ? ahead : kMaxMatch;
    const unsigned reach = pos < s.dictSize ? pos : s.dictSize;
    const uint32_t streamPos = s.windowBase + pos;
    const uint8_t* here = s.window + pos;

    if (ahead >= 3) {
        uint32_t candidate = s.heads[HashKey(here)];
        unsigned previous = 0;
        for (unsigned chain = kMaxChain; chain > 0; --chain) {
            const unsigned distance = streamPos - candidate;
            if (distance <= previous || distance > reach)
                break; // chains only run backwards; anything else is stale
            const uint8_t* there = here - distance;
            if (there[best.length] == here[best.length] && there[0] == here[0] && there[1] == here[1]) {
                const unsigned length = CommonLength(there, here, limit);
                if (length > best.length && length >= 3) {
                    best = Match{length, distance};
                    if (length >= limit)
                        break;
                }
            }
            previous = distance;
            candidate = s.links[candidate & kLinkMask];
        }
    }
    if (best.length == 0) {
        const unsigned distance = static_cast<uint16_t>(streamPos - s.pairs[PairKey(here)]);
        if (distance >= 1 && distance <= reach && distance <= kShortMatchMaxDistance &&
            here[-static_cast<int>(distance)] == here[0] && here[1 - static_cast<int>(distance)] == here[1])
            best = Match{2, distance};
    }
    return best;
}

// Reads more input into the window; slides the window first when the bytes
// ahead of `pos` run short.  Returns the amount `pos` moved down by.
unsigned FillWindow(ImplodeState& s, unsigned pos)
{
    unsigned shift = 0;
    if (pos > kMaxDict && s.filled + kLookahead > kWindowSize) {
        shift = pos - kMaxDict;
        std::memmove(s.window, s.window + shift, s.filled - shift);
        s.filled -= shift;
        s.windowBase += shift;
    }
    while (!s.inputEnded && s.filled < kWindowSize) {
        unsigned int wanted = kWindowSize - s.filled;
        unsigned int got = s.read(reinterpret_cast<char*>(s.window + s.filled), &wanted, s.context);
        if (got == 0)
            s.inputEnded = true;
        else
            s.filled += got < wanted ? got : wanted;
    }
    return shift;
}

void Compress(ImplodeState& s)
{
    unsigned pos = 0;
    Match pending{0, 0}; // the match already found for `pos`, if any
    bool havePending = false;
    FillWindow(s, 0);
    for (;;) {
        if (!s.inputEnded && s.filled - pos < kLookahead)
            pos -= FillWindow(s, pos);
        if (pos >= s.filled)
            break;
        Match m = havePending ? pending : FindMatch(s, pos);
        havePending = false;
        Insert(s, pos);
        int saving = Saving(s, pos, m);
        if (saving > 0 && m.length < kNiceLength && pos + 1 < s.filled) {
            // Lazy evaluation: a literal now may let a better match start next.
            const Match next = FindMatch(s, pos + 1);
            if (Saving(s, pos + 1, next) > saving) {
                PutLiteral(s, s.window[pos]);
                ++pos;
                pending = next;
                havePending = true;
                continue;
            }
        }
        if (saving > 0) {
            PutMatch(s, m);
            for (unsigned i = 1; i < m.length; ++i)
                Insert(s, pos + i);
            pos += m.length;
        } else {
            PutLiteral(s, s.window[pos]);
            ++pos;
        }
    }
    PutLength(s, kEndLength);
    FinishBits(s);
}

} // namespace

unsigned int PK_Implode(PK_ReadFunc read, PK_WriteFunc write, char* work, void* context, unsigned int* type,
                        unsigned int* dictSize)
{
    if (!read || !write || !work || !type || !dictSize)
        return PK_ABORT;
    unsigned dictBits;
    switch (*dictSize) {
    case PK_DICT_1024:
        dictBits = 4;
        break;
    case PK_DICT_2048:
        dictBits = 5;
        break;
    case PK_DICT_4096:
        dictBits = 6;
        break;
    default:
        return PK_INVALID_DICTSIZE;
    }
    if (*type != PK_BINARY && *type != PK_ASCII)
        return PK_INVALID_MODE;

    void* place = work;
    std::size_t space = PK_IMPLODE_WORK_SIZE;
    place = std::align(alignof(ImplodeState), sizeof(ImplodeState), place, space);
    ImplodeState& s = *new (place) ImplodeState;
    s.read = read;
    s.write = write;
    s.context = context;
    s.ascii = *type == PK_ASCII;
    s.dictBits = dictBits;
    s.dictSize = *dictSize;
    s.inputEnded = false;
    s.filled = 0;
    s.windowBase = 0;
    s.bitBuffer = 0;
    s.bitCount = 0;
    s.outPos = 0;
    // The tables start from a fixed state so that equal input always gives
    // equal output.
    std::memset(s.heads, 0, sizeof(s.heads));
    std::memset(s.links, 0, sizeof(s.links));
    std::memset(s.pairs, 0, sizeof(s.pairs));

    s.output[s.outPos++] = static_cast<uint8_t>(*type);
    s.output[s.outPos++] = static_cast<uint8_t>(dictBits);
    Compress(s);
    return PK_OK;
}
