#include "Q_Material.h"

#include "Q_File.h"
#include "Q_Rasterizer.h"

#include "Q_TextureMgr.h"

#include <cstring>

namespace {

const Q_Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// Stage words of the presets.
constexpr uint32_t kSingleWord1 = 0x36800884u; // colour and alpha modulate texture x diffuse
constexpr uint32_t kSingleWord2 = 2u;
constexpr uint32_t kStageWord1Voodoo = 0x16810884u; // modulate texture x current, wrap
constexpr uint32_t kStageWord1 = 0x16810885u;       // the same with colour modulate 2x
constexpr uint32_t kStageWord2 = 0x22u;
// SetTwoTextures replaces these bits of the words and keeps the others (filters
// and addressing in word 1, coordinate generation and the reserved bits in word 2).
constexpr uint32_t kTwoWord1Bits = 0x003FFFFFu;
constexpr uint32_t kTwoWord2Bits = 0x0000F3FFu;

// Largest values of the fields a material file gives.
constexpr uint32_t kMaxFilter = 3;      // MINFILTER and MAGFILTER are two bits wide
constexpr uint32_t kMaxAddress = 7;     // ADDRESS is three bits wide
constexpr uint32_t kMaxColorSource = 2; // material, vertex diffuse, vertex specular

// Reads the fields of a material file one after the other; the first field
// that cannot be read whole stops the reading for good.
class FieldReader {
  public:
    explicit FieldReader(Q_File& file) : m_file(file) {}

    bool Ok() const { return m_ok; }
    void Fail() { m_ok = false; }

    void U32(uint32_t& value)
    {
        uint8_t bytes[4];
        if (m_ok && m_file.Read(bytes, 1, 4))
            value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                    uint32_t(bytes[3]) << 24;
        else
            m_ok = false;
    }
    // A field that must not exceed `max`.
    void U32Max(uint32_t& value, uint32_t max)
    {
        U32(value);
        if (m_ok && value > max)
            m_ok = false;
    }
    void Float(float& value)
    {
        uint32_t bits = 0;
        U32(bits);
        if (m_ok)
            std::memcpy(&value, &bits, sizeof value);
    }
    void Color(Q_Color& colour)
    {
        uint32_t packed = 0;
        U32(packed);
        if (m_ok)
            colour.SetARGB(packed);
    }
    void String(Q_String& text)
    {
        if (m_ok && !text.Read(m_file))
            m_ok = false;
    }

  private:
    Q_File& m_file;
    bool m_ok = true;
};

// What a material file holds, read in full before any of it is applied, so a
// damaged file changes nothing and loads no texture.
struct MaterialFile {
    uint32_t version = 0;
    Q_String name;
    Q_Color textureFactor = kWhite;
    Q_Color diffuse, ambient, specular, emissive;
    float power = 0.0f;
    uint32_t minFilter = 0, magFilter = 0, flags = 0, address = 0, reserved = 0;
    uint32_t diffuseSource = 0, ambientSource = 0, specularSource = 0, emissiveSource = 0;
    uint32_t stageMask = 0;
    uint32_t word1[Q_MATERIAL_STAGES] = {};
    uint32_t word2[Q_MATERIAL_STAGES] = {};
    Q_String textureName[Q_MATERIAL_STAGES]; // versions 1, 2 and 4 use entry 0
};

// Versions 1, 2 and 4: the colours, one filter pair for every stage and an
// optional single texture; version 2 adds the address mode, version 4 the
// colour sources.
void ReadOldBody(FieldReader& in, MaterialFile& file)
{
    in.String(file.name);
    in.Color(file.diffuse);
    in.Color(file.ambient);
    in.Color(file.specular);
    in.Color(file.emissive);
    in.Float(file.power);
    in.U32Max(file.minFilter, kMaxFilter);
    in.U32Max(file.magFilter, kMaxFilter);
    in.U32(file.flags);
    if (file.flags & 1)
        in.String(file.textureName[0]);
    if (file.version == 1)
        return;
    in.U32Max(file.address, kMaxAddress);
    in.U32(file.reserved);
    if (file.version == 2)
        return;
    in.U32Max(file.diffuseSource, kMaxColorSource);
    in.U32Max(file.ambientSource, kMaxColorSource);
    in.U32Max(file.specularSource, kMaxColorSource);
    in.U32Max(file.emissiveSource, kMaxColorSource);
}

// Versions 5 and 6: the colours, the colour sources and all eight stages with
// their words and textures; version 6 adds the texture factor.
void ReadStageBody(FieldReader& in, MaterialFile& file)
{
    in.String(file.name);
    if (file.version == 6)
        in.Color(file.textureFactor);
    in.Color(file.diffuse);
    in.Color(file.ambient);
    in.Color(file.specular);
    in.Color(file.emissive);
    in.Float(file.power);
    in.U32Max(file.diffuseSource, kMaxColorSource);
    in.U32Max(file.ambientSource, kMaxColorSource);
    in.U32Max(file.specularSource, kMaxColorSource);
    in.U32Max(file.emissiveSource, kMaxColorSource);
    in.U32(file.stageMask);
    for (uint32_t i = 0; i < Q_MATERIAL_STAGES && in.Ok(); ++i) {
        in.U32(file.word1[i]);
        in.U32(file.word2[i]);
        if (file.stageMask & (1u << i))
            in.String(file.textureName[i]);
    }
}

} // namespace

Q_Material::Q_Material()
{
    SetDefaults();
}

void Q_Material::SetDefaults()
{
    changed = 1;
    ambientSource = 1;
    diffuseSource = 1;
    emissiveSource = 0;
    specularSource = 2;
    ambient.Set(1.0f, 1.0f, 1.0f, 1.0f);
    diffuse.Set(1.0f, 1.0f, 1.0f, 1.0f);
    emissive.Set(0.0f, 0.0f, 0.0f, 1.0f);
    specular.Set(0.0f, 0.0f, 0.0f, 0.0f);
    power = 0.0f;
    stageMask = 0;
    textureFactor = kWhite;
    ClearStages();
}

void Q_Material::ClearStages()
{
    stageMask = 0;
    changed = 1;
    for (uint32_t i = 0; i < Q_MATERIAL_STAGES; ++i) {
        stages[i].texture = nullptr;
        stages[i].word1 = Q_STAGE_WORD1_DEFAULT;
        stages[i].word2 = Q_StageWord2Default(i);
    }
}

void Q_Material::SetStageWords(uint32_t stage, const Q_MaterialStage& words)
{
    if (stage >= Q_MATERIAL_STAGES)
        return;
    stages[stage].texture = words.texture;
    stages[stage].word1 = words.word1;
    changed = 1;
    if ((words.word1 & 0x1Fu) != 1)
        stageMask |= 1u << stage;
}

int Q_Material::Read(const Q_String& path)
{
    SetDefaults();
    MaterialFile file;
    Q_File stream;
    if (!stream.OpenRead(path))
        return 0;
    FieldReader in(stream);
    in.U32(file.version);
    switch (in.Ok() ? file.version : 0) {
    case 1:
    case 2:
    case 4:
        ReadOldBody(in, file);
        break;
    case 5:
    case 6:
        ReadStageBody(in, file);
        break;
    default:
        // An empty file or a version this reader does not know.
        in.Fail();
        break;
    }
    stream.Close();
    changed = 1;
    if (!in.Ok())
        return 0;

    name = file.name;
    diffuse = file.diffuse;
    ambient = file.ambient;
    emissive = file.emissive;
    if (file.version >= 5) {
        // The full description: colours, sources and every stage as stored.
        specular = file.specular;
        power = file.power;
        textureFactor = file.textureFactor;
        diffuseSource = file.diffuseSource;
        ambientSource = file.ambientSource;
        specularSource = file.specularSource;
        emissiveSource = file.emissiveSource;
        stageMask = file.stageMask;
        for (uint32_t i = 0; i < Q_MATERIAL_STAGES; ++i) {
            stages[i].word1 = file.word1[i];
            stages[i].word2 = file.word2[i];
            // A texture that does not load leaves the stage without texture and
            // with its mask bit clear.
            if (stageMask & (1u << i))
                SetTexture(Q_TextureMgr::LoadTexture(file.textureName[i], Q_MATERIAL_TEXTURE_FLAGS), i);
        }
        return 1;
    }

    // Versions 1, 2 and 4 keep no specular colour and no power.
    if (file.flags & 1)
        SetSingleTexture(Q_TextureMgr::LoadTexture(file.textureName[0], Q_MATERIAL_TEXTURE_FLAGS));
    for (uint32_t i = 0; i < Q_MATERIAL_STAGES; ++i) {
        uint32_t& word = stages[i].word1;
        word = (word & ~Q_STAGE_FILTER_BITS) | file.minFilter << Q_STAGE_MINFILTER_SHIFT |
               file.magFilter << Q_STAGE_MAGFILTER_SHIFT | 1u << Q_STAGE_MIPFILTER_SHIFT;
        if (file.version >= 2)
            word = (word & ~Q_STAGE_ADDRESS_BITS) | file.address << Q_STAGE_ADDRESS_SHIFT;
    }
    if (file.version == 4) {
        diffuseSource = file.diffuseSource;
        ambientSource = file.ambientSource;
        specularSource = file.specularSource;
        emissiveSource = file.emissiveSource;
    }
    return 1;
}

void Q_Material::SetTexture(Q_TextureHandle texture, uint32_t stage)
{
    changed = 1;
    if (stage >= Q_MATERIAL_STAGES)
        return;
    if (Q_TextureMgr::IsValidHandle(texture)) {
        stages[stage].texture = texture;
        stageMask |= 1u << stage;
    } else {
        stages[stage].texture = nullptr;
        stageMask &= ~(1u << stage);
    }
}

void Q_Material::SetSingleTexture(Q_TextureHandle texture)
{
    changed = 1;
    SetTexture(texture, 0);
    if (texture) {
        stages[0].word1 = kSingleWord1;
        stages[0].word2 = kSingleWord2;
        return;
    }
    stages[0].word1 = Q_STAGE_WORD1_DEFAULT;
    stages[0].word2 = Q_StageWord2Default(0);
    if (Rast_ClearMaterial)
        Rast_ClearMaterial();
}

int Q_Material::SetStageTexture(uint32_t stage, Q_TextureHandle texture)
{
    if (!texture)
        return 1;
    if (stage >= Q_MATERIAL_STAGES)
        return 0;
    changed = 1;
    SetTexture(texture, stage);
    stages[stage].word1 = Rasterizer_VoodooFlag ? kStageWord1Voodoo : kStageWord1;
    stages[stage].word2 = stage * 4096u + kStageWord2;
    return 1;
}

void Q_Material::SetTwoTextures(Q_TextureHandle second, Q_TextureHandle first)
{
    changed = 1;
    if (!first) {
        if (second)
            SetTexture(second, 0);
        textureFactor = kWhite;
        return;
    }
    if (!second) {
        textureFactor = kWhite;
        return;
    }
    SetTexture(first, 0);
    SetTexture(second, 1);
    struct Words {
        uint32_t word1, word2;
    };
    // Voodoo cards select the first texture, modulate the second over it and
    // bring the diffuse colour in on a third stage; other cards modulate the
    // first texture with the diffuse colour at once.
    static const Words kVoodoo[3] = {{0x10822u, 0x22u}, {0x10884u, 0x22u}, {0x00484u, 0x01u}};
    static const Words kOther[2] = {{0x00864u, 0x02u}, {0x10884u, 0x22u}};
    const Words* words = Rasterizer_VoodooFlag ? kVoodoo : kOther;
    const uint32_t count = Rasterizer_VoodooFlag ? 3 : 2;
    for (uint32_t i = 0; i < count; ++i) {
        stages[i].word1 = (stages[i].word1 & ~kTwoWord1Bits) | words[i].word1;
        stages[i].word2 = (stages[i].word2 & ~kTwoWord2Bits) | words[i].word2;
    }
    if (Rasterizer_VoodooFlag)
        stageMask |= 1u << 2;
}

int Q_Material::Equals(const Q_Material& other) const
{
    if (!(name == other.name) || stageMask != other.stageMask)
        return 0;
    for (uint32_t i = 0; i < Q_MATERIAL_STAGES; ++i) {
        if (stages[i].texture != other.stages[i].texture || stages[i].word1 != other.stages[i].word1 ||
            stages[i].word2 != other.stages[i].word2)
            return 0;
    }
    return ambientSource == other.ambientSource && diffuseSource == other.diffuseSource &&
                   emissiveSource == other.emissiveSource && specularSource == other.specularSource &&
                   textureFactor.packed == other.textureFactor.packed &&
                   diffuse.packed == other.diffuse.packed && ambient.packed == other.ambient.packed &&
                   specular.packed == other.specular.packed && emissive.packed == other.emissive.packed &&
                   power == other.power
               ? 1
               : 0;
}
