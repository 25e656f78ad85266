// The patch's part of the lakes: building its water mesh from the water
// triangles of its tiles, one piece per 4 x 4-tile node, mapping the pieces'
// texture coordinates onto the water sheet and the cloud texture, and drawing
// the visible pieces from the patch's own water buffer.
#include "Q_TerrainPatch.h"

#include "Q_Geometry.h"
#include "Q_Material.h"
#include "Q_Rasterizer.h"
#include "Q_Terrain.h"

#include <algorithm>
#include <cmath>

namespace {

// Width of a water piece's square in tiles: the squares of the depth-2 nodes.
constexpr uint32_t kPieceTiles = 4;
constexpr uint32_t kTranslucencyDefault = 102; // 0.4
constexpr uint32_t kOpaqueWhiteRGB = 0x00FFFFFFu;
constexpr uint32_t kWaterDiffuse = 0x66FFFFFFu;

// Root r's square in tiles, from the patch's tile origin.
void RootSquare(uint32_t root, uint32_t tx, uint32_t ty, uint32_t& x0, uint32_t& x1, uint32_t& y0,
                uint32_t& y1)
{
    x0 = tx + (root & 1) * 16;
    y0 = ty + (root >> 1) * 16;
    x1 = x0 + 16;
    y1 = y0 + 16;
}

} // namespace

void Q_TerrainPatch::FreeWater()
{
    delete[] m_pWaterVertices;
    m_pWaterVertices = nullptr;
    delete[] m_pWaterPieceCentres;
    m_pWaterPieceCentres = nullptr;
    delete[] m_pWaterPieceRadii;
    m_pWaterPieceRadii = nullptr;
}

int32_t Q_TerrainPatch::BuildWaterSurface(int32_t* built)
{
    if (built)
        *built = 0;
    if (!RefreshLOD())
        return 0;
    // The cull's list points into the piece list that is rebuilt here.
    m_visibleWaterPieces.Clear();
    m_waterPieces.Clear();
    m_nWaterPieceCounter = 0;
    m_nWaterVertexCount = 0;
    // New pieces: the water buffer, the water's mapping and which blocks of
    // the ground lie under water are all to be made again.
    m_bWaterBufferStale = 1;
    m_bLakeBedBufferStale = 1; // the shore's pins are tested again
    m_nWaterMapping = kNoWaterMapping;
    if (m_pTerrain)
        m_pTerrain->m_bGroundDrawsStale = true;
    if (!m_pNodes || !m_pTerrain || !m_pVertices)
        return 1;
    // No node may keep pointing at a piece of the old list.
    for (uint32_t i = 0; i < Q_PatchTree::kNodeCount; ++i)
        m_pNodes[i].waterPiece = nullptr;

    const uint32_t tx = m_nOriginX / 2;
    const uint32_t ty = m_nOriginY / 2;
    for (uint32_t root = 0; root < 4; ++root) {
        if (!(m_pNodes[root].flags & Q_LODNodeFlags::kWaterMask))
            continue;
        uint32_t x0, x1, y0, y1;
        RootSquare(root, tx, ty, x0, x1, y0, y1);
        m_nWaterVertexCount += CountWater(root, x0, x1, y0, y1);
    }

    FreeWater();
    if (m_nWaterVertexCount == 0)
        return 1;
    m_pWaterVertices = new Q_WaterVertex[m_nWaterVertexCount]();
    m_pWaterPieceCentres = new Q_Vec3[m_nWaterPieceCounter]();
    m_pWaterPieceRadii = new float[m_nWaterPieceCounter]();

    m_pTerrain->m_bWaves = 1;
    uint32_t first = 0;
    for (Q_ListNode<Q_WaterPiece>* node = m_waterPieces.head; node; node = node->next) {
        node->item.firstVertex = first;
        first += node->item.vertexCount;
    }
    for (uint32_t root = 0; root < 4; ++root) {
        if (!(m_pNodes[root].flags & Q_LODNodeFlags::kWaterMask))
            continue;
        uint32_t x0, x1, y0, y1;
        RootSquare(root, tx, ty, x0, x1, y0, y1);
        FillWater(root, x0, x1, y0, y1);
    }
    if (built)
        *built = 1;
    return 1;
}

uint32_t Q_TerrainPatch::CountWater(uint32_t node, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1)
{
    Q_LODNode& entry = m_pNodes[node];
    entry.waterPiece = nullptr;
    if (x1 - x0 < kPieceTiles || y1 - y0 < kPieceTiles)
        return 0;
    if (!(entry.flags & Q_LODNodeFlags::kWaterMask))
        return 0;
    if (x1 - x0 == kPieceTiles || y1 - y0 == kPieceTiles) {
        const uint32_t vertices = CountWaterTriangles(x0, x1, y0, y1);
        if (!vertices)
            return 0;
        Q_WaterPiece piece;
        piece.node = node;
        piece.index = m_nWaterPieceCounter++;
        piece.vertexCount = vertices;
        entry.waterPiece = &m_waterPieces.AddTail(piece)->item;
        return vertices;
    }
    if (node >= Q_PatchTree::kFirstLeaf)
        return 0;
    const uint32_t mx = (x0 + x1) / 2;
    const uint32_t my = (y0 + y1) / 2;
    const uint32_t child = 4 * node + 4;
    return CountWater(child, x0, mx, y0, my) + CountWater(child + 1, mx, x1, y0, my) +
           CountWater(child + 2, x0, mx, my, y1) + CountWater(child + 3, mx, x1, my, y1);
}

uint32_t Q_TerrainPatch::CountWaterTriangles(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1)
{
    x1 = std::min(x1, m_nOriginX / 2 + m_nWidth);
    y1 = std::min(y1, m_nOriginY / 2 + m_nHeight);
    uint32_t triangles = 0;
    for (uint32_t r = y0; r < y1; ++r) {
        for (uint32_t c = x0; c < x1; ++c) {
            const uint32_t code = m_pTerrain->TestWaterTriangles(&m_pVertices[c + r * m_nVertexColumns]);
            triangles += code == 0x11 ? 2 : code ? 1 : 0;
        }
    }
    return 3 * triangles;
}

void Q_TerrainPatch::FillWater(uint32_t node, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1)
{
    if (x1 - x0 < kPieceTiles || y1 - y0 < kPieceTiles)
        return;
    const Q_LODNode& entry = m_pNodes[node];
    if (!(entry.flags & Q_LODNodeFlags::kWaterMask))
        return;
    if (entry.waterPiece && (x1 - x0 == kPieceTiles || y1 - y0 == kPieceTiles)) {
        FillWaterPiece(node, x0, x1, y0, y1);
        return;
    }
    if (node >= Q_PatchTree::kFirstLeaf)
        return;
    const uint32_t mx = (x0 + x1) / 2;
    const uint32_t my = (y0 + y1) / 2;
    const uint32_t child = 4 * node + 4;
    FillWater(child, x0, mx, y0, my);
    FillWater(child + 1, mx, x1, y0, my);
    FillWater(child + 2, x0, mx, my, y1);
    FillWater(child + 3, mx, x1, my, y1);
}

void Q_TerrainPatch::FillWaterPiece(uint32_t node, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1)
{
    x1 = std::min(x1, m_nOriginX / 2 + m_nWidth);
    y1 = std::min(y1, m_nOriginY / 2 + m_nHeight);
    if (x1 <= x0 || y1 <= y0)
        return;
    Q_ListNode<Q_WaterPiece>* found = m_waterPieces.head;
    while (found && &found->item != m_pNodes[node].waterPiece)
        found = found->next;
    if (!found)
        return;
    m_waterPieces.cursor = found;
    const Q_WaterPiece& piece = found->item;

    // The count found these triangles: the fill writes no more than it made room for.
    const uint32_t end = std::min(piece.firstVertex + piece.vertexCount, m_nWaterVertexCount);
    uint32_t at = piece.firstVertex;
    auto write = [&](const Q_WaterVertex& v) {
        if (at < end)
            m_pWaterVertices[at++] = v;
    };
    WaterLevels levels;
    for (uint32_t r = y0; r < y1; ++r) {
        for (uint32_t c = x0; c < x1; ++c) {
            Q_WaterVertex q[4];
            switch (BuildTileWater(c, r, x0, x1, y0, y1, q, levels)) {
            case 0x11:
                write(q[0]), write(q[1]), write(q[3]);
                write(q[1]), write(q[2]), write(q[3]);
                break;
            case 0x01:
                write(q[0]), write(q[1]), write(q[3]);
                break;
            case 0x10:
                write(q[1]), write(q[2]), write(q[3]);
                break;
            default:
                break;
            }
        }
    }

    const float mean = levels.count ? levels.sum / static_cast<float>(levels.count) : 0.0f;
    const uint32_t w = (x1 - x0) & ~1u;
    const uint32_t h = (y1 - y0) & ~1u;
    Q_Vec3& centre = m_pWaterPieceCentres[piece.index];
    centre.Set(static_cast<float>(2 * x0 + w), static_cast<float>(2 * y0 + h), mean);
    const float dx = static_cast<float>(2 * x0) - centre.x;
    const float dy = static_cast<float>(2 * y0) - centre.y;
    const float dz = 0.1f;
    m_pWaterPieceRadii[piece.index] = std::sqrt(dx * dx + dy * dy + dz * dz);
}

uint32_t Q_TerrainPatch::BuildTileWater(uint32_t column, uint32_t row, uint32_t x0, uint32_t x1, uint32_t y0,
                                        uint32_t y1, Q_WaterVertex quad[4], WaterLevels& levels)
{
    using namespace Q_TerrainVertexFlags;
    Q_TerrainVertex* corners[4] = {
        &m_pVertices[column + row * m_nVertexColumns],
        &m_pVertices[column + 1 + row * m_nVertexColumns],
        &m_pVertices[column + 1 + (row + 1) * m_nVertexColumns],
        &m_pVertices[column + (row + 1) * m_nVertexColumns],
    };
    const uint32_t code = m_pTerrain->TestWaterTriangles(corners[0]);
    if (!code)
        return 0;
    const uint32_t columns[4] = {column, column + 1, column + 1, column};
    const uint32_t rows[4] = {row, row, row + 1, row + 1};
    float level[4] = {};

    // A corner without a lake of its own (or of the lake just looked up)
    // takes the level found last.
    auto levelOf = [&](const Q_TerrainVertex& vertex) {
        const int32_t id = vertex.waterBody;
        if (id != 0 && id != levels.lastId) {
            Q_List<Q_WaterBody>& bodies = m_pTerrain->m_waterBodies;
            for (Q_ListNode<Q_WaterBody>* node = bodies.head; node; node = node->next) {
                if (node->item.id == id) {
                    bodies.cursor = node;
                    levels.lastLevel = node->item.level;
                    break;
                }
            }
            levels.lastId = id;
        }
        levels.sum += levels.lastLevel;
        ++levels.count;
        return levels.lastLevel;
    };
    level[1] = levelOf(*corners[1]);
    level[3] = levelOf(*corners[3]);
    if (code & 0x01)
        level[0] = levelOf(*corners[0]);
    if (code & 0x10)
        level[2] = levelOf(*corners[2]);

    const auto& frame = m_pTerrain->m_waterFrames[0];
    for (uint32_t k = 0; k < 4; ++k) {
        Q_WaterVertex& v = quad[k];
        v = Q_WaterVertex();
        v.x = static_cast<float>(2 * columns[k]);
        v.y = static_cast<float>(2 * rows[k]);
        v.z = level[k];
        v.diffuse = kWaterDiffuse;
        Q_TerrainVertex& t = *corners[k];
        if (t.flags & kShore) {
            v.diffuse = kOpaqueWhiteRGB; // alpha 0: the rim fades out
        } else if (t.flags & kLake) {
            uint32_t alpha = t.GetTranslucency();
            if (alpha == 0) {
                alpha = kTranslucencyDefault;
                t.SetTranslucency(alpha);
            }
            v.diffuse = (alpha << 24) | kOpaqueWhiteRGB;
        }
        // Frame 0 of the sheet spread over the whole square.
        const float fx = static_cast<float>(columns[k] - x0) / static_cast<float>(x1 - x0);
        const float fy = static_cast<float>(rows[k] - y0) / static_cast<float>(y1 - y0);
        v.u0 = frame.low + fx * (frame.high - frame.low);
        v.v0 = frame.high + fy * (frame.low - frame.high);
    }
    return code;
}

void Q_TerrainPatch::AnimateWater(uint32_t columnIndex, uint32_t rowIndex)
{
    if (!m_pTerrain || !m_pWaterVertices || columnIndex / 2 >= 6 || rowIndex / 2 >= 6)
        return;
    const uint32_t shadowSize = m_pTerrain->m_nCloudShadowSize ? m_pTerrain->m_nCloudShadowSize : 1;
    const int32_t cloudShadows = m_pTerrain->m_bCloudShadows;
    // The mapping depends on the frame and the shadows alone (their drift is
    // the draw's): the same one again rewrites nothing.
    const uint32_t mapping = (columnIndex & 0xFFu) | (rowIndex & 0xFFu) << 8 |
                             (cloudShadows ? 1u : 0u) << 16 | (shadowSize & 0x7FFFu) << 17;
    if (mapping == m_nWaterMapping)
        return;
    m_nWaterMapping = mapping;
    m_bWaterBufferStale = 1;
    const float ul = m_pTerrain->m_waterFrames[columnIndex / 2].low;
    const float uh = m_pTerrain->m_waterFrames[columnIndex / 2].high;
    const float vl = m_pTerrain->m_waterFrames[rowIndex / 2].low;
    const float vh = m_pTerrain->m_waterFrames[rowIndex / 2].high;
    const float size = static_cast<float>(shadowSize);

    // One frame every 4 x 4 tiles.  A corner on its tile's right (bottom)
    // edge that falls on a frame's (or the cloud texture's) start takes the
    // end instead, so the tile does not wrap back across the whole frame.
    auto map = [&](Q_WaterVertex& v, bool rightU, bool bottomV, bool rightT, bool bottomT) {
        float fu = static_cast<float>(static_cast<int32_t>(v.x / 2.0f) % 4) / 4.0f;
        float fv = static_cast<float>(static_cast<int32_t>(v.y / 2.0f) % 4) / 4.0f;
        if (rightU && fu == 0.0f)
            fu = 1.0f;
        if (bottomV && fv == 0.0f)
            fv = 1.0f;
        v.u0 = ul + (uh - ul) * fu;
        v.v0 = vh + (vl - vh) * fv;
        if (!cloudShadows)
            return;
        uint32_t tx = static_cast<uint32_t>(static_cast<int32_t>(v.x)) & (shadowSize - 1);
        uint32_t ty = static_cast<uint32_t>(static_cast<int32_t>(v.y)) & (shadowSize - 1);
        if (rightT && tx == 0)
            tx = shadowSize;
        if (bottomT && ty == 0)
            ty = shadowSize;
        v.u1 = static_cast<float>(tx) / size;
        v.v1 = (size - static_cast<float>(ty)) / size;
    };

    // Every piece, seen or not: the next frames then rewrite nothing.
    for (Q_ListNode<Q_WaterPiece>* node = m_waterPieces.head; node; node = node->next) {
        const Q_WaterPiece* piece = &node->item;
        if (piece->firstVertex + piece->vertexCount > m_nWaterVertexCount)
            continue;
        Q_WaterVertex* v = m_pWaterVertices + piece->firstVertex;
        for (uint32_t t = 0; t + 3 <= piece->vertexCount; t += 3) {
            Q_WaterVertex& v1 = v[t];
            Q_WaterVertex& v2 = v[t + 1];
            Q_WaterVertex& v3 = v[t + 2];
            // The triangles are (q0, q1, q3) and (q1, q2, q3) of their quads:
            // where each vertex lies follows from comparing it with the others.
            const bool v1Right = v1.x == v2.x, v1RightT = v1.x > v3.x;
            const bool v2Bottom = v2.y == v3.y, v2RightT = v2.x > v3.x, v2BottomT = v2.y > v1.y;
            const bool v3BottomT = v3.y > v1.y;
            map(v1, v1Right, false, v1RightT, false);
            map(v2, true, v2Bottom, v2RightT, v2BottomT);
            map(v3, false, true, false, v3BottomT);
        }
    }
}

namespace {

void MarkWaterBufferStale(Q_VertexBufferHandle, uintptr_t patch, uintptr_t)
{
    reinterpret_cast<Q_TerrainPatch*>(patch)->m_bWaterBufferStale = 1;
}

} // namespace

bool Q_TerrainPatch::FillWaterBuffer()
{
    if (!m_pWaterVertices || !m_nWaterVertexCount)
        return false;
    Q_VertexBuffer* buffer = Q_HandleToObject(m_hWaterVB);
    if (buffer && m_nWaterBufferCapacity < m_nWaterVertexCount) {
        // The lake grew past the buffer: a larger one.
        Q_VertexBuffer::Release(m_hWaterVB);
        m_hWaterVB = nullptr;
        buffer = nullptr;
    }
    if (!buffer) {
        m_hWaterVB =
            Q_VertexBuffer::Create(Q_String("WATER_PATCH_VB"), Q_Terrain::kWaterFVF, m_nWaterVertexCount, 0,
                                   &MarkWaterBufferStale, reinterpret_cast<uintptr_t>(this), 1);
        buffer = Q_HandleToObject(m_hWaterVB);
        if (!buffer)
            return false;
        m_nWaterBufferCapacity = m_nWaterVertexCount;
        m_bWaterBufferStale = 1;
    }
    if (!m_bWaterBufferStale)
        return true;
    void* data = nullptr;
    uint32_t bytes = 0;
    if (buffer->Lock(Q_Terrain::kLockDiscard, &data, &bytes) < 0 || !data)
        return false;
    if (bytes < m_nWaterVertexCount * sizeof(Q_WaterVertex)) {
        buffer->Unlock(); // nothing may be written into a buffer that is not ours
        return false;
    }
    std::copy_n(m_pWaterVertices, m_nWaterVertexCount, static_cast<Q_WaterVertex*>(data));
    buffer->Unlock();
    m_bWaterBufferStale = 0;
    return true;
}

uint32_t Q_TerrainPatch::DrawWater()
{
    if (!m_pTerrain)
        return 0;
    Q_Material* material = Q_HandleToObject(m_pTerrain->m_hWaterMaterial);
    if (!material || !Q_HandleToObject(m_pTerrain->m_hWaterVB))
        return 0;
    Rast_SetMaterial(material);
    if (!FillWaterBuffer())
        return 0;
    Q_VertexBuffer* buffer = Q_HandleToObject(m_hWaterVB);

    // Pieces that follow each other in the buffer go in one draw.
    uint32_t drawn = 0;
    uint32_t first = 0;
    uint32_t count = 0;
    const Q_WaterPiece* last = nullptr;
    for (Q_ListNode<Q_WaterPiece*>* node = m_visibleWaterPieces.head; node; node = node->next) {
        const Q_WaterPiece* piece = node->item;
        if (!piece || piece == last || piece->firstVertex + piece->vertexCount > m_nWaterVertexCount)
            continue;
        last = piece;
        if (count && piece->firstVertex == first + count) {
            count += piece->vertexCount;
            continue;
        }
        if (count) {
            Rast_DrawTriangleListVB(buffer, first, count);
            drawn += count;
        }
        first = piece->firstVertex;
        count = piece->vertexCount;
    }
    if (count) {
        Rast_DrawTriangleListVB(buffer, first, count);
        drawn += count;
    }
    return drawn;
}
