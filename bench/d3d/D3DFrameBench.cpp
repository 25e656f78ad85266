// An empty frame (begin, clear of colour and Z, end, present) on a 1024 x 768
// offscreen surface, through the rasterizer table and as the same GL work done
// directly, in one run; prints both rates and their ratio.
#include "GLBench.h"
#include "Q_Color.h"
#include "Q_Rasterizer.h"
#include "d3d/D3DGL.h"
#include "d3d/D3DOffscreenWindow.h"
#include "d3d/Direct3D.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

void BM_RasterizerFrame(benchmark::State& state)
{
    D3DOffscreenWindow window;
    if (!window.Create(kWidth, kHeight)) {
        state.SkipWithError("no offscreen GL");
        return;
    }
    Q_DisplayMode mode;
    mode.SetDefaults();
    mode.nMode = 14;
    if (Rasterizer_Startup(1, &mode, &window) < 0) {
        state.SkipWithError("no device");
        return;
    }
    const Q_Color colour(0xFF204060u);
    for (auto _ : state) {
        Rast_BeginScene();
        Rast_Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour);
        Rast_EndScene();
        Rast_Present();
        glFinish();
    }
    SetRateCounter(state, 1, "fps");
    Rasterizer_Shutdown();
}

void BM_RawGLFrame(benchmark::State& state)
{
    D3DOffscreenWindow window;
    if (!window.Create(kWidth, kHeight)) {
        state.SkipWithError("no offscreen GL");
        return;
    }
    // The same objects the layer makes, copied to the window's framebuffer.
    RawGLTarget target(kWidth, kHeight);
    for (auto _ : state) {
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, kWidth, kHeight);
        glClearColor(0x20 / 255.0f, 0x40 / 255.0f, 0x60 / 255.0f, 1.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        window.SwapBuffers();
        glFinish();
    }
    SetRateCounter(state, 1, "fps");
}

// Frames per second of both loops, measured over a fixed time each.
// Five repetitions each, interleaved at random, so that a busy machine slows
// both loops alike; the ratio is taken of the medians.
BENCHMARK(BM_RasterizerFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_RawGLFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Repetitions(5)->UseRealTime();

class RateReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")
                continue;
            double seconds = run.GetAdjustedRealTime() * 1e-6; // microseconds per frame
            double fps = seconds > 0.0 ? 1.0 / seconds : 0.0;
            if (run.benchmark_name().find("Rasterizer") != std::string::npos)
                m_rasterizer = fps;
            else
                m_raw = fps;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (m_rasterizer > 0.0 && m_raw > 0.0)
            std::printf("\nmedian frames per second at %dx%d: rasterizer %.1f, raw GL %.1f, ratio %.3f\n",
                        kWidth, kHeight, m_rasterizer, m_raw, m_rasterizer / m_raw);
    }

  private:
    double m_rasterizer = 0.0;
    double m_raw = 0.0;
};

} // namespace

int main(int argc, char** argv)
{
    // Interleaved repetitions unless asked otherwise.
    RateReporter reporter;
    IDirect3D7::KeepHeapForDraws(); // for the raw loop too, whichever runs first
    RunInterleaved(argc, argv, reporter);
    return 0;
}
