// The ground pass: culling the patches against the view through the top tree,
// and drawing the visible blocks, sorted by texture, from the ground pieces'
// vertex buffers (the map's blocks by texture); the lake bed from the
// patches' lake-bed buffers, which the device sways (or, where it cannot,
// streamed swayed into the one dynamic ground vertex buffer).
#include "Q_Terrain.h"

#include "Q_Material.h"
#include "Q_ParallelFor.h"
#include "Q_Rasterizer.h"
#include "Q_SinTable.h"
#include "Q_SphereClassifier.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

uint32_t Q_Terrain::s_nGroundWritePosition = 0;
uint32_t Q_Terrain::s_nGroundLockFlags = Q_Terrain::kLockDiscard;

// Vertex (column j, row i) of a block: u = j / 2, v = (2 - i) / 2, so v is 1 on
// the block's first row and 0 on its last.
const float Q_Terrain::s_blockTexCoords[9][2] = {
    {0.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.5f}, {0.5f, 0.5f},
    {1.0f, 0.5f}, {0.0f, 0.0f}, {0.5f, 0.0f}, {1.0f, 0.0f},
};

namespace {

// Patches a thread culls at least: a view that lets a few through stays on
// the calling thread.
constexpr uint32_t kPatchesPerCullThread = 16;
// Culled patches a thread fills the visible list for at least.
constexpr uint32_t kCulledPatchesPerFillThread = 8;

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
    const bool precullReady = std::exchange(m_bPrecullReady, false);
    m_bGroundDrawsStale = true;
    m_visibleWaterPatches.Clear();
    m_visibleRunEnds.clear();
    if (!m_pPatches) {
        for (Q_ListNode<Q_PatchBlock*>* node = m_visibleBlocks.head; node; node = node->next)
            node->item->visibleNode = nullptr;
        m_visibleBlocks.RemoveAll();
        m_bListedNodesKept = false;
        m_bBlockPlacesPending = false;
        return;
    }
    m_culledPatches.clear();
    const Q_SphereClassifier view(Rasterizer_FrustumPlanes);
    for (uint32_t root = 0; root < 4; ++root)
        CullTopNode(root, 0, view);
    // The patches the top tree lets through cull their own trees side by
    // side and count their blocks of each texture; the blocks that leave the
    // list forget their places there too.
    const uint32_t patchCount = m_nPatchColumns * m_nPatchRows;
    m_cullSlots.assign(patchCount, kNotCulled);
    for (uint32_t i = 0; i < m_culledPatches.size(); ++i)
        m_cullSlots[uint32_t(m_culledPatches[i].patch - m_pPatches)] = i;
    if (m_patchTextureRuns.size() < patchCount) {
        m_patchTextureRuns.resize(patchCount);
        m_blockRuns.resize(patchCount);
    }
    // A whole-map refresh has culled each dry patch as its piece ended, as
    // the patch's own sphere placed it: those the top tree places alike
    // are done.
    const bool preculled = precullReady && m_precull.size() == patchCount &&
                           std::memcmp(m_precullView, Rasterizer_FrustumPlanes, sizeof m_precullView) == 0;
    m_patchesToList.clear();
    for (uint32_t p = 0; p < patchCount; ++p) {
        const uint32_t slot = m_cullSlots[p];
        const uint8_t placed = slot == kNotCulled             ? kPrecullDropped
                               : m_culledPatches[slot].inside ? kPrecullInside
                                                              : kPrecullPartial;
        if (!preculled || m_precull[p] != placed)
            m_patchesToList.push_back(p);
    }
    Q_ParallelFor(
        uint32_t(m_patchesToList.size()), kPatchesPerCullThread, [this](uint32_t begin, uint32_t end) {
            for (uint32_t i = begin; i < end; ++i) {
                const uint32_t p = m_patchesToList[i];
                CulledPatch* culled =
                    m_cullSlots[p] != kNotCulled ? &m_culledPatches[m_cullSlots[p]] : nullptr;
                const int32_t water = ListPatchBlocks(p, culled != nullptr, culled ? culled->inside : 0);
                if (culled)
                    culled->water = water;
            }
        });
    // The list holds the blocks of each texture side by side, the textures
    // ascending (the handle's value as the key: one run, one bind, per
    // texture), each run in the top tree's order: every patch's blocks of a
    // texture have their places in its run worked out here, after those of
    // the patches culled before it.
    std::vector<TextureRun>& runs = m_textureRuns;
    runs.clear();
    uint32_t count = 0;
    for (const CulledPatch& culled : m_culledPatches) {
        size_t last = 0;
        for (const TextureRun& own : m_patchTextureRuns[uint32_t(culled.patch - m_pPatches)]) {
            last = FindRun(runs, own.texture, last);
            runs[last].count += own.count;
            count += own.count;
        }
        if (culled.water)
            m_visibleWaterPatches.AddTail(culled.patch);
    }
    std::sort(runs.begin(), runs.end(), [](const TextureRun& a, const TextureRun& b) {
        return reinterpret_cast<uintptr_t>(a.texture) < reinterpret_cast<uintptr_t>(b.texture);
    });
    for (uint32_t i = 0, start = 0; i < runs.size(); start += runs[i++].count)
        runs[i].place = start;
    for (const CulledPatch& culled : m_culledPatches)
        for (TextureRun& own : m_patchTextureRuns[uint32_t(culled.patch - m_pPatches)]) {
            TextureRun& run = runs[FindRun(runs, own.texture, 0)];
            own.place = run.place;
            run.place += own.count;
        }
    // The list keeps its nodes (from one collect to the next, and from the
    // last terrain cleared for a new one), the blocks taking them over in
    // order: the nodes are lined up here, more come from its pool and those
    // left over go back to it; then the culled patches fill their places
    // side by side.
    if (m_visibleBlocks.blockCount == 0 && !m_bVisibleListCollected)
        TakeSpareVisibleList(m_visibleBlocks, m_listedNodes, m_bListedNodesKept);
    m_visibleBlocks.cursor = nullptr;
    if (m_bListedNodesKept) {
        // The nodes are as the last collect lined them up: no walk.
        const size_t had = m_listedNodes.size();
        for (size_t i = count; i < had; ++i)
            m_visibleBlocks.Remove(m_listedNodes[i]);
        m_listedNodes.resize(count);
        for (size_t i = had; i < count; ++i)
            m_listedNodes[i] = m_visibleBlocks.AddTail(nullptr);
    } else {
        m_listedNodes.resize(count);
        Q_ListNode<Q_PatchBlock*>* node = m_visibleBlocks.head;
        for (uint32_t i = 0; i < count; ++i) {
            if (!node)
                node = m_visibleBlocks.AddTail(nullptr);
            m_listedNodes[i] = node;
            node = node->next;
        }
        while (node)
            node = m_visibleBlocks.Remove(node);
    }
    m_bListedNodesKept = true;
    // The collect that ends a whole-map refresh leaves the blocks' own
    // record of their places to the first edit that mends the list: the
    // blocks lie in the caches of the threads that refreshed them.
    const bool placesLater = preculled;
    // Then each block only takes its node: one pass here costs less than
    // the helpers' wake (they have slept since the refresh's loop) and the
    // wait for a helper that has no core.
    const uint32_t culledCount = uint32_t(m_culledPatches.size());
    Q_ParallelFor(culledCount, placesLater ? std::max(culledCount, 1u) : kCulledPatchesPerFillThread,
                  [this, placesLater](uint32_t begin, uint32_t end) {
                      for (uint32_t c = begin; c < end; ++c) {
                          const Q_TerrainPatch& patch = *m_culledPatches[c].patch;
                          const uint32_t p = uint32_t(&patch - m_pPatches);
                          std::vector<TextureRun>& own = m_patchTextureRuns[p];
                          const std::vector<uint16_t>& runOf = m_blockRuns[p];
                          const std::vector<Q_PatchBlock*>& blocks = patch.m_culledBlocks;
                          for (size_t k = 0; k < blocks.size(); ++k) {
                              Q_PatchBlock* block = blocks[k];
                              Q_ListNode<Q_PatchBlock*>* place = m_listedNodes[own[runOf[k]].place++];
                              place->item = block;
                              if (placesLater)
                                  continue;
                              // Written only when changed: a block's line stays clean when
                              // its place and texture are as the last collect left them.
                              if (block->visibleNode != place)
                                  block->visibleNode = place;
                              if (block->visibleTexture != block->texture)
                                  block->visibleTexture = block->texture;
                          }
                      }
                  });
    // Each run's place is now the one after its last block.
    for (const TextureRun& run : runs)
        m_visibleRunEnds.emplace_back(run.texture, m_listedNodes[run.place - 1]);
    m_bBlockPlacesPending = placesLater;
    m_bVisibleListCollected = true;
}

void Q_Terrain::WriteBlockPlaces()
{
    if (!m_bBlockPlacesPending)
        return;
    m_bBlockPlacesPending = false;
    // The list is as the collect left it, its runs in order: each block's
    // texture as listed is its run's, whatever it holds now.
    Q_ListNode<Q_PatchBlock*>* node = m_visibleBlocks.head;
    for (const auto& [texture, last] : m_visibleRunEnds)
        for (bool end = false; node && !end; node = node->next) {
            node->item->visibleNode = node;
            node->item->visibleTexture = texture;
            end = node == last;
        }
}

// The run of `texture` among `runs`, `last` the one found before (the blocks
// of a texture mostly come together); appended empty when new.
size_t Q_Terrain::FindRun(std::vector<TextureRun>& runs, Q_TextureHandle texture, size_t last)
{
    if (last < runs.size() && runs[last].texture == texture)
        return last;
    for (size_t i = 0; i < runs.size(); ++i)
        if (runs[i].texture == texture)
            return i;
    runs.push_back(TextureRun{texture, 0, 0});
    return runs.size() - 1;
}

int32_t Q_Terrain::ListPatchBlocks(uint32_t p, bool culled, int32_t inside)
{
    Q_TerrainPatch& patch = m_pPatches[p];
    int32_t water = 0;
    const std::vector<Q_PatchBlock*>* listed = nullptr;
    if (culled) {
        patch.m_culledBlocks.clear();
        water = patch.Collect(patch.m_culledBlocks, inside);
        listed = &patch.m_culledBlocks;
        std::vector<TextureRun>& runs = m_patchTextureRuns[p];
        std::vector<uint16_t>& runOf = m_blockRuns[p];
        runs.clear();
        runOf.resize(listed->size());
        size_t last = 0;
        for (size_t k = 0; k < listed->size(); ++k) {
            last = FindRun(runs, (*listed)[k]->texture, last);
            ++runs[last].count;
            runOf[k] = uint16_t(last);
        }
    }
    // The listed blocks come in the order of the block array: the others are
    // the ones between them.  A block already without a place is left as it is.
    size_t next = 0;
    for (uint32_t k = 0; k < patch.m_nBlockCount && patch.m_pBlocks; ++k) {
        Q_PatchBlock& block = patch.m_pBlocks[k];
        if (listed && next < listed->size() && (*listed)[next] == &block)
            ++next;
        else if (block.visibleNode)
            block.visibleNode = nullptr;
    }
    return water;
}

void Q_Terrain::BeginPrecull()
{
    const uint32_t patchCount = m_pPatches ? m_nPatchColumns * m_nPatchRows : 0;
    m_bPrecullReady = false;
    m_precull.assign(patchCount, kPrecullNone);
    if (m_patchTextureRuns.size() < patchCount) {
        m_patchTextureRuns.resize(patchCount);
        m_blockRuns.resize(patchCount);
    }
    std::memcpy(m_precullView, Rasterizer_FrustumPlanes, sizeof m_precullView);
}

void Q_Terrain::PrecullPatch(uint32_t p)
{
    Q_TerrainPatch& patch = m_pPatches[p];
    // Water is culled with its surface, which the end of the refresh builds
    // once the shore is pinned: a patch that has (or had) water waits for it.
    if (!IsDryPatch(patch))
        return;
    // As the top tree's leaf would take it, with no node above it deciding.
    const Q_SphereClassifier view(m_precullView);
    int32_t inside = 0;
    const bool seen = patch.m_fRadius != 0.0f && view.Classify(patch.m_centre, patch.m_fRadius, &inside);
    ListPatchBlocks(p, seen, inside);
    m_precull[p] = !seen ? kPrecullDropped : inside ? kPrecullInside : kPrecullPartial;
}

void Q_Terrain::ListVisibleBlock(Q_PatchBlock& block)
{
    m_bListedNodesKept = false;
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
    m_bListedNodesKept = false;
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
    m_bGroundDrawsStale = true;
    for (uint32_t i = 0; i < patch.m_nBlockCount && patch.m_pBlocks; ++i)
        UnlistVisibleBlock(patch.m_pBlocks[i]);
    m_visibleWaterPatches.RemoveValue(&patch);
    int32_t inside = 0;
    if (!IsTopLeafVisible(patch.m_nTopNode, inside))
        return;
    patch.m_culledBlocks.clear();
    const int32_t water = patch.Collect(patch.m_culledBlocks, inside);
    for (Q_PatchBlock* block : patch.m_culledBlocks)
        ListVisibleBlock(*block);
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

void Q_Terrain::CullTopNode(uint32_t node, int32_t fullyInside, const Q_SphereClassifier& view)
{
    if (!m_topNodes[node].valid || m_topRadii[node] == 0.0f)
        return;
    int32_t inside = fullyInside;
    if (!fullyInside && !view.Classify(m_topCentres[node], m_topRadii[node], &inside))
        return;
    Q_TerrainPatch* patch = m_topNodes[node].patch;
    if (!patch) {
        if (node < 20)
            for (uint32_t child = 0; child < 4; ++child)
                CullTopNode(4 * node + 4 + child, inside, view);
        return;
    }
    m_culledPatches.push_back(CulledPatch{patch, inside, 0});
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

namespace {

constexpr uint32_t kBlockVertices = 9;

} // namespace

// The device made the buffer anew (or made it): the blocks of its piece are
// to be written again.
void Q_Terrain::MarkGroundPieceStale(Q_VertexBufferHandle handle, uintptr_t terrain, uintptr_t)
{
    Q_Terrain& t = *reinterpret_cast<Q_Terrain*>(terrain);
    for (GroundPiece& piece : t.m_groundLayout.pieces)
        if (piece.buffer == handle)
            piece.stale = true;
}

void Q_Terrain::MarkLakeBedGroupStale(Q_VertexBufferHandle handle, uintptr_t terrain, uintptr_t group)
{
    Q_Terrain& t = *reinterpret_cast<Q_Terrain*>(terrain);
    if (group >= t.m_lakeBedGroups.size())
        return;
    for (const uint32_t index : t.m_lakeBedGroups[group].patches) {
        Q_TerrainPatch& patch = t.m_pPatches[index];
        if (patch.m_hLakeBedVB == handle)
            patch.m_bLakeBedBufferStale = 1;
    }
}

namespace {

// The most vertices 16-bit indices reach.
constexpr uint32_t kGroupVertices = 65536;
// The most blocks a ground piece holds.
constexpr uint32_t kPieceBlocks = kGroupVertices / kBlockVertices;

// Puts a block's nine vertices in its place of a buffer's vertices where
// they differ from what the buffer holds, and adds the block to the runs of
// changed blocks ({first vertex, count} pairs, the last run grown when the
// block follows it).
template <class Vertex>
void WriteBlockIfChanged(Vertex* held, const Vertex (&fresh)[kBlockVertices], uint32_t block,
                         std::vector<uint32_t>& runs)
{
    Vertex* at = held + kBlockVertices * block;
    if (std::memcmp(at, fresh, sizeof fresh) == 0)
        return;
    std::memcpy(at, fresh, sizeof fresh);
    const uint32_t first = kBlockVertices * block;
    if (!runs.empty() && runs[runs.size() - 2] + runs.back() == first)
        runs.back() += kBlockVertices;
    else
        runs.insert(runs.end(), {first, kBlockVertices});
}

} // namespace

Q_Matrix4 Q_Terrain::GetCloudShadowTransform() const
{
    // The vertices hold (tx / W, (W - ty) / W); the drift adds (ox / W, -oy / W).
    // W is a power of two, so the sum is the one the offset was ever added into.
    const float size = static_cast<float>(m_nCloudShadowSize ? m_nCloudShadowSize : 1);
    Q_Matrix4 transform;
    transform.m[8] = (size / 2.0f - m_cloudShadowOffset.x) / size;
    transform.m[9] = -(size / 2.0f - m_cloudShadowOffset.y) / size;
    return transform;
}

void Q_Terrain::SetDrawnVertexColour(uint32_t vertex, uint32_t Q_GroundVertex::*colour, uint32_t value)
{
    const Q_VertexPatchLinks* table = GetVertexPatchLinks();
    if (!table || vertex >= VertexCount())
        return;
    const Q_VertexPatchLinks& links = table[vertex];
    for (uint32_t i = 0; i < links.count && i < 4; ++i) {
        if (!links.copies[i] || links.copies[i]->*colour == value)
            continue;
        links.copies[i]->*colour = value;
        if (links.patches[i])
            links.patches[i]->MarkGroundChanged();
    }
}

void Q_Terrain::SetDrawnVertexDiffuse(uint32_t vertex, uint32_t diffuse)
{
    SetDrawnVertexColour(vertex, &Q_GroundVertex::diffuse, diffuse);
}

void Q_Terrain::SetDrawnVertexSpecular(uint32_t vertex, uint32_t specular)
{
    SetDrawnVertexColour(vertex, &Q_GroundVertex::specular, specular);
}

void Q_Terrain::FillBlockVertices(const Q_PatchBlock& block, Q_GroundVertex* out, bool sway)
{
    const uint32_t shadowSize = m_nCloudShadowSize ? m_nCloudShadowSize : 1;
    const float size = static_cast<float>(shadowSize);
    Q_GroundVertex* patchVertices = block.patch->m_pPatchVertices;
    for (uint32_t k = 0; k < kBlockVertices; ++k) {
        const uint32_t row = k / 3;
        const uint32_t column = k % 3;
        Q_GroundVertex& v = patchVertices[block.indices[k]];
        v.u0 = s_blockTexCoords[k][0];
        v.v0 = s_blockTexCoords[k][1];
        // The cloud texture every shadow-size world units; a block's third
        // column (row) that falls on the start takes the end instead.
        uint32_t tx = static_cast<uint32_t>(static_cast<int32_t>(v.x)) & (shadowSize - 1);
        uint32_t ty = static_cast<uint32_t>(static_cast<int32_t>(v.y)) & (shadowSize - 1);
        if (tx == 0 && column == 2)
            tx = shadowSize;
        if (ty == 0 && row == 2)
            ty = shadowSize;
        const float u1 = static_cast<float>(tx) / size;
        const float v1 = (size - static_cast<float>(ty)) / size;
        if (m_bCloudShadows) {
            v.u1 = u1;
            v.v1 = v1;
        }
        Q_GroundVertex copy = v;
        copy.u1 = u1;
        copy.v1 = v1;
        const uint32_t flags = block.vertices[k] ? block.vertices[k]->flags : 0;
        if (sway && (flags & Q_TerrainVertexFlags::kLake) && !(flags & Q_TerrainVertexFlags::kPinned)) {
            // The lake bed sways with the water; the patch's own copy stays put.
            const float ax = 57.29578f * v.x;
            const float ay = 57.29578f * v.y;
            const float phase = m_fWaterPhase;
            copy.x = v.x + TableSinDeg(std::fmod(ax + phase, 360.0f)) / 24.0f;
            copy.y = v.y + TableCosDeg(std::fmod(ay + phase, 360.0f)) / 24.0f;
            copy.z = v.z + TableCosDeg(std::fmod(ay + phase + ax, 360.0f)) / 54.0f;
        }
        out[k] = copy;
    }
}

void Q_Terrain::OrderGroundPatches()
{
    const uint32_t patches = m_pPatches ? m_nPatchColumns * m_nPatchRows : 0;
    if (m_pGroupedPatches == m_pPatches && m_nGroupedPatchCount == patches)
        return;
    m_pGroupedPatches = m_pPatches;
    m_nGroupedPatchCount = patches;
    m_bGroundDrawsStale = true;
    m_groupOrder.resize(patches);
    for (uint32_t i = 0; i < patches; ++i)
        m_groupOrder[i] = i;
    // The lake bed's groups are made again as its patches are drawn.
    m_lakeBedGroups.clear();
    for (uint32_t i = 0; i < patches; ++i) {
        Q_TerrainPatch& patch = m_pPatches[i];
        Q_VertexBuffer::Release(patch.m_hLakeBedVB);
        patch.m_hLakeBedVB = nullptr;
        patch.m_nLakeBedGroup = Q_TerrainPatch::kNoLakeBedGroup;
        patch.m_nLakeBedBase = 0;
        patch.m_bLakeBedBufferStale = 1;
    }
    std::stable_sort(m_groupOrder.begin(), m_groupOrder.end(), [this](uint32_t a, uint32_t b) {
        return m_pPatches[a].m_nCullOrder < m_pPatches[b].m_nCullOrder;
    });
    // The pieces held from before are given up; the blocks are placed again.
    ReleaseGroundPieces();
    for (uint32_t i = 0; i < patches; ++i) {
        Q_TerrainPatch& patch = m_pPatches[i];
        patch.m_groundSlots.clear();
        patch.m_groundSlotTextures.clear();
        patch.m_groundMovedBlocks.clear();
        patch.m_bGroundBufferStale = 1;
    }
}

void Q_Terrain::ReleaseGroundPieces()
{
    for (GroundPiece& piece : m_groundLayout.pieces)
        Q_VertexBuffer::Release(piece.buffer);
    m_groundLayout = GroundLayout{};
}

bool Q_Terrain::GetBlockGroundPlace(const Q_PatchBlock& block, Q_VertexBufferHandle* buffer,
                                    uint32_t* firstVertex) const
{
    const Q_TerrainPatch* patch = block.patch;
    if (!patch || !patch->m_pBlocks || &block < patch->m_pBlocks || &block >= patch->m_pBlocks + patch->m_nBlockCount ||
        patch->m_groundSlots.size() != patch->m_nBlockCount || m_groundLayout.pieces.empty())
        return false;
    const uint32_t place = patch->m_groundSlots[static_cast<size_t>(&block - patch->m_pBlocks)];
    const GroundPiece& piece = m_groundLayout.pieces[PieceOf(place)];
    if (place < piece.first || place >= piece.first + piece.places)
        return false;
    *buffer = piece.buffer;
    *firstVertex = kBlockVertices * (place - piece.first);
    return true;
}

uint32_t Q_Terrain::PieceOf(uint32_t place) const
{
    const std::vector<GroundPiece>& pieces = m_groundLayout.pieces;
    const auto after = std::upper_bound(pieces.begin(), pieces.end(), place,
                                        [](uint32_t at, const GroundPiece& piece) { return at < piece.first; });
    return after == pieces.begin() ? 0 : static_cast<uint32_t>(after - pieces.begin() - 1);
}

bool Q_Terrain::FillGround()
{
    if (m_nGroundFilledFrame == m_nFillFrame)
        return m_bGroundFilled;
    m_nGroundFilledFrame = m_nFillFrame;
    GroundLayout& layout = m_groundLayout;
    const uint32_t patches = m_pPatches ? static_cast<uint32_t>(m_groupOrder.size()) : 0;
    bool filled = !layout.pieces.empty();
    // Every piece's buffer, made where it is not (or is gone with a device
    // that shut down); a piece made is written whole.
    for (uint32_t k = 0; k < layout.pieces.size(); ++k) {
        GroundPiece& piece = layout.pieces[k];
        piece.filled = false;
        if (Q_HandleToObject(piece.buffer))
            continue;
        piece.buffer = Q_VertexBuffer::Create(Q_String("QUADTREE_PATCH_VB"), kGroundFVF, kBlockVertices * piece.places,
                                              0, &MarkGroundPieceStale, reinterpret_cast<uintptr_t>(this), k);
        piece.stale = true;
        if (!Q_HandleToObject(piece.buffer))
            filled = false;
    }
    // The places to write: those of the patches marked changed, the places
    // of blocks moved, every place of a piece made anew.
    m_groundWrites.clear();
    for (uint32_t p = 0; p < patches; ++p) {
        const Q_TerrainPatch& patch = GroupPatch(p);
        if (patch.m_groundSlots.size() != patch.m_nBlockCount || !patch.m_pBlocks || !patch.m_pPatchVertices) {
            filled = false;
            continue;
        }
        if (patch.m_bGroundBufferStale)
            m_groundWrites.insert(m_groundWrites.end(), patch.m_groundSlots.begin(), patch.m_groundSlots.end());
        else
            for (const uint16_t b : patch.m_groundMovedBlocks)
                if (b < patch.m_nBlockCount)
                    m_groundWrites.push_back(patch.m_groundSlots[b]);
    }
    for (const GroundPiece& piece : layout.pieces)
        if (piece.stale && Q_HandleToObject(piece.buffer))
            for (uint32_t place = piece.first; place < piece.first + piece.places; ++place)
                m_groundWrites.push_back(place);
    std::sort(m_groundWrites.begin(), m_groundWrites.end());
    m_groundWrites.erase(std::unique(m_groundWrites.begin(), m_groundWrites.end()), m_groundWrites.end());
    // Piece by piece, what differs from what its buffer holds is written
    // and sent on.
    size_t next = 0;
    for (GroundPiece& piece : layout.pieces) {
        Q_VertexBuffer* buffer = Q_HandleToObject(piece.buffer);
        const uint32_t end = piece.first + piece.places;
        const size_t from = next;
        while (next < m_groundWrites.size() && m_groundWrites[next] < end)
            ++next;
        if (!buffer)
            continue;
        if (from == next) {
            piece.filled = true;
            continue;
        }
        void* data = nullptr;
        uint32_t bytes = 0;
        if (buffer->Lock(kLockKeep, &data, &bytes) < 0 || !data) {
            filled = false;
            continue;
        }
        if (bytes < kBlockVertices * piece.places * sizeof(Q_GroundVertex)) {
            buffer->Unlock(); // nothing may be written into a buffer that is not ours
            filled = false;
            continue;
        }
        Q_GroundVertex* held = static_cast<Q_GroundVertex*>(data);
        m_changedRuns.clear();
        Q_GroundVertex fresh[kBlockVertices] = {};
        for (size_t i = from; i < next; ++i) {
            const uint32_t place = m_groundWrites[i];
            if (place < piece.first || place >= layout.owners.size())
                continue;
            const uint32_t owner = layout.owners[place];
            if (owner == kNoOwner)
                continue; // a hole's place, never drawn
            const Q_TerrainPatch& patch = GroupPatch(owner >> 16);
            const Q_PatchBlock& block = patch.m_pBlocks[owner & 0xFFFF];
            if (block.setUp)
                FillBlockVertices(block, fresh, false);
            else
                std::fill_n(fresh, kBlockVertices, Q_GroundVertex{});
            WriteBlockIfChanged(held, fresh, place - piece.first, m_changedRuns);
        }
        buffer->UnlockRanges(m_changedRuns.data(), static_cast<uint32_t>(m_changedRuns.size() / 2));
        piece.stale = false;
        piece.filled = true;
    }
    m_bGroundFilled = filled;
    if (!filled)
        return false; // the patches stay marked: what is written compares equal next time
    for (uint32_t p = 0; p < patches; ++p) {
        Q_TerrainPatch& patch = GroupPatch(p);
        patch.m_groundMovedBlocks.clear();
        if (!patch.m_bGroundBufferStale)
            continue; // of a patch whose blocks only moved, the lake bed is as it was
        patch.m_bGroundBufferStale = 0;
        // The lake bed's weights come from the vertices' flags, which the
        // ground vertices do not hold: its fill compares them too.
        patch.m_bLakeBedBufferStale = 1;
    }
    return true;
}

void Q_Terrain::JoinLakeBedGroup(Q_TerrainPatch& patch)
{
    const uint32_t count = kBlockVertices * patch.m_nBlockCount;
    if (m_lakeBedGroups.empty() || m_lakeBedGroups.back().vertices + count > kGroupVertices)
        m_lakeBedGroups.emplace_back();
    LakeBedGroup& group = m_lakeBedGroups.back();
    if (group.vertices + count > group.capacity) {
        // A buffer made for the group before is too small now: given up
        // (once: the other patches' handles are then stale and release
        // nothing), the next one made twice as large, so that patches
        // joining one by one (a lake coming into view) fill it again a few
        // times, not at each join.
        for (const uint32_t index : group.patches) {
            Q_TerrainPatch& member = m_pPatches[index];
            Q_VertexBuffer::Release(member.m_hLakeBedVB);
            member.m_hLakeBedVB = nullptr;
            member.m_bLakeBedBufferStale = 1;
        }
        group.capacity = std::min(std::max(2 * group.capacity, group.vertices + count), kGroupVertices);
    }
    Q_VertexBuffer::Release(patch.m_hLakeBedVB);
    patch.m_hLakeBedVB = nullptr;
    patch.m_bLakeBedBufferStale = 1;
    patch.m_nLakeBedGroup = static_cast<uint32_t>(m_lakeBedGroups.size() - 1);
    patch.m_nLakeBedBase = group.vertices;
    group.patches.push_back(static_cast<uint32_t>(&patch - m_pPatches));
    group.vertices += count;
}

bool Q_Terrain::FillPatchLakeBed(Q_TerrainPatch& patch)
{
    const uint32_t count = kBlockVertices * patch.m_nBlockCount;
    if (!count || !patch.m_pBlocks || !patch.m_pPatchVertices || patch.m_nLakeBedGroup >= m_lakeBedGroups.size())
        return false;
    const LakeBedGroup& group = m_lakeBedGroups[patch.m_nLakeBedGroup];
    if (patch.m_nLakeBedBase + count > group.vertices)
        return false;
    Q_VertexBuffer* buffer = Q_HandleToObject(patch.m_hLakeBedVB);
    if (!buffer) {
        // The group's buffer, made by its first patch to be filled; one that
        // is gone (a patch's buffers released) is made again for all.
        Q_VertexBufferHandle shared = nullptr;
        for (size_t i = 0; i < group.patches.size() && !shared; ++i)
            if (Q_HandleToObject(m_pPatches[group.patches[i]].m_hLakeBedVB))
                shared = m_pPatches[group.patches[i]].m_hLakeBedVB;
        if (!shared) {
            shared = Q_VertexBuffer::Create(Q_String("QUADTREE_LAKE_BED_VB"), kLakeBedFVF, group.capacity, 0,
                                            &MarkLakeBedGroupStale, reinterpret_cast<uintptr_t>(this),
                                            patch.m_nLakeBedGroup);
            if (!Q_HandleToObject(shared))
                return false;
            for (const uint32_t index : group.patches) {
                m_pPatches[index].m_hLakeBedVB = shared;
                m_pPatches[index].m_bLakeBedBufferStale = 1;
            }
        }
        patch.m_hLakeBedVB = shared;
        patch.m_bLakeBedBufferStale = 1;
        buffer = Q_HandleToObject(shared);
    }
    if (!patch.m_bLakeBedBufferStale)
        return true;
    void* data = nullptr;
    uint32_t bytes = 0;
    if (buffer->Lock(kLockKeep, &data, &bytes) < 0 || !data)
        return false;
    if (bytes < (patch.m_nLakeBedBase + count) * sizeof(Q_LakeBedVertex)) {
        buffer->Unlock(); // nothing may be written into a buffer that is not ours
        return false;
    }
    Q_LakeBedVertex* held = static_cast<Q_LakeBedVertex*>(data) + patch.m_nLakeBedBase;
    m_changedRuns.clear();
    Q_GroundVertex vertices[kBlockVertices];
    Q_LakeBedVertex fresh[kBlockVertices] = {};
    for (uint32_t b = 0; b < patch.m_nBlockCount; ++b) {
        const Q_PatchBlock& block = patch.m_pBlocks[b];
        if (!block.setUp) {
            std::fill_n(fresh, kBlockVertices, Q_LakeBedVertex{});
        } else {
            FillBlockVertices(block, vertices, false);
            for (uint32_t k = 0; k < kBlockVertices; ++k) {
                const uint32_t flags = block.vertices[k] ? block.vertices[k]->flags : 0;
                const bool sways =
                    (flags & Q_TerrainVertexFlags::kLake) && !(flags & Q_TerrainVertexFlags::kPinned);
                fresh[k] = Q_LakeBedVertex{vertices[k], sways ? 1.0f : 0.0f};
            }
        }
        WriteBlockIfChanged(held, fresh, b, m_changedRuns);
    }
    for (size_t r = 0; r < m_changedRuns.size(); r += 2)
        m_changedRuns[r] += patch.m_nLakeBedBase;
    buffer->UnlockRanges(m_changedRuns.data(), static_cast<uint32_t>(m_changedRuns.size() / 2));
    patch.m_bLakeBedBufferStale = 0;
    return true;
}

void Q_Terrain::AddRunDraws(Q_TextureHandle texture, const std::vector<Q_PatchBlock*>& blocks,
                            std::vector<GroundDraw>& draws, bool lakeBed)
{
    if (blocks.empty())
        return;
    const uint32_t run = ++m_nDrawRunCounter;
    const size_t runFirst = draws.size();
    // A ground block's place in the layout.
    const auto placeOf = [](const Q_PatchBlock& block) {
        const Q_TerrainPatch& patch = *block.patch;
        return static_cast<uint32_t>(patch.m_groundSlots[static_cast<size_t>(&block - patch.m_pBlocks)]);
    };
    for (Q_PatchBlock* block : blocks) {
        uint32_t* drawRun = nullptr;
        uint32_t* drawEntry = nullptr;
        Q_TerrainPatch* lead = nullptr;
        uint32_t piece = 0;
        if (lakeBed) {
            lead = &LakeBedLead(*block->patch);
            drawRun = &lead->m_nLakeBedDrawRun;
            drawEntry = &lead->m_nLakeBedDrawEntry;
        } else {
            piece = PieceOf(placeOf(*block));
            drawRun = &m_groundLayout.pieces[piece].drawRun;
            drawEntry = &m_groundLayout.pieces[piece].drawEntry;
        }
        if (*drawRun != run) {
            *drawRun = run;
            *drawEntry = static_cast<uint32_t>(draws.size());
            draws.push_back(GroundDraw{texture, lead, piece, 0, 0, draws.size() == runFirst});
        }
        draws[*drawEntry].indexCount += 24;
    }
    // Each draw's indices side by side, then the blocks' into their places.
    uint32_t at = static_cast<uint32_t>(m_groundIndices.size());
    for (size_t i = runFirst; i < draws.size(); ++i) {
        draws[i].firstIndex = at;
        at += draws[i].indexCount;
        draws[i].indexCount = 0;
    }
    m_groundIndices.resize(at);
    for (Q_PatchBlock* block : blocks) {
        const Q_TerrainPatch& patch = *block->patch;
        uint32_t base = 0;
        GroundDraw* draw = nullptr;
        if (lakeBed) {
            draw = &draws[LakeBedLead(patch).m_nLakeBedDrawEntry];
            base = kBlockVertices * static_cast<uint32_t>(block - patch.m_pBlocks) + patch.m_nLakeBedBase;
        } else {
            const uint32_t place = placeOf(*block);
            const GroundPiece& piece = m_groundLayout.pieces[PieceOf(place)];
            draw = &draws[piece.drawEntry];
            base = kBlockVertices * (place - piece.first);
        }
        uint16_t* indices = &m_groundIndices[draw->firstIndex + draw->indexCount];
        for (uint32_t t = 0; t < 24; ++t)
            indices[t] = static_cast<uint16_t>(m_blockIndexTemplate[t] + base);
        draw->indexCount += 24;
    }
}

void Q_Terrain::LayOutGround()
{
    // The map's blocks by texture, each run in the patches' order.
    struct Place {
        uintptr_t texture;
        uint32_t owner;
    };
    const uint32_t count = static_cast<uint32_t>(m_groupOrder.size());
    std::vector<Place> places;
    for (uint32_t p = 0; p < count; ++p)
        for (uint32_t b = 0; b < GroupPatch(p).m_nBlockCount; ++b)
            places.push_back(Place{reinterpret_cast<uintptr_t>(GroupPatch(p).m_pBlocks[b].texture), p << 16 | b});
    std::stable_sort(places.begin(), places.end(),
                     [](const Place& a, const Place& b) { return a.texture < b.texture; });
    const uint32_t total = static_cast<uint32_t>(places.size());
    // The cuts (in the sorted places): a run that does not fit whole into
    // the rest of the piece before it opens one, a run longer than a piece
    // fills pieces of its own.
    std::vector<uint32_t> cuts; // each piece's end
    uint32_t start = 0;
    for (uint32_t i = 0; i < total;) {
        uint32_t end = i;
        while (end < total && places[end].texture == places[i].texture)
            ++end;
        if (i > start && end - start > kPieceBlocks)
            cuts.push_back(start = i);
        while (end - start > kPieceBlocks)
            cuts.push_back(start += kPieceBlocks);
        i = end;
    }
    if (total > start)
        cuts.push_back(total);
    // With more than one piece, each is as large as a piece may be, the
    // rest of it a hole (a run of no texture, whose places hold no block)
    // that blocks coming from other pieces take.
    const bool holes = cuts.size() > 1 && cuts.size() * kPieceBlocks <= 0xFFFFu;
    GroundLayout& layout = m_groundLayout;
    layout.textures.clear();
    layout.starts.clear();
    layout.owners.clear();
    layout.blocks = total;
    std::vector<std::vector<uint16_t>> slots(count);
    for (uint32_t p = 0; p < count; ++p)
        slots[p].assign(GroupPatch(p).m_nBlockCount, 0);
    std::vector<GroundPiece> pieces;
    uint32_t from = 0;
    for (const uint32_t end : cuts) {
        GroundPiece piece;
        piece.first = static_cast<uint32_t>(layout.owners.size());
        for (uint32_t i = from; i < end; ++i) {
            const uint32_t owner = places[i].owner;
            const Q_TextureHandle texture = GroupPatch(owner >> 16).m_pBlocks[owner & 0xFFFF].texture;
            if (i == from || layout.textures.back() != texture) {
                layout.textures.push_back(texture);
                layout.starts.push_back(static_cast<uint32_t>(layout.owners.size()));
            }
            slots[owner >> 16][owner & 0xFFFF] = static_cast<uint16_t>(layout.owners.size());
            layout.owners.push_back(owner);
        }
        if (holes) {
            layout.textures.push_back(kHoleTexture());
            layout.starts.push_back(static_cast<uint32_t>(layout.owners.size()));
            layout.owners.resize(piece.first + kPieceBlocks, kNoOwner);
        }
        piece.places = static_cast<uint32_t>(layout.owners.size()) - piece.first;
        pieces.push_back(piece);
        from = end;
    }
    layout.starts.push_back(static_cast<uint32_t>(layout.owners.size()));
    for (uint32_t p = 0; p < count; ++p) {
        Q_TerrainPatch& patch = GroupPatch(p);
        patch.m_groundSlotTextures.resize(patch.m_nBlockCount);
        for (uint32_t b = 0; b < patch.m_nBlockCount; ++b)
            patch.m_groundSlotTextures[b] = patch.m_pBlocks[b].texture;
        if (patch.m_groundSlots != slots[p]) {
            patch.m_groundSlots.swap(slots[p]);
            patch.m_bGroundBufferStale = 1;
        }
    }
    // The same cuts keep their buffers and what they hold.
    bool same = pieces.size() == layout.pieces.size();
    for (size_t k = 0; k < pieces.size() && same; ++k)
        same = pieces[k].first == layout.pieces[k].first && pieces[k].places == layout.pieces[k].places;
    if (same)
        return;
    for (GroundPiece& piece : layout.pieces)
        Q_VertexBuffer::Release(piece.buffer);
    layout.pieces.swap(pieces);
}

bool Q_Terrain::MoveGroundBlock(uint32_t place, uint32_t block, Q_TextureHandle texture)
{
    GroundLayout& layout = m_groundLayout;
    Q_TerrainPatch& moved = GroupPatch(place);
    uint32_t at = moved.m_groundSlots[block];
    size_t runs = layout.textures.size();
    // The run holding the block's place.
    const auto runAt = [&](uint32_t where) {
        return static_cast<size_t>(std::upper_bound(layout.starts.begin(), layout.starts.end(), where) -
                                   layout.starts.begin()) -
               1;
    };
    size_t from = runAt(at);
    if (from >= runs || layout.textures[from] != moved.m_groundSlotTextures[block] ||
        layout.textures[from] == kHoleTexture())
        return false;
    // The hole ending the piece a run lies in (runs when there is none).
    const auto holeAfter = [&](size_t r) {
        while (r < runs && layout.textures[r] != kHoleTexture())
            ++r;
        return r;
    };
    // The run to go to: one of the texture in the block's piece, else one
    // whose piece has room, else the first.
    size_t to = runs, roomy = runs, first = runs;
    for (size_t r = 0; r < runs && to == runs; ++r) {
        if (layout.textures[r] != texture)
            continue;
        if (first == runs)
            first = r;
        const size_t hole = holeAfter(r);
        if (hole == holeAfter(from))
            to = r;
        else if (roomy == runs && hole < runs && layout.starts[hole + 1] > layout.starts[hole])
            roomy = r;
    }
    if (to == runs)
        to = roomy != runs ? roomy : first;
    if (to == runs) {
        // A texture new to the map: an empty run before the largest hole
        // (at the layout's end when it has none).
        size_t before = runs;
        for (size_t r = 0; r < runs; ++r)
            if (layout.textures[r] == kHoleTexture() &&
                (before == runs ||
                 layout.starts[r + 1] - layout.starts[r] > layout.starts[before + 1] - layout.starts[before]))
                before = r;
        layout.textures.insert(layout.textures.begin() + std::ptrdiff_t(before), texture);
        layout.starts.insert(layout.starts.begin() + std::ptrdiff_t(before), layout.starts[before]);
        runs = layout.textures.size();
        to = before;
        if (from >= before)
            ++from;
    }
    // The block goes from run to run towards its new one: into each run's
    // last place (first, going back), whose block takes its place, the run
    // handing the place on to the next one.  A hole's places hold no block.
    const auto exchange = [&](uint32_t a, uint32_t b) {
        if (a == b)
            return;
        std::swap(layout.owners[a], layout.owners[b]);
        for (const uint32_t where : {a, b}) {
            const uint32_t owner = layout.owners[where];
            if (owner == kNoOwner)
                continue;
            Q_TerrainPatch& held = GroupPatch(owner >> 16);
            held.m_groundSlots[owner & 0xFFFF] = static_cast<uint16_t>(where);
            if (held.m_bGroundBufferStale)
                continue;
            if (held.m_groundMovedBlocks.size() < held.m_nBlockCount) {
                held.m_groundMovedBlocks.push_back(static_cast<uint16_t>(owner & 0xFFFF));
            } else {
                held.m_groundMovedBlocks.clear(); // as many as it has: all filled again
                held.m_bGroundBufferStale = 1;
            }
        }
    };
    const auto forward = [&](size_t r, size_t end) {
        for (; r < end; ++r) {
            const uint32_t last = --layout.starts[r + 1];
            exchange(at, last);
            at = last;
        }
    };
    const auto back = [&](size_t r, size_t end) {
        for (; r > end; --r) {
            const uint32_t start = layout.starts[r]++;
            exchange(at, start);
            at = start;
        }
    };
    const size_t leave = holeAfter(from), enter = holeAfter(to);
    if (leave != enter && leave < runs && enter < runs && layout.starts[enter + 1] > layout.starts[enter]) {
        // Into another piece: out of the block's own into the hole ending
        // it, then into the first place of the hole ending the other, which
        // goes to the run before it, and back to the run gone to.
        forward(from, leave);
        const uint32_t start = layout.starts[enter]++;
        exchange(at, start);
        at = start;
        back(enter - 1, to);
    } else if (from < to) {
        forward(from, to);
    } else {
        back(from, to);
    }
    moved.m_groundSlotTextures[block] = texture;
    return true;
}

void Q_Terrain::PlaceGroundBlocks()
{
    const uint32_t patches = m_pPatches ? static_cast<uint32_t>(m_groupOrder.size()) : 0;
    size_t blocks = 0;
    bool placed = true;
    for (uint32_t p = 0; p < patches && placed; ++p) {
        const Q_TerrainPatch& patch = GroupPatch(p);
        placed = patch.m_groundSlots.size() == patch.m_nBlockCount &&
                 patch.m_groundSlotTextures.size() == patch.m_nBlockCount;
        blocks += patch.m_nBlockCount;
    }
    if (!placed || m_groundLayout.blocks != blocks) {
        LayOutGround();
        return;
    }
    for (uint32_t p = 0; p < patches && placed; ++p) {
        Q_TerrainPatch& patch = GroupPatch(p);
        for (uint32_t b = 0; b < patch.m_nBlockCount && placed; ++b)
            if (patch.m_groundSlotTextures[b] != patch.m_pBlocks[b].texture)
                placed = MoveGroundBlock(p, b, patch.m_pBlocks[b].texture);
    }
    if (!placed)
        LayOutGround();
}

void Q_Terrain::BuildGroundDraws()
{
    PlaceGroundBlocks();
    m_groundDraws.clear();
    m_lakeBedDraws.clear();
    m_groundIndices.clear();
    m_swayingBlocks.clear();
    m_bGroundDrawsStale = false;
    m_nGroundDrawsWaves = m_bWaves;
    m_nGroundIndexGeneration = Rast_NewIndexGeneration ? Rast_NewIndexGeneration() : 0;
    // Runs of one texture as the list holds them; in each, a draw per patch
    // (in the order the patches first appear) of its blocks in list order,
    // the lake bed apart when the water sways it.
    Q_ListNode<Q_PatchBlock*>* node = m_visibleBlocks.head;
    std::vector<Q_PatchBlock*> swaying;
    while (node) {
        const Q_TextureHandle texture = node->item->texture;
        m_runScratch.clear();
        swaying.clear();
        for (; node && node->item->texture == texture; node = node->next) {
            Q_PatchBlock* block = node->item;
            if (!block->patch || !block->setUp)
                continue;
            if (m_bWaves && block->parent && block->parent->waterPiece) {
                swaying.push_back(block);
                if (block->patch->m_nLakeBedGroup == Q_TerrainPatch::kNoLakeBedGroup)
                    JoinLakeBedGroup(*block->patch);
            } else
                m_runScratch.push_back(block);
        }
        AddRunDraws(texture, m_runScratch, m_groundDraws, false);
        AddRunDraws(texture, swaying, m_lakeBedDraws, true);
        m_swayingBlocks.insert(m_swayingBlocks.end(), swaying.begin(), swaying.end());
    }
}

void Q_Terrain::DrawFromPatchBuffers(const std::vector<GroundDraw>& draws, bool lakeBed, Q_Material* material,
                                     Q_TextureHandle& previous)
{
    bool runDrawn = false;
    for (const GroundDraw& draw : draws) {
        if (draw.runStart)
            runDrawn = false;
        // The ground's pieces first: writing a patch's ground again makes its
        // lake bed's stale.  Both are written (where they changed) once a
        // frame, the lake-bed group's at its first draw of the frame.
        const bool groundFilled = FillGround();
        Q_VertexBuffer* own = nullptr;
        uint32_t vertices = 0;
        if (lakeBed) {
            Q_TerrainPatch& lead = *draw.patch;
            if (lead.m_nLakeBedFilledFrame != m_nFillFrame) {
                lead.m_nLakeBedFilledFrame = m_nFillFrame;
                bool filled = groundFilled;
                const LakeBedGroup& group = m_lakeBedGroups[lead.m_nLakeBedGroup];
                for (const uint32_t index : group.patches)
                    filled = FillPatchLakeBed(m_pPatches[index]) && filled;
                lead.m_bLakeBedGroupFilled = filled;
            }
            if (!lead.m_bLakeBedGroupFilled)
                continue;
            vertices = m_lakeBedGroups[lead.m_nLakeBedGroup].vertices;
            own = Q_HandleToObject(lead.m_hLakeBedVB);
        } else {
            if (draw.piece >= m_groundLayout.pieces.size() || !m_groundLayout.pieces[draw.piece].filled)
                continue;
            const GroundPiece& piece = m_groundLayout.pieces[draw.piece];
            vertices = kBlockVertices * piece.places;
            own = Q_HandleToObject(piece.buffer);
        }
        if (!runDrawn) {
            // A null texture cleared the device's material: set it again.
            if (!previous)
                Rast_SetMaterial(material);
            material->SetSingleTexture(draw.texture);
            previous = draw.texture;
            runDrawn = true;
        }
        Rast_DrawIndexedTriangleListVB(own, 0, vertices, m_groundIndices.data() + draw.firstIndex,
                                       draw.indexCount);
        m_nGroundTriangles += draw.indexCount / 3;
    }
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

    const bool shadows = m_bCloudShadows && !Rasterizer_VoodooFlag;
    if (shadows)
        material->SetStageTexture(1, m_hCloudShadowTexture);
    else
        material->SetTexture(nullptr, 1);
    if (shadows && Rast_SetTextureTransform) {
        const Q_Matrix4 drift = GetCloudShadowTransform();
        Rast_SetTextureTransform(1, &drift);
    }

    // The buffers hold the cloud-shadow coordinates of one shadow size.
    const uint32_t shadowSize = m_nCloudShadowSize ? m_nCloudShadowSize : 1;
    if (m_nGroundBufferShadowSize != shadowSize) {
        m_nGroundBufferShadowSize = shadowSize;
        for (uint32_t i = 0; m_pPatches && i < m_nPatchColumns * m_nPatchRows; ++i)
            m_pPatches[i].MarkGroundChanged();
    }
    OrderGroundPatches();
    if (m_bGroundDrawsStale || m_nGroundDrawsWaves != m_bWaves)
        BuildGroundDraws();

    Rast_SetMaterial(material);
    ++m_nFillFrame;
    // The draws' indices are as BuildGroundDraws wrote them.
    const bool generation = m_nGroundIndexGeneration && Rast_SetIndexGeneration &&
                            Rast_SetIndexGeneration(m_nGroundIndexGeneration) >= 0;
    Q_TextureHandle previous = nullptr;
    DrawFromPatchBuffers(m_groundDraws, false, material, previous);
    if (!m_lakeBedDraws.empty()) {
        // The lake bed sways with the water: the device moves its vertices
        // (x by sin(x + phase), y by cos(y + phase), z by cos(x + y + phase)),
        // or they are streamed swayed where it cannot.
        const Q_Vec3 sway(kSwayX, kSwayY, kSwayZ);
        const float phase = std::fmod(m_fWaterPhase, 360.0f) * (3.14159265f / 180.0f);
        if (Rast_SetVertexWave && Rast_SetVertexWave(&sway, phase, 2) >= 0) {
            DrawFromPatchBuffers(m_lakeBedDraws, true, material, previous);
            Rast_SetVertexWave(nullptr, 0.0f, 0);
        } else {
            if (generation)
                Rast_SetIndexGeneration(0); // the scratch indices change from draw to draw
            Q_BuildSinTable();
            StreamSwayingBlocks(material, buffer, previous);
        }
    }
    if (generation)
        Rast_SetIndexGeneration(0);
    if (shadows && Rast_SetTextureTransform)
        Rast_SetTextureTransform(1, nullptr);
}

void Q_Terrain::StreamSwayingBlocks(Q_Material* material, Q_VertexBuffer* buffer, Q_TextureHandle& previous)
{
    if (m_swayingBlocks.empty())
        return;
    if (s_nGroundWritePosition + 9 >= kBufferVertices) {
        s_nGroundLockFlags = kLockDiscard;
        s_nGroundWritePosition = 0;
    } else {
        s_nGroundLockFlags = kLockNoOverwrite;
    }
    const size_t count = m_swayingBlocks.size();
    size_t i = 0;
    while (i < count) {
        const Q_TextureHandle texture = m_swayingBlocks[i]->texture;
        if (!previous)
            Rast_SetMaterial(material);
        void* data = nullptr;
        uint32_t bytes = 0;
        if (buffer->Lock(s_nGroundLockFlags, &data, &bytes) < 0 || !data)
            return;
        if (bytes < kBufferVertices * sizeof(Q_GroundVertex)) {
            buffer->Unlock(); // nothing may be written into a buffer that is not ours
            return;
        }
        Q_GroundVertex* out = static_cast<Q_GroundVertex*>(data) + s_nGroundWritePosition;
        uint32_t written = 0;
        uint32_t blocks = 0;
        bool full = false;
        for (; i < count && m_swayingBlocks[i]->texture == texture; ++i) {
            if (s_nGroundWritePosition + written + 9 >= kBufferVertices) {
                full = true;
                break;
            }
            FillBlockVertices(*m_swayingBlocks[i], out + written, true);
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
