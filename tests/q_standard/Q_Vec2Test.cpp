/*
 * Checks that a default Q_Vec2 is zero and that Lerp holds its factor between 0 and 1.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Q_Vec2.h"

TEST(Q_Vec2, DefaultIsZero)
{
    Q_Vec2 v;
    EXPECT_EQ(0.0f, v.x);
    EXPECT_EQ(0.0f, v.y);
}

TEST(Q_Vec2, LerpClampsItsFactor)
{
    const Q_Vec2 a(1.0f, 2.0f), b(3.0f, 6.0f);
    struct Case {
        float t;
        float x, y;
    };
    // NaN counts as 0 and gives a; 0.25 gives 1 + 0.25 * 2 = 1.5.
    const Case cases[] = {
        {-1.0f, 1.0f, 2.0f}, {std::nanf(""), 1.0f, 2.0f}, {0.25f, 1.5f, 3.0f}, {2.0f, 3.0f, 6.0f}};
    for (const Case& c : cases) {
        Q_Vec2 v;
        v.Lerp(a, b, c.t);
        EXPECT_EQ(c.x, v.x) << c.t;
        EXPECT_EQ(c.y, v.y) << c.t;
    }
}
