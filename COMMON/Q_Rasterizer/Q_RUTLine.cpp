/*
 * Keeps a line's end points and colour as two ready vertices and draws them unlit. Draw reads only
 * the vertices, so a change to the end points or colour must go through Set.
 */
#include "Q_RUTLine.h"

#include "Q_RUT.h"
#include "Q_RasterizerTable.h"

Q_RUTLine::Q_RUTLine()
{
    Set(Q_Vec3(0.0f, 0.0f, 0.0f), Q_Vec3(1.0f, 1.0f, 1.0f), Q_Color(0.0f, 1.0f, 0.0f, 1.0f));
}

void Q_RUTLine::Set(const Q_Vec3& from_, const Q_Vec3& to_, const Q_Color& colour_)
{
    from = from_;
    to = to_;
    colour = colour_;
    vertices[0].Set(from, colour.packed);
    vertices[1].Set(to, colour.packed);
}

void Q_RUTLine::Draw()
{
    Q_RUTSetOwnMaterial(material);
    Q_RUTUnlit unlit;
    Rast_DrawLineList(vertices, 1, Q_FVF_COLORVERTEX);
}

void Q_RUTDrawLine(const Q_Vec3& from, const Q_Vec3& to, const Q_Color& colour)
{
    static Q_RUTLine shared;
    Q_Material* material = Q_RUTGetMaterial("Q_RUTLine");
    shared.Set(from, to, colour);
    // Assigned even when null, so no earlier material lingers.
    shared.material = material;
    shared.Draw();
}
