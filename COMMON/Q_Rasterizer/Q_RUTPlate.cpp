/*
 * Keeps a flat, textured rectangle as four vertices and draws it as two indexed triangles. The
 * height is part of the vertex positions, and lighting is left to the caller.
 */
#include "Q_RUTPlate.h"

#include "Q_RUT.h"
#include "Q_RasterizerTable.h"

namespace {

// Both triangles share the diagonal from corner 0 to corner 2 and wind the same way.
const uint16_t kPlateIndices[6] = {0, 1, 2, 2, 3, 0};

} // namespace

Q_RUTPlate::Q_RUTPlate()
{
    Set(1.5f, 1.5f, Q_Color(0.0f, 1.0f, 0.0f, 1.0f), 0.0f);
}

void Q_RUTPlate::Set(float sizeX, float sizeY, const Q_Color& colour_, float height)
{
    halfSizeX = sizeX / 2.0f;
    halfSizeY = sizeY / 2.0f;
    colour = colour_;
    const Q_Vec3 up(0.0f, 0.0f, 1.0f);
    vertices[0].Set(Q_Vec3(-halfSizeX, -halfSizeY, height), up, colour.packed, 0.0f, 1.0f);
    vertices[1].Set(Q_Vec3(halfSizeX, -halfSizeY, height), up, colour.packed, 1.0f, 1.0f);
    vertices[2].Set(Q_Vec3(halfSizeX, halfSizeY, height), up, colour.packed, 1.0f, 0.0f);
    vertices[3].Set(Q_Vec3(-halfSizeX, halfSizeY, height), up, colour.packed, 0.0f, 0.0f);
}

void Q_RUTPlate::SetColor(const Q_Color& colour_)
{
    colour = colour_;
    // Only the colour words change; size, height and texture pairs stay as Set left them.
    for (Q_RutMeshVertex& vertex : vertices)
        vertex.color = colour.packed;
}

void Q_RUTPlate::Draw()
{
    Q_RUTSetOwnMaterial(material);
    Rast_DrawIndexedTriangleList(vertices, 4, Q_FVF_RUTMESHVERTEX, kPlateIndices, 6);
}
