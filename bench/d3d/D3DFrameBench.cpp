// An empty frame (begin, clear of colour and Z, end, present) on a 1024 x 768
// offscreen surface, through the rasterizer table and as the same GL work done
// directly, in one run; prints both rates and their ratio.
#include "GLBench.h"
#include "PairedFrames.h"
#include "Q_Color.h"
#include "Q_Rasterizer.h"
#include "d3d/D3DGL.h"
#include "d3d/D3DOffscreenWindow.h"
#include "d3d/Direct3D.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

// The window the rasterizer draws into: one for the whole run, since the
// driver keeps the window of its first device for good.  Never destroyed:
// the layer's lists of surfaces and buffers, made after it, go first at exit.
D3DOffscreenWindow* RasterizerWindow()
{
    static D3DOffscreenWindow& window = *new D3DOffscreenWindow;
    static const bool made = window.Create(kWidth, kHeight);
    return made ? &window : nullptr;
}

// The rasterizer on its window, in the benchmark's display mode.
struct RasterizerFrame {
    D3DOffscreenWindow* window = RasterizerWindow();
    const Q_Color colour{0xFF204060u};
    bool ok = false;

    RasterizerFrame()
    {
        if (!window)
            return;
        Q_DisplayMode mode;
        mode.SetDefaults();
        mode.nMode = 14;
        ok = Rasterizer_Startup(1, &mode, window) >= 0;
    }
    ~RasterizerFrame()
    {
        if (ok)
            Rasterizer_Shutdown();
    }
    void Frame()
    {
        window->MakeCurrent();
        Rast_BeginScene();
        Rast_Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour);
        Rast_EndScene();
        Rast_Present();
        glFinish();
    }
};

// The same GL work done directly: the objects the layer makes, cleared and
// copied to the window's framebuffer.
struct RawGLFrame {
    D3DOffscreenWindow window;
    std::unique_ptr<RawGLTarget> target;
    bool ok = false;

    RawGLFrame()
    {
        if (!window.Create(kWidth, kHeight))
            return;
        target = std::make_unique<RawGLTarget>(kWidth, kHeight);
        ok = true;
    }
    ~RawGLFrame()
    {
        if (ok && window.MakeCurrent())
            target.reset();
    }
    void Frame()
    {
        window.MakeCurrent();
        glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, kWidth, kHeight);
        glClearColor(0x20 / 255.0f, 0x40 / 255.0f, 0x60 / 255.0f, 1.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target->framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        window.SwapBuffers();
        glFinish();
    }
};

template <typename Scene> void RunAlone(benchmark::State& state)
{
    Scene scene;
    if (!scene.ok) {
        state.SkipWithError("no offscreen GL or no device");
        return;
    }
    for (auto _ : state)
        scene.Frame();
    SetRateCounter(state, 1, "fps");
}

void BM_RasterizerFrame(benchmark::State& state)
{
    RunAlone<RasterizerFrame>(state);
}

void BM_RawGLFrame(benchmark::State& state)
{
    RunAlone<RawGLFrame>(state);
}

// Both frames in rounds, back to back, the order alternating (the figures a
// busy machine moves least).
PairedFrames& Rounds()
{
    static PairedFrames rounds;
    return rounds;
}

void BM_PairedFrames(benchmark::State& state)
{
    RasterizerFrame ours;
    RawGLFrame raw;
    if (!ours.ok || !raw.ok) {
        state.SkipWithError("no offscreen GL or no device");
        return;
    }
    PairedFrames rounds;
    for (auto _ : state)
        rounds.Round([&] { ours.Frame(); }, [&] { raw.Frame(); });
    rounds.DropWarmUp(3);
    state.counters["ratio"] = rounds.MedianB() / rounds.MedianA();
    Rounds() = rounds;
}

// Frames per second of both loops, measured over a fixed time each.
// Five repetitions each, interleaved at random, so that a busy machine slows
// both loops alike; the ratio is taken of the medians.
BENCHMARK(BM_RasterizerFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_RawGLFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Repetitions(5)->UseRealTime();
// Rounds enough for some 3 seconds of frames a side.
BENCHMARK(BM_PairedFrames)->Iterations(600)->Unit(benchmark::kMicrosecond)->UseRealTime();

class RateReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median" ||
                run.benchmark_name().find("Paired") != std::string::npos)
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
        if (Rounds().Count() > 0)
            Rounds().Print("frames per second at " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                               ", frames in pairs",
                           "rasterizer", "raw GL", 1.0);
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
