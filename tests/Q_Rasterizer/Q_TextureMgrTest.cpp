/*
 * Checks the texture manager from reading TGA files into pixel words to sharing, holding and
 * destroying textures. SetUp gives the image buffers a side of 256; the reading tests then go
 * through Read and need no device, while those that create textures call REQUIRE_DEVICE first.
 * Loading a name again adds an owner to the same handle, and ReleaseTexture answers 0 as long as
 * further releases are due and 1 once the caller has nothing left to give up. The folder, the DDS
 * switch and the working directory are shared state, which the tests that depend on them set
 * explicitly.
 */
#include "TextureFixture.h"

#include "Q_CpuTexture.h"
#include "Q_StartPaths.h"

#include <cstring>

using images::ImageRgba;
using images::Rgba;
using images::TgaOptions;

namespace {

class Q_TextureMgrTest : public TextureFixture {
  protected:
    // The base class goes first. The side of 256 is what the later checks of GetBufferSide start
    // from.
    void SetUp() override
    {
        TextureFixture::SetUp();
        Q_TextureMgr::Init(256);
    }

    // Clears the image before loading, so that a pixel pointer from an earlier read can't pass for
    // a result of this one. LoadTGA takes the path from the image itself; 0 means success.
    HRESULT Read(const Q_String& path, Q_Image& image)
    {
        image.Clear();
        image.strFileName = path;
        return Q_TextureMgr::LoadTGA(&image);
    }

    // Four different colours with four different alphas, so that swapped rows, columns or channels
    // show up. The colour bytes are 0xF8 or 0, which survive the cut to five bits in a 16-bit
    // file.
    static ImageRgba Quad()
    {
        ImageRgba image(2, 2);
        image.At(0, 0) = Rgba(0xF8, 0x00, 0x00, 0x11);
        image.At(1, 0) = Rgba(0x00, 0xF8, 0x00, 0x22);
        image.At(0, 1) = Rgba(0x00, 0x00, 0xF8, 0x33);
        image.At(1, 1) = Rgba(0xF8, 0xF8, 0xF8, 0x44);
        return image;
    }
};

// Counts the calls of a fill callback and gives a 2 x 2 opaque red image.
struct FillCounter {
    int calls = 0;
    // What Fill returns: 1 accepts the image, 0 refuses it.
    int answer = 1;
    // Red is in the top byte and alpha in the lowest, the same order in which LoadTGA delivers its
    // pixels.
    uint32_t pixels[4] = {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};

    // Static so that it fits a plain callback; the user pointer brings the object back.
    static int32_t Fill(Q_Image* image, void* user)
    {
        auto* self = static_cast<FillCounter*>(user);
        ++self->calls;
        image->nWidth = image->nHeight = 2;
        image->nBitsPerPixel = 32;
        image->nFormat = Q_TEXFORMAT_ARGB32;
        image->bAlpha = 1;
        // Hands out a pointer to the member array, not a copy, so the FillCounter has to live as
        // long as the image is read.
        image->pPixels = self->pixels;
        return self->answer;
    }
};

} // namespace

TEST_F(Q_TextureMgrTest, TgaDepthsBecomePixelWordsAndFormatCodes)
{
    struct Case {
        uint32_t bits;
        int32_t format;
        int32_t alpha;
        uint32_t firstPixel;
    };
    // Pixels always arrive as 32-bit words, whatever the depth of the file, while nBitsPerPixel
    // keeps the file's own depth. The first pixel (F8, 00, 00, alpha 11) becomes 0xF8000011 from
    // 32 bits; 24 bits carry no alpha, so FF is filled in.
    const Case cases[] = {
        {32, Q_TEXFORMAT_ARGB32, 1, 0xF8000011},
        {24, Q_TEXFORMAT_XRGB32, 0, 0xF80000FF},
        {16, Q_TEXFORMAT_RGB565, 0, 0xF8000080}, // 5 bits each, low bits 0, alpha 0x80
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        TgaOptions options;
        options.bitsPerPixel = c.bits;
        Q_Image image;
        ASSERT_EQ(Read(WriteTga("depth.tga", Quad(), options), image), 0);
        EXPECT_EQ(image.nWidth, 2u);
        EXPECT_EQ(image.nHeight, 2u);
        EXPECT_EQ(image.nBitsPerPixel, c.bits);
        EXPECT_EQ(image.nFormat, c.format);
        EXPECT_EQ(image.bAlpha, c.alpha);
        ASSERT_NE(image.pPixels, nullptr);
        EXPECT_EQ(image.pPixels[0], c.firstPixel);
    }
}

TEST_F(Q_TextureMgrTest, RowsComeTopFirstWhateverTheFilesOrigin)
{
    for (bool topLeft : {false, true}) {
        TgaOptions options;
        options.topLeftOrigin = topLeft;
        Q_Image image;
        ASSERT_EQ(Read(WriteTga("rows.tga", Quad(), options), image), 0);
        EXPECT_EQ(image.pPixels[0], Quad().At(0, 0)) << topLeft;
        // Index 2 starts the second row of the 2 x 2 image; a picture read upside down would have
        // it at index 0.
        EXPECT_EQ(image.pPixels[2], Quad().At(0, 1)) << topLeft;
    }
}

TEST_F(Q_TextureMgrTest, ImageIdIsSkipped)
{
    TgaOptions options;
    // The TGA header takes 18 bytes and the ID ten more. Reading from offset 18 would take the
    // digits for colours.
    options.imageId = "0123456789"; // pixels from offset 28
    Q_Image image;
    ASSERT_EQ(Read(WriteTga("id.tga", Quad(), options), image), 0);
    EXPECT_EQ(image.pPixels[3], Quad().At(1, 1));
}

TEST_F(Q_TextureMgrTest, BadTgaFilesFailToLoadCleanly)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Encodes a valid 4 x 4 image unless told otherwise; the cases below then damage its options
    // or single bytes.
    auto encode = [](TgaOptions options, ImageRgba image = ImageRgba(4, 4, Rgba(1, 2, 3))) {
        return images::EncodeTga(image, options);
    };
    TgaOptions rle;
    rle.rle = true;
    TgaOptions mapped;
    mapped.colorMapType = 1;
    mapped.colorMapLength = 2;
    TgaOptions grey;
    grey.bitsPerPixel = 8;
    TgaOptions eightBitTrueColour;
    eightBitTrueColour.bitsPerPixel = 8;
    // Image type 2 is uncompressed true colour, which sets this case apart from the grey one of
    // the same depth.
    eightBitTrueColour.imageType = 2;
    std::vector<uint8_t> depth15 = encode({});
    // Byte 16 of a TGA header is the pixel depth.
    depth15[16] = 15;
    std::vector<uint8_t> truncated = encode({});
    truncated.resize(truncated.size() - 1);
    std::vector<uint8_t> wider = encode({});
    // Width is in bytes 12 and 13 and height in 14 and 15, low byte first, so this changes a width
    // of 4 to 255.
    wider[12] = 0xFF; // 255 x 4 announced, 4 x 4 stored
    std::vector<uint8_t> huge = encode({});
    // 65535 * 65535 pixels still fit in 32 bits, but four bytes for each of them do not, so a size
    // check done in 32 bits would wrap round.
    huge[12] = huge[13] = huge[14] = huge[15] = 0xFF;
    std::vector<uint8_t> noWidth = encode({});
    noWidth[12] = 0;
    std::vector<uint8_t> longId = encode({});
    // Byte 0 is the length of the ID; 200 is more than the 64 bytes that 4 x 4 pixels take at
    // most.
    longId[0] = 200; // the ID runs past the end
    std::vector<uint8_t> header = encode({});
    // One byte less than a full header.
    header.resize(17);

    const Case cases[] = {
        {"run-length pixels", encode(rle)},
        {"a colour map", encode(mapped)},
        {"grey levels", encode(grey)},
        {"8 bits of true colour", encode(eightBitTrueColour)},
        {"15 bits per pixel", depth15},
        {"one byte short", truncated},
        {"a wider header than pixels", wider},
        {"65535 x 65535 announced", huge},
        {"no width", noWidth},
        {"an ID past the end", longId},
        {"a short header", header},
        {"an empty file", {}},
    };
    for (const Case& c : cases) {
        WriteBytes("bad.tga", c.bytes);
        Q_Image image;
        // The side staying at 256 means that the announced size is checked against the file before
        // the buffers grow; otherwise a damaged header could demand a huge allocation.
        EXPECT_EQ(Read(EnginePath("bad.tga"), image), E_FAIL) << c.what;
        EXPECT_EQ(image.pPixels, nullptr) << c.what;
        EXPECT_EQ(Q_TextureMgr::GetBufferSide(), 256u) << c.what;
    }
    Q_Image image;
    EXPECT_EQ(Read(EnginePath("missing.tga"), image), E_FAIL);
}

TEST_F(Q_TextureMgrTest, LargerImagesGrowTheBuffersToTheirPixels)
{
    ImageRgba wide(300, 1, Rgba(9, 8, 7));
    wide.At(299, 0) = Rgba(1, 2, 3);
    Q_Image image;
    ASSERT_EQ(Read(WriteTga("wide.tga", wide), image), 0);
    // The buffers are square and take the larger of width and height, so a 300 x 1 image raises
    // the side from 256 to 300.
    EXPECT_EQ(Q_TextureMgr::GetBufferSide(), 300u);
    EXPECT_EQ(image.pPixels[299], 0x010203FFu);
    // A square image of the new side still fits.
    ASSERT_EQ(Read(WriteTga("square.tga", ImageRgba(300, 300, Rgba(5, 5, 5))), image), 0);
    EXPECT_EQ(image.pPixels[300 * 300 - 1], 0x050505FFu);
    // A side of 0 is refused. A smaller side than the present one succeeds without shrinking, so
    // 64 leaves 300 in place.
    EXPECT_EQ(Q_TextureMgr::GrowBuffers(0), 0);
    EXPECT_EQ(Q_TextureMgr::GrowBuffers(64), 1);
    EXPECT_EQ(Q_TextureMgr::GetBufferSide(), 300u);
    // Init with 0 leaves no buffers, and its answer is 0 as well.
    EXPECT_EQ(Q_TextureMgr::Init(0), 0);
    EXPECT_EQ(Q_TextureMgr::GetBufferSide(), 0u);
}

TEST_F(Q_TextureMgrTest, SameNameIsSharedUntilTheLastRelease)
{
    REQUIRE_DEVICE();
    const Q_String path = WriteTga("shared.tga", Quad());
    Q_TextureHandle first = Q_TextureMgr::LoadTexture(path, 0);
    ASSERT_NE(first, nullptr);
    Q_TextureHandle second = Q_TextureMgr::LoadTexture(path, 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(Q_TextureMgr::GetTextureCount(), 1u);
    EXPECT_EQ(D3D7_GetTextureRecordCount(), 1u);
    // Two loads made two owners. The first release answers 0 and the texture stays; the second
    // answers 1 and takes its record along.
    EXPECT_EQ(Q_TextureMgr::ReleaseTexture(first), 0);
    EXPECT_NE(Q_TextureMgr::GetTexture(first), nullptr);
    EXPECT_EQ(Q_TextureMgr::ReleaseTexture(first), 1);
    EXPECT_EQ(Q_TextureMgr::GetTexture(first), nullptr);
    EXPECT_EQ(D3D7_GetTextureRecordCount(), 0u);
    // A null handle counts as gone already, so a loop that releases until the answer is 1 comes to
    // an end.
    EXPECT_EQ(Q_TextureMgr::ReleaseTexture(nullptr), 1);
    EXPECT_EQ(Q_TextureMgr::LoadTexture(Q_String(""), 0), nullptr);
}

TEST_F(Q_TextureMgrTest, HeldTextureOutlivesOwnersThatReleaseUntilItIsGone)
{
    REQUIRE_DEVICE();
    const Q_String path = WriteTga("held.tga", Quad());
    Q_TextureHandle texture = Q_TextureMgr::LoadTexture(path, 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(Q_TextureMgr::LoadTexture(path, 0), texture); // a second owner
    // The hold counts beside the two owners, which makes three references in total.
    ASSERT_EQ(Q_TextureMgr::HoldTexture(texture), 1);

    // An owner that gives up everything it can stops at the hold.
    int releases = 0;
    // Goes from three references to two and then to one, with the answer 0 both times. The third
    // call finds just the hold left: it answers 1 but takes nothing away, so releasing again can't
    // destroy the texture.
    while (!Q_TextureMgr::ReleaseTexture(texture))
        ++releases;
    EXPECT_EQ(releases, 2);
    EXPECT_EQ(Q_TextureMgr::ReleaseTexture(texture), 1);
    ASSERT_NE(Q_TextureMgr::GetTexture(texture), nullptr);
    EXPECT_EQ(D3D7_GetTextureRecordCount(), 1u);

    // The next load of the name shares the held texture and owns it alone
    // once the hold is dropped.
    EXPECT_EQ(Q_TextureMgr::LoadTexture(path, 0), texture);
    // Answers 0 because the new owner still has the texture. The second drop finds no hold and
    // must not take the owner's reference instead; the release after it therefore still destroys
    // the texture.
    EXPECT_EQ(Q_TextureMgr::DropHeldTexture(texture), 0);
    EXPECT_EQ(Q_TextureMgr::DropHeldTexture(texture), 0); // no hold left
    EXPECT_EQ(Q_TextureMgr::ReleaseTexture(texture), 1);
    EXPECT_EQ(Q_TextureMgr::GetTexture(texture), nullptr);
    EXPECT_EQ(D3D7_GetTextureRecordCount(), 0u);
}

TEST_F(Q_TextureMgrTest, DroppingTheLastHoldOfAnUnownedTextureDestroysIt)
{
    REQUIRE_DEVICE();
    const Q_String path = WriteTga("dropped.tga", Quad());
    Q_TextureHandle texture = Q_TextureMgr::LoadTexture(path, 0);
    ASSERT_NE(texture, nullptr);
    {
        // Drops its holds when it goes out of scope at the end of this block.
        Q_HeldTextures held;
        held.Add(texture);
        held.Add(texture); // held once
        held.Add(nullptr);
        // One owner and one hold: the first release removes the owner and answers 0, the second
        // stops at the hold and answers 1. Had the repeated Add counted, a single drop would not
        // free the texture.
        EXPECT_EQ(Q_TextureMgr::ReleaseTexture(texture), 0);
        EXPECT_EQ(Q_TextureMgr::ReleaseTexture(texture), 1);
        EXPECT_NE(Q_TextureMgr::GetTexture(texture), nullptr);
    }
    EXPECT_EQ(Q_TextureMgr::GetTexture(texture), nullptr);
    EXPECT_EQ(D3D7_GetTextureRecordCount(), 0u);
    // Once the texture is gone, holding it fails with 0, while dropping answers 1, as a release
    // would.
    EXPECT_EQ(Q_TextureMgr::HoldTexture(texture), 0);
    EXPECT_EQ(Q_TextureMgr::DropHeldTexture(texture), 1);
}

TEST_F(Q_TextureMgrTest, HandlesOfGoneTexturesFindNothing)
{
    REQUIRE_DEVICE();
    const Q_String a = WriteTga("a.tga", Quad());
    const Q_String b = WriteTga("b.tga", Quad());
    Q_TextureHandle released = Q_TextureMgr::LoadTexture(a, 0);
    ASSERT_NE(released, nullptr);
    ASSERT_EQ(Q_TextureMgr::ReleaseTexture(released), 1);
    // A new texture takes the freed slot but not the old handle.
    Q_TextureHandle reused = Q_TextureMgr::LoadTexture(b, 0);
    ASSERT_NE(reused, nullptr);
    EXPECT_NE(reused, released);
    EXPECT_EQ(Q_TextureMgr::GetTexture(released), nullptr);
    EXPECT_EQ(Q_TextureMgr::IsValidHandle(released), 0);
    // A stale handle is answered as already released and must not touch the texture now in its
    // slot, which the next check confirms.
    EXPECT_EQ(Q_TextureMgr::ReleaseTexture(released), 1);
    EXPECT_NE(Q_TextureMgr::GetTexture(reused), nullptr);

    // A handle kept across a shut-down finds nothing, also after a new start.
    Rasterizer_Shutdown();
    EXPECT_EQ(Q_TextureMgr::GetTexture(reused), nullptr);
    EXPECT_EQ(Q_TextureMgr::ReleaseTexture(reused), 1);
    ASSERT_GE(StartDevice(), 0);
    // Loaded after the restart, so that there is a live texture which the old handle could wrongly
    // find.
    Q_TextureHandle fresh = Q_TextureMgr::LoadTexture(a, 0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Q_TextureMgr::GetTexture(reused), nullptr);
    EXPECT_EQ(Q_TextureMgr::IsValidHandle(reused), 0);
    EXPECT_EQ(Q_TextureMgr::IsValidHandle(fresh), 1);
    EXPECT_EQ(Q_TextureMgr::IsValidHandle(nullptr), 0);
}

// Releases the record through the texture object, behind the manager's back. The object stays
// usable but answers with 0, null or E_FAIL until the manager's own release removes its entry.
TEST_F(Q_TextureMgrTest, WrapperOfAReleasedRecordAnswersNothing)
{
    REQUIRE_DEVICE();
    Q_TextureHandle handle = Q_TextureMgr::LoadTexture(WriteTga("w.tga", Quad()), 0);
    Q_Texture* texture = Q_TextureMgr::GetTexture(handle);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Release(), 1);
    EXPECT_EQ(texture->GetWidth(), 0u);
    EXPECT_EQ(texture->GetSurface(), nullptr);
    EXPECT_EQ(texture->SetToStage(0), E_FAIL);
    // Left unfilled, since UpdatePixels is expected to fail without reading it.
    uint32_t pixels[4];
    EXPECT_EQ(texture->UpdatePixels(pixels), E_FAIL);
    EXPECT_EQ(Q_TextureMgr::ReleaseTexture(handle), 1);
    EXPECT_EQ(Q_TextureMgr::GetTexture(handle), nullptr);
}

TEST_F(Q_TextureMgrTest, BadFilesGiveNullHandlesAndNoFatalError)
{
    REQUIRE_DEVICE();
    TgaOptions eightBit;
    eightBit.bitsPerPixel = 8;
    eightBit.imageType = 2;
    std::vector<uint8_t> shortDds = images::EncodeDds(ImageRgba(8, 8, Rgba(1, 2, 3)));
    // Takes four bytes off the end, so the header promises more than the file holds.
    shortDds.resize(shortDds.size() - 4);
    WriteBytes("short.dds", shortDds);
    const Q_String names[] = {WriteTga("eight.tga", ImageRgba(4, 4), eightBit), EnginePath("short.dds"),
                              EnginePath("missing.tga")};
    for (const Q_String& name : names) {
        EXPECT_EQ(Q_TextureMgr::LoadTexture(name, 0), nullptr) << name.GetAnsi();
    }
    // Both counts at 0 show that a failed load leaves neither an entry nor a half-made record.
    EXPECT_EQ(Q_TextureMgr::GetTextureCount(), 0u);
    EXPECT_EQ(D3D7_GetTextureRecordCount(), 0u);
}

TEST_F(Q_TextureMgrTest, UseDdsFlagLoadsTheDdsOfTheName)
{
    REQUIRE_DEVICE();
    WriteDds("tex.dds", ImageRgba(4, 4, Rgba(0, 0xFF, 0)));
    // SetUseDDS returns the previous setting, hence 0 here and 1 below. It is switched back right
    // after the load and before the assertion, so a failed load doesn't leave it on.
    EXPECT_EQ(Q_TextureMgr::SetUseDDS(1), 0);
    // No tex.tga was written: the load succeeds because the extension is replaced, and the texture
    // then goes by the .dds name.
    Q_TextureHandle handle = Q_TextureMgr::LoadTexture(EnginePath("tex.tga"), 0);
    EXPECT_EQ(Q_TextureMgr::SetUseDDS(0), 1);
    ASSERT_NE(handle, nullptr);
    Q_String name;
    Q_TextureMgr::GetTexture(handle)->GetName(name);
    EXPECT_EQ(name, EnginePath("tex.dds"));
}

TEST_F(Q_TextureMgrTest, RelativeNamesAreLoadedFromTheTextureFolder)
{
    REQUIRE_DEVICE();
    WriteTga("start/Textures/grass.tga", Quad());
    WriteTga("elsewhere/rock.tga", Quad());
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(root / "start");
    // Takes the start folder from the current directory, which is then moved to root. With the two
    // different, a relative texture folder that was entered from the working directory would not
    // be found.
    Q_RefreshStartDir();
    std::filesystem::current_path(root);

    // Relative folder: entered from the start folder.
    Q_TextureMgr::SetTextureFolder(Q_String("Textures"));
    Q_TextureHandle grass = Q_TextureMgr::LoadTexture(Q_String("grass.tga"), 0);
    // Absolute folder.
    Q_TextureMgr::SetTextureFolder(EnginePath("elsewhere"));
    Q_TextureHandle rock = Q_TextureMgr::LoadTexture(Q_String("rock.tga"), 0);
    // No folder: the start folder.
    Q_TextureMgr::SetTextureFolder(Q_String(""));
    Q_TextureHandle fromStart = Q_TextureMgr::LoadTexture(Q_String("Textures\\grass.tga"), 0);
    // The working directory is put back each time.
    const std::filesystem::path after = std::filesystem::current_path();
    // The directory belongs to the whole process, so it is restored before the checks; an
    // assertion that ends the test early can't leave it changed.
    std::filesystem::current_path(previous);
    Q_RefreshStartDir();
    EXPECT_EQ(after, root);
    EXPECT_NE(grass, nullptr);
    EXPECT_NE(rock, nullptr);
    EXPECT_NE(fromStart, nullptr);
    EXPECT_NE(fromStart, grass); // another name, another texture
    // The record keeps the full path of the folder, not the relative name that was set.
    EXPECT_EQ(Q_TextureMgr::GetTexture(grass)->GetRecord()->strFolder, EnginePath("start\\Textures"));
}

TEST_F(Q_TextureMgrTest, ANameLoadedAlreadyIsSharedWhateverTheTextureFolder)
{
    REQUIRE_DEVICE();
    WriteTga("start/Textures/grass.tga", Quad());
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(root / "start");
    Q_RefreshStartDir();
    std::filesystem::current_path(root);

    Q_TextureMgr::SetTextureFolder(Q_String("Textures"));
    Q_TextureHandle grass = Q_TextureMgr::LoadTexture(Q_String("grass.tga"), 0);
    // A folder without the file, and one that is not there at all.
    Q_TextureHandle again = nullptr, third = nullptr;
    Q_TextureMgr::SetTextureFolder(EnginePath("start"));
    // The name is looked up before the folder is entered, so neither a folder without the file nor
    // a missing one matters. It follows that a different file of the same name in another folder
    // is not read while the first texture lives.
    again = Q_TextureMgr::LoadTexture(Q_String("grass.tga"), 0);
    Q_TextureMgr::SetTextureFolder(Q_String("Missing"));
    third = Q_TextureMgr::LoadTexture(Q_String("grass.tga"), 0);
    const std::filesystem::path after = std::filesystem::current_path();
    std::filesystem::current_path(previous);
    Q_RefreshStartDir();
    EXPECT_EQ(after, root);
    ASSERT_NE(grass, nullptr);
    EXPECT_EQ(again, grass);
    EXPECT_EQ(third, grass);
    EXPECT_EQ(Q_TextureMgr::GetTextureCount(), 1u);
    EXPECT_EQ(Q_TextureMgr::GetTexture(grass)->GetRecord()->strFolder, EnginePath("start\\Textures"));
    // Three owners: the last release destroys it.
    EXPECT_EQ(Q_TextureMgr::ReleaseTexture(grass), 0);
    EXPECT_EQ(Q_TextureMgr::ReleaseTexture(grass), 0);
    EXPECT_EQ(Q_TextureMgr::ReleaseTexture(grass), 1);
    EXPECT_EQ(D3D7_GetTextureRecordCount(), 0u);
}

TEST_F(Q_TextureMgrTest, CreatedTexturesComeFromTheirCallback)
{
    REQUIRE_DEVICE();
    FillCounter fill;
    Q_TextureHandle handle = Q_TextureMgr::CreateTexture(Q_String("made"), &FillCounter::Fill, &fill, 0);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(fill.calls, 1);
    // The fill word 0xFF0000FF has red on top and alpha below; on the surface the order is alpha
    // first, giving 0xFFFF0000.
    EXPECT_EQ(SurfaceArgb(SurfaceOf(handle))[0], 0xFFFF0000u);
    // Shared by name: the callback is not called again.
    EXPECT_EQ(Q_TextureMgr::CreateTexture(Q_String("made"), &FillCounter::Fill, &fill, 0), handle);
    EXPECT_EQ(fill.calls, 1);

    FillCounter refusing;
    // A refusal and a missing callback both give a null handle and add no entry, so the count
    // below stays at 1.
    refusing.answer = 0;
    EXPECT_EQ(Q_TextureMgr::CreateTexture(Q_String("refused"), &FillCounter::Fill, &refusing, 0), nullptr);
    EXPECT_EQ(Q_TextureMgr::CreateTexture(Q_String("none"), nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(Q_TextureMgr::GetTextureCount(), 1u);
}

TEST_F(Q_TextureMgrTest, ShutdownDestroysEveryTextureWhateverItsReferences)
{
    REQUIRE_DEVICE();
    const Q_String path = WriteTga("s.tga", Quad());
    Q_TextureMgr::LoadTexture(path, 0);
    Q_TextureMgr::LoadTexture(path, 0);
    Q_TextureMgr::LoadTexture(WriteTga("t.tga", Quad()), 0);
    // Measured against the count before shutdown, because surfaces that are not textures may be
    // alive too. Three loads made two textures, s.tga being shared, so two surfaces go although
    // one texture had two owners.
    const int live = IDirectDrawSurface7::GetLiveCount();
    Q_TextureMgr::Shutdown();
    EXPECT_EQ(Q_TextureMgr::GetTextureCount(), 0u);
    EXPECT_EQ(D3D7_GetTextureRecordCount(), 0u);
    EXPECT_EQ(IDirectDrawSurface7::GetLiveCount(), live - 2);
}

using Q_TextureMgrDeathTest = Q_TextureMgrTest;

TEST_F(Q_TextureMgrDeathTest, LoadingBeforeTheRasterizerIsInstalledIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Installs the texture functions alone, without starting a device. In the threadsafe style the
    // child runs this test again from its beginning, so this step is repeated there before
    // LoadTexture ends the process.
    D3D7_InstallTextureFunctions(1);
    EXPECT_EXIT(Q_TextureMgr::LoadTexture(Q_String("any.tga"), 0), ::testing::ExitedWithCode(1),
                "Rasterizer Not Installed.");
}
