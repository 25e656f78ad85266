// Textures.ZPK.  The archive is mounted with flat names, so the folders below
// only keep the entries tidy; every file name is unique.
#include "DemoArchives.h"

#include "DemoImages.h"
#include "DemoNames.h"
#include "MatWriter.h"
#include "ZpkWriter.h"

#include <string>
#include <system_error>

namespace demo {

namespace {

// A version-6 material of one texture on stage 0, modulated by the diffuse
// colour (the stage's default words would draw the diffuse colour alone).
std::vector<uint8_t> TexturedMaterial(const std::string& name, const std::string& texture)
{
    mat::Material m;
    m.name = mat::Text(name.c_str());
    m.stageMask = 1;
    m.stages[0].word1 = mat::kTextureWord1;
    m.stages[0].word2 = mat::TextureWord2(0);
    m.stages[0].texture = mat::Text(texture.c_str());
    return mat::Build(m, 6);
}

// Cuts at the last dot, so "a.b.tga" gives "a.b"; a name without a dot comes back whole, since
// npos then asks substr for everything.
std::string Stem(const std::string& file)
{
    return file.substr(0, file.rfind('.'));
}

} // namespace

bool WriteTextureArchive(const std::filesystem::path& root)
{
    zpk::ZpkWriter zpk;
    bool ok = true;
    auto add = [&](const std::string& name, std::vector<uint8_t> data) {
        // Add stands left of && so that it still runs after an earlier failure, while ok, once
        // false, stays false.
        ok = zpk.Add(name, std::move(data)) && ok;
    };

    for (const DemoModel& m : Models()) {
        const std::string name = m.name;
        // The second argument is true only for a model colour whose alpha differs from 0xFF.
        add("models\\" + name + ".tga",
            Tga(ModelSkin(64, m.color, m.surface), images::AlphaOf(m.color) != 0xFF));
        // The material names its texture without the folder, because the mounted names are flat.
        add("models\\" + name + ".mat", TexturedMaterial(name, name + ".tga"));
    }

    add("models\\texture\\waterpattern.tga", Tga(WaterSheet()));
    add("cloudmap.tga", Tga(Speckled(64, images::Rgba(200, 200, 210), 50, 101)));
    add("baseClouds.tga", Tga(Speckled(64, images::Rgba(128, 128, 128), 100, 102)));

    const std::string shadows = std::string(kShadowFolder) + "\\";
    for (const char* file : {kShadowTexture, kHorseShadowTexture}) {
        add(shadows + file, Tga(Shadow(32), true));
        // One stem serves as both the entry's file name and the material's own name, which keeps
        // the two equal.
        add(shadows + Stem(file) + ".mat", TexturedMaterial(Stem(file), file));
    }

    add(std::string("masks\\") + kPeasantMask, Tga(Mask(64, images::Rgba(200, 160, 120))));
    add(std::string("masks\\") + kHouseMask, Tga(Mask(64, images::Rgba(160, 112, 80))));

    const uint32_t remapColors[4] = {images::Rgba(180, 30, 30), images::Rgba(30, 30, 180),
                                     images::Rgba(200, 180, 40), images::Rgba(60, 60, 60)};
    // Colour i goes with kClanRemap[i], so the bound, remapColors and that list have to change
    // together.
    for (int i = 0; i < 4; ++i) {
        const std::string file = kClanRemap[i];
        add("clans\\" + file, Tga(Speckled(32, remapColors[i], 8, 200 + i)));
        add("clans\\" + Stem(file) + ".mat", TexturedMaterial(Stem(file), file));
    }

    std::error_code error;
    std::filesystem::create_directories(root / "textures", error);
    // After a failed Add the && stops here, and no archive is written from an incomplete set of
    // entries.
    return ok && zpk.Write(root / "textures" / "Textures.ZPK");
}

} // namespace demo
