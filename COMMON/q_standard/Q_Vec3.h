// Three-component float vector: points and directions in world space (x and y
// on the ground, z up).  A plain value; all arithmetic is single precision
// unless a member says otherwise.
#pragma once

class Q_Matrix4;
class Q_SphericalCoord;

class Q_Vec3 {
  public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Q_Vec3() = default;
    Q_Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    Q_Vec3& Set(float x_, float y_, float z_)
    {
        x = x_;
        y = y_;
        z = z_;
        return *this;
    }
    void Clear() { x = y = z = 0.0f; }

    // The square root is taken in double precision of the float sum of squares.
    float Length() const;
    float LengthSquared() const { return x * x + y * y + z * z; }
    // Unchanged when the length is exactly 0; otherwise times the float 1 / length.
    void Normalize();
    void Negate()
    {
        x = -x;
        y = -y;
        z = -z;
    }
    void Negated(Q_Vec3& out) const { out.Set(-x, -y, -z); }
    float Distance(const Q_Vec3& other) const;
    // Ground-plane distance squared.
    float DistanceSquaredXY(const Q_Vec3& other) const
    {
        float dx = other.x - x;
        float dy = other.y - y;
        return dx * dx + dy * dy;
    }
    // this = a x b
    void Cross(const Q_Vec3& a, const Q_Vec3& b);
    // this = a + (b - a) t, t clamped to 0..1 (a t that is not at least 0 counts as 0).
    void Lerp(const Q_Vec3& a, const Q_Vec3& b, float t);

    // Multiplies by the float reciprocal of f.
    Q_Vec3& operator/=(float f);
    // True division of each component.
    Q_Vec3 operator/(float f) const { return Q_Vec3(x / f, y / f, z / f); }

    // This point times the matrix as a row vector, translation included.
    void Transform(const Q_Matrix4& matrix);
    void SetFromSpherical(const Q_SphericalCoord& coordinate);
};

static_assert(sizeof(Q_Vec3) == 12);
