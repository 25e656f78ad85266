/*
 * Checks how the working folder is chosen from the folder the editor starts in and the one
 * recorded before. A start folder that holds the database wins and is to be recorded; otherwise a
 * recorded data folder is used, and failing that the start folder.
 */
#include "WedDataFolder.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

void MakeDataFolder(const fs::path& folder)
{
    fs::create_directories(folder);
    // The unnamed stream closes at the end of this statement, so the file is on disk before a test
    // looks for it.
    std::ofstream(folder / kWedDatabaseFile) << "database";
}

} // namespace

TEST(WedDataFolder, TheEditorWorksInTheGameDataFolderItWasSetUpWith)
{
    TempDir temp;
    // moved is named but never created, so it plays the recorded folder that is gone; elsewhere
    // exists but holds no database.
    const fs::path game = temp / "game", elsewhere = temp / "elsewhere", moved = temp / "moved";
    MakeDataFolder(game);
    fs::create_directories(elsewhere);
    const struct {
        const char* name;
        fs::path start;
        std::string recorded;
        fs::path folder;
        bool record;
        bool error;
    } cases[] = {
        {"started in the data folder, nothing recorded", game, "", game, true, false},
        {"started in the data folder, another recorded", game, elsewhere.string(), game, true, false},
        {"started elsewhere with the data folder recorded", elsewhere, game.string(), game, false, false},
        {"started elsewhere, the recorded folder gone", elsewhere, moved.string(), elsewhere, false, true},
        {"started elsewhere, nothing recorded", elsewhere, "", elsewhere, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WedDataFolderChoice choice = Wed_ChooseDataFolder(c.start, c.recorded);
        EXPECT_EQ(choice.folder, c.folder);
        EXPECT_EQ(choice.record, c.record);
        EXPECT_EQ(!choice.error.empty(), c.error);
        if (c.error) {
            EXPECT_NE(choice.error.find(moved.string()), std::string::npos) << choice.error;
        }
    }
}
