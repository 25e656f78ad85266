// Stands in for loading the DirectDraw library at run time: the driver asks for
// "ddraw.dll" and its two entry points by name, as it would of the system, and
// the fault switch can make either step fail ("LoadLibraryA",
// "GetProcAddress(<name>)") so the driver's missing-library path can be tested.
#pragma once

#include "D3DTypes.h"

struct D3DModule;

using DirectDrawCreateEx_t = HRESULT (*)(GUID* guid, void** object, REFIID iid, void* outer);
using DirectDrawEnumerateExA_t = HRESULT (*)(LPDDENUMCALLBACKEXA callback, void* context, DWORD flags);

// The module of `name` ("ddraw.dll", any case), or null.
D3DModule* D3D_LoadLibrary(const char* name);
// The entry point `name` of the module ("DirectDrawCreateEx", "DirectDrawEnumerateExA"), or null.
void* D3D_GetProcAddress(D3DModule* module, const char* name);
// Gives the module back; answers 1.
int D3D_FreeLibrary(D3DModule* module);

// How many modules are loaded and not yet given back.
int D3D_LoadedModuleCount();
