/*
 * Applies one dab of a terrain type to block corners and can take it back. Capture takes the
 * footprint and the type, and RedoOwn writes that type into the tile codes, saving each corner's
 * former state in m_SavedStates first. ResolveTileTransitions then gets the painted corners and
 * the same list. RestoreSavedStates walks the list backwards, both for UndoOwn and for a paint
 * whose fix-up fails.
 */
#include "CPaintTexturesStep.h"

#include "WedDoc.h"

#include "Q_Terrain.h"

namespace {

bool HasTextureData(const CWedDoc* doc)
{
    if (!doc || !doc->GetViewServices())
        return false;
    const Q_Terrain* terrain = doc->GetTerrain();
    return terrain && terrain->m_pVertices && terrain->m_pTileCodes;
}

} // namespace

CPaintTexturesStep::CPaintTexturesStep()
{
    m_strName = "Paint Textures";
    m_nIcon = WedStepIcon::kPaintTextures;
}

void CPaintTexturesStep::Capture(CWedDoc* doc)
{
    CaptureFootprint(doc);
    if (doc)
        m_nTerrainType = doc->m_nSelectedTerrainType;
}

int32_t CPaintTexturesStep::RedoOwn()
{
    if (!HasTextureData(m_pDoc) || !m_pDoc->m_pTileSet || m_nCount <= 0)
        return 0;
    CWedDoc& doc = *m_pDoc;
    Q_Terrain& terrain = *doc.GetTerrain();
    std::vector<uint8_t>& changed = Wed_TextureChangedFlags(doc);
    // A redo collects its states anew; leftovers of an earlier run would otherwise be restored
    // too.
    m_SavedStates.Clear();

    // Only block corners take a type.
    std::vector<CBrushVertex> painted;
    for (const CBrushVertex& entry : Wed_ChoosePaintVertices(doc, m_Footprint, m_nCount)) {
        // The far edge counts as a corner: with a width of 8, x = 8 is painted and x = 10 is
        // skipped.
        if (entry.x % 2 || entry.y % 2 || entry.x < 0 || entry.y < 0 ||
            uint32_t(entry.x) > terrain.m_nWidth || uint32_t(entry.y) > terrain.m_nHeight)
            continue;
        const int32_t index = entry.x + entry.y * int32_t(terrain.m_nVertexColumns);
        // Must come before the type is overwritten, or undo would save the new one.
        m_SavedStates.AddTail({index, terrain.m_pVertices[index].texture, terrain.m_pTileCodes[index]});
        terrain.m_pTileCodes[index] = m_nTerrainType;
        changed[size_t(index)] = 1;
        painted.push_back(entry);
    }

    if (!doc.GetViewServices()->ResolveTileTransitions(doc, painted, m_SavedStates)) {
        // The paint leaves no trace, and no step that does nothing is kept.
        RestoreSavedStates();
        return 0;
    }
    return 1;
}

int32_t CPaintTexturesStep::UndoOwn()
{
    if (!HasTextureData(m_pDoc))
        return 0;
    RestoreSavedStates();
    return 1;
}

void CPaintTexturesStep::RestoreSavedStates()
{
    CWedDoc& doc = *m_pDoc;
    Q_Terrain& terrain = *doc.GetTerrain();
    std::vector<uint8_t>& changed = Wed_TextureChangedFlags(doc);
    const int32_t columns = int32_t(terrain.m_nVertexColumns);
    const size_t vertices = changed.size();
    for (const Q_ListNode<CVertexTextureState>* node = m_SavedStates.tail; node; node = node->prev) {
        const CVertexTextureState& state = node->item;
        if (state.nIndex < 0 || size_t(state.nIndex) >= vertices)
            continue;
        changed[size_t(state.nIndex)] = 0;
        terrain.m_pTileCodes[state.nIndex] = state.nType;
        // The vertex's texture, and its block's where the vertex has one.
        terrain.m_pVertices[state.nIndex].texture = state.hTexture;
        // Index back to column and row: with 9 columns, index 20 is column 2, row 2.
        terrain.SetVertexTexture(state.nIndex % columns, state.nIndex / columns, state.hTexture);
    }
    // The document's selection returns to the type this step paints with.
    doc.m_nSelectedTerrainType = m_nTerrainType;
}
