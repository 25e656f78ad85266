// The box outline gizmo: twelve unlit lines around a box centred on the
// origin of the current world transform, with the "Q_RUTBox" material.  The
// oriented box draws itself with it.
#pragma once

class Q_Color;

// The outline of a box of sizeX x sizeY x sizeZ: the top rectangle, the four
// vertical edges from top to bottom, then the bottom rectangle.
void Q_RUTDrawBox(float sizeX, float sizeY, float sizeZ, const Q_Color& colour);
