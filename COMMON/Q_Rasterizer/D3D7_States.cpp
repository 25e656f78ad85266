/*
 * Render states go to the device through Send, and file-level caches remember the last setting so
 * that a repeat costs no device call. Most setters return the cached value they replaced, which
 * lets a caller put it back later. The caches outlive the device, so D3D7_SetDefaultStates has to
 * run after a device is created: it first puts a different value in each cache it forces, then
 * calls the ordinary setter. Z bias has no cache and is written and read on the device directly.
 */
#include "D3D7_States.h"

#include "D3D7.h"
#include "D3D7_Materials.h"
#include "Q_Color.h"
#include "Q_LightMgr.h"
#include "d3d/D3DDrawTypes.h"
#include "d3d/Direct3DDevice.h"

#include <algorithm>
#include <cstring>

namespace {

// The caches: the value last sent (for the mode setters, the argument given).
int32_t g_zEnable = 0;
int32_t g_zWrite = 0;
int32_t g_specular = 0;
int32_t g_alphaTest = 0;
int32_t g_alphaBlend = 0;
// The blend factors change only while blending is on, so with blending off they still name the
// pair last used.
int32_t g_sourceBlend = 0;
int32_t g_destBlend = 0;
int32_t g_dither = 0;
int32_t g_colorVertex = 0;
int32_t g_lighting = 0;
int32_t g_clipping = 0;
int32_t g_cullMode = 0;
int32_t g_fillMode = 0;
int32_t g_shadeMode = 0;
// D3D7_SetFogEnable's own cache. D3D7_SetFog drives the same device state through g_fogOn, and
// neither setter looks at the other's flag.
int32_t g_fogEnable = 0;
int32_t g_zFunc = 0;
int32_t g_normalizeNormals = 0;
int32_t g_fogOn = 0;
int32_t g_reserved = 0;
Q_Color g_fogColor;

// Without a device this answers D3DERR_INVALID_DEVICE. SetCached and the blend, alpha test and
// lighting setters ignore the result.
HRESULT Send(D3DRENDERSTATETYPE state, DWORD value)
{
    IDirect3DDevice7* device = D3D7_GetDevice();
    return device ? device->SetRenderState(state, value) : D3DERR_INVALID_DEVICE;
}

DWORD Bits(float value)
{
    // Direct3D takes float states as a DWORD holding the float's bit pattern: 1.0f must arrive as
    // 0x3F800000, while a plain cast would send 1.
    DWORD bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// A cached state: sent only when it changes; the previous value is the answer.
int32_t SetCached(int32_t& cache, int32_t value, D3DRENDERSTATETYPE state, DWORD sent)
{
    int32_t previous = cache;
    // The comparison uses the caller's value, not the word sent. The cache is updated whatever the
    // device answers, so repeating the same value sends nothing more.
    if (value != cache) {
        cache = value;
        Send(state, sent);
    }
    return previous;
}

} // namespace

int32_t D3D7_SetZEnable(int32_t enable)
{
    return SetCached(g_zEnable, enable, D3DRENDERSTATE_ZENABLE, static_cast<DWORD>(enable));
}

int32_t D3D7_SetZWrite(int32_t enable)
{
    return SetCached(g_zWrite, enable, D3DRENDERSTATE_ZWRITEENABLE, static_cast<DWORD>(enable));
}

int32_t D3D7_SetSpecular(int32_t enable)
{
    return SetCached(g_specular, enable, D3DRENDERSTATE_SPECULARENABLE, static_cast<DWORD>(enable));
}

int32_t D3D7_SetDither(int32_t enable)
{
    return SetCached(g_dither, enable, D3DRENDERSTATE_DITHERENABLE, static_cast<DWORD>(enable));
}

int32_t D3D7_SetColorVertex(int32_t enable)
{
    return SetCached(g_colorVertex, enable, D3DRENDERSTATE_COLORVERTEX, static_cast<DWORD>(enable));
}

int32_t D3D7_SetClipping(int32_t enable)
{
    return SetCached(g_clipping, enable, D3DRENDERSTATE_CLIPPING, static_cast<DWORD>(enable));
}

int32_t D3D7_SetNormalizeNormals(int32_t enable)
{
    return SetCached(g_normalizeNormals, enable, D3DRENDERSTATE_NORMALIZENORMALS, static_cast<DWORD>(enable));
}

int32_t D3D7_SetFogEnable(int32_t enable)
{
    return SetCached(g_fogEnable, enable, D3DRENDERSTATE_FOGENABLE, static_cast<DWORD>(enable));
}

int32_t D3D7_SetLighting(int32_t enable, int32_t saveFlag)
{
    int32_t previous = g_lighting;
    // SetCached is not used here because the light manager must also be told, and only on a real
    // change. The device state goes out first, then the lights follow.
    if (enable != g_lighting) {
        g_lighting = enable;
        Send(D3DRENDERSTATE_LIGHTING, static_cast<DWORD>(enable));
        Q_LightMgr::EnableAllLights(enable, saveFlag);
    }
    return previous;
}

int32_t D3D7_SetCullMode(int32_t mode)
{
    // The narrowed mode is sent but the argument is cached: mode 7 sends D3DCULL_CW and
    // D3D7_GetCullMode then answers 7. A following call with D3DCULL_CW differs from 7 and is sent
    // again.
    DWORD sent = (mode == D3DCULL_NONE || mode == D3DCULL_CCW) ? static_cast<DWORD>(mode) : DWORD(D3DCULL_CW);
    return SetCached(g_cullMode, mode, D3DRENDERSTATE_CULLMODE, sent);
}

int32_t D3D7_SetFillMode(int32_t mode)
{
    DWORD sent = (mode == D3DFILL_POINT || mode == D3DFILL_WIREFRAME) ? static_cast<DWORD>(mode)
                                                                      : DWORD(D3DFILL_SOLID);
    return SetCached(g_fillMode, mode, D3DRENDERSTATE_FILLMODE, sent);
}

int32_t D3D7_SetShadeMode(int32_t mode)
{
    // Direct3D 7 has no Phong shading, so that mode ends up as Gouraud too.
    DWORD sent = mode == D3DSHADE_FLAT ? DWORD(D3DSHADE_FLAT) : DWORD(D3DSHADE_GOURAUD);
    return SetCached(g_shadeMode, mode, D3DRENDERSTATE_SHADEMODE, sent);
}

int32_t D3D7_SetZFunc(int32_t compare)
{
    // The signed comparison also catches negative values: 0 or -1 sends D3DCMP_LESSEQUAL while the
    // cache keeps the argument.
    DWORD sent = (compare >= int32_t(D3DCMP_NEVER) && compare <= int32_t(D3DCMP_ALWAYS))
                     ? static_cast<DWORD>(compare)
                     : DWORD(D3DCMP_LESSEQUAL);
    return SetCached(g_zFunc, compare, D3DRENDERSTATE_ZFUNC, sent);
}

int32_t D3D7_GetZWrite()
{
    return g_zWrite;
}
int32_t D3D7_GetSpecular()
{
    return g_specular;
}
int32_t D3D7_GetDither()
{
    return g_dither;
}
int32_t D3D7_GetColorVertex()
{
    return g_colorVertex;
}
int32_t D3D7_GetClipping()
{
    return g_clipping;
}
int32_t D3D7_GetLighting()
{
    return g_lighting;
}
int32_t D3D7_GetCullMode()
{
    return g_cullMode;
}
int32_t D3D7_GetFillMode()
{
    return g_fillMode;
}
int32_t D3D7_GetShadeMode()
{
    return g_shadeMode;
}
int32_t D3D7_GetZFunc()
{
    return g_zFunc;
}
int32_t D3D7_GetAlphaBlend()
{
    return g_alphaBlend;
}
int32_t D3D7_GetAlphaTest()
{
    return g_alphaTest;
}

int32_t D3D7_SetAlphaTest(int32_t enable, float reference)
{
    int32_t previous = g_alphaTest;
    reference = std::clamp(reference, 0.0f, 1.0f);
    if (enable != g_alphaTest) {
        g_alphaTest = enable;
        Send(D3DRENDERSTATE_ALPHATESTENABLE, static_cast<DWORD>(enable));
    }
    // The reference has no cache, so it is sent on each call while the test is on. The cast
    // truncates: 0.5 becomes 127.5 and is sent as 127.
    if (g_alphaTest)
        Send(D3DRENDERSTATE_ALPHAREF, static_cast<DWORD>(reference * 255.0f));
    return previous;
}

int32_t D3D7_SetAlphaBlend(int32_t enable, int32_t sourceBlend, int32_t destBlend)
{
    int32_t previous = g_alphaBlend;
    if (enable != g_alphaBlend) {
        g_alphaBlend = enable;
        Send(D3DRENDERSTATE_ALPHABLENDENABLE, static_cast<DWORD>(enable));
    }
    // With blending off the factor arguments are ignored and the cached pair stays. Turning
    // blending on again with that pair sends the enable state alone.
    if (g_alphaBlend) {
        if (sourceBlend != g_sourceBlend) {
            g_sourceBlend = sourceBlend;
            Send(D3DRENDERSTATE_SRCBLEND, static_cast<DWORD>(sourceBlend));
        }
        if (destBlend != g_destBlend) {
            g_destBlend = destBlend;
            Send(D3DRENDERSTATE_DESTBLEND, static_cast<DWORD>(destBlend));
        }
    }
    return previous;
}

int32_t D3D7_SwapAlphaBlend(int32_t enable, int32_t* oldSource, int32_t* oldDest, int32_t sourceBlend,
                            int32_t destBlend)
{
    // The factors must be copied out before D3D7_SetAlphaBlend can overwrite them; either pointer
    // may be null.
    if (oldSource)
        *oldSource = g_sourceBlend;
    if (oldDest)
        *oldDest = g_destBlend;
    return D3D7_SetAlphaBlend(enable, sourceBlend, destBlend);
}

HRESULT D3D7_SetZBias(int32_t bias)
{
    return Send(D3DRENDERSTATE_ZBIAS, static_cast<DWORD>(bias));
}

int32_t D3D7_GetZBias()
{
    IDirect3DDevice7* device = D3D7_GetDevice();
    // Stays 0 when there is no device to ask.
    DWORD bias = 0;
    if (device)
        device->GetRenderState(D3DRENDERSTATE_ZBIAS, &bias);
    return static_cast<int32_t>(bias);
}

HRESULT D3D7_SetFogColor(const Q_Color& colour)
{
    if (colour.packed == g_fogColor.packed)
        return 0;
    g_fogColor = colour;
    return Send(D3DRENDERSTATE_FOGCOLOR, colour.packed);
}

HRESULT D3D7_SetFog(int32_t mode, float start, float end, float density)
{
    HRESULT hr = 0;
    // Any non-zero mode turns fog on, even one the switch below does not know; such a mode leaves
    // the fog parameters as they were.
    if (mode != 0 && !g_fogOn) {
        hr = Send(D3DRENDERSTATE_FOGENABLE, 1);
        g_fogOn = 1;
    }
    switch (mode) {
    case 0:
        if (g_fogOn) {
            hr = Send(D3DRENDERSTATE_FOGENABLE, 0);
            g_fogOn = 0;
        }
        break;
    case 1:
        Send(D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_LINEAR);
        // Distances and density travel as float bits. The result returned is that of the last send
        // in the case.
        Send(D3DRENDERSTATE_FOGSTART, Bits(start));
        hr = Send(D3DRENDERSTATE_FOGEND, Bits(end));
        break;
    case 2:
    case 3:
        Send(D3DRENDERSTATE_FOGVERTEXMODE, mode == 2 ? D3DFOG_EXP : D3DFOG_EXP2);
        hr = Send(D3DRENDERSTATE_FOGDENSITY, Bits(density));
        break;
    default:
        break;
    }
    return hr;
}

int32_t D3D7_SetReservedState(int32_t value)
{
    int32_t previous = g_reserved;
    g_reserved = value;
    return previous;
}

int32_t D3D7_GetFogOn()
{
    return g_fogOn;
}

const Q_Color& D3D7_GetFogColorCache()
{
    return g_fogColor;
}

int32_t D3D7_GetReservedState()
{
    return g_reserved;
}

HRESULT D3D7_SetDefaultStates()
{
    // Each cached state is forced: its cache first holds something else, so
    // the device receives the value whatever it held.
    g_zEnable = 0;
    D3D7_SetZEnable(1);
    g_zWrite = 0;
    D3D7_SetZWrite(1);
    g_specular = 1;
    D3D7_SetSpecular(0);
    g_alphaTest = 1;
    D3D7_SetAlphaTest(0, 0.0f);
    // Blending ends off with the factors source alpha / inverse source alpha on the device.
    g_sourceBlend = g_destBlend = D3DBLEND_ONE;
    g_alphaBlend = 0;
    // Blending has to be on for the factors to be sent, and both differ from the D3DBLEND_ONE just
    // cached, so both reach the device.
    D3D7_SetAlphaBlend(1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    // Switching off ignores the factors passed, so the caches keep the pair set above.
    D3D7_SetAlphaBlend(0, g_sourceBlend, g_destBlend);

    g_dither = 0;
    D3D7_SetDither(1);
    g_colorVertex = 0;
    D3D7_SetColorVertex(1);
    g_lighting = 0;
    // The change from 0 to 1 also runs Q_LightMgr::EnableAllLights.
    D3D7_SetLighting(1, 0);
    g_clipping = 0;
    D3D7_SetClipping(1);
    // 0 is no Direct3D cull mode, so it differs from the mode set next; the fill, shade and depth
    // caches below use 0 the same way.
    g_cullMode = 0;
    D3D7_SetCullMode(D3DCULL_CW);
    g_fillMode = 0;
    D3D7_SetFillMode(D3DFILL_SOLID);
    g_shadeMode = 0;
    D3D7_SetShadeMode(D3DSHADE_GOURAUD);
    g_fogEnable = 1;
    D3D7_SetFogEnable(0);

    // Fog colour and texture factor: caches and setters agree, so nothing is
    // sent; the device keeps its own until another colour is asked for.
    const Q_Color marker(0xFF123456u);
    g_fogColor = marker;
    D3D7_GetTextureFactorCache() = marker;
    D3D7_SetFogColor(marker);

    g_zFunc = 0;
    D3D7_SetZFunc(D3DCMP_LESSEQUAL);
    g_normalizeNormals = 1;
    D3D7_SetNormalizeNormals(0);

    // These states have no cache and are sent directly. D3D7_SetAlphaTest relies on the
    // greater-or-equal comparison, and table fog is off so that the vertex fog mode of D3D7_SetFog
    // applies.
    Send(D3DRENDERSTATE_EXTENTS, 0);
    Send(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    Send(D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_NONE);
    Send(D3DRENDERSTATE_LOCALVIEWER, 0);
    Send(D3DRENDERSTATE_AMBIENT, 0);

    // Last: the default material, every texture stage off.
    return D3D7_SetUpDefaultMaterial();
}
