/*
 * Checks a 2x2 matrix that transforms two floats in place: the default leaves them unchanged, and
 * 90 degrees turns (1, 0) into (0, 1).
 */
#include <gtest/gtest.h>

#include "Q_Matrix2.h"

TEST(Q_Matrix2, DefaultIsTheIdentity)
{
    Q_Matrix2 m;
    float x = 3.0f, y = -4.0f;
    m.Transform(x, y);
    EXPECT_EQ(3.0f, x);
    EXPECT_EQ(-4.0f, y);
}

TEST(Q_Matrix2, PositiveAngleTurnsXTowardsY)
{
    Q_Matrix2 m;
    m.SetRotationDeg(90.0f);
    float x = 1.0f, y = 0.0f;
    m.Transform(x, y);
    EXPECT_NEAR(0.0f, x, 1e-7f);
    EXPECT_FLOAT_EQ(1.0f, y);
    EXPECT_EQ(-m.m[1], m.m[2]);
    EXPECT_EQ(m.m[0], m.m[3]);
}
