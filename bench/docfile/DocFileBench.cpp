// The editor's Save and Open of two levels: a new 256 x 256-tile demo level
// holding 1,600 placed objects and a 128 x 128-tile one holding 400 (each with
// what the map checks ask for).  Saved through the document (the map checks,
// then the bake and the write) as the first save after the level was opened
// and as a save repeated with nothing changed, written without the checks,
// and opened again (the read, the unbake, the lakes, the passability).
// Beside them, in the same run, the raw side of the same file: its bytes
// written with fwrite beside the target, made durable and renamed over it,
// with the vertex block packed; and read with fread, with the block unpacked.
// Also File New of each size on the demo tile set with the view's camera fit
// that follows it, beside the raw side of a new map: its vertex, tile-code,
// per-vertex and passability arrays made and filled.
// Each benchmark takes the level's side in tiles as its argument; the medians
// of each pair and their ratios are printed.
//
// --write-level=<file.vmp> saves the 256-tile level and copies it there (for
// opening it in the editor on a demo data folder), then ends.
#include "CMapMarker.h"
#include "CMapObject.h"
#include "CObjectSteps.h"
#include "CPointSteps.h"
#include "DemoDocument.h"
#include "GLBench.h"
#include "LevelBench.h"
#include "ViewCamera.h"
#include "WedVegetation.h"

#include "Q_Camera.h"
#include "Q_Terrain.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct LevelSpec {
    const char* name;
    int32_t sizeChoice;
    uint32_t tiles;
    uint32_t objects;
};

constexpr LevelSpec kLevels[] = {
    {"Largest", CWedDoc::kSizeVeryLarge, 256, 1600},
    {"Medium", CWedDoc::kSizeMedium, 128, 400},
};

struct LevelFile {
    LevelSpec spec;
    std::filesystem::path file;
    Q_String enginePath;
    RawLevelFile raw;
    uint32_t objects = 0;
};

struct DocLevels {
    DemoDocument demo;
    CWedDoc* doc = nullptr;
    std::vector<LevelFile> levels;
    const LevelFile* open = nullptr; // the level the document holds

    bool Start()
    {
        if (!demo.Start("docfile"))
            return false;
        doc = demo.doc.get();
        for (const LevelSpec& spec : kLevels) {
            LevelFile level;
            level.spec = spec;
            if (!Make(level))
                return false;
            levels.push_back(std::move(level));
        }
        return true;
    }

    bool Make(LevelFile& level)
    {
        if (!demo.NewLevel(level.spec.sizeChoice, level.spec.tiles))
            return false;
        Q_Terrain& terrain = *doc->GetTerrain();
        RaiseRollingHills(terrain);
        terrain.RefreshAllPatches(1, 1);
        level.objects = PlaceObjects(level.spec);
        MakePlayable(level.spec);
        level.file = demo.folder / "Levels" / (std::string(level.spec.name) + ".vmp");
        level.enginePath = EnginePath(level.file);
        return doc->OnSaveDocument(level.enginePath) && level.raw.Take(level.file, terrain);
    }

    // Objects of every type that loads, in turn, on a grid of 40 columns over
    // the map, placed as the object tool places them.
    uint32_t PlaceObjects(const LevelSpec& spec)
    {
        const uint32_t types = doc->m_ObjectTypes.GetCount();
        const float spacing = (2.0f * float(spec.tiles) - 40.0f) / 40.0f;
        uint32_t placed = 0;
        for (uint32_t i = 0; types && placed < spec.objects && i < spec.objects * 4; ++i) {
            const int32_t type = int32_t(i % types);
            const float x = 20.0f + float(placed % 40) * spacing, y = 20.0f + float(placed / 40) * spacing;
            doc->m_ObjectTypes[uint32_t(type)].m_bPlacementReady = 1;
            if (Wed_PlaceObject(*doc, Q_Vec3(x, y, doc->GetTerrain()->GetGroundHeight(x, y)), type))
                ++placed;
        }
        return placed;
    }

    // Two start points, a water gather point, horses and rice: what a saved
    // level must hold.
    void MakePlayable(const LevelSpec& spec)
    {
        const float near = 0.2f * 2.0f * float(spec.tiles), far = 0.8f * 2.0f * float(spec.tiles);
        const auto add = [this](CMarkerKind kind, float x, float y) {
            CMapMarker* marker = Wed_NewMarker(kind);
            marker->AssignId(*doc);
            marker->m_vPosition = Q_Vec3(x, y, doc->GetTerrain()->GetGroundHeight(x, y));
            Wed_MarkerList(*doc, kind)->AddTail(marker);
            return marker;
        };
        static_cast<CStartPointMarker*>(add(CMarkerKind::kStartPoint, near, near))->m_nPlayer = 0;
        static_cast<CStartPointMarker*>(add(CMarkerKind::kStartPoint, far, far))->m_nPlayer = 1;
        add(CMarkerKind::kWaterGather, near, far);
        static_cast<CSpawnPointMarker*>(add(CMarkerKind::kSpawnPoint, far, near))->m_strCreatureType =
            Q_String("CREATURE_HORSE");
        if (Wed_ChooseRiceType(*doc))
            doc->m_Rice.AddPlant(doc->GetTerrain(), spec.tiles / 2, spec.tiles / 2, 100, 0);
    }

    const LevelFile* Find(int64_t tiles) const
    {
        for (const LevelFile& level : levels)
            if (int64_t(level.spec.tiles) == tiles)
                return &level;
        return nullptr;
    }

    // The document holding the level as its file has it: opened, when it
    // held another, and saved once (so that a repeated save follows).
    bool Hold(const LevelFile& level)
    {
        if (open == &level)
            return true;
        open = nullptr;
        if (!doc->OnOpenDocument(level.enginePath) || !doc->OnSaveDocument(level.enginePath))
            return false;
        open = &level;
        return true;
    }
};

DocLevels* TheLevels()
{
    static DocLevels* levels = [] {
        auto* made = new DocLevels;
        if (!made->Start()) {
            delete made;
            return static_cast<DocLevels*>(nullptr);
        }
        return made;
    }();
    return levels;
}

const LevelFile* LevelOrSkip(benchmark::State& state, bool hold = true)
{
    DocLevels* levels = TheLevels();
    const LevelFile* level = levels ? levels->Find(state.range(0)) : nullptr;
    if (!level)
        state.SkipWithError("no demo level (no EGL or no demo data)");
    else if (hold && !levels->Hold(*level)) {
        state.SkipWithError("the level did not open and save");
        level = nullptr;
    }
    return level;
}

void Count(benchmark::State& state, const LevelFile& level)
{
    SetRateCounter(state, 1, "files");
    state.counters["bytes"] = double(level.raw.FileSize());
    state.counters["objects"] = double(level.objects);
}

void BM_DocumentFirstSave(benchmark::State& state)
{
    // The first save after an open, as in an editor that has not drawn this
    // level's mini-map yet: the open itself is not timed.
    const LevelFile* level = LevelOrSkip(state, false);
    if (!level)
        return;
    DocLevels& levels = *TheLevels();
    CWedDoc& doc = *levels.doc;
    levels.open = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        const bool opened = doc.OnOpenDocument(level->enginePath) != 0;
        doc.m_MiniMapMemo.Forget();
        state.ResumeTiming();
        if (!opened || !doc.OnSaveDocument(level->enginePath))
            state.SkipWithError("open or save failed");
    }
    levels.open = level;
    Count(state, *level);
}

void BM_DocumentSave(benchmark::State& state)
{
    // A save repeated with nothing changed since the last one.
    const LevelFile* level = LevelOrSkip(state);
    if (!level)
        return;
    CWedDoc& doc = *TheLevels()->doc;
    for (auto _ : state)
        if (!doc.OnSaveDocument(level->enginePath))
            state.SkipWithError("save failed");
    Count(state, *level);
}

void BM_DocumentWriteOnly(benchmark::State& state)
{
    // The save without the map checks: the bake and the write.
    const LevelFile* level = LevelOrSkip(state);
    if (!level)
        return;
    CWedDoc& doc = *TheLevels()->doc;
    for (auto _ : state)
        if (!doc.WriteLevel(level->enginePath))
            state.SkipWithError("write failed");
    Count(state, *level);
}

void BM_RawSave(benchmark::State& state)
{
    const LevelFile* level = LevelOrSkip(state, false);
    if (!level)
        return;
    std::filesystem::path temporary = level->file;
    temporary.replace_extension(".vmp.raw");
    std::vector<uint8_t> scratch;
    for (auto _ : state)
        if (!level->raw.Save(temporary, level->file, scratch))
            state.SkipWithError("raw save failed");
    Count(state, *level);
}

void BM_DocumentOpen(benchmark::State& state)
{
    const LevelFile* level = LevelOrSkip(state, false);
    if (!level)
        return;
    DocLevels& levels = *TheLevels();
    levels.open = nullptr;
    for (auto _ : state)
        if (!levels.doc->OnOpenDocument(level->enginePath))
            state.SkipWithError("open failed");
    Count(state, *level);
}

void BM_RawLoad(benchmark::State& state)
{
    const LevelFile* level = LevelOrSkip(state, false);
    if (!level)
        return;
    std::vector<uint8_t> bytes, records;
    for (auto _ : state)
        if (!level->raw.Load(level->file, bytes, records))
            state.SkipWithError("raw load failed");
    Count(state, *level);
}

void BM_DocumentNew(benchmark::State& state)
{
    // File New of the level's size on the demo tile set, and what the view
    // does on hearing of the new map: fit its camera (through the game
    // camera's look at the map's centre).
    const LevelFile* level = LevelOrSkip(state, false);
    if (!level)
        return;
    DocLevels& levels = *TheLevels();
    levels.open = nullptr;
    Q_Camera camera;
    for (auto _ : state) {
        if (!levels.demo.NewLevel(level->spec.sizeChoice, level->spec.tiles)) {
            state.SkipWithError("New failed");
            break;
        }
        CViewFit fit;
        fit.pTerrain = levels.doc->GetTerrain();
        fit.nClientWidth = 640;
        fit.nClientHeight = 480;
        fit.fNearPlane = levels.doc->m_fNearPlane;
        fit.fBackClip = levels.doc->m_fBackClip;
        fit.bReset = true;
        CViewCamera::Fit(camera, levels.doc->m_GameCamera, fit);
        benchmark::DoNotOptimize(camera);
    }
    levels.doc->m_GameCamera.Reset();
    SetRateCounter(state, 1, "levels");
}

// The raw side of a New: the arrays of a new map of that size made and
// filled: the vertices (flat, one texture), the tile codes, the per-vertex
// values, the passability bits of the display and of the six pathing
// categories' grids.
void BM_RawNew(benchmark::State& state)
{
    const uint32_t tiles = uint32_t(state.range(0));
    const size_t vertices = size_t(tiles + 1) * (tiles + 1), cells = size_t(2 * tiles) * (2 * tiles);
    Q_TextureHandle texture = reinterpret_cast<Q_TextureHandle>(uintptr_t(0x1000));
    for (auto _ : state) {
        std::vector<Q_TerrainVertex> grid(vertices);
        for (Q_TerrainVertex& vertex : grid)
            vertex.texture = texture;
        std::vector<uint8_t> codes(size_t(tiles) * tiles, 1);
        std::vector<int32_t> values(vertices, 0);
        std::vector<uint64_t> bits((cells * 8 + 63) / 64, ~uint64_t(0));
        benchmark::DoNotOptimize(grid.data());
        benchmark::DoNotOptimize(codes.data());
        benchmark::DoNotOptimize(values.data());
        benchmark::DoNotOptimize(bits.data());
    }
    SetRateCounter(state, 1, "levels");
}

void Sizes(benchmark::internal::Benchmark* bench)
{
    for (const LevelSpec& spec : kLevels)
        bench->Arg(spec.tiles);
    bench->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
}

BENCHMARK(BM_DocumentFirstSave)->Apply(Sizes)->MinTime(0.5);
BENCHMARK(BM_DocumentSave)->Apply(Sizes)->MinTime(0.5);
BENCHMARK(BM_DocumentWriteOnly)->Apply(Sizes)->MinTime(0.5);
BENCHMARK(BM_RawSave)->Apply(Sizes)->MinTime(0.3);
BENCHMARK(BM_DocumentOpen)->Apply(Sizes)->MinTime(0.5);
BENCHMARK(BM_RawLoad)->Apply(Sizes)->MinTime(0.3);
BENCHMARK(BM_DocumentNew)->Apply(Sizes)->MinTime(0.5);
BENCHMARK(BM_RawNew)->Apply(Sizes)->MinTime(0.3);

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--write-level=", 14) == 0) {
            const std::filesystem::path target = std::filesystem::absolute(argv[i] + 14);
            DocLevels* levels = TheLevels();
            const LevelFile* level = levels ? levels->Find(256) : nullptr;
            std::error_code error;
            const bool copied =
                level && std::filesystem::copy_file(level->file, target,
                                                    std::filesystem::copy_options::overwrite_existing, error);
            delete levels;
            return copied ? 0 : 1;
        }
    RatioReporter reporter({"files", "levels"});
    for (const LevelSpec& spec : kLevels) {
        const std::string tiles = std::to_string(spec.tiles);
        const std::string of = " of the " + tiles + "-tile level";
        reporter.AddRatio("first saves after an open per second" + of, "BM_DocumentFirstSave/" + tiles,
                          "editor", "BM_RawSave/" + tiles, "raw");
        reporter.AddRatio("repeated saves per second" + of, "BM_DocumentSave/" + tiles, "editor",
                          "BM_RawSave/" + tiles, "raw");
        reporter.AddRatio("writes (no checks) per second" + of, "BM_DocumentWriteOnly/" + tiles, "editor",
                          "BM_RawSave/" + tiles, "raw");
        reporter.AddRatio("opens per second" + of, "BM_DocumentOpen/" + tiles, "editor",
                          "BM_RawLoad/" + tiles, "raw");
        reporter.AddRatio("News per second" + of, "BM_DocumentNew/" + tiles, "editor", "BM_RawNew/" + tiles,
                          "raw");
    }
    RunInterleaved(argc, argv, reporter);
    delete TheLevels();
    return 0;
}
