// Q_ParticleAtlasCache::Load of a particle atlas file, on the headless
// device (its texture loads through the device's texture table).
#include "FuzzDevice.h"
#include "FuzzSupport.h"
#include "Q_ParticleAtlasCache.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const Q_String path = FuzzInputFile(data, size);
    Q_ParticleAtlasCache cache;
    {
        const FuzzAllocationLimit limit(16 * size + (1u << 16));
        if (Q_ParticleAtlasHandle handle = cache.Load(path))
            cache.Release(handle);
    }
    cache.Clear();
    return 0;
}
