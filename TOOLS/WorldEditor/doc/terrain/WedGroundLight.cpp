#include "WedGroundLight.h"

#include "WedTerrainOps.h"
#include "WedTileArea.h"

#include "Q_ParallelFor.h"
#include "Q_Terrain.h"
#include "Q_TerrainLitColor.h"
#include "Q_TerrainPatch.h"
#include "Q_TerrainGrid.h"
#include "Q_TerrainPlanes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

// How far the shadow pass casts towards a light (world units).
constexpr float kLightDistance = 1000.0f;
// Kept around every reach, for the rounding of the tile walk.
constexpr float kReachMargin = 4.0f;
constexpr int32_t kVertexMargin = 2;
// Kept around the heights a shadow must come down to, for the rounding of
// the triangle tests.
constexpr float kHeightMargin = 0.25f;
// Rows of vertices a thread casts at least, on a whole relight.
constexpr uint32_t kRowsPerRange = 4;
// Rows of vertices compared with what is remembered at a time.
constexpr uint32_t kCompareRows = 32;
// Rows of vertices given their shades at a time, behind the smoothing.
constexpr uint32_t kWriteRows = 4;
// Threads that give the vertices their shades, this one included (more
// than three were no faster: the writes are bound by memory).
constexpr uint32_t kWriteThreads = 3;
// How long a helper looks for rows that the smoothing has done before it
// leaves the rest of them to the others.
constexpr auto kWriteWait = std::chrono::microseconds(20);

uint8_t Shade1(const Q_TerrainVertex& v)
{
    return uint8_t(v.GetLightFactor());
}

uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool Same(const Q_Vec3& a, const Q_Vec3& b)
{
    return Bits(a.x) == Bits(b.x) && Bits(a.y) == Bits(b.y) && Bits(a.z) == Bits(b.z);
}

// Vertices [c0, c1] x [r0, r1].
struct VertexBox {
    int32_t c0 = 0, r0 = 0, c1 = -1, r1 = -1;

    bool IsEmpty() const { return c0 > c1 || r0 > r1; }
    void Add(int32_t c, int32_t r)
    {
        if (IsEmpty()) {
            c0 = c1 = c;
            r0 = r1 = r;
            return;
        }
        c0 = std::min(c0, c);
        c1 = std::max(c1, c);
        r0 = std::min(r0, r);
        r1 = std::max(r1, r);
    }
    VertexBox Grown(int32_t by, int32_t columns, int32_t rows) const
    {
        return {std::max(c0 - by, 0), std::max(r0 - by, 0), std::min(c1 + by, columns - 1),
                std::min(r1 + by, rows - 1)};
    }
};

// The vertices whose shadow from the light in direction `towards` can meet
// the tiles [tiles.c0, tiles.c1] x [tiles.r0, tiles.r1], whose heights lie
// within [low, high], on a map whose heights lie within [lowest, highest].
// A vertex's shadow is cast along the segment from it towards the light:
// at a horizontal distance d from the vertex the segment is d times the
// light's slope above it, so it can meet those tiles only where that height
// is within their range.
VertexBox ShadowReach(const Q_Vec3& towards, const VertexBox& tiles, float low, float high, float lowest,
                      float highest, int32_t columns, int32_t rows)
{
    const float across = std::sqrt(towards.x * towards.x + towards.y * towards.y);
    float reach = 0.0f, ux = 0.0f, uy = 0.0f;
    if (across > 1e-6f) {
        const float limit = kLightDistance * across;
        const float slope = towards.z / across;
        if (slope > 0.0f)
            reach = (high - lowest) / slope;
        else if (slope < 0.0f)
            reach = (highest - low) / -slope;
        else
            reach = limit;
        // Not a number (no slope to speak of) reaches as far as the segment.
        reach = reach >= 0.0f ? std::min(reach, limit) : (reach < 0.0f ? 0.0f : limit);
        ux = towards.x / across;
        uy = towards.y / across;
    }
    reach += kReachMargin;
    // A vertex p meets a point q of the tiles when q = p + d (ux, uy) with d
    // within the reach: p = q - d (ux, uy).
    const float x0 = 2.0f * float(tiles.c0), x1 = 2.0f * float(tiles.c1 + 1);
    const float y0 = 2.0f * float(tiles.r0), y1 = 2.0f * float(tiles.r1 + 1);
    const float px0 = x0 - std::max(ux, 0.0f) * reach, px1 = x1 - std::min(ux, 0.0f) * reach;
    const float py0 = y0 - std::max(uy, 0.0f) * reach, py1 = y1 - std::min(uy, 0.0f) * reach;
    const auto vertex = [](float world, int32_t limit, bool up) {
        const float v = up ? std::ceil(world / 2.0f) : std::floor(world / 2.0f);
        if (!(v > 0.0f))
            return 0;
        if (v >= float(limit - 1))
            return limit - 1;
        return int32_t(v);
    };
    return VertexBox{vertex(px0, columns, false), vertex(py0, rows, false), vertex(px1, columns, true),
                     vertex(py1, rows, true)}
        .Grown(kVertexMargin, columns, rows);
}

using Lighting = CWedGroundLight::Lighting;
struct ShadowTarget;
// Row y of the box's shades from light k: cast where a shadow can meet the
// target, else the one remembered (the ground it passes over is as it was).
// How many it cast.
uint32_t CastRow(const Q_TerrainGrid& grid, const Q_Terrain& terrain, const ShadowTarget& target,
                 const Q_Vec3& towards, const Lighting& lit, int k, const VertexBox& box, uint32_t y,
                 uint8_t* shades);

// The settings a lighting is made with; the shadows' heights from the range of
// the vertices' heights.
void RememberSettings(Lighting& lit, const Q_Terrain& terrain, float lowest, float highest)
{
    lit.columns = terrain.m_nVertexColumns;
    lit.rows = terrain.m_nVertexRows;
    lit.lightDirections[0] = terrain.m_lights[0].direction;
    lit.lightDirections[1] = terrain.m_lights[1].direction;
    lit.shadowBrightness = terrain.m_fShadowBrightness;
    lit.lightOffset = terrain.m_fLightOffset;
    Wed_ShadowBounds(lowest, highest, lit.bottom, lit.top);
}

void RememberSettings(Lighting& lit, const Q_Terrain& terrain)
{
    RememberSettings(lit, terrain, 0.0f, 0.0f);
    Wed_ShadowBounds(terrain, lit.bottom, lit.top);
}

// The lowest and highest height of a run of vertices as a scan from its
// first vertex finds them (a value replaces the one found only when it is
// lower, or higher: of equal values the first stays; a height that is not a
// number replaces nothing); none when the run holds no number.
struct HeightRange {
    bool any = false;
    float lowest = 0.0f;
    float highest = 0.0f;
    void Take(float height)
    {
        if (!any) {
            if (height == height) {
                any = true;
                lowest = highest = height;
            }
            return;
        }
        lowest = std::min(lowest, height);
        highest = std::max(highest, height);
    }
};

// The vertices copied, and their height range as Wed_ShadowBounds's scan of
// them gives it, band by band on the helpers (the copy of a large map is
// megabytes, made on every open).
static_assert(std::is_trivially_copyable_v<Q_TerrainVertex>);

void CopyVertices(const Q_TerrainVertex* from, uint32_t count, std::vector<Q_TerrainVertex>& to,
                  float& lowest, float& highest)
{
    to.resize(count);
    constexpr uint32_t kBandVertices = 8192;
    const uint32_t bands = (count + kBandVertices - 1) / kBandVertices;
    std::vector<HeightRange> ranges(bands);
    Q_TerrainVertex* const copy = to.data();
    Q_ParallelFor(bands, 1, [&](uint32_t firstBand, uint32_t endBand) {
        for (uint32_t band = firstBand; band < endBand; ++band) {
            const uint32_t begin = band * kBandVertices, end = std::min(count, begin + kBandVertices);
            std::memcpy(static_cast<void*>(copy + begin), from + begin,
                        sizeof(Q_TerrainVertex) * (end - begin));
            HeightRange& range = ranges[band];
            for (uint32_t i = begin; i < end; ++i)
                range.Take(copy[i].height);
        }
    });
    // The scan over all of them: the bands in order; a first height that is
    // not a number stays both ends, as the scan leaves it.
    HeightRange all;
    for (const HeightRange& range : ranges)
        if (range.any) {
            all.Take(range.lowest);
            all.Take(range.highest);
        }
    lowest = count && !(from[0].height == from[0].height) ? from[0].height : all.lowest;
    highest = count && !(from[0].height == from[0].height) ? from[0].height : all.highest;
}

// The lowest and highest of the remembered heights, leaving out those that
// are not numbers.
void RememberRange(Lighting& lit)
{
    float lowest = std::numeric_limits<float>::infinity(), highest = -lowest;
    for (const float height : lit.heights) {
        lowest = std::min(lowest, height);
        highest = std::max(highest, height);
    }
    lit.lowest = lowest;
    lit.highest = highest;
}

// The highest of the heights; not a number when one of them is not one.
float GroundTop(const Q_TerrainVertex* vertices, size_t count)
{
    float top = -std::numeric_limits<float>::infinity();
    bool unknown = false;
    for (size_t i = 0; i < count; ++i) {
        const float height = vertices[i].height;
        top = std::max(top, height);
        unknown |= height != height;
    }
    return unknown ? std::numeric_limits<float>::quiet_NaN() : top;
}

// Whether the box holds every vertex of the other.
bool Holds(const VertexBox& box, const VertexBox& other)
{
    return other.IsEmpty() || (!box.IsEmpty() && box.c0 <= other.c0 && box.r0 <= other.r0 &&
                               box.c1 >= other.c1 && box.r1 >= other.r1);
}

// Whether the lighting is for a map of the terrain's size lit by its lights.
bool SameSettings(const Lighting& lit, const Q_Terrain& terrain)
{
    return lit.columns == terrain.m_nVertexColumns && lit.rows == terrain.m_nVertexRows &&
           Same(lit.lightDirections[0], terrain.m_lights[0].direction) &&
           Same(lit.lightDirections[1], terrain.m_lights[1].direction) &&
           Bits(lit.shadowBrightness) == Bits(terrain.m_fShadowBrightness) &&
           Bits(lit.lightOffset) == Bits(terrain.m_fLightOffset);
}

bool Matches(const Lighting& lit, const Q_Terrain& terrain)
{
    const size_t vertices = size_t(terrain.m_nVertexColumns) * terrain.m_nVertexRows;
    return terrain.m_pVertices && vertices && lit.heights.size() == vertices && SameSettings(lit, terrain);
}

// The whole relight of the grid (shadow pass, smoothing, crease pass) into
// `lit`, whose settings are set: the casts side by side, or on this thread
// alone, looking at `stop` between rows.  False when stopped.
bool LightWhole(const Q_TerrainGrid& grid, Lighting& lit, bool sideBySide, const std::atomic<bool>* stop)
{
    const uint32_t columns = lit.columns, rows = lit.rows;
    const size_t vertices = size_t(columns) * rows;
    lit.heights.resize(vertices);
    for (int k = 0; k < 2; ++k) {
        lit.cast[k].resize(vertices);
        lit.smoothed[k].resize(vertices);
        lit.written[k].resize(vertices);
    }
    const Q_Vec3 towards[2] = {Wed_TowardsLight(lit.lightDirections[0]),
                               Wed_TowardsLight(lit.lightDirections[1])};
    // The casts pass over the rows of their walk above the highest ground.
    Q_TerrainGrid fitted = grid;
    fitted.planesFitHeights = true;
    fitted.groundTop = GroundTop(grid.vertices, vertices);
    // Every vertex casts its own shadows.
    const auto castRows = [&](uint32_t begin, uint32_t end) {
        for (uint32_t row = begin; row < end; ++row) {
            if (stop && stop->load(std::memory_order_relaxed))
                return;
            for (uint32_t column = 0; column < columns; ++column) {
                const size_t i = column + size_t(row) * columns;
                for (int k = 0; k < 2; ++k)
                    lit.cast[k][i] = Wed_CastShade(fitted, lit.shadowBrightness, lit.lightOffset, column, row,
                                                   towards[k], lit.bottom, lit.top);
            }
        }
    };
    if (sideBySide)
        Q_ParallelFor(rows, kRowsPerRange, castRows);
    else
        castRows(0, rows);
    if (stop && stop->load(std::memory_order_relaxed))
        return false;
    for (uint32_t row = 0; row < rows; ++row)
        for (uint32_t column = 0; column < columns; ++column) {
            const size_t i = column + size_t(row) * columns;
            for (int k = 0; k < 2; ++k)
                lit.smoothed[k][i] = Wed_SmoothedShade(lit.smoothed[k].data(), lit.cast[k].data(), columns,
                                                       rows, column, row, 0);
        }
    const auto finishRows = [&](uint32_t begin, uint32_t end) {
        for (uint32_t row = begin; row < end; ++row)
            for (uint32_t column = 0; column < columns; ++column) {
                const size_t i = column + size_t(row) * columns;
                lit.heights[i] = grid.vertices[i].height;
                lit.written[0][i] = Wed_Creased(lit.smoothed[0][i], Wed_CreaseFactorAt(grid, column, row));
                lit.written[1][i] = lit.smoothed[1][i];
            }
    };
    if (sideBySide)
        Q_ParallelFor(rows, kRowsPerRange, finishRows);
    else
        finishRows(0, rows);
    RememberRange(lit);
    return !(stop && stop->load(std::memory_order_relaxed));
}

// The lowest and highest ground over the vertices of `tiles` (their corners
// included), now and as it was last lit.
void HeightRange(const VertexBox& tiles, int32_t columns, const Q_TerrainVertex* vertices,
                 const float* litHeights, float& low, float& high)
{
    low = std::numeric_limits<float>::infinity();
    high = -low;
    bool unknown = false;
    for (int32_t row = tiles.r0; row <= tiles.r1 + 1; ++row)
        for (int32_t column = tiles.c0; column <= tiles.c1 + 1; ++column) {
            const size_t i = size_t(column) + size_t(row) * size_t(columns);
            const float now = vertices[i].height, then = litHeights[i];
            low = std::min({low, now, then});
            high = std::max({high, now, then});
            unknown |= now != now || then != then;
        }
    // A height that is not a number bounds nothing.
    if (unknown)
        low = high = std::numeric_limits<float>::quiet_NaN();
}

// Tiles whose heights (then and now) lie within [low, high], and whether a
// vertex's shadow can meet them.  The shadow is cast along the segment from
// the vertex towards the light: where its projection lies over the tiles
// (grown by a margin for the rounding of the tile walk) it must come down
// to their heights to meet them.  What is not a number can meet anything.
struct ShadowTarget {
    float x0 = 0.0f, y0 = 0.0f, x1 = -1.0f, y1 = -1.0f; // world units
    float low = 0.0f, high = -1.0f;

    ShadowTarget() = default;
    ShadowTarget(const VertexBox& tiles, float lowest, float highest)
        : x0(2.0f * float(tiles.c0) - kReachMargin), y0(2.0f * float(tiles.r0) - kReachMargin),
          x1(2.0f * float(tiles.c1 + 1) + kReachMargin), y1(2.0f * float(tiles.r1 + 1) + kReachMargin),
          low(lowest - kHeightMargin), high(highest + kHeightMargin)
    {
    }
    // Whether every shadow that can meet `other` can meet these.
    bool Holds(const ShadowTarget& other) const
    {
        return x0 <= other.x0 && y0 <= other.y0 && x1 >= other.x1 && y1 >= other.y1 && low <= other.low &&
               high >= other.high;
    }
    bool MayMeet(const Q_Vec3& p, const Q_Vec3& towards) const
    {
        if (!std::isfinite(p.z) || !std::isfinite(towards.x) || !std::isfinite(towards.y) ||
            !std::isfinite(towards.z))
            return true;
        // The stretch [t0, t1] of the segment p + t towards (0 <= t <= the
        // light's distance) over the tiles, and its heights there.
        float t0 = 0.0f, t1 = kLightDistance;
        const auto slab = [&](float at, float along, float from, float to) {
            if (along == 0.0f) {
                if (at < from || at > to)
                    t1 = -1.0f;
                return;
            }
            const float a = (from - at) / along, b = (to - at) / along;
            t0 = std::max(t0, std::min(a, b));
            t1 = std::min(t1, std::max(a, b));
        };
        slab(p.x, towards.x, x0, x1);
        slab(p.y, towards.y, y0, y1);
        if (t0 > t1)
            return false;
        const float za = p.z + t0 * towards.z, zb = p.z + t1 * towards.z;
        return !(std::min(za, zb) > high || std::max(za, zb) < low);
    }
};

uint32_t CastRow(const Q_TerrainGrid& grid, const Q_Terrain& terrain, const ShadowTarget& target,
                 const Q_Vec3& towards, const Lighting& lit, int k, const VertexBox& box, uint32_t y,
                 uint8_t* shades)
{
    uint32_t cast = 0;
    const uint32_t row = uint32_t(box.r0) + y, width = uint32_t(box.c1 - box.c0 + 1);
    const uint8_t* remembered = &lit.cast[k][size_t(box.c0) + size_t(row) * grid.vertexColumns];
    for (uint32_t x = 0; x < width; ++x) {
        const uint32_t column = uint32_t(box.c0) + x;
        Q_Vec3 p;
        grid.GetVertexPos(p, column, row);
        if (!target.MayMeet(p, towards)) {
            shades[x] = remembered[x];
            continue;
        }
        shades[x] = Wed_CastShade(grid, terrain.m_fShadowBrightness, terrain.m_fLightOffset, column, row,
                                  towards, lit.bottom, lit.top);
        ++cast;
    }
    return cast;
}

} // namespace

// The work of Prepare: a copy of the vertices and what a whole relight of
// them remembers, made on a thread of its own.
struct CWedGroundLight::Job {
    std::vector<Q_TerrainVertex> vertices;
    Q_TerrainGrid grid;
    Lighting lit;
    std::atomic<bool> stop{false};
    // Set by the thread when it is through (done: not stopped).
    std::atomic<bool> finished{false};
    bool done = false;
    std::thread thread;
};

CWedGroundLight::CWedGroundLight() = default;

CWedGroundLight::~CWedGroundLight()
{
    Cancel();
}

void CWedGroundLight::Cancel()
{
    if (!m_pJob)
        return;
    m_pJob->stop.store(true, std::memory_order_relaxed);
    if (m_pJob->thread.joinable())
        m_pJob->thread.join();
    m_spareVertices = std::move(m_pJob->vertices);
    m_pJob.reset();
}

void CWedGroundLight::Adopt()
{
    if (!m_pJob)
        return;
    if (m_pJob->thread.joinable())
        m_pJob->thread.join();
    if (m_pJob->done) {
        m_lit = std::move(m_pJob->lit);
        m_replaced.Clear();
    }
    m_spareVertices = std::move(m_pJob->vertices);
    m_pJob.reset();
}

void CWedGroundLight::FinishPreparing()
{
    Adopt();
}

void CWedGroundLight::Prepare(const Q_Terrain& terrain)
{
    const size_t vertices = size_t(terrain.m_nVertexColumns) * terrain.m_nVertexRows;
    if (!terrain.m_pVertices || !vertices)
        return;
    if (m_pJob ? SameSettings(m_pJob->lit, terrain) : Matches(m_lit, terrain))
        return;
    Cancel();
    auto job = std::make_unique<Job>();
    job->vertices = std::move(m_spareVertices);
    float lowest = 0.0f, highest = 0.0f;
    CopyVertices(terrain.m_pVertices, uint32_t(vertices), job->vertices, lowest, highest);
    job->grid = Q_TerrainGrid(terrain, job->vertices.data());
    RememberSettings(job->lit, terrain, lowest, highest);
    Job& work = *job;
    try {
        job->thread = std::thread([&work] {
            work.done = LightWhole(work.grid, work.lit, false, &work.stop);
            work.finished.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        // No thread to be had: the next relight is a whole one, as before.
        return;
    }
    m_pJob = std::move(job);
}

void CWedGroundLight::Forget()
{
    Cancel();
    m_lit = Lighting();
    m_replaced.Clear();
}

void CWedGroundLight::RelightAll(Q_Terrain& terrain)
{
    Cancel();
    m_replaced.Clear();
    const uint32_t columns = terrain.m_nVertexColumns, rows = terrain.m_nVertexRows;
    const size_t vertices = size_t(columns) * rows;
    if (!terrain.m_pVertices || !vertices) {
        Forget();
        return;
    }
    RememberSettings(m_lit, terrain);
    LightWhole(Q_TerrainGrid(terrain), m_lit, true, nullptr);
    Q_ParallelFor(rows, kRowsPerRange, [&](uint32_t begin, uint32_t end) {
        for (size_t i = size_t(begin) * columns; i < size_t(end) * columns; ++i) {
            Q_TerrainVertex& vertex = terrain.m_pVertices[i];
            vertex.flags = (vertex.flags & ~Q_TerrainVertexFlags::kLightFactorMask) |
                           (uint32_t(m_lit.written[0][i]) << Q_TerrainVertexFlags::kLightFactorShift);
            vertex.shade[1] = m_lit.written[1][i];
        }
    });
    m_nLastCast = uint32_t(vertices);
    terrain.RefreshAllPatches(0, 1);
}

bool CWedGroundLight::RelightChanged(Q_Terrain& terrain, std::vector<uint8_t>& patchMarks)
{
    return RelightChanged(terrain, patchMarks, CWedTileArea());
}

bool CWedGroundLight::RelightChanged(Q_Terrain& terrain, std::vector<uint8_t>& patchMarks,
                                     const CWedTileArea& likely)
{
    return RelightChanged(terrain, patchMarks, likely, nullptr);
}

bool CWedGroundLight::RelightChanged(Q_Terrain& terrain, std::vector<uint8_t>& patchMarks,
                                     const CWedTileArea& likely, const std::function<void()>& planes)
{
    // Whatever comes of it, the planes are made on return.
    const auto planesAlone = [&] {
        if (planes)
            planes();
        return false;
    };
    // What is still being worked out would take longer to wait for than the
    // whole relight, whose casts go side by side.
    if (m_pJob && !m_pJob->finished.load(std::memory_order_acquire)) {
        Cancel();
        return planesAlone();
    }
    Adopt();
    if (!Matches(m_lit, terrain))
        return planesAlone();
    const uint32_t patchColumns = terrain.m_nPatchColumns, patchRows = terrain.m_nPatchRows;
    if (!terrain.m_pPatches || !patchColumns || !patchRows)
        return planesAlone();
    const int32_t columns = int32_t(terrain.m_nVertexColumns), rows = int32_t(terrain.m_nVertexRows);
    const size_t patches = size_t(patchColumns) * patchRows;
    if (patchMarks.size() != patches)
        patchMarks.assign(patches, 0);
    Q_TerrainVertex* vertices = terrain.m_pVertices;
    m_nLastCast = 0;

    // Which patches whose vertices' shades changed had the drawn colours of
    // those vertices relit here (the others are relit whole by the caller).
    constexpr uint8_t kShadesChanged = 1, kColoursRelit = 4;
    enum : uint8_t { kRelitNone, kRelitHere, kRelitWhole };
    std::vector<uint8_t> relit(patches, kRelitNone);
    // The patches that draw vertices c0..c1 of a row, columns px0..px1 and
    // rows py0..py1 of them: the terrain's patches are Q_Terrain::kPatchSize
    // tiles a side, row by row, and a vertex on the edge between two is
    // drawn by both.
    struct PatchSpan {
        uint32_t px0, px1, py0, py1;
    };
    const auto patchesOf = [&](uint32_t row, uint32_t c0, uint32_t c1) {
        constexpr uint32_t size = Q_Terrain::kPatchSize;
        const uint32_t px1 = std::min(c1 / size, patchColumns - 1);
        const uint32_t py1 = std::min(row / size, patchRows - 1);
        return PatchSpan{c0 && c0 % size == 0 ? c0 / size - 1 : std::min(c0 / size, patchColumns - 1), px1,
                         row && row % size == 0 ? row / size - 1 : py1, py1};
    };
    // Has the patches that draw vertex (column, row) relit whole.
    uint64_t lastMarked = ~uint64_t(0);
    const auto markPatches = [&](uint32_t column, uint32_t row) {
        const auto [px0, px1, py0, py1] = patchesOf(row, column, column);
        // Runs of vertices along a row mark the same patches.
        const uint64_t key = uint64_t(px0) | uint64_t(px1) << 16 | uint64_t(py0) << 32 | uint64_t(py1) << 48;
        if (key == lastMarked)
            return;
        lastMarked = key;
        for (uint32_t py = py0; py <= py1; ++py)
            for (uint32_t px = px0; px <= px1; ++px) {
                patchMarks[px + size_t(py) * patchColumns] |= kShadesChanged;
                relit[px + size_t(py) * patchColumns] = kRelitWhole;
            }
    };
    // Gives vertex i the shades (remembered as written) and has its patches
    // relit when they are new to it; one light's alone, or both.
    const auto putFirst = [&](size_t i, uint32_t column, uint32_t row, uint8_t first) {
        m_lit.written[0][i] = first;
        Q_TerrainVertex& vertex = vertices[i];
        if (Shade1(vertex) == first)
            return;
        vertex.flags = (vertex.flags & ~Q_TerrainVertexFlags::kLightFactorMask) |
                       (uint32_t(first) << Q_TerrainVertexFlags::kLightFactorShift);
        markPatches(column, row);
    };
    const auto putSecond = [&](size_t i, uint32_t column, uint32_t row, uint8_t second) {
        m_lit.written[1][i] = second;
        Q_TerrainVertex& vertex = vertices[i];
        if (vertex.shade[1] == second)
            return;
        vertex.shade[1] = second;
        markPatches(column, row);
    };
    const auto put = [&](size_t i, uint8_t first, uint8_t second) {
        const uint32_t column = uint32_t(i % size_t(columns)), row = uint32_t(i / size_t(columns));
        putFirst(i, column, row, first);
        putSecond(i, column, row, second);
    };

    // Where the heights changed since they were lit, the map's height range,
    // and the vertices whose shades are no longer those written.
    // (Megabytes of vertex records on a large map: the loop keeps what it
    // reads from and finds in locals, and runs in bands of rows, each on
    // whichever thread takes it; the bands' findings are put together in
    // row order after.)
    struct Finding {
        VertexBox changed;
        float lowest = std::numeric_limits<float>::infinity();
        float highest = -std::numeric_limits<float>::infinity();
        bool unknown = false; // a height that is not a number
        std::vector<uint32_t> stray;
    };
    const uint32_t bands = (uint32_t(rows) + kCompareRows - 1) / kCompareRows;
    std::vector<Finding> findings(bands);
    const auto compare = [&](uint32_t band) {
        const float* litHeights = m_lit.heights.data();
        const uint8_t* written0 = m_lit.written[0].data();
        const uint8_t* written1 = m_lit.written[1].data();
        Finding& found = findings[band];
        float low = found.lowest, high = found.highest;
        bool unknown = false;
        VertexBox box;
        const int32_t rowEnd = std::min(rows, int32_t((band + 1) * kCompareRows));
        for (int32_t row = int32_t(band * kCompareRows); row < rowEnd; ++row) {
            const size_t begin = size_t(row) * size_t(columns);
            const Q_TerrainVertex* at = vertices + begin;
            // A row is read once, its differences gathered without a branch
            // (nearly every row has none); a row with some is read again
            // for where they lie.
            uint32_t heightsDiffer = 0, shadesDiffer = 0;
            for (int32_t column = 0; column < columns; ++column) {
                const Q_TerrainVertex& vertex = at[column];
                const float height = vertex.height;
                low = std::min(low, height);
                high = std::max(high, height);
                unknown |= height != height;
                heightsDiffer |= Bits(height) ^ Bits(litHeights[begin + size_t(column)]);
                shadesDiffer |= (uint32_t(Shade1(vertex)) ^ written0[begin + size_t(column)]) |
                                (uint32_t(vertex.shade[1]) ^ written1[begin + size_t(column)]);
            }
            if (heightsDiffer) [[unlikely]] {
                int32_t first = columns, last = -1;
                for (int32_t column = 0; column < columns; ++column)
                    if (Bits(at[column].height) != Bits(litHeights[begin + size_t(column)])) {
                        first = std::min(first, column);
                        last = column;
                    }
                box.Add(first, row);
                box.Add(last, row);
            }
            if (shadesDiffer) [[unlikely]]
                for (int32_t column = 0; column < columns; ++column) {
                    const size_t i = begin + size_t(column);
                    if (Shade1(at[column]) != written0[i] || at[column].shade[1] != written1[i])
                        found.stray.push_back(uint32_t(i));
                }
        }
        found.changed = box;
        found.lowest = low;
        found.highest = high;
        found.unknown = unknown;
    };

    // The heights back as they were before the last relight that changed
    // them, where it found them changed: its shadows' shades may come back
    // (when the comparison finds no other height changed), and nothing is
    // cast beforehand.
    VertexBox replacedBox{m_replaced.c0, m_replaced.r0, m_replaced.c1, m_replaced.r1};
    bool mayRecall = !replacedBox.IsEmpty() && replacedBox.c1 < columns && replacedBox.r1 < rows &&
                     m_replaced.heights.size() == size_t(replacedBox.c1 - replacedBox.c0 + 1) *
                                                      size_t(replacedBox.r1 - replacedBox.r0 + 1);
    for (int32_t row = replacedBox.r0, k = 0; mayRecall && row <= replacedBox.r1; ++row)
        for (int32_t column = replacedBox.c0; column <= replacedBox.c1; ++column, ++k)
            if (Bits(vertices[size_t(column) + size_t(row) * size_t(columns)].height) !=
                Bits(m_replaced.heights[size_t(k)])) {
                mayRecall = false;
                break;
            }
    // Nor do the likely tiles' corners outside the box have other heights
    // than those remembered, unless other ground changed too (likely tiles
    // far beyond the box are taken for other ground).
    bool recallLikely = mayRecall;
    if (recallLikely && !likely.IsEmpty()) {
        const int32_t c1 = int32_t(std::min(likely.x1, uint32_t(columns - 1)));
        const int32_t r1 = int32_t(std::min(likely.y1, uint32_t(rows - 1)));
        const size_t area = size_t(std::max(c1 - int32_t(likely.x0) + 1, 0)) *
                            size_t(std::max(r1 - int32_t(likely.y0) + 1, 0));
        recallLikely = area <= 4 * m_replaced.heights.size();
        for (int32_t row = int32_t(likely.y0); recallLikely && row <= r1; ++row)
            for (int32_t column = int32_t(likely.x0); column <= c1; ++column) {
                if (row >= replacedBox.r0 && row <= replacedBox.r1 && column >= replacedBox.c0 &&
                    column <= replacedBox.c1)
                    continue;
                const size_t i = size_t(column) + size_t(row) * size_t(columns);
                if (Bits(vertices[i].height) != Bits(m_lit.heights[i])) {
                    recallLikely = false;
                    break;
                }
            }
    }

    // The shadows that can meet the likely tiles, cast beforehand: their
    // heights then and now, and the map's heights as remembered and there
    // now, bound the reach (the heights elsewhere are those remembered
    // unless the comparison finds otherwise; then what it finds is cast
    // after).
    struct Guess {
        VertexBox reach;
        ShadowTarget target;
        std::vector<uint8_t> shades;
        uint32_t chunks = 0;
    } guess[2];
    // The casts pass over the rows of their walk that lie above the highest
    // ground (the guess's: the likely tiles' heights and those remembered;
    // borne out by the comparison, or the guess is dropped).
    Q_TerrainGrid guessGrid(terrain);
    guessGrid.planesFitHeights = true;
    const Q_Vec3 towards[2] = {Wed_TowardsLight(terrain.m_lights[0].direction),
                               Wed_TowardsLight(terrain.m_lights[1].direction)};
    if (!recallLikely && !likely.IsEmpty() && columns > 1 && rows > 1 && std::isfinite(m_lit.lowest) &&
        std::isfinite(m_lit.highest)) {
        // (The area's last column and row are past its tiles: one more each
        // way does no harm.)
        const auto clip = [](uint32_t at, int32_t count) {
            return int32_t(std::min(at, uint32_t(count - 2)));
        };
        const VertexBox tiles{clip(likely.x0, columns), clip(likely.y0, rows), clip(likely.x1, columns),
                              clip(likely.y1, rows)};
        float low, high;
        HeightRange(tiles, columns, vertices, m_lit.heights.data(), low, high);
        const float guessLowest = std::min(low, m_lit.lowest), guessHighest = std::max(high, m_lit.highest);
        guessGrid.groundTop = guessHighest;
        if (std::isfinite(low) && std::isfinite(high))
            for (int k = 0; k < 2; ++k) {
                Guess& g = guess[k];
                g.reach = ShadowReach(towards[k], tiles, low, high, guessLowest, guessHighest, columns, rows);
                g.target = ShadowTarget(tiles, low, high);
                const uint32_t height = uint32_t(g.reach.r1 - g.reach.r0 + 1);
                g.shades.resize(size_t(g.reach.c1 - g.reach.c0 + 1) * height);
                g.chunks = (height + kRowsPerRange - 1) / kRowsPerRange;
            }
    }
    // The planes, the comparison and the casts side by side: the first item
    // is the planes' work (the casts walk the planes; the comparison reads
    // none of what it writes), the next ones the comparison's bands, then
    // each light's rows a few at a time, each thread taking the next item
    // left until none is (a helper that starts late, on a busy machine, finds
    // the others have done its share; on a large map the comparison is
    // shared too).  A thread that comes to the casts before the planes are
    // made waits for them: meanwhile the helpers wake and read the
    // comparison's megabytes beside the planes.
    std::atomic<uint32_t> castCount{0};
    const uint32_t first = planes ? 1 : 0;
    const uint32_t items = first + bands + guess[0].chunks + guess[1].chunks;
    std::atomic<uint32_t> nextItem{0};
    std::atomic<bool> planesMade{!planes};
    Q_ParallelFor(std::min(items, Q_ParallelThreads()), 1, [&](uint32_t, uint32_t) {
        for (uint32_t item; (item = nextItem.fetch_add(1, std::memory_order_relaxed)) < items;) {
            if (item < first) {
                // (Made too when it throws: the throw comes out of the loop.)
                struct Made {
                    std::atomic<bool>& made;
                    ~Made() { made.store(true, std::memory_order_release); }
                } made{planesMade};
                planes();
                continue;
            }
            if (item < first + bands) {
                compare(item - first);
                continue;
            }
            while (!Q_SpinUntil(std::chrono::microseconds(50),
                                [&] { return planesMade.load(std::memory_order_acquire); }))
                std::this_thread::yield();
            const uint32_t cast = item - first - bands;
            const int k = cast < guess[0].chunks ? 0 : 1;
            Guess& g = guess[k];
            const uint32_t chunk = cast - (k ? guess[0].chunks : 0);
            const uint32_t width = uint32_t(g.reach.c1 - g.reach.c0 + 1),
                           height = uint32_t(g.reach.r1 - g.reach.r0 + 1);
            for (uint32_t y = chunk * kRowsPerRange; y < std::min(height, (chunk + 1) * kRowsPerRange); ++y)
                castCount.fetch_add(CastRow(guessGrid, terrain, g.target, towards[k], m_lit, k, g.reach, y,
                                            &g.shades[size_t(y) * width]),
                                    std::memory_order_relaxed);
        }
    });
    // What the bands found, in row order (of equal heights the first stays,
    // as one scan of the map keeps it).
    VertexBox changed;
    float lowest = std::numeric_limits<float>::infinity(), highest = -lowest;
    bool unknownHeight = false;
    std::vector<uint32_t> stray;
    for (Finding& found : findings) {
        if (!found.changed.IsEmpty()) {
            changed.Add(found.changed.c0, found.changed.r0);
            changed.Add(found.changed.c1, found.changed.r1);
        }
        lowest = std::min(lowest, found.lowest);
        highest = std::max(highest, found.highest);
        unknownHeight |= found.unknown;
        if (stray.empty())
            stray.swap(found.stray);
        else
            stray.insert(stray.end(), found.stray.begin(), found.stray.end());
    }
    m_nLastCast += castCount.load(std::memory_order_relaxed);
    castCount.store(0, std::memory_order_relaxed);
    for (Guess& g : guess) {
        // Ground higher than the guess's highest (or not a number): its
        // casts may have passed over it.
        if (unknownHeight || !(highest <= guessGrid.groundTop))
            g.shades.clear();
    }
    Q_TerrainGrid grid(terrain);
    grid.planesFitHeights = true;
    grid.groundTop = unknownHeight ? std::numeric_limits<float>::quiet_NaN() : highest;

    // Ground beyond the bounds the shadows were cast within: all again.
    float bottom, top;
    Wed_ShadowBounds(lowest, highest, bottom, top);
    if (Bits(bottom) != Bits(m_lit.bottom) || Bits(top) != Bits(m_lit.top))
        return false;

    if (!changed.IsEmpty() && columns > 1 && rows > 1) {
        // The smoothing to redo, each light's apart (a light's smoothing
        // reads that light's shades alone): a column range a row.
        struct Redo {
            std::vector<int32_t> from, to;
            int32_t firstRow = 0, lastRow = -1;
        } redo[2];
        for (Redo& light : redo) {
            light.from.assign(size_t(rows), columns);
            light.to.assign(size_t(rows), -1);
            light.firstRow = rows;
        }
        // The vertices that read vertices [first, last] of rows [rowBegin, rowEnd].
        const auto mark = [&](int k, int32_t first, int32_t last, int32_t rowBegin, int32_t rowEnd) {
            Redo& light = redo[k];
            const int32_t from = std::max(first - 2, 0), to = std::min(last + 2, columns - 1);
            rowBegin = std::max(rowBegin, 0);
            rowEnd = std::min(rowEnd, rows - 1);
            for (int32_t r = rowBegin; r <= rowEnd; ++r) {
                light.from[size_t(r)] = std::min(light.from[size_t(r)], from);
                light.to[size_t(r)] = std::max(light.to[size_t(r)], to);
            }
            if (rowBegin <= rowEnd) {
                light.firstRow = std::min(light.firstRow, rowBegin);
                light.lastRow = std::max(light.lastRow, rowEnd);
            }
        };

        if (mayRecall && Holds(replacedBox, changed)) {
            // Every height is back as it was before the last relight that
            // changed heights (all it found changed lie in its box, and
            // those found now too): the shadow pass's shades it changed
            // come back, and what they were is kept in their stead, with
            // the heights remembered now.  The heights remembered over the
            // box are the terrain's.
            for (int k = 0; k < 2; ++k) {
                std::vector<uint8_t>& was = m_replaced.castWas[k];
                const std::vector<uint32_t>& at = m_replaced.castAt[k];
                for (size_t n = 0; n < at.size(); ++n) {
                    const uint32_t i = at[n];
                    std::swap(m_lit.cast[k][i], was[n]);
                    if (m_lit.cast[k][i] == was[n])
                        continue;
                    const int32_t column = int32_t(i % uint32_t(columns)),
                                  row = int32_t(i / uint32_t(columns));
                    mark(k, column, column, row - 2, row + 2);
                }
            }
            for (int32_t row = replacedBox.r0, n = 0; row <= replacedBox.r1; ++row)
                for (int32_t column = replacedBox.c0; column <= replacedBox.c1; ++column, ++n)
                    std::swap(m_lit.heights[size_t(column) + size_t(row) * size_t(columns)],
                              m_replaced.heights[size_t(n)]);
        } else {
            // What this relight replaces: the heights of the box, and the
            // shadow pass's shades it changes.
            m_replaced.Clear();
            m_replaced.c0 = changed.c0;
            m_replaced.r0 = changed.r0;
            m_replaced.c1 = changed.c1;
            m_replaced.r1 = changed.r1;
            for (int32_t row = changed.r0; row <= changed.r1; ++row)
                for (int32_t column = changed.c0; column <= changed.c1; ++column)
                    m_replaced.heights.push_back(
                        m_lit.heights[size_t(column) + size_t(row) * size_t(columns)]);
            // The tiles with a changed corner, and their heights then and now.
            const VertexBox tiles{std::max(changed.c0 - 1, 0), std::max(changed.r0 - 1, 0),
                                  std::min(changed.c1, columns - 2), std::min(changed.r1, rows - 2)};
            float low, high;
            HeightRange(tiles, columns, vertices, m_lit.heights.data(), low, high);
            std::vector<uint8_t> cast;
            for (int k = 0; k < 2; ++k) {
                const VertexBox reach =
                    ShadowReach(towards[k], tiles, low, high, lowest, highest, columns, rows);
                // The shades cast beforehand, when they hold the whole reach;
                // else the reach's are cast now, the rows side by side.
                const Guess& g = guess[k];
                VertexBox from = g.reach;
                const uint8_t* shades = g.shades.data();
                const ShadowTarget target(tiles, low, high);
                if (g.shades.empty() || !Holds(g.reach, reach) || !g.target.Holds(target)) {
                    from = reach;
                    const uint32_t width = uint32_t(reach.c1 - reach.c0 + 1),
                                   height = uint32_t(reach.r1 - reach.r0 + 1);
                    cast.resize(size_t(width) * height);
                    Q_ParallelFor(height, kRowsPerRange, [&](uint32_t begin, uint32_t end) {
                        for (uint32_t y = begin; y < end; ++y)
                            castCount.fetch_add(CastRow(grid, terrain, target, towards[k], m_lit, k, reach, y,
                                                        &cast[size_t(y) * width]),
                                                std::memory_order_relaxed);
                    });
                    shades = cast.data();
                }
                const size_t width = size_t(from.c1 - from.c0 + 1);
                for (int32_t row = reach.r0; row <= reach.r1; ++row)
                    for (int32_t column = reach.c0; column <= reach.c1; ++column) {
                        const size_t i = size_t(column) + size_t(row) * size_t(columns);
                        const uint8_t shade =
                            shades[size_t(column - from.c0) + size_t(row - from.r0) * width];
                        if (shade == m_lit.cast[k][i])
                            continue;
                        m_replaced.castAt[k].push_back(uint32_t(i));
                        m_replaced.castWas[k].push_back(m_lit.cast[k][i]);
                        m_lit.cast[k][i] = shade;
                        // Read by the vertices around it, before and after it.
                        mark(k, column, column, row - 2, row + 2);
                    }
            }
            m_nLastCast += castCount.load(std::memory_order_relaxed);
        }
        for (int32_t row = changed.r0; row <= changed.r1; ++row)
            for (int32_t column = changed.c0; column <= changed.c1; ++column) {
                const size_t i = size_t(column) + size_t(row) * size_t(columns);
                m_lit.heights[i] = vertices[i].height;
            }
        // The remembered heights are the terrain's now.
        m_lit.lowest = lowest;
        m_lit.highest = highest;

        // The smoothing in index order, as the whole pass runs it: a vertex
        // whose smoothed shade changes is read by the ones after it (on
        // even ground a shadow's edge can settle into a shade that spreads
        // over the ground after it to the map's edge, as the whole pass
        // gives it).  The crease darkens the first light's alone.  What is
        // remembered as written changes here, the vertices after it.
        //
        // Behind it, the vertices are given the shades remembered as
        // written, row by row (a shadow's settled shade can reach tens of
        // thousands of vertex records), and the drawn colours of the changed
        // ones relit in the patches that draw them while their records are
        // at hand, unless the caller marked the patch already (a patch to be
        // refreshed) or its colours cannot be relit so (it is then relit
        // whole).  The first light is smoothed first, then the second, and
        // the second's smoothing changes no row before the one it is in: the
        // rows behind it are final, and are written a few at a time on
        // whichever thread takes them, this one's smoothing going on beside
        // (the helpers, just done with the round, are still looking for
        // work; those megabytes are bound by memory on one thread).
        std::vector<int32_t> writeFrom(size_t(rows), columns), writeTo(size_t(rows), -1);
        // The first and last vertex of each row given other shades.
        std::vector<int32_t> changedFrom(size_t(rows), columns), changedTo(size_t(rows), -1);
        const int32_t firstRow = std::min({redo[0].firstRow, redo[1].firstRow, rows});
        // The rows before it are final.
        std::atomic<int32_t> ready{firstRow};
        std::atomic<uint32_t> nextRows{0};
        // The patches whose drawn colours of the changed vertices may be
        // relit here (those the caller did not mark), and what came of it:
        // colours changed, or the patch's colours cannot be relit so.
        constexpr uint8_t kColoursChanged = 1, kCannotRelight = 2;
        std::vector<uint8_t> relightHere(patches);
        for (size_t p = 0; p < patches; ++p)
            relightHere[p] = !patchMarks[p];
        std::vector<std::atomic<uint8_t>> relitHow(patches);
        // One light's smoothing.
        const auto smooth = [&](int k) {
            Redo& light = redo[k];
            uint8_t* smoothed = m_lit.smoothed[k].data();
            uint8_t* written = m_lit.written[k].data();
            const uint8_t* cast = m_lit.cast[k].data();
            const uint32_t w = uint32_t(columns), h = uint32_t(rows);
            // The rows before the second light's first are final once the
            // first light is done.
            if (k == 1)
                ready.store(std::max(firstRow, std::min(light.firstRow, rows)), std::memory_order_release);
            for (int32_t row = light.firstRow; row <= light.lastRow; ++row) {
                // The row's own vertices after a changed one read it; the
                // two rows below, once this row is done.
                int32_t end = light.to[size_t(row)], first = columns, last = -1;
                const auto take = [&](int32_t column, size_t i, uint8_t shade) {
                    if (shade == smoothed[i])
                        return;
                    smoothed[i] = shade;
                    first = std::min(first, column);
                    last = column;
                    end = std::max(end, std::min(column + 2, columns - 1));
                    written[i] =
                        k == 0
                            ? Wed_Creased(shade, Wed_CreaseFactorAt(terrain, uint32_t(column), uint32_t(row)))
                            : shade;
                };
                for (int32_t column = light.from[size_t(row)]; column <= end; ++column) {
                    size_t i = size_t(column) + size_t(row) * w;
                    const uint8_t shade =
                        Wed_SmoothedShade(smoothed, cast, w, h, uint32_t(column), uint32_t(row), 0);
                    take(column, i, shade);
                    // Even ground: every tap before this vertex one shade and
                    // every other another, and the vertex smoothed to the
                    // first; the vertices after it that read the same taps
                    // smooth to it too (a shadow's settled shade spreading).
                    if (column < 2 || shade != smoothed[i - 1])
                        continue;
                    const uint8_t b = cast[i];
                    if (!Wed_EvenTaps(smoothed, cast, w, h, uint32_t(column), uint32_t(row), shade, b))
                        continue;
                    if (k == 0) {
                        while (column + 1 <= end && Wed_EvenTapsGoOn(smoothed, cast, w, h, uint32_t(column),
                                                                     uint32_t(row), shade, b))
                            take(++column, ++i, shade);
                        continue;
                    }
                    // The second light's shade is written as smoothed: the
                    // run in locals of its own (a byte written through a
                    // pointer could be any of the captured ones).
                    int32_t at = column, runEnd = end, runFirst = first, runLast = last;
                    const int32_t lastColumn = columns - 1;
                    while (at + 1 <= runEnd) {
                        // Eight vertices at a time where each of them keeps
                        // the taps and has another shade now: each one is
                        // written, so the run goes on over all eight.
                        const size_t next = size_t(at) + 1 + size_t(row) * w;
                        if (Wed_EvenTapsGoOnEight(smoothed, cast, w, h, uint32_t(at), uint32_t(row), shade,
                                                  b) &&
                            Wed_NoneOfEightIs(smoothed + next, shade)) {
                            std::memset(smoothed + next, shade, 8);
                            std::memset(written + next, shade, 8);
                            runFirst = std::min(runFirst, at + 1);
                            at += 8;
                            runLast = at;
                            runEnd = std::max(runEnd, std::min(at + 2, lastColumn));
                            continue;
                        }
                        if (!Wed_EvenTapsGoOn(smoothed, cast, w, h, uint32_t(at), uint32_t(row), shade, b))
                            break;
                        ++at;
                        const size_t j = size_t(at) + size_t(row) * w;
                        if (smoothed[j] == shade)
                            continue;
                        smoothed[j] = written[j] = shade;
                        runFirst = std::min(runFirst, at);
                        runLast = at;
                        runEnd = std::max(runEnd, std::min(at + 2, lastColumn));
                    }
                    column = at;
                    end = runEnd;
                    first = runFirst;
                    last = runLast;
                }
                if (last >= 0) {
                    mark(k, first, last, row + 1, row + 2);
                    writeFrom[size_t(row)] = std::min(writeFrom[size_t(row)], first);
                    writeTo[size_t(row)] = std::max(writeTo[size_t(row)], last);
                }
                // The second light's smoothing changes no row before the
                // next: this one is final.
                if (k == 1)
                    ready.store(row + 1, std::memory_order_release);
            }
        };
        const auto writeRow = [&](int32_t row, int32_t finalEnd, Q_TerrainLitColor& lit) {
            const int32_t from = writeFrom[size_t(row)], to = writeTo[size_t(row)];
            if (from > to)
                return;
            const size_t begin = size_t(row) * size_t(columns);
            // The next row's records, while this one is written.
            if (row + 1 < finalEnd) {
                const int32_t nextFrom = writeFrom[size_t(row) + 1], nextTo = writeTo[size_t(row) + 1];
                if (nextFrom <= nextTo)
                    Q_TerrainPlanes::PrefetchForWriting(&vertices[begin + size_t(columns) + size_t(nextFrom)],
                                                        uint32_t(nextTo - nextFrom + 1));
            }
            const uint8_t* written0 = m_lit.written[0].data();
            const uint8_t* written1 = m_lit.written[1].data();
            int32_t first = -1, last = -1;
            for (int32_t column = from; column <= to; ++column) {
                const size_t i = begin + size_t(column);
                Q_TerrainVertex& vertex = vertices[i];
                const uint8_t one = written0[i], two = written1[i];
                if (Shade1(vertex) == one && vertex.shade[1] == two)
                    continue;
                vertex.flags = (vertex.flags & ~Q_TerrainVertexFlags::kLightFactorMask) |
                               (uint32_t(one) << Q_TerrainVertexFlags::kLightFactorShift);
                vertex.shade[1] = two;
                if (first < 0)
                    first = column;
                last = column;
            }
            changedFrom[size_t(row)] = first;
            changedTo[size_t(row)] = last;
            if (last < 0)
                return;
            // The patches that draw the row's changed vertices.
            const uint32_t r = uint32_t(row), c0 = uint32_t(first), c1 = uint32_t(last);
            const auto [px0, px1, py0, py1] = patchesOf(r, c0, c1);
            for (uint32_t py = py0; py <= py1; ++py)
                for (uint32_t px = px0; px <= px1; ++px) {
                    const size_t p = px + size_t(py) * patchColumns;
                    if (!relightHere[p])
                        continue;
                    bool coloured = false;
                    if (!terrain.m_pPatches[p].RelightVertexCopyRun(r, c0, c1, lit, coloured))
                        relitHow[p].fetch_or(kCannotRelight, std::memory_order_relaxed);
                    else if (coloured)
                        relitHow[p].fetch_or(kColoursChanged, std::memory_order_relaxed);
                }
        };
        // Takes the next few rows, once they are final, until none is left.
        // A rows' item is taken only when it is final, so that no thread
        // waits for one that waits; a helper that finds nothing final for a
        // while leaves the rest to the others (this thread writes whatever
        // is left once it is done smoothing).
        const auto writeRows = [&](bool mayWait) {
            Q_TerrainLitColor lit(terrain);
            for (uint32_t item = nextRows.load(std::memory_order_relaxed);;) {
                const int32_t begin = firstRow + int32_t(item * kWriteRows);
                if (begin >= rows)
                    return;
                const int32_t end = std::min(rows, begin + int32_t(kWriteRows));
                int32_t finalEnd = ready.load(std::memory_order_acquire);
                if (finalEnd < end) {
                    if (!mayWait)
                        return;
                    if (!Q_SpinUntil(kWriteWait, [&] {
                            return (finalEnd = ready.load(std::memory_order_acquire)) >= end ||
                                   nextRows.load(std::memory_order_relaxed) != item;
                        }))
                        return;
                    if (finalEnd < end) {
                        item = nextRows.load(std::memory_order_relaxed);
                        continue;
                    }
                }
                if (!nextRows.compare_exchange_weak(item, item + 1, std::memory_order_relaxed))
                    continue;
                for (int32_t row = begin; row < end; ++row)
                    writeRow(row, finalEnd, lit);
                item = nextRows.load(std::memory_order_relaxed);
            }
        };
        // The first light is smoothed before the helpers are asked: no row
        // is final before it is done, and helpers looking for work meanwhile
        // would take the cores it wants (when it takes longer than they look,
        // the second light's rows are written on this thread alone).
        smooth(0);
        // This thread smooths the second light, then writes with the others.
        Q_ParallelForAwake(std::min(Q_ParallelThreads(), kWriteThreads), 1, [&](uint32_t begin, uint32_t) {
            if (begin == 0) {
                {
                    // Whatever comes of it, every row is final at the end.
                    struct AllFinal {
                        std::atomic<int32_t>& ready;
                        int32_t rows;
                        ~AllFinal() { ready.store(rows, std::memory_order_release); }
                    } allFinal{ready, rows};
                    smooth(1);
                }
                writeRows(false);
                return;
            }
            writeRows(true);
        });
        // The patches of the changed vertices marked, in row order.
        for (int32_t row = firstRow; row < rows; ++row) {
            if (changedTo[size_t(row)] < 0)
                continue;
            const auto [px0, px1, py0, py1] = patchesOf(uint32_t(row), uint32_t(changedFrom[size_t(row)]),
                                                        uint32_t(changedTo[size_t(row)]));
            for (uint32_t py = py0; py <= py1; ++py)
                for (uint32_t px = px0; px <= px1; ++px) {
                    const size_t p = px + size_t(py) * patchColumns;
                    if (relit[p] == kRelitNone)
                        relit[p] =
                            relightHere[p] && !(relitHow[p].load(std::memory_order_relaxed) & kCannotRelight)
                                ? kRelitHere
                                : kRelitWhole;
                    patchMarks[p] |= kShadesChanged;
                }
        }
        for (size_t p = 0; p < patches; ++p)
            if (relitHow[p].load(std::memory_order_relaxed) & kColoursChanged)
                terrain.m_pPatches[p].MarkGroundChanged();

        // The creases next to changed heights.
        const VertexBox creases = changed.Grown(1, columns, rows);
        for (int32_t row = creases.r0; row <= creases.r1; ++row)
            for (int32_t column = creases.c0; column <= creases.c1; ++column) {
                const size_t i = size_t(column) + size_t(row) * size_t(columns);
                put(i,
                    Wed_Creased(m_lit.smoothed[0][i],
                                Wed_CreaseFactorAt(terrain, uint32_t(column), uint32_t(row))),
                    m_lit.smoothed[1][i]);
            }
    }

    for (uint32_t i : stray)
        put(i, m_lit.written[0][i], m_lit.written[1][i]);
    for (size_t p = 0; p < patches; ++p)
        if (relit[p] == kRelitHere)
            patchMarks[p] |= kColoursRelit;
    return true;
}
