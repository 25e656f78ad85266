#include "Q_AnimatedMesh.h"

#include "Q_Material.h"
#include "Q_MeshManager.h"
#include "Q_Rasterizer.h"
#include "Q_RasterizerTable.h"
#include "Q_SkeletonAnimator.h"
#include "Q_Skin.h"
#include "Q_Vec2.h"
#include "Q_Vec3.h"
#include "d3d/D3DDrawTypes.h"

#include <cstring>

namespace {

// Below this many vertices a mesh is drawn from memory: Mesa's software
// rasterizer takes such an array along with the draw for less than it costs to
// reach and bind a buffer object of its own (400 grids drawn both ways in
// turns: from memory 12% faster at 16 vertices and 8% at 576, level at 1,024,
// 1-3% slower at 4,096).
constexpr uint32_t kBufferedVertices = 1024;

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

// Whether a pose of the animation blends two keys of any stream; one that
// does not depends on its lower key alone.
bool BlendsKeys(const Q_MeshData& mesh, uint32_t animation)
{
    for (uint32_t s = 0; s < Q_MESH_STREAMS; ++s)
        if (mesh.GetStreamCount(s) && mesh.GetKeyedCount(s) && mesh.IsKeyed(animation, s) &&
            mesh.IsMorphed(animation, s))
            return true;
    return false;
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
    ReleaseBuffer();
    delete[] m_pVertices;
    m_pVertices = nullptr;
    m_pManager = nullptr;
    m_pMesh = nullptr;
    m_nAnimation = 0;
    m_FirstClock.Reset();
    m_SecondClock.Reset();
    m_pMaterial = nullptr;
    m_bMorphed = false;
    m_bSkinned = false;
    m_nMorphAnimation = m_nMorphLower = m_nMorphUpper = 0;
    m_fMorphFraction = 0.0f;
    m_nPoseSerial = m_nBufferSerial = 0;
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
    uint32_t lo = m_SecondClock.GetLowerKey();
    uint32_t hi = m_SecondClock.GetUpperKey();
    float f = m_SecondClock.GetKeyFraction();
    if (!BlendsKeys(*m_pMesh, m_nAnimation)) {
        // Every stream holds its lower key (a one-key animation always does).
        hi = lo;
        f = 0.0f;
    }
    const bool same = m_bMorphed && m_nMorphAnimation == m_nAnimation && m_nMorphLower == lo &&
                      m_nMorphUpper == hi && m_fMorphFraction == f;
    if (same && !m_bSkinned)
        return;
    // The skin moved the positions only: the other streams still hold this pose.
    MorphPositions(lo, hi, f);
    if (!same) {
        MorphNormals(lo, hi, f);
        MorphColors(lo, hi, f);
        MorphTexcoords(lo, hi, f);
        const uint32_t vertexCount = m_pMesh->GetVertexCount();
        for (uint32_t v = 0; v < vertexCount; ++v)
            m_pVertices[v].specular = Q_MESH_SPECULAR;
    }
    m_bMorphed = true;
    m_bSkinned = false;
    m_nMorphAnimation = m_nAnimation;
    m_nMorphLower = lo;
    m_nMorphUpper = hi;
    m_fMorphFraction = f;
    ++m_nPoseSerial;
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
    m_bSkinned = true;
    ++m_nPoseSerial;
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
    const uint32_t vertexCount = m_pMesh->GetVertexCount();
    const uint32_t indexCount = m_pMesh->GetTriangleCount() * 3;
    Q_VertexBuffer* buffer = vertexCount >= kBufferedVertices ? DeviceBuffer() : nullptr;
    if (buffer && m_nBufferSerial != m_nPoseSerial && !WriteBuffer(buffer, true))
        buffer = nullptr;
    if (buffer)
        Rast_DrawIndexedTriangleListVB(buffer, 0, vertexCount, m_pMesh->GetTriangles(), indexCount);
    else if (Rast_DrawIndexedTriangleList)
        Rast_DrawIndexedTriangleList(m_pVertices, vertexCount, Q_MESH_FVF, m_pMesh->GetTriangles(),
                                     indexCount);
}

Q_VertexBuffer* Q_AnimatedMesh::DeviceBuffer()
{
    if (Q_VertexBuffer* buffer = Q_HandleToObject(m_hBuffer))
        return buffer;
    m_hBuffer = nullptr;
    if (!Rast_DrawIndexedTriangleListVB || !Rasterizer_IsInstalled())
        return nullptr;
    // Read back before each write (flag bit 0: not write-only), so that a pose
    // that changed nothing sends nothing.  The fill callback writes it at once.
    m_hBuffer = Q_VertexBuffer::Create(Q_String(u"AnimatedMeshVB"), Q_MESH_FVF, m_pMesh->GetVertexCount(), 1,
                                       &FillBuffer, reinterpret_cast<uintptr_t>(this), 0);
    Q_VertexBuffer* buffer = Q_HandleToObject(m_hBuffer);
    return buffer && m_nBufferSerial == m_nPoseSerial ? buffer : nullptr;
}

bool Q_AnimatedMesh::WriteBuffer(Q_VertexBuffer* buffer, bool unlessSame)
{
    const size_t bytes = size_t(m_pMesh->GetVertexCount()) * sizeof(Q_MeshVertex);
    void* data = nullptr;
    uint32_t size = 0;
    if (unlessSame && buffer->Lock(DDLOCK_READONLY, &data, &size) >= 0) {
        const bool same = data && size >= bytes && std::memcmp(data, m_pVertices, bytes) == 0;
        buffer->Unlock();
        if (same) {
            m_nBufferSerial = m_nPoseSerial;
            return true;
        }
    }
    if (buffer->Lock(DDLOCK_WRITEONLY | DDLOCK_DISCARDCONTENTS, &data, &size) < 0)
        return false;
    const bool fits = data && size >= bytes;
    if (fits)
        std::memcpy(data, m_pVertices, bytes);
    if (buffer->Unlock() < 0 || !fits)
        return false;
    m_nBufferSerial = m_nPoseSerial;
    return true;
}

void Q_AnimatedMesh::FillBuffer(Q_VertexBufferHandle handle, uintptr_t self, uintptr_t)
{
    auto* mesh = reinterpret_cast<Q_AnimatedMesh*>(self);
    Q_VertexBuffer* buffer = Q_HandleToObject(handle);
    if (!mesh || !buffer || !mesh->m_pMesh || !mesh->m_pVertices)
        return;
    // A failed write leaves the serials apart: the next draw tries again.
    if (!mesh->WriteBuffer(buffer, false))
        mesh->m_nBufferSerial = mesh->m_nPoseSerial - 1;
}

void Q_AnimatedMesh::ReleaseBuffer()
{
    // A shut-down released every buffer already: its handle then finds nothing.
    if (m_hBuffer)
        Q_VertexBuffer::Release(m_hBuffer);
    m_hBuffer = nullptr;
}
