// Q_World::Save: writes the world as a level file of the current layout.
//
// The file is written through Q_File, which replaces an existing file of that
// name only when every write succeeded; a save that fails at any point is
// abandoned, so the previous level file stays as it was.
#include "Q_World.h"

#include "Q_LevelFile.h"
#include "Q_LevelVersion.h"
#include "Q_List.h"
#include "Q_PathGrid.h"
#include "Q_RegionMap.h"
#include "Q_Terrain.h"
#include "Q_Vec2.h"

#include <utility>
#include <vector>

namespace {

using Q_LevelFile::WriteFloat;
using Q_LevelFile::WriteRecordArray;
using Q_LevelFile::WriteU16;
using Q_LevelFile::WriteU32;

template <typename T> int WriteArray(Q_File& file, const T* records, uint32_t count)
{
    return WriteRecordArray(file, records, count, sizeof(T));
}

// Field 18: the pathing categories, then the region heights.
int WritePathingCategories(Q_World& world, Q_File& file)
{
    const Q_PathingCategory* categories = world.m_pPathingCategories;
    const uint32_t count = world.m_nPathingCategoryCount;
    if (!categories || count == 0)
        return WriteU32(file, 0);
    if (!WriteU32(file, 1) || !WriteU32(file, count))
        return 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Q_PathingCategory& category = categories[i];
        if (!WriteU32(file, static_cast<uint32_t>(category.type)) || !category.name.Write(file) ||
            !WriteFloat(file, category.maxDepth) || !WriteFloat(file, category.maxSlope))
            return 0;
        if (!WriteU32(file, category.mask ? 1 : 0) || (category.mask && !category.mask->Write(file)))
            return 0;
        // The flag also says whether a region map follows, so a category
        // without a map stores 0 whatever its flag.
        const bool withMap = category.regionMap && category.regionsBuilt;
        if (!WriteU32(file, withMap ? category.regionsBuilt : 0) ||
            (withMap && !category.regionMap->Write(file)))
            return 0;
        if (!WriteU32(file, category.grid ? 1 : 0) || (category.grid && !category.grid->Write(file)))
            return 0;
    }
    // One height per region of category 0's map, as the world computed them.
    if (!world.m_pRegionHeights || world.m_nRegionHeightCount == 0)
        return WriteU32(file, 0);
    return WriteU32(file, 1) && WriteU32(file, world.m_nRegionHeightCount) &&
           file.Write(world.m_pRegionHeights, sizeof(float), world.m_nRegionHeightCount, 0);
}

// Field 20: each water body of the terrain with the number of water gather
// points that lie in it.
int WriteWaterBodySummary(Q_World& world, Q_File& file)
{
    if (!world.m_pTerrain)
        return WriteU32(file, 0);
    Q_List<Q_WaterBody> bodies;
    world.m_pTerrain->GetWaterBodies(bodies);
    if (bodies.count == 0)
        return WriteU32(file, 0);
    if (!WriteU32(file, 1) || !WriteU32(file, bodies.count))
        return 0;
    const bool gatherPointsWritten = world.m_pWaterGatherPoints && world.m_nWaterGatherPointCount != 0;
    for (auto* node = bodies.head; node; node = node->next) {
        Q_WaterBodySummary summary;
        summary.id = static_cast<uint32_t>(node->item.id);
        if (gatherPointsWritten) {
            for (uint32_t i = 0; i < world.m_nWaterGatherPointCount; ++i) {
                const Q_Vec3& position = world.m_pWaterGatherPoints[i].position;
                int32_t id = 0;
                if (world.m_pTerrain->GetWaterBodyAtPoint(Q_Vec2(position.x, position.y), &id) &&
                    id == node->item.id)
                    ++summary.gatherPoints;
            }
        }
        if (!file.Write(&summary, sizeof summary, 1, 0))
            return 0;
    }
    return 1;
}

int WriteLevel(Q_World& world, Q_File& file, Q_VertexBlockPack& pack)
{
    // Fields 1 to 6: version, texts, settings, game types, mini-map.
    const uint32_t settings[6] = {world.m_nSetting1,   world.m_nSetting2,  world.m_nStartPointCount,
                                  world.m_bHorseSpawn, world.m_bWolfSpawn, world.m_nSetting3};
    if (!WriteFloat(file, kLevelVersionSaved) || !world.m_name.Write(file) ||
        !world.m_description.Write(file) || !file.Write(settings, sizeof(uint32_t), 6, 0) ||
        !WriteU16(file, world.m_nGameTypes) ||
        !file.Write(world.m_miniMap, sizeof(uint16_t), Q_World::kMiniMapSide * Q_World::kMiniMapSide, 0))
        return 0;

    // Fields 7 and 8: the terrain.
    if (!WriteU32(file, world.m_pTerrain ? 1 : 0) ||
        (world.m_pTerrain && !world.m_pTerrain->WriteSection(file, &pack)))
        return 0;

    // Fields 9 to 14: the lake display and the fog of war.
    if (!WriteU32(file, world.m_lakeColorStart.packed) || !WriteU32(file, world.m_lakeColorEnd.packed) ||
        !WriteU32(file, world.m_nColorRangeStart) || !WriteU32(file, world.m_nColorRangeEnd) ||
        !WriteU32(file, world.m_nMaxLakeDepth) || !WriteU32(file, world.m_fogOfWarColor.packed))
        return 0;

    // Fields 15 and 16: the packed name table.
    const uint32_t blobSize = world.m_pNameBlob ? world.m_nNameBlobSize : 0;
    if (!WriteU32(file, blobSize) || !file.Write(world.m_pNameBlob, 1, blobSize, 0))
        return 0;

    // Field 17: the first twelve record arrays.
    if (!WriteArray(file, world.m_pPlayers, world.m_nPlayerCount) ||
        !WriteArray(file, world.m_pUnits, world.m_nUnitCount) ||
        !WriteArray(file, world.m_pBuildings, world.m_nBuildingCount) ||
        !WriteArray(file, world.m_pObjects, world.m_nObjectCount) ||
        !WriteArray(file, world.m_pStaticObjects, world.m_nStaticObjectCount) ||
        !WriteArray(file, world.m_pEffects, world.m_nEffectCount) ||
        !WriteArray(file, world.m_pSounds, world.m_nSoundCount) ||
        !WriteArray(file, world.m_pTrees, world.m_nTreeCount) ||
        !WriteArray(file, world.m_pRicePlants, world.m_nRicePlantCount) ||
        !WriteArray(file, world.m_pWaypoints, world.m_nWaypointCount) ||
        !WriteArray(file, world.m_pDefensivePoints, world.m_nDefensivePointCount) ||
        !WriteArray(file, world.m_pSpawnPoints, world.m_nSpawnPointCount))
        return 0;

    // Fields 18 to 21.
    return WritePathingCategories(world, file) &&
           WriteArray(file, world.m_pStartPoints, world.m_nStartPointRecordCount) &&
           WriteArray(file, world.m_pWaterGatherPoints, world.m_nWaterGatherPointCount) &&
           WriteWaterBodySummary(world, file) && WriteArray(file, world.m_pLights, world.m_nLightCount) &&
           WriteArray(file, world.m_pForestAlerts, world.m_nForestAlertCount) &&
           WriteArray(file, world.m_pCameraPoints, world.m_nCameraPointCount);
}

} // namespace

int32_t Q_World::Save(const Q_String& path)
{
    // The file holds every grid as the builds leave it.
    MakePendingPathGrids();
    if (!m_File.OpenWrite(path, 0))
        return 0;
    if (!WriteLevel(*this, m_File, m_vertexBlockPack)) {
        m_File.Abandon();
        return 0;
    }
    return m_File.Close() ? 1 : 0;
}

void Q_World::PackVertexBlockAhead()
{
    if (!m_pTerrain)
        return;
    std::vector<uint8_t> records;
    m_pTerrain->EncodeVertexBlock(records);
    m_vertexBlockPack.PackAhead(std::move(records));
}
