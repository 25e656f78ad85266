/*
 * Resolves two DirectDraw entry points at run time and publishes them as global pointers beside a
 * loaded flag. Callers load first, then call through the pointers, which are null again once the
 * library is unloaded.
 */
#include "D3D7_FuncPtrs.h"

#include "Q_Fatal.h"

DirectDrawCreateEx_t DirectDrawCreateEx_FP = nullptr;
DirectDrawEnumerateExA_t DirectDrawEnumerateEx_FP = nullptr;

namespace {

D3DModule* g_ddrawModule = nullptr;
int32_t g_ddrawLoaded = 0;

} // namespace

int32_t D3D7_LoadDirectDraw()
{
    // Loads are not counted: after several calls, a single unload still releases the library.
    if (g_ddrawLoaded)
        return 1;
    g_ddrawModule = D3D_LoadLibrary("ddraw.dll");
    if (!g_ddrawModule) {
        Q_Fatal(u"Direct Draw (ddraw.dll) is not installed.\n");
        return 0;
    }
    DirectDrawEnumerateEx_FP = reinterpret_cast<DirectDrawEnumerateExA_t>(
        D3D_GetProcAddress(g_ddrawModule, "DirectDrawEnumerateExA"));
    if (!DirectDrawEnumerateEx_FP) {
        Q_Fatal(u"Failed to load Direct Draw 7 (DirectDrawEnumerateEx_FP).\n");
        D3D7_UnloadDirectDraw();
        return 0;
    }
    DirectDrawCreateEx_FP =
        reinterpret_cast<DirectDrawCreateEx_t>(D3D_GetProcAddress(g_ddrawModule, "DirectDrawCreateEx"));
    if (!DirectDrawCreateEx_FP) {
        Q_Fatal(u"Failed to load Direct Draw 7 (DirectDrawCreateEx_FP).\n");
        // DirectDrawEnumerateEx_FP is already set here, so the unload has to clear it as well as
        // free the module.
        D3D7_UnloadDirectDraw();
        return 0;
    }
    g_ddrawLoaded = 1;
    return 1;
}

void D3D7_UnloadDirectDraw()
{
    if (g_ddrawModule)
        D3D_FreeLibrary(g_ddrawModule);
    // Null keeps a second unload from freeing the module twice.
    g_ddrawModule = nullptr;
    DirectDrawCreateEx_FP = nullptr;
    DirectDrawEnumerateEx_FP = nullptr;
    g_ddrawLoaded = 0;
}

int32_t D3D7_IsDirectDrawLoaded()
{
    return g_ddrawLoaded;
}
