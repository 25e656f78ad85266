#include "MaterialFiles.h"
#include "Q_Material.h"
#include "Q_Rasterizer.h"
#include "TextureFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// A texture handle the texture manager does not know: presets still set their
// stage words with it, but no stage takes it as its texture.
Q_TextureHandle UnknownTexture()
{
    return reinterpret_cast<Q_TextureHandle>(uintptr_t(0x7E57));
}

// Sets the Voodoo flag for the life of the object.
class VoodooCard {
  public:
    explicit VoodooCard(int32_t flag) : m_previous(Rasterizer_VoodooFlag) { Rasterizer_VoodooFlag = flag; }
    ~VoodooCard() { Rasterizer_VoodooFlag = m_previous; }

  private:
    int32_t m_previous;
};

void ExpectDefaults(const Q_Material& m)
{
    EXPECT_EQ(0u, m.stageMask);
    for (uint32_t i = 0; i < Q_MATERIAL_STAGES; ++i) {
        EXPECT_EQ(nullptr, m.stages[i].texture) << "stage " << i;
        EXPECT_EQ(0x36810044u, m.stages[i].word1) << "stage " << i;
        EXPECT_EQ(i * 4096u + 32u, m.stages[i].word2) << "stage " << i;
    }
    EXPECT_EQ(1u, m.ambientSource);
    EXPECT_EQ(1u, m.diffuseSource);
    EXPECT_EQ(0u, m.emissiveSource);
    EXPECT_EQ(2u, m.specularSource);
    EXPECT_EQ(0xFFFFFFFFu, m.ambient.packed);
    EXPECT_EQ(0xFFFFFFFFu, m.diffuse.packed);
    EXPECT_EQ(0xFF000000u, m.emissive.packed);
    EXPECT_EQ(0x00000000u, m.specular.packed);
    EXPECT_EQ(0.0f, m.power);
    EXPECT_EQ(0xFFFFFFFFu, m.textureFactor.packed);
    EXPECT_EQ(1, m.changed);
}

// A material file with a distinct value in every field.
mat::Material Sample()
{
    mat::Material m;
    m.name = u"stone.mat";
    m.textureFactor = 0x80FF0000u;
    m.diffuse = 0x11223344u;
    m.ambient = 0x55667788u;
    m.specular = 0x80402010u;
    m.emissive = 0xFF010203u;
    m.power = 12.5f;
    m.minFilter = 1;
    m.magFilter = 2;
    m.address = 1;
    m.diffuseSource = 0;
    m.ambientSource = 2;
    m.specularSource = 1;
    m.emissiveSource = 1;
    for (uint32_t i = 0; i < 8; ++i) {
        m.stages[i].word1 = 0x10000000u + i;
        m.stages[i].word2 = 0x100u + i;
    }
    return m;
}

} // namespace

TEST(Q_Material, StartsWithTheDefaultStagesAndColours)
{
    Q_Material material;
    ExpectDefaults(material);
    EXPECT_TRUE(material.name.IsEmpty());
}

TEST(Q_Material, VersionOneSetsTheFiltersOfEveryStageAndNoTexture)
{
    MaterialFolder folder;
    mat::Material file = Sample();
    Q_Material material;
    ASSERT_EQ(1, material.Read(folder.Write("v1.mat", file, 1)));
    EXPECT_EQ("stone.mat", NarrowText(material.name));
    EXPECT_EQ(0u, material.stageMask);
    for (uint32_t i = 0; i < Q_MATERIAL_STAGES; ++i) {
        // Point minification, linear magnification, no mip-mapping, clamp.
        EXPECT_EQ(0x36410044u, material.stages[i].word1) << "stage " << i;
        EXPECT_EQ(i * 4096u + 32u, material.stages[i].word2) << "stage " << i;
        EXPECT_EQ(nullptr, material.stages[i].texture);
    }
    EXPECT_EQ(0x11223344u, material.diffuse.packed);
    EXPECT_FLOAT_EQ(0x22 / 255.0f, material.diffuse.r);
    EXPECT_EQ(0x55667788u, material.ambient.packed);
    EXPECT_EQ(0xFF010203u, material.emissive.packed);
    // Version 1 has no colour sources.
    EXPECT_EQ(1u, material.diffuseSource);
    EXPECT_EQ(2u, material.specularSource);
}

TEST(Q_Material, VersionTwoAlsoSetsTheAddressMode)
{
    MaterialFolder folder;
    mat::Material file = Sample();
    file.minFilter = 2;
    file.magFilter = 2;
    file.address = 1;
    Q_Material material;
    ASSERT_EQ(1, material.Read(folder.Write("v2.mat", file, 2)));
    for (uint32_t i = 0; i < Q_MATERIAL_STAGES; ++i)
        EXPECT_EQ(0x16810044u, material.stages[i].word1) << "stage " << i;
}

TEST(Q_Material, VersionFourAlsoReadsTheColourSources)
{
    MaterialFolder folder;
    Q_Material material;
    ASSERT_EQ(1, material.Read(folder.Write("v4.mat", Sample(), 4)));
    EXPECT_EQ(0u, material.diffuseSource);
    EXPECT_EQ(2u, material.ambientSource);
    EXPECT_EQ(1u, material.specularSource);
    EXPECT_EQ(1u, material.emissiveSource);
    EXPECT_EQ(0x16410044u, material.stages[7].word1);
}

TEST(Q_Material, OnlyTheStageVersionsKeepSpecularAndPower)
{
    struct Case {
        uint32_t version;
        uint32_t specular;
        float power;
    };
    const Case cases[] = {
        {1, 0, 0.0f}, {2, 0, 0.0f}, {4, 0, 0.0f}, {5, 0x80402010u, 12.5f}, {6, 0x80402010u, 12.5f}};
    MaterialFolder folder;
    for (const Case& c : cases) {
        Q_Material material;
        ASSERT_EQ(1, material.Read(folder.Write("m.mat", Sample(), c.version))) << "version " << c.version;
        EXPECT_EQ(c.specular, material.specular.packed) << "version " << c.version;
        EXPECT_EQ(c.power, material.power) << "version " << c.version;
        EXPECT_EQ(0x11223344u, material.diffuse.packed) << "version " << c.version;
    }
}

TEST(Q_Material, VersionSixReadsTheTextureFactorAfterTheName)
{
    MaterialFolder folder;
    Q_Material material;
    ASSERT_EQ(1, material.Read(folder.Write("v6.mat", Sample(), 6)));
    EXPECT_EQ("stone.mat", NarrowText(material.name));
    EXPECT_EQ(0x80FF0000u, material.textureFactor.packed);
    EXPECT_EQ(0x11223344u, material.diffuse.packed);
    EXPECT_EQ(0x10000007u, material.stages[7].word1);
}

TEST(Q_Material, StringsMayBeStoredAsAnsiText)
{
    MaterialFolder folder;
    mat::Material file = Sample();
    file.stringForm = mat::StringForm::Ansi;
    file.name = u"p\u00e9tale.mat";
    Q_Material material;
    ASSERT_EQ(1, material.Read(folder.Write("ansi.mat", file, 5)));
    EXPECT_TRUE(material.name == Q_String(u"p\u00e9tale.mat"));
    EXPECT_EQ(0x10000007u, material.stages[7].word1);
}

TEST(Q_Material, EveryShortenedFileFailsAndLeavesTheDefaults)
{
    MaterialFolder folder;
    mat::Material file = Sample();
    file.texture = u"single.tga"; // versions 1, 2, 4: a texture name after the flags
    file.stageMask = 0x81;        // versions 5, 6: names after stages 0 and 7
    file.stages[0].texture = u"a.tga";
    file.stages[7].texture = u"b.tga";
    for (uint32_t version : {1u, 2u, 4u, 5u, 6u}) {
        std::vector<uint8_t> whole = mat::Build(file, version);
        for (size_t size = 0; size < whole.size(); ++size) {
            std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
            Q_Material material;
            material.name = u"kept.mat";
            ASSERT_EQ(0, material.Read(folder.WriteBytes("short.mat", part)))
                << "version " << version << ", " << size << " of " << whole.size() << " bytes";
            ExpectDefaults(material);
            EXPECT_EQ("kept.mat", NarrowText(material.name));
            if (HasFailure())
                return;
        }
    }
}

TEST(Q_Material, ValuesOutOfRangeFailTheRead)
{
    struct Case {
        const char* what;
        uint32_t version;
        std::function<void(mat::Material&)> damage;
    };
    const Case cases[] = {
        {"min filter 4", 1, [](mat::Material& m) { m.minFilter = 4; }},
        {"mag filter 4", 2, [](mat::Material& m) { m.magFilter = 4; }},
        {"mag filter 0xFFFFFFFF", 4, [](mat::Material& m) { m.magFilter = 0xFFFFFFFFu; }},
        {"address mode 8", 2, [](mat::Material& m) { m.address = 8; }},
        {"diffuse source 3", 4, [](mat::Material& m) { m.diffuseSource = 3; }},
        {"ambient source 3", 5, [](mat::Material& m) { m.ambientSource = 3; }},
        {"specular source 0x80000000", 6, [](mat::Material& m) { m.specularSource = 0x80000000u; }},
        {"emissive source 3", 6, [](mat::Material& m) { m.emissiveSource = 3; }},
    };
    MaterialFolder folder;
    for (const Case& c : cases) {
        mat::Material file = Sample();
        c.damage(file);
        Q_Material material;
        EXPECT_EQ(0, material.Read(folder.Write("bad.mat", file, c.version))) << c.what;
        ExpectDefaults(material);
        EXPECT_TRUE(material.name.IsEmpty()) << c.what;
    }
}

TEST(Q_Material, LargestValuesInRangeAreRead)
{
    MaterialFolder folder;
    mat::Material file = Sample();
    file.minFilter = 3;
    file.magFilter = 0;
    file.address = 7;
    file.diffuseSource = 2;
    Q_Material material;
    ASSERT_EQ(1, material.Read(folder.Write("edge.mat", file, 4)));
    EXPECT_EQ(0x74C10044u, material.stages[0].word1);
    EXPECT_EQ(2u, material.diffuseSource);
}

TEST(Q_Material, DamagedStringsAndUnknownVersionsFail)
{
    MaterialFolder folder;
    // The name's unit count claims far more than the file holds.
    std::vector<uint8_t> hugeName = mat::Build(Sample(), 5);
    hugeName[5] = 0xFF;
    hugeName[6] = 0xFF;
    hugeName[7] = 0xFF;
    hugeName[8] = 0x7F;
    // A texture name that claims 1000 units and ends the file.
    mat::Material withTexture = Sample();
    withTexture.texture = u"t.tga";
    std::vector<uint8_t> hugeTexture = mat::Build(withTexture, 1);
    const size_t textureCount = hugeTexture.size() - 2 * 6 - 4;
    hugeTexture[textureCount] = 0xE8;
    hugeTexture[textureCount + 1] = 0x03;

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"huge name", hugeName},
        {"huge texture name", hugeTexture},
        {"version 0", mat::Build(Sample(), 0)},
        {"version 3", mat::Build(Sample(), 3)},
        {"version 7", mat::Build(Sample(), 7)},
        {"version 0xFFFFFFFF", mat::Build(Sample(), 0xFFFFFFFFu)},
        {"version 3 with a body",
         [] {
             std::vector<uint8_t> bytes = mat::Build(Sample(), 5);
             bytes[0] = 3;
             return bytes;
         }()},
    };
    for (const Case& c : cases) {
        Q_Material material;
        EXPECT_EQ(0, material.Read(folder.WriteBytes("bad.mat", c.bytes))) << c.what;
        ExpectDefaults(material);
        EXPECT_TRUE(material.name.IsEmpty()) << c.what;
    }
}

TEST(Q_Material, MissingFileFails)
{
    MaterialFolder folder;
    Q_Material material;
    EXPECT_EQ(0, material.Read(EnginePath(folder.Root() / "none.mat")));
    EXPECT_EQ(0, material.Read(folder.Folder()));
    ExpectDefaults(material);
}

TEST(Q_Material, SetStageTextureRefusesStagesPastSevenAndIgnoresNullTextures)
{
    Q_Material material;
    EXPECT_EQ(0, material.SetStageTexture(8, UnknownTexture()));
    EXPECT_EQ(1, material.SetStageTexture(3, nullptr));
    ExpectDefaults(material);
}

TEST(Q_Material, SetStageTextureModulatesTwiceExceptOnVoodooCards)
{
    struct Case {
        int32_t voodoo;
        uint32_t word1;
    };
    for (const Case& c : {Case{0, 0x16810885u}, Case{1, 0x16810884u}}) {
        VoodooCard card(c.voodoo);
        Q_Material material;
        material.changed = 0;
        EXPECT_EQ(1, material.SetStageTexture(3, UnknownTexture()));
        EXPECT_EQ(c.word1, material.stages[3].word1);
        EXPECT_EQ(3u * 4096u + 0x22u, material.stages[3].word2);
        EXPECT_EQ(1, material.changed);
        // A texture the manager does not know is not kept.
        EXPECT_EQ(nullptr, material.stages[3].texture);
        EXPECT_EQ(0u, material.stageMask);
    }
}

TEST(Q_Material, SetSingleTextureSetsStageZeroOrPutsItBack)
{
    Q_Material material;
    material.SetSingleTexture(UnknownTexture());
    EXPECT_EQ(0x36800884u, material.stages[0].word1);
    EXPECT_EQ(2u, material.stages[0].word2);
    EXPECT_EQ(0x36810044u, material.stages[1].word1);
    // Without a texture stage 0 goes back to its default; the rasterizer is
    // not running, so there is no device material to clear.
    material.SetSingleTexture(nullptr);
    ExpectDefaults(material);
}

TEST(Q_Material, SetTwoTexturesKeepsFiltersAndCoordinateGeneration)
{
    struct Case {
        int32_t voodoo;
        uint32_t stages;
        uint32_t word1[3];
        uint32_t word2[3];
        uint32_t mask;
    };
    const Case cases[] = {
        {0, 2, {0xFFC00864u, 0xFFC10884u}, {0xFFFF0C02u, 0xFFFF0C22u}, 0u},
        {1, 3, {0xFFC10822u, 0xFFC10884u, 0xFFC00484u}, {0xFFFF0C22u, 0xFFFF0C22u, 0xFFFF0C01u}, 1u << 2},
    };
    for (const Case& c : cases) {
        VoodooCard card(c.voodoo);
        Q_Material material;
        for (Q_MaterialStage& stage : material.stages) {
            stage.word1 = 0xFFFFFFFFu;
            stage.word2 = 0xFFFFFFFFu;
        }
        material.textureFactor.SetARGB(0x12345678u);
        material.SetTwoTextures(UnknownTexture(), UnknownTexture());
        for (uint32_t i = 0; i < c.stages; ++i) {
            EXPECT_EQ(c.word1[i], material.stages[i].word1) << "voodoo " << c.voodoo << " stage " << i;
            EXPECT_EQ(c.word2[i], material.stages[i].word2) << "voodoo " << c.voodoo << " stage " << i;
        }
        EXPECT_EQ(0xFFFFFFFFu, material.stages[c.stages].word1);
        EXPECT_EQ(c.mask, material.stageMask);
        // The texture factor stays when both textures are given.
        EXPECT_EQ(0x12345678u, material.textureFactor.packed);
    }
}

TEST(Q_Material, SetTwoTexturesWithoutTheFirstMakesTheTextureFactorWhite)
{
    Q_Material material;
    material.textureFactor.SetARGB(0x12345678u);
    material.SetTwoTextures(UnknownTexture(), nullptr);
    EXPECT_EQ(0xFFFFFFFFu, material.textureFactor.packed);
    EXPECT_EQ(0x36810044u, material.stages[0].word1);

    material.textureFactor.SetARGB(0x12345678u);
    material.SetTwoTextures(nullptr, UnknownTexture());
    EXPECT_EQ(0xFFFFFFFFu, material.textureFactor.packed);
    EXPECT_EQ(0x36810044u, material.stages[0].word1);
}

TEST(Q_Material, EqualsComparesEverythingThatShows)
{
    Q_Material a, b;
    a.name = u"same.mat";
    b.name = u"SAME.MAT"; // names compare as the program does, ignoring case
    EXPECT_EQ(1, a.Equals(b));
    b.changed = 0; // not part of what shows
    EXPECT_EQ(1, a.Equals(b));

    const std::function<void(Q_Material&)> changes[] = {
        [](Q_Material& m) { m.power = 1.0f; },
        [](Q_Material& m) { m.name = u"other.mat"; },
        [](Q_Material& m) { m.stageMask = 1; },
        [](Q_Material& m) { m.stages[7].word2 = 0; },
        [](Q_Material& m) { m.stages[2].texture = UnknownTexture(); },
        [](Q_Material& m) { m.emissiveSource = 2; },
        [](Q_Material& m) { m.textureFactor.SetARGB(0xFF000000u); },
        [](Q_Material& m) { m.specular.SetARGB(0x01000000u); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        Q_Material c = a;
        changes[i](c);
        EXPECT_EQ(0, a.Equals(c)) << "change " << i;
        EXPECT_EQ(0, c.Equals(a)) << "change " << i;
    }
}

// Materials whose files name textures: the textures load through the texture
// manager of a running rasterizer.
class Q_MaterialOnDevice : public TextureFixture {
  protected:
    // A 4 x 4 texture in the data folder; its engine path.
    Q_String Texture(const char* name)
    {
        return WriteTga(name, images::ImageRgba(4, 4, images::Rgba(200, 100, 50)));
    }

    static std::u16string Wide(const Q_String& text) { return std::u16string(text.GetWide()); }
};

TEST_F(Q_MaterialOnDevice, VersionFiveLoadsTheTexturesOfItsStagesAndDropsTheMissingOnes)
{
    REQUIRE_DEVICE();
    mat::Material file = Sample();
    file.stageMask = 0x28;
    file.stages[3].texture = Wide(Texture("rock.tga"));
    file.stages[5].texture = Wide(EnginePath("missing.tga"));
    MaterialFolder folder;
    Q_Material material;
    ASSERT_EQ(1, material.Read(folder.Write("v5.mat", file, 5)));
    EXPECT_EQ("stone.mat", NarrowText(material.name));
    // Every stage's words were found where they belong, those after the names included.
    for (uint32_t i = 0; i < Q_MATERIAL_STAGES; ++i) {
        EXPECT_EQ(0x10000000u + i, material.stages[i].word1) << "stage " << i;
        EXPECT_EQ(0x100u + i, material.stages[i].word2) << "stage " << i;
    }
    EXPECT_EQ(1, Q_TextureMgr::IsValidHandle(material.stages[3].texture));
    EXPECT_NE(nullptr, SurfaceOf(material.stages[3].texture));
    // The texture that does not load leaves its stage without texture and bit.
    EXPECT_EQ(nullptr, material.stages[5].texture);
    EXPECT_EQ(0x08u, material.stageMask);
    EXPECT_EQ(1u, material.emissiveSource);
}

TEST_F(Q_MaterialOnDevice, VersionOneUsesItsTextureOnStageZeroWithTheFilesFilters)
{
    REQUIRE_DEVICE();
    mat::Material file = Sample();
    file.texture = Wide(Texture("bark.tga"));
    MaterialFolder folder;
    Q_Material material;
    ASSERT_EQ(1, material.Read(folder.Write("v1.mat", file, 1)));
    EXPECT_EQ(1, Q_TextureMgr::IsValidHandle(material.stages[0].texture));
    EXPECT_EQ(1u, material.stageMask);
    // Texture x diffuse in colour and alpha, point minification, linear magnification.
    EXPECT_EQ(0x36400884u, material.stages[0].word1);
    EXPECT_EQ(2u, material.stages[0].word2);
    EXPECT_EQ(0x36410044u, material.stages[1].word1);

    // The same file with a texture that is not there: stage 0 as by default.
    file.texture = Wide(EnginePath("none.tga"));
    ASSERT_EQ(1, material.Read(folder.Write("v1.mat", file, 1)));
    EXPECT_EQ(nullptr, material.stages[0].texture);
    EXPECT_EQ(0u, material.stageMask);
    EXPECT_EQ(0x36410044u, material.stages[0].word1);
    EXPECT_EQ(32u, material.stages[0].word2);
}

TEST_F(Q_MaterialOnDevice, ADamagedFileLoadsNoTexture)
{
    REQUIRE_DEVICE();
    mat::Material file = Sample();
    file.stageMask = 0x01;
    file.stages[0].texture = Wide(Texture("moss.tga"));
    std::vector<uint8_t> bytes = mat::Build(file, 6);
    bytes.resize(bytes.size() - 1);
    MaterialFolder folder;
    const uint32_t before = Q_TextureMgr::GetTextureCount();
    Q_Material material;
    EXPECT_EQ(0, material.Read(folder.WriteBytes("short.mat", bytes)));
    EXPECT_EQ(before, Q_TextureMgr::GetTextureCount());
    EXPECT_EQ(0u, material.stageMask);
}

TEST_F(Q_MaterialOnDevice, TwoTexturesOnAVoodooCardUseThreeStages)
{
    REQUIRE_DEVICE();
    Q_TextureHandle first = Q_TextureMgr::LoadTexture(Texture("a.tga"), 0);
    Q_TextureHandle second = Q_TextureMgr::LoadTexture(Texture("b.tga"), 0);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    for (int32_t voodoo : {0, 1}) {
        VoodooCard card(voodoo);
        Q_Material material;
        material.SetTwoTextures(second, first);
        EXPECT_EQ(first, material.stages[0].texture);
        EXPECT_EQ(second, material.stages[1].texture);
        EXPECT_EQ(voodoo ? 0x07u : 0x03u, material.stageMask) << "voodoo " << voodoo;
    }
    Q_Material material;
    EXPECT_EQ(1, material.SetStageTexture(4, first));
    EXPECT_EQ(first, material.stages[4].texture);
    EXPECT_EQ(0x10u, material.stageMask);
    material.SetTexture(nullptr, 4);
    EXPECT_EQ(0u, material.stageMask);
}
