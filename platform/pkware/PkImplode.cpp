#include "pkware/PkImplode.h"

#include "pkware/PkCodes.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <cstring>
#include <memory>
#include <new>

namespace {

using namespace PkCodes;

static_assert(std::endian::native == std::endian::little,
              "the bit writer stores its buffer as a little-endian word");

// How the stream is parsed.  Where the input repeats only in short pieces
// (pixels, small records) the choice between literals and 2- and 3-byte
// matches decides the size: such a stretch of input is coded along its
// cheapest path, every literal and match priced in the bits its codes really
// take.  A match of kLongMatch bytes or more ends the stretch and is taken as
// it stands, the longest found, so long repeats cost no search inside them.
constexpr unsigned kBlock = 2048; // the longest stretch
constexpr unsigned kLongMatch = 4;
// Where a long match follows the one taken, the border between them may
// move back by up to kBackMost bytes (see TakeMatch); a byte that a nearer,
// shorter following match leaves to the match after it is priced at
// kUncoveredPrice quarter bits.
constexpr unsigned kBackMost = 64;
constexpr unsigned kUncoveredPrice = 8;

// The input window: a dictionary's worth of history, then the bytes read
// ahead.  When fewer than kLookahead bytes remain ahead, the window slides.
constexpr unsigned kReadSize = 0x4000;
constexpr unsigned kLookahead = kBlock + kMaxMatch + 2; // a whole stretch and a match from its last position
constexpr unsigned kWindowSize = kMaxDict + kReadSize + kLookahead;
constexpr unsigned kWindowSlack = 8; // words are loaded a little past the last byte

// Matches of three bytes or more are found through chains of earlier
// positions whose next three bytes hash alike: one chain head per hash value,
// one link per position.  Positions are kept modulo 2^16, which is far more
// than any distance; an entry that has gone stale is harmless, since every
// candidate is checked against the bytes really in the window.  A position's
// link sits at the position modulo 2^kLinkBits, so that following a chain is
// one load a step: a chain is followed only as far as a dictionary reaches
// back, and no later position has taken the place of a link that near.  A
// link is read only for a position that has been entered (or for position 0,
// the heads' starting value, which is always entered first), and its link was
// written then: the links need no clearing.  Matches of two bytes, which only
// pay when near, come from the last position of each byte pair, one slot per
// pair: even in data that does not repeat, a pair recurs within reach of a
// 2-byte match at one position in 256, and every one found saves bits.
constexpr unsigned kHashBits = 14;
constexpr unsigned kHeadCount = 1u << kHashBits;
constexpr unsigned kPairCount = 1u << 16;
constexpr unsigned kLinkBits = 13;
constexpr unsigned kLinkMask = (1u << kLinkBits) - 1;
static_assert((1u << kLinkBits) >= 2 * kMaxDict, "a link within a dictionary's reach is never overwritten");

// How hard the search tries: candidates looked at per position, and the
// length from which a match is taken without looking further.
constexpr unsigned kMaxChain = 24;
constexpr unsigned kNiceLength = 32;
// Where nothing has matched for kMissRun positions in a row (data that does
// not repeat), the input goes out as literals without working out a path,
// every position still looked at, until something matches.
constexpr unsigned kMissRun = 48;

constexpr unsigned kOutputSize = 0x1000;
constexpr unsigned kTokenShift = 26;

struct Match {
    unsigned length;
    unsigned distance;
};

struct Found {
    unsigned shortDistance;
    unsigned threeDistance;
    Match longest;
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
    uint16_t heads[kHeadCount];      // stream positions, modulo 2^16
    uint16_t links[1u << kLinkBits]; // by position
    uint16_t pairs[kPairCount];
    uint8_t literalBits[256];   // bits of each literal, flag included
    uint16_t literalCodes[256]; // each literal as it is sent, flag included
    // Whole steps along the path (see Way), to be added to the node they
    // start from: a literal by its byte, and 2- and 3-byte matches by their
    // distance, where distance 0 (no match) is priced so high that a
    // literal always beats it.
    uint64_t literalSteps[256];
    uint64_t shortSteps[kShortMatchMaxDistance + 1];
    uint64_t threeSteps[kMaxDict + 1];
    // Bits of the distance of a match of 3 bytes or more.
    uint8_t distanceBits[64]; // by the distance's high bits
    unsigned misses;          // positions in a row where nothing matched
    unsigned repeat;          // the distance of the last long match taken
    bool nextValid;           // whether `next` holds the matches at the position coding goes on from
    // The cheapest known way to reach each position of the stretch: its price
    // in bits from the stretch's start above the last token on the way
    // (distance, then length; length 1 is a literal).  Once the path is
    // traced back, the price's place holds the next position on it.
    uint64_t nodes[kBlock + kLongMatch];
    Found next;
    uint32_t path[kBlock]; // the tokens of a path, filled from its end
    uint8_t window[kWindowSize + kWindowSlack];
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

// Appends up to 56 bits, first bit in bit 0.  The buffer is stored whole
// each time; the output moves on by the bytes that are complete, and fewer
// than eight bits stay behind.
inline void PutBits(ImplodeState& s, uint64_t bits, unsigned count)
{
    uint64_t buffer = s.bitBuffer | bits << s.bitCount;
    const unsigned total = s.bitCount + count;
    std::memcpy(s.output + s.outPos, &buffer, 8); // little-endian: first bits in the first byte
    const unsigned bytes = total >> 3;
    s.outPos += bytes;
    s.bitBuffer = buffer >> (bytes * 8); // at most 7 bytes, so the shift stays below 64
    s.bitCount = total & 7;
    if (s.outPos >= kOutputSize)
        FlushOutput(s);
}

// Appends tokens of a path: each its code in the low bits, its length from
// bit kTokenShift.  The same as PutBits, with the bit buffer kept at hand.
void PutTokens(ImplodeState& s, const uint32_t* tokens, unsigned count)
{
    uint64_t buffer = s.bitBuffer;
    unsigned bitCount = s.bitCount;
    unsigned outPos = s.outPos;
    for (unsigned i = 0; i < count; ++i) {
        const uint32_t token = tokens[i];
        buffer |= static_cast<uint64_t>(token & ((1u << kTokenShift) - 1)) << bitCount;
        const unsigned total = bitCount + (token >> kTokenShift);
        std::memcpy(s.output + outPos, &buffer, 8);
        const unsigned bytes = total >> 3;
        outPos += bytes;
        buffer >>= bytes * 8;
        bitCount = total & 7;
        if (outPos >= kOutputSize) {
            s.outPos = outPos;
            FlushOutput(s);
            outPos = 0;
        }
    }
    s.bitBuffer = buffer;
    s.bitCount = bitCount;
    s.outPos = outPos;
}

// Stores the last bits, the final byte filled with zero bits.
void FinishBits(ImplodeState& s)
{
    if (s.bitCount > 0)
        s.output[s.outPos++] = static_cast<uint8_t>(s.bitBuffer);
    s.bitCount = 0;
    FlushOutput(s);
}

// Bits as they are sent, first bit in bit 0, and how many.
struct Bits {
    uint32_t code;
    unsigned count;
};

// A match's flag and length: at most 16 bits.
[[gnu::always_inline]] inline Bits LengthBits(unsigned length)
{
    const unsigned symbol = kLengthSymbols[length];
    const Code c = kLengthCodes[symbol];
    return {1u | static_cast<uint32_t>(c.bits) << 1 | (length - kLengthBase[symbol]) << (1 + c.length),
            1u + c.length + kLengthExtra[symbol]};
}

// A whole match, length then distance: at most 16 bits of length and 14 of
// distance, so it goes out as one piece.
[[gnu::always_inline]] inline Bits MatchBits(unsigned length, unsigned distance, unsigned dictBits)
{
    const Bits l = LengthBits(length);
    const unsigned lowBits = length == 2 ? 2 : dictBits;
    const unsigned d = distance - 1;
    const Code dc = kDistanceCodes[d >> lowBits];
    const uint32_t code = dc.bits | (d & ((1u << lowBits) - 1)) << dc.length;
    return {l.code | code << l.count, l.count + dc.length + lowBits};
}

[[gnu::always_inline]] inline void PutMatch(ImplodeState& s, Match m)
{
    const Bits b = MatchBits(m.length, m.distance, s.dictBits);
    PutBits(s, b.code, b.count);
}

inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The slot of the pair that starts `word` (the next bytes, little-endian).
inline unsigned PairSlot(uint32_t word)
{
    return word & 0xFFFFu;
}

inline unsigned PairKey(const uint8_t* p)
{
    uint16_t pair;
    std::memcpy(&pair, p, 2);
    return PairSlot(pair);
}

// The same for the three bytes that start `word`.
inline unsigned HashSlot(uint32_t word)
{
    return ((word << 8) * 506832829u) >> (32 - kHashBits);
}

// The three bytes go to the top of the word before it is multiplied, so
// that each of them reaches the bits kept: bytes that differ little, as
// neighbouring pixels do, otherwise share chains far more often than chance.
inline unsigned HashKey(const uint8_t* p)
{
    return HashSlot(Load32(p));
}

// Enters window position `pos` into its chain and its byte pair's slot.
inline void Insert(ImplodeState& s, unsigned pos)
{
    const uint16_t streamPos = static_cast<uint16_t>(s.windowBase + pos);
    if (pos + 2 >= s.filled) {
        if (pos + 1 < s.filled)
            s.pairs[PairKey(s.window + pos)] = streamPos;
        return;
    }
    s.pairs[PairKey(s.window + pos)] = streamPos;
    uint16_t& head = s.heads[HashKey(s.window + pos)];
    s.links[streamPos & kLinkMask] = head;
    head = streamPos;
}

// Enters the positions inside a match taken at window position `at`: all
// but its first, which its search entered.  Most of a long repeat goes
// through here, so the positions with their three bytes in the window are
// entered without checks.
[[gnu::always_inline]] inline void InsertMatch(ImplodeState& s, unsigned at, unsigned length)
{
    unsigned pos = at + 1;
    const unsigned end = at + length;
    const unsigned whole = end + 2 <= s.filled ? end : s.filled - 2;
    uint16_t streamPos = static_cast<uint16_t>(s.windowBase + pos);
    for (; pos < whole; ++pos, ++streamPos) {
        const uint8_t* p = s.window + pos;
        s.pairs[PairKey(p)] = streamPos;
        uint16_t& head = s.heads[HashKey(p)];
        s.links[streamPos & kLinkMask] = head;
        head = streamPos;
    }
    for (; pos < end; ++pos)
        Insert(s, pos);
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

// The matches at window position `pos`, which it then enters into the
// tables: the nearest of two bytes and of three bytes (distance 0 when none)
// and the longest of four bytes or more (the nearest among equals; a length
// below four when none).  `Open` tells that a whole dictionary lies behind
// `pos` and the longest match ahead of it, which spares the bounds; `Quick`
// that the position lies inside a stretch (see below).

// With `Record`, `before` receives the match of three bytes or more that the
// search held before it found the longest (nearer and shorter; a length 0
// when none).
template <bool Open, bool Quick = false, bool Record = false>
[[gnu::always_inline]] inline void FindMatches(ImplodeState& s, unsigned pos, Found& found,
                                               Match* before = nullptr)
{
    found.shortDistance = 0;
    found.threeDistance = 0;
    found.longest = Match{0, 0};
    const unsigned ahead = s.filled - pos;
    const uint16_t streamPos = static_cast<uint16_t>(s.windowBase + pos);
    const uint8_t* here = s.window + pos;
    if (!Open && ahead < 3) {
        if (ahead == 2)
            s.pairs[PairKey(here)] = streamPos;
        return;
    }
    const unsigned limit = Open || ahead >= kMaxMatch ? kMaxMatch : ahead;
    const unsigned reach = Open || pos >= s.dictSize ? s.dictSize : pos;

    // The nearest 2-byte match, without a branch on the bytes: a slot that
    // is out of reach compares here with itself.
    const uint32_t here4 = Load32(here);
    uint16_t& pair = s.pairs[PairSlot(here4)];
    static_assert(kShortMatchMaxDistance <= PK_DICT_1024,
                  "every dictionary reaches as far as a 2-byte match");
    const unsigned shortReach = Open || reach >= kShortMatchMaxDistance ? kShortMatchMaxDistance : reach;
    const unsigned pairDistance = static_cast<uint16_t>(streamPos - pair);
    const unsigned inReach = pairDistance & (0u - static_cast<unsigned>(pairDistance - 1 < shortReach));
    uint16_t there2;
    std::memcpy(&there2, here - inReach, 2);
    found.shortDistance = there2 == static_cast<uint16_t>(here4) ? inReach : 0;
    pair = streamPos;

    uint16_t& head = s.heads[HashSlot(here4)];
    unsigned candidate = head;
    s.links[streamPos & kLinkMask] = head;
    head = streamPos;

    // The nearest candidate is checked without a branch on its bytes, as
    // the pair is: where the input repeats only in short pieces, whether it
    // gives three bytes is anyone's guess, and most chains end with it.
    const uint32_t first3 = here4 & 0xFFFFFFu;
    unsigned distance = static_cast<uint16_t>(streamPos - candidate);
    if (distance - 1 >= reach)
        return; // stale or out of reach
    const uint8_t* there = here - distance;
    const uint32_t there4 = Load32(there);
    const bool three = ((there4 ^ here4) & 0xFFFFFFu) == 0;
    found.threeDistance = three ? distance : 0;
    unsigned best = three ? 3 : 2;
    if (there4 == here4 && (Open || limit >= 4)) {
        best = CommonLength(there + 4, here + 4, limit - 4) + 4;
        found.longest = Match{best, distance};
        if (best >= kNiceLength || best >= limit)
            return;
    }
    unsigned bestDistance = distance;
    // Inside a stretch, a nearest candidate of three bytes ends the search
    // but for one look at the distance of the last long match: where the
    // input repeats in short pieces the rest of the chain seldom holds more,
    // and the longer matches it does hold come from rows or records that
    // repeat at one distance (pixel rows from the row above).
    if (Quick && best == 3) {
        const unsigned r = s.repeat;
        if (r - 1 < reach && Load32(here - r) == here4 && (Open || limit >= 4))
            found.longest = Match{CommonLength(here - r + 4, here + 4, limit - 4) + 4, r};
        return;
    }
    unsigned previous = distance;
    candidate = s.links[candidate & kLinkMask];
    for (unsigned chain = kMaxChain - 1; chain > 0; --chain) {
        distance = static_cast<uint16_t>(streamPos - candidate);
        if (distance <= previous || distance > reach)
            break; // chains only run backwards; anything else is stale
        there = here - distance;
        if (there[best] == here[best] && (Load32(there) & 0xFFFFFFu) == first3) {
            const unsigned length = CommonLength(there + 3, here + 3, limit - 3) + 3;
            if (length > best) {
                if (best == 2)
                    found.threeDistance = distance;
                if (Record)
                    *before = Match{best >= 3 ? best : 0, bestDistance};
                bestDistance = distance;
                best = length;
                found.longest = Match{length, distance};
                if (length >= kNiceLength || length >= limit)
                    break;
            }
        }
        previous = distance;
        candidate = s.links[candidate & kLinkMask];
    }
}

// Reads more input into the window; slides the window first when the bytes
// ahead of `pos` run short, keeping the dictionary's worth behind it.
// Returns the amount `pos` moved down by.
unsigned FillWindow(ImplodeState& s, unsigned pos)
{
    unsigned shift = 0;
    if (pos > s.dictSize && s.filled + kLookahead > kWindowSize) {
        shift = pos - s.dictSize;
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

// A node packs its price in bits from the stretch's start above its last
// token, so that the cheaper of two ways in is simply the smaller number:
// the token's length in input bytes, then its code as it is sent (the code
// in the low bits, its length in bits from bit kTokenShift).
constexpr unsigned kPriceShift = 34;
constexpr unsigned kStepShift = 32;

inline uint64_t Way(uint32_t price, unsigned length, uint32_t token)
{
    return (static_cast<uint64_t>(price) << kPriceShift) | (static_cast<uint64_t>(length) << kStepShift) |
           token;
}

constexpr uint64_t kNoStep = uint64_t{1} << 62;

inline void Relax(uint64_t& node, uint64_t way)
{
    node = way < node ? way : node;
}

// Literals in a row go out a few at a time.
struct LiteralRun {
    uint64_t codes = 0;
    unsigned bits = 0;

    void Add(ImplodeState& s, uint8_t byte)
    {
        const unsigned length = s.literalBits[byte];
        if (bits + length > 56)
            Flush(s);
        codes |= static_cast<uint64_t>(s.literalCodes[byte]) << bits;
        bits += length;
    }
    void Flush(ImplodeState& s)
    {
        if (bits)
            PutBits(s, codes, bits);
        codes = 0;
        bits = 0;
    }
};

// Sends the input from window position `pos` as literals for as long as
// nothing matches (data that does not repeat), without working out any
// path.  Stops at the first position where something matches, with its
// matches in `found`, or after a stretch's length; returns the position.
// `Open` as for FindMatches, for every position of the run.
template <bool Open> unsigned SendLiterals(ImplodeState& s, unsigned pos, Found& found, bool& matched)
{
    // A match found here starts a stretch with a whole lookahead ahead of
    // it, as every other stretch has: the literals stop where the window is
    // to be refilled, and Compress calls again after refilling.
    unsigned room = s.filled - pos;
    if (!s.inputEnded)
        room -= kLookahead - 1; // Compress leaves at least kLookahead ahead
    const unsigned end = pos + (room < kBlock ? room : kBlock);
    LiteralRun run;
    matched = false;
    for (; pos < end; ++pos) {
        FindMatches<Open>(s, pos, found);
        if (found.shortDistance | found.threeDistance | found.longest.length) {
            matched = true;
            s.misses = 0;
            break;
        }
        ++s.misses;
        run.Add(s, s.window[pos]);
    }
    run.Flush(s);
    return pos;
}

// FindMatches at `pos`, without bounds where none are needed.
inline void FindMatchesAt(ImplodeState& s, unsigned pos, Found& found, Match& before)
{
    before = Match{0, 0};
    if (pos >= s.dictSize && s.filled - pos >= kMaxMatch + kWindowSlack)
        FindMatches<true, false, true>(s, pos, found, &before);
    else
        FindMatches<false, false, true>(s, pos, found, &before);
}

// Enters window positions [from, to) into the tables.
inline void InsertRange(ImplodeState& s, unsigned from, unsigned to)
{
    if (to > from)
        InsertMatch(s, from - 1, to - from + 1);
}

// The bits of a match's flag and length, and by how many bytes a match must
// be shorter for fewer of them (0 for none).
constexpr std::array<uint8_t, kMaxMatch + 1> MakeLengthPrices()
{
    std::array<uint8_t, kMaxMatch + 1> prices{};
    for (unsigned length = kMinMatch; length <= kMaxMatch; ++length) {
        const unsigned symbol = kLengthSymbols[length];
        prices[length] = static_cast<uint8_t>(1 + kLengthCodeBits[symbol] + kLengthExtra[symbol]);
    }
    return prices;
}
constexpr std::array<uint8_t, kMaxMatch + 1> kLengthPrice = MakeLengthPrices();

constexpr std::array<uint8_t, kMaxMatch + 1> MakeShorterBy()
{
    std::array<uint8_t, kMaxMatch + 1> by{};
    for (unsigned length = kMinMatch + 1; length <= kMaxMatch; ++length)
        for (unsigned shorter = length - 1; shorter > kMinMatch; --shorter)
            if (kLengthPrice[shorter] < kLengthPrice[length]) {
                by[length] = static_cast<uint8_t>(length - shorter);
                break;
            }
    return by;
}
constexpr std::array<uint8_t, kMaxMatch + 1> kShorterBy = MakeShorterBy();

// The longest length of each length code's price, bar the last.
constexpr std::array<uint16_t, 11> MakeLengthTops()
{
    std::array<uint16_t, 11> tops{};
    unsigned n = 0;
    for (unsigned length = kMinMatch + 1; length < kMaxMatch; ++length)
        if (kLengthPrice[length] < kLengthPrice[length + 1])
            tops[n++] = static_cast<uint16_t>(length);
    return n == tops.size() ? tops : std::array<uint16_t, 11>{};
}
constexpr std::array<uint16_t, 11> kLengthTops = MakeLengthTops();
static_assert(kLengthTops[0] == 3 && kLengthTops[10] == 263);

// The bits of the distance of a match of 3 bytes or more.
inline unsigned DistanceBits(const ImplodeState& s, unsigned distance)
{
    return s.distanceBits[(distance - 1) >> s.dictBits];
}

// How many of the bytes before window position `end`, up to 8, repeat at
// `distance` before them.
[[gnu::always_inline]] inline unsigned BackLength(const uint8_t* w, unsigned end, unsigned distance)
{
    if (end >= distance + 8) [[likely]] {
        uint64_t a, b;
        std::memcpy(&a, w + end - 8, 8);
        std::memcpy(&b, w + end - 8 - distance, 8);
        const uint64_t x = a ^ b;
        return x ? static_cast<unsigned>(__builtin_clzll(x)) >> 3 : 8;
    }
    unsigned back = 0;
    while (back < 8 && back < end - distance && w[end - back - 1] == w[end - back - 1 - distance])
        ++back;
    return back;
}

// Takes the long match `m` at window position `pos` (searched already) and
// the long matches that follow it, each searched at the end of the one
// before.  The border between two of them may move back: the following
// match (or a nearer, shorter one its search found first) starts a few bytes
// earlier where its bytes there repeat at its own distance too, and the one
// before is cut short there, when that costs fewer code bits (the bytes a
// shorter following match leaves to the one after it priced at
// kUncoveredPrice).  A border moved back never moves the end of the match
// after it, so the next search does not wait for the pricing.  Returns the
// position after the last match taken; the matches there are left in s.next
// when they were looked for.
unsigned TakeMatch(ImplodeState& s, unsigned pos, Match m)
{
    const uint8_t* const w = s.window;
    unsigned entered = pos; // the last position entered into the tables
    unsigned end = pos + m.length;
    // Matches follow one another until the input ends or a lookahead is left.
    const unsigned stopAt = s.inputEnded ? s.filled : s.filled - kLookahead + 1;
    for (;;) {
        InsertRange(s, entered + 1, end);
        if (end >= stopAt) {
            s.nextValid = false;
            break;
        }
        Found found;
        Match other;
        FindMatchesAt(s, end, found, other);
        entered = end;
        const Match next = found.longest;
        if (next.length < kLongMatch) {
            s.next = found;
            s.nextValid = true;
            break;
        }
        // The prices of the ways on, in quarter bits, all but that of the
        // distance of `m`: the one taken costs fewer bits only where it
        // drops into a shorter length's code, and a match never costs fewer
        // for being longer, so the following match is priced where it must
        // start for that (`shorter` bytes earlier), and a 3-byte one also a
        // byte earlier, where it grows long enough to be taken.
        const unsigned length = m.length;
        const unsigned room = std::min(length - 3, kMaxMatch - next.length); // keeps 3 bytes of `m`
        const unsigned shorter = kShorterBy[length];
        const unsigned nextBits = DistanceBits(s, next.distance);
        unsigned bestPrice = (kLengthPrice[length] + kLengthPrice[next.length] + nextBits) * 4;
        unsigned bestBack = 0;
        bool takeOther = false;
        const auto Weigh = [&](unsigned price, unsigned back, bool isOther) {
            const bool better = price < bestPrice;
            bestBack = better ? back : bestBack;
            takeOther = better ? isOther : takeOther;
            bestPrice = better ? price : bestPrice;
        };
        const unsigned back = BackLength(w, end, next.distance);
        if (back < 8 || room <= 8) [[likely]] {
            if (shorter <= std::min(back, room))
                Weigh((kLengthPrice[length - shorter] + kLengthPrice[next.length + shorter] + nextBits) * 4,
                      shorter, false);
        } else {
            // Records that repeat whole: each cut into a shorter length's
            // code within reach.
            const unsigned most = std::min(std::min(room, kBackMost), end - next.distance);
            unsigned k = 8;
            while (k + 8 <= most) {
                uint64_t a, b;
                std::memcpy(&a, w + end - k - 8, 8);
                std::memcpy(&b, w + end - k - 8 - next.distance, 8);
                if (a != b) {
                    k += static_cast<unsigned>(__builtin_clzll(a ^ b)) >> 3;
                    break;
                }
                k += 8;
            }
            while (k < most && w[end - k - 1] == w[end - k - 1 - next.distance])
                ++k;
            for (const unsigned top : kLengthTops) {
                const unsigned cut = length - top;
                if (top < length && cut <= k)
                    Weigh((kLengthPrice[top] + kLengthPrice[next.length + cut] + nextBits) * 4, cut, false);
            }
        }
        if (other.length != 0) {
            const unsigned otherBits = DistanceBits(s, other.distance);
            const unsigned uncovered = (next.length - other.length) * kUncoveredPrice;
            const unsigned otherBack = std::min(BackLength(w, end, other.distance), room);
            if (other.length >= kLongMatch)
                Weigh((kLengthPrice[length] + kLengthPrice[other.length] + otherBits) * 4 + uncovered, 0,
                      true);
            else if (otherBack >= 1)
                Weigh((kLengthPrice[length - 1] + kLengthPrice[other.length + 1] + otherBits) * 4 + uncovered,
                      1, true);
            if (shorter <= otherBack)
                Weigh((kLengthPrice[length - shorter] + kLengthPrice[other.length + shorter] + otherBits) *
                              4 +
                          uncovered,
                      shorter, true);
        }
        PutMatch(s, Match{length - bestBack, m.distance});
        if (!takeOther) [[likely]] {
            m = Match{next.length + bestBack, next.distance};
            end += next.length;
        } else {
            m = Match{other.length + bestBack, other.distance};
            end += other.length;
        }
    }
    PutMatch(s, m);
    s.repeat = m.distance;
    s.misses = 0;
    return end;
}

// Codes the input from window position `pos`: each stretch along its
// cheapest path, and the long match that ends it, if any.  `first`, when
// given, holds the matches already found at `pos`.  Where nothing has matched
// for a while and no match found so far reaches past the current position,
// every way passes through it: the stretch ends there, the literals that
// follow are sent without a path, and the position is returned.  Stretches
// follow one another here for as long as a whole lookahead remains and
// `Open` holds, so that long matches in a row (text, records) go out one
// after another without leaving the loop; otherwise after the first.
template <bool Open> unsigned CodeStretch(ImplodeState& s, unsigned pos, const Found* first)
{
    uint64_t* const nodes = s.nodes;
    constexpr uint64_t kUnreached = ~uint64_t{0};
    for (;;) {
        Found found;
        if (first)
            found = *first;
        else
            FindMatches<Open>(s, pos, found);
        first = nullptr;
        if (found.longest.length >= kLongMatch) {
            // Another long match at once: no stretch to code before it.
            pos = TakeMatch(s, pos, found.longest);
            if (!Open || s.filled - pos < kLookahead || !s.nextValid)
                return pos;
            s.nextValid = false;
            first = &s.next;
            continue;
        }

        const unsigned end = s.filled - pos < kBlock ? s.filled - pos : kBlock;
        // The nodes a token from the current position can reach are kept in
        // registers, and each is stored once no later token can reach it.
        uint64_t node = 0; // the current position's
        uint64_t next1 = kUnreached, next2 = kUnreached;
        nodes[0] = node;
        Match taken{0, 0}; // the long match that ends the stretch
        // The stretch ends at the first position kMissRun after the last one
        // where something matched: no match from before reaches that far.
        unsigned quietFrom = kMissRun - s.misses; // never 0: a stretch starts with fewer misses
        unsigned k = 0;
        for (;;) {
            const uint64_t from = node & ~((uint64_t{1} << kPriceShift) - 1); // the price alone
            const unsigned d2 = found.shortDistance;
            const unsigned d3 = found.threeDistance;
            // Whether anything matched here is as good as random on such data:
            // the count follows without a branch.
            quietFrom = (d2 | d3) != 0 ? k + 1 + kMissRun : quietFrom;
            Relax(next1, from + s.literalSteps[s.window[pos + k]]);
            Relax(next2, from + s.shortSteps[d2]);
            const uint64_t next3 = from + s.threeSteps[d3];
            node = next1;
            nodes[++k] = node;
            next1 = next2;
            next2 = next3;
            if (k >= end || k >= quietFrom)
                break;
            FindMatches<Open, true>(s, pos + k, found);
            if (found.longest.length >= kLongMatch) {
                taken = found.longest;
                break;
            }
        }
        const unsigned stop = k;
        s.misses = k + kMissRun - quietFrom;

        // Trace the path back from the stop: each node holds the token that
        // reaches it.
        uint32_t* const path = s.path + kBlock;
        unsigned tokens = 0;
        for (unsigned k = stop; k > 0;) {
            const uint64_t node = nodes[k];
            *(path - ++tokens) = static_cast<uint32_t>(node);
            k -= static_cast<unsigned>(node >> kStepShift) & 3u;
        }
        PutTokens(s, path - tokens, tokens);
        if (taken.length == 0)
            return pos + stop;

        pos = TakeMatch(s, pos + stop, taken);
        if (!Open || s.filled - pos < kLookahead || !s.nextValid)
            return pos;
        s.nextValid = false;
        first = &s.next;
    }
}

// Codes a stretch from `pos`, with the bounds spared where the whole
// stretch has a dictionary behind it and a longest match ahead of its end.
unsigned CodeStretchAt(ImplodeState& s, unsigned pos, const Found* first)
{
    if (pos >= s.dictSize && s.filled - pos >= kBlock + kMaxMatch)
        return CodeStretch<true>(s, pos, first);
    return CodeStretch<false>(s, pos, first);
}

void Compress(ImplodeState& s)
{
    unsigned pos = 0;
    FillWindow(s, 0);
    for (;;) {
        if (!s.inputEnded && s.filled - pos < kLookahead)
            pos -= FillWindow(s, pos);
        if (pos >= s.filled)
            break;
        if (s.misses >= kMissRun) {
            Found found;
            bool matched;
            // Until the input ends, the run keeps a whole lookahead ahead.
            pos = !s.inputEnded && pos >= s.dictSize ? SendLiterals<true>(s, pos, found, matched)
                                                     : SendLiterals<false>(s, pos, found, matched);
            if (matched)
                pos = CodeStretchAt(s, pos, &found);
        } else if (s.nextValid) {
            s.nextValid = false;
            const Found next = s.next;
            pos = CodeStretchAt(s, pos, &next);
        } else {
            pos = CodeStretchAt(s, pos, nullptr);
        }
    }
    const Bits end = LengthBits(kEndLength);
    PutBits(s, end.code, end.count);
    FinishBits(s);
}

// The bits each literal, length and distance takes in this stream.
void SetPrices(ImplodeState& s)
{
    for (unsigned b = 0; b < 256; ++b) {
        s.literalBits[b] = static_cast<uint8_t>(s.ascii ? 1u + kLiteralCodes[b].length : 9u);
        s.literalCodes[b] = static_cast<uint16_t>((s.ascii ? kLiteralCodes[b].bits : b) << 1);
    }
    for (unsigned b = 0; b < 256; ++b)
        s.literalSteps[b] = Way(s.literalBits[b], 1,
                                s.literalCodes[b] | static_cast<uint32_t>(s.literalBits[b]) << kTokenShift);
    s.shortSteps[0] = kNoStep;
    for (unsigned d = 1; d <= kShortMatchMaxDistance; ++d) {
        const Bits b = MatchBits(2, d, s.dictBits);
        s.shortSteps[d] = Way(b.count, 2, b.code | b.count << kTokenShift);
    }
    s.threeSteps[0] = kNoStep;
    for (unsigned d = 1; d <= s.dictSize; ++d) {
        const Bits b = MatchBits(3, d, s.dictBits);
        s.threeSteps[d] = Way(b.count, 3, b.code | b.count << kTokenShift);
    }
    std::fill(s.threeSteps + s.dictSize + 1, std::end(s.threeSteps), kNoStep); // never found
    for (unsigned high = 0; high < 64; ++high)
        s.distanceBits[high] = static_cast<uint8_t>(kDistanceCodes[high].length + s.dictBits);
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
    s.misses = 0;
    s.repeat = 0;
    s.nextValid = false;
    // The tables start from a fixed state so that equal input always gives
    // equal output.
    std::memset(s.heads, 0, sizeof(s.heads));
    std::memset(s.pairs, 0, sizeof(s.pairs));
    std::memset(s.window, 0, sizeof(s.window));
    SetPrices(s);

    s.output[s.outPos++] = static_cast<uint8_t>(*type);
    s.output[s.outPos++] = static_cast<uint8_t>(dictBits);
    Compress(s);
    return PK_OK;
}
