// What the editor calls after it changed the ground: the refresh of all or of
// listed patches, and the memory statistics of the map.
#include "Q_Terrain.h"

#include "Q_ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A normal scaled to unit length, as Q_Vec3::Normalize scales it.
inline void Normalise(float& x, float& y, float& z)
{
    const float sum = x * x + y * y + z * z;
    const float length = static_cast<float>(std::sqrt(static_cast<double>(sum)));
    if (length == 0.0f)
        return;
    const float scale = 1.0f / length;
    x *= scale;
    y *= scale;
    z *= scale;
}

// The unit normal of (a.x, a.y, a.z) x (b.x, b.y, b.z), as Q_Vec3::Cross and
// Normalize give it.
inline void UnitCross(float ax, float ay, float az, float bx, float by, float bz, float& x, float& y, float& z)
{
    x = ay * bz - az * by;
    y = az * bx - ax * bz;
    z = ax * by - ay * bx;
    Normalise(x, y, z);
}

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
    if (!m_pVertices || m_nVertexColumns < 2 || m_nVertexRows < 2)
        return;
    const uint32_t columns = m_nVertexColumns;
    const uint32_t rows = m_nVertexRows;
    const uint32_t lastColumn = columns - 1;
    const uint32_t lastRow = rows - 1;
    Q_TerrainVertex* vertices = m_pVertices;

    // Planes of the two triangles of every tile whose top-left corner lies
    // here; beyond the map's edge the missing corners repeat the border's
    // heights.
    Q_ParallelFor(rows, kRowsPerThread, [=](uint32_t begin, uint32_t end) {
        for (uint32_t cy = begin; cy < end; ++cy) {
            Q_TerrainVertex* row = &vertices[cy * columns];
            const Q_TerrainVertex* below = cy < lastRow ? row + columns : nullptr;
            const float y = static_cast<float>(2 * cy);
            for (uint32_t cx = 0; cx < columns; ++cx) {
                Q_TerrainVertex& v = row[cx];
                const float h00 = v.height;
                float h10, h01, h11;
                if (cx == lastColumn && !below) {
                    h10 = h01 = h11 = h00;
                } else if (cx == lastColumn) {
                    h10 = h00;
                    h01 = below[cx].height;
                    h11 = h01;
                } else if (!below) {
                    h10 = row[cx + 1].height;
                    h01 = h00;
                    h11 = h00;
                } else {
                    h10 = row[cx + 1].height;
                    h01 = below[cx].height;
                    h11 = below[cx + 1].height;
                }
                const float x = static_cast<float>(2 * cx);
                float ax, ay, az;
                UnitCross(2.0f, 0.0f, h10 - h00, 0.0f, 2.0f, h01 - h00, ax, ay, az);
                v.plane1 = Q_Plane(ax, ay, az, -(ax * x + ay * y + az * h00));
                float bx, by, bz;
                UnitCross(0.0f, 2.0f, h11 - h10, -2.0f, 2.0f, h01 - h10, bx, by, bz);
                const float x2 = x + 2.0f;
                const float y2 = y + 2.0f;
                v.plane2 = Q_Plane(bx, by, bz, -(bx * x2 + by * y2 + bz * h11));
            }
        }
    });

    // Vertex normals: the mean of the triangles that touch the vertex.
    Q_ParallelFor(rows, kRowsPerThread, [=](uint32_t begin, uint32_t end) {
        for (uint32_t cy = begin; cy < end; ++cy) {
            Q_TerrainVertex* row = &vertices[cy * columns];
            const Q_TerrainVertex* above = cy > 0 ? row - columns : nullptr;
            for (uint32_t cx = 0; cx < columns; ++cx) {
                Q_TerrainVertex& v = row[cx];
                float sx = 0.0f, sy = 0.0f, sz = 0.0f;
                int count = 0;
                const auto add = [&](const Q_Plane& plane) {
                    sx += plane.a;
                    sy += plane.b;
                    sz += plane.c;
                    ++count;
                };
                if (cx != lastColumn && cy != lastRow)
                    add(v.plane1);
                if (cx > 0 && cy != lastRow) {
                    add(row[cx - 1].plane1);
                    add(row[cx - 1].plane2);
                }
                if (cx > 0 && above)
                    add(above[cx - 1].plane2);
                if (above && cx != lastColumn) {
                    add(above[cx].plane1);
                    add(above[cx].plane2);
                }
                if (count > 0) {
                    const float n = static_cast<float>(count);
                    float nx = sx / n, ny = sy / n, nz = sz / n;
                    Normalise(nx, ny, nz);
                    v.normal[0] = nx;
                    v.normal[1] = ny;
                    v.normal[2] = nz;
                }
            }
        }
    });

    // The border vertices take the slope of their inner neighbour's tile, so
    // heights asked for on the map's last column and row continue it (no
    // normal above reads these planes).
    const auto through = [](const Q_TerrainVertex& v, float x, float y, const Q_Plane& slope) {
        return Q_Plane(slope.a, slope.b, slope.c, -(slope.a * x + slope.b * y + slope.c * v.height));
    };
    for (uint32_t cy = 0; cy < rows; ++cy) {
        Q_TerrainVertex& v = vertices[lastColumn + cy * columns];
        v.plane1 = through(v, static_cast<float>(2 * lastColumn), static_cast<float>(2 * cy),
                           vertices[lastColumn - 1 + cy * columns].plane2);
    }
    for (uint32_t cx = 0; cx < columns; ++cx) {
        Q_TerrainVertex& v = vertices[cx + lastRow * columns];
        v.plane1 = through(v, static_cast<float>(2 * cx), static_cast<float>(2 * lastRow),
                           vertices[cx + (lastRow - 1) * columns].plane2);
    }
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
