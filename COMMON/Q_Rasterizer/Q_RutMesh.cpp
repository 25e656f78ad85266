/*
 * Collects triangles as separate vertices and draws them in one call between the beginning and the
 * end of a material.
 */
#include "Q_RutMesh.h"

#include "Q_Color.h"
#include "Q_RUT.h"
#include "Q_RasterizerTable.h"

namespace {

constexpr uint32_t kDefaultSize = 30;

Q_Vec3 Edge(const Q_Vec3& from, const Q_Vec3& to)
{
    Q_Vec3 edge(to.x - from.x, to.y - from.y, to.z - from.z);
    edge.Normalize();
    return edge;
}

} // namespace

Q_RutMesh::Q_RutMesh()
{
    vertices.Init(kDefaultSize, kDefaultSize);
}

void Q_RutMesh::Reset(uint32_t initialCapacity, uint32_t growth)
{
    vertices.Init(initialCapacity, growth);
}

void Q_RutMesh::AddTriangle(const Q_Vec3& c0, const Q_Vec3& c1, const Q_Vec3& c2, const Q_Color& k0,
                            const Q_Color& k1, const Q_Color& k2)
{
    Q_Vec3 normal;
    normal.Cross(Edge(c0, c1), Edge(c0, c2));
    // The cross product of two unit edges is only as long as the sine of the angle between them,
    // 0.5 at 30 degrees, so it needs normalising again.
    normal.Normalize();
    Q_RutMeshVertex vertex;
    vertex.Set(c0, normal, k0.packed, 0.0f, 1.0f);
    vertices.Add(vertex);
    vertex.Set(c1, normal, k1.packed, 1.0f, 1.0f);
    vertices.Add(vertex);
    vertex.Set(c2, normal, k2.packed, 0.0f, 0.0f);
    vertices.Add(vertex);
}

void Q_RutMesh::Draw()
{
    if (vertices.GetCount() < 3)
        return;
    Q_Material* material = Q_RUTBeginMaterial("Q_RutMesh");
    // The draw counts triangles, not vertices. The division drops an incomplete last triangle: 7
    // vertices draw 2 triangles.
    Rast_DrawTriangleList(vertices.items, vertices.GetCount() / 3, Q_FVF_RUTMESHVERTEX);
    Q_RUTEndMaterial(material);
}
