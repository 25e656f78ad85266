// A spherical coordinate: the azimuth is measured in the x-y plane from +x
// towards +y, the polar angle from +z, both in radians.
#pragma once

class Q_Vec3;

class Q_SphericalCoord {
  public:
    float radius = 0.0f;
    float azimuth = 0.0f;
    float polar = 0.0f;

    Q_SphericalCoord() = default;
    Q_SphericalCoord(float radius_, float azimuth_, float polar_)
        : radius(radius_), azimuth(azimuth_), polar(polar_)
    {
    }
    Q_SphericalCoord(const Q_SphericalCoord&) = default;
    Q_SphericalCoord& operator=(const Q_SphericalCoord&) = default;
    virtual ~Q_SphericalCoord();

    // The inverse of Q_Vec3::SetFromSpherical.
    void SetFromVector(const Q_Vec3& vector);
};
