#include "Q_TerrainPatch.h"

#include "Q_Geometry.h"
#include "Q_SphereLanes.h"
#include "Q_Terrain.h"
#include "Q_TerrainLitColor.h"
#include "Q_TerrainPlanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

int32_t Q_TerrainPatch::s_bRelight = 0;

namespace {

bool IsZeroSphere(const Q_Vec3& centre, float radius)
{
    return radius == 0.0f && centre.x == 0.0f && centre.y == 0.0f && centre.z == 0.0f;
}

// Grows sphere 1 to hold sphere 2.  A zero sphere stands for "nothing here"
// (an empty child): it adds nothing, instead of pulling the bound out to the
// world's origin.
void MergeInto(Q_Vec3& centre1, float& radius1, const Q_Vec3& centre2, float radius2)
{
    if (IsZeroSphere(centre2, radius2))
        return;
    Q_MergeSpheres(centre1, radius1, centre2, radius2);
}

// merge (merge (s1, s2), merge (s3, s4))
void MergeFour(const Q_Vec3* centres, const float* radii, Q_Vec3& centre, float& radius)
{
    Q_Vec3 first = centres[0];
    float firstRadius = radii[0];
    MergeInto(first, firstRadius, centres[1], radii[1]);
    Q_Vec3 second = centres[2];
    float secondRadius = radii[2];
    MergeInto(second, secondRadius, centres[3], radii[3]);
    MergeInto(first, firstRadius, second, secondRadius);
    centre = first;
    radius = firstRadius;
}

} // namespace

Q_TerrainPatch::Q_TerrainPatch()
{
    m_pNodes = new Q_LODNode[Q_PatchTree::kNodeCount]();
    m_pNodeCentres = new Q_Vec3[Q_PatchTree::kNodeCount]();
    m_pNodeRadii = new float[Q_PatchTree::kNodeCount]();
}

Q_TerrainPatch::~Q_TerrainPatch()
{
    Release();
    m_visibleWaterPieces.Clear();
    m_waterPieces.Clear();
}

void Q_TerrainPatch::Release()
{
    delete[] m_pNodes;
    m_pNodes = nullptr;
    delete[] m_pBlocks;
    m_pBlocks = nullptr;
    delete[] m_pPatchVertices;
    m_pPatchVertices = nullptr;
    delete[] m_pNodeCentres;
    m_pNodeCentres = nullptr;
    delete[] m_pNodeRadii;
    m_pNodeRadii = nullptr;
    FreeWater();
    ReleaseBuffers();
    m_nWaterVertexCount = 0;
    m_bTemplateBuilt = 0;
    m_nOriginX = m_nOriginY = 0;
    m_nWidth = m_nHeight = 0;
    m_nBlockCount = 0;
    m_nWaterPieceCounter = 0;
}

int32_t Q_TerrainPatch::Setup(uint32_t width, uint32_t height, uint32_t originX, uint32_t originY,
                              int32_t refresh)
{
    if (width == 0 || height == 0 || width > Q_PatchTree::kMaxExtent || height > Q_PatchTree::kMaxExtent)
        return 0;
    delete[] m_pPatchVertices;
    m_pPatchVertices = new Q_GroundVertex[(width + 1) * (height + 1)];
    m_nWidth = width;
    m_nHeight = height;
    m_nOriginX = originX;
    m_nOriginY = originY;
    LayOutVertexCopy();
    if (!SetupLOD())
        return 0;
    return !refresh || RefreshLOD() ? 1 : 0;
}

void Q_TerrainPatch::LayOutVertexCopy()
{
    const float worldWidth = static_cast<float>(2 * m_nWidth);
    const float worldHeight = static_cast<float>(2 * m_nHeight);
    // The first row, then each row from it: x and u1 follow the column, y
    // and v1 the row.
    for (uint32_t c = 0; c <= m_nWidth; ++c) {
        Q_GroundVertex& v = m_pPatchVertices[c];
        v.x = static_cast<float>(m_nOriginX + 2 * c);
        v.y = static_cast<float>(m_nOriginY);
        v.z = 0.0f;
        v.diffuse = 0xFFFFFFFFu;
        v.specular = 0xFFFFFFFFu;
        v.u0 = 0.0f;
        v.v0 = 0.0f;
        v.u1 = v.x / worldWidth;
        v.v1 = v.y / worldHeight;
    }
    for (uint32_t r = 1; r <= m_nHeight; ++r) {
        const float y = static_cast<float>(m_nOriginY + 2 * r);
        const float v1 = y / worldHeight;
        Q_GroundVertex* row = &m_pPatchVertices[r * (m_nWidth + 1)];
        for (uint32_t c = 0; c <= m_nWidth; ++c) {
            row[c] = m_pPatchVertices[c];
            row[c].y = y;
            row[c].v1 = v1;
        }
    }
}

Q_TerrainPatch::Q_TerrainPatch(Layout&& layout)
    : m_pVertices(layout.vertices), m_nVertexColumns(layout.vertexColumns), m_nVertexRows(layout.vertexRows),
      m_bTemplateBuilt(layout.templateBuilt), m_nOriginX(layout.originX), m_nOriginY(layout.originY),
      m_nWidth(layout.width), m_nHeight(layout.height), m_nBlockCount(layout.blockCount),
      m_pNodes(layout.nodes), m_pBlocks(layout.blocks), m_pPatchVertices(layout.patchVertices),
      m_pNodeCentres(layout.nodeCentres), m_pNodeRadii(layout.nodeRadii),
      m_culledBlocks(std::move(layout.culledBlocks))
{
    // The tree and the blocks still hold what the last map left there.
    m_bMapToClear = 1;
    std::memcpy(m_indexTemplate, layout.indexTemplate, sizeof(m_indexTemplate));
}

// A block's fields beyond its places, its patch and its parent are the map's:
// whoever adds one says here whether a recycled block keeps it.
static_assert(sizeof(Q_PatchBlock) == 144, "a new block field: decide what Recycle does with it");

bool Q_TerrainPatch::CanRecycle() const
{
    return m_pNodes && m_pNodeCentres && m_pNodeRadii && m_pPatchVertices;
}

void Q_TerrainPatch::ClearMapFromLayout()
{
    using namespace Q_LODNodeFlags;
    if (!CanRecycle())
        return;
    m_bMapToClear = 0;
    // What the map left in the tree and the blocks: water bits, water
    // pieces, spheres, textures, places in the visible list.
    for (uint32_t i = 0; i < Q_PatchTree::kNodeCount; ++i) {
        m_pNodes[i].flags &= ~kWaterMask;
        m_pNodes[i].waterPiece = nullptr;
    }
    std::fill_n(m_pNodeCentres, Q_PatchTree::kNodeCount, Q_Vec3());
    std::fill_n(m_pNodeRadii, Q_PatchTree::kNodeCount, 0.0f);
    for (uint32_t i = 0; i < m_nBlockCount && m_pBlocks; ++i) {
        Q_PatchBlock& block = m_pBlocks[i];
        block.texture = nullptr;
        block.visibleNode = nullptr;
        block.visibleTexture = nullptr;
    }
}

bool Q_TerrainPatch::Recycle()
{
    if (!CanRecycle())
        return false;
    Layout layout;
    layout.nodes = std::exchange(m_pNodes, nullptr);
    layout.nodeCentres = std::exchange(m_pNodeCentres, nullptr);
    layout.nodeRadii = std::exchange(m_pNodeRadii, nullptr);
    layout.blocks = std::exchange(m_pBlocks, nullptr);
    layout.blockCount = layout.blocks ? m_nBlockCount : 0;
    layout.patchVertices = std::exchange(m_pPatchVertices, nullptr);
    std::memcpy(layout.indexTemplate, m_indexTemplate, sizeof(m_indexTemplate));
    layout.templateBuilt = m_bTemplateBuilt;
    layout.originX = m_nOriginX;
    layout.originY = m_nOriginY;
    layout.width = m_nWidth;
    layout.height = m_nHeight;
    layout.vertices = m_pVertices;
    layout.vertexColumns = m_nVertexColumns;
    layout.vertexRows = m_nVertexRows;
    layout.culledBlocks = std::move(m_culledBlocks);
    layout.culledBlocks.clear();
    // Everything else (water, buffers, lists, spheres, flags) as a fresh
    // patch has it.
    Q_TerrainPatch* self = this;
    self->~Q_TerrainPatch();
    new (self) Q_TerrainPatch(std::move(layout));
    return true;
}

int32_t Q_TerrainPatch::Renew(Q_TerrainVertex* vertices, int32_t refresh)
{
    if (!CanRecycle())
        return 0;
    // Without a refresh now, the vertex copy is laid out by the first one,
    // on the thread that then fills it.
    if (refresh)
        LayOutVertexCopy();
    else
        m_bVertexCopyToLayOut = 1;
    // The links stay right on the array the patch was set up on.
    if (vertices != m_pVertices) {
        m_pVertices = vertices;
        for (uint32_t i = 0; i < m_nBlockCount && m_pBlocks; ++i)
            LinkBlockVertices(m_pBlocks[i]);
    }
    return !refresh || RefreshLOD() ? 1 : 0;
}

int32_t Q_TerrainPatch::SetupLOD()
{
    if (!m_pNodes || !m_pNodeCentres || !m_pNodeRadii)
        return 0;
    m_nBlockCount = (m_nHeight / 2) * (m_nWidth / 2);
    delete[] m_pBlocks;
    m_pBlocks = m_nBlockCount ? new Q_PatchBlock[m_nBlockCount] : nullptr;
    uint32_t blockCounter = 0;
    for (uint32_t root = 0; root < 4; ++root) {
        const uint32_t x = m_nOriginX + (root & 1) * 32;
        const uint32_t y = m_nOriginY + (root >> 1) * 32;
        NumberNode(root, x, y, 32, blockCounter);
    }
    return 1;
}

// Numbers the subtree of a node covering size x size world units from (x, y).
uint32_t Q_TerrainPatch::NumberNode(uint32_t node, uint32_t x, uint32_t y, uint32_t size,
                                    uint32_t& blockCounter)
{
    Q_LODNode& entry = m_pNodes[node];
    if (node < Q_PatchTree::kFirstLeaf) {
        entry.flags = Q_LODNodeFlags::kInternal;
        const uint32_t half = size / 2;
        for (uint32_t child = 0; child < 4; ++child)
            NumberNode(4 * node + 4 + child, x + (child & 1) * half, y + (child >> 1) * half, half,
                       blockCounter);
        return 1;
    }
    // Odd extents would give a leaf only half inside the patch: only whole
    // blocks are numbered, so every number has a block.
    if (x + 4 <= m_nOriginX + 2 * m_nWidth && y + 4 <= m_nOriginY + 2 * m_nHeight &&
        blockCounter < m_nBlockCount) {
        // The block knows its vertices from now on, refreshed or not: the
        // terrain's vertex links are made from them.
        Q_PatchBlock& block = m_pBlocks[blockCounter];
        entry.flags = blockCounter++;
        SetupBlock(block, x, y, node);
        LinkBlockVertices(block);
    } else {
        entry.flags = Q_LODNodeFlags::kEmpty;
    }
    return 1;
}

int32_t Q_TerrainPatch::RefreshLOD()
{
    return Refresh(nullptr);
}

int32_t Q_TerrainPatch::RefreshLODDeferringPins(std::vector<uint32_t>& wetTiles)
{
    return Refresh(&wetTiles);
}

int32_t Q_TerrainPatch::Refresh(std::vector<uint32_t>* wetTiles)
{
    if (!m_bDirty)
        return 1;
    if (!m_pNodes || !m_pPatchVertices)
        return 1;
    if (m_bMapToClear)
        ClearMapFromLayout();
    if (m_bVertexCopyToLayOut) {
        LayOutVertexCopy();
        m_bVertexCopyToLayOut = 0;
    }
    CopiedHeights heights;
    const bool wet = RefreshVertexCopy(heights);
    RefreshTree(wet, wetTiles, heights);
    MergeFour(m_pNodeCentres, m_pNodeRadii, m_centre, m_fRadius);
    m_bDirty = 0;
    m_bGroundBufferStale = 1;
    return 1;
}

// The leaves' blocks, then every internal node from its children: a node's
// children are numbered above it, so one downward sweep over the numbers
// meets every node after its children.
void Q_TerrainPatch::RefreshTree(bool wet, std::vector<uint32_t>* wetTiles, const CopiedHeights& heights)
{
    using namespace Q_LODNodeFlags;
    RefreshBlockSpheres(heights);
    for (uint32_t node = Q_PatchTree::kFirstLeaf; node < Q_PatchTree::kNodeCount; ++node) {
        Q_LODNode& entry = m_pNodes[node];
        if (entry.flags & kEmpty)
            continue;
        // Every numbered block was set up when its patch was numbered.
        Q_PatchBlock& block = m_pBlocks[entry.flags & kBlockMask];
        entry.flags |= (RefreshBlock(node, block, wet, wetTiles) << kWaterShift) & kWaterMask;
    }
#if defined(__SSE2__)
    // Four nodes side by side: the levels of the tree are whole fours of
    // numbers, so the four nodes' children are all done before them.
    static_assert(Q_PatchTree::kFirstLeaf % 4 == 0, "the tree's levels come in fours");
    for (uint32_t group = Q_PatchTree::kFirstLeaf; group > 0;) {
        group -= 4;
        // Child i of the four nodes, a node to a lane.
        Q_SphereLanes children[4];
        for (uint32_t child = 0; child < 4; ++child) {
            float x[4], y[4], z[4], r[4];
            for (uint32_t lane = 0; lane < 4; ++lane) {
                const uint32_t number = 4 * (group + lane) + 4 + child;
                const uint32_t flags = m_pNodes[number].flags;
                // An empty child adds the zero sphere and no water.
                const bool empty = (flags & kEmpty) != 0;
                if (!empty)
                    m_pNodes[group + lane].flags |= flags & kWaterMask;
                const Q_Vec3& centre = m_pNodeCentres[number];
                x[lane] = empty ? 0.0f : centre.x;
                y[lane] = empty ? 0.0f : centre.y;
                z[lane] = empty ? 0.0f : centre.z;
                r[lane] = empty ? 0.0f : m_pNodeRadii[number];
            }
            children[child] = {_mm_setr_ps(x[0], x[1], x[2], x[3]), _mm_setr_ps(y[0], y[1], y[2], y[3]),
                               _mm_setr_ps(z[0], z[1], z[2], z[3]), _mm_setr_ps(r[0], r[1], r[2], r[3])};
        }
        // merge (merge (child 1, child 2), merge (child 3, child 4))
        Q_MergeSphereLanes(children[0], children[1]);
        Q_MergeSphereLanes(children[2], children[3]);
        Q_MergeSphereLanes(children[0], children[2]);
        alignas(16) float x[4], y[4], z[4];
        _mm_store_ps(x, children[0].x);
        _mm_store_ps(y, children[0].y);
        _mm_store_ps(z, children[0].z);
        _mm_storeu_ps(&m_pNodeRadii[group], children[0].r);
        for (uint32_t lane = 0; lane < 4; ++lane)
            m_pNodeCentres[group + lane].Set(x[lane], y[lane], z[lane]);
    }
#else
    for (uint32_t node = Q_PatchTree::kFirstLeaf; node-- > 0;) {
        Q_LODNode& entry = m_pNodes[node];
        Q_Vec3 centres[4];
        float radii[4] = {};
        for (uint32_t child = 0; child < 4; ++child) {
            const uint32_t number = 4 * node + 4 + child;
            const uint32_t flags = m_pNodes[number].flags;
            // An empty child adds the zero sphere and no water.
            if (flags & kEmpty)
                continue;
            entry.flags |= flags & kWaterMask;
            centres[child] = m_pNodeCentres[number];
            radii[child] = m_pNodeRadii[number];
        }
        MergeFour(centres, radii, m_pNodeCentres[node], m_pNodeRadii[node]);
    }
#endif
}

Q_TerrainPatch::CopyPlaces Q_TerrainPatch::VertexCopyPlaces() const
{
    CopyPlaces at;
    at.stride = m_nWidth + 1;
    at.lastColumn = 2 * (m_nWidth / 2);
    at.lastRow = 2 * (m_nHeight / 2);
    at.firstColumn = m_nOriginX / 2;
    at.firstRow = m_nOriginY / 2;
    at.mapLastRow = m_nVertexRows - 1;
    // The map's outermost vertices are drawn black: the first and last
    // column of the map, where they lie in the patch, and its first and
    // last row.
    at.blackFirst = at.firstColumn == 0;
    at.blackLast = at.firstColumn + at.lastColumn == m_nVertexColumns - 1;
    return at;
}

// The vertices the blocks draw (the patch's whole 2 x 2-tile blocks; an odd
// last column or row is not drawn), each once: height, colours, the patch's
// height range; the heights also into `heights`.  Whether a lake or shore
// vertex lies among them or in the row and column after them, where the
// blocks' water codes look.
bool Q_TerrainPatch::RefreshVertexCopy(CopiedHeights& heights)
{
    if (!m_pBlocks || m_nBlockCount == 0)
        return false;
    const auto [s, lastColumn, lastRow, firstColumn, firstRow, mapLastRow, blackFirst, blackLast] =
        VertexCopyPlaces();
    Q_TerrainLitColor lit(*m_pTerrain);
    const bool relight = s_bRelight != 0;
    float lowest = m_fLowestHeight;
    float highest = m_fHighestHeight;
    uint32_t wet = 0;
    for (uint32_t r = 0; r <= lastRow; ++r) {
        const uint32_t terrainRow = firstRow + r;
        const Q_TerrainVertex* row = &m_pVertices[firstColumn + terrainRow * m_nVertexColumns];
        Q_GroundVertex* copy = &m_pPatchVertices[r * s];
        float* rowHeights = &heights[r * s];
        // The next row's vertices, while this one is copied.
        if (r < lastRow)
            Q_TerrainPlanes::PrefetchForReading(row + m_nVertexColumns, lastColumn + 1);
        const bool borderRow = terrainRow == 0 || terrainRow == mapLastRow;
        const bool relit = relight && !borderRow;
        for (uint32_t c = 0; c <= lastColumn; ++c) {
            Q_GroundVertex& v = copy[c];
            const Q_TerrainVertex& terrainVertex = row[c];
            v.specular = 0xFF000000u;
            v.z = terrainVertex.height;
            rowHeights[c] = terrainVertex.height;
            wet |= terrainVertex.flags;
            if (borderRow)
                v.diffuse = 0xFF000000u;
            else if (relit)
                v.diffuse = lit.Of(terrainVertex);
            if (v.z < lowest)
                lowest = v.z;
            if (v.z > highest)
                highest = v.z;
        }
        if (!borderRow && blackFirst)
            copy[0].diffuse = 0xFF000000u;
        if (!borderRow && blackLast)
            copy[lastColumn].diffuse = 0xFF000000u;
    }
    m_fLowestHeight = lowest;
    m_fHighestHeight = highest;
    // The column and row after the copied ones, where they are on the map.
    const uint32_t nextColumn = firstColumn + lastColumn + 1;
    const uint32_t nextRow = firstRow + lastRow + 1;
    if (nextColumn < m_nVertexColumns)
        for (uint32_t r = firstRow; r <= nextRow && r < m_nVertexRows; ++r)
            wet |= m_pVertices[nextColumn + r * m_nVertexColumns].flags;
    if (nextRow < m_nVertexRows)
        for (uint32_t c = firstColumn; c < nextColumn; ++c)
            wet |= m_pVertices[c + nextRow * m_nVertexColumns].flags;
    return (wet & (Q_TerrainVertexFlags::kLake | Q_TerrainVertexFlags::kShore)) != 0;
}

bool Q_TerrainPatch::CanRelightVertexCopy() const
{
    return !m_bDirty && !m_bMapToClear && !m_bVertexCopyToLayOut && m_pNodes && m_pPatchVertices && m_pBlocks &&
           m_nBlockCount != 0;
}

// The drawn colours of the copy's columns [from, to] of one row from the
// terrain's vertices of that row (`vertices` and `copy` at the copy's first
// column); the map's border rows and columns are drawn black.  The bits that
// changed.
static uint32_t RelightCopyRow(const Q_TerrainVertex* vertices, Q_GroundVertex* copy, uint32_t from, uint32_t to,
                               bool borderRow, bool blackFirst, bool blackLast, uint32_t lastColumn,
                               Q_TerrainLitColor& lit)
{
    uint32_t changed = 0;
    for (uint32_t c = from; c <= to; ++c) {
        const bool black = borderRow || (blackFirst && c == 0) || (blackLast && c == lastColumn);
        const uint32_t diffuse = black ? 0xFF000000u : lit.Of(vertices[c]);
        changed |= copy[c].diffuse ^ diffuse;
        copy[c].diffuse = diffuse;
    }
    return changed;
}

bool Q_TerrainPatch::RelightVertexCopy()
{
    if (!CanRelightVertexCopy())
        return false;
    const auto [s, lastColumn, lastRow, firstColumn, firstRow, mapLastRow, blackFirst, blackLast] =
        VertexCopyPlaces();
    Q_TerrainLitColor lit(*m_pTerrain);
    uint32_t changed = 0;
    for (uint32_t r = 0; r <= lastRow; ++r) {
        const uint32_t terrainRow = firstRow + r;
        const Q_TerrainVertex* row = &m_pVertices[firstColumn + terrainRow * m_nVertexColumns];
        // The next row's vertices, while this one is relit.
        if (r < lastRow)
            Q_TerrainPlanes::PrefetchForReading(row + m_nVertexColumns, lastColumn + 1);
        const bool borderRow = terrainRow == 0 || terrainRow == mapLastRow;
        changed |= RelightCopyRow(row, &m_pPatchVertices[r * s], 0, lastColumn, borderRow, blackFirst, blackLast,
                                  lastColumn, lit);
    }
    if (changed)
        m_bGroundBufferStale = 1;
    return true;
}

bool Q_TerrainPatch::RelightVertexCopyRun(uint32_t row, uint32_t from, uint32_t to, Q_TerrainLitColor& lit)
{
    bool changed = false;
    if (!RelightVertexCopyRun(row, from, to, lit, changed))
        return false;
    if (changed)
        m_bGroundBufferStale = 1;
    return true;
}

bool Q_TerrainPatch::RelightVertexCopyRun(uint32_t row, uint32_t from, uint32_t to, Q_TerrainLitColor& lit,
                                          bool& changed)
{
    changed = false;
    if (!CanRelightVertexCopy())
        return false;
    const auto [s, lastColumn, lastRow, firstColumn, firstRow, mapLastRow, blackFirst, blackLast] =
        VertexCopyPlaces();
    // The copy's own rows and columns of the run; the map's first and last
    // rows are drawn black.
    if (row < firstRow || row > firstRow + lastRow || row == 0 || row == mapLastRow)
        return true;
    const uint32_t c0 = std::max(from, firstColumn), c1 = std::min(to, firstColumn + lastColumn);
    if (c0 > c1)
        return true;
    const uint32_t r = row - firstRow;
    const Q_TerrainVertex* vertices = &m_pVertices[firstColumn + row * m_nVertexColumns];
    Q_GroundVertex* copy = &m_pPatchVertices[r * s];
    // The same vertices of the copy's next row, for the run of the next
    // terrain row (the runs of a row go from patch to patch, too short for
    // the processor to fetch ahead by itself).
    if (r < lastRow) {
        const char* begin = reinterpret_cast<const char*>(&copy[s + c0 - firstColumn]);
        const char* end = reinterpret_cast<const char*>(&copy[s + c1 - firstColumn + 1]);
        for (const char* at = begin; at < end; at += 64)
            __builtin_prefetch(at, 1);
        __builtin_prefetch(end - 1, 1);
    }
    changed = RelightCopyRow(vertices, copy, c0 - firstColumn, c1 - firstColumn, false, blackFirst, blackLast,
                             lastColumn, lit) != 0;
    return true;
}

void Q_TerrainPatch::BuildIndexTemplate()
{
    const uint32_t s = m_nWidth + 1;
    uint32_t k = 0;
    for (uint32_t cell = 0; cell < 4; ++cell) {
        const uint32_t b = (cell & 1) + (cell >> 1) * s;
        const uint32_t triangles[6] = {b, b + 1, b + s, b + 1, b + s + 1, b + s};
        for (uint32_t index : triangles)
            m_indexTemplate[k++] = static_cast<uint16_t>(index);
    }
    m_bTemplateBuilt = 1;
}

void Q_TerrainPatch::SetupBlock(Q_PatchBlock& block, uint32_t x, uint32_t y, uint32_t node)
{
    block.patch = this;
    block.parent = &m_pNodes[node / 4 - 1];
    if (!m_bTemplateBuilt)
        BuildIndexTemplate();
    const uint32_t s = m_nWidth + 1;
    const uint32_t g = ((y - m_nOriginY) / 2) * s + (x - m_nOriginX) / 2;
    const uint32_t offsets[9] = {0, 1, 2, s, s + 1, s + 2, 2 * s, 2 * s + 1, 2 * s + 2};
    for (uint32_t i = 0; i < 9; ++i)
        block.indices[i] = static_cast<uint16_t>(g + offsets[i]);
    block.setUp = 1;
}

void Q_TerrainPatch::LinkBlockVertices(Q_PatchBlock& block)
{
    if (!m_pVertices)
        return;
    // The nine places are the first one's and the eight beside and below it.
    const uint32_t s = m_nWidth + 1;
    Q_TerrainVertex* first = &m_pVertices[m_nOriginX / 2 + block.indices[0] % s +
                                          (m_nOriginY / 2 + block.indices[0] / s) * m_nVertexColumns];
    for (uint32_t i = 0; i < 9; ++i)
        block.vertices[i] = first + (i / 3) * m_nVertexColumns + i % 3;
}

namespace {

// The column (even bits) or row (odd bits) of a leaf's block in the patch's
// 16 x 16 blocks: the leaves are numbered in quadrant order, lower x first.
uint32_t CompactBits(uint32_t bits)
{
    bits &= 0x55u;
    bits = (bits | bits >> 1) & 0x33u;
    return (bits | bits >> 2) & 0x0Fu;
}

// The leaf of the block in column bx and row by of the patch's 16 x 16
// blocks: the column's bits in the even bits, the row's in the odd ones.
uint32_t LeafOfBlock(uint32_t bx, uint32_t by)
{
    const auto spread = [](uint32_t bits) {
        bits &= 0x0Fu;
        bits = (bits | bits << 2) & 0x33u;
        return (bits | bits << 1) & 0x55u;
    };
    return spread(bx) | spread(by) << 1;
}

// The nine places' squared distances from the middle one across the ground
// (2 world units between neighbours): with those, a place's squared distance
// is the sum Q_GetBoundingRadius makes of its three parts.
constexpr float kFlatSquares[9] = {8.0f, 4.0f, 8.0f, 4.0f, 0.0f, 4.0f, 8.0f, 4.0f, 8.0f};

} // namespace

uint32_t Q_TerrainPatch::RefreshBlock(uint32_t node, Q_PatchBlock& block, bool wet,
                                      std::vector<uint32_t>* wetTiles)
{
    // The vertex copy is current (RefreshVertexCopy): the block takes its
    // terrain vertices' water codes and its texture.  Its nine places are
    // its first one's and the eight beside and below it, where its leaf
    // lies in the tree.
    const uint32_t columns = m_nVertexColumns;
    const uint32_t rows = m_nVertexRows;
    const uint32_t leaf = node - Q_PatchTree::kFirstLeaf;
    const uint32_t column = m_nOriginX / 2 + 2 * CompactBits(leaf);
    const uint32_t row = m_nOriginY / 2 + 2 * CompactBits(leaf >> 1);
    const uint32_t first = column + row * columns;
    uint32_t sum = 0;
    // Without a wet vertex around the patch every code is 0.  The block's
    // terrain vertices are linked at its set-up and stay: only what they
    // hold is read here.
    for (uint32_t i = 0; wet && i < 9; ++i) {
        const uint32_t down = i / 3;
        const uint32_t across = i % 3;
        const uint32_t index = first + down * columns + across;
        if (!wetTiles) {
            sum += m_pTerrain->TestWaterTriangles(&m_pVertices[index]);
        } else if (column + across + 1 < columns && row + down + 1 < rows) {
            const uint32_t code = Q_TerrainWaterTriangle::CodeOfTile(m_pVertices, columns, index);
            if (code)
                wetTiles->push_back(index);
            sum += code;
        }
    }
    block.texture = m_pVertices[first].texture;
    return sum;
}

void Q_TerrainPatch::RefreshBlockSpheres(const CopiedHeights& heights)
{
    // A block's sphere: its middle place and the farthest of the nine from
    // it, as Q_GetBoundingRadius finds it.
    const uint32_t s = m_nWidth + 1;
    const uint32_t across = m_nWidth / 2;
    const uint32_t down = m_nHeight / 2;
    for (uint32_t by = 0; by < down; ++by) {
        const float* top = &heights[2 * by * s];
        const float y = static_cast<float>(m_nOriginY + 2 * (2 * by + 1));
        uint32_t bx = 0;
#if defined(__SSE2__)
        // Four blocks of the row side by side: their places' heights are
        // the even columns, the odd ones and the even ones after them.
        for (; bx + 4 <= across; bx += 4) {
            __m128 z[9];
            for (uint32_t k = 0; k < 3; ++k) {
                const float* at = top + k * s + 2 * bx;
                const __m128 low = _mm_loadu_ps(at), high = _mm_loadu_ps(at + 4);
                const __m128 nextLow = _mm_loadu_ps(at + 2), nextHigh = _mm_loadu_ps(at + 6);
                z[3 * k] = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
                z[3 * k + 1] = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
                z[3 * k + 2] = _mm_shuffle_ps(nextLow, nextHigh, _MM_SHUFFLE(2, 0, 2, 0));
            }
            __m128 largest = _mm_setzero_ps();
            for (uint32_t i = 0; i < 9; ++i) {
                const __m128 dz = _mm_sub_ps(z[i], z[4]);
                const __m128 squared = _mm_add_ps(_mm_set1_ps(kFlatSquares[i]), _mm_mul_ps(dz, dz));
                // The larger where it is larger, the one so far otherwise.
                largest = _mm_max_ps(squared, largest);
            }
            alignas(16) float radius[4], middle[4];
            _mm_store_ps(radius, _mm_sqrt_ps(largest));
            _mm_store_ps(middle, z[4]);
            for (uint32_t lane = 0; lane < 4; ++lane) {
                const uint32_t node = Q_PatchTree::kFirstLeaf + LeafOfBlock(bx + lane, by);
                m_pNodeCentres[node].Set(static_cast<float>(m_nOriginX + 2 * (2 * (bx + lane) + 1)), y,
                                         middle[lane]);
                m_pNodeRadii[node] = radius[lane];
            }
        }
#endif
        for (; bx < across; ++bx) {
            const float* at = top + 2 * bx;
            const float z[9] = {at[0],     at[1],     at[2],         at[s],        at[s + 1],
                                at[s + 2], at[2 * s], at[2 * s + 1], at[2 * s + 2]};
            float largest = 0.0f;
            for (uint32_t i = 0; i < 9; ++i) {
                const float dz = z[i] - z[4];
                const float squared = kFlatSquares[i] + dz * dz;
                if (squared > largest)
                    largest = squared;
            }
            const uint32_t node = Q_PatchTree::kFirstLeaf + LeafOfBlock(bx, by);
            m_pNodeCentres[node].Set(static_cast<float>(m_nOriginX + 2 * (2 * bx + 1)), y, z[4]);
            m_pNodeRadii[node] = std::sqrt(largest);
        }
    }
}

void Q_TerrainPatch::ClearBlockTextures()
{
    for (uint32_t i = 0; i < m_nBlockCount && m_pBlocks; ++i)
        m_pBlocks[i].texture = nullptr;
    if (m_pTerrain)
        m_pTerrain->m_bGroundDrawsStale = true;
}

// A handle kept over a rasterizer shut-down is stale and releases nothing.
void Q_TerrainPatch::ReleaseBuffers()
{
    Q_VertexBuffer::Release(m_hLakeBedVB);
    Q_VertexBuffer::Release(m_hWaterVB);
    m_hLakeBedVB = nullptr;
    m_hWaterVB = nullptr;
    m_nWaterBufferCapacity = 0;
    m_bGroundBufferStale = 1;
    m_bLakeBedBufferStale = 1;
    m_bWaterBufferStale = 1;
}

void Q_TerrainPatch::ComputePlanesAndNormals()
{
    using namespace Q_TerrainPlanes;
    if (!m_pVertices || m_nVertexColumns < 2 || m_nVertexRows < 2)
        return;
    const uint32_t columns = m_nVertexColumns;
    const uint32_t rows = m_nVertexRows;
    const uint32_t firstColumn = m_nOriginX / 2;
    const uint32_t firstRow = m_nOriginY / 2;
    // The patch's vertices, its last column and row included (which the
    // neighbouring patches share); a normal here may read the planes of the
    // patches to the left and above, which the row-by-row order refreshed.
    for (uint32_t r = 0; r <= m_nHeight; ++r)
        for (uint32_t c = 0; c <= m_nWidth; ++c)
            ComputeTilePlanes(m_pVertices, columns, rows, firstColumn + c, firstRow + r);
    for (uint32_t r = 0; r <= m_nHeight; ++r)
        for (uint32_t c = 0; c <= m_nWidth; ++c) {
            ComputeVertexNormal(m_pVertices, columns, rows, firstColumn + c, firstRow + r);
            ContinueBorderPlane(m_pVertices, columns, rows, firstColumn + c, firstRow + r);
        }
}
