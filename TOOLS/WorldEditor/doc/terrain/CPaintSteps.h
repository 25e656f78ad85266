// The undo steps of the painting tools that work on the terrain's vertices
// and cells: Paint Vertex Color and Paint Passability.  Each starts from a
// copy of the brush footprint; with a vertex selection it paints the selected
// vertices under the footprint, otherwise the whole footprint.
#pragma once

#include "CBrushVertex.h"
#include "CHistoryStep.h"
#include "CTerrainBrush.h"

#include "Q_BitSet.h"
#include "Q_List.h"

#include <cstdint>
#include <vector>

class CWedDoc;
class Q_TerrainPatch;

namespace WedStepIcon {
constexpr int32_t kPaintVertexColor = 8;
constexpr int32_t kPaintPassability = 13;
} // namespace WedStepIcon

// The vertices a paint step paints: the selected ones under the footprint,
// or the footprint when nothing is selected.
std::vector<CBrushVertex> Wed_ChoosePaintVertices(const CWedDoc& doc, const CBrushVertex* footprint,
                                                  int32_t count);

// The footprint copy every paint step starts from.
class CPaintStepBase : public CHistoryStep {
  public:
    void CaptureFootprint(CWedDoc* doc);
    // The document, its 3D view and a terrain with vertices are there.
    static bool IsReady(const CWedDoc* doc);
    // The selected vertices under the footprint copy, or with no selection
    // the whole copy, in order.
    std::vector<CBrushVertex> ChosenVertices() const;

    CBrushVertex m_Footprint[900];
    int32_t m_nCount = 0;
};

class CPaintVertexColorStep : public CPaintStepBase {
  public:
    CPaintVertexColorStep();
    // Erasing paints white; else the document's paint colour (red in the
    // lowest byte).  The current brush is copied.
    void Capture(CWedDoc* doc, bool erase);
    int32_t RedoOwn() override;
    int32_t UndoOwn() override;
    int32_t GetSize() const override;
    // The step changes the terrain's vertices: after an Undo or Redo the
    // terrain is drawn and lit again and placed things settle.
    bool ChangesTerrain() const override { return true; }
    // The tiles around the painted vertices.
    bool AddGroundArea(CWedTileArea& area) const override;

    Q_List<uint32_t> m_SavedColors{64, 64};
    Q_List<int32_t> m_SavedIndices{64, 64};
    Q_BitSet m_PatchBits;
    Q_List<Q_TerrainPatch*> m_DirtyPatches{16, 16};
    Q_List<CBrushVertex> m_ChangedVertices{64, 64};
    uint32_t m_dwPaintColor = 0xFFFFFFFFu;
    CTerrainBrush m_Brush;
};

class CPaintPassabilityStep : public CPaintStepBase {
  public:
    // Mode 1 blocks (clears the category's mask bit of a cell), 0 frees.
    static constexpr int32_t kBlock = 1;
    static constexpr int32_t kFree = 0;

    CPaintPassabilityStep();
    void Capture(CWedDoc* doc, int32_t category, int32_t mode);
    int32_t RedoOwn() override;
    // Reverts exactly the cells Redo changed.
    int32_t UndoOwn() override;
    int32_t GetSize() const override { return CHistoryStep::GetSize() + 36012; }

    CBrushVertex m_Changed[900];
    int32_t m_nChangedCount = 0;
    int32_t m_nCategory = 0;
    int32_t m_nMode = kBlock;
};
