// The 3D view's frame with a full level: 1,600 placed, animated objects (units,
// buildings and static objects) and 100 effects on a new 256 x 256-tile demo
// level, the whole map seen from above at 1024 x 768 on an offscreen surface,
// drawn by the view's scene pass through the document.  Next to it, in the
// same run, raw GL draws as many triangles as that frame drew: one lit,
// textured mesh from a static buffer, once per placed thing and once per
// terrain block run, each with its own matrix.  Prints both rates and their
// ratio.
//
// --write-picture=<file.png> draws one frame of the view and writes it.
#include "CEditorLight.h"
#include "CMapObject.h"
#include "CObjectType.h"
#include "DemoLayout.h"
#include "GLBench.h"
#include "PngWriter.h"
#include "Q_StartPaths.h"
#include "ViewDocScene.h"
#include "ViewEngine.h"
#include "ViewObjectTool.h"
#include "WedDoc.h"

#include "Q_Camera.h"
#include "Q_Rasterizer.h"
#include "Q_Terrain.h"
#include "d3d/D3DGL.h"
#include "d3d/D3DOffscreenWindow.h"
#include "d3d/Direct3D.h"
#include "dinput/DInputWindow.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr uint32_t kObjects = 1600;
constexpr uint32_t kEffects = 100;

const std::filesystem::path& DemoFolder()
{
    static const std::filesystem::path folder = [] {
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("zolmark_objects_bench_" + std::to_string(static_cast<long>(getpid())));
        std::filesystem::create_directories(path);
        demo::WriteDemoFolder(path);
        std::filesystem::current_path(path);
        Q_RefreshStartDir();
        return path;
    }();
    return folder;
}

// The level with its placed things on a started engine.
struct ObjectsScene {
    D3DOffscreenWindow window;
    DInputWindow inputWindow;
    CViewEngine engine;
    std::unique_ptr<CWedDoc> doc;
    Q_Camera camera;
    CViewScene scene;
    std::unique_ptr<CWedDocSceneHost> host;
    CViewSceneState state;
    uint32_t placed = 0;

    bool Place(const char* typeName, float x, float y)
    {
        const int32_t type = doc->FindObjectType(Q_String(typeName));
        if (type < 0)
            return false;
        doc->m_nSelectedObjectType = type;
        const Q_Vec3 point(x, y, doc->GetTerrain()->GetGroundHeight(x, y));
        // Placed where the bench says, whatever stands near.
        doc->m_ObjectTypes[uint32_t(type)].m_bPlacementReady = 1;
        if (!CViewObjectTool::PlaceObject(*doc, point))
            return false;
        ++placed;
        return true;
    }

    bool Start()
    {
        DemoFolder();
        doc = std::make_unique<CWedDoc>();
        if (!window.Create(kWidth, kHeight) || !engine.Start(&window, inputWindow.Handle(), true))
            return false;
        doc->LoadCatalogues();
        doc->LoadShadowMaterials();
        doc->OnNewDocument(); // the framework's first New makes no map
        doc->m_NewLevelDlg.m_nSizeChoice = CWedDoc::kSizeVeryLarge;
        doc->m_NewLevelDlg.m_strTileSet = Q_String("Meadow.tts");
        if (!doc->OnNewDocument() || !doc->GetTerrain())
            return false;
        Q_Terrain& terrain = *doc->GetTerrain();

        // A 40 x 40 grid of things over the map (512 world units), then the
        // effects between them.
        static const char* const kKinds[] = {"UNIT_PEASANT", "UNIT_SPEARMAN", "BUILDING_HOUSE", "STATIC_ROCK",
                                             "STATIC_TREE_PINE", "OBJECT_SIGNPOST", "UNIT_HORSEMAN", "STATIC_TREE_OAK"};
        for (uint32_t i = 0; i < kObjects; ++i) {
            const float x = 8.0f + 12.5f * float(i % 40), y = 8.0f + 12.5f * float(i / 40);
            if (!Place(kKinds[i % 8], x, y))
                return false;
        }
        std::vector<int32_t> effects;
        for (uint32_t i = 0; i < doc->m_ObjectTypes.GetCount(); ++i)
            if (doc->m_ObjectTypes[i].m_strCategoryName == Q_String("Effects"))
                effects.push_back(int32_t(i));
        if (effects.empty())
            return false;
        for (uint32_t i = 0; i < kEffects; ++i) {
            const float x = 14.0f + 50.0f * float(i % 10), y = 14.0f + 50.0f * float(i / 10);
            const CObjectType& type = doc->m_ObjectTypes[uint32_t(effects[i % effects.size()])];
            if (!Place(type.m_strTypeName.GetAnsi(), x, y))
                return false;
        }
        doc->m_nSelectedObjectType = -1;
        doc->m_bAnimate = 1;
        // A white light over the level for everything placed.
        auto* light = new CEditorLight;
        if (!light->Create(*doc)) {
            delete light;
            return false;
        }
        light->SetType(Q_LIGHT_DIRECTIONAL);
        light->m_nGroup = CLightGroup::kScene;
        light->SetDirection(Q_Vec3(0.3f, 0.5f, -1.0f));
        light->SetDiffuse(Q_Color(1.0f, 1.0f, 1.0f, 1.0f));
        light->SetAmbient(Q_Color(0.4f, 0.4f, 0.4f, 1.0f));
        doc->m_Lights.AddTail(light);

        // The whole map from high above its south edge.
        camera.SetProjection(0.7853982f, static_cast<float>(kWidth) / kHeight, 5.0f, 1400.0f);
        camera.SetTarget(Q_Vec3(256.0f, 256.0f, 0.0f));
        camera.SetOrbitDegrees(560.0f, -90.0f, 35.0f);
        camera.Apply();
        terrain.CollectVisiblePatches();

        host = std::make_unique<CWedDocSceneHost>(doc.get());
        state.pTerrain = &terrain;
        state.bAnimate = true;
        state.bShowWater = true;
        return true;
    }

    // One frame; the triangles it drew.
    uint32_t Frame(uint32_t timeMs)
    {
        scene.Render(state, *host, nullptr, 0.0f, timeMs);
        Rast_Present();
        const CViewSceneCounts& counts = scene.GetCounts();
        return counts.nGroundTriangles + counts.nWaterTriangles + counts.nParticleTriangles +
               uint32_t(std::max(0, doc->m_PolyCounts[2]));
    }

    ~ObjectsScene()
    {
        host.reset();
        doc.reset();
        engine.Stop();
    }
};

// As many triangles in raw GL: one mesh, drawn once per draw with its own
// matrix, lit by one light and textured.
struct RawDraws {
    GLuint buffer = 0, texture = 0;
    GLsizei vertices = 0;
    uint32_t draws = 0;

    void Build(uint32_t triangles, uint32_t drawCount)
    {
        draws = drawCount;
        const uint32_t perDraw = std::max(1u, triangles / drawCount);
        // A fan of small triangles around the origin: position, normal, uv.
        std::vector<float> data;
        for (uint32_t t = 0; t < perDraw; ++t) {
            const float a0 = 6.2831853f * float(t) / float(perDraw), a1 = 6.2831853f * float(t + 1) / float(perDraw);
            const float points[3][2] = {{0.0f, 0.0f}, {std::cos(a0), std::sin(a0)}, {std::cos(a1), std::sin(a1)}};
            for (const auto& p : points) {
                const float v[8] = {p[0], p[1], 1.0f, 0.0f, 0.0f, 1.0f, 0.5f + 0.5f * p[0], 0.5f + 0.5f * p[1]};
                data.insert(data.end(), v, v + 8);
            }
        }
        vertices = GLsizei(perDraw * 3);
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        std::vector<uint32_t> pixels(64 * 64);
        for (uint32_t i = 0; i < pixels.size(); ++i)
            pixels[i] = ((i / 8 + i / 512) & 1) ? 0xFF8A7A4Eu : 0xFF4E8A3Au;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }

    uint32_t Draw() const
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        const double aspect = static_cast<double>(kWidth) / kHeight;
        const double top = 5.0 * std::tan(0.7853982 / 2.0) / aspect;
        glFrustum(-top * aspect, top * aspect, -top, top, 5.0, 1400.0);
        glMatrixMode(GL_MODELVIEW);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        const GLsizei stride = 8 * sizeof(float);
        glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(0));
        glNormalPointer(GL_FLOAT, stride, reinterpret_cast<const void*>(12));
        glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(24));
        for (uint32_t i = 0; i < draws; ++i) {
            glLoadIdentity();
            glTranslatef(-256.0f + 12.5f * float(i % 40), -200.0f + 12.5f * float((i / 40) % 40), -560.0f);
            glDrawArrays(GL_TRIANGLES, 0, vertices);
        }
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDisable(GL_LIGHTING);
        return uint32_t(vertices / 3) * draws;
    }
};

void BM_ObjectsFrame(benchmark::State& state)
{
    ObjectsScene view;
    if (!view.Start()) {
        state.SkipWithError("the level could not be set up");
        return;
    }
    uint32_t time = 0, triangles = 0;
    for (auto _ : state) {
        triangles = view.Frame(time += 16);
        glFinish();
    }
    SetRateCounter(state, 1, "fps");
    state.counters["triangles"] = triangles;
    state.counters["objects"] = view.placed;
    state.counters["visible"] = view.doc->m_VisibleObjects.count;
}

void BM_RawGLObjectsFrame(benchmark::State& state)
{
    ObjectsScene view;
    if (!view.Start()) {
        state.SkipWithError("the level could not be set up");
        return;
    }
    const uint32_t triangles = view.Frame(16);
    // One draw per visible thing plus one per terrain patch.
    Q_Terrain& terrain = *view.doc->GetTerrain();
    const uint32_t draws = view.doc->m_VisibleObjects.count + terrain.m_nPatchColumns * terrain.m_nPatchRows;
    RawDraws raw;
    raw.Build(triangles, std::max(1u, draws));
    RawGLTarget target(kWidth, kHeight);
    uint32_t drawn = 0;
    for (auto _ : state) {
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawn = raw.Draw();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        view.window.SwapBuffers();
        glFinish();
    }
    SetRateCounter(state, 1, "fps");
    state.counters["triangles"] = drawn;
    state.counters["draws"] = draws;
}

BENCHMARK(BM_ObjectsFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_RawGLObjectsFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--write-picture=", 16) == 0) {
            const std::string picture = std::filesystem::absolute(argv[i] + 16).string();
            ObjectsScene view;
            if (!view.Start())
                return 1;
            view.Frame(16);
            return WritePng(picture, kWidth, kHeight, view.window.ReadPixels()) ? 0 : 1;
        }
    RatioReporter reporter({"fps"});
    reporter.AddRatio("frames per second at 1024x768, 1,600 objects and 100 effects on 256 x 256 tiles",
                      "BM_ObjectsFrame", "view", "BM_RawGLObjectsFrame", "raw GL");
    IDirect3D7::KeepHeapForDraws(); // for the raw loops too, whichever runs first
    RunInterleaved(argc, argv, reporter);
    return 0;
}
