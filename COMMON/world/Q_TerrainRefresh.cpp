// What the editor calls after it changed the ground: the refresh of all or of
// listed patches, and the memory statistics of the map.
#include "Q_Terrain.h"

#include "Q_ParallelFor.h"
#include "Q_TerrainPlanes.h"

#include <algorithm>
#include <vector>

namespace {

// Rows a thread takes at least in the whole-map passes.
constexpr uint32_t kRowsPerThread = 16;

} // namespace

void Q_Terrain::RefreshAllPatches(int32_t rebuild, int32_t relight)
{
    m_bBusy = 1;
    Q_TerrainPatch::s_bRelight = relight;
    const uint32_t count = m_pPatches ? m_nPatchColumns * m_nPatchRows : 0;
    if (count && m_pVertices) {
        // The whole map at once gives what refreshing the patches one after
        // the other gives (each result depends only on the heights and the
        // flags), with every vertex done once and the passes split over a few
        // threads.
        if (rebuild)
            ComputeAllPlanesAndNormals();
        std::vector<uint8_t> waterCodes = ComputeWaterCodes();
        Q_TerrainPatch::s_pWaterCodes = waterCodes.data();
        for (uint32_t i = 0; i < count; ++i)
            m_pPatches[i].m_bDirty = 1;
        Q_ParallelFor(count, 1, [this](uint32_t begin, uint32_t end) {
            for (uint32_t i = begin; i < end; ++i)
                m_pPatches[i].RefreshLOD();
        });
        Q_TerrainPatch::s_pWaterCodes = nullptr;
        // The water surfaces, whose refreshes above are done.
        for (uint32_t i = 0; i < count; ++i)
            RefreshPatch(m_pPatches[i], 0);
    }
    // The top tree culls with the patch spheres: keep its spheres around the
    // ground as it is now, not as it was when the terrain was made.
    for (uint32_t root = 0; root < 4 && m_pPatches; ++root)
        ComputeTopSphere(root);
    m_bBusy = 0;
    CollectVisiblePatches();
}

void Q_Terrain::RefreshPatches(Q_List<Q_TerrainPatch*>& patches, int32_t rebuild, int32_t relight)
{
    m_bBusy = 1;
    Q_TerrainPatch::s_bRelight = relight;
    for (Q_ListNode<Q_TerrainPatch*>* node = patches.head; node; node = node->next)
        if (node->item) {
            node->item->m_bDirty = 1;
            RefreshPatch(*node->item, rebuild);
        }
    // The top tree culls with the patch spheres: keep its spheres around the
    // ground as it is now, not as it was when the terrain was made.
    for (uint32_t root = 0; root < 4 && m_pPatches; ++root)
        ComputeTopSphere(root);
    m_bBusy = 0;
    if (!m_bVisibleListCollected || !m_pPatches) {
        CollectVisiblePatches();
        return;
    }
    // An edit touches a few patches: only theirs can have changed in the lists.
    for (Q_ListNode<Q_TerrainPatch*>* node = patches.head; node; node = node->next)
        if (node->item)
            RecollectPatch(*node->item);
}

void Q_Terrain::RefreshPatch(Q_TerrainPatch& patch, int32_t rebuild)
{
    if (rebuild)
        patch.ComputePlanesAndNormals();
    // The water surface's rebuild starts with the refresh of the patch's
    // drawing data (heights, relit colours, water codes, spheres) when the
    // patch is dirty.
    int32_t built = 0;
    patch.BuildWaterSurface(&built);
    if (patch.m_fHighestHeight > m_fHighestHeight)
        m_fHighestHeight = patch.m_fHighestHeight;
    if (patch.m_fLowestHeight < m_fLowestHeight)
        m_fLowestHeight = patch.m_fLowestHeight;
}

void Q_Terrain::ComputeAllPlanesAndNormals()
{
    using namespace Q_TerrainPlanes;
    if (!m_pVertices || m_nVertexColumns < 2 || m_nVertexRows < 2)
        return;
    const uint32_t columns = m_nVertexColumns;
    const uint32_t rows = m_nVertexRows;
    Q_TerrainVertex* vertices = m_pVertices;
    // Every plane, then every normal (which reads the planes of the rows
    // above), then the border planes.
    Q_ParallelFor(rows, kRowsPerThread, [=](uint32_t begin, uint32_t end) {
        for (uint32_t cy = begin; cy < end; ++cy)
            for (uint32_t cx = 0; cx < columns; ++cx)
                ComputeTilePlanes(vertices, columns, rows, cx, cy);
    });
    Q_ParallelFor(rows, kRowsPerThread, [=](uint32_t begin, uint32_t end) {
        for (uint32_t cy = begin; cy < end; ++cy)
            for (uint32_t cx = 0; cx < columns; ++cx)
                ComputeVertexNormal(vertices, columns, rows, cx, cy);
    });
    for (uint32_t cy = 0; cy < rows; ++cy)
        ContinueBorderPlane(vertices, columns, rows, columns - 1, cy);
    for (uint32_t cx = 0; cx + 1 < columns; ++cx)
        ContinueBorderPlane(vertices, columns, rows, cx, rows - 1);
}

std::vector<uint8_t> Q_Terrain::ComputeWaterCodes()
{
    // A tile's triangles both have the corners (c + 1, r) and (c, r + 1): a
    // tile where either is dry has no water, which is most of a map.
    constexpr uint32_t kWet = Q_TerrainVertexFlags::kLake | Q_TerrainVertexFlags::kShore;
    const uint32_t columns = m_nVertexColumns;
    std::vector<uint8_t> codes(m_pVertices ? VertexCount() : 0, 0);
    for (uint32_t r = 0; r + 1 < m_nVertexRows && m_pVertices; ++r)
        for (uint32_t c = 0; c + 1 < columns; ++c) {
            const uint32_t k = c + r * columns;
            if ((m_pVertices[k + 1].flags & kWet) && (m_pVertices[k + columns].flags & kWet))
                codes[k] = static_cast<uint8_t>(TestWaterTriangles(&m_pVertices[k]));
        }
    return codes;
}

uint32_t Q_Terrain::CountVisibleTextures() const
{
    std::vector<Q_TextureHandle> seen;
    for (const Q_ListNode<Q_PatchBlock*>* node = m_visibleBlocks.head; node; node = node->next) {
        const Q_TextureHandle texture = node->item ? node->item->texture : nullptr;
        if (texture && std::find(seen.begin(), seen.end(), texture) == seen.end())
            seen.push_back(texture);
    }
    return uint32_t(seen.size());
}

uint32_t Q_Terrain::ComputeMemorySize()
{
    uint64_t size = sizeof(Q_Terrain);
    const uint32_t patchCount = m_pPatches ? m_nPatchColumns * m_nPatchRows : 0;
    for (uint32_t i = 0; i < patchCount; ++i) {
        const Q_TerrainPatch& patch = m_pPatches[i];
        size += sizeof(Q_TerrainPatch);
        if (patch.m_pNodes)
            size += Q_PatchTree::kNodeCount * sizeof(Q_LODNode);
        if (patch.m_pNodeCentres)
            size += Q_PatchTree::kNodeCount * sizeof(Q_Vec3);
        if (patch.m_pNodeRadii)
            size += Q_PatchTree::kNodeCount * sizeof(float);
        if (patch.m_pBlocks)
            size += uint64_t(patch.m_nBlockCount) * sizeof(Q_PatchBlock);
        if (patch.m_pPatchVertices)
            size += uint64_t(patch.m_nWidth + 1) * (patch.m_nHeight + 1) * sizeof(Q_GroundVertex);
        if (patch.m_pWaterVertices)
            size += uint64_t(patch.m_nWaterVertexCount) * sizeof(Q_WaterVertex);
        size += uint64_t(patch.m_waterPieces.count) * sizeof(Q_WaterPiece);
        if (patch.m_pWaterPieceCentres)
            size += uint64_t(patch.m_nWaterPieceCounter) * sizeof(Q_Vec3);
        if (patch.m_pWaterPieceRadii)
            size += uint64_t(patch.m_nWaterPieceCounter) * sizeof(float);
    }
    if (m_pVertices)
        size += uint64_t(VertexCount()) * sizeof(Q_TerrainVertex);
    if (m_pTileCodes)
        size += VertexCount();
    size += uint64_t(m_waterBodies.count) * sizeof(Q_WaterBody);
    if (m_pIndexScratch)
        size += kIndexScratchSize * sizeof(uint16_t);
    size += uint64_t(m_tileSetEntries.count) * sizeof(Q_TileSetEntry);
    size += uint64_t(m_visibleBlocks.count) * sizeof(Q_PatchBlock*);
    size += uint64_t(m_visibleWaterPatches.count) * sizeof(Q_TerrainPatch*);
    m_nMemorySize = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
    return m_nMemorySize;
}
