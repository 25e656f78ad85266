// Rotation quaternion (w, x, y, z), w the scalar part.  A rotation by angle a
// about the unit axis n is (cos a/2, n sin a/2).  The default is the identity.
#pragma once

#include "Q_Vec3.h"

class Q_Matrix4;

class Q_Quaternion {
  public:
    float w;
    float x;
    float y;
    float z;

    Q_Quaternion() : w(1.0f), x(0.0f), y(0.0f), z(0.0f) {}
    Q_Quaternion(float w_, float x_, float y_, float z_) : w(w_), x(x_), y(y_), z(z_) {}
    explicit Q_Quaternion(const Q_Matrix4& matrix) { FromMatrix(matrix); }
    Q_Quaternion(const Q_Vec3& axis, float radians) { SetAxisAngle(axis, radians); }
    Q_Quaternion(const Q_Quaternion&) = default;
    Q_Quaternion& operator=(const Q_Quaternion&) = default;

    void SetIdentity()
    {
        w = 1.0f;
        x = y = z = 0.0f;
    }
    void Copy(const Q_Quaternion& other) { *this = other; }
    // From the matrix's rotation part, as Q_Matrix4::ToQuaternion.
    void FromMatrix(const Q_Matrix4& matrix);
    // The axis need not be of unit length; a zero axis gives no usable result.
    void SetAxisAngle(const Q_Vec3& axis, float radians);
    void SetAxisAngleDeg(const Q_Vec3& axis, float degrees);
    void SetAxisAngleDegXYZ(float x_, float y_, float z_, float degrees);
    void Conjugate()
    {
        x = -x;
        y = -y;
        z = -z;
    }
    // this = this q (Hamilton product, this on the left).
    void Multiply(const Q_Quaternion& q);
    Q_Quaternion& operator*=(const Q_Quaternion& q)
    {
        Multiply(q);
        return *this;
    }
    // Note: changes this to the product as *= does and returns a copy of it.
    // Callers rely on the change of the left operand.
    Q_Quaternion operator*(const Q_Quaternion& q)
    {
        Multiply(q);
        return *this;
    }
    // this = this times the quaternion of the matrix's rotation part.
    void RotateByMatrix(const Q_Matrix4& matrix);
    // this = this times the rotation about the axis.
    void RotateAxisAngleDeg(const Q_Vec3& axis, float degrees);
    // Writes all 16 elements: the rotation, no translation.
    Q_Matrix4& ToMatrix(Q_Matrix4& out) const;
    // Axis (0, 0, 1) and angle 0 when the vector part is (nearly) zero.
    void GetAxisAngle(Q_Vec3& axis, float& radians) const;
    void GetAxisAngleDeg(Q_Vec3& axis, float& degrees) const;
    // Rotates the vector in place (q v q* for a unit quaternion).
    Q_Vec3& RotateVector(Q_Vec3& vector) const;
    // this = the spherical interpolation from -> to along the shorter arc, t
    // clamped to 0..1; not normalised.
    void Slerp(const Q_Quaternion& from, const Q_Quaternion& to, float t);

    bool operator!=(const Q_Quaternion& other) const
    {
        return w != other.w || x != other.x || y != other.y || z != other.z;
    }
};

static_assert(sizeof(Q_Quaternion) == 16);
