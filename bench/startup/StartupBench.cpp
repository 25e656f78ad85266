// The editor's start to its first drawn frame, next to a minimal wxWidgets GL
// window of the same size, in one run: the programs are started in turn,
// round by round (the order turning), with the swap timestamps of
// libswaptime.so, each on the X server of $DISPLAY.  A round's time is from
// just before the program is started to its first buffer swap; the program
// ends right after that swap.  Each round starts the editor twice: with no
// level (its first New) and with the largest level of the benchmarks
// (256 x 256 tiles, 1,600 placed objects) named on its command line, which it
// opens before it draws, so that its first swap shows the level.  The second
// start less the first is what the open of that level adds between the start
// and the drawn level; beside it, in the same run, the raw read of the same
// file with its vertex block unpacked.
//
// BM_FileOpenToFirstSwap times File > Open in the running editor as a person
// does it: the editor runs on the largest level (animated, as it starts), the
// Open dialog is called up with its key, the other copy of the level is typed
// into its location field and accepted with Return (pressed through the X
// server's test extension right after the clock is read).  The time runs to
// the editor's first buffer swap after the dialog's window went off the
// screen (its unmap, read by this program as the X server reports it: the
// toolkit hides the dialog as it returns the answer), a swap that shows the
// opened level; the time from the Return is printed beside it (the toolkit's
// dialog takes its own time to answer a Return).  The two copies take turns,
// so every open replaces a level as large.  Beside it, the raw read of the
// file.  With --before the earlier build runs beside it on the same X server
// and the rounds alternate between the two.
//
// Run it on a private X server with a window manager, as the window tests run
// the editor:
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" tests/app/with-window-manager.sh
//       build-rel/bench/startup/startup_bench [--rounds=N] [--open-rounds=N]
//
// (one command line).  --editor=PROGRAM and --window=PROGRAM time other
// builds of either side; --before=PROGRAM also times an earlier build of the
// editor in every round, with and without the level, for its figures of the
// same run; the environment passes to every program.  The open needs xdotool;
// --benchmark_filter=BM_FileOpen runs it alone, and ZOLMARK_OPEN_ROUNDS_SHOWN=1
// prints every round's time.
//
// It prints the medians of each side (start to the first swap, and start to
// the libraries loaded and relocated), the ratio editor / window, and the
// open's part with the raw read; for File > Open the medians (and ranges) of
// each build from the dialog's close and from the Return, and the raw read.
#include "CommandOutput.h"
#include "DemoDocument.h"
#include "DemoLayout.h"
#include "LargestLevel.h"
#include "LevelBench.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Last: the X headers define short macro names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace fs = std::filesystem;

namespace {

int g_rounds = 15;
int g_openRounds = 15;
std::string g_editor = EDITOR_PROGRAM;
std::string g_window = WINDOW_PROGRAM;
std::string g_before; // an earlier build of the editor, timed beside it (--before)
constexpr int kWarmUpRounds = 2;

int64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// A folder of the run's own in the temporary folder: the demo data the
// editor starts in, and the settings and desktop files of its user.
struct BenchFolder {
    fs::path root;

    BenchFolder()
    {
        root = fs::temp_directory_path() /
               ("zolmark_startup_runs_" + std::to_string(static_cast<long>(getpid())));
        for (const char* home : {"editor", "window", "before"}) {
            fs::create_directories(root / home / "config");
            fs::create_directories(root / home / "data");
        }
        demo::WriteDemoFolder(root / "demo");
    }

    fs::path Level() const { return root / "demo" / "Levels" / "Largest.vmp"; }
    ~BenchFolder()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

struct Launch {
    bool ok = false;
    double toLoaded = 0.0;    // seconds from the start to the libraries loaded
    double toFirstSwap = 0.0; // seconds from the start to the first swap
    std::string failure;
};

// The LD_PRELOAD that adds the swap timestamps to what the bench was given.
std::string SwapTimePreload()
{
    std::string preload = SWAPTIME_LIBRARY;
    if (const char* previous = std::getenv("LD_PRELOAD"); previous && *previous)
        preload += std::string(":") + previous;
    return preload;
}

// In a child just forked: runs `program` (with `argument` unless empty) in
// `work` with `settings` added to its environment, its output and errors
// thrown away.
[[noreturn]] void ExecQuietlyIn(const std::string& work, const std::vector<std::string>& settings,
                                const std::string& program, const std::string& argument)
{
    if (chdir(work.c_str()) != 0)
        _exit(126);
    for (const std::string& setting : settings)
        putenv(const_cast<char*>(setting.c_str()));
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
    }
    if (argument.empty())
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    else
        execl(program.c_str(), program.c_str(), argument.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

// Starts `program` in `folder` with the swap timestamps, waits until it ends
// (after its first swap) and reads the stamps.
// `home` names the settings and desktop folders of the program's user: each
// build of the editor has its own (the editor rewrites its desktop entry, and
// starts the desktop's cache tools, when the entry names another program).
Launch Run(const std::string& program, const BenchFolder& folder, const std::string& home,
           const std::string& argument)
{
    Launch launch;
    const fs::path stamps = folder.root / "swaps";
    fs::remove(stamps);
    const std::vector<std::string> settings = {
        "LD_PRELOAD=" + SwapTimePreload(),
        "SWAPTIME_FILE=" + stamps.string(),
        "SWAPTIME_EXIT_AFTER=1",
        "XDG_CONFIG_HOME=" + (folder.root / home / "config").string(),
        "XDG_DATA_HOME=" + (folder.root / home / "data").string(),
    };
    const std::string work = (folder.root / "demo").string();

    const int64_t start = MonotonicNs();
    const pid_t child = fork();
    if (child < 0) {
        launch.failure = "fork failed";
        return launch;
    }
    if (child == 0)
        ExecQuietlyIn(work, settings, program, argument);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            launch.failure = program + " drew no frame within a minute";
            return launch;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    // "load <pid> <ns>" and "swap <pid> <ns>" lines: the first swap, and the
    // last load of the same process before it.
    std::ifstream in(stamps);
    std::string line;
    int64_t loaded = 0, swapped = 0;
    long loadedPid = -1;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        long pid = 0;
        long long ns = 0;
        if (!(fields >> kind >> pid >> ns))
            continue;
        if (kind == "load") {
            loaded = ns;
            loadedPid = pid;
        } else if (kind == "swap") {
            if (pid != loadedPid)
                loaded = 0;
            swapped = ns;
            break;
        }
    }
    if (swapped == 0) {
        launch.failure = program + " ended without a swap (status " + std::to_string(status) + ")";
        return launch;
    }
    launch.ok = true;
    launch.toLoaded = loaded > 0 ? static_cast<double>(loaded - start) * 1e-9 : 0.0;
    launch.toFirstSwap = static_cast<double>(swapped - start) * 1e-9;
    return launch;
}

// The largest level, made by the editor's document on an offscreen engine of
// its own and saved to `file`; the raw side of it in `raw`.
bool WriteLargestLevel(const fs::path& file, RawLevelFile& raw)
{
    DemoDocument demo;
    if (!demo.Start("startup") || !demo.NewLevel(CWedDoc::kSizeVeryLarge, 256))
        return false;
    MakeLargestLevel(*demo.doc);
    const fs::path made = demo.folder / "Levels" / "Largest.vmp";
    std::error_code error;
    return demo.doc->OnSaveDocument(EnginePath(made)) && raw.Take(made, *demo.doc->GetTerrain()) &&
           fs::copy_file(made, file, fs::copy_options::overwrite_existing, error);
}

// The median time of a raw read of `file` with its vertex block unpacked.
double RawOpenSeconds(const RawLevelFile& raw, const fs::path& file, int times)
{
    std::vector<uint8_t> bytes, records;
    std::vector<double> seconds;
    for (int i = 0; i < times; ++i) {
        const int64_t start = MonotonicNs();
        if (!raw.Load(file, bytes, records))
            return 0.0;
        seconds.push_back(static_cast<double>(MonotonicNs() - start) * 1e-9);
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

void BM_StartToFirstSwap(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X server: run it under xvfb-run (see the top of StartupBench.cpp)");
        return;
    }
    const BenchFolder folder;
    RawLevelFile raw;
    if (!WriteLargestLevel(folder.Level(), raw)) {
        state.SkipWithError("the largest level was not made (no EGL or no demo data)");
        return;
    }
    const std::string level = folder.Level().string();

    // The starts of a round: the editor and the window, the editor with the
    // level, and the same two of the earlier build when one is named.
    struct Side {
        Side(std::string programName, std::string homeName, std::string programArgument)
            : program(std::move(programName)), home(std::move(homeName)), argument(std::move(programArgument))
        {
        }
        std::string program, home, argument;
        std::vector<double> swaps, loads;
        double last = 0.0;
    };
    std::vector<Side> sides;
    sides.emplace_back(g_editor, "editor", "");
    sides.emplace_back(g_window, "window", "");
    sides.emplace_back(g_editor, "editor", level);
    if (!g_before.empty()) {
        sides.emplace_back(g_before, "before", "");
        sides.emplace_back(g_before, "before", level);
    }
    const size_t kEditor = 0, kWindow = 1, kOpened = 2, kBefore = 3, kBeforeOpened = 4;
    std::vector<double> ratios, openParts, beforeRatios, beforeOpenParts;
    auto start = [&](Side& side, bool keep) {
        const Launch launch = Run(side.program, folder, side.home, side.argument);
        if (!launch.ok) {
            state.SkipWithError(launch.failure.c_str());
            return false;
        }
        side.last = launch.toFirstSwap;
        if (keep) {
            side.swaps.push_back(launch.toFirstSwap);
            side.loads.push_back(launch.toLoaded);
        }
        return true;
    };
    for (int warm = 0; warm < kWarmUpRounds; ++warm)
        for (Side& side : sides)
            if (!start(side, false))
                return;
    int round = 0;
    for (auto _ : state) {
        // Each side in each place of the order in turn.
        for (size_t i = 0; i < sides.size(); ++i)
            if (!start(sides[(static_cast<size_t>(round) + i) % sides.size()], true))
                return;
        ++round;
        ratios.push_back(sides[kEditor].last / sides[kWindow].last);
        openParts.push_back(sides[kOpened].last - sides[kEditor].last);
        if (sides.size() > kBeforeOpened) {
            beforeRatios.push_back(sides[kBefore].last / sides[kWindow].last);
            beforeOpenParts.push_back(sides[kBeforeOpened].last - sides[kBefore].last);
        }
        state.SetIterationTime(sides[kEditor].last);
    }
    const double e = Median(sides[kEditor].swaps), w = Median(sides[kWindow].swaps);
    const double rawOpen = RawOpenSeconds(raw, folder.Level(), 21);
    state.counters["editor_ms"] = e * 1e3;
    state.counters["window_ms"] = w * 1e3;
    state.counters["ratio"] = Median(ratios);
    state.counters["open_part_ms"] = Median(openParts) * 1e3;
    std::printf("median start to first swap: editor %.1f ms, minimal GL window %.1f ms, ratio %.3f "
                "(median of the rounds' ratios %.3f, %zu rounds)\n",
                e * 1e3, w * 1e3, w > 0.0 ? e / w : 0.0, Median(ratios), ratios.size());
    std::printf("median start to libraries loaded: editor %.1f ms, minimal GL window %.1f ms\n",
                Median(sides[kEditor].loads) * 1e3, Median(sides[kWindow].loads) * 1e3);
    std::printf("median start to first swap with the largest level on the command line: %.1f ms; the open's "
                "part (that less the start without a level, median of the rounds): %.1f ms; raw read of the "
                "file with its vertex block unpacked: %.2f ms\n",
                Median(sides[kOpened].swaps) * 1e3, Median(openParts) * 1e3, rawOpen * 1e3);
    if (sides.size() > kBeforeOpened) {
        const double b = Median(sides[kBefore].swaps);
        std::printf("the earlier build: start to first swap %.1f ms, ratio %.3f to the window (median of the "
                    "rounds' ratios %.3f); with the level %.1f ms, the open's part %.1f ms\n",
                    b * 1e3, w > 0.0 ? b / w : 0.0, Median(beforeRatios),
                    Median(sides[kBeforeOpened].swaps) * 1e3, Median(beforeOpenParts) * 1e3);
    }
    std::fflush(stdout);
}

// ---- File > Open in the running editor ----

// Runs a command to its end; its standard output.
std::string Output(const std::vector<std::string>& args) { return CommandOutput(args, /*quietErrors=*/true); }

void Pause(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// One editor running on the level, its swaps stamped into a file of its own.
class RunningEditor {
  public:
    RunningEditor(std::string program, const BenchFolder& folder, std::string home)
        : m_program(std::move(program)), m_folder(folder), m_home(std::move(home))
    {
    }
    ~RunningEditor() { Stop(); }

    bool Start(const fs::path& level, std::string& why)
    {
        m_swaps = m_folder.root / ("open_swaps_" + m_home);
        fs::remove(m_swaps);
        const std::vector<std::string> settings = {
            "LD_PRELOAD=" + SwapTimePreload(),
            "SWAPTIME_FILE=" + m_swaps.string(),
            "XDG_CONFIG_HOME=" + (m_folder.root / m_home / "config").string(),
            "XDG_DATA_HOME=" + (m_folder.root / m_home / "data").string(),
            "GSETTINGS_BACKEND=memory",
        };
        const std::string work = (m_folder.root / "demo").string();
        m_pid = fork();
        if (m_pid < 0) {
            why = "fork failed";
            return false;
        }
        if (m_pid == 0) {
            setpgid(0, 0);
            ExecQuietlyIn(work, settings, m_program, level.string());
        }
        // The frame with the level's name in its title: the level opened.
        const std::string pid = std::to_string(static_cast<long>(m_pid));
        for (int i = 0; i < 600 && m_window.empty(); ++i) {
            Pause(0.1);
            if (waitpid(m_pid, nullptr, WNOHANG) != 0) {
                m_pid = 0;
                why = m_program + " ended";
                return false;
            }
            std::istringstream found(Output({"xdotool", "search", "--all", "--onlyvisible", "--pid", pid, "--name",
                                             level.stem().string()}));
            found >> m_window;
        }
        if (m_window.empty()) {
            why = "no window of " + m_program + " with the level (is xdotool installed?)";
            return false;
        }
        m_level = level;
        Output({"xdotool", "windowmove", "--sync", m_window, "0", "0"});
        Pause(1.0);
        return true;
    }

    // Opens `level` through File > Open: the seconds from the Return that
    // accepts the dialog, and from the dialog's window going off the screen
    // (the toolkit's answer to that Return, as the dialog returns), to the
    // first swap after it; false when it failed.
    bool Open(Display* display, const fs::path& level, double& fromReturn, double& fromClose, std::string& why)
    {
        Output({"xdotool", "windowactivate", "--sync", m_window});
        // The pointer on the frame's tool forms, away from the 3D view (which
        // takes the keyboard when the pointer is over it).
        Output({"xdotool", "mousemove", "--window", m_window, "60", "500"});
        Pause(0.3);
        Output({"xdotool", "key", "--clearmodifiers", "ctrl+o"});
        const std::string pid = std::to_string(static_cast<long>(m_pid));
        Window dialog = 0;
        for (int i = 0; i < 100 && !dialog; ++i) {
            Pause(0.05);
            std::istringstream found(
                Output({"xdotool", "search", "--all", "--onlyvisible", "--pid", pid, "--name", "^Open$"}));
            unsigned long id = 0;
            if (found >> id)
                dialog = static_cast<Window>(id);
        }
        if (!dialog) {
            why = "the Open dialog did not come up";
            return false;
        }
        XSelectInput(display, dialog, StructureNotifyMask);
        Pause(0.5);
        Output({"xdotool", "key", "--clearmodifiers", "ctrl+l"});
        Pause(0.2);
        Output({"xdotool", "type", "--delay", "2", level.string()});
        // The location field's completion settles.
        Pause(0.7);
        XSync(display, False);
        for (XEvent event; XPending(display);)
            XNextEvent(display, &event);
        const KeyCode enter = XKeysymToKeycode(display, XK_Return);
        const int64_t start = MonotonicNs();
        XTestFakeKeyEvent(display, enter, True, CurrentTime);
        XFlush(display);
        XTestFakeKeyEvent(display, enter, False, CurrentTime);
        XFlush(display);
        // The dialog's window unmapped: the clock is read as the event comes in.
        int64_t closed = 0;
        const int64_t deadline = start + 30000000000LL;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        while (!closed && MonotonicNs() < deadline) {
            while (!closed && XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if ((event.type == UnmapNotify && event.xunmap.window == dialog) ||
                    (event.type == DestroyNotify && event.xdestroywindow.window == dialog))
                    closed = MonotonicNs();
            }
            if (!closed)
                poll(&connection, 1, 5);
        }
        XSelectInput(display, dialog, NoEventMask);
        if (!closed) {
            why = "the Open dialog did not close within 30 s";
            return false;
        }
        // The first swap after that, with the level named in the title.
        const std::string name = level.stem().string();
        while (MonotonicNs() < deadline) {
            Pause(0.01);
            const int64_t swapped = FirstSwapAfter(closed);
            if (swapped && Output({"xdotool", "getwindowname", m_window}).find(name) != std::string::npos) {
                m_level = level;
                fromReturn = static_cast<double>(swapped - start) * 1e-9;
                fromClose = static_cast<double>(swapped - closed) * 1e-9;
                return true;
            }
        }
        why = "the editor drew no frame of " + level.string() + " within 30 s";
        return false;
    }

    const fs::path& Level() const { return m_level; }

    void Stop()
    {
        if (m_pid <= 0)
            return;
        kill(-m_pid, SIGTERM);
        for (int i = 0; i < 50 && waitpid(m_pid, nullptr, WNOHANG) == 0; ++i)
            Pause(0.1);
        kill(-m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }

  private:
    int64_t FirstSwapAfter(int64_t start) const
    {
        std::ifstream in(m_swaps);
        std::string kind;
        long pid = 0;
        long long ns = 0;
        while (in >> kind >> pid >> ns)
            if (kind == "swap" && pid == static_cast<long>(m_pid) && ns > start)
                return ns;
        return 0;
    }

    std::string m_program;
    const BenchFolder& m_folder;
    std::string m_home;
    fs::path m_swaps, m_level;
    pid_t m_pid = 0;
    std::string m_window;
};

// The dialog's window may be gone by the time its events are no longer asked for.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

void BM_FileOpenToFirstSwap(benchmark::State& state)
{
    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!display) {
        state.SkipWithError("no X server: run it under xvfb-run (see the top of StartupBench.cpp)");
        return;
    }
    XSetErrorHandler(IgnoreXError);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        state.SkipWithError("the X server has no test extension");
        return;
    }
    const BenchFolder folder;
    RawLevelFile raw;
    std::error_code copyError;
    const fs::path second = folder.Level().parent_path() / "Second.vmp";
    if (!WriteLargestLevel(folder.Level(), raw) || !fs::copy_file(folder.Level(), second, copyError)) {
        XCloseDisplay(display);
        state.SkipWithError("the largest level was not made (no EGL or no demo data)");
        return;
    }
    std::vector<std::unique_ptr<RunningEditor>> editors;
    editors.push_back(std::make_unique<RunningEditor>(g_editor, folder, "editor"));
    if (!g_before.empty())
        editors.push_back(std::make_unique<RunningEditor>(g_before, folder, "before"));
    std::string why;
    for (auto& editor : editors)
        if (!editor->Start(folder.Level(), why)) {
            XCloseDisplay(display);
            state.SkipWithError(why.c_str());
            return;
        }
    // For each build, the rounds' times from the dialog's close and from the Return.
    std::vector<std::vector<double>> opens(editors.size()), returns(editors.size());
    auto openOther = [&](size_t side, bool keep) {
        RunningEditor& editor = *editors[side];
        const fs::path& next = editor.Level() == second ? folder.Level() : second;
        double fromReturn = 0.0, fromClose = 0.0;
        if (!editor.Open(display, next, fromReturn, fromClose, why)) {
            state.SkipWithError(why.c_str());
            return false;
        }
        if (keep) {
            opens[side].push_back(fromClose);
            returns[side].push_back(fromReturn);
        }
        // What the editor does once the level is shown runs out.
        Pause(1.0);
        return true;
    };
    bool ok = true;
    for (int warm = 0; warm < kWarmUpRounds && ok; ++warm)
        for (size_t side = 0; side < editors.size() && ok; ++side)
            ok = openOther(side, false);
    int round = 0;
    for (auto _ : state) {
        if (!ok)
            break;
        for (size_t i = 0; i < editors.size() && ok; ++i)
            ok = openOther((static_cast<size_t>(round) + i) % editors.size(), true);
        ++round;
        if (ok)
            state.SetIterationTime(opens[0].back());
    }
    editors.clear();
    XCloseDisplay(display);
    if (!ok)
        return;
    const double rawOpen = RawOpenSeconds(raw, folder.Level(), 21);
    state.counters["open_ms"] = Median(opens[0]) * 1e3;
    state.counters["from_return_ms"] = Median(returns[0]) * 1e3;
    state.counters["raw_read_ms"] = rawOpen * 1e3;
    auto range = [](const std::vector<double>& values) {
        char text[64];
        std::snprintf(text, sizeof text, "%.1f-%.1f", *std::min_element(values.begin(), values.end()) * 1e3,
                      *std::max_element(values.begin(), values.end()) * 1e3);
        return std::string(text);
    };
    std::printf("File > Open of the largest level over the other copy in the running editor, %zu rounds: the "
                "dialog's close to the first swap, median %.1f ms (%s); the Return that accepts the dialog to "
                "the first swap %.1f ms (%s); raw read of the file with its vertex block unpacked %.2f ms; "
                "open / raw read %.1f\n",
                opens[0].size(), Median(opens[0]) * 1e3, range(opens[0]).c_str(), Median(returns[0]) * 1e3,
                range(returns[0]).c_str(), rawOpen * 1e3, rawOpen > 0.0 ? Median(opens[0]) / rawOpen : 0.0);
    if (opens.size() > 1) {
        // Each round opens in both builds, one after the other.
        std::vector<double> ratios;
        for (size_t i = 0; i < opens[0].size() && i < opens[1].size(); ++i)
            ratios.push_back(opens[0][i] / opens[1][i]);
        std::printf("the earlier build: the dialog's close to the first swap %.1f ms (%s), from the Return "
                    "%.1f ms (%s); after / before %.3f (median of the rounds' ratios %.3f; from the Return "
                    "%.3f)\n",
                    Median(opens[1]) * 1e3, range(opens[1]).c_str(), Median(returns[1]) * 1e3,
                    range(returns[1]).c_str(), Median(opens[0]) / Median(opens[1]), Median(ratios),
                    Median(returns[0]) / Median(returns[1]));
    }
    if (std::getenv("ZOLMARK_OPEN_ROUNDS_SHOWN")) {
        for (size_t side = 0; side < opens.size(); ++side) {
            std::printf("%s:", side == 0 ? "this build" : "the earlier build");
            for (double seconds : opens[side])
                std::printf(" %.1f", seconds * 1e3);
            std::printf("\n");
        }
    }
    std::fflush(stdout);
}


} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
            g_rounds = std::max(1, std::atoi(argv[i] + 9));
            continue;
        }
        if (std::strncmp(argv[i], "--open-rounds=", 14) == 0) {
            g_openRounds = std::max(1, std::atoi(argv[i] + 14));
            continue;
        }
        if (std::strncmp(argv[i], "--editor=", 9) == 0) {
            g_editor = argv[i] + 9;
            continue;
        }
        if (std::strncmp(argv[i], "--window=", 9) == 0) {
            g_window = argv[i] + 9;
            continue;
        }
        if (std::strncmp(argv[i], "--before=", 9) == 0) {
            g_before = argv[i] + 9;
            continue;
        }
        args.push_back(argv[i]);
    }
    benchmark::RegisterBenchmark("BM_StartToFirstSwap", BM_StartToFirstSwap)
        ->Iterations(g_rounds)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FileOpenToFirstSwap", BM_FileOpenToFirstSwap)
        ->Iterations(g_openRounds)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
