// The headless rasterizer for the harnesses whose readers make textures,
// vertex buffers or terrains: started once for the process on an offscreen
// surface and kept until it ends.
#pragma once

// true when the rasterizer runs (started again when something shut it down);
// false on a machine without headless EGL.
bool FuzzStartDevice();
