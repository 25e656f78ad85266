// What the editor calls after it changed the ground: the refresh of all or of
// listed patches, and the memory statistics of the map.
#include "Q_Terrain.h"

#include "Q_ParallelFor.h"
#include "Q_TerrainPlanes.h"

#include <algorithm>
#include <vector>

void Q_Terrain::RefreshAllPatches(int32_t rebuild, int32_t relight)
{
    m_bBusy = 1;
    Q_TerrainPatch::s_bRelight = relight;
    const uint32_t count = m_pPatches ? m_nPatchColumns * m_nPatchRows : 0;
    if (count && m_pVertices) {
        // The whole map at once gives what refreshing the patches one after
        // the other gives (each result depends only on the heights and the
        // flags), with every vertex done once.  A row of patches is one piece
        // of work: for each patch the planes and normals of its vertices,
        // then its drawing data, while those vertices are in the cache.
        for (uint32_t i = 0; i < count; ++i)
            m_pPatches[i].m_bDirty = 1;
        std::vector<std::vector<uint32_t>> wetTiles(m_nPatchRows);
        Q_ParallelFor(m_nPatchRows, 1, [&](uint32_t begin, uint32_t end) {
            for (uint32_t py = begin; py < end; ++py)
                for (uint32_t px = 0; px < m_nPatchColumns; ++px) {
                    if (rebuild)
                        ComputePlanesAndNormalsOfPatch(px, py);
                    m_pPatches[px + py * m_nPatchColumns].RefreshLODDeferringPins(wetTiles[py]);
                }
        });
        // The shore water's pins, which the patches only read around.
        for (const std::vector<uint32_t>& tiles : wetTiles)
            for (uint32_t k : tiles)
                TestWaterTriangles(&m_pVertices[k]);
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

void Q_Terrain::ComputePlanesAndNormalsOfPatch(uint32_t px, uint32_t py)
{
    using namespace Q_TerrainPlanes;
    const uint32_t columns = m_nVertexColumns;
    const uint32_t rows = m_nVertexRows;
    if (columns < 2 || rows < 2)
        return;
    static_assert(kMaxSize + 1 <= kMaxRowColumns, "a row's slopes hold the largest map's row");
    // The patch's vertices without the column and row it shares with the
    // patches after it; the last patch column (row) has the map's last
    // column (row) too.
    const uint32_t left = px * kPatchSize;
    const uint32_t right = px + 1 < m_nPatchColumns ? left + kPatchSize : columns;
    const uint32_t top = py * kPatchSize;
    const uint32_t bottom = py + 1 < m_nPatchRows ? top + kPatchSize : rows;
    // A normal reads the slopes of the column before and of the row above,
    // which belong to other patches: they are made here once more, from the
    // same heights.
    const uint32_t first = left > 0 ? left - 1 : 0;
    Q_TerrainVertex* vertices = m_pVertices;
    RowSlopes slopes[2];
    RowSlopes* own = &slopes[0];
    RowSlopes* above = nullptr;
    if (top > 0) {
        above = &slopes[1];
        ComputeRowPlanes(vertices, columns, rows, top - 1, first, right, nullptr, *above);
    }
    for (uint32_t cy = top; cy < bottom; ++cy) {
        Q_TerrainVertex* row = &vertices[cy * columns];
        // The heights two rows on, which the next row's planes read first:
        // the rows of a patch are short runs that the processor does not
        // fetch ahead by itself.
        if (cy + 2 < rows)
            for (uint32_t cx = first; cx < right; ++cx)
                __builtin_prefetch(&row[2 * columns + cx].height);
        if (first < left)
            ComputeRowPlanes(vertices, columns, rows, cy, first, left, nullptr, *own);
        ComputeRowPlanes(vertices, columns, rows, cy, left, right, row, *own);
        ComputeRowNormals(row, *own, above, columns, cy + 1 == rows, left, right);
        // The border planes, which no normal reads (the last row's take the
        // planes of the row above, which is ours: the map's last row is
        // never a patch's first).
        if (right == columns)
            ContinueBorderPlane(vertices, columns, rows, columns - 1, cy);
        if (cy + 1 == rows)
            for (uint32_t cx = left; cx < right && cx + 1 < columns; ++cx)
                ContinueBorderPlane(vertices, columns, rows, cx, cy);
        above = own;
        own = own == &slopes[0] ? &slopes[1] : &slopes[0];
    }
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
