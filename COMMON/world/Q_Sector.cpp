#include "Q_Sector.h"

#include "Q_File.h"
#include "Q_Region.h"

static_assert(sizeof(Q_Vec3) == 12);

Q_Sector::Q_Sector()
    : id(kNone), group(kNone), neighborCount(0), cellCount(0), minX(0), maxX(0), minY(0), maxY(0),
      neighbors(nullptr), portals(nullptr)
{
}

Q_Sector::~Q_Sector()
{
    Reset();
}

void Q_Sector::Reset()
{
    delete[] neighbors;
    delete[] portals;
    neighbors = nullptr;
    portals = nullptr;
    id = kNone;
    group = kNone;
    neighborCount = 0;
    centroid = Q_Vec3();
    color = Q_Color();
    cellCount = 0;
    minX = maxX = minY = maxY = 0;
}

namespace {

uint32_t Min(uint32_t a, uint32_t b)
{
    return a < b ? a : b;
}

uint32_t Max(uint32_t a, uint32_t b)
{
    return a > b ? a : b;
}

float World(uint32_t tile)
{
    return static_cast<float>(2u * tile);
}

} // namespace

void Q_Sector::SetFromRegion(const Q_Region& region, uint32_t width)
{
    Reset();
    id = region.id;
    group = region.group;
    centroid = region.centroid;
    color = region.color;
    cellCount = region.cellCount;
    minX = region.minX;
    maxX = region.maxX;
    minY = region.minY;
    maxY = region.maxY;
    neighborCount = region.neighbors.count;
    if (!neighborCount)
        return;
    neighbors = new Q_SectorNeighbor[neighborCount];
    portals = new Q_SectorPortal[neighborCount];
    uint32_t k = 0;
    for (auto* node = region.neighbors.head; node && k < neighborCount; node = node->next, ++k) {
        const Q_RegionNeighbor& entry = node->item;
        Q_SectorNeighbor& neighbor = neighbors[k];
        neighbor.id = entry.id;
        neighbor.distance = 0.0f;
        neighbor.cellCount = entry.cells.count;
        neighbor.cells = neighbor.cellCount ? new uint16_t[neighbor.cellCount] : nullptr;
        // The bounds of the neighbour's tiles along the border.
        uint32_t bx0 = 0xFFFFFFFFu, bx1 = 0, by0 = 0xFFFFFFFFu, by1 = 0;
        uint32_t i = 0;
        for (auto* cell = entry.cells.head; cell && i < neighbor.cellCount; cell = cell->next, ++i) {
            const uint32_t x = cell->item.x, y = cell->item.y;
            neighbor.cells[i] = static_cast<uint16_t>(y * width + x);
            bx0 = Min(bx0, x);
            bx1 = Max(bx1, x);
            by0 = Min(by0, y);
            by1 = Max(by1, y);
        }
        // The grid line between the two regions, over the overlap of their
        // extents (empty, and so backwards, for a corner neighbour).
        Q_SectorPortal& portal = portals[k];
        portal.id = entry.id;
        if (by1 < minY) { // at lower y
            portal.ax = World(Max(minX, bx0));
            portal.ay = World(by1 + 1);
            portal.bx = World(Min(maxX, bx1) + 1);
            portal.by = World(by1 + 1);
        } else if (by0 > maxY) { // at higher y
            portal.ax = World(Max(minX, bx0));
            portal.ay = World(by0);
            portal.bx = World(Min(maxX, bx1) + 1);
            portal.by = World(by0);
        } else if (bx1 < minX) { // at lower x
            portal.ax = World(bx1 + 1);
            portal.ay = World(Min(maxY, by1) + 1);
            portal.bx = World(bx1 + 1);
            portal.by = World(Max(minY, by0));
        } else { // at higher x
            portal.ax = World(bx0);
            portal.ay = World(Min(maxY, by1) + 1);
            portal.bx = World(bx0);
            portal.by = World(Max(minY, by0));
        }
    }
}

namespace {

int WriteU32(Q_File& file, uint32_t value)
{
    return file.Write(&value, sizeof value, 1, 0);
}

int WriteFloat(Q_File& file, float value)
{
    return file.Write(&value, sizeof value, 1, 0);
}

int ReadU32(Q_File& file, uint32_t& value)
{
    return file.Read(&value, sizeof value, 1);
}

int ReadFloat(Q_File& file, float& value)
{
    return file.Read(&value, sizeof value, 1);
}

} // namespace

int Q_Sector::Write(Q_File& file) const
{
    // The older form's leading value is not used by any reader.
    if (!WriteU32(file, portals || !neighborCount ? kMarker : 0))
        return 0;
    if (!WriteU32(file, id) || !WriteU32(file, group) || !WriteU32(file, neighborCount))
        return 0;
    if (!WriteFloat(file, centroid.x) || !WriteFloat(file, centroid.y) || !WriteFloat(file, centroid.z))
        return 0;
    if (!WriteFloat(file, color.r) || !WriteFloat(file, color.g) || !WriteFloat(file, color.b) ||
        !WriteFloat(file, color.a) || !WriteU32(file, color.packed))
        return 0;
    if (!WriteU32(file, cellCount) || !WriteU32(file, minX) || !WriteU32(file, maxX) ||
        !WriteU32(file, minY) || !WriteU32(file, maxY))
        return 0;
    for (uint32_t k = 0; k < neighborCount; ++k) {
        const Q_SectorNeighbor& neighbor = neighbors[k];
        if (!WriteU32(file, neighbor.id) || !WriteFloat(file, neighbor.distance) ||
            !WriteU32(file, neighbor.cellCount))
            return 0;
        if (neighbor.cellCount && !file.Write(neighbor.cells, sizeof(uint16_t), neighbor.cellCount, 0))
            return 0;
    }
    if (portals && neighborCount && !file.Write(portals, sizeof(Q_SectorPortal), neighborCount, 0))
        return 0;
    return 1;
}

int Q_Sector::Read(Q_File& file)
{
    Reset();
    uint32_t marker = 0;
    if (!ReadU32(file, marker))
        return 0;
    const bool hasPortals = marker == kMarker;
    uint32_t count = 0;
    if (!ReadU32(file, id) || !ReadU32(file, group) || !ReadU32(file, count))
        return 0;
    if (!ReadFloat(file, centroid.x) || !ReadFloat(file, centroid.y) || !ReadFloat(file, centroid.z))
        return 0;
    if (!ReadFloat(file, color.r) || !ReadFloat(file, color.g) || !ReadFloat(file, color.b) ||
        !ReadFloat(file, color.a) || !ReadU32(file, color.packed))
        return 0;
    if (!ReadU32(file, cellCount) || !ReadU32(file, minX) || !ReadU32(file, maxX) || !ReadU32(file, minY) ||
        !ReadU32(file, maxY))
        return 0;
    if (!count)
        return 1;
    // Every neighbour takes at least its 12 bytes, and every portal 20 more.
    const uint64_t least = kNeighborBytes + (hasPortals ? sizeof(Q_SectorPortal) : 0);
    if (!file.HasRemaining(least, count))
        return 0;
    neighbors = new Q_SectorNeighbor[count];
    neighborCount = count;
    for (uint32_t k = 0; k < count; ++k) {
        Q_SectorNeighbor& neighbor = neighbors[k];
        uint32_t cells = 0;
        if (!ReadU32(file, neighbor.id) || !ReadFloat(file, neighbor.distance) || !ReadU32(file, cells))
            return 0;
        if (!cells)
            continue;
        if (!file.HasRemaining(sizeof(uint16_t), cells))
            return 0;
        neighbor.cells = new uint16_t[cells];
        neighbor.cellCount = cells;
        if (!file.Read(neighbor.cells, sizeof(uint16_t), cells))
            return 0;
    }
    if (!hasPortals)
        return 1;
    if (!file.HasRemaining(sizeof(Q_SectorPortal), count))
        return 0;
    portals = new Q_SectorPortal[count];
    return file.Read(portals, sizeof(Q_SectorPortal), count);
}
