/*
 * Runs the batch checker on real level files in a temporary folder and compares what it reports
 * with what it leaves on disk and in the document. Init or Scan builds the file list from the
 * source path; Update then opens and saves each listed level, reporting through the output
 * interface. BatchOutputRecorder stands in for the dialog's log, progress bar and lock, while
 * MessageRecorder collects the ids of message boxes.
 */
#include "CBatchMapChecker.h"

#include "DocFixture.h"
#include "DocRecorders.h"
#include "WedStrings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What the dialog would show: the log, every progress value and the locks.
class BatchOutputRecorder : public IWedBatchOutput {
  public:
    void AddLogLine(const std::string& line) override { log.push_back(line); }
    void SetProgressRange(int32_t low, int32_t high) override { range = {low, high}; }
    void SetProgress(int32_t position) override { progress.push_back(position); }
    void SetProgressColor(uint32_t colorRef) override { color = colorRef; }
    void SetUpdating(bool updating) override { locks.push_back(updating); }
    void Beep() override { ++beeps; }

    std::vector<std::string> log;
    std::pair<int32_t, int32_t> range{};
    std::vector<int32_t> progress;
    uint32_t color = 0;
    // One entry per SetUpdating call in order, so an empty list proves that a run stopped before
    // locking.
    std::vector<bool> locks;
    int beeps = 0;
};

// Gives each test a playable level to save, an empty batch folder with a "sub" folder in it, and a
// checker wired to the document and the recorder. The checker has no source path until the test
// calls Init or sets one.
class CBatchMapCheckerTest : public DocEngineFixture {
  protected:
    void SetUp() override
    {
        DocEngineFixture::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be tested here before the document is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        view = std::make_unique<FakeViewServices>(Doc());
        boxes = std::make_unique<MessageRecorder>(Doc());
        MakeNewLevel();
        DocFixture_MakePlayable(Doc());
        batch = Folder() / "batch";
        fs::create_directories(batch / "sub");
        checker.m_pDoc = &Doc();
        checker.m_pOutput = &output;
    }
    void TearDown() override
    {
        // Both helpers were built on the document, so they go before the base class tears it down,
        // in reverse order of creation.
        boxes.reset();
        view.reset();
        DocEngineFixture::TearDown();
    }

    // ASSERT_EQ leaves only this helper when it fails; the calling test is marked as failed but
    // runs on.
    void SaveLevel(const fs::path& path) { ASSERT_EQ(Doc().OnSaveDocument(EnginePath(path)), 1) << path; }
    // The stream is a temporary, so the file is written and closed by the end of the statement,
    // before a scan can see it.
    static void WriteText(const fs::path& path, const char* text) { std::ofstream(path) << text; }

    std::unique_ptr<FakeViewServices> view;
    std::unique_ptr<MessageRecorder> boxes;
    fs::path batch;
    BatchOutputRecorder output;
    CBatchMapChecker checker;
};

TEST_F(CBatchMapCheckerTest, ScanListsLevelsOfEveryCaseAndFollowsTheRecurseBox)
{
    SaveLevel(batch / "a.vmp");
    SaveLevel(batch / "B.VMP");
    SaveLevel(batch / "sub" / "c.vmp");
    WriteText(batch / "notes.txt", "not a level");

    checker.Init(batch.string());
    // The order ignores case: by character code "B.VMP" would come before "a.vmp". Names are
    // relative to the source folder, with a forward slash before files in subfolders.
    EXPECT_EQ(checker.GetFiles(), (std::vector<std::string>{"a.vmp", "B.VMP", "sub/c.vmp"}));
    ASSERT_FALSE(output.log.empty());
    EXPECT_EQ(output.log.back(), "Found 3 file(s) in " + batch.string() + ".");

    checker.m_bRecurse = 0;
    EXPECT_EQ(checker.Scan(), 2);
    EXPECT_EQ(checker.GetFiles(), (std::vector<std::string>{"a.vmp", "B.VMP"}));
    EXPECT_TRUE(boxes->Ids().empty());
}

TEST_F(CBatchMapCheckerTest, WhatIsOnDiskDecidesBetweenOneFileAndAFolder)
{
    // A folder with a dot in its name is a folder; a level without an
    // extension is one file.
    fs::create_directories(batch / "Levels.v2");
    SaveLevel(batch / "Levels.v2" / "a.vmp");
    SaveLevel(batch / "plain");

    checker.m_strSourcePath = (batch / "Levels.v2").string();
    EXPECT_EQ(checker.Scan(), 1);
    EXPECT_EQ(checker.GetFiles(), (std::vector<std::string>{"a.vmp"}));

    checker.m_strSourcePath = (batch / "plain").string();
    EXPECT_EQ(checker.Scan(), 1);
    // A single file is listed under its full path, not relative to a folder, and GetFullName must
    // hand that path back without putting a folder in front.
    EXPECT_EQ(checker.GetFiles(), (std::vector<std::string>{(batch / "plain").string()}));
    EXPECT_EQ(output.log.back(), "Found 1 file(s) in " + (batch / "plain").string() + ".");
    EXPECT_EQ(checker.GetFullName(checker.GetFiles()[0]), (batch / "plain").string());
}

TEST_F(CBatchMapCheckerTest, AnEmptyFolderSaysSoAfterTheScanAndOnUpdate)
{
    checker.Init(batch.string());
    EXPECT_TRUE(checker.GetFiles().empty());
    checker.Update();
    // The first box comes from the scan inside Init, the second from Update, which stops there
    // without locking.
    EXPECT_EQ(boxes->Ids(), (std::vector<uint32_t>{IDS_NO_FILES_TO_UPDATE, IDS_NO_FILES_TO_UPDATE}));
    EXPECT_TRUE(output.locks.empty());
}

TEST_F(CBatchMapCheckerTest, UpdateChecksItsInputsInOrderBeforeLockingAnything)
{
    MessageRecorder loose(Doc()); // stands for the dialog's own boxes
    CBatchMapChecker noDocument;
    noDocument.m_pMessages = &loose;
    noDocument.m_pOutput = &output;
    noDocument.Update();

    checker.m_strSourcePath.clear();
    checker.Update();
    // The first id reaches this recorder through m_pMessages. The second comes from the checker
    // that has a document: its box also lands here, as this recorder was attached to the same
    // document after the fixture's own.
    EXPECT_EQ(loose.Ids(), (std::vector<uint32_t>{IDS_DOCUMENT_INVALID, IDS_NO_VALID_FILE}));
    EXPECT_EQ(std::string(Wed_GetString(IDS_DOCUMENT_INVALID)),
              "Document Ptr is invalid.  Try restarting and trying again.");
    EXPECT_TRUE(output.locks.empty());
}

TEST_F(CBatchMapCheckerTest, UpdateOpensAndSavesEveryFileAndLogsTheTimes)
{
    SaveLevel(batch / "a.vmp");
    WriteText(batch / "b.vmp", "damaged");
    SaveLevel(batch / "c.vmp");
    const auto before = fs::last_write_time(batch / "a.vmp");

    checker.Init(batch.string());
    // Drops what the scan in Init reported, so the lists below hold the output of Update alone.
    output.log.clear();
    output.progress.clear();
    // Two times for three files: the clock is asked only for files that were saved. A further call
    // would read from an empty vector.
    std::vector<uint64_t> times{2000, 4500};
    checker.m_FileElapsedMs = [&] {
        uint64_t ms = times.front();
        times.erase(times.begin());
        return ms;
    };
    checker.Update();

    // Times are cut to whole seconds, so 4500 ms shows as 4 and the total as 6. The average
    // divides by all three files, the skipped one included: 6 / 3 = 2, where two files would give
    // 3.
    EXPECT_EQ(output.log, (std::vector<std::string>{
                              "Starting the Update...",
                              "File 1 of 3: a.vmp",
                              "\tFile updated in 2 seconds.",
                              "File 2 of 3: b.vmp",
                              "\tError opening file... Skipping it.",
                              "File 3 of 3: c.vmp",
                              "\tFile updated in 4 seconds.",
                              "Update Complete.",
                              "Total Time: 6",
                              "Ave Time Per File: 2 second(s)",
                          }));
    EXPECT_EQ(output.range, std::make_pair(0, 15));
    // Each file owns five steps, hence the range of 15. The damaged second file reports 6 and 7,
    // then jumps to the end of its share at 10 so that the third still starts at 11. The final 0
    // empties the bar.
    EXPECT_EQ(output.progress, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 0}));
    // A COLORREF keeps blue in its third byte, so this is pure blue.
    EXPECT_EQ(output.color, 0x00FF0000u);
    EXPECT_EQ(output.locks, (std::vector<bool>{true, false}));
    EXPECT_EQ(output.beeps, 1);
    // Not strictly later, because a coarse file clock can give both saves the same time.
    EXPECT_GE(fs::last_write_time(batch / "a.vmp"), before);
    // The last level opened stays in the document after the run.
    EXPECT_EQ(checker.GetHeldLevel(), (batch / "c.vmp").string());
}

TEST_F(CBatchMapCheckerTest, TheViewDrawsTheLevelAgainAfterTheRunsLastSave)
{
    SaveLevel(batch / "a.vmp");
    checker.Init(batch.string());
    // Forgets the calls made by saving and scanning, so the last call below belongs to Update.
    view->Clear();
    checker.Update();
    // The saves drew their mini-maps where the view draws.
    ASSERT_FALSE(view->Calls().empty());
    EXPECT_EQ(view->Calls().back(), "Redraw");
}

TEST_F(CBatchMapCheckerTest, APathTypedAfterTheScanIsScannedBeforeTheUpdate)
{
    fs::create_directories(batch / "other");
    SaveLevel(batch / "a.vmp");
    SaveLevel(batch / "other" / "z.vmp");
    // Without recursion the first scan cannot pick up z.vmp, so finding it later proves that a new
    // scan took place.
    checker.m_bRecurse = 0;
    checker.Init(batch.string());
    ASSERT_EQ(checker.GetFiles(), (std::vector<std::string>{"a.vmp"}));

    checker.m_strSourcePath = (batch / "other").string();
    output.log.clear();
    checker.Update();
    ASSERT_GE(output.log.size(), 3u);
    // The scan result is logged ahead of the start line, which puts the first file at index 2.
    EXPECT_EQ(output.log[0], "Found 1 file(s) in " + (batch / "other").string() + ".");
    EXPECT_EQ(output.log[2], "File 1 of 1: z.vmp");
    EXPECT_EQ(output.log[3].rfind("\tFile updated in ", 0), 0u) << output.log[3];
    EXPECT_EQ(checker.GetHeldLevel(), (batch / "other" / "z.vmp").string());
}

TEST_F(CBatchMapCheckerTest, TheSettingBoxesEditTheDocument)
{
    Doc().m_bGenerateRegions = 0;
    Doc().m_bCheckHorses = 1;
    checker.Init(batch.string());
    // Init reads both settings from the document; the setters below write through at once, with no
    // OK step.
    EXPECT_EQ(checker.m_bGenerateRegions, 0);
    EXPECT_EQ(checker.m_bCheckHorses, 1);

    checker.SetGenerateRegions(1);
    checker.SetCheckHorses(0);
    EXPECT_EQ(Doc().m_bGenerateRegions, 1);
    EXPECT_EQ(Doc().m_bCheckHorses, 0);
}

} // namespace
