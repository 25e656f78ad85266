// Q_ParticleSystem::Load of an effect file, with and without the file's
// prefix on its names (the last byte chooses).
#include "FuzzSupport.h"
#include "Q_ParticleAtlasCache.h"
#include "Q_ParticleSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t choice = data[size - 1];
    const Q_String path = FuzzInputFile(data, size - 1);
    {
        const FuzzAllocationLimit limit(16 * size + (1u << 20));
        Q_ParticleSystem::Load(path, choice & 1);
    }
    Q_ParticleSystem::UnloadAll();
    Q_ParticleAtlasCache::Module().Clear();
    return 0;
}
