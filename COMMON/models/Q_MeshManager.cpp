/*
 * Hands out meshes through the inherited cache and keeps two work buffers large enough for the
 * biggest of them. Get and GetFrom give FindOrLoad one callback that reads the file and one that
 * passes the mesh to GrowWork, which turns its vertex and position counts into buffer sizes.
 * Growing replaces a buffer, and only FreeWork brings the capacities back to 0.
 */
#include "Q_MeshManager.h"

#include <cstring>

namespace {

// A request rounded up to whole steps; 0 stays 0.
uint32_t RoundUpToStep(uint32_t count)
{
    // The sum is formed in 64 bits so that adding 255 cannot wrap: 257 becomes 512 and 256 stays
    // 256. Near the top of the range the rounded value no longer fits 32 bits and the exact count
    // is returned.
    uint64_t rounded = (uint64_t(count) + Q_MeshManager::kWorkStep - 1) / Q_MeshManager::kWorkStep *
                       Q_MeshManager::kWorkStep;
    return rounded > UINT32_MAX ? count : uint32_t(rounded);
}

} // namespace

void Q_MeshManager::Init()
{
    // Both capacities must be 0 again before the grow calls below, or a second Init would keep the
    // old buffers.
    Shutdown();
    InitCache(kNodeBlock, kNodeBlock, kScratchSize);
    GrowVertexWork(kWorkStep);
    GrowPositionWork(kWorkStep);
}

void Q_MeshManager::Shutdown()
{
    ShutdownCache();
    FreeWork();
}

Q_MeshData* Q_MeshManager::Get(const Q_String& path)
{
    return FindOrLoad(
        path,
        [](Q_MeshData& mesh, const Q_String& file, uint8_t* scratch, uint32_t capacity) {
            return mesh.Load(file, scratch, capacity);
        },
        [this](Q_MeshData& mesh) { GrowWork(mesh); });
}

Q_MeshData* Q_MeshManager::GetFrom(const Q_String& path, Q_MountHandle mount)
{
    return FindOrLoad(
        path,
        [mount](Q_MeshData& mesh, const Q_String& file, uint8_t* scratch, uint32_t capacity) {
            return mesh.LoadFrom(file, mount, scratch, capacity);
        },
        [this](Q_MeshData& mesh) { GrowWork(mesh); });
}

void Q_MeshManager::GrowWork(const Q_MeshData& mesh)
{
    GrowVertexWork(mesh.GetVertexCount());
    GrowPositionWork(mesh.GetStreamCount(Q_MESH_POSITIONS));
}

void Q_MeshManager::GrowVertexWork(uint32_t vertexCount)
{
    if (vertexCount <= m_nVertexWorkCapacity)
        return;
    uint32_t capacity = RoundUpToStep(vertexCount);
    // The old contents are dropped, not copied, so a pointer taken from GetVertexWork earlier is
    // dead once a larger mesh arrives.
    delete[] m_pVertexWork;
    m_pVertexWork = new Q_MeshVertex[capacity];
    std::memset(static_cast<void*>(m_pVertexWork), 0, sizeof(Q_MeshVertex) * capacity);
    m_nVertexWorkCapacity = capacity;
}

void Q_MeshManager::GrowPositionWork(uint32_t positionCount)
{
    if (positionCount <= m_nPositionWorkCapacity)
        return;
    uint32_t capacity = RoundUpToStep(positionCount);
    delete[] m_pPositionWork;
    m_pPositionWork = new Q_Vec3[capacity]; // zero vectors
    m_nPositionWorkCapacity = capacity;
}

void Q_MeshManager::FreeWork()
{
    delete[] m_pVertexWork;
    delete[] m_pPositionWork;
    m_pVertexWork = nullptr;
    m_pPositionWork = nullptr;
    m_nVertexWorkCapacity = 0;
    m_nPositionWorkCapacity = 0;
}
