// The game camera on a 256 x 256-tile map of rolling hills, on a headless
// rasterizer: the attach (13 x 13 smoothing of every vertex, then halving the
// grid) and one frame's update while the right arrow is held.
#include "Q_GameCamera.h"
#include "Q_Input.h"
#include "Q_Rasterizer.h"
#include "Q_Terrain.h"
#include "d3d/D3DOffscreenWindow.h"
#include "dinput/DInputKeys.h"
#include "dinput/DInputWindow.h"

#include "GLBench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr uint32_t kMapSize = 256;

// Shared by both benchmarks. The constructor returns at the first step that fails, which leaves
// `ok` false, and each benchmark checks that before it touches the terrain.
struct Scene {
    D3DOffscreenWindow window;
    DInputWindow input;
    std::unique_ptr<Q_Terrain> terrain;
    bool ok = false;

    Scene()
    {
        if (!D3DOffscreenWindow::IsAvailable() || !window.Create(64, 64))
            return;
        if (!StartRasterizer(window))
            return;
        terrain = std::make_unique<Q_Terrain>();
        if (!terrain->Create(kMapSize, kMapSize, nullptr))
            return;
        // Heights stay within -4 to 4; the hills repeat about every 63 columns and 90 rows.
        for (uint32_t r = 0; r < terrain->m_nVertexRows; ++r)
            for (uint32_t c = 0; c < terrain->m_nVertexColumns; ++c)
                terrain->m_pVertices[c + r * terrain->m_nVertexColumns].height =
                    4.0f * std::sin(0.1f * static_cast<float>(c)) * std::cos(0.07f * static_cast<float>(r));
        input.Activate(true);
        ok = Input_Init(nullptr, input.Handle(), 50) == 1;
    }
    ~Scene()
    {
        // The terrain goes before the rasterizer shuts down; the window, a member, is destroyed
        // only after this body has run.
        terrain.reset();
        Input_ResetModule();
        Rasterizer_Shutdown();
    }
};

// Set by main before the benchmarks run, which read it without a null check.
Scene* g_scene = nullptr;

void BM_Attach(benchmark::State& state)
{
    if (!g_scene->ok) {
        state.SkipWithError("no headless rasterizer");
        return;
    }
    Q_GameCamera camera;
    // The same camera is attached again on each pass, so its construction stays out of the timing.
    for (auto _ : state)
        benchmark::DoNotOptimize(camera.Attach(g_scene->terrain.get()));
}
BENCHMARK(BM_Attach)->Unit(benchmark::kMillisecond);

void BM_UpdateWhileScrolling(benchmark::State& state)
{
    if (!g_scene->ok) {
        state.SkipWithError("no headless rasterizer");
        return;
    }
    Q_GameCamera camera;
    camera.Attach(g_scene->terrain.get());
    camera.Activate();
    g_scene->input.SetKey(DIK_RIGHT, true);
    for (auto _ : state) {
        // The library picks the number of passes, so the target wraps to 0 at the right edge and a
        // long run keeps crossing the map.
        if (camera.m_fTargetX >= static_cast<float>(g_scene->terrain->m_nWorldWidth))
            camera.m_fTargetX = 0.0f;
        camera.Update();
    }
    // The input window is shared, so a key left down would carry over into later runs.
    g_scene->input.SetKey(DIK_RIGHT, false);
}
BENCHMARK(BM_UpdateWhileScrolling)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Scene scene;
    g_scene = &scene;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_scene = nullptr;
    return 0;
}
