/*
 * Tests the start folder, then the recorded one, for the game database and returns the choice
 * without storing or showing anything itself.
 */
#include "WedDataFolder.h"

#include <system_error>

namespace {

bool HoldsDatabase(const std::filesystem::path& folder)
{
    std::error_code error;
    // An empty folder would turn the test into one of the current directory, so it is refused
    // first.
    return !folder.empty() && std::filesystem::is_regular_file(folder / kWedDatabaseFile, error);
}

} // namespace

WedDataFolderChoice Wed_ChooseDataFolder(const std::filesystem::path& startFolder,
                                         const std::string& recorded)
{
    WedDataFolderChoice choice;
    if (HoldsDatabase(startFolder)) {
        choice.folder = startFolder;
        choice.record = true;
        return choice;
    }
    if (!recorded.empty() && HoldsDatabase(recorded)) {
        choice.folder = recorded;
        return choice;
    }
    // Neither folder holds the database, yet the caller still gets a folder.
    choice.folder = startFolder;
    if (!recorded.empty())
        choice.error = "The game data folder " + recorded +
                       " that Zolmark was set up with is gone: it holds no " + kWedDatabaseFile +
                       " any more.\n\nStart Zolmark once in the game's data folder to set it up again.";
    return choice;
}
