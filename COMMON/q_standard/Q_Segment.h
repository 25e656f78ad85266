// A line segment that is clipped in place to axis slabs (terrain picking clips
// its picking segment to the terrain's extent with both).
#pragma once

#include "Q_Vec3.h"

class Q_Segment {
  public:
    Q_Vec3 start;
    Q_Vec3 end;

    Q_Segment() = default;
    Q_Segment(const Q_Vec3& start_, const Q_Vec3& end_) : start(start_), end(end_) {}

    // Clips to min <= x <= max, interpolating y and z; false (segment unchanged)
    // when it lies wholly outside.
    bool ClipX(float min, float max);
    // Clips to min <= y <= max, interpolating x and z.
    bool ClipY(float min, float max);
};
