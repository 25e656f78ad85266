// A windowed DirectDraw / Direct3D set-up on an offscreen window, as the
// engine's driver builds it: primary with a clipper, back buffer, Z buffer
// and device.
#pragma once

#include "d3d/D3DCallLog.h"
#include "d3d/D3DFaults.h"
#include "d3d/D3DOffscreenWindow.h"
#include "d3d/Direct3D.h"
#include "d3d/Direct3DDevice.h"
#include "d3d/Direct3DVertexBuffer.h"
#include "d3d/DirectDraw.h"
#include "d3d/DirectDrawClipper.h"
#include "d3d/DirectDrawGammaControl.h"
#include "d3d/DirectDrawSurface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

// Owns the window and one reference to each interface. Build fills the members in the order they
// are declared, Release gives them up in reverse, and the other methods need a Build that
// succeeded.
struct D3DTestChain {
    std::unique_ptr<D3DOffscreenWindow> window;
    IDirectDraw7* directDraw = nullptr;
    IDirect3D7* direct3D = nullptr;
    IDirectDrawSurface7* primary = nullptr;
    IDirectDrawSurface7* backBuffer = nullptr;
    IDirectDrawSurface7* zBuffer = nullptr;
    IDirect3DDevice7* device = nullptr;

    // Builds everything on a window of width x height; false when a step failed.
    bool Build(int32_t width, int32_t height, bool stencil = false)
    {
        // The interface pointers are overwritten without being released, so they must be null
        // here, as in a new chain or after Release. When a later step fails, what was already made
        // stays in the members for Release to free.
        window = std::make_unique<D3DOffscreenWindow>();
        if (!window->Create(width, height))
            return false;
        void* object = nullptr;
        if (FAILED(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr)))
            return false;
        directDraw = static_cast<IDirectDraw7*>(object);
        // DirectDraw wants the cooperative level set before any surface is created; DDSCL_NORMAL
        // selects windowed mode.
        if (FAILED(directDraw->SetCooperativeLevel(window.get(), DDSCL_NORMAL)))
            return false;
        if (FAILED(directDraw->QueryInterface(IID_IDirect3D7, &object)))
            return false;
        direct3D = static_cast<IDirect3D7*>(object);
        DDSURFACEDESC2 desc;
        // Only the caps are given, since a primary surface takes its size from the display and not
        // from the caller.
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        if (FAILED(directDraw->CreateSurface(&desc, &primary, nullptr)))
            return false;
        IDirectDrawClipper* clipper = nullptr;
        directDraw->CreateClipper(0, &clipper, nullptr);
        clipper->SetHWnd(0, window.get());
        primary->SetClipper(clipper);
        // SetClipper holds a reference of its own in DirectDraw, so the local one is given up and
        // the clipper lives as long as the primary needs it.
        clipper->Release();
        // Starts from a fresh description so that nothing from the primary carries over.
        desc = DDSURFACEDESC2{};
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = static_cast<DWORD>(width);
        desc.dwHeight = static_cast<DWORD>(height);
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        if (FAILED(directDraw->CreateSurface(&desc, &backBuffer, nullptr)))
            return false;
        // Width and height stay in the description, which gives the Z buffer the same size as the
        // back buffer it is attached to.
        desc.dwFlags |= DDSD_PIXELFORMAT;
        desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
        desc.ddpfPixelFormat.dwFlags = DDPF_ZBUFFER | (stencil ? DDPF_STENCILBUFFER : 0);
        // The bit depth of a Z buffer includes its stencil bits: 32 with 8 of stencil leaves 24
        // for depth, the same as without stencil.
        desc.ddpfPixelFormat.dwZBufferBitDepth() = stencil ? 32 : 24;
        desc.ddpfPixelFormat.dwStencilBitDepth() = stencil ? 8 : 0;
        if (FAILED(directDraw->CreateSurface(&desc, &zBuffer, nullptr)))
            return false;
        // Must come before CreateDevice, because a Direct3D 7 device finds its depth buffer among
        // the attachments of its render target.
        if (FAILED(backBuffer->AddAttachedSurface(zBuffer)))
            return false;
        return SUCCEEDED(direct3D->CreateDevice(IID_IDirect3DTnLHalDevice, backBuffer, &device));
    }

    // A vertex buffer of `count` vertices of the format holding `vertices`,
    // written `fills` times (a buffer written again has a GL buffer of its
    // own); null when a step failed.
    IDirect3DVertexBuffer7* MakeVertexBuffer(DWORD fvf, const void* vertices, size_t bytes, DWORD count,
                                             int fills = 1)
    {
        D3DVERTEXBUFFERDESC desc;
        desc.dwFVF = fvf;
        desc.dwNumVertices = count;
        IDirect3DVertexBuffer7* buffer = nullptr;
        if (FAILED(direct3D->CreateVertexBuffer(&desc, &buffer, 0)))
            return nullptr;
        for (int fill = 0; fill < fills; ++fill) {
            void* data = nullptr;
            if (FAILED(buffer->Lock(DDLOCK_WRITEONLY, &data, nullptr))) {
                // The caller gets only null, so the buffer has to be released here.
                buffer->Release();
                return nullptr;
            }
            // `bytes` is not checked against the buffer: it must not exceed `count` times the
            // vertex size of `fvf`, nor the size of `vertices`.
            std::memcpy(data, vertices, bytes);
            buffer->Unlock();
        }
        // The reference passes to the caller, who must release it; the chain does not keep track
        // of it.
        return buffer;
    }

    // Copies the back buffer to the window, as a windowed present does.
    HRESULT Present()
    {
        RECT client{0, 0, backBuffer->GetWidth(), backBuffer->GetHeight()};
        POINT origin = window->GetClientOrigin();
        // The primary is addressed in screen coordinates, so the client area is moved by its
        // origin: 64 x 48 at (100, 50) becomes (100, 50) to (164, 98). Both rectangles have the
        // same size, so nothing is stretched.
        RECT screen{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
        return primary->Blt(&screen, backBuffer, &client, DDBLT_ASYNC, nullptr);
    }

    void Release()
    {
        // Users go before what they use: the device first, DirectDraw last. The null checks let
        // this run on a chain whose Build stopped halfway.
        if (device)
            device->Release();
        if (zBuffer)
            zBuffer->Release();
        if (backBuffer)
            backBuffer->Release();
        if (primary)
            primary->Release();
        if (direct3D)
            direct3D->Release();
        if (directDraw)
            directDraw->Release();
        // Cleared pointers make a second call harmless, such as the destructor's after an explicit
        // Release.
        device = nullptr;
        zBuffer = backBuffer = primary = nullptr;
        direct3D = nullptr;
        directDraw = nullptr;
    }

    // The window is a member and is destroyed only after this body, so it outlives the chain's
    // references to the interfaces that were given its address.
    ~D3DTestChain() { Release(); }
};

// Skips a drawing test on a machine without an offscreen GL.
#define D3D_REQUIRE_OFFSCREEN()                                                                              \
    do {                                                                                                     \
        if (!D3DOffscreenWindow::IsAvailable())                                                              \
            GTEST_SKIP() << "no EGL surfaceless platform on this machine";                                   \
    } while (0)

// Puts the layer's switches back after each test.
class D3DTest : public ::testing::Test {
  protected:
    // The switches are static and would otherwise carry over into the next test. GoogleTest runs
    // this after a failed assertion too, and after the locals of the test body are gone, so
    // anything logged during their destruction is cleared as well.
    void TearDown() override
    {
        D3DFaults::Reset();
        D3DCallLog::Enable(false);
        D3DCallLog::Clear();
    }
};
