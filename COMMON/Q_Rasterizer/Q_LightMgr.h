// Q_LightMgr: the scene's light sources.  Lights come from a fixed pool as
// large as the number of lights the device can have on at once; every light
// gets its own device light index (the lowest one free), and the manager
// switches lights on and off through the rasterizer table and remembers which
// are on, so that lighting can be turned off as a whole and later restored to
// exactly the lights that were on.  An ambient light (type 4) sets the
// device's ambient colour when it is switched on.
//
// A handle names the light's slot in the pool and the issue it was created
// with (Q_Handle.h); Q_HandleToObject gives the light, or null for a null
// handle, for a destroyed light's handle and for a handle kept over a
// shut-down.  After changing the fields of a light that is on, enable it again
// to send the new values.
#pragma once

#include "Q_BitSet.h"
#include "Q_Color.h"
#include "Q_Light.h"
#include "Q_List.h"

#include <cstdint>

struct Q_LightHandleTag;
using Q_LightHandle = const Q_LightHandleTag*;

namespace Q_LightMgr {

constexpr int32_t kMaxLights = 256;

// Releases the manager, then builds a pool of `maxActiveLights` lights (at most
// 256, none for a negative count) with every light free and nothing on.
void Init(int32_t maxActiveLights);
// Frees the pool; every handle becomes invalid.  Nothing is sent to the device.
void Release();
int IsInitialised();

// A free light with the lowest free device index, keeping the field values it
// had (the defaults for a fresh pool); null when every light is in use.
Q_LightHandle CreateLight();
// Switches the light off and gives it back to the pool; nothing for a null or
// stale handle.
void DestroyLight(Q_LightHandle handle);
// Switches one light on or off.  The result is non-zero when the light was on
// before (the mask of its bit in its 32-bit word); 0 for a null handle.
uint32_t EnableLight(Q_LightHandle handle, int32_t enable);
// Switches every active light on or off.  With the save flag, switching off
// first remembers which lights were on and switching on restores exactly
// those.  Does nothing while the pool does not exist or the rasterizer is not
// installed.
void EnableAllLights(int32_t enable, int32_t saveFlag);

// The state, for the driver and for checks.
int32_t GetLightCount();          // the pool size n
uint32_t GetActiveCount();        // lights created and not destroyed
const Q_BitSet& GetIndexSet();    // device indices in use
const Q_BitSet& GetEnabledSet();  // lights on, by device index
const Q_BitSet& GetSavedSet();    // lights that were on when lighting was saved
const Q_Color& GetAmbientColor(); // as last sent by an ambient light
float GetAmbientIntensity();

} // namespace Q_LightMgr

Q_Light* Q_HandleToObject(Q_LightHandle handle);
