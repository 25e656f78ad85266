// Where the editor finds the game's data.  The editor works in the game's data
// folder (the one holding the game database, "Varkhold.dat").  Started there,
// it records that folder in its settings and in its desktop entry; started
// anywhere else (by the file manager, from a shell in another folder), it
// goes to the folder it recorded.
#pragma once

#include <filesystem>
#include <string>

struct WedDataFolderChoice {
    std::filesystem::path folder; // where the editor runs
    bool record = false;          // the start folder holds the data: remember it
    std::string error;            // not empty: the recorded folder is gone (the text to show)
};

// The settings section and key that keep the data folder.
constexpr const char* kWedDataFolderSection = "Settings";
constexpr const char* kWedDataFolderKey = "DataFolder";
// The file that makes a folder the game's data folder.
constexpr const char* kWedDatabaseFile = "Varkhold.dat";

// `startFolder`: the folder the process started in; `recorded`: the folder
// the settings hold (empty when none).  The start folder when it holds the
// game database; else the recorded folder when it does; else, with a folder
// recorded, an error naming it; else the start folder (which then fails as
// any folder without the game's data does).
WedDataFolderChoice Wed_ChooseDataFolder(const std::filesystem::path& startFolder,
                                         const std::string& recorded);
