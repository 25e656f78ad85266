// Drawing many small models: N of the demo data's models (100, 400 and 1,600,
// every kind in turn, each playing its default animation) on a grid, lit by one
// directional light, on a small (320 x 240) offscreen surface, so that the
// draws themselves and not the filling of pixels are timed.  The poses are made
// once; a frame draws every model through Q_Model::Draw.  Beside it, in the
// same rounds (one frame of each side back to back, on windows of their own),
// a raw GL loop draws the same posed vertices with the same world transforms,
// lighting and one texture a model kind.  Prints the median models drawn per
// second of both at each N and their ratio.
#include "D3D7.h"
#include "d3d/Direct3D.h"
#include "DemoLayout.h"
#include "DemoNames.h"
#include "GLBench.h"
#include "PairedFrames.h"
#include "Q_AnimatedMesh.h"
#include "Q_Light.h"
#include "Q_LightMgr.h"
#include "Q_MeshData.h"
#include "Q_Model.h"
#include "Q_ModelSystem.h"
#include "Q_File.h"
#include "Q_Random.h"
#include "Q_Rasterizer.h"
#include "Q_StartPaths.h"
#include "Q_TextureMgr.h"
#include "d3d/D3DGL.h"
#include "d3d/D3DOffscreenWindow.h"
#include "d3d/Direct3DDevice.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr float kSpacing = 3.0f;

// The demo data folder, written once and made the start folder, with its
// model and texture archives mounted.
bool DemoFolder()
{
    static int state = 0;
    if (state == 0) {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() /
            ("zolmark_models_bench_" + std::to_string(static_cast<long>(getpid())));
        std::filesystem::create_directories(folder);
        state = demo::WriteDemoFolder(folder) ? 1 : -1;
        if (state == 1) {
            std::filesystem::current_path(folder);
            Q_RefreshStartDir();
            for (const char* archive : {"\\models\\Models.ZPK", "\\textures\\Textures.ZPK"}) {
                Q_String path(Q_StartPaths.m_szStartDir);
                path += archive;
                if (!Q_File::MountArchive(path, 1, 0))
                    state = -1;
            }
        }
    }
    return state == 1;
}

// Where model i of n stands: a square grid around the origin.
Q_Matrix4 Placement(uint32_t i, uint32_t n)
{
    const uint32_t side = static_cast<uint32_t>(std::ceil(std::sqrt(static_cast<double>(n))));
    const float offset = 0.5f * kSpacing * static_cast<float>(side - 1);
    Q_Matrix4 world;
    world.SetTranslationXYZ(kSpacing * static_cast<float>(i % side) - offset,
                            kSpacing * static_cast<float>(i / side) - offset, 0.0f);
    return world;
}

// The camera above the grid, seeing all of it.
void LookAtGrid(uint32_t n)
{
    const float side = kSpacing * std::ceil(std::sqrt(static_cast<float>(n)));
    Rasterizer_SetProjection(nullptr, 1.0f, static_cast<float>(kWidth) / kHeight, 1.0f, 4.0f * side + 100.0f);
    Rasterizer_SetView(nullptr, Q_Vec3(0.0f, -0.9f * side, 1.1f * side), Q_Vec3(0.0f, 0.0f, 0.0f),
                       Q_Vec3(0.0f, 0.0f, 1.0f));
}

// The rasterizer started on its window with N posed models and one light.
struct ModelScene {
    D3DOffscreenWindow window;
    Q_Random random;
    std::unique_ptr<Q_ModelSystem> system;
    std::vector<std::unique_ptr<Q_Model>> models;
    std::vector<Q_Matrix4> placements;
    Q_LightHandle light = nullptr;
    bool ok = false;

    explicit ModelScene(uint32_t n)
    {
        if (!DemoFolder() || !window.Create(kWidth, kHeight))
            return;
        if (!StartRasterizer(window))
            return;
        Q_TextureMgr::SetTextureFolder(Q_String(u"TEXTURES"));
        system = std::make_unique<Q_ModelSystem>();
        Q_String folder(Q_StartPaths.m_szStartDir);
        folder += "\\Models";
        if (!system->Init(&random, &random, folder, 0))
            return;
        const std::vector<demo::DemoModel>& kinds = demo::Models();
        for (uint32_t i = 0; i < n; ++i) {
            auto model = std::make_unique<Q_Model>();
            const demo::DemoModel& kind = kinds[i % kinds.size()];
            if (!model->Load(
                    Q_ModelRef{system.get(), Q_String((std::string(kind.name) + ".mdl").c_str()), 2}))
                return;
            model->PlayAnimation(model->FindDefaultAnimation(), 0, 0, 1);
            model->Advance(0, 0, 0, -1);
            placements.push_back(Placement(i, n));
            model->UpdatePose(0, placements.back());
            models.push_back(std::move(model));
        }
        light = Q_LightMgr::CreateLight();
        if (Q_Light* sun = Q_HandleToObject(light)) {
            sun->type = Q_LIGHT_DIRECTIONAL;
            sun->direction = Q_Vec3(0.3f, 0.4f, -0.866f);
            Q_LightMgr::EnableLight(light, 1);
        }
        LookAtGrid(n);
        Rast_SetLighting(1, 0);
        ok = true;
    }
    ~ModelScene()
    {
        models.clear();
        if (light)
            Q_LightMgr::DestroyLight(light);
        system.reset();
        Rasterizer_Shutdown();
    }
};

// One frame of the models through the rasterizer.
void DrawModels(ModelScene& scene)
{
    scene.window.MakeCurrent();
    Rast_BeginScene();
    for (size_t i = 0; i < scene.models.size(); ++i)
        scene.models[i]->Draw(scene.placements[i]);
    Rast_EndScene();
    glFinish();
}

// What the raw loop draws of one model: its posed vertices and triangles.
struct RawModel {
    std::vector<Q_MeshVertex> vertices;
    std::vector<uint16_t> indices;
    GLuint texture = 0;
    GLfloat modelView[16] = {};
};

// The raw GL side on a window and context of its own: the engine's posed
// vertices, its transforms and its light, one texture a model kind.
struct RawModels {
    D3DOffscreenWindow window;
    std::unique_ptr<RawGLTarget> target;
    std::vector<RawModel> models;
    std::vector<GLuint> textures;
    GLfloat projection[16] = {}, viewMatrix[16] = {}, towards[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    bool ok = false;

    explicit RawModels(ModelScene& scene)
    {
        // The transforms the engine's device was given.
        scene.window.MakeCurrent();
        IDirect3DDevice7* device = D3D7_GetDevice();
        D3DMATRIX view, deviceProjection, world, modelView, glProjection;
        device->GetTransform(D3DTRANSFORMSTATE_VIEW, &view);
        device->GetTransform(D3DTRANSFORMSTATE_PROJECTION, &deviceProjection);
        // Direct3D's depth 0..w as GL's -w..w, as the device layer does.
        D3DMATRIX depth = IDirect3DDevice7::Identity();
        depth.m[2][2] = 2.0f;
        depth.m[3][2] = -1.0f;
        IDirect3DDevice7::Multiply(deviceProjection, depth, glProjection);
        std::memcpy(projection, &glProjection.m[0][0], sizeof(projection));
        std::memcpy(viewMatrix, &view.m[0][0], sizeof(viewMatrix));
        D3DLIGHT7 sun;
        if (const Q_Light* light = Q_HandleToObject(scene.light);
            light && SUCCEEDED(device->GetLight(light->index, &sun))) {
            towards[0] = -sun.dvDirection.x;
            towards[1] = -sun.dvDirection.y;
            towards[2] = -sun.dvDirection.z;
        }
        for (size_t i = 0; i < scene.models.size(); ++i) {
            RawModel model;
            const Q_AnimatedMesh* mesh = scene.models[i]->GetAnimatedMesh();
            if (mesh && mesh->GetMesh() && mesh->GetVertices()) {
                const uint32_t count = mesh->GetMesh()->GetVertexCount();
                model.vertices.assign(mesh->GetVertices(), mesh->GetVertices() + count);
                const uint16_t* triangles = mesh->GetMesh()->GetTriangles();
                model.indices.assign(triangles, triangles + 3 * mesh->GetMesh()->GetTriangleCount());
            }
            Rasterizer_SetWorld(scene.placements[i]);
            device->GetTransform(D3DTRANSFORMSTATE_WORLD, &world);
            IDirect3DDevice7::Multiply(world, view, modelView);
            std::memcpy(model.modelView, &modelView.m[0][0], sizeof(model.modelView));
            models.push_back(std::move(model));
        }
        if (!window.Create(kWidth, kHeight))
            return;
        target = std::make_unique<RawGLTarget>(kWidth, kHeight);
        const size_t kinds = demo::Models().size();
        textures.resize(kinds);
        glGenTextures(static_cast<GLsizei>(kinds), textures.data());
        std::vector<uint32_t> texels(64 * 64, 0xFF8080C0u);
        for (GLuint texture : textures) {
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
        }
        for (size_t i = 0; i < models.size(); ++i)
            models[i].texture = textures[i % kinds];

        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection);
        glMatrixMode(GL_MODELVIEW);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        // The light in world space, through the view alone, as the device sends it.
        glLoadMatrixf(viewMatrix);
        glLightfv(GL_LIGHT0, GL_POSITION, towards);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        ok = true;
    }

    ~RawModels()
    {
        if (window.MakeCurrent()) {
            glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
            target.reset();
        }
    }

    void Frame()
    {
        window.MakeCurrent();
        glClear(GL_DEPTH_BUFFER_BIT);
        for (const RawModel& model : models) {
            if (model.indices.empty())
                continue;
            glBindTexture(GL_TEXTURE_2D, model.texture);
            glLoadMatrixf(model.modelView);
            const auto* base = reinterpret_cast<const uint8_t*>(model.vertices.data());
            glVertexPointer(3, GL_FLOAT, sizeof(Q_MeshVertex), base);
            glNormalPointer(GL_FLOAT, sizeof(Q_MeshVertex), base + 12);
            glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(Q_MeshVertex), base + 24);
            glTexCoordPointer(2, GL_FLOAT, sizeof(Q_MeshVertex), base + 32);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(model.indices.size()), GL_UNSIGNED_SHORT,
                           model.indices.data());
        }
        glFinish();
    }
};

// The rounds of each model count, printed once all have run.
std::vector<std::pair<uint32_t, PairedFrames>>& Results()
{
    static std::vector<std::pair<uint32_t, PairedFrames>> results;
    return results;
}

// Every iteration is one round: a frame of the models through the rasterizer
// and one of the raw loop, back to back.
void BM_ModelsBesideRawGL(benchmark::State& state)
{
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    ModelScene scene(n);
    if (!scene.ok) {
        state.SkipWithError("no offscreen GL or no demo models");
        return;
    }
    RawModels raw(scene);
    if (!raw.ok) {
        state.SkipWithError("no offscreen GL");
        return;
    }
    PairedFrames rounds;
    for (auto _ : state)
        rounds.Round([&] { DrawModels(scene); }, [&] { raw.Frame(); });
    rounds.DropWarmUp(5);
    state.counters["rasterizer"] = benchmark::Counter(n / rounds.MedianA());
    state.counters["raw GL"] = benchmark::Counter(n / rounds.MedianB());
    state.counters["ratio"] = rounds.MedianB() / rounds.MedianA();
    Results().emplace_back(n, rounds);
}

// Rounds enough for about 3 seconds of frames on each side at each count.
BENCHMARK(BM_ModelsBesideRawGL)->Args({100})->Iterations(700)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ModelsBesideRawGL)->Args({400})->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ModelsBesideRawGL)->Args({1600})->Iterations(120)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Both sides run under the heap the device keeps for large draws.
    IDirect3D7::KeepHeapForDraws();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [n, rounds] : Results())
        rounds.Print("models drawn per second, " + std::to_string(n) + " models", "rasterizer", "raw GL", n);
    return 0;
}
