// Texture tests: a data folder of TGA and DDS files made by the image
// writers, a rasterizer started on an offscreen window, and what a texture's
// surface holds.
#pragma once

#include "RasterizerFixture.h"

#include "D3D7_Texture.h"
#include "DdsWriter.h"
#include "EnginePaths.h"
#include "Q_TextureMgr.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "TgaWriter.h"
#include "d3d/DirectDrawSurface.h"
#include "d3d/DirectDrawTexture.h"

#include <filesystem>
#include <vector>

class TextureFixture : public RasterizerFixture {
  protected:
    void TearDown() override
    {
        RasterizerFixture::TearDown();
        Q_TextureMgr::Shutdown();
        Q_TextureMgr::SetUseDDS(0);
    }

    // The engine's form of a path of the data folder.
    Q_String EnginePath(const std::filesystem::path& relative) const { return ::EnginePath(root / relative); }

    void WriteBytes(const std::filesystem::path& relative, const std::vector<uint8_t>& bytes) const
    {
        ::WriteBytes(root / relative, bytes);
    }

    Q_String WriteTga(const std::filesystem::path& relative, const images::ImageRgba& image,
                      const images::TgaOptions& options = {}) const
    {
        WriteBytes(relative, images::EncodeTga(image, options));
        return EnginePath(relative);
    }

    Q_String WriteDds(const std::filesystem::path& relative, const images::ImageRgba& image,
                      const images::DdsOptions& options = {}) const
    {
        WriteBytes(relative, images::EncodeDds(image, options));
        return EnginePath(relative);
    }

    // Starts the rasterizer in the editor's mode on the window.
    HRESULT StartDevice()
    {
        Q_DisplayMode mode = EditorMode();
        return Start(&mode);
    }

    static DDPIXELFORMAT SurfaceFormat(IDirectDrawSurface7* surface)
    {
        DDSURFACEDESC2 desc;
        surface->GetSurfaceDesc(&desc);
        return desc.ddpfPixelFormat;
    }

    // The texture's pixels as 0xAARRGGBB words, top row first.
    static std::vector<uint32_t> SurfaceArgb(IDirectDrawSurface7* surface)
    {
        std::vector<uint32_t> argb;
        if (surface && surface->GetKind() == IDirectDrawSurface7::Kind::Texture)
            static_cast<DirectDrawTexture*>(surface)->ReadArgb(argb);
        return argb;
    }

    static IDirectDrawSurface7* SurfaceOf(Q_TextureHandle handle)
    {
        Q_Texture* texture = Q_TextureMgr::GetTexture(handle);
        return texture ? texture->GetSurface() : nullptr;
    }

    TempDir temp;
    std::filesystem::path root = std::filesystem::canonical(temp.Path());
};

// Starts the rasterizer on a 64 x 64 window; skips where there is no offscreen GL.
#define REQUIRE_DEVICE()                                                                                     \
    do {                                                                                                     \
        REQUIRE_WINDOW(64, 64);                                                                              \
        ASSERT_GE(StartDevice(), 0);                                                                         \
    } while (0)
