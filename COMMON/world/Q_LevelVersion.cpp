/*
 * Keeps one level version for the whole process and picks the reader for a stored version by
 * testing the ranges from low to high.
 */
#include "Q_LevelVersion.h"

namespace {
float g_levelVersion = kLevelVersionSaved;
}

float Q_GetLevelVersion()
{
    return g_levelVersion;
}

void Q_SetLevelVersion(float version)
{
    g_levelVersion = version;
}

Q_LevelReader Q_SelectLevelReader(float v)
{
    // Exact float comparisons: a value between two ranges (0.565, 0.645) has
    // no reader.
    if (v >= 0.49f && v <= 0.56f)
        return Q_LevelReader::kVersion049;
    if (v == 0.57f)
        return Q_LevelReader::kVersion057;
    if (v == 0.58f)
        return Q_LevelReader::kVersion058;
    if (v >= 0.59f && v <= 0.61f)
        return Q_LevelReader::kVersion059;
    if (v >= 0.62f && v <= 0.64f)
        return Q_LevelReader::kVersion062;
    if (v == 0.65f || v == 0.66f)
        return Q_LevelReader::kVersion065;
    // There is no upper bound, so a version above the saved 0.68 also goes to this reader.
    if (v >= 0.67f)
        return Q_LevelReader::kVersion067;
    return Q_LevelReader::kNone;
}
