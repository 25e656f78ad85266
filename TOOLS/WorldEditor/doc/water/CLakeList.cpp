/*
 * Keeps lakes as records that list terrain vertices, and keeps the vertices' water bits, body id,
 * height and colour in step with those lists. Edits run through CLake: footprint vertices join a
 * list, shore gaps are closed, the level follows the lowest shore and the bed is lowered beneath
 * it. CLakeList takes records from a fixed pool, finds them by id and copies their levels to the
 * terrain. Rebuild and restore work the other way round, making the lakes first and then sorting
 * vertices onto them by the id they carry. Allocate must run before a lake can be made.
 */
#include "CLakeList.h"

#include "WedDoc.h"

#include "Q_ParallelFor.h"
#include "Q_Terrain.h"

#include <algorithm>
#include <vector>

namespace {

using Q_TerrainVertexFlags::kLake;
using Q_TerrainVertexFlags::kPinned;
using Q_TerrainVertexFlags::kShore;

constexpr uint32_t kWaterBits = kLake | kShore;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kGreen = 0xFF00FF00u;

// A terrain without vertices counts as no terrain, so callers have one pointer to test.
Q_Terrain* TerrainOf(CWedDoc& doc)
{
    Q_Terrain* terrain = doc.GetTerrain();
    return terrain && terrain->m_pVertices ? terrain : nullptr;
}

// Pointer arithmetic: the vertex has to be an element of this terrain's array. A local copy of a
// vertex would give a meaningless index.
uint32_t IndexOf(const Q_Terrain& terrain, const Q_TerrainVertex& vertex)
{
    return uint32_t(&vertex - terrain.m_pVertices);
}

// Never raises a vertex when `to` is not above `above`, as in the calls here. The two differ in
// Extend: with a level of 10, a vertex at 9.8 stays and one at 10.2 drops to 9.5. Only vertices
// that really change are saved.
void Lower(Q_TerrainVertex& vertex, float above, float to, CLakeUndo* undo)
{
    if (vertex.height > above) {
        if (undo)
            undo->Save(vertex);
        vertex.height = to;
    }
}

// Dry ground: no water bit, no id; a vertex that was under water loses the
// lake's colour.
void Dry(Q_TerrainVertex& vertex)
{
    // The colour test has to precede the clearing of the bits, since it reads one of them. Shore
    // vertices keep their colour, and kPinned is left alone.
    if (vertex.flags & kLake)
        vertex.color = kWhite;
    vertex.flags &= ~kWaterBits;
    vertex.waterBody = 0;
}

} // namespace

// --- CLakeVertexList ---

bool CLakeVertexList::Add(Q_TerrainVertex* vertex)
{
    // One lookup both tests for the vertex and reserves its entry; the null placeholder is
    // replaced by the list node below. A vertex already present keeps its place in the order.
    auto [at, added] = m_nodes.try_emplace(vertex, nullptr);
    if (!added)
        return false;
    at->second = m_list.AddTail(vertex);
    return true;
}

bool CLakeVertexList::Remove(const Q_TerrainVertex* vertex)
{
    auto at = m_nodes.find(vertex);
    if (at == m_nodes.end())
        return false;
    // The stored node spares a search through the list. It is read from the map entry, so the
    // entry is erased afterwards.
    m_list.Remove(at->second);
    m_nodes.erase(at);
    return true;
}

void CLakeVertexList::Clear()
{
    m_list.Clear();
    m_nodes.clear();
}

// --- CLakeUndo ---

CLakeUndo::CLakeUndo(const Q_Terrain& terrain, Q_List<Q_TerrainVertex>& vertices, Q_List<int32_t>& indices)
    : m_terrain(terrain), m_vertices(vertices), m_indices(indices)
{
}

// Only the index is passed on and the copy is read back from the terrain, so this must be called
// before the vertex is changed.
void CLakeUndo::Save(const Q_TerrainVertex& vertex)
{
    SaveIndex(int32_t(IndexOf(m_terrain, vertex)));
}

void CLakeUndo::SaveIndex(int32_t index)
{
    // The indices the step saved already are looked up only once a lake
    // saves a vertex: most reflows (a map without lakes, a stroke away from
    // them) save none, and a stroke's step holds thousands.
    if (!m_bListed) {
        for (const Q_ListNode<int32_t>* node = m_indices.head; node; node = node->next)
            m_saved.insert(node->item);
        m_bListed = true;
    }
    // The first save wins: it holds the state before the step, and a later one would overwrite it
    // with a half-edited vertex.
    if (!m_saved.insert(index).second)
        return;
    // The two lists grow together, so entry k of one belongs to entry k of the other.
    m_vertices.AddTail(m_terrain.m_pVertices[index]);
    m_indices.AddTail(index);
}

CLakeColoring CLakeColoring::FromDocument(const CWedDoc& doc)
{
    return {doc.m_LakeColorStart, doc.m_LakeColorEnd, doc.m_fColorRangeStart, doc.m_fColorRangeEnd};
}

// --- CLake ---

void CLake::Reset()
{
    // Touches the record alone. The vertices keep their bits and id, so DeleteLake dries them
    // before it comes here. m_fLevel keeps its old value until Set writes a new one.
    m_nKind = kFree;
    m_nWaterId = 0;
    m_Shore.Clear();
    m_UnderWater.Clear();
    m_FloodCandidates.Clear();
    m_ShoreRechecks.Clear();
    m_nId = 0;
}

void CLake::Set(int32_t kind, float level, int32_t id)
{
    m_nKind = kind;
    m_fLevel = level;
    m_nId = id;
    m_nWaterId = id;
}

void CLake::Create(CWedDoc& owner, int32_t kind, float level)
{
    Set(kind, level, owner.TakeNextId());
}

void CLake::ColorVertex(const CWedDoc& doc, Q_TerrainVertex& vertex) const
{
    ColorVertex(CLakeColoring::FromDocument(doc), vertex);
}

void CLake::ColorVertex(const CLakeColoring& coloring, Q_TerrainVertex& vertex) const
{
    const float level = m_fLevel, height = vertex.height;
    // Example with level 10, range start 1 and range end 5: height 9.5 is white, 7 lies halfway
    // between the two colours ((9 - 7) / 4 = 0.5), and 4 takes the end colour.
    if (height >= level) {
        vertex.color = kWhite;
    } else if (!(vertex.flags & kLake)) {
        // Ground below the water level that does not carry the under-water bit stands out in
        // green.
        vertex.color = kGreen;
    } else if (height >= level - coloring.fRangeStart) {
        vertex.color = kWhite;
    } else if (height < level - coloring.fRangeEnd) {
        vertex.color = coloring.end.packed;
    } else {
        Q_Color color;
        // With equal range values this division is not reached: each height is then taken by one
        // of the two tests before it.
        color.Lerp(coloring.start, coloring.end,
                   ((level - coloring.fRangeStart) - height) / (coloring.fRangeEnd - coloring.fRangeStart));
        vertex.color = color.packed;
    }
}

void CLake::ColorVertices(const CWedDoc& doc) const
{
    ColorVertices(CLakeColoring::FromDocument(doc));
}

void CLake::ColorVertices(const CLakeColoring& coloring) const
{
    // Shore vertices are not coloured here; they keep the colour they had.
    for (const Q_ListNode<Q_TerrainVertex*>* node = m_UnderWater.Head(); node; node = node->next)
        ColorVertex(coloring, *node->item);
}

void CLake::JoinShore(Q_TerrainVertex& vertex)
{
    // Leaving the other list first keeps a vertex on one of this lake's two lists at a time.
    // Neither join saves to an undo, so the caller does that beforehand, and neither takes the
    // vertex off another lake's lists.
    m_UnderWater.Remove(&vertex);
    vertex.flags = (vertex.flags & ~kLake) | kShore;
    vertex.waterBody = m_nWaterId;
    m_Shore.Add(&vertex);
}

void CLake::JoinUnderWater(Q_TerrainVertex& vertex)
{
    m_Shore.Remove(&vertex);
    // Unlike JoinShore, going under water also drops kPinned.
    vertex.flags = (vertex.flags & ~(kShore | kPinned)) | kLake;
    vertex.waterBody = m_nWaterId;
    m_UnderWater.Add(&vertex);
}

float CLake::GetLowestShore(float fallback) const
{
    if (m_Shore.IsEmpty())
        return fallback;
    float lowest = m_Shore.Head()->item->height;
    for (const Q_ListNode<Q_TerrainVertex*>* node = m_Shore.Head(); node; node = node->next)
        lowest = std::min(lowest, node->item->height);
    return lowest;
}

void CLake::TryAddShoreVertex(CWedDoc& doc, uint32_t ux, uint32_t uy, uint32_t dx, uint32_t dy, float& lowest,
                              CLakeUndo* undo)
{
    Q_Terrain* terrain = TerrainOf(doc);
    if (!terrain)
        return;
    const uint32_t columns = terrain->m_nVertexColumns;
    Q_TerrainVertex* vertices = terrain->m_pVertices;
    Q_TerrainVertex& under = vertices[ux + uy * columns];
    Q_TerrainVertex& diagonal = vertices[dx + dy * columns];
    // The other two corners of the grid cell: for an under-water vertex at (4, 4) and a diagonal
    // at (5, 5) they are (5, 4) and (4, 5). The coordinates are not checked here; FindShore passes
    // only those on the grid.
    const Q_TerrainVertex& side1 = vertices[dx + uy * columns];
    const Q_TerrainVertex& side2 = vertices[ux + dy * columns];
    // The diagonal becomes shore only when both corners beside it are shore already, which closes
    // the ring across the cell. A diagonal with a water bit is left alone, so no vertex is taken
    // from another lake.
    if ((diagonal.flags & kWaterBits) || !(side1.flags & kShore) || !(side2.flags & kShore) ||
        !(under.flags & kLake))
        return;
    if (undo)
        undo->Save(diagonal);
    diagonal.flags |= kShore;
    diagonal.waterBody = m_nWaterId;
    m_Shore.Add(&diagonal);
    lowest = std::min(lowest, diagonal.height);
}

float CLake::FindShore(CWedDoc& doc, float lowest, CLakeUndo* undo)
{
    Q_Terrain* terrain = TerrainOf(doc);
    if (!terrain)
        return lowest;
    const uint32_t columns = terrain->m_nVertexColumns, rows = terrain->m_nVertexRows;
    // The walk is over the under-water list while additions go to the shore list, so it is not
    // disturbed by what it finds.
    for (const Q_ListNode<Q_TerrainVertex*>* node = m_UnderWater.Head(); node; node = node->next) {
        const Q_TerrainVertex& under = *node->item;
        if (!(under.flags & kLake))
            continue;
        const uint32_t index = IndexOf(*terrain, under);
        // Vertices are stored row by row: with 5 columns, index 13 is x 3, y 2.
        const uint32_t x = index % columns, y = index / columns;
        const bool hasNext = y + 1 < rows, hasPrevious = y > 0;
        auto tryAt = [&](bool onGrid, uint32_t dx, uint32_t dy) {
            if (onGrid)
                TryAddShoreVertex(doc, x, y, dx, dy, lowest, undo);
        };
        if (columns < 2)
            continue;
        // On the first and last column only the inner diagonals exist; x - 1 at column 0 would
        // wrap round to a huge unsigned number. The same wrap of y - 1 at row 0 does no harm,
        // because tryAt drops the call when hasPrevious is false.
        if (x == 0) {
            tryAt(hasPrevious, x + 1, y - 1);
            tryAt(hasNext, x + 1, y + 1);
        } else if (x + 1 == columns) {
            tryAt(hasPrevious, x - 1, y - 1);
            tryAt(hasNext, x - 1, y + 1);
        } else {
            tryAt(hasNext, x - 1, y + 1);
            tryAt(hasNext, x + 1, y + 1);
            tryAt(hasPrevious, x - 1, y - 1);
            tryAt(hasPrevious, x + 1, y - 1);
        }
    }
    return lowest;
}

// Members join first, then the level is set, then the bed is dug. The level has to wait for
// FindShore, since a corner added there may lie lower than all the border entries.
void CLake::Build(CWedDoc& doc, CLakeUndo* undo, const CBrushVertex* entries, int32_t count)
{
    Q_Terrain* terrain = TerrainOf(doc);
    if (!terrain || !entries)
        return;
    const uint32_t vertexCount = terrain->m_nVertexColumns * terrain->m_nVertexRows;
    float lowestShore = 0.0f;
    bool anyBorder = false;
    for (int32_t k = 0; k < count; ++k) {
        const CBrushVertex& entry = entries[k];
        // Footprint entries off the grid are skipped. The sign is tested before the cast to
        // unsigned.
        if (entry.index < 0 || uint32_t(entry.index) >= vertexCount)
            continue;
        Q_TerrainVertex& vertex = terrain->m_pVertices[entry.index];
        if (undo)
            undo->Save(vertex);
        if (entry.border) {
            JoinShore(vertex);
            // The first border height replaces the initial 0; taking the minimum with it would put
            // a lake with shores at 20 and 25 down at 0.
            lowestShore = anyBorder ? std::min(lowestShore, vertex.height) : vertex.height;
            anyBorder = true;
        } else {
            JoinUnderWater(vertex);
        }
    }
    const float lowest = FindShore(doc, lowestShore, undo);
    // Example: a lowest shore of 12 gives a level of 11.5 and a bed of 11, and under-water
    // vertices above 11 are lowered to 11.
    m_fLevel = lowest - 0.5f;
    const float bed = m_fLevel - 0.5f;
    for (const Q_ListNode<Q_TerrainVertex*>* node = m_UnderWater.Head(); node; node = node->next)
        Lower(*node->item, bed, bed, undo);
}

void CLake::Extend(CWedDoc& doc, CLakeUndo* undo, const CBrushVertex* entries, int32_t count)
{
    Q_Terrain* terrain = TerrainOf(doc);
    if (!terrain || !entries)
        return;
    const uint32_t vertexCount = terrain->m_nVertexColumns * terrain->m_nVertexRows;
    // Turns the level back into the shore height it came from, so extending can lower the water
    // but not raise it. From level 11.5 the start is 12; a new border vertex at 11 brings the
    // level to 10.5.
    float lowest = m_fLevel + 0.5f;
    for (int32_t k = 0; k < count; ++k) {
        const CBrushVertex& entry = entries[k];
        if (entry.index < 0 || uint32_t(entry.index) >= vertexCount)
            continue;
        Q_TerrainVertex& vertex = terrain->m_pVertices[entry.index];
        // Covers dry ground and vertices of another lake alike; both are taken over with this
        // lake's id.
        if (vertex.waterBody != m_nWaterId) {
            if (undo)
                undo->Save(vertex);
            if (entry.border) {
                JoinShore(vertex);
                lowest = std::min(lowest, vertex.height);
            } else {
                JoinUnderWater(vertex);
            }
        } else if (!entry.border && m_Shore.Contains(&vertex)) {
            if (undo)
                undo->Save(vertex);
            // A member can go from shore to under water but not back: a border entry for an
            // existing member changes nothing.
            JoinUnderWater(vertex);
        }
    }
    lowest = FindShore(doc, lowest, undo);
    m_fLevel = lowest - 0.5f;
    // The threshold is the level here, not the bed as in Build. At level 10.5 a vertex at 10.3
    // keeps its height, while one at 11 goes down to 10.
    for (const Q_ListNode<Q_TerrainVertex*>* node = m_UnderWater.Head(); node; node = node->next)
        Lower(*node->item, m_fLevel, m_fLevel - 0.5f, undo);
}

void CLake::MergeFrom(CLake& other, CLakeUndo* undo, CWedDoc& doc)
{
    (void)doc;
    // Merged with itself, a lake would lose all its members when the lists are cleared at the end.
    if (&other == this)
        return;
    // The other lake's level is not used, only its shore heights. With this level at 11.5 and a
    // lowest shore of 9 over there, the merged level is 8.5 and the bed 8.
    float lowest = m_fLevel + 0.5f;
    for (const Q_ListNode<Q_TerrainVertex*>* node = other.m_Shore.Head(); node; node = node->next) {
        Q_TerrainVertex& vertex = *node->item;
        if (undo)
            undo->Save(vertex);
        vertex.waterBody = m_nWaterId;
        m_Shore.Add(&vertex);
        lowest = std::min(lowest, vertex.height);
    }
    m_fLevel = lowest - 0.5f;
    const float bed = m_fLevel - 0.5f;
    // This lake's own bed is lowered before the other's vertices are appended, so the loop does
    // not meet them; they are handled as they arrive.
    for (const Q_ListNode<Q_TerrainVertex*>* node = m_UnderWater.Head(); node; node = node->next)
        Lower(*node->item, bed, bed, undo);
    for (const Q_ListNode<Q_TerrainVertex*>* node = other.m_UnderWater.Head(); node; node = node->next) {
        Q_TerrainVertex& vertex = *node->item;
        // Saved even if the height stays, because the water body id changes too.
        if (undo)
            undo->Save(vertex);
        vertex.waterBody = m_nWaterId;
        m_UnderWater.Add(&vertex);
        Lower(vertex, bed, bed, undo);
    }
    // The other lake's vertices are this lake's now; deleting it must not
    // touch them.
    other.m_Shore.Clear();
    other.m_UnderWater.Clear();
}

// --- CLakeList ---

void CLakeList::Allocate()
{
    // Makes a repeated call free the earlier records instead of leaking them.
    Release();
    m_pRecords = new CLake[kRecordCount];
    m_Used.Init(kRecordCount, kRecordCount);
    m_Free.Init(kRecordCount, kRecordCount);
    m_Ids.Init(256, 256);
    for (uint32_t k = 0; k < kRecordCount; ++k) {
        m_pRecords[k].Reset();
        m_Free.AddTail(&m_pRecords[k]);
    }
}

void CLakeList::Release()
{
    // The used and free lists and the id table point into this array, so they are emptied along
    // with it. Deleting null is harmless, which lets the destructor call this without a test.
    delete[] m_pRecords;
    m_pRecords = nullptr;
    m_Used.Clear();
    m_Free.Clear();
    m_Ids.Clear();
    m_WaterLevels.Clear();
    m_ById.clear();
}

// Leaves the terrain alone: vertices keep their bits and ids. RebuildFromTerrain and
// RestoreFromSummary depend on that, since ListVertices assigns vertices by the id they still
// carry.
void CLakeList::RemoveAll()
{
    if (!m_pRecords)
        return;
    while (m_Used.head) {
        CLake* lake = m_Used.head->item;
        m_Used.Remove(m_Used.head);
        m_Ids.RemoveValue(lake->m_nWaterId);
        m_ById.erase(lake->m_nWaterId);
        lake->Reset();
        m_Free.AddTail(lake);
    }
    m_Ids.Clear();
    m_ById.clear();
    RebuildSummary();
}

// The record moves to the used list but is still of kind kFree; NewLake and AddLake fill it at
// once. Freed records join the tail, so they are reused last.
CLake* CLakeList::TakeFreeRecord()
{
    if (!m_pRecords || !m_Free.head)
        return nullptr;
    CLake* lake = m_Free.head->item;
    m_Free.Remove(m_Free.head);
    m_Used.AddTail(lake);
    return lake;
}

// The record is taken before the id, so a full pool uses up no id. The id list, the id table and
// the summary are updated together here and in AddLake.
CLake* CLakeList::NewLake(CWedDoc& owner, int32_t kind, float level)
{
    CLake* lake = TakeFreeRecord();
    if (!lake)
        return nullptr;
    lake->Create(owner, kind, level);
    m_Ids.AddTail(lake->m_nWaterId);
    m_ById[lake->m_nWaterId] = lake;
    RebuildSummary();
    return lake;
}

// Zero is refused because it marks a vertex without a water body. The id is checked before a
// record is taken, so a refusal costs none.
CLake* CLakeList::AddLake(int32_t kind, float level, int32_t id)
{
    // Ids name one lake each.
    if (id == 0 || m_ById.count(id))
        return nullptr;
    CLake* lake = TakeFreeRecord();
    if (!lake)
        return nullptr;
    lake->Set(kind, level, id);
    m_Ids.AddTail(id);
    m_ById[id] = lake;
    RebuildSummary();
    return lake;
}

CLake* CLakeList::FindLake(int32_t id) const
{
    if (id == 0)
        return nullptr;
    auto at = m_ById.find(id);
    return at == m_ById.end() ? nullptr : at->second;
}

void CLakeList::DeleteLake(CLake* lake, CLakeUndo* undo)
{
    // A record of kind kFree is on the free list already; adding it a second time would hand it
    // out to two lakes.
    if (!lake || !m_pRecords || lake->m_nKind == CLake::kFree)
        return;
    // A vertex on these lists may have joined another lake since. Its id tells, and such a vertex
    // is left to its new lake.
    for (const CLakeVertexList* list : {&lake->m_Shore, &lake->m_UnderWater})
        for (const Q_ListNode<Q_TerrainVertex*>* node = list->Head(); node; node = node->next)
            if (node->item->waterBody == lake->m_nWaterId) {
                if (undo)
                    undo->Save(*node->item);
                Dry(*node->item);
            }
    // The id is needed for both tables, so they are cleaned before Reset sets it to 0.
    m_Ids.RemoveValue(lake->m_nWaterId);
    m_ById.erase(lake->m_nWaterId);
    for (Q_ListNode<CLake*>* node = m_Used.head; node; node = node->next)
        if (node->item == lake) {
            m_Used.Remove(node);
            break;
        }
    lake->Reset();
    m_Free.AddTail(lake);
    // Updates the summary only; the terrain sees the change once SetTerrainWaterBodies is called.
    RebuildSummary();
}

bool CLakeList::ColorAll(const CWedDoc& doc) const
{
    const CLakeColoring coloring = CLakeColoring::FromDocument(doc);
    for (const Q_ListNode<int32_t>* node = m_Ids.head; node; node = node->next)
        if (const CLake* lake = FindLake(node->item))
            lake->ColorVertices(coloring);
    return m_Ids.count != 0;
}

// The summary is a copy of the levels. Build, Extend and MergeFrom change a level without updating
// it, so call this after them and before SetTerrainWaterBodies.
void CLakeList::RebuildSummary()
{
    m_WaterLevels.Clear();
    for (const Q_ListNode<int32_t>* node = m_Ids.head; node; node = node->next)
        if (const CLake* lake = FindLake(node->item))
            m_WaterLevels.AddTail({lake->m_nWaterId, lake->m_fLevel});
}

void CLakeList::GetWaterLevels(Q_List<Q_WaterLevel>& out) const
{
    // The summary itself is not a valid target. Other lists are filled from the lakes directly, so
    // they hold current levels even when the summary is behind.
    if (&out == &m_WaterLevels)
        return;
    out.Clear();
    for (const Q_ListNode<int32_t>* node = m_Ids.head; node; node = node->next)
        if (const CLake* lake = FindLake(node->item))
            out.AddTail({lake->m_nWaterId, lake->m_fLevel});
}

void CLakeList::SetTerrainWaterBodies(Q_Terrain& terrain) const
{
    terrain.m_waterBodies.Clear();
    for (const Q_ListNode<Q_WaterLevel>* node = m_WaterLevels.head; node; node = node->next)
        terrain.m_waterBodies.AddTail({node->item.id, node->item.level});
}

void CLakeList::ListVertices(Q_Terrain& terrain, const std::unordered_map<int32_t, CLake*>& lakes)
{
    m_nRepaired = 0;
    // The version that takes indices only raises this flag. It is cleared where all the water is
    // about to be looked at.
    m_bBothBits = false;
    const uint32_t vertexCount = terrain.m_nVertexColumns * terrain.m_nVertexRows;
    // The vertices with water or a water body, found band by band on the
    // helpers (a large map's are megabytes to read, and most are dry), then
    // taken in index order; a map of a few bands is read on this thread
    // alone, in less time than the helpers take to come.
    constexpr uint32_t kBandVertices = 8192, kBandsPerThread = 4;
    // Rounded up: 20000 vertices make 3 bands, the last from 16384 to 19999.
    const uint32_t bands = (vertexCount + kBandVertices - 1) / kBandVertices;
    std::vector<std::vector<uint32_t>> wet(bands);
    const Q_TerrainVertex* const all = terrain.m_pVertices;
    // Each band writes to its own vector, so the helpers need no lock, and joining the vectors in
    // band order gives ascending indices.
    Q_ParallelFor(bands, kBandsPerThread, [&](uint32_t firstBand, uint32_t endBand) {
        for (uint32_t band = firstBand; band < endBand; ++band)
            for (uint32_t k = band * kBandVertices, end = std::min(vertexCount, k + kBandVertices); k < end;
                 ++k)
                if (all[k].waterBody != 0 || (all[k].flags & kWaterBits))
                    wet[band].push_back(k);
    });
    for (const std::vector<uint32_t>& band : wet)
        ListVertices(terrain, lakes, band);
}

// Each index may come only once when ids change. If old id 3 becomes 7, a second visit would look
// up 7 among the old ids and dry the vertex or give it to the wrong lake.
void CLakeList::ListVertices(Q_Terrain& terrain, const std::unordered_map<int32_t, CLake*>& lakes,
                             const std::vector<uint32_t>& indices)
{
    for (uint32_t k : indices) {
        Q_TerrainVertex& vertex = terrain.m_pVertices[k];
        // An index list may name vertices that are dry by now; they are passed over and not
        // counted as repaired.
        if (vertex.waterBody == 0 && !(vertex.flags & kWaterBits))
            continue;
        auto at = vertex.waterBody ? lakes.find(vertex.waterBody) : lakes.end();
        if (at == lakes.end() || !(vertex.flags & kWaterBits)) {
            // Water of no known lake, or an id without water: dry ground.
            Dry(vertex);
            ++m_nRepaired;
            continue;
        }
        CLake& lake = *at->second;
        // After a rebuild the lake's id differs from the one the vertex was found by; after a
        // restore the two are equal.
        vertex.waterBody = lake.m_nWaterId;
        if ((vertex.flags & kWaterBits) == kWaterBits)
            m_bBothBits = true;
        // A vertex with both bits counts as under water.
        if (vertex.flags & kLake)
            lake.m_UnderWater.Add(&vertex);
        else
            lake.m_Shore.Add(&vertex);
    }
}

bool CLakeList::RebuildFromTerrain(CWedDoc& doc, Q_Terrain& terrain,
                                   const std::vector<uint32_t>* waterVertices)
{
    if (!terrain.m_pVertices || !m_pRecords)
        return false;
    Q_List<Q_WaterBody> bodies;
    terrain.GetWaterBodies(bodies);
    RemoveAll();
    // Old id -> new lake.  A repeated or zero id, or a body beyond the last
    // free record, makes no lake; its vertices are dried below.
    std::unordered_map<int32_t, CLake*> byOldId;
    for (const Q_ListNode<Q_WaterBody>* node = bodies.head; node; node = node->next) {
        // Testing the free list here keeps NewLake from returning null into the table, where
        // ListVertices would dereference it.
        if (node->item.id == 0 || byOldId.count(node->item.id) || !m_Free.head)
            continue;
        byOldId[node->item.id] = NewLake(doc, 0, node->item.level);
    }
    if (waterVertices) {
        m_nRepaired = 0;
        m_bBothBits = false;
        ListVertices(terrain, byOldId, *waterVertices);
    } else {
        ListVertices(terrain, byOldId);
    }
    // The order matters from here: colouring walks the lists just filled, and the terrain gets its
    // bodies from the summary. Until then its bodies still have the old ids.
    RebuildSummary();
    ColorAll(doc);
    SetTerrainWaterBodies(terrain);
    return true;
}

bool CLakeList::RestoreFromSummary(CWedDoc& doc, Q_Terrain& terrain, const Q_List<Q_WaterLevel>& levels,
                                   const Q_List<int32_t>& lakes, const Q_List<int32_t>& lakes2)
{
    (void)lakes, (void)lakes2;
    // All checks come before the lakes are replaced, so a refused restore leaves them as they
    // were.
    if (!terrain.m_pVertices || !m_pRecords || levels.count > kRecordCount)
        return false;
    // No lakes then and none now: no vertex carries a lake's id or bits, and
    // there is nothing to list (a walk over the whole map spared).
    if (!levels.count && m_ById.empty() && !terrain.m_waterBodies.count)
        return true;
    std::unordered_map<int32_t, CLake*> byId;
    ReplaceLakes(levels, byId);
    ListVertices(terrain, byId);
    RebuildSummary();
    ColorAll(doc);
    SetTerrainWaterBodies(terrain);
    return true;
}

void CLakeList::ReplaceLakes(const Q_List<Q_WaterLevel>& levels, std::unordered_map<int32_t, CLake*>& byId)
{
    // This empties m_WaterLevels, so `levels` has to be a list of the caller's own and not the one
    // GetWaterLevels refers to.
    RemoveAll();
    for (const Q_ListNode<Q_WaterLevel>* node = levels.head; node; node = node->next)
        if (CLake* lake = AddLake(0, node->item.level, node->item.id))
            byId[node->item.id] = lake;
}

bool CLakeList::RestoreFromSummary(CWedDoc& doc, Q_Terrain& terrain, const Q_List<Q_WaterLevel>& levels,
                                   const Q_List<int32_t>& restored)
{
    if (!terrain.m_pVertices || !m_pRecords || levels.count > kRecordCount)
        return false;
    if (!levels.count && m_ById.empty() && !terrain.m_waterBodies.count)
        return true;
    // With a both-bits vertex about, the lakes' lists may not cover all the water, so the whole
    // map is walked instead.
    if (m_bBothBits) {
        const Q_List<int32_t> none;
        return RestoreFromSummary(doc, terrain, levels, none, none);
    }
    // The vertices that may carry water: those on the lakes' lists (water
    // joins a lake's list as it comes) and those the Undo wrote back; taken
    // in index order, as a walk over the map would meet them.
    const uint32_t vertexCount = terrain.m_nVertexColumns * terrain.m_nVertexRows;
    // Gathered before ReplaceLakes, which empties the lists read here.
    std::vector<uint32_t> indices;
    for (const Q_ListNode<CLake*>* node = m_Used.head; node; node = node->next)
        for (const CLakeVertexList* list : {&node->item->m_Shore, &node->item->m_UnderWater,
                                            &node->item->m_FloodCandidates, &node->item->m_ShoreRechecks})
            for (const Q_ListNode<Q_TerrainVertex*>* vertex = list->Head(); vertex; vertex = vertex->next)
                indices.push_back(IndexOf(terrain, *vertex->item));
    for (const Q_ListNode<int32_t>* node = restored.head; node; node = node->next)
        if (node->item >= 0 && uint32_t(node->item) < vertexCount)
            indices.push_back(uint32_t(node->item));
    // A vertex can be on a lake's list and in `restored` as well. Sorting brings the repeats
    // together, which std::unique needs in order to remove them.
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    std::unordered_map<int32_t, CLake*> byId;
    ReplaceLakes(levels, byId);
    // Reset here because the ListVertices call below only adds to the count.
    m_nRepaired = 0;
    ListVertices(terrain, byId, indices);
    RebuildSummary();
    ColorAll(doc);
    SetTerrainWaterBodies(terrain);
    return true;
}

CWedTileArea CLakeList::TilesAround(const Q_Terrain& terrain, int32_t id) const
{
    CWedTileArea area;
    if (const CLake* lake = FindLake(id)) {
        // Both lists are needed: the shore vertices reach tiles that hold no under-water vertex.
        area.Add(Wed_TilesAroundRecords(terrain, lake->m_UnderWater.Head()));
        area.Add(Wed_TilesAroundRecords(terrain, lake->m_Shore.Head()));
    }
    return area;
}
