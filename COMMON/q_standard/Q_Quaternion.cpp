/*
 * Builds, composes, blends and applies rotation quaternions. The degree and x/y/z setters all end
 * in SetAxisAngle, and both rotate methods make a temporary rotation and pass it to Multiply on
 * the right, so RotateVector then applies that new rotation first. Nothing here renormalises a
 * product or a blend, so unit length depends on the inputs.
 */
#include "Q_Quaternion.h"

#include <cmath>

#include "Q_Math.h"
#include "Q_Matrix4.h"

void Q_Quaternion::FromMatrix(const Q_Matrix4& matrix)
{
    matrix.ToQuaternion(*this);
}

// For 90 degrees about z the half angle is 45 degrees, giving w = z = 0.707 and x = y = 0.
void Q_Quaternion::SetAxisAngle(const Q_Vec3& axis, float radians)
{
    float half = radians / 2.0f;
    float s = static_cast<float>(std::sin(static_cast<double>(half)));
    w = static_cast<float>(std::cos(static_cast<double>(half)));
    Q_Vec3 unit = axis / axis.Length();
    x = unit.x * s;
    y = unit.y * s;
    z = unit.z * s;
}

void Q_Quaternion::SetAxisAngleDeg(const Q_Vec3& axis, float degrees)
{
    SetAxisAngle(axis, degrees * Q_DEG_TO_RAD);
}

void Q_Quaternion::SetAxisAngleDegXYZ(float x_, float y_, float z_, float degrees)
{
    SetAxisAngleDeg(Q_Vec3(x_, y_, z_), degrees);
}

void Q_Quaternion::Multiply(const Q_Quaternion& q)
{
    float pw = w, px = x, py = y, pz = z;
    // q may be this quaternion.
    float qw = q.w, qx = q.x, qy = q.y, qz = q.z;
    w = pw * qw - (px * qx + py * qy + pz * qz);
    x = pw * qx + px * qw + py * qz - pz * qy;
    y = pw * qy - px * qz + py * qw + pz * qx;
    z = pw * qz + px * qy - py * qx + pz * qw;
}

void Q_Quaternion::RotateByMatrix(const Q_Matrix4& matrix)
{
    Q_Quaternion rotation(matrix);
    Multiply(rotation);
}

void Q_Quaternion::RotateAxisAngleDeg(const Q_Vec3& axis, float degrees)
{
    Q_Quaternion rotation;
    rotation.SetAxisAngleDeg(axis, degrees);
    Multiply(rotation);
}

Q_Matrix4& Q_Quaternion::ToMatrix(Q_Matrix4& out) const
{
    out.SetIdentity();
    out.SetRotation(*this);
    return out;
}

void Q_Quaternion::GetAxisAngle(Q_Vec3& axis, float& radians) const
{
    float lengthSquared = x * x + y * y + z * z;
    // The limit is on the squared length: below about 1e-4, an angle near 0.0002 radians, the
    // direction is mostly rounding noise.
    if (lengthSquared > 1e-8f) {
        axis.Set(x, y, z);
        axis.Normalize();
        // w must lie within -1..1 for acos; the angle comes out between 0 and 2 pi.
        radians = 2.0f * static_cast<float>(std::acos(static_cast<double>(w)));
    } else {
        axis.Set(0.0f, 0.0f, 1.0f);
        radians = 0.0f;
    }
}

void Q_Quaternion::GetAxisAngleDeg(Q_Vec3& axis, float& degrees) const
{
    float radians;
    GetAxisAngle(axis, radians);
    degrees = radians * Q_RAD_TO_DEG;
}

// A quaternion that is not of unit length also scales the vector by its squared length.
Q_Vec3& Q_Quaternion::RotateVector(Q_Vec3& vector) const
{
    float vx = vector.x, vy = vector.y, vz = vector.z;
    float ww = w * w, xx = x * x, yy = y * y, zz = z * z;
    vector.x = (xx - yy - zz + ww) * vx + (2.0f * x * y - 2.0f * z * w) * vy + 2.0f * (y * w + x * z) * vz;
    vector.y = 2.0f * (x * y + z * w) * vx + (ww + yy - xx - zz) * vy + (2.0f * y * z - 2.0f * x * w) * vz;
    vector.z = (2.0f * x * z - 2.0f * y * w) * vx + 2.0f * (y * z + x * w) * vy + (zz + ww - xx - yy) * vz;
    return vector;
}

void Q_Quaternion::Slerp(const Q_Quaternion& from, const Q_Quaternion& to, float t)
{
    // Written as a negated test so that a NaN t also becomes 0.
    if (!(t >= 0.0f))
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;

    float cosine = from.w * to.w + from.x * to.x + from.y * to.y + from.z * to.z;
    Q_Quaternion target = to;
    if (cosine < 0.0f) {
        // The shorter arc.
        cosine = -cosine;
        // Negating all four components leaves the rotation unchanged but brings the angle between
        // the two quaternions to 90 degrees or less.
        target.w = -target.w;
        target.x = -target.x;
        target.y = -target.y;
        target.z = -target.z;
    }

    float a, b;
    // Catches equal inputs and a cosine rounded above 1, where acos would fail or sn would be 0
    // and divide the weights.
    if (1.0f - cosine <= 1e-8f) {
        a = 1.0f - t;
        b = t;
    } else {
        // With a cosine of 0.707 and t = 0.5 the angle is 45 degrees and both weights are 0.541.
        float angle = static_cast<float>(std::acos(static_cast<double>(cosine)));
        float sn = static_cast<float>(std::sin(static_cast<double>(angle)));
        float sinA = static_cast<float>(std::sin(static_cast<double>((1.0f - t) * angle)));
        float sinB = static_cast<float>(std::sin(static_cast<double>(t * angle)));
        a = sinA / sn;
        b = sinB / sn;
    }
    // from may be this quaternion.
    Q_Quaternion start = from;
    w = a * start.w + b * target.w;
    x = a * start.x + b * target.x;
    y = a * start.y + b * target.y;
    z = a * start.z + b * target.z;
}
