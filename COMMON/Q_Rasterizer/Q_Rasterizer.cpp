/*
 * Sits between the program and the table of driver entries: it starts and stops the device and its
 * managers, keeps the current transforms, and derives culling planes and picking rays from them.
 * Start-up fills the table first, since device creation and the later device calls go through it.
 * The projection gives the half extents at the near plane, the view gives the axes and the eye,
 * and both meet in the frustum rebuild that each view change triggers. Set the projection before
 * the view, because a projection change alone leaves the planes as they were.
 */
#include "Q_Rasterizer.h"

#include "D3D7_Materials.h"
#include "D3D7_EnvMap.h"
#include "D3D7_Texture.h"
#include "Q_Color.h"
#include "Q_Fatal.h"
#include "Q_LightMgr.h"
#include "Q_MaterialMgr.h"
#include "Q_SphereClassifier.h"
#include "Q_TextureMgr.h"
#include "Q_VertexBuffer.h"

#include <cmath>

Q_Matrix4 Rasterizer_WorldMatrix;
Q_Matrix4 Rasterizer_ViewMatrix;
Q_Matrix4 Rasterizer_ProjectionMatrix;
Q_LookAt Rasterizer_CurrentLookAt;
Q_ProjectionParams Rasterizer_CurrentProjection;
float Rasterizer_InverseAspect = 0.0f;
float Rasterizer_VerticalFov = 0.0f;
float Rasterizer_HalfWidth = 0.0f;
float Rasterizer_HalfHeight = 0.0f;
Q_Plane Rasterizer_FrustumPlanes[6];
uint32_t Rasterizer_VendorId = 0;
uint32_t Rasterizer_DeviceId = 0;
Q_String Rasterizer_DeviceDescription;
int32_t Rasterizer_VoodooFlag = 0;

namespace {

int32_t g_installed = 0;
// Kept through shut-down, unlike the installed flag and the view hook.
int32_t g_modeWord = 0;
Rasterizer_ViewHook g_viewHook = nullptr;
void* g_viewHookArgument = nullptr;

void FatalCleanup(void*)
{
    Rasterizer_Shutdown();
}

Q_Vec3 Scaled(const Q_Vec3& v, float f)
{
    return Q_Vec3(v.x * f, v.y * f, v.z * f);
}
Q_Vec3 Sum(const Q_Vec3& a, const Q_Vec3& b)
{
    return Q_Vec3(a.x + b.x, a.y + b.y, a.z + b.z);
}
Q_Vec3 Normalised(Q_Vec3 v)
{
    v.Normalize();
    return v;
}
Q_Vec3 CrossOf(const Q_Vec3& a, const Q_Vec3& b)
{
    Q_Vec3 c;
    c.Cross(a, b);
    return c;
}

// The camera's axes: the first three columns of the view matrix.
void ViewAxes(Q_Vec3& right, Q_Vec3& up, Q_Vec3& look)
{
    // Stepping the index by four walks down one column of the row-by-row matrix.
    const float* m = Rasterizer_ViewMatrix.m;
    right.Set(m[0], m[4], m[8]);
    up.Set(m[1], m[5], m[9]);
    look.Set(m[2], m[6], m[10]);
}

// One row covers an inclusive range of device ids of one vendor; a single device repeats its id in
// both bounds.
struct KnownCard {
    uint32_t vendor;
    uint32_t firstDevice;
    uint32_t lastDevice;
    const char* name;
    bool voodoo;
};

const KnownCard kKnownCards[] = {
    {0x1013, 0xB8, 0xB8, "Cirrus Logic CL5446", false},
    {0x1013, 0xD0, 0xD0, "Cirrus Logic CL5462", false},
    {0x1013, 0xD4, 0xD4, "Cirrus Logic CL5464", false},
    {0x1013, 0xD6, 0xD6, "Cirrus Logic CL5465", false},
    {0x102B, 0x519, 0x519, "MATROX Millennium", false},
    {0x102B, 0x51A, 0x51A, "MATROX Mystique", false},
    {0x102B, 0x51B, 0x51B, "MATROX Millennium II PCI", false},
    {0x102B, 0x51F, 0x51F, "MATROX Millennium II AGP", false},
    {0x102B, 0x520, 0x520, "MATROX G200 PCI", false},
    {0x102B, 0x521, 0x521, "MATROX G200 AGP", false},
    {0x102B, 0x525, 0x525, "MATROX G400", false},
    {0x102B, 0x1000, 0x1000, "MATROX G100 PCI", false},
    {0x102B, 0x1001, 0x1001, "MATROX G100 AGP", false},
    {0x104C, 0x3D04, 0x3D04, "3DLABS TI P1", false},
    {0x104C, 0x3D07, 0x3D07, "3DLABS TI P2", false},
    {0x10D9, 0x8626, 0x8626, "3DFX Voodoo Rush", true},
    {0x10DE, 0x20, 0x20, "TNT", false},
    {0x10DE, 0x28, 0xFF, "TNT2", false},
    {0x10DE, 0x100, 0x103, "GeForce", false},
    {0x1142, 0x643D, 0x643D, "3DFX Voodoo Rush", true},
    {0x1163, 1, 1, "Rendition V1000", false},
    {0x121A, 1, 1, "3DFX Voodoo Graphics", true},
    {0x121A, 2, 2, "3DFX Voodoo 2", true},
    {0x121A, 3, 3, "3DFX Voodoo Banshee", true},
    {0x121A, 5, 5, "3DFX Voodoo 3", true},
    {0x121A, 9, 9, "3DFX Voodoo 5", true},
    {0x12D2, 0x18, 0x19, "RIVA128", false},
    {0x14AF, 0x4D20, 0x4D20, "Maxi Gamer Cougar - TNT2 M64", false},
    {0x14AF, 0x5008, 0x5008, "Maxi Gamer Phoenix 2 - TNT Vanta", false},
    {0x14AF, 0x5020, 0x5020, "Maxi Gamer 3D Prophet - GeForce256", false},
    {0x14AF, 0x5620, 0x5620, "Maxi Gamer Cougar Video Edition - TNT2 M64", false},
    {0x14AF, 0x5810, 0x5810, "Maxi Gamer Xentor - TNT2", false},
    {0x14AF, 0x5820, 0x5820, "Maxi Gamer Xentor 32 - TNT2 Ultra", false},
    {0x3D3D, 1, 1, "3DLABS 300SX", false},
    {0x3D3D, 2, 2, "3DLABS 500TX", false},
    {0x3D3D, 3, 3, "3DLABS DELTA", false},
    {0x3D3D, 4, 4, "3DLABS PERMEDIA", false},
    {0x3D3D, 6, 6, "3DLABS MX", false},
    {0x3D3D, 7, 7, "3DLABS P2", false},
    {0x3D3D, 8, 8, "3DLABS GAMMA", false},
    {0x3D3D, 9, 9, "3DLABS P2S (ST)", false},
    {0x3D3D, 10, 10, "3DLABS P3", false},
    {0x3D3D, 11, 11, "3DLABS R3", false},
    {0x3D3D, 12, 12, "3DLABS P4", false},
    {0x3D3D, 13, 13, "3DLABS R4", false},
    {0x3D3D, 14, 14, "3DLABS G2", false},
    {0x5333, 0x8A22, 0x8A22, "S3 Savage4", false},
};

// The order of the table below is a contract: 800 x 600 at index 10 is mode type 11, the default
// of Q_DisplayMode, so a size inserted in the middle would renumber those after it.
struct ModeType {
    int32_t width;
    int32_t height;
};
// Index = mode type - 1.
const ModeType kModeTypes[] = {{320, 200},  {320, 240},   {320, 400},  {400, 256},  {400, 300},
                               {480, 360},  {512, 384},   {640, 350},  {640, 400},  {640, 480},
                               {800, 600},  {856, 480},   {960, 720},  {1024, 768}, {1152, 864},
                               {1280, 960}, {1280, 1024}, {1600, 900}, {1600, 1200}};

} // namespace

// ---- start-up and shut-down ----

HRESULT Rasterizer_Startup(int32_t modeWord, const Q_DisplayMode* mode, D3DWindow* window)
{
    // Starting twice is allowed: the earlier device, managers and table go before new ones are
    // made.
    Rasterizer_Shutdown();
    g_modeWord = modeWord;
    Q_MaterialMgr::Init();
    // Must come before Rast_CreateDevice, which is itself an entry of the table.
    Rasterizer_InstallD3D7();
    g_installed = 1;
    HRESULT result = Rast_CreateDevice(mode, window);
    if (FAILED(result)) {
        // Nothing stays half set up: what the failed creation made is released
        // and the table is emptied, so callers that ask Rasterizer_IsInstalled
        // draw nothing and no entry is left pointing at a device that is not there.
        Rasterizer_Shutdown();
        return result;
    }
    // Registered only once a device exists; Rasterizer_Shutdown takes it off again, so repeated
    // start-ups do not pile up registrations.
    Q_AddFatalCleanup(&FatalCleanup, nullptr);
    // The light count is asked of the device, so this cannot move above its creation.
    Q_LightMgr::Init(Rast_GetMaxActiveLights());
    D3D7_InstallTextureFunctions(modeWord);
    Q_TextureMgr::Init(256);
    D3D7_InstallEnvironmentMaps();
    Q_VertexBuffer::InstallDriver(modeWord);
    Q_VertexBuffer::ResetList();
    Rast_Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, Q_Color(0.0f, 0.0f, 0.0f, 1.0f));
    Q_LightMgr::EnableAllLights(0, 0);
    HRESULT identifier =
        Rast_GetDeviceIdentifier(&Rasterizer_VendorId, &Rasterizer_DeviceId, &Rasterizer_DeviceDescription);
    // Needs the ids just read, and may replace the driver's description with the table's name.
    Rasterizer_IdentifyCard();
    Rast_SetGamma(1.0f);
    // A failure code here does not undo the start-up: the device stays installed.
    return identifier;
}

void Rasterizer_Shutdown()
{
    // The managers let go of their textures, buffers and materials while the device and its table
    // entries still exist.
    Q_TextureMgr::Shutdown();
    Q_VertexBuffer::ReleaseAll();
    D3D7_ForgetMaterials();
    Q_MaterialMgr::ReleaseAll();
    Q_LightMgr::Release();
    // The entry is null while the table is empty, as on the shut-down that opens the first
    // start-up.
    if (Rast_ReleaseDevice)
        Rast_ReleaseDevice();
    Rasterizer_ClearTable();
    // The hook does not outlive the device, and start-up passes through here too, so its owner
    // must set it again after each start-up.
    g_viewHook = nullptr;
    g_viewHookArgument = nullptr;
    g_installed = 0;
    Q_RemoveFatalCleanup(&FatalCleanup);
}

int32_t Rasterizer_IsInstalled()
{
    return g_installed;
}

int32_t Rasterizer_GetModeWord()
{
    return g_modeWord;
}

// ---- transforms ----

HRESULT Rasterizer_SetWorld(const Q_Matrix4& matrix)
{
    // The matrix is recorded even when no driver is installed and the answer is E_FAIL.
    Rasterizer_WorldMatrix = matrix;
    return Rast_SetWorldTransform ? Rast_SetWorldTransform(Rasterizer_WorldMatrix) : E_FAIL;
}

HRESULT Rasterizer_SetProjection(Q_Matrix4* out, float fov, float aspect, float zNear, float zFar)
{
    Rasterizer_CurrentProjection = Q_ProjectionParams{fov, aspect, zNear, zFar};
    Rasterizer_InverseAspect = 1.0f / aspect;
    // This is zNear x tan(fov / 2). With fov 90 degrees, aspect 4/3 and zNear 1 the half width is
    // 1, the half height 0.75 and the vertical field of view 2 x atan(0.75), about 73.7 degrees.
    // An aspect of zero would divide by zero above.
    Rasterizer_HalfWidth = zNear * std::sin(fov / 2.0f) / std::cos(fov / 2.0f);
    Rasterizer_HalfHeight = Rasterizer_HalfWidth * Rasterizer_InverseAspect;
    Rasterizer_VerticalFov = 2.0f * std::atan2(Rasterizer_HalfHeight, zNear);
    // The driver entry takes the vertical angle and height / width, whereas callers give the
    // horizontal angle and width / height.
    HRESULT result = Rast_SetPerspective
                         ? Rast_SetPerspective(&Rasterizer_ProjectionMatrix, Rasterizer_VerticalFov,
                                               Rasterizer_InverseAspect, zNear, zFar)
                         : E_FAIL;
    if (out)
        *out = Rasterizer_ProjectionMatrix;
    return result;
}

HRESULT Rasterizer_SetProjectionParams(Q_Matrix4* out, const Q_ProjectionParams& params)
{
    return Rasterizer_SetProjection(out, params.fov, params.aspect, params.zNear, params.zFar);
}

HRESULT Rasterizer_SetView(Q_Matrix4* out, const Q_Vec3& eye, const Q_Vec3& target, const Q_Vec3& up)
{
    Rasterizer_CurrentLookAt = Q_LookAt{eye, target, up};
    HRESULT result =
        Rast_SetViewLookAt ? Rast_SetViewLookAt(&Rasterizer_ViewMatrix, eye, target, up) : E_FAIL;
    if (out)
        *out = Rasterizer_ViewMatrix;
    // Has to follow both the stored look-at and the new view matrix, since it reads the eye from
    // one and the axes from the other.
    Rasterizer_UpdateFrustum();
    // Called last, so the hook sees the new matrix and planes; it runs even when the driver call
    // failed.
    if (g_viewHook)
        g_viewHook(g_viewHookArgument);
    return result;
}

HRESULT Rasterizer_SetLookAt(Q_Matrix4* out, const Q_LookAt& lookAt)
{
    return Rasterizer_SetView(out, lookAt.eye, lookAt.target, lookAt.up);
}

void Rasterizer_SetViewCallback(Rasterizer_ViewHook hook, void* argument)
{
    g_viewHook = hook;
    g_viewHookArgument = hook ? argument : nullptr;
}

HRESULT Rasterizer_SetViewport(const Q_Viewport& viewport)
{
    return Rast_SetViewport ? Rast_SetViewport(viewport) : E_FAIL;
}

HRESULT Rasterizer_GetViewport(Q_Viewport* viewport)
{
    return Rast_GetViewport ? Rast_GetViewport(viewport) : E_FAIL;
}

// ---- visibility ----

void Rasterizer_UpdateFrustum()
{
    Q_Vec3 right, up, look;
    ViewAxes(right, up, look);
    // The near distance must not be zero: the half extents would then be zero as well, and all
    // five directions below would shrink to nothing.
    const float zNear = Rasterizer_CurrentProjection.zNear;
    const float zFar = Rasterizer_CurrentProjection.zFar;
    const Q_Vec3& eye = Rasterizer_CurrentLookAt.eye;
    // Bottom left, top left, top right, bottom right, then the centre, in units of the half
    // extents.
    const float corners[5][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, {0.0f, 0.0f}};
    Q_Vec3 d[5];
    for (int i = 0; i < 5; ++i) {
        d[i] = Normalised(Sum(Sum(Scaled(look, zNear), Scaled(right, corners[i][0] * Rasterizer_HalfWidth)),
                              Scaled(up, corners[i][1] * Rasterizer_HalfHeight)));
    }
    Q_Plane* planes = Rasterizer_FrustumPlanes;
    // A side plane passes through the eye and two neighbouring corner directions, so their cross
    // product is its normal. Swapping the operands would turn the plane to face the other way.
    planes[FRUSTUM_LEFT].SetFromNormalPoint(Normalised(CrossOf(d[1], d[0])), eye);
    planes[FRUSTUM_RIGHT].SetFromNormalPoint(Normalised(CrossOf(d[3], d[2])), eye);
    planes[FRUSTUM_TOP].SetFromNormalPoint(Normalised(CrossOf(d[2], d[1])), eye);
    planes[FRUSTUM_BOTTOM].SetFromNormalPoint(Normalised(CrossOf(d[0], d[3])), eye);
    planes[FRUSTUM_NEAR].SetFromNormalPoint(Scaled(d[4], -1.0f), Sum(eye, Scaled(d[4], -zNear)));
    // With no corner offset d[4] is the view direction itself, so this plane faces away from the
    // eye at zFar.
    planes[FRUSTUM_FAR].SetFromNormalPoint(d[4], Sum(eye, Scaled(d[4], zFar)));
}

int32_t Rasterizer_SphereInFrustum(const Q_Vec3& centre, float radius, uint32_t* code)
{
    for (const Q_Plane& plane : Rasterizer_FrustumPlanes) {
        // A positive distance counts as outside. With radius 5, a distance of 3 gives -2 and
        // passes, while 5 gives 0 and is culled. Written as a negation so that a NaN distance is
        // culled too.
        if (!(plane.GetDistance(centre) - radius < 0.0f)) {
            if (code)
                *code = RASTERIZER_SPHERE_CULLED;
            return 0;
        }
    }
    if (code)
        *code = 0;
    return 1;
}

int32_t Rasterizer_ClassifySphere(const Q_Vec3& centre, float radius, int32_t* fullyInside)
{
    // The classifier is made afresh for each call, so it works from the planes of the latest
    // rebuild.
    return Q_SphereClassifier(Rasterizer_FrustumPlanes).Classify(centre, radius, fullyInside);
}

int32_t Rasterizer_ComputeSphereVisibility(const Q_Vec3* centres, const float* radii, int32_t count,
                                           uint32_t* codes)
{
    // The single results are dropped because the codes carry them; `codes` needs room for `count`
    // entries, and a count of zero or less writes nothing.
    for (int32_t i = 0; i < count; ++i)
        Rasterizer_SphereInFrustum(centres[i], radii[i], &codes[i]);
    return 0;
}

void Rasterizer_ScreenToWorldRay(int32_t x, int32_t y, const RECT& rect, Q_Vec3* direction)
{
    Q_Vec3 right, up, look;
    ViewAxes(right, up, look);
    // Only the size of the rectangle is used, and it must not be empty, as both halves are
    // divisors below.
    float w = static_cast<float>(rect.right - rect.left) / 2.0f;
    float h = static_cast<float>(rect.bottom - rect.top) / 2.0f;
    float u = Rasterizer_HalfWidth * (static_cast<float>(x) - w) / w;
    // Screen y grows downwards, hence the minus. In an 800 x 600 rectangle the point (400, 300)
    // gives u = v = 0, the view direction, and (800, 0) gives the full half extents, the top right
    // corner.
    float v = Rasterizer_HalfHeight * -(static_cast<float>(y) - h) / h;
    *direction = Normalised(
        Sum(Sum(Scaled(look, Rasterizer_CurrentProjection.zNear), Scaled(right, u)), Scaled(up, v)));
}

// ---- display modes and the card ----

int32_t Rasterizer_DisplayModeFromSize(int32_t width, int32_t height)
{
    for (int32_t i = 0; i < static_cast<int32_t>(sizeof(kModeTypes) / sizeof(kModeTypes[0])); ++i) {
        // Only an exact match counts: 1024 x 768 at index 13 answers 14, while 1000 x 768 falls
        // through to 0.
        if (kModeTypes[i].width == width && kModeTypes[i].height == height)
            return i + 1;
    }
    return 0;
}

void Rasterizer_IdentifyCard()
{
    for (const KnownCard& card : kKnownCards) {
        // Vendor 0x10DE with device 0x2C lies within 0x28 to 0xFF and is named TNT2. A card that
        // matches no row keeps the driver's description, and the flag stays as it was.
        if (card.vendor == Rasterizer_VendorId && Rasterizer_DeviceId >= card.firstDevice &&
            Rasterizer_DeviceId <= card.lastDevice) {
            Rasterizer_DeviceDescription = card.name;
            if (card.voodoo)
                Rasterizer_VoodooFlag = 1;
            return;
        }
    }
}
