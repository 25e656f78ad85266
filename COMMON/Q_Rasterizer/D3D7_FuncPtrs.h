// Run-time loading of the DirectDraw library for the Direct3D 7 driver.
#pragma once

#include "d3d/D3DLibrary.h"

#include <cstdint>

extern DirectDrawCreateEx_t DirectDrawCreateEx_FP;
extern DirectDrawEnumerateExA_t DirectDrawEnumerateEx_FP;

// Loads "ddraw.dll" and its two entry points unless already loaded.  A missing
// library or entry point is fatal; 0 is answered only when a debugger lets the
// program go on after the fatal error, and callers then stop.
int32_t D3D7_LoadDirectDraw();
// Gives the library back and forgets the entry points.
void D3D7_UnloadDirectDraw();
int32_t D3D7_IsDirectDrawLoaded();
