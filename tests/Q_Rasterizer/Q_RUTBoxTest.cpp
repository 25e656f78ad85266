/*
 * Checks the box outline twice: through the recorded draw calls with their vertices, and through
 * the pixels of a rendered frame. The recorder fixture shows that the box is a single line list,
 * drawn unlit, with the lighting put back afterwards. The screen fixture then confirms that only
 * edges appear and that nothing fills the faces.
 */
#include "RUTRecorder.h"
#include "RUTScene.h"

#include "Q_Color.h"
#include "Q_RUTBox.h"

namespace {

class Q_RUTBox : public RUTRecorder {};

} // namespace

TEST_F(Q_RUTBox, OutlineIsTopRectangleThenVerticalEdgesThenBottomRectangle)
{
    Q_Color colour(0.0f, 1.0f, 0.0f, 1.0f);
    Q_RUTDrawBox(2.0f, 4.0f, 6.0f, colour);
    std::vector<RUTCall> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].name, "DrawLineList");
    EXPECT_EQ(draws[0].value, 12);
    EXPECT_EQ(draws[0].fvf, 0x42u);
    EXPECT_EQ(draws[0].lightingAtDraw, 0);
    EXPECT_EQ(lighting, 1);

    // The sizes are full extents, so 2, 4 and 6 give half sizes 1, 2 and 3. Each two vertices make
    // one line: pairs 0 to 3 are the top, 4 to 7 the verticals, 8 to 11 the bottom.
    const float expected[24][3] = {
        {-1, -2, 3}, {1, -2, 3},  {1, -2, 3},  {1, 2, 3},    {1, 2, 3},    {-1, 2, 3},
        {-1, 2, 3},  {-1, -2, 3}, {-1, -2, 3}, {-1, -2, -3}, {1, -2, 3},   {1, -2, -3},
        {1, 2, 3},   {1, 2, -3},  {-1, 2, 3},  {-1, 2, -3},  {-1, -2, -3}, {1, -2, -3},
        {1, -2, -3}, {1, 2, -3},  {1, 2, -3},  {-1, 2, -3},  {-1, 2, -3},  {-1, -2, -3},
    };
    std::vector<Q_ColorVertex> v = draws[0].As<Q_ColorVertex>();
    ASSERT_EQ(v.size(), 24u);
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i].x, expected[i][0]);
        EXPECT_EQ(v[i].y, expected[i][1]);
        EXPECT_EQ(v[i].z, expected[i][2]);
        EXPECT_EQ(v[i].color, colour.packed);
    }
}

TEST_F(Q_RUTBox, WithoutAMaterialManagerDrawsWithTheCurrentMaterialAndClearsNothing)
{
    Q_RUTDrawBox(1.0f, 1.0f, 1.0f, Q_Color::White);
    EXPECT_EQ(Names(), (std::vector<std::string>{"SetLighting", "DrawLineList", "SetLighting"}));
}

namespace {

class Q_RUTBoxOnScreen : public RUTScene {};

} // namespace

TEST_F(Q_RUTBoxOnScreen, OutlineShowsTheEdgesAndLeavesTheInsideEmpty)
{
    REQUIRE_FRAME();
    // Top face at z = 2 (8 units from the eye): its edges 8 pixels from the
    // centre; bottom face at z = -2: 5.3 pixels.
    Q_RUTDrawBox(4.0f, 4.0f, 4.0f, Q_Color(0xFF00FF00u));
    EndFrame();
    // The centre is pixel 32, so the top edges fall at 32 + 8 = 40 and 32 - 8 = 24, and the bottom
    // edge near 32 + 5.3 = 37.
    EXPECT_TRUE(ShownNear(40, 32, 0x00FF00u));
    EXPECT_TRUE(ShownNear(24, 32, 0x00FF00u));
    EXPECT_TRUE(ShownNear(32, 24, 0x00FF00u));
    EXPECT_TRUE(ShownNear(37, 32, 0x00FF00u));
    EXPECT_EQ(At(32, 32), 0u);
    EXPECT_EQ(At(45, 32), 0u);
    EXPECT_EQ(At(32, 19), 0u);
}
