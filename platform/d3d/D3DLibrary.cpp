/*
 * Plays the part of the system's library loader for one built-in module. Loading hands out the
 * address of g_ddraw, which the other calls compare against to recognise it, and g_loaded counts
 * the loads not yet given back.
 */
#include "D3DLibrary.h"

#include "D3DFaults.h"
#include "DirectDraw.h"

#include <cstring>
#include <strings.h>

struct D3DModule {
    int unused = 0;
};

namespace {

D3DModule g_ddraw;
int g_loaded = 0;

} // namespace

D3DModule* D3D_LoadLibrary(const char* name)
{
    // Asked before the name is checked, so a request for an unknown library is logged too.
    if (FAILED(D3DFaults::Enter("LoadLibraryA", "%s", name ? name : "")))
        return nullptr;
    if (!name || strcasecmp(name, "ddraw.dll") != 0)
        return nullptr;
    ++g_loaded;
    return &g_ddraw;
}

void* D3D_GetProcAddress(D3DModule* module, const char* name)
{
    // A null module from a failed load ends here as well.
    if (module != &g_ddraw || !name)
        return nullptr;
    if (std::strcmp(name, "DirectDrawCreateEx") == 0) {
        if (FAILED(D3DFaults::Enter("GetProcAddress(DirectDrawCreateEx)")))
            return nullptr;
        return reinterpret_cast<void*>(&DirectDrawCreateEx);
    }
    if (std::strcmp(name, "DirectDrawEnumerateExA") == 0) {
        if (FAILED(D3DFaults::Enter("GetProcAddress(DirectDrawEnumerateExA)")))
            return nullptr;
        return reinterpret_cast<void*>(&DirectDrawEnumerateExA);
    }
    return nullptr;
}

int D3D_FreeLibrary(D3DModule* module)
{
    // A foreign module or a surplus release leaves the count unchanged, yet the answer is still 1.
    if (module == &g_ddraw && g_loaded > 0)
        --g_loaded;
    return 1;
}

int D3D_LoadedModuleCount()
{
    return g_loaded;
}
