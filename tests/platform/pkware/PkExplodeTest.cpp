/*
 * Decodes streams with PK_Explode and checks the result code, the bytes produced and, in some
 * tests, how far the source was read. The streams come from three places: assembled here bit by
 * bit, packed by the kit's own compressor, or filled with random bytes. Hand-assembled streams
 * that should decode are mostly run through the reference decoder too, so that a mistake in the
 * assembler is not taken for one in the kit.
 */
#include "pkware/PkExplode.h"

#include "PkCorpus.h"
#include "PkStreams.h"
#include "ReferenceDecoder.h"
#include "pkware/PkImplode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Builds a stream bit by bit from the format's description: codes are given
// as the bits are sent ("1 101" is a match flag and the code of length 2),
// numbers least significant bit first.
class StreamAssembler {
  public:
    // The two header bytes go in whole. Coded bits start in the third byte, which the first Put
    // opens.
    StreamAssembler(uint8_t type, uint8_t dictBits) : m_bytes{type, dictBits} {}

    StreamAssembler& Bits(const std::string& code)
    {
        // Other characters are skipped, so a space may set the flag apart from the code.
        for (char c : code)
            if (c == '0' || c == '1')
                Put(c == '1');
        return *this;
    }
    // Sends the low `count` bits of `value` and drops the rest. Number(2, 2) sends 0, then 1.
    StreamAssembler& Number(unsigned value, unsigned count)
    {
        for (unsigned i = 0; i < count; ++i)
            Put((value >> i) & 1);
        return *this;
    }
    // Flag 0 and the plain byte, 9 bits in all. Right for type 0 only; type 1 streams need
    // AsciiLiteral, whose codes differ in length.
    StreamAssembler& Literal(uint8_t byte) { return Bits("0").Number(byte, 8); }
    StreamAssembler& AsciiLiteral(uint8_t byte) { return Bits("0").Bits(ReferenceLiteralCode(byte)); }
    // Uses the code of the longest lengths with all eight extra bits set. The longest real match
    // stops at 254, so 255 is free to mean the end, and no distance follows.
    StreamAssembler& End() { return Bits("1 0000000").Number(255, 8); }
    // Adds no end marker, so call End first for a whole stream. Unused high bits of the last byte
    // are zero.
    std::vector<uint8_t> Finish() const { return m_bytes; }

  private:
    void Put(bool bit)
    {
        // Bits fill each byte from the lowest up. In an empty assembler, Literal('x'), 0x78, puts
        // its flag in bit 0 and gives the bytes 0xF0 and 0x00, the second holding just one bit so
        // far.
        if (m_bits % 8 == 0)
            m_bytes.push_back(0);
        if (bit)
            m_bytes.back() |= static_cast<uint8_t>(1u << (m_bits % 8));
        ++m_bits;
    }
    std::vector<uint8_t> m_bytes;
    // Counts coded bits only, without the 16 of the header.
    std::size_t m_bits = 0;
};

// `v` followed by `length` bytes copied from `distance` bytes back.
std::vector<uint8_t> Repeat(const std::vector<uint8_t>& v, std::size_t distance, std::size_t length)
{
    std::vector<uint8_t> out = v;
    // Goes byte by byte because the source may run into bytes just added: Repeat of "qr" with
    // distance 2 and length 3 gives "qrqrq". The distance must lie between 1 and the size of `v`.
    for (std::size_t i = 0; i < length; ++i)
        out.push_back(out[out.size() - distance]);
    return out;
}

// Neighbouring 256-byte blocks differ by one at the same place: v[0] is 0 and v[256] is 1. A match
// decoded at a distance wrong by 256 therefore shows up in the output.
std::vector<uint8_t> Pattern(std::size_t size)
{
    std::vector<uint8_t> v(size);
    for (std::size_t i = 0; i < size; ++i)
        v[i] = static_cast<uint8_t>(i * 7 + i / 256);
    return v;
}

} // namespace

TEST(PkExplode, DecodesThePublishedExample)
{
    // Two literals, 'A' and 'I', then a match of length 11 at distance 2 and the end marker: 2 +
    // 11 = 13 characters.
    const std::vector<uint8_t> stream = {0x00, 0x04, 0x82, 0x24, 0x25, 0x8F, 0x80, 0x7F};
    std::vector<uint8_t> out;
    ASSERT_EQ(ExplodeBytes(stream, out), PK_OK);
    EXPECT_EQ(std::string(out.begin(), out.end()), "AIAIAIAIAIAIA");
}

TEST(PkExplode, DecodesHandAssembledStreams)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> stream;
        std::vector<uint8_t> expected;
    };
    // A distance is sent less one, as a code for its high part (11 stands for zero) and then its
    // low bits. Number(2, 2) in the first case therefore means distance 3, and "xyz" goes on with
    // "xy".
    std::vector<Case> cases;

    // Length 2 takes two low distance bits whatever the dictionary.
    cases.push_back({"length 2, binary, 2048",
                     StreamAssembler(0, 5)
                         .Literal('x')
                         .Literal('y')
                         .Literal('z')
                         .Bits("1 101")
                         .Bits("11")
                         .Number(2, 2)
                         .End()
                         .Finish(),
                     Bytes("xyzxy")});

    // Length 12 (code 00011, two extra bits 00) at distance 4, five low bits.
    cases.push_back({"overlapping match, binary, 2048",
                     StreamAssembler(0, 5)
                         .Literal('a')
                         .Literal('b')
                         .Literal('c')
                         .Literal('d')
                         .Bits("1 00011")
                         .Number(0, 2)
                         .Bits("11")
                         .Number(3, 5)
                         .End()
                         .Finish(),
                     Bytes("abcdabcdabcdabcd")});

    // The longest match: length 518 is 264 + 254.
    cases.push_back({"longest match, binary, 1024",
                     StreamAssembler(0, 4)
                         .Literal('a')
                         .Bits("1 0000000")
                         .Number(254, 8)
                         .Bits("11")
                         .Number(0, 4)
                         .End()
                         .Finish(),
                     std::vector<uint8_t>(519, 'a')});

    // Length 263 is the top of the 136..263 code: 136 + 127.
    cases.push_back({"top of a length range, binary, 1024",
                     StreamAssembler(0, 4)
                         .Literal('q')
                         .Literal('r')
                         .Bits("1 0000001")
                         .Number(127, 7)
                         .Bits("11")
                         .Number(1, 4)
                         .End()
                         .Finish(),
                     Repeat(Bytes("qr"), 2, 263)});

    for (unsigned dictBits = 4; dictBits <= 6; ++dictBits) {
        // The header's 4, 5 and 6 stand for 1024, 2048 and 4096 bytes.
        const unsigned dictSize = 1u << (dictBits + 6);
        // Exactly one dictionary of history, so that the farthest match starts at the very first
        // byte.
        const std::vector<uint8_t> history = Pattern(dictSize);
        StreamAssembler far(0, static_cast<uint8_t>(dictBits));
        for (uint8_t b : history)
            far.Literal(b);
        // The farthest distance: high bits 63 (code 00000000), low bits all ones.
        far.Bits("1 11").Bits("00000000").Number((1u << dictBits) - 1, dictBits).End();
        // With 4 low bits the distance is 63 * 16 + 15 + 1 = 1024, the whole dictionary. Code 11
        // is length 3, hence three bytes repeated.
        cases.push_back({"farthest distance", far.Finish(), Repeat(history, dictSize, 3)});

        // The farthest a length-2 match reaches is 256: high bits 63, low bits 3.
        StreamAssembler farShort(0, static_cast<uint8_t>(dictBits));
        for (std::size_t i = 0; i < 256; ++i)
            farShort.Literal(history[i]);
        // 63 * 4 + 3 + 1 = 256, the same for all three dictionary sizes, as a length-2 match has
        // two low bits in each.
        farShort.Bits("1 101").Bits("00000000").Number(3, 2).End();
        cases.push_back({"farthest length-2 match", farShort.Finish(),
                         Repeat(std::vector<uint8_t>(history.begin(), history.begin() + 256), 256, 2)});
    }

    // ASCII type: "Hello " then length 5 (code 011) at distance 6.
    StreamAssembler ascii(1, 4);
    for (char c : std::string("Hello "))
        ascii.AsciiLiteral(static_cast<uint8_t>(c));
    // Low bits 5 mean distance 6, back to the 'H'; five bytes from there are "Hello".
    ascii.Bits("1 011").Bits("11").Number(5, 4);
    // Literals other than letters, among them a zero byte and two above 0x7F, since each byte
    // value has its own code in this type.
    ascii.AsciiLiteral('\r').AsciiLiteral('\n').AsciiLiteral(0x00).AsciiLiteral(0xFF).AsciiLiteral(0x80);
    ascii.End();
    std::vector<uint8_t> asciiText = Bytes("Hello Hello\r\n");
    asciiText.push_back(0x00);
    asciiText.push_back(0xFF);
    asciiText.push_back(0x80);
    cases.push_back({"ASCII type", ascii.Finish(), asciiText});

    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        EXPECT_EQ(ExplodeBytes(c.stream, out), PK_OK) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
        // The assembler and the reference decoder agree, so the streams say what we think.
        EXPECT_EQ(ReferenceDecode(c.stream).data, c.expected) << c.name;
    }
}

TEST(PkExplode, RejectsBadHeaders)
{
    struct Case {
        std::vector<uint8_t> stream;
        unsigned result;
    };
    // The first byte must be 0 or 1 and the second 4 to 6; 3 and 7 lie just outside. Input that
    // ends within the header, or right after it, counts as bad data and not as a bad header value.
    const Case cases[] = {
        {{}, PK_BAD_DATA},
        {{0x00}, PK_BAD_DATA},
        {{0x02, 0x04, 0x01, 0xFF}, PK_INVALID_MODE},
        {{0xFF, 0x04, 0x01, 0xFF}, PK_INVALID_MODE},
        {{0x00, 0x03, 0x01, 0xFF}, PK_INVALID_DICTSIZE},
        {{0x00, 0x07, 0x01, 0xFF}, PK_INVALID_DICTSIZE},
        {{0x01, 0x00, 0x01, 0xFF}, PK_INVALID_DICTSIZE},
        {{0x00, 0x04}, PK_BAD_DATA},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        EXPECT_EQ(ExplodeBytes(c.stream, out), c.result);
        // No output may be passed on before the header has been accepted.
        EXPECT_TRUE(out.empty());
    }
}

TEST(PkExplode, RejectsAMatchThatReachesBeforeTheStart)
{
    // Only one byte has been decoded, and low bits 1 mean distance 2, one byte too far.
    const auto before =
        StreamAssembler(0, 4).Literal('A').Bits("1 11").Bits("11").Number(1, 4).End().Finish();
    std::vector<uint8_t> out;
    EXPECT_EQ(ExplodeBytes(before, out), PK_BAD_DATA);

    // The same stream at distance 1 is valid: the single 'A' is copied three times over.
    const auto atStart =
        StreamAssembler(0, 4).Literal('A').Bits("1 11").Bits("11").Number(0, 4).End().Finish();
    EXPECT_EQ(ExplodeBytes(atStart, out), PK_OK);
    EXPECT_EQ(out, Bytes("AAAA"));

    // A match as the first item has no history at all, so even the shortest distance, 1, is
    // refused.
    const auto empty = StreamAssembler(0, 6).Bits("1 101").Bits("11").Number(0, 2).End().Finish();
    EXPECT_EQ(ExplodeBytes(empty, out), PK_BAD_DATA);
}

TEST(PkExplode, RejectsEveryTruncationOfAValidStream)
{
    const std::vector<uint8_t> text = SampleText(3000, 7);
    for (unsigned type : {PK_BINARY, PK_ASCII}) {
        const std::vector<uint8_t> stream = ImplodeBytes(text, type, PK_DICT_2048);
        std::vector<uint8_t> out;
        // The whole stream must decode first, so that a failure below can only come from the cut.
        ASSERT_EQ(ExplodeBytes(stream, out), PK_OK);
        // The end marker comes last in the stream, so even a cut of one byte takes part of it
        // away.
        for (std::size_t size = 0; size < stream.size(); ++size) {
            const std::vector<uint8_t> cut(stream.begin(), stream.begin() + size);
            EXPECT_NE(ExplodeBytes(cut, out), PK_OK) << "type " << type << ", " << size << " bytes";
        }
    }
}

TEST(PkExplode, SurvivesRandomStreams)
{
    std::mt19937 rng(12345);
    unsigned completed = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        std::vector<uint8_t> stream = RandomBytes(rng() % 700, static_cast<uint32_t>(trial));
        // Three trials in four get a valid header, as random bytes would seldom pass the header
        // check and the decoding behind it would hardly be reached. The rest keep whatever header
        // they drew.
        if (stream.size() >= 2 && trial % 4 != 0) {
            stream[0] = static_cast<uint8_t>(rng() % 2);
            stream[1] = static_cast<uint8_t>(4 + rng() % 3);
        }
        std::vector<uint8_t> out;
        // Every third trial also passes a piece size from 1 to 5.
        const unsigned result = ExplodeBytes(stream, out, trial % 3 == 0 ? 1 + rng() % 5 : 0);
        EXPECT_LE(result, PK_BAD_DATA);
        // Never more output than the stream's bits could describe.
        EXPECT_LE(out.size(), stream.size() * 8 * 518 / 5 + 1);
        if (result == PK_OK)
            ++completed;
    }
    // Reported for information only; no number of complete streams is required.
    SUCCEED() << completed << " random streams happened to be complete";
}

TEST(PkExplode, ReadsInputDeliveredInSmallPieces)
{
    const std::vector<uint8_t> data = TestCorpus().back().second;
    const std::vector<uint8_t> stream = ImplodeBytes(data, PK_BINARY, PK_DICT_4096);
    // With one byte at a time, a code longer than what is left of a byte has to be put together
    // from more than one read.
    for (unsigned piece : {1u, 3u, 7u, 1000u}) {
        std::vector<uint8_t> out;
        ASSERT_EQ(ExplodeBytes(stream, out, piece), PK_OK) << piece;
        EXPECT_EQ(out, data) << piece;
    }
}

// The packing glue only accepts a block whose whole stream was consumed, which
// it learns from a read that returns 0.  That read must happen even when the
// stream ends exactly where the kit's input buffer ends.
TEST(PkExplode, ReadsUntilTheSourceReportsItsEnd)
{
    std::vector<std::size_t> sizesSeen;
    for (std::size_t target : {std::size_t{4}, std::size_t{100}, std::size_t{4096}, std::size_t{8192}}) {
        // Random bytes hardly compress, so the stream grows with the input
        // step by step; look for an input whose stream has the wanted size.
        std::vector<uint8_t> stream;
        // A literal takes 9 bits, so a stream is about 9/8 the size of random input. For a target
        // of 4096 the search starts at 3640 - 8 = 3632 bytes and goes up one at a time.
        for (std::size_t size = target * 8 / 9 - 8; size < target + 16; ++size) {
            stream = ImplodeBytes(RandomBytes(size, 99), PK_BINARY, PK_DICT_1024);
            if (stream.size() >= target)
                break;
        }
        // The stream can step past the wanted size, in which case there is nothing to test for
        // this target.
        if (stream.size() != target)
            continue;
        sizesSeen.push_back(target);
        std::vector<uint8_t> out;
        MemoryStreams streams;
        ASSERT_EQ(ExplodeBytes(stream, out, 0, &streams), PK_OK);
        // The whole stream was handed out, and the next check asks for the further read that found
        // nothing more.
        EXPECT_EQ(streams.position, stream.size());
        EXPECT_GE(streams.endReports, 1u) << target;
    }
    // Skipped targets would otherwise let the test pass without having checked anything.
    EXPECT_GE(sizesSeen.size(), 3u);
}

TEST(PkExplode, StopsAtTheEndMarker)
{
    std::vector<uint8_t> stream = {0x00, 0x04, 0x82, 0x24, 0x25, 0x8F, 0x80, 0x7F};
    // Two bytes behind the end marker must change neither the result nor the output.
    stream.push_back(0x12);
    stream.push_back(0x34);
    std::vector<uint8_t> out;
    MemoryStreams streams;
    EXPECT_EQ(ExplodeBytes(stream, out, 0, &streams), PK_OK);
    EXPECT_EQ(std::string(out.begin(), out.end()), "AIAIAIAIAIAIA");
}

// The decoder reads ahead while plenty of input is at hand, so the end
// marker may be met there, right after a literal or a match, with many more
// bytes of the source behind it.
TEST(PkExplode, StopsAtTheEndMarkerWithMuchMoreInputBehindIt)
{
    struct Case {
        const char* name;
        uint8_t type;
        bool literalLast;
    };
    const Case cases[] = {
        {"binary, literal before the end", 0, true},
        {"binary, match before the end", 0, false},
        {"ASCII, literal before the end", 1, true},
        {"ASCII, match before the end", 1, false},
    };
    for (const Case& c : cases) {
        StreamAssembler stream(c.type, 4);
        std::vector<uint8_t> expected;
        // Forty letters, running from 'a' to 'z' and on from 'a' again to 'n'.
        for (unsigned i = 0; i < 40; ++i) {
            const uint8_t byte = static_cast<uint8_t>('a' + i % 26);
            c.type == 0 ? stream.Literal(byte) : stream.AsciiLiteral(byte);
            expected.push_back(byte);
        }
        // Length 5 (code 011) at distance 13.
        stream.Bits("1 011").Bits("11").Number(12, 4);
        // Thirteen back from position 40 is position 27, a 'b', so the match adds "bcdef".
        expected = Repeat(expected, 13, 5);
        if (c.literalLast) {
            c.type == 0 ? stream.Literal('!') : stream.AsciiLiteral('!');
            expected.push_back('!');
        }
        std::vector<uint8_t> bytes = stream.End().Finish();
        // Taken before the extra bytes go on, so the last check can tell that the source was read
        // beyond the marker.
        const std::size_t streamSize = bytes.size();
        for (unsigned i = 0; i < 64; ++i)
            bytes.push_back(static_cast<uint8_t>(0x5A ^ i));

        std::vector<uint8_t> out;
        MemoryStreams streams;
        EXPECT_EQ(ExplodeBytes(bytes, out, 0, &streams), PK_OK) << c.name;
        EXPECT_EQ(out, expected) << c.name;
        EXPECT_EQ(ReferenceDecode(bytes).data, expected) << c.name;
        EXPECT_GT(streams.position, streamSize) << c.name; // the trailing bytes were handed out
    }
}

TEST(PkExplode, RefusesNullCallbacks)
{
    // Each call is expected to be refused before anything is decoded, so a token buffer and a null
    // parameter will do.
    char work[16];
    // One argument is null at a time, so each of the three checks is tested by itself.
    EXPECT_EQ(PK_Explode(nullptr, AppendToOutput, work, nullptr), PK_ABORT);
    EXPECT_EQ(PK_Explode(ReadFromMemory, nullptr, work, nullptr), PK_ABORT);
    EXPECT_EQ(PK_Explode(ReadFromMemory, AppendToOutput, nullptr, nullptr), PK_ABORT);
}
