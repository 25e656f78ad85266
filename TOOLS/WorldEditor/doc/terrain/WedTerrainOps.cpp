#include "WedTerrainOps.h"

#include "Q_Segment.h"
#include "Q_Terrain.h"
#include "Q_TerrainGrid.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>

namespace {

constexpr float kCreaseThreshold = 0.2f;
constexpr float kLightDistance = 1000.0f;
// The ground the height tools make lies within these (they keep heights
// within -60..60); the shadow pass casts from where its segments cross them.
constexpr float kLowestCast = -61.0f;
constexpr float kHighestCast = 61.0f;

constexpr int32_t kKernels[2][5][5] = {
    {{1, 1, 1, 1, 1}, {1, 1, 15, 1, 1}, {1, 15, 33, 15, 1}, {1, 1, 15, 1, 1}, {1, 1, 1, 1, 1}},
    {{0, 0, 0, 0, 0}, {0, 1, 1, 1, 0}, {0, 1, 25, 1, 0}, {0, 1, 1, 1, 0}, {0, 0, 0, 0, 0}},
};

uint8_t Shade1(const Q_TerrainVertex& v)
{
    return uint8_t(v.GetLightFactor());
}

void SetShade1(Q_TerrainVertex& v, uint32_t shade)
{
    v.flags = (v.flags & ~Q_TerrainVertexFlags::kLightFactorMask) |
              ((shade & 0xFFu) << Q_TerrainVertexFlags::kLightFactorShift);
}

float Dot(const Q_Vec3& a, const Q_Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Q_Vec3 Position(const Q_TerrainGrid& grid, uint32_t column, uint32_t row)
{
    Q_Vec3 p;
    grid.GetVertexPos(p, column, row);
    return p;
}

// How much light a vertex gets from a light whose ray first met the ground
// at `hit`: the facing of the hit triangle when that is (near) the vertex,
// else the least light.
float LightFrom(float least, float lightOffset, const Q_Vec3& vertex, const Q_Vec3& hit, const Q_Vec3& normal,
                const Q_Vec3& towardsLight)
{
    const bool seesLight = std::fabs(hit.x - vertex.x) <= kCreaseThreshold ||
                           std::fabs(hit.y - vertex.y) <= kCreaseThreshold ||
                           std::fabs(hit.z - vertex.z) <= kCreaseThreshold;
    if (!seesLight)
        return least;
    const float s = Dot(towardsLight, normal);
    if (s < 0.0f)
        return least;
    return std::min(std::max(s + lightOffset, least), 1.0f);
}

// The cosine of the angle at p1 between p0 and p2, the factor of a crease.
float CreaseFactor(const Q_Vec3& p0, const Q_Vec3& p1, const Q_Vec3& p2)
{
    const float a = std::fabs(p0.z - p1.z), b = std::fabs(p1.z - p2.z);
    const auto angle = [&] {
        Q_Vec3 d0(p0.x - p1.x, p0.y - p1.y, p0.z - p1.z), d2(p2.x - p1.x, p2.y - p1.y, p2.z - p1.z);
        d0.Normalize();
        d2.Normalize();
        return Dot(d0, d2);
    };
    float factor;
    if (a > kCreaseThreshold)
        factor = p1.z >= p0.z ? 1.0f : ((b <= kCreaseThreshold || p2.z > p1.z) ? angle() : 1.0f);
    else
        factor = b <= kCreaseThreshold ? 1.0f : (p2.z > p1.z ? angle() : 1.0f);
    return std::clamp(factor, 0.5f, 1.0f);
}

// The kernel of a smoothing preset and its sum.
int32_t KernelOf(int32_t preset, int32_t kernel[5][5])
{
    int32_t sum = 0;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            sum += kernel[r][c] = (preset == 0 || preset == 1) ? kKernels[preset][r][c] : 0;
    return sum;
}

} // namespace

Q_Vec3 Wed_TowardsLight(const Q_Vec3& direction)
{
    Q_Vec3 l = direction;
    l.Normalize();
    l.Negate();
    return l;
}

void Wed_ShadowBounds(float lowest, float highest, float& bottom, float& top)
{
    bottom = kLowestCast;
    top = kHighestCast;
    // Ground beyond the tools' range (a level read) widens them.
    if (lowest < kLowestCast + 1.0f)
        bottom = std::floor(lowest) - 1.0f;
    if (highest > kHighestCast - 1.0f)
        top = std::ceil(highest) + 1.0f;
}

void Wed_ShadowBounds(const Q_Terrain& terrain, float& bottom, float& top)
{
    float lowest = 0.0f, highest = 0.0f;
    const uint32_t vertices = terrain.m_nVertexColumns * terrain.m_nVertexRows;
    for (uint32_t i = 0; i < vertices && terrain.m_pVertices; ++i) {
        const float height = terrain.m_pVertices[i].height;
        lowest = i ? std::min(lowest, height) : height;
        highest = i ? std::max(highest, height) : height;
    }
    Wed_ShadowBounds(lowest, highest, bottom, top);
}

uint8_t Wed_CastShade(Q_Terrain& terrain, uint32_t column, uint32_t row, const Q_Vec3& towardsLight,
                      float bottom, float top)
{
    return Wed_CastShade(Q_TerrainGrid(terrain), terrain.m_fShadowBrightness, terrain.m_fLightOffset, column,
                         row, towardsLight, bottom, top);
}

uint8_t Wed_CastShade(const Q_TerrainGrid& grid, float shadowBrightness, float lightOffset, uint32_t column,
                      uint32_t row, const Q_Vec3& towardsLight, float bottom, float top)
{
    const Q_Vec3 p = Position(grid, column, row);
    // The segment starts where it comes down to (or up to) the bounds of the
    // ground: beyond them it meets nothing, and the walk over the tiles is
    // as long as the ground is high, not as the map is wide.
    float length = kLightDistance;
    if (towardsLight.z > 0.0f)
        length = std::min(length, (top - p.z) / towardsLight.z);
    else if (towardsLight.z < 0.0f)
        length = std::min(length, (p.z - bottom) / -towardsLight.z);
    if (!(length > 0.0f))
        length = 0.0f;
    const Q_Vec3 a(p.x + length * towardsLight.x, p.y + length * towardsLight.y,
                   p.z + length * towardsLight.z);
    Q_Vec3 hit, normal;
    // The lighting runs on ground refreshed since its heights last changed.
    Q_TerrainGrid fitted = grid;
    fitted.planesFitHeights = true;
    const bool hits = fitted.IntersectSegment(Q_Segment(a, p), &hit, &normal) != 0;
    const float s = hits ? LightFrom(shadowBrightness, lightOffset, p, hit, normal, towardsLight) : 1.0f;
    return uint8_t(uint32_t(s * 255.0f));
}

namespace {

// Every tap's term, kernel weight times shade over 255, for each of the 256
// shades: the very floats the smoothing's sum computes term by term.
struct SmoothingTerms {
    float term[3][5][5][256];
    int32_t sum[3];
    SmoothingTerms()
    {
        for (int32_t p = 0; p < 3; ++p) {
            int32_t kernel[5][5];
            sum[p] = KernelOf(p, kernel);
            for (int r = 0; r < 5; ++r)
                for (int c = 0; c < 5; ++c)
                    for (int v = 0; v < 256; ++v)
                        term[p][r][c][v] = float(kernel[r][c]) * float(v) / 255.0f;
        }
    }
};

const SmoothingTerms& Terms()
{
    static const SmoothingTerms terms;
    return terms;
}

// The smoothed shade of a vertex inside the map whose taps before it (read
// smoothed) are all one shade and whose taps from it on (read as cast) all
// another: on even ground the pass meets such vertices over and over (a
// shadow's edge settles into a shade that spreads over the ground after it).
// The shade of each pair is worked out once, with the very sum of any other
// vertex, and kept: 0 while unknown, else 256 + the shade.  The passes run on
// more than one thread at once (a lighting worked out in the background).
std::atomic<uint16_t> g_evenTaps[3][256][256];

float SumOfTaps(const SmoothingTerms& terms, int32_t p, const uint8_t* smoothed, const uint8_t* cast,
                int32_t self, int32_t w)
{
    float s = 0.0f;
    for (int dr = -2; dr <= 2; ++dr)
        for (int dc = -2; dc <= 2; ++dc) {
            const int32_t at = self + dc + dr * w;
            const uint8_t value = at < self ? smoothed[at] : cast[at];
            s += terms.term[p][dr + 2][dc + 2][value];
        }
    return s;
}

uint8_t SmoothedOfSum(float s, int32_t sum)
{
    if (sum != 0)
        s /= float(sum);
    return uint8_t(uint32_t(std::clamp(s, 0.0f, 1.0f) * 255.0f));
}

} // namespace

uint8_t Wed_SmoothedShade(const uint8_t* smoothed, const uint8_t* cast, uint32_t columns, uint32_t rows,
                          uint32_t column, uint32_t row, int32_t preset)
{
    const SmoothingTerms& terms = Terms();
    const int32_t p = (preset == 0 || preset == 1) ? preset : 2;
    const int32_t sum = terms.sum[p];
    const int32_t c0 = int32_t(column), r0 = int32_t(row);
    const int32_t w = int32_t(columns), h = int32_t(rows);
    const int32_t self = c0 + r0 * w;
    if (c0 >= 2 && r0 >= 2 && c0 + 2 < w && r0 + 2 < h) {
        // Inside the map every tap is a neighbour of its own.
        const uint8_t a = smoothed[self - 1], b = cast[self];
        if (!Wed_EvenTaps(smoothed, cast, columns, rows, column, row, a, b))
            return SmoothedOfSum(SumOfTaps(terms, p, smoothed, cast, self, w), sum);
        std::atomic<uint16_t>& kept = g_evenTaps[p][a][b];
        const uint16_t known = kept.load(std::memory_order_relaxed);
        if (known)
            return uint8_t(known - 256);
        const uint8_t shade = SmoothedOfSum(SumOfTaps(terms, p, smoothed, cast, self, w), sum);
        kept.store(uint16_t(256 + shade), std::memory_order_relaxed);
        return shade;
    }
    float s = 0.0f;
    for (int dr = -2; dr <= 2; ++dr)
        for (int dc = -2; dc <= 2; ++dc) {
            const int32_t c = c0 + dc, r = r0 + dr;
            const int32_t at = (c < 0 || r < 0 || c >= w || r >= h) ? self : c + r * w;
            // Vertices before this one are read smoothed, the rest (this
            // one too) as cast: the pass runs in place in index order.
            const uint8_t value = at < self ? smoothed[at] : cast[at];
            s += terms.term[p][dr + 2][dc + 2][value];
        }
    return SmoothedOfSum(s, sum);
}

bool Wed_EvenTaps(const uint8_t* smoothed, const uint8_t* cast, uint32_t columns, uint32_t rows,
                  uint32_t column, uint32_t row, uint8_t before, uint8_t after)
{
    if (column < 2 || row < 2 || column + 2 >= columns || row + 2 >= rows)
        return false;
    const size_t w = columns, self = column + size_t(row) * w;
    uint32_t differ = uint32_t(smoothed[self - 2] ^ before) | uint32_t(smoothed[self - 1] ^ before) |
                      uint32_t(cast[self] ^ after) | uint32_t(cast[self + 1] ^ after) |
                      uint32_t(cast[self + 2] ^ after);
    for (size_t at = self - 2; at <= self + 2; ++at)
        differ |= uint32_t(smoothed[at - 2 * w] ^ before) | uint32_t(smoothed[at - w] ^ before) |
                  uint32_t(cast[at + w] ^ after) | uint32_t(cast[at + 2 * w] ^ after);
    return differ == 0;
}

float Wed_CreaseFactorAt(const Q_Terrain& terrain, uint32_t column, uint32_t row)
{
    return Wed_CreaseFactorAt(Q_TerrainGrid(terrain), column, row);
}

float Wed_CreaseFactorAt(const Q_TerrainGrid& grid, uint32_t column, uint32_t row)
{
    const uint32_t columns = grid.vertexColumns, rows = grid.vertexRows;
    const bool firstRow = row == 0, lastRow = row + 1 == rows;
    const bool firstColumn = column == 0, lastColumn = column + 1 == columns;
    const bool border = firstRow || lastRow || firstColumn || lastColumn;
    const Q_Vec3 p = Position(grid, column, row);
    const auto at = [&](int dc, int dr) { return Position(grid, column + dc, row + dr); };
    const float vertical = (firstRow || lastRow) ? 1.0f : CreaseFactor(at(0, 1), p, at(0, -1));
    const float rising = border ? 1.0f : CreaseFactor(at(-1, 1), p, at(1, -1));
    const float horizontal = (firstColumn || lastColumn) ? 1.0f : CreaseFactor(at(-1, 0), p, at(1, 0));
    const float falling = border ? 1.0f : CreaseFactor(at(-1, -1), p, at(1, 1));
    return (vertical + rising + horizontal + falling) / 4.0f;
}

uint8_t Wed_Creased(uint8_t shade, float factor)
{
    return uint8_t(uint32_t(std::clamp(float(shade) / 255.0f * factor, 0.0f, 1.0f) * 255.0f));
}

void Wed_ShadowPass(Q_Terrain& terrain)
{
    if (!terrain.m_pVertices)
        return;
    const Q_Vec3 l1 = Wed_TowardsLight(terrain.m_lights[0].direction);
    const Q_Vec3 l2 = Wed_TowardsLight(terrain.m_lights[1].direction);
    float bottom, top;
    Wed_ShadowBounds(terrain, bottom, top);
    const uint32_t columns = terrain.m_nVertexColumns;
    // Each light decides its own shade every time: a shade left from an
    // earlier pass would keep the shadow of ground that has changed since.
    for (uint32_t i = 0; i < columns * terrain.m_nVertexRows; ++i) {
        Q_TerrainVertex& vertex = terrain.m_pVertices[i];
        const uint8_t s1 = Wed_CastShade(terrain, i % columns, i / columns, l1, bottom, top);
        const uint8_t s2 = Wed_CastShade(terrain, i % columns, i / columns, l2, bottom, top);
        SetShade1(vertex, s1);
        vertex.shade[1] = s2;
    }
}

void Wed_SmoothShades(Q_Terrain& terrain, int32_t preset)
{
    if (!terrain.m_pVertices)
        return;
    const uint32_t columns = terrain.m_nVertexColumns, rows = terrain.m_nVertexRows;
    std::vector<uint8_t> first(size_t(columns) * rows), second(first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        first[i] = Shade1(terrain.m_pVertices[i]);
        second[i] = terrain.m_pVertices[i].shade[1];
    }
    for (uint32_t row = 0; row < rows; ++row)
        for (uint32_t column = 0; column < columns; ++column) {
            const uint32_t i = column + row * columns;
            first[i] = Wed_SmoothedShade(first.data(), first.data(), columns, rows, column, row, preset);
            second[i] = Wed_SmoothedShade(second.data(), second.data(), columns, rows, column, row, preset);
            SetShade1(terrain.m_pVertices[i], first[i]);
            terrain.m_pVertices[i].shade[1] = second[i];
        }
}

void Wed_CreasePass(Q_Terrain& terrain)
{
    if (!terrain.m_pVertices)
        return;
    const uint32_t columns = terrain.m_nVertexColumns, rows = terrain.m_nVertexRows;
    for (uint32_t row = 0; row < rows; ++row)
        for (uint32_t column = 0; column < columns; ++column) {
            Q_TerrainVertex& vertex = terrain.m_pVertices[column + row * columns];
            SetShade1(vertex, Wed_Creased(Shade1(vertex), Wed_CreaseFactorAt(terrain, column, row)));
        }
}

void Wed_RecalculateLighting(Q_Terrain& terrain)
{
    Wed_ShadowPass(terrain);
    Wed_SmoothShades(terrain, 0);
    Wed_CreasePass(terrain);
    terrain.RefreshAllPatches(0, 1);
}

float Wed_GetWaterCoverage(const Q_Terrain& terrain)
{
    const uint32_t vertices = terrain.m_nVertexColumns * terrain.m_nVertexRows;
    if (!terrain.m_pVertices || !vertices)
        return 0.0f;
    uint32_t wet = 0;
    for (uint32_t i = 0; i < vertices; ++i)
        wet += (terrain.m_pVertices[i].flags &
                (Q_TerrainVertexFlags::kLake | Q_TerrainVertexFlags::kShore)) != 0;
    return float(wet) / float(vertices) * 100.0f;
}

std::vector<float> Wed_RandomHeights(uint32_t side, int32_t detail, float range, uint32_t seed)
{
    const uint32_t vertices = side + 1;
    std::vector<float> heights(size_t(vertices) * vertices, 0.0f);
    if (side == 0 || !(range > 0.0f))
        return heights;
    detail = std::clamp(detail, 0, 100);
    // The broadest layer has a lattice point every quarter of the map; each
    // further one halves the spacing and the height of its bumps.  More
    // detail gives more layers and lets the fine ones count for more.
    const int32_t layers = 1 + detail / 20;
    const float persistence = 0.35f + 0.3f * float(detail) / 100.0f;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    float spacing = std::max(1.0f, float(side) / 4.0f);
    float amplitude = 1.0f, total = 0.0f;
    for (int32_t layer = 0; layer < layers && spacing >= 1.0f; ++layer) {
        const uint32_t cells = uint32_t(std::ceil(float(side) / spacing)) + 1;
        std::vector<float> lattice(size_t(cells + 1) * (cells + 1));
        for (float& value : lattice)
            value = unit(random);
        for (uint32_t row = 0; row < vertices; ++row) {
            const float fy = float(row) / spacing;
            const uint32_t y0 = std::min(uint32_t(fy), cells - 1);
            float ty = fy - float(y0);
            ty = ty * ty * (3.0f - 2.0f * ty);
            for (uint32_t column = 0; column < vertices; ++column) {
                const float fx = float(column) / spacing;
                const uint32_t x0 = std::min(uint32_t(fx), cells - 1);
                float tx = fx - float(x0);
                tx = tx * tx * (3.0f - 2.0f * tx);
                const auto at = [&](uint32_t x, uint32_t y) { return lattice[size_t(y) * (cells + 1) + x]; };
                const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
                const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
                heights[size_t(row) * vertices + column] += amplitude * (top + (bottom - top) * ty);
            }
        }
        total += amplitude;
        amplitude *= persistence;
        spacing /= 2.0f;
    }
    for (float& height : heights)
        height = std::clamp(height / total, 0.0f, 1.0f) * range;
    return heights;
}
