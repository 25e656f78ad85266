// The terrain's ground pass on a headless rasterizer: the cull through the top
// tree and the patch trees, the streamed draw of the visible blocks, and
// picking over a 256 x 256-tile map with rolling hills.
#include "Q_Rasterizer.h"
#include "Q_Terrain.h"
#include "d3d/D3DOffscreenWindow.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// A started rasterizer with a refreshed 256 x 256 terrain; null when there is
// no offscreen GL here.
struct Scene {
    D3DOffscreenWindow window;
    std::unique_ptr<Q_Terrain> terrain;

    bool Start()
    {
        if (!window.Create(256, 256))
            return false;
        Q_DisplayMode mode;
        mode.SetDefaults();
        mode.nMode = 10;
        if (Rasterizer_Startup(1, &mode, &window) < 0)
            return false;
        terrain = std::make_unique<Q_Terrain>();
        if (!terrain->Create(256, 256, nullptr))
            return false;
        for (uint32_t r = 0; r <= 256; ++r)
            for (uint32_t c = 0; c <= 256; ++c)
                terrain->m_pVertices[c + r * 257].height =
                    4.0f * std::sin(0.1f * static_cast<float>(c)) * std::cos(0.13f * static_cast<float>(r));
        terrain->RefreshAllPatches(1, 1);
        return true;
    }
    ~Scene()
    {
        terrain.reset();
        Rasterizer_Shutdown();
    }
};

// range(0): the camera's height above the map's centre; 600 sees it whole.
void LookDown(float height)
{
    Rasterizer_SetProjection(nullptr, 1.5707964f, 1.0f, 1.0f, height + 100.0f);
    Rasterizer_SetView(nullptr, Q_Vec3(256.0f, 256.0f, height), Q_Vec3(256.0f, 256.0f, 0.0f),
                       Q_Vec3(0.0f, 1.0f, 0.0f));
}

void BM_CollectVisiblePatches(benchmark::State& state)
{
    Scene scene;
    if (!scene.Start()) {
        state.SkipWithError("no offscreen GL");
        return;
    }
    LookDown(static_cast<float>(state.range(0)));
    for (auto _ : state) {
        scene.terrain->CollectVisiblePatches();
        benchmark::DoNotOptimize(scene.terrain->m_visibleBlocks.count);
    }
    state.SetItemsProcessed(state.iterations() * scene.terrain->m_visibleBlocks.count);
}
BENCHMARK(BM_CollectVisiblePatches)->Arg(60)->Arg(600);

void BM_DrawGround(benchmark::State& state)
{
    Scene scene;
    if (!scene.Start()) {
        state.SkipWithError("no offscreen GL");
        return;
    }
    LookDown(static_cast<float>(state.range(0)));
    scene.terrain->CollectVisiblePatches();
    for (auto _ : state) {
        Rast_BeginScene();
        benchmark::DoNotOptimize(scene.terrain->Draw());
        Rast_EndScene();
        Rast_Present();
    }
    state.SetItemsProcessed(state.iterations() * scene.terrain->m_visibleBlocks.count);
}
BENCHMARK(BM_DrawGround)->Arg(60)->Arg(600);

void BM_PickRay(benchmark::State& state)
{
    Scene scene;
    if (!scene.Start()) {
        state.SkipWithError("no offscreen GL");
        return;
    }
    // A shallow ray from one corner that crosses the map before it meets a hill.
    const Q_Vec3 origin(1.0f, 3.0f, 6.0f);
    Q_Vec3 direction(1.0f, 0.9f, -0.004f);
    direction.Normalize();
    Q_Vec3 hit;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.terrain->PickRay(origin, direction, &hit, nullptr));
}
BENCHMARK(BM_PickRay);

} // namespace

BENCHMARK_MAIN();
