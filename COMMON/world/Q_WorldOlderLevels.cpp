// The readers of level files older than version 0.67.  Each reads what follows
// the version field straight into the world and stops with 0 at the first
// short or failed read.
//
// The older layouts differ from the current one in a few places only: larger
// object, tree and rice records (their last 8 bytes were dropped later),
// shorter spawn points, no fog-of-war colour, a 32-bit preview image in 0.65
// and 0.66 and none before, and up to 0.58 a pathing block of limits, grids,
// region maps and masks in the order of the game's old category table in
// place of the named category records.  The old block's grids and region maps
// are read past: the host builds the world's own again.
#include "Q_World.h"

#include "Q_BitSet.h"
#include "Q_Color.h"
#include "Q_LevelFile.h"
#include "Q_LevelSections.h"
#include "Q_LevelVersion.h"
#include "Q_PathGrid.h"
#include "Q_RegionMap.h"

#include <algorithm>
#include <cstring>

namespace {

using Q_LevelFile::ReadFloat;
using Q_LevelFile::ReadRecordArray;
using Q_LevelFile::ReadU16;
using Q_LevelFile::ReadU32;

// Stored sizes of the records that were larger or smaller than now.
constexpr uint32_t kOldObjectSize = 64;     // objects and static objects
constexpr uint32_t kOldTreeSize = 72;       // trees
constexpr uint32_t kOldRicePlantSize = 68;  // rice plants
constexpr uint32_t kOldSpawnPointSize = 28; // spawn points before 0.62
constexpr uint32_t kSpawnPointSize062 = 32; // spawn points of 0.62

// Entries of the old pathing block: 4 up to 0.57, 5 in 0.58.
constexpr uint32_t kMaxOldEntries = 5;

void FinishSpawnPointOf28Bytes(Q_WorldSpawnPoint& point)
{
    point.spawnCount = 5;
    point.objectTypeId = 0xFFFFFFFFu;
    point.objectTypeName = kNoName;
}

void FinishSpawnPointOf32Bytes(Q_WorldSpawnPoint& point)
{
    point.objectTypeId = 0xFFFFFFFFu;
    point.objectTypeName = kNoName;
}

// A record array stored with records of `storedSize` bytes: read into a
// temporary block and copied, as far as both sizes reach, into fresh records
// of the current size, which `finish` (when given) completes.  The array then
// replaces the world's as ReadRecordArray does.
template <typename T>
int ReadOldRecordArray(Q_File& file, uint32_t storedSize, T*& records, uint32_t& count,
                       void (*finish)(T&) = nullptr)
{
    uint32_t present = 0;
    uint32_t stored = 0;
    if (!Q_LevelFile::ReadRecordArrayHeader(file, storedSize, present, stored))
        return 0;
    if (!present)
        return 1;
    T* fresh = nullptr;
    if (stored != 0) {
        uint8_t* old = new uint8_t[static_cast<size_t>(storedSize) * stored];
        if (!file.Read(old, storedSize, stored)) {
            delete[] old;
            return 0;
        }
        fresh = new T[stored];
        const size_t kept = std::min<size_t>(storedSize, sizeof(T));
        for (uint32_t i = 0; i < stored; ++i) {
            std::memcpy(static_cast<void*>(&fresh[i]), old + static_cast<size_t>(i) * storedSize, kept);
            if (finish)
                finish(fresh[i]);
        }
        delete[] old;
    }
    delete[] records;
    records = fresh;
    count = stored;
    return 1;
}

// The five lake values, which every version stores after the terrain.
int ReadLakeSettings(Q_World& world)
{
    uint32_t lake[5] = {};
    if (!world.m_File.Read(lake, sizeof(uint32_t), 5))
        return 0;
    world.m_lakeColorStart = Q_Color(lake[0]);
    world.m_lakeColorEnd = Q_Color(lake[1]);
    world.m_nColorRangeStart = lake[2];
    world.m_nColorRangeEnd = lake[3];
    world.m_nMaxLakeDepth = lake[4];
    return 1;
}

// The twelve record arrays of the first group, with the old sizes of
// objects, trees and rice plants and the spawn points' size of the version.
int ReadFirstRecordGroup(Q_World& w, uint32_t spawnPointSize)
{
    Q_File& file = w.m_File;
    if (!ReadRecordArray(file, w.m_pPlayers, w.m_nPlayerCount) ||
        !ReadRecordArray(file, w.m_pUnits, w.m_nUnitCount) ||
        !ReadRecordArray(file, w.m_pBuildings, w.m_nBuildingCount) ||
        !ReadOldRecordArray(file, kOldObjectSize, w.m_pObjects, w.m_nObjectCount) ||
        !ReadOldRecordArray(file, kOldObjectSize, w.m_pStaticObjects, w.m_nStaticObjectCount) ||
        !ReadRecordArray(file, w.m_pEffects, w.m_nEffectCount) ||
        !ReadRecordArray(file, w.m_pSounds, w.m_nSoundCount) ||
        !ReadOldRecordArray(file, kOldTreeSize, w.m_pTrees, w.m_nTreeCount) ||
        !ReadOldRecordArray(file, kOldRicePlantSize, w.m_pRicePlants, w.m_nRicePlantCount) ||
        !ReadRecordArray(file, w.m_pWaypoints, w.m_nWaypointCount) ||
        !ReadRecordArray(file, w.m_pDefensivePoints, w.m_nDefensivePointCount))
        return 0;
    switch (spawnPointSize) {
    case kOldSpawnPointSize:
        return ReadOldRecordArray(file, kOldSpawnPointSize, w.m_pSpawnPoints, w.m_nSpawnPointCount,
                                  FinishSpawnPointOf28Bytes);
    case kSpawnPointSize062:
        return ReadOldRecordArray(file, kSpawnPointSize062, w.m_pSpawnPoints, w.m_nSpawnPointCount,
                                  FinishSpawnPointOf32Bytes);
    default:
        return ReadRecordArray(file, w.m_pSpawnPoints, w.m_nSpawnPointCount);
    }
}

// What the old pathing block holds that the world takes over: the limit
// pairs {max slope, max depth} and the masks, in the old table's order.
struct OldPathing {
    float limits[kMaxOldEntries][2] = {};
    uint32_t limitCount = 0;
    Q_BitSet masks[kMaxOldEntries];
    uint32_t maskCount = 0;
};

// A count of the old block, taken as at most the entries of the version.
int ReadOldCount(Q_File& file, uint32_t entries, uint32_t& count)
{
    uint32_t stored = 0;
    if (!ReadU32(file, stored))
        return 0;
    count = std::min(stored, entries);
    return 1;
}

// Step 1: the limit pairs and the grids (read past).
int ReadOldLimitsAndGrids(Q_File& file, uint32_t entries, OldPathing& old)
{
    uint32_t present = 0;
    if (!ReadU32(file, present))
        return 0;
    if (!present)
        return 1;
    uint32_t pairs = 0;
    if (!ReadOldCount(file, entries, pairs) || !file.Read(old.limits, 2 * sizeof(float), pairs))
        return 0;
    old.limitCount = pairs;
    uint32_t grids = 0;
    if (!ReadOldCount(file, entries, grids))
        return 0;
    for (uint32_t i = 0; i < grids; ++i) {
        Q_PathGrid dropped;
        if (!dropped.Read(file))
            return 0;
    }
    return 1;
}

// Step 2: the region maps (read past).
int ReadOldRegionMaps(Q_File& file, uint32_t entries)
{
    uint32_t present = 0;
    if (!ReadU32(file, present))
        return 0;
    if (!present)
        return 1;
    uint32_t maps = 0;
    if (!ReadOldCount(file, entries, maps))
        return 0;
    for (uint32_t i = 0; i < maps; ++i) {
        Q_RegionMap dropped;
        if (!dropped.Read(file))
            return 0;
    }
    return 1;
}

// Step 6: the masks.
int ReadOldMasks(Q_File& file, uint32_t entries, OldPathing& old)
{
    uint32_t present = 0;
    if (!ReadU32(file, present))
        return 0;
    if (!present)
        return 1;
    uint32_t masks = 0;
    if (!ReadOldCount(file, entries, masks))
        return 0;
    for (uint32_t i = 0; i < masks; ++i) {
        if (!old.masks[i].Read(file))
            return 0;
        old.maskCount = i + 1;
    }
    return 1;
}

void ApplyOldPathing(Q_World& world, uint32_t layout, const OldPathing& old)
{
    world.ApplyOldPathingCategories(layout, old.limits, old.limitCount, old.masks, old.maskCount);
}

// Versions 0.57 and 0.58: no header, the old record sizes and the old
// pathing block with all its steps, lights included.
int ReadOldBlockLevel(Q_World& w, uint32_t entries)
{
    Q_File& file = w.m_File;
    if (!Q_LevelSections::ReadTerrain(w, Q_GetLevelVersion()) || !ReadLakeSettings(w) ||
        !Q_LevelSections::ReadNameTable(w) || !ReadFirstRecordGroup(w, kOldSpawnPointSize))
        return 0;
    OldPathing old;
    if (!ReadOldLimitsAndGrids(file, entries, old) || !ReadOldRegionMaps(file, entries) ||
        !ReadRecordArray(file, w.m_pStartPoints, w.m_nStartPointRecordCount) ||
        !ReadRecordArray(file, w.m_pWaterGatherPoints, w.m_nWaterGatherPointCount) ||
        !Q_LevelSections::ReadWaterBodySummary(w) || !ReadOldMasks(file, entries, old) ||
        !ReadRecordArray(file, w.m_pLights, w.m_nLightCount))
        return 0;
    ApplyOldPathing(w, entries, old);
    return 1;
}

// Versions 0.59 to 0.66 after their header: the current pathing categories,
// with the spawn points' size of the version; forest alerts from 0.60,
// camera points from 0.61 (region heights from 0.64, inside the categories).
int ReadNamedCategoryLevel(Q_World& w, uint32_t spawnPointSize)
{
    Q_File& file = w.m_File;
    const float version = Q_GetLevelVersion();
    if (!Q_LevelSections::ReadTerrain(w, version) || !ReadLakeSettings(w) ||
        !Q_LevelSections::ReadNameTable(w) || !ReadFirstRecordGroup(w, spawnPointSize) ||
        !Q_LevelSections::ReadPathingCategories(w, version) ||
        !ReadRecordArray(file, w.m_pStartPoints, w.m_nStartPointRecordCount) ||
        !ReadRecordArray(file, w.m_pWaterGatherPoints, w.m_nWaterGatherPointCount) ||
        !Q_LevelSections::ReadWaterBodySummary(w) || !ReadRecordArray(file, w.m_pLights, w.m_nLightCount))
        return 0;
    if (version >= 0.60f && !ReadRecordArray(file, w.m_pForestAlerts, w.m_nForestAlertCount))
        return 0;
    if (version >= 0.61f && !ReadRecordArray(file, w.m_pCameraPoints, w.m_nCameraPointCount))
        return 0;
    return 1;
}

} // namespace

int32_t Q_World::ReadVersion049()
{
    const float version = Q_GetLevelVersion();
    Q_File& file = m_File;

    // The ambient light these files kept in place of a light array.
    float ambientValue = 0.0f;
    uint32_t ambientColor = 0;
    if (!ReadFloat(file, ambientValue) || !ReadU32(file, ambientColor))
        return 0;
    if (!Q_LevelSections::ReadTerrain(*this, version))
        return 0;
    ResetLights(Q_Color(ambientColor), ambientValue); // nothing without a terrain

    if (!ReadLakeSettings(*this) || !Q_LevelSections::ReadNameTable(*this) ||
        !ReadFirstRecordGroup(*this, kOldSpawnPointSize))
        return 0;

    // The pathing block grew step by step over these versions.
    if (version < 0.50f)
        return 1;
    OldPathing old;
    if (!ReadOldLimitsAndGrids(file, 4, old) || !ReadOldRegionMaps(file, 4))
        return 0;
    if (version < 0.51f)
        return 1;
    if (!ReadRecordArray(file, m_pStartPoints, m_nStartPointRecordCount))
        return 0;
    if (version < 0.52f)
        return 1;
    if (!ReadRecordArray(file, m_pWaterGatherPoints, m_nWaterGatherPointCount))
        return 0;
    if (version < 0.53f)
        return 1;
    if (!Q_LevelSections::ReadWaterBodySummary(*this))
        return 0;
    // Without masks the limits of these files were never used.
    if (version < 0.54f)
        return 1;
    if (!ReadOldMasks(file, 4, old))
        return 0;
    ApplyOldPathing(*this, 4, old);
    return 1;
}

int32_t Q_World::ReadVersion057()
{
    return ReadOldBlockLevel(*this, 4);
}

int32_t Q_World::ReadVersion058()
{
    return ReadOldBlockLevel(*this, 5);
}

int32_t Q_World::ReadVersion059()
{
    return ReadNamedCategoryLevel(*this, kOldSpawnPointSize);
}

int32_t Q_World::ReadVersion062()
{
    const uint32_t spawnPointSize =
        Q_GetLevelVersion() >= 0.63f ? sizeof(Q_WorldSpawnPoint) : kSpawnPointSize062;
    return ReadNamedCategoryLevel(*this, spawnPointSize);
}

int32_t Q_World::ReadVersion065()
{
    Q_File& file = m_File;

    // Texts, settings and game types as now.
    if (!m_name.Read(file))
        return 0;
    m_mapKey = m_name;
    uint32_t settings[6] = {};
    if (!m_description.Read(file) || !file.Read(settings, sizeof(uint32_t), 6))
        return 0;
    m_nSetting1 = settings[0];
    m_nSetting2 = settings[1];
    m_nStartPointCount = settings[2];
    m_bHorseSpawn = settings[3];
    m_bWolfSpawn = settings[4];
    m_nSetting3 = settings[5];
    if (!ReadU16(file, m_nGameTypes))
        return 0;

    // The preview image was stored with 32-bit pixels (red in the top byte).
    constexpr uint32_t kPixels = kMiniMapSide * kMiniMapSide;
    if (!file.HasRemaining(sizeof(uint32_t), kPixels))
        return 0;
    uint32_t* pixels = new uint32_t[kPixels];
    const int read = file.Read(pixels, sizeof(uint32_t), kPixels);
    if (read)
        for (uint32_t i = 0; i < kPixels; ++i)
            m_miniMap[i] = Q_RGBAToRGB565(pixels[i]);
    delete[] pixels;
    if (!read)
        return 0;

    return ReadNamedCategoryLevel(*this, sizeof(Q_WorldSpawnPoint));
}
