// Q_MeshManager: shares the mesh files between every model that shows them, by
// file name, and lends the animated meshes work buffers sized to the largest
// mesh loaded so far (one animated-mesh vertex per vertex, one vector per
// position), so that morphing and skinning allocate nothing per frame.
#pragma once

#include <cstdint>

#include "Q_File.h"
#include "Q_MeshData.h"
#include "Q_ResourceCache.h"
#include "Q_String.h"
#include "Q_Vec3.h"

class Q_MeshManager : public Q_ResourceCache<Q_MeshData> {
  public:
    static constexpr uint32_t kNodeBlock = 256;
    static constexpr uint32_t kScratchSize = 409600;
    // Work capacities grow in steps of this many entries.
    static constexpr uint32_t kWorkStep = 256;

    Q_MeshManager() = default;
    ~Q_MeshManager() { Shutdown(); }

    // Shutdown, then an empty list, the scratch buffer and both work buffers
    // grown to 256 entries.
    void Init();
    // Destroys every mesh whatever its use count and frees every buffer.
    void Shutdown();

    // Find-or-load by file name; null when the file does not load.  GetFrom
    // reads through one mounted archive only.
    Q_MeshData* Get(const Q_String& path);
    Q_MeshData* GetFrom(const Q_String& path, Q_MountHandle mount);

    uint32_t GetVertexWorkCapacity() const { return m_nVertexWorkCapacity; }
    uint32_t GetPositionWorkCapacity() const { return m_nPositionWorkCapacity; }
    Q_MeshVertex* GetVertexWork() const { return m_pVertexWork; }
    Q_Vec3* GetPositionWork() const { return m_pPositionWork; }

  private:
    // Each grows only upward, rounded up to a multiple of 256 entries.
    void GrowVertexWork(uint32_t vertexCount);
    void GrowPositionWork(uint32_t positionCount);
    void GrowWork(const Q_MeshData& mesh);
    void FreeWork();

    uint32_t m_nVertexWorkCapacity = 0;
    uint32_t m_nPositionWorkCapacity = 0;
    Q_MeshVertex* m_pVertexWork = nullptr;
    Q_Vec3* m_pPositionWork = nullptr;
};
