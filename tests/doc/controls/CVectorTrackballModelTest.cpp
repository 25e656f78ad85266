/*
 * Checks the ball that lets a user turn a direction vector with the mouse: storing, dragging, the
 * two callbacks and the rendered picture. OnDrag turns the stored vector, but it is Draw that
 * calls back, comparing the pressed and focused flags it is given with the state it kept from the
 * call before. The order of the Draw calls therefore matters as much as their arguments.
 */
#include "CVectorTrackballModel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Seen {
    int calls = 0;
    float x = 0, y = 0, z = 0;
};

void Record(float x, float y, float z, void* user)
{
    Seen& seen = *static_cast<Seen*>(user);
    // The count tells a callback that was not made from one that passed zeros.
    ++seen.calls;
    seen.x = x;
    seen.y = y;
    seen.z = z;
}

void ExpectVector(const CVectorTrackballModel& ball, double x, double y, double z, const char* name)
{
    double vx, vy, vz;
    ball.GetVector(vx, vy, vz);
    EXPECT_NEAR(vx, x, 1e-4) << name;
    EXPECT_NEAR(vy, y, 1e-4) << name;
    EXPECT_NEAR(vz, z, 1e-4) << name;
}

} // namespace

TEST(CVectorTrackballModel, StoresUnitVectorsAndReadsThemBackInTheCallersConvention)
{
    struct Case {
        const char* name;
        double x, y, z;
        double ex, ey, ez;
    };
    // Stored vectors have length 1, so (3, 0, 4) is divided by 5. Input without a usable direction
    // falls back to (0, 0, 1).
    const Case cases[] = {
        {"no length becomes straight out", 0, 0, 0, 0, 0, 1},
        {"a long vector is normalised", 0, 2, 0, 0, 1, 0},
        {"a diagonal", 3, 0, 4, 0.6, 0, 0.8},
        {"not a number becomes straight out", NAN, 1, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        CVectorTrackballModel ball;
        ball.SetVector(c.x, c.y, c.z);
        ExpectVector(ball, c.ex, c.ey, c.ez, c.name);
    }
}

TEST(CVectorTrackballModel, TurnsOneRadianForFiftyPixelsOfDrag)
{
    struct Case {
        const char* name;
        int32_t dx, dy;
        double ex, ey, ez;
    };
    // Fifty pixels are one radian, so (0, 0, 1) dragged right becomes (sin 1, 0, cos 1), about
    // (0.84, 0, 0.54).
    const Case cases[] = {
        {"right turns about y", 50, 0, std::sin(1.0), 0, std::cos(1.0)},
        {"left turns the other way", -50, 0, -std::sin(1.0), 0, std::cos(1.0)},
        // The picture's y grows downward: dragging down tips the vector down.
        {"down turns about x", 0, 50, 0, -std::sin(1.0), std::cos(1.0)},
    };
    for (const Case& c : cases) {
        CVectorTrackballModel ball;
        ball.SetVector(0, 0, 1);
        EXPECT_FALSE(ball.OnDrag(100, 100)) << c.name << ": the first point only starts the drag";
        EXPECT_TRUE(ball.OnDrag(100 + c.dx, 100 + c.dy)) << c.name;
        ExpectVector(ball, c.ex, c.ey, c.ez, c.name);
    }
}

TEST(CVectorTrackballModel, TakesNegativeMouseCoordinatesAsTheyCome)
{
    CVectorTrackballModel ball;
    ball.SetVector(0, 0, 1);
    ball.OnDrag(10, 0);
    // From 10 to -40 is -50 pixels, one radian to the left. Read as an unsigned 16-bit value, -40
    // would become a huge turn to the right.
    ball.OnDrag(-40, 0); // dragged 50 pixels left, past the window's edge
    ExpectVector(ball, -std::sin(1.0), 0, std::cos(1.0), "left of the window");
}

TEST(CVectorTrackballModel, HemisphereLockLeavesAHorizontalUnitVector)
{
    CVectorTrackballModel ball;
    ball.SetHemisphereLock(true);
    ball.SetVector(0, 0, 1);
    ball.OnDrag(0, 0);
    // The turn gives about (0.91, 0, -0.42). The lock sets z to 0, and the rest is scaled back to
    // length 1.
    ball.OnDrag(100, 0); // two radians: z would be cos 2 < 0
    ExpectVector(ball, 1, 0, 0, "locked");
}

// SetVector itself does not call back; the change is held until the next Draw and reported once.
TEST(CVectorTrackballModel, CallsBackWithTheVectorWhenDrawnAfterAChange)
{
    CVectorTrackballModel ball;
    Seen changes, releases;
    ball.SetChangeCallback(Record, &changes);
    ball.SetReleaseCallback(Record, &releases);
    ball.SetPictureSize(20, 20);
    ball.SetVector(0, 0.6, 0.8);
    ball.Draw(false, false);
    EXPECT_EQ(changes.calls, 1);
    EXPECT_FLOAT_EQ(changes.y, 0.6f);
    ball.Draw(false, false);
    EXPECT_EQ(changes.calls, 1) << "nothing changed since";

    ball.Draw(true, true); // pressed: the drag starts afresh
    // As the first point after the press it only sets the starting place, so the jump to (500,
    // 500) does not turn the vector.
    ball.OnDrag(500, 500);
    EXPECT_FALSE(ball.IsChanged());
    ball.Draw(false, true); // let go while focused
    EXPECT_EQ(releases.calls, 1);
    EXPECT_FLOAT_EQ(releases.z, 0.8f);
    ball.Draw(true, false);
    ball.Draw(false, false); // let go without the focus
    EXPECT_EQ(releases.calls, 1);
}

// The ball's radius is half the picture less one, 40 / 2 - 1 = 19, which leaves the corners to the
// gradient.
TEST(CVectorTrackballModel, RendersTheLitBallOverTheGradient)
{
    CVectorTrackballModel ball;
    ball.SetPictureSize(40, 40);
    ball.SetVector(0, 0, 1);
    const std::vector<uint32_t>& picture = ball.Draw(false, false);
    ASSERT_EQ(picture.size(), 40u * 40u);
    EXPECT_EQ(ball.GetBallRadius(), 19);
    // Facing the light: diffuse + specular + ambient, each channel capped.
    EXPECT_EQ(picture[20 * 40 + 20], (250u << 16) | (220u << 8) | 255u);
    EXPECT_EQ(picture[0], 0x000000u) << "the gradient starts black";
    // Row 39 of 40 is just short of the end colour: 140 x 39 / 40 = 136.5 is cut to 136, and 120 x
    // 39 / 40 = 117.
    EXPECT_EQ(picture[39 * 40], (136u << 16) | 117u) << "and runs towards (140, 0, 120)";
}

TEST(CVectorTrackballModel, DrawsNothingForAnEmptyPicture)
{
    CVectorTrackballModel ball;
    ball.SetPictureSize(0, 0);
    EXPECT_TRUE(ball.Draw(false, false).empty());
    // A single pixel has no room for a ball, so the radius is held at 0, but the picture still has
    // its one pixel.
    ball.SetPictureSize(1, 1);
    EXPECT_EQ(ball.GetBallRadius(), 0);
    EXPECT_EQ(ball.Draw(false, false).size(), 1u);
}
