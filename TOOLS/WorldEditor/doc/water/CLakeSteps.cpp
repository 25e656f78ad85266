/*
 * Applies and reverses the two lake strokes on the terrain's vertices. Capture has to come first,
 * because it copies the brush footprint and tool settings that RedoOwn works from. RedoOwn saves
 * each vertex before changing it, marks the patches around it, keeps that dirty state and
 * refreshes the terrain. UndoOwn relies on the lists RedoOwn filled: it writes the vertices back,
 * returns the dirty state and refreshes again. Painting lakes also edits the document's lake list,
 * so it records the water levels beforehand and runs a nested height-adjusting step once the
 * ground is final.
 */
#include "CLakeSteps.h"

#include "ViewLakes.h"
#include "WedDoc.h"
#include "WedFootprint.h"
#include "WedViewServices.h"

#include "Q_Terrain.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Writes the saved vertices back, last saved first.
void RestoreVertices(Q_Terrain& terrain, const Q_List<Q_TerrainVertex>& vertices,
                     const Q_List<int32_t>& indices)
{
    const uint32_t vertexCount = terrain.m_nVertexColumns * terrain.m_nVertexRows;
    // The two lists run in parallel, one index per saved vertex. Going backwards matters when a
    // vertex was saved twice: if index 7 was saved at height 1 and later at height 3, the 3 is
    // written first and the 1 last, so the oldest state wins.
    const Q_ListNode<Q_TerrainVertex>* saved = vertices.tail;
    for (const Q_ListNode<int32_t>* index = indices.tail; index && saved;
         index = index->prev, saved = saved->prev)
        if (index->item >= 0 && uint32_t(index->item) < vertexCount)
            terrain.m_pVertices[index->item] = saved->item;
}

int32_t BrushArea(const CTerrainBrush& brush)
{
    return int32_t(brush.m_nWidth * brush.m_nHeight);
}

} // namespace

// --- Paint Lakes ---

CPaintLakesStep::CPaintLakesStep()
{
    m_strName = "Paint Lakes";
    m_nIcon = WedStepIcon::kPaintLakes;
}

void CPaintLakesStep::Capture(CWedDoc* doc, CLakeStrokeGround* stroke)
{
    m_pDoc = doc;
    if (!doc)
        return;
    Wed_TakeFootprint(*doc, m_Footprint, m_nCount);
    const Q_Terrain* terrain = doc->GetTerrain();
    // Without a terrain or its vertices the count is 0, so every index fails the range test below,
    // gets a start height of 0 and the null terrain is never read.
    const uint32_t vertexCount =
        terrain && terrain->m_pVertices ? terrain->m_nVertexColumns * terrain->m_nVertexRows : 0;
    for (int32_t k = 0; k < m_nCount; ++k) {
        const int32_t index = m_Footprint[k].index;
        if (index < 0 || uint32_t(index) >= vertexCount) {
            m_StartHeights[k] = 0.0f;
            continue;
        }
        const float now = terrain->m_pVertices[index].height;
        // The stroke is given the current height, but its answer is what is kept, so a tick over
        // ground that an earlier tick lowered still starts from the height before the stroke.
        m_StartHeights[k] = stroke ? stroke->Note(index, now) : now;
    }
    // Cleared first, so that a missing view or list leaves no lakes from an earlier capture. With
    // m_AffectedLakes empty, RedoOwn makes a new lake.
    m_AffectedLakes.Clear();
    m_AffectedLakes2.Clear();
    if (IWedViewServices* view = doc->GetViewServices()) {
        if (const Q_List<int32_t>* lakes = view->GetAffectedLakes())
            m_AffectedLakes = *lakes;
        if (const Q_List<int32_t>* lakes = view->GetAffectedLakes2())
            m_AffectedLakes2 = *lakes;
    }
    // RedoOwn carves with these copies rather than the document's current settings, and UndoOwn
    // writes them back to the document.
    m_Brush.Copy(doc->m_CurrentBrush);
    m_ColorStart = doc->m_LakeColorStart;
    m_ColorEnd = doc->m_LakeColorEnd;
    m_fRangeStart = doc->m_fColorRangeStart;
    m_fRangeEnd = doc->m_fColorRangeEnd;
    m_fMaxLakeDepth = doc->m_fMaxLakeDepth;
}

int32_t CPaintLakesStep::RedoOwn()
{
    if (!Wed_StepHasVertices(m_pDoc) || !m_nCount)
        return 0;
    CWedDoc& doc = *m_pDoc;
    Q_Terrain& terrain = *doc.GetTerrain();
    CLakeList& lakes = doc.m_Lakes;

    // The first listed lake that exists takes the footprint; without one a
    // new lake is made, which needs a free record: decided before anything
    // changes.
    CLake* target = nullptr;
    for (const Q_ListNode<int32_t>* node = m_AffectedLakes.head; node && !target; node = node->next)
        target = lakes.FindLake(node->item);
    if (!target && !lakes.GetFreeCount())
        return 0;

    // Where everything stands before the step, taken before anything moves:
    // the carving below settles what stands on the ground, and a water
    // gather point it removes comes back with the step's Undo.
    m_AdjustStep.Set(&doc);
    Wed_BeginVertexEdit(doc, m_SavedVertices, m_SavedIndices);
    lakes.GetWaterLevels(m_LevelsBefore);
    // The merging, building and carving below all record through this one object into the step's
    // own lists. Patch marking, the changed area and UndoOwn later depend on those lists.
    CLakeUndo undo(terrain, m_SavedVertices, m_SavedIndices);

    if (target) {
        // The other listed lakes are folded into the target, each merged before it is deleted
        // because the merge reads from it. With ids 4, 9 and 12 where 4 no longer exists, 9 is the
        // target and 12 is merged into it.
        for (const Q_ListNode<int32_t>* node = m_AffectedLakes.head; node; node = node->next) {
            CLake* other = lakes.FindLake(node->item);
            if (!other || other == target)
                continue;
            target->MergeFrom(*other, &undo, doc);
            lakes.DeleteLake(other, &undo);
        }
        target->Extend(doc, &undo, m_Footprint, m_nCount);
    } else {
        // An id of 0 means this step has made no lake yet. If the old id is in use again or
        // AddLake gives nothing, NewLake below supplies a lake and its id is remembered instead.
        if (m_nMadeLakeId && !lakes.FindLake(m_nMadeLakeId))
            target = lakes.AddLake(0, 0.0f, m_nMadeLakeId);
        if (!target)
            target = lakes.NewLake(doc, 0, 0.0f);
        if (!target)
            return 0;
        m_nMadeLakeId = target->m_nWaterId;
        target->Build(doc, &undo, m_Footprint, m_nCount);
    }
    // The bed's refresh below rebuilds every patch the lake changed.
    for (const Q_ListNode<int32_t>* index = m_SavedIndices.head; index; index = index->next)
        Wed_MarkVertexPatches(doc, uint32_t(index->item));

    CLakeBedArgs bed;
    bed.pDoc = &doc;
    bed.pUndo = &undo;
    bed.pEntries = m_Footprint;
    bed.nCount = m_nCount;
    bed.pBrush = &m_Brush;
    bed.fMaxLakeDepth = m_fMaxLakeDepth;
    bed.colorStart = m_ColorStart;
    bed.colorEnd = m_ColorEnd;
    bed.fRangeStart = m_fRangeStart;
    bed.fRangeEnd = m_fRangeEnd;
    // Parallel to the footprint: entry k is the start height of the vertex in m_Footprint[k].
    bed.pStartHeights = m_StartHeights;
    CViewLakes::CarveLakeBed(bed, *target);

    // Carving can add vertices to the saved lists, so the marking runs again over the whole list
    // before the dirty patches are kept and refreshed.
    for (const Q_ListNode<int32_t>* index = m_SavedIndices.head; index; index = index->next)
        Wed_MarkVertexPatches(doc, uint32_t(index->item));
    m_LakeStep.Configure(&doc, 0, m_Footprint, m_nCount, &m_AffectedLakes);
    Wed_CopyLakesToView(doc, m_AffectedLakes, m_AffectedLakes2);
    Wed_KeepDirtyState(doc, m_PatchBits, m_DirtyPatches, m_ChangedVertices);
    terrain.RefreshPatches(doc.m_DirtyPatches, 0, 1);
    Q_List<Q_WaterLevel> levelsAfter;
    lakes.GetWaterLevels(levelsAfter);
    // A lake can gain ground without changing its level, so comparing levels is not enough: the
    // affected lakes and the made one are added as well.
    std::vector<int32_t> touched = Wed_ChangedLakes(m_LevelsBefore, levelsAfter);
    for (const Q_List<int32_t>* list : {&m_AffectedLakes, &m_AffectedLakes2})
        for (const Q_ListNode<int32_t>* node = list->head; node; node = node->next)
            touched.push_back(node->item);
    touched.push_back(m_nMadeLakeId);
    m_GroundArea = Wed_TilesOfLakeStep(doc, m_SavedIndices, std::move(touched));
    m_AdjustStep.SetChangedArea(m_GroundArea);
    // Runs last, when the carved heights and the changed area are both known.
    m_AdjustStep.Redo();
    return 1;
}

bool CPaintLakesStep::AddGroundArea(CWedTileArea& area) const
{
    if (m_GroundArea.IsEmpty())
        return false;
    area.Add(m_GroundArea);
    return true;
}

int32_t CPaintLakesStep::UndoOwn()
{
    if (!Wed_BeginVertexUndo(m_pDoc, m_Footprint, m_nCount, m_AffectedLakes, m_AffectedLakes2))
        return 0;
    CWedDoc& doc = *m_pDoc;
    Q_Terrain& terrain = *doc.GetTerrain();
    // Vertices and indices are restored in pairs, so with unequal counts some would land on the
    // wrong index; no vertex is written then.
    if (m_SavedVertices.count != m_SavedIndices.count)
        return 0;
    RestoreVertices(terrain, m_SavedVertices, m_SavedIndices);
    Wed_GiveBackDirtyState(doc, m_PatchBits, m_DirtyPatches, m_ChangedVertices);
    Wed_CopyLakesToView(doc, m_AffectedLakes, m_AffectedLakes2);

    doc.m_CurrentBrush.Copy(m_Brush);
    doc.m_fMaxLakeDepth = m_fMaxLakeDepth;
    doc.m_LakeColorStart = m_ColorStart;
    doc.m_LakeColorEnd = m_ColorEnd;
    doc.m_fColorRangeStart = m_fRangeStart;
    doc.m_fColorRangeEnd = m_fRangeEnd;
    // The lakes as they were: the restored vertices carry their old ids again.
    doc.m_Lakes.RestoreFromSummary(doc, terrain, m_LevelsBefore, m_SavedIndices);
    m_AdjustStep.Undo();
    terrain.RefreshPatches(doc.m_DirtyPatches, 1, 1);
    return 1;
}

int32_t CPaintLakesStep::GetSize() const
{
    // The lists are counted in units of four bytes, a saved vertex as 18 of them. 100 saved
    // vertices with their indices add 4 * (1800 + 100) = 7600.
    return CHistoryStep::GetSize() + m_AdjustStep.GetSize() + m_LakeStep.GetSize() +
           int32_t(4 * (m_AffectedLakes.count + 18 * m_SavedVertices.count + m_SavedIndices.count +
                        m_PatchBits.bitCount / 32 + m_DirtyPatches.count + m_ChangedVertices.count)) +
           18012 + 112 + 4 * BrushArea(m_Brush);
}

// --- Paint Water Translucency ---

CPaintWaterTranslucencyStep::CPaintWaterTranslucencyStep()
{
    m_strName = "Paint Water Translucency";
    m_nIcon = WedStepIcon::kPaintWaterTranslucency;
}

void CPaintWaterTranslucencyStep::Capture(CWedDoc* doc, int32_t direction)
{
    m_pDoc = doc;
    if (!doc)
        return;
    Wed_TakeFootprint(*doc, m_Footprint, m_nCount);
    m_nDirection = direction;
    m_Brush.Copy(doc->m_CurrentBrush);
    // Non-zero makes RedoOwn store the fixed value instead of blending.
    m_bUseFixed = doc->m_nLakeToolValue;
    m_fFixedValue = doc->m_fFixedTranslucency;
}

int32_t CPaintWaterTranslucencyStep::RedoOwn()
{
    if (!Wed_StepHasVertices(m_pDoc))
        return 0;
    CWedDoc& doc = *m_pDoc;
    Q_Terrain& terrain = *doc.GetTerrain();
    Wed_BeginVertexEdit(doc, m_SavedVertices, m_SavedIndices);
    if (!m_nCount)
        return 0;

    const float target = m_nDirection ? 0.0f : 1.0f;
    // Strength and weight are both held to 0..1, so a blend cannot pass its target.
    const float strength = std::clamp(m_Brush.m_fStrength, 0.0f, 1.0f);
    const uint32_t vertexCount = terrain.m_nVertexColumns * terrain.m_nVertexRows;
    for (int32_t k = 0; k < m_nCount; ++k) {
        const CBrushVertex& entry = m_Footprint[k];
        if (entry.index < 0 || uint32_t(entry.index) >= vertexCount)
            continue;
        Q_TerrainVertex& vertex = terrain.m_pVertices[entry.index];
        // Dry vertices are skipped before saving, so neither UndoOwn nor AddGroundArea touches
        // them.
        if (!(vertex.flags & Q_TerrainVertexFlags::kLake))
            continue;
        m_SavedVertices.AddTail(vertex);
        m_SavedIndices.AddTail(entry.index);
        const float alpha = float(vertex.GetTranslucency()) / 255.0f;
        // Weight sets how far the vertex would go, strength how much of that one tick covers. From
        // a stored 204 (0.8) towards 0 with weight 0.5, this gives 0.4; strength 0.25 then makes
        // the result 0.7, stored as 178.
        const float towards = alpha + (target - alpha) * std::clamp(entry.weight, 0.0f, 1.0f);
        float result = alpha + (towards - alpha) * strength;
        // The fixed value ignores direction, weight and strength, so all lake vertices in the
        // footprint end up equal.
        if (m_bUseFixed)
            result = m_fFixedValue;
        const int64_t stored = int64_t(std::max(result, 0.0f) * 255.0f);
        // The lowest stored value is 1, even when the result is 0.
        vertex.SetTranslucency(uint32_t(std::clamp<int64_t>(stored, 1, 255)));
        Wed_MarkVertexPatches(doc, uint32_t(entry.index));
    }
    Wed_KeepDirtyState(doc, m_PatchBits, m_DirtyPatches, m_ChangedVertices);
    terrain.RefreshPatches(doc.m_DirtyPatches, 0, 1);
    return 1;
}

int32_t CPaintWaterTranslucencyStep::UndoOwn()
{
    if (!Wed_StepHasVertices(m_pDoc))
        return 0;
    CWedDoc& doc = *m_pDoc;
    Q_Terrain& terrain = *doc.GetTerrain();
    Wed_PutFootprintBack(doc, m_Footprint, m_nCount);
    RestoreVertices(terrain, m_SavedVertices, m_SavedIndices);
    Wed_GiveBackDirtyState(doc, m_PatchBits, m_DirtyPatches, m_ChangedVertices);
    doc.m_CurrentBrush.Copy(m_Brush);
    terrain.RefreshPatches(doc.m_DirtyPatches, 0, 1);
    return 1;
}

bool CPaintWaterTranslucencyStep::AddGroundArea(CWedTileArea& area) const
{
    // Only the water's colour changed, at these vertices.
    if (const Q_Terrain* terrain = m_pDoc ? m_pDoc->GetTerrain() : nullptr)
        area.Add(Wed_TilesAroundIndices(*terrain, m_SavedIndices));
    // True even when there was no terrain and nothing was added.
    return true;
}

int32_t CPaintWaterTranslucencyStep::GetSize() const
{
    return CHistoryStep::GetSize() + 18072 +
           int32_t(4 * (18 * m_SavedVertices.count + m_SavedIndices.count + m_DirtyPatches.count +
                        m_ChangedVertices.count + m_PatchBits.bitCount / 32)) +
           4 * BrushArea(m_Brush);
}
