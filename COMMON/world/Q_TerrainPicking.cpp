// Picking: the first ground point along a ray or a segment, which turns a
// mouse click into a terrain position.  The segment's projection is walked
// tile by tile along its major axis, so a long ray costs one row or column
// walk across the map and stops at the first triangle it hits.
#include "Q_Terrain.h"
#include "Q_TerrainGrid.h"

#include "Q_Geometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPickTolerance = 1e-3f;

// Grid index of a coordinate, kept within 0 .. limit - 1; NaN counts as 0.
uint32_t CellOf(float world, uint32_t limit)
{
    const float cell = world / 2.0f;
    if (!(cell >= 1.0f))
        return 0;
    if (cell >= static_cast<float>(limit))
        return limit - 1;
    const uint32_t index = static_cast<uint32_t>(cell);
    return index < limit ? index : limit - 1;
}

} // namespace

int32_t Q_Terrain::PickRay(const Q_Vec3& origin, const Q_Vec3& direction, Q_Vec3* hit, Q_Vec3* normal)
{
    const Q_Vec3 end(origin.x + 1000000.0f * direction.x, origin.y + 1000000.0f * direction.y,
                     origin.z + 1000000.0f * direction.z);
    return IntersectSegment(Q_Segment(origin, end), hit, normal);
}

Q_TerrainGrid::Q_TerrainGrid(const Q_Terrain& terrain) : Q_TerrainGrid(terrain, terrain.m_pVertices) {}

Q_TerrainGrid::Q_TerrainGrid(const Q_Terrain& terrain, const Q_TerrainVertex* vertexCopy)
    : vertices(vertexCopy), width(terrain.m_nWidth), height(terrain.m_nHeight),
      vertexColumns(terrain.m_nVertexColumns), vertexRows(terrain.m_nVertexRows),
      worldWidth(terrain.m_nWorldWidth), worldHeight(terrain.m_nWorldHeight)
{
}

int32_t Q_Terrain::IntersectSegment(const Q_Segment& segment, Q_Vec3* hit, Q_Vec3* normal)
{
    // A ray that comes down on the edge between two triangles crosses each
    // one's plane a few float steps outside it (a crossing's rounding grows
    // with the length of the segment and the size of its coordinates, and
    // 1e-6 is below one step of a coordinate past 8): with the exact test
    // it would find neither, and a click there would miss the ground.  A
    // thousandth of a unit closes such cracks and is far below a pixel.
    Q_TerrainGrid grid(*this);
    grid.triangleTolerance = kPickTolerance;
    return grid.IntersectSegment(segment, hit, normal);
}

float Q_TerrainGrid::GetGroundHeight(float x, float y) const
{
    // Truncated as the terrain's own height query does (what is not a
    // number or below the map lands past it).
    const auto truncated = [](float tiles) {
        if (!(std::fabs(tiles) < 2147483648.0f))
            return UINT32_MAX;
        return static_cast<uint32_t>(static_cast<int32_t>(tiles));
    };
    const uint32_t c = truncated(0.5f * x);
    const uint32_t r = truncated(0.5f * y);
    if (!vertices || c > width || r > height)
        return 0.0f;
    const Q_TerrainVertex& v = vertices[c + r * vertexColumns];
    const Q_Plane& plane = std::fmod(x, 2.0f) + std::fmod(y, 2.0f) < 2.0f ? v.plane1 : v.plane2;
    return plane.GetHeight(x, y);
}

int32_t Q_TerrainGrid::TestTile(uint32_t column, uint32_t row, const Q_Segment& segment, int32_t firstFirst,
                                Q_Vec3* hit, Q_Vec3* normal) const
{
    const uint32_t columns = vertexColumns;
    const Q_TerrainVertex& v00 = vertices[column + row * columns];
    const Q_TerrainVertex& v10 = vertices[column + 1 + row * columns];
    const Q_TerrainVertex& v01 = vertices[column + (row + 1) * columns];
    const Q_TerrainVertex& v11 = vertices[column + 1 + (row + 1) * columns];
    const float x = static_cast<float>(2 * column);
    const float y = static_cast<float>(2 * row);
    const Q_Vec3 a(x, y, v00.height);
    const Q_Vec3 b(x + 2.0f, y, v10.height);
    const Q_Vec3 c(x, y + 2.0f, v01.height);
    const Q_Vec3 d(x + 2.0f, y + 2.0f, v11.height);
    for (int32_t attempt = 0; attempt < 2; ++attempt) {
        const bool first = (attempt == 0) == (firstFirst != 0);
        const Q_Plane& plane = first ? v00.plane1 : v00.plane2;
        Q_Vec3 point;
        const bool crossed = first ? Q_IntersectSegmentTriangle(segment.start, segment.end, a, b, c, plane,
                                                                &point, triangleTolerance)
                                   : Q_IntersectSegmentTriangle(segment.start, segment.end, b, c, d, plane,
                                                                &point, triangleTolerance);
        if (crossed) {
            if (hit)
                *hit = point;
            if (normal)
                normal->Set(plane.a, plane.b, plane.c);
            return 1;
        }
    }
    return 0;
}

int32_t Q_TerrainGrid::IntersectSegment(const Q_Segment& segment, Q_Vec3* hit, Q_Vec3* normal) const
{
    if (!vertices || width == 0 || height == 0)
        return 0;
    const uint32_t m_nWidth = width, m_nHeight = height;
    Q_Segment s = segment;
    if (!s.ClipX(0.0f, static_cast<float>(worldWidth) - 0.01f))
        return 0;
    if (!s.ClipY(0.0f, static_cast<float>(worldHeight) - 0.01f))
        return 0;
    const float x0 = s.start.x, y0 = s.start.y, z0 = s.start.z;
    const float x1 = s.end.x, y1 = s.end.y, z1 = s.end.z;
    const uint32_t c0 = CellOf(x0, m_nWidth), r0 = CellOf(y0, m_nHeight);
    const uint32_t c1 = CellOf(x1, m_nWidth), r1 = CellOf(y1, m_nHeight);
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const int32_t sx = dx > 0.0f ? 1 : -1;
    const int32_t sy = dy > 0.0f ? 1 : -1;

    if (dx == 0.0f && dy == 0.0f) {
        // Straight down (or up): the plane the height query uses at the point.
        const Q_TerrainVertex& v = vertices[c0 + r0 * vertexColumns];
        const Q_Plane& plane = std::fmod(x0, 2.0f) + std::fmod(y0, 2.0f) < 2.0f ? v.plane1 : v.plane2;
        const float h = GetGroundHeight(x0, y0);
        if (!((h >= z0 && h <= z1) || (h >= z1 && h <= z0)))
            return 0;
        if (hit)
            hit->Set(x0, y0, h);
        if (normal)
            normal->Set(plane.a, plane.b, plane.c);
        return 1;
    }

    // Where the planes fit the heights, a triangle's plane is met within the
    // triangle (within the test's tolerance and the rounding of the
    // crossing, far below the margin) only where the segment comes down to
    // the triangle's corners: a tile whose highest corner lies below the
    // segment all along the tile's stretch of the major axis (and the margin
    // on both sides) is passed over.  What is not a number is never passed.
    const bool xMajor = std::fabs(dx) > std::fabs(dy);
    const float along0 = xMajor ? x0 : y0, along1 = xMajor ? x1 : y1;
    const float lowest = along0 < along1 ? along0 : along1, highest = along0 < along1 ? along1 : along0;
    const float rise = (z1 - z0) / (along1 - along0);
    const auto stays_above = [&](uint32_t c, uint32_t r) {
        constexpr float kMargin = 0.05f;
        const float begin = static_cast<float>(2 * (xMajor ? c : r)) - kMargin;
        const float end = begin + 2.0f + 2.0f * kMargin;
        const float a = begin < lowest ? lowest : (begin > highest ? highest : begin);
        const float b = end < lowest ? lowest : (end > highest ? highest : end);
        const float za = z0 + (a - along0) * rise, zb = z0 + (b - along0) * rise;
        const uint32_t i = c + r * vertexColumns;
        const float h =
            std::max(std::max(vertices[i].height, vertices[i + 1].height),
                     std::max(vertices[i + vertexColumns].height, vertices[i + vertexColumns + 1].height)) +
            kMargin;
        return za > h && zb > h;
    };
    // Whether the segment stays above every tile the walk tests in the
    // stretch [first, last] of cells along the major axis by more than the
    // margin and the rounding between this and stays_above's own heights:
    // stays_above passes each of them over, as it would find.
    const float above = groundTop + 0.5f;
    const bool skipRows = planesFitHeights && above == above;
    const auto stretch_above = [&](uint32_t first, uint32_t last, int32_t step) {
        // (The walk tests from first on to last, in its direction.)
        if (step > 0 ? first > last : first < last)
            return false;
        if (first > last)
            std::swap(first, last);
        const float begin = static_cast<float>(2 * first) - 0.05f;
        const float end = static_cast<float>(2 * last) + 2.05f;
        const float a = begin < lowest ? lowest : (begin > highest ? highest : begin);
        const float b = end < lowest ? lowest : (end > highest ? highest : end);
        return z0 + (a - along0) * rise > above && z0 + (b - along0) * rise > above;
    };

    if (xMajor) {
        // x-major: row by row, the columns the segment crosses within each.
        float xs = x0;
        float xe = x1;
        float step = 0.0f;
        if (dy != 0.0f) {
            const float Y = dy > 0.0f ? static_cast<float>(2 * (r0 + 1)) : static_cast<float>(2 * r0);
            xe = x0 + dx * (Y - y0) / dy;
            step = 2.0f * dx / std::fabs(dy);
        }
        // Each walk ends at its last cell or at the edge of the grid,
        // whichever comes first, even when the segment's ends are not numbers.
        for (uint32_t r = r0; r < m_nHeight; r += static_cast<uint32_t>(sy)) {
            if (dx > 0.0f ? xe > x1 : xe < x1)
                xe = x1;
            const uint32_t cs = CellOf(xs, m_nWidth), ce = CellOf(xe, m_nWidth);
            const bool passed = skipRows && stretch_above(cs, ce, sx);
            for (uint32_t c = cs; !passed && c < m_nWidth; c += static_cast<uint32_t>(sx)) {
                if (!(planesFitHeights && stays_above(c, r)) && TestTile(c, r, s, dx > 0.0f, hit, normal))
                    return 1;
                if (c == ce)
                    break;
            }
            if (r == r1)
                break;
            xs = xe;
            xe += step;
        }
        return 0;
    }

    // y-major: column by column, the rows the segment crosses within each.
    float ys = y0;
    float ye = y1;
    float step = 0.0f;
    if (dx != 0.0f) {
        const float X = dx > 0.0f ? static_cast<float>(2 * (c0 + 1)) : static_cast<float>(2 * c0);
        ye = y0 + dy * (X - x0) / dx;
        step = 2.0f * dy / std::fabs(dx);
    }
    for (uint32_t c = c0; c < m_nWidth; c += static_cast<uint32_t>(sx)) {
        if (dy > 0.0f ? ye > y1 : ye < y1)
            ye = y1;
        const uint32_t rs = CellOf(ys, m_nHeight), re = CellOf(ye, m_nHeight);
        const bool passed = skipRows && stretch_above(rs, re, sy);
        for (uint32_t r = rs; !passed && r < m_nHeight; r += static_cast<uint32_t>(sy)) {
            if (!(planesFitHeights && stays_above(c, r)) && TestTile(c, r, s, dy > 0.0f, hit, normal))
                return 1;
            if (r == re)
                break;
        }
        if (c == c1)
            break;
        ys = ye;
        ye += step;
    }
    return 0;
}
