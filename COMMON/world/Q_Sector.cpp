#include "Q_Sector.h"

#include "Q_File.h"
#include "Q_Region.h"

#include <cstring>
#include <vector>

static_assert(sizeof(Q_Vec3) == 12);

Q_Sector::Q_Sector()
    : id(kNone), group(kNone), neighborCount(0), cellCount(0), minX(0), maxX(0), minY(0), maxY(0),
      neighbors(nullptr), portals(nullptr), borderCells(nullptr)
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
    delete[] borderCells;
    neighbors = nullptr;
    portals = nullptr;
    borderCells = nullptr;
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
    size_t allCells = 0;
    uint32_t k = 0;
    for (auto* node = region.neighbors.head; node && k < neighborCount; node = node->next, ++k)
        allCells += node->item.cells.count;
    borderCells = allCells ? new uint16_t[allCells] : nullptr;
    uint16_t* nextCells = borderCells;
    k = 0;
    for (auto* node = region.neighbors.head; node && k < neighborCount; node = node->next, ++k) {
        const Q_RegionNeighbor& entry = node->item;
        Q_SectorNeighbor& neighbor = neighbors[k];
        neighbor.id = entry.id;
        neighbor.distance = 0.0f;
        neighbor.cellCount = entry.cells.count;
        neighbor.cells = neighbor.cellCount ? nextCells : nullptr;
        nextCells += neighbor.cellCount;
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

namespace {

uint32_t U32At(const uint8_t* bytes, uint32_t offset)
{
    uint32_t value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

float FloatAt(const uint8_t* bytes, uint32_t offset)
{
    float value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

} // namespace

int Q_Sector::Read(Q_File& file)
{
    Reset();
    // The fixed part in one transfer: a map holds thousands of sectors.
    uint8_t fixed[kFixedBytes];
    if (!file.Read(fixed, kFixedBytes, 1))
        return 0;
    const bool hasPortals = U32At(fixed, 0) == kMarker;
    id = U32At(fixed, 4);
    group = U32At(fixed, 8);
    const uint32_t count = U32At(fixed, 12);
    centroid = Q_Vec3(FloatAt(fixed, 16), FloatAt(fixed, 20), FloatAt(fixed, 24));
    color.r = FloatAt(fixed, 28);
    color.g = FloatAt(fixed, 32);
    color.b = FloatAt(fixed, 36);
    color.a = FloatAt(fixed, 40);
    color.packed = U32At(fixed, 44);
    cellCount = U32At(fixed, 48);
    minX = U32At(fixed, 52);
    maxX = U32At(fixed, 56);
    minY = U32At(fixed, 60);
    maxY = U32At(fixed, 64);
    if (!count)
        return 1;
    // Every neighbour takes at least its 12 bytes, and every portal 20 more.
    const uint64_t least = kNeighborBytes + (hasPortals ? sizeof(Q_SectorPortal) : 0);
    if (!file.HasRemaining(least, count))
        return 0;
    neighbors = new Q_SectorNeighbor[count];
    neighborCount = count;
    // A record that ends early leaves no neighbour counting tiles it lacks.
    const auto Fail = [this] {
        Reset();
        return 0;
    };
    // The border tiles gather in a scratch array first, since only the last
    // neighbour tells how many there are; then into the sector's store.
    thread_local std::vector<uint16_t> scratch;
    scratch.clear();
    for (uint32_t k = 0; k < count; ++k) {
        Q_SectorNeighbor& neighbor = neighbors[k];
        uint8_t head[kNeighborBytes];
        if (!file.Read(head, kNeighborBytes, 1))
            return Fail();
        neighbor.id = U32At(head, 0);
        neighbor.distance = FloatAt(head, 4);
        const uint32_t cells = U32At(head, 8);
        if (!cells)
            continue;
        if (!file.HasRemaining(sizeof(uint16_t), cells))
            return Fail();
        const size_t first = scratch.size();
        scratch.resize(first + cells);
        if (!file.Read(scratch.data() + first, sizeof(uint16_t), cells))
            return Fail();
        neighbor.cellCount = cells;
    }
    if (!scratch.empty()) {
        borderCells = new uint16_t[scratch.size()];
        std::memcpy(borderCells, scratch.data(), scratch.size() * sizeof(uint16_t));
        uint16_t* nextCells = borderCells;
        for (uint32_t k = 0; k < count; ++k) {
            Q_SectorNeighbor& neighbor = neighbors[k];
            if (neighbor.cellCount)
                neighbor.cells = nextCells;
            nextCells += neighbor.cellCount;
        }
    }
    if (!hasPortals)
        return 1;
    if (!file.HasRemaining(sizeof(Q_SectorPortal), count))
        return 0;
    portals = new Q_SectorPortal[count];
    return file.Read(portals, sizeof(Q_SectorPortal), count);
}
