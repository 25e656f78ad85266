// The engine's texture manager: hands out texture handles, resolves texture
// names against the current texture folder, reads TGA files into shared
// decode buffers and keeps one Q_Texture wrapper per handle.  The textures
// themselves are records of the Direct3D 7 driver (D3D7_Texture), reached
// through the driver texture table only.  Textures are shared by name: a
// second load of a name answers the first loader's handle and adds a
// reference; each release drops one.
//
// Handles stay safe: a handle of a destroyed texture, or one kept across a
// shut-down, finds nothing (GetTexture answers null).
//
// UI thread only.  The decode buffers are shared: a pixel pointer into them
// is valid until the next TGA read.
#pragma once

#include "Q_Image.h"
#include "Q_Texture.h"
#include "Q_TextureDriver.h"

#include <cstdint>
#include <vector>

namespace Q_TextureMgr {

// Empties the manager (releasing what it holds) and the texture folder and
// makes decode buffers of side x side pixels; 0, and no buffers, for side 0.
int32_t Init(uint32_t side);
// Releases every texture whatever its references, then frees the buffers.
void Shutdown();

// While set, names are loaded with their extension replaced by ".dds".
// Answers the previous flag.
int32_t SetUseDDS(int32_t flag);
// The folder relative texture names are loaded from; set by the map
// document, the terrain and the model loaders.  Empty: the start folder.
void SetTextureFolder(const Q_String& folder);
const Q_String& GetTextureFolder();

// Loads (or shares) the texture of the name: its handle, or null.
Q_TextureHandle LoadTexture(const Q_String& name, uint32_t flags);
// Makes (or shares) a texture whose pixels the callback gives: its handle, or null.
Q_TextureHandle CreateTexture(const Q_String& name, Q_TextureFillFn fill, void* userData, uint32_t flags);
// 1 when the texture was destroyed, the handle is null or finds nothing;
// 0 while references remain.  A texture that is held (below) stays while
// only its holds remain: a release then answers 1 and drops nothing, so even
// an owner that releases until the texture is gone leaves it alive.
int32_t ReleaseTexture(Q_TextureHandle handle);
// Holds the texture: one more reference, which no ReleaseTexture takes away,
// only DropHeldTexture.  A holder keeps a texture alive across the clearing
// of everything that used it, so that the next loads of its name share it
// instead of reading the file again.  0 for a handle that finds nothing.
int32_t HoldTexture(Q_TextureHandle handle);
// Gives up one hold: 1 when the texture was destroyed or the handle finds
// nothing; 0 while references remain, or when the texture is not held.
int32_t DropHeldTexture(Q_TextureHandle handle);
Q_Texture* GetTexture(Q_TextureHandle handle);
int32_t IsValidHandle(Q_TextureHandle handle);

// Reads the TGA file named by the image (through Q_File: disk or mounted
// archive) into the shared pixel buffer: 0, or E_FAIL for a file it cannot
// read.  Uncompressed true-colour images of 16, 24 and 32 bits only.
HRESULT LoadTGA(Q_Image* image);
// Makes the decode buffers hold side x side pixels at least; 0 for side 0.
int32_t GrowBuffers(uint32_t side);

// The side the buffers were made for (grown by larger images) and the number
// of textures held.
uint32_t GetBufferSide();
uint32_t GetTextureCount();

} // namespace Q_TextureMgr

// Holds textures for the length of a scope (Q_TextureMgr::HoldTexture) and
// drops every hold at its end, or earlier with Drop.
class Q_HeldTextures {
  public:
    Q_HeldTextures() = default;
    ~Q_HeldTextures() { Drop(); }
    Q_HeldTextures(const Q_HeldTextures&) = delete;
    Q_HeldTextures& operator=(const Q_HeldTextures&) = delete;

    // Holds the texture once, however often it is added; null and handles
    // that find nothing are ignored.
    void Add(Q_TextureHandle handle);
    void Drop();
    bool IsEmpty() const { return m_held.empty(); }

  private:
    std::vector<Q_TextureHandle> m_held;
};
