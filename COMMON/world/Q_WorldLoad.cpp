// Q_World::Load: opens a level file, takes its version as the current level
// version and hands over to the reader of that version; and the reader of the
// current layout, versions 0.67 and later.
#include "Q_World.h"

#include "Q_LevelFile.h"
#include "Q_LevelSections.h"
#include "Q_LevelVersion.h"
#include "Q_Terrain.h"

#include <utility>

int32_t Q_World::Load(const Q_String& path, const std::function<void(bool)>& besideTheTerrain)
{
    // Every texture, tile set and archive entry the level names is looked up
    // in folders that the load lists once.
    Q_FolderListingScope listings;
    // The region maps and the terrain are about to come from the file.
    ForgetRegionBuilds();
    m_bRegionPlanesOfRead = false;
    struct BesideScope {
        const std::function<void(bool)>*& beside;
        ~BesideScope() { beside = nullptr; }
    } besideScope{m_pBesideTheTerrain};
    m_pBesideTheTerrain = besideTheTerrain ? &besideTheTerrain : nullptr;
    // The terrain a ClearForLoad set aside goes with the terrain's read, or
    // at the end of a load that did not get that far.
    struct OutgoingScope {
        Q_Terrain*& outgoing;
        ~OutgoingScope() { delete std::exchange(outgoing, nullptr); }
    } outgoingScope{m_pOutgoingTerrain};
    SetPendingPathGrids(0);
    ReleaseRecords();

    // A relative path names a file of the start folder's "Levels" folder.
    Q_String fullPath;
    if (path.IsAbsolutePath()) {
        fullPath = path;
    } else {
        fullPath.SetToStartDir();
        fullPath.AddTrailingBackslash();
        fullPath += "Levels";
        fullPath.AddTrailingBackslash();
        fullPath += path;
    }
    fullPath.GetFileName(m_mapKey, false);

    if (!m_File.OpenRead(fullPath))
        return 0;

    float version = 0.0f; // a file too short for it has no reader
    Q_LevelFile::ReadFloat(m_File, version);
    Q_SetLevelVersion(version);

    int32_t result = 0;
    switch (Q_SelectLevelReader(version)) {
    case Q_LevelReader::kVersion049:
        result = ReadVersion049();
        break;
    case Q_LevelReader::kVersion057:
        result = ReadVersion057();
        break;
    case Q_LevelReader::kVersion058:
        result = ReadVersion058();
        break;
    case Q_LevelReader::kVersion059:
        result = ReadVersion059();
        break;
    case Q_LevelReader::kVersion062:
        result = ReadVersion062();
        break;
    case Q_LevelReader::kVersion065:
        result = ReadVersion065();
        break;
    case Q_LevelReader::kVersion067:
        result = ReadVersion067();
        break;
    case Q_LevelReader::kNone:
        break;
    }
    m_File.Close();
    if (result)
        RememberStoredRegionMaps();
    // Planes recorded by the read stand for nothing once the load is over.
    m_bRegionPlanesOfRead = false;
    return result ? 1 : 0;
}

int32_t Q_World::ReadVersion067()
{
    using Q_LevelFile::ReadU16;
    const float version = Q_GetLevelVersion();
    Q_File& file = m_File;

    // Texts, settings, game types and the mini-map.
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
    if (!ReadU16(file, m_nGameTypes) || !file.Read(m_miniMap, sizeof(uint16_t), kMiniMapSide * kMiniMapSide))
        return 0;

    // The terrain, and the sections after it, which are read while the
    // terrain's vertex block is unpacked and its patches refreshed (none of
    // them reads the terrain).
    return Q_LevelSections::ReadTerrain(*this, version,
                                        [this, version] { return ReadAfterTerrain067(version); });
}

int32_t Q_World::ReadAfterTerrain067(float version)
{
    using Q_LevelFile::ReadRecordArray;
    using Q_LevelFile::ReadU32;
    Q_File& file = m_File;

    // The lake display and the fog of war (stored from 0.68).
    uint32_t lake[5] = {};
    if (!file.Read(lake, sizeof(uint32_t), 5))
        return 0;
    m_lakeColorStart = lake[0];
    m_lakeColorEnd = lake[1];
    m_nColorRangeStart = lake[2];
    m_nColorRangeEnd = lake[3];
    m_nMaxLakeDepth = lake[4];
    if (version >= 0.68f) {
        uint32_t fog = 0;
        if (!ReadU32(file, fog))
            return 0;
        m_fogOfWarColor = fog;
    } else {
        m_fogOfWarColor = Q_Color(0.25f, 0.5f, 0.5f, 0.3f);
    }

    if (!Q_LevelSections::ReadNameTable(*this))
        return 0;

    if (!ReadRecordArray(file, m_pPlayers, m_nPlayerCount) ||
        !ReadRecordArray(file, m_pUnits, m_nUnitCount) ||
        !ReadRecordArray(file, m_pBuildings, m_nBuildingCount) ||
        !ReadRecordArray(file, m_pObjects, m_nObjectCount) ||
        !ReadRecordArray(file, m_pStaticObjects, m_nStaticObjectCount) ||
        !ReadRecordArray(file, m_pEffects, m_nEffectCount) ||
        !ReadRecordArray(file, m_pSounds, m_nSoundCount) || !ReadRecordArray(file, m_pTrees, m_nTreeCount) ||
        !ReadRecordArray(file, m_pRicePlants, m_nRicePlantCount) ||
        !ReadRecordArray(file, m_pWaypoints, m_nWaypointCount) ||
        !ReadRecordArray(file, m_pDefensivePoints, m_nDefensivePointCount) ||
        !ReadRecordArray(file, m_pSpawnPoints, m_nSpawnPointCount))
        return 0;

    if (!Q_LevelSections::ReadPathingCategories(*this, version))
        return 0;

    if (!ReadRecordArray(file, m_pStartPoints, m_nStartPointRecordCount) ||
        !ReadRecordArray(file, m_pWaterGatherPoints, m_nWaterGatherPointCount))
        return 0;

    if (!Q_LevelSections::ReadWaterBodySummary(*this))
        return 0;

    return ReadRecordArray(file, m_pLights, m_nLightCount) &&
                   ReadRecordArray(file, m_pForestAlerts, m_nForestAlertCount) &&
                   ReadRecordArray(file, m_pCameraPoints, m_nCameraPointCount)
               ? 1
               : 0;
}
