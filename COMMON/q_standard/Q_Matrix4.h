// 4x4 float transform in the row-vector convention: a point p is transformed as
// p' = p M.  Elements are stored row by row (m[4 r + c] is row r, column c);
// rows 0, 1 and 2 hold the images of the x, y and z axes, row 3 (m[12], m[13],
// m[14]) the translation.  A product A x B applies A first, then B.
#pragma once

#include "Q_Vec3.h"

class Q_Quaternion;

// 2x2 and 3x3 determinants (rows given in order), every step in single precision.
float Q_Det2x2(float a, float b, float c, float d);
float Q_Det3x3(float a1, float a2, float a3, float b1, float b2, float b3, float c1, float c2, float c3);

class Q_Matrix4 {
  public:
    float m[16];

    Q_Matrix4() { SetIdentity(); }
    explicit Q_Matrix4(const Q_Quaternion& rotation);
    Q_Matrix4(const Q_Vec3& translation, const Q_Quaternion& rotation);
    Q_Matrix4(const Q_Matrix4&) = default;
    Q_Matrix4& operator=(const Q_Matrix4&) = default;
    ~Q_Matrix4() = default;

    void SetIdentity();
    void Zero();
    void Copy(const Q_Matrix4& other) { *this = other; }

    // this = this x other (this applied first).
    void Multiply(const Q_Matrix4& other);
    // this = other x this.
    void PreMultiply(const Q_Matrix4& other);
    void Transpose();
    float Determinant() const;
    // Replaces the matrix by its adjugate (the transposed cofactors).
    void Adjugate();
    // Note the result: 1 when the matrix is singular (the determinant within 1e-8
    // of 0, or not a number), the matrix then unchanged; 0 when it was inverted.
    int Invert();

    Q_Vec3& GetTranslation(Q_Vec3& out) const
    {
        out.Set(m[12], m[13], m[14]);
        return out;
    }
    void SetTranslation(const Q_Vec3& translation)
    {
        SetTranslationXYZ(translation.x, translation.y, translation.z);
    }
    void SetTranslationXYZ(float x, float y, float z)
    {
        m[12] = x;
        m[13] = y;
        m[14] = z;
    }
    void Translate(float x, float y, float z)
    {
        m[12] += x;
        m[13] += y;
        m[14] += z;
    }
    void GetAxes(Q_Vec3& xAxis, Q_Vec3& yAxis, Q_Vec3& zAxis) const;
    void SetAxes(const Q_Vec3& xAxis, const Q_Vec3& yAxis, const Q_Vec3& zAxis);

    // These write only the upper-left 3x3 (SetRotationX and SetRotationZ only
    // their four elements); everything else is kept.
    void SetRotation(const Q_Quaternion& rotation);
    void SetRotationTranslation(const Q_Quaternion& rotation, const Q_Vec3& translation);
    void SetAxisAngle(const Q_Vec3& axis, float radians);
    void SetAxisAngleDeg(const Q_Vec3& axis, float degrees);
    void SetAxisAngleDegXYZ(float x, float y, float z, float degrees);
    void SetRotationX(float radians);
    void SetRotationZ(float radians);
    void SetRotationXDeg(float degrees);
    void SetRotationZDeg(float degrees);

    Q_Quaternion& ToQuaternion(Q_Quaternion& out) const;

    // this = R x this for the rotation R.
    void RotateQuaternion(const Q_Quaternion& rotation);
    void RotateAxisAngle(const Q_Vec3& axis, float radians);
    void RotateAxisAngleDeg(const Q_Vec3& axis, float degrees);
    void RotateAxisAngleDegXYZ(float x, float y, float z, float degrees);
    // this = S x this, S the diagonal (v.x, v.y, v.z, 1).
    void Scale(const Q_Vec3& factors);
};

static_assert(sizeof(Q_Matrix4) == 64);
