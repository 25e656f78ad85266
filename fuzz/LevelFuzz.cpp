// Q_World::Load of a level file of any version (the version is the file's
// first field), with and without a terrain section, and the record names.
// The terrain is created on the headless rasterizer where there is one.
#include "FuzzDevice.h"
#include "FuzzSupport.h"
#include "Q_World.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzUseScratchAsStartFolder(); // tile sets are looked for there
    FuzzStartDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const Q_String path = FuzzScratchFile("Levels/fuzz.vmp", data, size);
    Q_World world;
    {
        // A packed terrain unpacks to some hundred times its stored size.
        const FuzzAllocationLimit limit(400 * size + (8u << 20));
        if (world.Load(path)) {
            for (uint32_t i = 0; i < world.m_names.GetCount() + 1; ++i)
                world.GetName(int32_t(i));
        }
    }
    world.Clear();
    return 0;
}
