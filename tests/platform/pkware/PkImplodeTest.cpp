#include "pkware/PkImplode.h"

#include "PkCorpus.h"
#include "PkStreams.h"
#include "ReferenceDecoder.h"
#include "pkware/PkExplode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>

namespace {

struct Mode {
    unsigned type;
    unsigned dictSize;
    unsigned dictBits;
};
const Mode kModes[] = {
    {PK_BINARY, PK_DICT_1024, 4}, {PK_BINARY, PK_DICT_2048, 5}, {PK_BINARY, PK_DICT_4096, 6},
    {PK_ASCII, PK_DICT_1024, 4},  {PK_ASCII, PK_DICT_2048, 5},  {PK_ASCII, PK_DICT_4096, 6},
};

std::string Describe(const Mode& m)
{
    return std::string(m.type == PK_ASCII ? "ASCII" : "binary") + " " + std::to_string(m.dictSize);
}

void ExpectRoundTrip(const std::vector<uint8_t>& data, const Mode& m, const std::string& what)
{
    unsigned result = 99;
    const std::vector<uint8_t> stream = ImplodeBytes(data, m.type, m.dictSize, &result);
    ASSERT_EQ(result, PK_OK) << what;
    const ReferenceResult ref = ReferenceDecode(stream);
    ASSERT_TRUE(ref.ok) << what << ": " << ref.error;
    EXPECT_TRUE(ref.data == data) << what;
    EXPECT_EQ(ref.bytesUsed, stream.size()) << what;
    std::vector<uint8_t> out;
    EXPECT_EQ(ExplodeBytes(stream, out), PK_OK) << what;
    EXPECT_TRUE(out == data) << what;
}

// `size` bytes that repeat every `period` bytes, the first period random.
std::vector<uint8_t> Periodic(std::size_t size, std::size_t period, uint32_t seed)
{
    std::vector<uint8_t> v = RandomBytes(period, seed);
    v.resize(size);
    for (std::size_t i = period; i < size; ++i)
        v[i] = v[i - period];
    return v;
}

// Records of 24 bytes that differ from one another in a few bytes, so that
// long matches follow one another with only short gaps, if any.
std::vector<uint8_t> Records(std::size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v;
    v.reserve(size + 24);
    while (v.size() < size) {
        const uint8_t record[24] = {static_cast<uint8_t>(rng() % 5),
                                    0x40,
                                    0,
                                    0,
                                    0x00,
                                    0xF0,
                                    static_cast<uint8_t>(0x6F | (rng() % 8 == 0 ? 0x10 : 0)),
                                    0x06,
                                    0x7F,
                                    0x7F,
                                    0x7F,
                                    0xFF,
                                    static_cast<uint8_t>(rng() % 3),
                                    0xCC,
                                    0xCC,
                                    0x3D,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0x80,
                                    0x3F};
        v.insert(v.end(), record, record + 24);
    }
    v.resize(size);
    return v;
}

// Random bytes in which every third byte starts a pair seen three bytes
// before, so only 2-byte matches at short distances pay.
std::vector<uint8_t> PairRepeats(std::size_t size)
{
    std::vector<uint8_t> v = RandomBytes(size, 77);
    for (std::size_t i = 3; i + 1 < size; i += 3) {
        v[i] = v[i - 3];
        v[i + 1] = v[i - 2];
    }
    return v;
}

} // namespace

TEST(PkImplode, ReproducesThePublishedExample)
{
    const std::vector<uint8_t> stream = ImplodeBytes(Bytes("AIAIAIAIAIAIA"), PK_BINARY, PK_DICT_1024);
    EXPECT_EQ(stream, (std::vector<uint8_t>{0x00, 0x04, 0x82, 0x24, 0x25, 0x8F, 0x80, 0x7F}));
}

// An empty input is the header, then the end marker: a match flag, the code
// 0000000 and eight one bits, which fill exactly two bytes.
TEST(PkImplode, WritesOnlyHeaderAndEndMarkerForEmptyInput)
{
    for (const Mode& m : kModes) {
        unsigned result = 99;
        const std::vector<uint8_t> stream = ImplodeBytes({}, m.type, m.dictSize, &result);
        EXPECT_EQ(result, PK_OK);
        EXPECT_EQ(stream, (std::vector<uint8_t>{static_cast<uint8_t>(m.type),
                                                static_cast<uint8_t>(m.dictBits), 0x01, 0xFF}))
            << Describe(m);
    }
}

TEST(PkImplode, RoundTripsTheCorpusInEveryMode)
{
    const std::vector<Sample> corpus = TestCorpus();
    for (const Mode& m : kModes) {
        for (const Sample& sample : corpus) {
            const std::string what = sample.first + ", " + Describe(m);
            unsigned result = 99;
            const std::vector<uint8_t> stream = ImplodeBytes(sample.second, m.type, m.dictSize, &result);
            ASSERT_EQ(result, PK_OK) << what;

            const ReferenceResult ref = ReferenceDecode(stream);
            ASSERT_TRUE(ref.ok) << what << ": " << ref.error;
            EXPECT_EQ(ref.type, m.type) << what;
            EXPECT_EQ(ref.dictBits, m.dictBits) << what;
            EXPECT_TRUE(ref.data == sample.second) << what;
            EXPECT_EQ(ref.bytesUsed, stream.size()) << what << ": bytes after the end marker";

            std::vector<uint8_t> out;
            EXPECT_EQ(ExplodeBytes(stream, out), PK_OK) << what;
            EXPECT_TRUE(out == sample.second) << what;
        }
    }
}

TEST(PkImplode, UsesTheLongestMatchAndTheFarthestDistance)
{
    for (const Mode& m : kModes) {
        const ReferenceResult run =
            ReferenceDecode(ImplodeBytes(std::vector<uint8_t>(3000, 'z'), m.type, m.dictSize));
        ASSERT_TRUE(run.ok) << Describe(m);
        EXPECT_EQ(run.longestMatch, 518u) << Describe(m);

        const std::vector<uint8_t> far = FarRepeat(m.dictSize);
        const ReferenceResult repeat = ReferenceDecode(ImplodeBytes(far, m.type, m.dictSize));
        ASSERT_TRUE(repeat.ok) << Describe(m);
        EXPECT_TRUE(repeat.data == far) << Describe(m);
        EXPECT_EQ(repeat.farthestDistance, m.dictSize) << Describe(m);
        EXPECT_EQ(repeat.longestMatch, 518u) << Describe(m);
    }
}

TEST(PkImplode, WritesTheSameStreamHoweverTheInputArrives)
{
    const std::vector<uint8_t> data = TestCorpus().back().second;
    const std::vector<uint8_t> whole = ImplodeBytes(data, PK_BINARY, PK_DICT_1024);
    for (unsigned piece : {1u, 5u, 333u, 40000u}) {
        unsigned result = 99;
        EXPECT_TRUE(ImplodeBytes(data, PK_BINARY, PK_DICT_1024, &result, piece) == whole) << piece;
        EXPECT_EQ(result, PK_OK);
    }
}

// The work buffer is the caller's and may hold anything, such as what the
// last call left there: the stream depends on the input alone.
TEST(PkImplode, WritesTheSameStreamWhateverItsWorkBufferHeld)
{
    const std::vector<uint8_t> before = RandomBytes(70000, 31);
    const Sample samples[] = {
        {"text", SampleText(150000, 32)},
        {"records", Records(150000, 33)},
        {"corpus", TestCorpus().back().second},
    };
    for (const Mode& m : {kModes[0], kModes[5]}) {
        for (const Sample& sample : samples) {
            const std::string what = sample.first + ", " + Describe(m);
            const std::vector<uint8_t> fresh = ImplodeBytes(sample.second, m.type, m.dictSize);
            auto work = std::make_unique<char[]>(PK_IMPLODE_WORK_SIZE);
            std::fill(work.get(), work.get() + PK_IMPLODE_WORK_SIZE, static_cast<char>(0xA5));
            for (const std::vector<uint8_t>* input : {&before, &sample.second}) {
                MemoryStreams s;
                s.data = input->data();
                s.size = input->size();
                unsigned type = m.type, dictSize = m.dictSize;
                ASSERT_EQ(PK_Implode(ReadFromMemory, AppendToOutput, work.get(), &s, &type, &dictSize), PK_OK)
                    << what;
                if (input == &sample.second) {
                    EXPECT_TRUE(s.output == fresh) << what;
                }
            }
        }
    }
}

TEST(PkImplode, Compresses)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        double atMost; // stream size / input size
    };
    const Case cases[] = {
        {"text", SampleText(100000, 5), 0.45},
        {"run", std::vector<uint8_t>(100000, 7), 0.01},
        {"random", RandomBytes(100000, 6), 9.0 / 8.0 + 0.001},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> stream = ImplodeBytes(c.data, PK_BINARY, PK_DICT_1024);
        EXPECT_LE(static_cast<double>(stream.size()) / static_cast<double>(c.data.size()), c.atMost)
            << c.name;
    }
    // Text codes shorter in the ASCII type.
    const std::vector<uint8_t> text = SampleText(100000, 5);
    EXPECT_LT(ImplodeBytes(text, PK_ASCII, PK_DICT_4096).size(),
              ImplodeBytes(text, PK_BINARY, PK_DICT_4096).size());
}

TEST(PkImplode, RefusesBadParameters)
{
    auto work = std::make_unique<char[]>(PK_IMPLODE_WORK_SIZE);
    MemoryStreams s;
    struct Case {
        unsigned type;
        unsigned dictSize;
        unsigned result;
    };
    const Case cases[] = {
        {PK_BINARY, 0, PK_INVALID_DICTSIZE},         {PK_BINARY, 1000, PK_INVALID_DICTSIZE},
        {PK_ASCII, 8192, PK_INVALID_DICTSIZE},       {2, PK_DICT_1024, PK_INVALID_MODE},
        {0xFFFFFFFF, PK_DICT_4096, PK_INVALID_MODE},
    };
    for (const Case& c : cases) {
        unsigned type = c.type, dictSize = c.dictSize;
        EXPECT_EQ(PK_Implode(ReadFromMemory, AppendToOutput, work.get(), &s, &type, &dictSize), c.result);
    }
    EXPECT_TRUE(s.output.empty());
    unsigned type = PK_BINARY, dictSize = PK_DICT_1024;
    EXPECT_EQ(PK_Implode(nullptr, AppendToOutput, work.get(), &s, &type, &dictSize), PK_ABORT);
    EXPECT_EQ(PK_Implode(ReadFromMemory, nullptr, work.get(), &s, &type, &dictSize), PK_ABORT);
    EXPECT_EQ(PK_Implode(ReadFromMemory, AppendToOutput, nullptr, &s, &type, &dictSize), PK_ABORT);
    EXPECT_EQ(PK_Implode(ReadFromMemory, AppendToOutput, work.get(), &s, nullptr, &dictSize), PK_ABORT);
    EXPECT_EQ(PK_Implode(ReadFromMemory, AppendToOutput, work.get(), &s, &type, nullptr), PK_ABORT);
}

// Sizes around the coder's stretches of input, its window, its reads and its
// output pieces, with data that matches across those boundaries.
TEST(PkImplode, RoundTripsAcrossItsBufferSizes)
{
    const std::size_t sizes[] = {3,     4,     519,   520,   2047,  2048,  2049,  4095,  4096, 4097,
                                 16383, 16384, 16385, 22000, 23047, 23048, 23049, 40000, 70000};
    struct Kind {
        const char* name;
        std::vector<uint8_t> (*make)(std::size_t size);
    };
    const Kind kinds[] = {
        {"run", [](std::size_t size) { return std::vector<uint8_t>(size, 0x41); }},
        {"period 7", [](std::size_t size) { return Periodic(size, 7, 1); }},
        {"period 1000", [](std::size_t size) { return Periodic(size, 1000, 2); }},
        {"text", [](std::size_t size) { return SampleText(size, 3); }},
        {"records", [](std::size_t size) { return Records(size, 5); }},
        {"random", [](std::size_t size) { return RandomBytes(size, 4); }},
    };
    for (const Mode& m : {kModes[0], kModes[1], kModes[5]})
        for (const Kind& kind : kinds)
            for (std::size_t size : sizes)
                ExpectRoundTrip(kind.make(size), m,
                                std::string(kind.name) + " of " + std::to_string(size) + ", " + Describe(m));
}

TEST(PkImplode, RoundTripsMatchesAtTheirLimits)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    };
    for (const Mode& m : kModes) {
        const Case cases[] = {
            // A repeat exactly one dictionary back, and one a byte too far.
            {"repeat at the dictionary's reach", Periodic(3 * m.dictSize, m.dictSize, 5)},
            {"repeat beyond the dictionary's reach", Periodic(3 * m.dictSize, m.dictSize + 1, 6)},
            // Runs of the longest match and just around it.
            {"run of 517", std::vector<uint8_t>(518, 9)},
            {"run of 518", std::vector<uint8_t>(519, 9)},
            {"run of 519", std::vector<uint8_t>(520, 9)},
            {"run of 1037", std::vector<uint8_t>(1037, 9)},
            {"2-byte matches", PairRepeats(30000)},
            {"period 2", Periodic(5000, 2, 7)},
            {"period 3", Periodic(5000, 3, 8)},
            {"period 256", Periodic(5000, 256, 9)},
            {"period 257", Periodic(5000, 257, 10)},
        };
        for (const Case& c : cases)
            ExpectRoundTrip(c.data, m, std::string(c.name) + ", " + Describe(m));
    }
}

// Pairs that repeat three bytes back are worth coding as 2-byte matches: each
// one costs at most 10 bits in place of 18.
TEST(PkImplode, CodesNearPairsAsShortMatches)
{
    const std::vector<uint8_t> data = PairRepeats(30000);
    const std::vector<uint8_t> stream = ImplodeBytes(data, PK_BINARY, PK_DICT_1024);
    EXPECT_LT(stream.size(), data.size() * 9 / 8 * 9 / 10);
}

// In bytes that do not repeat, a pair recurs within reach of a 2-byte match
// at about one position in 256, and each such pair coded as a match takes at
// most 14 bits in place of two literals' 18: however long the noise has gone
// on, every one of them is found.
TEST(PkImplode, CodesEveryNearPairInNoiseAsAMatch)
{
    const std::vector<uint8_t> noise = RandomBytes(200000, 41);
    // The pairs a scan from the front can take, none overlapping the last.
    std::size_t pairs = 0;
    std::vector<std::size_t> last(1u << 16, SIZE_MAX);
    for (std::size_t i = 0, next = 0; i + 1 < noise.size(); ++i) {
        const unsigned pair = noise[i] | noise[i + 1] << 8;
        if (i >= next && last[pair] != SIZE_MAX && i - last[pair] <= 256) {
            ++pairs;
            next = i + 2;
        }
        last[pair] = i;
    }
    ASSERT_GT(pairs, 500u);
    const std::size_t headerAndEndBits = 16 + 16;
    const std::size_t atMostBits = headerAndEndBits + 9 * noise.size() - 4 * pairs;
    for (const Mode& m : {kModes[0], kModes[1], kModes[2]}) {
        const std::vector<uint8_t> stream = ImplodeBytes(noise, m.type, m.dictSize);
        EXPECT_LE(stream.size(), (atMostBits + 7) / 8) << Describe(m);
    }
}

// A stretch of data that does not repeat goes out as literals without a
// path worked out; repeats that follow are still found, as soon as they
// start.
TEST(PkImplode, FindsRepeatsRightAfterDataThatDoesNotRepeat)
{
    for (const Mode& m : kModes) {
        const std::vector<uint8_t> noise = RandomBytes(50000, 11);
        const std::vector<uint8_t> text = SampleText(50000, 12);
        std::vector<uint8_t> both = noise;
        both.insert(both.end(), text.begin(), text.end());
        const std::size_t apart =
            ImplodeBytes(noise, m.type, m.dictSize).size() + ImplodeBytes(text, m.type, m.dictSize).size();
        const std::size_t together = ImplodeBytes(both, m.type, m.dictSize).size();
        EXPECT_LE(together, apart + 64) << Describe(m);
        ExpectRoundTrip(both, m, "noise then text, " + Describe(m));
    }
}

// The coder weighs what each choice costs in bits: on pixel rows, whose bytes
// repeat in pairs and threes at several distances, taking the longest match
// at each step (with a look one byte ahead) needs about 17.5 bits a pixel.
TEST(PkImplode, CodesPixelRowsAlongTheirCheapestPath)
{
    std::mt19937 rng(13);
    std::vector<uint8_t> data;
    for (int i = 0; i < 20000; ++i) {
        const uint8_t pixel[4] = {static_cast<uint8_t>(i % 256 / 2 + rng() % 4), 60,
                                  static_cast<uint8_t>(128 + i % 64), 0xFF};
        data.insert(data.end(), pixel, pixel + 4);
    }
    ExpectRoundTrip(data, kModes[0], "pixels");
    EXPECT_LT(ImplodeBytes(data, PK_BINARY, PK_DICT_1024).size() * 8, data.size() / 4 * 17.2);
}

// Noise with a short repeat planted every so often: the coder passes between
// sending literals and working out paths at every gap, including gaps just
// short of and past the point where it stops working out paths, and the
// repeats it finds make the stream smaller.
TEST(PkImplode, RoundTripsNoiseWithRepeatsPlantedAtEveryGap)
{
    struct Case {
        const char* name;
        std::size_t gap;
        std::size_t length;
    };
    const Case cases[] = {
        {"pairs every 40 bytes", 40, 2},          {"threes every 47 bytes", 47, 3},
        {"pairs every 49 bytes", 49, 2},          {"fours every 95 bytes", 95, 4},
        {"threes every 97 bytes", 97, 3},         {"pairs every 150 bytes", 150, 2},
        {"long pieces every 193 bytes", 193, 12},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> noise = RandomBytes(30000, 21);
        std::vector<uint8_t> data = noise;
        for (std::size_t at = c.gap; at + c.length < data.size(); at += c.gap) {
            const std::size_t distance = std::min<std::size_t>(3 + at % 200, at); // from within the data
            for (std::size_t i = 0; i < c.length; ++i)
                data[at + i] = data[at + i - distance];
        }
        for (const Mode& m : kModes) {
            ExpectRoundTrip(data, m, std::string(c.name) + ", " + Describe(m));
            // Each planted repeat found saves bits; none may cost any.
            EXPECT_LT(ImplodeBytes(data, m.type, m.dictSize).size(),
                      ImplodeBytes(noise, m.type, m.dictSize).size())
                << c.name << ", " << Describe(m);
        }
    }
}

// Where one long match follows another and the bytes just before the second
// repeat at its distance too, the border between them goes where their
// lengths take the fewest bits: a match of 10 bytes takes one bit more than
// one of 9, while 20 and 21 take the same.
TEST(PkImplode, MovesTheBorderBetweenTwoMatchesWhereThatSavesBits)
{
    struct Case {
        const char* name;
        unsigned first, second;           // the lengths of the two repeats
        unsigned firstCoded, secondCoded; // as the stream codes them
    };
    const Case cases[] = {
        {"10 then 20: a byte moves", 10, 20, 9, 21},
        {"16 then 20: a byte moves", 16, 20, 15, 21},
        {"24 then 7: a byte moves", 24, 7, 23, 8},
        {"8 then 20: nothing to save", 8, 20, 8, 20},
    };
    constexpr std::size_t kFirstFrom = 100, kSecondFrom = 300, kAt = 600;
    for (const Case& c : cases) {
        std::vector<uint8_t> data = RandomBytes(kAt, 91);
        // The byte before the second repeat's source is the first's last,
        // the one before that is not the first's last but one, and neither
        // repeat can go on.
        data[kSecondFrom - 1] = data[kFirstFrom + c.first - 1];
        data[kSecondFrom - 2] = static_cast<uint8_t>(data[kFirstFrom + c.first - 2] ^ 0x5A);
        data[kFirstFrom + c.first] = static_cast<uint8_t>(data[kSecondFrom] ^ 0x33);
        data.insert(data.end(), data.begin() + kFirstFrom, data.begin() + kFirstFrom + c.first);
        data.insert(data.end(), data.begin() + kSecondFrom, data.begin() + kSecondFrom + c.second);
        std::vector<uint8_t> tail = RandomBytes(100, 92);
        tail[0] = static_cast<uint8_t>(data[kSecondFrom + c.second] ^ 0x77);
        data.insert(data.end(), tail.begin(), tail.end());

        for (const Mode& m : kModes) {
            const std::string what = std::string(c.name) + ", " + Describe(m);
            ExpectRoundTrip(data, m, what);
            const ReferenceResult r = ReferenceDecode(ImplodeBytes(data, m.type, m.dictSize));
            ASSERT_TRUE(r.ok) << what;
            const auto first = std::find_if(r.matchList.begin(), r.matchList.end(),
                                            [&](const ReferenceMatch& match) { return match.at == kAt; });
            ASSERT_NE(first, r.matchList.end()) << what;
            ASSERT_NE(first + 1, r.matchList.end()) << what;
            EXPECT_EQ(first->length, c.firstCoded) << what;
            EXPECT_EQ(first->distance, kAt - kFirstFrom) << what;
            EXPECT_EQ((first + 1)->at, kAt + c.firstCoded) << what;
            EXPECT_EQ((first + 1)->length, c.secondCoded) << what;
            EXPECT_EQ((first + 1)->distance, kAt + c.first - kSecondFrom) << what;
        }
    }
}
