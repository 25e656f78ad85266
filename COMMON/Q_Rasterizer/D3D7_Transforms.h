// The world and view transforms of the Direct3D 7 driver.  The device works in
// a space whose z is the engine's z negated: the world matrix goes to the
// device with the third element of every row negated and the view matrix with
// its third row negated, so that world x view is the engine's own product.
#pragma once

#include "d3d/D3DResults.h"

#include <cstdint>

class Q_Matrix4;
class Q_Vec3;

HRESULT D3D7_SetWorldTransform(const Q_Matrix4& matrix);
// The transform of a stage's two texture coordinates (a row-vector matrix
// whose third row moves them), or none for a null matrix.  The stage keeps it
// until it is set again, whatever material is set.
HRESULT D3D7_SetTextureTransform(uint32_t stage, const Q_Matrix4* matrix);
// The device's vertex wave (amplitudes, phase in radians, the coordinate set
// of the weights), or none for a null amplitude.
HRESULT D3D7_SetVertexWave(const Q_Vec3* amplitude, float phase, uint32_t weightSet);
// E_INVALIDARG, and nothing changed, when eye and target are closer than 1e-6.
HRESULT D3D7_SetViewLookAt(Q_Matrix4* out, const Q_Vec3& eye, const Q_Vec3& target, const Q_Vec3& up);
// The matrix with the third element of every row negated.
void D3D7_MirrorZ(const Q_Matrix4& matrix, Q_Matrix4& mirrored);
// The copies of the world and view matrices last sent.
const Q_Matrix4& D3D7_GetWorldCopy();
const Q_Matrix4& D3D7_GetViewCopy();
