// The checks a map must pass before it is saved: enough start points, rice,
// water points and horses, not too many objects, start points on dry,
// passable ground that can reach each other, buildings on passable ground.
// Each failed check shows its warning and marks the level; a map that fails
// any is not saved.
#include "WedDoc.h"
#include "WedPathingState.h"

#include "WedStrings.h"
#include "WedViewServices.h"
#include "WedWaitCursor.h"

#include "Q_PathGrid.h"
#include "Q_RegionMap.h"
#include "Q_Terrain.h"

namespace {

constexpr uint32_t kMaxObjects = 1600;
constexpr uint32_t kOutsideRegions = 0xFFFF;
// The categories whose passability the checks rebuild, in this order.
constexpr int32_t kCheckedCategories[] = {3, 1, 2, 0};

} // namespace

bool CWedDoc::RunMapChecks()
{
    Q_Terrain* terrain = GetTerrain();
    if (!terrain)
        return false;
    const CWedPathingState before(*this);
    // The checks leave the ground as it is: the grids of one pair of limits
    // are worked out once for all their builds.
    const Q_SharedGridBuilds sharedGrids(m_World);
    // Only the warning bit is the checks'; the game types stay as the Level
    // Properties set them.
    m_World.m_nGameTypes = uint16_t(m_World.m_nGameTypes & ~Q_World::kGameTypeChecking);
    const auto warn = [this](uint32_t id) {
        ShowMessage(id);
        m_World.m_nGameTypes = uint16_t(m_World.m_nGameTypes | Q_World::kGameTypeChecking);
    };

    if (m_StartPoints.count < 2)
        warn(IDS_CHECK_START_POINTS);
    if (m_Rice.GetPlantCount() == 0)
        warn(IDS_CHECK_NO_RICE);
    if (m_WaterGathers.count == 0)
        warn(IDS_CHECK_NO_WATER_POINTS);

    bool horses = false;
    for (const Q_ListNode<CMapMarker*>* node = m_SpawnPoints.head; node && !horses; node = node->next)
        if (const auto* spawn = dynamic_cast<const CSpawnPointMarker*>(node->item))
            horses = spawn->m_strCreatureType == Q_String("CREATURE_HORSE");
    if (!horses)
        warn(IDS_CHECK_NO_HORSE_SPAWNS);

    uint32_t objects = 0;
    for (const Q_ListNode<CMapObject*>* node = m_Objects.head; node; node = node->next)
        objects += node->item->m_nCategory == CMapObject::kObject ||
                   node->item->m_nCategory == CMapObject::kStaticObject;
    if (objects + 2 * m_Rice.GetPlantCount() > kMaxObjects)
        warn(IDS_CHECK_TOO_MANY_OBJECTS);

    for (const Q_ListNode<CMapMarker*>* node = m_StartPoints.head; node; node = node->next)
        if (terrain->IsWaterAt(node->item->m_vPosition.x, node->item->m_vPosition.y, 1)) {
            warn(IDS_CHECK_START_POINTS_UNDERWATER);
            break;
        }

    const auto recomputeAll = [this] {
        const int32_t selected = m_nPassabilityCategory;
        for (int32_t category : kCheckedCategories) {
            m_nPassabilityCategory = category;
            RecomputePassability();
        }
        m_nPassabilityCategory = selected;
    };
    recomputeAll();
    const int32_t selected = m_nPassabilityCategory;
    const bool buildingOffends = FindBuildingOnImpassable();
    if (buildingOffends)
        warn(IDS_CHECK_BUILDINGS_IMPASSABLE);
    m_nPassabilityCategory = selected;

    CWedWaitScope wait(m_pWaitCursor);
    m_World.BuildRegionMaps();
    bool impassable = false, unreachable = false, haveGroup = false;
    uint32_t referenceGroup = 0;
    if (const Q_RegionMap* regions = m_World.GetRegionMap(3)) {
        for (const Q_ListNode<CMapMarker*>* node = m_StartPoints.head; node; node = node->next) {
            const uint32_t region =
                regions->GetRegionAt(node->item->m_vPosition.x, node->item->m_vPosition.y);
            if (region == kOutsideRegions) {
                impassable = true;
                continue;
            }
            const uint32_t group = regions->GetRegionGroup(region);
            if (!haveGroup) {
                referenceGroup = group;
                haveGroup = true;
            } else if (group != referenceGroup) {
                unreachable = true;
            }
        }
    }
    if (impassable)
        warn(IDS_CHECK_START_POINTS_IMPASSABLE);
    else if (unreachable)
        warn(IDS_CHECK_START_POINTS_UNREACHABLE);
    const bool passed = !(m_World.m_nGameTypes & Q_World::kGameTypeChecking);
    if (!passed) {
        // Nothing is written: the map stays as it was before the checks.
        // Only a building on impassable ground is pointed out, with the
        // display of the ground it needs.
        before.Restore();
        if (buildingOffends) {
            m_nPassabilityCategory = 1;
            m_bShowPassability = 1;
            RecomputePassability();
        }
        return false;
    }
    // The level is written with the regions no start point reaches sealed;
    // the map shows from now on what the file holds.
    if (haveGroup && m_World.SealUnreachableRegions(referenceGroup)) {
        recomputeAll();
        m_World.BuildRegionMaps();
    }
    RecomputePassability();
    return true;
}

bool CWedDoc::IsGroundClearForBuilding(const Q_Vec3& min, const Q_Vec3& max) const
{
    const Q_Terrain* terrain = GetTerrain();
    if (!terrain)
        return false;
    const float worldWidth = 2.0f * float(terrain->m_nWidth), worldHeight = 2.0f * float(terrain->m_nHeight);
    // The building's box with a free unit around it in x and y.
    const float x0 = min.x - 1.0f, y0 = min.y - 1.0f, x1 = max.x + 1.0f, y1 = max.y + 1.0f;
    if (x0 < 0.0f || y0 < 0.0f || x1 >= worldWidth || y1 >= worldHeight)
        return false;
    const Q_PathGrid* grid = m_World.GetPathGrid(1);
    if (!grid)
        return false;
    uint32_t c0, r0, c1, r1;
    Q_Terrain::WorldToTile(x0, y0, &c0, &r0);
    Q_Terrain::WorldToTile(x1, y1, &c1, &r1);
    return grid->IsAreaPassable(c0, r0, c1, r1) != 0;
}

bool CWedDoc::FindBuildingOnImpassable()
{
    if (!GetTerrain())
        return false;
    for (const Q_ListNode<CMapObject*>* node = m_Objects.head; node; node = node->next) {
        const CMapObject& object = *node->item;
        if (object.m_nCategory != CMapObject::kBuilding || IsPlaceableOnImpassable(object.GetTypeId()))
            continue;
        Q_Vec3 min, max;
        object.GetWorldBox(min, max);
        if (!IsGroundClearForBuilding(min, max)) {
            m_nPassabilityCategory = 1;
            m_bShowPassability = 1;
            if (m_pView)
                m_pView->SetCameraTarget((min.x + max.x) / 2.0f, (min.y + max.y) / 2.0f,
                                         (min.z + max.z) / 2.0f);
            return true;
        }
    }
    return false;
}
