/*
 * Halves the absolute size, so a size of -4 gives 2.
 */
#include "Q_AABox.h"

#include <cmath>

void Q_AABox::SetCentreSize(const Q_Vec3& centre_, const Q_Vec3& size)
{
    halfExtents.Set(std::fabs(size.x) / 2.0f, std::fabs(size.y) / 2.0f, std::fabs(size.z) / 2.0f);
    centre = centre_;
}
