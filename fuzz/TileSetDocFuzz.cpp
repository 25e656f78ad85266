// The editor's tile-set open: CTileSet::Open of "Terrain\<name>.tts" on a
// terrain, then the tiles of every key over the set's first four codes, as
// painting asks for them, and the release of their textures.  The terrain
// reader's own view of the same file is the "tileset" harness.
#include "CTileSet.h"
#include "FuzzDevice.h"
#include "FuzzSupport.h"

#include "Q_Terrain.h"

#include <cstdlib>

namespace {

Q_Terrain* g_terrain = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzUseScratchAsStartFolder();
    if (!FuzzStartDevice())
        std::abort();
    g_terrain = new Q_Terrain;
    if (!g_terrain->Create(16, 16, nullptr))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzScratchFile("Terrain/Fuzz.tts", data, size);
    {
        const FuzzAllocationLimit limit(64 * size + (1u << 20));
        std::vector<CTileSetTerrain> types;
        CTileSet::ReadTerrainTypes(Q_String("Fuzz"), types);
        CTileSet set(g_terrain);
        if (set.Open(Q_String("Fuzz.tts"))) {
            uint8_t codes[4] = {};
            const auto& known = set.GetTerrainTypes();
            for (size_t i = 0; i < 4; ++i)
                codes[i] = known.empty() ? uint8_t(i) : known[i % known.size()].nCode;
            for (uint32_t w = 0; w < 256; ++w)
                set.FindTile(uint32_t(codes[w >> 6]) << 24 | uint32_t(codes[w >> 4 & 3]) << 16 |
                             uint32_t(codes[w >> 2 & 3]) << 8 | codes[w & 3]);
            for (const CTerrainTile* tile : set.GetTiles())
                if (!set.FindTile(tile->m_nKey))
                    __builtin_trap();
            set.ReleaseTextures();
        }
    }
    return 0;
}
