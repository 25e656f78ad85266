/*
 * Checks that opening a document starts a separate program with the document's path as its one
 * argument, and that failures come back as codes of 32 or less. A shell script stands in for the
 * real opener: Win32_SetShellOpenProgram installs it, and passing nullptr afterwards takes it out
 * again. The script runs as a process of its own, so the tests learn what happened either by
 * polling for the file it writes or by waiting for the watcher's callback.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "TestFiles.h"
#include "WorkingDirectory.h"
#include "win32/Win32Shell.h"

namespace fs = std::filesystem;

namespace {

// Stands in for xdg-open: waits until the test lets it go, then writes its
// argument count and each argument on a line to "args" beside itself.
constexpr const char* kRecorder =
    "#!/bin/sh\n"
    "here=$(dirname \"$0\")\n"
    "i=0\n"
    "while [ ! -e \"$here/go\" ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
    "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } "
    "> \"$here/args.part\"\n"
    "mv \"$here/args.part\" \"$here/args\"\n";

// Installs the recording script for its own lifetime. dir is declared before folder because folder
// is built from it, and the destructor body withdraws the script before dir is destroyed.
struct FakeOpener {
    TempDir dir;
    fs::path folder = dir / "opener";

    // With released false the script stays in its wait loop until Release() is called, or gives up
    // after 600 sleeps of 0.05 s, about 30 s.
    explicit FakeOpener(bool released = true)
    {
        fs::path script = folder / "fake-open";
        WriteBytes(script, kRecorder);
        // The script is started directly by its path, so it needs execute permission.
        fs::permissions(script, fs::perms::owner_all);
        // The go file is in place before the script can be started, so a released opener doesn't
        // wait.
        if (released)
            Release();
        Win32_SetShellOpenProgram(script.c_str());
    }
    ~FakeOpener() { Win32_SetShellOpenProgram(nullptr); }

    void Release() { WriteBytes(folder / "go", ""); }
    // The script writes args.part and then renames it, so once args exists the record is complete
    // and can be read at once.
    bool HasRun() const { return fs::exists(folder / "args"); }

    // The arguments the opener was started with (after its own name).
    std::vector<std::string> Arguments() const
    {
        // Starting the opener doesn't wait for it, so its record may come later; this polls for up
        // to 2000 x 10 ms = 20 s.
        for (int i = 0; i < 2000 && !HasRun(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::string text = ReadBytes(folder / "args");
        std::vector<std::string> lines;
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        // The first line is the argument count. A path with spaces passed whole gives "1" and one
        // more line, and 2 - 1 matches; an argument holding a newline would give too many lines
        // and be reported as damaged.
        if (lines.empty() || lines[0] != std::to_string(lines.size() - 1))
            return {"(damaged record)"};
        lines.erase(lines.begin());
        return lines;
    }
};

} // namespace

TEST(Win32Shell, OpenHandsTheDocumentOverAsOneUnchangedArgument)
{
    // Each name holds something a shell would split, expand or run, or bytes outside ASCII. They
    // arrive unchanged only if no shell reads the path on the way.
    const char* names[] = {"Varkhold - Zolmark.doc",
                           "it's \"quoted\".doc",
                           "a;b&c|d.doc",
                           "$(touch pwned) `x`.doc",
                           "*.doc",
                           "ünï cödé.doc"};
    for (const char* name : names) {
        // A fresh opener for each name, as a record left by the previous one would satisfy
        // HasRun() at once.
        FakeOpener opener;
        fs::path document = opener.dir / name;
        WriteBytes(document, "help");
        EXPECT_GT(Win32_ShellExecute("open", document.c_str(), SW_SHOWNORMAL), 32) << name;
        EXPECT_EQ(std::vector<std::string>{document.string()}, opener.Arguments()) << name;
    }
}

TEST(Win32Shell, ARelativeDocumentIsHandedOverAsAnAbsolutePathSoADashIsNoOption)
{
    FakeOpener opener;
    WriteBytes(opener.dir / "-help.doc", "help");
    WorkingDirectory here(opener.dir.Path());
    // Built from current_path() rather than opener.dir, since the two can be spelled differently
    // when the temporary directory lies behind a symbolic link.
    const std::string expected = (fs::current_path() / "-help.doc").string();
    // A null operation counts as "open".
    EXPECT_EQ(SHELL_STARTED, Win32_ShellExecute(nullptr, "-help.doc", SW_SHOWNORMAL));
    EXPECT_EQ(std::vector<std::string>{expected}, opener.Arguments());
}

TEST(Win32Shell, TheEnginesFormOfAPathFindsTheDocumentInAnyLetterCase)
{
    FakeOpener opener;
    fs::path document = opener.dir / "docs" / "varkhold - zolmark.doc";
    WriteBytes(document, "help");
    // The request says Docs/Varkhold while the disk has docs/varkhold; the opener must get the
    // spelling on disk. The operation is given as "Open" too, so its case doesn't matter either.
    std::string enginePath = EnginePathText(opener.dir / "Docs" / "Varkhold - Zolmark.doc");
    EXPECT_EQ(SHELL_STARTED, Win32_ShellExecute("Open", enginePath.c_str(), SW_SHOWNORMAL));
    EXPECT_EQ(std::vector<std::string>{document.string()}, opener.Arguments());
}

TEST(Win32Shell, OpenDoesNotWaitForTheProgram)
{
    FakeOpener opener(false);
    fs::path document = opener.dir / "help.doc";
    WriteBytes(document, "help");
    EXPECT_EQ(SHELL_STARTED, Win32_ShellExecute("open", document.c_str(), SW_SHOWNORMAL));
    // Had the call waited, the opener would have given up waiting and recorded.
    EXPECT_FALSE(opener.HasRun());
    // Must come before Arguments(), which polls for 20 s while an unreleased script would wait for
    // 30.
    opener.Release();
    EXPECT_EQ(std::vector<std::string>{document.string()}, opener.Arguments());
}

TEST(Win32Shell, FailuresAreReportedAtOrBelow32AndStartNothing)
{
    FakeOpener opener;
    WriteBytes(opener.dir / "help.doc", "help");
    // A missing file in an existing folder and a missing folder give different codes. The last two
    // cases name an existing document, so only the operation can be the cause.
    struct Case {
        const char* operation;
        std::string file;
        intptr_t expected;
    } cases[] = {
        {"open", (opener.dir / "missing.doc").string(), SHELL_ERROR_FILE_NOT_FOUND},
        {"open", (opener.dir / "missing" / "help.doc").string(), SHELL_ERROR_PATH_NOT_FOUND},
        {"open", "", SHELL_ERROR_FILE_NOT_FOUND},
        {"print", (opener.dir / "help.doc").string(), SHELL_ERR_NOASSOC},
        {"openx", (opener.dir / "help.doc").string(), SHELL_ERR_NOASSOC},
    };
    for (const Case& c : cases) {
        intptr_t result = Win32_ShellExecute(c.operation, c.file.c_str(), SW_SHOWNORMAL);
        EXPECT_EQ(c.expected, result) << c.operation << " " << c.file;
        EXPECT_LE(result, 32);
    }
    EXPECT_EQ(SHELL_ERROR_FILE_NOT_FOUND, Win32_ShellExecute("open", nullptr, SW_SHOWNORMAL));
    EXPECT_FALSE(opener.HasRun());
}

TEST(Win32Shell, AnOpenerThatCannotBeStartedIsNoAssociation)
{
    TempDir dir;
    // The document exists, so the failure can only come from starting the opener.
    WriteBytes(dir / "help.doc", "help");
    Win32_SetShellOpenProgram((dir / "no-such-opener").c_str());
    EXPECT_EQ(SHELL_ERR_NOASSOC, Win32_ShellExecute("open", (dir / "help.doc").c_str(), SW_SHOWNORMAL));
    Win32_SetShellOpenProgram(nullptr);
}

TEST(Win32Shell, TheWatcherIsToldHowTheOpenerEnded)
{
    // xdg-open's own statuses: 0 opened, 3 no program for the document, 4 the program failed.
    for (int status : {0, 3, 4}) {
        TempDir dir;
        fs::path script = dir / "fake-open";
        WriteBytes(script, "#!/bin/sh\nexit " + std::to_string(status) + "\n");
        fs::permissions(script, fs::perms::owner_all);
        WriteBytes(dir / "help.doc", "help");
        Win32_SetShellOpenProgram(script.c_str());
        std::promise<int> ended;
        std::future<int> told = ended.get_future();
        // The return value tells only that the opener started, so statuses 3 and 4 give
        // SHELL_STARTED as well; the exit status reaches the callback alone.
        EXPECT_EQ(SHELL_STARTED, Win32_ShellExecuteWatched("open", (dir / "help.doc").c_str(), SW_SHOWNORMAL,
                                                           [&ended](int s) { ended.set_value(s); }));
        // Asserted before get(), which would block for good if the callback never came.
        ASSERT_EQ(told.wait_for(std::chrono::seconds(60)), std::future_status::ready) << status;
        EXPECT_EQ(told.get(), status);
        Win32_SetShellOpenProgram(nullptr);
    }
}

TEST(Win32Shell, AnOpenerThatCannotBeStartedIsNeverWatched)
{
    TempDir dir;
    WriteBytes(dir / "help.doc", "help");
    Win32_SetShellOpenProgram((dir / "no-such-opener").c_str());
    bool told = false;
    EXPECT_EQ(SHELL_ERR_NOASSOC, Win32_ShellExecuteWatched("open", (dir / "help.doc").c_str(), SW_SHOWNORMAL,
                                                           [&told](int) { told = true; }));
    EXPECT_FALSE(told);
    Win32_SetShellOpenProgram(nullptr);
}
