/*
 * Checks the arithmetic of Q_Vec3 on small vectors whose results can be worked out by hand, and
 * its work with Q_Matrix4 and Q_SphericalCoord. Results that must come out exactly are compared
 * for equality, the rounded ones with a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Q_Matrix4.h"
#include "Q_SphericalCoord.h"
#include "Q_Vec3.h"

TEST(Q_Vec3, NormalizeLeavesTheZeroVectorAndScalesOthersToUnitLength)
{
    Q_Vec3 zero;
    zero.Normalize();
    EXPECT_EQ(0.0f, zero.x);
    EXPECT_EQ(0.0f, zero.y);
    EXPECT_EQ(0.0f, zero.z);

    // The length is sqrt(9 + 16) = 5, which gives 3 / 5 and 4 / 5.
    Q_Vec3 v(3.0f, 0.0f, 4.0f);
    v.Normalize();
    EXPECT_FLOAT_EQ(0.6f, v.x);
    EXPECT_EQ(0.0f, v.y);
    EXPECT_FLOAT_EQ(0.8f, v.z);
}

TEST(Q_Vec3, LengthTakesTheRootOfTheFloatSum)
{
    Q_Vec3 v(1.0f, 2.0f, 2.0f);
    EXPECT_EQ(3.0f, v.Length());
    EXPECT_EQ(9.0f, v.LengthSquared());
    EXPECT_EQ(3.0f, Q_Vec3(0.0f, 0.0f, 0.0f).Distance(v));
    // Only x and y count: 1 + 4 = 5, whatever the difference in z.
    EXPECT_EQ(5.0f, v.DistanceSquaredXY(Q_Vec3(0.0f, 0.0f, 100.0f)));
}

TEST(Q_Vec3, CrossOfXAndYIsZ)
{
    Q_Vec3 c;
    c.Cross(Q_Vec3(1.0f, 0.0f, 0.0f), Q_Vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(0.0f, c.x);
    EXPECT_EQ(0.0f, c.y);
    EXPECT_EQ(1.0f, c.z);

    // An operand may be the result itself.
    Q_Vec3 a(0.0f, 1.0f, 0.0f);
    // The operands must be read before the result is written: with x already set to 1, y would
    // become 0 * 0 - 1 * 1 = -1.
    a.Cross(a, Q_Vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(1.0f, a.x);
    EXPECT_EQ(0.0f, a.y);
    EXPECT_EQ(0.0f, a.z);
}

TEST(Q_Vec3, DivideAssignUsesTheReciprocalWhileDivideIsExact)
{
    // 5 x float(1 / 3) rounds to a different float than 5 / 3.
    Q_Vec3 v(5.0f, 3.0f, 0.0f);
    Q_Vec3 exact = v / 3.0f;
    v /= 3.0f;
    EXPECT_EQ(1.6666666f, exact.x);
    EXPECT_EQ(1.6666667f, v.x);
    EXPECT_NE(exact.x, v.x);
    EXPECT_EQ(1.0f, exact.y);
}

TEST(Q_Vec3, NegateAndNegated)
{
    Q_Vec3 v(1.0f, -2.0f, 3.0f);
    Q_Vec3 out;
    v.Negated(out);
    EXPECT_EQ(-1.0f, out.x);
    EXPECT_EQ(2.0f, out.y);
    EXPECT_EQ(-3.0f, out.z);
    EXPECT_EQ(1.0f, v.x);
    v.Negate();
    EXPECT_EQ(-1.0f, v.x);
}

TEST(Q_Vec3, LerpClampsItsFactor)
{
    Q_Vec3 a(0.0f, 0.0f, 0.0f), b(10.0f, 20.0f, 30.0f), v;
    v.Lerp(a, b, -1.0f);
    EXPECT_EQ(0.0f, v.x);
    // NaN takes the lower end of the range, as -1 does.
    v.Lerp(a, b, std::nanf(""));
    EXPECT_EQ(0.0f, v.y);
    v.Lerp(a, b, 2.0f);
    EXPECT_EQ(30.0f, v.z);
    v.Lerp(a, b, 0.5f);
    EXPECT_EQ(10.0f, v.y);
}

TEST(Q_Vec3, TransformMultipliesARowVectorWithTheTranslation)
{
    Q_Matrix4 m;
    m.SetRotationZDeg(90.0f);
    m.SetTranslationXYZ(10.0f, 20.0f, 30.0f);
    Q_Vec3 p(1.0f, 0.0f, 2.0f);
    // The rotation turns (1, 0) into (0, 1), then the translation is added: (0 + 10, 1 + 20, 2 +
    // 30).
    p.Transform(m);
    EXPECT_NEAR(10.0f, p.x, 1e-5f);
    EXPECT_NEAR(21.0f, p.y, 1e-5f);
    EXPECT_EQ(32.0f, p.z);
}

TEST(Q_Vec3, SphericalCoordinatesRoundTrip)
{
    // The radius is sqrt(1 + 1 + 2) = 2 and both angles are pi / 4. At 45 degrees the polar angle
    // has the same value from the z axis as from the xy plane, so only the way back shows that
    // both conversions agree.
    Q_Vec3 v(1.0f, 1.0f, std::sqrt(2.0f));
    Q_SphericalCoord s;
    s.SetFromVector(v);
    EXPECT_FLOAT_EQ(2.0f, s.radius);
    EXPECT_FLOAT_EQ(0.7853982f, s.azimuth);
    EXPECT_FLOAT_EQ(0.7853982f, s.polar);

    Q_Vec3 back;
    back.SetFromSpherical(s);
    EXPECT_NEAR(v.x, back.x, 1e-6f);
    EXPECT_NEAR(v.y, back.y, 1e-6f);
    EXPECT_NEAR(v.z, back.z, 1e-6f);
}
