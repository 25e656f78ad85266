// The triangle planes and the vertex normal of one terrain vertex, for the
// patches' refresh and the whole map's: each result depends only on the
// heights (the planes) and on the planes of the vertex and of its left and
// upper neighbours (the normal), so any order of vertices that does all
// planes before the normals gives the same bytes.
#pragma once

#include "Q_Plane.h"
#include "Q_TerrainVertex.h"

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace Q_TerrainPlanes {

// A vector scaled to unit length, as Q_Vec3::Normalize scales it.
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

// The unit normal of a x b, as Q_Vec3::Cross and Normalize give it.
inline void UnitCross(float ax, float ay, float az, float bx, float by, float bz, float& x, float& y,
                      float& z)
{
    x = ay * bz - az * by;
    y = az * bx - ax * bz;
    z = ax * by - ay * bx;
    Normalise(x, y, z);
}

// The planes of the tile whose corners have the heights h00 (top-left, at
// world (x, y)), h10 (right of it), h01 (below it) and h11 (below right).
inline void TilePlanes(float h00, float h10, float h01, float h11, float x, float y, Q_Plane& first,
                       Q_Plane& second)
{
    float ax, ay, az;
    UnitCross(2.0f, 0.0f, h10 - h00, 0.0f, 2.0f, h01 - h00, ax, ay, az);
    first = Q_Plane(ax, ay, az, -(ax * x + ay * y + az * h00));
    float bx, by, bz;
    UnitCross(0.0f, 2.0f, h11 - h10, -2.0f, 2.0f, h01 - h10, bx, by, bz);
    const float x2 = x + 2.0f;
    const float y2 = y + 2.0f;
    second = Q_Plane(bx, by, bz, -(bx * x2 + by * y2 + bz * h11));
}

// Planes of the two triangles of the tile whose top-left corner is vertex
// (cx, cy) of a grid of columns x rows; beyond the map's edge the missing
// corners repeat the border's heights.
inline void ComputeTilePlanes(Q_TerrainVertex* vertices, uint32_t columns, uint32_t rows, uint32_t cx,
                              uint32_t cy)
{
    Q_TerrainVertex* row = &vertices[cy * columns];
    const Q_TerrainVertex* below = cy + 1 < rows ? row + columns : nullptr;
    const bool lastColumn = cx + 1 == columns;
    Q_TerrainVertex& v = row[cx];
    const float h00 = v.height;
    float h10, h01, h11;
    if (lastColumn && !below) {
        h10 = h01 = h11 = h00;
    } else if (lastColumn) {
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
    TilePlanes(h00, h10, h01, h11, static_cast<float>(2 * cx), static_cast<float>(2 * cy), v.plane1,
               v.plane2);
}

// Asks the processor to bring `count` vertices into the cache ahead of their
// use (to be written, or only read): a patch's rows of vertices are runs too
// short for it to fetch them ahead by itself.
template <int kForWriting> inline void Prefetch(const Q_TerrainVertex* vertices, uint32_t count)
{
    const char* begin = reinterpret_cast<const char*>(vertices);
    const char* end = reinterpret_cast<const char*>(vertices + count);
    for (const char* at = begin; at < end; at += 64)
        __builtin_prefetch(at, kForWriting);
    __builtin_prefetch(end - 1, kForWriting);
}

inline void PrefetchForWriting(const Q_TerrainVertex* vertices, uint32_t count)
{
    Prefetch<1>(vertices, count);
}

inline void PrefetchForReading(const Q_TerrainVertex* vertices, uint32_t count)
{
    Prefetch<0>(vertices, count);
}

// The triangle normals of one vertex row's tiles, a component to an array,
// as the planes have them before ContinueBorderPlane: the normals of the row
// and of the row below read them from here, four vertices at a time.
constexpr uint32_t kMaxRowColumns = 257; // the largest map's vertex columns
struct RowSlopes {
    alignas(16) float a1[kMaxRowColumns + 3];
    alignas(16) float b1[kMaxRowColumns + 3];
    alignas(16) float c1[kMaxRowColumns + 3];
    alignas(16) float a2[kMaxRowColumns + 3];
    alignas(16) float b2[kMaxRowColumns + 3];
    alignas(16) float c2[kMaxRowColumns + 3];
    // The heights of the row below, which the row after takes as its own.
    alignas(16) float below[kMaxRowColumns + 1];

    void Set(uint32_t cx, const Q_Plane& first, const Q_Plane& second)
    {
        a1[cx] = first.a;
        b1[cx] = first.b;
        c1[cx] = first.c;
        a2[cx] = second.a;
        b2[cx] = second.b;
        c2[cx] = second.c;
    }
};

// How many vertices of a row the row functions below do side by side: the
// plain steps one vertex at a time, four lanes (SSE2), or eight (AVX, on
// processors that have it).  Every width gives the same bits.
enum class RowLanes : uint8_t { One = 1, Four = 4, Eight = 8 };

// The widest lanes this processor and build run.
RowLanes WidestRowLanes();

// The eight-lane parts of ComputeRowPlanes and ComputeRowNormals, for the
// columns from `cx` while eight fit before `last`; each returns the column
// where it stopped.  `top` and `bottom` hold the heights of the row and of
// the row below.
uint32_t ComputeRowPlanesEight(const float* top, const float* bottom, float y, uint32_t cx, uint32_t last,
                               Q_TerrainVertex* out, RowSlopes& slopes);
uint32_t ComputeRowNormalsEight(Q_TerrainVertex* row, const RowSlopes& slopes, const RowSlopes& above,
                                uint32_t cx, uint32_t last);

#if defined(__SSE2__)
namespace Lanes {
// Four lanes of the single-precision steps above, operation for operation:
// each lane rounds as the scalar code rounds (the square root of a float
// taken in double and rounded back is the float square root).
inline void Normalised(__m128& x, __m128& y, __m128& z)
{
    const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
    const __m128 length = _mm_sqrt_ps(sum);
    // A zero vector stays as it is: a scale of 1 leaves every lane's bits.
    const __m128 zero = _mm_cmpeq_ps(length, _mm_setzero_ps());
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 scale = _mm_or_ps(_mm_and_ps(zero, one), _mm_andnot_ps(zero, _mm_div_ps(one, length)));
    x = _mm_mul_ps(x, scale);
    y = _mm_mul_ps(y, scale);
    z = _mm_mul_ps(z, scale);
}

inline __m128 Negated(__m128 v)
{
    return _mm_xor_ps(v, _mm_set1_ps(-0.0f));
}

// TilePlanes for four tiles side by side; the planes come out as rows of
// the transposed result (a, b, c, d of each tile).
inline void TilePlanes4(__m128 h00, __m128 h10, __m128 h01, __m128 h11, __m128 x, __m128 y, __m128 first[4],
                        __m128 second[4])
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128 four = _mm_set1_ps(4.0f);
    // (2, 0, h10 - h00) x (0, 2, h01 - h00)
    const __m128 dz1 = _mm_sub_ps(h10, h00);
    const __m128 dz2 = _mm_sub_ps(h01, h00);
    __m128 ax = _mm_sub_ps(_mm_mul_ps(zero, dz2), _mm_mul_ps(dz1, two));
    __m128 ay = _mm_sub_ps(_mm_mul_ps(dz1, zero), _mm_mul_ps(two, dz2));
    __m128 az = four;
    Normalised(ax, ay, az);
    const __m128 ad =
        Negated(_mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, x), _mm_mul_ps(ay, y)), _mm_mul_ps(az, h00)));
    // (0, 2, h11 - h10) x (-2, 2, h01 - h10)
    const __m128 e1 = _mm_sub_ps(h11, h10);
    const __m128 e2 = _mm_sub_ps(h01, h10);
    __m128 bx = _mm_sub_ps(_mm_mul_ps(two, e2), _mm_mul_ps(e1, two));
    __m128 by = _mm_sub_ps(_mm_mul_ps(e1, _mm_set1_ps(-2.0f)), _mm_mul_ps(zero, e2));
    __m128 bz = four;
    Normalised(bx, by, bz);
    const __m128 x2 = _mm_add_ps(x, two);
    const __m128 y2 = _mm_add_ps(y, two);
    const __m128 bd =
        Negated(_mm_add_ps(_mm_add_ps(_mm_mul_ps(bx, x2), _mm_mul_ps(by, y2)), _mm_mul_ps(bz, h11)));
    first[0] = ax;
    first[1] = ay;
    first[2] = az;
    first[3] = ad;
    second[0] = bx;
    second[1] = by;
    second[2] = bz;
    second[3] = bd;
}
} // namespace Lanes
#endif

// ComputeTilePlanes for every vertex of row cy, written into `out` (the row
// itself, or null for a row that only lends its slopes) and into `slopes`;
// `above`, when given, holds what this made for row cy - 1 (whose row below
// is this one).
inline void ComputeRowPlanes(const Q_TerrainVertex* vertices, uint32_t columns, uint32_t rows, uint32_t cy,
                             Q_TerrainVertex* out, RowSlopes& slopes, const RowSlopes* above = nullptr,
                             RowLanes lanes = WidestRowLanes())
{
    const Q_TerrainVertex* row = &vertices[cy * columns];
    const Q_TerrainVertex* below = cy + 1 < rows ? row + columns : nullptr;
    const float y = static_cast<float>(2 * cy);
    const uint32_t last = columns - 1;
    const auto put = [&](uint32_t cx, const Q_Plane& first, const Q_Plane& second) {
        slopes.Set(cx, first, second);
        if (out) {
            out[cx].plane1 = first;
            out[cx].plane2 = second;
        }
    };
    Q_Plane first, second;
    uint32_t cx = 0;
    if (below) {
        // The heights of the two rows side by side, then eight or four
        // tiles at a time.
        float heights[kMaxRowColumns + 1];
        const float* top = heights;
        float* bottom = slopes.below;
        if (above) {
            top = above->below;
            for (uint32_t k = 0; k < columns; ++k)
                bottom[k] = below[k].height;
        } else {
            for (uint32_t k = 0; k < columns; ++k) {
                heights[k] = row[k].height;
                bottom[k] = below[k].height;
            }
        }
        if (lanes == RowLanes::Eight)
            cx = ComputeRowPlanesEight(top, bottom, y, cx, last, out, slopes);
#if defined(__SSE2__)
        const __m128 yy = _mm_set1_ps(y);
        for (; lanes != RowLanes::One && cx + 4 <= last; cx += 4) {
            __m128 p1[4], p2[4];
            const __m128 xx = _mm_cvtepi32_ps(
                _mm_setr_epi32(int(2 * cx), int(2 * cx + 2), int(2 * cx + 4), int(2 * cx + 6)));
            Lanes::TilePlanes4(_mm_loadu_ps(&top[cx]), _mm_loadu_ps(&top[cx + 1]), _mm_loadu_ps(&bottom[cx]),
                               _mm_loadu_ps(&bottom[cx + 1]), xx, yy, p1, p2);
            _mm_storeu_ps(&slopes.a1[cx], p1[0]);
            _mm_storeu_ps(&slopes.b1[cx], p1[1]);
            _mm_storeu_ps(&slopes.c1[cx], p1[2]);
            _mm_storeu_ps(&slopes.a2[cx], p2[0]);
            _mm_storeu_ps(&slopes.b2[cx], p2[1]);
            _mm_storeu_ps(&slopes.c2[cx], p2[2]);
            if (out) {
                _MM_TRANSPOSE4_PS(p1[0], p1[1], p1[2], p1[3]);
                _MM_TRANSPOSE4_PS(p2[0], p2[1], p2[2], p2[3]);
                for (uint32_t k = 0; k < 4; ++k) {
                    _mm_storeu_ps(&out[cx + k].plane1.a, p1[k]);
                    _mm_storeu_ps(&out[cx + k].plane2.a, p2[k]);
                }
            }
        }
#endif
    }
    if (below) {
        for (; cx < last; ++cx) {
            TilePlanes(row[cx].height, row[cx + 1].height, below[cx].height, below[cx + 1].height,
                       static_cast<float>(2 * cx), y, first, second);
            put(cx, first, second);
        }
        const float h01 = below[last].height;
        TilePlanes(row[last].height, row[last].height, h01, h01, static_cast<float>(2 * last), y, first,
                   second);
        put(last, first, second);
    } else {
        for (; cx < last; ++cx) {
            const float h00 = row[cx].height;
            TilePlanes(h00, row[cx + 1].height, h00, h00, static_cast<float>(2 * cx), y, first, second);
            put(cx, first, second);
        }
        const float h00 = row[last].height;
        TilePlanes(h00, h00, h00, h00, static_cast<float>(2 * last), y, first, second);
        put(last, first, second);
    }
}

// The mean of the triangles that touch vertex cx of a row, normalised, from
// slope (above, column, second, a, b, c): the triangle normals of the row and
// of the row above (when there is one).  False when no triangle touches it.
template <class Slope>
inline bool MeanNormal(const Slope& slope, bool hasAbove, uint32_t cx, bool lastColumn, bool lastRow,
                       float* normal)
{
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    int count = 0;
    const auto add = [&](bool above, uint32_t column, bool second) {
        float a, b, c;
        slope(above, column, second, a, b, c);
        sx += a;
        sy += b;
        sz += c;
        ++count;
    };
    if (!lastColumn && !lastRow)
        add(false, cx, false);
    if (cx > 0 && !lastRow) {
        add(false, cx - 1, false);
        add(false, cx - 1, true);
    }
    if (cx > 0 && hasAbove)
        add(true, cx - 1, true);
    if (hasAbove && !lastColumn) {
        add(true, cx, false);
        add(true, cx, true);
    }
    if (count == 0)
        return false;
    const float n = static_cast<float>(count);
    float nx = sx / n, ny = sy / n, nz = sz / n;
    Normalise(nx, ny, nz);
    normal[0] = nx;
    normal[1] = ny;
    normal[2] = nz;
    return true;
}

// The normal of vertex cx of a row whose planes (and those of the row above,
// null on the first row) are as ComputeTilePlanes left them: the mean of the
// triangles that touch the vertex.
inline void ComputeNormalInRow(Q_TerrainVertex* row, const Q_TerrainVertex* above, uint32_t cx,
                               bool lastColumn, bool lastRow)
{
    const auto slope = [&](bool up, uint32_t column, bool second, float& a, float& b, float& c) {
        const Q_TerrainVertex& v = (up ? above : row)[column];
        const Q_Plane& plane = second ? v.plane2 : v.plane1;
        a = plane.a;
        b = plane.b;
        c = plane.c;
    };
    MeanNormal(slope, above != nullptr, cx, lastColumn, lastRow, row[cx].normal);
}

// The vertex normal: the mean of the triangles that touch the vertex (the
// planes of the vertex and of its left and upper neighbours, as they are
// before ContinueBorderPlane).
inline void ComputeVertexNormal(Q_TerrainVertex* vertices, uint32_t columns, uint32_t rows, uint32_t cx,
                                uint32_t cy)
{
    Q_TerrainVertex* row = &vertices[cy * columns];
    ComputeNormalInRow(row, cy > 0 ? row - columns : nullptr, cx, cx + 1 == columns, cy + 1 == rows);
}

// ComputeVertexNormal for every vertex of a row, from the row's slopes and
// those of the row above (null on the first row).
inline void ComputeRowNormals(Q_TerrainVertex* row, const RowSlopes& slopes, const RowSlopes* above,
                              uint32_t columns, bool lastRow, RowLanes lanes = WidestRowLanes())
{
    const auto slope = [&](bool up, uint32_t column, bool second, float& a, float& b, float& c) {
        const RowSlopes& s = up ? *above : slopes;
        a = second ? s.a2[column] : s.a1[column];
        b = second ? s.b2[column] : s.b1[column];
        c = second ? s.c2[column] : s.c1[column];
    };
    const uint32_t last = columns - 1;
    MeanNormal(slope, above != nullptr, 0, false, lastRow, row[0].normal);
    uint32_t cx = 1;
    // Inside the map every vertex has its six triangles: the vertex's first,
    // the left neighbour's two, the upper-left's second and the upper's two.
    if (above && !lastRow && lanes == RowLanes::Eight)
        cx = ComputeRowNormalsEight(row, slopes, *above, cx, last);
#if defined(__SSE2__)
    if (above && !lastRow && lanes != RowLanes::One) {
        const __m128 six = _mm_set1_ps(6.0f);
        const auto mean = [&](const float* own1, const float* own2, const float* up1, const float* up2) {
            __m128 sum = _mm_add_ps(_mm_setzero_ps(), _mm_loadu_ps(own1 + cx));
            sum = _mm_add_ps(sum, _mm_loadu_ps(own1 + cx - 1));
            sum = _mm_add_ps(sum, _mm_loadu_ps(own2 + cx - 1));
            sum = _mm_add_ps(sum, _mm_loadu_ps(up2 + cx - 1));
            sum = _mm_add_ps(sum, _mm_loadu_ps(up1 + cx));
            sum = _mm_add_ps(sum, _mm_loadu_ps(up2 + cx));
            return _mm_div_ps(sum, six);
        };
        for (; cx + 4 <= last; cx += 4) {
            __m128 nx = mean(slopes.a1, slopes.a2, above->a1, above->a2);
            __m128 ny = mean(slopes.b1, slopes.b2, above->b1, above->b2);
            __m128 nz = mean(slopes.c1, slopes.c2, above->c1, above->c2);
            Lanes::Normalised(nx, ny, nz);
            __m128 w = _mm_setzero_ps();
            _MM_TRANSPOSE4_PS(nx, ny, nz, w);
            const __m128 normals[4] = {nx, ny, nz, w};
            for (uint32_t k = 0; k < 4; ++k) {
                float* normal = row[cx + k].normal;
                _mm_storel_pi(reinterpret_cast<__m64*>(normal), normals[k]);
                _mm_store_ss(normal + 2, _mm_movehl_ps(normals[k], normals[k]));
            }
        }
    }
#endif
    for (; cx < last; ++cx)
        MeanNormal(slope, above != nullptr, cx, false, lastRow, row[cx].normal);
    MeanNormal(slope, above != nullptr, last, true, lastRow, row[last].normal);
}

// A vertex of the map's last column or row takes the slope of its inner
// neighbour's tile as its first plane, so heights asked for there continue
// it (the last row's wins at the corner); no normal reads these planes.
inline void ContinueBorderPlane(Q_TerrainVertex* vertices, uint32_t columns, uint32_t rows, uint32_t cx,
                                uint32_t cy)
{
    Q_TerrainVertex& v = vertices[cx + cy * columns];
    const float x = static_cast<float>(2 * cx);
    const float y = static_cast<float>(2 * cy);
    const auto through = [&](const Q_Plane& slope) {
        return Q_Plane(slope.a, slope.b, slope.c, -(slope.a * x + slope.b * y + slope.c * v.height));
    };
    if (cx + 1 == columns)
        v.plane1 = through(vertices[cx - 1 + cy * columns].plane2);
    if (cy + 1 == rows)
        v.plane1 = through(vertices[cx + (cy - 1) * columns].plane2);
}

} // namespace Q_TerrainPlanes
