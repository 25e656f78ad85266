/*
 * Converts text between Windows-1252, UTF-16 and UTF-8. Each buffer converter works out its source
 * length, walks the source one character at a time and hands the resulting units to a Sink, which
 * counts or stores them, so one loop serves both measuring and writing. Malformed input does not
 * stop a conversion: it turns into U+FFFD, or '?' in the single-byte code page. The string helpers
 * at the end run a converter twice, first for the size and then for the text.
 */
#include "Win32Text.h"

namespace {

// Windows-1252 0x80..0x9F; the rest of the code page is Latin-1.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Source length in units; with WIN32_NUL_TERMINATED the NUL is counted.
template <typename T> uint32_t SourceLength(const T* src, uint32_t count)
{
    // An explicit count is taken as it is: NULs inside it are converted like other units, and no
    // terminator is added to the output.
    if (count != WIN32_NUL_TERMINATED)
        return count;
    uint32_t length = 0;
    while (src[length] != 0)
        ++length;
    // "abc" gives 4, so the NUL passes through the conversion loop and terminates the output too.
    return length + 1;
}

// Collects output units: counts them in measuring mode, otherwise stores them
// while there is room and remembers that it ran out.
template <typename T> class Sink {
  public:
    // A size of 0 selects measuring mode even when dst is not null.
    Sink(T* dst, uint32_t size) : m_dst(size ? dst : nullptr), m_size(size) {}
    void Put(T unit)
    {
        if (m_dst) {
            // Once full, m_count stays at m_size, so every later unit is refused too. Units
            // already stored remain in the buffer, possibly ending inside a multi-byte character.
            if (m_count >= m_size) {
                m_overflow = true;
                return;
            }
            m_dst[m_count] = unit;
        }
        ++m_count;
    }
    // 0 means overflow, but an empty source gives 0 as well.
    uint32_t Result() const { return m_overflow ? 0 : m_count; }

  private:
    T* m_dst;
    uint32_t m_size;
    uint32_t m_count = 0;
    bool m_overflow = false;
};

// Decodes one UTF-8 sequence at src[i] (i < end), advancing i.
char32_t DecodeUtf8(const unsigned char* src, uint32_t& i, uint32_t end)
{
    // At least one byte is consumed on every call, which guarantees that the caller's loop ends.
    unsigned char lead = src[i++];
    if (lead < 0x80)
        return lead;
    uint32_t extra;
    char32_t value;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, so they fall through to the
    // replacement, as do stray continuation bytes and leads above 0xF4.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        value = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        else if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90; // overlong
        else if (lead == 0xF4)
            high = 0x8F; // past U+10FFFF
    } else {
        return kReplacement;
    }
    for (uint32_t k = 0; k < extra; ++k) {
        if (i >= end)
            return kReplacement;
        unsigned char next = src[i];
        // For E2 82 41 the result is U+FFFD with i left on 41, which the next call returns as 'A'.
        if (k == 0 ? (next < low || next > high) : (next < 0x80 || next > 0xBF))
            return kReplacement; // the offending byte starts the next sequence
        // Each continuation byte adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC.
        value = (value << 6) | (next & 0x3F);
        ++i;
    }
    return value;
}

} // namespace

char16_t Win32_AnsiCharToWide(unsigned char ansi)
{
    // Bytes such as 0x81 that have no character map to the control of the same value, so every
    // byte survives a round trip.
    if (ansi >= 0x80 && ansi < 0xA0)
        return kHighControls[ansi - 0x80];
    return ansi;
}

// Always writes one byte; a result of 0 says that it is the substitute '?'.
int Win32_WideCharToAnsi(char16_t wide, char* ansi)
{
    // 0x80 to 0x9F is left out because those bytes stand for other characters; the table search
    // below settles them.
    if (wide < 0x80 || (wide >= 0xA0 && wide <= 0xFF)) {
        *ansi = static_cast<char>(wide);
        return 1;
    }
    for (unsigned i = 0; i < 32; ++i) {
        if (kHighControls[i] == wide) {
            *ansi = static_cast<char>(0x80 + i);
            return 1;
        }
    }
    *ansi = '?';
    return 0;
}

uint32_t Win32_AnsiToWide(const char* src, uint32_t srcBytes, char16_t* dst, uint32_t dstCount)
{
    if (!src)
        return 0;
    uint32_t length = SourceLength(src, srcBytes);
    Sink<char16_t> out(dst, dstCount);
    for (uint32_t i = 0; i < length; ++i)
        out.Put(Win32_AnsiCharToWide(static_cast<unsigned char>(src[i])));
    return out.Result();
}

uint32_t Win32_WideToAnsi(const char16_t* src, uint32_t srcUnits, char* dst, uint32_t dstSize)
{
    if (!src)
        return 0;
    uint32_t length = SourceLength(src, srcUnits);
    Sink<char> out(dst, dstSize);
    for (uint32_t i = 0; i < length; ++i) {
        char16_t unit = src[i];
        // The unit kept is the high surrogate, which is not in the table and so becomes '?'.
        if (IsHighSurrogate(unit) && i + 1 < length && IsLowSurrogate(src[i + 1]))
            ++i; // one character, one '?'
        char ansi;
        Win32_WideCharToAnsi(unit, &ansi);
        out.Put(ansi);
    }
    return out.Result();
}

uint32_t Win32_Utf8ToWide(const char* src, uint32_t srcBytes, char16_t* dst, uint32_t dstCount)
{
    if (!src)
        return 0;
    uint32_t length = SourceLength(src, srcBytes);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(src);
    Sink<char16_t> out(dst, dstCount);
    uint32_t i = 0;
    while (i < length) {
        char32_t c = DecodeUtf8(bytes, i, length);
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            c -= 0x10000;
            out.Put(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.Put(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.Put(static_cast<char16_t>(c));
        }
    }
    return out.Result();
}

uint32_t Win32_WideToUtf8(const char16_t* src, uint32_t srcUnits, char* dst, uint32_t dstSize)
{
    if (!src)
        return 0;
    uint32_t length = SourceLength(src, srcUnits);
    Sink<char> out(dst, dstSize);
    for (uint32_t i = 0; i < length; ++i) {
        char32_t c = src[i];
        if (IsHighSurrogate(c) && i + 1 < length && IsLowSurrogate(src[i + 1])) {
            // Reverses the split: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (src[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            // A lone surrogate has no valid UTF-8 form, so it is written as EF BF BD.
            c = kReplacement;
        }
        if (c < 0x80) {
            out.Put(static_cast<char>(c));
        } else if (c < 0x800) {
            out.Put(static_cast<char>(0xC0 | (c >> 6)));
            out.Put(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.Put(static_cast<char>(0xE0 | (c >> 12)));
            out.Put(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.Put(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.Put(static_cast<char>(0xF0 | (c >> 18)));
            out.Put(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.Put(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.Put(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out.Result();
}

namespace {

// A whole NUL-terminated text through one of the converters above: measured
// first, then converted into a string of that size (the NUL left out).
template <typename In, typename Out>
std::basic_string<Out> ConvertText(const In* text, uint32_t (*convert)(const In*, uint32_t, Out*, uint32_t))
{
    std::basic_string<Out> result;
    if (!text)
        return result;
    uint32_t length = 0;
    while (text[length])
        ++length;
    if (length == 0)
        return result;
    // A non-empty text yields at least one unit, so the size passed next is not 0 and the second
    // call really stores. The buffer fits exactly, so it cannot overflow.
    result.resize(convert(text, length, nullptr, 0));
    convert(text, length, result.data(), static_cast<uint32_t>(result.size()));
    return result;
}

} // namespace

std::string Win32_WideToUtf8String(const char16_t* text)
{
    return ConvertText(text, Win32_WideToUtf8);
}

std::u16string Win32_Utf8ToWideString(const char* text)
{
    return ConvertText(text, Win32_Utf8ToWide);
}
