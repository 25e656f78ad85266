// The largest level (256 x 256 tiles, rolling hills, four pathing categories
// with their grids and region maps, 1,600 placed things) saved and loaded
// through Q_World, next to the raw work it stands for, in one run:
//  - save: the vertex block packed (Q_Pack) and the file's bytes written with
//    fwrite into a file beside the target, made durable and renamed over it,
//    as a careful save does;
//  - load: the file's bytes read with fread and the vertex block unpacked;
//    beside them the terrain refresh that a load does after reading.
// Prints the medians of both loops of each pair and their ratios.
#include "GLBench.h"
#include "Q_Pack.h"
#include "Q_PathGrid.h"
#include "Q_Rasterizer.h"
#include "Q_RegionMap.h"
#include "Q_Terrain.h"
#include "Q_TerrainVertexRecord.h"
#include "Q_World.h"
#include "d3d/D3DOffscreenWindow.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

// Engine path of a file of the temporary folder.
Q_String EnginePath(const std::filesystem::path& path)
{
    std::string text = "C:" + path.string();
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return Q_String(text.c_str());
}

// Everything the loops share, made once: the started rasterizer, the world,
// its file and the raw side's bytes.
struct Level {
    D3DOffscreenWindow window;
    bool started = false;
    Q_World world;
    std::filesystem::path folder;
    std::filesystem::path file;
    std::vector<uint8_t> bytes;   // the saved file
    std::vector<uint8_t> records; // the unpacked vertex block
    std::vector<uint8_t> packed;  // and packed
    Q_PackHeader header{};

    bool Make()
    {
        if (!window.Create(64, 64))
            return false;
        Q_DisplayMode mode;
        mode.SetDefaults();
        mode.nMode = 10;
        if (Rasterizer_Startup(1, &mode, &window) < 0)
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
        const uint32_t columns = kSide + 1;
        for (uint32_t r = 0; r < columns; ++r)
            for (uint32_t c = 0; c < columns; ++c)
                terrain->m_pVertices[c + r * columns].height =
                    4.0f * std::sin(0.1f * static_cast<float>(c)) * std::cos(0.13f * static_cast<float>(r));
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

        FILE* in = std::fopen(file.c_str(), "rb");
        if (!in)
            return false;
        bytes.resize(std::filesystem::file_size(file));
        const bool read = std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size();
        std::fclose(in);

        const uint32_t vertexCount = columns * columns;
        records.resize(size_t{vertexCount} * Q_TerrainVertexRecord::kSize);
        for (uint32_t i = 0; i < vertexCount; ++i) {
            const Q_TerrainVertex& v = terrain->m_pVertices[i];
            Q_TerrainVertexRecord::Fields fields;
            fields.height = v.height;
            fields.color = v.color;
            fields.shades = v.GetShades();
            fields.waterBody = v.waterBody;
            fields.flags = v.flags;
            Q_TerrainVertexRecord::Encode(fields, &records[size_t{i} * Q_TerrainVertexRecord::kSize]);
        }
        packed.resize(records.size());
        const uint32_t size = static_cast<uint32_t>(records.size());
        packed.resize(Q_Pack(records.data(), size, packed.data(), size, header));
        return read && !packed.empty();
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
    state.counters["bytes"] = static_cast<double>(level->bytes.size());
}

void BM_RawSave(benchmark::State& state)
{
    Level* level = TheLevel();
    if (!level) {
        state.SkipWithError("no level");
        return;
    }
    const std::string temporary = (level->folder / ".Largest.vmp.raw").string();
    std::vector<uint8_t> packed(level->records.size());
    const uint32_t size = static_cast<uint32_t>(level->records.size());
    for (auto _ : state) {
        Q_PackHeader header{};
        benchmark::DoNotOptimize(Q_Pack(level->records.data(), size, packed.data(), size, header));
        FILE* out = std::fopen(temporary.c_str(), "wb");
        bool ok = out && std::fwrite(level->bytes.data(), 1, level->bytes.size(), out) == level->bytes.size();
        ok = out && std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0 && ok;
        ok = out && std::fclose(out) == 0 && ok;
        ok = ok && std::rename(temporary.c_str(), level->file.c_str()) == 0;
        if (!ok)
            state.SkipWithError("raw save failed");
    }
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
    std::vector<uint8_t> bytes(level->bytes.size());
    std::vector<uint8_t> records(level->records.size());
    const uint32_t size = static_cast<uint32_t>(records.size());
    for (auto _ : state) {
        FILE* in = std::fopen(level->file.c_str(), "rb");
        bool ok = in && std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size();
        ok = in && std::fclose(in) == 0 && ok;
        ok = ok && Q_Unpack(level->packed.data(), static_cast<uint32_t>(level->packed.size()), records.data(),
                            size, level->header) == size;
        if (!ok)
            state.SkipWithError("raw load failed");
    }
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
    for (auto _ : state)
        level->world.m_pTerrain->RefreshAllPatches(1, 1);
    SetRateCounter(state, 1, "files");
}

BENCHMARK(BM_EngineSave)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_RawSave)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_EngineLoad)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_RawLoad)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_TerrainRefresh)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter({"files"});
    reporter.AddRatio("saves per second of the largest level", "BM_EngineSave", "engine", "BM_RawSave", "raw");
    reporter.AddRatio("loads per second of the largest level", "BM_EngineLoad", "engine", "BM_RawLoad", "raw");
    reporter.AddRatio("loads per second against terrain refreshes alone", "BM_EngineLoad", "load",
                      "BM_TerrainRefresh", "refresh");
    RunInterleaved(argc, argv, reporter);
    delete TheLevel();
    return 0;
}
