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
inline void UnitCross(float ax, float ay, float az, float bx, float by, float bz, float& x, float& y, float& z)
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
inline void ComputeTilePlanes(Q_TerrainVertex* vertices, uint32_t columns, uint32_t rows, uint32_t cx, uint32_t cy)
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

// ComputeTilePlanes for every vertex of row cy, written into `out`: the row
// itself, or a copy that only lends its planes (a neighbour's normals).
inline void ComputeRowPlanes(const Q_TerrainVertex* vertices, uint32_t columns, uint32_t rows, uint32_t cy,
                             Q_TerrainVertex* out)
{
    const Q_TerrainVertex* row = &vertices[cy * columns];
    const Q_TerrainVertex* below = cy + 1 < rows ? row + columns : nullptr;
    const float y = static_cast<float>(2 * cy);
    const uint32_t last = columns - 1;
    if (below) {
        for (uint32_t cx = 0; cx < last; ++cx)
            TilePlanes(row[cx].height, row[cx + 1].height, below[cx].height, below[cx + 1].height,
                       static_cast<float>(2 * cx), y, out[cx].plane1, out[cx].plane2);
        const float h01 = below[last].height;
        TilePlanes(row[last].height, row[last].height, h01, h01, static_cast<float>(2 * last), y,
                   out[last].plane1, out[last].plane2);
    } else {
        for (uint32_t cx = 0; cx < last; ++cx) {
            const float h00 = row[cx].height;
            TilePlanes(h00, row[cx + 1].height, h00, h00, static_cast<float>(2 * cx), y, out[cx].plane1,
                       out[cx].plane2);
        }
        const float h00 = row[last].height;
        TilePlanes(h00, h00, h00, h00, static_cast<float>(2 * last), y, out[last].plane1, out[last].plane2);
    }
}

// The normal of vertex cx of a row whose planes (and those of the row above,
// null on the first row) are as ComputeTilePlanes left them: the mean of the
// triangles that touch the vertex.
inline void ComputeNormalInRow(Q_TerrainVertex* row, const Q_TerrainVertex* above, uint32_t cx,
                               bool lastColumn, bool lastRow)
{
    Q_TerrainVertex& v = row[cx];
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    int count = 0;
    const auto add = [&](const Q_Plane& plane) {
        sx += plane.a;
        sy += plane.b;
        sz += plane.c;
        ++count;
    };
    if (!lastColumn && !lastRow)
        add(v.plane1);
    if (cx > 0 && !lastRow) {
        add(row[cx - 1].plane1);
        add(row[cx - 1].plane2);
    }
    if (cx > 0 && above)
        add(above[cx - 1].plane2);
    if (above && !lastColumn) {
        add(above[cx].plane1);
        add(above[cx].plane2);
    }
    if (count == 0)
        return;
    const float n = static_cast<float>(count);
    float nx = sx / n, ny = sy / n, nz = sz / n;
    Normalise(nx, ny, nz);
    v.normal[0] = nx;
    v.normal[1] = ny;
    v.normal[2] = nz;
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

// ComputeVertexNormal for every vertex of a row, the planes of the row above
// taken from `above` (null on the first row).
inline void ComputeRowNormals(Q_TerrainVertex* row, const Q_TerrainVertex* above, uint32_t columns,
                              bool lastRow)
{
    for (uint32_t cx = 0; cx + 1 < columns; ++cx)
        ComputeNormalInRow(row, above, cx, false, lastRow);
    ComputeNormalInRow(row, above, columns - 1, true, lastRow);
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
