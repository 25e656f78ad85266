// The manager's wrapper of one driver texture record: every method forwards
// to the driver texture table.  A wrapper whose record is gone (released
// through Q_Texture::Release) answers zeros and does nothing.
#pragma once

#include "Q_TextureDriver.h"

#include <cstdint>

class Q_Texture {
  public:
    Q_Texture() = default;
    Q_Texture(const Q_Texture&) = delete;
    Q_Texture& operator=(const Q_Texture&) = delete;

    // The driver's answers (Q_TEXTURE_NEW, Q_TEXTURE_SHARED, Q_TEXTURE_FAILED).
    int32_t Load(Q_TextureHandle* handle, const Q_String& name, const Q_String* folder, uint32_t flags);
    int32_t Create(Q_TextureHandle* handle, const Q_String& name, Q_TextureFillFn fill, void* userData,
                   uint32_t flags);
    // 1 when the record was destroyed (or there was none), 0 while sharers remain.
    int32_t Release();
    // One more owner, as a second load of the name makes; nothing without a record.
    void AddReference();
    // The record's owners (0 without a record).
    uint32_t GetOwners() const;

    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    int32_t GetFormat() const;
    void GetName(Q_String& name) const;
    Q_TextureHandle GetIdentifier() const;
    int32_t GetTag() const;
    void SetTag(int32_t tag);
    IDirectDrawSurface7* GetSurface() const;
    // SetTexture's result, or 0 when the stage holds this texture already.
    HRESULT SetToStage(uint32_t stage);
    HRESULT GetDC(D3DDeviceContext** dc);
    HRESULT ReleaseDC(D3DDeviceContext* dc);
    // Uploads width x height 0xRRGGBBAA words; E_FAIL for an opaque texture.
    HRESULT UpdatePixels(uint32_t* pixels);
    // Copies the back buffer's rectangle (null: the texture's size) into the
    // texture and its pixels into `pixels` as 0xRRGGBBAA words.
    void ReadBack(uint32_t* pixels, const float* rect);

    Q_TextureSurface* GetRecord() const { return m_pRecord; }
    Q_TextureSurface** GetRecordSlot() { return &m_pRecord; }

  private:
    Q_TextureSurface* m_pRecord = nullptr;
};
