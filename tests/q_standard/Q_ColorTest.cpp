/*
 * Checks a colour that keeps four float channels beside a packed 32-bit word with alpha in the top
 * byte, then red, green and blue. Channels are clamped to 0 to 1 and packed by rounding, but
 * SetAlpha and the other byte orders truncate, so the same channel can give two different bytes.
 * Going the other way, a packed word is divided into channels and kept unchanged. The later tests
 * cover scaling, modulation, interpolation, the 16-bit conversion and the four-byte file form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Q_Color.h"
#include "Q_File.h"
#include "Q_String.h"
#include "TempDir.h"
#include "EnginePaths.h"
#include "TestFiles.h"

namespace {

// Taken during this file's static initialisation, as drawing code does.
const Q_Color s_yellowCopy = Q_Color::Yellow;

// Compares exactly, without a tolerance, so expected values must be representable or computed in
// the same way, such as 64.0f / 255.0f.
void ExpectChannels(const Q_Color& c, float r, float g, float b, float a)
{
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(g, c.g);
    EXPECT_EQ(b, c.b);
    EXPECT_EQ(a, c.a);
}

// Reads in binary mode so that no byte is translated. A file that cannot be opened gives an empty
// vector.
std::vector<uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(Q_Color, DefaultIsTransparentBlack)
{
    Q_Color c;
    ExpectChannels(c, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(0u, c.packed);
}

TEST(Q_Color, ConstructorsClampAndPack)
{
    // Green is raised to 0 and the two large values are cut to 1. Blue gives 0.5 x 255 = 127.5,
    // which rounds to 128, or 0x80.
    Q_Color c(2.0f, -1.0f, 0.5f, 1.5f);
    ExpectChannels(c, 1.0f, 0.0f, 0.5f, 1.0f);
    EXPECT_EQ(0xFFFF0080u, c.packed);

    // NaN must end up as 0; it fails ordinary comparisons, so a careless clamp would let it
    // through. With three arguments alpha is 1.
    Q_Color opaque(0.25f, std::nanf(""), 3.0f);
    ExpectChannels(opaque, 0.25f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(0xFF4000FFu, opaque.packed);
}

TEST(Q_Color, PackRoundsToNearestWithTiesToEven)
{
    // Each channel is chosen so that channel x 255 in single precision is the
    // value shown.
    struct Case {
        float channel;
        float scaled;
        uint32_t byte;
    };
    const Case cases[] = {
        {0x1.010102p-9f, 0.5f, 0},     {0x1.818182p-8f, 1.5f, 2}, {0x1.414142p-7f, 2.5f, 2},
        {0x1.fbfbfcp-2f, 126.5f, 126}, {0.5f, 127.5f, 128},       {0x1.fcfcfcp-1f, 253.5f, 254},
        {0x1.fefefep-1f, 254.5f, 254}, {0.75f, 191.25f, 191},     {0.25f, 63.75f, 64},
    };
    for (const Case& c : cases) {
        // Guards the table itself: if the product were not exactly the listed value, the case
        // would no longer test a tie.
        ASSERT_EQ(c.scaled, c.channel * 255.0f);
        Q_Color colour(c.channel, c.channel, c.channel, c.channel);
        // The multiplication repeats the byte in all four places, so 2 becomes 0x02020202. Adding
        // a half and truncating would fail here, as 2.5 would give 3.
        EXPECT_EQ(c.byte * 0x01010101u, colour.packed) << c.scaled;
    }
}

TEST(Q_Color, NamedConstantsArePackedOpaque)
{
    struct Case {
        const Q_Color& colour;
        uint32_t packed;
    };
    const Case cases[] = {
        {Q_Color::Red, 0xFFFF0000u},    {Q_Color::Green, 0xFF00FF00u},    {Q_Color::Blue, 0xFF0000FFu},
        {Q_Color::Cyan, 0xFF00FFFFu},   {Q_Color::Magenta, 0xFFFF00FFu},  {Q_Color::Yellow, 0xFFFFFF00u},
        {Q_Color::Orange, 0xFFFF8000u}, {Q_Color::White, 0xFFFFFFFFu},    {Q_Color::LightGrey, 0xFFBFBFBFu},
        {Q_Color::Grey, 0xFF808080u},   {Q_Color::DarkGrey, 0xFF404040u}, {Q_Color::Black, 0xFF000000u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.packed, c.colour.packed);
        EXPECT_EQ(1.0f, c.colour.a);
    }
    ExpectChannels(Q_Color::Orange, 1.0f, 0.5f, 0.0f, 1.0f);
}

TEST(Q_Color, ConstantsAreReadyForOtherSourcesStaticInitialisation)
{
    // Initialisation order between source files is not fixed by the language. A constant built at
    // run time could still have been zero when the copy was taken.
    EXPECT_EQ(0xFFFFFF00u, s_yellowCopy.packed);
    ExpectChannels(s_yellowCopy, 1.0f, 1.0f, 0.0f, 1.0f);
}

TEST(Q_Color, SetAlphaTruncatesWhileSetRounds)
{
    Q_Color c = Q_Color::Orange;
    // All four bytes are packed again by truncation, not just alpha: 127.5 becomes 127, so the
    // untouched green goes from 0x80 to 0x7F.
    c.SetAlpha(0.5f);
    EXPECT_EQ(0x7FFF7F00u, c.packed);
    EXPECT_EQ(0.5f, c.a);

    // The same channels through Set are rounded, which gives 0x80 for both halves.
    c.Set(1.0f, 0.5f, 0.0f, 0.5f);
    EXPECT_EQ(0x80FF8000u, c.packed);

    c.SetAlpha(7.0f);
    EXPECT_EQ(1.0f, c.a);
}

TEST(Q_Color, FromAPackedWordKeepsTheWord)
{
    Q_Color c;
    // Each channel is its byte divided by 255, so green is 0x40 / 255 = 64 / 255.
    c.SetARGB(0x80FF4000u);
    ExpectChannels(c, 1.0f, 64.0f / 255.0f, 0.0f, 128.0f / 255.0f);
    EXPECT_EQ(0x80FF4000u, c.packed);

    Q_Color constructed(0x80FF4000u);
    // The constructor taking a word must give the same channels as SetARGB.
    ExpectChannels(constructed, c.r, c.g, c.b, c.a);
    Q_Color assigned;
    assigned = 0x01020304u;
    EXPECT_EQ(0x01020304u, assigned.packed);
    EXPECT_EQ(4.0f / 255.0f, assigned.b);
}

TEST(Q_Color, ScalingByAFactor)
{
    // Alpha is scaled as well, but 1 x 2 is clamped back to 1. The constant itself must stay
    // unchanged.
    Q_Color white = Q_Color::Grey * 2.0f;
    ExpectChannels(white, 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(0xFFFFFFFFu, white.packed);
    ExpectChannels(Q_Color::Grey, 0.5f, 0.5f, 0.5f, 1.0f);

    Q_Color c = Q_Color::White;
    // The operator returns the object itself, so assignments can be chained.
    EXPECT_EQ(&c, &(c *= 0.5f));
    ExpectChannels(c, 0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(0x80808080u, c.packed);
}

TEST(Q_Color, ModulationMultipliesEveryChannel)
{
    Q_Color c(1.0f, 0.5f, 0.25f, 0.5f);
    c *= Q_Color(0.5f, 0.5f, 1.0f, 0.5f);
    ExpectChannels(c, 0.5f, 0.25f, 0.25f, 0.25f);
    EXPECT_EQ(0x40804040u, c.packed);
}

TEST(Q_Color, LerpClampsItsFactor)
{
    Q_Color c;
    // A factor of 2 acts as 1 and a factor of -1 acts as 0, so the result never leaves the range
    // between the two colours.
    c.Lerp(Q_Color::Black, Q_Color::White, 2.0f);
    EXPECT_EQ(0xFFFFFFFFu, c.packed);
    c.Lerp(Q_Color::Black, Q_Color::White, -1.0f);
    EXPECT_EQ(0xFF000000u, c.packed);
    c.Lerp(Q_Color(0.0f, 0.0f, 0.0f, 0.0f), Q_Color::White, 0.5f);
    EXPECT_EQ(0x80808080u, c.packed);
    // The result may be one of the operands.
    c.Lerp(c, Q_Color::Black, 1.0f);
    EXPECT_EQ(0xFF000000u, c.packed);
}

TEST(Q_Color, OtherByteOrdersTruncate)
{
    Q_Color c(1.0f, 0.5f, 0.25f, 0.75f);
    // Truncation gives 0.5 x 255 = 127 (0x7F) and 0.25 x 255 = 63 (0x3F), where the packed word
    // has 0x80 and 0x40.
    EXPECT_EQ(0xBF3F7FFFu, c.GetABGR());
    EXPECT_EQ(0xFF7F3FBFu, c.GetRGBA());
    EXPECT_EQ(0xBFFF8040u, c.packed);
}

TEST(Q_Color, SixteenBitConversionKeepsTheTopBits)
{
    struct Case {
        uint32_t rgba;
        uint16_t rgb565;
    };
    // Red keeps 5 bits, green 6 and blue 5, while alpha is dropped. In 0x08040200 red 8 >> 3 = 1
    // lands at bit 11 and green 4 >> 2 = 1 at bit 5, giving 0x0820; blue 2 >> 3 is 0.
    const Case cases[] = {
        {0xFFFFFF00u, 0xFFFF}, {0x08040200u, 0x0820}, {0x000000FFu, 0x0000},
        {0xF8000000u, 0xF800}, {0x00FC0000u, 0x07E0}, {0x0000F800u, 0x001F},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rgb565, Q_RGBAToRGB565(c.rgba)) << std::hex << c.rgba;
}

TEST(Q_Color, StoredFormIsThePackedWordLittleEndian)
{
    TempDir dir;
    Q_File file;
    ASSERT_EQ(1, file.OpenWrite(EnginePath(dir / "colour.bin"), 0));
    Q_Color c(0x80FF4010u);
    EXPECT_EQ(1, c.Write(file));
    // Closed first, so that the bytes are in the file before they are read.
    EXPECT_EQ(1, file.Close());
    EXPECT_EQ((std::vector<uint8_t>{0x10, 0x40, 0xFF, 0x80}), FileBytes(dir / "colour.bin"));

    ASSERT_EQ(1, file.OpenRead(EnginePath(dir / "colour.bin")));
    Q_Color back;
    EXPECT_EQ(1, back.Read(file));
    EXPECT_EQ(0x80FF4010u, back.packed);
    ExpectChannels(back, 1.0f, 64.0f / 255.0f, 16.0f / 255.0f, 128.0f / 255.0f);
}

TEST(Q_Color, ShortReadLeavesTheColour)
{
    TempDir dir;
    // One byte short of a packed word, so Read must fail without storing a partial colour.
    WriteBytes(dir / "short.bin", {0x10, 0x40, 0xFF});
    Q_File file;
    ASSERT_EQ(1, file.OpenRead(EnginePath(dir / "short.bin")));
    Q_Color c = Q_Color::Orange;
    EXPECT_EQ(0, c.Read(file));
    EXPECT_EQ(0xFFFF8000u, c.packed);
    ExpectChannels(c, 1.0f, 0.5f, 0.0f, 1.0f);
}
