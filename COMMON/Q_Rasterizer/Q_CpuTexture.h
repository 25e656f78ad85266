// A texture of power-of-two size whose pixels live in a CPU buffer of
// size x size 0xRRGGBBAA words: the cloud layer and the mini-map builder
// draw into the buffer and upload it, or read rendered pixels back into it.
#pragma once

#include "Q_String.h"
#include "Q_TextureDriver.h"

#include <cstdint>
#include <functional>

class Q_CpuTexture {
  public:
    Q_CpuTexture() = default;
    ~Q_CpuTexture();
    Q_CpuTexture(const Q_CpuTexture&) = delete;
    Q_CpuTexture& operator=(const Q_CpuTexture&) = delete;

    // Releases first.  A size that is not a power of two gives null.  The
    // format code is the flags' low byte (2 when 0); the texture is made (or
    // shared, when one of the name exists) through Q_TextureMgr::CreateTexture.
    Q_TextureHandle Create(const Q_String& name, uint32_t size, uint32_t flags);
    // As Create, with the buffer (all 0) handed to `fill` before the texture
    // is made: the texture starts with those pixels, as an Upload after a
    // plain Create would leave it.
    Q_TextureHandle Create(const Q_String& name, uint32_t size, uint32_t flags,
                           const std::function<void(uint32_t*)>& fill);
    // Frees the buffer and destroys the texture, other sharers' references included.
    void Release();
    // The buffer to the texture: 1 when the upload succeeded.
    int32_t Upload();
    // The back buffer's rectangle (null: the texture's size) into the texture
    // and the buffer: 1 when a texture exists.
    int32_t ReadBack(const float* rect);

    uint32_t* GetPixels() const { return m_pPixels; }
    uint32_t GetSize() const { return m_nSize; }
    Q_TextureHandle GetHandle() const { return m_hTexture; }
    const Q_String& GetName() const { return m_strName; }
    int32_t GetFormat() const { return m_nFormat; }
    uint32_t GetBitsPerPixel() const { return m_nBitsPerPixel; }

    // Fills the image from the object given as user data; 0 for none.
    static int32_t FillCallback(Q_Image* image, void* userData);

  private:
    Q_String m_strName;
    Q_TextureHandle m_hTexture = nullptr;
    uint32_t* m_pPixels = nullptr;
    uint32_t m_nSize = 0;
    int32_t m_nFormat = 0;
    uint32_t m_nBitsPerPixel = 0;
};

// The smallest power of two not below n (1 for 0 and 1).
uint32_t Q_NextPowerOfTwo(uint32_t n);
