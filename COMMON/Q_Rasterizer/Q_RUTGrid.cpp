#include "Q_RUTGrid.h"

#include "Q_Array.h"
#include "Q_Color.h"
#include "Q_RUT.h"
#include "Q_RUTVertex.h"
#include "Q_RasterizerTable.h"

void Q_RUTDrawGrid(float width, float height, float step, const Q_Color& colour)
{
    // A step that is zero, negative or not a number would never reach the far
    // side, and one too small to move the coordinate on would not either.
    if (!(step > 0.0f))
        return;
    const float hw = width / 2.0f;
    const float hh = height / 2.0f;
    Q_Array<Q_ColorVertex> lines(4, 4);
    lines.Reset();
    Q_ColorVertex vertex;
    for (float x = -hw; x <= hw; x += step) {
        vertex.Set(Q_Vec3(x, -hh, 0.0f), colour.packed);
        lines.Add(vertex);
        vertex.Set(Q_Vec3(x, hh, 0.0f), colour.packed);
        lines.Add(vertex);
        if (x + step == x)
            break;
    }
    for (float y = -hh; y <= hh; y += step) {
        vertex.Set(Q_Vec3(-hw, y, 0.0f), colour.packed);
        lines.Add(vertex);
        vertex.Set(Q_Vec3(hw, y, 0.0f), colour.packed);
        lines.Add(vertex);
        if (y + step == y)
            break;
    }
    if (lines.GetCount() == 0)
        return;

    Q_Material* material = Q_RUTBeginMaterial("Q_RUTGrid");
    {
        Q_RUTUnlit unlit;
        Rast_DrawLineList(lines.items, lines.GetCount() / 2, Q_FVF_COLORVERTEX);
    }
    Q_RUTEndMaterial(material);
}
