/*
 * Checks the single line: its starting state, rebuilding through Set, and the calls made by Draw.
 * Q_RUTDrawLine is checked on top of this, as it feeds successive calls through one line object.
 * What matters there is that the second call replaces both ends and the colour.
 */
#include "RUTRecorder.h"

#include "Q_RUTLine.h"

namespace {

class Q_RUTLineDrawing : public RUTRecorder {};

void ExpectVertex(const Q_ColorVertex& v, float x, float y, float z, uint32_t colour)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
    EXPECT_EQ(v.color, colour);
}

} // namespace

TEST(Q_RUTLine, StartsAsAGreenDiagonalOfTheUnitCubeWithoutMaterial)
{
    Q_RUTLine line;
    ExpectVertex(line.vertices[0], 0, 0, 0, 0xFF00FF00u);
    ExpectVertex(line.vertices[1], 1, 1, 1, 0xFF00FF00u);
    EXPECT_EQ(line.colour.packed, 0xFF00FF00u);
    EXPECT_EQ(line.material, nullptr);
}

TEST(Q_RUTLine, SetStoresTheEndsAndColourAndRebuildsTheVertices)
{
    Q_RUTLine line;
    line.Set(Q_Vec3(1, 2, 3), Q_Vec3(-4, -5, -6), Q_Color(0xFF123456u));
    EXPECT_EQ(line.from.x, 1.0f);
    EXPECT_EQ(line.to.z, -6.0f);
    ExpectVertex(line.vertices[0], 1, 2, 3, 0xFF123456u);
    ExpectVertex(line.vertices[1], -4, -5, -6, 0xFF123456u);
}

TEST_F(Q_RUTLineDrawing, DrawIsOneUnlitLineWithTheOwnMaterialOrNone)
{
    Q_RUTLine line;
    line.Draw();
    // No ClearMaterial follows the draw; the clear comes before it, and only when the line has no
    // material.
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"ClearMaterial", "SetLighting", "DrawLineList", "SetLighting"}));
    EXPECT_EQ(Draws()[0].value, 1);
    EXPECT_EQ(Draws()[0].lightingAtDraw, 0);
    EXPECT_EQ(lighting, 1);

    calls.clear();
    // The line's address serves merely as a distinct non-null pointer to compare. It does not
    // point to a real material, so nothing on this path may dereference it.
    Q_Material* own = reinterpret_cast<Q_Material*>(&line);
    line.material = own;
    line.Draw();
    EXPECT_EQ(Calls("SetMaterial").at(0).material, own);
    EXPECT_TRUE(Calls("ClearMaterial").empty());
}

TEST_F(Q_RUTLineDrawing, DrawLineGoesThroughOneSharedLine)
{
    Q_RUTDrawLine(Q_Vec3(0, 0, 0), Q_Vec3(1, 0, 0), Q_Color(0xFFFF0000u));
    Q_RUTDrawLine(Q_Vec3(0, 0, 5), Q_Vec3(0, 3, 5), Q_Color(0xFF0000FFu));
    std::vector<RUTCall> draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    // Both ends and the colour differ from the first call, so any value left over in the shared
    // line would show here.
    ExpectVertex(draws[1].As<Q_ColorVertex>()[0], 0, 0, 5, 0xFF0000FFu);
    ExpectVertex(draws[1].As<Q_ColorVertex>()[1], 0, 3, 5, 0xFF0000FFu);
    EXPECT_EQ(draws[1].lightingAtDraw, 0);
    EXPECT_EQ(lighting, 1);
}
