// Points the engine's start folder, from which asset paths are built, at a
// test's folder for the life of the object; the previous one is back afterwards.
#pragma once

#include <filesystem>

#include "Q_StartPaths.h"

class StartFolder {
  public:
    explicit StartFolder(const std::filesystem::path& folder);
    ~StartFolder();
    StartFolder(const StartFolder&) = delete;
    StartFolder& operator=(const StartFolder&) = delete;

  private:
    char16_t m_saved[Q_StartPathsRecord::MaxPath];
};
