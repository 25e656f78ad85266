// The 3D view's lake work, without a window: the lake tool's action on an
// input tick, carving a lake bed under the brush, and the reflow every height
// edit runs afterwards.  Vertices that rise above their lake's surface leave
// it, vertices that sink below it join it, the water floods outward over low
// ground, a flood that would spread too far is refused by lowering the lake,
// and lakes that come to touch are merged.
#pragma once

#include "CBrushVertex.h"
#include "CTerrainBrush.h"

#include "Q_Color.h"
#include "Q_List.h"

#include "Q_Vec3.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class CLake;
class CLakeList;
class CLakeUndo;
class CWedDoc;
class CWedStroke;
class Q_Terrain;
struct Q_TerrainVertex;

// The ground a lake stroke carves against, from the button going down to its
// release: each vertex's height as it was when the stroke began, noted the
// first time the stroke reaches the vertex.  A stroke carves each vertex it
// covers once, by the bed rule against that height, and finds the ground
// under the cursor on that ground too, so the brush does not follow the ray
// down into the pit it carved.
class CLakeStrokeGround {
  public:
    void Begin()
    {
        m_Heights.clear();
        m_bActive = true;
    }
    void Finish()
    {
        m_Heights.clear();
        m_bActive = false;
    }
    bool IsActive() const { return m_bActive; }
    // The vertex's height when the stroke began; the first time the stroke
    // reaches it that is `current`, noted now.
    float Note(int32_t index, float current);
    // The height the vertex had when the stroke began, or `current` when the
    // stroke has not reached it.
    float HeightOf(int32_t index, float current) const;
    // Where the ray from `eye` along `direction` first meets that ground
    // (the terrain's triangles with the noted heights); false when it meets
    // no ground of the map.
    bool Pick(const Q_Terrain& terrain, const Q_Vec3& eye, const Q_Vec3& direction, Q_Vec3& hit) const;

  private:
    float GroundHeight(const Q_Terrain& terrain, float x, float y) const;

    std::unordered_map<int32_t, float> m_Heights;
    bool m_bActive = false;
};

// What carving a lake bed needs, as the Paint Lakes step holds it.
struct CLakeBedArgs {
    CWedDoc* pDoc = nullptr;
    CLakeUndo* pUndo = nullptr; // null: nothing is saved
    const CBrushVertex* pEntries = nullptr;
    int32_t nCount = 0;
    const CTerrainBrush* pBrush = nullptr;
    float fMaxLakeDepth = 0.0f;
    Q_Color colorStart;
    Q_Color colorEnd;
    float fRangeStart = 0.0f;
    float fRangeEnd = 0.0f;
    // Per entry, the vertex's height when the stroke began (null: the
    // heights as they are).
    const float* pStartHeights = nullptr;
};

class CViewLakes {
  public:
    // What a lake-tool tick did.
    enum class Result {
        kNothing,
        kStep,    // a step went into the history
        kMessage, // a message was shown: the next tick starts with the buttons up
    };

    // The lake tool on one tick: paints water translucency when the
    // document's translucency mode is on, else makes a Paint Lakes step.
    // `stroke` is the tool's stroke: the step goes to it, which makes it a
    // child of the stroke's first step or a step of its own, and the lake's
    // stroke ground begins with the stroke's first step.  With the tick's
    // view ray (`eye`, `rayDirection`) a later tick places the brush where
    // the ray meets the ground as it was when the stroke began.
    Result PaintLakes(CWedDoc& doc, int32_t direction, CWedStroke& stroke, const Q_Vec3* eye = nullptr,
                      const Q_Vec3* rayDirection = nullptr);
    // The stroke's hooks: the button went down (PaintLakes does this on a
    // first tick) and came up again.
    void BeginStroke() { m_Stroke.Begin(); }
    void FinishStroke() { m_Stroke.Finish(); }
    CLakeStrokeGround& GetStroke() { return m_Stroke; }
    Result PaintWaterTranslucency(CWedDoc& doc, int32_t direction, CWedStroke& stroke);

    // Lowers the under-water vertices under the brush towards the lake's
    // floor (level + 0.5 - maximum depth): each to max(floor, h - 2 x weight
    // x strength) with h its height when the stroke began, and never back up
    // once the stroke has lowered it further; then gives the terrain the water
    // levels and colours the lake.
    static void CarveLakeBed(const CLakeBedArgs& args, CLake& lake);

    // The reflow after heights changed under the entries (the document's
    // footprint when none are given) or, in selection mode, under the vertex
    // selection.  False without terrain vertices.
    // Every vertex it changes is saved to `undo` first when one is given.
    bool ReflowLakes(CWedDoc& doc, bool selectionMode, const CBrushVertex* entries, int32_t count,
                     CLakeUndo* undo = nullptr);
    // Merges into the lake every lake whose water touches it.
    void MergeTouchingLakes(CWedDoc& doc, CLake& lake, CLakeUndo* undo = nullptr);

    // The up to eight grid neighbours of vertex k on a grid of `columns` x
    // `rows` vertices, in the editor's fixed order.
    static void GetNeighbours(int32_t k, int32_t columns, int32_t rows, std::vector<int32_t>& out);

    // The lakes under the footprint (stamping fills it), and a second list
    // that travels with it and stays empty.
    Q_List<int32_t> m_AffectedLakes{8, 8};
    Q_List<int32_t> m_AffectedLakes2{8, 8};

  private:
    // The vertex grid a reflow works on, and where it saves what it changes.
    struct ReflowGrid {
        Q_TerrainVertex* vertices;
        int32_t columns, rows;
        CLakeUndo* undo;
        void Save(const Q_TerrainVertex& vertex) const;
    };
    // The examined vertices rise out of their lake's water (joining its shore
    // where they still touch it) or sink under it (their dry neighbours become
    // flood candidates).
    void RiseAndSink(CLakeList& lakes, const ReflowGrid& grid, const std::vector<CBrushVertex>& examined);
    // Floods each affected lake over the low ground around it; a flood of more
    // than `limit` vertices is taken back.
    void FloodAffectedLakes(CWedDoc& doc, const ReflowGrid& grid, int32_t limit);
    // The lake's flood from its candidates: the vertices at or below its level
    // go under water, the higher ones it reaches become shore.
    void FloodLowGround(CLake& lake, const ReflowGrid& grid, std::vector<Q_TerrainVertex*>& flooded,
                        std::vector<Q_TerrainVertex*>& shore);
    void DropBelowLowestShore(CWedDoc& doc, CLake& lake, const ReflowGrid& grid,
                              const std::vector<Q_TerrainVertex*>& flooded,
                              const std::vector<Q_TerrainVertex*>& shore);
    // The flood joins the lake and the shore is checked again; true when the
    // lake lost its whole shore and was deleted (its node leaves the list).
    bool KeepTheFlood(CWedDoc& doc, CLake& lake, Q_ListNode<int32_t>* node, const ReflowGrid& grid,
                      const std::vector<Q_TerrainVertex*>& flooded,
                      const std::vector<Q_TerrainVertex*>& shore);
    // Merges the lakes that came to touch, and colours them.
    void MergeAndColourAffectedLakes(CWedDoc& doc, CLakeUndo* undo);

    std::vector<int32_t> m_Neighbours;
    CLakeStrokeGround m_Stroke;
};
