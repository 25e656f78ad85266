/*
 * Builds three coloured line pairs and draws them as one line list, either from vertices kept in
 * an object or from a local array filled on each call. BuildAxis lays out both, so they share one
 * vertex order.
 */
#include "Q_RUTAxis.h"

#include "Q_Color.h"
#include "Q_RUT.h"
#include "Q_RasterizerTable.h"

namespace {

// Lines from the origin to (length, 0, 0), (0, length, 0), (0, 0, length).
void BuildAxis(Q_ColorVertex* vertices, float length, uint32_t x, uint32_t y, uint32_t z)
{
    const Q_Vec3 origin(0.0f, 0.0f, 0.0f);
    vertices[0].Set(origin, x);
    vertices[1].Set(Q_Vec3(length, 0.0f, 0.0f), x);
    vertices[2].Set(origin, y);
    vertices[3].Set(Q_Vec3(0.0f, length, 0.0f), y);
    vertices[4].Set(origin, z);
    vertices[5].Set(Q_Vec3(0.0f, 0.0f, length), z);
}

} // namespace

Q_RUTAxis::Q_RUTAxis()
{
    BuildAxis(vertices, 1.0f, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu);
}

void Q_RUTAxis::SetLength(float length_)
{
    length = length_;
    // Only the odd vertices are end points, each with one coordinate that varies, so the colours
    // and origins stay untouched.
    vertices[1].x = length;
    vertices[3].y = length;
    vertices[5].z = length;
}

void Q_RUTAxis::Draw()
{
    Q_RUTSetOwnMaterial(material);
    Q_RUTUnlit unlit;
    Rast_DrawLineList(vertices, 3, Q_FVF_COLORVERTEX);
}

void Q_RUTDrawAxis(float length, float alpha)
{
    Q_ColorVertex vertices[6];
    BuildAxis(vertices, length, Q_Color(1.0f, 0.0f, 0.0f, alpha).packed,
              Q_Color(0.0f, 1.0f, 0.0f, alpha).packed, Q_Color(0.0f, 0.0f, 1.0f, alpha).packed);
    Q_Material* material = Q_RUTBeginMaterial("Q_RUTAxis");
    {
        // Scoped so that lighting is put back before the material is cleared.
        Q_RUTUnlit unlit;
        Rast_DrawLineList(vertices, 3, Q_FVF_COLORVERTEX);
    }
    Q_RUTEndMaterial(material);
}
