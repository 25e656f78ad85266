#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Q_File.h"
#include "Q_Math.h"
#include "Q_Matrix4.h"
#include "Q_Color.h"
#include "Q_OBBox.h"
#include "EnginePaths.h"
#include "RUTRecorder.h"
#include "RUTScene.h"
#include "TempDir.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

// The little-endian bytes of the floats, in order.
std::string FloatBytes(std::initializer_list<float> values)
{
    std::string bytes;
    for (float value : values) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((bits >> (8 * i)) & 0xFF);
    }
    return bytes;
}

void ExpectVec(const Q_Vec3& expected, const Q_Vec3& actual, float tolerance = 0.0f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// A box of half extents 1 about the origin.
Q_OBBox UnitBox()
{
    Q_OBBox box;
    box.halfExtents.Set(1.0f, 1.0f, 1.0f);
    return box;
}

} // namespace

TEST(Q_OBBox, StartsAndClearsAsAnEmptyUnrotatedBoxAtTheOrigin)
{
    Q_OBBox box;
    ExpectVec(Q_Vec3(0, 0, 0), box.halfExtents);
    ExpectVec(Q_Vec3(0, 0, 0), box.centre);
    EXPECT_FALSE(box.rotation != Q_Quaternion());

    box.halfExtents.Set(1, 2, 3);
    box.centre.Set(4, 5, 6);
    box.rotation = Q_Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
    Q_OBBox copy;
    copy.Copy(box);
    ExpectVec(Q_Vec3(1, 2, 3), copy.halfExtents);
    ExpectVec(Q_Vec3(4, 5, 6), copy.centre);
    EXPECT_FALSE(copy.rotation != box.rotation);

    box.Clear();
    ExpectVec(Q_Vec3(0, 0, 0), box.halfExtents);
    ExpectVec(Q_Vec3(0, 0, 0), box.centre);
    EXPECT_FALSE(box.rotation != Q_Quaternion());
}

TEST(Q_OBBox, SetFromMinMaxTakesHalfTheSpanFromTheMinimum)
{
    struct Case {
        Q_Vec3 minimum, maximum, half, centre;
    } cases[] = {
        {{0, 0, 0}, {2, 4, 6}, {1, 2, 3}, {1, 2, 3}},
        // A swapped pair still gives positive half extents, counted on from
        // the minimum given.
        {{2, 0, 0}, {0, 0, 0}, {1, 0, 0}, {3, 0, 0}},
        {{-1, -2, -3}, {1, 2, 3}, {1, 2, 3}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Q_OBBox box;
        box.rotation = Q_Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
        box.SetFromMinMax(c.minimum, c.maximum);
        ExpectVec(c.half, box.halfExtents);
        ExpectVec(c.centre, box.centre);
        EXPECT_FALSE(box.rotation != Q_Quaternion(0.0f, 0.0f, 0.0f, 1.0f)) << "the rotation is kept";
    }

    Q_OBBox bounds;
    bounds.SetFromBounds(0, 2, 0, 4, 0, 6);
    ExpectVec(Q_Vec3(1, 2, 3), bounds.halfExtents);
    ExpectVec(Q_Vec3(1, 2, 3), bounds.centre);
}

TEST(Q_OBBox, ScaleAndMinMaxWorkOnTheHalfExtentsAlongTheWorldAxes)
{
    Q_OBBox box;
    box.halfExtents.Set(1, 2, 3);
    box.centre.Set(10, 20, 30);
    box.Scale(Q_Vec3(2, 0.5f, 1));
    ExpectVec(Q_Vec3(2, 1, 3), box.halfExtents);
    ExpectVec(Q_Vec3(10, 20, 30), box.centre);

    // The rotation is ignored.
    box.rotation.SetAxisAngleDeg(Q_Vec3(0, 0, 1), 45.0f);
    Q_Vec3 minimum, maximum;
    box.GetMinMax(minimum, maximum);
    ExpectVec(Q_Vec3(8, 19, 27), minimum);
    ExpectVec(Q_Vec3(12, 21, 33), maximum);
}

TEST(Q_OBBox, TransformMovesTheCentreAndAddsTheMatrixRotation)
{
    Q_OBBox box;
    box.halfExtents.Set(1, 2, 3);
    box.centre.Set(1, 0, 0);
    Q_Matrix4 matrix;
    matrix.SetAxisAngleDeg(Q_Vec3(0, 0, 1), 90.0f);
    matrix.SetTranslationXYZ(5, 0, 0);

    box.Transform(matrix);
    ExpectVec(Q_Vec3(5, 1, 0), box.centre, 1e-6f);
    ExpectVec(Q_Vec3(1, 2, 3), box.halfExtents);
    Q_Quaternion expected;
    expected.SetAxisAngleDeg(Q_Vec3(0, 0, 1), 90.0f);
    EXPECT_NEAR(expected.w, box.rotation.w, 1e-6f);
    EXPECT_NEAR(expected.z, box.rotation.z, 1e-6f);
}

TEST(Q_OBBox, StoredFormIsFortyBytesOfHalfExtentsCentreAndRotation)
{
    TempDir temp;
    Q_OBBox box;
    box.halfExtents.Set(1.5f, -2.0f, 3.25f);
    box.centre.Set(100.0f, 0.125f, -7.0f);
    box.rotation = Q_Quaternion(0.5f, -0.5f, 0.25f, 1.0f);

    Q_File out;
    ASSERT_TRUE(out.OpenWrite(EnginePath(temp / "box.bin"), 0));
    ASSERT_TRUE(box.Write(out));
    ASSERT_TRUE(out.Close());

    std::string expected = FloatBytes({1.5f, -2.0f, 3.25f, 100.0f, 0.125f, -7.0f, 0.5f, -0.5f, 0.25f, 1.0f});
    ASSERT_EQ(40u, expected.size());
    EXPECT_EQ(expected, ReadBytes(temp / "box.bin"));

    Q_File in;
    ASSERT_TRUE(in.OpenRead(EnginePath(temp / "box.bin")));
    Q_OBBox read;
    ASSERT_TRUE(read.Read(in));
    EXPECT_EQ(0u, in.GetRemaining());
    EXPECT_EQ(0, std::memcmp(&box, &read, sizeof box)) << "read back byte for byte";
}

TEST(Q_OBBox, ReadOfAShortFileFailsAndKeepsTheBox)
{
    TempDir temp;
    for (size_t size : {0u, 11u, 20u, 39u}) {
        std::string bytes = FloatBytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}).substr(0, size);
        WriteBytes(temp / "short.bin", bytes);
        Q_File in;
        ASSERT_TRUE(in.OpenRead(EnginePath(temp / "short.bin")));
        Q_OBBox box;
        box.halfExtents.Set(9, 9, 9);
        EXPECT_EQ(0, box.Read(in)) << size << " bytes";
        ExpectVec(Q_Vec3(9, 9, 9), box.halfExtents);
        ExpectVec(Q_Vec3(0, 0, 0), box.centre);
    }
}

TEST(Q_OBBox, RayHitsOnlyWhatItReallyMeetsAheadOfItsOrigin)
{
    struct Case {
        const char* what;
        Q_Vec3 origin, direction;
        bool hits;
        Q_Vec3 point;
    } cases[] = {
        {"straight down onto the top", {0.5f, -0.25f, 10}, {0, 0, -1}, true, {0.5f, -0.25f, 1}},
        {"straight down beside the box", {3, 0, 10}, {0, 0, -1}, false, {}},
        {"straight down beside the box in y", {0, -1.5f, 10}, {0, 0, -1}, false, {}},
        {"along x beside the box in y, within it in z", {-5, 3, 0}, {1, 0, 0}, false, {}},
        {"along x into the face", {-5, 0.5f, 0.5f}, {1, 0, 0}, true, {-1, 0.5f, 0.5f}},
        {"a longer direction meets the same point", {-5, 0, 0}, {4, 0, 0}, true, {-1, 0, 0}},
        {"box behind the origin", {5, 0, 0}, {1, 0, 0}, false, {}},
        {"box behind a straight-down ray", {0, 0, -5}, {0, 0, -1}, false, {}},
        {"from inside: the exit point", {0, 0, 0}, {1, 0, 0}, true, {1, 0, 0}},
        {"from inside, slanted", {0.5f, 0, 0}, {0, -1, -1}, true, {0.5f, -1, -1}},
        {"parallel on the slab boundary", {-5, 1, 0}, {1, 0, 0}, true, {-1, 1, 0}},
        {"parallel just outside the slab", {-5, 1.0001f, 0}, {1, 0, 0}, false, {}},
        {"diagonal through the corner", {-2, -2, -2}, {1, 1, 1}, true, {-1, -1, -1}},
        {"diagonal past the corner", {-2, -4.5f, 0}, {1, 1, 0}, false, {}},
        {"zero direction outside", {5, 0, 0}, {0, 0, 0}, false, {}},
    };
    Q_OBBox box = UnitBox();
    for (const Case& c : cases) {
        Q_Vec3 point(99, 99, 99);
        EXPECT_EQ(c.hits ? 1 : 0, box.IntersectRay(c.origin, c.direction, &point)) << c.what;
        if (c.hits)
            ExpectVec(c.point, point, 1e-5f);
        else
            ExpectVec(Q_Vec3(99, 99, 99), point);
        EXPECT_EQ(c.hits ? 1 : 0, box.IntersectRay(c.origin, c.direction, nullptr)) << c.what;
    }
}

TEST(Q_OBBox, RayMeetsARotatedAndMovedBoxInItsOwnFrame)
{
    Q_OBBox box = UnitBox();
    box.centre.Set(10, 0, 0);
    box.rotation.SetAxisAngleDeg(Q_Vec3(0, 0, 1), 45.0f);

    // At y = 1.2 the unrotated box would be missed; the turned one reaches
    // out to sqrt(2) in y, and its face there lies at |x - 10| + |y| = sqrt(2).
    Q_Vec3 point;
    ASSERT_EQ(1, box.IntersectRay(Q_Vec3(0, 1.2f, 0), Q_Vec3(1, 0, 0), &point));
    ExpectVec(Q_Vec3(10.0f - (std::sqrt(2.0f) - 1.2f), 1.2f, 0), point, 1e-4f);

    EXPECT_EQ(0, box.IntersectRay(Q_Vec3(0, 1.5f, 0), Q_Vec3(1, 0, 0), &point));
    // Straight down beside the turned box's corner.
    EXPECT_EQ(0, box.IntersectRay(Q_Vec3(11.3f, 0.3f, 10), Q_Vec3(0, 0, -1), &point));
    ASSERT_EQ(1, box.IntersectRay(Q_Vec3(11.3f, 0, 10), Q_Vec3(0, 0, -1), &point));
    ExpectVec(Q_Vec3(11.3f, 0, 1), point, 1e-5f);
}

TEST(Q_OBBox, OverlapInTheGroundPlaneIncludesTouchingAndIgnoresZAndRotation)
{
    struct Case {
        Q_Vec3 otherCentre;
        int overlaps;
    } cases[] = {
        {{0, 0, 0}, 1},      {{3, 0, 0}, 1},   {{3.001f, 0, 0}, 0},   {{0, 4, 0}, 1},
        {{0, -4.01f, 0}, 0}, {{1, 1, 100}, 1}, {{-3.5f, 0.5f, 0}, 0},
    };
    Q_OBBox box;
    box.halfExtents.Set(1, 2, 1);
    for (const Case& c : cases) {
        Q_OBBox other;
        other.halfExtents.Set(2, 2, 1);
        other.centre = c.otherCentre;
        other.rotation.SetAxisAngleDeg(Q_Vec3(0, 0, 1), 45.0f);
        EXPECT_EQ(c.overlaps, box.OverlapsXY(other)) << c.otherCentre.x << ", " << c.otherCentre.y;
        EXPECT_EQ(c.overlaps, other.OverlapsXY(box));
    }
}

namespace {

class Q_OBBoxDrawing : public RUTRecorder {};

} // namespace

TEST_F(Q_OBBoxDrawing, DrawSetsTheBoxTransformAndDrawsAnOutlineOfTwiceTheHalfExtents)
{
    Q_OBBox box;
    box.halfExtents.Set(1, 2, 3);
    box.centre.Set(10, 20, 30);
    box.rotation.SetAxisAngleDeg(Q_Vec3(0, 0, 1), 90.0f);
    box.Draw(Q_Color(0xFF00FF00u));

    EXPECT_EQ(calls.at(0).name, "SetWorldTransform");
    Q_Matrix4 expected(box.centre, box.rotation);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(calls[0].world.m[k], expected.m[k]) << k;
        // The world matrix stays set.
        EXPECT_EQ(Rasterizer_WorldMatrix.m[k], expected.m[k]) << k;
    }
    std::vector<RUTCall> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].value, 12);
    std::vector<Q_ColorVertex> v = draws[0].As<Q_ColorVertex>();
    EXPECT_EQ(v[0].x, -1.0f);
    EXPECT_EQ(v[0].y, -2.0f);
    EXPECT_EQ(v[0].z, 3.0f);
    EXPECT_EQ(v[0].color, 0xFF00FF00u);
    EXPECT_EQ(v[23].z, -3.0f);
}

namespace {

class Q_OBBoxOnScreen : public RUTScene {};

} // namespace

TEST_F(Q_OBBoxOnScreen, OutlineIsDrawnAroundTheBoxCentre)
{
    REQUIRE_FRAME();
    Q_OBBox box;
    box.halfExtents.Set(1, 1, 1);
    box.centre.Set(5, 0, 0);
    box.Draw(Q_Color(0xFFFFFF00u));
    EndFrame();
    // The top face (9 units from the eye) spans x 4..6: pixels 46.2..53.3.
    EXPECT_TRUE(ShownNear(53, 32, 0xFFFF00u));
    EXPECT_TRUE(ShownNear(46, 32, 0xFFFF00u));
    EXPECT_EQ(At(50, 32), 0u);
    EXPECT_EQ(At(32, 32), 0u);
}
