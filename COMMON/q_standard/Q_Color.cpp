/*
 * Defines the named colours and the run-time colour operations: arithmetic, other byte orders,
 * file transfer and the 5-6-5 conversion. The arithmetic ends in Set or the constructor, so its
 * results are clamped and packed to the nearest byte. SetAlpha, GetABGR and GetRGBA use
 * TruncatedByte instead, so the same channel can come out one lower there. Read and Write carry
 * just the packed word, and Read derives the float channels from it.
 */
#include "Q_Color.h"

#include "Q_File.h"

// The constants are constant-initialised, so other sources may copy them during
// their own static initialisation.
constinit const Q_Color Q_Color::Red(1.0f, 0.0f, 0.0f);
constinit const Q_Color Q_Color::Green(0.0f, 1.0f, 0.0f);
constinit const Q_Color Q_Color::Blue(0.0f, 0.0f, 1.0f);
constinit const Q_Color Q_Color::Cyan(0.0f, 1.0f, 1.0f);
constinit const Q_Color Q_Color::Magenta(1.0f, 0.0f, 1.0f);
constinit const Q_Color Q_Color::Yellow(1.0f, 1.0f, 0.0f);
constinit const Q_Color Q_Color::Orange(1.0f, 0.5f, 0.0f);
constinit const Q_Color Q_Color::White(1.0f, 1.0f, 1.0f);
constinit const Q_Color Q_Color::LightGrey(0.75f, 0.75f, 0.75f);
constinit const Q_Color Q_Color::Grey(0.5f, 0.5f, 0.5f);
constinit const Q_Color Q_Color::DarkGrey(0.25f, 0.25f, 0.25f);
constinit const Q_Color Q_Color::Black(0.0f, 0.0f, 0.0f);

namespace {

// Drops the fraction: 0.5 gives 127.5 and so 0x7F, where Pack gives 0x80. The channel must already
// be within 0..1, because the mask wraps a larger value instead of saturating it.
uint32_t TruncatedByte(float channel)
{
    return static_cast<uint32_t>(static_cast<int32_t>(channel * 255.0f)) & 0xFFu;
}

} // namespace

void Q_Color::SetAlpha(float a_)
{
    a = Clamp(a_);
    packed = (TruncatedByte(a) << 24) | (TruncatedByte(r) << 16) | (TruncatedByte(g) << 8) | TruncatedByte(b);
}

void Q_Color::Lerp(const Q_Color& from, const Q_Color& to, float t)
{
    t = Clamp(t);
    // from or to may be this colour.
    float nr = from.r + (to.r - from.r) * t;
    float ng = from.g + (to.g - from.g) * t;
    float nb = from.b + (to.b - from.b) * t;
    float na = from.a + (to.a - from.a) * t;
    // Set comes after all four sums, so storing the result cannot disturb from or to while they
    // are still being read.
    Set(nr, ng, nb, na);
}

Q_Color Q_Color::operator*(float factor) const
{
    return Q_Color(r * factor, g * factor, b * factor, a * factor);
}

Q_Color& Q_Color::operator*=(float factor)
{
    Set(r * factor, g * factor, b * factor, a * factor);
    return *this;
}

Q_Color& Q_Color::operator*=(const Q_Color& colour)
{
    Set(r * colour.r, g * colour.g, b * colour.b, a * colour.a);
    return *this;
}

uint32_t Q_Color::GetABGR() const
{
    return (TruncatedByte(a) << 24) | (TruncatedByte(b) << 16) | (TruncatedByte(g) << 8) | TruncatedByte(r);
}

uint32_t Q_Color::GetRGBA() const
{
    return (TruncatedByte(r) << 24) | (TruncatedByte(g) << 16) | (TruncatedByte(b) << 8) | TruncatedByte(a);
}

int Q_Color::Read(Q_File& file)
{
    uint8_t bytes[4];
    if (!file.Read(bytes, 1, sizeof(bytes)))
        return 0;
    // Assembled by shifts, so bytes[0] is the lowest byte (blue) whatever the machine's own byte
    // order.
    SetARGB(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
            static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    return 1;
}

int Q_Color::Write(Q_File& file) const
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
                              static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 24)};
    return file.Write(bytes, 1, sizeof(bytes), 0);
}

uint16_t Q_RGBAToRGB565(uint32_t rgba)
{
    uint32_t red = (rgba >> 24) & 0xFF;
    uint32_t green = (rgba >> 16) & 0xFF;
    uint32_t blue = (rgba >> 8) & 0xFF;
    // Low bits are dropped, not rounded: 0xFF804000 gives 31, 32 and 8, packed as 0xFC08.
    return static_cast<uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}
