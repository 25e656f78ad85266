/*
 * Draws a marker from a plate, a two-sided pennant and a pole, switching the world matrix,
 * material, lighting and depth test between the parts. The constructor lays the shapes out around
 * the origin; position and rotation only take effect through the world matrices set in Draw.
 */
#include "Q_RUTFlag.h"

#include <cmath>

#include "Q_Matrix4.h"
#include "Q_RUT.h"
#include "Q_Rasterizer.h"
#include "Q_RasterizerTable.h"

namespace {

// One triangle per side, each wound so that it faces its own normal.
const uint16_t kPennantIndices[6] = {2, 1, 0, 4, 5, 3};

} // namespace

Q_RUTFlag::Q_RUTFlag() : colour(1.0f, 0.0f, 0.0f, 1.0f)
{
    const Q_Vec3 top(0.0f, 0.0f, 1.0f);
    const Q_Vec3 tip(0.5f, 0.0f, 0.8f);
    const Q_Vec3 bottom(0.0f, 0.0f, 0.5f);
    const Q_Vec3 front(0.0f, -1.0f, 0.0f);
    const Q_Vec3 back(0.0f, 1.0f, 0.0f);
    pennant[0].Set(top, front, colour.packed);
    pennant[1].Set(tip, front, colour.packed);
    pennant[2].Set(bottom, front, colour.packed);
    pennant[3].Set(top, back, colour.packed);
    pennant[4].Set(tip, back, colour.packed);
    pennant[5].Set(bottom, back, colour.packed);
    pole.Set(Q_Vec3(0.0f, 0.0f, 0.0f), top, Q_Color(1.0f, 1.0f, 1.0f, 1.0f));
    base.Set(0.5f, 0.5f, colour, 0.05f);
}

void Q_RUTFlag::SetColor(const Q_Color& colour_)
{
    colour = colour_;
    for (Q_LitColorVertex& vertex : pennant)
        vertex.color = colour.packed;
}

void Q_RUTFlag::TurnToward(Q_Vec3& direction)
{
    // Flattened in the caller's vector too. A direction of (0, 2, 5) becomes (0, 2, 0), and
    // atan2(2, 0) is a quarter turn.
    direction.z = 0.0f;
    rotation.SetAxisAngle(Q_Vec3(0.0f, 0.0f, 1.0f), std::atan2(direction.y, direction.x));
}

void Q_RUTFlag::Draw()
{
    Q_Material* material = Q_RUTGetMaterial("RUTFLAG");
    if (material)
        Rast_SetMaterial(material);

    Q_Matrix4 world;
    // Translation only, so the plate does not turn with the pennant.
    world.SetTranslation(position);
    Rasterizer_SetWorld(world);
    base.material = material;
    base.SetColor(colour);
    base.Draw();

    world.SetRotationTranslation(rotation, position);
    Rasterizer_SetWorld(world);
    Rast_DrawIndexedTriangleList(pennant, 6, Q_FVF_LITCOLORVERTEX, kPennantIndices, 6);

    const int32_t depthTest = Rast_SetZEnable(0);
    {
        Q_RUTUnlit unlit;
        // The outline: the pennant's vertices as three lines, in white.
        for (Q_LitColorVertex& vertex : pennant)
            vertex.color = 0xFFFFFFFFu;
        // Taken in pairs, the six vertices give top-tip, bottom-top and tip-bottom, which are the
        // triangle's three edges.
        Rast_DrawLineList(pennant, 3, Q_FVF_LITCOLORVERTEX);
        // The fill colour goes back in, or the next Draw would fill the pennant white.
        for (Q_LitColorVertex& vertex : pennant)
            vertex.color = colour.packed;

        // Restored before the pole, which therefore gets the caller's depth setting.
        Rast_SetZEnable(depthTest);
        pole.Draw();
    }
}

void Q_RUTDrawFlag(const Q_Vec3& position, const Q_Vec3& direction, const Q_Color& colour)
{
    Q_RUTFlag flag;
    flag.position = position;
    flag.SetColor(colour);
    // A copy, since TurnToward changes its argument.
    Q_Vec3 facing = direction;
    flag.TurnToward(facing);
    flag.Draw();
}
