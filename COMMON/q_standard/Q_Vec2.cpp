/*
 * Interpolates component by component; a or b may be this vector.
 */
#include "Q_Vec2.h"

void Q_Vec2::Lerp(const Q_Vec2& a, const Q_Vec2& b, float t)
{
    if (!(t >= 0.0f))
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    Set(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}
