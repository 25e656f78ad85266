// The game database as the document starts on it: the input is the demo
// folder's "Varkhold.dat", and a document is made on it (the archives
// mounted, the five catalogues loaded, the object types registered) and its
// catalogues loaded as the 3D view does once the engine runs.  A database
// the document cannot start on must fail its start-up, never crash.
#include "FuzzDevice.h"
#include "FuzzDocument.h"
#include "FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!FuzzStartDemoFolder())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // A document that could not start ran the fatal clean-ups, which shut
    // the rasterizer down.
    if (!FuzzStartDevice())
        std::abort();
    FuzzScratchFile("Varkhold.dat", data, size);
    const FuzzAllocationLimit limit(64 * size + (8u << 20));
    try {
        CWedDoc doc;
        FuzzAttach(&doc);
        doc.LoadCatalogues();
        doc.LoadShadowMaterials();
        doc.ListTileSets();
        doc.SetViewServices(nullptr);
        doc.SetMessageSink(nullptr);
    } catch (const CWedStartupError&) {
    }
    return 0;
}
