// A device on an offscreen window, ready to draw, with helpers that make
// vertices and read the back buffer's pixels.
#pragma once

#include "D3DTestChain.h"

#include "d3d/D3DDrawTypes.h"
#include "d3d/Direct3DVertexBuffer.h"

#include <cstdint>
#include <cstring>
#include <vector>

// A pre-transformed vertex with a colour and one coordinate set (FVF 0x144).
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A vertex in world space with a colour (FVF 0x042).
struct ColourVertex {
    float x, y, z;
    uint32_t colour;
};
constexpr DWORD kColourFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

class D3DDrawFixture : public D3DTest {
  protected:
    static constexpr int32_t kSize = 32;

    void SetUp() override
    {
        if (!D3DOffscreenWindow::IsAvailable())
            GTEST_SKIP() << "no EGL surfaceless platform on this machine";
        ASSERT_TRUE(chain.Build(kSize, kSize));
        device = chain.device;
        // Plain drawing: no lighting, no culling, no Z unless a test asks.
        device->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        Clear(0xFF000000);
    }

    // The render state's word for a float state (fog start and end, ...).
    static DWORD FloatState(float value)
    {
        DWORD bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }

    void Clear(uint32_t colour)
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0);
    }

    // A quad of two strips' worth of triangles covering (x0, y0)-(x1, y1) on the screen.
    static std::vector<ScreenVertex> Quad(float x0, float y0, float x1, float y1, uint32_t colour,
                                          float z = 0.5f)
    {
        return {{x0, y0, z, 1.0f, colour, 0.0f, 0.0f},
                {x1, y0, z, 1.0f, colour, 1.0f, 0.0f},
                {x0, y1, z, 1.0f, colour, 0.0f, 1.0f},
                {x1, y1, z, 1.0f, colour, 1.0f, 1.0f}};
    }

    HRESULT DrawQuad(const std::vector<ScreenVertex>& quad)
    {
        device->BeginScene();
        HRESULT hr = device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kScreenFvf, quad.data(), 4, 0);
        device->EndScene();
        return hr;
    }

    HRESULT DrawQuad(float x0, float y0, float x1, float y1, uint32_t colour)
    {
        return DrawQuad(Quad(x0, y0, x1, y1, colour));
    }

    // The back buffer, top row first, 0xAARRGGBB.
    std::vector<uint32_t> Pixels()
    {
        std::vector<uint32_t> pixels;
        D3DDeviceContext* dc = nullptr;
        if (FAILED(chain.backBuffer->GetDC(&dc)))
            return pixels;
        pixels.assign(dc->bits, dc->bits + static_cast<size_t>(dc->width) * static_cast<size_t>(dc->height));
        chain.backBuffer->ReleaseDC(dc);
        return pixels;
    }

    uint32_t Pixel(int32_t x, int32_t y)
    {
        std::vector<uint32_t> pixels = Pixels();
        if (pixels.empty())
            return 0xDEADBEEF;
        return pixels[static_cast<size_t>(y) * kSize + static_cast<size_t>(x)];
    }

    // A texture of w x h pixels (0xAARRGGBB, top row first), 32 bits per pixel.
    IDirectDrawSurface7* MakeTexture(int32_t w, int32_t h, const std::vector<uint32_t>& pixels)
    {
        DDSURFACEDESC2 desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = static_cast<DWORD>(w);
        desc.dwHeight = static_cast<DWORD>(h);
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
        IDirectDrawSurface7* texture = nullptr;
        if (FAILED(chain.directDraw->CreateSurface(&desc, &texture, nullptr)))
            return nullptr;
        DDSURFACEDESC2 locked;
        if (FAILED(texture->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr))) {
            texture->Release();
            return nullptr;
        }
        for (int32_t y = 0; y < h; ++y) {
            auto* row =
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.lpSurface) +
                                            static_cast<size_t>(y) * static_cast<size_t>(locked.lPitch));
            for (int32_t x = 0; x < w; ++x)
                row[x] = pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
        }
        texture->Unlock(nullptr);
        return texture;
    }

    D3DTestChain chain;
    IDirect3DDevice7* device = nullptr;
};

// Channels of 0xAARRGGBB.
inline int Red(uint32_t c)
{
    return static_cast<int>((c >> 16) & 0xFF);
}
inline int Green(uint32_t c)
{
    return static_cast<int>((c >> 8) & 0xFF);
}
inline int Blue(uint32_t c)
{
    return static_cast<int>(c & 0xFF);
}
