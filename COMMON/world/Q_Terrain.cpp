#include "Q_Terrain.h"

#include "Q_Geometry.h"
#include "Q_Material.h"
#include "Q_ParallelFor.h"
#include "Q_TextureMgr.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Adds sphere 2 to sphere 1; a zero sphere (no patch, nothing drawn) adds nothing.
void MergeInto(Q_Vec3& centre1, float& radius1, const Q_Vec3& centre2, float radius2)
{
    if (radius2 == 0.0f && centre2.x == 0.0f && centre2.y == 0.0f && centre2.z == 0.0f)
        return;
    Q_MergeSpheres(centre1, radius1, centre2, radius2);
}

// Vertices a thread of the texture walk takes at the least: a map of 128 x
// 128 tiles and more shares it out.
constexpr uint32_t kVerticesPerReleaseThread = 32768;

Q_Vec3 Normalised(float x, float y, float z)
{
    Q_Vec3 v(x, y, z);
    v.Normalize();
    return v;
}

// The per-vertex arrays of the last terrain cleared on this thread, kept for
// the next one of the same size: a level loaded over one of its size then
// writes into pages it already has instead of taking and faulting in fresh
// ones.  A kept array is handed out reset to what a fresh one holds.
template <class T> class SpareArray {
  public:
    SpareArray() = default;
    SpareArray(const SpareArray&) = delete;
    SpareArray& operator=(const SpareArray&) = delete;
    ~SpareArray() { delete[] m_data; }

    // An array of count elements, each as `T{}` makes it; or, for a caller
    // that writes every element anyway (`asLeft`), a kept array as the last
    // terrain left it.
    T* Take(size_t count, bool asLeft = false)
    {
        if (!m_data || m_count != count)
            return new T[count]();
        T* data = m_data;
        m_data = nullptr;
        m_count = 0;
        m_clear = 0;
        if (!asLeft)
            std::fill_n(data, count, T{});
        return data;
    }

    // Whether the kept array has count elements and was given by the clear
    // numbered `clear`.
    bool Holds(size_t count, uint64_t clear) const { return m_data && m_count == count && m_clear == clear; }

    // Keeps the array (of count elements) in place of the one kept before;
    // `clear` numbers the clear that gives it.
    void Give(T* data, size_t count, uint64_t clear = 0)
    {
        if (!data)
            return;
        delete[] m_data;
        m_data = data;
        m_count = count;
        m_clear = clear;
    }

  private:
    T* m_data = nullptr;
    size_t m_count = 0;
    uint64_t m_clear = 0;
};

// The patches of the last terrain cleared on this thread, recycled for the
// next one of the same size: what they made from their extents alone (the
// numbered trees, the blocks and their places) is the same for it.
class SparePatches {
  public:
    SparePatches() = default;
    SparePatches(const SparePatches&) = delete;
    SparePatches& operator=(const SparePatches&) = delete;
    ~SparePatches() { delete[] m_patches; }

    // The kept patches when they were made for a w x h terrain, else null;
    // `clear` numbers the clear that gave them.
    Q_TerrainPatch* Take(uint32_t w, uint32_t h, uint64_t& clear)
    {
        clear = 0;
        if (!m_patches || m_width != w || m_height != h)
            return nullptr;
        m_width = m_height = 0;
        clear = std::exchange(m_clear, 0);
        return std::exchange(m_patches, nullptr);
    }

    void Give(Q_TerrainPatch* patches, uint32_t w, uint32_t h, uint64_t clear)
    {
        delete[] m_patches;
        m_patches = patches;
        m_width = w;
        m_height = h;
        m_clear = clear;
    }

  private:
    Q_TerrainPatch* m_patches = nullptr;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint64_t m_clear = 0;
};

struct SpareVertexArrays {
    SpareArray<Q_TerrainVertex> vertices;
    SpareArray<uint8_t> tileCodes;
    SpareArray<uint32_t> vertexWords;
    SpareArray<Q_PatchBlock*> vertexBlocks;
    SparePatches patches;
    // Its blocks' pointers are the last terrain's: only a fresh terrain's
    // first collect, which writes every node, takes it.
    Q_List<Q_PatchBlock*> visibleBlocks{100, 100};
    std::vector<Q_ListNode<Q_PatchBlock*>*> visibleNodes; // in list order, when kept
    bool visibleNodesKept = false;
    // Numbers the clears that gave spares, so that a terrain can tell which
    // of the spares it takes one clear left together.
    uint64_t clears = 0;
};

SpareVertexArrays& Spares()
{
    thread_local SpareVertexArrays spares;
    return spares;
}

} // namespace

void Q_Terrain::GiveSpareVisibleList(Q_List<Q_PatchBlock*>& list,
                                     std::vector<Q_ListNode<Q_PatchBlock*>*>& nodes, bool kept)
{
    SpareVertexArrays& spares = Spares();
    spares.visibleBlocks = std::move(list);
    spares.visibleNodes = std::move(nodes);
    spares.visibleNodesKept = kept;
}

void Q_Terrain::TakeSpareVisibleList(Q_List<Q_PatchBlock*>& list,
                                     std::vector<Q_ListNode<Q_PatchBlock*>*>& nodes, bool& kept)
{
    SpareVertexArrays& spares = Spares();
    if (!spares.visibleBlocks.blockCount)
        return;
    list = std::move(spares.visibleBlocks);
    nodes = std::move(spares.visibleNodes);
    kept = std::exchange(spares.visibleNodesKept, false);
    spares.visibleNodes.clear();
}

Q_Terrain::Q_Terrain() : Q_Terrain(BuffersWithTheGrid{})
{
    m_bBuffersWithTheGrid = false;
    CreateBuffers();
}

Q_Terrain::Q_Terrain(BuffersWithTheGrid) : m_bBuffersWithTheGrid(true)
{
    // (0, 1, 3), (1, 4, 3), (1, 2, 4), (2, 5, 4), (3, 4, 6), (4, 7, 6), (4, 5, 7), (5, 8, 7)
    static const uint16_t kBlockTriangles[24] = {0, 1, 3, 1, 4, 3, 1, 2, 4, 2, 5, 4,
                                                 3, 4, 6, 4, 7, 6, 4, 5, 7, 5, 8, 7};
    std::memcpy(m_blockIndexTemplate, kBlockTriangles, sizeof(m_blockIndexTemplate));
    BuildWaterFrameTable();
    ResetLights();
    m_nMemorySize = static_cast<uint32_t>(sizeof(Q_Terrain));
}

Q_Terrain::~Q_Terrain()
{
    ReleaseGroundPieces();
    Clear();
    ReleaseBuffers();
    m_visibleWaterPatches.Clear();
    GiveSpareVisibleList(m_visibleBlocks, m_listedNodes, m_bListedNodesKept);
    m_visibleBlocks.Clear();
    m_visibleRunEnds.clear();
    m_bVisibleListCollected = false;
    m_waterBodies.Clear();
    m_tileSetName = Q_String();
    m_tileSetEntries.Clear();
}

int32_t Q_Terrain::CreateBuffers()
{
    m_hGroundVB =
        Q_VertexBuffer::Create(Q_String("QUADTREE_VB"), kGroundFVF, kBufferVertices, 0, nullptr, 0, 0);
    if (!m_hGroundVB)
        return 0;
    delete[] m_pIndexScratch;
    m_pIndexScratch = new uint16_t[kIndexScratchSize]();
    m_hWaterVB = Q_VertexBuffer::Create(Q_String("WATER_VB"), kWaterFVF, kBufferVertices, 0, nullptr, 0, 0);
    return m_hWaterVB ? 1 : 0;
}

// A handle kept over a rasterizer shut-down is stale and releases nothing.
void Q_Terrain::ReleaseBuffers()
{
    Q_VertexBuffer::Release(m_hGroundVB);
    Q_VertexBuffer::Release(m_hWaterVB);
    m_hGroundVB = nullptr;
    m_hWaterVB = nullptr;
}

void Q_Terrain::BuildWaterFrameTable()
{
    // A 256-texel sheet of 6 x 6 frames of 40 texels with 2-texel gutters,
    // the first frame starting at texel 3.
    for (uint32_t i = 0; i < 6; ++i) {
        m_waterFrames[i].low = 3.0f / 256.0f + static_cast<float>(i) * (2.0f / 256.0f + 40.0f / 256.0f);
        m_waterFrames[i].high = m_waterFrames[i].low + 40.0f / 256.0f;
    }
}

void Q_Terrain::ResetLights()
{
    m_lights[0].direction = Normalised(1.0f, 1.0f, -1.0f);
    m_lights[0].color = Q_Color(0.75f, 0.75f, 0.75f);
    m_lights[1].direction = Normalised(1.0f, -1.0f, -0.7f);
    m_lights[1].color = Q_Color(0.25f, 0.25f, 0.25f);
    m_lights[2].direction = Normalised(1.0f, 1.0f, -1.0f);
    m_lights[2].color = Q_Color(1.0f, 1.0f, 1.0f);
}

int32_t Q_Terrain::Create(uint32_t w, uint32_t h, const Q_String* waterTextureName)
{
    return CreateGrid(w, h, waterTextureName, 0);
}

int32_t Q_Terrain::CreateGrid(uint32_t w, uint32_t h, const Q_String* waterTextureName, int32_t forReading)
{
    if (w < kMinSize || h < kMinSize || w > kMaxSize || h > kMaxSize)
        return 0;
    // Made once: a second Create would leak the first one's arrays.
    if (m_pVertices)
        return 0;
    if (std::exchange(m_bBuffersWithTheGrid, false))
        CreateBuffers();

    m_bBusy = 1;
    m_nWidth = w;
    m_nHeight = h;
    m_nPatchColumns = (w + kPatchSize - 1) / kPatchSize;
    m_nPatchRows = (h + kPatchSize - 1) / kPatchSize;
    m_nVertexColumns = w + 1;
    m_nVertexRows = h + 1;
    m_nWorldWidth = 2 * w;
    m_nWorldHeight = 2 * h;

    // A reader fills every vertex field it stores and every tile code, and
    // its refresh the planes and normals: a kept array need not be reset
    // for it (the reserved field, which nothing writes, is still 0).
    const uint32_t vertexCount = VertexCount();
    m_pVertices = Spares().vertices.Take(vertexCount, forReading != 0);
    uint64_t recycledBy = 0;
    Q_TerrainPatch* recycled = Spares().patches.Take(w, h, recycledBy);
    // The per-vertex block links stay as the last terrain left them while
    // its patches keep their links to these vertices.
    bool linksKept = recycled != nullptr;
    m_pPatches = recycled ? recycled : new Q_TerrainPatch[m_nPatchColumns * m_nPatchRows];
    m_pTileCodes = Spares().tileCodes.Take(vertexCount, forReading != 0);

    for (uint32_t py = 0; py < m_nPatchRows; ++py) {
        const uint32_t rows = py + 1 < m_nPatchRows ? kPatchSize : h - kPatchSize * (m_nPatchRows - 1);
        for (uint32_t px = 0; px < m_nPatchColumns; ++px) {
            const uint32_t columns =
                px + 1 < m_nPatchColumns ? kPatchSize : w - kPatchSize * (m_nPatchColumns - 1);
            Q_TerrainPatch& patch = m_pPatches[px + py * m_nPatchColumns];
            patch.m_pTerrain = this;
            patch.m_nVertexColumns = m_nVertexColumns;
            patch.m_nVertexRows = m_nVertexRows;
            const int32_t refresh = forReading ? 0 : 1;
            if (recycled) {
                linksKept = linksKept && patch.m_pVertices == m_pVertices;
                if (!patch.Renew(m_pVertices, refresh))
                    return 0;
                continue;
            }
            patch.m_pVertices = m_pVertices;
            if (!patch.Setup(columns, rows, 2 * kPatchSize * px, 2 * kPatchSize * py, refresh))
                return 0;
        }
    }

    m_hGroundMaterial = Q_MaterialMgr::GetMaterial(Q_String("GroundTerMat"), nullptr, 0);
    m_hWaterMaterial = Q_MaterialMgr::GetMaterial(Q_String("WaterTerMat"), nullptr, 0);

    const Q_String previousFolder = Q_TextureMgr::GetTextureFolder();
    Q_TextureMgr::SetTextureFolder(Q_String("Textures"));
    m_hWaterTexture = Q_TextureMgr::LoadTexture(
        waterTextureName ? *waterTextureName : Q_String("models\\texture\\waterpattern.tga"), 0x400);
    Q_TextureMgr::SetTextureFolder(previousFolder);

    Q_Material* waterMaterial = Q_HandleToObject(m_hWaterMaterial);
    if (!waterMaterial)
        return 0;
    waterMaterial->SetSingleTexture(m_hWaterTexture);

    m_hCloudShadowTexture = nullptr;
    m_hHostLight = Q_LightMgr::CreateLight();

    if (!BuildTopTree())
        return 0;
    ResetLights();
    if (forReading)
        SkipWaterTranslucency();
    else
        ResetWaterTranslucency();

    m_pVertexWords = Spares().vertexWords.Take(vertexCount);
    linksKept = linksKept && Spares().vertexBlocks.Holds(vertexCount, recycledBy);
    m_ppVertexBlocks = Spares().vertexBlocks.Take(vertexCount, linksKept);
    if (!linksKept)
        LinkPatchVertices();

    m_bBusy = 0;
    return 1;
}

void Q_Terrain::Clear()
{
    // The vertices go to the spares as the map left them, their textures
    // given back but their handles still in place: whoever takes them either
    // resets them or, as a read does, writes every field (and clears every
    // handle when it fails).
    ReleaseVertexTextures(true);
    const size_t vertexCount = size_t(m_nVertexColumns) * m_nVertexRows;
    SpareVertexArrays& spares = Spares();
    const uint64_t clear = ++spares.clears;
    spares.vertices.Give(m_pVertices, vertexCount);
    m_pVertices = nullptr;
    if (m_pPatches) {
        // What the map left in the patches' trees and blocks is cleared by
        // their first refresh, on the thread that refreshes them, as it
        // writes there anyway.
        const uint32_t patchCount = m_nPatchColumns * m_nPatchRows;
        bool recycled = true;
        for (uint32_t i = 0; i < patchCount; ++i)
            recycled = m_pPatches[i].Recycle() && recycled;
        if (recycled)
            spares.patches.Give(m_pPatches, m_nWidth, m_nHeight, clear);
        else
            delete[] m_pPatches;
        m_pPatches = nullptr;
    }
    delete[] m_pIndexScratch;
    m_pIndexScratch = nullptr;
    spares.tileCodes.Give(m_pTileCodes, vertexCount);
    m_pTileCodes = nullptr;
    for (auto* node = m_tileSetEntries.head; node; node = node->next)
        delete node->item;
    // The entries are gone: neither the list nor the code table may still name them.
    m_tileSetEntries.Clear();
    std::memset(m_pTileSetByCode, 0, sizeof(m_pTileSetByCode));
    if (m_hTileSetArchive) {
        Q_File::UnmountArchive(m_hTileSetArchive);
        m_hTileSetArchive = nullptr;
    }
    m_nWidth = m_nHeight = 0;
    m_nPatchColumns = m_nPatchRows = 0;
    m_nGroundTriangles = 0;
    m_nMemorySize = 0;
    for (uint32_t i = 0; i < kTopTreeNodes; ++i) {
        m_topCentres[i] = Q_Vec3();
        m_topRadii[i] = 0.0f;
        m_topNodes[i] = Q_TopTreeNode();
    }
    if (m_hHostLight) {
        Q_LightMgr::DestroyLight(m_hHostLight);
        m_hHostLight = nullptr;
    }
    spares.vertexWords.Give(m_pVertexWords, vertexCount);
    m_pVertexWords = nullptr;
    spares.vertexBlocks.Give(m_ppVertexBlocks, vertexCount, clear);
    m_ppVertexBlocks = nullptr;
    delete[] m_pVertexPatches;
    m_pVertexPatches = nullptr;
    m_nVertexColumns = m_nVertexRows = 0;
    // The vertex buffers stay until the terrain is deleted.
}

void Q_Terrain::UpdateAnimation(uint32_t now)
{
    if (now < m_nNextAnimationTime)
        return;
    m_fWaterPhase += 4.5f;
    if (!(m_fWaterPhase >= 0.0f))
        m_fWaterPhase = 0.0f;
    m_nNextAnimationTime = now + kAnimationStep;
    if (!m_bCloudShadows)
        return;
    const float step = (m_fWindSpeed / 100.0f) * 0.5f;
    m_cloudShadowOffset.x += m_windDirection.x * step;
    m_cloudShadowOffset.y += m_windDirection.y * step;
    m_cloudShadowOffset.z += m_windDirection.z * step;
    const float size = static_cast<float>(m_nCloudShadowSize);
    if (m_cloudShadowOffset.x > size)
        m_cloudShadowOffset.x -= size;
    if (m_cloudShadowOffset.x < 0.0f)
        m_cloudShadowOffset.x += size;
    if (m_cloudShadowOffset.y > size)
        m_cloudShadowOffset.y -= size;
    if (m_cloudShadowOffset.y < 0.0f)
        m_cloudShadowOffset.y += size;
}

int32_t Q_Terrain::BuildTopTree()
{
    for (uint32_t i = 0; i < kTopTreeNodes; ++i) {
        m_topCentres[i] = Q_Vec3();
        m_topRadii[i] = 0.0f;
        m_topNodes[i] = Q_TopTreeNode();
    }
    for (uint32_t root = 0; root < 4; ++root)
        BuildTopNode(root, (root & 1) * 4, (root >> 1) * 4, 4);
    for (uint32_t root = 0; root < 4; ++root)
        ComputeTopSphere(root);
    uint32_t order = 0;
    for (uint32_t root = 0; root < 4; ++root)
        NumberCullOrder(root, order);
    return 1;
}

// The patches in the order the cull visits the top tree.
void Q_Terrain::NumberCullOrder(uint32_t node, uint32_t& order)
{
    if (node < 20) {
        for (uint32_t child = 0; child < 4; ++child)
            NumberCullOrder(4 * node + 4 + child, order);
        return;
    }
    if (Q_TerrainPatch* patch = m_topNodes[node].patch) {
        patch->m_nTopNode = node;
        patch->m_nCullOrder = order++;
    }
}

// Node over the size x size patch slots from slot (x0, y0).
void Q_Terrain::BuildTopNode(uint32_t node, uint32_t x0, uint32_t y0, uint32_t size)
{
    Q_TopTreeNode& entry = m_topNodes[node];
    if (node < 20) {
        entry.patch = nullptr;
        entry.valid = 1;
        const uint32_t half = size / 2;
        for (uint32_t child = 0; child < 4; ++child)
            BuildTopNode(4 * node + 4 + child, x0 + (child & 1) * half, y0 + (child >> 1) * half, half);
        return;
    }
    if (x0 < m_nPatchColumns && y0 < m_nPatchRows && m_pPatches) {
        entry.patch = &m_pPatches[x0 + y0 * m_nPatchColumns];
        entry.valid = 1;
    } else {
        entry.patch = nullptr;
        entry.valid = 0;
    }
}

void Q_Terrain::ComputeTopSphere(uint32_t node)
{
    if (node >= 20) {
        if (m_topNodes[node].patch) {
            m_topCentres[node] = m_topNodes[node].patch->m_centre;
            m_topRadii[node] = m_topNodes[node].patch->m_fRadius;
        }
        return;
    }
    Q_Vec3 centres[4];
    float radii[4] = {};
    for (uint32_t child = 0; child < 4; ++child) {
        const uint32_t number = 4 * node + 4 + child;
        ComputeTopSphere(number);
        const bool leafWithPatch = number >= 20 && m_topNodes[number].patch;
        if (leafWithPatch || m_topRadii[number] != 0.0f) {
            centres[child] = m_topCentres[number];
            radii[child] = m_topRadii[number];
        }
    }
    Q_Vec3 first = centres[0];
    float firstRadius = radii[0];
    MergeInto(first, firstRadius, centres[1], radii[1]);
    Q_Vec3 second = centres[2];
    float secondRadius = radii[2];
    MergeInto(second, secondRadius, centres[3], radii[3]);
    MergeInto(first, firstRadius, second, secondRadius);
    m_topCentres[node] = first;
    m_topRadii[node] = firstRadius;
}

void Q_Terrain::ReleaseTextures()
{
    ReleaseVertexTextures(false);
}

namespace {

// The distinct texture handles met on a walk, each kept once: a map holds
// few (its tile set's tiles) but a painted one changes texture every few
// vertices, so the handles are not listed and sorted but looked up in a small
// open-addressed table as they are met.
class DistinctTextures {
  public:
    DistinctTextures() : m_slots(64, nullptr) {}
    void Add(Q_TextureHandle texture)
    {
        size_t at = Slot(texture);
        while (m_slots[at]) {
            if (m_slots[at] == texture)
                return;
            at = (at + 1) & (m_slots.size() - 1);
        }
        m_slots[at] = texture;
        if (++m_count * 2 > m_slots.size())
            Grow();
    }
    void AddAll(const DistinctTextures& other)
    {
        for (Q_TextureHandle texture : other.m_slots)
            if (texture)
                Add(texture);
    }
    template <class F> void ForEach(F&& f) const
    {
        for (Q_TextureHandle texture : m_slots)
            if (texture)
                f(texture);
    }

  private:
    size_t Slot(Q_TextureHandle texture) const
    {
        const uint64_t key = uint64_t(reinterpret_cast<uintptr_t>(texture)) * 0x9E3779B97F4A7C15ull;
        return size_t(key >> 32) & (m_slots.size() - 1);
    }
    void Grow()
    {
        std::vector<Q_TextureHandle> old(m_slots.size() * 2, nullptr);
        old.swap(m_slots);
        m_count = 0;
        for (Q_TextureHandle texture : old)
            if (texture)
                Add(texture);
    }

    std::vector<Q_TextureHandle> m_slots;
    size_t m_count = 0;
};

} // namespace

void Q_Terrain::ReleaseVertexTextures(bool clearing)
{
    if (m_pVertices) {
        // Many vertices share a handle, mostly in runs: each distinct one is
        // given up once.  The walk over a map's vertices waits on memory
        // (much of it last written by the refresh's threads), so a large one
        // is shared out over a few threads, each collecting the handles of
        // its own range; the releases stay on this thread.
        DistinctTextures held;
        std::mutex heldLock;
        Q_ParallelFor(VertexCount(), kVerticesPerReleaseThread, [&](uint32_t begin, uint32_t end) {
            DistinctTextures found;
            Q_TextureHandle last = nullptr;
            for (uint32_t i = begin; i < end; ++i) {
                Q_TerrainVertex& vertex = m_pVertices[i];
                if (!vertex.texture)
                    continue;
                if (vertex.texture != last) {
                    last = vertex.texture;
                    found.Add(last);
                }
                // For a clear the handle stays (see Clear): a store into
                // every vertex would cost the walk a third more.
                if (!clearing)
                    vertex.texture = nullptr;
            }
            const std::lock_guard<std::mutex> hold(heldLock);
            held.AddAll(found);
        });
        held.ForEach([](Q_TextureHandle texture) {
            while (!Q_TextureMgr::ReleaseTexture(texture)) {
            }
        });
    }
    if (m_pPatches && !clearing)
        for (uint32_t i = 0; i < m_nPatchColumns * m_nPatchRows; ++i)
            m_pPatches[i].ClearBlockTextures();
}
