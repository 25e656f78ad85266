/*
 * Answers passability queries from the document's two bit sets and turns its selections into the
 * lists the scene pass draws as highlights. Without a document, the queries report nothing blocked
 * and both lists come out empty. The lists belong to the host and are refilled on each call, while
 * the box rectangle stays in the input object.
 */
#include "ViewDocScene.h"

#include "Q_Terrain.h"

bool CWedDocSceneHost::HasPassabilityGrid(int32_t category)
{
    return m_pDoc && m_pDoc->m_World.HasPathGrid(category);
}

int32_t CWedDocSceneHost::GetPassabilityClass(uint32_t column, uint32_t row)
{
    const Q_Terrain* terrain = m_pDoc ? m_pDoc->GetTerrain() : nullptr;
    if (!terrain || column >= terrain->m_nWidth || row >= terrain->m_nHeight)
        return 0;
    m_pDoc->MakePendingPassability();
    // One bit per tile in both sets: passable by the ground, left open by the painted mask.
    const uint32_t tile = column + row * terrain->m_nWidth;
    auto set = [tile](const Q_BitSet& bits) { return tile < bits.bitCount && bits.TestBit(tile) != 0; };
    const bool passable = set(m_pDoc->m_PassableBits);
    // The ground decides first: a tile clear in m_PassableBits gives 1 whatever the mask holds,
    // and one set there but clear in the mask gives 2.
    if (passable && set(m_pDoc->m_MaskBits))
        return 0;
    return passable ? 2 : 1;
}

void CWedDocSceneHost::CollectHighlights(CViewSceneState& state)
{
    m_selection.clear();
    m_footprint.clear();
    if (m_pDoc) {
        const CWedDoc& doc = *m_pDoc;
        if (!doc.m_bGameCameraActive)
            for (auto* node = doc.m_Selection.head; node; node = node->next)
                m_selection.push_back({static_cast<uint32_t>(node->item.index),
                                       CViewScene::SelectionSpecular(node->item.border != 0)});
        // Entries with zero weight get no highlight, and the count is capped at the array's size.
        if (CViewScene::FootprintHighlightShown(doc.m_nToolMode, doc.m_nPickMode,
                                                doc.m_nPassabilityPaint != 0))
            for (int32_t i = 0; i < doc.m_nFootprintCount && i < static_cast<int32_t>(CWedDoc::kFootprintMax);
                 ++i)
                if (doc.m_Footprint[i].weight > 0.0f)
                    m_footprint.push_back({static_cast<uint32_t>(doc.m_Footprint[i].index),
                                           CViewScene::FootprintSpecular(doc.m_Footprint[i].weight)});
    }
    state.selection = m_selection;
    state.footprint = m_footprint;
    state.pSelectionBox = m_pInput && m_pInput->IsBoxActive() ? m_pInput->m_boxRect : nullptr;
}
