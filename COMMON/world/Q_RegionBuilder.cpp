/*
 * Splits a path grid into rectangles and derives the rest of the region data from them in one
 * fixed sequence run by Build. A loop alternates a search for the best free rectangle with taking
 * it, which clears its tiles in the free map and writes a provisional id into the tile grid.
 * Renumbering then settles the ids, and the neighbour pass reads them back from that grid. Groups
 * and colours follow the neighbour entries, so they come after it. The region list is shared by
 * these passes and is sorted twice, by size and then by neighbour count, so its order depends on
 * how far Build has got.
 */
#include "Q_RegionBuilder.h"

#include "Q_PathGrid.h"
#include "Q_Terrain.h"

#include <vector>

namespace {

// Compares whatever the caller last stored in sortKey, so a pass must fill the key of the whole
// list before sorting: NumberRegions uses tile counts, AssignColors neighbour counts.
struct BySortKey {
    bool operator()(const Q_Region* a, const Q_Region* b) const { return a->sortKey < b->sortKey; }
};

} // namespace

Q_RegionBuilder::Q_RegionBuilder()
    : m_nHistogramLength(0), m_nWidth(0), m_nHeight(0), m_pRegionIds(nullptr), m_pTerrain(nullptr),
      m_pPathGrid(nullptr), m_bSquareMode(0)
{
}

Q_RegionBuilder::~Q_RegionBuilder()
{
    Clear();
    m_Regions.ClearAll();
}

// The list holds plain pointers, so the regions are deleted one by one here. Pointers obtained
// from FindRegion, GetRegions or GetRegionIds dangle afterwards. The terrain and path grid are
// borrowed and are merely forgotten.
void Q_RegionBuilder::Clear()
{
    while (Q_Region* region = m_Regions.PopHead())
        delete region;
    delete[] m_pRegionIds;
    m_pRegionIds = nullptr;
    m_nWidth = 0;
    m_nHeight = 0;
    m_nHistogramLength = 0;
    m_pTerrain = nullptr;
    m_pPathGrid = nullptr;
    m_free.clear();
    m_columnHistograms.clear();
    m_columns.clear();
    m_nStaleColumns = 0;
}

void Q_RegionBuilder::Build(const Q_Terrain& terrain, const Q_PathGrid& pathGrid)
{
    Clear();
    // Both objects are kept by address. IsFree still asks the path grid after Build returns, so
    // the grid must outlive such calls or be dropped through Clear.
    m_pTerrain = &terrain;
    m_pPathGrid = &pathGrid;
    m_nWidth = terrain.m_nWidth;
    m_nHeight = terrain.m_nHeight;
    const uint64_t tiles = uint64_t{m_nWidth} * m_nHeight;
    m_pRegionIds = new uint16_t[tiles];
    // The new array starts uninitialised, and blocked tiles are not written later, so the marker
    // must be set here for them to read as belonging to no region.
    for (uint64_t i = 0; i < tiles; ++i)
        m_pRegionIds[i] = kNoRegion;
    // One entry more than there are rows: the extra one holds a closing zero for the sweep.
    m_nHistogramLength = m_nHeight + 1;
    // A sweep pushes at most one entry per row, so this capacity is enough to avoid reallocation.
    m_Stack.reserve(m_nHistogramLength);
    m_free.assign(tiles, 0);
    for (uint32_t y = 0; y < m_nHeight; ++y)
        for (uint32_t x = 0; x < m_nWidth; ++x)
            m_free[x + size_t{y} * m_nWidth] = pathGrid.IsPassable(x, y) ? 1 : 0;
    // Stored column after column, so the histogram of column n + 1 starts exactly one length after
    // that of column n.
    m_columnHistograms.assign(size_t{m_nWidth} * m_nHistogramLength, 0);
    m_columns.assign(m_nWidth, ColumnCandidates());
    // Marks all columns as stale, so the first search sweeps the whole map.
    m_nStaleColumns = m_nWidth;

    Rectangle rect;
    // The search number serves as a provisional id until NumberRegions. A found rectangle holds at
    // least one free tile and AddRegion takes it, so the loop ends.
    for (uint32_t n = 0; FindBestRectangle(rect); ++n)
        AddRegion(rect, n);
    // Neighbour entries store ids, so the final numbers must be in place before FindNeighbors
    // runs.
    NumberRegions();
    for (Q_ListNode<Q_Region*>* node = m_Regions.head; node; node = node->next)
        FindNeighbors(*node->item);
    // Must come before AssignColors, whose sort breaks the id order that the group numbering
    // relies on.
    AssignGroups();
    ComputeRegionStats();
    AssignColors();
}

// Scans the list because its position says nothing about the id once AssignColors has sorted it by
// neighbour count.
Q_Region* Q_RegionBuilder::FindRegion(uint32_t id) const
{
    for (Q_ListNode<Q_Region*>* node = m_Regions.head; node; node = node->next)
        if (node->item->id == id)
            return node->item;
    return nullptr;
}

bool Q_RegionBuilder::IsFree(uint32_t x, uint32_t y) const
{
    // The range tests come first and guard the array access. With no map built, width and height
    // are 0, so the answer is false before any pointer is used.
    return x < m_nWidth && y < m_nHeight && m_pPathGrid && m_pPathGrid->IsPassable(x, y) &&
           m_pRegionIds[x + y * m_nWidth] == kNoRegion;
}

// The formula favours compact shapes: 2 x 2 gives q = 0.75, u = 0.625 and a score of 10, while 4 x
// 1 gives q = 1, u = 0.5 and a score of 8.
uint32_t Q_RegionBuilder::Score(uint32_t a, uint32_t b)
{
    // Every step rounded to single precision, as the stored maps were made.
    const float area = static_cast<float>(a * b);
    const float q = static_cast<float>(a + b - 1) / area;
    const float u = 1.0f - q * 0.5f;
    const float weighted = u * area;
    const float score = weighted * area;
    const uint32_t result = static_cast<uint32_t>(score);
    // A single tile works out at 0.5, which truncates to 0. Raising it to 1 lets it beat the
    // starting best of 0 in SweepColumn and FindBestRectangle; otherwise lone tiles would be
    // reported as found without a rectangle.
    return result ? result : 1;
}

// Columns from the highest x down: entry y of a column's histogram counts the
// free tiles from that column toward higher x, and a stack of open runs finds
// every maximal rectangle whose left edge is the column.  The first candidate
// with both sides cut in square mode ends the search; otherwise the first
// candidate of the highest score wins.
bool Q_RegionBuilder::FindBestRectangle(Rectangle& rect)
{
    rect = Rectangle();
    uint32_t best = 0;
    bool found = false;
    // The descending order is required: sweeping a column reads the histogram of the one to its
    // right, which must already be current.
    for (int64_t column = int64_t{m_nWidth} - 1; column >= 0; --column) {
        const uint32_t n = static_cast<uint32_t>(column);
        if (n < m_nStaleColumns) {
            SweepColumn(n);
            // Recorded at once because a square may end the search at this column; the columns
            // below it then stay stale for a later search.
            m_nStaleColumns = n;
        }
        const ColumnCandidates& candidates = m_columns[n];
        found = found || candidates.found;
        if (candidates.hasSquare) {
            rect = candidates.square;
            return true;
        }
        if (candidates.bestScore > best) {
            rect = candidates.best;
            best = candidates.bestScore;
        }
    }
    return found;
}

void Q_RegionBuilder::SweepColumn(uint32_t n)
{
    const uint32_t length = m_nHistogramLength;
    int16_t* histogram = &m_columnHistograms[size_t{n} * length];
    const uint8_t* free = &m_free[n];
    if (n + 1 < m_nWidth) {
        const int16_t* right = histogram + length;
        // A free tile extends the run of its right neighbour by one, and a taken or blocked one
        // resets it to 0. Free tiles at x = 3, 4 and 5 before a blocked one give 1 at column 5, 2
        // at column 4 and 3 at column 3.
        for (uint32_t y = 0; y < m_nHeight; ++y)
            histogram[y] = free[size_t{y} * m_nWidth] ? static_cast<int16_t>(right[y] + 1) : int16_t{0};
    } else {
        for (uint32_t y = 0; y < m_nHeight; ++y)
            histogram[y] = free[size_t{y} * m_nWidth] ? int16_t{1} : int16_t{0};
    }
    // The closing zero is lower than any open run, so runs that reach the last row are also popped
    // and scored.
    histogram[m_nHeight] = 0;

    ColumnCandidates result;
    m_Stack.clear();
    int32_t cur = 0;
    for (uint32_t i = 0; i <= m_nHeight; ++i) {
        const int32_t h = histogram[i];
        if (h > cur) {
            // A wider run opens at this row; the entry remembers the width to fall back to when it
            // closes.
            m_Stack.push_back(StackEntry{cur, static_cast<int32_t>(i)});
            result.found = true;
            cur = h;
        } else if (h < cur) {
            result.found = true;
            StackEntry popped{0, 0};
            // The lowest open entry has height 0, so cur reaches 0 and the loop stops before it
            // could pop an empty stack.
            do {
                popped = m_Stack.back();
                m_Stack.pop_back();
                const uint32_t cols = static_cast<uint32_t>(cur);
                const uint32_t rows = i - static_cast<uint32_t>(popped.nStart);
                Rectangle candidate;
                candidate.x0 = n;
                candidate.x1 = n + cols - 1;
                candidate.y0 = static_cast<uint32_t>(popped.nStart);
                candidate.y1 = i - 1;
                // Scored at full size, before the cut below, so in square mode a large open area
                // still outranks a small one although the rectangle taken from it is limited.
                const uint32_t score = Score(cols, rows);
                if (m_bSquareMode) {
                    // The ten columns of highest x and the ten rows of
                    // lowest y remain.
                    const bool cutX = cols > kSquareSide;
                    // A side of exactly ten is not cut. With 12 columns from n and 14 rows from
                    // y0, the result is columns n + 2 to n + 11 and rows y0 to y0 + 9, so the
                    // rectangle may start to the right of the swept column.
                    const bool cutY = rows > kSquareSide;
                    if (cutX)
                        candidate.x0 = candidate.x1 - (kSquareSide - 1);
                    if (cutY)
                        candidate.y1 = candidate.y0 + (kSquareSide - 1);
                    if (cutX && cutY && !result.hasSquare) {
                        result.hasSquare = true;
                        result.square = candidate;
                    }
                }
                if (score > result.bestScore) {
                    result.best = candidate;
                    result.bestScore = score;
                }
                cur = popped.nHeight;
            } while (h < cur);
            cur = h;
            // The narrower run goes on from where the popped one started. For widths 3, 2, 0 the
            // second row closes 3 x 1, then reopens at row 0, so the zero closes 2 columns x 2
            // rows.
            if (h != 0)
                m_Stack.push_back(popped);
        }
    }
    m_columns[n] = result;
}

// Takes the tiles of a rectangle in both the id grid and the free map; the two must agree, since
// the searches read the free map and IsFree the id grid.
void Q_RegionBuilder::AddRegion(const Rectangle& rect, uint32_t id)
{
    Q_Region* region = new Q_Region;
    m_Regions.AddTail(region);
    region->id = id;
    for (uint32_t y = rect.y0; y <= rect.y1; ++y) {
        for (uint32_t x = rect.x0; x <= rect.x1; ++x) {
            region->cells.AddTail(Q_RegionCell{x, y});
            m_pRegionIds[x + y * m_nWidth] = static_cast<uint16_t>(id);
            m_free[x + size_t{y} * m_nWidth] = 0;
        }
    }
    // The runs change in the region's columns and to their left.
    if (rect.x1 + 1 > m_nStaleColumns)
        m_nStaleColumns = rect.x1 + 1;
}

// Ids by size: the largest region is 0.
void Q_RegionBuilder::NumberRegions()
{
    for (Q_ListNode<Q_Region*>* node = m_Regions.head; node; node = node->next)
        node->item->sortKey = node->item->cells.count;
    m_Regions.Sort(0, BySortKey());
    uint32_t id = 0;
    for (Q_ListNode<Q_Region*>* node = m_Regions.head; node; node = node->next, ++id) {
        Q_Region* region = node->item;
        region->id = id;
        for (Q_ListNode<Q_RegionCell>* cell = region->cells.head; cell; cell = cell->next)
            m_pRegionIds[cell->item.x + cell->item.y * m_nWidth] = static_cast<uint16_t>(id);
    }
}

void Q_RegionBuilder::FindNeighbors(Q_Region& region)
{
    region.neighbors.Init(64, 64);
    for (Q_ListNode<Q_RegionCell>* cell = region.cells.head; cell; cell = cell->next) {
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                // At x = 0 a step of -1 wraps to 0xffffffff, which fails the width test below, so
                // one comparison covers both map edges.
                const uint32_t nx = cell->item.x + static_cast<uint32_t>(dx);
                const uint32_t ny = cell->item.y + static_cast<uint32_t>(dy);
                if (nx < m_nWidth && ny < m_nHeight)
                    AddNeighborCell(region, nx, ny, m_pRegionIds[nx + ny * m_nWidth]);
            }
        }
    }
}

void Q_RegionBuilder::AddNeighborCell(Q_Region& region, uint32_t x, uint32_t y, uint32_t otherId)
{
    if (otherId == kNoRegion || otherId == region.id)
        return;
    const Q_RegionCell cell{x, y};
    for (Q_ListNode<Q_RegionNeighbor>* node = region.neighbors.head; node; node = node->next) {
        if (node->item.id != otherId)
            continue;
        Q_List<Q_RegionCell>& cells = node->item.cells;
        // Along a straight border a tile is met from up to three tiles of this region, for example
        // (5,3) from (4,2), (4,3) and (4,4), yet must be listed once.
        for (Q_ListNode<Q_RegionCell>* known = cells.head; known; known = known->next)
            if (known->item == cell)
                return;
        cells.AddTail(cell);
        return;
    }
    // A newly met neighbour goes in front: the list holds the neighbours in
    // the reverse order of their discovery.
    Q_ListNode<Q_RegionNeighbor>* node = region.neighbors.NewNode();
    node->item.id = otherId;
    node->item.cells.Init(64, 64);
    node->item.cells.AddTail(cell);
    region.neighbors.LinkHead(node);
    // AssignColors sorts by this count, so it has to match the linked entries.
    ++region.neighbors.count;
}

// The caller provides one slot per region, preset to null. After NumberRegions the ids run from 0
// to count - 1, so the slots are filled whatever the list order.
void Q_RegionBuilder::IndexRegions(Q_Region** byId) const
{
    for (Q_ListNode<Q_Region*>* node = m_Regions.head; node; node = node->next)
        if (node->item->id < m_Regions.count)
            byId[node->item->id] = node->item;
}

// Connected components over the neighbour entries, numbered in the order of
// their lowest region id.
void Q_RegionBuilder::AssignGroups()
{
    std::vector<Q_Region*> byId(m_Regions.count, nullptr);
    IndexRegions(byId.data());
    std::vector<Q_Region*> pending;
    uint32_t group = 0;
    for (Q_ListNode<Q_Region*>* node = m_Regions.head; node; node = node->next) {
        if (node->item->group != Q_Region::kNone)
            continue;
        node->item->group = group;
        pending.push_back(node->item);
        while (!pending.empty()) {
            Q_Region* region = pending.back();
            pending.pop_back();
            for (Q_ListNode<Q_RegionNeighbor>* n = region->neighbors.head; n; n = n->next) {
                Q_Region* other = n->item.id < byId.size() ? byId[n->item.id] : nullptr;
                if (other && other->group == Q_Region::kNone) {
                    // Set when the region is queued rather than when it is visited, so a region
                    // reached from several neighbours is queued once. If 0 touches 2 and 1 stands
                    // alone, the groups of 0, 1 and 2 are 0, 1 and 0.
                    other->group = group;
                    pending.push_back(other);
                }
            }
        }
        ++group;
    }
}

void Q_RegionBuilder::ComputeRegionStats()
{
    for (Q_ListNode<Q_Region*>* node = m_Regions.head; node; node = node->next) {
        Q_Region& region = *node->item;
        uint32_t count = 0, sumX = 0, sumY = 0;
        uint32_t minX = 0xFFFFFFFFu, maxX = 0, minY = 0xFFFFFFFFu, maxY = 0;
        for (Q_ListNode<Q_RegionCell>* cell = region.cells.head; cell; cell = cell->next) {
            const uint32_t x = cell->item.x, y = cell->item.y;
            ++count;
            minX = x < minX ? x : minX;
            maxX = x > maxX ? x : maxX;
            minY = y < minY ? y : minY;
            maxY = y > maxY ? y : maxY;
            sumX += x;
            sumY += y;
        }
        region.cellCount = count;
        region.minX = minX;
        region.maxX = maxX;
        region.minY = minY;
        region.maxY = maxY;
        // Without tiles there is no mean, and CentreOf would divide by zero.
        if (!count)
            continue;
        const float cx = CentreOf(sumX, count);
        const float cy = CentreOf(sumY, count);
        region.centroid.x = cx;
        region.centroid.y = cy;
        region.centroid.z = m_pTerrain->GetGroundHeight(cx, cy) + 0.075f;
    }
}

// A tile is two world units wide, so the centre is twice the mean index plus one half: columns 4,
// 5 and 6 give (15 + 1.5) x 2 / 3 = 11. Q_RegionMap compares stored centroids with this result bit
// for bit, so even reordering the arithmetic can make a map fail its check.
float Q_RegionBuilder::CentreOf(uint32_t sum, uint32_t count)
{
    const float fCount = static_cast<float>(count);
    const float half = fCount * 0.5f;
    return (static_cast<float>(sum) + half) * 2.0f / fCount;
}

// Colours from a palette of eight, each region taking one none of its
// neighbours has, the start rotating so the colours spread evenly; black when
// the neighbours hold all eight.
void Q_RegionBuilder::AssignColors()
{
    for (Q_ListNode<Q_Region*>* node = m_Regions.head; node; node = node->next)
        node->item->sortKey = node->item->neighbors.count;
    m_Regions.Sort(0, BySortKey());

    Q_Color palette[9] = {
        Q_Color(1.0f, 0.5f, 0.0f), Q_Color(0.0f, 1.0f, 0.0f), Q_Color(0.0f, 0.0f, 1.0f),
        Q_Color(0.0f, 1.0f, 1.0f), Q_Color(1.0f, 0.0f, 1.0f), Q_Color(1.0f, 1.0f, 0.0f),
        Q_Color(1.0f, 1.0f, 1.0f), Q_Color(0.5f, 0.5f, 0.5f), Q_Color(0.0f, 0.0f, 0.0f),
    };
    // Done before any colour is handed out, so region colours are exact copies of palette entries
    // and their packed values can be compared.
    for (Q_Color& colour : palette)
        colour.SetAlpha(0.5f);

    std::vector<Q_Region*> byId(m_Regions.count, nullptr);
    IndexRegions(byId.data());
    uint32_t next = 0;
    for (Q_ListNode<Q_Region*>* node = m_Regions.head; node; node = node->next) {
        Q_Region& region = *node->item;
        bool marked[8] = {};
        uint32_t markedCount = 0;
        for (Q_ListNode<Q_RegionNeighbor>* n = region.neighbors.head; n; n = n->next) {
            const Q_Region* other = n->item.id < byId.size() ? byId[n->item.id] : nullptr;
            if (!other)
                continue;
            for (uint32_t k = 0; k < 8; ++k) {
                // Counts distinct colours rather than neighbours, so two green neighbours use up
                // one entry. Black lies outside the eight tested and blocks nothing.
                if (other->color.packed == palette[k].packed && !marked[k]) {
                    marked[k] = true;
                    ++markedCount;
                }
            }
        }
        if (markedCount == 8) {
            region.color = palette[8];
            continue;
        }
        uint32_t k = next;
        // Advances by one whatever colour is finally taken: with next at 2 and colours 2 and 3
        // marked, the region gets 4 and the following one starts at 3.
        next = (next + 1) % 8;
        // Ends because the case of eight marked colours has already been handled.
        while (marked[k])
            k = (k + 1) % 8;
        region.color = palette[k];
    }
}
