/*
 * Carries out one tick of the forest or rice brush and lets it be undone and redone. Capture
 * copies the footprint and empties the change list; the first RedoOwn then walks the chosen
 * vertices, alters the document and records each success twice, as a vertex in m_Changed and as a
 * copy in m_Trees or m_Plants. Later calls choose nothing and only replay those records. An index
 * must therefore mean the same change in both lists, so a vertex is recorded only together with
 * its copy.
 */
#include "CVegetationSteps.h"

#include "WedDoc.h"

#include "Q_Terrain.h"

#include <algorithm>

// Belongs before the first Redo: it leaves m_bApplied and the stored copies as they are.
void CVegetationStepBase::Capture(CWedDoc* doc, int32_t mode)
{
    CaptureFootprint(doc);
    m_nMode = mode;
    m_nChangedCount = 0;
    std::fill(std::begin(m_Changed), std::end(m_Changed), CBrushVertex());
}

// --- Paint Forest ---

CPaintForestStep::CPaintForestStep()
{
    m_strName = "Paint Forest";
    m_nIcon = WedStepIcon::kPaintForest;
}

int32_t CPaintForestStep::RedoOwn()
{
    // Leaves m_bApplied false, so a Redo that could not run does not count as the first one.
    if (!IsReady(m_pDoc) || !m_nCount)
        return 0;
    CWedDoc& doc = *m_pDoc;
    CForest& forest = doc.m_Forest;
    const Q_Terrain& terrain = *doc.GetTerrain();
    forest.SetCatalog(&doc.m_ModelCatalog);
    if (m_bApplied) {
        // Again after an Undo: the very trees of the first time.
        Replay(
            false, [&](size_t k) { forest.InsertTree(&doc, m_Trees[k]); },
            [&](const CBrushVertex& entry) { forest.RemoveTree(&doc, entry.y, entry.x); });
        return 1;
    }
    // One tree a forest cell: the brush reaches the grid of every fourth
    // vertex, every sixth within a selection.
    const int32_t grid = doc.m_Selection.count ? 6 : 4;
    const int32_t health = doc.m_nForestToolWords[1], spare = doc.m_nForestToolWords[2];
    m_Trees.clear();
    for (const CBrushVertex& entry : ChosenVertices()) {
        // With a grid of 4, vertex (8, 12) passes and (8, 13) does not. The negative tests come
        // before the unsigned casts, and a full change list skips the entry before the forest is
        // touched, so no tree changes unrecorded.
        if (entry.x < 0 || entry.y < 0 || entry.x % grid || entry.y % grid ||
            uint32_t(entry.x) >= terrain.m_nWidth || uint32_t(entry.y) >= terrain.m_nHeight ||
            m_nChangedCount >= int32_t(CWedDoc::kFootprintMax))
            continue;
        const int32_t cell = forest.CellIndexOf(terrain, entry.y, entry.x);
        if (cell < 0)
            continue;
        if (m_nMode == kPlant) {
            if (!forest.AddTree(&doc, entry.y, entry.x, health, spare))
                continue;
            // Read back from the forest after planting, so the copy holds whatever AddTree gave
            // the tree and a later Redo restores that very one.
            m_Trees.push_back(*forest.GetTreeInCell(uint32_t(cell)));
        } else {
            const CForestTree* tree = forest.GetTreeInCell(uint32_t(cell));
            if (!tree)
                continue;
            // Copied while the tree still stands, because the pointer is the forest's own. The
            // copy is stored only after the removal succeeds, which keeps m_Trees in step with
            // m_Changed.
            const CForestTree copy = *tree;
            if (!forest.RemoveTree(&doc, entry.y, entry.x))
                continue;
            m_Trees.push_back(copy);
        }
        m_Changed[m_nChangedCount++] = entry;
    }
    // Set even when nothing changed; a later Redo then replays zero changes and still returns 1.
    m_bApplied = true;
    return 1;
}

int32_t CPaintForestStep::UndoOwn()
{
    if (!IsReady(m_pDoc))
        return 0;
    if (!m_nChangedCount)
        return 1;
    CWedDoc& doc = *m_pDoc;
    doc.m_Forest.SetCatalog(&doc.m_ModelCatalog);
    // Walks from the last change to the first. After planting three trees it removes 2, 1, 0;
    // after removing three it puts back 2, 1, 0.
    Replay(
        true, [&](size_t k) { doc.m_Forest.InsertTree(&doc, m_Trees[k]); },
        [&](const CBrushVertex& entry) { doc.m_Forest.RemoveTree(&doc, entry.y, entry.x); });
    return 1;
}

// --- Paint Rice ---

CPaintRiceStep::CPaintRiceStep()
{
    m_strName = "Paint Rice";
    m_nIcon = WedStepIcon::kPaintRice;
}

int32_t CPaintRiceStep::RedoOwn()
{
    if (!IsReady(m_pDoc) || !m_nCount)
        return 0;
    CWedDoc& doc = *m_pDoc;
    CRiceField& rice = doc.m_Rice;
    Q_Terrain* terrain = doc.GetTerrain();
    if (m_bApplied) {
        Replay(
            false, [&](size_t k) { rice.InsertPlant(m_Plants[k]); },
            [&](const CBrushVertex& entry) { rice.RemovePlant(terrain, entry.y, entry.x); });
        return 1;
    }
    const int32_t health = doc.m_nForestToolWords[1], spare = doc.m_nForestToolWords[2];
    m_Plants.clear();
    // Unlike the forest there is no grid: each chosen vertex is tried, and AddPlant itself refuses
    // border tiles and tiles already taken.
    for (const CBrushVertex& entry : ChosenVertices()) {
        if (m_nChangedCount >= int32_t(CWedDoc::kFootprintMax))
            break;
        if (m_nMode == kPlant) {
            if (!rice.AddPlant(terrain, entry.y, entry.x, health, spare))
                continue;
            m_Plants.push_back(*rice.PlantAt(*terrain, entry.y, entry.x));
        } else {
            const CRicePlant* plant = rice.PlantAt(*terrain, entry.y, entry.x);
            if (!plant)
                continue;
            // The field owns its plants, so the copy has to be made before RemovePlant.
            const CRicePlant copy = *plant;
            if (!rice.RemovePlant(terrain, entry.y, entry.x))
                continue;
            m_Plants.push_back(copy);
        }
        m_Changed[m_nChangedCount++] = entry;
    }
    m_bApplied = true;
    return 1;
}

int32_t CPaintRiceStep::UndoOwn()
{
    if (!IsReady(m_pDoc))
        return 0;
    if (!m_nChangedCount)
        return 1;
    CWedDoc& doc = *m_pDoc;
    Replay(
        true, [&](size_t k) { doc.m_Rice.InsertPlant(m_Plants[k]); },
        [&](const CBrushVertex& entry) { doc.m_Rice.RemovePlant(doc.GetTerrain(), entry.y, entry.x); });
    return 1;
}
