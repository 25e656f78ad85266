// The largest level (256 x 256 tiles, rolling hills, four pathing categories
// with their grids and region maps, 1,600 placed things) saved and loaded
// through Q_World, next to the raw work it stands for, in one run:
//  - save: the vertex block packed (Q_Pack) and the file's bytes written with
//    fwrite into a file beside the target, made durable and renamed over it,
//    as a careful save does;
//  - load: the file's bytes read with fread and the vertex block unpacked;
//    beside them the terrain refresh that a load does after reading;
//  - the vertex block's unpacking alone: plain, and in order as a load does
//    it, handing the rows on as they come (with its checksum and without).
// Prints the medians of both loops of each pair and their ratios.
#include "GLBench.h"
#include "LevelBench.h"
#include "Q_Pack.h"
#include "Q_PathGrid.h"
#include "Q_Rasterizer.h"
#include "Q_RegionMap.h"
#include "Q_Terrain.h"
#include "Q_World.h"
#include "d3d/D3DOffscreenWindow.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr uint32_t kSide = 256;
constexpr uint32_t kPlacedThings = 1600;

template <typename T> T* Records(uint32_t count)
{
    T* records = new T[count];
    for (uint32_t i = 0; i < count; ++i) {
        records[i].position = Q_Vec3(static_cast<float>(i % 500), static_cast<float>(i / 500 * 37 % 500), 1.0f);
        records[i].typeId = 100 + i % 17;
        records[i].typeName = static_cast<int32_t>(i % 3);
    }
    return records;
}

void SetHostCategories(Q_World& world)
{
    Q_PathingCategoryDesc descs[4];
    const char* names[4] = {"PATHING_CATEGORY_WALKER", "PATHING_CATEGORY_AI", "PATHING_CATEGORY_FLOATER",
                            "PATHING_CATEGORY_FLOATER2"};
    for (int i = 0; i < 4; ++i) {
        descs[i].categoryName = names[i];
        descs[i].type = i;
        descs[i].maxSlope = 30.0f + static_cast<float>(i);
        descs[i].maxDepth = 1.0f + static_cast<float>(i);
    }
    world.SetPathingCategories(descs, 4);
}

// Everything the loops share, made once: the started rasterizer, the world,
// its file and the raw side's bytes.
struct Level {
    D3DOffscreenWindow window;
    bool started = false;
    Q_World world;
    std::filesystem::path folder;
    std::filesystem::path file;
    RawLevelFile raw;

    bool Make()
    {
        if (!window.Create(64, 64))
            return false;
        if (!StartRasterizer(window))
            return false;
        started = true;
        char pattern[] = "/tmp/levelfile_bench.XXXXXX";
        if (!::mkdtemp(pattern))
            return false;
        folder = pattern;
        file = folder / "Largest.vmp";

        world.Clear();
        SetHostCategories(world);
        auto* terrain = new Q_Terrain;
        world.m_pTerrain = terrain;
        if (!terrain->Create(kSide, kSide, nullptr))
            return false;
        RaiseRollingHills(*terrain);
        terrain->RefreshAllPatches(1, 1);
        world.m_name = "Largest";
        world.m_description = "The largest map with 1,600 placed things";
        world.m_pUnits = Records<Q_WorldObject>(world.m_nUnitCount = 400);
        world.m_pBuildings = Records<Q_WorldObject>(world.m_nBuildingCount = 200);
        world.m_pObjects = Records<Q_ScaledWorldObject>(world.m_nObjectCount = 300);
        world.m_pStaticObjects = Records<Q_ScaledWorldObject>(world.m_nStaticObjectCount = 200);
        world.m_pTrees = Records<Q_WorldTree>(world.m_nTreeCount = 400);
        world.m_pRicePlants = Records<Q_WorldRicePlant>(world.m_nRicePlantCount = 100);
        static_assert(400 + 200 + 300 + 200 + 400 + 100 == kPlacedThings);
        if (!world.RebuildPathGrids(0) || !world.BuildRegionMaps())
            return false;
        if (!world.Save(EnginePath(file)))
            return false;

        return raw.Take(file, *terrain);
    }

    ~Level()
    {
        world.Clear();
        if (started)
            Rasterizer_Shutdown();
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
};

Level* TheLevel()
{
    static Level* level = [] {
        auto* made = new Level;
        if (!made->Make()) {
            delete made;
            return static_cast<Level*>(nullptr);
        }
        return made;
    }();
    return level;
}

void BM_EngineSave(benchmark::State& state)
{
    Level* level = TheLevel();
    if (!level) {
        state.SkipWithError("no level");
        return;
    }
    const Q_String path = EnginePath(level->file);
    for (auto _ : state)
        if (!level->world.Save(path))
            state.SkipWithError("save failed");
    SetRateCounter(state, 1, "files");
    state.counters["bytes"] = static_cast<double>(level->raw.FileSize());
}

void BM_RawSave(benchmark::State& state)
{
    Level* level = TheLevel();
    if (!level) {
        state.SkipWithError("no level");
        return;
    }
    const std::filesystem::path temporary = level->folder / ".Largest.vmp.raw";
    std::vector<uint8_t> scratch;
    for (auto _ : state)
        if (!level->raw.Save(temporary, level->file, scratch))
            state.SkipWithError("raw save failed");
    SetRateCounter(state, 1, "files");
}

void BM_EngineLoad(benchmark::State& state)
{
    Level* level = TheLevel();
    if (!level) {
        state.SkipWithError("no level");
        return;
    }
    const Q_String path = EnginePath(level->file);
    Q_World world;
    for (auto _ : state) {
        world.Clear();
        SetHostCategories(world);
        if (!world.Load(path))
            state.SkipWithError("load failed");
    }
    SetRateCounter(state, 1, "files");
    world.Clear();
}

void BM_RawLoad(benchmark::State& state)
{
    Level* level = TheLevel();
    if (!level) {
        state.SkipWithError("no level");
        return;
    }
    std::vector<uint8_t> bytes, records;
    for (auto _ : state)
        if (!level->raw.Load(level->file, bytes, records))
            state.SkipWithError("raw load failed");
    SetRateCounter(state, 1, "files");
}

// What a load spends beyond the file: the planes, normals and lit colours of
// every patch, which the terrain section recomputes after it has read them.
void BM_TerrainRefresh(benchmark::State& state)
{
    Level* level = TheLevel();
    if (!level) {
        state.SkipWithError("no level");
        return;
    }
    // The refresh runs on a few threads: beside its time, the processor time
    // of all of them, which a busy machine stretches less.
    const auto processorSeconds = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    const double start = processorSeconds();
    for (auto _ : state)
        level->world.m_pTerrain->RefreshAllPatches(1, 1);
    SetRateCounter(state, 1, "files");
    state.counters["cpu_ms"] = 1000.0 * (processorSeconds() - start) / double(state.iterations());
}

// The vertex block's unpacking alone: plain (the raw side's), in order as
// the rows are handed on, and in order without the checksum, which a load
// runs in its bands of rows instead.
void BM_BlockUnpack(benchmark::State& state)
{
    Level* level = TheLevel();
    if (!level) {
        state.SkipWithError("no level");
        return;
    }
    const std::vector<uint8_t>& packed = level->raw.PackedBlock();
    const Q_PackHeader& header = level->raw.PackedHeader();
    const uint32_t stored = static_cast<uint32_t>(packed.size());
    std::vector<uint8_t> records(header.unpackedSize);
    uint32_t reports = 0;
    const auto arrived = [&](uint32_t) { return ++reports != 0; };
    for (auto _ : state) {
        uint32_t made = 0;
        switch (state.range(0)) {
        case 0:
            made = Q_Unpack(packed.data(), stored, records.data(), header.unpackedSize, header);
            break;
        case 1:
            made = Q_UnpackInOrder(packed.data(), stored, records.data(), header.unpackedSize, header, arrived);
            break;
        default:
            made = Q_UnpackInOrderUnchecked(packed.data(), stored, records.data(), header.unpackedSize, header,
                                            arrived);
            break;
        }
        if (made != header.unpackedSize)
            state.SkipWithError("unpack failed");
    }
    SetRateCounter(state, 1, "blocks");
}

BENCHMARK(BM_BlockUnpack)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_EngineSave)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_RawSave)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_EngineLoad)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_RawLoad)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_TerrainRefresh)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter({"files", "blocks"});
    reporter.AddRatio("saves per second of the largest level", "BM_EngineSave", "engine", "BM_RawSave", "raw");
    reporter.AddRatio("loads per second of the largest level", "BM_EngineLoad", "engine", "BM_RawLoad", "raw");
    reporter.AddRatio("loads per second against terrain refreshes alone", "BM_EngineLoad", "load",
                      "BM_TerrainRefresh", "refresh");
    reporter.AddRatio("vertex blocks unpacked per second in order against plain", "BM_BlockUnpack/1",
                      "in order", "BM_BlockUnpack/0", "plain");
    reporter.AddRatio("vertex blocks unpacked per second in order, checksum left out, against plain",
                      "BM_BlockUnpack/2", "unchecked", "BM_BlockUnpack/0", "plain");
    RunInterleaved(argc, argv, reporter);
    delete TheLevel();
    return 0;
}
