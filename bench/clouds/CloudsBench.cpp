// The cloud layer's composition (fade, octave sum, threshold, sharpness and
// upload) on a headless rasterizer, for one to four octaves.
#include "Q_Clouds.h"
#include "Q_Rasterizer.h"
#include "d3d/D3DOffscreenWindow.h"

#include <benchmark/benchmark.h>

namespace {

void BM_CloudComposition(benchmark::State& state)
{
    D3DOffscreenWindow window;
    if (!window.Create(64, 64)) {
        state.SkipWithError("no offscreen GL");
        return;
    }
    Q_DisplayMode mode;
    mode.SetDefaults();
    mode.nMode = 10;
    if (Rasterizer_Startup(1, &mode, &window) < 0) {
        state.SkipWithError("no device");
        return;
    }
    {
        Q_Clouds clouds;
        if (!clouds.Create(Q_String("EditorCloudTexture"), 1, static_cast<uint32_t>(state.range(0)), 0.99f)) {
            state.SkipWithError("no cloud texture");
        } else {
            uint32_t now = 0;
            for (auto _ : state) {
                clouds.m_nSkipCounter = 0; // compose on every call
                clouds.Update(now += 16, 0.3f);
                benchmark::DoNotOptimize(clouds.GetPixels()[0]);
            }
            state.SetItemsProcessed(state.iterations() * clouds.GetSize() * clouds.GetSize());
        }
    }
    Rasterizer_Shutdown();
}
BENCHMARK(BM_CloudComposition)->DenseRange(1, 4);

} // namespace

BENCHMARK_MAIN();
