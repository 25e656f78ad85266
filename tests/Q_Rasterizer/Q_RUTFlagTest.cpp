/*
 * Checks the flag's starting geometry, its turning and colouring, and the exact order of device
 * calls when it is drawn. Plain tests read the members of a fresh flag, while the fixture tests
 * look at the recorded calls. One draw passes through plate, pennant, outline and pole, and each
 * part needs its own transform, depth and lighting state, so the order of state changes matters as
 * much as the vertices.
 */
#include "RUTRecorder.h"

#include "Q_Math.h"
#include "Q_RUTFlag.h"

#include <cmath>

namespace {

class Q_RUTFlagDrawing : public RUTRecorder {};

// Each of the 16 elements is compared with the small tolerance of EXPECT_FLOAT_EQ, since rotations
// are computed; the index is printed on failure.
void ExpectMatrix(const Q_Matrix4& expected, const Q_Matrix4& actual)
{
    for (int k = 0; k < 16; ++k)
        EXPECT_FLOAT_EQ(expected.m[k], actual.m[k]) << k;
}

} // namespace

TEST(Q_RUTFlag, StartsAsARedPennantOnAWhitePoleOverAHalfUnitPlate)
{
    Q_RUTFlag flag;
    // The triangle is stored twice because each side needs its own normal: vertices 0 to 2 face
    // -y, 3 to 5 face +y.
    const float positions[6][3] = {{0, 0, 1}, {0.5f, 0, 0.8f}, {0, 0, 0.5f},
                                   {0, 0, 1}, {0.5f, 0, 0.8f}, {0, 0, 0.5f}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const Q_LitColorVertex& v = flag.pennant[i];
        EXPECT_EQ(v.x, positions[i][0]);
        EXPECT_EQ(v.y, positions[i][1]);
        EXPECT_EQ(v.z, positions[i][2]);
        EXPECT_EQ(v.nx, 0.0f);
        EXPECT_EQ(v.ny, i < 3 ? -1.0f : 1.0f);
        EXPECT_EQ(v.nz, 0.0f);
        EXPECT_EQ(v.color, 0xFFFF0000u);
    }
    EXPECT_FALSE(flag.rotation != Q_Quaternion());
    EXPECT_EQ(flag.pole.to.z, 1.0f);
    EXPECT_EQ(flag.pole.colour.packed, 0xFFFFFFFFu);
    EXPECT_EQ(flag.base.halfSizeX, 0.25f);
    EXPECT_EQ(flag.base.vertices[0].z, 0.05f);
    EXPECT_EQ(flag.base.colour.packed, 0xFFFF0000u);
}

TEST(Q_RUTFlag, TurnTowardFlattensTheDirectionAndTurnsAboutZByItsAzimuth)
{
    Q_RUTFlag flag;
    Q_Vec3 direction(0, 1, 5);
    flag.TurnToward(direction);
    // The caller's own vector is changed: its z of 5 is zero after the call.
    EXPECT_EQ(direction.z, 0.0f);
    // The azimuth of (0, 1) is 90 degrees. A quaternion holds the half angle, so w and z are the
    // cosine and sine of 45 degrees, both sqrt(0.5).
    EXPECT_FLOAT_EQ(flag.rotation.w, std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(flag.rotation.z, std::sqrt(0.5f));
    EXPECT_EQ(flag.rotation.x, 0.0f);
    EXPECT_EQ(flag.rotation.y, 0.0f);
    // The pennant now points along +y.
    Q_Vec3 tip(0.5f, 0.0f, 0.8f);
    tip.Transform(Q_Matrix4(flag.rotation));
    EXPECT_NEAR(tip.x, 0.0f, 1e-6f);
    EXPECT_NEAR(tip.y, 0.5f, 1e-6f);
}

TEST(Q_RUTFlag, SetColorWritesThePennantOnly)
{
    Q_RUTFlag flag;
    flag.SetColor(Q_Color(0xFF0000FFu));
    EXPECT_EQ(flag.colour.packed, 0xFF0000FFu);
    for (const Q_LitColorVertex& v : flag.pennant)
        EXPECT_EQ(v.color, 0xFF0000FFu);
    // The plate stays red here, so a flag drawn in another colour needs its plate coloured
    // separately.
    EXPECT_EQ(flag.base.colour.packed, 0xFFFF0000u);
}

TEST_F(Q_RUTFlagDrawing, DrawsPlatePennantOutlineAndPoleAndLeavesTheFlagsTransform)
{
    Q_Vec3 position(4, 5, 6);
    Q_RUTDrawFlag(position, Q_Vec3(0, 1, 5), Q_Color(0xFF00FF00u));

    // The pole turns lighting off and puts back what it found, which is still the outline's off
    // state. The first of the last two SetLighting calls is therefore the pole's, and the second
    // brings back the flag's original lighting.
    EXPECT_EQ(Names(), (std::vector<std::string>{
                           "SetWorldTransform", "ClearMaterial", "DrawIndexedTriangleList", // the plate
                           "SetWorldTransform", "DrawIndexedTriangleList",                  // the pennant
                           "SetZEnable", "SetLighting", "DrawLineList",                     // its outline
                           "SetZEnable", "ClearMaterial", "SetLighting", "DrawLineList",    // the pole
                           "SetLighting", "SetLighting"}));

    std::vector<RUTCall> worlds = Calls("SetWorldTransform");
    Q_Matrix4 at;
    // The plate is only moved to the position, never turned; the pennant gets the same position
    // with the 90 degree turn.
    at.SetTranslation(position);
    ExpectMatrix(at, worlds[0].world);
    Q_Matrix4 turned(position, Q_Quaternion(Q_Vec3(0, 0, 1), Q_RAD_90));
    ExpectMatrix(turned, worlds[1].world);
    ExpectMatrix(turned, Rasterizer_WorldMatrix);

    std::vector<RUTCall> draws = Draws();
    // The plate in the flag's colour, lit as before.
    EXPECT_EQ(draws[0].fvf, 0x152u);
    EXPECT_EQ(draws[0].As<Q_RutMeshVertex>()[0].color, 0xFF00FF00u);
    EXPECT_EQ(draws[0].lightingAtDraw, 1);
    // The pennant, one triangle per side.
    EXPECT_EQ(draws[1].fvf, 0x52u);
    // The two triangles are wound in opposite directions, matching their opposite normals: 2, 1, 0
    // runs backwards through the first copy, and 4, 5, 3 runs forwards through the second.
    EXPECT_EQ(draws[1].indices, (std::vector<uint16_t>{2, 1, 0, 4, 5, 3}));
    EXPECT_EQ(draws[1].As<Q_LitColorVertex>()[4].color, 0xFF00FF00u);
    EXPECT_EQ(draws[1].lightingAtDraw, 1);
    // The outline in white over everything, unlit.
    EXPECT_EQ(draws[2].value, 3);
    EXPECT_EQ(draws[2].fvf, 0x52u);
    for (const Q_LitColorVertex& v : draws[2].As<Q_LitColorVertex>())
        EXPECT_EQ(v.color, 0xFFFFFFFFu);
    EXPECT_EQ(draws[2].zEnableAtDraw, 0);
    EXPECT_EQ(draws[2].lightingAtDraw, 0);
    // The pole with depth testing back.
    EXPECT_EQ(draws[3].zEnableAtDraw, 1);
    EXPECT_EQ(draws[3].lightingAtDraw, 0);
    EXPECT_EQ(draws[3].As<Q_ColorVertex>()[1].z, 1.0f);

    EXPECT_EQ(zEnable, 1);
    EXPECT_EQ(lighting, 1);
}

TEST_F(Q_RUTFlagDrawing, OutlineGivesThePennantItsColourBack)
{
    Q_RUTFlag flag;
    flag.SetColor(Q_Color(0xFF123456u));
    flag.Draw();
    // The outline is white, so the pennant must hold its set colour again after Draw, or the next
    // draw would show it white.
    for (const Q_LitColorVertex& v : flag.pennant)
        EXPECT_EQ(v.color, 0xFF123456u);
}
