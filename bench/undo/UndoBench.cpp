// Undo and Redo of one ground stroke on maps of 64, 128 and 256 tiles a side
// (new demo levels, lit as Light Terrain lights them): a Paint Height stroke
// and a Smooth stroke of a 30 x 30 brush, eight ticks along the map's middle
// row, each undone and redone as Edit/Undo and Edit/Redo do it (the heights
// put back, the ground refreshed and relit, the passability and what stands
// on the ground settled).  Beside them, in the same run, the floor: writing
// the stroke's saved vertices back over the terrain and nothing else, and the
// stroke's own ticks (a local refresh of what each tick changed, on 64 and
// on 256 tiles: how flat in the map's size the brush itself is).  A step
// changes what lies under its stroke (and what its shadow reaches) only, so
// Undo and Redo should cost the same on every map: the ratios of the 256-tile
// times to the 64-tile ones and to the floor are printed at the end.
//
// On the new levels' even ground the second light's smoothed shade settles:
// a shadow's edge spreads, through the smoothing in index order, over the
// ground right of and below the stroke to the map's edges, and an exact Undo
// writes all of it.  That ground grows with the distance of the stroke from
// those edges, not with the map: the Paint Height stroke is also timed at the
// same distance from the right and bottom edges on every map (where the
// 64-tile map's middle is), so that each map's Undo does the same work there
// (the same vertices given other shades on 128 and 256 tiles; the 64-tile
// map's other edges cut a little of it).  Each Undo and Redo case counts the
// vertices its step gives other shades ("shaded").
//
// The first Undo after a level was made: the lighting of the ground is
// worked out in the background when the level is made (the designer's first
// stroke comes after it is done), so that Undo relights only what the stroke
// changed; beside it the same Undo with nothing remembered, which relights
// the whole map, as every first Undo did before.
#include "DemoDocument.h"
#include "GLBench.h"
#include "CLakeSteps.h"
#include "CTerrainSteps.h"
#include "ViewLakes.h"
#include "ViewTerrainTools.h"
#include "WedFootprint.h"
#include "WedTerrainOps.h"

#include "Q_Terrain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kBrushSize = 30;
constexpr int kTicks = 8;

enum class Kind { kPaintHeight, kSmooth, kLakeShore, kPaintHeightNearEdges };

// How far the stroke by the edges starts from the map's right and bottom
// edges (world units): the middle of the 64-tile map.
constexpr float kFromEdges = 64.0f;

// The 3D view's lake work done for real, for the stroke over a lake.
class LakeBenchView : public CBenchViewServices {
  public:
    Q_List<int32_t>* GetAffectedLakes() override { return &lakes.m_AffectedLakes; }
    Q_List<int32_t>* GetAffectedLakes2() override { return &lakes.m_AffectedLakes2; }
    void ReflowLakes(CWedDoc& doc, bool selectionMode, const CBrushVertex* footprint, int32_t count,
                     CLakeUndo* undo) override
    {
        lakes.ReflowLakes(doc, selectionMode, footprint, count, undo);
    }
    CViewLakes lakes;
};

struct UndoLevel {
    DemoDocument demo;
    CWedDoc* doc = nullptr;
    std::unique_ptr<CViewTerrainTools> tools;
    std::unique_ptr<LakeBenchView> lakeView;
    uint32_t tiles = 0;
    Kind kind = Kind::kPaintHeight;
    bool stroked = false;
    // The strokes at kFromEdges from the right and bottom edges, not along
    // the map's middle row.
    bool nearEdges = false;

    bool Start()
    {
        if (!demo.Start("undo"))
            return false;
        doc = demo.doc.get();
        return true;
    }

    ~UndoLevel()
    {
        tools.reset();
        if (doc)
            doc->SetViewServices(&demo.view);
    }

    // A new level of the size with one stroke of the kind on it, undone and
    // redone once, unless that is what the document holds.
    bool Use(uint32_t size, Kind strokeKind)
    {
        if (stroked && tiles == size && kind == strokeKind)
            return true;
        stroked = false;
        tools.reset();
        doc->SetViewServices(&demo.view);
        lakeView.reset();
        const int32_t choice = size == 64    ? CWedDoc::kSizeSmall
                               : size == 128 ? CWedDoc::kSizeMedium
                                             : CWedDoc::kSizeVeryLarge;
        if (!demo.NewLevel(choice, size))
            return false;
        tiles = size;
        kind = strokeKind;
        tools = std::make_unique<CViewTerrainTools>(*doc);
        doc->m_CurrentBrush.m_nWidth = doc->m_CurrentBrush.m_nHeight = kBrushSize;
        doc->m_CurrentBrush.m_fStrength = 1.0f;
        doc->m_CurrentBrush.BuildFalloffMap();
        Q_Terrain& terrain = *doc->GetTerrain();
        nearEdges = kind == Kind::kPaintHeightNearEdges;
        if (kind == Kind::kSmooth) {
            // Something to smooth: a raised stroke first, as its own step.
            Stroke(CViewToolAction::PaintHeight);
            Stroke(CViewToolAction::PaintHeight);
        }
        if (kind == Kind::kLakeShore) {
            // A lake whose shore the stroke crosses, made with the lake tool.
            lakeView = std::make_unique<LakeBenchView>();
            doc->SetViewServices(lakeView.get());
            doc->m_fMaxLakeDepth = 3.0f;
            const float x = float(terrain.m_nWorldWidth) / 2.0f - 30.0f;
            const float y = float(terrain.m_nWorldHeight) / 2.0f;
            for (int n = 0; n < 3; ++n) {
                Wed_StampBrushFootprint(*doc, Q_Vec3(x + 4.0f * float(n), y, 0.0f),
                                        &lakeView->lakes.m_AffectedLakes, &lakeView->lakes.m_AffectedLakes2);
                auto* lake = new CPaintLakesStep;
                lake->Capture(doc);
                if (!lake->Redo()) {
                    delete lake;
                    return false;
                }
                doc->AddHistoryStep(lake);
            }
        }
        terrain.RefreshAllPatches(1, 0);
        Wed_RecalculateLighting(terrain);
        Stroke(kind == Kind::kSmooth ? CViewToolAction::Smooth : CViewToolAction::PaintHeight);
        if (kind == Kind::kLakeShore) {
            // The stroke has the lake in play.
            const auto* step = dynamic_cast<const CTerrainStep*>(doc->GetCurrentStep());
            if (!step || !step->m_AffectedLakes.count)
                return false;
        }
        terrain.RefreshAllPatches(1, 1);
        doc->SettleObjectsOnTerrain();
        doc->Undo();
        doc->Redo();
        stroked = true;
        return true;
    }

    void Stroke(CViewToolAction action)
    {
        const Q_Terrain& terrain = *doc->GetTerrain();
        for (int n = 0; n < kTicks; ++n) {
            CViewToolTick tick;
            const float width = float(terrain.m_nWorldWidth), height = float(terrain.m_nWorldHeight);
            const float x = (nearEdges ? width - kFromEdges : width / 2.0f) + 2.0f * float(n);
            const float y = nearEdges ? height - kFromEdges : height / 2.0f;
            tick.hit = Q_Vec3(x, y, 0.0f);
            tick.bHit = tick.bLeft = true;
            tick.bFirst = n == 0;
            Wed_StampBrushFootprint(*doc, tick.hit, lakeView ? &lakeView->lakes.m_AffectedLakes : nullptr,
                                    lakeView ? &lakeView->lakes.m_AffectedLakes2 : nullptr);
            tools->Run(action, tick);
        }
    }

    // The stroke's step and its children: the vertices they saved.
    void SavedVertices(std::vector<int32_t>& indices, std::vector<Q_TerrainVertex>& vertices) const
    {
        const CHistoryStep* step = doc->GetCurrentStep();
        const auto add = [&](const CHistoryStep& s) {
            if (const auto* terrainStep = dynamic_cast<const CTerrainStep*>(&s)) {
                const Q_ListNode<Q_TerrainVertex>* vertex = terrainStep->m_SavedVertices.head;
                for (const Q_ListNode<int32_t>* index = terrainStep->m_SavedIndices.head; index && vertex;
                     index = index->next, vertex = vertex->next) {
                    indices.push_back(index->item);
                    vertices.push_back(vertex->item);
                }
            }
        };
        add(*step);
        for (const Q_ListNode<CHistoryStep*>* child = step->m_Children.head; child; child = child->next)
            add(*child->item);
    }
};

std::unique_ptr<UndoLevel> g_level;
bool g_levelTried = false;

UndoLevel* LevelOrNull()
{
    if (!g_levelTried) {
        g_levelTried = true;
        g_level = std::make_unique<UndoLevel>();
        if (!g_level->Start())
            g_level.reset();
    }
    return g_level.get();
}

bool HaveLevel(benchmark::State& state, uint32_t tiles, Kind kind)
{
    if (!LevelOrNull() || !g_level->Use(tiles, kind)) {
        state.SkipWithError("no level of that size (no EGL or no demo data)");
        return false;
    }
    return true;
}

using Clock = std::chrono::steady_clock;

// A new level with nothing on it but one Paint Height stroke; the lighting
// worked out in the background first (remembered), or forgotten.
bool FreshLevelWithStroke(benchmark::State& state, uint32_t tiles, bool remembered)
{
    if (!LevelOrNull()) {
        state.SkipWithError("no level of that size (no EGL or no demo data)");
        return false;
    }
    UndoLevel& level = *g_level;
    level.stroked = false;
    level.nearEdges = false;
    level.tools.reset();
    const int32_t choice = tiles == 64    ? CWedDoc::kSizeSmall
                           : tiles == 128 ? CWedDoc::kSizeMedium
                                          : CWedDoc::kSizeVeryLarge;
    if (!level.demo.NewLevel(choice, tiles)) {
        state.SkipWithError("no level of that size (no EGL or no demo data)");
        return false;
    }
    CWedDoc& doc = *level.doc;
    level.tools = std::make_unique<CViewTerrainTools>(doc);
    doc.m_CurrentBrush.m_nWidth = doc.m_CurrentBrush.m_nHeight = kBrushSize;
    doc.m_CurrentBrush.m_fStrength = 1.0f;
    doc.m_CurrentBrush.BuildFalloffMap();
    if (remembered)
        doc.GetGroundLight().FinishPreparing();
    else
        doc.GetGroundLight().Forget();
    level.Stroke(CViewToolAction::PaintHeight);
    doc.GetTerrain()->RefreshAllPatches(1, 1);
    doc.SettleObjectsOnTerrain();
    return true;
}

void FirstUndo(benchmark::State& state, bool remembered)
{
    const uint32_t tiles = uint32_t(state.range(0));
    for (auto _ : state) {
        if (!FreshLevelWithStroke(state, tiles, remembered))
            return;
        CWedDoc& doc = *g_level->doc;
        const Clock::time_point start = Clock::now();
        doc.Undo();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    SetRateCounter(state, 1.0, "steps");
}

void BM_FirstUndoAfterNew(benchmark::State& state)
{
    FirstUndo(state, true);
}
void BM_FirstUndoNothingRemembered(benchmark::State& state)
{
    FirstUndo(state, false);
}

// The background work itself: the lighting of a new level worked out on one
// thread from a copy of its vertices.
void BM_PrepareGroundLight(benchmark::State& state)
{
    const uint32_t tiles = uint32_t(state.range(0));
    if (!HaveLevel(state, tiles, Kind::kPaintHeight))
        return;
    CWedDoc& doc = *g_level->doc;
    for (auto _ : state) {
        doc.GetGroundLight().Forget();
        doc.PrepareGroundLight();
        doc.GetGroundLight().FinishPreparing();
    }
    g_level->stroked = false;
    SetRateCounter(state, 1.0, "steps");
}

// Undo (undo set) or Redo timed alone; the other one of the pair runs
// between the timed ones, untimed.
void UndoOrRedo(benchmark::State& state, Kind kind, bool undo)
{
    const uint32_t tiles = uint32_t(state.range(0));
    if (!HaveLevel(state, tiles, kind))
        return;
    CWedDoc& doc = *g_level->doc;
    for (auto _ : state) {
        if (!undo)
            doc.Undo();
        const Clock::time_point start = Clock::now();
        if (undo)
            doc.Undo();
        else
            doc.Redo();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (undo)
            doc.Redo();
    }
    // How many vertices the step gives other shades (the settled shade's
    // spread most of them), once more untimed.
    const Q_Terrain& terrain = *doc.GetTerrain();
    const auto shades = [&terrain] {
        std::vector<uint32_t> all(size_t(terrain.m_nVertexColumns) * terrain.m_nVertexRows);
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = terrain.m_pVertices[i].GetLightFactor() | uint32_t(terrain.m_pVertices[i].shade[1]) << 8;
        return all;
    };
    if (!undo)
        doc.Undo();
    const std::vector<uint32_t> before = shades();
    if (undo)
        doc.Undo();
    else
        doc.Redo();
    const std::vector<uint32_t> after = shades();
    if (undo)
        doc.Redo();
    size_t changed = 0;
    for (size_t i = 0; i < before.size(); ++i)
        changed += before[i] != after[i];
    state.counters["shaded"] = double(changed);
    SetRateCounter(state, 1.0, "steps");
}

void BM_UndoPaintHeight(benchmark::State& state)
{
    UndoOrRedo(state, Kind::kPaintHeight, true);
}
void BM_RedoPaintHeight(benchmark::State& state)
{
    UndoOrRedo(state, Kind::kPaintHeight, false);
}
// The Paint Height stroke at the same distance from the right and bottom
// edges on every map: the ground its shadow's settled shade spreads over is
// the same.
void BM_UndoPaintHeightNearEdges(benchmark::State& state)
{
    UndoOrRedo(state, Kind::kPaintHeightNearEdges, true);
}
void BM_RedoPaintHeightNearEdges(benchmark::State& state)
{
    UndoOrRedo(state, Kind::kPaintHeightNearEdges, false);
}
void BM_UndoSmooth(benchmark::State& state)
{
    UndoOrRedo(state, Kind::kSmooth, true);
}
void BM_RedoSmooth(benchmark::State& state)
{
    UndoOrRedo(state, Kind::kSmooth, false);
}

// A Paint Height stroke over a lake's shore (the lake in play), its Undo
// alone and, in the same run, the refresh of the whole map after it that
// every such Undo did before, and the stroke's saved vertices written back.
void BM_UndoLakeShore(benchmark::State& state)
{
    UndoOrRedo(state, Kind::kLakeShore, true);
}
void BM_RedoLakeShore(benchmark::State& state)
{
    UndoOrRedo(state, Kind::kLakeShore, false);
}
void BM_WholeMapRefreshAfterLakeShoreUndo(benchmark::State& state)
{
    const uint32_t tiles = uint32_t(state.range(0));
    if (!HaveLevel(state, tiles, Kind::kLakeShore))
        return;
    CWedDoc& doc = *g_level->doc;
    for (auto _ : state) {
        doc.Undo();
        const Clock::time_point start = Clock::now();
        doc.RefreshGroundAfterSteps(CWedTileArea(), false);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        doc.Redo();
    }
    SetRateCounter(state, 1.0, "steps");
}

void CopySavedVertices(benchmark::State& state, Kind kind);

void BM_CopyLakeShoreVertices(benchmark::State& state)
{
    CopySavedVertices(state, Kind::kLakeShore);
}

// The floor: the stroke's saved vertices written back, as plain copies.
void BM_CopySavedVertices(benchmark::State& state)
{
    CopySavedVertices(state, Kind::kPaintHeight);
}

void CopySavedVertices(benchmark::State& state, Kind kind)
{
    const uint32_t tiles = uint32_t(state.range(0));
    if (!HaveLevel(state, tiles, kind))
        return;
    std::vector<int32_t> indices;
    std::vector<Q_TerrainVertex> saved;
    g_level->SavedVertices(indices, saved);
    Q_TerrainVertex* vertices = g_level->doc->GetTerrain()->m_pVertices;
    std::vector<Q_TerrainVertex> now(saved.size());
    for (size_t k = 0; k < indices.size(); ++k)
        now[k] = vertices[indices[k]];
    for (auto _ : state) {
        for (size_t k = indices.size(); k-- > 0;)
            vertices[indices[k]] = saved[k];
        benchmark::ClobberMemory();
        for (size_t k = 0; k < indices.size(); ++k)
            vertices[indices[k]] = now[k];
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = double(indices.size());
    SetRateCounter(state, 2.0, "steps");
}

// The stroke's own ticks, as the brush makes them (a new step each time).
void BM_StrokeTicks(benchmark::State& state)
{
    const uint32_t tiles = uint32_t(state.range(0));
    if (!HaveLevel(state, tiles, Kind::kPaintHeight))
        return;
    for (auto _ : state) {
        g_level->Stroke(CViewToolAction::PaintHeight);
        state.PauseTiming();
        g_level->doc->Undo();
        state.ResumeTiming();
    }
    SetRateCounter(state, 1.0, "steps");
}

constexpr int kRepetitions = 5;

// A step timed by hand (what it costs without its set-up) on maps of 64, 128
// and 256 tiles.
void TimedStepOnEveryMap(benchmark::internal::Benchmark* b)
{
    b->Arg(64)->Arg(128)->Arg(256)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
}

BENCHMARK(BM_UndoPaintHeight)->Apply(TimedStepOnEveryMap)->Iterations(10);
BENCHMARK(BM_RedoPaintHeight)->Apply(TimedStepOnEveryMap)->Iterations(10);
BENCHMARK(BM_UndoPaintHeightNearEdges)->Apply(TimedStepOnEveryMap)->Iterations(10);
BENCHMARK(BM_RedoPaintHeightNearEdges)->Apply(TimedStepOnEveryMap)->Iterations(10);
BENCHMARK(BM_FirstUndoAfterNew)->Apply(TimedStepOnEveryMap)->Iterations(5);
BENCHMARK(BM_FirstUndoNothingRemembered)->Apply(TimedStepOnEveryMap)->Iterations(5);
BENCHMARK(BM_PrepareGroundLight)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3)
    ->UseRealTime();
BENCHMARK(BM_CopySavedVertices)
    ->Arg(64)
    ->Arg(128)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2)
    ->Repetitions(kRepetitions)
    ->UseRealTime();
BENCHMARK(BM_UndoLakeShore)->Apply(TimedStepOnEveryMap)->Iterations(10);
BENCHMARK(BM_RedoLakeShore)->Apply(TimedStepOnEveryMap)->Iterations(10);
BENCHMARK(BM_WholeMapRefreshAfterLakeShoreUndo)->Apply(TimedStepOnEveryMap)->Iterations(5);
BENCHMARK(BM_CopyLakeShoreVertices)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2)
    ->Repetitions(kRepetitions)
    ->UseRealTime();
BENCHMARK(BM_StrokeTicks)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(kRepetitions)
    ->UseRealTime();
BENCHMARK(BM_UndoSmooth)->Apply(TimedStepOnEveryMap)->Iterations(10);
BENCHMARK(BM_RedoSmooth)->Apply(TimedStepOnEveryMap)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter({"steps"});
    reporter.AddRatio("Paint Height Undo per second", "BM_UndoPaintHeight/64", "64 tiles",
                      "BM_UndoPaintHeight/256", "256 tiles");
    reporter.AddRatio("Paint Height Redo per second", "BM_RedoPaintHeight/64", "64 tiles",
                      "BM_RedoPaintHeight/256", "256 tiles");
    reporter.AddRatio("Paint Height Undo by the edges per second", "BM_UndoPaintHeightNearEdges/64",
                      "64 tiles", "BM_UndoPaintHeightNearEdges/256", "256 tiles");
    reporter.AddRatio("Paint Height Redo by the edges per second", "BM_RedoPaintHeightNearEdges/64",
                      "64 tiles", "BM_RedoPaintHeightNearEdges/256", "256 tiles");
    reporter.AddRatio("Smooth Undo per second", "BM_UndoSmooth/64", "64 tiles", "BM_UndoSmooth/256",
                      "256 tiles");
    reporter.AddRatio("Smooth Redo per second", "BM_RedoSmooth/64", "64 tiles", "BM_RedoSmooth/256",
                      "256 tiles");
    reporter.AddRatio("256 tiles, per second", "BM_CopySavedVertices/256", "vertices written back",
                      "BM_UndoPaintHeight/256", "Paint Height Undo");
    reporter.AddRatio("Paint Height stroke's ticks per second", "BM_StrokeTicks/64", "64 tiles",
                      "BM_StrokeTicks/256", "256 tiles");
    reporter.AddRatio("256 tiles, per second", "BM_StrokeTicks/256", "the stroke's ticks",
                      "BM_UndoPaintHeight/256", "Paint Height Undo");
    reporter.AddRatio("First Undo after New per second", "BM_FirstUndoAfterNew/64", "64 tiles",
                      "BM_FirstUndoAfterNew/256", "256 tiles");
    reporter.AddRatio("256 tiles, first Undo per second", "BM_FirstUndoNothingRemembered/256",
                      "nothing remembered", "BM_FirstUndoAfterNew/256", "lighting prepared");
    reporter.AddRatio("256 tiles, per second", "BM_CopySavedVertices/256", "vertices written back",
                      "BM_FirstUndoAfterNew/256", "first Undo after New");
    reporter.AddRatio("256 tiles, per second", "BM_FirstUndoAfterNew/256", "first Undo after New",
                      "BM_UndoPaintHeight/256", "a later Undo");
    reporter.AddRatio("Lake shore Undo per second", "BM_UndoLakeShore/64", "64 tiles", "BM_UndoLakeShore/256",
                      "256 tiles");
    reporter.AddRatio("256 tiles, per second", "BM_WholeMapRefreshAfterLakeShoreUndo/256",
                      "the whole map's refresh alone", "BM_UndoLakeShore/256", "lake shore Undo");
    reporter.AddRatio("256 tiles, per second", "BM_CopyLakeShoreVertices/256", "vertices written back",
                      "BM_UndoLakeShore/256", "lake shore Undo");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_level.reset(); // the engine stops before the process ends
    return 0;
}
