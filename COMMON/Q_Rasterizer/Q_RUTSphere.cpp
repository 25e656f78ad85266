#include "Q_RUTSphere.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "Q_Math.h"
#include "Q_Matrix4.h"
#include "Q_RUT.h"
#include "Q_Rasterizer.h"
#include "Q_RasterizerTable.h"

namespace {

const Q_Vec3 kIcosahedron[12] = {
    {0.0f, 0.0f, 1.0f},
    {-0.5257311f, -0.7236068f, 0.4472136f},
    {0.5257311f, -0.7236068f, 0.4472136f},
    {0.8506508f, 0.2763932f, 0.4472136f},
    {0.0f, 0.8944272f, 0.4472136f},
    {-0.8506508f, 0.2763932f, 0.4472136f},
    {-0.8506508f, -0.2763932f, -0.4472136f},
    {0.0f, -0.8944272f, -0.4472136f},
    {0.8506508f, -0.2763932f, -0.4472136f},
    {0.5257311f, 0.7236068f, -0.4472136f},
    {-0.5257311f, 0.7236068f, -0.4472136f},
    {0.0f, 0.0f, -1.0f},
};

const uint16_t kIcosahedronTriangles[60] = {
    0, 1, 2, 0, 5, 1, 0, 4, 5, 0, 3, 4, 0, 2, 3, 1, 6, 7,  6,  1, 5,  5, 10, 6,  10, 5, 4,  4, 9, 10,
    9, 4, 3, 3, 8, 9, 8, 3, 2, 2, 7, 8, 7, 2, 1, 9, 8, 11, 10, 9, 11, 6, 10, 11, 7,  6, 11, 8, 7, 11,
};

// Points on a circle, 0 to 360 degrees in steps of 20 (19 points, the last
// one back at the first).
constexpr float kCircleStep = 20.0f;
constexpr float kCircleEnd = 380.0f;

Q_Vec3 Midpoint(const Q_Vec3& a, const Q_Vec3& b)
{
    Q_Vec3 middle((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.z + b.z) / 2.0f);
    middle.Normalize();
    return middle;
}

// The next angle of a sweep, or `end` when the step no longer moves it on (a
// step lost in the angle's precision), so that no count of circles makes the
// sweep endless.  Sweeps with a step that is not positive are not run at all.
float NextAngle(float angle, float step, float end)
{
    float next = angle + step;
    return next > angle ? next : end;
}

// The wire sphere: latitude circles, then the one meridian circle drawn turned
// about z for each meridian.  With `own` the object's material is set (or the
// current one cleared); otherwise the "Q_RUTSphere" material when it is found,
// cleared again at the end.
void DrawWireSphere(Q_Array<Q_ColorVertex>& points, float radius, uint32_t argb, int32_t meridians,
                    int32_t latitudes, bool own, Q_Material* material)
{
    const Q_Matrix4 saved = Rasterizer_WorldMatrix;
    {
        Q_RUTUnlit unlit;
        if (own)
            Q_RUTSetOwnMaterial(material);
        else
            material = Q_RUTBeginMaterial("Q_RUTSphere");
        Q_ColorVertex point;

        const float latitudeStep = 180.0f / (static_cast<float>(latitudes) + 1.0f);
        for (float theta = latitudeStep; latitudeStep > 0.0f && theta < 180.0f;
             theta = NextAngle(theta, latitudeStep, 180.0f)) {
            const float polar = theta * Q_DEG_TO_RAD;
            const float ring = std::sin(polar) * radius;
            const float height = std::cos(polar) * radius;
            for (float phi = 0.0f; phi < kCircleEnd; phi += kCircleStep) {
                const float azimuth = phi * Q_DEG_TO_RAD;
                point.Set(Q_Vec3(std::cos(azimuth) * ring, std::sin(azimuth) * ring, height), argb);
                points.Add(point);
            }
            Rast_DrawLineStrip(points.items, points.GetCount(), Q_FVF_COLORVERTEX);
            points.Reset();
        }

        for (float alpha = 0.0f; alpha < kCircleEnd; alpha += kCircleStep) {
            const float angle = alpha * Q_DEG_TO_RAD;
            point.Set(Q_Vec3(std::cos(angle) * radius, 0.0f, std::sin(angle) * radius), argb);
            points.Add(point);
        }
        const float meridianStep = 180.0f / static_cast<float>(meridians);
        for (float beta = 0.0f; meridianStep > 0.0f && beta < 180.0f;
             beta = NextAngle(beta, meridianStep, 180.0f)) {
            Q_Matrix4 turned;
            turned.SetRotationZDeg(beta);
            turned.Multiply(saved);
            Rasterizer_SetWorld(turned);
            Rast_DrawLineStrip(points.items, points.GetCount(), Q_FVF_COLORVERTEX);
        }
        points.Reset();
    }
    Rasterizer_SetWorld(saved);
    if (!own)
        Q_RUTEndMaterial(material);
}

} // namespace

Q_RUTSphere::Q_RUTSphere() : Q_RUTSphere(*[] {
    // Made once and kept to the end (reachable, so not a leak); each copy has
    // the same arrays with the same sizes as a sphere built on its own.
    static const Q_RUTSphere* const built = new Q_RUTSphere(Built{});
    return built;
}())
{
}

Q_RUTSphere::Q_RUTSphere(Built)
    : colour(1.0f, 0.0f, 0.0f, 1.0f), unitPositions(4, 4), vertices(1, 100), indices(4, 4), wirePoints(25, 25)
{
    unitPositions.Reset();
    indices.Reset();
    wirePoints.Reset();
    Build(2.0f, colour, 1);
}

Q_RUTSphere::~Q_RUTSphere()
{
    wirePoints.Free();
    indices.Free();
    vertices.Free();
    unitPositions.Free();
}

uint16_t Q_RUTSphere::AddUniquePosition(Q_Array<Q_Vec3>& positions, const Q_Vec3& position)
{
    // Exact comparison: the two triangles sharing an edge add the same two
    // corners and so reach the same midpoint bit for bit.
    for (uint32_t i = 0; i < positions.GetCount(); ++i) {
        const Q_Vec3& p = positions[i];
        if (p.x == position.x && p.y == position.y && p.z == position.z)
            return static_cast<uint16_t>(i);
    }
    return static_cast<uint16_t>(positions.Add(position));
}

void Q_RUTSphere::Subdivide(int32_t level, Q_Array<Q_Vec3>& positions, Q_Array<uint16_t>& indexList)
{
    // Each level's sphere is worked out once (every placed light and marker
    // makes spheres as it is made, the level's by the hundred as it opens)
    // and copied from then on.
    struct Made {
        bool made = false;
        std::vector<Q_Vec3> positions;
        std::vector<uint16_t> indices;
    };
    static std::mutex lock;
    static Made made[Q_RUTSPHERE_MAX_LEVEL + 1];
    Made& sphere = made[std::clamp(level, 0, Q_RUTSPHERE_MAX_LEVEL)];
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (!sphere.made) {
            Q_Array<Q_Vec3> madePositions(4, 4);
            Q_Array<uint16_t> madeIndices(4, 4);
            WorkOutSphere(level, madePositions, madeIndices);
            sphere.positions.assign(madePositions.items, madePositions.items + madePositions.GetCount());
            sphere.indices.assign(madeIndices.items, madeIndices.items + madeIndices.GetCount());
            sphere.made = true;
        }
    }
    // Grown at once to the capacity the appends one by one would reach.
    positions.Reset();
    if (!sphere.positions.empty())
        std::copy(sphere.positions.begin(), sphere.positions.end(),
                  positions.ElementAt(uint32_t(sphere.positions.size() - 1)) - (sphere.positions.size() - 1));
    indexList.Reset();
    if (!sphere.indices.empty())
        std::copy(sphere.indices.begin(), sphere.indices.end(),
                  indexList.ElementAt(uint32_t(sphere.indices.size() - 1)) - (sphere.indices.size() - 1));
}

void Q_RUTSphere::WorkOutSphere(int32_t level, Q_Array<Q_Vec3>& positions, Q_Array<uint16_t>& indexList)
{
    if (level > Q_RUTSPHERE_MAX_LEVEL)
        level = Q_RUTSPHERE_MAX_LEVEL;
    positions.Reset();
    for (const Q_Vec3& corner : kIcosahedron)
        positions.Add(corner);
    indexList.Reset();
    for (uint16_t index : kIcosahedronTriangles)
        indexList.Add(index);

    for (int32_t pass = 0; pass < level; ++pass) {
        Q_Array<uint16_t> finer(indexList.GetCount() * 4, indexList.GetCount() * 4);
        finer.Reset();
        for (uint32_t t = 0; t + 2 < indexList.GetCount(); t += 3) {
            const uint16_t i0 = indexList[t];
            const uint16_t i1 = indexList[t + 1];
            const uint16_t i2 = indexList[t + 2];
            // Copies: adding a position may move the array.
            const Q_Vec3 p0 = positions[i0];
            const Q_Vec3 p1 = positions[i1];
            const Q_Vec3 p2 = positions[i2];
            const uint16_t a = AddUniquePosition(positions, Midpoint(p0, p1));
            const uint16_t b = AddUniquePosition(positions, Midpoint(p1, p2));
            const uint16_t c = AddUniquePosition(positions, Midpoint(p0, p2));
            for (uint16_t index : {i0, a, c, a, i1, b, c, b, i2, a, b, c})
                finer.Add(index);
        }
        indexList = finer;
    }
}

void Q_RUTSphere::BuildVertices(const Q_Array<Q_Vec3>& positions, float radius, uint32_t argb,
                                Q_Array<Q_LitColorVertex>& vertexList)
{
    vertexList.Init(positions.GetCount(), 100);
    Q_LitColorVertex vertex;
    for (uint32_t i = 0; i < positions.GetCount(); ++i) {
        const Q_Vec3& unit = positions[i];
        vertex.Set(Q_Vec3(unit.x * radius, unit.y * radius, unit.z * radius), unit, argb);
        vertexList.Add(vertex);
    }
}

void Q_RUTSphere::Build(float radius_, const Q_Color& colour_, int32_t level_)
{
    radius = radius_;
    colour = colour_;
    level = level_;
    Subdivide(level, unitPositions, indices);
    BuildVertices(unitPositions, radius, colour.packed, vertices);
}

void Q_RUTSphere::SetRadius(float radius_)
{
    radius = radius_;
    for (uint32_t i = 0; i < vertices.GetCount() && i < unitPositions.GetCount(); ++i) {
        const Q_Vec3& unit = unitPositions[i];
        vertices[i].x = unit.x * radius;
        vertices[i].y = unit.y * radius;
        vertices[i].z = unit.z * radius;
    }
}

void Q_RUTSphere::SetColor(const Q_Color& colour_)
{
    colour = colour_;
    for (uint32_t i = 0; i < vertices.GetCount(); ++i)
        vertices[i].color = colour.packed;
}

void Q_RUTSphere::Draw()
{
    Q_RUTSetOwnMaterial(material);
    Rast_DrawIndexedTriangleList(vertices.items, vertices.GetCount(), Q_FVF_LITCOLORVERTEX, indices.items,
                                 indices.GetCount());
}

void Q_RUTSphere::DrawWire()
{
    DrawWireSphere(wirePoints, radius, colour.packed, meridianCircles, latitudeCircles, true, material);
}

void Q_RUTDrawSphere(float radius, const Q_Color& colour, Q_Material* material, int32_t unused, int32_t level)
{
    (void)unused;
    Q_Array<Q_Vec3> positions(4, 4);
    Q_Array<uint16_t> indexList(4, 4);
    Q_Array<Q_LitColorVertex> vertexList;
    Q_RUTSphere::Subdivide(level, positions, indexList);
    Q_RUTSphere::BuildVertices(positions, radius, colour.packed, vertexList);

    if (material)
        Rast_SetMaterial(material);
    else
        material = Q_RUTBeginMaterial("Q_RUTSphere");
    Rast_DrawIndexedTriangleList(vertexList.items, vertexList.GetCount(), Q_FVF_LITCOLORVERTEX,
                                 indexList.items, indexList.GetCount());
    Q_RUTEndMaterial(material);
}

void Q_RUTDrawSphere(float radius, const Q_Color& colour, Q_Material* material, int32_t level)
{
    Q_RUTDrawSphere(radius, colour, material, 0, level);
}

void Q_RUTDrawWireSphere(float radius, uint32_t argb, int32_t meridianCircles, int32_t latitudeCircles)
{
    Q_Array<Q_ColorVertex> points(25, 25);
    points.Reset();
    DrawWireSphere(points, radius, argb, meridianCircles, latitudeCircles, false, nullptr);
}
