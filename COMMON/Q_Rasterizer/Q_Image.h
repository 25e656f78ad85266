// The image record that the TGA reader and the texture fill callbacks fill:
// the source of a texture before it reaches its surface.  Pixels are unsigned
// 32-bit words 0xRRGGBBAA (red in the top byte, alpha in the low byte), top
// row first; the record does not own them.
#pragma once

#include "Q_String.h"

#include <cstdint>

// Format codes: what the source holds, refined by the device format chosen.
enum Q_TextureFormatCode : int32_t {
    Q_TEXFORMAT_UNKNOWN = 0,   // no device format: an upload is fatal
    Q_TEXFORMAT_ARGB32 = 1,    // 32-bit with alpha, wants A8R8G8B8
    Q_TEXFORMAT_XRGB32 = 2,    // 24-bit, or 32-bit without alpha, wants X8R8G8B8
    Q_TEXFORMAT_ARGB1555 = 8,  // 16-bit with one alpha bit, wants A1R5G5B5
    Q_TEXFORMAT_ARGB4444 = 16, // a 16-bit surface with alpha after the format choice
    Q_TEXFORMAT_RGB565 = 32,   // 16-bit without alpha, wants R5G6B5
};

struct Q_Image {
    Q_String strFileName;
    uint32_t nWidth = 0;
    uint32_t nHeight = 0;
    int32_t nFormat = Q_TEXFORMAT_UNKNOWN;
    uint32_t nBitsPerPixel = 0;
    uint32_t* pPixels = nullptr;
    int32_t bAlpha = 0;

    void Clear()
    {
        strFileName.Clear();
        nWidth = nHeight = nBitsPerPixel = 0;
        nFormat = Q_TEXFORMAT_UNKNOWN;
        pPixels = nullptr;
        bAlpha = 0;
    }
};

// Fills a cleared image for a texture made by Q_TextureMgr::CreateTexture
// (again after every device creation); non-zero with a pixel pointer left
// in the image for success.
using Q_TextureFillFn = int32_t (*)(Q_Image* image, void* userData);
