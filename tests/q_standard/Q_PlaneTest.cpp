/*
 * Checks the height and signed distance a plane gives, and how its coefficients follow from a
 * normal and a point.
 */
#include <gtest/gtest.h>

#include "Q_Plane.h"

TEST(Q_Plane, DefaultIsTheGroundPlane)
{
    Q_Plane plane;
    EXPECT_EQ(0.0f, plane.GetHeight(12.0f, -7.0f));
    EXPECT_EQ(3.0f, plane.GetDistance(Q_Vec3(5.0f, 5.0f, 3.0f)));
}

TEST(Q_Plane, FromNormalAndPoint)
{
    Q_Plane plane;
    plane.SetFromNormalPoint(Q_Vec3(0.0f, 0.0f, 1.0f), Q_Vec3(0.0f, 0.0f, 5.0f));
    EXPECT_EQ(5.0f, plane.GetHeight(3.0f, 4.0f));
    EXPECT_EQ(-5.0f, plane.d);

    // The normal is kept as given, not normalised.
    plane.SetFromNormalPoint(Q_Vec3(0.0f, 2.0f, 2.0f), Q_Vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(2.0f, plane.b);
    // d is minus the dot product of normal and point: -(2 * 1) = -2. At y = 2, 2 * 2 + 2z - 2 = 0
    // gives z = -1.
    EXPECT_EQ(-2.0f, plane.d);
    EXPECT_EQ(-1.0f, plane.GetHeight(0.0f, 2.0f));
}
