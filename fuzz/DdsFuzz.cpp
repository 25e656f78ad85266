// A DDS texture loaded through the texture manager onto the headless device
// (the surface and its conversion to a format the device offers), and
// released again.  The last byte chooses the load flags.
#include "FuzzDevice.h"
#include "FuzzSupport.h"
#include "Q_TextureDriver.h"
#include "Q_TextureMgr.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartDevice();
    Q_TextureMgr::SetUseDDS(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t choice = data[size - 1];
    FuzzScratchFile("fuzz.dds", data, size - 1);
    const Q_String name = FuzzEnginePath(FuzzScratchFolder() + "/fuzz.tga"); // loaded as ".dds"
    uint32_t flags = 0;
    if (choice & 1)
        flags |= Q_TEXLOAD_OPAQUE;
    if (choice & 2)
        flags |= Q_TEXLOAD_16BIT;
    else if (choice & 4)
        flags |= Q_TEXLOAD_32BIT;
    {
        const FuzzAllocationLimit limit(16 * size + (4u << 20));
        if (Q_TextureHandle texture = Q_TextureMgr::LoadTexture(name, flags))
            Q_TextureMgr::ReleaseTexture(texture);
    }
    return 0;
}
