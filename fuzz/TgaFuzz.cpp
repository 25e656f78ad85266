// Q_TextureMgr::LoadTGA: the CPU-side decode of a TGA file into the shared
// pixel buffer, without a device; every pixel it hands out is read.
#include "FuzzSupport.h"
#include "Q_Image.h"
#include "Q_TextureMgr.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Q_TextureMgr::Init(16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const Q_String path = FuzzInputFile(data, size);
    Q_Image image;
    image.Clear();
    image.strFileName = path;
    {
        const FuzzAllocationLimit limit(16 * size + (1u << 16));
        if (Q_TextureMgr::LoadTGA(&image) == 0) {
            uint32_t sum = 0;
            for (uint64_t i = 0; i < uint64_t{image.nWidth} * image.nHeight; ++i)
                sum += image.pPixels[i];
            if (image.nFormat == Q_TEXFORMAT_UNKNOWN && sum != 1)
                __builtin_trap(); // a decoded image always has a format
        }
    }
    // Back to the start-up size, so that one large image does not carry over.
    Q_TextureMgr::Init(16);
    return 0;
}
