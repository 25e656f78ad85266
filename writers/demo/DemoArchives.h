// The demo folder's ZPK archives, each written under the given data folder root
// with the name the engine mounts it by.  Each returns false when its archive
// cannot be built or written.
#pragma once

#include <filesystem>

namespace demo {

// "textures\Textures.ZPK": model textures and their materials, the shadows,
// the team masks, the clan remaps, the water pattern and the cloud pictures.
bool WriteTextureArchive(const std::filesystem::path& root);

// "models\Models.ZPK": one model, mesh and skeleton per demo model, and the
// building decals.
bool WriteModelArchive(const std::filesystem::path& root);

// "effects\Effects.ZPK": the particle effects and their atlas.
bool WriteEffectArchive(const std::filesystem::path& root);

// "Sound\SFX.ZPK": the sounds of "Data_Sounds", in no folder.
bool WriteSoundArchive(const std::filesystem::path& root);

} // namespace demo
