// Small vector helpers shared by the particle code.
#pragma once

#include "Q_Matrix4.h"
#include "Q_Vec3.h"

namespace Q_ParticleMath {

inline Q_Vec3 Add(const Q_Vec3& a, const Q_Vec3& b)
{
    return Q_Vec3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Q_Vec3 Sub(const Q_Vec3& a, const Q_Vec3& b)
{
    return Q_Vec3(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline Q_Vec3 Mul(const Q_Vec3& a, float f)
{
    return Q_Vec3(a.x * f, a.y * f, a.z * f);
}
inline float Dot(const Q_Vec3& a, const Q_Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Q_Vec3 Normalized(Q_Vec3 v)
{
    v.Normalize();
    return v;
}
inline Q_Vec3 Crossed(const Q_Vec3& a, const Q_Vec3& b)
{
    Q_Vec3 r;
    r.Cross(a, b);
    return r;
}
// The direction turned by the matrix's 3 x 3 part (row vector).
inline Q_Vec3 Rotate(const Q_Vec3& v, const Q_Matrix4& m)
{
    return Q_Vec3(v.x * m.m[0] + v.y * m.m[4] + v.z * m.m[8], v.x * m.m[1] + v.y * m.m[5] + v.z * m.m[9],
                  v.x * m.m[2] + v.y * m.m[6] + v.z * m.m[10]);
}
// The point through the whole matrix.
inline Q_Vec3 TransformPoint(Q_Vec3 v, const Q_Matrix4& m)
{
    v.Transform(m);
    return v;
}

} // namespace Q_ParticleMath
