/*
 * Checks the clipping of a segment to a range on one axis. A clip moves the ends in place and
 * interpolates the other two coordinates; it reports false and leaves the segment alone when
 * nothing lies inside.
 */
#include <gtest/gtest.h>

#include "Q_Segment.h"

namespace {

void ExpectPoint(const Q_Vec3& p, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(x, p.x);
    EXPECT_FLOAT_EQ(y, p.y);
    EXPECT_FLOAT_EQ(z, p.z);
}

} // namespace

TEST(Q_Segment, ClipXCutsBothEndsAndInterpolatesTheOthers)
{
    Q_Segment s(Q_Vec3(-10.0f, 0.0f, 0.0f), Q_Vec3(20.0f, 10.0f, 0.0f));
    EXPECT_TRUE(s.ClipX(0.0f, 10.0f));
    // x runs from -10 to 20, so x = 0 lies a third of the way along, where y = 10 / 3, and x = 10
    // lies two thirds along.
    ExpectPoint(s.start, 0.0f, 3.3333333f, 0.0f);
    ExpectPoint(s.end, 10.0f, 6.6666667f, 0.0f);
}

TEST(Q_Segment, ClipXWorksOnAReversedSegment)
{
    Q_Segment s(Q_Vec3(20.0f, 10.0f, 30.0f), Q_Vec3(-10.0f, 0.0f, 0.0f));
    EXPECT_TRUE(s.ClipX(0.0f, 10.0f));
    ExpectPoint(s.start, 10.0f, 6.6666667f, 20.0f);
    ExpectPoint(s.end, 0.0f, 3.3333333f, 10.0f);
}

TEST(Q_Segment, ClipXOfASegmentWhollyOutsideFailsAndKeepsIt)
{
    struct Case {
        float x0, x1;
    };
    // In the last case both ends share x = 12, where interpolating over x would divide by zero.
    const Case cases[] = {{11.0f, 12.0f}, {-5.0f, -1.0f}, {12.0f, 12.0f}};
    for (const Case& c : cases) {
        Q_Segment s(Q_Vec3(c.x0, 1.0f, 2.0f), Q_Vec3(c.x1, 3.0f, 4.0f));
        EXPECT_FALSE(s.ClipX(0.0f, 10.0f)) << c.x0 << ".." << c.x1;
        ExpectPoint(s.start, c.x0, 1.0f, 2.0f);
        ExpectPoint(s.end, c.x1, 3.0f, 4.0f);
    }
}

TEST(Q_Segment, ClipXKeepsASegmentInside)
{
    // Both ends lie exactly on the limits, which count as inside, and their order is kept.
    Q_Segment s(Q_Vec3(10.0f, 1.0f, 2.0f), Q_Vec3(0.0f, 3.0f, 4.0f));
    EXPECT_TRUE(s.ClipX(0.0f, 10.0f));
    ExpectPoint(s.start, 10.0f, 1.0f, 2.0f);
    ExpectPoint(s.end, 0.0f, 3.0f, 4.0f);
}

TEST(Q_Segment, ClipYCutsOnYAndInterpolatesXAndZ)
{
    Q_Segment s(Q_Vec3(0.0f, -10.0f, 0.0f), Q_Vec3(10.0f, 20.0f, 30.0f));
    EXPECT_TRUE(s.ClipY(0.0f, 10.0f));
    ExpectPoint(s.start, 3.3333333f, 0.0f, 10.0f);
    ExpectPoint(s.end, 6.6666667f, 10.0f, 20.0f);
    Q_Segment outside(Q_Vec3(0.0f, 11.0f, 0.0f), Q_Vec3(0.0f, 12.0f, 0.0f));
    EXPECT_FALSE(outside.ClipY(0.0f, 10.0f));
}
