/*
 * Draws one frame of the 3D view as a fixed run of passes: clear and axis markers, animation,
 * markers and objects, ground, vegetation, overlays, particles, then the selection box. The passes
 * share the rasterizer's state, so each sets the blending, alpha test and world matrix it relies
 * on, and moving one means checking what its neighbours leave behind. The level's own items are
 * drawn through the host, the terrain directly. Vertex highlights are written into the terrain's
 * drawn vertices and remembered in lists, so that the next frame can take them off before it
 * writes new ones.
 */
#include "ViewScene.h"

#include "Q_Clouds.h"
#include "Q_Color.h"
#include "Q_LightMgr.h"
#include "Q_Matrix4.h"
#include "Q_ParticleSystem.h"
#include "Q_RUT.h"
#include "Q_RUTGrid.h"
#include "Q_RUTQuad.h"
#include "Q_RUTVertex.h"
#include "Q_Rasterizer.h"
#include "Q_Terrain.h"
#include "ViewInput.h"

#include <algorithm>
#include <vector>

namespace {

// Alpha blending always mixes by the source's alpha.
constexpr int32_t kSourceAlpha = 5;
constexpr int32_t kInverseSourceAlpha = 6;
constexpr float kAlphaReference = 0.8f;

// Both blend factors go out even when blending is switched off, so a pass never depends on factors
// set by an earlier one.
void Blend(int32_t enable)
{
    Rast_SetAlphaBlend(enable, kSourceAlpha, kInverseSourceAlpha);
}

// Replaces the world matrix and does not put the former one back; whoever draws next in world
// coordinates has to set it again.
void SetWorldTranslation(float x, float y, float z)
{
    Q_Matrix4 world;
    world.SetTranslationXYZ(x, y, z);
    Rasterizer_SetWorld(world);
}

} // namespace

CViewScene::CViewScene()
{
    m_originAxis.SetLength(3.0f);
    m_targetAxis.SetLength(2.0f);
    m_overlay.Reset(256, 256);
}

CViewScene::~CViewScene() = default;

// The weight travels in the red channel alone, with green and blue at zero and alpha full.
uint32_t CViewScene::FootprintSpecular(float weight)
{
    return Q_Color(weight, 0.0f, 0.0f, 1.0f).packed;
}

// Edge vertices get the same magenta scaled by 0.75, so the rim of a selection looks darker than
// its inside.
uint32_t CViewScene::SelectionSpecular(bool bEdge)
{
    Q_Color colour(1.0f, 0.0f, 1.0f, 1.0f);
    if (bEdge)
        colour *= 0.75f;
    return colour.packed;
}

// An active pick mode wins over every tool. Path data shows its footprint only while painting, and
// a tool not listed here shows none.
bool CViewScene::FootprintHighlightShown(uint32_t nToolMode, int32_t nPickMode, bool bPathPainting)
{
    if (nPickMode != VIEW_PICK_NONE)
        return false;
    switch (nToolMode) {
    case VIEW_TOOL_SELECT_VERTICES:
    case VIEW_TOOL_PAINT_COLOR:
    case VIEW_TOOL_PAINT_HEIGHT:
    case VIEW_TOOL_SMOOTH:
    case VIEW_TOOL_PAINT_TEXTURES:
    case VIEW_TOOL_LAKES:
    case VIEW_TOOL_ROUGHEN:
    case VIEW_TOOL_FOREST:
    case VIEW_TOOL_FLATTEN:
    case VIEW_TOOL_RICE:
        return true;
    case VIEW_TOOL_PATH_DATA:
        return bPathPainting;
    default:
        return false;
    }
}

// Puts the remembered vertices back to unlit and empties the list. When the list was filled for
// another terrain nothing is written, because its indices mean nothing here, but the list is still
// emptied.
void CViewScene::Restore(Q_Terrain& terrain, Q_List<uint32_t>& list)
{
    // The vertex-to-patch table is made only when there is something to put back
    // (a large map's is megabytes the first frame after an open would fill).
    if (m_pHighlightTerrain == &terrain && list.head && terrain.GetVertexPatchLinks()) {
        const uint32_t vertexCount = terrain.m_nVertexColumns * terrain.m_nVertexRows;
        // The index is checked again because the terrain may have fewer vertices now than when the
        // list was filled.
        for (Q_ListNode<uint32_t>* node = list.head; node; node = node->next)
            if (node->item < vertexCount)
                terrain.SetDrawnVertexSpecular(node->item, kUnlit);
    }
    list.Clear();
}

// Writes the speculars and records each vertex touched, so that Restore can undo exactly those.
// When a vertex appears twice the later entry wins, and restoring it twice does no harm.
void CViewScene::Highlight(Q_Terrain& terrain, std::span<const CViewHighlight> entries,
                           Q_List<uint32_t>& list)
{
    if (entries.empty() || !terrain.GetVertexPatchLinks())
        return;
    const uint32_t vertexCount = terrain.m_nVertexColumns * terrain.m_nVertexRows;
    for (const CViewHighlight& entry : entries) {
        // Indices run row by row from 0, so a terrain of 5 by 5 vertices accepts 0 to 24. A
        // skipped entry is not listed either.
        if (entry.nVertexIndex >= vertexCount)
            continue;
        terrain.SetDrawnVertexSpecular(entry.nVertexIndex, entry.specular);
        list.AddTail(entry.nVertexIndex);
    }
}

void CViewScene::ApplySelectionHighlight(Q_Terrain& terrain, std::span<const CViewHighlight> selection)
{
    // Restore compares against the terrain of the previous call, so it has to run before the
    // pointer is changed below.
    Restore(terrain, m_selectionVertices);
    m_pHighlightTerrain = &terrain;
    Highlight(terrain, selection, m_selectionVertices);
}

void CViewScene::ApplyFootprintHighlight(Q_Terrain& terrain, std::span<const CViewHighlight> footprint)
{
    Restore(terrain, m_footprintVertices);
    m_pHighlightTerrain = &terrain;
    Highlight(terrain, footprint, m_footprintVertices);
}

// Drops the lists without touching the terrain, so it can be called when that terrain is already
// gone. Vertices still highlighted keep their colour.
void CViewScene::ForgetHighlights()
{
    m_footprintVertices.Clear();
    m_selectionVertices.Clear();
    m_pHighlightTerrain = nullptr;
}

// Takes two opposite corners as x, y, x, y. An anchor at (200, 150) with the pointer at (120, 90)
// gives left 120, top 90, right 200, bottom 150.
void CViewScene::DrawSelectionBox(const int32_t box[4])
{
    // The tools keep the anchor and the pointer, in either order.
    const int32_t left = std::min(box[0], box[2]), right = std::max(box[0], box[2]);
    const int32_t top = std::min(box[1], box[3]), bottom = std::max(box[1], box[3]);
    // A box without width or height returns before any render state is changed.
    if (right <= left || bottom <= top)
        return;
    // No texture of what was drawn last shows through: the veil is plain
    // white over the scene, its border a white and a dark line that show on
    // any ground.
    Rast_ClearMaterial();
    Rast_SetAlphaTest(0, kAlphaReference);
    Blend(1);
    constexpr float kDepth = 0.0001f;
    Q_RUTDrawRect(RECT{left, top, right, bottom}, nullptr, 0, kSelectionVeil, kDepth);
    // Four strips one pixel thick. The upright ones stop short of the top and bottom rows, so no
    // corner pixel is blended twice.
    const auto frame = [&](int32_t inset, uint32_t argb) {
        const int32_t l = left + inset, t = top + inset, r = right - inset, b = bottom - inset;
        // A box 3 pixels wide gets its outer frame, but the inner one would be 1 pixel wide and is
        // left out.
        if (r - l < 2 || b - t < 2)
            return;
        Q_RUTDrawRect(RECT{l, t, r, t + 1}, nullptr, 0, argb, kDepth);
        Q_RUTDrawRect(RECT{l, b - 1, r, b}, nullptr, 0, argb, kDepth);
        Q_RUTDrawRect(RECT{l, t + 1, l + 1, b - 1}, nullptr, 0, argb, kDepth);
        Q_RUTDrawRect(RECT{r - 1, t + 1, r, b - 1}, nullptr, 0, argb, kDepth);
    };
    frame(0, kSelectionEdge);
    frame(1, kSelectionInnerEdge);
}

// Draws a line from each listed corner of the visible blocks along its normal and returns the
// number of lines. A corner listed by two blocks is drawn and counted twice.
uint32_t CViewScene::DrawNormals(Q_Terrain& terrain)
{
    static const uint32_t kGreen = Q_Color(0.0f, 1.0f, 0.0f, 1.0f).packed;
    // Lines go to the device in batches of this many.
    constexpr size_t kBatch = 4096;
    std::vector<Q_ColorVertex> lines;
    lines.reserve(2 * kBatch);
    Rasterizer_SetWorld(Q_Matrix4());
    Q_RUTSetOwnMaterial(Q_RUTGetMaterial("Q_RUTLine"));
    Q_RUTUnlit unlit;
    uint32_t drawn = 0;
    // Two vertices make one line, hence the halving. Clearing keeps the reserved memory for the
    // next batch.
    const auto flush = [&] {
        if (lines.empty())
            return;
        Rast_DrawLineList(lines.data(), static_cast<uint32_t>(lines.size() / 2), Q_FVF_COLORVERTEX);
        drawn += static_cast<uint32_t>(lines.size() / 2);
        lines.clear();
    };
    for (Q_ListNode<Q_PatchBlock*>* node = terrain.m_visibleBlocks.head; node; node = node->next) {
        Q_TerrainVertex* const* corners = node->item->vertices;
        for (int32_t i = 0; i < 9; ++i) {
            if (!Q_Terrain::GetListedVertex(corners, i))
                continue;
            uint32_t column = 0, row = 0;
            terrain.GetListedVertexCoords(corners, i, &column, &row);
            if (column >= terrain.m_nVertexColumns || row >= terrain.m_nVertexRows)
                continue;
            Q_Vec3 from, normal;
            terrain.GetVertexPos(from, column, row);
            terrain.GetVertexNormal(normal, column + row * terrain.m_nVertexColumns);
            Q_ColorVertex a, b;
            a.Set(from, kGreen);
            b.Set(Q_Vec3(from.x + normal.x, from.y + normal.y, from.z + normal.z), kGreen);
            lines.push_back(a);
            lines.push_back(b);
            if (lines.size() >= 2 * kBatch)
                flush();
        }
    }
    // Sends the last, partly filled batch; without it up to 4095 lines would be missing.
    flush();
    return drawn;
}

// Rebuilds the overlay from the blocks visible now. Class 0 leaves a cell bare, 1 paints it red
// and any other value blue.
void CViewScene::BuildPassabilityOverlay(Q_Terrain& terrain, CViewSceneHost& host)
{
    static const Q_Color kClosed(1.0f, 0.0f, 0.0f, 0.4f);
    static const Q_Color kMasked(0.0f, 0.0f, 1.0f, 0.4f);
    m_overlay.Reset(256, 256);
    for (Q_ListNode<Q_PatchBlock*>* node = terrain.m_visibleBlocks.head; node; node = node->next) {
        Q_TerrainVertex* const* corners = node->item->vertices;
        // The block's 3 x 3 corners, row by row; each of its four cells by its top-left corner.
        for (int32_t cell = 0; cell < 4; ++cell) {
            // Cells 0 to 3 start at corners 0, 1, 3 and 4. Cell 3, for example, gives 1 * 3 + 1 =
            // 4 and covers corners 4, 5, 7 and 8.
            const int32_t tl = (cell / 2) * 3 + cell % 2;
            uint32_t column = 0, row = 0;
            terrain.GetListedVertexCoords(corners, tl, &column, &row);
            const int32_t kind = host.GetPassabilityClass(column, row);
            if (kind == 0)
                continue;
            Q_Vec3 p[4];
            const int32_t at[4] = {tl, tl + 1, tl + 3,
                                   tl + 4}; // top-left, top-right, bottom-left, bottom-right
            for (int32_t i = 0; i < 4; ++i) {
                uint32_t c = 0, r = 0;
                terrain.GetListedVertexCoords(corners, at[i], &c, &r);
                const Q_TerrainVertex* vertex = Q_Terrain::GetListedVertex(corners, at[i]);
                // Vertices lie 2 world units apart. The 0.05 lifts the overlay off the ground so
                // the two do not flicker through each other; a corner without a vertex counts as
                // height 0.
                p[i].Set(2.0f * static_cast<float>(c), 2.0f * static_cast<float>(r),
                         (vertex ? vertex->height : 0.0f) + 0.05f);
            }
            const Q_Color& colour = kind == 1 ? kClosed : kMasked;
            // The two triangles share the diagonal from top-right to bottom-left and wind the same
            // way round.
            m_overlay.AddTriangle(p[0], p[1], p[2], colour);
            m_overlay.AddTriangle(p[1], p[3], p[2], colour);
        }
    }
}

// With no terrain, or a busy one, the frame is still cleared and shows the axis markers and the
// selection box, but the terrain passes are skipped.
void CViewScene::Render(const CViewSceneState& state, CViewSceneHost& host, Q_Clouds* clouds,
                        float cloudCover, uint32_t timeMs)
{
    Q_Terrain* terrain = state.pTerrain;
    const bool terrainReady = terrain && !terrain->m_bBusy;

    BeginScene(state, host, terrainReady);
    MoveAnimationOn(state, terrain, clouds, cloudCover, timeMs);
    // Reset each frame, so a pass that is skipped reports zero instead of the last frame's count.
    m_counts = CViewSceneCounts{};
    if (terrainReady) {
        DrawMarkersAndObjects(state, host);
        DrawGround(state, host, *terrain);
        DrawVegetation(state, host, *terrain);
        DrawOverlays(state, host, *terrain);
        DrawParticles(state);
    }
    Blend(1);
    Q_ParticleSystem::RenderAll();
    // Drawn last so that the veil lies over everything else in the scene.
    if (state.pSelectionBox)
        DrawSelectionBox(state.pSelectionBox);
    Rast_EndScene();
}

void CViewScene::BeginScene(const CViewSceneState& state, CViewSceneHost& host, bool terrainReady)
{
    Rast_SetZEnable(1);
    Rast_SetZWrite(1);
    Rast_SetSpecular(0);
    // Collecting comes before any drawing because the later passes work on the visible sets. While
    // visibility is frozen no new collection is made.
    if (terrainReady && !state.bFreezeVisibility)
        host.CollectVisible(state);

    Rast_Clear(3, Q_Color(0.5f, 0.5f, 0.5f, 1.0f));
    Rast_BeginScene();
    Blend(0);

    // The origin marker, and the camera-target marker at the target.
    Q_LightMgr::EnableAllLights(0, 0);
    Rasterizer_SetWorld(Q_Matrix4());
    m_originAxis.Draw();
    // The target is read from the rasterizer's current look-at, so the camera must be set before
    // Render is called.
    const Q_Vec3& target = Rasterizer_CurrentLookAt.target;
    SetWorldTranslation(target.x, target.y, target.z);
    m_targetAxis.Draw();
}

// Runs while animation is on, or for a single frame when clouds are pending. Otherwise the
// animation time keeps its last value and the scene stands still.
void CViewScene::MoveAnimationOn(const CViewSceneState& state, Q_Terrain* terrain, Q_Clouds* clouds,
                                 float cloudCover, uint32_t timeMs)
{
    if (!state.bAnimate && !m_bCloudsPending)
        return;
    m_nAnimationTime = timeMs;
    m_bCloudsPending = false;
    if (terrain) {
        if (clouds)
            clouds->Update(m_nAnimationTime, cloudCover);
        terrain->UpdateAnimation(m_nAnimationTime);
    }
}

void CViewScene::DrawMarkersAndObjects(const CViewSceneState& state, CViewSceneHost& host)
{
    // The target marker left its translation in the world matrix, so it is replaced before
    // anything is drawn in world coordinates.
    Rasterizer_SetWorld(Q_Matrix4());
    Blend(0);
    Rast_SetFogEnable(0);
    Rast_SetSpecular(0);
    Rast_SetAlphaTest(1, kAlphaReference);
    if (state.bShowSoundPoints)
        host.DrawVisibleSounds();
    if (state.bShowTagPoints)
        host.DrawTagPoints();
    if (state.bShowObjects)
        host.DrawVisibleObjects();
    Rast_SetAlphaTest(0, kAlphaReference);
    // The ground pass needs specular on, since the vertex highlights are carried in the specular
    // colour.
    Rast_SetSpecular(1);
    Blend(0);
}

void CViewScene::DrawGround(const CViewSceneState& state, CViewSceneHost& host, Q_Terrain& terrain)
{
    // Both highlights must be in the vertices before the terrain is drawn. The footprint is
    // written second, so a vertex in both sets shows the footprint's colour.
    ApplySelectionHighlight(terrain, state.selection);
    ApplyFootprintHighlight(terrain, state.footprint);

    Blend(0);
    m_counts.nGroundTriangles = terrain.Draw();

    // The objects' shadows and the buildings' decals lie on the ground.
    Blend(1);
    Rast_SetFogEnable(0);
    Rast_SetSpecular(0);
    host.DrawObjectShadows();
    // The former lighting and vertex colour settings are kept here and put back after the decals,
    // so the change does not reach later passes.
    const int32_t lighting = Rast_SetLighting(0, 1);
    const int32_t colorVertex = Rast_SetColorVertex(1);
    host.DrawBuildingDecals();
    Rast_SetColorVertex(colorVertex);
    Rast_SetLighting(lighting, 1);
}

void CViewScene::DrawVegetation(const CViewSceneState& state, CViewSceneHost& host, Q_Terrain& terrain)
{
    Rast_SetAlphaTest(1, kAlphaReference);
    if (state.bShowForest)
        host.DrawForest();
    if (state.bShowRice)
        host.DrawRice();
    if (state.bAnimate) {
        terrain.AnimateWaterTexture();
        // Uses the time MoveAnimationOn stored earlier in this frame, so effects, clouds and
        // terrain move by the same clock.
        host.AnimateVisibleEffects(m_nAnimationTime);
    }
}

void CViewScene::DrawOverlays(const CViewSceneState& state, CViewSceneHost& host, Q_Terrain& terrain)
{
    Rast_SetAlphaTest(0, kAlphaReference);
    Blend(1);
    if (state.bShowGrid) {
        // One line per terrain patch of 32 tiles (64 world units).
        const float columns = static_cast<float>(terrain.m_nPatchColumns);
        const float rows = static_cast<float>(terrain.m_nPatchRows);
        // The grid is shifted by half its size so that it starts at the terrain's corner: 4 patch
        // columns make it 256 units wide and move it by 128.
        SetWorldTranslation(columns * 32.0f, rows * 32.0f, 0.0f);
        Q_RUTDrawGrid(columns * 64.0f, rows * 64.0f, 64.0f, Q_Color(1.0f, 1.0f, 1.0f, 0.25f));
        Rasterizer_SetWorld(Q_Matrix4());
    }

    Blend(1);
    if (state.bShowWater)
        m_counts.nWaterTriangles = terrain.DrawWater() / 3; // it answers the vertices drawn
    host.DrawVisibleLights();
    if (state.bShowNormals)
        DrawNormals(terrain);
    // Category -1 means none is chosen, and it is tested first so the host is not asked about it.
    if (state.nPassabilityCategory != -1 && state.bShowPassability &&
        host.HasPassabilityGrid(state.nPassabilityCategory)) {
        Rast_SetAlphaTest(0, kAlphaReference);
        BuildPassabilityOverlay(terrain, host);
        Rasterizer_SetWorld(Q_Matrix4());
        m_overlay.Draw();
    }
}

void CViewScene::DrawParticles(const CViewSceneState& state)
{
    Rast_SetAlphaTest(0, kAlphaReference);
    Q_ParticleSystem::SetDebugFlags(state.bShowEmitters, state.bShowEmitters, 0);
    // Resetting the counter just before the particles are drawn keeps the triangles of earlier
    // passes out of their count.
    Rast_ResetTriangleCount();
    Q_ParticleSystem::RenderAll();
    m_counts.nParticleTriangles = Rast_GetTriangleCount();
}
