/*
 * Checks a 4x4 matrix held as 16 floats, with the translation in elements 12 to 14, and its
 * conversions to and from quaternions. Points act as row vectors, so in a product the left matrix
 * applies first, and the tests of order depend on that. The tests fill a matrix from a literal
 * array or a setter, then compare elements or a transformed point. The tolerance is zero where
 * exact results are expected and about 1e-6 where rounding comes in.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Q_Matrix4.h"
#include "Q_Quaternion.h"

namespace {

// Taking a reference to an array of 16 makes an array of another size a compile error.
Q_Matrix4 FromElements(const float (&elements)[16])
{
    Q_Matrix4 m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = elements[i];
    return m;
}

// With the default tolerance of 0 the values must be equal, though 0 and -0 still match.
void ExpectElements(const Q_Matrix4& m, const float (&elements)[16], float tolerance = 0.0f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(elements[i], m.m[i], tolerance) << "element " << i;
}

void ExpectPoint(const Q_Vec3& p, float x, float y, float z, float tolerance = 1e-6f)
{
    EXPECT_NEAR(x, p.x, tolerance);
    EXPECT_NEAR(y, p.y, tolerance);
    EXPECT_NEAR(z, p.z, tolerance);
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A matrix with small integer elements, so that its determinant and adjugate
// are exact in single precision.
const float kGeneral[16] = {2, 1, 0, 1, 0, 3, 1, 0, 1, 0, 2, 1, 1, 2, 0, 4};

} // namespace

TEST(Q_Matrix4, ConstructsTheIdentity)
{
    ExpectElements(Q_Matrix4(), kIdentity);
    Q_Matrix4 m;
    // Zeroed first, so the ones on the diagonal cannot be left over from the constructor.
    m.Zero();
    m.SetIdentity();
    ExpectElements(m, kIdentity);
}

TEST(Q_Matrix4, InvertOfANearlySingularMatrixReportsOneAndKeepsIt)
{
    const float elements[16] = {5e-9f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    Q_Matrix4 m = FromElements(elements);
    EXPECT_EQ(5e-9f, m.Determinant());
    // Invert returns 1 on failure and 0 on success, the reverse of a bool. On failure the elements
    // stay as they were.
    EXPECT_EQ(1, m.Invert());
    ExpectElements(m, elements);

    Q_Matrix4 zero;
    zero.Zero();
    EXPECT_EQ(1, zero.Invert());

    Q_Matrix4 notANumber;
    // Element 5 is on the diagonal, so the NaN reaches the determinant. Comparisons with NaN are
    // false, so a plain "smaller than the limit" test would let it through.
    notANumber.m[5] = std::nanf("");
    EXPECT_EQ(1, notANumber.Invert());
    EXPECT_TRUE(std::isnan(notANumber.m[5]));
}

TEST(Q_Matrix4, InvertOfATranslationReportsZeroAndTranslatesBack)
{
    Q_Matrix4 m;
    m.SetTranslationXYZ(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(0, m.Invert());
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1};
    ExpectElements(m, expected);
}

TEST(Q_Matrix4, InvertTimesTheMatrixIsTheIdentity)
{
    Q_Matrix4 m = FromElements(kGeneral);
    Q_Matrix4 inverse = m;
    // A failed inversion would leave a plain copy here and make the product below meaningless,
    // hence ASSERT.
    ASSERT_EQ(0, inverse.Invert());
    m.Multiply(inverse);
    ExpectElements(m, kIdentity, 1e-6f);
}

TEST(Q_Matrix4, DeterminantAndAdjugateOfAnIntegerMatrix)
{
    Q_Matrix4 m = FromElements(kGeneral);
    float d = m.Determinant();
    EXPECT_EQ(47.0f, d);
    Q_Matrix4 product = m;
    Q_Matrix4 adjugate = m;
    adjugate.Adjugate();
    // A matrix times its adjugate is the determinant times the identity, which gives 47 along the
    // diagonal.
    product.Multiply(adjugate);
    const float scaled[16] = {47, 0, 0, 0, 0, 47, 0, 0, 0, 0, 47, 0, 0, 0, 0, 47};
    ExpectElements(product, scaled);
    EXPECT_EQ(2.0f * 1.0f * 1.0f, Q_Det2x2(2.0f, 3.0f, 0.0f, 1.0f));
    // The rows are those of diag(1, 1, 3) with the first two swapped, which flips the sign of 3.
    EXPECT_EQ(-3.0f, Q_Det3x3(0, 1, 0, 1, 0, 0, 0, 0, 3));
}

TEST(Q_Matrix4, MultiplyAppliesThisFirst)
{
    Q_Matrix4 a;
    a.SetTranslationXYZ(1.0f, 0.0f, 0.0f);
    Q_Matrix4 b;
    b.SetRotationZDeg(90.0f);

    Q_Matrix4 ab = a;
    ab.Multiply(b);
    Q_Vec3 p(0.0f, 0.0f, 0.0f);
    p.Transform(ab);
    // The origin moves to (1, 0, 0) and the quarter turn takes it to (0, 1, 0). In the other order
    // it would end at (1, 0, 0).
    ExpectPoint(p, 0.0f, 1.0f, 0.0f);

    Q_Matrix4 pre = a;
    pre.PreMultiply(b); // b x a: rotate, then translate
    Q_Vec3 q(1.0f, 0.0f, 0.0f);
    q.Transform(pre);
    ExpectPoint(q, 1.0f, 1.0f, 0.0f);
}

TEST(Q_Matrix4, SetRotationZWritesOnlyItsFourElements)
{
    const float elements[16] = {9, 9, 2, 3, 9, 9, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    Q_Matrix4 m = FromElements(elements);
    m.SetRotationZ(0.5f);
    // The expected value is computed in double and then narrowed; the exact comparison depends on
    // that precision.
    EXPECT_EQ(static_cast<float>(std::cos(0.5)), m.m[0]);
    EXPECT_EQ(static_cast<float>(std::sin(0.5)), m.m[1]);
    EXPECT_EQ(-m.m[1], m.m[4]);
    EXPECT_EQ(m.m[0], m.m[5]);
    for (int i : {2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})
        EXPECT_EQ(elements[i], m.m[i]) << "element " << i;

    Q_Matrix4 x = FromElements(elements);
    x.SetRotationXDeg(90.0f);
    EXPECT_FLOAT_EQ(1.0f, x.m[6]);
    EXPECT_FLOAT_EQ(-1.0f, x.m[9]);
    // The rotation about x owns elements 5, 6, 9 and 10, which this list leaves out.
    for (int i : {0, 1, 2, 3, 4, 7, 8, 11, 12, 13, 14, 15})
        EXPECT_EQ(elements[i], x.m[i]) << "element " << i;
}

TEST(Q_Matrix4, TransposeSwapsAcrossTheDiagonal)
{
    float elements[16];
    // Each element holds its own index, so the expected array shows where each value came from.
    for (int i = 0; i < 16; ++i)
        elements[i] = static_cast<float>(i);
    Q_Matrix4 m = FromElements(elements);
    m.Transpose();
    const float expected[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    ExpectElements(m, expected);
}

TEST(Q_Matrix4, TranslationAndAxes)
{
    Q_Matrix4 m;
    m.SetTranslation(Q_Vec3(1.0f, 2.0f, 3.0f));
    // Adds to the translation already set instead of replacing it.
    m.Translate(1.0f, 1.0f, 1.0f);
    Q_Vec3 t;
    // The getter returns the very object passed in, so the call can be used inside an expression.
    EXPECT_EQ(&t, &m.GetTranslation(t));
    ExpectPoint(t, 2.0f, 3.0f, 4.0f, 0.0f);

    // The z axis has length 2 and must come back that way, so the axes are stored without
    // normalising.
    m.SetAxes(Q_Vec3(0, 1, 0), Q_Vec3(-1, 0, 0), Q_Vec3(0, 0, 2));
    Q_Vec3 x, y, z;
    m.GetAxes(x, y, z);
    ExpectPoint(x, 0, 1, 0, 0.0f);
    ExpectPoint(y, -1, 0, 0, 0.0f);
    ExpectPoint(z, 0, 0, 2, 0.0f);
    // SetAxes leaves the translation and the corner element alone.
    EXPECT_EQ(2.0f, m.m[12]);
    EXPECT_EQ(1.0f, m.m[15]);
}

TEST(Q_Matrix4, AxisAngleMatchesTheQuaternionRotation)
{
    // The axis has length sqrt(14), not 1, so both setters must treat an unnormalised axis alike.
    Q_Vec3 axis(1.0f, 2.0f, 3.0f);
    Q_Matrix4 fromAxis;
    fromAxis.SetAxisAngleDeg(axis, 40.0f);
    Q_Quaternion q;
    q.SetAxisAngleDeg(axis, 40.0f);
    Q_Matrix4 fromQuaternion(q);
    ExpectElements(fromAxis, fromQuaternion.m, 1e-6f);

    Q_Matrix4 xyz;
    xyz.SetAxisAngleDegXYZ(1.0f, 2.0f, 3.0f, 40.0f);
    ExpectElements(xyz, fromAxis.m);
}

TEST(Q_Matrix4, RotateAndScaleApplyBeforeTheMatrix)
{
    Q_Matrix4 m;
    m.SetTranslationXYZ(10.0f, 0.0f, 0.0f);
    // The new rotation acts before the translation already present: (1, 0, 0) turns to (0, 1, 0)
    // and then moves by 10. The other order would give (0, 11, 0).
    m.RotateAxisAngleDegXYZ(0.0f, 0.0f, 1.0f, 90.0f);
    Q_Vec3 p(1.0f, 0.0f, 0.0f);
    p.Transform(m);
    ExpectPoint(p, 10.0f, 1.0f, 0.0f);

    Q_Matrix4 s;
    s.SetTranslationXYZ(10.0f, 0.0f, 0.0f);
    s.Scale(Q_Vec3(2.0f, 3.0f, 4.0f));
    Q_Vec3 r(1.0f, 1.0f, 1.0f);
    r.Transform(s);
    // x is 1 * 2 + 10 = 12, so the translation is not scaled; scaling last would give 22.
    ExpectPoint(r, 12.0f, 3.0f, 4.0f, 0.0f);

    Q_Quaternion q;
    q.SetAxisAngleDeg(Q_Vec3(0.0f, 0.0f, 1.0f), 90.0f);
    Q_Matrix4 byQuaternion;
    byQuaternion.SetTranslationXYZ(10.0f, 0.0f, 0.0f);
    byQuaternion.RotateQuaternion(q);
    ExpectElements(byQuaternion, m.m, 1e-6f);
}

TEST(Q_Matrix4, ConstructorFromTranslationAndRotation)
{
    Q_Quaternion q;
    q.SetAxisAngleDeg(Q_Vec3(0.0f, 0.0f, 1.0f), 90.0f);
    Q_Matrix4 m(Q_Vec3(1.0f, 2.0f, 3.0f), q);
    Q_Vec3 p(1.0f, 0.0f, 0.0f);
    p.Transform(m);
    // The rotation comes first: (1, 0, 0) turns to (0, 1, 0), and adding (1, 2, 3) gives (1, 3,
    // 3).
    ExpectPoint(p, 1.0f, 3.0f, 3.0f);

    Q_Matrix4 same;
    // Takes the rotation first and the translation second, the reverse of the constructor.
    same.SetRotationTranslation(q, Q_Vec3(1.0f, 2.0f, 3.0f));
    ExpectElements(same, m.m);
}

TEST(Q_Matrix4, ToQuaternionWithAPositiveTrace)
{
    Q_Quaternion q;
    q.SetAxisAngleDeg(Q_Vec3(1.0f, 1.0f, 0.0f), 60.0f);
    Q_Matrix4 m(q);
    Q_Quaternion back;
    m.ToQuaternion(back);
    // A quaternion and its negative are the same rotation, so comparing components also fixes the
    // sign in this branch.
    EXPECT_NEAR(q.w, back.w, 1e-6f);
    EXPECT_NEAR(q.x, back.x, 1e-6f);
    EXPECT_NEAR(q.y, back.y, 1e-6f);
    EXPECT_NEAR(q.z, back.z, 1e-6f);
}

TEST(Q_Matrix4, ToQuaternionOfAHalfTurnTakesTheLargestDiagonal)
{
    // 180 degrees about x: trace -1.  The result is the negated textbook one,
    // (0, -1, 0, 0), the same rotation as (0, 1, 0, 0).
    Q_Matrix4 m;
    m.SetRotationXDeg(180.0f);
    Q_Quaternion q;
    m.ToQuaternion(q);
    EXPECT_NEAR(0.0f, q.w, 1e-6f);
    EXPECT_FLOAT_EQ(-1.0f, q.x);
    EXPECT_EQ(0.0f, q.y);
    EXPECT_NEAR(0.0f, q.z, 1e-6f);

    Q_Vec3 v(0.0f, 1.0f, 0.0f);
    // The rotation itself does not depend on that sign: a half turn about x sends y to -y.
    q.RotateVector(v);
    ExpectPoint(v, 0.0f, -1.0f, 0.0f);

    // Largest diagonal element on y and on z.
    for (int axis = 1; axis < 3; ++axis) {
        Q_Quaternion turn;
        turn.SetAxisAngleDegXYZ(axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f,
                                180.0f);
        Q_Matrix4 half(turn);
        Q_Quaternion back;
        half.ToQuaternion(back);
        // Compares rebuilt matrices instead of quaternions, because a flipped sign cancels out in
        // the matrix.
        Q_Matrix4 again(back);
        ExpectElements(again, half.m, 1e-6f);
    }
}
