// The engine's colour: four float channels kept within 0..1 and the same colour
// packed as 0xAARRGGBB for the rasterizer and for files.  Every operation that
// sets a channel clamps all four and repacks, unless it says otherwise.  The
// record is held and stored as it is: 20 bytes.
#pragma once

#include <cstdint>

class Q_File;

class Q_Color {
  public:
    float r;
    float g;
    float b;
    float a;
    uint32_t packed;

    // Transparent black.
    constexpr Q_Color() : r(0.0f), g(0.0f), b(0.0f), a(0.0f), packed(0) {}
    // Opaque.
    constexpr Q_Color(float r_, float g_, float b_) : Q_Color(r_, g_, b_, 1.0f) {}
    constexpr Q_Color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_), packed(0)
    {
        ClampAll();
        Pack();
    }
    // From a packed word 0xAARRGGBB, kept as it is.
    constexpr Q_Color(uint32_t argb) : r(0.0f), g(0.0f), b(0.0f), a(0.0f), packed(0) { SetARGB(argb); }
    constexpr Q_Color(const Q_Color&) = default;
    constexpr Q_Color& operator=(const Q_Color&) = default;
    constexpr Q_Color& operator=(uint32_t argb)
    {
        SetARGB(argb);
        return *this;
    }

    // packed = the word; each channel = its byte / 255.
    constexpr void SetARGB(uint32_t argb)
    {
        packed = argb;
        a = static_cast<float>((argb >> 24) & 0xFF) / 255.0f;
        r = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
        g = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
        b = static_cast<float>(argb & 0xFF) / 255.0f;
    }
    constexpr void Set(float r_, float g_, float b_, float a_)
    {
        r = r_;
        g = g_;
        b = b_;
        a = a_;
        ClampAll();
        Pack();
    }
    // Note: repacks with every channel x 255 truncated, not rounded.
    void SetAlpha(float a_);
    // this = from + (to - from) t per channel, t clamped to 0..1.
    void Lerp(const Q_Color& from, const Q_Color& to, float t);

    // All four channels, alpha included, times the factor; this one unchanged.
    Q_Color operator*(float factor) const;
    Q_Color& operator*=(float factor);
    // Modulation channel by channel, alpha included.
    Q_Color& operator*=(const Q_Color& colour);

    // 0xAABBGGRR and 0xRRGGBBAA, each channel x 255 truncated toward zero.
    uint32_t GetABGR() const;
    uint32_t GetRGBA() const;

    // packed = 0xAARRGGBB, each byte the nearest integer to channel x 255 (ties to even).
    constexpr void Pack()
    {
        packed = (NearestByte(a) << 24) | (NearestByte(r) << 16) | (NearestByte(g) << 8) | NearestByte(b);
    }

    // The stored form: the packed word, 4 bytes little-endian (blue, green, red,
    // alpha in file order).  Read unpacks it as SetARGB does; on a short read it
    // returns 0 and the colour is unchanged.  Both return 1 on success.
    int Read(Q_File& file);
    int Write(Q_File& file) const;

    static const Q_Color Red;
    static const Q_Color Green;
    static const Q_Color Blue;
    static const Q_Color Cyan;
    static const Q_Color Magenta;
    static const Q_Color Yellow;
    static const Q_Color Orange;
    static const Q_Color White;
    static const Q_Color LightGrey;
    static const Q_Color Grey;
    static const Q_Color DarkGrey;
    static const Q_Color Black;

  private:
    // A value that is not at least 0 (NaN too) becomes 0, one above 1 becomes 1.
    static constexpr float Clamp(float value)
    {
        return !(value >= 0.0f) ? 0.0f : (value > 1.0f ? 1.0f : value);
    }
    constexpr void ClampAll()
    {
        a = Clamp(a);
        r = Clamp(r);
        g = Clamp(g);
        b = Clamp(b);
    }
    // The low 8 bits of the nearest integer to channel x 255, ties to even, as the
    // processor rounds in its default mode.
    static constexpr uint32_t NearestByte(float channel)
    {
        float scaled = channel * 255.0f;
        int64_t whole = static_cast<int64_t>(scaled);
        float fraction = scaled - static_cast<float>(whole);
        if (fraction > 0.5f || (fraction == 0.5f && (whole & 1)))
            ++whole;
        else if (fraction < -0.5f || (fraction == -0.5f && (whole & 1)))
            --whole;
        return static_cast<uint32_t>(whole) & 0xFFu;
    }
};

static_assert(sizeof(Q_Color) == 20);

// A 32-bit pixel 0xRRGGBBxx to a 16-bit 5-6-5 pixel (red highest).
uint16_t Q_RGBAToRGB565(uint32_t rgba);
