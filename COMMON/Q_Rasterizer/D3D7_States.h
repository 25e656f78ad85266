// The Direct3D 7 driver's render states: setters that keep the value last
// sent, call the device only when it changes and answer the value they held
// before, the getters of those caches, alpha test and blending, Z bias, fog,
// and the states every new device is given.
#pragma once

#include "d3d/D3DResults.h"

#include <cstdint>

class Q_Color;

// ---- table entries ----
int32_t D3D7_SetZEnable(int32_t enable);
int32_t D3D7_SetZWrite(int32_t enable);
int32_t D3D7_SetSpecular(int32_t enable);
int32_t D3D7_SetDither(int32_t enable);
int32_t D3D7_SetColorVertex(int32_t enable);
int32_t D3D7_SetClipping(int32_t enable);
int32_t D3D7_SetNormalizeNormals(int32_t enable);
int32_t D3D7_SetFogEnable(int32_t enable);
// A change also switches every light (Q_LightMgr::EnableAllLights).
int32_t D3D7_SetLighting(int32_t enable, int32_t saveFlag);
// 1 none, 3 counter-clockwise, anything else clockwise; the cache keeps the argument.
int32_t D3D7_SetCullMode(int32_t mode);
// 1 point, 2 wireframe, anything else solid.
int32_t D3D7_SetFillMode(int32_t mode);
// 1 flat, anything else Gouraud.
int32_t D3D7_SetShadeMode(int32_t mode);
// 1..8 as given, anything else less-or-equal.
int32_t D3D7_SetZFunc(int32_t compare);

int32_t D3D7_GetZWrite();
int32_t D3D7_GetSpecular();
int32_t D3D7_GetDither();
int32_t D3D7_GetColorVertex();
int32_t D3D7_GetClipping();
int32_t D3D7_GetLighting();
int32_t D3D7_GetCullMode();
int32_t D3D7_GetFillMode();
int32_t D3D7_GetShadeMode();
int32_t D3D7_GetZFunc();
int32_t D3D7_GetAlphaBlend();
int32_t D3D7_GetAlphaTest();

// The reference is clamped to 0..1 and sent as reference x 255 on every call while enabled.
int32_t D3D7_SetAlphaTest(int32_t enable, float reference);
// The factors are sent only while blending is on.
int32_t D3D7_SetAlphaBlend(int32_t enable, int32_t sourceBlend, int32_t destBlend);
// As D3D7_SetAlphaBlend, first reporting the cached factors.
int32_t D3D7_SwapAlphaBlend(int32_t enable, int32_t* oldSource, int32_t* oldDest, int32_t sourceBlend,
                            int32_t destBlend);
HRESULT D3D7_SetZBias(int32_t bias);
// Read from the device.
int32_t D3D7_GetZBias();
// Sent only when the packed colour changed; 0 when nothing was sent.
HRESULT D3D7_SetFogColor(const Q_Color& colour);
// Mode 0 off, 1 linear (start, end), 2 exponential, 3 squared exponential (density).
HRESULT D3D7_SetFog(int32_t mode, float start, float end, float density);
// Keeps the value; touches nothing.
int32_t D3D7_SetReservedState(int32_t value);

// ---- for checks ----
// The fog-on flag of D3D7_SetFog (apart from D3D7_SetFogEnable's cache).
int32_t D3D7_GetFogOn();
const Q_Color& D3D7_GetFogColorCache();
int32_t D3D7_GetReservedState();
