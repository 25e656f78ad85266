/*
 * Builds the matrices the device transforms with and hands them over. World and view matrices are
 * first adapted to the device's opposite z direction and kept in two file-wide copies, while
 * texture matrices go out as given. All matrices pass through one helper, which answers
 * D3DERR_INVALID_DEVICE when there is no device.
 */
#include "D3D7_Transforms.h"

#include "D3D7.h"
#include "Q_Matrix4.h"
#include "Q_Vec3.h"
#include "d3d/Direct3DDevice.h"

#include <cstring>

namespace {

// Both copies hold the matrices in the form meant for the device, z already negated, and they
// change even when the send then fails.
Q_Matrix4 g_worldCopy;
Q_Matrix4 g_viewCopy;

float Dot(const Q_Vec3& a, const Q_Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

HRESULT Send(D3DTRANSFORMSTATETYPE state, const Q_Matrix4& matrix)
{
    IDirect3DDevice7* device = D3D7_GetDevice();
    if (!device)
        return D3DERR_INVALID_DEVICE;
    D3DMATRIX sent;
    std::memcpy(&sent.m[0][0], matrix.m, sizeof(matrix.m));
    return device->SetTransform(state, &sent);
}

} // namespace

void D3D7_MirrorZ(const Q_Matrix4& matrix, Q_Matrix4& mirrored)
{
    mirrored = matrix;
    for (int row = 0; row < 4; ++row)
        mirrored.m[row * 4 + 2] = -matrix.m[row * 4 + 2];
}

HRESULT D3D7_SetWorldTransform(const Q_Matrix4& matrix)
{
    D3D7_MirrorZ(matrix, g_worldCopy);
    return Send(D3DTRANSFORMSTATE_WORLD, g_worldCopy);
}

HRESULT D3D7_SetTextureTransform(uint32_t stage, const Q_Matrix4* matrix)
{
    IDirect3DDevice7* device = D3D7_GetDevice();
    if (!device)
        return D3DERR_INVALID_DEVICE;
    if (stage >= D3D_MAX_TEXTURE_STAGES)
        return E_INVALIDARG;
    if (!matrix)
        return device->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    // The matrix goes first, so a refused one leaves the stage's flags as they were.
    const HRESULT hr = Send(static_cast<D3DTRANSFORMSTATETYPE>(D3DTRANSFORMSTATE_TEXTURE0 + stage), *matrix);
    if (FAILED(hr))
        return hr;
    return device->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
}

HRESULT D3D7_SetVertexWave(const Q_Vec3* amplitude, float phase, uint32_t weightSet)
{
    IDirect3DDevice7* device = D3D7_GetDevice();
    if (!device)
        return D3DERR_INVALID_DEVICE;
    if (!amplitude)
        return device->SetVertexWave(nullptr);
    D3DVERTEXWAVE wave;
    wave.amplitude = D3DVECTOR{amplitude->x, amplitude->y, amplitude->z};
    wave.phase = phase;
    wave.weightSet = weightSet;
    return device->SetVertexWave(&wave);
}

HRESULT D3D7_SetViewLookAt(Q_Matrix4* out, const Q_Vec3& eye, const Q_Vec3& target, const Q_Vec3& up)
{
    Q_Vec3 z(target.x - eye.x, target.y - eye.y, target.z - eye.z);
    float length = z.Length();
    if (length < 1e-6f)
        return E_INVALIDARG;
    z = Q_Vec3(z.x / length, z.y / length, z.z / length);
    Q_Vec3 x;
    x.Cross(z, up);
    x.Normalize();
    Q_Vec3 y;
    y.Cross(x, z);
    y.Normalize();
    Q_Matrix4 view;
    view.m[0] = x.x;
    view.m[4] = x.y;
    view.m[8] = x.z;
    view.m[1] = y.x;
    view.m[5] = y.y;
    view.m[9] = y.z;
    view.m[2] = z.x;
    view.m[6] = z.y;
    view.m[10] = z.z;
    // The last row moves the eye to the origin: with the eye at (0, 0, -5) and the target at (0,
    // 0, 0), z is (0, 0, 1) and m[14] becomes 5.
    view.m[12] = -Dot(x, eye);
    view.m[13] = -Dot(y, eye);
    view.m[14] = -Dot(z, eye);
    if (out)
        *out = view;
    // The caller's matrix keeps the engine's z. In the example above m[10] turns from 1 to -1
    // here, so a world point at z 2, mirrored to -2, still ends at 2 + 5 = 7.
    g_viewCopy = view;
    for (int i = 8; i < 12; ++i)
        g_viewCopy.m[i] = -g_viewCopy.m[i];
    return Send(D3DTRANSFORMSTATE_VIEW, g_viewCopy);
}

const Q_Matrix4& D3D7_GetWorldCopy()
{
    return g_worldCopy;
}

const Q_Matrix4& D3D7_GetViewCopy()
{
    return g_viewCopy;
}
