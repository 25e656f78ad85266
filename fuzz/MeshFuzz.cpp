// Q_MeshData::Load, whole in memory and as a stream, then the mesh morphed
// through every animation by Q_AnimatedMesh, as a model poses it.
#include <vector>

#include "FuzzSupport.h"
#include "Q_AnimatedMesh.h"
#include "Q_MeshData.h"
#include "Q_MeshManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const Q_String path = FuzzInputFile(data, size);
    Q_MeshManager manager;
    manager.Init();
    std::vector<uint8_t> scratch(64); // smaller than most files: they are streamed
    {
        const FuzzAllocationLimit limit(16 * size + (1u << 16));
        Q_MeshData streamed;
        streamed.Load(path, scratch.data(), uint32_t(scratch.size()));
        Q_AnimatedMesh mesh;
        if (mesh.Load(path, &manager)) {
            const uint32_t animations = mesh.GetMesh()->GetAnimationCount();
            for (uint32_t a = 0; a < animations && a < 16; ++a) {
                mesh.SetAnimation(a);
                for (uint32_t tick : {0u, 1u, 333u, 1000u, 100000u})
                    mesh.Pose(tick);
            }
            mesh.Release();
        }
    }
    manager.Shutdown();
    return 0;
}
