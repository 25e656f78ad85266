/*
 * Draws a bone as wire lines in a frame whose z axis runs along it. The two draw functions bring
 * their matrices into world space; DrawInFrame makes the resulting frame the rasterizer's world
 * matrix, builds the vertices in local space, draws them and sets the former world matrix again.
 * Build has to run before Draw, which sends the vertex array as it stands.
 */
#include "Q_BoneGizmo.h"

#include "Q_Rasterizer.h"
#include "Q_RasterizerTable.h"
#include "Q_Vec3.h"

namespace {

Q_Vec3 Origin(const Q_Matrix4& m)
{
    Q_Vec3 origin;
    return m.GetTranslation(origin);
}

// Draws the gizmo of that length in the frame, then puts the world matrix back.
void DrawInFrame(const Q_Matrix4& frame, const Q_Matrix4& world, float length, float size,
                 const Q_Color& colour)
{
    Q_BoneGizmo gizmo;
    gizmo.size = size;
    gizmo.colour = colour;
    Rasterizer_SetWorld(frame);
    gizmo.Build(length);
    gizmo.Draw();
    Rasterizer_SetWorld(world);
}

} // namespace

void Q_BoneGizmo::Build(float length)
{
    const float a = size / 2.0f;
    // With size 2, a length of 0 still puts the tip at z = 1, mirroring the back point at -1; a
    // length of 5 puts it at z = 5.
    const Q_Vec3 tip(0.0f, 0.0f, length > a ? length : a);
    const Q_Vec3 px(a, 0.0f, 0.0f);
    const Q_Vec3 nx(-a, 0.0f, 0.0f);
    const Q_Vec3 py(0.0f, a, 0.0f);
    const Q_Vec3 ny(0.0f, -a, 0.0f);
    const Q_Vec3 back(0.0f, 0.0f, -a);
    const Q_Vec3 ends[kLineCount * 2] = {
        px, tip,  nx, tip,  py, tip,  ny, tip,  // to the tip
        px, py,   py, nx,   nx, ny,   ny, px,   // the diamond
        px, back, nx, back, py, back, ny, back, // to the back point
    };
    for (uint32_t i = 0; i < kLineCount * 2; ++i)
        vertices[i].Set(ends[i], colour.packed);
}

void Q_BoneGizmo::Draw() const
{
    // The table is empty while no device is installed.
    if (!Rast_DrawLineList || !Rast_SetLighting)
        return;
    if (Rast_SetDefaultMaterial)
        Rast_SetDefaultMaterial();
    const int32_t lighting = Rast_SetLighting(0, 1);
    Rast_DrawLineList(vertices, kLineCount, Q_FVF_COLORVERTEX);
    Rast_SetLighting(lighting, 1);
}

Q_Matrix4 Q_BoneFrame(const Q_Matrix4& a, const Q_Matrix4& b)
{
    const Q_Vec3 o = Origin(a);
    const Q_Vec3 to = Origin(b);
    Q_Vec3 d(to.x - o.x, to.y - o.y, to.z - o.z);
    d.Normalize();
    Q_Vec3 x0, y0, z0;
    a.GetAxes(x0, y0, z0);
    // Unit axes make the test below compare direction alone, whatever scale A carries.
    x0.Normalize();
    y0.Normalize();
    z0.Normalize();
    if (z0.x == d.x && z0.y == d.y && z0.z == d.z)
        return a;
    Q_Vec3 x, y;
    x.Cross(y0, d);
    x.Normalize();
    // The second cross product squares y to the bone: for y0 (0, 1, 0) and d (1, 0, 0), x is (0,
    // 0, -1) and y is (0, 1, 0) again.
    y.Cross(d, x);
    y.Normalize();
    Q_Matrix4 frame;
    frame.SetAxes(x, y, d);
    frame.SetTranslation(o);
    return frame;
}

void Q_DrawBoneWire(const Q_Matrix4& parent, const Q_Matrix4& child, float size, const Q_Color& colour)
{
    const Q_Matrix4 world = Rasterizer_WorldMatrix;
    Q_Matrix4 a = parent;
    a.Multiply(world);
    Q_Matrix4 b = child;
    b.Multiply(world);
    // Measured after the world transform, so origins 3 apart under a world scale of 2 give a
    // length of 6.
    const float length = Origin(a).Distance(Origin(b));
    DrawInFrame(Q_BoneFrame(a, b), world, length, size, colour);
}

void Q_DrawBoneMarkerWire(const Q_Matrix4& matrix, float size, const Q_Color& colour)
{
    const Q_Matrix4 world = Rasterizer_WorldMatrix;
    Q_Matrix4 a = matrix;
    a.Multiply(world);
    DrawInFrame(a, world, 0.0f, size, colour);
}
