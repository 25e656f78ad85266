/*
 * Turns three full sizes into the twelve edges of a centred box and draws them unlit in a single
 * line-list call. Corners are repeated because a line list shares no vertices between lines.
 */
#include "Q_RUTBox.h"

#include "Q_Color.h"
#include "Q_RUT.h"
#include "Q_RUTVertex.h"
#include "Q_RasterizerTable.h"

void Q_RUTDrawBox(float sizeX, float sizeY, float sizeZ, const Q_Color& colour)
{
    const float hx = sizeX / 2.0f;
    const float hy = sizeY / 2.0f;
    const float hz = sizeZ / 2.0f;
    // The four corners of a rectangle in x and y, counter-clockwise from (-,-).
    const float cx[4] = {-hx, hx, hx, -hx};
    const float cy[4] = {-hy, -hy, hy, hy};

    // Each of the three loops adds four edges of two vertices, 8 at a time, so n ends at exactly
    // 24.
    Q_ColorVertex lines[24];
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        // For i = 3 this gives 0, which closes the rectangle.
        int next = (i + 1) % 4;
        lines[n++].Set(Q_Vec3(cx[i], cy[i], hz), colour.packed);
        lines[n++].Set(Q_Vec3(cx[next], cy[next], hz), colour.packed);
    }
    for (int i = 0; i < 4; ++i) {
        lines[n++].Set(Q_Vec3(cx[i], cy[i], hz), colour.packed);
        lines[n++].Set(Q_Vec3(cx[i], cy[i], -hz), colour.packed);
    }
    for (int i = 0; i < 4; ++i) {
        int next = (i + 1) % 4;
        lines[n++].Set(Q_Vec3(cx[i], cy[i], -hz), colour.packed);
        lines[n++].Set(Q_Vec3(cx[next], cy[next], -hz), colour.packed);
    }

    Q_Material* material = Q_RUTBeginMaterial("Q_RUTBox");
    {
        Q_RUTUnlit unlit;
        Rast_DrawLineList(lines, 12, Q_FVF_COLORVERTEX);
    }
    Q_RUTEndMaterial(material);
}
