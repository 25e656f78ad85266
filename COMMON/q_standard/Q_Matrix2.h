// A 2-D rotation stored as (cos, sin, -sin, cos); a positive angle turns +x
// towards +y.  The default is the identity.
#pragma once

class Q_Matrix2 {
  public:
    float m[4];

    Q_Matrix2() : m{1.0f, 0.0f, 0.0f, 1.0f} {}

    // Sine and cosine in double precision, stored as floats.
    void SetRotation(float radians);
    void SetRotationDeg(float degrees);
    // Rotates the point in place.
    void Transform(float& x, float& y) const
    {
        float px = x, py = y;
        x = m[0] * px + m[2] * py;
        y = m[1] * px + m[3] * py;
    }
};
