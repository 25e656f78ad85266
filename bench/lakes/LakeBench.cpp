// The lake work on the largest map (256 x 256 tiles, 257 x 257 vertices):
//
// - BM_FloodQuarter: a shore vertex of a small lake sinks to the surface and
//   the water floods a basin that covers a quarter of the map (128 x 128
//   tiles), through the view's lake reflow;
// - BM_RebuildQuarterLake: the lake list rebuilt from the terrain as a level
//   opens, the quarter lake on it;
// - BM_LinearPassQuarter and BM_LinearPassWhole: one pass over the same
//   vertices (the quarter, the whole grid) that reads each vertex and its
//   eight neighbours, the floor any lake walk pays.
//
// A flood or a rebuild far above its linear pass means something in it grows
// faster than the vertices it visits.
#include "CLakeList.h"
#include "DemoLayout.h"
#include "Q_StartPaths.h"
#include "Q_Terrain.h"
#include "ViewEngine.h"
#include "ViewLakes.h"
#include "WedDoc.h"
#include "d3d/D3DOffscreenWindow.h"
#include "dinput/DInputWindow.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kQuarter = 128; // tiles across the basin

// The document on the demo folder with a new 256-tile level, made once.
struct LakeScene {
    D3DOffscreenWindow window;
    DInputWindow inputWindow;
    std::unique_ptr<CWedDoc> doc;
    CViewEngine engine;
    std::vector<Q_TerrainVertex> dry;      // the level before any water
    std::vector<Q_TerrainVertex> flooded;  // with the quarter lake, as a file holds it
    Q_List<Q_WaterBody> bodies;            // and its water level
    bool ready = false;

    LakeScene()
    {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("zolmark_lake_bench_" + std::to_string(long(getpid())));
        std::filesystem::create_directories(folder);
        if (!demo::WriteDemoFolder(folder))
            return;
        std::filesystem::current_path(folder);
        Q_RefreshStartDir();
        doc = std::make_unique<CWedDoc>();
        if (!window.Create(64, 64) || !engine.Start(&window, inputWindow.Handle(), true))
            return;
        doc->OnNewDocument(); // the framework's first New makes no map
        doc->m_NewLevelDlg.m_nSizeChoice = CWedDoc::kSizeVeryLarge;
        doc->m_NewLevelDlg.m_strTileSet = Q_String("Meadow.tts");
        if (!doc->OnNewDocument() || !doc->GetTerrain())
            return;
        Q_Terrain& terrain = *doc->GetTerrain();
        // A basin at -2 over the quarter, the rest of the map at 0.
        for (uint32_t row = 0; row < terrain.m_nVertexRows; ++row)
            for (uint32_t column = 0; column < terrain.m_nVertexColumns; ++column)
                Vertex(column, row).height = (column <= kQuarter && row <= kQuarter) ? -2.0f : 0.0f;
        dry.assign(terrain.m_pVertices, terrain.m_pVertices + VertexCount());
        // The quarter lake as the flood leaves it.
        Reset();
        Flood(1);
        flooded.assign(terrain.m_pVertices, terrain.m_pVertices + VertexCount());
        terrain.GetWaterBodies(bodies);
        ready = bodies.count == 1;
    }
    ~LakeScene()
    {
        doc.reset();
        engine.Stop();
    }

    uint32_t VertexCount() const
    {
        const Q_Terrain& terrain = *doc->GetTerrain();
        return terrain.m_nVertexColumns * terrain.m_nVertexRows;
    }
    Q_TerrainVertex& Vertex(uint32_t column, uint32_t row)
    {
        Q_Terrain& terrain = *doc->GetTerrain();
        return terrain.m_pVertices[column + row * terrain.m_nVertexColumns];
    }

    // Dry ground again, with a 4 x 4 lake on the map's flat part right of the
    // basin, its surface at -0.5.
    CViewLakes lakes;
    std::vector<CBrushVertex> footprint;
    void Reset()
    {
        Q_Terrain& terrain = *doc->GetTerrain();
        std::copy(dry.begin(), dry.end(), terrain.m_pVertices);
        doc->m_Lakes.RemoveAll();
        std::vector<CBrushVertex> square;
        for (int32_t y = 60; y < 64; ++y)
            for (int32_t x = int32_t(kQuarter) + 1; x < int32_t(kQuarter) + 5; ++x) {
                CBrushVertex entry;
                entry.weight = 1.0f;
                entry.x = x;
                entry.y = y;
                entry.index = x + y * int32_t(terrain.m_nVertexColumns);
                entry.border = (y == 60 || y == 63 || x == int32_t(kQuarter) + 1 || x == int32_t(kQuarter) + 4);
                square.push_back(entry);
            }
        CLake* lake = doc->m_Lakes.NewLake(*doc, 0, 0.0f);
        lake->Build(*doc, nullptr, square.data(), int32_t(square.size()));
        doc->m_Lakes.RebuildSummary();
        lakes.m_AffectedLakes.Clear();
        lakes.m_AffectedLakes.AddTail(lake->m_nId);
        // The lake's left rim, next to the basin, sinks to the surface.
        const int32_t rim = square.front().index + int32_t(terrain.m_nVertexColumns);
        terrain.m_pVertices[rim].height = -0.5f;
        CBrushVertex sunk = square.front();
        sunk.index = rim;
        // Counted as a footprint big enough for the flood to be accepted.
        footprint.assign(20000, sunk);
    }
    // The reflow after the edit; `times` reflows of the same edit.
    void Flood(int times)
    {
        for (int k = 0; k < times; ++k)
            lakes.ReflowLakes(*doc, false, footprint.data(), int32_t(footprint.size()));
    }
};

LakeScene& Scene()
{
    static LakeScene scene;
    return scene;
}

void BM_FloodQuarter(benchmark::State& state)
{
    LakeScene& scene = Scene();
    if (!scene.ready) {
        state.SkipWithError("no offscreen GL or demo data");
        return;
    }
    size_t underWater = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Reset();
        state.ResumeTiming();
        scene.Flood(1);
        state.PauseTiming();
        const CLake* lake = scene.doc->m_Lakes.FindLake(scene.lakes.m_AffectedLakes.head->item);
        underWater = lake ? lake->m_UnderWater.Count() : 0;
        state.ResumeTiming();
    }
    state.counters["under_water"] = double(underWater);
}

void BM_RebuildQuarterLake(benchmark::State& state)
{
    LakeScene& scene = Scene();
    if (!scene.ready) {
        state.SkipWithError("no offscreen GL or demo data");
        return;
    }
    Q_Terrain& terrain = *scene.doc->GetTerrain();
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(scene.flooded.begin(), scene.flooded.end(), terrain.m_pVertices);
        terrain.m_waterBodies = scene.bodies;
        state.ResumeTiming();
        benchmark::DoNotOptimize(scene.doc->m_Lakes.RebuildFromTerrain(*scene.doc, terrain));
    }
    const Q_ListNode<int32_t>* id = scene.doc->m_Lakes.GetIds().head;
    const CLake* lake = id ? scene.doc->m_Lakes.FindLake(id->item) : nullptr;
    state.counters["under_water"] = lake ? double(lake->m_UnderWater.Count()) : 0.0;
    state.counters["repaired"] = double(scene.doc->m_Lakes.GetRepairedCount());
}

// Each vertex of the rectangle with its eight neighbours read.
float LinearPass(const Q_Terrain& terrain, uint32_t columns, uint32_t rows)
{
    const uint32_t w = terrain.m_nVertexColumns;
    float sum = 0.0f;
    for (uint32_t row = 1; row + 1 < rows; ++row)
        for (uint32_t column = 1; column + 1 < columns; ++column) {
            const Q_TerrainVertex* v = &terrain.m_pVertices[column + row * w];
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const Q_TerrainVertex& n = v[dx + dy * int32_t(w)];
                    sum += (n.flags & Q_TerrainVertexFlags::kLake) ? n.height : -n.height;
                }
        }
    return sum;
}

void BM_LinearPassQuarter(benchmark::State& state)
{
    LakeScene& scene = Scene();
    if (!scene.ready) {
        state.SkipWithError("no offscreen GL or demo data");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(LinearPass(*scene.doc->GetTerrain(), kQuarter + 2, kQuarter + 2));
}

void BM_LinearPassWhole(benchmark::State& state)
{
    LakeScene& scene = Scene();
    if (!scene.ready) {
        state.SkipWithError("no offscreen GL or demo data");
        return;
    }
    const Q_Terrain& terrain = *scene.doc->GetTerrain();
    for (auto _ : state)
        benchmark::DoNotOptimize(LinearPass(terrain, terrain.m_nVertexColumns, terrain.m_nVertexRows));
}

BENCHMARK(BM_FloodQuarter)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_LinearPassQuarter)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_RebuildQuarterLake)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_LinearPassWhole)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace

BENCHMARK_MAIN();
