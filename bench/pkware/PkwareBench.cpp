// Throughput of implode and explode (binary type, 1024-byte dictionary, as the
// archive and level-file packing uses them) and the compression ratio, on a
// fixed 16 MiB corpus of the kinds of data the game's archives hold.
//
// When an independent DCL codec is installed (libstorm's `implode` and
// `explode`, PKWARE's classic interface), the same work is timed through it in
// the same run as the peer, its streams are checked to decode with ours and
// ours with it, and the speed ratios and sizes are printed.
#include "pkware/PkExplode.h"
#include "pkware/PkImplode.h"

#include <benchmark/benchmark.h>

#include "GLBench.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifdef ZOLMARK_PEER_DCL
// The peer's two calls, with the classic DCL signatures.
extern "C" unsigned int implode(unsigned int (*read)(char*, unsigned int*, void*),
                                void (*write)(char*, unsigned int*, void*), char* work, void* context,
                                unsigned int* type, unsigned int* dictSize);
// Takes no type or dictionary size: a DCL stream starts with both, so whatever `implode` was told
// travels with the data.
extern "C" unsigned int explode(unsigned int (*read)(char*, unsigned int*, void*),
                                void (*write)(char*, unsigned int*, void*), char* work, void* context);
#endif

namespace {

// Must split into four equal kinds, each a whole number of kPiece: 4 MiB / 256 KiB = 16 pieces.
// Corpus() copies full pieces without a bounds check, so a size that breaks this would read past
// the end of a kind.
constexpr std::size_t kCorpusSize = 16u << 20;
constexpr std::size_t kPiece = 256u << 10;

// Appends exactly `size` bytes of words picked at random from a small list, so the same strings
// keep coming back at short distances.
void AppendText(std::vector<uint8_t>& out, std::size_t size, std::mt19937& rng)
{
    static const char* const words[] = {
        "terrain", "texture", "model",  "effect", "sound", "unit",  "building", "material", "light",
        "the",     "of",      "and",    "to",     "a",     "in",    "is",       "water",    "forest",
        "frame",   "bone",    "vertex", "alpha",  "blend", "scale", "rotate",   "emitter",  "particle",
    };
    // An absolute end, counted from what `out` already holds, so the text goes after existing
    // content instead of replacing it.
    std::size_t end = out.size() + size;
    while (out.size() < end) {
        const char* w = words[rng() % (sizeof(words) / sizeof(words[0]))];
        out.insert(out.end(), w, w + std::strlen(w));
        // About one word in twelve is followed by an assignment ending in CR LF, the others by a
        // space, which gives lines of uneven length.
        const unsigned r = rng() % 12;
        if (r == 0) {
            const char* line = " = 0.5;\r\n";
            out.insert(out.end(), line, line + std::strlen(line));
        } else {
            out.push_back(' ');
        }
    }
    // The last word or line may run past the end; the cut makes the length exact, which Corpus()
    // relies on.
    out.resize(end);
}

// Rows of 32-bit BGRA pixels: smooth gradients with a little noise.
void AppendPixels(std::vector<uint8_t>& out, std::size_t size, std::mt19937& rng)
{
    std::size_t end = out.size() + size;
    // 256 pixels of 4 bytes make a row of 1024 bytes, as long as the smallest dictionary the
    // benchmarks use.
    const unsigned width = 256;
    for (unsigned y = 0; out.size() < end; ++y) {
        for (unsigned x = 0; x < width && out.size() < end; ++x) {
            const unsigned noise = rng() % 4;
            // At most 255 / 2 + 3 = 130, so the cast loses nothing. This is the only channel with
            // noise; the other three are fixed by x and y.
            out.push_back(static_cast<uint8_t>(x / 2 + noise));
            // Evaluated left to right as ((y % 256) / 2) + 40, so it runs from 40 to 167 and stays
            // constant along a row: y = 10 and y = 11 both give 45.
            out.push_back(static_cast<uint8_t>(y % 256 / 2 + 40));
            // Runs from 128 to 191 and depends on x + y, so each row repeats the one above shifted
            // by one pixel.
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
        // A random walk in steps of -0.5 to 0.5. The cast to int comes before the subtraction
        // because the generator's result is unsigned: 0 - 4 would wrap to a huge value. Multiples
        // of 0.125 are exact in a float here, so equal heights have equal bytes.
        height += static_cast<float>(static_cast<int>(rng() % 9) - 4) * 0.125f;
        const uint32_t flags = 0x066FF000u | (rng() % 8 == 0 ? 0x10u : 0u);
        // Either 0xFF7F7F7F or 0xFF808080: adding 1 to each of the low three bytes takes 7F to 80
        // with no carry into the next.
        const uint32_t colour = 0xFF7F7F7Fu + (rng() % 2) * 0x010101u;
        const float normal[3] = {std::sin(height) * 0.1f, 0.0f, 1.0f};
        // 4 + 4 + 4 + 12 bytes, copied field by field in the machine's own byte order. The offsets
        // below must add up to this size, or part of the record would go out uninitialised.
        uint8_t record[24];
        std::memcpy(record, &height, 4);
        std::memcpy(record + 4, &flags, 4);
        std::memcpy(record + 8, &colour, 4);
        std::memcpy(record + 12, normal, 12);
        out.insert(out.end(), record, record + sizeof(record));
    }
    // 4 MiB is not a multiple of 24: 174,763 records make 8 bytes too many, so the last record
    // loses its final 8 bytes.
    out.resize(end);
}

// One generator call per byte, of which the low 8 bits are kept. With no pattern to match, this is
// the kind that can come out larger than it went in.
void AppendRandom(std::vector<uint8_t>& out, std::size_t size, std::mt19937& rng)
{
    for (std::size_t i = 0; i < size; ++i)
        out.push_back(static_cast<uint8_t>(rng()));
}

// The four kinds, 4 MiB each, made once.
const std::vector<std::vector<uint8_t>>& Kinds()
{
    // Built on the first call and kept until the program ends, so the references handed out stay
    // valid and later calls cost no generation.
    static const std::vector<std::vector<uint8_t>> kinds = [] {
        // The fixed seed gives the same bytes in every run, which keeps sizes and ratios
        // comparable. The generator passes from kind to kind, so an extra draw in one changes all
        // the kinds after it.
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
// In the order of Kinds(); the same index is the benchmarks' argument and the number in their
// names.
const char* const kKindNames[4] = {"text", "pixels", "vertices", "random"};

// The corpus: the four kinds interleaved in pieces of 256 KiB.
const std::vector<uint8_t>& Corpus()
{
    static const std::vector<uint8_t> corpus = [] {
        std::vector<uint8_t> out;
        out.reserve(kCorpusSize);
        // Each round takes the same offset from all four kinds, 1 MiB in all, and 16 rounds fill
        // the corpus. The codec thus meets a different kind of data every 256 KiB.
        for (std::size_t at = 0; at < kCorpusSize / 4; at += kPiece)
            for (const std::vector<uint8_t>& kind : Kinds())
                out.insert(out.end(), kind.begin() + at, kind.begin() + at + kPiece);
        return out;
    }();
    return corpus;
}

// The `context` both callbacks get: where reading has got to in the input, and where output goes.
// It owns neither buffer, so both must outlive the codec call.
struct Streams {
    const uint8_t* in;
    std::size_t size;
    std::size_t pos;
    std::vector<uint8_t>* out;
};

// Hands the codec its next input, at most `*size` bytes. A return of 0, once `pos` has reached
// `size`, tells it that the input is over.
unsigned int Read(char* buffer, unsigned int* size, void* context)
{
    auto& s = *static_cast<Streams*>(context);
    // `pos` grows only by what was copied, so it never passes `size` and the subtraction can't
    // wrap.
    const std::size_t n = std::min<std::size_t>(*size, s.size - s.pos);
    std::memcpy(buffer, s.in + s.pos, n);
    s.pos += n;
    return static_cast<unsigned int>(n);
}

void Write(char* buffer, unsigned int* size, void* context)
{
    auto& s = *static_cast<Streams*>(context);
    // The old length is taken before the resize, and the data pointer after it, since growing may
    // move the storage.
    const std::size_t at = s.out->size();
    s.out->resize(at + *size);
    std::memcpy(s.out->data() + at, buffer, *size);
}

using ImplodeCall = unsigned int (*)(PK_ReadFunc, PK_WriteFunc, char*, void*, unsigned int*, unsigned int*);
using ExplodeCall = unsigned int (*)(PK_ReadFunc, PK_WriteFunc, char*, void*);

// Work buffers large enough for either codec.
constexpr std::size_t kWorkSize = 1u << 20;

// Packs `data` in one call. The type and dictionary size are parameters by value because the codec
// wants their addresses; the defaults are the pair the timed benchmarks use.
std::vector<uint8_t> Implode(ImplodeCall call, const std::vector<uint8_t>& data, char* work,
                             unsigned type = PK_BINARY, unsigned dictSize = PK_DICT_1024)
{
    std::vector<uint8_t> out;
    // Room for a stream of nothing but literals in binary type, 9 bits for each byte, plus a few
    // bytes for header and end. It only saves reallocations: Write grows the vector when more is
    // needed.
    out.reserve(data.size() + data.size() / 8 + 16);
    Streams s{data.data(), data.size(), 0, &out};
    call(Read, Write, work, &s, &type, &dictSize);
    return out;
}

// True means only that the codec reported PK_OK; callers compare the length or the bytes
// themselves. `out` must not be the vector that holds `packed`, as it is emptied first.
bool Explode(ExplodeCall call, const std::vector<uint8_t>& packed, std::vector<uint8_t>& out, char* work)
{
    // Keeps the capacity, so repeated calls with the same vector need no new allocation.
    out.clear();
    Streams s{packed.data(), packed.size(), 0, &out};
    return call(Read, Write, work, &s) == PK_OK;
}

// Both directions count uncompressed bytes, so implode and explode rates can be compared. A ratio
// of 0.25 means the stream is a quarter of the data's size.
void SetCounters(benchmark::State& state, std::size_t uncompressed, std::size_t compressed)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * uncompressed));
    // Given per iteration: the library multiplies by the iterations and divides by the time. MB is
    // 10^6 bytes, so one pass over the corpus counts as 16.78. The reporter in main reads this
    // counter by its name.
    state.counters["MB"] = benchmark::Counter(static_cast<double>(uncompressed) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ratio"] = static_cast<double>(compressed) / static_cast<double>(uncompressed);
}

// Times implode of `data` and sets the counters; `work` is left to the caller.
void TimeImplode(benchmark::State& state, ImplodeCall call, const std::vector<uint8_t>& data, char* work)
{
    std::size_t compressed = 0;
    for (auto _ : state) {
        // The output vector is allocated and freed inside the timed loop, so its cost is part of
        // the figure for either codec.
        std::vector<uint8_t> out = Implode(call, data, work);
        compressed = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    SetCounters(state, data.size(), compressed);
}

void ImplodeLoop(benchmark::State& state, ImplodeCall call)
{
    auto work = std::make_unique<char[]>(kWorkSize);
    TimeImplode(state, call, Corpus(), work.get());
    // One more pass per kind after the timed loop has ended, so these ratios add nothing to the
    // measured time.
    for (int k = 0; k < 4; ++k)
        state.counters[std::string("ratio_") + kKindNames[k]] =
            static_cast<double>(Implode(call, Kinds()[k], work.get()).size()) /
            static_cast<double>(Kinds()[k].size());
}

// Implode of one kind of data alone (the argument: 0 text, 1 pixels, 2
// vertices, 3 random bytes), to see where the time goes.
void ImplodeKindLoop(benchmark::State& state, ImplodeCall call)
{
    auto work = std::make_unique<char[]>(kWorkSize);
    // The argument indexes Kinds() unchecked; the registrations keep it within 0 to 3.
    TimeImplode(state, call, Kinds()[static_cast<std::size_t>(state.range(0))], work.get());
    state.SetLabel(kKindNames[state.range(0)]);
}

// Explodes the stream `packer` made of `data`.
void ExplodeLoop(benchmark::State& state, const std::vector<uint8_t>& data, ImplodeCall packer,
                 ExplodeCall call)
{
    auto work = std::make_unique<char[]>(kWorkSize);
    // Packed once before timing starts. The same work buffer then serves the explode calls, as the
    // two never run at once.
    const std::vector<uint8_t> packed = Implode(packer, data, work.get());
    std::vector<uint8_t> out;
    // Reserved at full size up front, so the timed loop measures decoding and not the growth of
    // the vector.
    out.reserve(data.size());
    for (auto _ : state) {
        if (!Explode(call, packed, out, work.get()) || out.size() != data.size())
            state.SkipWithError("explode failed");
        benchmark::DoNotOptimize(out.data());
    }
    SetCounters(state, data.size(), packed.size());
}

void BM_Implode(benchmark::State& state)
{
    ImplodeLoop(state, PK_Implode);
}

void BM_ImplodeKind(benchmark::State& state)
{
    ImplodeKindLoop(state, PK_Implode);
}

void BM_Explode(benchmark::State& state)
{
    ExplodeLoop(state, Corpus(), PK_Implode, PK_Explode);
}

// Explode of one kind of data alone (the argument as for BM_ImplodeKind).
void BM_ExplodeKind(benchmark::State& state)
{
    ExplodeLoop(state, Kinds()[static_cast<std::size_t>(state.range(0))], PK_Implode, PK_Explode);
    state.SetLabel(kKindNames[state.range(0)]);
}

#ifdef ZOLMARK_PEER_DCL
void BM_PeerImplode(benchmark::State& state)
{
    ImplodeLoop(state, implode);
}

void BM_PeerImplodeKind(benchmark::State& state)
{
    ImplodeKindLoop(state, implode);
}

// The peer decodes its own streams.
void BM_PeerExplode(benchmark::State& state)
{
    ExplodeLoop(state, Corpus(), implode, explode);
}

void BM_PeerExplodeKind(benchmark::State& state)
{
    ExplodeLoop(state, Kinds()[static_cast<std::size_t>(state.range(0))], implode, explode);
    state.SetLabel(kKindNames[state.range(0)]);
}

// Each codec's stream decodes to the corpus with the other codec.
bool CrossCheck()
{
    // Returns whether every stream decoded correctly; the size comparison is printed but doesn't
    // affect the result.
    const std::vector<uint8_t>& data = Corpus();
    auto work = std::make_unique<char[]>(kWorkSize);
    std::vector<uint8_t> out;
    const std::vector<uint8_t> ours = Implode(PK_Implode, data, work.get());
    const std::vector<uint8_t> theirs = Implode(implode, data, work.get());
    // The bytes are compared only after a successful decode. `out` can be reused for the next
    // check because Explode empties it.
    const bool oursDecodes = Explode(explode, ours, out, work.get()) && out == data;
    const bool theirsDecodes = Explode(PK_Explode, theirs, out, work.get()) && out == data;
    std::printf("sizes: ours %zu, peer %zu (ours / peer %.4f); ours decodes with the peer: %s; the peer's "
                "with ours: %s\n",
                ours.size(), theirs.size(),
                static_cast<double>(ours.size()) / static_cast<double>(theirs.size()),
                oursDecodes ? "yes" : "NO", theirsDecodes ? "yes" : "NO");
    bool decodes = oursDecodes && theirsDecodes;
    // Each kind alone, in both types and every dictionary size: the sizes
    // of both codecs, and each stream decoded by the other codec.
    std::printf("%-8s %-6s %5s %10s %10s %8s\n", "kind", "type", "dict", "ours", "peer", "ours/peer");
    bool noLarger = true;
    // 2 types, 3 dictionary sizes and 4 kinds: 24 rows, each with two packs and two cross-decodes.
    for (unsigned type : {PK_BINARY, PK_ASCII})
        for (unsigned dict : {PK_DICT_1024, PK_DICT_2048, PK_DICT_4096})
            for (int k = 0; k < 4; ++k) {
                const std::vector<uint8_t>& kind = Kinds()[static_cast<std::size_t>(k)];
                const std::vector<uint8_t> a = Implode(PK_Implode, kind, work.get(), type, dict);
                const std::vector<uint8_t> b = Implode(implode, kind, work.get(), type, dict);
                const bool aDecodes = Explode(explode, a, out, work.get()) && out == kind;
                const bool bDecodes = Explode(PK_Explode, b, out, work.get()) && out == kind;
                decodes = decodes && aDecodes && bDecodes;
                // Equal sizes pass; a single larger stream turns the summary to NO for good.
                noLarger = noLarger && a.size() <= b.size();
                std::printf("%-8s %-6s %5u %10zu %10zu %8.4f%s\n", kKindNames[k],
                            type == PK_BINARY ? "binary" : "ascii", dict, a.size(), b.size(),
                            static_cast<double>(a.size()) / static_cast<double>(b.size()),
                            aDecodes && bDecodes ? "" : "  (cross-decoding FAILED)");
            }
    std::printf("ours no larger than the peer's on every kind: %s\n", noLarger ? "yes" : "NO");
    return decodes;
}
#endif

} // namespace

// Wall-clock time sets the rates. The peer's benchmarks are registered with the same settings, so
// that each pair is measured alike.
BENCHMARK(BM_Implode)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->UseRealTime();
// The range gives the names their /0 to /3 endings, which main spells out again when it pairs them
// with the peer's.
BENCHMARK(BM_ImplodeKind)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->UseRealTime();
BENCHMARK(BM_Explode)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_ExplodeKind)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->UseRealTime();
#ifdef ZOLMARK_PEER_DCL
BENCHMARK(BM_PeerImplode)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_PeerImplodeKind)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->UseRealTime();
BENCHMARK(BM_PeerExplode)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_PeerExplodeKind)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->UseRealTime();
#endif

int main(int argc, char** argv)
{
    RatioReporter reporter({"MB"});
#ifdef ZOLMARK_PEER_DCL
    // The pairs are added before the run, since the reporter is handed to RunInterleaved complete.
    reporter.AddRatio("MB per second of implode", "BM_Implode", "ours", "BM_PeerImplode", "peer");
    for (int k = 0; k < 4; ++k)
        reporter.AddRatio(std::string("MB per second of implode, ") + kKindNames[k],
                          "BM_ImplodeKind/" + std::to_string(k), "ours",
                          "BM_PeerImplodeKind/" + std::to_string(k), "peer");
    reporter.AddRatio("MB per second of explode", "BM_Explode", "ours", "BM_PeerExplode", "peer");
    for (int k = 0; k < 4; ++k)
        reporter.AddRatio(std::string("MB per second of explode, ") + kKindNames[k],
                          "BM_ExplodeKind/" + std::to_string(k), "ours",
                          "BM_PeerExplodeKind/" + std::to_string(k), "peer");
    // Runs before the timings, but its result only sets the exit status: a failed check still lets
    // the benchmarks run, and the program then ends with 1.
    const bool checked = CrossCheck();
#endif
    RunInterleaved(argc, argv, reporter);
#ifdef ZOLMARK_PEER_DCL
    return checked ? 0 : 1;
#else
    return 0;
#endif
}
