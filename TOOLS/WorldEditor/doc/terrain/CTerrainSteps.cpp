/*
 * Carries out, reverts and sizes the undo steps that change terrain heights. A tool captures
 * footprint, lakes and parameters first; CTerrainStep::RedoOwn then picks the vertices, asks the
 * concrete step's NewHeight for each height, lets the lake step reflow the water and the adjust
 * step settle placed things. UndoOwn puts vertices, lakes and things back in that order. The
 * vertex loop and the lake reflow share one pair of lists, saved vertices and their indices, which
 * must stay parallel because Undo walks them together.
 */
#include "CTerrainSteps.h"

#include "WedDoc.h"
#include "WedFootprint.h"
#include "WedViewServices.h"

#include "Q_Terrain.h"
#include "win32/Win32Time.h"

#include <algorithm>
#include <utility>

namespace {

// CTerrainStep::RedoOwn clamps each new height to these limits, whatever the kind of step; Undo
// writes saved vertices back unclamped.
constexpr float kMinHeight = -60.0f;
constexpr float kMaxHeight = 60.0f;

// Whether the terrain's lakes still have the ids and levels of the list.
bool SameWaterBodies(const Q_List<Q_WaterBody>& before, const Q_Terrain& terrain)
{
    Q_List<Q_WaterBody> now;
    terrain.GetWaterBodies(now);
    // With equal counts the loop below reaches the end of both lists together. Lakes are compared
    // by position, so the same lakes in another order count as a change.
    if (now.count != before.count)
        return false;
    for (const Q_ListNode<Q_WaterBody>*a = before.head, *b = now.head; a && b; a = a->next, b = b->next)
        if (a->item.id != b->item.id || !(a->item.level == b->item.level))
            return false;
    return true;
}

// Takes ids and levels by value, so a list made before the reflow can be compared with one made
// after it.
Q_List<Q_WaterLevel> WaterLevelsOf(const Q_Terrain& terrain)
{
    Q_List<Q_WaterBody> bodies;
    terrain.GetWaterBodies(bodies);
    Q_List<Q_WaterLevel> levels;
    for (const Q_ListNode<Q_WaterBody>* body = bodies.head; body; body = body->next)
        levels.AddTail(Q_WaterLevel{body->item.id, body->item.level});
    return levels;
}

void AddLakes(std::vector<int32_t>& ids, const Q_List<int32_t>& lakes)
{
    for (const Q_ListNode<int32_t>* lake = lakes.head; lake; lake = lake->next)
        ids.push_back(lake->item);
}

int32_t BrushCopySize(const CTerrainBrush& brush)
{
    // Counts 4 bytes per brush cell whether or not the falloff map is built: a 10x10 brush gives
    // 60 + 400 = 460.
    return int32_t(60 + 4 * brush.m_nWidth * brush.m_nHeight);
}

} // namespace

void Wed_CopyLakesToView(CWedDoc& doc, const Q_List<int32_t>& lakes, const Q_List<int32_t>& lakes2)
{
    IWedViewServices* view = doc.GetViewServices();
    if (!view)
        return;
    if (Q_List<int32_t>* target = view->GetAffectedLakes())
        *target = lakes;
    if (Q_List<int32_t>* target = view->GetAffectedLakes2())
        *target = lakes2;
}

bool Wed_StepHasVertices(const CWedDoc* doc)
{
    return doc && doc->GetViewServices() && doc->GetTerrain() && doc->GetTerrain()->m_pVertices;
}

// Checks first and touches nothing on failure, so a caller that gets false can simply stop.
bool Wed_BeginVertexUndo(CWedDoc* doc, const CBrushVertex* footprint, int32_t count,
                         const Q_List<int32_t>& lakes, const Q_List<int32_t>& lakes2)
{
    if (!Wed_StepHasVertices(doc))
        return false;
    Wed_PutFootprintBack(*doc, footprint, count);
    Wed_CopyLakesToView(*doc, lakes, lakes2);
    return true;
}

CWedTileArea Wed_TilesOfLakeStep(const CWedDoc& doc, const Q_List<int32_t>& savedIndices,
                                 std::vector<int32_t> lakes)
{
    const Q_Terrain* terrain = doc.GetTerrain();
    if (!terrain)
        return CWedTileArea();
    CWedTileArea area = Wed_TilesAroundIndices(*terrain, savedIndices);
    // A lake is often listed more than once (changed in level, touched by the
    // stroke and made by it): its vertices are walked once.
    std::sort(lakes.begin(), lakes.end());
    // unique drops only neighbouring duplicates, which is why the ids are sorted first: 7, 3, 7
    // becomes 3, 7, 7 and then 3, 7. The list is passed by value, so the caller's order is
    // untouched.
    lakes.erase(std::unique(lakes.begin(), lakes.end()), lakes.end());
    for (int32_t id : lakes)
        area.Add(doc.m_Lakes.TilesAround(*terrain, id));
    return area;
}

// Compares both ways to catch lakes that changed level, vanished or appeared. A lake with a new
// level is found by both loops and listed twice: before 1 at 5 and 2 at 3, after 1 at 6 and 3 at
// 2, gives 1, 2, 1, 3. Wed_TilesOfLakeStep removes the repeats.
std::vector<int32_t> Wed_ChangedLakes(const Q_List<Q_WaterLevel>& before, const Q_List<Q_WaterLevel>& after)
{
    std::vector<int32_t> changed;
    const auto missing = [](const Q_List<Q_WaterLevel>& in, const Q_WaterLevel& lake) {
        for (const Q_ListNode<Q_WaterLevel>* node = in.head; node; node = node->next)
            if (node->item.id == lake.id)
                return !(node->item.level == lake.level);
        return true;
    };
    for (const Q_ListNode<Q_WaterLevel>* node = before.head; node; node = node->next)
        if (missing(after, node->item))
            changed.push_back(node->item.id);
    for (const Q_ListNode<Q_WaterLevel>* node = after.head; node; node = node->next)
        if (missing(before, node->item))
            changed.push_back(node->item.id);
    return changed;
}

// --- CAdjustHeightsStep ---

CAdjustHeightsStep::CAdjustHeightsStep()
{
    m_strName = "AdjustHeights";
    m_nIcon = WedStepIcon::kAdjustHeights;
}

// Has to run before things are settled, since the snapshot is what Undo returns them to. It also
// empties the changed area, so SetChangedArea must come after it.
void CAdjustHeightsStep::Set(CWedDoc* doc)
{
    m_pDoc = doc;
    m_Snapshot.Clear();
    m_ChangedArea = CWedTileArea();
    if (doc)
        doc->TakePositionSnapshot(m_Snapshot);
}

int32_t CAdjustHeightsStep::RedoOwn()
{
    if (!m_pDoc)
        return 0;
    // An empty area means no bound is known, not that nothing changed, so the settling is then
    // done without one.
    if (m_ChangedArea.IsEmpty())
        m_pDoc->SettleObjectsOnTerrain();
    else
        m_pDoc->SettleObjectsOnTerrain(m_ChangedArea);
    return 1;
}

int32_t CAdjustHeightsStep::UndoOwn()
{
    if (!m_pDoc)
        return 0;
    // Things go back to their recorded places and are not settled again, so one that did not rest
    // on the ground before the edit also returns exactly.
    m_pDoc->RestorePositionSnapshot(m_Snapshot);
    return 1;
}

int32_t CAdjustHeightsStep::GetSize() const
{
    return CHistoryStep::GetSize() + int32_t(28 * m_Snapshot.count);
}

// --- CSmoothLakeStep ---

CSmoothLakeStep::CSmoothLakeStep()
{
    m_strName = "SmoothLake";
    m_nIcon = WedStepIcon::kLakes;
}

// Keeps the footprint and lake pointers without copying what they point to, so both must outlive
// the step's last Redo and Undo. CTerrainStep passes its own members. A null document leaves the
// earlier settings in place.
void CSmoothLakeStep::Configure(CWedDoc* doc, int32_t selectionMode, const CBrushVertex* footprint,
                                int32_t count, Q_List<int32_t>* lakes)
{
    if (!doc)
        return;
    m_pDoc = doc;
    m_bSelectionMode = selectionMode;
    m_pFootprint = footprint;
    m_nFootprintCount = count;
    m_pLakes = lakes;
    m_SavedLevels.Clear();
    // The levels are read now, so Configure must be called before the reflow whose effect they
    // undo.
    doc->m_Lakes.GetWaterLevels(m_SavedLevels);
}

int32_t CSmoothLakeStep::RedoOwn()
{
    if (!m_pDoc || !m_pDoc->GetViewServices())
        return 0;
    IWedViewServices* view = m_pDoc->GetViewServices();
    if (m_pLakes)
        if (Q_List<int32_t>* target = view->GetAffectedLakes())
            *target = *m_pLakes;
    // With both lists set, the reflow gets an undo recorder on them, so the vertices it changes
    // join those the stroke saved. Without them it runs unrecorded, and UndoOwn has to work from
    // the lake list instead.
    if (m_pSavedVertices && m_pSavedIndices && m_pDoc->GetTerrain()) {
        CLakeUndo undo(*m_pDoc->GetTerrain(), *m_pSavedVertices, *m_pSavedIndices);
        view->ReflowLakes(*m_pDoc, m_bSelectionMode != 0, m_pFootprint, m_nFootprintCount, &undo);
    } else {
        view->ReflowLakes(*m_pDoc, m_bSelectionMode != 0, m_pFootprint, m_nFootprintCount, nullptr);
    }
    return 1;
}

// Expects the stroke's vertices to be back already, as CTerrainStep::UndoOwn arranges by restoring
// them before it calls this step.
int32_t CSmoothLakeStep::UndoOwn()
{
    if (!m_pDoc || !m_pDoc->GetTerrain())
        return 0;
    // The stroke's own Undo wrote back the vertices it saved: only those and
    // the lakes' own need listing again.
    if (m_pSavedIndices)
        return m_pDoc->m_Lakes.RestoreFromSummary(*m_pDoc, *m_pDoc->GetTerrain(), m_SavedLevels, *m_pSavedIndices)
                   ? 1
                   : 0;
    static const Q_List<int32_t> kNoLakes;
    return m_pDoc->m_Lakes.RestoreFromSummary(*m_pDoc, *m_pDoc->GetTerrain(), m_SavedLevels,
                                              m_pLakes ? *m_pLakes : kNoLakes, kNoLakes)
               ? 1
               : 0;
}

int32_t CSmoothLakeStep::GetSize() const
{
    return CHistoryStep::GetSize() + int32_t(8 * m_SavedLevels.count) + 20;
}

// --- CTerrainStep ---

void CTerrainStep::CaptureFootprint(CWedDoc* doc)
{
    // Stored even when null, so a later Redo or Undo stops at Wed_StepHasVertices.
    m_pDoc = doc;
    if (!doc)
        return;
    Wed_TakeFootprint(*doc, m_Footprint, m_nCount);
    m_AffectedLakes.Clear();
    m_AffectedLakes2.Clear();
    // The lake lists are copied because Wed_CopyLakesToView overwrites the view's own whenever a
    // step is redone or undone. They were cleared first, so without a view they are empty, which
    // RedoOwn reads as no lakes touched.
    if (IWedViewServices* view = doc->GetViewServices()) {
        if (const Q_List<int32_t>* lakes = view->GetAffectedLakes())
            m_AffectedLakes = *lakes;
        if (const Q_List<int32_t>* lakes = view->GetAffectedLakes2())
            m_AffectedLakes2 = *lakes;
    }
}

int32_t CTerrainStep::RedoOwn()
{
    if (!Wed_StepHasVertices(m_pDoc))
        return 0;
    CWedDoc& doc = *m_pDoc;
    Q_Terrain& terrain = *doc.GetTerrain();
    // The lighting of the heights as they are before the step, unless it is
    // remembered already: an Undo of the step then relights only its ground.
    doc.PrepareGroundLight();
    Wed_BeginVertexEdit(doc, m_SavedVertices, m_SavedIndices);
    // Every Redo lists the vertices it changes afresh.
    m_ChangedVertices.Clear();

    // The vertices to change, with the weight each carries.
    std::vector<CBrushVertex> chosen;
    bool selectionMode = false;
    const Choice choice = GetChoice();
    if (choice == Choice::kSelection) {
        // A selection without a footprint fails before any height has changed. With neither, the
        // step goes on with no vertices and still reflows and settles.
        if (doc.m_Selection.count && !m_nCount)
            return 0;
        selectionMode = true;
        for (const Q_ListNode<CBrushVertex>* node = doc.m_Selection.head; node; node = node->next)
            chosen.push_back(node->item);
    } else {
        if (!m_nCount)
            return 0;
        // The selection narrows the footprint. If no selected vertex lies under it, the chosen
        // list stays empty; it does not fall back to the whole footprint.
        if (choice == Choice::kSelectionInFootprint && doc.m_Selection.count) {
            selectionMode = true;
            for (const Q_ListNode<CBrushVertex>* node = doc.m_Selection.head; node; node = node->next)
                if (Wed_IsVertexInFootprint(m_nCount, m_Footprint, node->item))
                    chosen.push_back(node->item);
        } else {
            chosen.assign(m_Footprint, m_Footprint + m_nCount);
        }
    }

    // Must precede the first NewHeight: the roughen step restarts its random numbers here.
    BeginRedo();
    const uint32_t vertexCount = terrain.m_nVertexColumns * terrain.m_nVertexRows;
    for (const CBrushVertex& entry : chosen) {
        // The vertices are checked against the present grid; an index outside it is skipped and
        // not saved either, so the two saved lists stay in step.
        if (entry.index < 0 || uint32_t(entry.index) >= vertexCount)
            continue;
        Q_TerrainVertex& vertex = terrain.m_pVertices[entry.index];
        // The whole vertex is saved before its height is overwritten. Heights change in place, so
        // a NewHeight that looks at neighbours sees those already done in this loop.
        m_SavedVertices.AddTail(vertex);
        m_SavedIndices.AddTail(entry.index);
        // Painting up from 59.5 with weight and strength 1 asks for 61.5 and gets 60.
        vertex.height =
            std::clamp(NewHeight(doc, entry.index, vertex.height, entry.weight), kMinHeight, kMaxHeight);
        doc.m_ChangedVertices.AddTail(entry);
        // Points into the terrain's vertex array, so these entries hold only while that array
        // stays where it is.
        m_ChangedVertices.AddTail(&vertex);
        Wed_MarkVertexPatches(doc, uint32_t(entry.index));
    }

    m_LakeStep.Configure(&doc, selectionMode ? 1 : 0, m_Footprint, m_nCount, &m_AffectedLakes);
    // From here the reflow appends to the same two lists, after the entries of the loop above.
    m_LakeStep.SetUndoLists(&m_SavedVertices, &m_SavedIndices);
    // Lakes and levels are noted before the reflow changes them; the comparison after it decides
    // how much ground has to be redone.
    Q_List<Q_WaterBody> lakesBefore;
    terrain.GetWaterBodies(lakesBefore);
    const Q_List<Q_WaterLevel> levelsBefore = WaterLevelsOf(terrain);
    const uint32_t savedBeforeReflow = m_SavedIndices.count;
    if (!m_LakeStep.Redo()) {
        // A step that fails is thrown away: leave no change it could not undo.
        RestoreSavedVertices(terrain);
        terrain.RefreshPatches(doc.m_DirtyPatches, 0, 0);
        return 0;
    }
    // The water may have spread beyond the edit: those patches are drawn again too.
    if (m_SavedIndices.count != savedBeforeReflow)
        for (const Q_ListNode<int32_t>* index = m_SavedIndices.head; index; index = index->next)
            Wed_MarkVertexPatches(doc, uint32_t(index->item));
    Wed_CopyLakesToView(doc, m_AffectedLakes, m_AffectedLakes2);
    // Kept only now, when the reflow's patches are marked too, because Undo refreshes exactly this
    // list.
    m_PatchBits = doc.m_DirtyPatchBits;
    m_DirtyPatches = doc.m_DirtyPatches;
    terrain.RefreshPatches(doc.m_DirtyPatches, 0, 0);
    // Set comes after the heights changed but before anything is settled, so the snapshot still
    // holds the old positions. The area follows in SetChangedArea, because Set would empty it.
    m_AdjustStep.Set(&doc);
    // Without lakes in play the ground changed under the edited vertices
    // only; with them also where the lakes' refresh changed vertices (it
    // saved them) and over the lakes the stroke touched or whose level it
    // changed.  The passability needs redoing there alone.
    CWedTileArea changed = Wed_TilesAroundVertices(terrain, doc.m_ChangedVertices);
    if (m_AffectedLakes.count || !SameWaterBodies(lakesBefore, terrain)) {
        std::vector<int32_t> lakes = Wed_ChangedLakes(levelsBefore, WaterLevelsOf(terrain));
        AddLakes(lakes, m_AffectedLakes);
        AddLakes(lakes, m_AffectedLakes2);
        changed.Add(Wed_TilesOfLakeStep(doc, m_SavedIndices, std::move(lakes)));
    }
    m_AdjustStep.SetChangedArea(changed);
    m_AdjustStep.Redo();
    return 1;
}

// Vertices go back first, then the lakes that depend on them, then placed things; the patches are
// refreshed once all of that is in place.
int32_t CTerrainStep::UndoOwn()
{
    if (!Wed_BeginVertexUndo(m_pDoc, m_Footprint, m_nCount, m_AffectedLakes, m_AffectedLakes2))
        return 0;
    CWedDoc& doc = *m_pDoc;
    Q_Terrain& terrain = *doc.GetTerrain();

    RestoreSavedVertices(terrain);

    doc.m_DirtyPatchBits = m_PatchBits;
    doc.m_DirtyPatches = m_DirtyPatches;
    doc.m_ChangedVertices.Clear();
    // The changed list is rebuilt from the saved indices, so it includes vertices the reflow
    // touched. Rows follow one another in the index: with 129 columns, index 300 is x = 42, y = 2.
    for (const Q_ListNode<int32_t>* index = m_SavedIndices.head; index; index = index->next) {
        CBrushVertex entry;
        entry.index = index->item;
        entry.x = int32_t(uint32_t(index->item) % terrain.m_nVertexColumns);
        entry.y = int32_t(uint32_t(index->item) / terrain.m_nVertexColumns);
        doc.m_ChangedVertices.AddTail(entry);
    }
    if (!m_LakeStep.Undo())
        return 0;
    Wed_CopyLakesToView(doc, m_AffectedLakes, m_AffectedLakes2);
    if (!m_AdjustStep.Undo())
        return 0;
    terrain.RefreshPatches(doc.m_DirtyPatches, 0, 0);
    RestoreBrush(doc);
    return 1;
}

// Returns false and leaves the caller's area as it was when no Redo has set one.
bool CTerrainStep::AddGroundArea(CWedTileArea& area) const
{
    // The tiles the Redo bounded the passability's rebuild to.
    if (m_AdjustStep.m_ChangedArea.IsEmpty())
        return false;
    area.Add(m_AdjustStep.m_ChangedArea);
    return true;
}

// Pairs the lists from their tails. If vertex 5 was saved at height 2 by the stroke and at 4 by
// the reflow, it gets 4 first and 2 last. The lists are not emptied, since UndoOwn still reads the
// indices afterwards.
void CTerrainStep::RestoreSavedVertices(Q_Terrain& terrain)
{
    // Last saved first, so a vertex saved twice ends as it was before.
    const uint32_t vertexCount = terrain.m_nVertexColumns * terrain.m_nVertexRows;
    const Q_ListNode<Q_TerrainVertex>* saved = m_SavedVertices.tail;
    for (const Q_ListNode<int32_t>* index = m_SavedIndices.tail; index && saved;
         index = index->prev, saved = saved->prev)
        if (index->item >= 0 && uint32_t(index->item) < vertexCount)
            terrain.m_pVertices[index->item] = saved->item;
}

int32_t CTerrainStep::GetSize() const
{
    // Saved vertices usually weigh most, at 18 units of 4 bytes: 100 of them with their indices
    // add 4 * (1800 + 100) = 7600.
    return CHistoryStep::GetSize() + m_AdjustStep.GetSize() + m_LakeStep.GetSize() +
           int32_t(4 * (m_AffectedLakes.count + 18 * m_SavedVertices.count + m_SavedIndices.count +
                        m_PatchBits.bitCount / 32 + m_DirtyPatches.count + m_ChangedVertices.count)) +
           18012 + GetExtraSize();
}

// --- the five kinds ---

CFlattenTerrainStep::CFlattenTerrainStep()
{
    m_strName = "Flatten Terrain";
    m_nIcon = WedStepIcon::kFlattenTerrain;
}

void CFlattenTerrainStep::Capture(CWedDoc* doc, float height)
{
    CaptureFootprint(doc);
    m_fHeight = height;
}

CMoveSelectedVertsStep::CMoveSelectedVertsStep()
{
    m_strName = "Move Selected Verts";
    m_nIcon = WedStepIcon::kMoveSelectedVerts;
}

void CMoveSelectedVertsStep::Capture(CWedDoc* doc, float amount)
{
    CaptureFootprint(doc);
    m_fAmount = amount;
}

CPaintHeightStep::CPaintHeightStep()
{
    m_strName = "Paint Height";
    m_nIcon = WedStepIcon::kPaintHeight;
}

// The copy includes the falloff map, so changing the document's brush later does not alter what a
// Redo paints.
void CBrushTerrainStep::CaptureBrush(CWedDoc* doc)
{
    CaptureFootprint(doc);
    if (doc)
        m_Brush.Copy(doc->m_CurrentBrush);
}

// Called at the end of a successful Undo: the brush the stroke was made with becomes the current
// one again.
void CBrushTerrainStep::RestoreBrush(CWedDoc& doc)
{
    doc.m_CurrentBrush.Copy(m_Brush);
}

int32_t CBrushTerrainStep::GetExtraSize() const
{
    return BrushCopySize(m_Brush);
}

void CPaintHeightStep::Capture(CWedDoc* doc, int32_t raise)
{
    CaptureBrush(doc);
    m_bRaise = raise;
}

float CPaintHeightStep::NewHeight(CWedDoc&, int32_t, float height, float weight)
{
    // A vertex of weight 0.5 under a brush of strength 1 moves by 1. The strength comes from the
    // step's own brush copy, the weight from the chosen vertex.
    const float change = 2.0f * weight * m_Brush.m_fStrength;
    return m_bRaise ? height + change : height - change;
}

CSmoothTerrainStep::CSmoothTerrainStep()
{
    m_strName = "Smooth Terrain";
    m_nIcon = WedStepIcon::kSmoothTerrain;
}

void CSmoothTerrainStep::Capture(CWedDoc* doc, int32_t centreWeight)
{
    CaptureBrush(doc);
    m_nCentreWeight = centreWeight;
}

// Averages the vertex, counted m_nCentreWeight times, with its eight neighbours: weight 8, height
// 10 and neighbours all at 2 give (80 + 16) / 16 = 6. Neighbours are read from the live terrain,
// so the result depends on the order in which RedoOwn visits the vertices.
float CSmoothTerrainStep::NewHeight(CWedDoc& doc, int32_t index, float height, float)
{
    const Q_Terrain& terrain = *doc.GetTerrain();
    const int32_t columns = int32_t(terrain.m_nVertexColumns), rows = int32_t(terrain.m_nVertexRows);
    const int32_t x = index % columns, y = index / columns;
    float sum = 0.0f;
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            if (!dx && !dy)
                continue;
            const int32_t nx = x + dx, ny = y + dy;
            // A neighbour off the grid counts with the vertex's own height.
            sum += (nx < 0 || ny < 0 || nx >= columns || ny >= rows)
                       ? height
                       : terrain.m_pVertices[nx + ny * columns].height;
        }
    const int32_t divisor = m_nCentreWeight + 8;
    // A centre weight of -8 makes the divisor zero; the height is then 0.
    return divisor ? (float(m_nCentreWeight) * height + sum) / float(divisor) : 0.0f;
}

CRoughenTerrainStep::CRoughenTerrainStep()
{
    m_strName = "Roughen Terrain";
    m_nIcon = WedStepIcon::kRoughenTerrain;
}

void CRoughenTerrainStep::Capture(CWedDoc* doc, float roughness)
{
    CaptureFootprint(doc);
    m_fRoughness = roughness;
    // The seed is fixed once per stroke, so each Redo can repeat the same roughness.
    m_nSeed = Win32_TimeGetTime();
}

void CRoughenTerrainStep::BeginRedo()
{
    // Starting again from the stored seed matters: a generator left running from the last Redo
    // would give other heights.
    m_Random = Q_Random();
    m_Random.Seed(m_nSeed);
}

float CRoughenTerrainStep::NewHeight(CWedDoc&, int32_t, float height, float)
{
    // Takes the next random number for each vertex, so equal results also need the same vertices
    // in the same order. The brush weight is ignored: height 10 with roughness 2 lands between 8
    // and 12 anywhere under the brush.
    return m_Random.NextFloat(height - m_fRoughness, height + m_fRoughness);
}
