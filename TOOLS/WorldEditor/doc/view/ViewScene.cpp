#include "ViewScene.h"

#include "Q_Clouds.h"
#include "Q_Color.h"
#include "Q_LightMgr.h"
#include "Q_Matrix4.h"
#include "Q_ParticleSystem.h"
#include "Q_RUTGrid.h"
#include "Q_RUTQuad.h"
#include "Q_Rasterizer.h"
#include "Q_Terrain.h"
#include "ViewInput.h"

namespace {

// Alpha blending always mixes by the source's alpha.
constexpr int32_t kSourceAlpha = 5;
constexpr int32_t kInverseSourceAlpha = 6;
constexpr float kAlphaReference = 0.8f;

void Blend(int32_t enable)
{
    Rast_SetAlphaBlend(enable, kSourceAlpha, kInverseSourceAlpha);
}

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

uint32_t CViewScene::FootprintSpecular(float weight)
{
    return Q_Color(weight, 0.0f, 0.0f, 1.0f).packed;
}

uint32_t CViewScene::SelectionSpecular(bool bEdge)
{
    Q_Color colour(1.0f, 0.0f, 1.0f, 1.0f);
    if (bEdge)
        colour *= 0.75f;
    return colour.packed;
}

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

void CViewScene::Restore(Q_Terrain& terrain, Q_List<uint32_t>& list)
{
    if (m_pHighlightTerrain == &terrain && terrain.GetVertexPatchLinks()) {
        const uint32_t vertexCount = terrain.m_nVertexColumns * terrain.m_nVertexRows;
        for (Q_ListNode<uint32_t>* node = list.head; node; node = node->next)
            if (node->item < vertexCount)
                terrain.SetDrawnVertexSpecular(node->item, kUnlit);
    }
    list.Clear();
}

void CViewScene::Highlight(Q_Terrain& terrain, std::span<const CViewHighlight> entries,
                           Q_List<uint32_t>& list)
{
    if (!terrain.GetVertexPatchLinks())
        return;
    const uint32_t vertexCount = terrain.m_nVertexColumns * terrain.m_nVertexRows;
    for (const CViewHighlight& entry : entries) {
        if (entry.nVertexIndex >= vertexCount)
            continue;
        terrain.SetDrawnVertexSpecular(entry.nVertexIndex, entry.specular);
        list.AddTail(entry.nVertexIndex);
    }
}

void CViewScene::ApplySelectionHighlight(Q_Terrain& terrain, std::span<const CViewHighlight> selection)
{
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

void CViewScene::ForgetHighlights()
{
    m_footprintVertices.Clear();
    m_selectionVertices.Clear();
    m_pHighlightTerrain = nullptr;
}

void CViewScene::BuildPassabilityOverlay(Q_Terrain& terrain, CViewSceneHost& host)
{
    static const Q_Color kClosed(1.0f, 0.0f, 0.0f, 0.4f);
    static const Q_Color kMasked(0.0f, 0.0f, 1.0f, 0.4f);
    m_overlay.Reset(256, 256);
    for (Q_ListNode<Q_PatchBlock*>* node = terrain.m_visibleBlocks.head; node; node = node->next) {
        Q_TerrainVertex* const* corners = node->item->vertices;
        // The block's 3 x 3 corners, row by row; each of its four cells by its top-left corner.
        for (int32_t cell = 0; cell < 4; ++cell) {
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
                p[i].Set(2.0f * static_cast<float>(c), 2.0f * static_cast<float>(r),
                         (vertex ? vertex->height : 0.0f) + 0.05f);
            }
            const Q_Color& colour = kind == 1 ? kClosed : kMasked;
            m_overlay.AddTriangle(p[0], p[1], p[2], colour);
            m_overlay.AddTriangle(p[1], p[3], p[2], colour);
        }
    }
}

void CViewScene::Render(const CViewSceneState& state, CViewSceneHost& host, Q_Clouds* clouds,
                        float cloudCover, uint32_t timeMs)
{
    Q_Terrain* terrain = state.pTerrain;
    const bool terrainReady = terrain && !terrain->m_bBusy;

    Rast_SetZEnable(1);
    Rast_SetZWrite(1);
    Rast_SetSpecular(0);
    if (terrainReady && !state.bFreezeVisibility)
        host.CollectVisible(state);

    Rast_Clear(3, Q_Color(0.5f, 0.5f, 0.5f, 1.0f));
    Rast_BeginScene();
    Blend(0);

    Q_LightMgr::EnableAllLights(0, 0);
    Rasterizer_SetWorld(Q_Matrix4());
    m_originAxis.Draw();
    const Q_Vec3& target = Rasterizer_CurrentLookAt.target;
    SetWorldTranslation(target.x, target.y, target.z);
    m_targetAxis.Draw();

    if (state.bAnimate || m_bCloudsPending) {
        m_nAnimationTime = timeMs;
        m_bCloudsPending = false;
        if (terrain) {
            if (clouds)
                clouds->Update(m_nAnimationTime, cloudCover);
            terrain->UpdateAnimation(m_nAnimationTime);
        }
    }

    m_counts = CViewSceneCounts{};
    if (terrainReady) {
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
        Rast_SetSpecular(1);
        Blend(0);

        ApplySelectionHighlight(*terrain, state.selection);
        ApplyFootprintHighlight(*terrain, state.footprint);

        Blend(0);
        m_counts.nGroundTriangles = terrain->Draw();

        Blend(1);
        Rast_SetFogEnable(0);
        Rast_SetSpecular(0);
        host.DrawObjectShadows();
        const int32_t lighting = Rast_SetLighting(0, 1);
        const int32_t colorVertex = Rast_SetColorVertex(1);
        host.DrawBuildingDecals();
        Rast_SetColorVertex(colorVertex);
        Rast_SetLighting(lighting, 1);

        Rast_SetAlphaTest(1, kAlphaReference);
        if (state.bShowForest)
            host.DrawForest();
        if (state.bShowRice)
            host.DrawRice();
        if (state.bAnimate) {
            terrain->AnimateWaterTexture();
            host.AnimateVisibleEffects(m_nAnimationTime);
        }

        Rast_SetAlphaTest(0, kAlphaReference);
        Blend(1);
        if (state.bShowGrid) {
            // One line per terrain patch of 32 tiles (64 world units).
            const float columns = static_cast<float>(terrain->m_nPatchColumns);
            const float rows = static_cast<float>(terrain->m_nPatchRows);
            SetWorldTranslation(columns * 32.0f, rows * 32.0f, 0.0f);
            Q_RUTDrawGrid(columns * 64.0f, rows * 64.0f, 64.0f, Q_Color(1.0f, 1.0f, 1.0f, 0.25f));
            Rasterizer_SetWorld(Q_Matrix4());
        }

        Blend(1);
        if (state.bShowWater)
            m_counts.nWaterTriangles = terrain->DrawWater() / 3; // it answers the vertices drawn
        host.DrawVisibleLights();
        if (state.bShowNormals)
            host.DrawNormals();
        if (state.nPassabilityCategory != -1 && state.bShowPassability &&
            host.HasPassabilityGrid(state.nPassabilityCategory)) {
            Rast_SetAlphaTest(0, kAlphaReference);
            BuildPassabilityOverlay(*terrain, host);
            Rasterizer_SetWorld(Q_Matrix4());
            m_overlay.Draw();
        }

        Rast_SetAlphaTest(0, kAlphaReference);
        Q_ParticleSystem::SetDebugFlags(state.bShowEmitters, state.bShowEmitters, 0);
        Rast_ResetTriangleCount();
        Q_ParticleSystem::RenderAll();
        m_counts.nParticleTriangles = Rast_GetTriangleCount();
    }

    Blend(1);
    Q_ParticleSystem::RenderAll();

    if (state.pSelectionBox) {
        const int32_t* box = state.pSelectionBox;
        Q_RUTDrawRect(RECT{box[0], box[1], box[2], box[3]}, nullptr, 0, 0x40FFFFFFu, 0.0001f);
    }
    Rast_EndScene();
}
