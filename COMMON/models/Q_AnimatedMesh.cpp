#include "Q_AnimatedMesh.h"

#include "Q_Material.h"
#include "Q_MeshManager.h"
#include "Q_RasterizerTable.h"
#include "Q_SkeletonAnimator.h"
#include "Q_Skin.h"
#include "Q_Vec2.h"
#include "Q_Vec3.h"

namespace {

// Texture-coordinate morphs scroll past 1: the first stage then wraps.
constexpr uint32_t kWrapAddress = 1u << Q_STAGE_ADDRESS_SHIFT;

// Writes the value into every vertex of each element's group, walking the
// groups in element order so that each element is computed once.
template <class Compute, class Store>
void ForEachGroup(const Q_MeshData& mesh, uint32_t stream, Q_MeshVertex* vertices, Compute compute,
                  Store store)
{
    const uint32_t count = mesh.GetStreamCount(stream);
    const uint32_t* uses = mesh.GetUseCounts(stream);
    const uint32_t* grouped = mesh.GetVerticesByElement(stream);
    uint32_t g = 0;
    for (uint32_t e = 0; e < count; ++e) {
        const uint32_t n = uses[e];
        if (n == 0)
            continue;
        const auto value = compute(e);
        for (uint32_t j = 0; j < n; ++j)
            store(vertices[grouped[g + j]], value);
        g += n;
    }
}

// One stream of a pose: an element past the keyed count takes the base stream,
// an unmorphed animation holds the lower key, a morphed one blends the two keys.
template <class T, class Store>
void MorphStream(const Q_MeshData& mesh, uint32_t stream, uint32_t animation, const T* a, const T* b,
                 const T* base, float f, Q_MeshVertex* vertices, Store store)
{
    const uint32_t keyed = mesh.GetKeyedCount(stream);
    const bool morph = mesh.IsKeyed(animation, stream) && mesh.IsMorphed(animation, stream);
    ForEachGroup(
        mesh, stream, vertices,
        [&](uint32_t e) -> T {
            if (e >= keyed)
                return base[e];
            if (!morph)
                return a[e];
            T value;
            value.Lerp(a[e], b[e], f);
            return value;
        },
        store);
}

Q_Vec3 Relative(const Q_Vec3& v, const Q_Vec3& point)
{
    return Q_Vec3(v.x - point.x, v.y - point.y, v.z - point.z);
}

} // namespace

Q_AnimatedMesh::Q_AnimatedMesh()
    : m_pManager(nullptr), m_pMesh(nullptr), m_nAnimation(0), m_pVertices(nullptr), m_pMaterial(nullptr)
{
}

void Q_AnimatedMesh::Reset()
{
    delete[] m_pVertices;
    m_pVertices = nullptr;
    m_pManager = nullptr;
    m_pMesh = nullptr;
    m_nAnimation = 0;
    m_FirstClock.Reset();
    m_SecondClock.Reset();
    m_pMaterial = nullptr;
}

void Q_AnimatedMesh::Release()
{
    if (m_pManager && m_pMesh)
        m_pManager->Release(m_pMesh);
    Reset();
}

bool Q_AnimatedMesh::Load(const Q_String& path, Q_MeshManager* manager)
{
    Release();
    if (!manager)
        return false;
    return Attach(manager, manager->Get(path));
}

bool Q_AnimatedMesh::LoadFrom(const Q_String& path, Q_MeshManager* manager, Q_MountHandle mount)
{
    Release();
    if (!manager)
        return false;
    return Attach(manager, manager->GetFrom(path, mount));
}

bool Q_AnimatedMesh::Attach(Q_MeshManager* manager, Q_MeshData* mesh)
{
    if (!mesh) {
        Release();
        return false;
    }
    m_pManager = manager;
    m_pMesh = mesh;
    m_nAnimation = 0;
    // Zeroed, so that a vertex no group reaches is still a defined vertex.
    m_pVertices = new Q_MeshVertex[mesh->GetVertexCount()]();
    m_FirstClock.SetSpeed(1.0f);
    m_SecondClock.SetSpeed(1.0f);
    SetupClock(m_FirstClock);
    SetupClock(m_SecondClock);
    return true;
}

void Q_AnimatedMesh::SetupClock(Q_AnimClock& clock) const
{
    clock.Setup(m_pMesh->GetKeyCount(m_nAnimation), m_pMesh->GetLength(m_nAnimation),
                m_pMesh->GetKeyTimes(m_nAnimation));
}

void Q_AnimatedMesh::SetAnimation(uint32_t animation)
{
    if (animation == m_nAnimation)
        return;
    m_nAnimation = animation;
    if (!m_pMesh)
        return;
    SetupClock(m_FirstClock);
    SetupClock(m_SecondClock);
}

void Q_AnimatedMesh::Advance(uint32_t tick)
{
    m_FirstClock.Advance(tick);
    m_SecondClock.Advance(tick);
}

void Q_AnimatedMesh::Pose(uint32_t tick)
{
    m_SecondClock.Advance(tick);
    Morph();
}

void Q_AnimatedMesh::Morph()
{
    if (!m_pMesh || !m_pVertices)
        return;
    const uint32_t lo = m_SecondClock.GetLowerKey();
    const uint32_t hi = m_SecondClock.GetUpperKey();
    const float f = m_SecondClock.GetKeyFraction();
    MorphPositions(lo, hi, f);
    MorphNormals(lo, hi, f);
    MorphColors(lo, hi, f);
    MorphTexcoords(lo, hi, f);
    const uint32_t vertexCount = m_pMesh->GetVertexCount();
    for (uint32_t v = 0; v < vertexCount; ++v)
        m_pVertices[v].specular = Q_MESH_SPECULAR;
}

void Q_AnimatedMesh::MorphPositions(uint32_t lo, uint32_t hi, float f)
{
    const Q_MeshData& mesh = *m_pMesh;
    const uint32_t vertexCount = mesh.GetVertexCount();
    if (mesh.GetStreamCount(Q_MESH_POSITIONS) == 0) {
        for (uint32_t v = 0; v < vertexCount; ++v)
            m_pVertices[v].position = Q_Vec3(0.0f, 0.0f, 0.0f);
        return;
    }
    MorphStream(mesh, Q_MESH_POSITIONS, m_nAnimation, mesh.GetPositions(m_nAnimation, lo),
                mesh.GetPositions(m_nAnimation, hi), mesh.GetBasePositions(), f, m_pVertices,
                [](Q_MeshVertex& vertex, const Q_Vec3& value) { vertex.position = value; });
}

void Q_AnimatedMesh::MorphNormals(uint32_t lo, uint32_t hi, float f)
{
    const Q_MeshData& mesh = *m_pMesh;
    const uint32_t vertexCount = mesh.GetVertexCount();
    if (mesh.GetStreamCount(Q_MESH_NORMALS) == 0) {
        for (uint32_t v = 0; v < vertexCount; ++v)
            m_pVertices[v].normal = Q_Vec3(0.0f, 0.0f, 1.0f);
        return;
    }
    MorphStream(mesh, Q_MESH_NORMALS, m_nAnimation, mesh.GetNormals(m_nAnimation, lo),
                mesh.GetNormals(m_nAnimation, hi), mesh.GetBaseNormals(), f, m_pVertices,
                [](Q_MeshVertex& vertex, const Q_Vec3& value) { vertex.normal = value; });
}

void Q_AnimatedMesh::MorphColors(uint32_t lo, uint32_t hi, float f)
{
    const Q_MeshData& mesh = *m_pMesh;
    const uint32_t vertexCount = mesh.GetVertexCount();
    if (mesh.GetStreamCount(Q_MESH_COLORS) == 0) {
        for (uint32_t v = 0; v < vertexCount; ++v)
            m_pVertices[v].diffuse = Q_MESH_DEFAULT_DIFFUSE;
        return;
    }
    MorphStream(mesh, Q_MESH_COLORS, m_nAnimation, mesh.GetColors(m_nAnimation, lo),
                mesh.GetColors(m_nAnimation, hi), mesh.GetBaseColors(), f, m_pVertices,
                [](Q_MeshVertex& vertex, const Q_Color& value) { vertex.diffuse = value.packed; });
}

void Q_AnimatedMesh::MorphTexcoords(uint32_t lo, uint32_t hi, float f)
{
    const Q_MeshData& mesh = *m_pMesh;
    const uint32_t vertexCount = mesh.GetVertexCount();
    if (mesh.GetStreamCount(Q_MESH_TEXCOORDS) == 0) {
        for (uint32_t v = 0; v < vertexCount; ++v) {
            m_pVertices[v].u = 0.0f;
            m_pVertices[v].v = 0.0f;
        }
        return;
    }
    MorphStream(mesh, Q_MESH_TEXCOORDS, m_nAnimation, mesh.GetTexcoords(m_nAnimation, lo),
                mesh.GetTexcoords(m_nAnimation, hi), mesh.GetBaseTexcoords(), f, m_pVertices,
                [](Q_MeshVertex& vertex, const Q_Vec2& value) {
                    vertex.u = value.x;
                    vertex.v = value.y;
                });
}

void Q_AnimatedMesh::Skin(const Q_SkeletonAnimator* animator, const Q_Skin* skin)
{
    if (!m_pMesh || !m_pVertices || !animator || !animator->GetSkeleton() || !animator->GetBoneMatrices() ||
        !skin)
        return;
    const Q_SkinPosition* runs = skin->GetPositions();
    const Q_SkinInfluence* influences = skin->GetInfluences();
    const Q_Vec3* points = skin->GetBonePoints();
    if (!runs || !influences || !points)
        return;
    const uint32_t positionCount = m_pMesh->GetStreamCount(Q_MESH_POSITIONS);
    if (skin->GetPositionCount() != positionCount)
        return;
    // The skin only promises bones below its own bone count; a skin made for
    // a larger skeleton would read past the bone matrices, so it does not fit.
    if (skin->GetBoneCount() > animator->GetBoneCount())
        return;
    const Q_Matrix4* matrices = animator->GetBoneMatrices();
    const uint32_t* uses = m_pMesh->GetUseCounts(Q_MESH_POSITIONS);
    const uint32_t* grouped = m_pMesh->GetVerticesByElement(Q_MESH_POSITIONS);
    uint32_t g = 0;
    for (uint32_t i = 0; i < positionCount; ++i) {
        const uint32_t n = uses[i];
        // An element no vertex uses has no morphed position to start from
        // (its group start may even lie past the vertices): nothing to move.
        if (n == 0)
            continue;
        const Q_Vec3 v = m_pVertices[grouped[g]].position;
        const Q_SkinPosition& run = runs[i];
        Q_Vec3 out(0.0f, 0.0f, 0.0f);
        if (run.influenceCount == 1) {
            const uint32_t bone = influences[run.firstInfluence].bone;
            out = Relative(v, points[bone]);
            out.Transform(matrices[bone]);
        } else {
            for (uint32_t k = 0; k < run.influenceCount; ++k) {
                const Q_SkinInfluence& influence = influences[run.firstInfluence + k];
                Q_Vec3 moved = Relative(v, points[influence.bone]);
                moved.Transform(matrices[influence.bone]);
                out.x += moved.x * influence.weight;
                out.y += moved.y * influence.weight;
                out.z += moved.z * influence.weight;
            }
        }
        for (uint32_t j = 0; j < n; ++j)
            m_pVertices[grouped[g + j]].position = out;
        g += n;
    }
}

void Q_AnimatedMesh::Draw()
{
    if (!m_pMesh || !m_pVertices)
        return;
    Q_Material* material = m_pMaterial ? m_pMaterial : m_pMesh->GetMaterial();
    if (material) {
        if (m_pMesh->IsMorphed(m_nAnimation, Q_MESH_TEXCOORDS)) {
            Q_MaterialStage stage = material->stages[0];
            stage.word1 = (stage.word1 & ~Q_STAGE_ADDRESS_BITS) | kWrapAddress;
            material->SetStageWords(0, stage);
        }
        if (Rast_SetMaterial)
            Rast_SetMaterial(material);
    } else if (Rast_SetDefaultMaterial) {
        Rast_SetDefaultMaterial();
    }
    if (Rast_DrawIndexedTriangleList)
        Rast_DrawIndexedTriangleList(m_pVertices, m_pMesh->GetVertexCount(), Q_MESH_FVF,
                                     m_pMesh->GetTriangles(), m_pMesh->GetTriangleCount() * 3);
}
