#include "pkware/PkImplode.h"

#include "PkCorpus.h"
#include "PkStreams.h"
#include "ReferenceDecoder.h"
#include "pkware/PkExplode.h"

#include <gtest/gtest.h>

#include <memory>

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
