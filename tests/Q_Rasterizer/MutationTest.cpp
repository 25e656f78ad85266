// Damaged copies of good TGA, DDS and material files (from our writers): each
// reader must fail or load cleanly, and no single request may exceed what the
// file's bytes can justify (seen through the allocation watch of Q_Memory).
#include "TextureFixture.h"

#include "AllocationWatch.h"
#include "MatWriter.h"
#include "Mutations.h"
#include "Q_Material.h"

using namespace mutation;

namespace {

// Fixed allowance on top of the bounds that scale with file size, since even a tiny file costs
// some allocations of constant size. For a 140-byte mutant the TGA bound is 4 * 140 + 65536 =
// 66096 bytes.
constexpr std::size_t kSlack = 0x10000;

class MutationTest : public TextureFixture {
  protected:
    void SetUp() override
    {
        // The override hides the fixture's own SetUp, so it has to be called here by hand, before
        // the texture manager is set up.
        TextureFixture::SetUp();
        Q_TextureMgr::Init(256);
    }

    // Gives neighbouring pixels different values in all channels. The casts wrap: at x = 7 red is
    // 280 - 256 = 24, while alpha runs from 200 to 207 for a width of 8.
    static images::ImageRgba Picture(uint32_t width, uint32_t height)
    {
        images::ImageRgba image(width, height);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                image.At(x, y) =
                    images::Rgba(uint8_t(x * 40), uint8_t(y * 30), uint8_t(x ^ y), uint8_t(200 + x));
        return image;
    }
};

} // namespace

TEST_F(MutationTest, DamagedTgaFilesFailOrLoadWithinTheirPixels)
{
    // Both tallies must end above zero; otherwise the loop could pass with mutants that all load
    // or all fail, proving only half of the claim.
    int loaded = 0, failed = 0;
    for (uint32_t bits : {16u, 24u, 32u}) {
        images::TgaOptions options;
        options.bitsPerPixel = bits;
        options.imageId = "id";
        // Only the 24-bit file is stored top row first, so both row orders pass through the
        // loader.
        options.topLeftOrigin = bits == 24;
        const std::vector<uint8_t> good = images::EncodeTga(Picture(6, 5), options);
        MutationPlan plan;
        plan.seed = 30 + bits;
        plan.randomCases = 200;
        plan.everyOffset = false;
        // Offsets in the TGA header: id length, colour map type, image type, x and y origin,
        // width, height and pixel depth.
        plan.fields = {0, 1, 2, 8, 10, 12, 14, 16};
        for (const Mutant& mutant : Mutants(good, plan)) {
            WriteBytes("mutant.tga", mutant.bytes);
            Q_Image image;
            image.Clear();
            image.strFileName = EnginePath("mutant.tga");
            HRESULT result = E_FAIL;
            // Only the load runs inside the lambda, so the file writing and path building around
            // it do not count towards the statistics.
            const AllocationStats stats = Measure([&] { result = Q_TextureMgr::LoadTGA(&image); });
            EXPECT_LE(stats.largest, 4 * mutant.bytes.size() + kSlack) << bits << " bits, " << mutant.what;
            if (result == 0) {
                EXPECT_NE(nullptr, image.pPixels) << mutant.what;
                // Two bytes is the smallest pixel among the depths used, so a loaded picture needs
                // at least that many file bytes per pixel. The cast keeps the product from
                // wrapping: 65535 * 65535 * 2 does not fit in 32 bits.
                EXPECT_LE(uint64_t(image.nWidth) * image.nHeight * 2, mutant.bytes.size()) << mutant.what;
                ++loaded;
            } else {
                EXPECT_EQ(nullptr, image.pPixels) << mutant.what;
                ++failed;
            }
        }
    }
    EXPECT_GT(loaded, 0);
    EXPECT_GT(failed, 0);
}

TEST_F(MutationTest, DamagedDdsFilesFailOrLoadAndLeaveNoSurfaceBehind)
{
    REQUIRE_DEVICE();
    // Baseline for the check after the loops: the fixture may already hold surfaces, so the count
    // is compared with this value and not with zero.
    const int live = IDirectDrawSurface7::GetLiveCount();
    int loaded = 0, failed = 0;
    for (images::DdsFormat format : {images::DdsFormat::A8R8G8B8, images::DdsFormat::R5G6B5,
                                     images::DdsFormat::Dxt1, images::DdsFormat::Dxt5}) {
        images::DdsOptions options;
        options.format = format;
        const std::vector<uint8_t> good = images::EncodeDds(Picture(8, 8), options);
        MutationPlan plan;
        plan.seed = 40 + uint32_t(format);
        plan.cutStep = 7;
        plan.randomCases = 60;
        plan.everyOffset = false;
        plan.fields = {0,
                       images::kDdsOffsetFlags,
                       images::kDdsOffsetHeight,
                       images::kDdsOffsetWidth,
                       images::kDdsOffsetPitch,
                       images::kDdsOffsetMipMapCount,
                       images::kDdsOffsetAlphaBitDepth,
                       images::kDdsOffsetPixelFlags,
                       images::kDdsOffsetFourCC,
                       images::kDdsOffsetBitCount,
                       images::kDdsOffsetBitCount + 4,
                       images::kDdsOffsetCaps};
        for (const Mutant& mutant : Mutants(good, plan)) {
            WriteBytes("mutant.dds", mutant.bytes);
            const Q_String path = EnginePath("mutant.dds");
            Q_TextureHandle handle = nullptr;
            const AllocationStats stats = Measure([&] { handle = Q_TextureMgr::LoadTexture(path, 0); });
            // The factor leaves room for block compression: a DXT1 block of 4 x 4 pixels takes 8
            // bytes in the file and 64 bytes at 32 bits per pixel, eight times as much.
            EXPECT_LE(stats.largest, 16 * mutant.bytes.size() + kSlack) << mutant.what;
            if (handle) {
                ++loaded;
                // A loaded texture must be released before the record count below, which expects
                // zero after successes and failures alike.
                Q_TextureMgr::ReleaseTexture(handle);
            } else {
                ++failed;
            }
            EXPECT_EQ(0u, D3D7_GetTextureRecordCount()) << mutant.what;
            // Stops at the first bad mutant, because a record left behind would make the count
            // fail for the later ones too.
            if (HasFailure())
                return;
        }
    }
    EXPECT_EQ(live, IDirectDrawSurface7::GetLiveCount());
    EXPECT_GT(loaded, 0);
    EXPECT_GT(failed, 0);
}

TEST_F(MutationTest, DamagedMaterialFilesFailOrReadWithinTheirSize)
{
    REQUIRE_DEVICE(); // a file that reads loads its textures
    mat::Material file;
    file.name = u"rock.mat";
    file.texture = u"single.tga";
    // Bits 0 and 7, matching the two stages that get a texture below.
    file.stageMask = 0x81;
    file.stages[0].texture = u"a.tga";
    file.stages[7].texture = u"b.tga";
    int read = 0, failed = 0;
    // The same material is built in each of these versions, with a seed of its own: 51 for version
    // 1, 56 for version 6.
    for (uint32_t version : {1u, 2u, 4u, 5u, 6u}) {
        const std::vector<uint8_t> good = mat::Build(file, version);
        MutationPlan plan;
        plan.seed = 50 + version;
        plan.randomCases = 150;
        plan.fields = {0, 5};
        for (const Mutant& mutant : Mutants(good, plan)) {
            WriteBytes("mutant.mat", mutant.bytes);
            const Q_String path = EnginePath("mutant.mat");
            Q_Material material;
            int ok = 0;
            const AllocationStats stats = Measure([&] { ok = material.Read(path); });
            // The tightest factor of the three tests. Measure covers the whole Read, so texture
            // loads started from within it fall under the same bound.
            EXPECT_LE(stats.largest, 2 * mutant.bytes.size() + kSlack)
                << "version " << version << ", " << mutant.what;
            (ok ? read : failed) += 1;
        }
    }
    EXPECT_GT(read, 0);
    EXPECT_GT(failed, 0);
}
