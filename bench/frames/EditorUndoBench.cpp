// Undo and Redo of one ground stroke in the running editor, where the
// designer waits for them: from the key press (Ctrl+Z, Ctrl+Y, pressed through
// the X server's test extension) to the end of the buffer swap whose picture
// shows the ground changed.  The editor (this tree's Release build, or
// --editor=) runs on a private X server with a window manager, its swaps
// stamped by the preloaded swaptime library (bench/swaptime); everything it
// does is asked of it through its windows, as a person would:
//
//   File New (Ctrl+N), the New Level dialog's size list ("Small", 64 tiles,
//   or "Very Large", 256 tiles), OK; Goto Map Center (X), the wheel back 12
//   notches (ZOLMARK_UNDO_NOTCHES; the view then shows ground only, the
//   footprint some two thirds of its width), Animate World off (A); Paint
//   Height (F3) with the palette's largest brush (30 x 30), one stroke of
//   about eight input ticks across the middle of the view; then rounds of
//   Ctrl+Z, Ctrl+Y and, as the raw side, Show Grid (Ctrl+G) on and off
//   again, a key the editor answers with a redraw and no change to the
//   ground; then Smooth Height (F4) with the same brush, one stroke over the
//   hill, and the same rounds.
//
// A trial holds Ctrl, reads the screen over the stroke (for the grid, over a
// grid line away from it), presses the key, reads the same pixels again until
// they changed, and takes the last swap that ended after the key and before
// the change was seen (or else the first one begun before it) as the one that
// showed it; the time is split at that frame's first clear.  After each Undo
// (and a nudge of the pointer, which brings the footprint the Undo put back
// where the stroke ended under the pointer again) the whole view is compared
// with the picture taken before the stroke (for the Smooth stroke: the hill it
// smoothed), after each Redo with the picture after the stroke: one Ctrl+Z
// takes back exactly one stroke, Ctrl+Y brings it back (lit as Light Terrain
// lights it, which a stroke's end does not: the stroke's rim differs).
//
// Printed: the medians of each measure on each map, Undo and Redo less the
// grid's (what they cost over a redraw), the 256 / 64 ratios and the machine's
// load before and after.  ZOLMARK_UNDO_ROUNDS (default 20) sets the rounds of
// each stroke, ZOLMARK_UNDO_SESSIONS (default 1) how many times the two maps
// are run in turn, ZOLMARK_FRAMES_SHOTS=<folder> keeps pictures of the screen
// on the way.  Run by hand (it starts its own X server).
#include "CommandOutput.h"
#include "DemoLayout.h"
#include "EditorRun.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string g_editor = ZOLMARK_EDITOR;

std::string Run(const std::vector<std::string>& args)
{
    return CommandOutput(args);
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Places in the editor's window (its client area, as it opens: 1100 x 760),
// which the session moves to the screen's corner.
struct Place {
    int x, y;
};
constexpr Place kViewMiddle{646, 398};   // the 3D view's middle: the map's middle after Goto Map Center
constexpr Place kPark{212, 100};         // the pointer rests here, in the view's top left corner
constexpr Place kGridLine{646, 150};     // on the grid line through the map's middle, away from the stroke
constexpr Place kLargestBrush{167, 169}; // the brush palette's eighth cell, 30 x 30
constexpr int kViewLeft = 196, kViewTop = 88, kViewWidth = 900, kViewHeight = 620;
constexpr int kStrokeHalfWidth = 200, kStrokeHalfHeight = 150; // what a trial of the stroke reads
constexpr int kGridHalf = 24;

// Pixels whose red, green or blue moved by 4 or more (with Animate World off
// the picture is the same to the byte from one frame to the next).
int ChangedPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    if (a.size() != b.size())
        return int(std::max(a.size(), b.size()));
    int count = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift : {0, 8, 16})
            if (std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)) >= 4) {
                ++count;
                break;
            }
    return count;
}

int DifferingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    if (a.size() != b.size())
        return int(std::max(a.size(), b.size()));
    int count = 0;
    for (size_t i = 0; i < a.size(); ++i)
        count += a[i] != b[i] ? 1 : 0;
    return count;
}

// One measure's trials: press to the end of the swap that showed the change.
struct Measure {
    std::vector<double> ms;
    std::vector<double> toFrameMs; // the key to the frame's first clear
    std::vector<double> drawMs;    // the frame's first clear to its swap's end
    int trials = 0, unseen = 0, extraSwaps = 0;
    int worstDiffering = 0; // the whole view against the picture it should show
};

struct StrokeResult {
    Measure undo, redo, grid;
    double firstUndoMs = 0.0;
};

// Results by map size and stroke ("Paint Height", "Smooth").
std::map<std::pair<int, std::string>, std::vector<StrokeResult>> g_results;
std::string g_failure;

class UndoSession {
  public:
    UndoSession(const fs::path& demo, const fs::path& home, int tiles, int notches)
        : m_demo(demo), m_home(home), m_tiles(tiles), m_nNotches(notches)
    {
    }
    ~UndoSession() { End(); }

    bool Begin(std::string& why)
    {
        fs::create_directories(m_home / "config");
        fs::create_directories(m_home / "data");
        m_swaps = m_home / "swaps.txt";
        fs::remove(m_swaps);
        m_editor = StartProgram(
            {g_editor},
            {"LD_PRELOAD=" + std::string(ZOLMARK_SWAPTIME), "SWAPTIME_FILE=" + m_swaps.string(),
             "XDG_CONFIG_HOME=" + (m_home / "config").string(), "XDG_DATA_HOME=" + (m_home / "data").string(),
             "SDL_AUDIODRIVER=dummy", "GSETTINGS_BACKEND=memory"},
            m_demo, -1, m_home / "editor.log");
        for (int i = 0; i < 600 && m_window.empty(); ++i) {
            Sleep(0.1);
            if (waitpid(m_editor, nullptr, WNOHANG) != 0) {
                why = "the editor ended";
                m_editor = 0;
                return false;
            }
            std::istringstream found(Run({"xdotool", "search", "--onlyvisible", "--name", "Zolmark$"}));
            found >> m_window;
        }
        if (m_window.empty()) {
            why = "no editor window";
            return false;
        }
        m_display = XOpenDisplay(nullptr);
        if (!m_display) {
            why = "no display";
            return false;
        }
        Run({"xdotool", "windowactivate", "--sync", m_window});
        Run({"xdotool", "windowmove", "--sync", m_window, "0", "0"});
        Sleep(1.0);
        PointerTo(kViewMiddle);
        Sleep(0.5);
        if (!NewLevel(why))
            return false;
        // The map's middle in the view's middle, seen from a little further back.
        PointerTo(kViewMiddle);
        Sleep(0.3);
        PressKey("x");
        Sleep(0.3);
        for (int notch = 0; notch < m_nNotches; ++notch) {
            XTestFakeButtonEvent(m_display, 5, True, CurrentTime);
            XTestFakeButtonEvent(m_display, 5, False, CurrentTime);
            XSync(m_display, False);
            Sleep(0.05);
        }
        PressKey("a"); // Animate World off: the view is drawn for a change only
        if (!WaitForRest()) {
            why = "the view never rests with Animate World off";
            return false;
        }
        return true;
    }

    // One stroke of the tool chosen by its key, then `rounds` rounds of
    // Undo, Redo and the grid on and off.
    bool MeasureStroke(const char* toolKey, const std::string& name, int rounds, StrokeResult& result,
                       std::string& why)
    {
        PressKey(toolKey);
        Sleep(0.5);
        PointerTo(kLargestBrush);
        Sleep(0.2);
        Click();
        Sleep(0.3);
        PointerTo(kPark);
        if (!WaitForRest()) {
            why = "the view never rests before the " + name + " stroke";
            return false;
        }
        const std::string shot =
            std::to_string(m_tiles) + "-" + (name == "Smooth" ? "smooth" : "paint-height");
        ScreenShot(shot + "-before");
        const std::vector<uint32_t> before = ReadView();
        Stroke();
        PointerTo(kPark);
        if (!WaitForRest()) {
            why = "the view never rests after the " + name + " stroke";
            return false;
        }
        Sleep(1.0); // the ground's light worked out again in the background
        ScreenShot(shot + "-stroke");
        const std::vector<uint32_t> stroked = ReadView();
        if (const int changed = ChangedPixels(before, stroked); changed < 200) {
            why = "the " + name + " stroke changed too little of the view (" + std::to_string(changed) +
                  " pixels)";
            return false;
        }
        const Place stroke{kViewMiddle.x - kStrokeHalfWidth, kViewMiddle.y - kStrokeHalfHeight};
        const Place grid{kGridLine.x - kGridHalf, kGridLine.y - kGridHalf};
        for (int round = 0; round < rounds; ++round) {
            if (!Trial(XK_z, stroke, 2 * kStrokeHalfWidth, 2 * kStrokeHalfHeight, result.undo, &before))
                break;
            if (round == 0) {
                ScreenShot(shot + "-undone");
                if (!result.undo.ms.empty())
                    result.firstUndoMs = result.undo.ms.back();
            }
            if (!Trial(XK_y, stroke, 2 * kStrokeHalfWidth, 2 * kStrokeHalfHeight, result.redo, &stroked))
                break;
            if (round == 0)
                ScreenShot(shot + "-redone");
            if (!Trial(XK_g, grid, 2 * kGridHalf, 2 * kGridHalf, result.grid, nullptr))
                break;
            if (round == 0)
                ScreenShot(shot + "-grid");
            if (!Trial(XK_g, grid, 2 * kGridHalf, 2 * kGridHalf, result.grid, &stroked))
                break;
        }
        return true;
    }

    void End()
    {
        if (m_display)
            XCloseDisplay(m_display);
        m_display = nullptr;
        StopProgram(m_editor);
        m_editor = 0;
    }

  private:
    // File New, the size chosen in the New Level dialog's list by keys (the
    // list is the third field; the keyboard opens it, Home or End picks the
    // smallest or largest size), OK.
    bool NewLevel(std::string& why)
    {
        PressKey("ctrl+n");
        std::string dialog;
        for (int i = 0; i < 100 && dialog.empty(); ++i) {
            Sleep(0.1);
            std::istringstream found(Run({"xdotool", "search", "--onlyvisible", "--name", "^New Level$"}));
            found >> dialog;
        }
        if (dialog.empty()) {
            why = "no New Level dialog";
            return false;
        }
        Sleep(0.5);
        for (const char* key : {"Tab", "Tab", "Tab", "space"}) {
            PressKey(key);
            Sleep(0.15);
        }
        Sleep(0.4);
        PressKey(m_tiles == 256 ? "End" : "Home");
        Sleep(0.2);
        PressKey("Return");
        Sleep(0.4);
        ScreenShot(std::to_string(m_tiles) + "-new-level");
        for (const char* key : {"Tab", "Tab", "Tab", "Return"}) {
            PressKey(key);
            Sleep(0.15);
        }
        for (int i = 0; i < 300; ++i) {
            Sleep(0.1);
            if (Run({"xdotool", "search", "--onlyvisible", "--name", "^New Level$"}).empty())
                break;
        }
        if (!Run({"xdotool", "search", "--onlyvisible", "--name", "^New Level$"}).empty()) {
            why = "the New Level dialog stayed";
            return false;
        }
        Sleep(2.0); // the level drawn, animated as it starts
        return true;
    }

    Place OnScreen(Place place)
    {
        Window child = 0;
        Place screen{};
        XTranslateCoordinates(m_display, Window(std::stoul(m_window)), DefaultRootWindow(m_display), place.x,
                              place.y, &screen.x, &screen.y, &child);
        return screen;
    }

    void PointerTo(Place place)
    {
        const Place screen = OnScreen(place);
        XTestFakeMotionEvent(m_display, -1, screen.x, screen.y, CurrentTime);
        XSync(m_display, False);
    }

    void Click()
    {
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
    }

    // The left button held across the view's middle for about eight input
    // ticks (64 a second), then let go.
    void Stroke()
    {
        const int from = kViewMiddle.x - 100, to = kViewMiddle.x + 100;
        PointerTo({from, kViewMiddle.y});
        Sleep(0.3);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XSync(m_display, False);
        for (int step = 1; step <= 8; ++step) {
            Sleep(1.0 / 64.0);
            PointerTo({from + (to - from) * step / 8, kViewMiddle.y});
        }
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
    }

    // No swap for 0.4 s, within 10 s.
    bool WaitForRest()
    {
        for (int i = 0; i < 100; ++i) {
            Sleep(0.1);
            const std::vector<Swap> swaps = ReadSwaps(m_swaps, m_editor);
            if (swaps.empty() || NowNs() - swaps.back().swapEnd > 400'000'000ull)
                return true;
        }
        return false;
    }

    std::vector<uint32_t> ReadView()
    {
        const Place corner = OnScreen({kViewLeft, kViewTop});
        return ReadRectangle(m_display, corner.x, corner.y, kViewWidth, kViewHeight);
    }

    // Ctrl held, then `key` pressed: the time from the key to the end of the
    // swap that showed the pixels of the rectangle changed.  With `expected`
    // the whole view is compared with it once the editor rests.
    bool Trial(KeySym key, Place corner, int width, int height, Measure& measure,
               const std::vector<uint32_t>* expected)
    {
        const Place at = OnScreen(corner);
        const KeyCode control = XKeysymToKeycode(m_display, XK_Control_L),
                      code = XKeysymToKeycode(m_display, key);
        XTestFakeKeyEvent(m_display, control, True, CurrentTime);
        XSync(m_display, False);
        Sleep(0.06);
        const std::vector<uint32_t> before = ReadRectangle(m_display, at.x, at.y, width, height);
        const uint64_t pressed = NowNs();
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XFlush(m_display);
        uint64_t seen = 0;
        const int needed = 20;
        while (NowNs() - pressed < 3'000'000'000ull) {
            if (ChangedPixels(before, ReadRectangle(m_display, at.x, at.y, width, height)) >= needed) {
                seen = NowNs();
                break;
            }
        }
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XTestFakeKeyEvent(m_display, control, False, CurrentTime);
        XSync(m_display, False);
        ++measure.trials;
        if (!WaitForRest()) {
            g_failure = "the view never rests after a key";
            return false;
        }
        if (!seen) {
            ++measure.unseen;
            return true;
        }
        // The swap that showed it: the last one that ended after the key and
        // before the change was seen, or else the first one after the key
        // (the server can show the picture before the swap call returns).
        const std::vector<Swap> swaps = ReadSwaps(m_swaps, m_editor);
        size_t shown = swaps.size();
        int after = 0;
        for (size_t i = 0; i < swaps.size(); ++i) {
            if (swaps[i].swapEnd <= pressed)
                continue;
            if (swaps[i].swapEnd <= seen) {
                ++after;
                shown = i;
            } else if (shown == swaps.size() && swaps[i].frameBegin && swaps[i].frameBegin <= seen) {
                shown = i;
            }
        }
        if (shown == swaps.size()) {
            ++measure.unseen;
            return true;
        }
        measure.extraSwaps += std::max(0, after - 1);
        measure.ms.push_back(double(swaps[shown].swapEnd - pressed) * 1e-6);
        if (swaps[shown].frameBegin > pressed) {
            measure.toFrameMs.push_back(double(swaps[shown].frameBegin - pressed) * 1e-6);
            measure.drawMs.push_back(double(swaps[shown].swapEnd - swaps[shown].frameBegin) * 1e-6);
        }
        if (expected) {
            // An Undo puts the stroke's last footprint back, where it is drawn
            // until the pointer moves: a nudge of the pointer brings it back
            // under it, as a designer's hand does.
            PointerTo({kPark.x + 3, kPark.y});
            Sleep(0.05);
            PointerTo(kPark);
            if (!WaitForRest()) {
                g_failure = "the view never rests after the pointer moved";
                return false;
            }
            measure.worstDiffering = std::max(measure.worstDiffering, DifferingPixels(*expected, ReadView()));
        }
        Sleep(0.1);
        return true;
    }

    fs::path m_demo, m_home, m_swaps;
    int m_tiles;
    int m_nNotches; // the wheel turned back this many notches after Goto Map Center
    pid_t m_editor = 0;
    std::string m_window;
    Display* m_display = nullptr;
};

struct Figures {
    double undo = 0, redo = 0, grid = 0, first = 0;
    double undoToFrame = 0, redoToFrame = 0, gridToFrame = 0, undoDraw = 0, redoDraw = 0, gridDraw = 0;
};

void Append(std::vector<double>& to, const std::vector<double>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

Figures MediansOf(const std::vector<StrokeResult>& results)
{
    Measure undo, redo, grid;
    std::vector<double> firsts;
    for (const StrokeResult& result : results) {
        for (auto [to, from] :
             {std::pair{&undo, &result.undo}, {&redo, &result.redo}, {&grid, &result.grid}}) {
            Append(to->ms, from->ms);
            Append(to->toFrameMs, from->toFrameMs);
            Append(to->drawMs, from->drawMs);
        }
        firsts.push_back(result.firstUndoMs);
    }
    return {Median(undo.ms),        Median(redo.ms),        Median(grid.ms),        Median(firsts),
            Median(undo.toFrameMs), Median(redo.toFrameMs), Median(grid.toFrameMs), Median(undo.drawMs),
            Median(redo.drawMs),    Median(grid.drawMs)};
}

void BM_EditorUndo(benchmark::State& state, int tiles, std::string stroke, int which)
{
    const auto found = g_results.find({tiles, stroke});
    for (auto _ : state) {
        if (found == g_results.end() || found->second.empty()) {
            state.SkipWithError(g_failure.empty() ? "not measured" : g_failure.c_str());
            return;
        }
        const Figures figures = MediansOf(found->second);
        state.SetIterationTime((which == 0 ? figures.undo : which == 1 ? figures.redo : figures.grid) * 1e-3);
    }
    int trials = 0, unseen = 0, extra = 0, differing = 0;
    for (const StrokeResult& result : found->second) {
        const Measure& measure = which == 0 ? result.undo : which == 1 ? result.redo : result.grid;
        trials += measure.trials;
        unseen += measure.unseen;
        extra += measure.extraSwaps;
        differing = std::max(differing, measure.worstDiffering);
    }
    state.counters["trials"] = trials;
    state.counters["unseen"] = unseen;
    state.counters["extra_swaps"] = extra;
    state.counters["view_px_differing"] = differing;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string editor = "--editor=";
    std::vector<char*> kept;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], editor.c_str(), editor.size()) == 0)
            g_editor = fs::absolute(argv[i] + editor.size()).string();
        else
            kept.push_back(argv[i]);
    }
    argc = int(kept.size());
    argv = kept.data();
    benchmark::Initialize(&argc, argv);
    const char* roundsText = std::getenv("ZOLMARK_UNDO_ROUNDS");
    const int rounds = roundsText ? std::max(1, std::atoi(roundsText)) : 20;
    const char* sessionsText = std::getenv("ZOLMARK_UNDO_SESSIONS");
    const int sessions = sessionsText ? std::max(1, std::atoi(sessionsText)) : 1;
    const char* notchesText = std::getenv("ZOLMARK_UNDO_NOTCHES");
    const int notches = notchesText ? std::clamp(std::atoi(notchesText), 0, 40) : 12;

    const fs::path root =
        fs::temp_directory_path() / ("zolmark_editor_undo_bench_" + std::to_string(getpid()));
    fs::create_directories(root);
    const std::string loadBefore = LoadAverage();
    pid_t server = 0, wm = 0;
    if (!demo::WriteDemoFolder(root / "demo"))
        g_failure = "no demo folder";
    else if ((server = StartServer(g_failure)) != 0) {
        wm = StartProgram({"openbox", "--sm-disable"});
        Sleep(1.0);
        for (int session = 0; session < sessions && g_failure.empty(); ++session)
            for (int tiles : {64, 256}) {
                UndoSession run(root / "demo",
                                root / ("home-" + std::to_string(session) + "-" + std::to_string(tiles)),
                                tiles, notches);
                StrokeResult paint, smooth;
                std::string why;
                if (!run.Begin(why) || !run.MeasureStroke("F3", "Paint Height", rounds, paint, why) ||
                    !run.MeasureStroke("F4", "Smooth", rounds, smooth, why)) {
                    g_failure = std::to_string(tiles) + " tiles: " + why;
                    break;
                }
                g_results[{tiles, "Paint Height"}].push_back(paint);
                g_results[{tiles, "Smooth"}].push_back(smooth);
            }
    }
    StopProgram(wm);
    StopProgram(server);
    const std::string loadAfter = LoadAverage();
    std::error_code ignored;
    fs::remove_all(root, ignored);

    const char* whichNames[] = {"Undo", "Redo", "Grid"};
    for (const char* stroke : {"Paint Height", "Smooth"})
        for (int which = 0; which < 3; ++which)
            for (int tiles : {64, 256}) {
                std::string name = std::string("BM_EditorUndo/") + stroke + "/" + whichNames[which] + "/" +
                                   std::to_string(tiles);
                std::replace(name.begin(), name.end(), ' ', '_');
                benchmark::RegisterBenchmark(name.c_str(), BM_EditorUndo, tiles, std::string(stroke), which)
                    ->Iterations(1)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            }
    benchmark::RunSpecifiedBenchmarks();
    if (!g_failure.empty())
        std::printf("not measured: %s\n", g_failure.c_str());
    std::printf("load before %s, after %s; %d rounds, %d session(s), the wheel back %d notches\n",
                loadBefore.c_str(), loadAfter.c_str(), rounds, sessions, notches);
    std::printf("%-13s %5s %9s %9s %9s %9s %11s %11s\n", "stroke", "tiles", "undo_ms", "redo_ms", "grid_ms",
                "first_ms", "undo-grid", "redo-grid");
    for (const char* stroke : {"Paint Height", "Smooth"}) {
        Figures at[2];
        for (int k = 0; k < 2; ++k) {
            const int tiles = k == 0 ? 64 : 256;
            const auto found = g_results.find({tiles, stroke});
            if (found == g_results.end())
                continue;
            at[k] = MediansOf(found->second);
            std::printf("%-13s %5d %9.2f %9.2f %9.2f %9.2f %11.2f %11.2f\n", stroke, tiles, at[k].undo,
                        at[k].redo, at[k].grid, at[k].first, at[k].undo - at[k].grid,
                        at[k].redo - at[k].grid);
            std::printf(
                "%-13s %5s key to the frame's first clear %.2f / %.2f / %.2f ms, drawn in %.2f / %.2f / "
                "%.2f ms (undo / redo / grid)\n",
                "", "", at[k].undoToFrame, at[k].redoToFrame, at[k].gridToFrame, at[k].undoDraw,
                at[k].redoDraw, at[k].gridDraw);
        }
        if (at[0].undo > 0 && at[0].redo > 0)
            std::printf("%-13s 256/64: undo %.2f, redo %.2f, grid %.2f\n", stroke, at[1].undo / at[0].undo,
                        at[1].redo / at[0].redo, at[0].grid > 0 ? at[1].grid / at[0].grid : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
