// Lighting presets applied to a document: a ".slp" file loaded as the Light
// tool's Load Preset does, given to the lights of a new level, the terrain
// relit, the preset of the lights saved and read back.  A preset the reader
// took must leave lights whose own preset reads back; the document's lights
// are restored after every input.
#include "CLightPreset.h"
#include "FuzzDocument.h"
#include "FuzzSupport.h"
#include "WedTerrainOps.h"

#include "Q_Terrain.h"

#include <cstdlib>

namespace {

CWedDoc* g_doc = nullptr;
CLightPreset g_initial;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_doc = FuzzDocument();
    if (!g_doc)
        std::abort();
    g_doc->m_NewLevelDlg.m_nSizeChoice = 0;
    g_doc->m_NewLevelDlg.m_strTileSet = Q_String("Meadow.tts");
    if (!g_doc->OnNewDocument() || !g_doc->GetTerrain())
        std::abort();
    g_initial = CLightPreset::FromDocument(*g_doc, 25);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const Q_String path = FuzzScratchFile("Fuzz.slp", data, size);
    const Q_String again = FuzzDemoPath("Again.slp");
    {
        const FuzzAllocationLimit limit(16 * size + (1u << 20));
        CLightPreset preset;
        if (preset.Load(path)) {
            preset.ApplyTo(*g_doc);
            Wed_RecalculateLighting(*g_doc->GetTerrain());
            const CLightPreset lights = CLightPreset::FromDocument(*g_doc, preset.m_nShadowBrightness);
            CLightPreset back;
            if (!lights.Save(again) || !back.Load(again) || back.m_Records.size() != lights.m_Records.size())
                __builtin_trap();
        }
    }
    g_initial.ApplyTo(*g_doc);
    return 0;
}
