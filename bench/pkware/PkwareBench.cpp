// Throughput of implode and explode (binary type, 1024-byte dictionary, as the
// archive and level-file packing uses them) and the compression ratio, on a
// fixed 16 MiB corpus of the kinds of data the game's archives hold.
#include "pkware/PkExplode.h"
#include "pkware/PkImplode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kCorpusSize = 16u << 20;
constexpr std::size_t kPiece = 256u << 10;

void AppendText(std::vector<uint8_t>& out, std::size_t size, std::mt19937& rng)
{
    static const char* const words[] = {
        "terrain", "texture", "model",  "effect", "sound", "unit",  "building", "material", "light",
        "the",     "of",      "and",    "to",     "a",     "in",    "is",       "water",    "forest",
        "frame",   "bone",    "vertex", "alpha",  "blend", "scale", "rotate",   "emitter",  "particle",
    };
    std::size_t end = out.size() + size;
    while (out.size() < end) {
        const char* w = words[rng() % (sizeof(words) / sizeof(words[0]))];
        out.insert(out.end(), w, w + std::strlen(w));
        const unsigned r = rng() % 12;
        if (r == 0) {
            const char* line = " = 0.5;\r\n";
            out.insert(out.end(), line, line + std::strlen(line));
        } else {
            out.push_back(' ');
        }
    }
    out.resize(end);
}

// Rows of 32-bit BGRA pixels: smooth gradients with a little noise.
void AppendPixels(std::vector<uint8_t>& out, std::size_t size, std::mt19937& rng)
{
    std::size_t end = out.size() + size;
    const unsigned width = 256;
    for (unsigned y = 0; out.size() < end; ++y) {
        for (unsigned x = 0; x < width && out.size() < end; ++x) {
            const unsigned noise = rng() % 4;
            out.push_back(static_cast<uint8_t>(x / 2 + noise));
            out.push_back(static_cast<uint8_t>(y % 256 / 2 + 40));
            out.push_back(static_cast<uint8_t>(128 + (x + y) % 64));
            out.push_back(0xFF);
        }
    }
    out.resize(end);
}

// Terrain vertices: a height, a flag word, a colour and a normal.
void AppendVertices(std::vector<uint8_t>& out, std::size_t size, std::mt19937& rng)
{
    std::size_t end = out.size() + size;
    float height = 0.0f;
    for (unsigned i = 0; out.size() < end; ++i) {
        height += static_cast<float>(static_cast<int>(rng() % 9) - 4) * 0.125f;
        const uint32_t flags = 0x066FF000u | (rng() % 8 == 0 ? 0x10u : 0u);
        const uint32_t colour = 0xFF7F7F7Fu + (rng() % 2) * 0x010101u;
        const float normal[3] = {std::sin(height) * 0.1f, 0.0f, 1.0f};
        uint8_t record[24];
        std::memcpy(record, &height, 4);
        std::memcpy(record + 4, &flags, 4);
        std::memcpy(record + 8, &colour, 4);
        std::memcpy(record + 12, normal, 12);
        out.insert(out.end(), record, record + sizeof(record));
    }
    out.resize(end);
}

void AppendRandom(std::vector<uint8_t>& out, std::size_t size, std::mt19937& rng)
{
    for (std::size_t i = 0; i < size; ++i)
        out.push_back(static_cast<uint8_t>(rng()));
}

// The four kinds, 4 MiB each, made once.
const std::vector<std::vector<uint8_t>>& Kinds()
{
    static const std::vector<std::vector<uint8_t>> kinds = [] {
        std::mt19937 rng(2024);
        std::vector<std::vector<uint8_t>> k(4);
        AppendText(k[0], kCorpusSize / 4, rng);
        AppendPixels(k[1], kCorpusSize / 4, rng);
        AppendVertices(k[2], kCorpusSize / 4, rng);
        AppendRandom(k[3], kCorpusSize / 4, rng);
        return k;
    }();
    return kinds;
}
const char* const kKindNames[4] = {"text", "pixels", "vertices", "random"};

// The corpus: the four kinds interleaved in pieces of 256 KiB.
const std::vector<uint8_t>& Corpus()
{
    static const std::vector<uint8_t> corpus = [] {
        std::vector<uint8_t> out;
        out.reserve(kCorpusSize);
        for (std::size_t at = 0; at < kCorpusSize / 4; at += kPiece)
            for (const std::vector<uint8_t>& kind : Kinds())
                out.insert(out.end(), kind.begin() + at, kind.begin() + at + kPiece);
        return out;
    }();
    return corpus;
}

struct Streams {
    const uint8_t* in;
    std::size_t size;
    std::size_t pos;
    std::vector<uint8_t>* out;
};

unsigned int Read(char* buffer, unsigned int* size, void* context)
{
    auto& s = *static_cast<Streams*>(context);
    const std::size_t n = std::min<std::size_t>(*size, s.size - s.pos);
    std::memcpy(buffer, s.in + s.pos, n);
    s.pos += n;
    return static_cast<unsigned int>(n);
}

void Write(char* buffer, unsigned int* size, void* context)
{
    auto& s = *static_cast<Streams*>(context);
    const std::size_t at = s.out->size();
    s.out->resize(at + *size);
    std::memcpy(s.out->data() + at, buffer, *size);
}

std::vector<uint8_t> Implode(const std::vector<uint8_t>& data, char* work)
{
    std::vector<uint8_t> out;
    out.reserve(data.size() + data.size() / 8 + 16);
    Streams s{data.data(), data.size(), 0, &out};
    unsigned type = PK_BINARY, dictSize = PK_DICT_1024;
    PK_Implode(Read, Write, work, &s, &type, &dictSize);
    return out;
}

void SetCounters(benchmark::State& state, std::size_t uncompressed, std::size_t compressed)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * uncompressed));
    state.counters["MB"] = benchmark::Counter(static_cast<double>(uncompressed) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ratio"] = static_cast<double>(compressed) / static_cast<double>(uncompressed);
}

void BM_Implode(benchmark::State& state)
{
    const std::vector<uint8_t>& data = Corpus();
    auto work = std::make_unique<char[]>(PK_IMPLODE_WORK_SIZE);
    std::size_t compressed = 0;
    for (auto _ : state) {
        std::vector<uint8_t> out = Implode(data, work.get());
        compressed = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    SetCounters(state, data.size(), compressed);
    for (int k = 0; k < 4; ++k)
        state.counters[std::string("ratio_") + kKindNames[k]] =
            static_cast<double>(Implode(Kinds()[k], work.get()).size()) /
            static_cast<double>(Kinds()[k].size());
}

void BM_Explode(benchmark::State& state)
{
    const std::vector<uint8_t>& data = Corpus();
    auto work = std::make_unique<char[]>(PK_WORK_SIZE);
    const std::vector<uint8_t> packed = Implode(data, work.get());
    std::vector<uint8_t> out;
    out.reserve(data.size());
    for (auto _ : state) {
        out.clear();
        Streams s{packed.data(), packed.size(), 0, &out};
        if (PK_Explode(Read, Write, work.get(), &s) != PK_OK || out.size() != data.size())
            state.SkipWithError("explode failed");
        benchmark::DoNotOptimize(out.data());
    }
    SetCounters(state, data.size(), packed.size());
}

} // namespace

BENCHMARK(BM_Implode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Explode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
