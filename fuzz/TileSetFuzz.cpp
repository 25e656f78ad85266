// Q_Terrain::LoadTileSet: "Terrain\<name>.tts" of the start folder into the
// tile-set entries and the code table.
#include "FuzzSupport.h"
#include "Q_Color.h"
#include "Q_Terrain.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzUseScratchAsStartFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzScratchFile("Terrain/Fuzz.tts", data, size);
    Q_Terrain terrain;
    terrain.m_tileSetName = "Fuzz";
    {
        const FuzzAllocationLimit limit(16 * size + (1u << 16));
        terrain.LoadTileSet();
        Q_Color color;
        for (uint32_t code = 0; code < 256; ++code)
            terrain.GetTileSetColor(uint8_t(code), color);
    }
    return 0;
}
