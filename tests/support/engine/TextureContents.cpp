/*
 * Looks a handle up in the texture manager and copies out its name or pixels.
 */
#include "TextureContents.h"

#include "EnginePaths.h"
#include "Q_Texture.h"
#include "d3d/DirectDrawTexture.h"

std::string TextureName(Q_TextureHandle handle)
{
    Q_String name;
    if (Q_Texture* texture = Q_TextureMgr::GetTexture(handle))
        texture->GetName(name);
    return NarrowText(name);
}

std::vector<uint32_t> TextureArgb(Q_TextureHandle handle)
{
    std::vector<uint32_t> argb;
    Q_Texture* texture = Q_TextureMgr::GetTexture(handle);
    IDirectDrawSurface7* surface = texture ? texture->GetSurface() : nullptr;
    // The downcast holds only for surfaces of the texture kind; any other kind gives an empty
    // result.
    if (surface && surface->GetKind() == IDirectDrawSurface7::Kind::Texture)
        static_cast<DirectDrawTexture*>(surface)->ReadArgb(argb);
    return argb;
}
