/*
 * Checks screen-space quads and rectangles, first as recorded triangle strips and then as pixels.
 * Both drawing functions must produce the same vertex layout, which ExpectStrip compares for them.
 * The remaining tests cover the state around a draw: clipping is put back as found, a given
 * material is cleared afterwards, and lighting is left alone.
 */
#include "RUTRecorder.h"
#include "RUTScene.h"

#include "Q_Color.h"
#include "Q_RUTQuad.h"

#include <cstring>

namespace {

class Q_RUTQuad : public RUTRecorder {};

// Copying the bytes gives the exact bit pattern, without the aliasing trouble of a pointer cast.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

struct Corner {
    float x, y, u, v;
};

// A failed ASSERT leaves only this helper, which must return void for that; the calling test
// carries on.
void ExpectStrip(const RUTCall& draw, const Corner (&corners)[4], uint32_t colour, float z)
{
    EXPECT_EQ(draw.name, "DrawTriangleStrip");
    EXPECT_EQ(draw.fvf, 0x144u);
    std::vector<Q_ScreenVertex> v = draw.As<Q_ScreenVertex>();
    ASSERT_EQ(v.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i].x, corners[i].x);
        EXPECT_EQ(v[i].y, corners[i].y);
        EXPECT_EQ(v[i].u, corners[i].u);
        EXPECT_EQ(v[i].v, corners[i].v);
        EXPECT_EQ(v[i].z, z);
        // The pattern is eight float steps above 1.0, about 1.00000095, so a plain 1.0 would fail
        // here.
        EXPECT_EQ(Bits(v[i].rhw), 0x3F800008u);
        EXPECT_EQ(v[i].color, colour);
    }
}

} // namespace

TEST_F(Q_RUTQuad, QuadRunsFromBottomLeftToTopRightWithItsTexturePairs)
{
    Q_Color colour(1.0f, 0.5f, 0.0f, 1.0f);
    Q_RUTDrawQuad(10.0f, 20.0f, 30.0f, 40.0f, Q_Vec2(0.1f, 0.2f), Q_Vec2(0.3f, 0.4f), Q_Vec2(0.5f, 0.6f),
                  Q_Vec2(0.7f, 0.8f), nullptr, 0, colour, 0.25f);
    ASSERT_EQ(Draws().size(), 1u);
    // Position plus size gives the far edges: 10 + 30 = 40 and 20 + 40 = 60. Screen y grows
    // downwards, so the strip starts at y = 60. The texture pairs are passed top row first, which
    // is why the third and fourth pairs appear on the first two vertices.
    ExpectStrip(Draws()[0],
                {{10, 60, 0.5f, 0.6f}, {40, 60, 0.7f, 0.8f}, {10, 20, 0.1f, 0.2f}, {40, 20, 0.3f, 0.4f}},
                colour.packed, 0.25f);
}

TEST_F(Q_RUTQuad, ClippingIsTheFlagForTheDrawAndAsFoundAfterwards)
{
    // All four combinations are needed: if clipping were always reset to one fixed value, half of
    // them would still pass.
    for (int32_t before : {0, 1}) {
        for (int32_t flag : {0, 1}) {
            calls.clear();
            clipping = before;
            Q_RUTDrawQuad(0, 0, 1, 1, Q_Vec2(), Q_Vec2(), Q_Vec2(), Q_Vec2(), nullptr, flag, Q_Color::White,
                          0);
            EXPECT_EQ(Draws().at(0).clippingAtDraw, flag);
            EXPECT_EQ(clipping, before);
            calls.clear();
            Q_RUTDrawRect(RECT{0, 0, 4, 4}, nullptr, flag, 0xFFFFFFFFu, 0.0f);
            EXPECT_EQ(Draws().at(0).clippingAtDraw, flag);
            EXPECT_EQ(clipping, before);
        }
    }
}

TEST_F(Q_RUTQuad, RectTexturesZeroToOneAndKeepsThePackedColourAsGiven)
{
    // A RECT holds edges, not sizes, so 50 and 60 are used directly as right and bottom.
    Q_RUTDrawRect(RECT{10, 20, 50, 60}, nullptr, 1, 0x40FFFFFFu, 0.0001f);
    ASSERT_EQ(Draws().size(), 1u);
    ExpectStrip(Draws()[0], {{10, 60, 0, 1}, {50, 60, 1, 1}, {10, 20, 0, 0}, {50, 20, 1, 0}}, 0x40FFFFFFu,
                0.0001f);
}

TEST_F(Q_RUTQuad, GivenMaterialIsSetForTheDrawAndClearedAfterIt)
{
    // The fixture's address is just a recognisable pointer and must not be dereferenced as a
    // material.
    Q_Material* material = reinterpret_cast<Q_Material*>(this);
    Q_RUTDrawRect(RECT{0, 0, 8, 8}, material, 0, 0xFFFFFFFFu, 0.0f);
    EXPECT_EQ(Names(), (std::vector<std::string>{"SetMaterial", "SetClipping", "DrawTriangleStrip",
                                                 "SetClipping", "ClearMaterial"}));
    EXPECT_EQ(Calls("SetMaterial")[0].material, material);

    calls.clear();
    Q_RUTDrawRect(RECT{0, 0, 8, 8}, nullptr, 0, 0xFFFFFFFFu, 0.0f);
    EXPECT_EQ(Names(), (std::vector<std::string>{"SetClipping", "DrawTriangleStrip", "SetClipping"}));
}

TEST_F(Q_RUTQuad, DrawsWithTheLightingAsItIs)
{
    Q_RUTDrawQuad(0, 0, 1, 1, Q_Vec2(), Q_Vec2(), Q_Vec2(), Q_Vec2(), nullptr, 0, Q_Color::White, 0);
    EXPECT_TRUE(Calls("SetLighting").empty());
}

namespace {

class Q_RUTQuadOnScreen : public RUTScene {};

} // namespace

TEST_F(Q_RUTQuadOnScreen, RectCoversExactlyItsPixels)
{
    REQUIRE_FRAME();
    Q_RUTDrawRect(RECT{10, 20, 30, 40}, nullptr, 0, 0xFFFF0000u, 0.5f);
    Q_RUTDrawQuad(40.0f, 4.0f, 8.0f, 2.0f, Q_Vec2(), Q_Vec2(), Q_Vec2(), Q_Vec2(), nullptr, 1,
                  Q_Color(0xFF0000FFu), 0.5f);
    EndFrame();
    // The right and bottom edges are exclusive: columns 10 to 29 and rows 20 to 39 are filled. The
    // pixels just outside each side catch a shift by one.
    EXPECT_EQ(At(10, 20), 0xFF0000u);
    EXPECT_EQ(At(29, 39), 0xFF0000u);
    EXPECT_EQ(At(20, 30), 0xFF0000u);
    EXPECT_EQ(At(9, 20), 0u);
    EXPECT_EQ(At(10, 19), 0u);
    EXPECT_EQ(At(30, 39), 0u);
    EXPECT_EQ(At(29, 40), 0u);

    // Starting at 40, 4 with size 8 by 2, the quad fills columns 40 to 47 and rows 4 and 5.
    EXPECT_EQ(At(40, 4), 0x0000FFu);
    EXPECT_EQ(At(47, 5), 0x0000FFu);
    EXPECT_EQ(At(48, 5), 0u);
    EXPECT_EQ(At(47, 6), 0u);
}
