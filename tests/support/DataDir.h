// A temporary folder under its real path, so the working directory (which the
// system reports resolved) and the folder name agree.
#pragma once

#include "TempDir.h"

#include <filesystem>

struct DataDir {
    TempDir temp;
    std::filesystem::path root = std::filesystem::canonical(temp.Path());
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return root / relative; }
};
