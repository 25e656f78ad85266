// The axis gizmo: three unlit lines from the origin along x (red), y (green)
// and z (blue), in the current world transform.  Q_RUTAxis keeps its vertices
// and a material of its own; Q_RUTDrawAxis builds them for one draw with the
// "Q_RUTAxis" material.
#pragma once

#include "Q_RUTVertex.h"

class Q_Material;

class Q_RUTAxis {
  public:
    Q_ColorVertex vertices[6]; // three lines: origin, end point
    float length = 1.0f;
    Q_Material* material = nullptr;

    // Length 1 in red, green and blue, no material.
    Q_RUTAxis();

    // The end points move to (length, 0, 0), (0, length, 0) and (0, 0, length).
    void SetLength(float length_);
    // The three lines, unlit, with the own material.
    void Draw();
};

// Three unlit lines from the origin, x in (1, 0, 0, alpha), y in (0, 1, 0,
// alpha) and z in (0, 0, 1, alpha).
void Q_RUTDrawAxis(float length, float alpha);
