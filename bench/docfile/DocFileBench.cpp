// The editor's Save and Open of the largest level: a new 256 x 256-tile demo
// level holding 1,600 placed objects (and what the map checks ask for), saved
// through the document (the map checks, then the bake and the write) and
// opened again (the read, the unbake, the lakes, the passability).  Beside
// them, in the same run, the raw side of the same file: its bytes written
// with fwrite beside the target, made durable and renamed over it, with the
// vertex block packed; and read with fread, with the block unpacked.  Prints
// the medians of each pair and their ratios.
//
// --write-level=<file.vmp> saves the level and copies it there (for opening
// it in the editor on a demo data folder), then ends.
#include "CMapMarker.h"
#include "CMapObject.h"
#include "CObjectSteps.h"
#include "CPointSteps.h"
#include "DemoDocument.h"
#include "GLBench.h"
#include "LevelBench.h"
#include "WedVegetation.h"

#include "Q_Terrain.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

constexpr uint32_t kPlacedObjects = 1600;

struct DocLevel {
    DemoDocument demo;
    CWedDoc* doc = nullptr;
    std::filesystem::path file;
    Q_String enginePath;
    RawLevelFile raw;
    uint32_t objects = 0;

    bool Start()
    {
        if (!demo.Start("docfile") || !demo.NewLevel(CWedDoc::kSizeVeryLarge, 256))
            return false;
        doc = demo.doc.get();
        Q_Terrain& terrain = *doc->GetTerrain();
        RaiseRollingHills(terrain);
        terrain.RefreshAllPatches(1, 1);
        PlaceObjects();
        MakePlayable();
        file = demo.folder / "Levels" / "Largest.vmp";
        enginePath = EnginePath(file);
        return doc->OnSaveDocument(enginePath) && raw.Take(file, terrain);
    }

    // Objects of every type that loads, in turn, on a grid over the map,
    // placed as the object tool places them.
    void PlaceObjects()
    {
        const uint32_t types = doc->m_ObjectTypes.GetCount();
        for (uint32_t i = 0; types && objects < kPlacedObjects && i < kPlacedObjects * 4; ++i) {
            const int32_t type = int32_t(i % types);
            const float x = 20.0f + float(objects % 40) * 12.0f, y = 20.0f + float(objects / 40) * 12.0f;
            doc->m_ObjectTypes[uint32_t(type)].m_bPlacementReady = 1;
            if (Wed_PlaceObject(*doc, Q_Vec3(x, y, doc->GetTerrain()->GetGroundHeight(x, y)), type))
                ++objects;
        }
    }

    // Two start points, a water gather point, horses and rice: what a saved
    // level must hold.
    void MakePlayable()
    {
        const auto add = [this](CMarkerKind kind, float x, float y) {
            CMapMarker* marker = Wed_NewMarker(kind);
            marker->AssignId(*doc);
            marker->m_vPosition = Q_Vec3(x, y, doc->GetTerrain()->GetGroundHeight(x, y));
            Wed_MarkerList(*doc, kind)->AddTail(marker);
            return marker;
        };
        static_cast<CStartPointMarker*>(add(CMarkerKind::kStartPoint, 100.0f, 100.0f))->m_nPlayer = 0;
        static_cast<CStartPointMarker*>(add(CMarkerKind::kStartPoint, 400.0f, 400.0f))->m_nPlayer = 1;
        add(CMarkerKind::kWaterGather, 100.0f, 400.0f);
        static_cast<CSpawnPointMarker*>(add(CMarkerKind::kSpawnPoint, 400.0f, 100.0f))->m_strCreatureType =
            Q_String("CREATURE_HORSE");
        if (Wed_ChooseRiceType(*doc))
            doc->m_Rice.AddPlant(doc->GetTerrain(), 128, 128, 100, 0);
    }
};

DocLevel* TheLevel()
{
    static DocLevel* level = [] {
        auto* made = new DocLevel;
        if (!made->Start()) {
            delete made;
            return static_cast<DocLevel*>(nullptr);
        }
        return made;
    }();
    return level;
}

DocLevel* LevelOrSkip(benchmark::State& state)
{
    DocLevel* level = TheLevel();
    if (!level)
        state.SkipWithError("no 256-tile level (no EGL or no demo data)");
    return level;
}

void BM_DocumentSave(benchmark::State& state)
{
    DocLevel* level = LevelOrSkip(state);
    if (!level)
        return;
    for (auto _ : state)
        if (!level->doc->OnSaveDocument(level->enginePath))
            state.SkipWithError("save failed");
    SetRateCounter(state, 1, "files");
    state.counters["bytes"] = double(level->raw.FileSize());
    state.counters["objects"] = double(level->doc->m_Objects.count);
}

void BM_DocumentWriteOnly(benchmark::State& state)
{
    // The save without the map checks: the bake and the write.
    DocLevel* level = LevelOrSkip(state);
    if (!level)
        return;
    for (auto _ : state)
        if (!level->doc->WriteLevel(level->enginePath))
            state.SkipWithError("write failed");
    SetRateCounter(state, 1, "files");
}

void BM_RawSave(benchmark::State& state)
{
    DocLevel* level = LevelOrSkip(state);
    if (!level)
        return;
    const std::filesystem::path temporary = level->demo.folder / "Levels" / ".Largest.vmp.raw";
    std::vector<uint8_t> scratch;
    for (auto _ : state)
        if (!level->raw.Save(temporary, level->file, scratch))
            state.SkipWithError("raw save failed");
    SetRateCounter(state, 1, "files");
}

void BM_DocumentOpen(benchmark::State& state)
{
    DocLevel* level = LevelOrSkip(state);
    if (!level)
        return;
    for (auto _ : state)
        if (!level->doc->OnOpenDocument(level->enginePath))
            state.SkipWithError("open failed");
    SetRateCounter(state, 1, "files");
    state.counters["objects"] = double(level->doc->m_Objects.count);
}

void BM_RawLoad(benchmark::State& state)
{
    DocLevel* level = LevelOrSkip(state);
    if (!level)
        return;
    std::vector<uint8_t> bytes, records;
    for (auto _ : state)
        if (!level->raw.Load(level->file, bytes, records))
            state.SkipWithError("raw load failed");
    SetRateCounter(state, 1, "files");
}

BENCHMARK(BM_DocumentSave)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_DocumentWriteOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_RawSave)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_DocumentOpen)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_RawLoad)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--write-level=", 14) == 0) {
            const std::filesystem::path target = std::filesystem::absolute(argv[i] + 14);
            DocLevel* level = TheLevel();
            std::error_code error;
            const bool copied =
                level && std::filesystem::copy_file(level->file, target,
                                                    std::filesystem::copy_options::overwrite_existing, error);
            delete level;
            return copied ? 0 : 1;
        }
    RatioReporter reporter({"files"});
    reporter.AddRatio("saves per second of the largest level", "BM_DocumentSave", "editor", "BM_RawSave",
                      "raw");
    reporter.AddRatio("writes (no checks) per second", "BM_DocumentWriteOnly", "editor", "BM_RawSave", "raw");
    reporter.AddRatio("opens per second of the largest level", "BM_DocumentOpen", "editor", "BM_RawLoad",
                      "raw");
    RunInterleaved(argc, argv, reporter);
    delete TheLevel();
    return 0;
}
