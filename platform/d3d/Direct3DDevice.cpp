/*
 * Keeps a Direct3D 7 device's target, viewport, matrices and scene flag, and carries them over to
 * fixed-function GL. The setters store the new value first and then, if Bind can make the target's
 * context and framebuffer current, send it with ApplyViewport or ApplyTransforms; texture matrices
 * are only marked and wait for a draw. Direct3D's top-down rows, 0 to w depth and pixel centres
 * are converted on the way to GL, so the stored values stay as the program gave them. The HRESULT
 * methods call D3DFaults::Enter first and return its failure before changing anything.
 */
#include "Direct3DDevice.h"

#include "D3DEgl.h"

#include "D3DFaults.h"
#include "D3DGL.h"
#include "DirectDrawSurface.h"
#include "DirectDrawTexture.h"

#include <algorithm>
#include <cstring>

namespace {

int g_liveDevices = 0;

// A target also counts as lost when its attached Z-buffer is, or when it has no framebuffer to
// draw into. BeginScene and Clear ask this before they bind.
bool TargetLost(IDirectDrawSurface7* target)
{
    return target->IsLostNow() || (target->GetZBuffer() && target->GetZBuffer()->IsLostNow()) ||
           !target->GetFramebuffer();
}

} // namespace

// Writes only the diagonal; the other twelve elements have to be 0 from D3DMATRIX's own
// initialisation.
D3DMATRIX IDirect3DDevice7::Identity()
{
    D3DMATRIX m;
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    return m;
}

// Vectors are rows here, so the product applies a first and b second. The sum is built in a local
// matrix, which lets product be the same object as a or b.
void IDirect3DDevice7::Multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX& product)
{
    D3DMATRIX result;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[row][k] * b.m[k][column];
            result.m[row][column] = sum;
        }
    }
    product = result;
}

// Takes its own reference on the target and opens the viewport over all of it. CreateDevice has
// made the target's context current before this runs, so InitPipeline already has one ahead of
// Bind. If Bind fails the device is still made, with its state stored but not sent to GL.
IDirect3DDevice7::IDirect3DDevice7(IDirectDrawSurface7* target, const D3DDEVICEDESC7& desc)
    : m_target(target), m_desc(desc), m_world(Identity()), m_view(Identity()), m_projection(Identity())
{
    m_target->AddRef();
    m_viewport.dwWidth = static_cast<DWORD>(m_target->GetWidth());
    m_viewport.dwHeight = static_cast<DWORD>(m_target->GetHeight());
    ++g_liveDevices;
    InitPipeline();
    if (Bind()) {
        ApplyDefaultStates();
        ApplyViewport();
        ApplyTransforms();
    }
}

IDirect3DDevice7::~IDirect3DDevice7()
{
    // The pipeline goes first, while the device's reference still keeps the target alive; the
    // Release after it may be the target's last.
    ReleasePipeline();
    m_target->Release();
    --g_liveDevices;
}

int IDirect3DDevice7::GetLiveCount()
{
    return g_liveDevices;
}

// Makes the target's context current and its framebuffer bound, and returns false when either is
// not to be had. Callers must not issue GL calls for the target after a false.
bool IDirect3DDevice7::Bind()
{
    if (!m_target->MakeCurrent() || !m_target->GetFramebuffer())
        return false;
    // Bound again only when anything may have changed the binding since.
    const uint32_t framebuffer = m_target->GetFramebuffer();
    if (framebuffer != m_boundFramebuffer || D3DEgl::GetFramebufferChanges() != m_framebufferChanges) {
        D3DEgl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        m_boundFramebuffer = framebuffer;
        // Read again after the bind, which moves the count itself; the older value would make the
        // next Bind take this one for a foreign change.
        m_framebufferChanges = D3DEgl::GetFramebufferChanges();
    }
    return true;
}

void IDirect3DDevice7::ApplyDefaultStates()
{
    // Direct3D's own defaults: Z test (less or equal) when a Z buffer is
    // attached, counter-clockwise faces culled, lighting on with no ambient
    // light, Gouraud shading, dithering.
    if (m_target->GetZBuffer())
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    // GL starts out with GL_LESS, which would reject a second pass drawn at equal depth.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    // Clockwise faces are the front ones, so culling the back removes the counter-clockwise ones,
    // as Direct3D does by default.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glEnable(GL_LIGHTING);
    // GL's own default is an ambient light of 0.2, so the zero has to be sent.
    const GLfloat noAmbient[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, noAmbient);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DITHER);
    // Clear counts on this test being off when it clears a whole target without a scissor.
    glDisable(GL_SCISSOR_TEST);
}

// Direct3D measures y from the top of the target, GL from the bottom. On a target 600 high, a
// viewport at y 100 with a height of 200 starts at 600 - 100 - 200 = 300 in GL.
void IDirect3DDevice7::ApplyViewport()
{
    int32_t height = m_target->GetHeight();
    glViewport(static_cast<GLint>(m_viewport.dwX),
               height - static_cast<GLint>(m_viewport.dwY) - static_cast<GLint>(m_viewport.dwHeight),
               static_cast<GLsizei>(m_viewport.dwWidth), static_cast<GLsizei>(m_viewport.dwHeight));
    glDepthRange(m_viewport.dvMinZ, m_viewport.dvMaxZ);
}

void IDirect3DDevice7::ApplyTransforms()
{
    // A new world matrix (every model drawn) leaves the projection as it is:
    // GL keeps it unless Direct3D's changed or the layer loaded another since
    // (a pre-transformed draw, another context or framebuffer in between).
    D3DPipelineState::GL& gl = m_pipeline.gl;
    // At least 1, so that the divisions below stay finite.
    const DWORD viewportWidth = std::max<DWORD>(m_viewport.dwWidth, 1);
    const DWORD viewportHeight = std::max<DWORD>(m_viewport.dwHeight, 1);
    // The matrices are compared byte by byte, so 0 and -0 count as different; that costs one
    // needless load and never keeps a stale matrix. The viewport's size is part of the test
    // because the pixel offset depends on it.
    if (!gl.projectionKept || gl.projectionChanges != D3DEgl::GetFramebufferChanges() ||
        gl.projectionWidth != viewportWidth || gl.projectionHeight != viewportHeight ||
        std::memcmp(&gl.projectionFor, &m_projection, sizeof(m_projection)) != 0) {
        // Direct3D's depth 0..w becomes GL's -w..w: z' = 2z - w.  Direct3D
        // puts a pixel's centre on whole screen coordinates, GL half a pixel
        // further on: the picture moves by that much (all but a 256th of a
        // pixel, so that an edge at a whole coordinate falls on no GL pixel
        // centre), and a vertex on a pixel's centre shows its own colour
        // there, as under Direct3D, not a blend of it and its neighbours'.
        constexpr float kPixelCentre = 0.5f - 1.0f / 256.0f;
        D3DMATRIX depth = Identity();
        depth.m[2][2] = 2.0f;
        depth.m[3][2] = -1.0f;
        // These are added in proportion to w and so survive the perspective division as a fixed
        // shift. The viewport spans 2 units, so at a width of 800 the shift is 2 * 0.49609375 /
        // 800, or about 0.00124, which is 0.496 of a pixel to the right. The y shift is negative
        // because GL's y points up while Direct3D's points down.
        depth.m[3][0] = 2.0f * kPixelCentre / static_cast<float>(viewportWidth);
        depth.m[3][1] = -2.0f * kPixelCentre / static_cast<float>(viewportHeight);
        D3DMATRIX projection;
        Multiply(m_projection, depth, projection);
        glMatrixMode(GL_PROJECTION);
        // Direct3D stores matrices by rows for row vectors and GL by columns for column vectors.
        // The two come to the same order in memory, so nothing is transposed.
        glLoadMatrixf(&projection.m[0][0]);
        gl.projectionKept = true;
        gl.projectionChanges = D3DEgl::GetFramebufferChanges();
        // The program's own matrix is recorded, not the adjusted product, since the next call
        // compares against m_projection.
        gl.projectionFor = m_projection;
        gl.projectionWidth = viewportWidth;
        gl.projectionHeight = viewportHeight;
    }
    D3DMATRIX modelView;
    // World first, then view, as GL has one matrix for both. It is loaded on each call, unlike the
    // projection.
    Multiply(m_world, m_view, modelView);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&modelView.m[0][0]);
}

// Answers with the description the device was created with; GL is not asked again.
HRESULT IDirect3DDevice7::GetCaps(D3DDEVICEDESC7* desc)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::GetCaps"); FAILED(hr))
        return hr;
    if (!desc)
        return DDERR_INVALIDPARAMS;
    *desc = m_desc;
    return D3D_OK;
}

// The scene flag is set only after the target has proved usable and bound, so a refused BeginScene
// needs no EndScene. A nested call is reported as such even when the target is lost.
HRESULT IDirect3DDevice7::BeginScene()
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::BeginScene"); FAILED(hr))
        return hr;
    if (m_inScene)
        return D3DERR_SCENE_IN_SCENE;
    if (TargetLost(m_target) || !Bind())
        return DDERR_SURFACELOST;
    m_inScene = true;
    return D3D_OK;
}

// Neither checks for loss nor binds, so a scene can be closed even if its surface was lost in the
// middle.
HRESULT IDirect3DDevice7::EndScene()
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::EndScene"); FAILED(hr))
        return hr;
    if (!m_inScene)
        return D3DERR_SCENE_NOT_IN_SCENE;
    m_inScene = false;
    m_indexCache.EndScene();
    m_indexGeneration = 0; // a generation holds within a scene at most
    return D3D_OK;
}

// Clears the given rectangles, or the whole viewport when count is 0, with every rectangle clipped
// to the viewport. A clear that covers the entire target takes a short path that leaves the
// scissor alone; others save the GL state, clear piece by piece under the scissor and restore it.
// Missing Z or stencil planes are reported before a lost surface.
HRESULT IDirect3DDevice7::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z,
                                DWORD stencil)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::Clear", "%u, 0x%X, 0x%08X, %g, %u", count, flags,
                                      color, static_cast<double>(z), stencil);
        FAILED(hr))
        return hr;
    if (count > 0 && !rects)
        return DDERR_INVALIDPARAMS;
    IDirectDrawSurface7* zBuffer = m_target->GetZBuffer();
    if ((flags & D3DCLEAR_ZBUFFER) && !zBuffer)
        return D3DERR_ZBUFFER_NOTPRESENT;
    if ((flags & D3DCLEAR_STENCIL) && (!zBuffer || !zBuffer->HasStencil()))
        return D3DERR_STENCILBUFFER_NOTPRESENT;
    if (TargetLost(m_target) || !Bind())
        return DDERR_SURFACELOST;

    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET)
        mask |= GL_COLOR_BUFFER_BIT;
    if (flags & D3DCLEAR_ZBUFFER)
        mask |= GL_DEPTH_BUFFER_BIT;
    if (flags & D3DCLEAR_STENCIL)
        mask |= GL_STENCIL_BUFFER_BIT;
    // With none of the three flags there is nothing to clear, which is a success.
    if (!mask)
        return D3D_OK;

    const int32_t height = m_target->GetHeight();
    const int32_t vx1 = static_cast<int32_t>(m_viewport.dwX), vy1 = static_cast<int32_t>(m_viewport.dwY);
    const int32_t vx2 = vx1 + static_cast<int32_t>(m_viewport.dwWidth);
    const int32_t vy2 = vy1 + static_cast<int32_t>(m_viewport.dwHeight);
    D3DRECT whole{vx1, vy1, vx2, vy2};
    const D3DRECT* list = count ? rects : &whole;
    DWORD n = count ? count : 1;
    // The colour is 0xAARRGGBB while GL takes red, green, blue, alpha as fractions: 0xFF336699
    // becomes 0.2, 0.4, 0.6, 1.
    glClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((color >> 8) & 0xFF) / 255.0f, static_cast<float>(color & 0xFF) / 255.0f,
                 static_cast<float>((color >> 24) & 0xFF) / 255.0f);
    glClearDepth(std::clamp(z, 0.0f, 1.0f));
    // Tested after clipping to the viewport. On a 640 by 480 target with a full viewport, a
    // rectangle from (-10, -10) to (700, 500) counts as all; with a viewport 320 wide it does not.
    // Several rectangles go the scissored way even if together they cover the target.
    const bool all = n == 1 && std::max(list[0].x1, vx1) <= 0 && std::max(list[0].y1, vy1) <= 0 &&
                     std::min(list[0].x2, vx2) >= m_target->GetWidth() && std::min(list[0].y2, vy2) >= height;
    // A clear that asks for stencil tells the Z-buffer surface the value and whether the whole of
    // it was covered. A depth clear of the whole target may take the stencil planes along when the
    // surface agrees; a partial one leaves them alone.
    if (zBuffer && zBuffer->HasStencil()) {
        if (mask & GL_STENCIL_BUFFER_BIT)
            zBuffer->StencilCleared(stencil, all);
        else if (all && (mask & GL_DEPTH_BUFFER_BIT) && zBuffer->StencilClearsWithDepth(stencil))
            mask |= GL_STENCIL_BUFFER_BIT; // the same planes, the words written whole
    }
    glClearStencil(static_cast<GLint>(stencil));
    if (all) {
        // The whole target, as a frame's clear mostly is: no scissor (the
        // layer leaves the scissor test off outside a clear) and no state
        // saved.  The colours are always all written; a depth or stencil
        // write mask the device's states may have turned off is turned on
        // for the clear, its group marked to be set again at the next draw.
        // Nothing of the device's is marked when its states had it on and
        // GL holds them (their group not marked).
        D3DPipelineState& p = m_pipeline;
        const DWORD* rs = p.renderStates;
        if ((mask & GL_DEPTH_BUFFER_BIT) && ((p.dirty & D3DGROUP_DEPTH) || !rs[D3DRENDERSTATE_ZWRITEENABLE])) {
            glDepthMask(GL_TRUE);
            p.dirty |= D3DGROUP_DEPTH;
        }
        if ((mask & GL_STENCIL_BUFFER_BIT) &&
            ((p.dirty & D3DGROUP_STENCIL) || rs[D3DRENDERSTATE_STENCILWRITEMASK] != 0xFFFFFFFFu)) {
            glStencilMask(0xFFFFFFFFu);
            p.dirty |= D3DGROUP_STENCIL;
        }
        glClear(mask);
        return D3D_OK;
    }
    // The pop below brings back the write masks, the scissor box and its test, so unlike the path
    // above no pipeline group has to be marked dirty.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_SCISSOR_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFFFFFFFFu);
    glEnable(GL_SCISSOR_TEST);
    for (DWORD i = 0; i < n; ++i) {
        int32_t x1 = std::max(list[i].x1, vx1), y1 = std::max(list[i].y1, vy1);
        int32_t x2 = std::min(list[i].x2, vx2), y2 = std::min(list[i].y2, vy2);
        // A rectangle outside the viewport comes out empty or inverted, and GL refuses a negative
        // scissor size.
        if (x1 >= x2 || y1 >= y2)
            continue;
        // Flipped to GL's bottom-up rows: on a target 480 high, rows 10 to 60 become a box that
        // starts at 480 - 60 = 420 and is 50 high.
        glScissor(x1, height - y2, x2 - x1, y2 - y1);
        glClear(mask);
    }
    glPopAttrib();
    return D3D_OK;
}

// Stores the matrix and, for world, view and projection, sends it at once. If the target cannot be
// bound the matrix is still kept and the call succeeds.
HRESULT IDirect3DDevice7::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::SetTransform", "%u", static_cast<unsigned>(state));
        FAILED(hr))
        return hr;
    if (!matrix)
        return DDERR_INVALIDPARAMS;
    switch (state) {
    case D3DTRANSFORMSTATE_WORLD:
        m_world = *matrix;
        break;
    case D3DTRANSFORMSTATE_VIEW:
        m_view = *matrix;
        break;
    case D3DTRANSFORMSTATE_PROJECTION:
        m_projection = *matrix;
        break;
    default: {
        // The subtraction is unsigned, so a state below D3DTRANSFORMSTATE_TEXTURE0 wraps to a huge
        // stage number; the test has to come before the number is used as an index.
        const DWORD stage = static_cast<DWORD>(state) - D3DTRANSFORMSTATE_TEXTURE0;
        if (state < D3DTRANSFORMSTATE_TEXTURE0 || stage >= D3D_MAX_TEXTURE_STAGES)
            return DDERR_INVALIDPARAMS;
        // GL receives it at the next draw that reads the stage.
        m_pipeline.textureMatrices[stage] = *matrix;
        // One bit a stage; it tells the draw code which of the stored matrices GL does not have
        // yet.
        m_pipeline.textureMatricesDirty |= 1u << stage;
        return D3D_OK;
    }
    }
    if (Bind())
        ApplyTransforms();
    return D3D_OK;
}

// Reads the device's copies and not GL's, so it needs no context, and the projection comes back
// without the depth and pixel-centre adjustment.
HRESULT IDirect3DDevice7::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::GetTransform", "%u", static_cast<unsigned>(state));
        FAILED(hr))
        return hr;
    if (!matrix)
        return DDERR_INVALIDPARAMS;
    switch (state) {
    case D3DTRANSFORMSTATE_WORLD:
        *matrix = m_world;
        return D3D_OK;
    case D3DTRANSFORMSTATE_VIEW:
        *matrix = m_view;
        return D3D_OK;
    case D3DTRANSFORMSTATE_PROJECTION:
        *matrix = m_projection;
        return D3D_OK;
    default: {
        const DWORD stage = static_cast<DWORD>(state) - D3DTRANSFORMSTATE_TEXTURE0;
        if (state < D3DTRANSFORMSTATE_TEXTURE0 || stage >= D3D_MAX_TEXTURE_STAGES)
            return DDERR_INVALIDPARAMS;
        *matrix = m_pipeline.textureMatrices[stage];
        return D3D_OK;
    }
    }
}

HRESULT IDirect3DDevice7::SetViewport(const D3DVIEWPORT7* viewport)
{
    // The trace values are read before the null check below, hence the test in each argument.
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::SetViewport", "%u, %u, %u, %u, %g, %g",
                                      viewport ? viewport->dwX : 0u, viewport ? viewport->dwY : 0u,
                                      viewport ? viewport->dwWidth : 0u, viewport ? viewport->dwHeight : 0u,
                                      viewport ? static_cast<double>(viewport->dvMinZ) : 0.0,
                                      viewport ? static_cast<double>(viewport->dvMaxZ) : 0.0);
        FAILED(hr))
        return hr;
    if (!viewport)
        return DDERR_INVALIDPARAMS;
    // Added in 64 bits so that the sum cannot wrap: an x of 0xFFFFFFFF and a width of 2 give
    // 4294967297 and are refused, where 32 bits would give 1 and pass.
    uint64_t right = static_cast<uint64_t>(viewport->dwX) + viewport->dwWidth;
    uint64_t bottom = static_cast<uint64_t>(viewport->dwY) + viewport->dwHeight;
    if (viewport->dwWidth == 0 || viewport->dwHeight == 0 ||
        right > static_cast<uint64_t>(m_target->GetWidth()) ||
        bottom > static_cast<uint64_t>(m_target->GetHeight()))
        return DDERR_INVALIDPARAMS;
    // Written as the negation of the valid range so that a NaN, which fails every comparison, is
    // refused too. The two depths are not compared with each other.
    if (!(viewport->dvMinZ >= 0.0f && viewport->dvMinZ <= 1.0f && viewport->dvMaxZ >= 0.0f &&
          viewport->dvMaxZ <= 1.0f))
        return DDERR_INVALIDPARAMS;
    m_viewport = *viewport;
    if (Bind()) {
        ApplyViewport();
        ApplyTransforms(); // the pixel centres' offset is in the viewport's pixels
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice7::GetViewport(D3DVIEWPORT7* viewport)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::GetViewport"); FAILED(hr))
        return hr;
    if (!viewport)
        return DDERR_INVALIDPARAMS;
    *viewport = m_viewport;
    return D3D_OK;
}

// Changes targets only outside a scene, and replaces the program's viewport with one over the
// whole new surface, depth range included. The matrices are kept, but the projection's pixel
// offset has to follow the new size.
HRESULT IDirect3DDevice7::SetRenderTarget(IDirectDrawSurface7* target, DWORD flags)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::SetRenderTarget", "%p, %u",
                                      static_cast<void*>(target), flags);
        FAILED(hr))
        return hr;
    if (!target || !target->IsRenderTarget())
        return DDERR_INVALIDPARAMS;
    if (m_inScene)
        return D3DERR_INBEGIN;
    // The new target is referenced before the old one is released: they may be the same surface,
    // and the device's reference may be its last.
    target->AddRef();
    m_target->Release();
    m_target = target;
    // A new target gets a viewport over all of it.
    m_viewport = D3DVIEWPORT7{};
    m_viewport.dwWidth = static_cast<DWORD>(m_target->GetWidth());
    m_viewport.dwHeight = static_cast<DWORD>(m_target->GetHeight());
    if (Bind()) {
        if (m_target->GetZBuffer())
            glEnable(GL_DEPTH_TEST);
        ApplyViewport();
        ApplyTransforms();
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice7::GetRenderTarget(IDirectDrawSurface7** target)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::GetRenderTarget"); FAILED(hr))
        return hr;
    if (!target)
        return DDERR_INVALIDPARAMS;
    // The caller receives a reference of its own and has to release it.
    m_target->AddRef();
    *target = m_target;
    return D3D_OK;
}

HRESULT IDirect3DDevice7::ValidateDevice(DWORD* passes)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::ValidateDevice"); FAILED(hr))
        return hr;
    if (!passes)
        return DDERR_INVALIDPARAMS;
    *passes = 1;
    return D3D_OK;
}

HRESULT IDirect3DDevice7::EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::EnumTextureFormats"); FAILED(hr))
        return hr;
    return DirectDrawTexture::EnumFormats(callback, context);
}
