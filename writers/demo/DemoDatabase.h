// "Varkhold.dat" of the demo folder: the enumerations and tables the engine and
// the editor read, with small contents that name the demo archives' files.
#pragma once

#include "GameDbWriter.h"

#include <filesystem>

namespace demo {

gamedb::Database DemoDatabase();

// Writes <root>/Varkhold.dat; false when it cannot be written.
bool WriteDemoDatabase(const std::filesystem::path& root);

} // namespace demo
