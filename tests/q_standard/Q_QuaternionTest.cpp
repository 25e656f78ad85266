/*
 * Checks quaternion rotation against known turns and against the matrix built from the same
 * quaternion. Components are given in the order w, x, y, z. Products, rotations and conjugation
 * work in place on their object or argument, so the tests copy a value first wherever they need it
 * again. Results that pass through trigonometry are compared with a tolerance, while results that
 * must agree exactly use a tolerance of zero.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Q_Matrix4.h"
#include "Q_Quaternion.h"

namespace {

// A tolerance of zero demands equal values but still lets -0 pass for 0, which the product and
// conjugate tests rely on.
void ExpectQuaternion(const Q_Quaternion& q, float w, float x, float y, float z, float tolerance = 1e-6f)
{
    EXPECT_NEAR(w, q.w, tolerance);
    EXPECT_NEAR(x, q.x, tolerance);
    EXPECT_NEAR(y, q.y, tolerance);
    EXPECT_NEAR(z, q.z, tolerance);
}

void ExpectPoint(const Q_Vec3& p, float x, float y, float z)
{
    EXPECT_NEAR(x, p.x, 1e-6f);
    EXPECT_NEAR(y, p.y, 1e-6f);
    EXPECT_NEAR(z, p.z, 1e-6f);
}

Q_Quaternion QuarterTurnAboutZ()
{
    Q_Quaternion q;
    q.SetAxisAngle(Q_Vec3(0.0f, 0.0f, 1.0f), 1.5707964f);
    return q;
}

} // namespace

TEST(Q_Quaternion, DefaultIsTheIdentity)
{
    Q_Quaternion q;
    ExpectQuaternion(q, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
}

TEST(Q_Quaternion, AxisAngleNormalisesTheAxis)
{
    Q_Quaternion q;
    q.SetAxisAngle(Q_Vec3(0.0f, 0.0f, 5.0f), 1.5707964f);
    ExpectQuaternion(q, 0.70710677f, 0.0f, 0.0f, 0.70710677f);
    Q_Quaternion byConstructor(Q_Vec3(0.0f, 0.0f, 5.0f), 1.5707964f);
    // The comparison is exact, so the constructor and SetAxisAngle must arrive at the same floats,
    // not merely close ones.
    EXPECT_FALSE(byConstructor != q);
}

TEST(Q_Quaternion, QuarterTurnAboutZTurnsXIntoY)
{
    Q_Quaternion q = QuarterTurnAboutZ();
    Q_Vec3 v(1.0f, 0.0f, 0.0f);
    // The vector is rotated in place and returned by reference, hence the comparison of addresses.
    EXPECT_EQ(&v, &q.RotateVector(v));
    ExpectPoint(v, 0.0f, 1.0f, 0.0f);

    Q_Matrix4 m;
    // With the matrix zeroed first, the 1 found in m[15] below can only have been written by
    // ToMatrix.
    m.Zero();
    EXPECT_EQ(&m, &q.ToMatrix(m));
    Q_Vec3 p(1.0f, 0.0f, 0.0f);
    p.Transform(m);
    ExpectPoint(p, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(1.0f, m.m[15]);
    EXPECT_EQ(0.0f, m.m[3]);
    EXPECT_EQ(0.0f, m.m[12]);
}

TEST(Q_Quaternion, RotateVectorAgreesWithTheMatrix)
{
    Q_Quaternion q;
    q.SetAxisAngleDegXYZ(1.0f, -2.0f, 0.5f, 73.0f);
    Q_Matrix4 m;
    q.ToMatrix(m);
    // byMatrix takes its copy before RotateVector overwrites byQuaternion, so both paths start
    // from the same point.
    Q_Vec3 byQuaternion(0.3f, -1.2f, 2.0f), byMatrix = byQuaternion;
    q.RotateVector(byQuaternion);
    byMatrix.Transform(m);
    ExpectPoint(byQuaternion, byMatrix.x, byMatrix.y, byMatrix.z);
}

TEST(Q_Quaternion, MultiplyIsTheHamiltonProductWithThisOnTheLeft)
{
    // i j = k, j i = -k.
    Q_Quaternion i(0.0f, 1.0f, 0.0f, 0.0f), j(0.0f, 0.0f, 1.0f, 0.0f);
    Q_Quaternion ij = i;
    ij.Multiply(j);
    ExpectQuaternion(ij, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    Q_Quaternion ji = j;
    ji *= i;
    ExpectQuaternion(ji, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f);

    // Two quarter turns about z make a half turn.
    Q_Quaternion q = QuarterTurnAboutZ();
    // The argument is the object itself, so Multiply must read the old components before it
    // overwrites them.
    q.Multiply(q);
    Q_Vec3 v(1.0f, 0.0f, 0.0f);
    q.RotateVector(v);
    ExpectPoint(v, -1.0f, 0.0f, 0.0f);
}

TEST(Q_Quaternion, ProductOperatorChangesItsLeftOperand)
{
    Q_Quaternion left(0.0f, 1.0f, 0.0f, 0.0f);
    Q_Quaternion right(0.0f, 0.0f, 1.0f, 0.0f);
    // operator* stores the product in left and returns the same value, so left no longer holds i
    // afterwards but k.
    Q_Quaternion product = left * right;
    EXPECT_FALSE(product != left);
    ExpectQuaternion(left, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
}

TEST(Q_Quaternion, ConjugateAndInequality)
{
    Q_Quaternion q(0.5f, 0.1f, 0.2f, 0.3f);
    Q_Quaternion c = q;
    c.Conjugate();
    ExpectQuaternion(c, 0.5f, -0.1f, -0.2f, -0.3f, 0.0f);
    EXPECT_TRUE(c != q);
    c.Conjugate();
    EXPECT_FALSE(c != q);
    Q_Quaternion negativeZero(0.5f, 0.1f, 0.2f, -0.0f), zero(0.5f, 0.1f, 0.2f, 0.0f);
    // Components compare as floats, where -0 equals 0; a comparison of raw bytes would call these
    // two different.
    EXPECT_FALSE(negativeZero != zero);
}

TEST(Q_Quaternion, RotateByMatrixAndByAxisAngleComposeOnTheRight)
{
    Q_Quaternion a;
    a.RotateAxisAngleDeg(Q_Vec3(0.0f, 0.0f, 1.0f), 90.0f);
    Q_Quaternion b = QuarterTurnAboutZ();
    ExpectQuaternion(a, b.w, b.x, b.y, b.z);

    Q_Matrix4 m;
    m.SetRotationXDeg(90.0f);
    Q_Quaternion fromMatrix(m);
    Q_Quaternion expected = a;
    expected.Multiply(fromMatrix);
    a.RotateByMatrix(m);
    // RotateByMatrix must equal a conversion to a quaternion followed by Multiply, to the last
    // bit.
    ExpectQuaternion(a, expected.w, expected.x, expected.y, expected.z, 0.0f);
}

TEST(Q_Quaternion, AxisAngleOfTheIdentityIsZeroAboutZ)
{
    // The nines show that both outputs are written even though the identity has no axis of its
    // own.
    Q_Vec3 axis(9.0f, 9.0f, 9.0f);
    float angle = 9.0f;
    Q_Quaternion().GetAxisAngle(axis, angle);
    ExpectPoint(axis, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(0.0f, angle);
}

TEST(Q_Quaternion, AxisAngleRoundTrip)
{
    Q_Quaternion q;
    q.SetAxisAngleDeg(Q_Vec3(0.0f, 3.0f, 4.0f), 60.0f);
    Q_Vec3 axis;
    float degrees;
    q.GetAxisAngleDeg(axis, degrees);
    // The axis (0, 3, 4) has length 5 and comes back normalised as (0, 0.6, 0.8).
    ExpectPoint(axis, 0.0f, 0.6f, 0.8f);
    EXPECT_NEAR(60.0f, degrees, 1e-4f);
}

TEST(Q_Quaternion, SlerpTakesTheShorterArc)
{
    Q_Quaternion q;
    q.SetAxisAngleDeg(Q_Vec3(1.0f, 2.0f, 3.0f), 50.0f);
    // q and -q are the same rotation, but their dot product is -1. Slerp has to flip the sign of
    // one end; otherwise t = 1 would end at -q and fail the comparison.
    Q_Quaternion minusQ(-q.w, -q.x, -q.y, -q.z);
    for (float t : {0.0f, 0.3f, 1.0f}) {
        Q_Quaternion s;
        s.Slerp(q, minusQ, t);
        ExpectQuaternion(s, q.w, q.x, q.y, q.z);
    }
}

TEST(Q_Quaternion, SlerpHalfwayToAQuarterTurnIsAnEighthTurn)
{
    Q_Quaternion s;
    s.Slerp(Q_Quaternion(), QuarterTurnAboutZ(), 0.5f);
    // A quaternion holds half the angle: an eighth turn is pi/4, so the cosine and sine are taken
    // of pi/8 = 0.39269908.
    ExpectQuaternion(s, std::cos(0.39269908f), 0.0f, 0.0f, std::sin(0.39269908f));
}

TEST(Q_Quaternion, SlerpClampsItsFactor)
{
    Q_Quaternion from, to = QuarterTurnAboutZ(), s;
    s.Slerp(from, to, -2.0f);
    ExpectQuaternion(s, 1.0f, 0.0f, 0.0f, 0.0f);
    // A NaN factor counts as 0 and gives the start, so it cannot spread into the result.
    s.Slerp(from, to, std::nanf(""));
    ExpectQuaternion(s, 1.0f, 0.0f, 0.0f, 0.0f);
    s.Slerp(from, to, 3.0f);
    ExpectQuaternion(s, to.w, to.x, to.y, to.z);
}
