// The line gizmo: one unlit line in the current world transform.  Q_RUTLine
// keeps its two vertices and a material of its own; Q_RUTDrawLine draws
// through one shared line with the "Q_RUTLine" material.
#pragma once

#include "Q_Color.h"
#include "Q_RUTVertex.h"
#include "Q_Vec3.h"

class Q_Material;

class Q_RUTLine {
  public:
    Q_ColorVertex vertices[2];
    Q_Vec3 from;
    Q_Vec3 to;
    Q_Color colour;
    Q_Material* material = nullptr;

    // From (0, 0, 0) to (1, 1, 1) in green, no material.
    Q_RUTLine();

    // Stores the three and rebuilds the two vertices.
    void Set(const Q_Vec3& from_, const Q_Vec3& to_, const Q_Color& colour_);
    // The line, unlit, with the own material.
    void Draw();
};

// One line through the shared line object (made on first use, kept to the end
// of the program), given the "Q_RUTLine" material or none.
void Q_RUTDrawLine(const Q_Vec3& from, const Q_Vec3& to, const Q_Color& colour);
