// Damaged copies of valid implode streams, decoded by the kit and by the plain
// reference decoder: both must agree on whether a stream is whole, on what a
// whole stream stands for, and the kit may never have passed on more than
// the reference decoded before it found the damage.
#include "pkware/PkExplode.h"

#include "PkCorpus.h"
#include "PkStreams.h"
#include "ReferenceDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

struct Stream {
    std::string what;
    std::vector<uint8_t> bytes;
};

// Text, records with far repeats and random bytes, in both types and every
// dictionary size.
std::vector<Stream> ValidStreams()
{
    std::vector<uint8_t> mixed = SampleText(600, 3);
    const std::vector<uint8_t> far = FarRepeat(3000);
    mixed.insert(mixed.end(), far.begin(), far.begin() + 3200);
    const std::vector<uint8_t> noise = RandomBytes(150, 9);
    mixed.insert(mixed.end(), noise.begin(), noise.end());
    mixed.insert(mixed.end(), 600, 'z'); // the longest matches

    std::vector<Stream> streams;
    for (unsigned type : {PK_BINARY, PK_ASCII})
        for (unsigned dict : {PK_DICT_1024, PK_DICT_2048, PK_DICT_4096})
            streams.push_back({"type " + std::to_string(type) + ", dictionary " + std::to_string(dict),
                               ImplodeBytes(mixed, type, dict)});
    return streams;
}

// Decodes with both and compares; returns true when the stream was whole.
bool ExpectAgreement(const std::vector<uint8_t>& stream, const std::string& what)
{
    std::vector<uint8_t> out;
    const unsigned result = ExplodeBytes(stream, out);
    const ReferenceResult reference = ReferenceDecode(stream);
    EXPECT_EQ(reference.ok, result == PK_OK) << what << ": " << reference.error;
    EXPECT_LE(result, PK_BAD_DATA) << what;
    if (reference.ok && result == PK_OK) {
        EXPECT_TRUE(out == reference.data) << what;
    } else {
        EXPECT_LE(out.size(), reference.data.size()) << what;
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + std::min(out.size(), reference.data.size()),
                               reference.data.begin()))
            << what;
    }
    return result == PK_OK;
}

} // namespace

TEST(PkExplodeMutation, AgreesWithTheReferenceOnEveryFlippedBitOfTheOpening)
{
    for (const Stream& s : ValidStreams()) {
        ASSERT_TRUE(ExpectAgreement(s.bytes, s.what));
        const std::size_t bits = std::min<std::size_t>(s.bytes.size(), 24) * 8;
        for (std::size_t bit = 0; bit < bits; ++bit) {
            std::vector<uint8_t> b = s.bytes;
            b[bit / 8] ^= uint8_t(1u << (bit % 8));
            ExpectAgreement(b, s.what + ", bit " + std::to_string(bit) + " flipped");
        }
    }
}

TEST(PkExplodeMutation, AgreesWithTheReferenceOnRandomDamageAnywhere)
{
    std::mt19937 rng(2024);
    int whole = 0, damaged = 0;
    for (const Stream& s : ValidStreams()) {
        for (int trial = 0; trial < 100; ++trial) {
            std::vector<uint8_t> b = s.bytes;
            std::string what = s.what + ", trial " + std::to_string(trial);
            switch (rng() % 3) {
            case 0: // bits flipped past the opening
                for (int k = 1 + int(rng() % 3); k > 0; --k)
                    b[2 + rng() % (b.size() - 2)] ^= uint8_t(1u << (rng() % 8));
                break;
            case 1: // a random byte, and the stream cut somewhere after it
            {
                const std::size_t at = 2 + rng() % (b.size() - 2);
                b[at] = uint8_t(rng());
                b.resize(at + 1 + rng() % (b.size() - at));
                break;
            }
            default: // a run of bytes replaced by random ones
            {
                const std::size_t at = 2 + rng() % (b.size() - 2);
                const std::size_t n = std::min<std::size_t>(1 + rng() % 16, b.size() - at);
                for (std::size_t k = 0; k < n; ++k)
                    b[at + k] = uint8_t(rng());
                break;
            }
            }
            (ExpectAgreement(b, what) ? whole : damaged) += 1;
        }
    }
    EXPECT_GT(damaged, 0);
    SUCCEED() << whole << " damaged streams still decoded whole";
}
