// Q_World: one level in the form the level file stores it - the map's name
// and settings, the preview image, the terrain, the lake display and
// fog-of-war colours, the name table, seventeen arrays of fixed-size records,
// the four pathing categories with their masks, grids and region maps, the
// region heights and the water-body summary.
//
// The host fills the record arrays just before it saves and turns them back
// into its own objects just after it has loaded; in between they are normally
// empty.  Record arrays are allocated with new[] of their record type and the
// world frees them with delete[].
//
// The categories have fixed roles by index whatever their names: entry 3 lends
// its limits to entry 0 and its mask to entries 0 and 1, entry 0's regions are
// squares of at most 10 x 10 tiles and give the region heights, entry 1 has no
// regions.
#pragma once

#include "Q_Color.h"
#include "Q_Plane.h"
#include "Q_File.h"
#include "Q_PathingCategory.h"
#include "Q_String.h"
#include "Q_StringArray.h"
#include "Q_TileSlopes.h"
#include "Q_VertexBlockPack.h"
#include "Q_WorldRecords.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class Q_BitSet;
class Q_PathGrid;
class Q_RegionMap;
class Q_Sector;
class Q_Terrain;
class Q_World;

namespace Q_LevelSections {
int ReadTerrain(Q_World& world, float version, const std::function<int()>& rest);
}

class Q_World {
  public:
    static constexpr uint32_t kMiniMapSide = 128;
    static constexpr uint32_t kCategoryCount = 4;
    static constexpr uint16_t kDefaultGameTypes = 15;
    static constexpr uint16_t kGameTypeSurvival = 0x0001;
    static constexpr uint16_t kGameTypeRazing = 0x0002;
    static constexpr uint16_t kGameTypeChecking = 0x8000; // the host's, while it checks a level

    Q_World();
    ~Q_World();
    Q_World(const Q_World&) = delete;
    Q_World& operator=(const Q_World&) = delete;

    // Deletes the terrain, the records, the pathing categories (count 0), the
    // water-body summary and the region heights; empties name and description
    // and resets settings 1 to 3 and the game types.  Colours, lake settings,
    // start point count, spawn flags, mini-map and map key keep their values.
    void Clear();
    // Clear, with the terrain set aside instead of deleted: the next Load
    // deletes it as it makes the new terrain's grid (its release walks every
    // vertex, and runs there while the new vertex block is unpacked on a
    // helper), and any other Clear with the rest.  Out of every lookup
    // meanwhile.
    void ClearForLoad();

    // Frees every record array and the name blob and empties the name table.
    void ReleaseRecords();
    void ReleaseBuildingRecords();
    void ReleaseEffectRecords();
    void ReleaseObjectRecords();
    void ReleasePlayerRecords();
    void ReleaseSoundRecords();
    void ReleaseStaticObjectRecords();
    void ReleaseUnitRecords();
    void ReleaseTreeRecords();
    void ReleaseRiceRecords();
    void ReleaseWaypointRecords();
    void ReleaseDefensivePointRecords();
    void ReleaseSpawnPointRecords();
    void ReleaseStartPointRecords();
    void ReleaseWaterGatherRecords();
    void ReleaseLightRecords();
    void ReleaseForestAlertRecords();
    void ReleaseCameraPointRecords();

    void ReleaseNameTable();
    // The packed form of the names into the name blob, for Save.
    void PackNameTable(const Q_StringArray& names);
    // The name table's string at the index; null for an index out of range
    // (kNoName included).
    Q_String* GetName(int32_t index) const;

    // Four lights: the ambient one, then directional lights from the
    // terrain's lights 2 (group 1), 0 and 1 (group 2).  Nothing without a terrain.
    void ResetLights(const Q_Color& ambientColor, float ambientValue);

    // Pathing categories.
    void AllocatePathingCategories();
    // Fills entries 0 .. count - 1 (at most 4) from the host's descriptions,
    // which lie `stride` bytes apart (the host's own record size): new masks
    // that block nothing, new empty grids and region maps.
    void SetPathingCategories(const Q_PathingCategoryDesc* descs, uint32_t count,
                              size_t stride = sizeof(Q_PathingCategoryDesc));
    // The entry of that name; -1 when none, always for the climber and horse.
    int32_t FindPathingCategory(const Q_String& name) const;
    // Limits and masks of an old level file (layout 4 or 5) onto the entries of
    // the same names.
    void ApplyOldPathingCategories(uint32_t layout, const float (*limits)[2], uint32_t limitCount,
                                   const Q_BitSet* masks, uint32_t maskCount);
    // The entry, grid, region map and mask of a category.  Each makes the
    // grids left for their first use (LeavePathGridsForFirstUse) first, so
    // that whatever is read or changed through them is what the builds at
    // that point would have left.
    Q_PathingCategory* GetPathingCategory(int32_t index) const;
    Q_PathGrid* GetPathGrid(int32_t index) const;
    Q_RegionMap* GetRegionMap(int32_t index) const;
    Q_BitSet* GetPathMask(int32_t index) const;
    // Whether the category has a grid, made or still to be made.
    bool HasPathGrid(int32_t index) const;
    // The entry as it stands, its grid perhaps still to be made (see
    // GetPendingPathGrids): for a snapshot that puts it back as it was.
    Q_PathingCategory* GetPathingCategoryAsIs(int32_t index) const { return EntryOf(index); }
    void SetPathingLimits(uint32_t index, float maxDepth, float maxSlope);
    int32_t RebuildPathGrids(int32_t ignoreMasks);
    // RebuildPathGrids(0), left for the first use of the pathing data: the
    // grids are built (each as that call builds it) when an accessor above,
    // a build, BuildRegionMaps or Save first needs them.  An area build of a
    // grid still to be made builds it whole.  The caller leaves the ground
    // as it is until then, or asks for the grids first (MakePendingPathGrids):
    // the builds read the terrain as it stands when they run.
    void LeavePathGridsForFirstUse();
    // Builds the grids still to be made; nothing when there are none.
    void MakePendingPathGrids() const;
    // The categories whose grid is still to be made, one bit per index; a
    // snapshot of the pathing data keeps it with the grids' bits.
    uint32_t GetPendingPathGrids() const { return m_nPendingGrids; }
    void SetPendingPathGrids(uint32_t pending) { m_nPendingGrids = pending; }
    int32_t RebuildPathGrid(uint32_t index, int32_t ignoreMasks);
    // RebuildPathGrid for the tiles of [x0, x1) x [y0, y1) only, after an edit
    // that changed the ground there and nowhere else; the rest of the grid
    // stays as it is.  A grid that is not the terrain's size is rebuilt whole.
    int32_t RebuildPathGridArea(uint32_t index, int32_t ignoreMasks, uint32_t x0, uint32_t y0, uint32_t x1,
                                uint32_t y1);
    // Between a Begin and its End the caller leaves the terrain as it is: the
    // whole-map grid builds of one pair of limits then test the tiles' slopes
    // and depths once and give each build that result with its mask applied
    // (the same cells as a build of its own).  Pairs nest; the last End
    // forgets the shared results.
    void BeginSharedGridBuilds();
    void EndSharedGridBuilds();
    // Grids, the region maps of entries 0, 2 and 3 and the region heights.
    // A map still as the last build (or the level file) left it for the same
    // grid on the same ground is kept.
    int32_t BuildRegionMaps();
    // The next BuildRegionMaps builds every map and the heights.
    void ForgetRegionBuilds();
    void ComputeRegionHeights(const Q_RegionMap* map);
    void ComputeRegionHeight(const Q_RegionMap* map, uint32_t index, float* table) const;
    // Blocks, in every category's mask, the regions whose group is not `group`.
    int32_t SealUnreachableRegions(uint32_t group);
    int32_t SealCategoryRegions(uint32_t group, uint32_t category);
    void BlockRegion(uint32_t group, uint32_t category, uint32_t region);

    // The level file.  `besideTheTerrain`, when given, runs once on this
    // thread while the terrain's vertex block is unpacked and its patches
    // refreshed (after the rest of the file is read; at the end of the read
    // for a level without a terrain), told whether the records after the
    // terrain are read by then (the current layout reads them beside the
    // terrain, older ones after it): it may read those records, the name
    // table and the terrain's settings read before its grid, and set the
    // terrain's tile set (its name, detail level, class and mounted archive,
    // which the helpers do not touch); it must leave the rest of the world as
    // it is (the read's helpers are filling the terrain's vertices and
    // patches meanwhile).
    int32_t Load(const Q_String& path,
                 const std::function<void(bool recordsRead)>& besideTheTerrain = nullptr);
    int32_t Save(const Q_String& path);
    // Has the terrain's vertex block, as it stands, packed for the next Save
    // on a thread of its own meanwhile (the host calls it where a save
    // begins; Save writes the same bytes either way).
    void PackVertexBlockAhead();
    // The readers of the ranges of stored versions: each reads everything
    // after the version field from m_File; 1/0.
    int32_t ReadVersion049(); // 0.49 to 0.56
    int32_t ReadVersion057(); // 0.57
    int32_t ReadVersion058(); // 0.58
    int32_t ReadVersion059(); // 0.59 to 0.61
    int32_t ReadVersion062(); // 0.62 to 0.64
    int32_t ReadVersion065(); // 0.65 and 0.66
    int32_t ReadVersion067(); // 0.67 and later
    // The sections of 0.67 and later after the terrain's.
    int32_t ReadAfterTerrain067(float version);

    Q_String m_name;
    Q_String m_description;
    uint32_t m_nSetting1;
    uint32_t m_nSetting2;
    uint32_t m_nStartPointCount;
    uint32_t m_bHorseSpawn; // a "CREATURE_HORSE" spawn point exists
    uint32_t m_bWolfSpawn;  // a "CREATURE_WOLF" spawn point exists
    uint32_t m_nSetting3;
    uint16_t m_nGameTypes;
    uint16_t m_miniMap[kMiniMapSide * kMiniMapSide]; // RGB 5-6-5, row-major
    Q_Terrain* m_pTerrain;                           // owned
    Q_Terrain* m_pOutgoingTerrain = nullptr;         // owned; ClearForLoad's
    Q_File m_File;                                   // open only inside Load and Save
    Q_String m_mapKey;                               // name of per-map resources
    Q_Color m_lakeColorStart;
    Q_Color m_lakeColorEnd;
    uint32_t m_nColorRangeStart;
    uint32_t m_nColorRangeEnd;
    uint32_t m_nMaxLakeDepth;
    Q_StringArray m_names; // sorted ignoring case; records refer to names by index
    Q_Color m_fogOfWarColor;
    Q_PathingCategory* m_pPathingCategories; // owned array
    uint32_t m_nPathingCategoryCount;
    Q_WaterBodySummary* m_pWaterBodySummary;
    uint32_t m_nWaterBodySummaryCount;
    float* m_pRegionHeights; // one per region of entry 0's region map, less their mean
    uint32_t m_nRegionHeightCount;

    Q_WorldObject* m_pBuildings;
    Q_ScaledWorldObject* m_pEffects;
    Q_ScaledWorldObject* m_pObjects;
    Q_WorldPlayer* m_pPlayers;
    Q_WorldSound* m_pSounds;
    Q_ScaledWorldObject* m_pStaticObjects;
    Q_WorldObject* m_pUnits;
    Q_WorldTree* m_pTrees;
    Q_WorldRicePlant* m_pRicePlants;
    Q_WorldWaypoint* m_pWaypoints;
    Q_WorldDefensivePoint* m_pDefensivePoints;
    Q_WorldSpawnPoint* m_pSpawnPoints;
    Q_WorldStartPoint* m_pStartPoints;
    Q_WorldWaterGatherPoint* m_pWaterGatherPoints;
    Q_WorldLight* m_pLights;
    Q_WorldForestAlert* m_pForestAlerts;
    Q_WorldCameraPoint* m_pCameraPoints;
    uint8_t* m_pNameBlob; // a packed Q_StringArray

    uint32_t m_nWaypointCount;
    uint32_t m_nDefensivePointCount;
    uint32_t m_nSpawnPointCount;
    uint32_t m_nBuildingCount;
    uint32_t m_nEffectCount;
    uint32_t m_nObjectCount;
    uint32_t m_nPlayerCount;
    uint32_t m_nSoundCount;
    uint32_t m_nStaticObjectCount;
    uint32_t m_nUnitCount;
    uint32_t m_nTreeCount;
    uint32_t m_nRicePlantCount;
    uint32_t m_nStartPointRecordCount;
    uint32_t m_nWaterGatherPointCount;
    uint32_t m_nLightCount;
    uint32_t m_nForestAlertCount;
    uint32_t m_nCameraPointCount;
    uint32_t m_nNameBlobSize;

  private:
    // The grid rebuilt whole (no area) or over the area {x0, y0, x1, y1}.
    int32_t RebuildPathGridTiles(uint32_t index, int32_t ignoreMasks, const uint32_t* area);
    // The entry without making the pending grids (for the builds themselves).
    Q_PathingCategory* EntryOf(int32_t index) const;

    // The categories whose grid is left for its first use (bit i: entry i).
    // The grids are the entries' (not the world's own state): a const
    // accessor that makes them changes what the world points to.
    mutable uint32_t m_nPendingGrids = 0;

    // The tiles' slopes for the whole-map grid builds.
    Q_TileSlopes m_tileSlopes;

    // The vertex block's packing: the last block saved and one packed ahead.
    Q_VertexBlockPack m_vertexBlockPack;

    // The open tiles (no mask) of the whole-map builds since the outermost
    // BeginSharedGridBuilds, one per pair of limits (compared bit for bit).
    struct SharedGrid {
        float maxSlope = 0.0f, maxDepth = 0.0f;
        Q_BitSet cells;
    };
    std::vector<SharedGrid> m_sharedGrids;
    uint32_t m_nSharedGridDepth = 0;
    const float* m_pSharedSlopes = nullptr; // the tiles' slopes, once taken in the shared builds
    const Q_BitSet& SharedOpenTiles(float maxSlope, float maxDepth);

    // What the last region-map builds saw, so that a build whose grid and
    // ground are as they were keeps its map: per category the map built and
    // the grid's bits, and the terrain with its planes (the centroids'
    // heights).  Forgotten whenever the maps may come from anywhere else.
    struct RegionBuildRecord {
        bool valid = false;
        // The map was read with the level, beside the grid recorded: it
        // stands for a build once it is found to describe that grid.
        bool stored = false;
        const Q_RegionMap* map = nullptr;
        const Q_Sector* sectors = nullptr;
        uint32_t sectorCount = 0, width = 0, height = 0;
        uint32_t bitCount = 0;
        std::vector<uint32_t> gridWords;
    };
    RegionBuildRecord m_regionBuilds[4];
    const Q_Terrain* m_pRegionTerrain = nullptr;
    std::vector<Q_Plane> m_regionPlanes;
    // During a load: the terrain's read has made m_regionPlanes the record
    // of its planes (the record the load's region maps then take).
    bool m_bRegionPlanesOfRead = false;
    // During a load: what the host does beside the terrain's read (Load's argument).
    const std::function<void(bool)>* m_pBesideTheTerrain = nullptr;
    friend int Q_LevelSections::ReadTerrain(Q_World& world, float version, const std::function<int()>& rest);
    std::vector<float> m_regionHeightsBuilt; // the region heights as the last build left them
    // After a load: the region maps the level held, with the grids it held
    // and the ground as read, stand for the builds they were written from.
    void RememberStoredRegionMaps();
    // Whether the terrain and its planes are those the recorded builds saw.
    bool IsRegionGroundUnchanged() const;
    void RecordRegionGround();
};

// The world's shared grid builds for the life of the object.
class Q_SharedGridBuilds {
  public:
    explicit Q_SharedGridBuilds(Q_World& world) : m_world(world) { m_world.BeginSharedGridBuilds(); }
    ~Q_SharedGridBuilds() { m_world.EndSharedGridBuilds(); }
    Q_SharedGridBuilds(const Q_SharedGridBuilds&) = delete;
    Q_SharedGridBuilds& operator=(const Q_SharedGridBuilds&) = delete;

  private:
    Q_World& m_world;
};
