// Fills the rasterizer table from the Direct3D 7 driver.
#include "D3D7.h"
#include "D3D7_Texture.h"
#include "D3D7_Enum.h"
#include "D3D7_ErrorNames.h"
#include "D3D7_Materials.h"
#include "D3D7_Transforms.h"
#include "D3D7_Draw.h"
#include "D3D7_States.h"
#include "D3D7_VBuffer.h"
#include "Q_Rasterizer.h"

// Only stores addresses and calls none of the driver's functions, so it needs neither a device nor
// a loaded DirectDraw library. Running it again stores the same addresses. A slot that is not
// assigned here keeps whatever it held before.
void Rasterizer_InstallD3D7()
{
    // The one slot filled from outside the D3D7_ functions.
    Rast_ComputeSphereVisibility = &Rasterizer_ComputeSphereVisibility;

    // Device, frames and display (the device module).
    Rast_BeginScene = &D3D7_BeginScene;
    Rast_Clear = &D3D7_Clear;
    Rast_EndScene = &D3D7_EndScene;
    Rast_FlipToGDISurface = &D3D7_FlipToGDISurface;
    Rast_GetColorDepth = &D3D7_GetColorDepth;
    Rast_GetMaxActiveLights = &D3D7_GetMaxActiveLights;
    Rast_GetDisplayModeParam = &D3D7_GetDisplayModeParam;
    Rast_GetBackBufferDC = &D3D7_GetBackBufferDC;
    Rast_GetScreenSize = &D3D7_GetScreenSize;
    Rast_IsFullScreen = &D3D7_IsFullScreen;
    Rast_IsDeviceReady = &D3D7_IsDeviceReady;
    Rast_SetWindowOrigin = &D3D7_SetWindowOrigin;
    Rast_ResizeWindow = &D3D7_ResizeWindow;
    Rast_ReleaseBackBufferDC = &D3D7_ReleaseBackBufferDC;
    Rast_RestoreSurfaces = &D3D7_RestoreSurfaces;
    Rast_SetPerspective = &D3D7_SetPerspective;
    Rast_SetProjectionMatrix = &D3D7_SetProjectionMatrix;
    Rast_ApplyProjectionMatrix = &D3D7_ApplyProjectionMatrix;
    Rast_Present = &D3D7_Present;
    Rast_ReleaseDevice = &D3D7_ReleaseDevice;
    Rast_ValidateDevice = &D3D7_ValidateDevice;
    Rast_SetGamma = &D3D7_SetGamma;
    Rast_CreateDevice = &D3D7_CreateDevice;
    Rast_SetDisplayMode = &D3D7_SetDisplayMode;
    Rast_GetDeviceCaps = &D3D7_GetDeviceCaps;
    Rast_SetViewport = &D3D7_SetViewport;
    Rast_GetViewport = &D3D7_GetViewport;
    Rast_SetDepthRange = &D3D7_SetDepthRange;
    Rast_GetDeviceIdentifier = &D3D7_GetDeviceIdentifier;
    Rast_ResetTriangleCount = &D3D7_ResetTriangleCount;
    Rast_GetTriangleCount = &D3D7_GetTriangleCount;

    // Textures.
    Rast_RestoreTextures = &D3D7_RestoreTextures;

    // Vertex buffers.
    Rast_RestoreVertexBuffers = &D3D7_RestoreVertexBuffers;

    // Render states.
    Rast_SetAlphaBlend = &D3D7_SetAlphaBlend;
    // Two slots of the same function type accept each other's functions, so the compiler does not
    // notice a swapped pair; check both names when adding or moving a line.
    Rast_SwapAlphaBlend = &D3D7_SwapAlphaBlend;
    Rast_SetAlphaTest = &D3D7_SetAlphaTest;
    Rast_SetClipping = &D3D7_SetClipping;
    Rast_SetCullMode = &D3D7_SetCullMode;
    Rast_SetDither = &D3D7_SetDither;
    Rast_SetFillMode = &D3D7_SetFillMode;
    Rast_SetLighting = &D3D7_SetLighting;
    Rast_SetShadeMode = &D3D7_SetShadeMode;
    Rast_SetSpecular = &D3D7_SetSpecular;
    Rast_SetColorVertex = &D3D7_SetColorVertex;
    Rast_SetZEnable = &D3D7_SetZEnable;
    Rast_SetZWrite = &D3D7_SetZWrite;
    Rast_SetNormalizeNormals = &D3D7_SetNormalizeNormals;
    Rast_GetCullMode = &D3D7_GetCullMode;
    Rast_GetFillMode = &D3D7_GetFillMode;
    Rast_GetShadeMode = &D3D7_GetShadeMode;
    Rast_GetZBias = &D3D7_GetZBias;
    Rast_GetAlphaBlend = &D3D7_GetAlphaBlend;
    Rast_GetAlphaTest = &D3D7_GetAlphaTest;
    Rast_GetClipping = &D3D7_GetClipping;
    Rast_GetDither = &D3D7_GetDither;
    Rast_GetLighting = &D3D7_GetLighting;
    Rast_GetSpecular = &D3D7_GetSpecular;
    Rast_GetColorVertex = &D3D7_GetColorVertex;
    Rast_GetZWrite = &D3D7_GetZWrite;
    Rast_SetFogColor = &D3D7_SetFogColor;
    Rast_SetFog = &D3D7_SetFog;
    Rast_SetZBias = &D3D7_SetZBias;
    Rast_SetZFunc = &D3D7_SetZFunc;
    Rast_GetZFunc = &D3D7_GetZFunc;
    Rast_SetFogEnable = &D3D7_SetFogEnable;
    Rast_SetReservedState = &D3D7_SetReservedState;

    // Draws.
    Rast_DrawLineList = &D3D7_DrawLineList;
    Rast_DrawLineStrip = &D3D7_DrawLineStrip;
    Rast_DrawPointList = &D3D7_DrawPointList;
    Rast_DrawTriangleList = &D3D7_DrawTriangleList;
    Rast_DrawTriangleStrip = &D3D7_DrawTriangleStrip;
    Rast_DrawIndexedTriangleList = &D3D7_DrawIndexedTriangleList;
    Rast_DrawIndexedTriangleStrip = &D3D7_DrawIndexedTriangleStrip;
    Rast_DrawIndexedTriangleFan = &D3D7_DrawIndexedTriangleFan;
    Rast_DrawIndexedTriangleListVB = &D3D7_DrawIndexedTriangleListVB;
    Rast_DrawTriangleStripVB = &D3D7_DrawTriangleStripVB;
    Rast_DrawTriangleListVB = &D3D7_DrawTriangleListVB;
    Rast_SetIndexGeneration = &D3D7_SetIndexGeneration;
    Rast_NewIndexGeneration = &D3D7_NewIndexGeneration;

    // Transforms.
    Rast_SetViewLookAt = &D3D7_SetViewLookAt;
    Rast_SetWorldTransform = &D3D7_SetWorldTransform;
    Rast_SetTextureTransform = &D3D7_SetTextureTransform;
    Rast_SetVertexWave = &D3D7_SetVertexWave;

    // Materials and lights.
    Rast_SetMaterial = &D3D7_SetMaterial;
    // Overwrites the given material with the device's values, but leaves the alphas of its ambient
    // and emissive colours alone. When there is no device or the read fails, the material stays
    // untouched.
    Rast_GetMaterial = &D3D7_GetMaterial;
    // Answers -1 while no default material is held, which is the case before
    // D3D7_SetUpDefaultMaterial and after D3D7_ForgetMaterials. Otherwise it goes through
    // D3D7_SetMaterial and so replaces the current material; the texture stages follow only at
    // D3D7_ApplyMaterial.
    Rast_SetDefaultMaterial = &D3D7_SetDefaultMaterial;
    // Disables the colour and alpha operations of every stage, then selects the default material.
    // Textures stay bound. With a device present it also invalidates the record of the last
    // applied material, so the next D3D7_ApplyMaterial goes through the stages instead of skipping
    // them.
    Rast_ClearMaterial = &D3D7_ClearMaterial;
    // Position and direction are sent with z negated: a light at (1, 2, 3) reaches the device as
    // (1, 2, -3). With enable 0 only the light's index is used, and changes to its other fields
    // are not sent.
    Rast_SetLight = &D3D7_SetLight;
    Rast_SetAmbient = &D3D7_SetAmbient;
    // Multiplies the colour by the intensity and passes the result to D3D7_SetAmbient. Both slots
    // therefore write the same render state, and the later call wins.
    Rast_SetAmbientLight = &D3D7_SetAmbientLight;

    // Error names.
    Rast_GetErrorText = &D3D7_GetErrorText;

    // Beside the table.
    Rast_EnumDisplayModes = &D3D7_EnumDisplayModes;
}
