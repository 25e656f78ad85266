/*
 * Exercises the dial control's model without a window: layout, the mapping between position and
 * angle, keys, mouse drags, text and painting. Positions become angles for drawing the knob, and a
 * point under the mouse becomes an angle and then a position. Key and mouse calls return a
 * reaction that says whether the input was handled and which scroll codes to send, so the tests
 * can check notifications as plain values. Most tests start from the Dial helper and set the
 * position afterwards.
 */
#include "CRoundSliderModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A dial laid out in a 100 × 100 client area: centre (50, 50), radius 42.
CRoundSliderModel Dial(bool inverted = false, int32_t zeroAngle = 0)
{
    CRoundSliderModel dial;
    // Laying out the dial sets the position back to 0, so callers use SetPos only after this
    // helper returns.
    dial.UpdateDialRegion(100, 100);
    dial.SetInverted(inverted);
    dial.SetZeroAngle(zeroAngle);
    return dial;
}

} // namespace

// The square is as large as the shorter side and sits at the upper left, so 120 x 80 gives a
// centre of (40, 40) and a radius of 32. At 6 x 6 the same sum is 3 - 7 - 1 = -5, which is held at
// 0.
TEST(CRoundSliderModel, LaysTheDialOutInTheLargestSquareAndResetsThePosition)
{
    CRoundSliderModel dial;
    dial.SetPos(200);
    dial.UpdateDialRegion(120, 80);
    EXPECT_EQ(dial.GetCentreX(), 40);
    EXPECT_EQ(dial.GetCentreY(), 40);
    EXPECT_EQ(dial.GetDialRadius(), 40 - 7 - 1);
    EXPECT_EQ(dial.GetPos(), 0);
    dial.UpdateDialRegion(6, 6);
    EXPECT_EQ(dial.GetDialRadius(), 0);
}

TEST(CRoundSliderModel, DrawsThePositionAtItsAngleOnTheDial)
{
    struct Case {
        const char* name;
        int32_t pos;
        bool inverted;
        int32_t zero;
        int32_t angle, knobX, knobY;
    };
    // Angles run clockwise from straight up, and the knob's centre lies 41 from the dial's centre,
    // one less than the radius. Inverting turns 90 into 360 - 90 = 270, and the zero angle is
    // added to the position's own angle.
    const Case cases[] = {
        {"zero is straight up", 0, false, 0, 0, 50, 50 - 41},
        {"90 is at three o'clock", 90, false, 0, 90, 50 + 41, 50},
        {"180 is straight down", 180, false, 0, 180, 50, 50 + 41},
        {"inverted 90 is at nine o'clock", 90, true, 0, 270, 50 - 41, 50},
        {"a zero angle of 90 turns the minimum right", 0, false, 90, 90, 50 + 41, 50},
    };
    for (const Case& c : cases) {
        CRoundSliderModel dial = Dial(c.inverted, c.zero);
        dial.SetPos(c.pos);
        int32_t x, y;
        dial.GetKnobCentre(x, y);
        EXPECT_EQ(dial.GetPositionAngle(), c.angle) << c.name;
        EXPECT_EQ(x, c.knobX) << c.name;
        EXPECT_EQ(y, c.knobY) << c.name;
    }
}

TEST(CRoundSliderModel, TakesThePositionFromTheDirectionOfAPoint)
{
    struct Case {
        const char* name;
        bool inverted;
        int32_t zero;
        int32_t x, y;
        int32_t pos;
    };
    // Only the direction from (50, 50) counts, not the distance. Client y grows downward, so (50,
    // 90) is below and gives 180. With a zero angle of 90, a point above is at 0 - 90 = -90, which
    // wraps to 270.
    const Case cases[] = {
        {"below", false, 0, 50, 90, 180},         {"right", false, 0, 90, 50, 90},
        {"left", false, 0, 10, 50, 270},          {"above", false, 0, 50, 10, 0},
        {"upper right", false, 0, 80, 20, 45},    {"inverted right", true, 0, 90, 50, 270},
        {"zero angle 90, right", false, 90, 90, 50, 0},
        {"zero angle 90, above", false, 90, 50, 10, 270},
    };
    for (const Case& c : cases) {
        CRoundSliderModel dial = Dial(c.inverted, c.zero);
        // The return value tells whether the position changed. No case expects 1, so starting
        // there makes each call a change, even those that end at 0.
        dial.SetPos(1);
        EXPECT_TRUE(dial.SetPosFromPoint(c.x, c.y)) << c.name;
        EXPECT_EQ(dial.GetPos(), c.pos) << c.name;
    }
}

TEST(CRoundSliderModel, MapsAngleOntoASmallerRange)
{
    CRoundSliderModel dial = Dial();
    dial.SetRange(10, 13); // four positions, a quarter turn each
    // Left is 270 degrees, three quarter turns, so the position is 10 + 3 = 13. The next point is
    // at about 273 degrees and stays in that quarter, so nothing changes.
    EXPECT_TRUE(dial.SetPosFromPoint(10, 50));
    EXPECT_EQ(dial.GetPos(), 13);
    EXPECT_FALSE(dial.SetPosFromPoint(12, 48)) << "the same quarter";
    dial.SetPos(12);
    EXPECT_EQ(dial.GetPositionAngle(), 180);
}

TEST(CRoundSliderModel, StepsWithTheKeysAndWrapsAround)
{
    struct Case {
        const char* name;
        int32_t from;
        WedDialKey key;
        int32_t to;
        WedScrollCode code;
    };
    // Up, left and page up lower the position, and their opposites raise it. The page is 10 here,
    // so 5 - 10 = -5 wraps to 355 and 355 + 10 = 365 wraps to 5.
    const Case cases[] = {
        {"page up below zero", 5, WedDialKey::kPageUp, 355, WedScrollCode::kPageUp},
        {"page down past the end", 355, WedDialKey::kPageDown, 5, WedScrollCode::kPageDown},
        {"right from the last", 359, WedDialKey::kRight, 0, WedScrollCode::kLineDown},
        {"down steps a line", 10, WedDialKey::kDown, 11, WedScrollCode::kLineDown},
        {"left from zero", 0, WedDialKey::kLeft, 359, WedScrollCode::kLineUp},
        {"up steps a line back", 10, WedDialKey::kUp, 9, WedScrollCode::kLineUp},
    };
    for (const Case& c : cases) {
        CRoundSliderModel dial = Dial();
        dial.SetPos(c.from);
        const WedDialReaction r = dial.OnKeyDown(c.key);
        EXPECT_TRUE(r.handled) << c.name;
        EXPECT_EQ(dial.GetPos(), c.to) << c.name;
        EXPECT_EQ(r.notify, std::vector<WedScrollCode>{c.code}) << c.name;
    }
}

TEST(CRoundSliderModel, SwallowsHomeAndEndAndEndsTrackingOnKeyUp)
{
    CRoundSliderModel dial = Dial();
    dial.SetPos(42);
    // Both keys count as handled, yet they move nothing and send nothing, on the way down or up.
    for (WedDialKey key : {WedDialKey::kHome, WedDialKey::kEnd}) {
        const WedDialReaction down = dial.OnKeyDown(key);
        EXPECT_TRUE(down.handled);
        EXPECT_TRUE(down.notify.empty());
        EXPECT_TRUE(dial.OnKeyUp(key).notify.empty());
    }
    EXPECT_EQ(dial.GetPos(), 42);
    EXPECT_EQ(dial.OnKeyUp(WedDialKey::kPageUp).notify, std::vector<WedScrollCode>{WedScrollCode::kEndTrack});
    EXPECT_FALSE(dial.OnKeyDown(WedDialKey::kOther).handled);
    EXPECT_FALSE(dial.OnKeyUp(WedDialKey::kOther).handled);
}

TEST(CRoundSliderModel, WrapsEvenWhenTheStepIsLargerThanTheRange)
{
    CRoundSliderModel dial = Dial();
    dial.SetRange(0, 3);
    dial.SetPageSize(10);
    dial.SetPos(1);
    dial.OnKeyDown(WedDialKey::kPageUp);
    EXPECT_EQ(dial.GetPos(), 3); // 1 - 10 = -9, raised by 4 until in range
    // A range of one position has nowhere to go, so a step wraps back onto the same value.
    dial.SetRange(7, 7);
    dial.OnKeyDown(WedDialKey::kRight);
    EXPECT_EQ(dial.GetPos(), 7);
}

TEST(CRoundSliderModel, ReportsADragAsTrackingThenOnePositionAtTheRelease)
{
    CRoundSliderModel dial = Dial();
    // The dial starts at 0, so pressing at three o'clock already changes the position and is
    // reported at once.
    const WedDialReaction down = dial.OnLeftDown(90, 50); // 90
    EXPECT_TRUE(down.capture);
    EXPECT_EQ(down.notify, std::vector<WedScrollCode>{WedScrollCode::kThumbTrack});
    EXPECT_TRUE(dial.IsDragging());
    EXPECT_TRUE(dial.OnMouseMove(90, 50).notify.empty()) << "the same position";
    EXPECT_EQ(dial.OnMouseMove(50, 90).notify, std::vector<WedScrollCode>{WedScrollCode::kThumbTrack});
    EXPECT_EQ(dial.GetPos(), 180);
    // The release is at the last drag point and moves nothing itself. The final code is still
    // sent, because the position changed since the button went down.
    const WedDialReaction up = dial.OnLeftUp(50, 90);
    EXPECT_TRUE(up.release);
    EXPECT_EQ(up.notify, std::vector<WedScrollCode>{WedScrollCode::kThumbPosition});
    EXPECT_FALSE(dial.IsDragging());
    EXPECT_FALSE(dial.OnMouseMove(10, 50).handled) << "no drag after the release";
}

// The press lands where the knob already is. With no change during the whole drag, the release has
// no final position to report.
TEST(CRoundSliderModel, SendsNothingForAClickThatKeepsThePosition)
{
    CRoundSliderModel dial = Dial();
    dial.SetPos(90);
    EXPECT_TRUE(dial.OnLeftDown(90, 50).notify.empty());
    EXPECT_TRUE(dial.OnLeftUp(90, 50).notify.empty());
}

TEST(CRoundSliderModel, IgnoresClicksOutsideTheDial)
{
    CRoundSliderModel dial = Dial();
    // This point is about 68 from the centre, well outside the radius of 42.
    EXPECT_FALSE(dial.OnLeftDown(2, 2).handled);
    EXPECT_FALSE(dial.IsDragging());
}

TEST(CRoundSliderModel, FormatsThePositionIntoItsText)
{
    CRoundSliderModel dial = Dial();
    dial.SetPos(45);
    // The two bytes are the degree sign in UTF-8.
    EXPECT_EQ(dial.GetFormattedText(), "45\xC2\xB0");
    dial.SetText("%d%% of %s");
    // Only the position and the doubled percent sign are replaced. The %s has no value to stand
    // for and stays as text.
    EXPECT_EQ(dial.GetFormattedText(), "45% of %s");
    dial.SetText("");
    EXPECT_EQ(dial.GetFormattedText(), "");
}

// The weight falls from 1 at the upper left to 0 at the lower right and is one half across that
// diagonal. In the mix, 255 x 0.5 = 127.5 is cut to 127, or 0x7F.
TEST(CRoundSliderModel, ShadesCirclesStrongestAtTheUpperLeft)
{
    EXPECT_NEAR(Wed_ShadedCircleWeight(-10, -10), 1.0, 1e-3);
    EXPECT_NEAR(Wed_ShadedCircleWeight(10, 10), 0.0, 1e-3);
    EXPECT_NEAR(Wed_ShadedCircleWeight(10, -10), 0.5, 1e-3);
    EXPECT_EQ(Wed_MixColour(0xFF0000, 0x0000FF, 1.0), 0xFF0000u);
    EXPECT_EQ(Wed_MixColour(0xFF0000, 0x0000FF, 0.5), 0x7F007Fu);
}

TEST(CRoundSliderModel, TracesCirclesThroughTheirFourExtremes)
{
    const auto points = Wed_CircleOffsets(5, false);
    for (const auto& p : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, -5}, std::pair{-5, 0}})
        EXPECT_NE(std::find(points.begin(), points.end(), p), points.end()) << p.first << "," << p.second;
    // Whole pixels rarely lie exactly on the circle, so the squared radius may be off by up to 5.
    for (const auto& [x, y] : points)
        EXPECT_NEAR(x * x + y * y, 25, 5);
    EXPECT_LT(Wed_CircleOffsets(5, true).size(), points.size());
}

TEST(CRoundSliderModel, PaintsTheKnobWhereThePositionPoints)
{
    CRoundSliderModel dial = Dial();
    dial.SetPos(90);
    const WedDialColours colours;
    std::vector<uint32_t> pixels;
    dial.Paint(pixels, 100, 100, colours, false);
    ASSERT_EQ(pixels.size(), 100u * 100u);
    // The knob's raised rim: highlight at its upper left, dark at its lower right.
    int32_t kx, ky;
    dial.GetKnobCentre(kx, ky);
    // Pixels are stored row by row. The knob is centred at (91, 50), so the point on its rim 6
    // above is entry 44 * 100 + 91.
    EXPECT_EQ(pixels[size_t(ky - 6) * 100 + size_t(kx)], Wed_MixColour(colours.highlight, colours.darkShadow,
                                                                    Wed_ShadedCircleWeight(0, -6)));
    EXPECT_EQ(pixels[size_t(ky) * 100 + size_t(kx)], colours.face);
    // An empty area also has to clear the pixels left from the previous call.
    dial.Paint(pixels, 0, 0, colours, true);
    EXPECT_TRUE(pixels.empty());
}
