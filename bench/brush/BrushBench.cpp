// The Paint Height brush on a small and on the largest map (64 x 64 and
// 256 x 256 tiles, new demo levels): one input tick of a stroke with a 30 x 30 brush - stamping the
// footprint, building and applying the step (the heights, the touched
// patches refreshed) and handing it to the history - and the release at the
// stroke's end (every patch rebuilt and relit, the passability of the four
// pathing categories, the placed things put back on the ground).  Beside
// them, in the same run, the floor: reading and writing the heights of the
// same footprint's vertices and nothing else.  An edit changes what lies under
// the brush only, so a tick should cost the same on both maps: the ratio of
// their tick rates is printed at the end.
#include "DemoDocument.h"
#include "GLBench.h"
#include "ViewTerrainTools.h"
#include "WedFootprint.h"

#include "Q_Terrain.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr uint32_t kBrushSize = 30;
// A stroke's ticks before the next one starts (the history keeps a stroke as
// one step with the later ticks as children).
constexpr int kTicksPerStroke = 200;

// The editor's document on the demo data folder with a new level of the
// size asked for last, the engine running on an offscreen window.
struct BrushLevel {
    DemoDocument demo;
    CWedDoc* doc = nullptr;
    std::unique_ptr<CViewTerrainTools> tools;

    bool Start()
    {
        if (!demo.Start("brush"))
            return false;
        doc = demo.doc.get();
        tools = std::make_unique<CViewTerrainTools>(*doc);
        return UseSize(256);
    }

    // A new level of 64 or 256 tiles a side unless the map has that size.
    bool UseSize(uint32_t tiles)
    {
        if (doc->GetTerrain() && doc->GetTerrain()->m_nWidth == tiles)
            return true;
        if (!demo.NewLevel(tiles == 64 ? CWedDoc::kSizeSmall : CWedDoc::kSizeVeryLarge, tiles))
            return false;
        doc->m_CurrentBrush.m_nWidth = doc->m_CurrentBrush.m_nHeight = kBrushSize;
        doc->m_CurrentBrush.m_fStrength = 0.05f;
        doc->m_CurrentBrush.BuildFalloffMap();
        return true;
    }

    ~BrushLevel() { tools.reset(); }

    // The tick's hit point: the stroke walks along the map's middle rows,
    // clear of its edges.
    CViewToolTick Tick(int n) const
    {
        const Q_Terrain& terrain = *doc->GetTerrain();
        CViewToolTick tick;
        const float width = float(terrain.m_nWorldWidth), height = float(terrain.m_nWorldHeight);
        const float x = 40.0f + float(n % 1000) * (width - 80.0f) / 1000.0f;
        const float y = height / 2.0f - 10.0f + float((n / 1000) % 20);
        const uint32_t column = uint32_t(x / 2.0f), row = uint32_t(y / 2.0f);
        tick.hit = Q_Vec3(x, y, terrain.m_pVertices[column + row * terrain.m_nVertexColumns].height);
        tick.bHit = true;
        tick.bLeft = true;
        tick.bFirst = n % kTicksPerStroke == 0;
        return tick;
    }
};

std::unique_ptr<BrushLevel> g_level;
bool g_levelTried = false;

// The level, made once; null when it could not be made.
BrushLevel* LevelOrNull()
{
    if (!g_levelTried) {
        g_levelTried = true;
        g_level = std::make_unique<BrushLevel>();
        if (!g_level->Start())
            g_level.reset();
    }
    return g_level.get();
}

BrushLevel& Level()
{
    return *LevelOrNull();
}

bool HaveLevel(benchmark::State& state, uint32_t tiles = 256)
{
    if (!LevelOrNull() || !Level().UseSize(tiles)) {
        state.SkipWithError("no level of that size (no EGL or no demo data)");
        return false;
    }
    return true;
}

void BrushTicks(benchmark::State& state, uint32_t tiles)
{
    if (!HaveLevel(state, tiles))
        return;
    BrushLevel& level = Level();
    int n = 0;
    int64_t steps = 0;
    for (auto _ : state) {
        const CViewToolTick tick = level.Tick(n++);
        Wed_StampBrushFootprint(*level.doc, tick.hit, nullptr, nullptr);
        steps += level.tools->Run(CViewToolAction::PaintHeight, tick) ? 1 : 0;
    }
    state.counters["footprint"] = double(level.doc->m_nFootprintCount);
    // Every tick made its step.
    state.counters["steps"] = double(steps) / double(state.iterations());
    SetRateCounter(state, 1.0, "ticks");
}

void BM_BrushTick64(benchmark::State& state)
{
    BrushTicks(state, 64);
}
BENCHMARK(BM_BrushTick64)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3)->UseRealTime();

void BM_BrushTick256(benchmark::State& state)
{
    BrushTicks(state, 256);
}
BENCHMARK(BM_BrushTick256)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3)->UseRealTime();

void BM_TouchFootprintVertices(benchmark::State& state)
{
    if (!HaveLevel(state))
        return;
    BrushLevel& level = Level();
    Q_Terrain& terrain = *level.doc->GetTerrain();
    int n = 0;
    for (auto _ : state) {
        // The same footprint a tick would stamp, its heights raised in place.
        const CViewToolTick tick = level.Tick(n++);
        Wed_StampBrushFootprint(*level.doc, tick.hit, nullptr, nullptr);
        for (int32_t i = 0; i < level.doc->m_nFootprintCount; ++i) {
            const CBrushVertex& vertex = level.doc->m_Footprint[i];
            terrain.m_pVertices[vertex.index].height += 0.1f * vertex.weight;
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TouchFootprintVertices)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3)->UseRealTime();

void BM_TouchFootprintOnly(benchmark::State& state)
{
    if (!HaveLevel(state))
        return;
    BrushLevel& level = Level();
    Q_Terrain& terrain = *level.doc->GetTerrain();
    Wed_StampBrushFootprint(*level.doc, level.Tick(0).hit, nullptr, nullptr);
    for (auto _ : state) {
        for (int32_t i = 0; i < level.doc->m_nFootprintCount; ++i) {
            const CBrushVertex& vertex = level.doc->m_Footprint[i];
            terrain.m_pVertices[vertex.index].height += 0.1f * vertex.weight;
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TouchFootprintOnly)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(3)->UseRealTime();

void BM_StrokeRelease(benchmark::State& state)
{
    if (!HaveLevel(state))
        return;
    CWedDoc& doc = *Level().doc;
    Q_Terrain& terrain = *doc.GetTerrain();
    for (auto _ : state) {
        // As the 3D view's release: the heights' refresh and the passability
        // of every category (the shown one last), then the stroke's end.
        terrain.RefreshAllPatches(1, 0);
        const int32_t shown = doc.m_nPassabilityCategory;
        for (int32_t category : {3, 1, 2, 0}) {
            doc.m_nPassabilityCategory = category;
            doc.RecomputePassability();
        }
        doc.m_nPassabilityCategory = shown;
        doc.RecomputePassability();
        terrain.RefreshAllPatches(1, 1);
        doc.SettleObjectsOnTerrain();
    }
}
BENCHMARK(BM_StrokeRelease)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->UseRealTime();

void BM_RefreshAndRelightAll(benchmark::State& state)
{
    if (!HaveLevel(state))
        return;
    Q_Terrain& terrain = *Level().doc->GetTerrain();
    for (auto _ : state)
        terrain.RefreshAllPatches(1, 1);
}
BENCHMARK(BM_RefreshAndRelightAll)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter({"ticks"});
    reporter.AddRatio("brush ticks per second", "BM_BrushTick64", "64 tiles", "BM_BrushTick256", "256 tiles");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_level.reset(); // the engine stops before the process ends
    return 0;
}
