// The ground grid gizmo: unlit lines in the plane z = 0, centred on the
// origin of the current world transform, with the "Q_RUTGrid" material.
#pragma once

class Q_Color;

// Lines parallel to y at x = -width/2, -width/2 + step, ... up to width/2,
// then lines parallel to x at y = -height/2, ... up to height/2, all in one
// line list.  A step that is not positive draws nothing.
void Q_RUTDrawGrid(float width, float height, float step, const Q_Color& colour);
