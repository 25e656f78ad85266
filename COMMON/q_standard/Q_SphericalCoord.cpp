/*
 * Turns a Cartesian vector into radius and two angles; atan2 needs no division, even at zero
 * length.
 */
#include "Q_SphericalCoord.h"

#include <cmath>

#include "Q_Vec3.h"

Q_SphericalCoord::~Q_SphericalCoord() = default;

void Q_SphericalCoord::SetFromVector(const Q_Vec3& vector)
{
    radius = vector.Length();
    azimuth = std::atan2(vector.y, vector.x);
    polar = std::atan2(std::sqrt(vector.x * vector.x + vector.y * vector.y), vector.z);
}
