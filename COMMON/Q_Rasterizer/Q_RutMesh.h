// A triangle mesh for overlays, built by the caller one triangle at a time
// and drawn in one call with the "Q_RutMesh" material; lighting is left as it
// is.  Three vertices per triangle, each with the triangle's face normal.
#pragma once

#include <cstdint>

#include "Q_Array.h"
#include "Q_RUTVertex.h"

class Q_Color;

class Q_RutMesh {
  public:
    Q_Array<Q_RutMeshVertex> vertices;

    Q_RutMesh();

    // Empties the mesh with new array sizes (an initial capacity of 0 counts
    // as 1).
    void Reset(uint32_t initialCapacity, uint32_t growth);
    // Appends the corners with the normal of (c1 - c0) x (c2 - c0) (the two
    // edges normalised first) and the texture pairs (0, 1), (1, 1), (0, 0).
    void AddTriangle(const Q_Vec3& c0, const Q_Vec3& c1, const Q_Vec3& c2, const Q_Color& k0,
                     const Q_Color& k1, const Q_Color& k2);
    // The same with one colour at all three corners.
    void AddTriangle(const Q_Vec3& c0, const Q_Vec3& c1, const Q_Vec3& c2, const Q_Color& colour)
    {
        AddTriangle(c0, c1, c2, colour, colour, colour);
    }
    // The mesh as a triangle list; nothing while it holds fewer than 3 vertices.
    void Draw();
};
