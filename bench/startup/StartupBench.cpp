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
// file with its vertex block unpacked.  Run it on a private X server with a
// window manager, as the window tests run the editor:
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" tests/app/with-window-manager.sh
//       build-rel/bench/startup/startup_bench [--rounds=N]
//
// (one command line).  --editor=PROGRAM and --window=PROGRAM time other
// builds of either side; --before=PROGRAM also times an earlier build of the
// editor in every round, with and without the level, for its figures of the
// same run; the environment passes to every program.
//
// It prints the medians of each side (start to the first swap, and start to
// the libraries loaded and relocated), the ratio editor / window, and the
// open's part with the raw read.
#include "DemoDocument.h"
#include "DemoLayout.h"
#include "LargestLevel.h"
#include "LevelBench.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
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
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

int g_rounds = 15;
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
    std::string preload = SWAPTIME_LIBRARY;
    if (const char* previous = std::getenv("LD_PRELOAD"); previous && *previous)
        preload += std::string(":") + previous;
    const std::vector<std::string> settings = {
        "LD_PRELOAD=" + preload,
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
    if (child == 0) {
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

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
            g_rounds = std::max(1, std::atoi(argv[i] + 9));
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
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
