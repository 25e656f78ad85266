/*
 * Does the vector arithmetic that is not inline in the header. Length carries Normalize and
 * Distance, and results are written into this vector, so a method that still needs the old
 * components must read them before it stores anything.
 */
#include "Q_Vec3.h"

#include <cmath>

#include "Q_Matrix4.h"
#include "Q_SphericalCoord.h"

float Q_Vec3::Length() const
{
    float sum = x * x + y * y + z * z;
    return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

void Q_Vec3::Normalize()
{
    float length = Length();
    if (length == 0.0f)
        return;
    float scale = 1.0f / length;
    x *= scale;
    y *= scale;
    z *= scale;
}

float Q_Vec3::Distance(const Q_Vec3& other) const
{
    return Q_Vec3(other.x - x, other.y - y, other.z - z).Length();
}

void Q_Vec3::Cross(const Q_Vec3& a, const Q_Vec3& b)
{
    // a or b may be this vector.
    float cx = a.y * b.z - a.z * b.y;
    float cy = a.z * b.x - a.x * b.z;
    float cz = a.x * b.y - a.y * b.x;
    Set(cx, cy, cz);
}

void Q_Vec3::Lerp(const Q_Vec3& a, const Q_Vec3& b, float t)
{
    if (!(t >= 0.0f))
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    Set(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

Q_Vec3& Q_Vec3::operator/=(float f)
{
    // Rounds twice, so the last bits can differ from those of operator/.
    float scale = 1.0f / f;
    x *= scale;
    y *= scale;
    z *= scale;
    return *this;
}

void Q_Vec3::Transform(const Q_Matrix4& matrix)
{
    const float* m = matrix.m;
    // Each result needs all three old components, and x is overwritten first.
    float px = x, py = y, pz = z;
    x = px * m[0] + py * m[4] + pz * m[8] + m[12];
    y = px * m[1] + py * m[5] + pz * m[9] + m[13];
    z = px * m[2] + py * m[6] + pz * m[10] + m[14];
}

void Q_Vec3::SetFromSpherical(const Q_SphericalCoord& coordinate)
{
    // The polar angle is measured from the z axis: polar 0 gives (0, 0, radius).
    float sinPolar = std::sin(coordinate.polar);
    x = coordinate.radius * sinPolar * std::cos(coordinate.azimuth);
    y = coordinate.radius * sinPolar * std::sin(coordinate.azimuth);
    z = coordinate.radius * std::cos(coordinate.polar);
}
