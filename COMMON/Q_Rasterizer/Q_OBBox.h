// Oriented bounding box: half extents, centre and rotation.  Models carry one
// per bone and placed objects one in the world; the editor picks with its ray
// test and selects with its ground-plane overlap test.  The box spans centre
// +/- the half extents along the three axes of its rotation.
//
// The object is kept in memory byte for byte as stored in the models' data:
// half extents x, y, z, centre x, y, z, rotation w, x, y, z (little-endian
// floats, 40 bytes).
#pragma once

#include "Q_Quaternion.h"
#include "Q_Vec3.h"

class Q_Color;
class Q_File;
class Q_Matrix4;

class Q_OBBox {
  public:
    Q_Vec3 halfExtents;
    Q_Vec3 centre;
    Q_Quaternion rotation;

    // Zero half extents and centre, the identity rotation.
    Q_OBBox() = default;

    void Clear();
    void Copy(const Q_OBBox& other) { *this = other; }
    // Half extents times the factors, component by component.
    void Scale(const Q_Vec3& factors);
    // Half extents = |maximum - minimum| / 2 per axis, centre = minimum + those
    // half extents (so a swapped pair moves the centre past the minimum); the
    // rotation is kept.
    void SetFromMinMax(const Q_Vec3& minimum, const Q_Vec3& maximum);
    void SetFromBounds(float minX, float maxX, float minY, float maxY, float minZ, float maxZ);
    // The centre is transformed as a point; the rotation becomes rotation times
    // the matrix's rotation.  Half extents are kept.
    void Transform(const Q_Matrix4& matrix);
    // centre -/+ half extents along the world axes (the rotation is ignored).
    void GetMinMax(Q_Vec3& minimum, Q_Vec3& maximum) const;

    // The stored form: three reads (or writes) of 12, 12 and 16 bytes.  0 when
    // one fails; a failed read leaves the box as it was.
    int Read(Q_File& file);
    int Write(Q_File& file) const;

    // The first point at which the ray origin + t direction, t >= 0, meets the
    // box, or the exit point when the origin lies inside (bounds included).  An
    // axis to which the ray runs parallel is hit only while the origin lies
    // within its slab.  1 on a hit with the point written (when given), else 0.
    int IntersectRay(const Q_Vec3& origin, const Q_Vec3& direction, Q_Vec3* hit) const;
    // The outline in the colour: the world matrix is set to the box's rotation
    // and centre (and stays so), then a box outline of twice the half extents.
    void Draw(const Q_Color& colour) const;

    // 1 when the boxes overlap in x and y, touching included; rotation and z
    // are ignored.
    int OverlapsXY(const Q_OBBox& other) const;
};

static_assert(sizeof(Q_OBBox) == 40);
