// Q_ParticleSystem::Load of an effect file, with and without the file's
// prefix on its names (the last byte chooses), then an instance of it run for
// a few seconds: emitters, chains and sub-emitters found by name, particles
// born, moved and queued.
#include "FuzzSupport.h"
#include "Q_Matrix4.h"
#include "Q_ParticleAtlasCache.h"
#include "Q_ParticleSystem.h"
#include "Q_RasterTypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t choice = data[size - 1];
    const Q_String path = FuzzInputFile(data, size - 1);
    Q_ParticleSystemHandle handle = nullptr;
    {
        const FuzzAllocationLimit limit(16 * size + (1u << 20));
        handle = Q_ParticleSystem::Load(path, choice & 1);
    }
    if (handle) {
        // The particle pool of an instance is the file's limit, capped.
        const FuzzAllocationLimit limit(16 * size + Q_ParticleSystem::kMaxParticleLimit * sizeof(Q_Particle));
        Q_ParticleSystem instance;
        if (instance.Instantiate(handle)) {
            // A pool of the engine's largest size is slow by its size alone
            // under the sanitizers; a smaller one meets the same code.
            if (instance.particleLimit > 1024)
                instance.SetMaxParticles(1024);
            const Q_LookAt view{Q_Vec3(0.0f, -10.0f, 5.0f), Q_Vec3(0.0f, 0.0f, 0.0f), Q_Vec3(0.0f, 0.0f, 1.0f)};
            const Q_Matrix4 matrix;
            instance.Start(0);
            for (uint32_t tick = 0; tick <= 3000; tick += 100)
                instance.Update(view, matrix, tick);
            instance.Stop();
            instance.Update(view, matrix, 3100);
        }
        // The draw queue refers to the instance's particles.
        Q_ParticleSystem::RenderAll();
    }
    Q_ParticleSystem::UnloadAll();
    Q_ParticleAtlasCache::Module().Clear();
    return 0;
}
