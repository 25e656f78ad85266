// The undo steps of the height tools: Flatten Terrain, Move Selected Verts,
// Paint Height, Smooth Terrain and Roughen Terrain.  Each saves the vertices
// it is about to change, applies its change in Redo and writes them back in
// Undo; each carries two embedded steps, one that keeps placed things on the
// ground and one that re-floods the lakes under the edit.
#pragma once

#include "CBrushVertex.h"
#include "CHistoryStep.h"
#include "CLakeList.h"
#include "CPositionSnapshot.h"
#include "CTerrainBrush.h"
#include "WedTileArea.h"

#include "Q_BitSet.h"
#include "Q_List.h"
#include "Q_Random.h"
#include "Q_TerrainVertex.h"

#include <cstdint>
#include <vector>

class CWedDoc;
class Q_Terrain;
class Q_TerrainPatch;

// Icons of the step kinds in the History window.
namespace WedStepIcon {
constexpr int32_t kMoveSelectedVerts = 1;
constexpr int32_t kPaintHeight = 2;
constexpr int32_t kAdjustHeights = 2;
constexpr int32_t kSmoothTerrain = 3;
constexpr int32_t kFlattenTerrain = 4;
constexpr int32_t kRoughenTerrain = 5;
constexpr int32_t kLakes = 7;
} // namespace WedStepIcon

// Gives the 3D view the affected-lake lists of a step.
void Wed_CopyLakesToView(CWedDoc& doc, const Q_List<int32_t>& lakes, const Q_List<int32_t>& lakes2);

// Whether a step may touch the terrain's vertices: the document, its 3D
// view and the vertices are there.
bool Wed_StepHasVertices(const CWedDoc* doc);

// The start of the Undo of a brush step that may reach lakes: false when the
// step may not touch the vertices; else the step's footprint and the lakes it
// touched are back with the document and its 3D view.
bool Wed_BeginVertexUndo(CWedDoc* doc, const CBrushVertex* footprint, int32_t count,
                         const Q_List<int32_t>& lakes, const Q_List<int32_t>& lakes2);

// The tiles a step with lakes in play changed the ground of: around the
// vertices it saved (every vertex it or the lakes' refresh changed) and
// around every listed lake as it is now (its water drawn at a new level, or
// its vertices listed afresh).
CWedTileArea Wed_TilesOfLakeStep(const CWedDoc& doc, const Q_List<int32_t>& savedIndices,
                                 std::vector<int32_t> lakes);
// The ids of the lakes that are in one list and not in the other, or at
// another level.
std::vector<int32_t> Wed_ChangedLakes(const Q_List<Q_WaterLevel>& before, const Q_List<Q_WaterLevel>& after);

// Puts placed things back where a height edit found them.
class CAdjustHeightsStep : public CHistoryStep {
  public:
    CAdjustHeightsStep();
    // Takes the position snapshot of the document (nothing with none).
    void Set(CWedDoc* doc);
    // Limits the passability rebuild of the next Redo to the tiles the edit
    // changed; an empty area (the default) rebuilds it whole.
    void SetChangedArea(const CWedTileArea& area) { m_ChangedArea = area; }
    int32_t RedoOwn() override;
    int32_t UndoOwn() override;
    int32_t GetSize() const override;

    Q_List<CPositionSnapshot> m_Snapshot{16, 16};
    CWedTileArea m_ChangedArea;
};

// Re-floods the lakes a height edit touched, and puts their levels back.
class CSmoothLakeStep : public CHistoryStep {
  public:
    CSmoothLakeStep();
    void Configure(CWedDoc* doc, int32_t selectionMode, const CBrushVertex* footprint, int32_t count,
                   Q_List<int32_t>* lakes);
    int32_t RedoOwn() override;
    int32_t UndoOwn() override;
    int32_t GetSize() const override;

    int32_t m_bSelectionMode = 0;
    Q_List<Q_WaterLevel> m_SavedLevels{8, 8};
    const CBrushVertex* m_pFootprint = nullptr;
    int32_t m_nFootprintCount = 0;
    Q_List<int32_t>* m_pLakes = nullptr;
    // The owner's saved vertices: the reflow saves there every vertex it
    // changes, so the owner's Undo puts them back.
    void SetUndoLists(Q_List<Q_TerrainVertex>* vertices, Q_List<int32_t>* indices)
    {
        m_pSavedVertices = vertices;
        m_pSavedIndices = indices;
    }
    Q_List<Q_TerrainVertex>* m_pSavedVertices = nullptr;
    Q_List<int32_t>* m_pSavedIndices = nullptr;
};

// What the height kinds (and Paint Lakes) share.
class CTerrainStep : public CHistoryStep {
  public:
    // Copies the document's footprint and the view's affected lakes.
    void CaptureFootprint(CWedDoc* doc);
    int32_t RedoOwn() override;
    int32_t UndoOwn() override;
    int32_t GetSize() const override;
    // The step changes the terrain's vertices: after an Undo or Redo the
    // terrain is drawn and lit again and placed things settle.
    bool ChangesTerrain() const override { return true; }
    // The tiles around the vertices the last Redo changed, and with lakes in
    // play around every lake it touched or whose level it changed.
    bool AddGroundArea(CWedTileArea& area) const override;

    CBrushVertex m_Footprint[900];
    int32_t m_nCount = 0;
    Q_List<int32_t> m_AffectedLakes{8, 8};
    Q_List<int32_t> m_AffectedLakes2{8, 8};
    Q_List<Q_TerrainVertex> m_SavedVertices{64, 64};
    Q_List<int32_t> m_SavedIndices{64, 64};
    Q_BitSet m_PatchBits;
    Q_List<Q_TerrainPatch*> m_DirtyPatches{16, 16};
    Q_List<Q_TerrainVertex*> m_ChangedVertices{64, 64};
    CAdjustHeightsStep m_AdjustStep;
    CSmoothLakeStep m_LakeStep;

  protected:
    void RestoreSavedVertices(Q_Terrain& terrain);
    // Which vertices the kind changes.
    enum class Choice {
        kSelection,            // the vertex selection, footprint required when it is not empty
        kSelectionInFootprint, // the selected vertices under the footprint, else the footprint
        kFootprint,            // the footprint only
    };
    virtual Choice GetChoice() const = 0;
    // The new height of a vertex; `weight` is its footprint or selection weight.
    virtual float NewHeight(CWedDoc& doc, int32_t index, float height, float weight) = 0;
    // Called once before the first vertex of a Redo.
    virtual void BeginRedo() {}
    // The kinds with a brush copy put it back into the document at Undo.
    virtual void RestoreBrush(CWedDoc& /*doc*/) {}
    // Bytes beyond the common layout.
    virtual int32_t GetExtraSize() const { return 0; }
};

class CFlattenTerrainStep : public CTerrainStep {
  public:
    CFlattenTerrainStep();
    void Capture(CWedDoc* doc, float height);
    float m_fHeight = 0.0f;

  protected:
    Choice GetChoice() const override { return Choice::kSelectionInFootprint; }
    float NewHeight(CWedDoc&, int32_t, float, float) override { return m_fHeight; }
};

class CMoveSelectedVertsStep : public CTerrainStep {
  public:
    CMoveSelectedVertsStep();
    void Capture(CWedDoc* doc, float amount);
    float m_fAmount = 0.0f;

  protected:
    Choice GetChoice() const override { return Choice::kSelection; }
    float NewHeight(CWedDoc&, int32_t, float height, float) override { return height + m_fAmount; }
};

// The kinds that keep a copy of the brush they were made with and give it
// back to the document at Undo.
class CBrushTerrainStep : public CTerrainStep {
  public:
    CTerrainBrush m_Brush;

  protected:
    void CaptureBrush(CWedDoc* doc);
    void RestoreBrush(CWedDoc& doc) override;
    int32_t GetExtraSize() const override;
};

class CPaintHeightStep : public CBrushTerrainStep {
  public:
    CPaintHeightStep();
    void Capture(CWedDoc* doc, int32_t raise);
    int32_t m_bRaise = 0;

  protected:
    Choice GetChoice() const override { return Choice::kSelectionInFootprint; }
    float NewHeight(CWedDoc&, int32_t, float height, float weight) override;
};

class CSmoothTerrainStep : public CBrushTerrainStep {
  public:
    CSmoothTerrainStep();
    void Capture(CWedDoc* doc, int32_t centreWeight);
    int32_t m_nCentreWeight = 1;

  protected:
    Choice GetChoice() const override { return Choice::kFootprint; }
    float NewHeight(CWedDoc& doc, int32_t index, float height, float) override;
};

class CRoughenTerrainStep : public CTerrainStep {
  public:
    CRoughenTerrainStep();
    void Capture(CWedDoc* doc, float roughness);
    float m_fRoughness = 0.0f;
    uint32_t m_nSeed = 0;

  protected:
    Choice GetChoice() const override { return Choice::kSelectionInFootprint; }
    void BeginRedo() override;
    float NewHeight(CWedDoc&, int32_t, float height, float) override;

  private:
    Q_Random m_Random;
};
