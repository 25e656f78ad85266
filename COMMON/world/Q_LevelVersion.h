// Versions of the level file: the one the writer stores, the process-wide
// current level version that every load sets and the version-dependent
// readers (the terrain section's included) test, and which reader takes a
// stored version.
//
// Versions are compared exactly as 32-bit floats against the float constants,
// as the stored value was written from one of them.  Loads must not overlap:
// there is one current version for the whole process.
#pragma once

#include <cstdint>

// The version Q_World::Save writes.
constexpr float kLevelVersionSaved = 0.68f;

// The current level version: kLevelVersionSaved at start-up, then the version
// of the last level file opened.
float Q_GetLevelVersion();
void Q_SetLevelVersion(float version);

// The reader of each range of stored versions.
enum class Q_LevelReader : int32_t {
    kNone = 0,   // below 0.49, between the ranges, or not a number
    kVersion049, // 0.49 to 0.56
    kVersion057, // 0.57
    kVersion058, // 0.58
    kVersion059, // 0.59 to 0.61
    kVersion062, // 0.62 to 0.64
    kVersion065, // 0.65 and 0.66
    kVersion067, // 0.67 and later
};

Q_LevelReader Q_SelectLevelReader(float version);
