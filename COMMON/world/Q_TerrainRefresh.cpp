// What the editor calls after it changed the ground: the refresh of all or of
// listed patches, and the memory statistics of the map.
#include "Q_Terrain.h"

#include "Q_ParallelFor.h"
#include "Q_TerrainPlanes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Vertex rows a piece of decoding fills.
constexpr uint32_t kDecodeRows = 8;
// Vertex rows a piece of planes and normals does.
constexpr uint32_t kPlaneRows = 16;
// While the vertices are read, the planes and normals go in pieces of the
// decoding's rows, and the last rows of the map in finer pieces of both:
// what is left once the last rows have come (their decoding, their planes
// and the last row of patches) is then spread over every thread, the
// patches, the longest pieces, first.
constexpr uint32_t kFineRows = 16;
constexpr uint32_t kFineDecodeRows = 2;
constexpr uint32_t kFinePlaneRows = 4;
// A wait for rows looks for this long before it sleeps: the rows it waits
// for are mostly a few microseconds away.
constexpr auto kSpinTime = std::chrono::microseconds(150);

} // namespace

// A whole-map refresh as pieces, handed out in one fixed order to every
// thread that asks: when the vertices are read while the refresh runs, the
// decoding of each band of rows, and as soon as the rows they read can be
// done, the planes and normals of bands of rows and each patch's drawing
// data.  The order puts every piece after the pieces it waits for, and a
// thread takes its next piece only when its last is done, so a piece only
// ever waits for pieces that threads are doing (or for the source rows,
// which come on a thread of their own): nothing waits forever.
//
// What each piece reads: the planes of row r read the heights of rows r and
// r + 1, the normals the planes of the row above (made again from its
// heights, Q_Terrain::ComputePlanesAndNormalsOfRows); a patch's drawing data
// read its vertices, the shared row and column after them, and one row more
// for the water codes (Q_TerrainPatch::RefreshVertexCopy, RefreshBlock).
// No piece reads what another writes: the planes and normals are the
// vertices' own fields, the drawing data the patch's own, and the shore
// pins, which the patches read around, are set at the end.
//
// The pieces are laid out when the terrain's grid is there (Open); until
// then, and until the source rows come, the threads wait.
class Q_Terrain::MapRefresh {
  public:
    MapRefresh(Q_Terrain& terrain, bool rebuild, const RowDecoder* decode)
        : m_terrain(terrain), m_bRebuild(rebuild), m_pDecode(decode)
    {
    }

    MapRefresh(const MapRefresh&) = delete;
    MapRefresh& operator=(const MapRefresh&) = delete;

    // Lays out the pieces over the terrain's grid, marks every patch for its
    // refresh and lets the threads take pieces.
    void Open()
    {
        Q_Terrain& terrain = m_terrain;
        const uint32_t rows = terrain.m_nVertexRows;
        const uint32_t patchCount = terrain.m_nPatchColumns * terrain.m_nPatchRows;
        // The bands of rows the decoding fills, by their first rows.
        const uint32_t fineFrom =
            !m_pDecode ? rows : rows > kFineRows ? (rows - kFineRows) / kDecodeRows * kDecodeRows : 0;
        m_bandStarts.clear();
        for (uint32_t begin = 0; begin < rows;) {
            m_bandStarts.push_back(begin);
            begin = begin < fineFrom ? std::min(fineFrom, begin + kDecodeRows) : begin + kFineDecodeRows;
        }
        m_nBands = static_cast<uint32_t>(m_bandStarts.size());
        m_bandDone = std::make_unique<std::atomic<uint8_t>[]>(m_nBands);
        for (uint32_t b = 0; b < m_nBands; ++b)
            m_bandDone[b].store(0, std::memory_order_relaxed);
        m_nDecodedBands.store(m_pDecode ? 0 : m_nBands, std::memory_order_relaxed);
        m_wetTiles.resize(patchCount);
        m_waterBuilt.assign(patchCount, 0);

        // Each piece goes behind the decoding of the last band it reads
        // (the bands that begin before the rows it reads end).
        const auto bandsFor = [&](uint32_t rowsRead) {
            const uint32_t read = std::min(rows, rowsRead);
            return static_cast<uint32_t>(std::lower_bound(m_bandStarts.begin(), m_bandStarts.end(), read) -
                                         m_bandStarts.begin());
        };
        std::vector<std::vector<Piece>> after(m_nBands + 1);
        const auto addPatches = [&] {
            for (uint32_t i = 0; i < patchCount; ++i) {
                const Q_TerrainPatch& patch = terrain.m_pPatches[i];
                const uint32_t bands = bandsFor(patch.m_nOriginY / 2 + patch.m_nHeight + 2);
                after[bands].push_back(Piece{Kind::Patch, i, 0, bands});
            }
        };
        if (m_pDecode)
            addPatches();
        uint32_t planePieces = 0;
        if (m_bRebuild)
            for (uint32_t begin = 0, end = 0; begin < rows; begin = end, ++planePieces) {
                const uint32_t size =
                    !m_pDecode ? kPlaneRows : begin + kFineRows >= rows ? kFinePlaneRows : kDecodeRows;
                // A last row alone joins the piece before it: its border
                // planes read the row above.
                end = begin + size + 1 >= rows ? rows : begin + size;
                const uint32_t bands = bandsFor(end + 1);
                after[bands].push_back(Piece{Kind::Planes, begin, end, bands});
            }
        if (!m_pDecode)
            addPatches();
        m_pieces.reserve(m_nBands + planePieces + patchCount);
        for (uint32_t b = 0; b <= m_nBands; ++b) {
            if (m_pDecode && b > 0) {
                const uint32_t begin = m_bandStarts[b - 1];
                const uint32_t end = b < m_nBands ? m_bandStarts[b] : rows;
                m_pieces.push_back(Piece{Kind::Decode, begin, end, end, b - 1});
            }
            m_pieces.insert(m_pieces.end(), after[b].begin(), after[b].end());
        }
        for (uint32_t i = 0; i < patchCount; ++i)
            terrain.m_pPatches[i].m_bDirty = 1;
        terrain.BeginPrecull();
        m_nOpen.store(1);
        Signal();
    }

    // The source bytes of the first `rows` vertex rows are in place.
    void Arrived(uint32_t rows)
    {
        m_nArrivedRows.store(rows);
        Signal();
    }

    // Nothing more will come: the pieces that wait give up, and so does Work.
    void Fail()
    {
        m_bFailed.store(true);
        Signal();
    }

    bool Failed() const { return m_bFailed.load(); }

    // Takes pieces until none is left or the refresh failed.  A piece that
    // throws fails the refresh first, so no other thread waits for it.
    void Work()
    {
        try {
            if (!WaitFor(m_nOpen, 1))
                return;
            for (;;) {
                const uint32_t i = m_nNext.fetch_add(1, std::memory_order_relaxed);
                if (i >= m_pieces.size() || Failed())
                    return;
                const Piece& piece = m_pieces[i];
                if (!WaitFor(piece.kind == Kind::Decode ? m_nArrivedRows : m_nDecodedBands, piece.needs))
                    return;
                switch (piece.kind) {
                case Kind::Decode:
                    (*m_pDecode)(piece.first, piece.second);
                    Decoded(piece.band);
                    break;
                case Kind::Planes:
                    m_terrain.ComputePlanesAndNormalsOfRows(piece.first, piece.second);
                    // While the rows are in this thread's caches.
                    m_terrain.CopyPlanesOfRead(piece.first, piece.second);
                    break;
                case Kind::Patch:
                    RefreshPatch(piece.first);
                    break;
                }
            }
        } catch (...) {
            Fail();
            throw;
        }
    }

    const std::vector<std::vector<uint32_t>>& WetTiles() const { return m_wetTiles; }
    const std::vector<uint8_t>& WaterBuilt() const { return m_waterBuilt; }

  private:
    enum class Kind : uint8_t { Decode, Planes, Patch };
    struct Piece {
        Kind kind;
        uint32_t first;    // decoding, planes: the first row; a patch: its index
        uint32_t second;   // decoding, planes: the row after the last
        uint32_t needs;    // decoding: source rows in place; else decoded bands
        uint32_t band = 0; // decoding: its band
    };

    // A patch's drawing data; a dry one's water surface (none: it reads no
    // vertex, so no pin) and its part of the visible lists follow at once,
    // on the thread whose caches hold the patch.
    void RefreshPatch(uint32_t i)
    {
        Q_TerrainPatch& patch = m_terrain.m_pPatches[i];
        patch.RefreshLODDeferringPins(m_wetTiles[i]);
        if (!Q_Terrain::IsDryPatch(patch))
            return;
        int32_t built = 0;
        patch.BuildWaterSurface(&built);
        m_waterBuilt[i] = 1;
        m_terrain.PrecullPatch(i);
    }

    // Until `value` reaches `wanted`; false when the refresh failed first.
    bool WaitFor(const std::atomic<uint32_t>& value, uint32_t wanted)
    {
        if (Q_SpinUntil(kSpinTime, [&] {
                return value.load(std::memory_order_acquire) >= wanted ||
                       m_bFailed.load(std::memory_order_relaxed);
            }))
            return !m_bFailed.load();
        std::unique_lock<std::mutex> lock(m_lock);
        // Counted before the value is looked at again, so that a change
        // made after that look finds the sleeper and wakes it.
        m_nSleepers.fetch_add(1);
        m_wake.wait(lock, [&] { return value.load() >= wanted || m_bFailed.load(); });
        m_nSleepers.fetch_sub(1);
        return value.load() >= wanted && !m_bFailed.load();
    }

    // Wakes the sleeping waiters, if any, after a value they wait on changed.
    void Signal()
    {
        if (m_nSleepers.load() == 0)
            return;
        const std::lock_guard<std::mutex> hold(m_lock);
        m_wake.notify_all();
    }

    // Band `band` is decoded: the decoded bands from the first move on over
    // every band that is done (bands finish in any order).
    void Decoded(uint32_t band)
    {
        m_bandDone[band].store(1);
        uint32_t done = m_nDecodedBands.load();
        bool moved = false;
        while (done < m_nBands && m_bandDone[done].load()) {
            if (m_nDecodedBands.compare_exchange_weak(done, done + 1)) {
                ++done;
                moved = true;
            }
        }
        if (moved)
            Signal();
    }

    Q_Terrain& m_terrain;
    const bool m_bRebuild;
    const RowDecoder* m_pDecode;
    std::atomic<uint32_t> m_nOpen{0};
    std::vector<Piece> m_pieces;
    uint32_t m_nBands = 0;
    std::vector<uint32_t> m_bandStarts; // each band's first row
    std::unique_ptr<std::atomic<uint8_t>[]> m_bandDone;
    std::atomic<uint32_t> m_nNext{0};
    std::atomic<uint32_t> m_nArrivedRows{0};
    std::atomic<uint32_t> m_nDecodedBands{0};
    std::atomic<bool> m_bFailed{false};
    std::atomic<uint32_t> m_nSleepers{0};
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<std::vector<uint32_t>> m_wetTiles; // each patch's tiles with water
    std::vector<uint8_t> m_waterBuilt;             // each patch's: its water surface is made
};

void Q_Terrain::RefreshAllPatches(int32_t rebuild, int32_t relight)
{
    m_bBusy = 1;
    Q_TerrainPatch::s_bRelight = relight;
    const uint32_t count = m_pPatches ? m_nPatchColumns * m_nPatchRows : 0;
    if (count && m_pVertices) {
        // The whole map at once gives what refreshing the patches one after
        // the other gives (each result depends only on the heights and the
        // flags), with every vertex done once.
        MapRefresh refresh(*this, rebuild != 0, nullptr);
        refresh.Open();
        Q_ParallelFor(Q_ParallelThreads(), 1, [&](uint32_t, uint32_t) { refresh.Work(); });
        FinishMapRefresh(refresh.WetTiles(), refresh.WaterBuilt());
        m_bPrecullReady = true;
    }
    // The top tree culls with the patch spheres: keep its spheres around the
    // ground as it is now, not as it was when the terrain was made.
    for (uint32_t root = 0; root < 4 && m_pPatches; ++root)
        ComputeTopSphere(root);
    m_bBusy = 0;
    CollectVisiblePatches();
}

int32_t Q_Terrain::RefreshAllPatchesAsRowsArrive(int32_t relight, const std::function<bool()>& makeGrid,
                                                 const RowProducer& produce, const RowDecoder& decode,
                                                 const std::function<void()>& alongside)
{
    m_bBusy = 1;
    Q_TerrainPatch::s_bRelight = relight;
    MapRefresh refresh(*this, true, &decode);
    bool produced = false;
    bool made = false;
    // The rows are brought on a helper (or, the helpers busy, first of all
    // on this thread) while this thread makes the grid and does what goes
    // alongside.
    const uint32_t threads = Q_ParallelThreads();
    const uint32_t producer = threads > 1 ? 1 : 0;
    Q_ParallelFor(threads, 1, [&](uint32_t begin, uint32_t end) {
        try {
            if (begin <= producer && producer < end) {
                produced = produce([&](uint32_t rows) {
                    refresh.Arrived(rows);
                    return !refresh.Failed();
                });
                if (!produced)
                    refresh.Fail();
            }
            // A grid for rows that will not all come is not made.
            if (begin == 0 && !refresh.Failed()) {
                made = makeGrid() && m_pPatches && m_pVertices;
                if (made)
                    refresh.Open();
                else
                    refresh.Fail();
                if (made && alongside)
                    alongside();
            }
        } catch (...) {
            refresh.Fail();
            throw;
        }
        refresh.Work();
    });
    if (!made || !produced || refresh.Failed())
        return 0;
    FinishMapRefresh(refresh.WetTiles(), refresh.WaterBuilt());
    m_bPrecullReady = true;
    for (uint32_t root = 0; root < 4; ++root)
        ComputeTopSphere(root);
    m_bBusy = 0;
    CollectVisiblePatches();
    return 1;
}

void Q_Terrain::FinishMapRefresh(const std::vector<std::vector<uint32_t>>& wetTiles,
                                 const std::vector<uint8_t>& waterBuilt)
{
    // The shore water's pins, which the patches only read around.
    for (const std::vector<uint32_t>& tiles : wetTiles)
        for (uint32_t k : tiles)
            TestWaterTriangles(&m_pVertices[k]);
    // The water surfaces not made yet, whose refreshes above are done, and
    // the height range, patch by patch.
    const uint32_t count = m_nPatchColumns * m_nPatchRows;
    for (uint32_t i = 0; i < count; ++i) {
        if (i < waterBuilt.size() && waterBuilt[i])
            WidenHeightRange(m_pPatches[i]);
        else
            RefreshPatch(m_pPatches[i], 0);
    }
}

bool Q_Terrain::IsDryPatch(const Q_TerrainPatch& patch)
{
    // Water bits stay once set, and water pieces hang only under them: a
    // patch without either has never had water.
    if (!patch.m_pNodes || patch.m_waterPieces.count)
        return false;
    for (uint32_t root = 0; root < 4; ++root)
        if (patch.m_pNodes[root].flags & Q_LODNodeFlags::kWaterMask)
            return false;
    return true;
}

void Q_Terrain::WidenHeightRange(const Q_TerrainPatch& patch)
{
    if (patch.m_fHighestHeight > m_fHighestHeight)
        m_fHighestHeight = patch.m_fHighestHeight;
    if (patch.m_fLowestHeight < m_fLowestHeight)
        m_fLowestHeight = patch.m_fLowestHeight;
}

void Q_Terrain::RefreshPatches(Q_List<Q_TerrainPatch*>& patches, int32_t rebuild, int32_t relight)
{
    // Before the refresh changes any block's texture: the places record the
    // textures the blocks are listed under.
    WriteBlockPlaces();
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

void Q_Terrain::RelightPatches(Q_List<Q_TerrainPatch*>& patches)
{
    Q_List<Q_TerrainPatch*> whole;
    for (Q_ListNode<Q_TerrainPatch*>* node = patches.head; node; node = node->next)
        if (node->item && !node->item->RelightVertexCopy())
            whole.AddTail(node->item);
    if (whole.count)
        RefreshPatches(whole, 0, 1);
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
    WidenHeightRange(patch);
}

void Q_Terrain::ComputePlanesAndNormalsOfRows(uint32_t begin, uint32_t end)
{
    using namespace Q_TerrainPlanes;
    const uint32_t columns = m_nVertexColumns;
    const uint32_t rows = m_nVertexRows;
    if (columns < 2 || rows < 2)
        return;
    end = std::min(end, rows);
    Q_TerrainVertex* vertices = m_pVertices;
    static_assert(kMaxSize + 1 <= kMaxRowColumns, "a row's slopes hold the largest map's row");
    // A normal reads the slopes of the row above, which belongs to another
    // band of rows (on this thread or another): they are made here once
    // more, from the same heights.
    RowSlopes slopes[2];
    RowSlopes* own = &slopes[0];
    RowSlopes* above = nullptr;
    if (begin > 0) {
        above = &slopes[1];
        ComputeRowPlanes(vertices, columns, rows, begin - 1, nullptr, *above);
    }
    for (uint32_t cy = begin; cy < end; ++cy) {
        Q_TerrainVertex* row = &vertices[cy * columns];
        // The row two on, whose heights the next row's planes read first
        // and whose planes and normals come after.
        if (cy + 2 < rows)
            PrefetchForWriting(&row[2 * columns], columns);
        ComputeRowPlanes(vertices, columns, rows, cy, row, *own, above);
        ComputeRowNormals(row, *own, above, columns, cy + 1 == rows);
        // The border planes, which no normal reads (the last row's take the
        // planes of the row above, which must be in the same band).
        ContinueBorderPlane(vertices, columns, rows, columns - 1, cy);
        if (cy + 1 == rows)
            for (uint32_t cx = 0; cx + 1 < columns; ++cx)
                ContinueBorderPlane(vertices, columns, rows, cx, cy);
        above = own;
        own = own == &slopes[0] ? &slopes[1] : &slopes[0];
    }
}

void Q_Terrain::CopyPlanesOfRead(uint32_t begin, uint32_t end) const
{
    if (!m_pPlanesOfRead)
        return;
    const uint32_t columns = m_nVertexColumns;
    end = std::min(end, m_nVertexRows);
    const Q_TerrainVertex* vertices = m_pVertices;
    Q_Plane* planes = m_pPlanesOfRead;
    for (size_t i = size_t{begin} * columns, last = size_t{end} * columns; i < last; ++i) {
        planes[2 * i] = vertices[i].plane1;
        planes[2 * i + 1] = vertices[i].plane2;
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
