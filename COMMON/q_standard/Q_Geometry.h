// Geometric tests on the maths value types: ray-sphere and segment-triangle
// intersection, point-in-triangle, bounding volumes.  All single precision.
#pragma once

#include "Q_Plane.h"
#include "Q_Vec3.h"

// The nearer crossing of the whole line origin + t direction (direction of unit
// length) with the sphere.  There is no test that the crossing lies ahead of the
// origin.  False, point untouched, when the line misses.
bool Q_IntersectRaySphere(const Q_Vec3& origin, const Q_Vec3& direction, float radius, const Q_Vec3& centre,
                          Q_Vec3& point);

// The largest distance from the centre to any of the points (0 for none).
float Q_GetBoundingRadius(const Q_Vec3* points, int count, const Q_Vec3& centre);

// Per-axis minimum and maximum of the points; with no points min stays at
// +3.4028235e38 and max at -3.4028235e38.
void Q_GetBoundingBox(const Q_Vec3* points, int count, Q_Vec3& min, Q_Vec3& max);

// Grows sphere 1 so that it encloses sphere 2.  A sphere 1 whose radius and
// centre are all exactly 0 counts as unset and becomes sphere 2.
void Q_MergeSpheres(Q_Vec3& centre1, float& radius1, const Q_Vec3& centre2, float radius2);

// How far outside a triangle, in the projection, a point still counts as
// inside it unless a test is given its own tolerance.
constexpr float kQ_TriangleTolerance = 1e-6f;

// True when the segment p0-p1 crosses (or touches) the triangle's plane inside
// the triangle.  point, when given, receives the crossing point whenever the
// segment reaches the plane, also when it lies outside the triangle.
bool Q_IntersectSegmentTriangle(const Q_Vec3& p0, const Q_Vec3& p1, const Q_Vec3& a, const Q_Vec3& b,
                                const Q_Vec3& c, const Q_Plane& plane, Q_Vec3* point,
                                float tolerance = kQ_TriangleTolerance);

// True when the point, lying on the triangle's plane, is inside the triangle
// within the tolerance, tested in the projection that drops the normal's
// dominant axis.
bool Q_PointInTriangle(const Q_Vec3& point, const Q_Vec3& a, const Q_Vec3& b, const Q_Vec3& c,
                       const Q_Plane& plane, float tolerance = kQ_TriangleTolerance);
