// Keeping placed things on the ground: after a height edit objects and tag
// points follow the terrain, water gather points stay on passable water, the
// height steps snapshot and restore every position, and the passability
// display of the chosen pathing category is rebuilt.
#include "WedDoc.h"

#include "CPointSteps.h"

#include "Q_PathGrid.h"
#include "Q_Terrain.h"

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

namespace {

// The pathing category whose water the gatherers use.
constexpr int32_t kGatherCategory = 3;
// Candidates farther than this (squared horizontal distance) are not water
// near enough.
constexpr float kNearestWaterLimit = 100000.0f;

// Tries each tile's corner at world position (2 * column, 2 * row), so tile (3, 5) stands for the
// point (6, 10). Distances stay squared, and the limit of 100000 reaches about 316 world units. A
// point just at the limit is refused, and of equally near tiles the first in row order wins. The
// result counts only when true is returned: out may already be written when GetWaterLevel finds no
// water at the chosen point.
template <class Test> bool FindNearestWater(const Q_Terrain& terrain, const Q_Vec3& p, Q_Vec3& out, Test test)
{
    if (!terrain.m_pPatches || !terrain.m_pVertices)
        return false;
    float best = kNearestWaterLimit;
    bool found = false;
    Q_Vec3 bestPoint;
    for (uint32_t row = 0; row < terrain.m_nHeight; ++row)
        for (uint32_t column = 0; column < terrain.m_nWidth; ++column) {
            if (!terrain.IsWaterVertex(column, row, 0))
                continue;
            const Q_Vec3 candidate(2.0f * float(column), 2.0f * float(row), 0.0f);
            if (!test(candidate))
                continue;
            const float dx = candidate.x - p.x, dy = candidate.y - p.y;
            const float distance = dx * dx + dy * dy;
            if (distance < best) {
                best = distance;
                bestPoint = candidate;
                found = true;
            }
        }
    if (!found)
        return false;
    float level = 0.0f;
    const int32_t onWater = const_cast<Q_Terrain&>(terrain).GetWaterLevel(bestPoint.x, bestPoint.y, &level);
    out = bestPoint;
    out.z = level;
    return onWater != 0;
}

// A mask leaves a tile open when its bit is set or when the mask does not
// reach that far (older levels hold shorter masks).
bool MaskAllows(const Q_BitSet& mask, uint32_t tile)
{
    // The length is checked first, so TestBit is never asked for a bit past the mask's end: with a
    // mask of 100 bits, tile 100 and those after it are open.
    return tile >= mask.bitCount || mask.TestBit(tile) != 0;
}

// Blocks in the grid every tile of [0, tiles) that the mask does not allow,
// as a Block of each such tile does; on a grid of the map's width only the
// tiles open in the grid are visited, found word by word.
void BlockTilesTheMaskBlocks(Q_PathGrid& grid, const Q_BitSet& mask, uint32_t tiles, uint32_t width)
{
    const Q_BitSet& cells = grid.GetCells();
    // Bit i of the cells is tile i of the map only when both have the same width. Otherwise the
    // words can't be compared, and each tile goes through its column and row.
    if (grid.GetWidth() != width || !cells.words) {
        for (uint32_t i = 0; i < tiles; ++i)
            if (!MaskAllows(mask, i))
                grid.Block(i % width, i / width);
        return;
    }
    // Past the mask's bits every tile is allowed; past the grid's none is open.
    const uint32_t last = std::min({tiles, mask.bitCount, cells.bitCount});
    for (uint32_t first = 0; first < last; first += 32) {
        const uint32_t word = first / 32;
        // Leaves the tiles that are open in the grid and clear in the mask: cells 0111 with mask
        // 0101 give 0010, so only tile first + 1 gets blocked. A mask without words counts as all
        // clear. The word is a copy, so the Block calls below don't disturb the walk over its
        // bits.
        uint32_t blocked = ~(mask.words ? mask.words[word] : 0u) & cells.words[word];
        // The last word may be used in part: with last 70 and first 64, only the low 6 bits stay.
        // The test also keeps the shift below 32, since shifting a 32-bit value by 32 is
        // undefined.
        if (last - first < 32)
            blocked &= (1u << (last - first)) - 1u;
        // blocked & (blocked - 1) drops the lowest set bit, so the loop runs once per tile to
        // block and not 32 times.
        for (; blocked; blocked &= blocked - 1) {
            const uint32_t i = first + uint32_t(std::countr_zero(blocked));
            grid.Block(i % width, i / width);
        }
    }
}

// The markers that rest on the ground: waypoints, defensive points, creature
// spawn points and start points.
template <class Fn> void ForEachTagPoint(CWedDoc& doc, Fn fn)
{
    // The next node is read after fn returns, so fn may change a marker but must not take it out
    // of its list.
    for (Q_List<CMapMarker*>* list :
         {&doc.m_Waypoints, &doc.m_DefensivePoints, &doc.m_SpawnPoints, &doc.m_StartPoints})
        for (Q_ListNode<CMapMarker*>* node = list->head; node; node = node->next)
            fn(*node->item);
}

// Takes the first record with the id out of the snapshot; false when none.
bool TakeRecord(Q_List<CPositionSnapshot>& snapshot, int32_t id, CPositionSnapshot& out)
{
    // A record is used up by the lookup. RestorePositionSnapshot relies on this: what is still in
    // the snapshot after its passes belongs to things that are no longer placed.
    for (Q_ListNode<CPositionSnapshot>* node = snapshot.head; node; node = node->next)
        if (node->item.nId == id) {
            out = node->item;
            snapshot.Remove(node);
            return true;
        }
    return false;
}

} // namespace

void CWedDoc::RegisterName(const Q_String& name)
{
    if (!name.IsEmpty())
        m_UniqueNames.Add(name);
}

void CWedDoc::UnregisterName(const Q_String& name)
{
    // The index is set only by a successful Find, so an empty or unknown name removes nothing.
    int index = -1;
    if (!name.IsEmpty() && m_UniqueNames.Find(name, &index))
        m_UniqueNames.RemoveAt(uint32_t(index));
}

bool CWedDoc::IsNameRegistered(const Q_String& name) const
{
    return m_UniqueNames.Find(name, nullptr) != 0;
}

void CWedDoc::SettleObjectsOnTerrain()
{
    // Passability goes first: when the chosen category is the gatherers' own, the water gather
    // points are then tested against the rebuilt grid and not against the one from before the
    // edit.
    RecomputePassability();
    SettlePlacedThings();
}

void CWedDoc::SettleObjectsOnTerrain(const CWedTileArea& changed)
{
    // An empty area leaves the passability as it is, but placed things are still settled, and over
    // the whole map, not just in the area.
    RecomputePassability(changed);
    SettlePlacedThings();
}

void CWedDoc::SettlePlacedThings()
{
    Q_Terrain* terrain = GetTerrain();
    if (!terrain)
        return;
    // The stored z is the ground's; an object lifted off it keeps its
    // height above the ground on top.
    for (Q_ListNode<CMapObject*>* node = m_Objects.head; node; node = node->next) {
        CMapObject& object = *node->item;
        // Only z changes here; x and y are passed back as they were.
        object.SetPosition(object.m_vPosition.x, object.m_vPosition.y,
                           terrain->GetGroundHeight(object.m_vPosition.x, object.m_vPosition.y));
    }
    m_Forest.SnapToGround(terrain);
    m_Rice.SnapToGround(terrain);
    ReheightTagPoints();
    SnapAllWaterGatherPoints();
}

void CWedDoc::ReheightTagPoints()
{
    Q_Terrain* terrain = GetTerrain();
    if (!terrain)
        return;
    ForEachTagPoint(*this, [&](CMapMarker& marker) {
        // The marker's position is the centre of its sphere, so the radius is added to make the
        // sphere touch the ground. With ground at 12 and a radius of 0.5, z becomes 12.5.
        marker.m_vPosition.z =
            terrain->GetGroundHeight(marker.m_vPosition.x, marker.m_vPosition.y) + marker.GetSphereRadius();
    });
}

// A point already on passable water stays where it is, and only otherwise is the map searched for
// the nearest tile that passes the same test. Callers may use out only when true is returned.
// Without a terrain, or without the gather category's grid or mask, the answer is false, which the
// snapping methods treat as no water and answer by removing the point.
bool CWedDoc::FindWaterGatherPosition(const Q_Vec3& p, Q_Vec3& out) const
{
    out = Q_Vec3(0.0f, 0.0f, 0.0f);
    const Q_Terrain* terrain = GetTerrain();
    const Q_PathGrid* grid = m_World.GetPathGrid(kGatherCategory);
    const Q_BitSet* mask = m_World.GetPathMask(kGatherCategory);
    if (!terrain || !grid || !mask)
        return false;
    const auto passable = [&](const Q_Vec3& point) {
        // Negative coordinates must go before the casts, because converting a negative float to an
        // unsigned integer is undefined. After that, point (7.9, 4) falls in column 3, row 2, and
        // on a map 64 tiles wide its mask bit is 3 + 2 * 64 = 131.
        if (point.x < 0.0f || point.y < 0.0f)
            return false;
        const uint32_t column = uint32_t(point.x / 2.0f), row = uint32_t(point.y / 2.0f);
        if (column >= terrain->m_nWidth || row >= terrain->m_nHeight)
            return false;
        return grid->IsPassable(column, row) != 0 && MaskAllows(*mask, column + row * terrain->m_nWidth);
    };
    if (terrain->IsWaterAt(p.x, p.y, 0) && passable(p)) {
        out = p;
        return true;
    }
    return FindNearestWater(*terrain, p, out, passable);
}

void CWedDoc::SnapAllWaterGatherPoints()
{
    std::vector<std::string> removed;
    for (Q_ListNode<CMapMarker*>* node = m_WaterGathers.head; node;) {
        CMapMarker* marker = node->item;
        Q_Vec3 found;
        // Steps on before the marker is handled, since the branch below may detach and delete it
        // along with its place in the list.
        node = node->next;
        if (FindWaterGatherPosition(marker->m_vPosition, found)) {
            marker->m_vPosition = Wed_RestingOnWater(*GetTerrain(), found, marker->GetSphereRadius());
        } else {
            removed.push_back(marker->m_strName.IsEmpty() ? std::string("(unnamed)")
                                                          : marker->m_strName.GetAnsi());
            // The name has to be released while the marker still exists, and the marker has to
            // leave the document before it is deleted, or the list would keep a dangling pointer.
            UnregisterName(marker->m_strName);
            Wed_DetachMarker(*this, marker);
            delete marker;
        }
    }
    ReportRemovedWaterGathers(removed);
}

// May delete the marker, so the caller must not use the pointer afterwards unless it knows that
// the marker survived.
void CWedDoc::SnapWaterGatherPoint(CMapMarker* marker)
{
    if (!marker)
        return;
    Q_Vec3 found;
    if (FindWaterGatherPosition(marker->m_vPosition, found)) {
        marker->m_vPosition = Wed_RestingOnWater(*GetTerrain(), found, marker->GetSphereRadius());
        return;
    }
    // Copied now because the report is made after the marker is gone.
    const std::string name =
        marker->m_strName.IsEmpty() ? std::string("(unnamed)") : marker->m_strName.GetAnsi();
    UnregisterName(marker->m_strName);
    Wed_DetachMarker(*this, marker);
    delete marker;
    ReportRemovedWaterGathers({name});
}

void CWedDoc::ReportRemovedWaterGathers(const std::vector<std::string>& names)
{
    // A placed thing never goes unnoticed: the designer learns which points
    // went (Undo of the edit brings them back).
    if (names.empty())
        return;
    // While reports are held the names only pile up, so an edit that settles things several times
    // ends in one message.
    if (m_bHoldRemovalReports) {
        m_HeldRemovals.insert(m_HeldRemovals.end(), names.begin(), names.end());
        return;
    }
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ", ") + name;
    ShowMessageText((names.size() == 1 ? "The water gather point " : "The water gather points ") + list +
                        (names.size() == 1 ? " has" : " have") +
                        " no passable water near enough any more and " +
                        (names.size() == 1 ? "was" : "were") + " removed.",
                    WedButtons::kOK, WedIcon::kWarning);
}

void CWedDoc::HoldRemovalReports()
{
    m_bHoldRemovalReports = true;
}

void CWedDoc::ReleaseRemovalReports()
{
    // The flag must fall before the report, or ReportRemovedWaterGathers would put the names
    // straight back among the held ones. Holds are not counted: one release ends them all.
    m_bHoldRemovalReports = false;
    std::vector<std::string> names;
    names.swap(m_HeldRemovals);
    ReportRemovedWaterGathers(names);
}

// Adds to the list without clearing it, so the caller has to pass an empty one. Markers are stored
// at ground height, with their sphere radius taken off, and RestorePositionSnapshot adds the
// radius again: z 12.5 with radius 0.5 is kept as 12 and comes back as 12.5.
void CWedDoc::TakePositionSnapshot(Q_List<CPositionSnapshot>& snapshot) const
{
    for (const Q_ListNode<CMapObject*>* node = m_Objects.head; node; node = node->next)
        snapshot.AddTail({node->item->m_nId, node->item->m_vPosition, Q_Vec3()});
    const auto ground = [&](const CMapMarker& marker) {
        const Q_Vec3& p = marker.m_vPosition;
        snapshot.AddTail({marker.m_nId, Q_Vec3(p.x, p.y, p.z - marker.GetSphereRadius()), Q_Vec3()});
    };
    ForEachTagPoint(const_cast<CWedDoc&>(*this), ground);
    m_Forest.SavePositions(snapshot);
    m_Rice.SavePositions(snapshot);
    for (const Q_ListNode<CMapMarker*>* node = m_WaterGathers.head; node; node = node->next) {
        const Q_Vec3& p = node->item->m_vPosition;
        // The kind sets these records apart, because only water gather points are made anew when
        // their marker is gone at restore time.
        snapshot.AddTail({node->item->m_nId, Q_Vec3(p.x, p.y, p.z - node->item->GetSphereRadius()), Q_Vec3(),
                          CPositionSnapshot::kWaterGather});
    }
}

// Matches by id and uses the snapshot up: it is empty on return and can't be restored twice. A
// thing without a record, such as one placed after the snapshot, keeps its position.
void CWedDoc::RestorePositionSnapshot(Q_List<CPositionSnapshot>& snapshot)
{
    CPositionSnapshot record;
    for (Q_ListNode<CMapObject*>* node = m_Objects.head; node; node = node->next)
        if (TakeRecord(snapshot, node->item->m_nId, record))
            node->item->SetPosition(record.vPosition);
    const auto restore = [&](CMapMarker& marker) {
        if (TakeRecord(snapshot, marker.m_nId, record))
            marker.m_vPosition =
                Q_Vec3(record.vPosition.x, record.vPosition.y, record.vPosition.z + marker.GetSphereRadius());
    };
    ForEachTagPoint(*this, restore);
    m_Forest.RestorePositions(snapshot);
    m_Rice.RestorePositions(snapshot);
    for (Q_ListNode<CMapMarker*>* node = m_WaterGathers.head; node; node = node->next)
        restore(*node->item);
    // What is left of the water gather points are those the height change
    // removed; records of anything else that went meanwhile are dropped.
    while (snapshot.PopHead(record)) {
        if (record.nKind != CPositionSnapshot::kWaterGather)
            continue;
        auto* marker = Wed_NewMarker(CMarkerKind::kWaterGather);
        // The old id is kept, so other records that name this point by id still match it. The name
        // is made from the id, for example WaterGather_12 for id 12.
        marker->m_nId = record.nId;
        marker->m_vPosition =
            Q_Vec3(record.vPosition.x, record.vPosition.y, record.vPosition.z + marker->GetSphereRadius());
        marker->m_strName = Q_String("WaterGather_%d", record.nId);
        RegisterName(marker->m_strName);
        m_WaterGathers.AddTail(marker);
    }
}

void CWedDoc::MakePendingPassability()
{
    if (!m_bPassabilityPending)
        return;
    // RecomputePassability may set the built flag. It is put back, so catching up on a pending
    // rebuild doesn't show in it.
    const int32_t built = m_bPassabilityBuilt;
    RecomputePassability();
    m_bPassabilityBuilt = built;
}

void CWedDoc::MakePendingPathing()
{
    MakePendingPassability();
    m_World.MakePendingPathGrids();
}

void CWedDoc::RecomputePassability()
{
    const int32_t category = m_nPassabilityCategory;
    Q_Terrain* terrain = GetTerrain();
    // Cleared even when there is nothing to build, so a pending request doesn't survive a missing
    // terrain or a category out of range.
    m_bPassabilityPending = 0;
    if (category < 0 || category >= int32_t(kPathingCategoryCount) || !terrain)
        return;
    m_PassableBits.SetAll();
    m_MaskBits.SetAll();
    // Category and terrain are noted for the rebuild by area, which may reuse the old tiles only
    // when both still match.
    m_nPassabilityShownCategory = category;
    m_pPassabilityShownTerrain = terrain;
    if (category == 0 || category == 1) {
        m_World.RebuildPathGrid(uint32_t(category), 0);
        if (const Q_PathGrid* grid = m_World.GetPathGrid(category))
            m_PassableBits = grid->GetCells();
        return;
    }
    // Categories past 1 are built twice. This first result is copied into the display bits, and
    // the grid itself is then built again with the other argument and gets the mask's blocks on
    // top. The copy must be taken between the two builds.
    m_World.RebuildPathGrid(uint32_t(category), 1);
    if (const Q_PathGrid* grid = m_World.GetPathGrid(category))
        m_PassableBits = grid->GetCells();
    const Q_BitSet* mask = m_World.GetPathMask(category);
    if (mask)
        m_MaskBits = *mask;
    m_World.RebuildPathGrid(uint32_t(category), 0);
    if (Q_PathGrid* grid = m_World.GetPathGrid(category); grid && mask)
        BlockTilesTheMaskBlocks(*grid, *mask, terrain->m_nWidth * terrain->m_nHeight, terrain->m_nWidth);
    m_bPassabilityBuilt = 1;
}

void CWedDoc::RecomputePassability(const CWedTileArea& changed)
{
    const int32_t category = m_nPassabilityCategory;
    Q_Terrain* terrain = GetTerrain();
    if (category < 0 || category >= int32_t(kPathingCategoryCount) || !terrain || changed.IsEmpty())
        return;
    const uint32_t w = terrain->m_nWidth, h = terrain->m_nHeight;
    Q_PathGrid* grid = m_World.GetPathGrid(category);
    // The tiles outside the area keep what the last whole rebuild gave them:
    // that must have been this category's on this terrain.
    if (!grid || m_bPassabilityPending || m_nPassabilityShownCategory != category ||
        m_pPassabilityShownTerrain != terrain || grid->GetWidth() != w || grid->GetHeight() != h ||
        m_PassableBits.bitCount != w * h) {
        RecomputePassability();
        return;
    }
    // Only the far edges need clamping: an area that starts beyond the map gives loops that don't
    // run.
    const uint32_t x0 = changed.x0, y0 = changed.y0, x1 = std::min(changed.x1, w),
                   y1 = std::min(changed.y1, h);
    m_MaskBits.SetAll();
    if (category == 0 || category == 1) {
        m_World.RebuildPathGridArea(uint32_t(category), 0, x0, y0, x1, y1);
        // Here the grid and the display bits come from the same build, so the whole grid can be
        // copied.
        m_PassableBits = grid->GetCells();
        return;
    }
    m_World.RebuildPathGridArea(uint32_t(category), 1, x0, y0, x1, y1);
    // Just the area's tiles are copied. Outside it the grid still holds the second build with the
    // mask's blocks, which would spoil the display bits.
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) {
            if (grid->IsPassable(x, y))
                m_PassableBits.SetBit(x + y * w);
            else
                m_PassableBits.ClearBit(x + y * w);
        }
    const Q_BitSet* mask = m_World.GetPathMask(category);
    if (mask)
        m_MaskBits = *mask;
    m_World.RebuildPathGridArea(uint32_t(category), 0, x0, y0, x1, y1);
    // The second build opened the area's tiles without regard to the mask, so its blocks are set
    // again there; those outside are still in place.
    if (mask)
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x)
                if (!MaskAllows(*mask, x + y * w))
                    grid->Block(x, y);
    m_bPassabilityBuilt = 1;
}
