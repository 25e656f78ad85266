/*
 * Hands out the demo's fixed tables by const reference; each is built on the first call of its
 * function and then lives to the program's end, so the writers walk the same rows in the same
 * order.
 */
#include "DemoNames.h"

namespace demo {

const std::vector<DemoModel>& Models()
{
    // Model colours end in alpha: ricewild's E0 (224 of 255) goes with alphaBlend 1, while the
    // other rows have FF and 0.
    static const std::vector<DemoModel> models = {
        {"peasant", 1, "MODEL_PEASANT", 0.6f, 0.4f, 1.8f, 0xC08040FF, 0, ModelKind::Unit, Surface::Cloth},
        {"spearman", 2, "MODEL_SPEARMAN", 0.7f, 0.5f, 1.9f, 0x8080C0FF, 0, ModelKind::Unit, Surface::Cloth},
        {"horseman", 3, "MODEL_HORSEMAN", 1.0f, 2.2f, 2.4f, 0x604020FF, 0, ModelKind::Unit, Surface::Cloth},
        {"house", 10, "MODEL_HOUSE", 4.0f, 4.0f, 3.0f, 0xA07050FF, 0, ModelKind::Building, Surface::Wood},
        {"tower", 11, "MODEL_TOWER", 3.0f, 3.0f, 8.0f, 0x909090FF, 0, ModelKind::Building, Surface::Stone},
        {"pine", 20, "MODEL_PINE", 1.5f, 1.5f, 6.0f, 0x206020FF, 0, ModelKind::Tree, Surface::Foliage},
        {"oak", 21, "MODEL_OAK", 3.0f, 3.0f, 5.0f, 0x408030FF, 0, ModelKind::Tree, Surface::Foliage},
        {"rock", 22, "MODEL_ROCK", 1.2f, 1.0f, 0.8f, 0x707070FF, 0, ModelKind::Prop, Surface::Stone},
        {"ricewild", 30, "MODEL_RICEWILD", 1.0f, 1.0f, 0.7f, 0xA0C060E0, 1, ModelKind::Prop, Surface::Foliage},
        {"signpost", 31, "MODEL_SIGNPOST", 0.3f, 0.3f, 1.6f, 0x806040FF, 0, ModelKind::Prop, Surface::Wood},
    };
    return models;
}

const std::vector<DemoSound>& Sounds()
{
    // Row order matters: WriteSoundArchive stores the first row as 16-bit PCM and the rest as MS
    // ADPCM.
    static const std::vector<DemoSound> sounds = {
        {"birds.wav", 1, "SOUND_AMBIENT_BIRDS", 1760.0},
        {"wind.wav", 2, "SOUND_AMBIENT_WIND", 220.0},
        {"river.wav", 3, "SOUND_AMBIENT_RIVER", 330.0},
        {"fire.wav", 4, "SOUND_FIRE", 110.0},
    };
    return sounds;
}

const std::vector<DemoEffect>& Effects()
{
    static const std::vector<DemoEffect> effects = {
        {"campfire.eff", 1, "EFFECT_CAMPFIRE", "Campfire"},
        {"smoke.eff", 2, "EFFECT_SMOKE", "Smoke"},
        {"fireflies.eff", 3, "EFFECT_FIREFLIES", "Fireflies"},
    };
    return effects;
}

const std::vector<DemoTerrainType>& TerrainTypes()
{
    // Alpha leads here, so RgbaOfCode turns Grass's 0xFF3C8C28 into 0x3C8C28FF. Codes must differ,
    // as that lookup takes the first match; VariantCount gives extra tiles to G and D only.
    static const std::vector<DemoTerrainType> types = {
        {"Grass", 'G', 1, 0xFF3C8C28},
        {"Dirt", 'D', 2, 0xFF8C6A3C},
        // The rice tool plants wherever the ground is of this type.
        {"Rice Paddy", 'R', 3, 0xFF6E9C8C},
    };
    return types;
}

} // namespace demo
