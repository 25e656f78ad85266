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
//   unfocused  Animate World on, the History window holding the keyboard;
//   idle       Animate World off, the pointer resting over the view;
//   save-as    the Save As dialog open, Animate World on.
//
// For each: frames a second and the editor's processor use in % of one core
// over the phase.  Run by hand; ZOLMARK_FRAMES_PHASE_SECONDS (default 5)
// sets each phase's length, ZOLMARK_FRAMES_WINDOW=<w>x<h> the frame's size
// (default the size it opens with, 1100 x 760; the screen is 1280 x 1024).  The editor's environment may be
// given more (LP_NUM_THREADS, ...) through this program's own.
//
// --write-level=<file.vmp> only writes the level (to run the editor on it by
// hand); --editor=<program> runs that build of the editor instead of this
// tree's (an older one, to compare).
#include "CommandOutput.h"
#include "DemoDocument.h"
#include "LargestLevel.h"
#include "LevelBench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct PhaseResult {
    const char* name = "";
    double seconds = 0.0;
    double frames = 0.0;
    double medianDrawMs = 0.0;
    double cpuPercent = 0.0;
    bool measured = false;
};

uint64_t NowNs()
{
    return uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
}

void Sleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Starts a program in a process group of its own; extra environment entries
// are added to this program's.
pid_t Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
            const fs::path& folder = {}, int keepFd = -1, const fs::path& output = {})
{
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry)
        env.emplace_back(*entry);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    setpgid(0, 0);
    if (!folder.empty() && chdir(folder.c_str()) != 0)
        _exit(127);
    const int quiet = open(output.empty() ? "/dev/null" : output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (quiet >= 0) {
        dup2(quiet, 1);
        dup2(quiet, 2);
    }
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepFd)
            close(fd);
    std::vector<char*> argv, envp;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    for (const std::string& entry : env)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
}

void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(-pid, SIGTERM);
    for (int i = 0; i < 50 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
        Sleep(0.1);
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Runs a command to its end; its standard output.
std::string Run(const std::vector<std::string>& args) { return CommandOutput(args); }

// The process's user and system time, in seconds (all its threads).
double ProcessSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0.0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields from the 3rd on: utime is the 14th, stime the 15th.
    for (int index = 3; fields >> field; ++index) {
        if (index == 14)
            utime = std::stoull(field);
        if (index == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// A swap's end and the frame's first clear before it (0 without one).
struct Swap {
    uint64_t frameBegin, swapEnd;
};

// The editor's swaps among the library's "clear", "swap" and "load" lines.
std::vector<Swap> ReadSwaps(const fs::path& file, pid_t editor)
{
    std::vector<Swap> swaps;
    std::ifstream in(file);
    std::string kind;
    long pid = 0;
    uint64_t ns = 0, clear = 0;
    while (in >> kind >> pid >> ns) {
        if (pid != long(editor))
            continue;
        if (kind == "clear") {
            clear = ns;
        } else if (kind == "swap") {
            swaps.push_back({clear, ns});
            clear = 0;
        }
    }
    return swaps;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The editor that runs (--editor).
std::string g_editor = ZOLMARK_EDITOR;

class EditorSession {
  public:
    ~EditorSession() { End(); }

    bool Begin(std::string& why)
    {
        if (!m_demo.Start("frames") || !m_demo.NewLevel(CWedDoc::kSizeVeryLarge, 256)) {
            why = "no 256-tile level (no EGL or no demo data)";
            return false;
        }
        MakeLargestLevel(*m_demo.doc);
        m_level = m_demo.folder / "Levels" / "Largest.vmp";
        if (!m_demo.doc->OnSaveDocument(EnginePath(m_level))) {
            why = "the level was not saved";
            return false;
        }
        m_swaps = m_demo.folder / "swaps.txt";
        if (!StartServer(why))
            return false;
        m_wm = Start({"openbox", "--sm-disable"});
        Sleep(1.0);
        const fs::path home = m_demo.folder / "home";
        fs::create_directories(home / "config");
        fs::create_directories(home / "data");
        m_editor = Start({g_editor, m_level.string()},
                         {"LD_PRELOAD=" + std::string(ZOLMARK_SWAPTIME), "SWAPTIME_FILE=" + m_swaps.string(),
                          "XDG_CONFIG_HOME=" + (home / "config").string(),
                          "XDG_DATA_HOME=" + (home / "data").string(), "SDL_AUDIODRIVER=dummy",
                          "GSETTINGS_BACKEND=memory"},
                         m_demo.folder, -1, m_demo.folder / "editor.log");
        // The level's name in the title: it opened.
        for (int i = 0; i < 600 && m_window.empty(); ++i) {
            Sleep(0.1);
            if (waitpid(m_editor, nullptr, WNOHANG) != 0) {
                why = "the editor ended";
                m_editor = 0;
                return false;
            }
            std::istringstream found(Run({"xdotool", "search", "--onlyvisible", "--name", "Largest"}));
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
        return true;
    }

    void PointAtView()
    {
        // The 3D view is the frame's right pane.
        Run({"xdotool", "mousemove", "--window", m_window, "700", "400"});
        Sleep(0.1);
        Run({"xdotool", "mousemove", "--window", m_window, "702", "402"});
    }

    void Key(const std::string& key) { Run({"xdotool", "key", "--clearmodifiers", key}); }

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
        Stop(m_editor);
        m_editor = 0;
        Stop(m_wm);
        m_wm = 0;
        Stop(m_server);
        m_server = 0;
    }

  private:
    bool StartServer(std::string& why)
    {
        int fds[2];
        if (pipe(fds) != 0) {
            why = "no pipe";
            return false;
        }
        m_server = Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                          "-nolisten", "tcp"},
                         {}, {}, fds[1]);
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) {
            why = "Xvfb did not start";
            return false;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }

    DemoDocument m_demo;
    fs::path m_level, m_swaps;
    pid_t m_server = 0, m_wm = 0, m_editor = 0;
    std::string m_window;
};

std::vector<PhaseResult> g_results;
std::string g_failure;

void RunSession()
{
    const char* lengthText = std::getenv("ZOLMARK_FRAMES_PHASE_SECONDS");
    const double length = lengthText ? std::max(1.0, std::atof(lengthText)) : 5.0;
    EditorSession session;
    if (!session.Begin(g_failure))
        return;
    g_results.push_back(session.Measure("animated", length));
    session.Key("h"); // the History window takes the keyboard
    Sleep(1.0);
    g_results.push_back(session.Measure("unfocused", length));
    session.Key("Escape");
    Sleep(0.5);
    session.PointAtView();
    Sleep(0.5);
    session.Key("a"); // Animate World off
    Sleep(1.0);
    g_results.push_back(session.Measure("idle", length));
    session.Key("a");
    Sleep(0.5);
    session.Key("alt+f");
    Sleep(0.5);
    session.Key("a"); // File, Save As...
    Sleep(1.5);
    g_results.push_back(session.Measure("save-as", length));
    session.Key("Escape");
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
    const char* names[] = {"animated", "unfocused", "idle", "save-as"};
    for (size_t i = 0; i < std::size(names); ++i)
        benchmark::RegisterBenchmark((std::string("BM_Editor/") + names[i]).c_str(), BM_EditorPhase, i)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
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
