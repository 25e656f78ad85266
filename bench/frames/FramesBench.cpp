// The running editor's 3D view on the largest level (256 x 256 tiles, 1,600
// placed objects), on a private X server with a window manager, driven from
// outside as a person would (xdotool: the pointer over the view, keys, the
// File menu).  Its buffer swaps and each frame's first clear are timestamped
// by the preloaded swaptime library (bench/swaptime), its processor time read
// from /proc.  One session:
//
//   animated   Animate World on, the pointer resting over the view (which
//              takes the keyboard): the frame rate, beside what its frames
//              allow in the same run, min(60, 1000 / median drawing time in
//              ms) (a frame's drawing time: from its first drawing call to
//              the end of its swap), and their ratio;
//   unfocused  Animate World on, the History window holding the keyboard
//              (shown by H, then its title clicked);
//   idle       Animate World off, the pointer resting over the view;
//   save-as    the Save As dialog open, Animate World on.
//
// For each: frames a second and the editor's processor use in % of one core
// over the phase.  Then, in a second session, the pointer-to-picture latency
// of the Smooth Height brush on a new level's flat 256-tile ground (no
// objects in the way; a stroke leaves it flat), Animate World on and off,
// with the pointer hovering and with the left button held (a stroke): the
// pointer jumps between two points of the view (XTest), the screen under the
// point it went to is read back until the brush's red footprint shows there,
// and the swap that showed it is found among the stamps.  Beside each
// latency, the same run's frame: the median time between swaps and the
// median drawing time; "late" counts the trials whose footprint was not in
// the first frame begun after the move.  ZOLMARK_FRAMES_LATENCY_TRIALS
// (default 30) sets the trials of each.  Run by hand;
// ZOLMARK_FRAMES_PHASE_SECONDS (default 5)
// sets each phase's length, ZOLMARK_FRAMES_WINDOW=<w>x<h> the frame's size
// (default the size it opens with, 1100 x 760; the screen is 1280 x 1024).  The editor's environment may be
// given more (LP_NUM_THREADS, ...) through this program's own;
// ZOLMARK_FRAMES_SHOTS=<folder> keeps pictures of the screen on the way.
//
// --write-level=<file.vmp> only writes the level (to run the editor on it by
// hand); --editor=<program> runs that build of the editor instead of this
// tree's (an older one, to compare).
#include "CommandOutput.h"
#include "DemoDocument.h"
#include "EditorRun.h"
#include "LargestLevel.h"
#include "LevelBench.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct PhaseResult {
    const char* name = "";
    double seconds = 0.0;
    double frames = 0.0;
    double medianDrawMs = 0.0;
    double cpuPercent = 0.0;
    bool measured = false;
};

// Runs a command to its end; its standard output.
std::string Run(const std::vector<std::string>& args)
{
    return CommandOutput(args);
}

// One trial of the pointer-to-picture latency: when the pointer was moved and
// when the screen under its new place first showed the footprint (0: never).
struct LatencyTrial {
    uint64_t moved = 0, seen = 0;
};

struct LatencyResult {
    const char* name = "";
    int trials = 0, seen = 0, late = 0;
    double medianMs = 0.0, maxMs = 0.0; // move to the end of the swap that showed it
    double medianFrameMs = 0.0;         // between the phase's swaps
    double medianDrawMs = 0.0;          // first clear to swap end
    bool measured = false;
};

// The brush's footprint adds red: the pixels whose red rose against their
// green since `before` (the cloud shadows passing darken all three alike).
int FootprintPixels(const std::vector<uint32_t>& before, const std::vector<uint32_t>& now)
{
    auto tint = [](uint32_t rgb) { return int((rgb >> 16) & 0xFF) - int((rgb >> 8) & 0xFF); };
    int count = 0;
    for (size_t i = 0; i < std::min(before.size(), now.size()); ++i)
        if (tint(now[i]) - tint(before[i]) >= 24)
            ++count;
    return count;
}

// The editor that runs (--editor).
std::string g_editor = ZOLMARK_EDITOR;

class EditorSession {
  public:
    ~EditorSession() { End(); }

    // The editor on the largest level, or with `plain` on a new level's
    // flat ground with nothing placed (the latency's level).
    bool Begin(std::string& why, bool plain = false)
    {
        if (!m_demo.Start("frames") || !m_demo.NewLevel(CWedDoc::kSizeVeryLarge, 256)) {
            why = "no 256-tile level (no EGL or no demo data)";
            return false;
        }
        const char* name = plain ? "Plain" : "Largest";
        if (plain)
            MakePlainLevel(*m_demo.doc);
        else
            MakeLargestLevel(*m_demo.doc);
        m_level = m_demo.folder / "Levels" / (std::string(name) + ".vmp");
        if (!m_demo.doc->OnSaveDocument(EnginePath(m_level))) {
            why = "the level was not saved";
            return false;
        }
        m_swaps = m_demo.folder / "swaps.txt";
        m_server = StartServer(why);
        if (!m_server)
            return false;
        m_wm = StartProgram({"openbox", "--sm-disable"});
        Sleep(1.0);
        const fs::path home = m_demo.folder / "home";
        fs::create_directories(home / "config");
        fs::create_directories(home / "data");
        m_editor = StartProgram(
            {g_editor, m_level.string()},
            {"LD_PRELOAD=" + std::string(ZOLMARK_SWAPTIME), "SWAPTIME_FILE=" + m_swaps.string(),
             "XDG_CONFIG_HOME=" + (home / "config").string(), "XDG_DATA_HOME=" + (home / "data").string(),
             "SDL_AUDIODRIVER=dummy", "GSETTINGS_BACKEND=memory"},
            m_demo.folder, -1, m_demo.folder / "editor.log");
        // The level's name in the title: it opened.
        for (int i = 0; i < 600 && m_window.empty(); ++i) {
            Sleep(0.1);
            if (waitpid(m_editor, nullptr, WNOHANG) != 0) {
                why = "the editor ended";
                m_editor = 0;
                return false;
            }
            std::istringstream found(Run({"xdotool", "search", "--onlyvisible", "--name", name}));
            found >> m_window;
        }
        if (m_window.empty()) {
            why = "no editor window with the level";
            return false;
        }
        Run({"xdotool", "windowactivate", "--sync", m_window});
        Run({"xdotool", "windowmove", "--sync", m_window, "0", "0"});
        if (const char* size = std::getenv("ZOLMARK_FRAMES_WINDOW")) {
            int width = 0, height = 0;
            if (std::sscanf(size, "%dx%d", &width, &height) == 2 && width > 0 && height > 0)
                Run({"xdotool", "windowsize", "--sync", m_window, std::to_string(width),
                     std::to_string(height)});
        }
        PointAtView();
        Sleep(2.0);
        ScreenShot("opened");
        return true;
    }

    void PointAtView()
    {
        // The 3D view is the frame's right pane.
        Run({"xdotool", "mousemove", "--window", m_window, "700", "400"});
        Sleep(0.1);
        Run({"xdotool", "mousemove", "--window", m_window, "702", "402"});
    }

    // The brush palette's third cell (the third smallest brush), in the form
    // at the frame's left.
    void ClickSmallBrush()
    {
        Run({"xdotool", "mousemove", "--window", m_window, "121", "123", "click", "1"});
        Sleep(0.3);
    }

    // A click on the title bar of the editor's window named `title` (the
    // window manager's decoration, a few pixels above the window).
    bool ClickTitleOf(const std::string& title)
    {
        std::istringstream found(Run({"xdotool", "search", "--onlyvisible", "--name", "^" + title}));
        std::string window;
        if (!(found >> window))
            return false;
        std::istringstream geometry(Run({"xdotool", "getwindowgeometry", "--shell", window}));
        int x = -1, y = -1, width = 0;
        for (std::string line; std::getline(geometry, line);) {
            std::sscanf(line.c_str(), "X=%d", &x);
            std::sscanf(line.c_str(), "Y=%d", &y);
            std::sscanf(line.c_str(), "WIDTH=%d", &width);
        }
        if (x < 0 || y < 0 || width <= 0)
            return false;
        Run({"xdotool", "mousemove", std::to_string(x + width / 2), std::to_string(std::max(0, y - 8)),
             "click", "1"});
        return true;
    }

    // The pointer jumps between two points of the view on the frame's row
    // `row`, `trials` times; with `stroke` the left button is held
    // throughout.
    LatencyResult MeasureLatency(const char* name, int trials, bool stroke, int row)
    {
        LatencyResult result;
        result.name = name;
        if (!m_display)
            m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return result;
        Window child = 0;
        const Window window = Window(std::stoul(m_window));
        const int places[2][2] = {{420, row}, {880, row}};
        int root[2][2] = {};
        for (int i = 0; i < 2; ++i)
            XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), places[i][0], places[i][1],
                                  &root[i][0], &root[i][1], &child);
        const int half = 24;
        std::vector<LatencyTrial> done;
        XTestFakeMotionEvent(m_display, -1, root[0][0], root[0][1], CurrentTime);
        XSync(m_display, False);
        Sleep(0.3);
        if (stroke) {
            XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
            XSync(m_display, False);
            Sleep(0.3);
        }
        const uint64_t begin = NowNs();
        for (int trial = 0; trial < trials; ++trial) {
            const int* to = root[(trial + 1) % 2];
            const std::vector<uint32_t> before = ReadSquare(m_display, to[0], to[1], half);
            LatencyTrial measured;
            measured.moved = NowNs();
            XTestFakeMotionEvent(m_display, -1, to[0], to[1], CurrentTime);
            XFlush(m_display);
            while (NowNs() - measured.moved < 500'000'000ull) {
                if (FootprintPixels(before, ReadSquare(m_display, to[0], to[1], half)) >= 12) {
                    measured.seen = NowNs();
                    break;
                }
            }
            done.push_back(measured);
            Sleep(0.25); // the footprint settles and the frames rest
        }
        const uint64_t end = NowNs();
        if (stroke) {
            XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
            XSync(m_display, False);
            Sleep(0.5);
            // The level's water gather point has no lake: a stroke's end
            // says so in a message, which OK closes.
            std::istringstream found(Run({"xdotool", "search", "--onlyvisible", "--name", "^Zolmark$"}));
            std::string box;
            if (found >> box) {
                Run({"xdotool", "windowactivate", "--sync", box});
                PressKey("Return");
                Sleep(0.5);
                PointAtView();
                Sleep(0.3);
            }
        }

        const std::vector<Swap> swaps = ReadSwaps(m_swaps, m_editor);
        std::vector<double> latencies, intervals, draws;
        for (size_t i = 0; i < swaps.size(); ++i) {
            if (swaps[i].swapEnd < begin || swaps[i].swapEnd >= end)
                continue;
            if (i > 0 && swaps[i - 1].swapEnd >= begin)
                intervals.push_back(double(swaps[i].swapEnd - swaps[i - 1].swapEnd) * 1e-6);
            if (swaps[i].frameBegin && swaps[i].frameBegin <= swaps[i].swapEnd)
                draws.push_back(double(swaps[i].swapEnd - swaps[i].frameBegin) * 1e-6);
        }
        for (const LatencyTrial& trial : done) {
            ++result.trials;
            if (!trial.seen)
                continue;
            ++result.seen;
            // The swap that showed it: the last one ended before it was seen.
            size_t shown = swaps.size();
            for (size_t i = 0; i < swaps.size() && swaps[i].swapEnd <= trial.seen; ++i)
                shown = i;
            if (shown == swaps.size() || swaps[shown].swapEnd < trial.moved) {
                ++result.late; // no swap after the move: counted as late
                latencies.push_back(double(trial.seen - trial.moved) * 1e-6);
                continue;
            }
            latencies.push_back(double(swaps[shown].swapEnd - trial.moved) * 1e-6);
            // The first frame begun after the move.
            size_t first = shown;
            for (size_t i = 0; i < swaps.size(); ++i)
                if (swaps[i].frameBegin > trial.moved) {
                    first = i;
                    break;
                }
            if (shown > first)
                ++result.late;
        }
        result.medianMs = Median(latencies);
        result.maxMs = latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end());
        result.medianFrameMs = Median(intervals);
        result.medianDrawMs = Median(draws);
        result.measured = true;
        return result;
    }

    PhaseResult Measure(const char* name, double seconds)
    {
        PhaseResult result;
        result.name = name;
        const uint64_t begin = NowNs();
        const double cpuBefore = ProcessSeconds(m_editor);
        Sleep(seconds);
        const double cpuAfter = ProcessSeconds(m_editor);
        const uint64_t end = NowNs();
        result.seconds = double(end - begin) * 1e-9;
        std::vector<double> draws;
        for (const Swap& swap : ReadSwaps(m_swaps, m_editor)) {
            if (swap.swapEnd < begin || swap.swapEnd >= end)
                continue;
            result.frames += 1.0;
            if (swap.frameBegin && swap.frameBegin <= swap.swapEnd)
                draws.push_back(double(swap.swapEnd - swap.frameBegin) * 1e-6);
        }
        result.medianDrawMs = Median(draws);
        result.cpuPercent = 100.0 * (cpuAfter - cpuBefore) / result.seconds;
        result.measured = true;
        return result;
    }

    void End()
    {
        if (m_display)
            XCloseDisplay(m_display);
        m_display = nullptr;
        StopProgram(m_editor);
        m_editor = 0;
        StopProgram(m_wm);
        m_wm = 0;
        StopProgram(m_server);
        m_server = 0;
    }

  private:
    DemoDocument m_demo;
    fs::path m_level, m_swaps;
    pid_t m_server = 0, m_wm = 0, m_editor = 0;
    std::string m_window;
    Display* m_display = nullptr;
};

std::vector<PhaseResult> g_results;
std::vector<LatencyResult> g_latencies;
std::string g_failure;

void RunSession()
{
    const char* lengthText = std::getenv("ZOLMARK_FRAMES_PHASE_SECONDS");
    const double length = lengthText ? std::max(1.0, std::atof(lengthText)) : 5.0;
    EditorSession session;
    if (!session.Begin(g_failure))
        return;
    g_results.push_back(session.Measure("animated", length));
    // H shows the History window and leaves the keyboard with the view; a
    // click on the window's title gives it the keyboard.
    PressKey("h");
    Sleep(1.0);
    if (!session.ClickTitleOf("History")) {
        g_failure = "no History window";
        return;
    }
    Sleep(1.0);
    ScreenShot("history");
    g_results.push_back(session.Measure("unfocused", length));
    PressKey("h"); // the frame's key hides it again
    Sleep(0.5);
    session.PointAtView();
    Sleep(0.5);
    PressKey("a"); // Animate World off
    Sleep(1.0);
    g_results.push_back(session.Measure("idle", length));
    PressKey("a");
    Sleep(0.5);
    PressKey("alt+f");
    Sleep(0.5);
    PressKey("a"); // File, Save As...
    Sleep(1.5);
    g_results.push_back(session.Measure("save-as", length));
    PressKey("Escape");
    Sleep(1.0);

    session.End();
}

void RunLatencySession()
{
    const char* trialsText = std::getenv("ZOLMARK_FRAMES_LATENCY_TRIALS");
    const int trials = trialsText ? std::max(2, std::atoi(trialsText)) : 30;
    EditorSession session;
    if (!session.Begin(g_failure, true))
        return;
    // Smooth Height: its footprint follows the pointer, and its strokes leave
    // the flat ground as it is (the points stay on the ground they had).
    PressKey("F4");
    Sleep(0.5);
    session.ClickSmallBrush();
    session.PointAtView();
    Sleep(0.5);
    ScreenShot("paint-height");
    g_latencies.push_back(session.MeasureLatency("hover, animated", trials, false, 250));
    g_latencies.push_back(session.MeasureLatency("stroke, animated", trials, true, 350));
    ScreenShot("animated");
    PressKey("a"); // Animate World off
    Sleep(0.5);
    g_latencies.push_back(session.MeasureLatency("hover, still", trials, false, 450));
    g_latencies.push_back(session.MeasureLatency("stroke, still", trials, true, 550));
    ScreenShot("still");
}

void BM_PointerLatency(benchmark::State& state, size_t index)
{
    for (auto _ : state) {
        if (index >= g_latencies.size() || !g_latencies[index].measured) {
            state.SkipWithError(g_failure.empty() ? "not measured" : g_failure.c_str());
            return;
        }
        state.SetIterationTime(g_latencies[index].medianMs * 1e-3);
    }
    const LatencyResult& result = g_latencies[index];
    state.counters["seen"] = result.seen;
    state.counters["trials"] = result.trials;
    state.counters["late"] = result.late;
    state.counters["max_ms"] = result.maxMs;
    state.counters["frame_ms"] = result.medianFrameMs;
    state.counters["draw_ms"] = result.medianDrawMs;
}

void BM_EditorPhase(benchmark::State& state, size_t index)
{
    for (auto _ : state) {
        if (index >= g_results.size()) {
            state.SkipWithError(g_failure.empty() ? "not measured" : g_failure.c_str());
            return;
        }
        state.SetIterationTime(g_results[index].seconds);
    }
    const PhaseResult& result = g_results[index];
    state.counters["fps"] = result.frames / result.seconds;
    state.counters["cpu_%"] = result.cpuPercent;
    if (result.medianDrawMs > 0.0) {
        state.counters["draw_ms"] = result.medianDrawMs;
        const double allowed = std::min(60.0, 1000.0 / result.medianDrawMs);
        state.counters["allowed_fps"] = allowed;
        state.counters["ratio"] = result.frames / result.seconds / allowed;
    }
}

} // namespace

int WriteLevel(const fs::path& file)
{
    DemoDocument demo;
    if (!demo.Start("frames") || !demo.NewLevel(CWedDoc::kSizeVeryLarge, 256)) {
        std::fprintf(stderr, "no 256-tile level (no EGL or no demo data)\n");
        return 1;
    }
    MakeLargestLevel(*demo.doc);
    const fs::path made = demo.folder / "Levels" / "Largest.vmp";
    std::error_code error;
    if (!demo.doc->OnSaveDocument(EnginePath(made)) ||
        !fs::copy_file(made, file, fs::copy_options::overwrite_existing, error)) {
        std::fprintf(stderr, "the level was not written to %s\n", file.c_str());
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    // The benchmark's own document makes no sound.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string writeLevel = "--write-level=", editor = "--editor=";
    std::vector<char*> kept;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], writeLevel.c_str(), writeLevel.size()) == 0)
            return WriteLevel(fs::absolute(argv[i] + writeLevel.size()));
        if (std::strncmp(argv[i], editor.c_str(), editor.size()) == 0)
            g_editor = fs::absolute(argv[i] + editor.size()).string();
        else
            kept.push_back(argv[i]);
    }
    argc = int(kept.size());
    argv = kept.data();
    benchmark::Initialize(&argc, argv);
    RunSession();
    RunLatencySession();
    const char* names[] = {"animated", "unfocused", "idle", "save-as"};
    for (size_t i = 0; i < std::size(names); ++i)
        benchmark::RegisterBenchmark((std::string("BM_Editor/") + names[i]).c_str(), BM_EditorPhase, i)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    const char* latencies[] = {"hover-animated", "stroke-animated", "hover-still", "stroke-still"};
    for (size_t i = 0; i < std::size(latencies); ++i)
        benchmark::RegisterBenchmark((std::string("BM_PointerLatency/") + latencies[i]).c_str(),
                                     BM_PointerLatency, i)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    for (const LatencyResult& result : g_latencies)
        std::printf("%-17s latency median %.1f ms, max %.1f ms; frames %.1f ms apart, drawn in %.1f ms; "
                    "seen %d of %d, %d not in the first frame begun after the move\n",
                    result.name, result.medianMs, result.maxMs, result.medianFrameMs, result.medianDrawMs,
                    result.seen, result.trials, result.late);
    if (!g_results.empty()) {
        const PhaseResult& animated = g_results.front();
        const double fps = animated.frames / animated.seconds;
        const double allowed =
            animated.medianDrawMs > 0.0 ? std::min(60.0, 1000.0 / animated.medianDrawMs) : 0.0;
        std::printf("animated: %.1f fps, median drawing time %.2f ms, frames allow %.1f fps, ratio %.3f\n",
                    fps, animated.medianDrawMs, allowed, allowed > 0.0 ? fps / allowed : 0.0);
        for (const PhaseResult& result : g_results)
            std::printf("%-10s %6.1f fps, %5.1f %% of a core\n", result.name, result.frames / result.seconds,
                        result.cpuPercent);
    } else {
        std::printf("not measured: %s\n", g_failure.c_str());
    }
    benchmark::Shutdown();
    return 0;
}
