// Opening a tile set of many terrain types: the editor's CTileSet::Open on a
// 64 x 64-tile terrain, with the engine started on the demo folder, for sets
// of 8, 32 and 64 types (64 is the most a set may declare).  The tiles a set
// can make grow with the cube of its types (about 1.5 million for 64); Open
// builds the uniform ones and those the terrain's blocks show, and the rest
// when painting first asks for them.  Reports the tiles built per open.
//
// Figures (this machine, load average 46 to 94, RelWithDebInfo), wall time
// (CPU time) of one Open:
//   every tile built at Open (before):  8 types 1.0 s, 32 types 12.4 s,
//                                        64 types 99.5 s and 539 MB
//   tiles built as they are needed:      8 types 1.4 ms (0.6 ms), 32 types
//                                        19 ms (4.4 ms), 64 types 105 ms
//                                        (19 ms); 8, 32 and 64 tiles built
#include "CTileSet.h"
#include "DemoDocument.h"
#include "TileSetWriter.h"

#include "Q_Terrain.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

DemoDocument* g_demo = nullptr;

bool WriteSet(uint32_t types)
{
    tileset::TileSet set;
    set.version = 1;
    for (uint32_t i = 0; i < types; ++i) {
        tileset::Entry entry;
        entry.name = tileset::Text(("Type " + std::to_string(i)).c_str());
        entry.code = uint8_t('0' + i);
        set.entries.push_back(entry);
    }
    return tileset::WriteFile(set, g_demo->folder / "Terrain" / ("Many" + std::to_string(types) + ".tts"));
}

void OpenTileSet(benchmark::State& state)
{
    const uint32_t types = uint32_t(state.range(0));
    if (!WriteSet(types)) {
        state.SkipWithError("the tile set could not be written");
        return;
    }
    Q_Terrain terrain;
    if (!terrain.Create(64, 64, nullptr)) {
        state.SkipWithError("no terrain");
        return;
    }
    const Q_String name(("Many" + std::to_string(types) + ".tts").c_str());
    size_t tiles = 0;
    for (auto _ : state) {
        CTileSet set(&terrain);
        if (!set.Open(name)) {
            state.SkipWithError("the tile set did not open");
            return;
        }
        tiles = set.GetTiles().size();
        benchmark::DoNotOptimize(tiles);
    }
    state.counters["tiles built"] = double(tiles);
}
BENCHMARK(OpenTileSet)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    DemoDocument demo;
    if (!demo.Start("tileset"))
        return 1;
    g_demo = &demo;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
