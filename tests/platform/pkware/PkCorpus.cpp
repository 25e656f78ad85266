/*
 * Builds the byte sequences that the tests compress, decompress and checksum. Each random choice
 * comes from a std::mt19937 seeded by the caller or a constant, so the same arguments give the
 * same bytes on each run. The small generators return whole vectors, and TestCorpus names them and
 * joins many of them into one large block.
 */
#include "PkCorpus.h"

#include <cstring>
#include <random>

std::vector<uint8_t> RandomBytes(std::size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(size);
    for (auto& b : out)
        b = static_cast<uint8_t>(rng());
    return out;
}

std::vector<uint8_t> SampleText(std::size_t size, uint32_t seed)
{
    static const char* const words[] = {
        "the",      "terrain", "water", "forest", "unit",   "building", "of",     "and",   "a",
        "to",       "river",   "light", "sound",  "marker", "start",    "point",  "level", "editor",
        "Varkhold", "rice",    "field", "camera", "path",   "region",   "sector", "team",  "colour",
        "mesh",     "texture", "model", "effect", "with",   "is",       "in",     "on",    "for",
    };
    std::mt19937 rng(seed);
    std::string text;
    while (text.size() < size) {
        text += words[rng() % (sizeof(words) / sizeof(words[0]))];
        // Drawn after the word, in a statement of its own, so the order of the draws is fixed. Of
        // the 16 values, 0 ends a sentence, 1 adds a comma and the other 14 give a plain space.
        const unsigned r = rng() % 16;
        text += r == 0 ? ".\r\n" : r == 1 ? ", " : " ";
    }
    // The loop stops once the text is long enough, so the last word or separator may be cut here.
    text.resize(size);
    return std::vector<uint8_t>(text.begin(), text.end());
}

namespace {

std::vector<uint8_t> Run(std::size_t size, uint8_t value)
{
    return std::vector<uint8_t>(size, value);
}

// Fixed-size records with slowly changing fields, like a vertex array.
std::vector<uint8_t> Records(std::size_t count, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> out;
    float height = 10.0f;
    for (std::size_t i = 0; i < count; ++i) {
        // The cast to int comes before the subtraction because rng() is unsigned and 0 - 2 would
        // wrap. Steps run from -0.5 to 0.5.
        height += static_cast<float>(static_cast<int>(rng() % 5) - 2) * 0.25f;
        const uint32_t flags = 0x066FF000u | (rng() % 4 == 0 ? 1u : 0u);
        const uint32_t colour = 0xFF808080u + (rng() % 3);
        uint8_t record[16];
        std::memcpy(record, &height, 4);
        std::memcpy(record + 4, &flags, 4);
        std::memcpy(record + 8, &colour, 4);
        const uint32_t index = static_cast<uint32_t>(i);
        std::memcpy(record + 12, &index, 4);
        out.insert(out.end(), record, record + 16);
    }
    return out;
}

// The two vectors must be different objects: insert may not take its range from the vector it
// grows.
void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

std::vector<uint8_t> FarRepeat(unsigned distance)
{
    // The distance is also the seed. It must be at least 600, or the copy below would run past the
    // end.
    std::vector<uint8_t> out = RandomBytes(distance, distance);
    std::vector<uint8_t> opening(out.begin(), out.begin() + 600);
    Append(out, opening);
    return out;
}

std::vector<Sample> TestCorpus()
{
    std::vector<Sample> corpus;
    corpus.emplace_back("empty", std::vector<uint8_t>{});
    corpus.emplace_back("one byte", std::vector<uint8_t>{0x5A});
    corpus.emplace_back("two bytes", std::vector<uint8_t>{0x00, 0xFF});
    // One literal and one match of 518, the longest there is.
    corpus.emplace_back("run of 519", Run(519, 'a'));
    corpus.emplace_back("run of 100000 zeros", Run(100000, 0));
    corpus.emplace_back("text", SampleText(50000, 1));
    corpus.emplace_back("random", RandomBytes(70000, 2));
    corpus.emplace_back("records", Records(5000, 3));
    corpus.emplace_back("all byte values", [] {
        std::vector<uint8_t> v;
        for (int round = 0; round < 3; ++round)
            for (int b = 0; b < 256; ++b)
                v.push_back(static_cast<uint8_t>(b));
        return v;
    }());
    std::vector<uint8_t> mixed;
    for (uint32_t seed = 10; mixed.size() < (1u << 20); ++seed) {
        // Sizes vary with the seed: the first round, seed 10, adds 9370 bytes of text, 3910 random
        // ones, a run of 130 and 210 records.
        Append(mixed, SampleText(9000 + seed * 37 % 5000, seed));
        Append(mixed, RandomBytes(3000 + seed * 91 % 4000, seed));
        Append(mixed, Run(seed * 13 % 700, static_cast<uint8_t>(seed)));
        Append(mixed, Records(200 + seed % 300, seed));
    }
    // The last round overshoots, so the block is cut to exactly 1 MiB.
    mixed.resize(1u << 20);
    // Keep this entry last: tests fetch it with TestCorpus().back().
    corpus.emplace_back("1 MiB mixed", std::move(mixed));
    return corpus;
}
