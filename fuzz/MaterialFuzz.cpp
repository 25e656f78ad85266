// Q_Material::Read of a ".mat" file of any version.  Textures load only
// through the device's texture table, so the headless device runs; the
// textures the file names are not there.
#include "FuzzDevice.h"
#include "FuzzSupport.h"
#include "Q_Material.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const Q_String path = FuzzInputFile(data, size);
    const FuzzAllocationLimit limit(16 * size + (1u << 16));
    Q_Material material;
    material.Read(path);
    return 0;
}
