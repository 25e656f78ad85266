// The rasterizer's front end: start-up and shut-down of the table, the current
// transforms with the view frustum, the sphere tests, the screen-to-world ray,
// the display-mode lookup and the identification of the video card.  All of it
// runs on the user-interface thread.
#pragma once

#include "Q_Matrix4.h"
#include "Q_Plane.h"
#include "Q_RasterTypes.h"
#include "Q_RasterizerTable.h"
#include "Q_String.h"
#include "Q_Vec3.h"

#include <cstdint>

// The code of a sphere outside the frustum.
constexpr uint32_t RASTERIZER_SPHERE_CULLED = 0x00FFF000u;

// Frustum planes, in this order.
enum Q_FrustumPlane { FRUSTUM_LEFT, FRUSTUM_RIGHT, FRUSTUM_NEAR, FRUSTUM_FAR, FRUSTUM_TOP, FRUSTUM_BOTTOM };

using Rasterizer_ViewHook = void (*)(void* argument);

// ---- front-end state ----
extern Q_Matrix4 Rasterizer_WorldMatrix;
extern Q_Matrix4 Rasterizer_ViewMatrix;
extern Q_Matrix4 Rasterizer_ProjectionMatrix;
extern Q_LookAt Rasterizer_CurrentLookAt;
extern Q_ProjectionParams Rasterizer_CurrentProjection;
// Derived from the projection: 1 / aspect, the vertical field of view and the
// half extents of the view at the near plane.
extern float Rasterizer_InverseAspect;
extern float Rasterizer_VerticalFov;
extern float Rasterizer_HalfWidth;
extern float Rasterizer_HalfHeight;
extern Q_Plane Rasterizer_FrustumPlanes[6];
// The video card: ids and description from the driver, the name of a known card,
// and 1 once the card is known as a 3dfx one.  They survive shut-down.
extern uint32_t Rasterizer_VendorId;
extern uint32_t Rasterizer_DeviceId;
extern Q_String Rasterizer_DeviceDescription;
extern int32_t Rasterizer_VoodooFlag;

// ---- start-up and shut-down ----
// Shuts down, installs the driver and creates the device on `window`.  A
// negative result is the device creation's failure; nothing is left installed.
// Otherwise the result of reading the device identifier.
HRESULT Rasterizer_Startup(int32_t modeWord, const Q_DisplayMode* mode, D3DWindow* window);
// Releases the device and empties the table; also the fatal-error clean-up.
void Rasterizer_Shutdown();
int32_t Rasterizer_IsInstalled();
// Fills every entry of the table from the Direct3D 7 driver.
void Rasterizer_InstallD3D7();
// The mode word given to the last start-up.
int32_t Rasterizer_GetModeWord();

// ---- transforms ----
HRESULT Rasterizer_SetWorld(const Q_Matrix4& matrix);
// fov is horizontal (radians), aspect width / height.
HRESULT Rasterizer_SetProjection(Q_Matrix4* out, float fov, float aspect, float zNear, float zFar);
HRESULT Rasterizer_SetProjectionParams(Q_Matrix4* out, const Q_ProjectionParams& params);
HRESULT Rasterizer_SetView(Q_Matrix4* out, const Q_Vec3& eye, const Q_Vec3& target, const Q_Vec3& up);
HRESULT Rasterizer_SetLookAt(Q_Matrix4* out, const Q_LookAt& lookAt);
// The hook is called with its argument after every view change; null removes it.
void Rasterizer_SetViewCallback(Rasterizer_ViewHook hook, void* argument);
HRESULT Rasterizer_SetViewport(const Q_Viewport& viewport);
HRESULT Rasterizer_GetViewport(Q_Viewport* viewport);

// ---- visibility ----
// 1 and code 0 when the sphere is inside all six planes, else 0 and RASTERIZER_SPHERE_CULLED.
int32_t Rasterizer_SphereInFrustum(const Q_Vec3& centre, float radius, uint32_t* code);
// 1 when the sphere may be visible; fullyInside says whether it is wholly inside.
int32_t Rasterizer_ClassifySphere(const Q_Vec3& centre, float radius, int32_t* fullyInside);
// The table's sphere entry: a code per sphere; answers 0.
int32_t Rasterizer_ComputeSphereVisibility(const Q_Vec3* centres, const float* radii, int32_t count,
                                           uint32_t* codes);
// The world direction through the point (x, y) of `rect` (relative to its top-left corner).
void Rasterizer_ScreenToWorldRay(int32_t x, int32_t y, const RECT& rect, Q_Vec3* direction);
// Rebuilds the six planes from the current view, eye and projection.
void Rasterizer_UpdateFrustum();

// ---- display modes and the card ----
// The full-screen mode type of a size, 0 when it has none.
int32_t Rasterizer_DisplayModeFromSize(int32_t width, int32_t height);
// Names a known card and sets the Voodoo flag from the vendor and device ids.
void Rasterizer_IdentifyCard();
