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
    const float x = static_cast<float>(2 * cx);
    const float y = static_cast<float>(2 * cy);
    float ax, ay, az;
    UnitCross(2.0f, 0.0f, h10 - h00, 0.0f, 2.0f, h01 - h00, ax, ay, az);
    v.plane1 = Q_Plane(ax, ay, az, -(ax * x + ay * y + az * h00));
    float bx, by, bz;
    UnitCross(0.0f, 2.0f, h11 - h10, -2.0f, 2.0f, h01 - h10, bx, by, bz);
    const float x2 = x + 2.0f;
    const float y2 = y + 2.0f;
    v.plane2 = Q_Plane(bx, by, bz, -(bx * x2 + by * y2 + bz * h11));
}

// The vertex normal: the mean of the triangles that touch the vertex (the
// planes of the vertex and of its left and upper neighbours, as they are
// before ContinueBorderPlane).
inline void ComputeVertexNormal(Q_TerrainVertex* vertices, uint32_t columns, uint32_t rows, uint32_t cx,
                                uint32_t cy)
{
    Q_TerrainVertex* row = &vertices[cy * columns];
    const Q_TerrainVertex* above = cy > 0 ? row - columns : nullptr;
    const bool lastColumn = cx + 1 == columns;
    const bool lastRow = cy + 1 == rows;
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
