/*
 * Forwards the calls on a texture to the driver's function table, together with the wrapper's
 * record. Load, Create and Release pass the address of the record pointer, so the driver can set
 * or null it; the other methods pass the record itself. Each method tests its table entry before
 * calling it, and those that work on an existing record test that first, so a missing one gives a
 * neutral or failing answer.
 */
#include "Q_Texture.h"

#include "Q_Fatal.h"

namespace {

const Q_TextureDriver& Driver()
{
    return Q_TextureDriverTable;
}

} // namespace

int32_t Q_Texture::Load(Q_TextureHandle* handle, const Q_String& name, const Q_String* folder, uint32_t flags)
{
    // Load and Create report a missing entry through Q_Fatal. The entry is tested again below, so
    // if Q_Fatal returns, the caller gets Q_TEXTURE_FAILED instead of a call through null.
    if (!Driver().pfnLoad)
        Q_Fatal(u"Rasterizer Not Installed.");
    return Driver().pfnLoad ? Driver().pfnLoad(&m_pRecord, handle, name, folder, flags) : Q_TEXTURE_FAILED;
}

int32_t Q_Texture::Create(Q_TextureHandle* handle, const Q_String& name, Q_TextureFillFn fill, void* userData,
                          uint32_t flags)
{
    if (!Driver().pfnCreate)
        Q_Fatal(u"Rasterizer Not Installed.");
    return Driver().pfnCreate ? Driver().pfnCreate(&m_pRecord, handle, name, fill, userData, flags)
                              : Q_TEXTURE_FAILED;
}

int32_t Q_Texture::Release()
{
    // Answering 1 here also ends the loop in the texture manager's ReleaseAll, which repeats
    // Release while it gets 0.
    if (!m_pRecord || !Driver().pfnRelease)
        return 1;
    return Driver().pfnRelease(&m_pRecord);
}

void Q_Texture::AddReference()
{
    if (m_pRecord && Driver().pfnAddReference)
        Driver().pfnAddReference(m_pRecord);
}

uint32_t Q_Texture::GetOwners() const
{
    return m_pRecord && Driver().pfnGetOwners ? Driver().pfnGetOwners(m_pRecord) : 0;
}

uint32_t Q_Texture::GetWidth() const
{
    return m_pRecord && Driver().pfnGetWidth ? Driver().pfnGetWidth(m_pRecord) : 0;
}

uint32_t Q_Texture::GetHeight() const
{
    return m_pRecord && Driver().pfnGetHeight ? Driver().pfnGetHeight(m_pRecord) : 0;
}

int32_t Q_Texture::GetFormat() const
{
    return m_pRecord && Driver().pfnGetFormat ? Driver().pfnGetFormat(m_pRecord) : Q_TEXFORMAT_UNKNOWN;
}

void Q_Texture::GetName(Q_String& name) const
{
    // Cleared first, so that without a record the caller gets an empty name and not its old text.
    name.Clear();
    if (m_pRecord && Driver().pfnGetName)
        Driver().pfnGetName(m_pRecord, name);
}

Q_TextureHandle Q_Texture::GetIdentifier() const
{
    return m_pRecord && Driver().pfnGetIdentifier ? Driver().pfnGetIdentifier(m_pRecord) : nullptr;
}

int32_t Q_Texture::GetTag() const
{
    return m_pRecord && Driver().pfnGetTag ? Driver().pfnGetTag(m_pRecord) : -1;
}

void Q_Texture::SetTag(int32_t tag)
{
    if (m_pRecord && Driver().pfnSetTag)
        Driver().pfnSetTag(m_pRecord, tag);
}

IDirectDrawSurface7* Q_Texture::GetSurface() const
{
    return m_pRecord && Driver().pfnGetSurface ? Driver().pfnGetSurface(m_pRecord) : nullptr;
}

HRESULT Q_Texture::SetToStage(uint32_t stage)
{
    // E_FAIL and not 0, because 0 is success in an HRESULT.
    return m_pRecord && Driver().pfnSetToStage ? Driver().pfnSetToStage(m_pRecord, stage) : E_FAIL;
}

HRESULT Q_Texture::GetDC(D3DDeviceContext** dc)
{
    return m_pRecord && Driver().pfnGetDC ? Driver().pfnGetDC(m_pRecord, dc) : E_FAIL;
}

HRESULT Q_Texture::ReleaseDC(D3DDeviceContext* dc)
{
    return m_pRecord && Driver().pfnReleaseDC ? Driver().pfnReleaseDC(m_pRecord, dc) : E_FAIL;
}

HRESULT Q_Texture::UpdatePixels(uint32_t* pixels)
{
    return m_pRecord && Driver().pfnUpdatePixels ? Driver().pfnUpdatePixels(m_pRecord, pixels) : E_FAIL;
}

void Q_Texture::ReadBack(uint32_t* pixels, const float* rect)
{
    if (m_pRecord && Driver().pfnReadBack)
        Driver().pfnReadBack(m_pRecord, pixels, rect);
}
