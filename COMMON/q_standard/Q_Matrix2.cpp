/*
 * Fills the 2-D rotation from an angle in radians; the degree form converts first and takes the
 * same path.
 */
#include "Q_Matrix2.h"

#include <cmath>

#include "Q_Math.h"

void Q_Matrix2::SetRotation(float radians)
{
    float c = static_cast<float>(std::cos(static_cast<double>(radians)));
    float s = static_cast<float>(std::sin(static_cast<double>(radians)));
    m[0] = c;
    m[1] = s;
    m[2] = -s;
    m[3] = c;
}

void Q_Matrix2::SetRotationDeg(float degrees)
{
    SetRotation(degrees * Q_DEG_TO_RAD);
}
