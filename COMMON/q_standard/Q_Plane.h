// A plane a x + b y + c z + d = 0; (a, b, c) is its normal, normalised by the
// caller where a true distance is wanted.  The default is the ground plane z = 0.
#pragma once

#include "Q_Vec3.h"

class Q_Plane {
  public:
    float a;
    float b;
    float c;
    float d;

    Q_Plane() : a(0.0f), b(0.0f), c(1.0f), d(0.0f) {}
    Q_Plane(float a_, float b_, float c_, float d_) : a(a_), b(b_), c(c_), d(d_) {}

    // a x + b y + c z + d: the signed distance when the normal has length 1.
    float GetDistance(const Q_Vec3& point) const { return a * point.x + b * point.y + c * point.z + d; }
    // The z of the plane above the ground point (x, y); c must not be 0.
    float GetHeight(float x, float y) const { return -(a * x + b * y + d) / c; }
    // The normal is taken as given (not normalised); d = -(normal . point).
    void SetFromNormalPoint(const Q_Vec3& normal, const Q_Vec3& point);
};
