// The undo steps of the lake tool: Paint Lakes (make a lake under the brush,
// or grow the lakes it touches, and carve the bed) and Paint Water
// Translucency (make the water under the brush clearer or more opaque).
#pragma once

#include "CBrushVertex.h"
#include "CHistoryStep.h"
#include "CLakeList.h"
#include "CTerrainBrush.h"
#include "CTerrainSteps.h"
#include "ViewLakes.h"

#include "Q_BitSet.h"
#include "Q_Color.h"
#include "Q_List.h"
#include "Q_TerrainVertex.h"

#include <cstdint>

class CWedDoc;
class Q_Terrain;
class Q_TerrainPatch;

namespace WedStepIcon {
constexpr int32_t kPaintLakes = 7;
constexpr int32_t kPaintWaterTranslucency = 7;
} // namespace WedStepIcon

class CPaintLakesStep : public CHistoryStep {
  public:
    CPaintLakesStep();
    CPaintLakesStep(const CPaintLakesStep&) = delete;
    CPaintLakesStep& operator=(const CPaintLakesStep&) = delete;

    // The footprint, the view's affected lakes, the current brush and the
    // document's lake settings; with the stroke's ground, the height each
    // footprint vertex had when the stroke began (else its height now).
    void Capture(CWedDoc* doc, CLakeStrokeGround* stroke = nullptr);
    int32_t RedoOwn() override;
    // Puts the vertices, the lake list and the tool settings back as they
    // were before the step.
    int32_t UndoOwn() override;
    // The step changes the terrain's vertices: after an Undo or Redo the
    // terrain is drawn and lit again and placed things settle.
    bool ChangesTerrain() const override { return true; }
    // The tiles around the vertices the last Redo saved and around the
    // lakes it touched, made or changed the level of.
    bool AddGroundArea(CWedTileArea& area) const override;
    int32_t GetSize() const override;

    CBrushVertex m_Footprint[900];
    float m_StartHeights[900] = {};
    int32_t m_nCount = 0;
    Q_List<int32_t> m_AffectedLakes{8, 8};
    Q_List<int32_t> m_AffectedLakes2{8, 8};
    Q_List<Q_TerrainVertex> m_SavedVertices{64, 64};
    Q_List<int32_t> m_SavedIndices{64, 64};
    Q_BitSet m_PatchBits;
    Q_List<Q_TerrainPatch*> m_DirtyPatches{16, 16};
    Q_List<CBrushVertex> m_ChangedVertices{16, 16};
    Q_Color m_ColorStart;
    Q_Color m_ColorEnd;
    float m_fRangeStart = 0.0f;
    float m_fRangeEnd = 0.0f;
    float m_fMaxLakeDepth = 0.0f;
    CTerrainBrush m_Brush;
    CAdjustHeightsStep m_AdjustStep;
    CSmoothLakeStep m_LakeStep;
    // The lakes as they were before Redo, which Undo brings back.
    Q_List<Q_WaterLevel> m_LevelsBefore{8, 8};
    // The lake the first Redo made: a later Redo makes it again with the same
    // id, so the stroke's later ticks find the lake they extended.
    int32_t m_nMadeLakeId = 0;
    // What the last Redo changed the ground of.
    CWedTileArea m_GroundArea;
};

class CPaintWaterTranslucencyStep : public CHistoryStep {
  public:
    CPaintWaterTranslucencyStep();
    // Direction non-zero paints towards clear (0), zero towards opaque.  The
    // brush and the lake tool's fixed-value option are taken as they are now,
    // so a Redo gives the stroke's own result again.
    void Capture(CWedDoc* doc, int32_t direction);
    int32_t RedoOwn() override;
    int32_t UndoOwn() override;
    int32_t GetSize() const override;
    // The step changes the terrain's vertices: after an Undo or Redo the
    // terrain is drawn and lit again and placed things settle.
    bool ChangesTerrain() const override { return true; }
    // The tiles around the water vertices it changed.
    bool AddGroundArea(CWedTileArea& area) const override;

    CBrushVertex m_Footprint[900];
    int32_t m_nCount = 0;
    Q_List<Q_TerrainVertex> m_SavedVertices{64, 64};
    Q_List<int32_t> m_SavedIndices{64, 64};
    Q_BitSet m_PatchBits;
    Q_List<Q_TerrainPatch*> m_DirtyPatches{16, 16};
    Q_List<CBrushVertex> m_ChangedVertices{16, 16};
    int32_t m_nDirection = 0;
    CTerrainBrush m_Brush;
    int32_t m_bUseFixed = 0;
    float m_fFixedValue = 0.4f;
};
