// The Direct3D 7 driver's enumeration: DirectDraw drivers, their Direct3D
// devices and display modes, done once per program run, and the choice of the
// device and mode the device is created with.
#pragma once

#include "Q_RasterTypes.h"
#include "d3d/D3DTypes.h"

#include <cstdint>

class Q_String;

// Driver results of the enumeration and the choice.
constexpr HRESULT D3D7_ERR_NODEVICEREPORTED = static_cast<HRESULT>(0x81000001u);
constexpr HRESULT D3D7_ERR_NODEVICEKEPT = static_cast<HRESULT>(0x81000002u);
constexpr HRESULT D3D7_ERR_NOMATCH = static_cast<HRESULT>(0x81000003u);

constexpr int32_t D3D7_MAX_DEVICES = 6;
constexpr int32_t D3D7_MAX_MODES = 100;

struct D3D7_DeviceInfo {
    char szName[40];
    D3DDEVICEDESC7 desc;
    int32_t bHardwareRasterization;
    int32_t bHardwareTnL;
    GUID guid;
    int32_t bGuidPresent;
    DDCAPS hardwareCaps;
    DDCAPS emulationCaps;
    DDSURFACEDESC2 modes[D3D7_MAX_MODES];
    uint32_t nModeCount;
    int32_t bWindowed;
};

// Enumerates unless done: D3D7_ERR_NODEVICEREPORTED, D3D7_ERR_NODEVICEKEPT,
// or the result of the driver enumeration.
HRESULT D3D7_EnumerateDevices();
// Chooses the device for the requested display (sets the full-screen flag).
HRESULT D3D7_ChooseDevice(const Q_DisplayMode& mode, int32_t* fullScreen);
// Checks that the chosen device lists the size at the depth; a 32-bit request
// falls back to 16 bits (the mode's depth is changed).
HRESULT D3D7_ChooseMode(Q_DisplayMode& mode, int32_t width, int32_t height);
// The chosen device, or null before the choice.
const D3D7_DeviceInfo* D3D7_GetChosenDevice();
int32_t D3D7_GetReportedDeviceCount();
int32_t D3D7_GetKeptDeviceCount();
const D3D7_DeviceInfo* D3D7_GetKeptDevice(int32_t index);
// 1 when the last driver enumerated has a gamma ramp on its primary.
int32_t D3D7_GetPrimaryGammaFlag();
// Forgets the enumeration and the choice (a host that starts over; tests).
void D3D7_ForgetDevices();

// Reports the usable display modes (flags: bit 0 16-bit, bit 1 32-bit, neither
// both; bit 3 full-screen modes of any device) to the callback with a text
// "<device> - <w>x<h>x<bits>\n".
using D3D7_DisplayModeCallback = void (*)(void* userData, const Q_DisplayMode* mode, const Q_String& text);
void D3D7_EnumDisplayModes(uint32_t flags, D3D7_DisplayModeCallback callback, void* userData);
using D3D7_EnumDisplayModes_FP = void (*)(uint32_t flags, D3D7_DisplayModeCallback callback, void* userData);
// Published beside the table by the driver's install.
extern D3D7_EnumDisplayModes_FP Rast_EnumDisplayModes;
