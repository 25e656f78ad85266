/*
 * Checks where grid lines start and stop, using the vertices of the one recorded line list. Lines
 * start at the negative half of a side and advance by the step until they pass the positive half,
 * first along one direction and then the other. Steps that could never finish the sweep are tested
 * as well, because they would otherwise loop without end.
 */
#include "RUTRecorder.h"

#include "Q_Color.h"
#include "Q_RUTGrid.h"

#include <cmath>
#include <limits>

namespace {

class Q_RUTGrid : public RUTRecorder {};

} // namespace

TEST_F(Q_RUTGrid, LinesRunFromTheNegativeHalfInStepsWhileWithinThePositiveHalf)
{
    Q_Color colour(1.0f, 1.0f, 1.0f, 0.25f);
    Q_RUTDrawGrid(10.0f, 10.0f, 3.0f, colour);
    std::vector<RUTCall> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].name, "DrawLineList");
    // Half of 10 is 5, so lines stand at -5, -2, 1 and 4; the next, 7, is outside. That makes four
    // lines each way, eight in all.
    EXPECT_EQ(draws[0].value, 8);
    EXPECT_EQ(draws[0].lightingAtDraw, 0);
    EXPECT_EQ(lighting, 1);
    std::vector<Q_ColorVertex> v = draws[0].As<Q_ColorVertex>();
    ASSERT_EQ(v.size(), 16u);
    const float at[4] = {-5, -2, 1, 4};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Lines parallel to y first, then parallel to x.
        EXPECT_EQ(v[2 * i].x, at[i]);
        EXPECT_EQ(v[2 * i].y, -5.0f);
        EXPECT_EQ(v[2 * i + 1].x, at[i]);
        EXPECT_EQ(v[2 * i + 1].y, 5.0f);
        EXPECT_EQ(v[8 + 2 * i].x, -5.0f);
        EXPECT_EQ(v[8 + 2 * i].y, at[i]);
        EXPECT_EQ(v[8 + 2 * i + 1].x, 5.0f);
        EXPECT_EQ(v[8 + 2 * i + 1].y, at[i]);
    }
    for (const Q_ColorVertex& vertex : v) {
        EXPECT_EQ(vertex.z, 0.0f);
        EXPECT_EQ(vertex.color, colour.packed);
    }
}

TEST_F(Q_RUTGrid, RectangularGridTakesEachHalfFromItsOwnSide)
{
    Q_RUTDrawGrid(4.0f, 2.0f, 2.0f, Q_Color::White);
    std::vector<Q_ColorVertex> v = Draws().at(0).As<Q_ColorVertex>();
    // x = -2, 0, 2 across y -1..1, then y = -1, 1 across x -2..2.
    ASSERT_EQ(v.size(), 10u);
    EXPECT_EQ(v[4].x, 2.0f);
    EXPECT_EQ(v[5].y, 1.0f);
    EXPECT_EQ(v[6].x, -2.0f);
    EXPECT_EQ(v[6].y, -1.0f);
    EXPECT_EQ(v[9].x, 2.0f);
    EXPECT_EQ(v[9].y, 1.0f);
}

TEST_F(Q_RUTGrid, StepThatCannotCrossTheGridDrawsNothingAndReturns)
{
    // NaN needs its own case because every ordered comparison with it is false, so a check like
    // step <= 0 would let it through.
    for (float step : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        calls.clear();
        Q_RUTDrawGrid(10.0f, 10.0f, step, Q_Color::White);
        EXPECT_TRUE(calls.empty()) << step;
    }
    // A step lost in the coordinates' precision ends the sweep after one line.
    Q_RUTDrawGrid(1.0e9f, 1.0e9f, 1.0f, Q_Color::White);
    ASSERT_EQ(Draws().size(), 1u);
    // Near 5e8 neighbouring floats are 32 apart, so adding 1 changes nothing. One line is left for
    // each direction.
    EXPECT_EQ(Draws()[0].value, 2);
}
