/*
 * Tests packing and unpacking by round trips: repeated text shrinks, while seeded noise does not
 * and is kept as plain bytes. Q_Pack fills a header with the stored size, the unpacked size and a
 * CRC-32, and the unpacking calls need that header to know what to read and what to expect.
 * Failure shows as a result of 0. The in-order forms also report progress to a callback, and the
 * unchecked one leaves the checksum to its caller. Joining checksums of pieces is tested against
 * the checksum of the whole.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Q_Pack.h"

namespace {

// Appends whole sentences until there are enough bytes, then cuts the surplus. The many repeats
// give the packer long matches to work with.
std::vector<uint8_t> Text(std::size_t size)
{
    const std::string words = "the terrain and the water of the level, the forest and the rice field; ";
    std::vector<uint8_t> out;
    while (out.size() < size)
        out.insert(out.end(), words.begin(), words.end());
    out.resize(size);
    return out;
}

// The fixed seed gives the same bytes on each run, so a failure can be repeated. Each generated
// number supplies its low eight bits.
std::vector<uint8_t> Noise(std::size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(size);
    for (auto& b : out)
        b = uint8_t(rng());
    return out;
}

// `data` packed: the stored bytes (as many as `data`), the header and the stored size.
struct Packed {
    std::vector<uint8_t> stored;
    Q_PackHeader header{};
    uint32_t storedSize = 0;
};

Packed PackOf(const std::vector<uint8_t>& data)
{
    const uint32_t size = uint32_t(data.size());
    // The output gets exactly as many bytes as the input, which is the smallest room Q_Pack
    // accepts. When the data shrinks, the vector keeps its full length, so storedSize has to say
    // how much of it is the block.
    Packed packed{std::vector<uint8_t>(size)};
    packed.storedSize = Q_Pack(data.data(), size, packed.stored.data(), size, packed.header);
    return packed;
}

} // namespace

TEST(Q_Pack, PacksDataThatShrinksAndUnpacksItAgain)
{
    const std::vector<uint8_t> data = Text(20000);
    std::vector<uint8_t> packed(data.size());
    Q_PackHeader header{};
    const uint32_t stored =
        Q_Pack(data.data(), uint32_t(data.size()), packed.data(), uint32_t(packed.size()), header);
    ASSERT_GT(stored, 0u);
    // 20000 bytes of repeated text must come out below 5000.
    EXPECT_LT(stored, data.size() / 4);
    EXPECT_EQ(header.storedSize, stored);
    EXPECT_EQ(header.unpackedSize, data.size());
    EXPECT_EQ(header.crc32, Q_Crc32(data.data(), uint32_t(data.size())));
    EXPECT_EQ(packed[0], 0); // binary literals
    EXPECT_EQ(packed[1], 4); // 1024-byte dictionary

    std::vector<uint8_t> out(data.size());
    EXPECT_EQ(Q_Unpack(packed.data(), stored, out.data(), uint32_t(out.size()), header), data.size());
    EXPECT_TRUE(out == data);
}

TEST(Q_Pack, KeepsDataThatDoesNotShrinkAsItIs)
{
    // Noise has no repeats to use, and a single byte is smaller than any packed stream with its
    // two leading bytes, so both are kept as they are. A stored size equal to the data size is how
    // the tests tell such a block from a packed one.
    for (const std::vector<uint8_t>& data : {Noise(5000, 1), std::vector<uint8_t>{42}}) {
        std::vector<uint8_t> stored(data.size());
        Q_PackHeader header{};
        ASSERT_EQ(Q_Pack(data.data(), uint32_t(data.size()), stored.data(), uint32_t(stored.size()), header),
                  data.size());
        EXPECT_EQ(header.storedSize, data.size());
        EXPECT_EQ(header.unpackedSize, data.size());
        EXPECT_TRUE(stored == data);

        std::vector<uint8_t> out(data.size());
        EXPECT_EQ(Q_Unpack(stored.data(), uint32_t(stored.size()), out.data(), uint32_t(out.size()), header),
                  data.size());
        EXPECT_TRUE(out == data);
        stored.back() ^= 1; // the CRC-32 guards plain bytes too
        EXPECT_EQ(Q_Unpack(stored.data(), uint32_t(stored.size()), out.data(), uint32_t(out.size()), header),
                  0u);
    }
}

TEST(Q_Pack, UnpackFailsOnAnyCorruptedByte)
{
    const std::vector<uint8_t> data = Text(3000);
    std::vector<uint8_t> packed(data.size());
    Q_PackHeader header{};
    const uint32_t stored =
        Q_Pack(data.data(), uint32_t(data.size()), packed.data(), uint32_t(packed.size()), header);
    ASSERT_LT(stored, data.size());
    packed.resize(stored);
    std::vector<uint8_t> out(data.size());
    for (uint32_t at = 0; at < stored; ++at) {
        // A fresh copy for each position keeps one damaged byte from adding to the next, so each
        // position is tested by itself.
        std::vector<uint8_t> bad = packed;
        bad[at] ^= 0xFF;
        EXPECT_EQ(Q_Unpack(bad.data(), stored, out.data(), uint32_t(out.size()), header), 0u) << at;
    }
}

TEST(Q_Pack, UnpackFailsWhenTheHeaderDisagreesWithTheData)
{
    const std::vector<uint8_t> data = Text(3000);
    // This vector keeps all 3000 bytes although the block is shorter, so passing stored + 1 at the
    // end still stays inside it.
    std::vector<uint8_t> packed(data.size());
    Q_PackHeader header{};
    const uint32_t stored =
        Q_Pack(data.data(), uint32_t(data.size()), packed.data(), uint32_t(packed.size()), header);
    // Twice the needed room, so that a failure below comes from the changed value and not from a
    // lack of space. The exception is the call that passes a room one byte too small on purpose.
    std::vector<uint8_t> out(data.size() * 2);
    const uint32_t room = uint32_t(out.size());

    Q_PackHeader shortBlock = header;
    shortBlock.storedSize -= 1; // the stream ends before its end marker
    EXPECT_EQ(Q_Unpack(packed.data(), stored, out.data(), room, shortBlock), 0u);
    Q_PackHeader smaller = header;
    smaller.unpackedSize -= 1; // decodes to more than it says
    EXPECT_EQ(Q_Unpack(packed.data(), stored, out.data(), room, smaller), 0u);
    EXPECT_EQ(Q_Unpack(packed.data(), stored, out.data(), header.unpackedSize - 1, header), 0u);
    // Here the header is right but the block passed in is one byte shorter than it says.
    EXPECT_EQ(Q_Unpack(packed.data(), stored - 1, out.data(), room, header), 0u);
    Q_PackHeader crc = header;
    crc.crc32 ^= 1;
    EXPECT_EQ(Q_Unpack(packed.data(), stored, out.data(), room, crc), 0u);
    // A larger block than the header's is fine: only the header's bytes are read.
    EXPECT_EQ(Q_Unpack(packed.data(), stored + 1, out.data(), room, header), data.size());
}

TEST(Q_Pack, RefusesBadArguments)
{
    std::vector<uint8_t> data = Text(100), out(200);
    Q_PackHeader h{};
    // In order: no input, no output buffer, zero bytes of input, zero room, room one byte short,
    // and output on top of the input. The room must cover the full input size, here 100, even if
    // the data would shrink.
    EXPECT_EQ(Q_Pack(nullptr, 100, out.data(), 200, h), 0u);
    EXPECT_EQ(Q_Pack(data.data(), 100, nullptr, 200, h), 0u);
    EXPECT_EQ(Q_Pack(data.data(), 0, out.data(), 200, h), 0u);
    EXPECT_EQ(Q_Pack(data.data(), 100, out.data(), 0, h), 0u);
    EXPECT_EQ(Q_Pack(data.data(), 100, out.data(), 99, h), 0u);
    EXPECT_EQ(Q_Pack(data.data(), 100, data.data(), 100, h), 0u);

    // A good block comes first, so each refused call below differs from the accepted last one in a
    // single argument, and the refusal can be put down to that argument.
    ASSERT_GT(Q_Pack(data.data(), 100, out.data(), 200, h), 0u);
    std::vector<uint8_t> back(100);
    EXPECT_EQ(Q_Unpack(nullptr, h.storedSize, back.data(), 100, h), 0u);
    EXPECT_EQ(Q_Unpack(out.data(), h.storedSize, nullptr, 100, h), 0u);
    EXPECT_EQ(Q_Unpack(out.data(), 0, back.data(), 100, h), 0u);
    EXPECT_EQ(Q_Unpack(out.data(), h.storedSize, back.data(), 0, h), 0u);
    EXPECT_EQ(Q_Unpack(out.data(), h.storedSize, out.data(), 100, h), 0u);
    EXPECT_EQ(Q_Unpack(out.data(), h.storedSize, back.data(), 100, Q_PackHeader{0, 100, h.crc32}), 0u);
    EXPECT_EQ(Q_Unpack(out.data(), h.storedSize, back.data(), 100, Q_PackHeader{h.storedSize, 0, h.crc32}),
              0u);
    EXPECT_EQ(Q_Unpack(out.data(), h.storedSize, back.data(), 100, h), 100u);
}

TEST(Q_Pack, Crc32IsTheStandardOne)
{
    // These nine digits are the customary check input for CRC-32, and this is its known result. No
    // bytes at all give 0, and a null pointer is accepted with length 0.
    EXPECT_EQ(Q_Crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Q_Crc32(nullptr, 0), 0u);
}

TEST(Q_Pack, Crc32CombineGivesTheChecksumOfTheJoinedBytes)
{
    const std::vector<uint8_t> data = Noise(70000, 3);
    const uint32_t whole = Q_Crc32(data.data(), uint32_t(data.size()));
    // The splits include both empty ends and a single byte at either end, where a mistake in the
    // length handling would show first.
    const struct {
        const char* what;
        uint32_t split;
    } cases[] = {
        {"nothing first", 0}, {"one byte first", 1}, {"a few bytes", 13}, {"a word's worth", 64},
        {"the middle", 35000}, {"one byte last", 69999}, {"nothing last", 70000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t first = Q_Crc32(data.data(), c.split);
        const uint32_t second = Q_Crc32(data.data() + c.split, uint32_t(data.size()) - c.split);
        // The length passed is that of the second piece, because the first checksum has to be
        // moved past that many bytes. For a split at 13 that is 69987.
        EXPECT_EQ(Q_Crc32Combine(first, second, data.size() - c.split), whole);
    }
    // Bands of rows joined one after the other, as a level's reader does.
    uint32_t joined = 0;
    // The joiner keeps its running checksum itself and must agree with the one joined by hand,
    // which starts at 0, the checksum of no bytes, so the first band needs no special case.
    Q_Crc32Joiner joiner;
    for (size_t at = 0; at < data.size(); at += 5397) {
        // The last band is shorter: twelve bands of 5397 cover 64764 bytes and leave 5236 for the
        // thirteenth.
        const uint32_t length = uint32_t(std::min<size_t>(5397, data.size() - at));
        const uint32_t band = Q_Crc32(data.data() + at, length);
        joined = Q_Crc32Combine(joined, band, length);
        joiner.Append(band, length);
    }
    EXPECT_EQ(joined, whole);
    EXPECT_EQ(joiner.Crc(), whole);
    // An empty piece, first or between, changes nothing.
    Q_Crc32Joiner gaps;
    gaps.Append(Q_Crc32(nullptr, 0), 0);
    gaps.Append(Q_Crc32(data.data(), 35000), 35000);
    gaps.Append(Q_Crc32(nullptr, 0), 0);
    gaps.Append(Q_Crc32(data.data() + 35000, 35000), 35000);
    EXPECT_EQ(gaps.Crc(), whole);
}

TEST(Q_Pack, UnpackingInOrderUncheckedLeavesTheChecksumToTheCaller)
{
    // One block is really packed and one is kept plain, since the two take different ways through
    // unpacking.
    const struct {
        const char* what;
        std::vector<uint8_t> data;
    } cases[] = {{"packed", Text(300000)}, {"stored", Noise(200000, 7)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t size = uint32_t(c.data.size());
        auto [stored, header, storedSize] = PackOf(c.data);
        ASSERT_GT(storedSize, 0u);
        std::vector<uint8_t> out(size);
        uint32_t last = 0;
        // Returning true asks for the rest, while false stops the unpacking. The last count
        // reported has to equal the full size.
        const auto record = [&](uint32_t bytes) {
            last = bytes;
            return true;
        };

        // A checksum that does not match unpacks all the same; the caller's
        // check finds it out.
        Q_PackHeader wrong = header;
        wrong.crc32 ^= 1u;
        EXPECT_EQ(Q_UnpackInOrderUnchecked(stored.data(), storedSize, out.data(), size, wrong, record), size);
        EXPECT_TRUE(out == c.data);
        EXPECT_EQ(last, size);
        // One checksum over the output is compared with both headers, so the match and the
        // mismatch differ in the header alone.
        const uint32_t crc = Q_Crc32(out.data(), size);
        EXPECT_TRUE(Q_PackChecksumMatches(crc, header));
        EXPECT_FALSE(Q_PackChecksumMatches(crc, wrong));

        // Everything else fails as in the checked form.
        EXPECT_EQ(Q_UnpackInOrderUnchecked(stored.data(), storedSize, out.data(), size, header,
                                           [](uint32_t) { return false; }),
                  0u);
        EXPECT_EQ(Q_UnpackInOrderUnchecked(stored.data(), storedSize, out.data(), size - 1, header, record), 0u);
        // Equal sizes mean plain bytes, which have no stream structure that could break, so these
        // checks are for packed data.
        if (storedSize != size) {
            Q_PackHeader cut = header;
            cut.storedSize = storedSize / 2;
            EXPECT_EQ(Q_UnpackInOrderUnchecked(stored.data(), storedSize, out.data(), size, cut, record), 0u);
            // Just the block itself is copied, since the vector behind it is as long as the
            // unpacked data.
            std::vector<uint8_t> damaged(stored.begin(), stored.begin() + storedSize);
            // Damages 64 bytes from the middle onwards, which stays inside the block for stored
            // sizes of 127 and up.
            for (uint32_t k = 0; k < 64; ++k)
                damaged[storedSize / 2 + k] ^= 0xA5;
            // Damaged codes may still decode to the right number of bytes. Either outcome is
            // accepted as long as the damage shows: a result of 0, or a checksum that does not
            // match.
            const uint32_t result =
                Q_UnpackInOrderUnchecked(damaged.data(), storedSize, out.data(), size, header, record);
            EXPECT_TRUE(result == 0 || !Q_PackChecksumMatches(Q_Crc32(out.data(), size), header));
        }
    }
}

TEST(Q_Pack, UnpackingInOrderHandsTheBytesOnAsTheyComeAndFailsAsUnpackingFails)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    };
    // A packed block of many pieces, one stored as it is, and a single byte.
    const Case cases[] = {{"packed", Text(300000)}, {"stored", Noise(200000, 7)}, {"one byte", {42}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t size = uint32_t(c.data.size());
        auto [stored, header, storedSize] = PackOf(c.data);
        ASSERT_GT(storedSize, 0u);

        // Every count handed on is in place already and larger than the last.
        std::vector<uint8_t> out(size);
        std::vector<uint32_t> counts;
        bool inPlace = true;
        const auto record = [&](uint32_t bytes) {
            // Compares from the first byte at each report, so a byte changed after it was handed
            // on is caught too. The size test comes first and keeps std::equal inside both
            // buffers, and one failure stays recorded to the end.
            inPlace = inPlace && bytes <= size && std::equal(out.begin(), out.begin() + bytes, c.data.begin());
            counts.push_back(bytes);
            return true;
        };
        EXPECT_EQ(Q_UnpackInOrder(stored.data(), storedSize, out.data(), size, header, record), size);
        EXPECT_TRUE(out == c.data);
        EXPECT_TRUE(inPlace);
        ASSERT_FALSE(counts.empty());
        EXPECT_EQ(counts.back(), size);
        // Sorted with no equal neighbours means strictly rising; the first test alone would let 5,
        // 5 pass.
        EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()) &&
                    std::adjacent_find(counts.begin(), counts.end()) == counts.end());
        // The limit leaves out the one-byte case, which cannot arrive in pieces.
        if (size > 100000) {
            EXPECT_GT(counts.size(), 2u) << "the bytes come in pieces";
        }

        // A stop asked for, a checksum that does not match and (packed) a
        // block cut short all fail, after what was handed on.
        EXPECT_EQ(Q_UnpackInOrder(stored.data(), storedSize, out.data(), size, header,
                                  [](uint32_t) { return false; }),
                  0u);
        // The checked form gives 0 here although the callback may already have been handed bytes.
        // Whoever uses those bytes early must be ready to discard them until the call has returned
        // the full size.
        Q_PackHeader wrong = header;
        wrong.crc32 ^= 1u;
        EXPECT_EQ(Q_UnpackInOrder(stored.data(), storedSize, out.data(), size, wrong, record), 0u);
        if (storedSize != size) {
            Q_PackHeader cut = header;
            cut.storedSize = storedSize / 2;
            EXPECT_EQ(Q_UnpackInOrder(stored.data(), storedSize, out.data(), size, cut, record), 0u);
        }
        // Room one byte short of the unpacked size is refused for plain and packed blocks alike.
        EXPECT_EQ(Q_UnpackInOrder(stored.data(), storedSize, out.data(), size - 1, header, record), 0u);
    }
}
