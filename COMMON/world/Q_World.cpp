/*
 * Owns a level's terrain, record arrays and pathing categories, and derives path grids, region
 * maps and region heights from them. Each grid comes from the terrain, a slope and a depth limit
 * and a mask; it is built on request, or at the first access when its pending bit is set. Region
 * maps follow from the grids, and region heights from category 0's map. Build records hold a copy
 * of what the last region build saw, so that BuildRegionMaps can keep results whose input is the
 * same byte for byte. Replacing the categories or the terrain has to forget those records.
 */
#include "Q_World.h"

#include "Q_BitSet.h"
#include "Q_ParallelFor.h"
#include "Q_PathGrid.h"
#include "Q_RegionBuilder.h"
#include "Q_RegionMap.h"
#include "Q_Terrain.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <utility>
#include <cstring>

namespace {

// Frees one record array and zeroes its pointer and count.
template <class T> void ReleaseArray(T*& records, uint32_t& count)
{
    // Deleting null does nothing, so an array may be released twice or before it was ever made.
    delete[] records;
    records = nullptr;
    count = 0;
}

// The category names that an old level file stored, in its order.
const char* const kOldLayout4[] = {"PATHING_CATEGORY_CLIMBER", "PATHING_CATEGORY_FLOATER",
                                   "PATHING_CATEGORY_HORSE", "PATHING_CATEGORY_WALKER"};
// A name's position is also the position of its limits and mask in the old file's arrays. The
// extra first name shifts the others by one against the layout of four.
const char* const kOldLayout5[] = {"PATHING_CATEGORY_AI", "PATHING_CATEGORY_CLIMBER",
                                   "PATHING_CATEGORY_FLOATER", "PATHING_CATEGORY_HORSE",
                                   "PATHING_CATEGORY_WALKER"};

// Clears in the cells every bit that the mask holds clear, as the grid's own
// test does (a mask shorter than the cells blocks nothing past its end), and
// counts the set bits again.
void BlockMaskedTiles(Q_BitSet& cells, const Q_BitSet& mask)
{
    if (!cells.words)
        return;
    // A mask without words gives 0 bits here and so blocks nothing.
    const uint32_t bits = mask.words ? (mask.bitCount < cells.bitCount ? mask.bitCount : cells.bitCount) : 0;
    const uint32_t whole = bits / 32, rest = bits % 32;
    for (uint32_t i = 0; i < whole; ++i)
        cells.words[i] &= mask.words[i];
    // The last, partial word keeps the cells past the mask's end: with rest = 3, ~((1 << 3) - 1)
    // sets bits 3..31, so only bits 0..2 follow the mask. With rest = 0 this word may lie past the
    // end of the array and is not touched.
    if (rest)
        cells.words[whole] &= mask.words[whole] | ~((1u << rest) - 1u);
    // The words were changed directly, so the stored count has to be brought in line. Whole words
    // are counted: bits past bitCount in the last word must be clear for the count to be right.
    uint32_t set = 0;
    for (uint32_t i = 0, n = Q_BitSet::WordCount(cells.bitCount); i < n; ++i)
        set += static_cast<uint32_t>(std::popcount(cells.words[i]));
    cells.setCount = set;
}

// Grows a mask that holds fewer bits than the terrain has tiles (one made
// before the terrain was known, or an old level's) to one bit per tile: the
// bits it held keep their values, the added ones block nothing.
void FitMaskToTiles(Q_BitSet& mask, uint32_t tiles)
{
    // A mask that already has enough bits, or more, is left as it is.
    if (mask.bitCount >= tiles)
        return;
    Q_BitSet fitted;
    // Starting from all bits set leaves the added tiles open: a mask 1, 0, 1 grown to five tiles
    // becomes 1, 0, 1, 1, 1.
    fitted.Init(tiles);
    fitted.SetAll();
    for (uint32_t i = 0; i < mask.bitCount; ++i)
        if (!mask.TestBit(i))
            fitted.ClearBit(i);
    mask.Copy(fitted);
}

} // namespace

// The record pointers start null with counts of 0, because the release methods delete whatever the
// pointers hold.
Q_World::Q_World()
    : m_nSetting1(0), m_nSetting2(0), m_nStartPointCount(0), m_bHorseSpawn(0), m_bWolfSpawn(0),
      m_nSetting3(1), m_nGameTypes(kDefaultGameTypes), m_miniMap(), m_pTerrain(nullptr),
      m_lakeColorStart(0xFFFFFFFFu), m_lakeColorEnd(0xFF26805Fu), m_nColorRangeStart(0), m_nColorRangeEnd(4),
      m_nMaxLakeDepth(32), m_fogOfWarColor(0.25f, 0.5f, 0.5f, 0.3f), m_pPathingCategories(nullptr),
      m_nPathingCategoryCount(0), m_pWaterBodySummary(nullptr), m_nWaterBodySummaryCount(0),
      m_pRegionHeights(nullptr), m_nRegionHeightCount(0), m_pBuildings(nullptr), m_pEffects(nullptr),
      m_pObjects(nullptr), m_pPlayers(nullptr), m_pSounds(nullptr), m_pStaticObjects(nullptr),
      m_pUnits(nullptr), m_pTrees(nullptr), m_pRicePlants(nullptr), m_pWaypoints(nullptr),
      m_pDefensivePoints(nullptr), m_pSpawnPoints(nullptr), m_pStartPoints(nullptr),
      m_pWaterGatherPoints(nullptr), m_pLights(nullptr), m_pForestAlerts(nullptr), m_pCameraPoints(nullptr),
      m_pNameBlob(nullptr), m_nWaypointCount(0), m_nDefensivePointCount(0), m_nSpawnPointCount(0),
      m_nBuildingCount(0), m_nEffectCount(0), m_nObjectCount(0), m_nPlayerCount(0), m_nSoundCount(0),
      m_nStaticObjectCount(0), m_nUnitCount(0), m_nTreeCount(0), m_nRicePlantCount(0),
      m_nStartPointRecordCount(0), m_nWaterGatherPointCount(0), m_nLightCount(0), m_nForestAlertCount(0),
      m_nCameraPointCount(0), m_nNameBlobSize(0)
{
    // Gives the world its entries before a host has described them; SetPathingCategories fills
    // them in later.
    AllocatePathingCategories();
}

Q_World::~Q_World()
{
    Clear();
}

void Q_World::Clear()
{
    // The build records hold bare addresses of the region maps and the terrain. They are dropped
    // before those objects die, as a new object could get the same address and pass for the old
    // one.
    ForgetRegionBuilds();
    m_nPendingGrids = 0;
    // A terrain that ClearForLoad set aside and that is still held here ends at this point.
    delete std::exchange(m_pOutgoingTerrain, nullptr);
    delete m_pTerrain;
    m_pTerrain = nullptr;
    ReleaseRecords();
    // Deleting the entries deletes their grids, region maps and masks.
    delete[] m_pPathingCategories;
    // A null pointer makes AllocatePathingCategories create new entries; until then EntryOf gives
    // null and FindPathingCategory gives -1.
    m_pPathingCategories = nullptr;
    m_nPathingCategoryCount = 0;
    ReleaseArray(m_pWaterBodySummary, m_nWaterBodySummaryCount);
    ReleaseArray(m_pRegionHeights, m_nRegionHeightCount);
    m_name.Clear();
    m_description.Clear();
    m_nSetting1 = 0;
    m_nSetting2 = 0;
    m_nSetting3 = 1;
    m_nGameTypes = kDefaultGameTypes;
}

void Q_World::ClearForLoad()
{
    // The terrain is taken out first so that Clear does not delete it, and stored as the outgoing
    // one only after Clear, which deletes whatever m_pOutgoingTerrain holds. An earlier outgoing
    // terrain is thus freed, and this one stays alive until it is taken or the next Clear.
    Q_Terrain* outgoing = std::exchange(m_pTerrain, nullptr);
    Clear();
    m_pOutgoingTerrain = outgoing;
}

void Q_World::ReleaseRecords()
{
    ReleaseBuildingRecords();
    ReleaseEffectRecords();
    ReleaseObjectRecords();
    ReleasePlayerRecords();
    ReleaseSoundRecords();
    ReleaseStaticObjectRecords();
    ReleaseUnitRecords();
    ReleaseNameTable();
    ReleaseTreeRecords();
    ReleaseRiceRecords();
    ReleaseWaypointRecords();
    ReleaseDefensivePointRecords();
    ReleaseSpawnPointRecords();
    ReleaseStartPointRecords();
    ReleaseWaterGatherRecords();
    ReleaseLightRecords();
    ReleaseForestAlertRecords();
    ReleaseCameraPointRecords();
    // Records refer to names by index, as a light's scriptName does, so the list goes together
    // with them.
    m_names.RemoveAll();
}

void Q_World::ReleaseBuildingRecords()
{
    ReleaseArray(m_pBuildings, m_nBuildingCount);
}
void Q_World::ReleaseEffectRecords()
{
    ReleaseArray(m_pEffects, m_nEffectCount);
}
void Q_World::ReleaseObjectRecords()
{
    ReleaseArray(m_pObjects, m_nObjectCount);
}
void Q_World::ReleasePlayerRecords()
{
    ReleaseArray(m_pPlayers, m_nPlayerCount);
}
void Q_World::ReleaseSoundRecords()
{
    ReleaseArray(m_pSounds, m_nSoundCount);
}
void Q_World::ReleaseStaticObjectRecords()
{
    ReleaseArray(m_pStaticObjects, m_nStaticObjectCount);
}
void Q_World::ReleaseUnitRecords()
{
    ReleaseArray(m_pUnits, m_nUnitCount);
}
void Q_World::ReleaseTreeRecords()
{
    ReleaseArray(m_pTrees, m_nTreeCount);
}
void Q_World::ReleaseRiceRecords()
{
    ReleaseArray(m_pRicePlants, m_nRicePlantCount);
}
void Q_World::ReleaseWaypointRecords()
{
    ReleaseArray(m_pWaypoints, m_nWaypointCount);
}
void Q_World::ReleaseDefensivePointRecords()
{
    ReleaseArray(m_pDefensivePoints, m_nDefensivePointCount);
}
void Q_World::ReleaseSpawnPointRecords()
{
    ReleaseArray(m_pSpawnPoints, m_nSpawnPointCount);
}
void Q_World::ReleaseStartPointRecords()
{
    ReleaseArray(m_pStartPoints, m_nStartPointRecordCount);
}
void Q_World::ReleaseWaterGatherRecords()
{
    ReleaseArray(m_pWaterGatherPoints, m_nWaterGatherPointCount);
}
void Q_World::ReleaseLightRecords()
{
    ReleaseArray(m_pLights, m_nLightCount);
}
void Q_World::ReleaseForestAlertRecords()
{
    ReleaseArray(m_pForestAlerts, m_nForestAlertCount);
}
void Q_World::ReleaseCameraPointRecords()
{
    ReleaseArray(m_pCameraPoints, m_nCameraPointCount);
}

void Q_World::ReleaseNameTable()
{
    ReleaseArray(m_pNameBlob, m_nNameBlobSize);
}

// Replaces the packed copy of the names. The old blob is gone even when packing the new one fails.
void Q_World::PackNameTable(const Q_StringArray& names)
{
    ReleaseNameTable();
    const uint32_t size = names.GetPackedSize();
    // At least one byte is allocated, so an empty list still gets a buffer that is not null.
    m_pNameBlob = new uint8_t[size ? size : 1];
    // The size was zeroed by the release above and is set only once the bytes are there; after a
    // failure both pointer and size go back to empty.
    if (names.Pack(m_pNameBlob, size))
        m_nNameBlobSize = size;
    else
        ReleaseNameTable();
}

Q_String* Q_World::GetName(int32_t index) const
{
    // A negative index (kNoName) converts to a value above any count.
    return m_names.GetAt(static_cast<uint32_t>(index));
}

// Replaces the light records by four: one ambient light from the arguments and three directional
// ones copied from the terrain. Without a terrain the old records stay.
void Q_World::ResetLights(const Q_Color& ambientColor, float ambientValue)
{
    if (!m_pTerrain)
        return;
    ReleaseLightRecords();
    m_pLights = new Q_WorldLight[4];
    // Fields not assigned below, such as the ambient record's direction, are left at zero.
    std::memset(static_cast<void*>(m_pLights), 0, 4 * sizeof(Q_WorldLight));
    m_nLightCount = 4;

    Q_WorldLight& ambient = m_pLights[0];
    ambient.ambient = ambientColor.packed;
    // The ambient record carries its value in the range field.
    ambient.range = ambientValue;
    ambient.type = Q_WorldLightType::kAmbient;
    ambient.group = 1;
    ambient.scriptName = kNoName;

    // Records 1..3 from the terrain's lights 2, 0 and 1.
    static const uint32_t kSources[3] = {2, 0, 1};
    for (uint32_t i = 0; i < 3; ++i) {
        const Q_TerrainLight& source = m_pTerrain->m_lights[kSources[i]];
        Q_WorldLight& light = m_pLights[i + 1];
        light.diffuse = source.color.packed;
        light.direction = source.direction;
        light.type = Q_WorldLightType::kDirectional;
        // The terrain's light 2 shares group 1 with the ambient record; lights 0 and 1 form group
        // 2.
        light.group = i == 0 ? 1 : 2;
        light.scriptName = kNoName;
    }
}

void Q_World::AllocatePathingCategories()
{
    // Done before the early return, so callers start without reusable region builds even when the
    // entries already exist and are kept.
    ForgetRegionBuilds();
    if (m_pPathingCategories)
        return;
    m_pPathingCategories = new Q_PathingCategory[kCategoryCount];
    m_nPathingCategoryCount = kCategoryCount;
}

// Fills the entries from the host's descriptions. Entries past count keep what they had, and the
// new grids stay unbuilt until a rebuild or LeavePathGridsForFirstUse. The stride is the distance
// in bytes between two descriptions, so the host's records may be longer than the fields read
// here.
void Q_World::SetPathingCategories(const Q_PathingCategoryDesc* descs, uint32_t count, size_t stride)
{
    AllocatePathingCategories();
    m_nPendingGrids = 0;
    // Without a terrain the tile count is unknown and the masks stay without bits; BlockRegion
    // fits such a mask to the terrain later.
    const uint32_t cells = m_pTerrain ? m_pTerrain->m_nWidth * m_pTerrain->m_nHeight : 0;
    // The array has four entries whatever the host describes.
    if (count > m_nPathingCategoryCount)
        count = m_nPathingCategoryCount;
    if (!descs)
        count = 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(descs);
    for (uint32_t j = 0; j < count; ++j) {
        const Q_PathingCategoryDesc& desc =
            *reinterpret_cast<const Q_PathingCategoryDesc*>(bytes + j * stride);
        Q_PathingCategory& entry = m_pPathingCategories[j];
        // Called on fresh entries; whatever an entry still held is replaced.
        entry.ReleasePathing();
        entry.name = desc.categoryName;
        entry.type = desc.type;
        entry.maxSlope = desc.maxSlope;
        entry.maxDepth = desc.maxDepth;
        // Type 0 gets a grid and a region map, type 1 a grid alone, and the other types a grid, a
        // region map and a mask.
        if (desc.type != 0 && desc.type != 1) {
            entry.mask = new Q_BitSet;
            if (cells > 0) {
                // A set bit means an open tile, so a new mask blocks nothing.
                entry.mask->Init(cells);
                entry.mask->SetAll();
            }
        }
        entry.grid = new Q_PathGrid;
        if (desc.type != 1)
            entry.regionMap = new Q_RegionMap;
    }
}

int32_t Q_World::FindPathingCategory(const Q_String& name) const
{
    if (!m_pPathingCategories)
        return -1;
    // The game has no climbers or horses of its own pathing.
    if (name == Q_String("PATHING_CATEGORY_CLIMBER") || name == Q_String("PATHING_CATEGORY_HORSE"))
        return -1;
    // The first entry of that name wins, so a later duplicate is not found by name.
    for (uint32_t i = 0; i < m_nPathingCategoryCount; ++i)
        if (m_pPathingCategories[i].name == name)
            return static_cast<int32_t>(i);
    return -1;
}

// Carries an old file's limits and masks over by name, because its order need not be that of the
// entries. A layout other than 4 or 5 changes no entry. The grids are not rebuilt here.
void Q_World::ApplyOldPathingCategories(uint32_t layout, const float (*limits)[2], uint32_t limitCount,
                                        const Q_BitSet* masks, uint32_t maskCount)
{
    ForgetRegionBuilds();
    const char* const* names;
    uint32_t stored;
    if (layout == 4) {
        names = kOldLayout4;
        stored = 4;
    } else if (layout == 5) {
        names = kOldLayout5;
        stored = 5;
    } else {
        return;
    }
    for (uint32_t k = 0; k < stored; ++k) {
        // Climbers and horses give -1 here, so their stored values are passed over.
        const int32_t i = FindPathingCategory(Q_String(names[k]));
        if (i < 0)
            continue;
        Q_PathingCategory& entry = m_pPathingCategories[i];
        // The stored pair is slope first, then depth; entries past the end of the array keep their
        // limits.
        if (limits && k < limitCount) {
            entry.maxSlope = limits[k][0];
            entry.maxDepth = limits[k][1];
        }
        // The first category of the layout of five takes its limits from the file but not its
        // mask.
        const bool aiOfLayout5 = layout == 5 && k == 0;
        if (!aiOfLayout5 && masks && k < maskCount && entry.mask)
            entry.mask->Copy(masks[k]);
    }
}

// Finds an entry without starting pending builds. RebuildPathGridTiles needs this form, as
// GetPathingCategory would start the other pending builds in the middle of one.
Q_PathingCategory* Q_World::EntryOf(int32_t index) const
{
    if (!m_pPathingCategories || index < 0 || static_cast<uint32_t>(index) >= kCategoryCount ||
        static_cast<uint32_t>(index) >= m_nPathingCategoryCount)
        return nullptr;
    return &m_pPathingCategories[index];
}

// A valid index makes the pending grids of all categories, not just of the one asked for, since
// the caller may go on to read or change what they depend on.
Q_PathingCategory* Q_World::GetPathingCategory(int32_t index) const
{
    Q_PathingCategory* entry = EntryOf(index);
    if (entry)
        MakePendingPathGrids();
    return entry;
}

// Tells whether a grid object exists; it may still be waiting for its first build, which this
// question does not start.
bool Q_World::HasPathGrid(int32_t index) const
{
    const Q_PathingCategory* entry = EntryOf(index);
    return entry && entry->grid;
}

// Marks the grids as due instead of building them. Bit i stands for category i, so grids in
// entries 0, 2 and 3 give 1 + 4 + 8 = 13. Without a terrain nothing is marked, as there is nothing
// to build from.
void Q_World::LeavePathGridsForFirstUse()
{
    m_nPendingGrids = 0;
    if (!m_pPathingCategories || !m_pTerrain)
        return;
    for (uint32_t i = 0; i < m_nPathingCategoryCount && i < kCategoryCount; ++i)
        if (m_pPathingCategories[i].grid)
            m_nPendingGrids |= 1u << i;
}

void Q_World::MakePendingPathGrids() const
{
    if (!m_nPendingGrids)
        return;
    // In index order, as RebuildPathGrids builds them; each build takes its
    // own bit off.  The world is never const itself: its grids are its
    // entries', which a const accessor may hand out for changing anyway.
    Q_World& world = const_cast<Q_World&>(*this);
    for (uint32_t i = 0; i < kCategoryCount; ++i)
        if (m_nPendingGrids & (1u << i))
            world.RebuildPathGrid(i, 0);
    // A build that returned early leaves its bit set; clearing the rest keeps later accesses from
    // trying again each time.
    m_nPendingGrids = 0;
}

// This and the next two accessors go through GetPathingCategory, so a plain read may first build
// the pending grids.
Q_PathGrid* Q_World::GetPathGrid(int32_t index) const
{
    const Q_PathingCategory* entry = GetPathingCategory(index);
    return entry ? entry->grid : nullptr;
}

Q_RegionMap* Q_World::GetRegionMap(int32_t index) const
{
    const Q_PathingCategory* entry = GetPathingCategory(index);
    return entry ? entry->regionMap : nullptr;
}

Q_BitSet* Q_World::GetPathMask(int32_t index) const
{
    const Q_PathingCategory* entry = GetPathingCategory(index);
    return entry ? entry->mask : nullptr;
}

void Q_World::SetPathingLimits(uint32_t index, float maxDepth, float maxSlope)
{
    if (index > 3 || !m_pPathingCategories)
        return;
    // Pending grids are made with the old limits first. Entry 0 reads entry 3's limits when it is
    // built, so a change to entry 3 would otherwise slip into a grid 0 that was still due.
    MakePendingPathGrids();
    m_pPathingCategories[index].maxDepth = maxDepth;
    m_pPathingCategories[index].maxSlope = maxSlope;
    // Only this category's grid is rebuilt. For index 0 the rebuild puts entry 3's limits over the
    // ones just set.
    RebuildPathGrid(index, 0);
}

int32_t Q_World::RebuildPathGrids(int32_t ignoreMasks)
{
    if (!m_pPathingCategories || !m_pTerrain)
        return 0;
    for (uint32_t i = 0; i < m_nPathingCategoryCount; ++i)
        RebuildPathGrid(i, ignoreMasks);
    return 1;
}

int32_t Q_World::RebuildPathGrid(uint32_t index, int32_t ignoreMasks)
{
    return RebuildPathGridTiles(index, ignoreMasks, nullptr);
}

// The area runs from x0, y0 up to but not including x1, y1. A grid still pending is built whole
// instead.
int32_t Q_World::RebuildPathGridArea(uint32_t index, int32_t ignoreMasks, uint32_t x0, uint32_t y0,
                                     uint32_t x1, uint32_t y1)
{
    const uint32_t area[4] = {x0, y0, x1, y1};
    return RebuildPathGridTiles(index, ignoreMasks, area);
}

// Builds one grid in one of three ways: just the given area if the grid accepts it, a copy of the
// shared open tiles between BeginSharedGridBuilds and EndSharedGridBuilds, or a full Create. The
// map's border is blocked afterwards in each case. Returns 0 when terrain, categories or index are
// missing, and 1 otherwise, even for an entry that has no grid.
int32_t Q_World::RebuildPathGridTiles(uint32_t index, int32_t ignoreMasks, const uint32_t* area)
{
    if (!m_pPathingCategories || !m_pTerrain || index >= m_nPathingCategoryCount)
        return 0;
    Q_PathingCategory& entry = m_pPathingCategories[index];
    // A grid still to be made is made whole: its other tiles have no build
    // to keep.
    if (index < kCategoryCount && (m_nPendingGrids & (1u << index))) {
        m_nPendingGrids &= ~(1u << index);
        area = nullptr;
    }
    if (!entry.grid)
        return 1;
    const Q_BitSet* mask = entry.mask;
    // Entries 0 and 1 are blocked by entry 3's mask instead of their own; entry 1 keeps its own
    // limits.
    if (index == 0 || index == 1) {
        const Q_PathingCategory* lender = EntryOf(3);
        // Entry 0 takes entry 3's limits for good.
        if (index == 0 && lender) {
            entry.maxSlope = lender->maxSlope;
            entry.maxDepth = lender->maxDepth;
        }
        mask = lender ? lender->mask : nullptr;
    }
    if (ignoreMasks)
        mask = nullptr;
    const uint32_t w = m_pTerrain->m_nWidth;
    const uint32_t h = m_pTerrain->m_nHeight;
    // The tiles rebuilt, which decide how much of the border is blocked again. They stay the whole
    // map when BuildArea declines and a full build follows.
    uint32_t x0 = 0, y0 = 0, x1 = w, y1 = h;
    if (area && entry.grid->BuildArea(*m_pTerrain, entry.maxSlope, entry.maxDepth, mask, area[0], area[1],
                                      area[2], area[3])) {
        x0 = area[0];
        y0 = area[1];
        // An area may reach past the map: x1 = 70 on a map 64 tiles wide is cut to 64, which also
        // makes the test for the right border below hold.
        x1 = area[2] < w ? area[2] : w;
        y1 = area[3] < h ? area[3] : h;
    } else if (m_nSharedGridDepth) {
        // The open tiles of these limits, as a build without mask gives them,
        // then the mask's clear bits blocked as the build's own test does.
        const Q_BitSet& open = SharedOpenTiles(entry.maxSlope, entry.maxDepth);
        // Create is bypassed here, so the grid's size has to be set by hand. The mask then goes on
        // the grid's own cells: the shared table must stay unmasked, as categories with other
        // masks take it too.
        entry.grid->m_nWidth = w;
        entry.grid->m_nHeight = h;
        entry.grid->m_Cells = open;
        if (mask)
            BlockMaskedTiles(entry.grid->m_Cells, *mask);
    } else {
        // The whole map: every category's build shares the tiles' slopes.
        entry.grid->Create(*m_pTerrain, entry.maxSlope, entry.maxDepth, mask,
                           m_tileSlopes.Update(*m_pTerrain));
    }

    // Nothing may stand on the map's border ring.
    if (w == 0 || h == 0 || x0 >= x1 || y0 >= y1)
        return 1;
    for (uint32_t x = x0; x < x1; ++x) {
        if (y0 == 0)
            entry.grid->Block(x, 0);
        if (y1 == h)
            entry.grid->Block(x, h - 1);
    }
    // The top and bottom rows belong to the loop above, so this one covers the rows between: with
    // h = 64 and a full build, y runs from 1 to 62.
    for (uint32_t y = y0 > 1 ? y0 : 1; y + 1 < h && y < y1; ++y) {
        if (x0 == 0)
            entry.grid->Block(0, y);
        if (x1 == w)
            entry.grid->Block(w - 1, y);
    }
    return 1;
}

// Calls may nest. The ground must not change until the outermost EndSharedGridBuilds, as open
// tiles and slopes are computed once and then reused.
void Q_World::BeginSharedGridBuilds()
{
    ++m_nSharedGridDepth;
}

void Q_World::EndSharedGridBuilds()
{
    // The tables go when the outermost pair ends; an End without a Begin does nothing.
    if (m_nSharedGridDepth && --m_nSharedGridDepth == 0) {
        m_sharedGrids.clear();
        m_pSharedSlopes = nullptr;
    }
}

const Q_BitSet& Q_World::SharedOpenTiles(float maxSlope, float maxDepth)
{
    // Limits are compared by their bits, so a NaN finds its own entry, while 0.0 and -0.0 count as
    // different and cost one more build. The returned reference should be used before the next
    // call, which may add to the list.
    for (const SharedGrid& shared : m_sharedGrids)
        if (std::memcmp(&shared.maxSlope, &maxSlope, sizeof maxSlope) == 0 &&
            std::memcmp(&shared.maxDepth, &maxDepth, sizeof maxDepth) == 0)
            return shared.cells;
    // The ground stays as it is: its slopes are taken once.
    if (!m_pSharedSlopes)
        m_pSharedSlopes = m_tileSlopes.Update(*m_pTerrain);
    // Built without a mask, so the result depends on the ground and the two limits alone and
    // serves any category that has them.
    Q_PathGrid open;
    open.Create(*m_pTerrain, maxSlope, maxDepth, nullptr, m_pSharedSlopes);
    SharedGrid& shared = m_sharedGrids.emplace_back();
    shared.maxSlope = maxSlope;
    shared.maxDepth = maxDepth;
    shared.cells = open.m_Cells;
    return shared.cells;
}

// Rebuilds the grids with their masks, then the region maps of categories 0, 2 and 3, then the
// region heights. A missing map or grid stops it with 0, and categories handled before that keep
// their new maps.
int32_t Q_World::BuildRegionMaps()
{
    if (!m_pTerrain || !m_pPathingCategories)
        return 0;
    RebuildPathGrids(0);
    // The comparison has to come before RecordRegionGround, which overwrites the planes it
    // compares with. On changed ground the old records are void even if a grid came out the same.
    const bool sameGround = IsRegionGroundUnchanged();
    if (!sameGround) {
        for (RegionBuildRecord& record : m_regionBuilds)
            record.valid = record.stored = false;
        RecordRegionGround();
    }
    static const uint32_t kRegionCategories[3] = {0, 2, 3};
    bool keptWalkerMap = false;
    for (uint32_t index : kRegionCategories) {
        Q_PathingCategory* entry = GetPathingCategory(static_cast<int32_t>(index));
        if (!entry || !entry->regionMap || !entry->grid)
            return 0;
        RegionBuildRecord& record = m_regionBuilds[index];
        const Q_BitSet& cells = entry->grid->GetCells();
        const uint32_t words = cells.words ? Q_BitSet::WordCount(cells.bitCount) : 0;
        const Q_RegionMap& map = *entry->regionMap;
        // The same grid on the same ground gives the same regions: a map
        // still as this world built it stays, and so does one the level
        // held for the grid it held, once it is found to describe it.
        if ((record.valid || record.stored) && record.map == &map && record.sectors == map.m_pSectors &&
            record.sectorCount == map.m_nSectorCount && record.width == map.m_nWidth &&
            record.height == map.m_nHeight && record.width == m_pTerrain->m_nWidth &&
            record.height == m_pTerrain->m_nHeight && record.bitCount == cells.bitCount &&
            record.gridWords.size() == words &&
            (words == 0 ||
             std::memcmp(record.gridWords.data(), cells.words, words * sizeof(uint32_t)) == 0) &&
            (record.valid || map.Describes(*entry->grid))) {
            // A stored map that has passed the check now counts as built here, so the next call
            // need not ask Describes again.
            record.valid = true;
            record.stored = false;
            entry->regionsBuilt = 1;
            keptWalkerMap = keptWalkerMap || index == 0;
            continue;
        }
        Q_RegionBuilder builder;
        if (index == 0)
            builder.SetSquareMode(1);
        builder.Build(*m_pTerrain, *entry->grid);
        entry->regionMap->BuildFromRegions(builder);
        entry->regionsBuilt = 1;
        // The record is filled after BuildFromRegions, because it keeps the sector table's address
        // and the sizes that the map has now. If the map is later replaced or refilled elsewhere,
        // these are what give it away.
        record.valid = true;
        record.stored = false;
        record.map = &map;
        record.sectors = map.m_pSectors;
        record.sectorCount = map.m_nSectorCount;
        record.width = map.m_nWidth;
        record.height = map.m_nHeight;
        record.bitCount = cells.bitCount;
        record.gridWords.assign(cells.words, cells.words + words);
    }
    // Heights of the same regions on the same ground are the same, unless
    // the table was changed since.
    const bool sameHeights =
        sameGround && keptWalkerMap && m_pRegionHeights &&
        m_regionHeightsBuilt.size() == m_nRegionHeightCount &&
        std::memcmp(m_regionHeightsBuilt.data(), m_pRegionHeights, m_nRegionHeightCount * sizeof(float)) == 0;
    // The remembered table is a copy of the heights as last computed or loaded; a byte that
    // differs in the live table brings a new computation.
    if (!sameHeights) {
        ComputeRegionHeights(GetRegionMap(0));
        if (m_pRegionHeights)
            m_regionHeightsBuilt.assign(m_pRegionHeights, m_pRegionHeights + m_nRegionHeightCount);
        else
            m_regionHeightsBuilt.clear();
    }
    return 1;
}

// Takes the region maps that came with a level as candidates for reuse. They are marked stored,
// not valid: BuildRegionMaps still has to find that such a map describes its grid. Call it once
// grids, maps and heights are in place, as it copies the grid's words and the ground.
void Q_World::RememberStoredRegionMaps()
{
    ForgetRegionBuilds();
    if (!m_pTerrain || !m_pPathingCategories)
        return;
    bool any = false;
    for (uint32_t index : {0u, 2u, 3u}) {
        // This access also makes pending grids, so the cells copied below are those of a finished
        // build.
        const Q_PathingCategory* entry = GetPathingCategory(static_cast<int32_t>(index));
        if (!entry || !entry->regionMap || !entry->regionsBuilt || !entry->grid)
            continue;
        RegionBuildRecord& record = m_regionBuilds[index];
        const Q_BitSet& cells = entry->grid->GetCells();
        const uint32_t words = cells.words ? Q_BitSet::WordCount(cells.bitCount) : 0;
        const Q_RegionMap& map = *entry->regionMap;
        record.stored = true;
        record.map = &map;
        record.sectors = map.m_pSectors;
        record.sectorCount = map.m_nSectorCount;
        record.width = map.m_nWidth;
        record.height = map.m_nHeight;
        record.bitCount = cells.bitCount;
        record.gridWords.assign(cells.words, cells.words + words);
        any = true;
    }
    if (!any)
        return;
    RecordRegionGround();
    // The level's region heights stay with its walkers' map: one finite
    // value per region.
    const Q_RegionMap* walkers = m_regionBuilds[0].stored ? GetRegionMap(0) : nullptr;
    if (!walkers || !m_pRegionHeights || m_nRegionHeightCount != walkers->GetSectorCount())
        return;
    // One NaN or infinite height leaves the whole table unremembered, and the next BuildRegionMaps
    // computes it anew.
    for (uint32_t i = 0; i < m_nRegionHeightCount; ++i)
        if (!std::isfinite(m_pRegionHeights[i]))
            return;
    m_regionHeightsBuilt.assign(m_pRegionHeights, m_pRegionHeights + m_nRegionHeightCount);
}

// After this the next BuildRegionMaps keeps nothing: no record is valid or stored, and the null
// terrain fails the ground test.
void Q_World::ForgetRegionBuilds()
{
    for (RegionBuildRecord& record : m_regionBuilds)
        record.valid = record.stored = false;
    // The planes' storage stays for the next record (a level of the same
    // size fills it again without a first touch of fresh memory).
    m_pRegionTerrain = nullptr;
    m_regionHeightsBuilt.clear();
}

// Compares the terrain's planes with the copy made by RecordRegionGround. The address and size
// tests come first, both to save the long loop and to keep it inside the copied array, which holds
// two planes per vertex.
bool Q_World::IsRegionGroundUnchanged() const
{
    if (!m_pTerrain || m_pTerrain != m_pRegionTerrain || !m_pTerrain->m_pVertices)
        return false;
    const size_t count = size_t{m_pTerrain->m_nVertexColumns} * m_pTerrain->m_nVertexRows;
    if (m_regionPlanes.size() != 2 * count)
        return false;
    // A vertex's two planes lie side by side: one compare of both.
    static_assert(offsetof(Q_TerrainVertex, plane2) == offsetof(Q_TerrainVertex, plane1) + sizeof(Q_Plane));
    const Q_TerrainVertex* vertices = m_pTerrain->m_pVertices;
    const Q_Plane* planes = m_regionPlanes.data();
    for (size_t i = 0; i < count; ++i)
        if (std::memcmp(&planes[2 * i], &vertices[i].plane1, 2 * sizeof(Q_Plane)) != 0)
            return false;
    return true;
}

// Copies the planes that IsRegionGroundUnchanged compares with. Planes already recorded while a
// level was read are used once, if their number fits; the flag is cleared either way, so later
// calls copy the live terrain.
void Q_World::RecordRegionGround()
{
    m_pRegionTerrain = m_pTerrain;
    if (!m_pTerrain || !m_pTerrain->m_pVertices) {
        m_regionPlanes.clear();
        return;
    }
    const uint32_t rows = m_pTerrain->m_nVertexRows, columns = m_pTerrain->m_nVertexColumns;
    // A load's terrain recorded its planes as its read made them, and
    // nothing of the load changes them after.
    if (std::exchange(m_bRegionPlanesOfRead, false) && m_regionPlanes.size() == 2 * size_t{columns} * rows)
        return;
    m_regionPlanes.resize(2 * size_t{columns} * rows);
    Q_Plane* planes = m_regionPlanes.data();
    const Q_TerrainVertex* vertices = m_pTerrain->m_pVertices;
    // Each range of rows writes its own stretch of the array, so the workers need no lock. With 65
    // columns, rows 2 and 3 are vertices 130 to 259 and fill planes 260 to 519.
    Q_ParallelFor(rows, 32, [=](uint32_t begin, uint32_t end) {
        for (size_t i = size_t{begin} * columns, last = size_t{end} * columns; i < last; ++i) {
            planes[2 * i] = vertices[i].plane1;
            planes[2 * i + 1] = vertices[i].plane2;
        }
    });
}

// Fills one height per region, relative to the mean of them all. A null map or one without regions
// leaves the old table in place.
void Q_World::ComputeRegionHeights(const Q_RegionMap* map)
{
    if (!map)
        return;
    const uint32_t n = map->GetSectorCount();
    if (n == 0)
        return;
    ReleaseArray(m_pRegionHeights, m_nRegionHeightCount);
    m_pRegionHeights = new float[n];
    m_nRegionHeightCount = n;
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i) {
        // ComputeRegionHeight leaves its slot alone when there is no sector or terrain, so the
        // slot needs a value before it goes into the sum.
        m_pRegionHeights[i] = 0.0f;
        ComputeRegionHeight(map, i, m_pRegionHeights);
        sum += m_pRegionHeights[i];
    }
    // Each region counts once, whatever its size: heights 2, 4 and 9 have the mean 5 and become
    // -3, -1 and 4.
    const float mean = sum / static_cast<float>(n);
    for (uint32_t i = 0; i < n; ++i)
        m_pRegionHeights[i] -= mean;
}

// Averages the ground height over 10 x 10 points spread across the sector's bounds.
void Q_World::ComputeRegionHeight(const Q_RegionMap* map, uint32_t index, float* table) const
{
    if (!map || !table || !m_pTerrain)
        return;
    const Q_Sector* sector = map->GetSector(index);
    if (!sector)
        return;
    // A tile is 2 units wide. With minX = 3 and maxX = 8 the range is 6 to 16 and the step 1, so
    // samples fall at 6 to 15 and the far edge is not reached. A sector with equal bounds takes
    // the same point each time.
    const float x0 = 2.0f * static_cast<float>(sector->minX);
    const float y0 = 2.0f * static_cast<float>(sector->minY);
    const float x1 = 2.0f * static_cast<float>(sector->maxX);
    const float y1 = 2.0f * static_cast<float>(sector->maxY);
    const float dx = (x1 - x0) / 10.0f;
    const float dy = (y1 - y0) / 10.0f;
    float sum = 0.0f;
    for (uint32_t r = 0; r < 10; ++r) {
        const float y = y0 + static_cast<float>(r) * dy;
        for (uint32_t c = 0; c < 10; ++c)
            sum += m_pTerrain->GetGroundHeight(x0 + static_cast<float>(c) * dx, y);
    }
    table[index] = sum / 100.0f;
}

// Closes the regions outside the given group in the masks of the categories. The grids do not show
// this until they are rebuilt. Returns 1 if any category had such a region.
int32_t Q_World::SealUnreachableRegions(uint32_t group)
{
    int32_t changed = 0;
    for (uint32_t category = 0; category < kCategoryCount; ++category)
        if (SealCategoryRegions(group, category))
            changed = 1;
    return changed;
}

int32_t Q_World::SealCategoryRegions(uint32_t group, uint32_t category)
{
    const Q_RegionMap* map = GetRegionMap(static_cast<int32_t>(category));
    if (!map)
        return 0;
    int32_t sealed = 0;
    for (uint32_t i = 0; i < map->GetSectorCount(); ++i) {
        // The result says that a region of another group was found, not that a mask bit changed:
        // BlockRegion returns early for a category without a mask.
        if (map->GetRegionGroup(i) != group) {
            BlockRegion(group, category, i);
            sealed = 1;
        }
    }
    return sealed;
}

void Q_World::BlockRegion(uint32_t group, uint32_t category, uint32_t region)
{
    (void)group;
    if (region == Q_RegionMap::kNone)
        return;
    const Q_RegionMap* map = GetRegionMap(static_cast<int32_t>(category));
    Q_BitSet* mask = GetPathMask(static_cast<int32_t>(category));
    if (!map || !mask)
        return;
    const Q_Sector* sector = map->GetSector(region);
    if (!sector)
        return;
    const uint32_t w = m_pTerrain ? m_pTerrain->m_nWidth : 0;
    // The map was built for this terrain; its bounds lie inside it.
    if (sector->maxX >= Q_RegionMap::kMaxSide || sector->maxY >= Q_RegionMap::kMaxSide)
        return;
    // A mask made before the terrain was known has too few bits for the tiles cleared below, so it
    // is grown first.
    if (m_pTerrain)
        FitMaskToTiles(*mask, w * m_pTerrain->m_nHeight);
    // Both bounds are inclusive. With w = 64, minX = 3, maxX = 5 and minY = maxY = 2, bits 131,
    // 132 and 133 are cleared.
    for (uint32_t y = sector->minY; y <= sector->maxY; ++y)
        for (uint32_t x = sector->minX; x <= sector->maxX; ++x)
            mask->ClearBit(x + y * w);
}
