#include "RUTRecorder.h"
#include "RUTScene.h"

#include "Q_Color.h"
#include "Q_RUTAxis.h"

namespace {

class Q_RUTAxisDrawing : public RUTRecorder {};

void ExpectLine(const Q_ColorVertex* v, float x, float y, float z, uint32_t colour)
{
    EXPECT_EQ(v[0].x, 0.0f);
    EXPECT_EQ(v[0].y, 0.0f);
    EXPECT_EQ(v[0].z, 0.0f);
    EXPECT_EQ(v[1].x, x);
    EXPECT_EQ(v[1].y, y);
    EXPECT_EQ(v[1].z, z);
    EXPECT_EQ(v[0].color, colour);
    EXPECT_EQ(v[1].color, colour);
}

} // namespace

TEST(Q_RUTAxis, StartsAsUnitLinesInRedGreenAndBlueWithoutMaterial)
{
    Q_RUTAxis axis;
    EXPECT_EQ(axis.length, 1.0f);
    EXPECT_EQ(axis.material, nullptr);
    ExpectLine(&axis.vertices[0], 1, 0, 0, 0xFFFF0000u);
    ExpectLine(&axis.vertices[2], 0, 1, 0, 0xFF00FF00u);
    ExpectLine(&axis.vertices[4], 0, 0, 1, 0xFF0000FFu);
}

TEST(Q_RUTAxis, SetLengthMovesTheThreeEndPoints)
{
    Q_RUTAxis axis;
    axis.SetLength(3.0f);
    EXPECT_EQ(axis.length, 3.0f);
    ExpectLine(&axis.vertices[0], 3, 0, 0, 0xFFFF0000u);
    ExpectLine(&axis.vertices[2], 0, 3, 0, 0xFF00FF00u);
    ExpectLine(&axis.vertices[4], 0, 0, 3, 0xFF0000FFu);
}

TEST_F(Q_RUTAxisDrawing, DrawWithoutOwnMaterialClearsItAndDrawsThreeUnlitLines)
{
    Q_RUTAxis axis;
    axis.Draw();
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"ClearMaterial", "SetLighting", "DrawLineList", "SetLighting"}));
    RUTCall draw = Draws().at(0);
    EXPECT_EQ(draw.value, 3);
    EXPECT_EQ(draw.fvf, 0x42u);
    EXPECT_EQ(draw.lightingAtDraw, 0);
    EXPECT_EQ(Calls("SetLighting")[0].saveFlag, 1);
    EXPECT_EQ(Calls("SetLighting")[1].value, 1);
    EXPECT_EQ(lighting, 1);
    ExpectLine(draw.As<Q_ColorVertex>().data() + 2, 0, 1, 0, 0xFF00FF00u);
}

TEST_F(Q_RUTAxisDrawing, DrawWithOwnMaterialSetsItAndClearsNothingAfterwards)
{
    Q_RUTAxis axis;
    Q_Material* own = reinterpret_cast<Q_Material*>(&axis);
    axis.material = own;
    axis.Draw();
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"SetMaterial", "SetLighting", "DrawLineList", "SetLighting"}));
    EXPECT_EQ(Calls("SetMaterial")[0].material, own);
}

TEST_F(Q_RUTAxisDrawing, DrawAxisGivesEachLineItsColourWithTheAlphaAndKeepsLightingOff)
{
    lighting = 0;
    Q_RUTDrawAxis(2.0f, 0.5f);
    std::vector<RUTCall> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].lightingAtDraw, 0);
    EXPECT_EQ(lighting, 0);
    std::vector<Q_ColorVertex> v = draws[0].As<Q_ColorVertex>();
    ASSERT_EQ(v.size(), 6u);
    ExpectLine(&v[0], 2, 0, 0, Q_Color(1.0f, 0.0f, 0.0f, 0.5f).packed);
    ExpectLine(&v[2], 0, 2, 0, Q_Color(0.0f, 1.0f, 0.0f, 0.5f).packed);
    ExpectLine(&v[4], 0, 0, 2, Q_Color(0.0f, 0.0f, 1.0f, 0.5f).packed);
    EXPECT_EQ(v[0].color, 0x80FF0000u);
}

namespace {

class Q_RUTAxisOnScreen : public RUTScene {};

} // namespace

TEST_F(Q_RUTAxisOnScreen, AxesShowRedToTheRightAndGreenUpFromTheOrigin)
{
    REQUIRE_FRAME();
    Q_RUTDrawAxis(5.0f, 1.0f);
    EndFrame();
    // x to the right of the centre, y above it.
    EXPECT_TRUE(ShownNear(40, 32, 0xFF0000u));
    EXPECT_TRUE(ShownNear(32, 24, 0x00FF00u));
    EXPECT_FALSE(ShownNear(24, 32, 0xFF0000u));
    EXPECT_FALSE(ShownNear(32, 40, 0x00FF00u));
    EXPECT_EQ(At(20, 20), 0u);
}
