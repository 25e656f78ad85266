#include "Q_Sector.h"

#include "Q_File.h"
#include "Q_Region.h"

#include <cstring>
#include <vector>

static_assert(sizeof(Q_Vec3) == 12);

Q_Sector::Q_Sector()
    : id(kNone), group(kNone), neighborCount(0), cellCount(0), minX(0), maxX(0), minY(0), maxY(0),
      neighbors(nullptr), portals(nullptr), borderCells(nullptr), storage(nullptr)
{
}

Q_Sector::~Q_Sector()
{
    Reset();
}

void Q_Sector::Reset()
{
    delete[] storage;
    storage = nullptr;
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

// One block for the neighbours, portals and border cells of one or many
// sectors, in that order (each part keeps the alignment of the next).
struct ArrayBlock {
    uint8_t* bytes = nullptr;
    Q_SectorNeighbor* neighbors = nullptr;
    Q_SectorPortal* portals = nullptr;
    uint16_t* cells = nullptr;

    ArrayBlock(size_t neighborCount, size_t portalCount, size_t cellCount)
    {
        static_assert(sizeof(Q_SectorNeighbor) % alignof(Q_SectorPortal) == 0);
        static_assert(sizeof(Q_SectorPortal) % alignof(uint16_t) == 0);
        const size_t neighborBytes = neighborCount * sizeof(Q_SectorNeighbor);
        const size_t portalBytes = portalCount * sizeof(Q_SectorPortal);
        const size_t total = neighborBytes + portalBytes + cellCount * sizeof(uint16_t);
        if (!total)
            return;
        bytes = new uint8_t[total];
        neighbors = reinterpret_cast<Q_SectorNeighbor*>(bytes);
        portals = reinterpret_cast<Q_SectorPortal*>(bytes + neighborBytes);
        cells = reinterpret_cast<uint16_t*>(bytes + neighborBytes + portalBytes);
    }
};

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
    size_t allCells = 0;
    uint32_t k = 0;
    for (auto* node = region.neighbors.head; node && k < neighborCount; node = node->next, ++k)
        allCells += node->item.cells.count;
    const ArrayBlock block(neighborCount, neighborCount, allCells);
    storage = block.bytes;
    neighbors = block.neighbors;
    portals = block.portals;
    borderCells = allCells ? block.cells : nullptr;
    uint16_t* nextCells = block.cells;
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
        portals[k] = PortalTo(entry.id, bx0, bx1, by0, by1);
    }
}

Q_SectorPortal Q_Sector::PortalTo(uint32_t neighborId, uint32_t bx0, uint32_t bx1, uint32_t by0,
                                  uint32_t by1) const
{
    // The grid line between the two regions, over the overlap of their
    // extents (empty, and so backwards, for a corner neighbour).
    Q_SectorPortal portal;
    portal.id = neighborId;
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
    return portal;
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

namespace {

// Where sector records come from: a file through its reads, or the bytes of
// a memory copy where they lie (then the file is moved past what was used).
class FileSource {
  public:
    explicit FileSource(Q_File& file) : m_file(file) {}
    bool Take(void* out, uint32_t itemSize, uint32_t count) { return m_file.Read(out, itemSize, count) != 0; }
    // The next `size` bytes, read into `local`; null at a short read.
    const uint8_t* Bytes(uint8_t* local, uint32_t size)
    {
        return m_file.Read(local, size, 1) ? local : nullptr;
    }
    bool Has(uint64_t itemSize, uint64_t count) { return m_file.HasRemaining(itemSize, count) != 0; }
    void Done() {}

  private:
    Q_File& m_file;
};

class MemorySource {
  public:
    MemorySource(Q_File& file, const uint8_t* data, uint32_t size) : m_file(file), m_data(data), m_size(size)
    {
    }
    bool Take(void* out, uint32_t itemSize, uint32_t count)
    {
        const uint64_t bytes = uint64_t(itemSize) * count;
        if (bytes > m_size - m_at)
            return false;
        std::memcpy(out, m_data + m_at, size_t(bytes));
        m_at += uint32_t(bytes);
        return true;
    }
    // The next `size` bytes where they lie; null when fewer are left.
    const uint8_t* Bytes(uint8_t*, uint32_t size)
    {
        if (size > m_size - m_at)
            return nullptr;
        const uint8_t* bytes = m_data + m_at;
        m_at += size;
        return bytes;
    }
    bool Has(uint64_t itemSize, uint64_t count)
    {
        return itemSize == 0 || count == 0 || count <= (m_size - m_at) / itemSize;
    }
    void Done() { m_file.Skip(int64_t(m_at)); }

  private:
    Q_File& m_file;
    const uint8_t* m_data;
    uint32_t m_size;
    uint32_t m_at = 0;
};

// The arrays of the records read so far, until they are laid out in their
// block: kept from read to read, so reading costs no allocation once they
// have grown.  Nothing in them is bigger than the bytes they were read from.
struct ReadScratch {
    std::vector<Q_SectorNeighbor> neighbors; // cells not yet set
    std::vector<Q_SectorPortal> portals;
    std::vector<uint16_t> cells;
    std::vector<uint8_t> withPortals; // one flag per record
};

// One record's fixed fields into the sector (neighborCount included) and
// its arrays onto the scratch ones.  0 at a short read or an impossible
// count; the scratch may then hold part of the record.
template <class Source> int ReadRecord(Source& in, Q_Sector& sector, ReadScratch& scratch)
{
    uint8_t local[Q_Sector::kFixedBytes];
    const uint8_t* fixed = in.Bytes(local, Q_Sector::kFixedBytes);
    if (!fixed)
        return 0;
    const bool hasPortals = U32At(fixed, 0) == Q_Sector::kMarker;
    sector.id = U32At(fixed, 4);
    sector.group = U32At(fixed, 8);
    const uint32_t count = U32At(fixed, 12);
    sector.centroid = Q_Vec3(FloatAt(fixed, 16), FloatAt(fixed, 20), FloatAt(fixed, 24));
    sector.color.r = FloatAt(fixed, 28);
    sector.color.g = FloatAt(fixed, 32);
    sector.color.b = FloatAt(fixed, 36);
    sector.color.a = FloatAt(fixed, 40);
    sector.color.packed = U32At(fixed, 44);
    sector.cellCount = U32At(fixed, 48);
    sector.minX = U32At(fixed, 52);
    sector.maxX = U32At(fixed, 56);
    sector.minY = U32At(fixed, 60);
    sector.maxY = U32At(fixed, 64);
    scratch.withPortals.push_back(hasPortals && count ? 1 : 0);
    if (!count)
        return 1;
    // Every neighbour takes at least its 12 bytes, and every portal 20 more.
    const uint64_t least = Q_Sector::kNeighborBytes + (hasPortals ? sizeof(Q_SectorPortal) : 0);
    if (!in.Has(least, count))
        return 0;
    sector.neighborCount = count;
    scratch.neighbors.reserve(scratch.neighbors.size() + count);
    for (uint32_t k = 0; k < count; ++k) {
        const uint8_t* head = in.Bytes(local, Q_Sector::kNeighborBytes);
        if (!head)
            return 0;
        Q_SectorNeighbor neighbor;
        neighbor.id = U32At(head, 0);
        neighbor.distance = FloatAt(head, 4);
        const uint32_t cells = U32At(head, 8);
        if (cells) {
            if (!in.Has(sizeof(uint16_t), cells))
                return 0;
            const size_t first = scratch.cells.size();
            scratch.cells.resize(first + cells);
            if (!in.Take(scratch.cells.data() + first, sizeof(uint16_t), cells))
                return 0;
            neighbor.cellCount = cells;
        }
        scratch.neighbors.push_back(neighbor);
    }
    if (!hasPortals)
        return 1;
    if (!in.Has(sizeof(Q_SectorPortal), count))
        return 0;
    const size_t first = scratch.portals.size();
    scratch.portals.resize(first + count);
    return in.Take(scratch.portals.data() + first, sizeof(Q_SectorPortal), count) ? 1 : 0;
}

// Gives the sectors, whose records are all on the scratch arrays, their
// arrays in one block; the block, or null when there are no arrays.
uint8_t* LayOut(Q_Sector* sectors, uint32_t count, const ReadScratch& scratch)
{
    const ArrayBlock block(scratch.neighbors.size(), scratch.portals.size(), scratch.cells.size());
    if (!block.bytes)
        return nullptr;
    if (!scratch.portals.empty())
        std::memcpy(block.portals, scratch.portals.data(), scratch.portals.size() * sizeof(Q_SectorPortal));
    if (!scratch.cells.empty())
        std::memcpy(block.cells, scratch.cells.data(), scratch.cells.size() * sizeof(uint16_t));
    Q_SectorNeighbor* nextNeighbor = block.neighbors;
    Q_SectorPortal* nextPortal = block.portals;
    uint16_t* nextCells = block.cells;
    const Q_SectorNeighbor* read = scratch.neighbors.data();
    for (uint32_t i = 0; i < count; ++i) {
        Q_Sector& sector = sectors[i];
        if (!sector.neighborCount)
            continue;
        sector.neighbors = nextNeighbor;
        const uint16_t* firstCells = nextCells;
        for (uint32_t k = 0; k < sector.neighborCount; ++k) {
            Q_SectorNeighbor& neighbor = *nextNeighbor++;
            neighbor = *read++;
            neighbor.cells = neighbor.cellCount ? nextCells : nullptr;
            nextCells += neighbor.cellCount;
        }
        sector.borderCells = nextCells != firstCells ? const_cast<uint16_t*>(firstCells) : nullptr;
        if (scratch.withPortals[i]) {
            sector.portals = nextPortal;
            nextPortal += sector.neighborCount;
        }
    }
    return block.bytes;
}

template <class Source> int ReadRecordsFrom(Source& in, Q_Sector* sectors, uint32_t count, uint8_t*& store)
{
    thread_local ReadScratch scratch;
    scratch.neighbors.clear();
    scratch.portals.clear();
    scratch.cells.clear();
    scratch.withPortals.clear();
    int read = 1;
    uint32_t whole = 0;
    for (; whole < count; ++whole) {
        Q_Sector& sector = sectors[whole];
        sector.Reset();
        const size_t neighbors = scratch.neighbors.size();
        const size_t portals = scratch.portals.size();
        const size_t cells = scratch.cells.size();
        const size_t flags = scratch.withPortals.size();
        if (!ReadRecord(in, sector, scratch)) {
            // A record that ends early leaves nothing of it behind.
            scratch.neighbors.resize(neighbors);
            scratch.portals.resize(portals);
            scratch.cells.resize(cells);
            scratch.withPortals.resize(flags);
            sector.Reset();
            read = 0;
            break;
        }
    }
    for (uint32_t i = whole; i < count; ++i)
        sectors[i].Reset();
    in.Done();
    store = LayOut(sectors, whole, scratch);
    return read;
}

} // namespace

int Q_Sector::ReadRecords(Q_File& file, Q_Sector* sectors, uint32_t count, uint8_t*& store)
{
    store = nullptr;
    uint32_t size = 0;
    if (const uint8_t* bytes = file.PeekMemory(size)) {
        MemorySource in(file, bytes, size);
        return ReadRecordsFrom(in, sectors, count, store);
    }
    FileSource in(file);
    return ReadRecordsFrom(in, sectors, count, store);
}

int Q_Sector::Read(Q_File& file)
{
    uint8_t* block = nullptr;
    const int read = ReadRecords(file, this, 1, block);
    storage = block;
    return read;
}
