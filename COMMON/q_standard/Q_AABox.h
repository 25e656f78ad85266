// Axis-aligned box: half extents, then centre.  The particle system keeps its
// bounds in it.
#pragma once

#include "Q_Vec3.h"

class Q_AABox {
  public:
    Q_Vec3 halfExtents;
    Q_Vec3 centre;

    Q_AABox() = default;

    // Half extents = |size| / 2 per axis.
    void SetCentreSize(const Q_Vec3& centre_, const Q_Vec3& size);
    Q_AABox& Copy(const Q_AABox& other)
    {
        halfExtents = other.halfExtents;
        centre = other.centre;
        return *this;
    }
};

static_assert(sizeof(Q_AABox) == 24);
