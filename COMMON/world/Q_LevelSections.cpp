#include "Q_LevelSections.h"

#include "Q_BitSet.h"
#include "Q_LevelFile.h"
#include "Q_PathGrid.h"
#include "Q_RegionMap.h"
#include "Q_Terrain.h"
#include "Q_World.h"

#include <memory>
#include <utility>

namespace Q_LevelSections {

namespace {

using Q_LevelFile::ReadFloat;
using Q_LevelFile::ReadU32;

// Smallest stored category: type, an empty name (the isAnsi byte and a count),
// two limits and the mask, regions-built and grid flags.
constexpr uint32_t kMinCategoryBytes = 4 + 5 + 4 + 4 + 4 + 4 + 4;

// Reads what follows a category's limits: into the entry, or past it when
// there is no entry (entry null).
int ReadCategoryData(Q_File& file, Q_PathingCategory* entry)
{
    uint32_t flag = 0;
    if (!ReadU32(file, flag))
        return 0;
    if (flag) {
        if (entry) {
            if (!entry->mask)
                entry->mask = new Q_BitSet;
            if (!entry->mask->Read(file))
                return 0;
        } else {
            Q_BitSet dropped;
            if (!dropped.Read(file))
                return 0;
        }
    } else if (entry) {
        delete entry->mask;
        entry->mask = nullptr;
    }

    if (!ReadU32(file, flag))
        return 0;
    if (flag) {
        if (entry) {
            if (!entry->regionMap)
                entry->regionMap = new Q_RegionMap;
            if (!entry->regionMap->Read(file))
                return 0;
            entry->regionsBuilt = 1;
        } else {
            Q_RegionMap dropped;
            if (!dropped.Read(file))
                return 0;
        }
    } else if (entry) {
        entry->regionsBuilt = 0;
    }

    if (!ReadU32(file, flag))
        return 0;
    if (flag) {
        if (entry) {
            if (!entry->grid)
                entry->grid = new Q_PathGrid;
            if (!entry->grid->Read(file))
                return 0;
        } else {
            Q_PathGrid dropped;
            if (!dropped.Read(file))
                return 0;
        }
    } else if (entry) {
        delete entry->grid;
        entry->grid = nullptr;
    }
    return 1;
}

} // namespace

int ReadTerrain(Q_World& world, float version, const std::function<int()>& rest)
{
    uint32_t present = 0;
    if (!ReadU32(world.m_File, present))
        return 0;
    // The rest is thousands of small fields and records (the sectors of the
    // region maps above all): one transfer, then each is a copy from memory.
    int restRead = -1;
    const auto readRest = [&] {
        restRead = world.m_File.ReadRestIntoMemory() && (!rest || rest()) ? 1 : 0;
        // The host's own work beside the terrain's read, once; the records
        // after the terrain are the host's to read when the rest read them.
        if (const std::function<void(bool)>* beside = std::exchange(world.m_pBesideTheTerrain, nullptr))
            (*beside)(rest && restRead == 1);
    };
    // The terrain this read replaces: the new one's read deletes it as it
    // makes the grid.
    std::unique_ptr<Q_Terrain> replaced(std::exchange(world.m_pOutgoingTerrain, nullptr));
    if (present) {
        delete world.m_pTerrain;
        world.m_pTerrain = new Q_Terrain(Q_Terrain::BuffersWithTheGrid{});
        // The terrain's planes are recorded for the level's region maps as
        // they are made.
        if (!world.m_pTerrain->ReadSection(world.m_File, version, readRest, &world.m_regionPlanes,
                                           std::move(replaced))) {
            // A half-read terrain is never left for the views to draw.
            delete world.m_pTerrain;
            world.m_pTerrain = nullptr;
            return 0;
        }
        world.m_bRegionPlanesOfRead = true;
    }
    replaced.reset();
    if (restRead < 0)
        readRest();
    return restRead;
}

int ReadNameTable(Q_World& world)
{
    Q_File& file = world.m_File;
    uint32_t size = 0;
    if (!ReadU32(file, size) || !file.HasRemaining(1, size))
        return 0;
    world.ReleaseNameTable();
    if (size == 0) {
        world.m_names.Unpack(nullptr, 0);
        return 1;
    }
    uint8_t* blob = new uint8_t[size];
    const int read = file.Read(blob, 1, size);
    if (read)
        world.m_names.Unpack(blob, size);
    delete[] blob;
    return read;
}

int ReadPathingCategories(Q_World& world, float version)
{
    Q_File& file = world.m_File;
    uint32_t present = 0;
    if (!ReadU32(file, present))
        return 0;
    if (!present)
        return 1;
    uint32_t count = 0;
    if (!ReadU32(file, count) || !file.HasRemaining(kMinCategoryBytes, count))
        return 0;
    for (uint32_t k = 0; k < count; ++k) {
        // The stored type is not used: the types come from the host's table.
        uint32_t type = 0;
        Q_String name;
        float maxDepth = 0.0f;
        float maxSlope = 0.0f;
        if (!ReadU32(file, type) || !name.Read(file) || !ReadFloat(file, maxDepth) ||
            !ReadFloat(file, maxSlope))
            return 0;
        const int32_t index = world.FindPathingCategory(name);
        Q_PathingCategory* entry = index < 0 ? nullptr : world.GetPathingCategory(index);
        if (entry) {
            entry->maxDepth = maxDepth;
            entry->maxSlope = maxSlope;
        }
        if (!ReadCategoryData(file, entry))
            return 0;
    }

    if (version >= 0.64f) {
        if (!ReadU32(file, present))
            return 0;
        if (present) {
            uint32_t heights = 0;
            if (!ReadU32(file, heights) || !file.HasRemaining(sizeof(float), heights))
                return 0;
            float* table = heights ? new float[heights] : nullptr;
            if (heights && !file.Read(table, sizeof(float), heights)) {
                delete[] table;
                return 0;
            }
            delete[] world.m_pRegionHeights;
            world.m_pRegionHeights = table;
            world.m_nRegionHeightCount = heights;
        }
    }
    return 1;
}

int ReadWaterBodySummary(Q_World& world)
{
    Q_File& file = world.m_File;
    uint32_t present = 0;
    uint32_t count = 0;
    if (!Q_LevelFile::ReadRecordArrayHeader(file, sizeof(Q_WaterBodySummary), present, count))
        return 0;
    if (!present || count == 0)
        return 1;
    Q_WaterBodySummary* summary = new Q_WaterBodySummary[count];
    if (!file.Read(summary, sizeof(Q_WaterBodySummary), count)) {
        delete[] summary;
        return 0;
    }
    delete[] world.m_pWaterBodySummary;
    world.m_pWaterBodySummary = summary;
    world.m_nWaterBodySummaryCount = count;
    return 1;
}

} // namespace Q_LevelSections
