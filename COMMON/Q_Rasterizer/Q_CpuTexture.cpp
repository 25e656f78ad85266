/*
 * Keeps a square pixel buffer and a managed texture together. Create sets up the format and the
 * buffer, then registers FillCallback with the object as user data, so that the texture manager
 * can fetch the pixels from the buffer. Upload pushes later changes to the texture, and ReadBack
 * brings pixels the other way.
 */
#include "Q_CpuTexture.h"

#include "Q_TextureMgr.h"

#include <cstring>

uint32_t Q_NextPowerOfTwo(uint32_t n)
{
    uint32_t power = 1;
    // The second test stops the shift before it overflows to 0, which would loop forever: 100
    // gives 128, and anything above 0x80000000 gives 0x80000000.
    while (power < n && power < 0x80000000u)
        power <<= 1;
    return power;
}

Q_CpuTexture::~Q_CpuTexture()
{
    Release();
}

int32_t Q_CpuTexture::FillCallback(Q_Image* image, void* userData)
{
    auto* texture = static_cast<Q_CpuTexture*>(userData);
    if (!texture || !image)
        return 0;
    image->nWidth = texture->m_nSize;
    image->nHeight = texture->m_nSize;
    image->nBitsPerPixel = texture->m_nBitsPerPixel;
    image->nFormat = texture->m_nFormat;
    image->pPixels = texture->m_pPixels;
    image->bAlpha = 0;
    image->strFileName.Clear();
    return 1;
}

Q_TextureHandle Q_CpuTexture::Create(const Q_String& name, uint32_t size, uint32_t flags)
{
    return Create(name, size, flags, nullptr);
}

Q_TextureHandle Q_CpuTexture::Create(const Q_String& name, uint32_t size, uint32_t flags,
                                     const std::function<void(uint32_t*)>& fill)
{
    Release();
    // Size 0 fails too, as its next power is 1. The earlier texture is already gone by then.
    if (Q_NextPowerOfTwo(size) != size)
        return nullptr;
    m_strName = name;
    m_nSize = size;
    m_nFormat = static_cast<int32_t>(flags & 0xFF);
    if (m_nFormat == 0)
        m_nFormat = Q_TEXFORMAT_XRGB32;
    if (m_nFormat == Q_TEXFORMAT_ARGB32)
        m_nBitsPerPixel = 32;
    else if (m_nFormat == 4 || m_nFormat == Q_TEXFORMAT_ARGB1555 || m_nFormat == Q_TEXFORMAT_ARGB4444 ||
             m_nFormat == Q_TEXFORMAT_RGB565)
        m_nBitsPerPixel = 16;
    else
        m_nBitsPerPixel = 24;
    const size_t count = size_t{size} * size;
    m_pPixels = new uint32_t[count];
    std::memset(m_pPixels, 0, count * sizeof(uint32_t));
    if (fill)
        fill(m_pPixels);
    // The callback reads the members, so they and the pixels must be in place first, and the
    // object must stay at its address while the texture can still call back.
    m_hTexture = Q_TextureMgr::CreateTexture(name, &FillCallback, this, flags);
    return m_hTexture;
}

void Q_CpuTexture::Release()
{
    delete[] m_pPixels;
    m_pPixels = nullptr;
    if (m_hTexture) {
        // Repeats until the manager reports success, which uses up the references of other sharers
        // as well.
        while (!Q_TextureMgr::ReleaseTexture(m_hTexture)) {
        }
    }
    m_hTexture = nullptr;
    m_strName.Clear();
    m_nSize = 0;
    m_nFormat = 0;
    m_nBitsPerPixel = 0;
}

int32_t Q_CpuTexture::Upload()
{
    Q_Texture* texture = Q_TextureMgr::GetTexture(m_hTexture);
    if (!texture || !m_pPixels)
        return 0;
    return SUCCEEDED(texture->UpdatePixels(m_pPixels)) ? 1 : 0;
}

int32_t Q_CpuTexture::ReadBack(const float* rect)
{
    Q_Texture* texture = Q_TextureMgr::GetTexture(m_hTexture);
    if (!texture)
        return 0;
    texture->ReadBack(m_pPixels, rect);
    return 1;
}
