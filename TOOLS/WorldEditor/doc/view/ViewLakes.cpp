/*
 * Works out lake edits on the terrain's vertex grid. A tool tick goes into PaintLakes, which keeps
 * the brush on the ground as it was when the stroke began and hands a step to the stroke;
 * CarveLakeBed lowers the bed by the entries it is given. ReflowLakes then repairs lake membership
 * in a fixed order: RiseAndSink queues flood candidates and shore rechecks on the lakes,
 * FloodAffectedLakes consumes them, and merging and colouring come last. The passes share
 * m_AffectedLakes, which names the lakes to flood and merge, and m_Neighbours, a scratch list that
 * GetNeighbours overwrites.
 */
#include "ViewLakes.h"

#include "CLakeList.h"
#include "CLakeSteps.h"
#include "WedDoc.h"
#include "WedFootprint.h"
#include "WedStrings.h"
#include "WedStroke.h"

#include "Q_Terrain.h"

#include <algorithm>
#include <cmath>

namespace {

using Q_TerrainVertexFlags::kLake;
using Q_TerrainVertexFlags::kPinned;
using Q_TerrainVertexFlags::kShore;

// All bits set, so it is white in any channel order. The reflow gives it to vertices that leave a
// lake or sink into one; MergeAndColourAffectedLakes colours the affected lakes afterwards.
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Captures the arguments before the stroke applies the step, since Apply gets nothing but the step
// itself. The raw pointer is not used or deleted here after that call. The result tells the
// callers whether to report kStep or kNothing.
template <class Step, class... Args> bool AddLakeStep(CWedDoc& doc, CWedStroke& stroke, Args... args)
{
    auto* step = new Step;
    step->Capture(&doc, args...);
    return stroke.Apply(step);
}

// A linear search. MergeAndColourAffectedLakes uses it to see whether an earlier merge has already
// taken a lake off the list.
bool Contains(const Q_List<int32_t>& list, int32_t id)
{
    for (const Q_ListNode<int32_t>* node = list.head; node; node = node->next)
        if (node->item == id)
            return true;
    return false;
}

} // namespace

// try_emplace inserts only when the index is absent, so the first height wins: Note(7, 10) and a
// later Note(7, 6) both return 10.
float CLakeStrokeGround::Note(int32_t index, float current)
{
    return m_Heights.try_emplace(index, current).first->second;
}

// Unlike Note it records nothing, so searching for the ground under the cursor does not count as
// the stroke reaching a vertex.
float CLakeStrokeGround::HeightOf(int32_t index, float current) const
{
    const auto at = m_Heights.find(index);
    return at == m_Heights.end() ? current : at->second;
}

// Heights between vertices are interpolated over the tile's triangle. The terrain must be at least
// one tile wide and high, because m_nWidth - 1 would wrap at zero; Pick checks this before it
// calls.
float CLakeStrokeGround::GroundHeight(const Q_Terrain& terrain, float x, float y) const
{
    // The tile's two triangles as the terrain splits it: (c, r), (c + 1, r),
    // (c, r + 1) and (c + 1, r), (c + 1, r + 1), (c, r + 1).
    const uint32_t columns = terrain.m_nVertexColumns;
    // A tile is 2 units wide, so x = 5 gives fx = 2.5: column 2, u = 0.5. Positions off the map
    // are clamped to its edge.
    const float fx = std::clamp(0.5f * x, 0.0f, float(terrain.m_nWidth)),
                fy = std::clamp(0.5f * y, 0.0f, float(terrain.m_nHeight));
    // On the far edge fx equals m_nWidth; taking the last tile with u = 1 keeps column c + 1 on
    // the grid.
    const uint32_t c = std::min(uint32_t(fx), terrain.m_nWidth - 1),
                   r = std::min(uint32_t(fy), terrain.m_nHeight - 1);
    const float u = fx - float(c), v = fy - float(r);
    const auto h = [&](uint32_t column, uint32_t row) {
        const int32_t k = int32_t(column + row * columns);
        return HeightOf(k, terrain.m_pVertices[k].height);
    };
    const float h00 = h(c, r), h10 = h(c + 1, r), h01 = h(c, r + 1), h11 = h(c + 1, r + 1);
    // With h00 = 0, h10 = 2, h01 = 4 and h11 = 10, the point u = v = 0.25 gives 0 + 0.5 + 1 = 1.5,
    // and u = v = 0.75 gives 10 - 1.5 - 2 = 6.5 from the other triangle. On the diagonal u + v = 1
    // both formulas agree, so the surface has no step there.
    if (u + v <= 1.0f)
        return h00 + u * (h10 - h00) + v * (h01 - h00);
    return h11 + (1.0f - u) * (h01 - h11) + (1.0f - v) * (h10 - h11);
}

// Marches along the ray until a sample lies on or under the stroke's ground, then narrows the
// interval between the last sample above and that one. `hit` is written only on success.
bool CLakeStrokeGround::Pick(const Q_Terrain& terrain, const Q_Vec3& eye, const Q_Vec3& direction,
                             Q_Vec3& hit) const
{
    if (!terrain.m_pVertices || terrain.m_nWidth == 0 || terrain.m_nHeight == 0)
        return false;
    const float length =
        std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // Written as a negation so that a NaN length is refused along with zero.
    if (!(length > 0.0f))
        return false;
    const Q_Vec3 d(direction.x / length, direction.y / length, direction.z / length);
    const float width = 2.0f * float(terrain.m_nWidth), height = 2.0f * float(terrain.m_nHeight);
    const auto inside = [&](const Q_Vec3& p) {
        return p.x >= 0.0f && p.y >= 0.0f && p.x <= width && p.y <= height;
    };
    const auto at = [&](float t) { return Q_Vec3(eye.x + t * d.x, eye.y + t * d.y, eye.z + t * d.z); };
    // A point beyond the map's edge never counts as below, so a ray coming in from outside runs on
    // until it is over the map.
    const auto below = [&](float t) {
        const Q_Vec3 p = at(t);
        return inside(p) && p.z <= GroundHeight(terrain, p.x, p.y);
    };
    // Steps of a quarter tile along the ray, far enough to cross the map from
    // any eye, then halving onto the crossing.
    const float step = 0.5f;
    // The eye's coordinates bound its distance from the origin, and the map's size is added twice
    // for slack. An eye at (10, 20, 30) over 64 x 64 tiles gives 60 + 2 x 256 = 572 units.
    const float reach = std::fabs(eye.x) + std::fabs(eye.y) + std::fabs(eye.z) + 2.0f * (width + height);
    float before = 0.0f;
    for (float t = step; t <= reach; t += step) {
        if (!below(t)) {
            before = t;
            continue;
        }
        float after = t;
        // `after` stays a point below the ground throughout, so the result lies inside the map.
        // Halving 0.5 units 24 times leaves about 0.00000003, finer than floats resolve at usual
        // map coordinates.
        for (int i = 0; i < 24; ++i) {
            const float middle = 0.5f * (before + after);
            (below(middle) ? after : before) = middle;
        }
        hit = at(after);
        // Puts the point exactly on the surface, removing what the halving left over.
        hit.z = GroundHeight(terrain, hit.x, hit.y);
        return true;
    }
    return false;
}

// `w` is the number of columns, and the old content of `out` is dropped. On a grid 5 wide and 4
// high, vertex 0 gives 5, 6, 1 and vertex 7 gives 11, 12, 13, 6, 8, 1, 2, 3. The order matters to
// callers: it sets the order of the flood candidates and which touching lake is merged first.
void CViewLakes::GetNeighbours(int32_t k, int32_t w, int32_t rows, std::vector<int32_t>& out)
{
    out.clear();
    // Here a vertex can lie on two opposite edges at once, which the cases below do not cover. The
    // max with 1 avoids dividing by zero when the grid has no columns.
    if (w < 2 || rows < 2) {
        // A grid one vertex wide or high: whatever lies beside the vertex.
        const int32_t x = k % std::max(w, 1), y = k / std::max(w, 1);
        for (int32_t dy : {1, 0, -1})
            for (int32_t dx : {-1, 0, 1})
                if ((dx || dy) && x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < rows)
                    out.push_back(k + dx + dy * w);
        return;
    }
    const int32_t x = k % w, y = k / w;
    const bool first = y == 0, last = y == rows - 1, left = x == 0, right = x == w - 1;
    if (first && left)
        out = {k + w, k + w + 1, k + 1};
    else if (first && right)
        out = {k + w - 1, k + w, k - 1};
    else if (last && left)
        out = {k + 1, k - w + 1, k - w};
    else if (last && right)
        out = {k - 1, k - w - 1, k - w};
    else if (first)
        out = {k - 1, k + 1, k + w - 1, k + w, k + w + 1};
    else if (last)
        out = {k - 1, k + 1, k - w - 1, k - w, k - w + 1};
    else if (left)
        out = {k + w, k + w + 1, k + 1, k - w + 1, k - w};
    else if (right)
        out = {k + w - 1, k + w, k - 1, k - w - 1, k - w};
    else
        out = {k + w - 1, k + w, k + w + 1, k - 1, k + 1, k - w - 1, k - w, k - w + 1};
}

// `direction` matters only to translucency painting; carving ignores it. The stroke's first tick
// uses the footprint as it was already stamped, and later ticks stamp it again from the ray.
CViewLakes::Result CViewLakes::PaintLakes(CWedDoc& doc, int32_t direction, CWedStroke& stroke,
                                          const Q_Vec3* eye, const Q_Vec3* rayDirection)
{
    if (doc.m_nLakeToolMode)
        return PaintWaterTranslucency(doc, direction, stroke);
    // A stroke without a step yet is a new one, so heights noted by an earlier stroke must be
    // dropped before anything is carved against them.
    if (!stroke.HasStep() || !m_Stroke.IsActive())
        m_Stroke.Begin();
    else if (eye && rayDirection && doc.GetTerrain()) {
        // The brush stays on the ground the stroke began on: the pit it
        // carves does not draw it along the ray.
        Q_Vec3 hit;
        // When the ray misses the map, the footprint from before stays in use.
        if (m_Stroke.Pick(*doc.GetTerrain(), *eye, *rayDirection, hit))
            Wed_StampBrushFootprint(doc, hit, &m_AffectedLakes, &m_AffectedLakes2);
    }
    // Both sides count: a 4 x 4 brush passes, a 4 x 3 brush does not.
    const bool bigEnough = doc.m_CurrentBrush.m_nWidth >= 4 && doc.m_CurrentBrush.m_nHeight >= 4;
    if (doc.GetTerrain() && doc.m_nFootprintCount > 0) {
        if (!bigEnough) {
            doc.ShowMessage(IDS_LAKE_BRUSH_TOO_SMALL);
            return Result::kMessage;
        }
        // The step receives the stroke's ground by pointer, so m_Stroke has to outlive the step's
        // use of it.
        return AddLakeStep<CPaintLakesStep>(doc, stroke, &m_Stroke) ? Result::kStep : Result::kNothing;
    }
    // Reached without terrain or with an empty footprint. A brush that is too small is reported
    // first even then.
    doc.ShowMessage(bigEnough ? IDS_LAKE_NEEDS_TERRAIN : IDS_LAKE_BRUSH_TOO_SMALL);
    return Result::kMessage;
}

CViewLakes::Result CViewLakes::PaintWaterTranslucency(CWedDoc& doc, int32_t direction, CWedStroke& stroke)
{
    return AddLakeStep<CPaintWaterTranslucencyStep>(doc, stroke, direction) ? Result::kStep
                                                                            : Result::kNothing;
}

// Only vertices already flagged as lake are lowered, and entries off the grid are skipped. Heights
// are written first, then the lake summary and the terrain's water bodies are brought up to date,
// and the objects are settled last, on the final ground.
void CViewLakes::CarveLakeBed(const CLakeBedArgs& args, CLake& lake)
{
    if (!args.pDoc || !args.pDoc->GetTerrain() || !args.pDoc->GetTerrain()->m_pVertices)
        return;
    CWedDoc& doc = *args.pDoc;
    Q_Terrain& terrain = *doc.GetTerrain();
    const uint32_t vertexCount = terrain.m_nVertexColumns * terrain.m_nVertexRows;
    // With a level of 10 and a maximum depth of 5 the floor is 5.5.
    const float floor = lake.m_fLevel + 0.5f - args.fMaxLakeDepth;
    const float strength = args.pBrush ? args.pBrush->m_fStrength : 0.0f;
    for (int32_t k = 0; args.pEntries && k < args.nCount; ++k) {
        const CBrushVertex& entry = args.pEntries[k];
        if (entry.index < 0 || uint32_t(entry.index) >= vertexCount)
            continue;
        Q_TerrainVertex& vertex = terrain.m_pVertices[entry.index];
        if (!(vertex.flags & kLake))
            continue;
        // The rule once, against the ground the stroke began on; a vertex the
        // stroke lowered further already stays where it is.
        const float start = args.pStartHeights && args.pStartHeights[k] == args.pStartHeights[k]
                                ? args.pStartHeights[k]
                                : vertex.height;
        // A NaN start height, the one value unequal to itself, means none is known, and the
        // current height stands in. With floor 5.5, start 9, weight 0.5 and strength 1 the result
        // is 9 - 1 = 8, and a second tick gives 8 again, so holding the brush still does not dig
        // deeper.
        float height = std::max(floor, start - 2.0f * entry.weight * strength);
        // If the stroke has already brought this vertex to 7, a rule result of 8 must not lift it
        // again.
        if (vertex.height < start)
            height = std::min(height, vertex.height);
        // Has to come before the height is written, or undo would keep the carved value.
        if (args.pUndo)
            args.pUndo->Save(vertex);
        vertex.height = height;
        Wed_MarkVertexPatches(doc, uint32_t(entry.index));
    }
    doc.m_Lakes.RebuildSummary();
    doc.m_Lakes.SetTerrainWaterBodies(terrain);
    lake.ColorVertices(CLakeColoring{args.colorStart, args.colorEnd, args.fRangeStart, args.fRangeEnd});
    terrain.RefreshPatches(doc.m_DirtyPatches, 1, 1);
    doc.SettleObjectsOnTerrain();
}

// Call it before changing the vertex. Without an undo object the reflow runs the same and saves
// nothing.
void CViewLakes::ReflowGrid::Save(const Q_TerrainVertex& vertex) const
{
    if (undo)
        undo->Save(vertex);
}

bool CViewLakes::ReflowLakes(CWedDoc& doc, bool selectionMode, const CBrushVertex* entries, int32_t count,
                             CLakeUndo* undo)
{
    Q_Terrain* terrain = doc.GetTerrain();
    if (!terrain || !terrain->m_pVertices)
        return false;
    const ReflowGrid grid{terrain->m_pVertices, int32_t(terrain->m_nVertexColumns),
                          int32_t(terrain->m_nVertexRows), undo};

    std::vector<CBrushVertex> examined;
    // Both sources are copied into one list, so RiseAndSink need not know where the vertices came
    // from.
    if (selectionMode) {
        for (const Q_ListNode<CBrushVertex>* node = doc.m_Selection.head; node; node = node->next)
            examined.push_back(node->item);
    } else {
        if (!entries) {
            entries = doc.m_Footprint;
            count = doc.m_nFootprintCount;
        }
        examined.assign(entries, entries + std::max(count, 0));
    }
    m_Neighbours.clear();

    // Must run before the flood, which starts from the candidates and rechecks this leaves on the
    // lakes.
    RiseAndSink(doc.m_Lakes, grid, examined);
    // The flood may cover at most twice the edit's own vertices.
    FloodAffectedLakes(doc, grid, 2 * std::max(count, 0));
    MergeAndColourAffectedLakes(doc, undo);
    doc.m_Lakes.RebuildSummary();
    doc.m_Lakes.SetTerrainWaterBodies(*terrain);
    return true;
}

// Entries off the grid or without a known lake are skipped. A height equal to the level counts as
// under water: at level 10, a vertex at 10.0 stays in and one at 10.1 leaves.
void CViewLakes::RiseAndSink(CLakeList& lakes, const ReflowGrid& grid,
                             const std::vector<CBrushVertex>& examined)
{
    Q_TerrainVertex* vertices = grid.vertices;
    for (const CBrushVertex& entry : examined) {
        if (entry.index < 0 || entry.index >= grid.columns * grid.rows)
            continue;
        Q_TerrainVertex& vertex = vertices[entry.index];
        CLake* lake = vertex.waterBody ? lakes.FindLake(vertex.waterBody) : nullptr;
        if (!lake)
            continue;
        const float level = lake->m_fLevel;
        const bool under = lake->m_UnderWater.Contains(&vertex);
        if (under && vertex.height > level) {
            grid.Save(vertex);
            // The vertex is stripped of its lake completely first; it belongs to the lake again
            // only if the neighbour test below makes it shore.
            lake->m_UnderWater.Remove(&vertex);
            vertex.color = kWhite;
            vertex.flags &= ~kLake;
            vertex.waterBody = 0;
            GetNeighbours(entry.index, grid.columns, grid.rows, m_Neighbours);
            // The height test is needed besides the membership test: a neighbour raised by the
            // same edit but not yet examined is still listed as under water.
            for (int32_t n : m_Neighbours)
                if (lake->m_UnderWater.Contains(&vertices[n]) && vertices[n].height <= level) {
                    lake->JoinShore(vertex);
                    break;
                }
            // These may just have lost their last contact with the water. KeepTheFlood decides,
            // once the flood is known.
            for (int32_t n : m_Neighbours)
                if (lake->m_Shore.Contains(&vertices[n]))
                    lake->m_ShoreRechecks.Add(&vertices[n]);
        } else if (!under && vertex.height <= level) {
            grid.Save(vertex);
            lake->JoinUnderWater(vertex);
            vertex.color = kWhite;
            // Only vertices of no lake are queued; those of another lake are left to the merge.
            GetNeighbours(entry.index, grid.columns, grid.rows, m_Neighbours);
            for (int32_t n : m_Neighbours)
                if (!vertices[n].waterBody)
                    lake->m_FloodCandidates.Add(&vertices[n]);
        }
    }
}

void CViewLakes::FloodAffectedLakes(CWedDoc& doc, const ReflowGrid& grid, int32_t limit)
{
    // `next` is read up front because KeepTheFlood may remove this node from the list.
    for (Q_ListNode<int32_t>*node = m_AffectedLakes.head, *next = nullptr; node; node = next) {
        next = node->next;
        CLake* lake = doc.m_Lakes.FindLake(node->item);
        if (!lake)
            continue;
        // The flood marks the vertices at once but leaves the lake's own sets alone. Until
        // KeepTheFlood adds them, these two lists are all that is needed to take the marks back.
        std::vector<Q_TerrainVertex*> flooded, shore;
        FloodLowGround(*lake, grid, flooded, shore);
        bool deleted = false;
        // Only flooded vertices count, not new shore. An edit of 25 vertices has a limit of 50: a
        // flood of 50 is kept, one of 51 is refused.
        if (int32_t(flooded.size()) > limit)
            DropBelowLowestShore(doc, *lake, grid, flooded, shore);
        else
            deleted = KeepTheFlood(doc, *lake, node, grid, flooded, shore);
        // After a deletion the lake must not be touched any more.
        if (!deleted) {
            lake->m_FloodCandidates.Clear();
            lake->m_ShoreRechecks.Clear();
        }
    }
}

// The candidate list doubles as the work queue and grows during the walk, which counts on Add
// placing new entries behind the current one. The flood ends because a vertex gets its water id
// before its neighbours are queued, and vertices with an id are passed over.
void CViewLakes::FloodLowGround(CLake& lake, const ReflowGrid& grid, std::vector<Q_TerrainVertex*>& flooded,
                                std::vector<Q_TerrainVertex*>& shore)
{
    const float surface = lake.m_fLevel;
    for (const Q_ListNode<Q_TerrainVertex*>* candidate = lake.m_FloodCandidates.Head(); candidate;
         candidate = candidate->next) {
        Q_TerrainVertex& vertex = *candidate->item;
        // May have been claimed since it was queued, for instance by a lake flooded earlier in
        // this reflow.
        if (vertex.waterBody)
            continue;
        grid.Save(vertex);
        vertex.waterBody = lake.m_nWaterId;
        // Higher ground becomes shore and queues no neighbours, so the water does not pass over
        // it. At level 10, a vertex at 10.0 floods and one at 10.2 is shore.
        if (vertex.height > surface) {
            vertex.flags |= kShore;
            shore.push_back(&vertex);
            continue;
        }
        vertex.flags = (vertex.flags & ~kPinned) | kLake;
        flooded.push_back(&vertex);
        GetNeighbours(int32_t(&vertex - grid.vertices), grid.columns, grid.rows, m_Neighbours);
        for (int32_t n : m_Neighbours)
            if (!grid.vertices[n].waterBody)
                lake.m_FloodCandidates.Add(&grid.vertices[n]);
    }
}

void CViewLakes::DropBelowLowestShore(CWedDoc& doc, CLake& lake, const ReflowGrid& grid,
                                      const std::vector<Q_TerrainVertex*>& flooded,
                                      const std::vector<Q_TerrainVertex*>& shore)
{
    // The flood went too far: the water stays where it was, and the lake
    // drops to below its lowest shore instead.
    Q_TerrainVertex* vertices = grid.vertices;
    const float surface = lake.m_fLevel;
    for (const std::vector<Q_TerrainVertex*>* list : {&flooded, &shore})
        for (Q_TerrainVertex* vertex : *list) {
            vertex->flags &= ~(kLake | kShore);
            vertex->waterBody = 0;
        }
    // Water vertices beside dry ground become the new shore. They are collected first because
    // JoinShore may change the set being walked.
    std::vector<Q_TerrainVertex*> toShore;
    for (const Q_ListNode<Q_TerrainVertex*>* under = lake.m_UnderWater.Head(); under; under = under->next) {
        GetNeighbours(int32_t(under->item - vertices), grid.columns, grid.rows, m_Neighbours);
        for (int32_t n : m_Neighbours)
            if (!vertices[n].waterBody) {
                toShore.push_back(under->item);
                break;
            }
    }
    for (Q_TerrainVertex* vertex : toShore) {
        grid.Save(*vertex);
        lake.JoinShore(*vertex);
    }
    // The cap keeps the level from rising. From a surface of 10, a lowest shore of 9.2 gives a
    // level of 8.7, while one of 12 is cut to 10.5 and leaves the level at 10.
    const float lowest = std::min(surface + 0.5f, lake.GetLowestShore(surface + 0.5f));
    lake.m_fLevel = lowest - 0.5f;
    lake.FindShore(doc, lowest, grid.undo);
    // Keeps under-water vertices at or below the lowered level: with the level at 8.7, a vertex at
    // 9.5 is pushed down to 8.2.
    for (const Q_ListNode<Q_TerrainVertex*>* under = lake.m_UnderWater.Head(); under; under = under->next)
        if (under->item->height > lake.m_fLevel) {
            grid.Save(*under->item);
            under->item->height = lake.m_fLevel - 0.5f;
        }
}

bool CViewLakes::KeepTheFlood(CWedDoc& doc, CLake& lake, Q_ListNode<int32_t>* node, const ReflowGrid& grid,
                              const std::vector<Q_TerrainVertex*>& flooded,
                              const std::vector<Q_TerrainVertex*>& shore)
{
    Q_TerrainVertex* vertices = grid.vertices;
    // The flood joins first, so that the recheck counts newly flooded vertices as water.
    for (Q_TerrainVertex* vertex : flooded)
        lake.m_UnderWater.Add(vertex);
    for (Q_TerrainVertex* vertex : shore)
        lake.m_Shore.Add(vertex);
    // A shore vertex that no longer touches the water leaves the shore; a
    // lake left without shore is deleted.
    for (const Q_ListNode<Q_TerrainVertex*>* recheck = lake.m_ShoreRechecks.Head(); recheck;
         recheck = recheck->next) {
        Q_TerrainVertex& vertex = *recheck->item;
        // A queued vertex may have gone under water since and is then no longer shore.
        if (!lake.m_Shore.Contains(&vertex))
            continue;
        GetNeighbours(int32_t(&vertex - vertices), grid.columns, grid.rows, m_Neighbours);
        const bool touchesWater = std::any_of(m_Neighbours.begin(), m_Neighbours.end(), [&](int32_t n) {
            return lake.m_UnderWater.Contains(&vertices[n]);
        });
        if (touchesWater)
            continue;
        grid.Save(vertex);
        vertex.waterBody = 0;
        vertex.flags &= ~kShore;
        vertex.color = kWhite;
        lake.m_Shore.Remove(&vertex);
        if (lake.m_Shore.IsEmpty()) {
            // The node leaves the list while the lake's deletion is still to come, and returning
            // at once avoids reading the recheck list of a deleted lake.
            m_AffectedLakes.Remove(node);
            doc.m_Lakes.DeleteLake(&lake, grid.undo);
            return true;
        }
    }
    return false;
}

void CViewLakes::MergeAndColourAffectedLakes(CWedDoc& doc, CLakeUndo* undo)
{
    // The ids are copied because merging removes entries from m_AffectedLakes during the loop.
    std::vector<int32_t> ids;
    for (const Q_ListNode<int32_t>* node = m_AffectedLakes.head; node; node = node->next)
        ids.push_back(node->item);
    for (int32_t id : ids) {
        CLake* lake = doc.m_Lakes.FindLake(id);
        // With ids 3 and 5, lake 3 may absorb lake 5; the turn of 5 is then skipped.
        if (!lake || !Contains(m_AffectedLakes, id))
            continue;
        // Merging comes before colouring so that vertices taken over are coloured with the lake
        // that now holds them.
        MergeTouchingLakes(doc, *lake, undo);
        lake->ColorVertices(doc);
    }
}

void CViewLakes::MergeTouchingLakes(CWedDoc& doc, CLake& lake, CLakeUndo* undo)
{
    Q_Terrain* terrain = doc.GetTerrain();
    if (!terrain || !terrain->m_pVertices)
        return;
    const int32_t columns = int32_t(terrain->m_nVertexColumns), rows = int32_t(terrain->m_nVertexRows);
    Q_TerrainVertex* vertices = terrain->m_pVertices;
    for (const Q_ListNode<Q_TerrainVertex*>* node = lake.m_UnderWater.Head(); node; node = node->next) {
        GetNeighbours(int32_t(node->item - vertices), columns, rows, m_Neighbours);
        for (int32_t n : m_Neighbours) {
            const Q_TerrainVertex& neighbour = vertices[n];
            // Only another lake's water counts as touching; a neighbour that is merely its shore
            // does not cause a merge.
            if (!neighbour.waterBody || neighbour.waterBody == lake.m_nWaterId || !(neighbour.flags & kLake))
                continue;
            CLake* other = doc.m_Lakes.FindLake(neighbour.waterBody);
            if (!other)
                continue;
            // The id is read before DeleteLake, since `other` must not be used afterwards.
            // MergeFrom in turn has to run while the other lake still exists.
            const int32_t otherId = other->m_nWaterId;
            lake.MergeFrom(*other, undo, doc);
            doc.m_Lakes.DeleteLake(other, undo);
            m_AffectedLakes.RemoveValue(otherId);
            break;
        }
    }
}
