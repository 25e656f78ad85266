/*
 * Implements surfaces on GL objects: a colour surface is a texture with its framebuffer, a Z
 * buffer is a renderbuffer, and a primary has no storage but stands for the window's framebuffer.
 * Blt and Flip on a primary both end in Present, which puts the picture into the window and swaps.
 * GetDC and Lock hand out a copy of the pixels in memory, which is written back when it is
 * released. The constructor makes no GL objects, so CreateStorage has to succeed before a colour
 * surface or Z buffer is used, and a lost one has to go through Restore.
 */
#include "DirectDrawSurface.h"

#include "D3DEgl.h"

#include "D3DFaults.h"
#include "D3DGL.h"
#include "D3DGLInfo.h"
#include "D3DWindow.h"
#include "DirectDrawClipper.h"
#include "DirectDrawGammaControl.h"

#include <algorithm>

namespace {

// Holds plain pointers and no references: the constructor adds a surface and the destructor takes
// it out. LoseAll and WindowGone walk this list to reach surfaces whoever holds them. Being a
// local static, it is built at its first use.
std::vector<IDirectDrawSurface7*>& LiveSurfaces()
{
    static std::vector<IDirectDrawSurface7*> live;
    return live;
}

// Keeps the caller's framebuffer bindings across a surface operation.
class FramebufferScope {
  public:
    // Draw and read bindings are saved separately because GL lets them differ, and a bind to
    // GL_FRAMEBUFFER inside the scope replaces both.
    FramebufferScope()
    {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_read);
    }
    ~FramebufferScope()
    {
        D3DEgl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_draw));
        D3DEgl::BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(m_read));
    }

  private:
    GLint m_draw = 0;
    GLint m_read = 0;
};

// A depth of 16 gives the 5-6-5 layout; any other value, 24 included, gives 32 bits with alpha in
// the top byte.
void FillRgbFormat(DDPIXELFORMAT& format, DWORD bits)
{
    format = DDPIXELFORMAT{};
    format.dwFlags = DDPF_RGB;
    if (bits == 16) {
        format.dwRGBBitCount = 16;
        format.dwRBitMask = 0xF800;
        format.dwGBitMask = 0x07E0;
        format.dwBBitMask = 0x001F;
    } else {
        format.dwFlags |= DDPF_ALPHAPIXELS;
        format.dwRGBBitCount = 32;
        format.dwRBitMask = 0x00FF0000;
        format.dwGBitMask = 0x0000FF00;
        format.dwBBitMask = 0x000000FF;
        format.dwRGBAlphaBitMask = 0xFF000000;
    }
}

// Draws the rectangle (sx0, sy0)-(sx1, sy1) of `texture` (`width` x `height`
// texels, GL's bottom-up rows) over the rectangle (dx0, dy0)-(dx1, dy1) of the
// bound draw framebuffer, with the fixed-function pipeline and nothing but the
// texture's colours: the same pixels as a colour blit of the two rectangles
// (each fragment's centre falls on a texel's centre when the sizes match).
// Drawn rather than blitted because a blit between a framebuffer object and a
// window flips the rows, which software GL drivers do with programs of their
// own that they compile anew in every process; the fixed-function pipeline's
// programs are the ones a driver keeps in its shader cache from one start to
// the next.  Every state it changes is put back.
void DrawTexturedRectangle(GLuint texture, int32_t width, int32_t height, GLint sx0, GLint sy0, GLint sx1,
                           GLint sy1, GLint dx0, GLint dy0, GLint dx1, GLint dy1, bool linear)
{
    GLint program = 0, units = 1, sampler = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    // A bound sampler object overrides the filters of the texture itself, so it has to be unbound
    // for the draw. The query is made only where GL knows sampler objects, which joined the core
    // in 3.3.
    const bool samplers = D3DGLInfo::Version() >= 33 || D3DGLInfo::HasExtension("GL_ARB_sampler_objects");
    // The attribute stack brings back the enables, texture bindings, viewport, colour mask and
    // matrix mode. The program, the sampler and the matrices are saved by hand around it.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    if (program)
        glUseProgram(0);
    // Counts down so that unit 0 is the active one when the loop ends, which the sampler query and
    // the texture bind below rely on. With 4 units the order is 3, 2, 1, 0.
    for (GLint unit = std::max<GLint>(units, 1) - 1; unit >= 0; --unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glDisable(GL_TEXTURE_1D);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_3D);
        glDisable(GL_TEXTURE_CUBE_MAP);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_Q);
    }
    if (samplers) {
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        glBindSampler(0, 0);
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    // CreateStorage gives the textures nearest filtering, so the filters need changing only for a
    // scaled picture. They belong to the texture object, which is bound after the push, and are
    // therefore set back by hand after the draw.
    if (linear) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_COLOR_LOGIC_OP);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_SUM);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_STIPPLE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DITHER);
    for (GLenum plane = 0; plane < 6; ++plane)
        glDisable(GL_CLIP_PLANE0 + plane);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The viewport is the destination rectangle itself, so the vertices can stay at the corners of
    // the -1 to 1 square whatever the size.
    glViewport(dx0, dy0, dx1 - dx0, dy1 - dy0);
    // With all three matrices at identity the coordinates below reach the rasteriser unchanged.
    // Each stack is pushed here and popped after the draw.
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Texels become fractions of the texture: a source from 160 to 480 in a width of 640 gives
    // 0.25 to 0.75. The v values count from the bottom row, as sy0 and sy1 do.
    const float u0 = static_cast<float>(sx0) / static_cast<float>(width);
    const float u1 = static_cast<float>(sx1) / static_cast<float>(width);
    const float v0 = static_cast<float>(sy0) / static_cast<float>(height);
    const float v1 = static_cast<float>(sy1) / static_cast<float>(height);
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(u0, v0);
    glVertex2f(-1.0f, -1.0f);
    glTexCoord2f(u1, v0);
    glVertex2f(1.0f, -1.0f);
    glTexCoord2f(u0, v1);
    glVertex2f(-1.0f, 1.0f);
    glTexCoord2f(u1, v1);
    glVertex2f(1.0f, 1.0f);
    glEnd();
    // The modelview stack is still the selected one here, so this pop needs no glMatrixMode before
    // it.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    if (linear) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    if (samplers)
        glBindSampler(0, static_cast<GLuint>(sampler));
    glPopAttrib();
    if (program)
        glUseProgram(static_cast<GLuint>(program));
}

} // namespace

IDirectDrawSurface7::IDirectDrawSurface7(std::shared_ptr<DirectDrawState> state, Kind kind,
                                         const DDSURFACEDESC2& desc)
    : m_state(std::move(state)), m_kind(kind)
{
    // The window is copied here, so a later change of the window in the shared state does not move
    // this surface to another one.
    m_window = m_state->window;
    m_caps = desc.ddsCaps.dwCaps;
    m_width = static_cast<int32_t>(desc.dwWidth);
    m_height = static_cast<int32_t>(desc.dwHeight);
    if (kind == Kind::ZBuffer) {
        m_format = desc.ddpfPixelFormat;
        m_zBits = desc.ddpfPixelFormat.dwZBufferBitDepth();
        // A stencil flag that comes with a depth of 0 counts as 8 bits, which makes CreateStorage
        // choose the combined depth and stencil format.
        if (desc.ddpfPixelFormat.dwFlags & DDPF_STENCILBUFFER)
            m_stencilBits =
                desc.ddpfPixelFormat.dwStencilBitDepth() ? desc.ddpfPixelFormat.dwStencilBitDepth() : 8;
    } else if ((desc.dwFlags & DDSD_PIXELFORMAT) && (desc.ddpfPixelFormat.dwFlags & DDPF_RGB)) {
        FillRgbFormat(m_format, desc.ddpfPixelFormat.dwRGBBitCount);
    } else {
        // Without an RGB format in the description the surface reports the depth of the mode that
        // was set, or 32 bits while modeBits is 0.
        FillRgbFormat(m_format, m_state->modeBits ? m_state->modeBits : 32);
    }
    LiveSurfaces().push_back(this);

    // The chain cannot nest: the back buffer carries DDSCAPS_FLIP too, but it is made as a colour
    // surface and so skips this branch in its own constructor.
    if (kind == Kind::Primary && (m_caps & DDSCAPS_FLIP)) {
        // The flip chain's back buffer: a render target of the mode's size.
        DDSURFACEDESC2 back;
        back.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        back.dwWidth = desc.dwWidth;
        back.dwHeight = desc.dwHeight;
        back.ddsCaps.dwCaps = DDSCAPS_BACKBUFFER | DDSCAPS_3DDEVICE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        m_backBuffer = new IDirectDrawSurface7(m_state, Kind::Colour, back);
        // The link back lets the back buffer clear m_backBuffer here if it is destroyed before the
        // primary.
        m_backBuffer->m_chainOwner = this;
    }
}

// Undoes the links in both directions before the storage goes, so that neither a Z buffer, its
// owner nor the other half of a flip chain keeps a pointer to this surface.
IDirectDrawSurface7::~IDirectDrawSurface7()
{
    if (m_dcOut || m_locked) {
        m_dcOut = false;
        m_locked = false;
    }
    // Gives back the reference taken in AddAttachedSurface. The owner link is cleared first, since
    // the Z buffer lives on if someone else still holds it.
    if (m_zBuffer) {
        m_zBuffer->m_zOwner = nullptr;
        m_zBuffer->Release();
        m_zBuffer = nullptr;
    }
    // Here this surface is itself the Z buffer, and its owner must not release it again later.
    if (m_zOwner && m_zOwner->m_zBuffer == this)
        m_zOwner->m_zBuffer = nullptr;
    if (m_clipper)
        m_clipper->Release();
    if (m_backBuffer) {
        // Surfaces made with the chain go with it, whatever references remain.
        IDirectDrawSurface7* back = m_backBuffer;
        // Both links are cut before the delete, so the back buffer's destructor does not reach
        // back into this half-destroyed primary.
        m_backBuffer = nullptr;
        back->m_chainOwner = nullptr;
        delete back;
    }
    if (m_chainOwner && m_chainOwner->m_backBuffer == this)
        m_chainOwner->m_backBuffer = nullptr;
    // Comes after the Z buffer is released and while m_window is still set, because deleting GL
    // objects needs the window's context.
    DestroyStorage();
    auto& live = LiveSurfaces();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// Answers false without a window, which is the state WindowGone leaves a surface in, so callers
// need no null check of their own before GL work.
bool IDirectDrawSurface7::MakeCurrent() const
{
    return m_window && m_window->MakeCurrent();
}

// Makes the GL objects for the surface's kind and size and answers false on failure. Objects made
// before the failure stay in the members, and Restore calls DestroyStorage to drop them.
bool IDirectDrawSurface7::CreateStorage()
{
    // A primary draws into the window and owns no objects, so only its back buffer needs storage;
    // without one there is nothing that can fail.
    if (m_kind == Kind::Primary)
        return m_backBuffer ? m_backBuffer->CreateStorage() : true;
    if (!MakeCurrent() || m_width <= 0 || m_height <= 0)
        return false;
    if (m_kind == Kind::ZBuffer) {
        // The planes of a new renderbuffer hold no defined values, so whatever was recorded about
        // the old stencil no longer applies.
        m_stencil = StencilContent::Undefined;
        // Stencil decides first: 16 depth bits with stencil still give the 24/8 format. Without
        // stencil, 16 stays 16 and every other depth, 32 included, becomes 24.
        GLenum format = GL_DEPTH_COMPONENT24;
        if (m_stencilBits > 0)
            format = GL_DEPTH24_STENCIL8;
        else if (m_zBits == 16)
            format = GL_DEPTH_COMPONENT16;
        glGenRenderbuffers(1, &m_renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, format, m_width, m_height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        return glGetError() == GL_NO_ERROR;
    }
    // The caller's texture binding is put back below, so making a surface does not disturb what is
    // bound on the active unit.
    GLint boundTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Level 0 is the only level defined, and this limit keeps the texture complete without
    // mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // The texels are 8 bits a channel even when m_format reports 16 bits. The null pointer
    // reserves the storage and leaves its contents undefined until something is drawn or written.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_width, m_height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
    FramebufferScope scope;
    glGenFramebuffers(1, &m_framebuffer);
    D3DEgl::BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    return complete && glGetError() == GL_NO_ERROR;
}

// Deletes whatever objects exist and zeroes their names, so it can be called twice or after a
// CreateStorage that failed halfway.
void IDirectDrawSurface7::DestroyStorage()
{
    // A surface without objects returns before MakeCurrent, so primaries and surfaces of a window
    // that has gone do not touch any context.
    if (!m_texture && !m_framebuffer && !m_renderbuffer)
        return;
    if (MakeCurrent()) {
        if (m_framebuffer) {
            glDeleteFramebuffers(1, &m_framebuffer);
            // GL falls back to framebuffer 0 by itself when a bound one is deleted. That change
            // does not pass through D3DEgl::BindFramebuffer, so D3DEgl is told of it.
            D3DEgl::NoteFramebufferChange();
        }
        if (m_texture) {
            glDeleteTextures(1, &m_texture);
            D3DEgl::NoteObjectDeleted();
        }
        if (m_renderbuffer)
            glDeleteRenderbuffers(1, &m_renderbuffer);
    }
    m_framebuffer = m_texture = m_renderbuffer = 0;
}

// Makes the framebuffer's depth and stencil attachments match m_zBuffer. It has to run again
// whenever that pointer, the framebuffer or the Z buffer's renderbuffer changes; without a Z
// buffer it attaches 0, which detaches.
void IDirectDrawSurface7::AttachZ()
{
    if (!m_framebuffer || !MakeCurrent())
        return;
    FramebufferScope scope;
    D3DEgl::BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    GLuint depth = m_zBuffer ? m_zBuffer->m_renderbuffer : 0;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    // The combined format serves both attachments with one renderbuffer. A Z buffer without
    // stencil bits gets 0 here, as a depth-only renderbuffer at the stencil attachment would make
    // the framebuffer incomplete.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              m_zBuffer && m_zBuffer->m_stencilBits ? depth : 0);
}

HRESULT IDirectDrawSurface7::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return DDERR_INVALIDPARAMS;
    *object = nullptr;
    if (HRESULT hr = D3DFaults::Enter("IDirectDrawSurface7::QueryInterface"); FAILED(hr))
        return hr;
    // The control gets the shared state and not the surface, so it keeps working after the primary
    // has been released.
    if (iid == IID_IDirectDrawGammaControl && m_kind == Kind::Primary) {
        *object = new IDirectDrawGammaControl(m_state);
        return DD_OK;
    }
    return E_NOINTERFACE;
}

// A primary without a flip chain follows the window's client area as it is now, so the answer can
// change between two calls. A primary with a chain, like the other kinds, keeps the size it was
// made with.
int32_t IDirectDrawSurface7::GetWidth() const
{
    if (m_kind == Kind::Primary && !(m_caps & DDSCAPS_FLIP) && m_window) {
        int32_t width = 0, height = 0;
        m_window->GetClientSize(width, height);
        return width;
    }
    return m_width;
}

int32_t IDirectDrawSurface7::GetHeight() const
{
    if (m_kind == Kind::Primary && !(m_caps & DDSCAPS_FLIP) && m_window) {
        int32_t width = 0, height = 0;
        m_window->GetClientSize(width, height);
        return height;
    }
    return m_height;
}

// For a primary the 0 given without a window is also the name of GL's default framebuffer, so it
// cannot be told from a real answer; check the window instead.
uint32_t IDirectDrawSurface7::GetFramebuffer() const
{
    if (m_kind == Kind::Primary)
        return m_window ? m_window->GetFramebuffer() : 0;
    return m_framebuffer;
}

HRESULT IDirectDrawSurface7::GetSurfaceDesc(DDSURFACEDESC2* desc)
{
    if (HRESULT hr = D3DFaults::Enter("IDirectDrawSurface7::GetSurfaceDesc"); FAILED(hr))
        return hr;
    if (!desc)
        return DDERR_INVALIDPARAMS;
    *desc = DDSURFACEDESC2{};
    desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_PITCH;
    desc->dwWidth = static_cast<DWORD>(GetWidth());
    desc->dwHeight = static_cast<DWORD>(GetHeight());
    // Four bytes a pixel, matching the 32-bit copies that GetDC and Lock hand out: a width of 640
    // gives 2560.
    desc->lPitch = GetWidth() * 4;
    desc->ddpfPixelFormat = m_format;
    desc->ddsCaps.dwCaps = m_caps;
    if (m_backBuffer)
        desc->dwBackBufferCount = 1;
    return DD_OK;
}

HRESULT IDirectDrawSurface7::IsLost()
{
    if (HRESULT hr = D3DFaults::Enter("IDirectDrawSurface7::IsLost"); FAILED(hr))
        return hr;
    return m_lost ? DDERR_SURFACELOST : DD_OK;
}

// Makes the storage anew and joins it to its attached surfaces again. The old contents are gone
// afterwards and have to be redrawn; a surface that was not lost keeps them.
HRESULT IDirectDrawSurface7::Restore()
{
    if (HRESULT hr = D3DFaults::Enter("IDirectDrawSurface7::Restore"); FAILED(hr))
        return hr;
    // A surface whose window has gone has no context to make storage in, so it stays lost.
    if (!m_window)
        return DDERR_NOHWND;
    if (m_kind == Kind::Primary) {
        // The back buffer comes first: if it fails, the primary stays lost as well and the caller
        // can try again.
        if (m_backBuffer && m_backBuffer->m_lost) {
            if (HRESULT hr = m_backBuffer->Restore(); FAILED(hr))
                return hr;
        }
        m_lost = false;
        return DD_OK;
    }
    if (!m_lost)
        return DD_OK;
    DestroyStorage();
    if (!CreateStorage()) {
        // Drops the objects made before the failure; the surface stays lost.
        DestroyStorage();
        return DDERR_OUTOFVIDEOMEMORY;
    }
    m_lost = false;
    // The new framebuffer has no attachments yet. A lost Z buffer is restored before the attach,
    // so that its new renderbuffer is the one taken.
    if (m_kind == Kind::Colour) {
        if (m_zBuffer && m_zBuffer->m_lost)
            m_zBuffer->Restore();
        AttachZ();
    } else if (m_zOwner) {
        // When the Z buffer alone is restored, its renderbuffer is a new object and the owner's
        // framebuffer has to be given it.
        m_zOwner->AttachZ();
    }
    return DD_OK;
}

HRESULT IDirectDrawSurface7::SetClipper(IDirectDrawClipper* clipper)
{
    if (HRESULT hr = D3DFaults::Enter("IDirectDrawSurface7::SetClipper", "%p", static_cast<void*>(clipper));
        FAILED(hr))
        return hr;
    // The new reference is taken before the old one is dropped, so setting the clipper that is
    // already set goes from 1 to 2 and back to 1 and does not destroy it.
    if (clipper)
        clipper->AddRef();
    if (m_clipper)
        m_clipper->Release();
    m_clipper = clipper;
    return DD_OK;
}

HRESULT IDirectDrawSurface7::GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** surface)
{
    if (HRESULT hr =
            D3DFaults::Enter("IDirectDrawSurface7::GetAttachedSurface", "0x%X", caps ? caps->dwCaps : 0u);
        FAILED(hr))
        return hr;
    if (!caps || !surface)
        return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    IDirectDrawSurface7* found = nullptr;
    // With both flags asked for, the back buffer wins if there is one.
    if ((caps->dwCaps & DDSCAPS_BACKBUFFER) && m_backBuffer)
        found = m_backBuffer;
    else if ((caps->dwCaps & DDSCAPS_ZBUFFER) && m_zBuffer)
        found = m_zBuffer;
    if (!found)
        return DDERR_NOTFOUND;
    // The caller receives a reference of its own and has to release it.
    found->AddRef();
    *surface = found;
    return DD_OK;
}

HRESULT IDirectDrawSurface7::AddAttachedSurface(IDirectDrawSurface7* surface)
{
    if (HRESULT hr =
            D3DFaults::Enter("IDirectDrawSurface7::AddAttachedSurface", "%p", static_cast<void*>(surface));
        FAILED(hr))
        return hr;
    if (!surface || surface == this)
        return DDERR_INVALIDPARAMS;
    if (m_kind != Kind::Colour || surface->m_kind != Kind::ZBuffer)
        return DDERR_CANNOTATTACHSURFACE;
    // The link is one to one: a Z buffer has one owner and a colour surface one Z buffer, and even
    // attaching the same pair twice is refused.
    if (surface->m_zOwner || m_zBuffer)
        return DDERR_SURFACEALREADYATTACHED;
    if (surface->m_width != m_width || surface->m_height != m_height)
        return DDERR_CANNOTATTACHSURFACE;
    // This reference keeps the Z buffer alive while it is attached. DeleteAttachedSurface or the
    // owner's destructor gives it back.
    surface->AddRef();
    surface->m_zOwner = this;
    m_zBuffer = surface;
    AttachZ();
    return DD_OK;
}

HRESULT IDirectDrawSurface7::DeleteAttachedSurface(DWORD flags, IDirectDrawSurface7* surface)
{
    if (HRESULT hr = D3DFaults::Enter("IDirectDrawSurface7::DeleteAttachedSurface", "%u, %p", flags,
                                      static_cast<void*>(surface));
        FAILED(hr))
        return hr;
    // A null surface means whichever Z buffer is attached; any other surface than the attached one
    // is refused.
    if (!m_zBuffer || (surface && surface != m_zBuffer))
        return DDERR_SURFACENOTATTACHED;
    IDirectDrawSurface7* z = m_zBuffer;
    m_zBuffer = nullptr;
    z->m_zOwner = nullptr;
    // Runs with m_zBuffer already null and so detaches the renderbuffer, before the Release below
    // can delete it.
    AttachZ();
    z->Release();
    return DD_OK;
}

// Tells whether a depth clear may clear the stencil too without losing anything, and to which
// value. Undefined planes can take 0 and uniform ones their present value again, while drawn
// contents have to be kept.
bool IDirectDrawSurface7::StencilClearsWithDepth(DWORD& value) const
{
    if (m_stencil == StencilContent::Drawn)
        return false;
    value = m_stencil == StencilContent::Uniform ? m_stencilValue : 0;
    return true;
}

// Records what a stencil clear leaves behind. A whole clear makes the planes uniform. A partial
// one keeps them uniform only if it repeats the value they hold; after a whole clear to 1, a
// partial clear to 1 changes nothing, but one to 2 makes them count as drawn.
void IDirectDrawSurface7::StencilCleared(DWORD value, bool whole)
{
    const DWORD kept = value & 0xFFu; // what GL_DEPTH24_STENCIL8's planes hold of it
    if (whole) {
        m_stencil = StencilContent::Uniform;
        m_stencilValue = kept;
    } else if (m_stencil != StencilContent::Uniform || m_stencilValue != kept) {
        m_stencil = StencilContent::Drawn;
    }
}

// Puts part of a picture into the window and swaps. Callers must have made the context current,
// which also proves that m_window is set, and must pass a source rectangle that is not empty.
void IDirectDrawSurface7::Present(const IDirectDrawSurface7& picture, const RECT& source, const RECT& dest)
{
    const uint32_t sourceFramebuffer = picture.m_framebuffer;
    const int32_t sourceHeight = picture.m_height;
    int32_t windowWidth = 0, windowHeight = 0;
    m_window->GetClientSize(windowWidth, windowHeight);
    // Top-down rectangles to GL's bottom-up rows.
    GLint sx0 = source.left, sx1 = source.right;
    // In a picture 480 high, the rows from top 0 to bottom 100 become 380 to 480.
    GLint sy0 = sourceHeight - source.bottom, sy1 = sourceHeight - source.top;
    GLint dx0 = dest.left, dx1 = dest.right;
    GLint dy0 = windowHeight - dest.bottom, dy1 = windowHeight - dest.top;

    // The window's framebuffer stays bound for drawing, the picture's for
    // reading, as a frame of raw GL leaves them: the binds are counted, so a
    // device binds its target again before its next clear or draw, and
    // nothing is asked of GL and bound back here at every frame.
    D3DEgl::BindFramebuffer(GL_READ_FRAMEBUFFER, sourceFramebuffer);
    D3DEgl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_window->GetFramebuffer());
    if (m_state->gammaIdentity) {
        bool sameSize = (sx1 - sx0) == (dx1 - dx0) && (sy1 - sy0) == (dy1 - dy0);
        if (sameSize && m_presented) {
            // Once the first picture is up, a blit: the same pixels, with no
            // state of the device's changed and put back (the drawn rectangle
            // costs a software driver a tenth of a millisecond more a frame),
            // while the driver's blit programs, made at the first blit of a
            // process (some 35 ms), stay out of the first frame.
            const bool scissor = glIsEnabled(GL_SCISSOR_TEST);
            if (scissor)
                glDisable(GL_SCISSOR_TEST);
            glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            if (scissor)
                glEnable(GL_SCISSOR_TEST);
        } else {
            // Takes the first picture and any scaled one; linear filtering is asked for only when
            // the sizes differ.
            DrawTexturedRectangle(picture.m_texture, picture.m_width, picture.m_height, sx0, sy0, sx1, sy1,
                                  dx0, dy0, dx1, dy1, !sameSize);
        }
        m_presented = true;
    } else {
        // The ramp is applied to the pixels on their way to the window.
        GLsizei width = sx1 - sx0, height = sy1 - sy0;
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
        // Rows have to arrive tightly packed, because the vector holds exactly width times height
        // pixels and a row length left over from elsewhere would write past it.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glReadPixels(sx0, sy0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        const DDGAMMARAMP& ramp = m_state->gamma;
        for (uint32_t& pixel : pixels) {
            // A ramp entry has 16 bits and its high byte is the output level. For a pixel
            // 0x00804020 red looks up entry 0x80, and a value of 0x9000 there gives 0x90. Alpha
            // passes through unchanged.
            uint32_t red = ramp.red[(pixel >> 16) & 0xFF] >> 8;
            uint32_t green = ramp.green[(pixel >> 8) & 0xFF] >> 8;
            uint32_t blue = ramp.blue[pixel & 0xFF] >> 8;
            pixel = (pixel & 0xFF000000u) | (red << 16) | (green << 8) | blue;
        }
        // glDrawPixels sends its pixels through the fragment stages, so tests, blending, fog,
        // texturing and lighting have to be off or they would alter the picture. The client push
        // covers the unpack settings made below.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_FOG);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DITHER);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // Scales the pixels to the destination: 640 to 1280 gives a zoom of 2. The lower bound of
        // 1 keeps the division from being by zero.
        glPixelZoom(static_cast<float>(dx1 - dx0) / static_cast<float>(std::max(1, width)),
                    static_cast<float>(dy1 - dy0) / static_cast<float>(std::max(1, height)));
        // Sets the raster position in window coordinates directly, without the matrices and the
        // viewport, so neither needs saving.
        glWindowPos2i(dx0, dy0);
        glDrawPixels(width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        glPopClientAttrib();
        glPopAttrib();
    }
    m_window->SwapBuffers();
}

// Copies from a colour surface either to the window, through Present, or to another colour
// surface. A primary or a Z buffer cannot be the source, and a Z buffer cannot be the destination.
HRESULT IDirectDrawSurface7::Blt(RECT* destRect, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags,
                                 void*)
{
    if (HRESULT hr =
            D3DFaults::Enter("IDirectDrawSurface7::Blt", "%p, 0x%X", static_cast<void*>(source), flags);
        FAILED(hr))
        return hr;
    if (!source || source->m_kind != Kind::Colour || m_kind == Kind::ZBuffer)
        return DDERR_INVALIDPARAMS;
    if (m_lost || source->m_lost)
        return DDERR_SURFACELOST;
    if (!MakeCurrent() || !source->m_framebuffer)
        return DDERR_SURFACELOST;
    RECT src = sourceRect ? *sourceRect : RECT{0, 0, source->m_width, source->m_height};
    // The source has to lie inside the surface and contain at least one pixel; it is refused
    // rather than clipped.
    if (src.left < 0 || src.top < 0 || src.right > source->m_width || src.bottom > source->m_height ||
        src.left >= src.right || src.top >= src.bottom)
        return DDERR_INVALIDRECT;
    if (m_kind == Kind::Primary) {
        // The destination is in screen coordinates; the window's framebuffer counts from its client corner.
        POINT origin = m_window->GetClientOrigin();
        // With the client corner at (100, 50), a destination corner of (110, 60) becomes (10, 10).
        // Without a rectangle the whole surface is covered and no offset is needed.
        RECT dest{0, 0, GetWidth(), GetHeight()};
        if (destRect)
            dest = RECT{destRect->left - origin.x, destRect->top - origin.y, destRect->right - origin.x,
                        destRect->bottom - origin.y};
        Present(*source, src, dest);
        return DD_OK;
    }
    if (!m_framebuffer)
        return DDERR_SURFACELOST;
    RECT dest = destRect ? *destRect : RECT{0, 0, m_width, m_height};
    FramebufferScope scope;
    D3DEgl::BindFramebuffer(GL_READ_FRAMEBUFFER, source->m_framebuffer);
    D3DEgl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_framebuffer);
    // Both rectangles are turned to bottom-up rows, each with the height of its own surface.
    // Linear filtering matters only when the sizes differ.
    glBlitFramebuffer(src.left, source->m_height - src.bottom, src.right, source->m_height - src.top,
                      dest.left, m_height - dest.bottom, dest.right, m_height - dest.top, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    return DD_OK;
}

// Shows the back buffer by copying it to the window. The surfaces are not exchanged, so the back
// buffer is the same object afterwards and still holds its picture.
HRESULT IDirectDrawSurface7::Flip(IDirectDrawSurface7* target, DWORD flags)
{
    if (HRESULT hr =
            D3DFaults::Enter("IDirectDrawSurface7::Flip", "%p, 0x%X", static_cast<void*>(target), flags);
        FAILED(hr))
        return hr;
    if (m_kind != Kind::Primary || !m_backBuffer)
        return DDERR_NOTFLIPPABLE;
    if (m_lost || m_backBuffer->m_lost)
        return DDERR_SURFACELOST;
    if (!MakeCurrent() || !m_backBuffer->m_framebuffer)
        return DDERR_SURFACELOST;
    int32_t width = 0, height = 0;
    m_window->GetClientSize(width, height);
    // The whole back buffer is stretched over the client area, so a 640 x 480 mode fills a window
    // of another size.
    RECT whole{0, 0, m_backBuffer->m_width, m_backBuffer->m_height};
    Present(*m_backBuffer, whole, RECT{0, 0, width, height});
    return DD_OK;
}

// Reads the whole surface as 32-bit pixels with the top row first, the layout that GetDC and Lock
// hand out. For a primary it reads the window's framebuffer. The caller's vector is left alone on
// failure.
HRESULT IDirectDrawSurface7::ReadPixels(std::vector<uint32_t>& pixels)
{
    if (m_kind == Kind::ZBuffer)
        return DDERR_CANTLOCKSURFACE;
    if (m_lost)
        return DDERR_SURFACELOST;
    if (!MakeCurrent())
        return DDERR_SURFACELOST;
    int32_t width = GetWidth(), height = GetHeight();
    uint32_t framebuffer = GetFramebuffer();
    // Only a colour surface is refused at 0, where it means missing storage; for a primary 0 can
    // be the window's default framebuffer.
    if (m_kind == Kind::Colour && !framebuffer)
        return DDERR_SURFACELOST;
    std::vector<uint32_t> rows(static_cast<size_t>(width) * static_cast<size_t>(height));
    {
        FramebufferScope scope;
        D3DEgl::BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    }
    pixels.resize(rows.size());
    for (int32_t y = 0; y < height; ++y) {
        // GL delivers the bottom row first, so with a height of 3 the rows 0, 1, 2 are taken from
        // 2, 1, 0.
        const uint32_t* row = rows.data() + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width);
        std::copy(row, row + width, pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width));
    }
    return DD_OK;
}

// Counterpart of ReadPixels: expects m_width times m_height pixels, top row first, and turns them
// over for GL. On a primary it does nothing, so changes to a copy of the window's pixels are
// dropped.
void IDirectDrawSurface7::WritePixels(const std::vector<uint32_t>& pixels)
{
    // Only colour surfaces have storage of their own to write into.
    if (m_kind != Kind::Colour || !m_texture || !MakeCurrent())
        return;
    std::vector<uint32_t> rows(pixels.size());
    for (int32_t y = 0; y < m_height; ++y) {
        const uint32_t* row =
            pixels.data() + static_cast<size_t>(m_height - 1 - y) * static_cast<size_t>(m_width);
        std::copy(row, row + m_width, rows.data() + static_cast<size_t>(y) * static_cast<size_t>(m_width));
    }
    GLint boundTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_width, m_height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
}

// The context draws into m_pixels, a copy in memory, and not into the surface. Lock uses the same
// copy, so a context and a lock exclude each other.
HRESULT IDirectDrawSurface7::GetDC(D3DDeviceContext** dc)
{
    if (HRESULT hr = D3DFaults::Enter("IDirectDrawSurface7::GetDC"); FAILED(hr))
        return hr;
    if (!dc)
        return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    if (m_dcOut)
        return DDERR_DCALREADYCREATED;
    if (m_locked)
        return DDERR_SURFACEBUSY;
    // Reading comes before m_dcOut is set, so a failure leaves the surface free for another
    // attempt.
    if (HRESULT hr = ReadPixels(m_pixels); FAILED(hr))
        return hr;
    m_dc = D3DDeviceContext{};
    m_dc.surface = this;
    m_dc.width = GetWidth();
    m_dc.height = GetHeight();
    m_dc.pitch = m_dc.width * 4;
    // Points into m_pixels, so that vector must not be resized while the context is out.
    m_dc.bits = m_pixels.data();
    m_dcOut = true;
    *dc = &m_dc;
    return DD_OK;
}

HRESULT IDirectDrawSurface7::ReleaseDC(D3DDeviceContext* dc)
{
    if (HRESULT hr = D3DFaults::Enter("IDirectDrawSurface7::ReleaseDC"); FAILED(hr))
        return hr;
    if (!m_dcOut || dc != &m_dc)
        return DDERR_NODC;
    m_dcOut = false;
    // The upload is skipped if the context was not marked as modified. If the surface was lost in
    // the meantime the changes are dropped, yet the release still succeeds.
    if (m_dc.modified && !m_lost)
        WritePixels(m_pixels);
    m_dc = D3DDeviceContext{};
    return DD_OK;
}

// Hands out a copy of the pixels, read back in full even for a small rectangle, since Unlock
// writes the whole surface.
HRESULT IDirectDrawSurface7::Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, void*)
{
    if (HRESULT hr = D3DFaults::Enter("IDirectDrawSurface7::Lock", "0x%X", flags); FAILED(hr))
        return hr;
    if (!desc)
        return DDERR_INVALIDPARAMS;
    if (m_locked || m_dcOut)
        return DDERR_SURFACEBUSY;
    RECT whole{0, 0, GetWidth(), GetHeight()};
    RECT area = rect ? *rect : whole;
    if (area.left < 0 || area.top < 0 || area.right > whole.right || area.bottom > whole.bottom ||
        area.left >= area.right || area.top >= area.bottom)
        return DDERR_INVALIDRECT;
    if (HRESULT hr = ReadPixels(m_pixels); FAILED(hr))
        return hr;
    m_locked = true;
    m_lockReadOnly = (flags & DDLOCK_READONLY) != 0;
    GetSurfaceDesc(desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    // The pitch is that of a full row even for a part of the surface, so stepping by it leads to
    // the same column one row down.
    desc->lPitch = whole.right * 4;
    // Counted in pixels, not bytes: top 10 and left 5 in a width of 640 point at pixel 6405.
    desc->lpSurface = m_pixels.data() + static_cast<size_t>(area.top) * static_cast<size_t>(whole.right) +
                      static_cast<size_t>(area.left);
    return DD_OK;
}

HRESULT IDirectDrawSurface7::Unlock(RECT*)
{
    if (HRESULT hr = D3DFaults::Enter("IDirectDrawSurface7::Unlock"); FAILED(hr))
        return hr;
    if (!m_locked)
        return DDERR_NOTLOCKED;
    m_locked = false;
    // A read-only lock saves the upload, and anything written into its copy is dropped.
    if (!m_lockReadOnly && !m_lost)
        WritePixels(m_pixels);
    return DD_OK;
}

// Only marks the surfaces. Their GL objects stay until Restore replaces them or the surface is
// destroyed.
void IDirectDrawSurface7::LoseAll()
{
    for (IDirectDrawSurface7* surface : LiveSurfaces())
        surface->m_lost = true;
}

// Cuts the surfaces loose from a window whose context is gone. With the window null, Restore
// answers DDERR_NOHWND, so they stay lost, but they can still be released.
void IDirectDrawSurface7::WindowGone(D3DWindow* window)
{
    for (IDirectDrawSurface7* surface : LiveSurfaces()) {
        if (surface->m_window != window)
            continue;
        // The GL objects went with the window's context.
        surface->m_framebuffer = surface->m_texture = surface->m_renderbuffer = 0;
        // The names above are zeroed without deleting anything, so a later DestroyStorage finds
        // nothing to do and does not need the window.
        surface->m_window = nullptr;
        surface->m_lost = true;
    }
}

// Back buffers made with a primary count too, as they register themselves: a primary with a flip
// chain adds 2.
int IDirectDrawSurface7::GetLiveCount()
{
    return static_cast<int>(LiveSurfaces().size());
}
