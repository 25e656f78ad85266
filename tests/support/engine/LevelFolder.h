// The level files of one test in a temporary folder, named by engine paths.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "Q_String.h"
#include "TempDir.h"

class LevelFolder {
  public:
    // The engine path of the named file of the folder.
    Q_String Path(const char* name) const;
    // The whole file; empty when there is none.
    std::vector<uint8_t> Bytes(const char* name) const;
    // Replaces the whole file.
    void SetBytes(const char* name, const std::vector<uint8_t>& bytes) const;
    // The folder with a trailing separator.
    std::filesystem::path Root() const { return m_temp / ""; }

  private:
    TempDir m_temp;
};
