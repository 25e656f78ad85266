// The editor's Save and Open of the largest level: a new 256 x 256-tile demo
// level holding 1,600 placed objects (and what the map checks ask for), saved
// through the document (the map checks, then the bake and the write) and
// opened again (the read, the unbake, the lakes, the passability).  Beside
// them, in the same run, the raw side of the same file: its bytes written
// with fwrite beside the target, made durable and renamed over it, with the
// vertex block packed; and read with fread, with the block unpacked.  Prints
// the medians of each pair and their ratios.
#include "CMapMarker.h"
#include "CMapObject.h"
#include "CObjectSteps.h"
#include "CPointSteps.h"
#include "DemoLayout.h"
#include "GLBench.h"
#include "ViewEngine.h"
#include "WedDoc.h"
#include "WedVegetation.h"
#include "WedViewServices.h"

#include "Q_Pack.h"
#include "Q_StartPaths.h"
#include "Q_Terrain.h"
#include "Q_TerrainVertexRecord.h"
#include "d3d/D3DOffscreenWindow.h"
#include "dinput/DInputWindow.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr uint32_t kPlacedObjects = 1600;

// What the document needs of a 3D view: that there is one.  Nothing is drawn.
class CBenchView : public IWedViewServices {
  public:
    bool IsEngineStarted() const override { return true; }
    void Redraw() override {}
    void ClearWorkLists() override {}
    void SetCloudHumidity(float) override {}
    void ResizeDevice() override {}
    void ResetTiming() override {}
    void LookAt(float, float) override {}
    void FitCamera() override {}
};

// Types without a model in the demo data say so when tried: nobody reads it.
class CQuietMessages : public IWedMessageSink {
  public:
    WedAnswer ShowMessage(const WedMessage& message) override { return Wed_DefaultAnswer(message.buttons); }
};

struct DocLevel {
    D3DOffscreenWindow window;
    DInputWindow inputWindow;
    CViewEngine engine;
    std::unique_ptr<CWedDoc> doc;
    CBenchView view;
    CQuietMessages messages;
    std::filesystem::path folder;
    std::filesystem::path file;
    Q_String enginePath;
    std::vector<uint8_t> bytes;   // the saved file
    std::vector<uint8_t> records; // the vertex block unpacked
    std::vector<uint8_t> packed;  // and packed
    Q_PackHeader header{};
    uint32_t objects = 0;

    bool Start()
    {
        folder = std::filesystem::temp_directory_path() / ("zolmark_docfile_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        if (!demo::WriteDemoFolder(folder))
            return false;
        std::filesystem::current_path(folder);
        Q_RefreshStartDir();
        if (!window.Create(640, 480) || !engine.Start(&window, inputWindow.Handle(), true))
            return false;
        doc = std::make_unique<CWedDoc>();
        doc->SetViewServices(&view);
        doc->SetMessageSink(&messages);
        // What the 3D view does once its engine runs.
        doc->LoadCatalogues();
        doc->LoadShadowMaterials();
        doc->OnNewDocument(); // the first New makes no map
        doc->m_NewLevelDlg.m_nSizeChoice = CWedDoc::kSizeVeryLarge;
        doc->m_NewLevelDlg.m_strTileSet = Q_String("Meadow.tts");
        if (!doc->OnNewDocument() || !doc->GetTerrain() || doc->GetTerrain()->m_nWidth != 256)
            return false;
        Q_Terrain& terrain = *doc->GetTerrain();
        for (uint32_t r = 0; r < terrain.m_nVertexRows; ++r)
            for (uint32_t c = 0; c < terrain.m_nVertexColumns; ++c)
                terrain.m_pVertices[c + r * terrain.m_nVertexColumns].height =
                    4.0f * std::sin(0.1f * float(c)) * std::cos(0.13f * float(r));
        terrain.RefreshAllPatches(1, 1);
        PlaceObjects();
        MakePlayable();
        file = folder / "Levels" / "Largest.vmp";
        std::string text = "C:" + file.string();
        for (char& c : text)
            if (c == '/')
                c = '\\';
        enginePath = Q_String(text.c_str());
        if (!doc->OnSaveDocument(enginePath))
            return false;
        return ReadRawSide();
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

    bool ReadRawSide()
    {
        FILE* in = std::fopen(file.c_str(), "rb");
        if (!in)
            return false;
        bytes.resize(std::filesystem::file_size(file));
        const bool read = std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size();
        std::fclose(in);
        const Q_Terrain& terrain = *doc->GetTerrain();
        const uint32_t vertexCount = terrain.m_nVertexColumns * terrain.m_nVertexRows;
        records.resize(size_t{vertexCount} * Q_TerrainVertexRecord::kSize);
        for (uint32_t i = 0; i < vertexCount; ++i) {
            const Q_TerrainVertex& v = terrain.m_pVertices[i];
            Q_TerrainVertexRecord::Fields fields;
            fields.height = v.height;
            fields.color = v.color;
            fields.shades = v.GetShades();
            fields.waterBody = v.waterBody;
            fields.flags = v.flags;
            Q_TerrainVertexRecord::Encode(fields, &records[size_t{i} * Q_TerrainVertexRecord::kSize]);
        }
        packed.resize(records.size());
        const uint32_t size = uint32_t(records.size());
        packed.resize(Q_Pack(records.data(), size, packed.data(), size, header));
        return read && !packed.empty();
    }

    ~DocLevel()
    {
        if (doc) {
            doc->SetViewServices(nullptr);
            doc->SetMessageSink(nullptr);
        }
        doc.reset();
        engine.Stop();
        if (!folder.empty()) {
            std::error_code error;
            std::filesystem::remove_all(folder, error);
        }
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
    state.counters["bytes"] = double(level->bytes.size());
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
    const std::string temporary = (level->folder / "Levels" / ".Largest.vmp.raw").string();
    std::vector<uint8_t> packed(level->records.size());
    const uint32_t size = uint32_t(level->records.size());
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
    std::vector<uint8_t> bytes(level->bytes.size());
    std::vector<uint8_t> records(level->records.size());
    const uint32_t size = uint32_t(records.size());
    for (auto _ : state) {
        FILE* in = std::fopen(level->file.c_str(), "rb");
        bool ok = in && std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size();
        ok = in && std::fclose(in) == 0 && ok;
        ok = ok && Q_Unpack(level->packed.data(), uint32_t(level->packed.size()), records.data(), size,
                            level->header) == size;
        if (!ok)
            state.SkipWithError("raw load failed");
    }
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
    RatioReporter reporter({"files"});
    reporter.AddRatio("saves per second of the largest level", "BM_DocumentSave", "editor", "BM_RawSave", "raw");
    reporter.AddRatio("writes (no checks) per second", "BM_DocumentWriteOnly", "editor", "BM_RawSave", "raw");
    reporter.AddRatio("opens per second of the largest level", "BM_DocumentOpen", "editor", "BM_RawLoad", "raw");
    RunInterleaved(argc, argv, reporter);
    delete TheLevel();
    return 0;
}
