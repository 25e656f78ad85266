// The ground pass: culling the patches against the view through the top tree,
// and streaming the visible blocks, sorted by texture, into the one dynamic
// ground vertex buffer.
#include "Q_Terrain.h"

#include "Q_Material.h"
#include "Q_Rasterizer.h"
#include "Q_SinTable.h"

#include <cmath>
#include <cstdint>

uint32_t Q_Terrain::s_nGroundWritePosition = 0;
uint32_t Q_Terrain::s_nGroundLockFlags = Q_Terrain::kLockDiscard;

// Vertex (column j, row i) of a block: u = j / 2, v = (2 - i) / 2, so v is 1 on
// the block's first row and 0 on its last.
const float Q_Terrain::s_blockTexCoords[9][2] = {
    {0.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.5f}, {0.5f, 0.5f},
    {1.0f, 0.5f}, {0.0f, 0.0f}, {0.5f, 0.0f}, {1.0f, 0.0f},
};

namespace {

// The shared sine table at index round(10 x angle) for an angle in degrees.
float TableSinDeg(float degrees)
{
    return Q_TableSin(static_cast<int32_t>(std::nearbyint(10.0f * degrees)));
}

float TableCosDeg(float degrees)
{
    return Q_TableCos(static_cast<int32_t>(std::nearbyint(10.0f * degrees)));
}

} // namespace

void Q_Terrain::CollectVisiblePatches()
{
    for (Q_ListNode<Q_PatchBlock*>* node = m_visibleBlocks.head; node; node = node->next)
        node->item->visibleNode = nullptr;
    m_visibleBlocks.Clear();
    m_visibleWaterPatches.Clear();
    m_visibleRunEnds.clear();
    if (!m_pPatches)
        return;
    for (uint32_t root = 0; root < 4; ++root)
        CullTopNode(root, 0);
    // Blocks of one texture side by side: one run (one bind) per texture.
    m_visibleBlocks.Sort(1, [](Q_PatchBlock* a, Q_PatchBlock* b) {
        return reinterpret_cast<uintptr_t>(a->texture) < reinterpret_cast<uintptr_t>(b->texture);
    });
    IndexVisibleBlocks();
    m_bVisibleListCollected = true;
}

void Q_Terrain::IndexVisibleBlocks()
{
    for (Q_ListNode<Q_PatchBlock*>* node = m_visibleBlocks.head; node; node = node->next) {
        Q_PatchBlock& block = *node->item;
        block.visibleNode = node;
        block.visibleTexture = block.texture;
        if (!node->next || node->next->item->texture != block.texture)
            m_visibleRunEnds.emplace_back(block.texture, node);
    }
}

void Q_Terrain::ListVisibleBlock(Q_PatchBlock& block)
{
    for (auto& [texture, last] : m_visibleRunEnds) {
        if (texture != block.texture)
            continue;
        last = m_visibleBlocks.InsertBefore(&block, last->next);
        block.visibleNode = last;
        block.visibleTexture = texture;
        return;
    }
    // A texture not seen yet starts a run of its own at the end.
    block.visibleNode = m_visibleBlocks.AddTail(&block);
    block.visibleTexture = block.texture;
    m_visibleRunEnds.emplace_back(block.texture, block.visibleNode);
}

void Q_Terrain::UnlistVisibleBlock(Q_PatchBlock& block)
{
    Q_ListNode<Q_PatchBlock*>* node = block.visibleNode;
    if (!node)
        return;
    for (size_t i = 0; i < m_visibleRunEnds.size(); ++i) {
        auto& [texture, last] = m_visibleRunEnds[i];
        if (texture != block.visibleTexture || last != node)
            continue;
        if (node->prev && node->prev->item->visibleTexture == texture)
            last = node->prev;
        else
            m_visibleRunEnds.erase(m_visibleRunEnds.begin() + std::ptrdiff_t(i));
        break;
    }
    m_visibleBlocks.Remove(node);
    block.visibleNode = nullptr;
}

void Q_Terrain::RecollectPatch(Q_TerrainPatch& patch)
{
    for (uint32_t i = 0; i < patch.m_nBlockCount && patch.m_pBlocks; ++i)
        UnlistVisibleBlock(patch.m_pBlocks[i]);
    m_visibleWaterPatches.RemoveValue(&patch);
    int32_t inside = 0;
    if (!IsTopLeafVisible(patch.m_nTopNode, inside))
        return;
    m_recollected.Clear();
    const int32_t water = patch.Collect(m_recollected, inside);
    for (Q_ListNode<Q_PatchBlock*>* node = m_recollected.head; node; node = node->next)
        ListVisibleBlock(*node->item);
    m_recollected.Clear();
    if (!water)
        return;
    // The water list keeps the top tree's cull order.
    m_visibleWaterPatches.InsertBeforeFirst(
        &patch, [&](Q_TerrainPatch* other) { return other->m_nCullOrder > patch.m_nCullOrder; });
}

bool Q_Terrain::IsTopLeafVisible(uint32_t node, int32_t& inside) const
{
    inside = 0;
    if (node < 20 || node >= kTopTreeNodes)
        return false;
    // Root, middle node, leaf: the path the cull takes from the top.
    const uint32_t middle = (node - 4) / 4;
    const uint32_t path[3] = {(middle - 4) / 4, middle, node};
    for (uint32_t at : path) {
        if (!m_topNodes[at].valid || m_topRadii[at] == 0.0f)
            return false;
        if (!inside && !Rasterizer_ClassifySphere(m_topCentres[at], m_topRadii[at], &inside))
            return false;
    }
    return true;
}

void Q_Terrain::CullTopNode(uint32_t node, int32_t fullyInside)
{
    if (!m_topNodes[node].valid || m_topRadii[node] == 0.0f)
        return;
    int32_t inside = fullyInside;
    if (!fullyInside && !Rasterizer_ClassifySphere(m_topCentres[node], m_topRadii[node], &inside))
        return;
    Q_TerrainPatch* patch = m_topNodes[node].patch;
    if (!patch) {
        if (node < 20)
            for (uint32_t child = 0; child < 4; ++child)
                CullTopNode(4 * node + 4 + child, inside);
        return;
    }
    if (patch->Collect(m_visibleBlocks, inside))
        m_visibleWaterPatches.AddTail(patch);
}

uint32_t Q_Terrain::Draw()
{
    return DrawWithMatrix(Q_Matrix4());
}

uint32_t Q_Terrain::DrawWithMatrix(const Q_Matrix4& transform)
{
    Rasterizer_SetWorld(transform);
    const int32_t lighting = Rast_SetLighting(0, 1);
    const int32_t colorVertex = Rast_SetColorVertex(1);
    m_nGroundTriangles = 0;
    DrawGround();
    Rast_SetColorVertex(colorVertex);
    Rast_SetLighting(lighting, 1);
    return m_nGroundTriangles;
}

void Q_Terrain::DrawGround()
{
    Q_Material* material = Q_HandleToObject(m_hGroundMaterial);
    if (!material)
        return;
    material->changed = 1;
    material->power = 1.0f;
    Q_VertexBuffer* buffer = Q_HandleToObject(m_hGroundVB);
    if (!buffer || !m_pIndexScratch)
        return;

    const uint32_t shadowSize = m_nCloudShadowSize ? m_nCloudShadowSize : 1;
    const float size = static_cast<float>(shadowSize);
    const float offsetX = size / 2.0f - m_cloudShadowOffset.x;
    const float offsetY = size / 2.0f - m_cloudShadowOffset.y;
    if (m_bCloudShadows && !Rasterizer_VoodooFlag)
        material->SetStageTexture(1, m_hCloudShadowTexture);
    else
        material->SetTexture(nullptr, 1);
    if (m_bWaves)
        Q_BuildSinTable();

    Rast_SetMaterial(material);
    if (s_nGroundWritePosition + 9 >= kBufferVertices) {
        s_nGroundLockFlags = kLockDiscard;
        s_nGroundWritePosition = 0;
    } else {
        s_nGroundLockFlags = kLockNoOverwrite;
    }

    Q_ListNode<Q_PatchBlock*>* node = m_visibleBlocks.head;
    Q_TextureHandle previous = nullptr;
    while (node) {
        const Q_TextureHandle texture = node->item->texture;
        // A null texture cleared the device's material: set it again.
        if (!previous)
            Rast_SetMaterial(material);
        void* data = nullptr;
        uint32_t bytes = 0;
        if (buffer->Lock(s_nGroundLockFlags, &data, &bytes) < 0 || !data ||
            bytes < kBufferVertices * sizeof(Q_GroundVertex))
            return; // nothing may be written into a buffer that is not ours
        Q_GroundVertex* out = static_cast<Q_GroundVertex*>(data) + s_nGroundWritePosition;
        uint32_t written = 0;
        uint32_t blocks = 0;
        bool full = false;
        for (; node && node->item->texture == texture; node = node->next) {
            if (s_nGroundWritePosition + written + 9 >= kBufferVertices) {
                full = true;
                break;
            }
            const Q_PatchBlock& block = *node->item;
            Q_GroundVertex* patchVertices = block.patch->m_pPatchVertices;
            const bool underWater = m_bWaves && block.parent && block.parent->waterPiece;
            for (uint32_t k = 0; k < 9; ++k) {
                const uint32_t row = k / 3;
                const uint32_t column = k % 3;
                Q_GroundVertex& v = patchVertices[block.indices[k]];
                v.u0 = s_blockTexCoords[k][0];
                v.v0 = s_blockTexCoords[k][1];
                if (m_bCloudShadows) {
                    uint32_t tx = static_cast<uint32_t>(static_cast<int32_t>(v.x)) & (shadowSize - 1);
                    uint32_t ty = static_cast<uint32_t>(static_cast<int32_t>(v.y)) & (shadowSize - 1);
                    if (tx == 0 && column == 2)
                        tx = shadowSize;
                    if (ty == 0 && row == 2)
                        ty = shadowSize;
                    v.u1 = (static_cast<float>(tx) + offsetX) / size;
                    v.v1 = (size - static_cast<float>(ty) - offsetY) / size;
                }
                Q_GroundVertex copy = v;
                const uint32_t flags = block.vertices[k] ? block.vertices[k]->flags : 0;
                if (underWater && (flags & Q_TerrainVertexFlags::kLake) &&
                    !(flags & Q_TerrainVertexFlags::kPinned)) {
                    // The lake bed sways with the water; the patch's own copy stays put.
                    const float ax = 57.29578f * v.x;
                    const float ay = 57.29578f * v.y;
                    const float phase = m_fWaterPhase;
                    copy.x = v.x + TableSinDeg(std::fmod(ax + phase, 360.0f)) / 24.0f;
                    copy.y = v.y + TableCosDeg(std::fmod(ay + phase, 360.0f)) / 24.0f;
                    copy.z = v.z + TableCosDeg(std::fmod(ay + phase + ax, 360.0f)) / 54.0f;
                }
                out[written + k] = copy;
            }
            uint16_t* indices = m_pIndexScratch + 24 * blocks;
            for (uint32_t t = 0; t < 24; ++t)
                indices[t] = static_cast<uint16_t>(m_blockIndexTemplate[t] + 9 * blocks);
            written += 9;
            ++blocks;
            m_nGroundTriangles += 8;
        }
        buffer->Unlock();
        material->SetSingleTexture(texture);
        if (written > 0)
            Rast_DrawIndexedTriangleListVB(buffer, s_nGroundWritePosition, written, m_pIndexScratch,
                                           24 * blocks);
        if (full) {
            s_nGroundLockFlags = kLockDiscard;
            s_nGroundWritePosition = 0;
        } else {
            s_nGroundWritePosition += written;
            s_nGroundLockFlags = kLockNoOverwrite;
        }
        previous = texture;
    }
}
