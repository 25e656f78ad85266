// The patch's part of the cull: its level-of-detail tree against the view,
// collecting the visible blocks for the ground draw and the visible water
// pieces for the water draw.
#include "Q_TerrainPatch.h"

#include "Q_Rasterizer.h"
#include "Q_SphereClassifier.h"

namespace {

// Whether a water piece's sphere may be seen.
int32_t IsWaterPieceVisible(const Q_TerrainPatch& patch, const Q_WaterPiece* piece,
                            const Q_SphereClassifier& view)
{
    if (!patch.m_pWaterPieceCentres || !patch.m_pWaterPieceRadii ||
        piece->index >= patch.m_nWaterPieceCounter)
        return 0;
    int32_t inside = 0;
    return view.Classify(patch.m_pWaterPieceCentres[piece->index], patch.m_pWaterPieceRadii[piece->index],
                         &inside);
}

// The first and last node of the given depth below (or at) the node: the
// subtrees of the tree are consecutive ranges at every depth.
void DescendantRange(uint32_t node, uint32_t firstOfDepth, uint32_t& first, uint32_t& last)
{
    first = node;
    last = node;
    while (first < firstOfDepth) {
        first = 4 * first + 4;
        last = 4 * last + 7;
    }
}

} // namespace

int32_t Q_TerrainPatch::Collect(std::vector<Q_PatchBlock*>& list, int32_t fullyInside)
{
    m_pLastWaterPiece = nullptr;
    m_visibleWaterPieces.Clear();
    if (!m_pNodes || !m_pNodeCentres || !m_pNodeRadii || !m_pBlocks)
        return 0;
    // The view's planes taken once for the patch's spheres.
    const Q_SphereClassifier view(Rasterizer_FrustumPlanes);
    for (uint32_t root = 0; root < 4; ++root) {
        if (fullyInside)
            CollectSubtree(root, list);
        else
            CullNode(root, list, 0, 0, view);
    }
    return m_visibleWaterPieces.count != 0 ? 1 : 0;
}

void Q_TerrainPatch::CullNode(uint32_t node, std::vector<Q_PatchBlock*>& list, int32_t inside,
                              int32_t waterOnly, const Q_SphereClassifier& view)
{
    const Q_LODNode& entry = m_pNodes[node];
    if ((entry.flags & Q_LODNodeFlags::kEmpty) || m_pNodeRadii[node] == 0.0f)
        return;
    const bool leaf = node >= Q_PatchTree::kFirstLeaf;
    int32_t visible = 0;
    if (!waterOnly) {
        visible = view.Classify(m_pNodeCentres[node], m_pNodeRadii[node], &inside);
        if (visible && leaf) {
            list.push_back(&m_pBlocks[entry.flags & Q_LODNodeFlags::kBlockMask]);
            return;
        }
    }
    if (entry.waterPiece) {
        if (entry.waterPiece != m_pLastWaterPiece && IsWaterPieceVisible(*this, entry.waterPiece, view)) {
            m_visibleWaterPieces.AddTail(entry.waterPiece);
            m_pLastWaterPiece = entry.waterPiece;
        }
        if (waterOnly)
            return;
    }
    if (!visible) {
        // Water surfaces lie above the ground's sphere: an unseen node with
        // water below it may still show its water.
        if (entry.flags & Q_LODNodeFlags::kWaterMask)
            waterOnly = 1;
        else if (!waterOnly)
            return;
    }
    if (leaf)
        return;
    const uint32_t first = 4 * node + 4;
    if (!inside && !waterOnly && first >= Q_PatchTree::kFirstLeaf) {
        CullLeaves(first, list, view);
        return;
    }
    for (uint32_t child = first; child < first + 4; ++child) {
        if (inside)
            CollectSubtree(child, list);
        else
            CullNode(child, list, 0, waterOnly, view);
    }
}

// CullNode for four sibling leaves, their spheres classified side by side.
void Q_TerrainPatch::CullLeaves(uint32_t first, std::vector<Q_PatchBlock*>& list,
                                const Q_SphereClassifier& view)
{
    const int visible = view.VisibleOfFour(&m_pNodeCentres[first], &m_pNodeRadii[first]);
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t leaf = first + k;
        const Q_LODNode& entry = m_pNodes[leaf];
        if ((entry.flags & Q_LODNodeFlags::kEmpty) || m_pNodeRadii[leaf] == 0.0f)
            continue;
        // Water pieces hang above the leaves; a leaf with one takes the
        // whole way.
        if (entry.waterPiece)
            CullNode(leaf, list, 0, 0, view);
        else if (visible & (1 << k))
            list.push_back(&m_pBlocks[entry.flags & Q_LODNodeFlags::kBlockMask]);
    }
}

void Q_TerrainPatch::CollectSubtree(uint32_t node, std::vector<Q_PatchBlock*>& list)
{
    uint32_t first = 0, last = 0;
    DescendantRange(node, Q_PatchTree::kFirstLeaf, first, last);
    for (uint32_t leaf = first; leaf <= last; ++leaf) {
        const uint32_t flags = m_pNodes[leaf].flags;
        if ((flags & (Q_LODNodeFlags::kInternal | Q_LODNodeFlags::kEmpty)) == 0)
            list.push_back(&m_pBlocks[flags & Q_LODNodeFlags::kBlockMask]);
    }
    if (node >= Q_PatchTree::kFirstLeaf)
        return;
    DescendantRange(node, Q_PatchTree::kFirstDepth2, first, last);
    for (uint32_t depth2 = first; depth2 <= last; ++depth2)
        if (m_pNodes[depth2].waterPiece)
            m_visibleWaterPieces.AddTail(m_pNodes[depth2].waterPiece);
}
