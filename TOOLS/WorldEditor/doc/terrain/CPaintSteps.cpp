/*
 * Carries out and reverses two terrain brush strokes, one on vertex colours and one on the
 * passability mask. Capture must come first: it stores the document, the footprint and the tool
 * settings in the step, and RedoOwn and UndoOwn then work from those. The colour step saves old
 * colours to put back, while the passability step records only the cells it flipped and flips them
 * again. Both return 0 without a terrain, and both finish by bringing derived state up to date,
 * through a patch refresh or a passability recomputation.
 */
#include "CPaintSteps.h"
#include "WedTileArea.h"

#include "WedDoc.h"
#include "WedFootprint.h"

#include "Q_Color.h"
#include "Q_Terrain.h"

#include <algorithm>
#include <vector>

namespace {

// The order matters: each pointer is tested before the next test goes through it.
bool HasTerrain(const CWedDoc* doc)
{
    return doc && doc->GetViewServices() && doc->GetTerrain() && doc->GetTerrain()->m_pVertices;
}

// The vertices a paint step paints: the selected ones under the footprint,
// or the footprint when nothing is selected.
std::vector<CBrushVertex> ChooseVertices(const CWedDoc& doc, const CBrushVertex* footprint, int32_t count)
{
    // With a selection, the entries returned are the selection's own, so their weights come from
    // there and not from the footprint. The result is empty when no selected vertex lies under the
    // footprint.
    std::vector<CBrushVertex> chosen;
    if (doc.m_Selection.count) {
        for (const Q_ListNode<CBrushVertex>* node = doc.m_Selection.head; node; node = node->next)
            if (Wed_IsVertexInFootprint(count, footprint, node->item))
                chosen.push_back(node->item);
    } else {
        chosen.assign(footprint, footprint + count);
    }
    return chosen;
}

// COLORREF (red lowest) to ARGB.
uint32_t ToArgb(uint32_t colorref)
{
    if (colorref == 0xFFFFFFFFu)
        return colorref;
    // Red and blue swap places and alpha becomes opaque: 0x00102030 gives 0xFF302010.
    return 0xFF000000u | (colorref & 0xFF) << 16 | (colorref >> 8 & 0xFF) << 8 | (colorref >> 16 & 0xFF);
}

} // namespace

bool CPaintStepBase::IsReady(const CWedDoc* doc)
{
    return HasTerrain(doc);
}

std::vector<CBrushVertex> CPaintStepBase::ChosenVertices() const
{
    // The selection is read at the time of the call, not at capture, so the result can change
    // while the step exists.
    return m_pDoc ? ChooseVertices(*m_pDoc, m_Footprint, m_nCount) : std::vector<CBrushVertex>();
}

void CPaintStepBase::CaptureFootprint(CWedDoc* doc)
{
    // Stored even when null; HasTerrain then makes a later Redo or Undo return 0.
    m_pDoc = doc;
    if (!doc)
        return;
    Wed_TakeFootprint(*doc, m_Footprint, m_nCount);
}

// --- Paint Vertex Color ---

CPaintVertexColorStep::CPaintVertexColorStep()
{
    m_strName = "Paint Vertex Color";
    m_nIcon = WedStepIcon::kPaintVertexColor;
}

void CPaintVertexColorStep::Capture(CWedDoc* doc, bool erase)
{
    CaptureFootprint(doc);
    if (!doc)
        return;
    // Erasing is painting with opaque white, so RedoOwn needs no separate case for it.
    m_dwPaintColor = erase ? 0xFFFFFFFFu : doc->m_dwPaintColor;
    // The step keeps its own brush, so a Redo uses the strength of the original stroke even if
    // another brush has been chosen since.
    m_Brush.Copy(doc->m_CurrentBrush);
}

int32_t CPaintVertexColorStep::RedoOwn()
{
    if (!HasTerrain(m_pDoc))
        return 0;
    CWedDoc& doc = *m_pDoc;
    Q_Terrain& terrain = *doc.GetTerrain();
    Wed_BeginVertexEdit(doc, m_SavedColors, m_SavedIndices);

    // With a vertex selection the colour tool paints nothing (the step still
    // counts as an edit).
    if (!doc.m_Selection.count) {
        if (!m_nCount)
            return 0;
        const Q_Color target(ToArgb(m_dwPaintColor));
        const uint32_t vertices = terrain.m_nVertexColumns * terrain.m_nVertexRows;
        for (int32_t k = 0; k < m_nCount; ++k) {
            const CBrushVertex& entry = m_Footprint[k];
            if (entry.index < 0 || uint32_t(entry.index) >= vertices)
                continue;
            Q_TerrainVertex& vertex = terrain.m_pVertices[entry.index];
            // Colour and index are added in pairs, before the vertex changes and even for lake
            // vertices that keep their colour. UndoOwn walks both lists together and relies on
            // this pairing.
            m_SavedColors.AddTail(vertex.color);
            m_SavedIndices.AddTail(entry.index);
            const Q_Color current(vertex.color | 0xFF000000u);
            Q_Color towards, result;
            // The two blends multiply: weight 0.5 goes halfway to the target, and strength 0.5
            // then takes half of that, so the vertex moves a quarter of the way.
            towards.Lerp(current, target, entry.weight);
            result.Lerp(current, towards, m_Brush.m_fStrength);
            // Under water the colour belongs to the lake colouring.
            if (!(vertex.flags & Q_TerrainVertexFlags::kLake))
                vertex.color = result.packed;
            doc.m_ChangedVertices.AddTail(entry);
            Wed_MarkVertexPatches(doc, uint32_t(entry.index));
        }
    }
    // Runs after the loop has gathered the stroke's vertices and patches; UndoOwn passes the same
    // three members to Wed_GiveBackDirtyState.
    Wed_KeepDirtyState(doc, m_PatchBits, m_DirtyPatches, m_ChangedVertices);
    // Relit, so that the colour shows while the stroke runs and after a Redo.
    terrain.RefreshPatches(doc.m_DirtyPatches, 0, 1);
    return 1;
}

int32_t CPaintVertexColorStep::UndoOwn()
{
    if (!HasTerrain(m_pDoc))
        return 0;
    CWedDoc& doc = *m_pDoc;
    Q_Terrain& terrain = *doc.GetTerrain();
    Wed_PutFootprintBack(doc, m_Footprint, m_nCount);
    const uint32_t vertices = terrain.m_nVertexColumns * terrain.m_nVertexRows;
    // Last saved first, so a vertex painted twice gets its first colour back.
    const Q_ListNode<uint32_t>* color = m_SavedColors.tail;
    for (const Q_ListNode<int32_t>* index = m_SavedIndices.tail; index && color;
         index = index->prev, color = color->prev)
        if (index->item >= 0 && uint32_t(index->item) < vertices)
            terrain.m_pVertices[index->item].color = color->item;
    // Must precede the refresh, which works on the document's dirty patches.
    Wed_GiveBackDirtyState(doc, m_PatchBits, m_DirtyPatches, m_ChangedVertices);
    terrain.RefreshPatches(doc.m_DirtyPatches, 0, 1);
    doc.m_dwPaintColor = m_dwPaintColor;
    doc.m_CurrentBrush.Copy(m_Brush);
    return 1;
}

bool CPaintVertexColorStep::AddGroundArea(CWedTileArea& area) const
{
    if (!HasTerrain(m_pDoc))
        return false;
    // The area comes from the vertices recorded by the stroke, not from the footprint.
    area.Add(Wed_TilesAroundVertices(*m_pDoc->GetTerrain(), m_ChangedVertices));
    return true;
}

int32_t CPaintVertexColorStep::GetSize() const
{
    // Counted elements are charged four bytes each, and patch bits as 32-bit words, so 4096 bits
    // add 512 bytes.
    return CHistoryStep::GetSize() + 18072 +
           int32_t(4 * (m_SavedColors.count + m_SavedIndices.count + m_DirtyPatches.count +
                        m_ChangedVertices.count + m_PatchBits.bitCount / 32 +
                        m_Brush.m_nWidth * m_Brush.m_nHeight));
}

// --- Paint Passability ---

CPaintPassabilityStep::CPaintPassabilityStep()
{
    m_strName = "Paint Passability";
    m_nIcon = WedStepIcon::kPaintPassability;
}

void CPaintPassabilityStep::Capture(CWedDoc* doc, int32_t category, int32_t mode)
{
    CaptureFootprint(doc);
    m_nCategory = category;
    m_nMode = mode;
    // With the count at zero, an Undo before the first Redo flips nothing.
    m_nChangedCount = 0;
    std::fill(std::begin(m_Changed), std::end(m_Changed), CBrushVertex());
}

int32_t CPaintPassabilityStep::RedoOwn()
{
    if (!HasTerrain(m_pDoc) || !m_nCount)
        return 0;
    CWedDoc& doc = *m_pDoc;
    const Q_Terrain& terrain = *doc.GetTerrain();
    Wed_BeginVertexEdit(doc);
    Q_BitSet* mask = doc.m_World.GetPathMask(m_nCategory);
    if (!mask)
        return 0;
    // Each Redo records its flips afresh, since the mask or the selection may differ from the last
    // time.
    m_nChangedCount = 0;
    for (const CBrushVertex& entry : ChooseVertices(doc, m_Footprint, m_nCount)) {
        // The last vertex column and row have no cell.
        if (entry.x < 0 || entry.y < 0 || uint32_t(entry.x) >= terrain.m_nWidth ||
            uint32_t(entry.y) >= terrain.m_nHeight)
            continue;
        // Cells are numbered by m_nWidth per row, so the entry's vertex index can't be used. On a
        // terrain 64 cells wide, vertex (3, 2) has cell 3 + 2 * 64 = 131 but vertex index 3 + 2 *
        // 65 = 133.
        const uint32_t cell = uint32_t(entry.x) + uint32_t(entry.y) * terrain.m_nWidth;
        if (cell >= mask->bitCount)
            continue;
        // A set bit means open. Cells already in the wanted state are skipped and not recorded,
        // which is what lets UndoOwn reverse the recorded ones without saved values.
        const bool open = mask->TestBit(cell) != 0;
        if (m_nMode == kBlock && open)
            mask->ClearBit(cell);
        else if (m_nMode != kBlock && !open)
            mask->SetBit(cell);
        else
            continue;
        if (m_nChangedCount < int32_t(CWedDoc::kFootprintMax))
            m_Changed[m_nChangedCount++] = entry;
    }
    // Needed once the mask bits are final, so it follows the loop instead of running for each
    // cell.
    doc.RecomputePassability();
    return 1;
}

int32_t CPaintPassabilityStep::UndoOwn()
{
    if (!HasTerrain(m_pDoc))
        return 0;
    CWedDoc& doc = *m_pDoc;
    const Q_Terrain& terrain = *doc.GetTerrain();
    Wed_BeginVertexEdit(doc);
    Q_BitSet* mask = doc.m_World.GetPathMask(m_nCategory);
    if (!mask)
        return 0;
    for (int32_t k = 0; k < m_nChangedCount; ++k) {
        const CBrushVertex& entry = m_Changed[k];
        const uint32_t cell = uint32_t(entry.x) + uint32_t(entry.y) * terrain.m_nWidth;
        if (cell >= mask->bitCount)
            continue;
        // Blocking recorded only cells that had been open, so they reopen; the other mode recorded
        // only closed ones, so they close. After blocking an open, a closed and an open cell, two
        // are recorded and the middle one stays closed.
        if (m_nMode == kBlock)
            mask->SetBit(cell);
        else
            mask->ClearBit(cell);
    }
    doc.RecomputePassability();
    return 1;
}

std::vector<CBrushVertex> Wed_ChoosePaintVertices(const CWedDoc& doc, const CBrushVertex* footprint,
                                                  int32_t count)
{
    // Gives callers outside the steps the same choice of vertices that CPaintPassabilityStep
    // paints.
    return ChooseVertices(doc, footprint, count);
}
