// Every test program starts with its own settings and data folders: before any
// test (before main) XDG_CONFIG_HOME and XDG_DATA_HOME point into a fresh
// temporary folder, removed when the program ends.  No test ever reads or
// writes the user's real settings.
#pragma once

#include <filesystem>

// The program's temporary folder; XDG_CONFIG_HOME is its "config" and
// XDG_DATA_HOME its "data" subfolder.
const std::filesystem::path& TestEnvironment_Root();
std::filesystem::path TestEnvironment_ConfigHome();
std::filesystem::path TestEnvironment_DataHome();
