// The rasterizer table: one global function pointer per operation, null until
// Rasterizer_Startup fills it from the Direct3D 7 driver and null again after
// Rasterizer_Shutdown.  Every draw, state change and frame step of the engine
// and the editor goes through it.  The list below is the table in its order.
#pragma once

#include "Q_RasterTypes.h"
#include "d3d/D3DResults.h"
#include "d3d/D3DTypes.h"

#include <cstdint>

// Forward declarations are enough from here down to D3DWindow: the rows take these classes only by
// pointer or reference, which a function pointer type accepts while the class is incomplete. Code
// that makes one of these objects to pass it needs the class's own header as well. A row taking
// one by value would still declare, but each call of it would need the full type.
class Q_Color;
// A matrix that is only read comes as a const reference, so there has to be one. The `out` of
// Rast_SetPerspective and Rast_SetViewLookAt and the `copy` of Rast_ApplyProjectionMatrix are
// non-const pointers the callee can write through. Rast_SetTextureTransform takes a const pointer
// because null has a meaning there: no transform for the stage.
class Q_Matrix4;
// Rast_GetErrorText and Rast_GetDeviceIdentifier take a pointer to a Q_String that the caller
// provides, so no buffer length is passed. Rast_GetErrorText returns void and leaves its caller no
// result to test.
class Q_String;
// Rast_ComputeSphereVisibility has a single count for both centres and radii, so the two arrays
// must run in parallel. Rast_SetViewLookAt takes eye, target and up as three arguments of the same
// type, so the compiler does not notice when they are swapped. Rast_SetVertexWave takes a pointer
// rather than a reference because a null amplitude turns the wave off.
class Q_Vec3;
// Rast_GetMaterial and Rast_SetMaterial have the same type, HRESULT(*)(Q_Material*), so the
// compiler does not notice if the function for one is stored in the other. Both pointers are
// non-const, so a material held as const cannot be passed to either.
class Q_Material;
// Rast_SetLight takes one light per call, through a non-const pointer, so a light held as const
// cannot be passed. The int32_t switch beside it is the form used throughout the lists: no row
// takes or returns a bool.
class Q_Light;
// The buffer rows take no vertex format, unlike the rows that draw from plain memory. The counts
// differ too: Rast_DrawTriangleList takes triangles but Rast_DrawTriangleListVB takes vertices, so
// four separate triangles are 4 for the first and 12 for the second. As a strip the same four
// triangles need 6 vertices. Indices are uint16_t, so none can go past 65535.
class Q_VertexBuffer;
// Only Rast_CreateDevice takes the window. Rast_ResizeWindow and Rast_SetDisplayMode get a
// rectangle and no window, so a caller cannot name a different window through them.
class D3DWindow;

// X(name, result, parameters)
#define Q_RASTERIZER_TABLE(X)                                                                                \
    X(Rast_BeginScene, HRESULT, ())                                                                          \
    X(Rast_Clear, HRESULT, (uint32_t flags, const Q_Color& colour))                                          \
    X(Rast_ComputeSphereVisibility, int32_t,                                                                 \
      (const Q_Vec3* centres, const float* radii, int32_t count, uint32_t* codes))                           \
    X(Rast_DrawLineList, HRESULT, (const void* vertices, uint32_t lineCount, uint32_t fvf))                  \
    X(Rast_DrawLineStrip, HRESULT, (const void* vertices, uint32_t vertexCount, uint32_t fvf))               \
    X(Rast_DrawPointList, HRESULT, (const void* vertices, uint32_t pointCount, uint32_t fvf))                \
    X(Rast_DrawTriangleList, HRESULT, (const void* vertices, uint32_t triangleCount, uint32_t fvf))          \
    X(Rast_DrawTriangleStrip, HRESULT, (const void* vertices, uint32_t vertexCount, uint32_t fvf))           \
    X(Rast_SetAlphaBlend, int32_t, (int32_t enable, int32_t sourceBlend, int32_t destBlend))                 \
    X(Rast_SwapAlphaBlend, int32_t,                                                                          \
      (int32_t enable, int32_t * oldSource, int32_t * oldDest, int32_t sourceBlend, int32_t destBlend))      \
    X(Rast_SetAlphaTest, int32_t, (int32_t enable, float reference))                                         \
    X(Rast_SetClipping, int32_t, (int32_t enable))                                                           \
    X(Rast_SetCullMode, int32_t, (int32_t mode))                                                             \
    X(Rast_SetDither, int32_t, (int32_t enable))                                                             \
    X(Rast_SetFillMode, int32_t, (int32_t mode))                                                             \
    X(Rast_SetLighting, int32_t, (int32_t enable, int32_t saveFlag))                                         \
    X(Rast_SetShadeMode, int32_t, (int32_t mode))                                                            \
    X(Rast_SetSpecular, int32_t, (int32_t enable))                                                           \
    X(Rast_SetColorVertex, int32_t, (int32_t enable))                                                        \
    X(Rast_SetZEnable, int32_t, (int32_t enable))                                                            \
    X(Rast_SetZWrite, int32_t, (int32_t enable))                                                             \
    X(Rast_SetNormalizeNormals, int32_t, (int32_t enable))                                                   \
    X(Rast_EndScene, HRESULT, ())                                                                            \
    X(Rast_FlipToGDISurface, HRESULT, (int32_t redrawFrame))                                                 \
    X(Rast_GetColorDepth, int32_t, ())                                                                       \
    X(Rast_GetCullMode, int32_t, ())                                                                         \
    X(Rast_GetFillMode, int32_t, ())                                                                         \
    X(Rast_GetMaterial, HRESULT, (Q_Material * material))                                                    \
    X(Rast_GetMaxActiveLights, int32_t, ())                                                                  \
    X(Rast_GetDisplayModeParam, int32_t, ())                                                                 \
    X(Rast_GetBackBufferDC, HRESULT, (D3DDeviceContext * *dc))                                               \
    X(Rast_GetScreenSize, void, (int32_t * width, int32_t * height))                                         \
    X(Rast_GetShadeMode, int32_t, ())                                                                        \
    X(Rast_GetZBias, int32_t, ())                                                                            \
    X(Rast_GetAlphaBlend, int32_t, ())                                                                       \
    X(Rast_GetAlphaTest, int32_t, ())                                                                        \
    X(Rast_GetClipping, int32_t, ())                                                                         \
    X(Rast_GetDither, int32_t, ())                                                                           \
    X(Rast_IsFullScreen, int32_t, ())                                                                        \
    X(Rast_GetLighting, int32_t, ())                                                                         \
    X(Rast_IsDeviceReady, int32_t, ())                                                                       \
    X(Rast_GetSpecular, int32_t, ())                                                                         \
    X(Rast_GetColorVertex, int32_t, ())                                                                      \
    X(Rast_GetZWrite, int32_t, ())                                                                           \
    X(Rast_SetWindowOrigin, void, (int32_t x, int32_t y))                                                    \
    X(Rast_ResizeWindow, HRESULT, (const RECT* rect))                                                        \
    X(Rast_ReleaseBackBufferDC, HRESULT, (D3DDeviceContext * dc))                                            \
    X(Rast_RestoreSurfaces, void, (int32_t flag))                                                            \
    X(Rast_RestoreVertexBuffers, void, ())                                                                   \
    X(Rast_RestoreTextures, void, ())                                                                        \
    X(Rast_SetAmbient, HRESULT, (const Q_Color& colour))                                                     \
    X(Rast_SetAmbientLight, HRESULT, (float intensity, const Q_Color& colour))                               \
    X(Rast_SetPerspective, HRESULT,                                                                          \
      (Q_Matrix4 * out, float verticalFov, float aspect, float zNear, float zFar))                           \
    X(Rast_SetProjectionMatrix, HRESULT, (const Q_Matrix4& matrix))                                          \
    X(Rast_ApplyProjectionMatrix, HRESULT, (const Q_Matrix4& matrix, Q_Matrix4* copy))                       \
    X(Rast_SetViewLookAt, HRESULT,                                                                           \
      (Q_Matrix4 * out, const Q_Vec3& eye, const Q_Vec3& target, const Q_Vec3& up))                          \
    X(Rast_SetFogColor, HRESULT, (const Q_Color& colour))                                                    \
    X(Rast_SetFog, HRESULT, (int32_t mode, float start, float end, float density))                           \
    X(Rast_SetLight, HRESULT, (Q_Light * light, int32_t enable))                                             \
    X(Rast_SetDefaultMaterial, HRESULT, ())                                                                  \
    X(Rast_SetMaterial, HRESULT, (Q_Material * material))                                                    \
    X(Rast_SetZBias, HRESULT, (int32_t bias))                                                                \
    X(Rast_Present, HRESULT, ())                                                                             \
    X(Rast_ReleaseDevice, void, ())                                                                          \
    X(Rast_ClearMaterial, void, ())                                                                          \
    X(Rast_ValidateDevice, HRESULT, (uint32_t * passes))                                                     \
    X(Rast_GetErrorText, void, (HRESULT result, Q_String * text))                                            \
    X(Rast_SetGamma, float, (float gamma))                                                                   \
    X(Rast_CreateDevice, HRESULT, (const Q_DisplayMode* mode, D3DWindow* window))                            \
    X(Rast_SetDisplayMode, HRESULT, (const Q_DisplayMode* mode, const RECT* rect))                           \
    X(Rast_SetZFunc, int32_t, (int32_t compare))                                                             \
    X(Rast_GetZFunc, int32_t, ())                                                                            \
    X(Rast_SetFogEnable, int32_t, (int32_t enable))                                                          \
    X(Rast_SetReservedState, int32_t, (int32_t value))                                                       \
    X(Rast_SetWorldTransform, HRESULT, (const Q_Matrix4& matrix))                                            \
    X(Rast_DrawIndexedTriangleList, HRESULT,                                                                 \
      (const void* vertices, uint32_t vertexCount, uint32_t fvf, const uint16_t* indices,                    \
       uint32_t indexCount))                                                                                 \
    X(Rast_DrawIndexedTriangleStrip, HRESULT,                                                                \
      (const void* vertices, uint32_t vertexCount, uint32_t fvf, const uint16_t* indices,                    \
       uint32_t indexCount))                                                                                 \
    X(Rast_DrawIndexedTriangleFan, HRESULT,                                                                  \
      (const void* vertices, uint32_t vertexCount, uint32_t fvf, const uint16_t* indices,                    \
       uint32_t indexCount))                                                                                 \
    X(Rast_DrawIndexedTriangleListVB, HRESULT,                                                               \
      (Q_VertexBuffer * buffer, uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices,         \
       uint32_t indexCount))                                                                                 \
    X(Rast_DrawTriangleStripVB, HRESULT,                                                                     \
      (Q_VertexBuffer * buffer, uint32_t firstVertex, uint32_t vertexCount))                                 \
    X(Rast_DrawTriangleListVB, HRESULT,                                                                      \
      (Q_VertexBuffer * buffer, uint32_t firstVertex, uint32_t vertexCount))                                 \
    X(Rast_GetDeviceCaps, void, (Rast_DeviceCaps * caps))                                                    \
    X(Rast_SetViewport, HRESULT, (const Q_Viewport& viewport))                                               \
    X(Rast_GetViewport, HRESULT, (Q_Viewport * viewport))                                                    \
    X(Rast_SetDepthRange, HRESULT, (float minZ, float maxZ))                                                 \
    X(Rast_GetDeviceIdentifier, HRESULT, (uint32_t * vendorId, uint32_t * deviceId, Q_String * description)) \
    X(Rast_ResetTriangleCount, void, ())                                                                     \
    X(Rast_GetTriangleCount, uint32_t, ())

// Turns one row into a pointer type and an extern variable of that type. `parameters` arrives with
// its own parentheses, which keep its commas from splitting the macro's arguments and then serve
// as the parameter list. The row of Rast_SetZBias becomes `using Rast_SetZBias_FP =
// HRESULT(*)(int32_t bias);` and `extern Rast_SetZBias_FP Rast_SetZBias;`. A row without
// parameters still needs its empty pair: without it the type would be a plain pointer to the
// result.
#define Q_RASTERIZER_DECLARE_ENTRY(name, result, parameters)                                                 \
    using name##_FP = result(*) parameters;                                                                  \
    extern name##_FP name;
// These are declarations only; Q_RasterizerTable.cpp expands the same list, so a new row is
// defined, listed and cleared there with no further edit. An entry is called by its name like a
// function, but the call goes through the pointer, and calling it while null is undefined
// behaviour: calls belong between the filling of the table and its clearing. A row put in the
// middle moves the index of every later row in Rasterizer_GetTableEntry.
Q_RASTERIZER_TABLE(Q_RASTERIZER_DECLARE_ENTRY)

// Beside the table, filled and emptied with it: the transform of a texture
// stage's coordinates (a row-vector matrix whose third row moves two
// coordinates), or none for a null matrix; and the wave the unlit draws of
// vertices holding the weight set make (see the device's SetVertexWave), or
// none for a null amplitude (failing where the device draws no waves); and
// the generation of the index arrays of the buffer draws that follow (see
// the device's SetIndexGeneration: while it stays set, they are as they were
// at their last draw under it), 0 for none, with a new one for each writing.
#define Q_RASTERIZER_EXTRA_ENTRIES(X)                                                                        \
    X(Rast_SetTextureTransform, HRESULT, (uint32_t stage, const Q_Matrix4* matrix))                          \
    X(Rast_SetVertexWave, HRESULT, (const Q_Vec3* amplitude, float phase, uint32_t weightSet))               \
    X(Rast_SetIndexGeneration, HRESULT, (uint64_t generation))                                               \
    X(Rast_NewIndexGeneration, uint64_t, ())
Q_RASTERIZER_EXTRA_ENTRIES(Q_RASTERIZER_DECLARE_ENTRY)
#undef Q_RASTERIZER_DECLARE_ENTRY

// The table's entries in order, for checks that walk all of it.
struct Q_RasterizerEntry {
    // The preprocessor spells this from the row, so it matches the identifier exactly, such as
    // "Rast_BeginScene" for the first entry. It points to a string literal, which lasts for the
    // whole program and must not be freed.
    const char* name;
    // The address of the entry's global pointer, not of the function it holds. Reading *slot gives
    // the value of that moment, so the list need not be rebuilt when the table is filled or
    // cleared. Writing *slot changes the function for all callers, even though the list itself is
    // const. The cast to void** drops the signature, so a caller has to go back to the entry's own
    // _FP type before calling.
    void** slot;
};
// Counts the rows of Q_RASTERIZER_TABLE whether they are filled or null, as the number comes from
// the size of the array. A check that walks up to it says nothing about Rast_SetTextureTransform,
// Rast_SetVertexWave, Rast_SetIndexGeneration or Rast_NewIndexGeneration; those have to be tested
// by name.
int32_t Rasterizer_GetTableSize();
// The index goes straight into the array, so the caller must keep it from 0 to
// Rasterizer_GetTableSize() - 1. It follows the list: 0 is Rast_BeginScene, 1 is Rast_Clear, 2 is
// Rast_ComputeSphereVisibility. The reference is to an array that lasts for the whole program, so
// it may be kept while the table is filled and cleared; only what *slot holds changes.
const Q_RasterizerEntry& Rasterizer_GetTableEntry(int32_t index);
// Sets every entry, and those beside the table, to null.
void Rasterizer_ClearTable();
