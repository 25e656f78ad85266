// A level through the document's Open and Save: the input is a ".vmp" file
// opened as File Open does (the world read, the terrain, the tile set and the
// placed things made again), and, when it opened, saved as File Save As does
// and opened again.
#include "FuzzDocument.h"
#include "FuzzSupport.h"

#include <cstdlib>

namespace {

CWedDoc* g_doc = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_doc = FuzzDocument();
    if (!g_doc)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const Q_String path = FuzzScratchFile("Levels/Fuzz.vmp", data, size);
    const Q_String saved = FuzzDemoPath("Levels/Saved.vmp");
    {
        const FuzzAllocationLimit limit(256 * size + (64u << 20));
        if (g_doc->OnOpenDocument(path) && g_doc->GetTerrain() && g_doc->OnSaveDocument(saved))
            g_doc->OnOpenDocument(saved);
    }
    g_doc->SetModifiedFlag(false);
    return 0;
}
