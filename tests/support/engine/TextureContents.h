// What a texture the texture manager holds is: its name and its pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Q_TextureMgr.h"

// The name the texture was loaded by; empty for no texture.
std::string TextureName(Q_TextureHandle handle);

// The texture's top level as 0xAARRGGBB words, top row first; empty for no texture.
std::vector<uint32_t> TextureArgb(Q_TextureHandle handle);
