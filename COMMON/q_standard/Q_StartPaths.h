// The folder the program was started in, from which asset paths are built, and
// the program file's own path.  Both are taken during static set-up, in the
// engine's path form, without a trailing backslash (the root is "C:").
#pragma once

#include <cstdint>

struct Q_StartPathsRecord {
    // Long enough for any path the system hands out (its PATH_MAX), so a
    // folder deeper than the old 260-character limit works.
    static constexpr uint32_t MaxPath = 4096;

    char16_t m_szStartDir[MaxPath];   // the current directory at start-up
    char16_t m_szModuleFile[MaxPath]; // the program file; kept for reference only

    Q_StartPathsRecord();
};

extern Q_StartPathsRecord Q_StartPaths;

// Takes the process's current directory of this moment as the start directory
// (the map document does so when it is created).
void Q_RefreshStartDir();
