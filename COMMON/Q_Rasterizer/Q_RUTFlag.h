// The flag marker: a pennant on a pole standing on a small plate, the editor's
// marker for points in the world.  Q_RUTDrawFlag builds one per call; the
// flag sets the world transform itself and leaves it at the flag's rotation
// and position.
#pragma once

#include "Q_Color.h"
#include "Q_Quaternion.h"
#include "Q_RUTLine.h"
#include "Q_RUTPlate.h"
#include "Q_RUTVertex.h"
#include "Q_Vec3.h"

class Q_RUTFlag {
  public:
    Q_LitColorVertex pennant[6]; // the triangle facing -y, then the one facing +y
    Q_Color colour;
    Q_Vec3 position;
    Q_Quaternion rotation;
    Q_RUTLine pole;
    Q_RUTPlate base;

    // Red, at the origin, unturned: a pole of height 1 in white on a 0.5 x 0.5
    // plate at height 0.05, the pennant from the pole's top towards +x.
    Q_RUTFlag();

    // The colour and its packed word into the six pennant vertices.
    void SetColor(const Q_Color& colour_);
    // Turns the pennant toward the direction in the ground plane: the
    // rotation about +z by the direction's azimuth.  The direction's z is set
    // to 0.
    void TurnToward(Q_Vec3& direction);
    // The plate at the position (with the "RUTFLAG" material, or none), the
    // pennant turned and at the position, its outline in white over
    // everything, then the pole, all but the plate and pennant unlit.
    void Draw();
};

// A flag standing at the position, turned toward the direction, in the colour.
void Q_RUTDrawFlag(const Q_Vec3& position, const Q_Vec3& direction, const Q_Color& colour);
