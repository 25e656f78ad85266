// The Direct3D 7 driver: the one implementation behind the rasterizer table.
// This module holds the device: DirectDraw and its surfaces, the device, the
// viewport, the projection, frames, loss and restore, gamma, release, resizing
// and the switch between windowed and full-screen display.  Its functions are
// named D3D7_ plus the table entry they fill.
#pragma once

#include "Q_RasterTypes.h"
#include "d3d/D3DTypes.h"

#include <cstdint>

class Q_Color;
class Q_Matrix4;
class Q_String;
class D3DWindow;
class IDirectDraw7;
class IDirect3D7;
class IDirect3DDevice7;
class IDirectDrawSurface7;

// ---- table entries ----
HRESULT D3D7_CreateDevice(const Q_DisplayMode* mode, D3DWindow* window);
void D3D7_ReleaseDevice();
HRESULT D3D7_ResizeWindow(const RECT* rect);
HRESULT D3D7_SetDisplayMode(const Q_DisplayMode* mode, const RECT* rect);
HRESULT D3D7_BeginScene();
HRESULT D3D7_EndScene();
HRESULT D3D7_Clear(uint32_t flags, const Q_Color& colour);
HRESULT D3D7_Present();
void D3D7_RestoreSurfaces(int32_t flag);
HRESULT D3D7_FlipToGDISurface(int32_t redrawFrame);
void D3D7_SetWindowOrigin(int32_t x, int32_t y);
void D3D7_GetScreenSize(int32_t* width, int32_t* height);
int32_t D3D7_GetColorDepth();
int32_t D3D7_IsFullScreen();
int32_t D3D7_IsDeviceReady();
int32_t D3D7_GetDisplayModeParam();
void D3D7_GetDeviceCaps(Rast_DeviceCaps* caps);
HRESULT D3D7_GetBackBufferDC(D3DDeviceContext** dc);
HRESULT D3D7_ReleaseBackBufferDC(D3DDeviceContext* dc);
HRESULT D3D7_SetViewport(const Q_Viewport& viewport);
HRESULT D3D7_GetViewport(Q_Viewport* viewport);
HRESULT D3D7_SetDepthRange(float minZ, float maxZ);
HRESULT D3D7_SetPerspective(Q_Matrix4* out, float verticalFov, float aspect, float zNear, float zFar);
HRESULT D3D7_SetProjectionMatrix(const Q_Matrix4& matrix);
HRESULT D3D7_ApplyProjectionMatrix(const Q_Matrix4& matrix, Q_Matrix4* copy);
float D3D7_SetGamma(float gamma);
HRESULT D3D7_GetDeviceIdentifier(uint32_t* vendorId, uint32_t* deviceId, Q_String* description);
HRESULT D3D7_ValidateDevice(uint32_t* passes);
void D3D7_ResetTriangleCount();
uint32_t D3D7_GetTriangleCount();
int32_t D3D7_GetMaxActiveLights();

// ---- for the driver's other modules ----
// Releases what every texture and vertex buffer holds of the device (their
// records stay for the restore after the next creation).
void D3D7_ReleaseDeviceObjects();
// The render states every new device starts with.
HRESULT D3D7_SetDefaultStates();
IDirectDraw7* D3D7_GetDirectDraw();
IDirect3D7* D3D7_GetDirect3D();
IDirect3DDevice7* D3D7_GetDevice();
IDirectDrawSurface7* D3D7_GetBackBuffer();
// The chosen device's description as found again at the last creation.
const D3DDEVICEDESC7& D3D7_GetDeviceDesc();
// The triangle counter the draw entries advance.
uint32_t& D3D7_TriangleCounter();
// The projection last sent.
const Q_Matrix4& D3D7_GetProjectionCopy();
float D3D7_GetGamma();
const DDGAMMARAMP& D3D7_GetGammaRamp();
// The window the first creation adopted, null before.
D3DWindow* D3D7_GetWindow();
// Returns the driver to its state at program start: no window, no
// enumeration, the default display mode, no vertex-buffer driver entries (a
// host that starts over; tests).
void D3D7_ResetDriver();
