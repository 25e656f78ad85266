// A flat rectangle facing +z, two triangles of four vertices in the current
// world transform, lit as the current lighting says.  The flag marker stands
// on one.
#pragma once

#include "Q_Color.h"
#include "Q_RUTVertex.h"

class Q_Material;

class Q_RUTPlate {
  public:
    Q_RutMeshVertex vertices[4]; // counter-clockwise from (-x/2, -y/2)
    float halfSizeX = 0.0f;
    float halfSizeY = 0.0f;
    Q_Color colour;
    Q_Material* material = nullptr;

    // 1.5 x 1.5 at height 0 in green, no material.
    Q_RUTPlate();

    // Corners (-x/2, -y/2), (x/2, -y/2), (x/2, y/2), (-x/2, y/2) at the height,
    // normal (0, 0, 1), texture pairs (0, 1), (1, 1), (1, 0), (0, 0).
    void Set(float sizeX, float sizeY, const Q_Color& colour_, float height);
    // The colour into all four vertices.
    void SetColor(const Q_Color& colour_);
    // The own material (or none: the current one cleared), then the triangles
    // 0, 1, 2 and 2, 3, 0.
    void Draw();
};
