// The 3D view's scene pass: the picture of the level drawn through the
// rasterizer table, in the editor's order of work, and the highlights the
// brush footprint and the vertex selection put into the terrain's render
// vertices.  Window-free: it draws into whatever window the rasterizer was
// started on, so the same pass runs in the editor and on an offscreen surface.
//
// What belongs to the document (its placed things, their visibility lists,
// the passability display) comes through CViewSceneHost, whose defaults draw
// nothing.
#pragma once

#include "Q_List.h"
#include "Q_RUTAxis.h"
#include "Q_RutMesh.h"
#include "Q_Vec3.h"

#include <cstdint>
#include <span>

class Q_Clouds;
class Q_Terrain;

// One terrain vertex to highlight: its index (column + row x vertices per
// row) and the specular colour its render vertices get.
struct CViewHighlight {
    uint32_t nVertexIndex = 0;
    uint32_t specular = 0xFF000000u;
};

// What the pass reads of the document on one frame.
struct CViewSceneState {
    Q_Terrain* pTerrain = nullptr;
    bool bFreezeVisibility = false;
    bool bAnimate = false;
    bool bShowObjects = true;
    bool bShowSoundPoints = true;
    bool bShowTagPoints = true;
    bool bShowForest = true;
    bool bShowRice = true;
    bool bShowGrid = false;
    bool bShowWater = true;
    bool bShowNormals = false;
    bool bShowEmitters = false;
    bool bShowPassability = false;
    int32_t nPassabilityCategory = -1;
    // The footprint and selection highlights of this frame (see the Make* helpers).
    std::span<const CViewHighlight> footprint;
    std::span<const CViewHighlight> selection;
    // The active selection box in client pixels, or null.
    const int32_t* pSelectionBox = nullptr;
};

class CViewSceneHost {
  public:
    virtual ~CViewSceneHost() = default;
    // Rebuild the visibility lists of the document's placed things.
    virtual void CollectVisible(const CViewSceneState& /*state*/) {}
    // The document's draws of its placed things.
    virtual void DrawVisibleSounds() {}
    virtual void DrawTagPoints() {}
    virtual void DrawVisibleObjects() {}
    virtual void DrawObjectShadows() {}
    virtual void DrawBuildingDecals() {}
    virtual void DrawForest() {}
    virtual void DrawRice() {}
    virtual void DrawVisibleLights() {}
    virtual void AnimateVisibleEffects(uint32_t /*timeMs*/) {}
    // True when the world holds a passability grid for the category.
    virtual bool HasPassabilityGrid(int32_t /*category*/) { return false; }
    // How the overlay marks a tile: 0 open, 1 closed by the terrain (red),
    // 2 closed by the painted mask only (blue).
    virtual int32_t GetPassabilityClass(uint32_t /*column*/, uint32_t /*row*/) { return 0; }
};

// The frame's counts, kept for the statistics.
struct CViewSceneCounts {
    uint32_t nGroundTriangles = 0;
    uint32_t nWaterTriangles = 0;
    uint32_t nParticleTriangles = 0;
};

class CViewScene {
  public:
    static constexpr uint32_t kUnlit = 0xFF000000u;
    // The selection box: a light veil, a white border and a dark one inside it.
    static constexpr uint32_t kSelectionVeil = 0x40FFFFFFu;
    static constexpr uint32_t kSelectionEdge = 0xFFFFFFFFu;
    static constexpr uint32_t kSelectionInnerEdge = 0xFF202020u;

    CViewScene();
    ~CViewScene();
    CViewScene(const CViewScene&) = delete;
    CViewScene& operator=(const CViewScene&) = delete;

    // The specular colour of a footprint entry: (weight, 0, 0, 1); and of a
    // selection entry: (1, 0, 1, 1), times 0.75 in every channel at an edge.
    static uint32_t FootprintSpecular(float weight);
    static uint32_t SelectionSpecular(bool bEdge);
    // True when the tool shows its brush footprint: the painting and terrain
    // tools, the path-data tool while it paints, and none while a pick mode
    // is active.
    static bool FootprintHighlightShown(uint32_t nToolMode, int32_t nPickMode, bool bPathPainting);

    // The scene pass: clear, gizmos, the level, overlays, particles.  The
    // caller presents the frame.  `timeMs` is the view's timer; the clouds and
    // the terrain animation move on while animating or once when pending.
    void Render(const CViewSceneState& state, CViewSceneHost& host, Q_Clouds* clouds, float cloudCover,
                uint32_t timeMs);

    // Put the highlights into the terrain's render vertices, after taking
    // the last frame's out again.
    void ApplySelectionHighlight(Q_Terrain& terrain, std::span<const CViewHighlight> selection);
    void ApplyFootprintHighlight(Q_Terrain& terrain, std::span<const CViewHighlight> footprint);
    // Takes every highlight out (the terrain is going).
    void ForgetHighlights();

    // The selection box in client pixels (corners in either order) over the
    // scene, at the front.
    static void DrawSelectionBox(const int32_t box[4]);

    // The terrain's vertex normals as green lines, one from each of the nine
    // corners of every visible block along its normal, with the identity world
    // matrix.  Answers the lines drawn.
    static uint32_t DrawNormals(Q_Terrain& terrain);

    // The passability overlay over the visible blocks, as one mesh.
    void BuildPassabilityOverlay(Q_Terrain& terrain, CViewSceneHost& host);
    const Q_RutMesh& GetOverlayMesh() const { return m_overlay; }

    void SetCloudsPending() { m_bCloudsPending = true; }
    uint32_t GetAnimationTime() const { return m_nAnimationTime; }
    void SetAnimationTime(uint32_t timeMs) { m_nAnimationTime = timeMs; }
    const CViewSceneCounts& GetCounts() const { return m_counts; }

    // The origin marker and the camera-target marker.
    Q_RUTAxis m_originAxis;
    Q_RUTAxis m_targetAxis;

  private:
    // The pieces of Render, in its order.  Render state, visible lists, the
    // clear and the two axis markers.
    void BeginScene(const CViewSceneState& state, CViewSceneHost& host, bool terrainReady);
    // The clouds and the terrain's animation move on to `timeMs` while
    // animating, or once when pending.
    void MoveAnimationOn(const CViewSceneState& state, Q_Terrain* terrain, Q_Clouds* clouds, float cloudCover,
                         uint32_t timeMs);
    // Sound points, tag points and placed objects, alpha-tested.
    void DrawMarkersAndObjects(const CViewSceneState& state, CViewSceneHost& host);
    // The highlights, the terrain, shadows and decals.
    void DrawGround(const CViewSceneState& state, CViewSceneHost& host, Q_Terrain& terrain);
    // Forest and rice, and the water texture's and effects' animation.
    void DrawVegetation(const CViewSceneState& state, CViewSceneHost& host, Q_Terrain& terrain);
    // The patch grid, water, lights, normals and the passability overlay.
    void DrawOverlays(const CViewSceneState& state, CViewSceneHost& host, Q_Terrain& terrain);
    // The particle systems, counted.
    void DrawParticles(const CViewSceneState& state);

    // The lists hold vertex indices of the terrain they were made on, so a
    // terrain that went away is never written to.
    void Restore(Q_Terrain& terrain, Q_List<uint32_t>& list);
    static void Highlight(Q_Terrain& terrain, std::span<const CViewHighlight> entries,
                          Q_List<uint32_t>& list);

    Q_List<uint32_t> m_footprintVertices;
    Q_List<uint32_t> m_selectionVertices;
    const Q_Terrain* m_pHighlightTerrain = nullptr;
    Q_RutMesh m_overlay;
    bool m_bCloudsPending = false;
    uint32_t m_nAnimationTime = 0;
    CViewSceneCounts m_counts;
};
