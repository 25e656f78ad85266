/*
 * Builds a plane through a point by solving its equation for d.
 */
#include "Q_Plane.h"

void Q_Plane::SetFromNormalPoint(const Q_Vec3& normal, const Q_Vec3& point)
{
    a = normal.x;
    b = normal.y;
    c = normal.z;
    d = -(normal.x * point.x + normal.y * point.y + normal.z * point.z);
}
