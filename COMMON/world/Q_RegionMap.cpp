#include "Q_RegionMap.h"

#include "Q_File.h"
#include "Q_PathGrid.h"
#include "Q_Region.h"
#include "Q_RegionBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

Q_RegionMap::Q_RegionMap() : m_nWidth(0), m_nHeight(0), m_nSectorCount(0), m_pSectors(nullptr) {}

Q_RegionMap::~Q_RegionMap()
{
    Reset();
    m_Grid.Free();
}

void Q_RegionMap::Reset()
{
    delete[] m_pSectors;
    m_pSectors = nullptr;
    delete[] m_pSectorStore;
    m_pSectorStore = nullptr;
    m_nSectorCount = 0;
    m_nWidth = 0;
    m_nHeight = 0;
    m_Grid.Free();
}

void Q_RegionMap::BuildFromRegions(const Q_RegionBuilder& builder)
{
    Reset();
    m_nWidth = builder.GetWidth();
    m_nHeight = builder.GetHeight();
    const Q_List<Q_Region*>& regions = builder.GetRegions();
    if (regions.count) {
        m_nSectorCount = regions.count;
        m_pSectors = new Q_Sector[m_nSectorCount];
    }
    // Every region fills the sector of its own id, whatever the list order.
    for (auto* node = regions.head; node; node = node->next) {
        const Q_Region* region = node->item;
        if (region && region->id < m_nSectorCount)
            m_pSectors[region->id].SetFromRegion(*region, m_nWidth);
    }
    for (uint32_t i = 0; i < m_nSectorCount; ++i) {
        Q_Sector& sector = m_pSectors[i];
        for (uint32_t k = 0; k < sector.neighborCount; ++k) {
            Q_SectorNeighbor& neighbor = sector.neighbors[k];
            if (neighbor.id < m_nSectorCount)
                neighbor.distance = sector.centroid.Distance(m_pSectors[neighbor.id].centroid);
        }
    }
    m_Grid.Build(m_nWidth, m_nHeight, builder.GetRegionIds());
}

uint32_t Q_RegionMap::GetSectorCount() const
{
    return m_pSectors ? m_nSectorCount : 0;
}

bool Q_RegionMap::Describes(const Q_PathGrid& grid) const
{
    const uint32_t w = m_nWidth, h = m_nHeight, n = m_nSectorCount;
    const Q_BitSet& cells = grid.GetCells();
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || w != grid.GetWidth() || h != grid.GetHeight() ||
        m_Grid.GetWidth() != w || m_Grid.GetRows() != h || (n && !m_pSectors) || n > kNone ||
        cells.bitCount != w * h || !cells.words)
        return false;
    // The pieces of regions that touch at sides or corners.
    std::vector<uint32_t> parent(n);
    for (uint32_t i = 0; i < n; ++i)
        parent[i] = i;
    const auto root = [&parent](uint32_t i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    // Each region must list as neighbours exactly the regions touching it,
    // each once.  Every touching pair is looked up in both lists (the first
    // entry naming the other is marked); an entry never marked names no
    // region touching it, or one named before.
    std::vector<uint32_t> firstEntry(n + 1, 0);
    for (uint32_t i = 0; i < n; ++i) {
        const Q_Sector& sector = m_pSectors[i];
        if (sector.neighborCount > n || (sector.neighborCount && !sector.neighbors))
            return false;
        firstEntry[i + 1] = firstEntry[i] + sector.neighborCount;
    }
    std::vector<uint8_t> entryMarked(firstEntry[n], 0);
    // The region each region was last found touching, looked up already.
    std::vector<uint32_t> lastTouched(n, kNone);
    bool listsHoldTheTouching = true;
    const auto markEntry = [&](uint32_t a, uint32_t b) {
        const Q_Sector& sector = m_pSectors[a];
        for (uint32_t k = 0; k < sector.neighborCount; ++k)
            if (sector.neighbors[k].id == b) {
                entryMarked[firstEntry[a] + k] = 1;
                return true;
            }
        return false;
    };
    const auto join = [&](uint32_t a, uint32_t b) {
        if (a == kNone || b == kNone || a == b)
            return;
        if (lastTouched[a] != b || lastTouched[b] != a) {
            if (!markEntry(a, b) || !markEntry(b, a))
                listsHoldTheTouching = false;
            lastTouched[a] = b;
            lastTouched[b] = a;
        }
        a = root(a);
        b = root(b);
        if (a != b)
            parent[a < b ? b : a] = a < b ? a : b;
    };
    // Row by row, run by run: each run of a region lies in its bounds and on
    // passable tiles, each run of no region on blocked ones, and the runs
    // must cover the row exactly; a run touches the runs beside it and those
    // of the row above that reach its columns or the next ones.
    struct Run {
        uint32_t x0, x1; // inclusive
        uint32_t id;
    };
    std::vector<Run> above, row;
    std::vector<uint32_t> tiles(n, 0);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* runs = m_Grid.GetRow(y);
        const uint32_t bytes = m_Grid.GetRowBytes(y);
        if (bytes % Q_RegionGrid::kRunBytes || (bytes && !runs))
            return false;
        row.clear();
        uint32_t x = 0;
        for (uint32_t k = 0; k < bytes; k += Q_RegionGrid::kRunBytes) {
            const uint32_t id = uint32_t{runs[k]} | uint32_t{runs[k + 1]} << 8;
            const uint32_t length = uint32_t{runs[k + 2]} + 1;
            if (length > w - x)
                return false;
            const uint32_t open = id == kNone ? 0u : 1u;
            for (uint32_t i = y * w + x, end = i + length; i < end; ++i)
                if ((cells.words[i >> 5] >> (i & 31) & 1u) != open)
                    return false;
            if (open) {
                if (id >= n)
                    return false;
                const Q_Sector& sector = m_pSectors[id];
                if (x < sector.minX || x + length - 1 > sector.maxX || y < sector.minY || y > sector.maxY)
                    return false;
                tiles[id] += length;
            }
            if (!row.empty())
                join(row.back().id, id);
            row.push_back(Run{x, x + length - 1, id});
            x += length;
        }
        if (x != w)
            return false;
        for (size_t i = 0, j = 0; i < above.size() && j < row.size();) {
            const Run& a = above[i];
            const Run& b = row[j];
            if (a.x0 <= b.x1 + 1 && b.x0 <= a.x1 + 1)
                join(a.id, b.id);
            if (a.x1 < b.x1) {
                ++i;
            } else if (b.x1 < a.x1) {
                ++j;
            } else {
                // Both end at one column: each touches the other's next run
                // at a corner.
                if (i + 1 < above.size())
                    join(above[i + 1].id, b.id);
                if (j + 1 < row.size())
                    join(a.id, row[j + 1].id);
                ++i;
                ++j;
            }
        }
        above.swap(row);
    }
    for (uint32_t i = 0; i < n; ++i) {
        const Q_Sector& sector = m_pSectors[i];
        if (sector.maxX >= w || sector.maxY >= h || sector.minX > sector.maxX || sector.minY > sector.maxY ||
            uint64_t{tiles[i]} != uint64_t{sector.maxX - sector.minX + 1} * (sector.maxY - sector.minY + 1))
            return false;
    }
    // The groups name the pieces one to one, numbered from 0 in the order
    // of their lowest region.
    std::unordered_map<uint32_t, uint32_t> groupOfPiece, pieceOfGroup;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t piece = root(i), group = m_pSectors[i].group;
        if (group > pieceOfGroup.size())
            return false;
        const auto g = groupOfPiece.emplace(piece, group).first;
        const auto p = pieceOfGroup.emplace(group, piece).first;
        if (g->second != group || p->second != piece)
            return false;
    }
    if (!listsHoldTheTouching)
        return false;
    for (uint8_t marked : entryMarked)
        if (!marked)
            return false;
    return HoldsTheBuildsDetails();
}

bool Q_RegionMap::HoldsTheBuildsDetails() const
{
    const uint32_t w = m_nWidth, n = m_nSectorCount;
    const auto finite = [](float value) { return std::isfinite(value); };
    const auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // Which neighbour entry last marked a tile: a border tile listed twice.
    std::vector<uint32_t> marks(size_t{w} * m_nHeight, 0);
    uint32_t mark = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const Q_Sector& sector = m_pSectors[i];
        const uint32_t columns = sector.maxX - sector.minX + 1, rows = sector.maxY - sector.minY + 1;
        if (sector.id != i || sector.cellCount != columns * rows)
            return false;
        // The x coordinates of the tiles add up to rows x the sum of the
        // columns, and the other way round.
        const uint32_t sumX = rows * ((sector.minX + sector.maxX) * columns / 2);
        const uint32_t sumY = columns * ((sector.minY + sector.maxY) * rows / 2);
        if (!same(sector.centroid.x, Q_RegionBuilder::CentreOf(sumX, sector.cellCount)) ||
            !same(sector.centroid.y, Q_RegionBuilder::CentreOf(sumY, sector.cellCount)) ||
            !finite(sector.centroid.z))
            return false;
        const Q_Color& colour = sector.color;
        if (!finite(colour.r) || !finite(colour.g) || !finite(colour.b) || !finite(colour.a))
            return false;
        // Describes has checked every neighbour count and list already.
        for (uint32_t k = 0; k < sector.neighborCount; ++k) {
            const Q_SectorNeighbor& neighbor = sector.neighbors[k];
            if (neighbor.id >= n || neighbor.id == i)
                return false;
            const Q_Sector& other = m_pSectors[neighbor.id];
            if (!same(neighbor.distance, sector.centroid.Distance(other.centroid)) ||
                !finite(neighbor.distance))
                return false;
            // The neighbour's tiles within one tile of this region.
            const uint32_t bx0 = std::max(other.minX, sector.minX ? sector.minX - 1 : 0);
            const uint32_t bx1 = std::min(other.maxX, sector.maxX + 1);
            const uint32_t by0 = std::max(other.minY, sector.minY ? sector.minY - 1 : 0);
            const uint32_t by1 = std::min(other.maxY, sector.maxY + 1);
            if (bx0 > bx1 || by0 > by1 || neighbor.cellCount != (bx1 - bx0 + 1) * (by1 - by0 + 1) ||
                !neighbor.cells)
                return false;
            ++mark;
            for (uint32_t c = 0; c < neighbor.cellCount; ++c) {
                const uint32_t cell = neighbor.cells[c], x = cell % w, y = cell / w;
                if (x < bx0 || x > bx1 || y < by0 || y > by1 || marks[cell] == mark)
                    return false;
                marks[cell] = mark;
            }
            if (sector.portals) {
                const Q_SectorPortal want = sector.PortalTo(neighbor.id, bx0, bx1, by0, by1);
                const Q_SectorPortal& portal = sector.portals[k];
                if (portal.id != want.id || !same(portal.ax, want.ax) || !same(portal.ay, want.ay) ||
                    !same(portal.bx, want.bx) || !same(portal.by, want.by))
                    return false;
            }
        }
    }
    return true;
}

uint32_t Q_RegionMap::GetRegionAt(float x, float y) const
{
    if (!m_pSectors)
        return kNone;
    return m_Grid.GetAt(x, y);
}

uint32_t Q_RegionMap::GetRegionGroup(uint32_t index) const
{
    if (!m_pSectors || index >= m_nSectorCount)
        return kNone;
    return m_pSectors[index].group;
}

const Q_Sector* Q_RegionMap::GetSector(uint32_t index) const
{
    if (!m_pSectors || index >= m_nSectorCount)
        return nullptr;
    return &m_pSectors[index];
}

int Q_RegionMap::Write(Q_File& file) const
{
    const uint32_t count = GetSectorCount();
    if (!file.Write(&m_nWidth, sizeof(uint32_t), 1, 0) || !file.Write(&m_nHeight, sizeof(uint32_t), 1, 0) ||
        !file.Write(&count, sizeof(uint32_t), 1, 0))
        return 0;
    for (uint32_t i = 0; i < count; ++i)
        if (!m_pSectors[i].Write(file))
            return 0;
    return m_Grid.Write(file);
}

int Q_RegionMap::Read(Q_File& file)
{
    Reset();
    if (!file.Read(&m_nWidth, sizeof(uint32_t), 1) || !file.Read(&m_nHeight, sizeof(uint32_t), 1))
        return 0;
    if (m_nWidth == 0 || m_nWidth > kMaxSide || m_nHeight == 0 || m_nHeight > kMaxSide)
        return 0;
    uint32_t count = 0;
    if (!file.Read(&count, sizeof(uint32_t), 1))
        return 0;
    if (count) {
        // Every sector record takes at least its fixed part.
        if (!file.HasRemaining(Q_Sector::kFixedBytes, count))
            return 0;
        m_pSectors = new Q_Sector[count];
        m_nSectorCount = count;
        if (!Q_Sector::ReadRecords(file, m_pSectors, count, m_pSectorStore))
            return 0;
    }
    return m_Grid.Read(file);
}
