/*
 * Answers hit and containment questions for spheres, boxes and triangles with free functions that
 * share no state. The segment test finds where the segment meets the plane and hands that point to
 * the point-in-triangle test, which works in two dimensions and gets its edge heights from EdgeAt.
 * The caller supplies the triangle's plane, and nothing here checks it against the corners. The
 * sphere code compares squared distances and takes a root only once a result needs it.
 */
#include "Q_Geometry.h"

#include <cmath>
#include <utility>

namespace {

constexpr float kFloatMax = 3.4028235e38f;

// A corner of a triangle in the 2-D projection.
struct ProjectedCorner {
    float u;
    float v;
};

// The v of the edge from p to q at u.
float EdgeAt(const ProjectedCorner& p, const ProjectedCorner& q, float u)
{
    // Divides by the edge's extent in u, so callers must rule out p.u == q.u. A u slightly outside
    // the edge extrapolates along its line.
    return p.v + (q.v - p.v) * (u - p.u) / (q.u - p.u);
}

} // namespace

bool Q_IntersectRaySphere(const Q_Vec3& origin, const Q_Vec3& direction, float radius, const Q_Vec3& centre,
                          Q_Vec3& point)
{
    Q_Vec3 toCentre(centre.x - origin.x, centre.y - origin.y, centre.z - origin.z);
    float along = toCentre.x * direction.x + toCentre.y * direction.y + toCentre.z * direction.z;
    float lengthSquared = toCentre.x * toCentre.x + toCentre.y * toCentre.y + toCentre.z * toCentre.z;
    // Pythagoras: the squared distance from the sphere's centre to the line. This holds only for a
    // unit direction.
    float offAxisSquared = lengthSquared - along * along;
    float h = radius * radius - offAxisSquared;
    // Written as a negation so that a NaN also counts as a miss; a tangent line (h of 0) is a hit.
    if (!(h >= 0.0f))
        return false;
    // With the centre 10 along the line and radius 2, h is 4 and t is 8.
    float t = along - std::sqrt(h);
    point.Set(origin.x + direction.x * t, origin.y + direction.y * t, origin.z + direction.z * t);
    return true;
}

float Q_GetBoundingRadius(const Q_Vec3* points, int count, const Q_Vec3& centre)
{
    float largest = 0.0f;
    for (int i = 0; i < count; ++i) {
        float dx = points[i].x - centre.x;
        float dy = points[i].y - centre.y;
        float dz = points[i].z - centre.z;
        float squared = dx * dx + dy * dy + dz * dz;
        if (squared > largest)
            largest = squared;
    }
    return std::sqrt(largest);
}

void Q_GetBoundingBox(const Q_Vec3* points, int count, Q_Vec3& min, Q_Vec3& max)
{
    min.Set(kFloatMax, kFloatMax, kFloatMax);
    max.Set(-kFloatMax, -kFloatMax, -kFloatMax);
    for (int i = 0; i < count; ++i) {
        const Q_Vec3& p = points[i];
        // The minimum and maximum tests are independent because the first point has to set both.
        if (p.x < min.x)
            min.x = p.x;
        if (p.y < min.y)
            min.y = p.y;
        if (p.z < min.z)
            min.z = p.z;
        if (p.x > max.x)
            max.x = p.x;
        if (p.y > max.y)
            max.y = p.y;
        if (p.z > max.z)
            max.z = p.z;
    }
}

void Q_MergeSpheres(Q_Vec3& centre1, float& radius1, const Q_Vec3& centre2, float radius2)
{
    if (radius1 == 0.0f && centre1.x == 0.0f && centre1.y == 0.0f && centre1.z == 0.0f) {
        centre1 = centre2;
        radius1 = radius2;
        return;
    }
    Q_Vec3 offset(centre2.x - centre1.x, centre2.y - centre1.y, centre2.z - centre1.z);
    float distanceSquared = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
    // Comparing k squared with the squared distance tells without a root whether one sphere holds
    // the other.
    float k = radius2 - radius1;
    if (k * k < distanceSquared) {
        // Neither sphere holds the other: the enclosing sphere touches both far sides.
        float distance = std::sqrt(distanceSquared);
        // Radii 1 and 3 with centres 10 apart give a merged radius of 7 and a shift of 0.6, so the
        // centre moves 6 towards sphere 2.
        float merged = (radius2 + distance + radius1) / 2.0f;
        float shift = (merged - radius1) / distance;
        centre1.Set(centre1.x + offset.x * shift, centre1.y + offset.y * shift, centre1.z + offset.z * shift);
        radius1 = merged;
    } else if (k >= 0.0f) {
        // Sphere 2 holds sphere 1.
        centre1 = centre2;
        radius1 = radius2;
    }
}

bool Q_IntersectSegmentTriangle(const Q_Vec3& p0, const Q_Vec3& p1, const Q_Vec3& a, const Q_Vec3& b,
                                const Q_Vec3& c, const Q_Plane& plane, Q_Vec3* point, float tolerance)
{
    float d0 = plane.GetDistance(p0);
    float d1 = plane.GetDistance(p1);
    if ((d0 > 0.0f && d1 > 0.0f) || (d0 < 0.0f && d1 < 0.0f))
        return false;

    Q_Vec3 crossing = p0;
    // A d0 of 0 means p0 is the crossing, also for a segment lying in the plane, where the
    // division would be 0/0. Otherwise d0 - d1 cannot be 0; distances 3 and -1 give t = 0.75.
    if (d0 != 0.0f) {
        float t = d0 / (d0 - d1);
        crossing.Set(p0.x + (p1.x - p0.x) * t, p0.y + (p1.y - p0.y) * t, p0.z + (p1.z - p0.z) * t);
    }
    if (point)
        *point = crossing;
    return Q_PointInTriangle(crossing, a, b, c, plane, tolerance);
}

bool Q_PointInTriangle(const Q_Vec3& point, const Q_Vec3& a, const Q_Vec3& b, const Q_Vec3& c,
                       const Q_Plane& plane, float tolerance)
{
    const float e = tolerance;

    // Drop the normal's dominant axis; z is dropped unless x or y is strictly largest.
    float na = std::fabs(plane.a), nb = std::fabs(plane.b), nc = std::fabs(plane.c);
    float Q_Vec3::*uAxis = &Q_Vec3::x;
    float Q_Vec3::*vAxis = &Q_Vec3::y;
    if (na > nb && na > nc) {
        uAxis = &Q_Vec3::y;
        vAxis = &Q_Vec3::z;
    } else if (nb > na && nb > nc) {
        uAxis = &Q_Vec3::x;
        vAxis = &Q_Vec3::z;
    }
    ProjectedCorner q{point.*uAxis, point.*vAxis};
    ProjectedCorner lo{a.*uAxis, a.*vAxis};
    ProjectedCorner mid{b.*uAxis, b.*vAxis};
    ProjectedCorner hi{c.*uAxis, c.*vAxis};

    // Order the corners by u (the order among equal u does not change the result).
    if (mid.u < lo.u)
        std::swap(lo, mid);
    if (hi.u < mid.u)
        std::swap(mid, hi);
    // The second swap may have brought a smaller u into mid, so the first pair is compared again.
    if (mid.u < lo.u)
        std::swap(lo, mid);

    if (lo.u - e > q.u || q.u > hi.u + e)
        return false;
    if ((lo.u == mid.u && mid.u == hi.u) || (lo.v == mid.v && mid.v == hi.v))
        return false; // degenerate in the projection

    // The line u = q.u cuts the triangle between two edges. For corners (0,0), (2,2), (4,0) and
    // q.u = 3 the bounds are 1 and 0.
    float bound1, bound2;
    if (q.u >= mid.u) {
        // The right edge is vertical here, so its two ends are the bounds and EdgeAt is avoided.
        if (mid.u == hi.u) {
            bound1 = mid.v;
            bound2 = hi.v;
        } else {
            bound1 = EdgeAt(mid, hi, q.u);
            bound2 = EdgeAt(lo, hi, q.u);
        }
    } else if (lo.u != mid.u) {
        bound1 = EdgeAt(lo, mid, q.u);
        bound2 = EdgeAt(lo, hi, q.u);
    } else {
        // Within the tolerance left of the two leftmost corners.
        bound1 = lo.v;
        bound2 = mid.v;
    }
    // The middle corner may lie on either side of the lo-hi edge, so the bounds come in no fixed
    // order.
    float lower = bound1 < bound2 ? bound1 : bound2;
    float upper = bound1 < bound2 ? bound2 : bound1;
    return lower - e <= q.v && q.v <= upper + e;
}
