// The editor as a person uses it: each test starts the scenario program (the
// editor's windows with a test scenario inside, tests/app/scenario) on its own
// X server with a fresh demo data folder and private settings and data
// folders, lets the scenario drive it with synthetic keys and clicks, and
// reads back what the scenario recorded.  The pictures
// of the frame land in the build folder (tests/app/screenshots).
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool OnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        if (access((folders.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Starts argv in `folder` with the extra environment, its error output into
// `errorFile`, in a process group of its own; its process id.
pid_t StartProgram(const std::vector<std::string>& argv, const fs::path& folder, const std::vector<std::string>& env,
                   const fs::path& errorFile)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        for (const std::string& entry : env)
            putenv(const_cast<char*>(entry.c_str()));
        if (FILE* err = std::freopen(errorFile.c_str(), "w", stderr); !err)
            _exit(126);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Waits for the program started as `pid`; its exit code, or -1 when it had
// to be killed after `timeout`.
int WaitForProgram(pid_t pid, std::chrono::seconds timeout = std::chrono::seconds(900))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs argv in `folder` with the extra environment; the exit code, or -1 when
// it had to be killed after `timeout`.
int RunProgram(const std::vector<std::string>& argv, const fs::path& folder, const std::vector<std::string>& env,
        const fs::path& errorFile, std::chrono::seconds timeout = std::chrono::seconds(900))
{
    return WaitForProgram(StartProgram(argv, folder, env, errorFile), timeout);
}

std::string FileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The records of a scenario by key, in order.
std::multimap<std::string, std::string> ReadRecords(const fs::path& records)
{
    std::multimap<std::string, std::string> found;
    std::ifstream in(records);
    for (std::string line; std::getline(in, line);) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            found.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    return found;
}

// The scenario program on a private X server of the size the tests expect.
std::vector<std::string> ZolmarkOnXvfb(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24 -nolisten tcp",
                                     ZOLMARK_WITH_WM, ZOLMARK_SCENARIOS};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

class ZolmarkWindow : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (!OnPath("xvfb-run") || !OnPath("Xvfb"))
            GTEST_SKIP() << "no Xvfb on this machine";
        ASSERT_EQ(RunProgram({ZOLMARK_DEMO_WRITER, (m_Temp / "demo").string()}, m_Temp.Path(), {}, m_Temp / "demo.err"), 0);
        fs::create_directories(m_Temp / "levels");
        fs::create_directories(ZOLMARK_SCREENSHOTS);
    }

    // Runs the scenario; its records by key, in order.
    std::multimap<std::string, std::string> RunScenario(const std::string& scenario,
                                                        const std::vector<std::string>& arguments = {},
                                                        const std::vector<std::string>& extraEnvironment = {})
    {
        const fs::path records = RecordsOf(scenario);
        std::vector<std::string> env = ScenarioEnvironment(scenario);
        env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
        m_nExitCode = RunProgram(ZolmarkOnXvfb(arguments), m_Temp / "demo", env, ErrorsOf(scenario));
        const std::string errors = FileText(ErrorsOf(scenario));
        EXPECT_EQ(errors.find("assertion failed"), std::string::npos) << errors;
        return ReadRecords(records);
    }

    // Each test's pictures and records in a folder of its own: tests that
    // run at once may run the same scenario.
    fs::path RecordsOf(const std::string& scenario) const
    {
        const fs::path output = fs::path(ZOLMARK_SCREENSHOTS) /
                                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(output);
        return output / (scenario + ".txt");
    }

    fs::path ErrorsOf(const std::string& scenario) const { return m_Temp / (scenario + ".err"); }

    // Runs a scenario that ends waiting ("ready"), calls `beforeSignal`, sends
    // the program SIGTERM as a logout does and waits for it to end
    // (m_nExitCode); the scenario's records.
    std::multimap<std::string, std::string> RunScenarioUntilEnded(const std::string& scenario,
                                                                  const std::function<void()>& beforeSignal)
    {
        const fs::path records = RecordsOf(scenario);
        const pid_t started =
            StartProgram(ZolmarkOnXvfb({}), m_Temp / "demo", ScenarioEnvironment(scenario), ErrorsOf(scenario));
        std::multimap<std::string, std::string> found;
        while (waitpid(started, nullptr, WNOHANG) == 0 && One(found = ReadRecords(records), "ready") != "1")
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        m_nExitCode = -1;
        if (One(found, "ready") != "1") {
            ADD_FAILURE() << scenario << " did not get ready: " << One(found, "failed");
            return found;
        }
        beforeSignal();
        if (kill(pid_t(std::stol(One(found, "pid"))), SIGTERM) != 0) {
            ADD_FAILURE() << "no process " << One(found, "pid");
            kill(-started, SIGKILL);
        }
        m_nExitCode = WaitForProgram(started, std::chrono::seconds(120));
        const std::string errors = FileText(ErrorsOf(scenario));
        EXPECT_EQ(errors.find("assertion failed"), std::string::npos) << errors;
        return ReadRecords(records);
    }

    // The scenario's environment, its records fresh.
    std::vector<std::string> ScenarioEnvironment(const std::string& scenario) const
    {
        const fs::path records = RecordsOf(scenario);
        fs::remove(records);
        std::vector<std::string> env = PrivateEnvironment(scenario);
        env.push_back("ZOLMARK_TEST_OUTPUT=" + records.parent_path().string());
        env.push_back("ZOLMARK_TEST_LEVEL=" + Level().string());
        return env;
    }

    // The scenario to run, with settings, data and sound of the test's own.
    std::vector<std::string> PrivateEnvironment(const std::string& scenario) const
    {
        return {"ZOLMARK_TEST_SCENARIO=" + scenario, "XDG_CONFIG_HOME=" + (m_Temp / "config").string(),
                "XDG_DATA_HOME=" + (m_Temp / "data").string(), "SDL_AUDIODRIVER=dummy", "GSETTINGS_BACKEND=memory",
                // The software renderer draws on two threads, not one per
                // core: several editors run at once beside the other tests.
                "LP_NUM_THREADS=2"};
    }

    // A level saved by a scenario: what that run saved (its "saved_"
    // records) and what a new run of the editor finds when the level, named
    // on its command line, opens again ("opened_") are both `expected`.
    void ExpectSavedAndReopenedAs(const std::multimap<std::string, std::string>& saved,
                                  const std::map<std::string, std::string>& expected)
    {
        EXPECT_EQ(One(saved, "saved_modified"), "0");
        EXPECT_EQ(One(saved, "saved_path"), Level().string());
        ASSERT_TRUE(fs::exists(Level()));
        const auto opened = RunScenario("reopen", {Level().string()});
        ASSERT_EQ(m_nExitCode, 0) << One(opened, "failed");
        EXPECT_EQ(One(opened, "opened_path"), Level().string());
        for (const auto& [key, value] : expected) {
            EXPECT_EQ(One(saved, "saved_" + key), value) << key;
            EXPECT_EQ(One(opened, "opened_" + key), value) << key;
        }
    }

    static std::string One(const std::multimap<std::string, std::string>& records, const std::string& key)
    {
        auto it = records.find(key);
        return it == records.end() ? "(none)" : it->second;
    }

    fs::path Level() const { return m_Temp / "levels" / "level.vmp"; }

    TempDir m_Temp;
    int m_nExitCode = 0;
};

TEST_F(ZolmarkWindow, ANewLevelMadeInTheDialogIsSavedAndReopensAsTheSameLevel)
{
    const auto made = RunScenario("new-save");
    ASSERT_EQ(m_nExitCode, 0) << One(made, "failed");
    EXPECT_EQ(One(made, "new_width"), "64");
    EXPECT_EQ(One(made, "new_height"), "64");
    EXPECT_EQ(One(made, "new_title"), "Untitled (Version: 0.68000) - Varkhold - Zolmark");
    EXPECT_EQ(One(made, "camera_moved"), "1");
    // An untitled level is saved into the program's levels.
    EXPECT_EQ(One(made, "save_as_folder"), (fs::canonical(m_Temp / "demo") / "Levels").string());
    ExpectSavedAndReopenedAs(made, {{"width", "64"},
                                    {"height", "64"},
                                    {"terrain", One(made, "saved_terrain")},
                                    {"title", "level.vmp (Version: 0.68000) - Varkhold - Zolmark"}});
    // The saved level heads the recent files the frame kept at close.
    std::ifstream settings(m_Temp / "config" / "Orvane" / "Zolmark.ini");
    const std::string text((std::istreambuf_iterator<char>(settings)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[Recent File List]"), std::string::npos) << text;
    EXPECT_NE(text.find("File1=" + Level().string()), std::string::npos) << text;

    // Dropped on the frame, the level opens as File Open opens it.
    const auto dropped = RunScenario("drop");
    ASSERT_EQ(m_nExitCode, 0) << One(dropped, "failed");
    EXPECT_EQ(One(dropped, "drop_accepted"), "1");
    EXPECT_EQ(One(dropped, "dropped_path"), Level().string());
    EXPECT_EQ(One(dropped, "dropped_terrain"), One(made, "saved_terrain"));
    EXPECT_EQ(One(dropped, "dropped_title"), "level.vmp (Version: 0.68000) - Varkhold - Zolmark");
}

TEST_F(ZolmarkWindow, CancelInTheNewLevelDialogLeavesTheMapAsItWas)
{
    const auto records = RunScenario("new-cancel");
    ASSERT_EQ(m_nExitCode, 0) << One(records, "failed");
    // The map was edited: a new map in its place would differ from it.
    EXPECT_GT(std::stoi(One(records, "first_risen")), 12);
    EXPECT_EQ(One(records, "first_width"), "64");
    EXPECT_EQ(One(records, "after_cancel_width"), "64");
    EXPECT_EQ(One(records, "after_cancel_terrain"), One(records, "first_terrain"));
    EXPECT_EQ(One(records, "after_cancel_title"), One(records, "first_title"));
    EXPECT_EQ(One(records, "box"), "Save changes to Untitled?");
}

TEST_F(ZolmarkWindow, ClosingAfterAnEditAsksWhetherToSave)
{
    const auto records = RunScenario("close-question");
    ASSERT_EQ(m_nExitCode, 0) << One(records, "failed");
    EXPECT_EQ(One(records, "saved_modified"), "0");
    EXPECT_EQ(One(records, "edited_modified"), "1");
    EXPECT_EQ(records.count("box"), 2u);
    EXPECT_EQ(One(records, "box"), "Save changes to level.vmp?");
    EXPECT_EQ(One(records, "after_cancel_shown"), "1");
}

TEST_F(ZolmarkWindow, TheHeightAndVertexToolsShowTheirBrushPalettesAndSettings)
{
    const auto records = RunScenario("forms");
    ASSERT_EQ(m_nExitCode, 0) << One(records, "failed");
    for (const char* tool : {"select", "move", "height", "smooth", "flatten", "roughen", "paint", "pathdata"}) {
        EXPECT_EQ(One(records, std::string(tool) + "_palette"), "1") << tool;
        EXPECT_EQ(One(records, std::string(tool) + "_brushes"), "8") << tool;
    }
    EXPECT_EQ(One(records, "height_brush_width"), "8"); // the fourth brush of the demo set
    EXPECT_EQ(One(records, "options_title"), "Brush Options");
    EXPECT_EQ(One(records, "flatten_fixed"), "1");
    EXPECT_EQ(One(records, "flatten_trackbar_enabled"), "1");
}

TEST_F(ZolmarkWindow, AStrokeOfThePaintHeightToolRaisesTheGroundAndUndoLowersItAgain)
{
    const auto records = RunScenario("raise-stroke");
    ASSERT_EQ(m_nExitCode, 0) << One(records, "failed");
    EXPECT_EQ(One(records, "brush_width"), "12");
    EXPECT_GT(std::stoi(One(records, "risen")), 12);
    EXPECT_EQ(One(records, "lowered"), "0");
    EXPECT_EQ(One(records, "can_undo"), "1");
    EXPECT_EQ(One(records, "undone_same"), "1");
}

TEST_F(ZolmarkWindow, OnANewLevelOfTheLargestSizeTheUndoOfAStrokeDrawsTheGroundAsBeforeTheStroke)
{
    const auto records = RunScenario("undo-large-map");
    ASSERT_EQ(m_nExitCode, 0) << One(records, "failed");
    EXPECT_EQ(One(records, "tiles"), "256");
    EXPECT_GT(std::stoi(One(records, "risen")), 12);
    EXPECT_EQ(One(records, "undone_same"), "1");
    EXPECT_EQ(One(records, "camera_same"), "1");
    EXPECT_EQ(One(records, "picture_bytes_differing"), "0");
}

TEST_F(ZolmarkWindow, WithAnimateWorldOffAnEditAndItsUndoAreDrawnAndTheViewRestsBetweenThemAndUnderADialog)
{
    const auto records = RunScenario("still-view");
    ASSERT_EQ(m_nExitCode, 0) << One(records, "failed");
    EXPECT_EQ(One(records, "rests_unchanged"), "1");
    EXPECT_EQ(One(records, "edit_drawn"), "1");
    EXPECT_EQ(One(records, "rests_after_edit"), "1");
    EXPECT_EQ(One(records, "undo_drawn"), "1");
    EXPECT_EQ(One(records, "rests_after_undo"), "1");
    EXPECT_EQ(One(records, "runs_animated"), "1");
    EXPECT_EQ(One(records, "rests_under_dialog"), "1");
    EXPECT_EQ(One(records, "runs_after_dialog"), "1");
}

TEST_F(ZolmarkWindow, AStrokePressedOffTheMapAfterAnotherIsTakenBackAloneByOneUndo)
{
    const auto records = RunScenario("second-stroke");
    ASSERT_EQ(m_nExitCode, 0) << One(records, "failed");
    EXPECT_EQ(One(records, "first_steps"), "1");
    EXPECT_EQ(One(records, "off_map_found"), "1");
    EXPECT_EQ(One(records, "press_steps"), "1");
    EXPECT_GT(std::stoi(One(records, "second_risen")), 12);
    EXPECT_EQ(One(records, "steps"), "2");
    EXPECT_EQ(One(records, "undone_to_first"), "1");
    EXPECT_EQ(One(records, "can_undo"), "1");
}

TEST_F(ZolmarkWindow, ALakePaintedWithTheMouseIsSavedAndIsThereWhenTheLevelOpensAgain)
{
    const auto painted = RunScenario("lakes");
    ASSERT_EQ(m_nExitCode, 0) << One(painted, "failed");
    EXPECT_EQ(One(painted, "brush_width"), "12");
    EXPECT_EQ(One(painted, "painted_lakes"), "1");
    EXPECT_GT(std::stoi(One(painted, "painted_under_water")), 12);
    EXPECT_GT(std::stoi(One(painted, "painted_shore")), 12);
    EXPECT_EQ(One(painted, "can_undo"), "1");
    EXPECT_EQ(One(painted, "clouds_dial"), "1");
    ExpectSavedAndReopenedAs(painted, {{"lakes", "1"},
                                       {"under_water", One(painted, "painted_under_water")},
                                       {"shore", One(painted, "painted_shore")},
                                       {"level", One(painted, "painted_level")}});
}

TEST_F(ZolmarkWindow, TreesPaintedWithTheMouseAreSavedAndAreThereWhenTheLevelOpensAgain)
{
    const auto painted = RunScenario("forest");
    ASSERT_EQ(m_nExitCode, 0) << One(painted, "failed");
    // The demo tile set names the first forest type of the database.
    EXPECT_EQ(One(painted, "forest_type"), "Pine Forest");
    EXPECT_EQ(One(painted, "brush_width"), "12");
    const std::string trees = One(painted, "painted_trees");
    EXPECT_GE(std::count(trees.begin(), trees.end(), ';'), 2) << trees;
    EXPECT_EQ(One(painted, "can_undo"), "1");
    // Map Statistics over the 3D view leaves the trees in its picture.
    const int before = std::stoi(One(painted, "tree_pixels_before_sheet"));
    EXPECT_GT(before, 1000);
    EXPECT_GE(std::stoi(One(painted, "tree_pixels_behind_sheet")), before * 9 / 10);
    ExpectSavedAndReopenedAs(painted, {{"trees", trees}});
}

TEST_F(ZolmarkWindow, ObjectsChosenInTheTreeArePlacedDraggedUndoneSavedAndReopened)
{
    const auto made = RunScenario("objects");
    ASSERT_EQ(m_nExitCode, 0) << One(made, "failed");
    EXPECT_EQ(One(made, "categories"), "Effects;Static Objects;Objects");
    EXPECT_EQ(One(made, "chosen"), "OBJECT_SIGNPOST");
    // A name the pane shows whole needs no tip; one it cuts off shows whole in its tip.
    EXPECT_EQ(One(made, "tip"), "none");
    EXPECT_EQ(One(made, "narrow_tip"), "Signpost");
    // Two clicks, two objects, left and right of the view's middle.
    const std::string placed = One(made, "placed");
    ASSERT_EQ(std::count(placed.begin(), placed.end(), ';'), 1) << placed;
    EXPECT_EQ(One(made, "placed_steps"), "1");
    // The drag moved the first one only; Undo put it back.
    const std::string dragged = One(made, "dragged");
    EXPECT_NE(dragged, placed);
    EXPECT_EQ(dragged.substr(dragged.find(';')), placed.substr(placed.find(';')));
    EXPECT_EQ(One(made, "undone"), placed);
    ExpectSavedAndReopenedAs(made, {{"objects", placed}});
}

TEST_F(ZolmarkWindow, UndoRedoAndJumpsInTheHistoryWindowMoveTheGroundAndTheKeysWorkBesideThatWindow)
{
    const auto records = RunScenario("history");
    ASSERT_EQ(m_nExitCode, 0) << One(records, "failed");
    EXPECT_GT(std::stoi(One(records, "risen")), 12);
    EXPECT_EQ(One(records, "history_rows"), "2"); // the root and the whole stroke
    EXPECT_EQ(One(records, "menu_undo_same"), "1");
    EXPECT_EQ(One(records, "redo_same"), "1");
    EXPECT_EQ(One(records, "jump_root_same"), "1");
    EXPECT_EQ(One(records, "can_redo_after_jump"), "1");
    EXPECT_EQ(One(records, "jump_last_same"), "1");
    // The frame's keys with the History window up: in that window, and in
    // the 3D view once the cursor rests on it (the view takes the keyboard
    // back); an arrow key there moves the camera, not the window's row.
    EXPECT_EQ(One(records, "history_key_undo_same"), "1");
    EXPECT_EQ(One(records, "view_redo_same"), "1");
    EXPECT_EQ(One(records, "arrow_kept_history"), "1");
}

TEST_F(ZolmarkWindow, TheBatchMapCheckerUpdatesEveryLevelOfAFolderAndKeepsTheLastOneOpen)
{
    const auto records = RunScenario("batch");
    ASSERT_EQ(m_nExitCode, 0) << One(records, "failed");
    EXPECT_EQ(One(records, "levels_written"), "1");
    EXPECT_EQ(One(records, "box"), "Couldn't find any files to update.");
    std::vector<std::string> log;
    for (auto [it, end] = records.equal_range("log"); it != end; ++it)
        log.push_back(it->second);
    const std::string folder = Level().string() + ".batch";
    ASSERT_EQ(log.size(), 11u);
    EXPECT_EQ(log[0], "Found 3 file(s) in " + folder + ".");
    EXPECT_EQ(log[1], "Starting the Update...");
    EXPECT_EQ(log[2], "File 1 of 3: broken.vmp");
    EXPECT_EQ(log[3], "    Error opening file... Skipping it.");
    EXPECT_EQ(log[4], "File 2 of 3: first.vmp");
    EXPECT_EQ(log[6], "File 3 of 3: sub/second.vmp");
    EXPECT_EQ(log[8], "Update Complete.");
    EXPECT_EQ(log[9].rfind("Total Time: ", 0), 0u);
    // The document holds the last level it updated, under that level's name.
    EXPECT_EQ(One(records, "after_path"), folder + "/sub/second.vmp");
    EXPECT_EQ(One(records, "after_title"), "second.vmp (Version: 0.68000) - Varkhold - Zolmark");
}

TEST_F(ZolmarkWindow, TheLevelDialogsOpenAndAToolChosenByItsKeyShowsItsForm)
{
    const auto records = RunScenario("dialogs");
    ASSERT_EQ(m_nExitCode, 0) << One(records, "failed");
    std::vector<std::string> dialogs;
    for (auto [it, end] = records.equal_range("dialog"); it != end; ++it)
        dialogs.push_back(it->second);
    EXPECT_EQ(dialogs, (std::vector<std::string>{"About Zolmark", "Level Properties", "Player Properties"}));
    EXPECT_EQ(One(records, "tool_checked"), "1");
    EXPECT_EQ(One(records, "mode"), "128");
    EXPECT_EQ(One(records, "form_replaced"), "1");
}

TEST_F(ZolmarkWindow, StartingWithoutGameDataShowsTheFatalMessageAndEndsWithAnError)
{
    fs::create_directories(m_Temp / "empty");
    const int code = RunProgram(ZolmarkOnXvfb({}), m_Temp / "empty", PrivateEnvironment("none"), m_Temp / "empty.err",
                                std::chrono::seconds(60));
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -1) << "the program did not end";
    std::ifstream err(m_Temp / "empty.err");
    const std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("OpenArchives() failed."), std::string::npos) << text;
}

TEST_F(ZolmarkWindow, TheLightToolShowsTheLightsByGroupAndOpensTheirProperties)
{
    const auto records = RunScenario("lights");
    ASSERT_EQ(m_nExitCode, 0) << One(records, "failed");
    EXPECT_EQ(One(records, "light_rows"),
              "Lights In Scene|Ambient Light|Directional Light|Terrain|Directional Light|Directional Light");
    EXPECT_EQ(One(records, "new_light_shown"), "0");
    EXPECT_EQ(One(records, "props_title"), "Light Props");
    // A terrain light keeps its type; a directional light has no range.
    EXPECT_EQ(One(records, "props_type_enabled"), "0");
    EXPECT_EQ(One(records, "props_range_enabled"), "0");
    // Opening and cancelling turned nothing.
    EXPECT_EQ(One(records, "terrain_light_z"), "-0.58");
    // A branch the designer closed stays closed while the camera moves.
    EXPECT_EQ(One(records, "terrain_open_before"), "0");
    EXPECT_EQ(One(records, "lights_camera_moved"), "1");
    EXPECT_EQ(One(records, "terrain_open_after"), "0");
}

TEST_F(ZolmarkWindow, ATextureStrokePaintsTheChosenTypeWhichIsSavedAndReopened)
{
    const auto made = RunScenario("paint-textures");
    ASSERT_EQ(m_nExitCode, 0) << One(made, "failed");
    EXPECT_EQ(One(made, "swatches"), "3"); // the demo set's dirt, grass and rice paddy
    const std::string chosen = One(made, "chosen");
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_NE(One(made, "first_chosen"), chosen);
    EXPECT_EQ(One(made, "chosen_name"), std::string(4, char(std::tolower(chosen[0]))) + "00.tga");
    // The new level is one type; the stroke added the chosen one.
    const std::string before = One(made, "new_tile_types");
    const std::string painted = One(made, "painted_tile_types");
    EXPECT_EQ(before.find(chosen + "="), std::string::npos) << before;
    EXPECT_NE(painted.find(chosen + "="), std::string::npos) << painted;
    EXPECT_EQ(One(made, "can_undo"), "1");
    EXPECT_NE(One(made, "popup_columns"), "(none)");
    ExpectSavedAndReopenedAs(made, {{"tile_types", painted}});
}

TEST_F(ZolmarkWindow, TheTagCameraAndSoundToolsShowTheirForms)
{
    const auto records = RunScenario("point-forms");
    ASSERT_EQ(m_nExitCode, 0) << One(records, "failed");
    EXPECT_EQ(One(records, "start_checked"), "1");
    EXPECT_EQ(One(records, "waypoint_shown"), "0");
    EXPECT_EQ(One(records, "tag_kind"), "3");
    EXPECT_EQ(One(records, "tag_kind_clicked"), "2");
    EXPECT_EQ(One(records, "camera_points"), "1");
    EXPECT_EQ(One(records, "camera_rows"), "CamWayPt 0");
    EXPECT_EQ(One(records, "eye_text_shown"), "1");
    EXPECT_NE(One(records, "global_sounds"), "0");
}

TEST_F(ZolmarkWindow, ALightASoundPointADefensiveObjectiveAndACameraPointArePlacedSavedAndReopened)
{
    const auto made = RunScenario("points");
    ASSERT_EQ(m_nExitCode, 0) << One(made, "failed");
    const std::string placed = One(made, "placed_points");
    for (const char* kind : {"sound ", "defensive Defensive Objective 0@", "camera CamWayPt 0@", "light "})
        EXPECT_NE(placed.find(kind), std::string::npos) << kind << " in " << placed;
    ExpectSavedAndReopenedAs(made, {{"points", placed}});
}

TEST_F(ZolmarkWindow, ATeamStartPointDraggedByItsBallMovesAsOneUndoableStep)
{
    const auto made = RunScenario("start-point-drag");
    ASSERT_EQ(m_nExitCode, 0) << One(made, "failed");
    EXPECT_EQ(One(made, "start_moved"), "1");
    EXPECT_EQ(One(made, "start_move_step"), "Move Tag Point");
    // The drag placed no second start point.
    EXPECT_EQ(One(made, "start_points"), "1");
    EXPECT_EQ(One(made, "start_back"), "1");
}

TEST_F(ZolmarkWindow, AWholeLevelMadeOnlyThroughTheWindowsPassesTheMapChecksIsSavedAndReopensAsMade)
{
    const auto made = RunScenario("level");
    ASSERT_EQ(m_nExitCode, 0) << One(made, "failed");
    // The rice paddy's rice, the horses' spawn point and a light made with I
    // in the light form.
    EXPECT_NE(One(made, "filled_rice"), "0");
    EXPECT_EQ(One(made, "spawn_creature"), "CREATURE_HORSE");
    EXPECT_EQ(One(made, "new_light_props"), "Light Props");
    EXPECT_EQ(One(made, "new_light_from_target"), "0.0,0.0");
    EXPECT_EQ(made.count("box"), 0u) << One(made, "box");
    const std::string markers = One(made, "saved_markers");
    for (const char* kind : {"start Team_Start_Point_0@", "start Team_Start_Point_1@",
                             "spawn Creature Spawn Point 0 CREATURE_HORSE@", "water @"})
        EXPECT_NE(markers.find(kind), std::string::npos) << kind << " in " << markers;
    EXPECT_NE(One(made, "saved_trees"), "");
    EXPECT_NE(One(made, "saved_objects"), "");
    EXPECT_NE(One(made, "saved_tile_types").find("R="), std::string::npos);
    ExpectSavedAndReopenedAs(made, {{"markers", markers},
                                    {"rice", One(made, "saved_rice")},
                                    {"trees", One(made, "saved_trees")},
                                    {"objects", One(made, "saved_objects")},
                                    {"lights", One(made, "saved_lights")},
                                    {"lakes", "1"},
                                    {"tile_types", One(made, "saved_tile_types")},
                                    {"terrain", One(made, "saved_terrain")}});
    const fs::path picture = fs::path(ZOLMARK_SCREENSHOTS) /
                             "AWholeLevelMadeOnlyThroughTheWindowsPassesTheMapChecksIsSavedAndReopensAsMade" /
                             "level-view.png";
    EXPECT_TRUE(fs::exists(picture)) << picture;
}

TEST_F(ZolmarkWindow, EveryKeyOfTheFrameWorksInThe3DViewAndInAForm)
{
    const auto records = RunScenario("keys");
    ASSERT_EQ(m_nExitCode, 0) << One(records, "failed");
    // Each key's effect: its show flag, the animation, the fill mode, the
    // camera, the relighting, the History and Info windows shown and hidden
    // again, Undo and Redo, the dialogs it opens, the tool it chooses; I is
    // the eye dropper in the view and a new light in the light form.
    const char* keys[] = {"O",
                          "C",
                          "E",
                          "F",
                          "R",
                          "S",
                          "T",
                          "W",
                          "P",
                          "N",
                          "Shift+S",
                          "Ctrl+G",
                          "Ctrl+D",
                          "A",
                          "Ctrl+W",
                          "G",
                          "X",
                          "I",
                          "L",
                          "H",
                          "H again",
                          "Ctrl+H",
                          "Ctrl+H again",
                          "Ctrl+Z",
                          "Alt+Back",
                          "Ctrl+Y",
                          "Alt+P",
                          "Alt+S",
                          "Ctrl+N",
                          "Ctrl+O",
                          "Ctrl+S",
                          "F1",
                          "F2",
                          "F3",
                          "F4",
                          "F5",
                          "F6",
                          "F7",
                          "F8",
                          "F9",
                          "F10",
                          "F11",
                          "F12",
                          "Shift+F2",
                          "Shift+F3",
                          "Shift+F4",
                          "Shift+F5",
                          "Shift+F6",
                          "Shift+F7"};
    for (const char* where : {"view_", "form_"})
        for (const char* key : keys)
            EXPECT_EQ(One(records, where + std::string(key)), "1") << where << key;
    // The camera keys go the way the Help guide says.
    for (const char* key : {"Alt+Down", "Alt+Up", "Ctrl+Down", "Ctrl+Up", "Ctrl+Shift+Up", "Ctrl+Shift+Down"})
        EXPECT_EQ(One(records, "camera_" + std::string(key)), "1") << key;
    // Open shows the levels of the data folder (the map has no file yet).
    const std::string levels = (m_Temp / "demo" / "Levels").string();
    EXPECT_EQ(One(records, "view_Ctrl+O_folder"), levels);
    EXPECT_EQ(One(records, "form_Ctrl+O_folder"), levels);
    EXPECT_EQ(One(records, "view_Ctrl+O_picked"), "");
    EXPECT_EQ(One(records, "form_Ctrl+O_picked"), "");
}

TEST_F(ZolmarkWindow, EndedBySigtermTheEditorKeepsTheEditInARecoveryCopyThatTheNextStartOffers)
{
    // A level with a stroke, saved, then given a new name in Level
    // Properties, and the editor is sent SIGTERM (as at a logout) while it
    // waits.
    std::string savedLevel;
    const auto edited = RunScenarioUntilEnded("signal-edit", [&] { savedLevel = FileText(Level()); });
    ASSERT_FALSE(savedLevel.empty());
    EXPECT_EQ(One(edited, "edited_modified"), "1");
    EXPECT_EQ(One(edited, "edited_map_name"), "Edited Map");
    EXPECT_NE(One(edited, "saved_map_name"), "Edited Map");
    EXPECT_EQ(m_nExitCode, 0) << FileText(ErrorsOf("signal-edit"));

    // The level itself is as it was saved; the edit is in the copy beside it,
    // and the settings were written with the copy's name.
    EXPECT_EQ(FileText(Level()), savedLevel);
    const fs::path copy = m_Temp / "levels" / "level (recovered).vmp";
    EXPECT_TRUE(fs::exists(copy));
    const std::string settings = FileText(m_Temp / "config" / "Orvane" / "Zolmark.ini");
    EXPECT_NE(settings.find("[Settings]"), std::string::npos) << settings;
    EXPECT_NE(settings.find("[Recovery]"), std::string::npos) << settings;
    EXPECT_NE(settings.find("Copy=" + copy.string()), std::string::npos) << settings;

    // The next start offers the copy; Yes opens it, with the edit.
    const auto recovered = RunScenario("recovery");
    ASSERT_EQ(m_nExitCode, 0) << One(recovered, "failed");
    EXPECT_NE(One(recovered, "box").find(copy.string()), std::string::npos) << One(recovered, "box");
    EXPECT_EQ(One(recovered, "recovered_path"), copy.string());
    EXPECT_EQ(One(recovered, "recovered_map_name"), "Edited Map");
    EXPECT_EQ(One(recovered, "recovered_terrain"), One(edited, "edited_terrain"));
    // Offered once.
    EXPECT_EQ(FileText(m_Temp / "config" / "Orvane" / "Zolmark.ini").find("[Recovery]"), std::string::npos);
}

TEST_F(ZolmarkWindow, EndedBySigtermInADialogTheEditorKeepsANewLevelBesideItsSettings)
{
    // A new level, never saved, with the Level Properties dialog open.
    const auto records = RunScenarioUntilEnded("signal-dialog", [] {});
    EXPECT_EQ(One(records, "new_modified"), "1");
    EXPECT_EQ(m_nExitCode, 0) << FileText(ErrorsOf("signal-dialog"));

    const fs::path copy = m_Temp / "config" / "Orvane" / "Recovery" / "Untitled (recovered).vmp";
    EXPECT_TRUE(fs::exists(copy));
    const std::string settings = FileText(m_Temp / "config" / "Orvane" / "Zolmark.ini");
    EXPECT_NE(settings.find("Copy=" + copy.string()), std::string::npos) << settings;
}

TEST_F(ZolmarkWindow, RandomTerrainNormalsTheSelectionBoxAndTheDragsDesktopsLeaveToTheEditorWork)
{
    const auto records = RunScenario("commands");
    ASSERT_EQ(m_nExitCode, 0) << One(records, "failed");
    // Create Random Terrain: its dialog, the warning, a fresh map of the
    // chosen size with hills of the typed height range and no history.
    EXPECT_EQ(One(records, "random_dialog"), "Random Terrain Generation");
    EXPECT_NE(records.find("box"), records.end());
    EXPECT_EQ(records.find("box")->second, "Warning:  Pressing OK will delete your current Terrain!!!");
    EXPECT_EQ(One(records, "random_size"), "1");
    EXPECT_EQ(One(records, "random_width"), "32");
    EXPECT_EQ(One(records, "random_range"), "40");
    EXPECT_EQ(One(records, "random_detail"), "60");
    EXPECT_EQ(One(records, "random_relief"), "1");
    EXPECT_EQ(One(records, "random_undo"), "0");
    // Show Normals draws green lines.
    EXPECT_GT(std::stoul(One(records, "green_after")), std::stoul(One(records, "green_before")) + 500);
    // The selection box shows while it is dragged, and goes with the release.
    EXPECT_EQ(One(records, "box_inside_lighter"), "1")
        << One(records, "box_inside_change") << " inside, " << One(records, "box_outside_change") << " outside";
    EXPECT_EQ(One(records, "box_after_release"), "0");
    // Under the window manager, a drag with Shift turns the placed object
    // where it stands, and Shift with the middle button orbits the camera.
    // (The press may move it by a hair before Shift is held.)
    float placedX = 0, placedY = 0, turnedX = 0, turnedY = 0;
    ASSERT_EQ(std::sscanf(One(records, "placed").c_str(), "%f,%f", &placedX, &placedY), 2);
    ASSERT_EQ(std::sscanf(One(records, "turned").c_str(), "%f,%f", &turnedX, &turnedY), 2);
    EXPECT_NEAR(turnedX, placedX, 0.5f);
    EXPECT_NEAR(turnedY, placedY, 0.5f);
    EXPECT_NE(One(records, "yaw_turned"), One(records, "yaw_placed"));
    EXPECT_EQ(One(records, "turn_undoable"), "1");
    EXPECT_NE(One(records, "orbit_after"), One(records, "orbit_before"));
}

TEST_F(ZolmarkWindow, HelpWhoseOpenerGivesUpAndADamagedLevelSayWhatWentWrong)
{
    // The desktop's opener finds no program for the guide (as xdg-open says
    // with status 3), and the level is no level at all.
    const fs::path bin = m_Temp / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nexit 3\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    std::ofstream(Level(), std::ios::binary) << "not a level";
    const char* path = std::getenv("PATH");
    const auto records =
        RunScenario("open-errors", {}, {"PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin")});
    ASSERT_EQ(m_nExitCode, 0) << One(records, "failed");
    EXPECT_EQ(One(records, "help_box"), "Error opening the Zolmark Help file");
    // (The record writes the box's line breaks as "\\n".)
    EXPECT_EQ(One(records, "open_box"), "Failed to open document.\\n\\n" + Level().string() +
                                            "\\n\\nThe file is not a level of a version this editor reads.");
    EXPECT_EQ(One(records, "map_after_open"), "0");
}

TEST_F(ZolmarkWindow, ALevelOnTheCommandLineThatFailsToOpenIsReportedAndNamedNowhere)
{
    std::ofstream(Level(), std::ios::binary) << "not a level";
    const auto records = RunScenario("command-line-fails", {Level().string()});
    ASSERT_EQ(m_nExitCode, 0) << One(records, "failed");
    EXPECT_EQ(One(records, "open_box"), "Failed to open document.\\n\\n" + Level().string() +
                                            "\\n\\nThe file is not a level of a version this editor reads.");
    EXPECT_EQ(One(records, "path"), "");
    EXPECT_EQ(One(records, "title").find("level.vmp"), std::string::npos) << One(records, "title");
    EXPECT_EQ(One(records, "in_recent_files"), "0");
    EXPECT_EQ(One(records, "map"), "0");
}

} // namespace

TEST_F(ZolmarkWindow, ALevelOpenedFromTheDesktopOpensWithTheGameDataTheEditorWasSetUpWith)
{
    if (!OnPath("gio"))
        GTEST_SKIP() << "no gio on this machine";
    // Set up in the game's data folder: a level is made and saved, and the
    // editor registers itself with the desktop.
    const auto saved = RunScenario("new-save");
    ASSERT_EQ(m_nExitCode, 0) << One(saved, "failed");
    ASSERT_TRUE(fs::exists(Level()));
    const fs::path entry = m_Temp / "data" / "applications" / "zolmark.desktop";
    ASSERT_TRUE(fs::exists(entry));

    // The file manager opens the level through the desktop entry, from a
    // folder that holds no game data.
    const fs::path elsewhere = m_Temp / "elsewhere";
    fs::create_directories(elsewhere);
    const fs::path output =
        fs::path(ZOLMARK_SCREENSHOTS) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const fs::path records = output / "reopen.txt";
    fs::remove(records);
    std::vector<std::string> env = PrivateEnvironment("reopen");
    env.push_back("ZOLMARK_TEST_OUTPUT=" + output.string());
    env.push_back("ZOLMARK_TEST_LEVEL=" + Level().string());
    // gio hands the level to the program the entry names and returns; the
    // X server stays until the editor has recorded the open (or a minute).
    const std::string launch = "gio launch \"$0\" \"$1\" || exit 9; i=0; "
                               "while [ $i -lt 600 ] && ! grep -q '^opened_modified=' \"$2\" 2>/dev/null; do "
                               "sleep 0.1; i=$((i+1)); done; sleep 2";
    std::vector<std::string> argv = {"xvfb-run",
                                     "-a",
                                     "-s",
                                     "-screen 0 1280x1024x24 -nolisten tcp",
                                     ZOLMARK_WITH_WM,
                                     "sh",
                                     "-c",
                                     launch,
                                     entry.string(),
                                     Level().string(),
                                     records.string()};
    ASSERT_EQ(RunProgram(argv, elsewhere, env, m_Temp / "desktop.err"), 0);
    std::multimap<std::string, std::string> opened;
    {
        std::ifstream in(records);
        for (std::string line; std::getline(in, line);)
            if (const size_t equals = line.find('='); equals != std::string::npos)
                opened.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    std::ifstream err(m_Temp / "desktop.err");
    const std::string errors((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_EQ(errors.find("OpenArchives() failed."), std::string::npos) << errors;
    EXPECT_EQ(One(opened, "opened_path"), Level().string()) << errors;
    EXPECT_EQ(One(opened, "opened_width"), One(saved, "saved_width"));
    EXPECT_EQ(One(opened, "opened_terrain"), One(saved, "saved_terrain"));

    // From a shell in that folder, with the level named relative to it.
    fs::copy_file(Level(), elsewhere / "here.vmp");
    m_nExitCode = RunProgram(ZolmarkOnXvfb({"here.vmp"}), elsewhere, env, m_Temp / "shell.err");
    std::multimap<std::string, std::string> shell;
    {
        std::ifstream in(records);
        for (std::string line; std::getline(in, line);)
            if (const size_t equals = line.find('='); equals != std::string::npos)
                shell.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    EXPECT_EQ(m_nExitCode, 0);
    EXPECT_EQ(One(shell, "opened_path"), (elsewhere / "here.vmp").string());

    // The game data gone: the editor says which folder it looked in.
    fs::rename(m_Temp / "demo" / "Varkhold.dat", m_Temp / "demo" / "Varkhold.dat.moved");
    const int code = RunProgram(ZolmarkOnXvfb({"here.vmp"}), elsewhere, env, m_Temp / "gone.err",
                                std::chrono::seconds(60));
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -1) << "the program did not end";
    std::ifstream goneErr(m_Temp / "gone.err");
    const std::string gone((std::istreambuf_iterator<char>(goneErr)), std::istreambuf_iterator<char>());
    EXPECT_NE(gone.find("The game data folder " + (m_Temp / "demo").string()), std::string::npos) << gone;
}
