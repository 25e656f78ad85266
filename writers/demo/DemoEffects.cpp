// Effects.ZPK: the particle effects of "Data_Effects" (each a start emitter
// and a triggered one over two descriptions) and the atlas and texture their
// descriptions draw with.  The archive is mounted with flat names.
#include "DemoArchives.h"

#include "DemoImages.h"
#include "DemoNames.h"
#include "EffectWriter.h"
#include "ZpkWriter.h"

#include <string>
#include <system_error>

namespace demo {

namespace {

effects::EffectFile Effect(const DemoEffect& e)
{
    effects::EffectFile effect = effects::SampleEffect(15);
    // Each effect gets its own colours and rate so they tell apart in the view.
    const uint32_t colors[3] = {0xFFFFA020u, 0xC0808080u, 0xFFC0FF40u};
    for (effects::EffectDesc& d : effect.descriptions) {
        d.atlas = kParticleAtlas;
        d.startColor = colors[(e.effectType - 1) % 3];
        d.endColor = d.startColor & 0x00FFFFFFu;
    }
    for (effects::EffectEmitter& emitter : effect.startEmitters)
        emitter.rate = 2.0f * static_cast<float>(e.effectType);
    return effect;
}

} // namespace

bool WriteEffectArchive(const std::filesystem::path& root)
{
    zpk::ZpkWriter zpk;
    bool ok = true;
    auto add = [&](const std::string& name, std::vector<uint8_t> data) {
        ok = zpk.Add(name, std::move(data)) && ok;
    };

    for (const DemoEffect& e : Effects())
        add(e.fileName, effects::WriteEffect(Effect(e)));

    effects::AtlasFile atlas;
    atlas.frameCount = 4;
    atlas.columns = 2;
    atlas.cellWidth = 0.5f;
    atlas.cellHeight = 0.5f;
    atlas.frameTime = 0.1f;
    atlas.texture = kParticleTexture;
    add(kParticleAtlas, effects::WriteAtlas(atlas));
    add(kParticleTexture, Tga(ParticleSprites(64, atlas.columns, atlas.frameCount / atlas.columns), true));

    std::error_code error;
    std::filesystem::create_directories(root / "effects", error);
    return ok && zpk.Write(root / "effects" / "Effects.ZPK");
}

} // namespace demo
