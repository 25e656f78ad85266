/*
 * Builds, combines, inverts and decomposes the 4x4 transforms. The rotation setters overwrite
 * elements of the upper-left 3x3 in place and rely on the rest being set up beforehand, which the
 * constructors do by starting from the identity. The Rotate functions build such a matrix and put
 * it in front of the current one through PreMultiply. Inversion divides the adjugate by the
 * determinant, both assembled from the same 3x3 minors. For a unit quaternion, ToQuaternion
 * reverses WriteRotation up to the sign of all four components.
 */
#include "Q_Matrix4.h"

#include <cmath>

#include "Q_Math.h"
#include "Q_Quaternion.h"

float Q_Det2x2(float a, float b, float c, float d)
{
    float ad = a * d;
    float bc = b * c;
    return ad - bc;
}

float Q_Det3x3(float a1, float a2, float a3, float b1, float b2, float b3, float c1, float c2, float c3)
{
    // Expansion along the first row (a1 a2 a3).
    float t1 = a1 * Q_Det2x2(b2, b3, c2, c3);
    float t2 = a2 * Q_Det2x2(b1, b3, c1, c3);
    float t3 = a3 * Q_Det2x2(b1, b2, c1, c2);
    return t1 - t2 + t3;
}

namespace {

// The determinant of the 3x3 minor of m without row `row` and column `column`.
float Minor(const float* m, int row, int column)
{
    float e[9];
    int n = 0;
    for (int r = 0; r < 4; ++r) {
        if (r == row)
            continue;
        for (int c = 0; c < 4; ++c) {
            if (c != column)
                e[n++] = m[4 * r + c];
        }
    }
    return Q_Det3x3(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]);
}

// The rotation part from a quaternion into the upper-left 3x3.
void WriteRotation(float* m, const Q_Quaternion& q)
{
    // The doubled products give a pure rotation only for a unit quaternion; nothing here
    // normalises it. For z = w = 0.7071, zz and wz are both about 1, so row 0 becomes (0, 1, 0):
    // +x turns to +y.
    float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
    float xx = q.x * x2, xy = q.x * y2, xz = q.x * z2;
    float yy = q.y * y2, yz = q.y * z2, zz = q.z * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;

    m[0] = 1.0f - (yy + zz);
    m[1] = xy + wz;
    m[2] = xz - wy;

    m[4] = xy - wz;
    m[5] = 1.0f - (xx + zz);
    m[6] = yz + wx;

    m[8] = xz + wy;
    m[9] = yz - wx;
    m[10] = 1.0f - (xx + yy);
}

// The rotation about the axis into the upper-left 3x3.
void WriteAxisAngle(float* m, const Q_Vec3& axis, float radians)
{
    Q_Vec3 n = axis;
    n.Normalize();
    float c = static_cast<float>(std::cos(static_cast<double>(radians)));
    float s = static_cast<float>(std::sin(static_cast<double>(radians)));
    float t = 1.0f - c;

    m[0] = t * n.x * n.x + c;
    m[1] = t * n.x * n.y + s * n.z;
    m[2] = t * n.x * n.z - s * n.y;

    m[4] = t * n.x * n.y - s * n.z;
    m[5] = t * n.y * n.y + c;
    m[6] = t * n.y * n.z + s * n.x;

    m[8] = t * n.x * n.z + s * n.y;
    m[9] = t * n.y * n.z - s * n.x;
    m[10] = t * n.z * n.z + c;
}

// out = a x b; out may be a or b.
void Product(const float* a, const float* b, float* out)
{
    // The full product is gathered here first; writing straight to out would overwrite elements
    // that later sums still read when Multiply or PreMultiply passes m as both input and output.
    float r[16];
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            r[4 * row + column] = a[4 * row] * b[column] + a[4 * row + 1] * b[4 + column] +
                                  a[4 * row + 2] * b[8 + column] + a[4 * row + 3] * b[12 + column];
        }
    }
    for (int i = 0; i < 16; ++i)
        out[i] = r[i];
}

} // namespace

Q_Matrix4::Q_Matrix4(const Q_Quaternion& rotation)
{
    // SetRotation leaves the fourth row and column alone, so they must already hold identity
    // values.
    SetIdentity();
    SetRotation(rotation);
}

Q_Matrix4::Q_Matrix4(const Q_Vec3& translation, const Q_Quaternion& rotation)
{
    SetIdentity();
    SetTranslation(translation);
    SetRotation(rotation);
}

void Q_Matrix4::SetIdentity()
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void Q_Matrix4::Zero()
{
    for (float& element : m)
        element = 0.0f;
}

void Q_Matrix4::Multiply(const Q_Matrix4& other)
{
    Product(m, other.m, m);
}

void Q_Matrix4::PreMultiply(const Q_Matrix4& other)
{
    Product(other.m, m, m);
}

void Q_Matrix4::Transpose()
{
    // Each pair is an element above the diagonal and its mirror, 4r + c and 4c + r; listing a pair
    // in both orders would swap it back.
    static constexpr int kPairs[6][2] = {{1, 4}, {2, 8}, {3, 12}, {6, 9}, {7, 13}, {11, 14}};
    for (const auto& pair : kPairs) {
        float kept = m[pair[0]];
        m[pair[0]] = m[pair[1]];
        m[pair[1]] = kept;
    }
}

float Q_Matrix4::Determinant() const
{
    float t0 = m[0] * Minor(m, 0, 0);
    float t1 = m[1] * Minor(m, 0, 1);
    float t2 = m[2] * Minor(m, 0, 2);
    float t3 = m[3] * Minor(m, 0, 3);
    return t0 - t1 + t2 - t3;
}

void Q_Matrix4::Adjugate()
{
    // Minors are read from m throughout, so the results wait here until the last one is taken.
    float adjugate[16];
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float minor = Minor(m, row, column);
            // The cofactor of (row, column) goes to (column, row).
            adjugate[4 * column + row] = ((row + column) % 2 == 0) ? minor : -minor;
        }
    }
    for (int i = 0; i < 16; ++i)
        m[i] = adjugate[i];
}

int Q_Matrix4::Invert()
{
    float d = Determinant();
    // Written as a negated range test so that NaN, which fails both comparisons, also counts as
    // singular. The limit is absolute: a uniform scale of 0.001 has determinant 1e-9 and is
    // refused.
    if (!(d <= -1e-8f || d >= 1e-8f))
        return 1; // singular: left unchanged
    Adjugate();
    for (float& element : m)
        element /= d;
    return 0;
}

void Q_Matrix4::GetAxes(Q_Vec3& xAxis, Q_Vec3& yAxis, Q_Vec3& zAxis) const
{
    xAxis.Set(m[0], m[1], m[2]);
    yAxis.Set(m[4], m[5], m[6]);
    zAxis.Set(m[8], m[9], m[10]);
}

void Q_Matrix4::SetAxes(const Q_Vec3& xAxis, const Q_Vec3& yAxis, const Q_Vec3& zAxis)
{
    m[0] = xAxis.x;
    m[1] = xAxis.y;
    m[2] = xAxis.z;
    m[4] = yAxis.x;
    m[5] = yAxis.y;
    m[6] = yAxis.z;
    m[8] = zAxis.x;
    m[9] = zAxis.y;
    m[10] = zAxis.z;
}

void Q_Matrix4::SetRotation(const Q_Quaternion& rotation)
{
    WriteRotation(m, rotation);
}

void Q_Matrix4::SetRotationTranslation(const Q_Quaternion& rotation, const Q_Vec3& translation)
{
    SetRotation(rotation);
    SetTranslation(translation);
}

void Q_Matrix4::SetAxisAngle(const Q_Vec3& axis, float radians)
{
    WriteAxisAngle(m, axis, radians);
}

void Q_Matrix4::SetAxisAngleDeg(const Q_Vec3& axis, float degrees)
{
    SetAxisAngle(axis, degrees * Q_DEG_TO_RAD);
}

void Q_Matrix4::SetAxisAngleDegXYZ(float x, float y, float z, float degrees)
{
    SetAxisAngleDeg(Q_Vec3(x, y, z), degrees);
}

void Q_Matrix4::SetRotationX(float radians)
{
    float c = static_cast<float>(std::cos(static_cast<double>(radians)));
    float s = static_cast<float>(std::sin(static_cast<double>(radians)));
    // Turns +y towards +z. The other elements keep their values, so the result is a pure x
    // rotation only when they start as identity.
    m[5] = c;
    m[6] = s;
    m[9] = -s;
    m[10] = c;
}

void Q_Matrix4::SetRotationZ(float radians)
{
    float c = static_cast<float>(std::cos(static_cast<double>(radians)));
    float s = static_cast<float>(std::sin(static_cast<double>(radians)));
    m[0] = c;
    m[1] = s;
    m[4] = -s;
    m[5] = c;
}

void Q_Matrix4::SetRotationXDeg(float degrees)
{
    SetRotationX(degrees * Q_DEG_TO_RAD);
}

void Q_Matrix4::SetRotationZDeg(float degrees)
{
    SetRotationZ(degrees * Q_DEG_TO_RAD);
}

Q_Quaternion& Q_Matrix4::ToQuaternion(Q_Quaternion& out) const
{
    auto at = [this](int row, int column) { return m[4 * row + column]; };

    float trace = at(0, 0) + at(1, 1) + at(2, 2);
    // With a positive trace, s is twice w, so w is above 0.5 and the division by s is well
    // conditioned. The identity gives trace 3, s = 2 and w = 1.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f);
        float f = 0.5f / s;
        out.w = s / 2.0f;
        out.x = (at(1, 2) - at(2, 1)) * f;
        out.y = (at(2, 0) - at(0, 2)) * f;
        out.z = (at(0, 1) - at(1, 0)) * f;
        return out;
    }

    // The axis of the largest diagonal element (ties keep the lower axis), then
    // the next two cyclically.
    int i = (at(1, 1) > at(0, 0)) ? 1 : 0;
    if (at(2, 2) > at(i, i))
        i = 2;
    int j = (i + 1) % 3;
    int k = (j + 1) % 3;

    // For a rotation matrix, s is twice the magnitude of the largest of x, y and z. A half turn
    // about x has diagonal (1, -1, -1): i = 0, s = sqrt(1 + 2 + 1) = 2, and the result is x = -1
    // with w = 0.
    float s = std::sqrt(at(i, i) - (at(j, j) + at(k, k)) + 1.0f);
    float q[3];
    q[i] = s / 2.0f;
    float f = 0.0f;
    if (s != 0.0f)
        f = 0.5f / s;
    // Subtracted in the reverse order of the trace branch, so w is already negated to match the
    // negated x, y and z below.
    float w = (at(k, j) - at(j, k)) * f;
    q[j] = (at(i, j) + at(j, i)) * f;
    q[k] = (at(i, k) + at(k, i)) * f;

    // All four negated: the same rotation.
    out.w = w;
    out.x = -q[0];
    out.y = -q[1];
    out.z = -q[2];
    return out;
}

void Q_Matrix4::RotateQuaternion(const Q_Quaternion& rotation)
{
    // Its fourth row is (0, 0, 0, 1), so PreMultiply leaves this matrix's translation unchanged:
    // the turn comes before the existing transform.
    Q_Matrix4 r(rotation);
    PreMultiply(r);
}

void Q_Matrix4::RotateAxisAngle(const Q_Vec3& axis, float radians)
{
    Q_Matrix4 r;
    r.SetAxisAngle(axis, radians);
    PreMultiply(r);
}

void Q_Matrix4::RotateAxisAngleDeg(const Q_Vec3& axis, float degrees)
{
    RotateAxisAngle(axis, degrees * Q_DEG_TO_RAD);
}

void Q_Matrix4::RotateAxisAngleDegXYZ(float x, float y, float z, float degrees)
{
    RotateAxisAngleDeg(Q_Vec3(x, y, z), degrees);
}

void Q_Matrix4::Scale(const Q_Vec3& factors)
{
    // All four columns of rows 0 to 2 are scaled, while row 3 is skipped, so the translation stays
    // as it is.
    const float row[3] = {factors.x, factors.y, factors.z};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c)
            m[4 * r + c] *= row[r];
    }
}
