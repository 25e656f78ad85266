/*
 * Decodes an imploded stream by spelling out codes as text and looking them up in maps. The code
 * tables are turned into maps from bit string to index once, on the first decode, with the literal
 * codes first computed from their lengths. After the header check, a loop reads a flag bit and
 * then either a literal or a length and distance pair through one BitReader, whose position is the
 * only reading state. A failure returns early with an error text, ok still false and the data
 * decoded so far kept.
 */
#include "ReferenceDecoder.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

// The length codes, bits in the order they are sent, with the first length
// and the number of extra bits of each.
struct LengthRow {
    // A row covers the lengths from `first` to first + 2^extraBits - 1: "00010" with 3 extra bits
    // gives 16 to 23. The last row reaches 264 + 255 = 519, which is the end marker and not a
    // length.
    const char* code;
    unsigned first;
    unsigned extraBits;
};
const LengthRow kLengthRows[16] = {
    {"101", 2, 0},     {"11", 3, 0},      {"100", 4, 0},       {"011", 5, 0},
    {"0101", 6, 0},    {"0100", 7, 0},    {"0011", 8, 0},      {"00101", 9, 0},
    {"00100", 10, 1},  {"00011", 12, 2},  {"00010", 16, 3},    {"000011", 24, 4},
    {"000010", 40, 5}, {"000001", 72, 6}, {"0000001", 136, 7}, {"0000000", 264, 8},
};

// The codes of the distance's high six bits, for the values 0 to 63.
const char* const kDistanceRows[64] = {
    "11",       "1011",     "1010",     "10011",    "10010",    "10001",    "10000",    "011111",
    "011110",   "011101",   "011100",   "011011",   "011010",   "011001",   "011000",   "010111",
    "010110",   "010101",   "010100",   "010011",   "010010",   "010001",   "0100001",  "0100000",
    "0011111",  "0011110",  "0011101",  "0011100",  "0011011",  "0011010",  "0011001",  "0011000",
    "0010111",  "0010110",  "0010101",  "0010100",  "0010011",  "0010010",  "0010001",  "0010000",
    "0001111",  "0001110",  "0001101",  "0001100",  "0001011",  "0001010",  "0001001",  "0001000",
    "00001111", "00001110", "00001101", "00001100", "00001011", "00001010", "00001001", "00001000",
    "00000111", "00000110", "00000101", "00000100", "00000011", "00000010", "00000001", "00000000",
};

// Code lengths of the literal bytes 0 to 255 in the ASCII type.
const unsigned kLiteralLengths[256] = {
    /* 00 */ 11, 12, 12, 12, 12, 12, 12, 12, 12, 8,  7,  12, 12, 7,  12, 12,
    /* 10 */ 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 13, 12, 12, 12, 12, 12,
    /* 20 */ 4,  10, 8,  12, 10, 12, 10, 8,  7,  7,  8,  9,  7,  6,  7,  8,
    /* 30 */ 7,  6,  7,  7,  7,  7,  8,  7,  7,  8,  8,  12, 11, 7,  9,  11,
    /* 40 */ 12, 6,  7,  6,  6,  5,  7,  8,  8,  6,  11, 9,  6,  7,  6,  6,
    /* 50 */ 7,  11, 6,  6,  6,  7,  9,  8,  9,  9,  11, 8,  11, 9,  12, 8,
    /* 60 */ 12, 5,  6,  6,  6,  5,  6,  6,  6,  5,  11, 7,  5,  6,  5,  5,
    /* 70 */ 6,  10, 5,  5,  5,  5,  8,  7,  8,  8,  10, 11, 11, 12, 12, 12,
    /* 80 */ 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
    /* 90 */ 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
    /* A0 */ 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
    /* B0 */ 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
    /* C0 */ 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
    /* D0 */ 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
    /* E0 */ 13, 12, 13, 13, 13, 12, 13, 13, 13, 12, 13, 13, 13, 13, 12, 13,
    /* F0 */ 13, 13, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
};

// Literal codes: take the bytes ordered by code length, then by value; count
// up through them, appending a zero bit whenever the length grows; send each
// count complemented.
const std::vector<std::string>& LiteralCodes()
{
    static const std::vector<std::string> codes = [] {
        std::vector<std::pair<unsigned, unsigned>> order; // (length, byte)
        for (unsigned b = 0; b < 256; ++b)
            order.emplace_back(kLiteralLengths[b], b);
        // Pairs compare by length first and byte second, which is the order the counting needs; it
        // also keeps the shift below from going negative.
        std::sort(order.begin(), order.end());
        std::vector<std::string> result(256);
        unsigned long counter = 0;
        unsigned length = order.front().first;
        for (const auto& [len, byte] : order) {
            // Byte 0x20 alone has length 4, so count 0 is sent as "1111". The count then becomes
            // 1, is doubled to 2 for length 5, and the first byte of that length, 0x45, gets 00010
            // complemented: "11101".
            counter <<= (len - length);
            length = len;
            std::string text;
            for (unsigned i = 0; i < len; ++i)
                text += ((counter >> (len - 1 - i)) & 1) ? '0' : '1';
            result[byte] = text;
            ++counter;
        }
        return result;
    }();
    return codes;
}

// Holds a reference to the stream, which must outlive the reader. Bits are taken from each byte
// lowest first, and a failed read still uses up the bits it got before the end.
class BitReader {
  public:
    explicit BitReader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}

    bool Bit(unsigned& bit)
    {
        if (m_position >= m_bytes.size() * 8)
            return false;
        bit = (m_bytes[m_position / 8] >> (m_position % 8)) & 1;
        ++m_position;
        return true;
    }
    // A number sent least significant bit first.
    bool Number(unsigned count, unsigned& value)
    {
        // Set before the loop so that a count of 0 succeeds with value 0 and reads nothing, as the
        // length rows without extra bits need.
        value = 0;
        for (unsigned i = 0; i < count; ++i) {
            unsigned bit;
            if (!Bit(bit))
                return false;
            value |= bit << i;
        }
        return true;
    }
    // Reads bits until they spell one of the codes; returns its index.
    bool Code(const std::map<std::string, unsigned>& codes, unsigned& symbol)
    {
        std::string text;
        // Taking the first hit relies on no code being the beginning of another. The longest code
        // in the tables has 13 bits, so the bound of 16 cuts none short. Running out of stream and
        // finding no code both return false, and the caller cannot tell them apart.
        while (text.size() < 16) {
            unsigned bit;
            if (!Bit(bit))
                return false;
            text += bit ? '1' : '0';
            auto it = codes.find(text);
            if (it != codes.end()) {
                symbol = it->second;
                return true;
            }
        }
        return false;
    }
    // Rounds a partly read byte up. The shortest stream has 16 header bits, 1 flag bit, 7 code
    // bits and 8 extra bits, 32 in all, so 4 bytes.
    std::size_t BytesUsed() const { return (m_position + 7) / 8; }

  private:
    const std::vector<uint8_t>& m_bytes;
    std::size_t m_position = 16; // after the two header bytes
};

std::map<std::string, unsigned> Index(const std::vector<std::string>& codes)
{
    std::map<std::string, unsigned> index;
    for (unsigned i = 0; i < codes.size(); ++i)
        index[codes[i]] = i;
    return index;
}

} // namespace

std::string ReferenceLiteralCode(uint8_t byte)
{
    return LiteralCodes()[byte];
}

ReferenceResult ReferenceDecode(const std::vector<uint8_t>& stream)
{
    static const std::map<std::string, unsigned> lengthIndex = [] {
        std::vector<std::string> codes;
        for (const LengthRow& row : kLengthRows)
            codes.push_back(row.code);
        return Index(codes);
    }();
    static const std::map<std::string, unsigned> distanceIndex =
        Index(std::vector<std::string>(std::begin(kDistanceRows), std::end(kDistanceRows)));
    static const std::map<std::string, unsigned> literalIndex = Index(LiteralCodes());

    ReferenceResult r;
    if (stream.size() < 2) {
        r.error = "no header";
        return r;
    }
    r.type = stream[0];
    r.dictBits = stream[1];
    if (r.type > 1 || r.dictBits < 4 || r.dictBits > 6) {
        r.error = "bad header";
        return r;
    }
    BitReader in(stream);
    for (;;) {
        unsigned flag;
        if (!in.Bit(flag)) {
            r.error = "no end marker";
            return r;
        }
        if (flag == 0) {
            unsigned byte;
            const bool got = r.type == 0 ? in.Number(8, byte) : in.Code(literalIndex, byte);
            if (!got) {
                r.error = "truncated literal";
                return r;
            }
            r.data.push_back(static_cast<uint8_t>(byte));
            ++r.literals;
            continue;
        }
        unsigned symbol, extra;
        // The order matters: `symbol` is set only when Code succeeds, and it then picks how many
        // extra bits to read.
        if (!in.Code(lengthIndex, symbol) || !in.Number(kLengthRows[symbol].extraBits, extra)) {
            r.error = "truncated length";
            return r;
        }
        const unsigned length = kLengthRows[symbol].first + extra;
        // Tested before any distance is read, because no distance follows the end marker. The
        // longest real match is therefore 518.
        if (length == 519)
            break;
        unsigned high, low;
        // Matches of length 2 have only 2 low bits whatever the dictionary, so they reach back at
        // most (63 << 2) + 3 + 1 = 256 bytes. Longer ones reach 4096 with 6 dictionary bits.
        const unsigned lowCount = length == 2 ? 2 : r.dictBits;
        if (!in.Code(distanceIndex, high) || !in.Number(lowCount, low)) {
            r.error = "truncated distance";
            return r;
        }
        // The added 1 makes the smallest distance 1, the byte written last. High 1 and low 2 with
        // 2 low bits give 4 + 2 + 1 = 7.
        const unsigned distance = (high << lowCount) + low + 1;
        if (distance > r.data.size()) {
            r.error = "distance before the start";
            return r;
        }
        // Recorded before the copy, while the size is still the place where the match begins.
        r.matchList.push_back(ReferenceMatch{r.data.size(), length, distance});
        // One byte at a time, since a match may overlap its own output: after "ab", distance 2 and
        // length 5 give "abababa". The size grows with each byte, so the source moves along too.
        for (unsigned i = 0; i < length; ++i)
            r.data.push_back(r.data[r.data.size() - distance]);
        ++r.matches;
        r.longestMatch = std::max(r.longestMatch, length);
        r.farthestDistance = std::max(r.farthestDistance, distance);
    }
    r.bytesUsed = in.BytesUsed();
    r.ok = true;
    return r;
}
