/*
 * Holds text as NUL-terminated UTF-16 in a buffer the string owns, with an ANSI copy beside it
 * that GetAnsi makes on demand. Assignments from text run through Clear, AllocBuffers and the
 * filling of m_pWide, and end by setting m_nStoredLength, which counts the terminator and is 0 for
 * a cleared string. Code that edits m_pWide must reset m_bAnsiValid, or GetAnsi returns the old
 * text. Formatting builds its result in a local buffer that is then assigned. Searches and
 * comparisons share one process-wide case setting, and the path and wildcard methods rest on them.
 */
#include "Q_String.h"

#include <atomic>
#include <bit>
#include <clocale>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "Q_File.h"
#include "Q_StartPaths.h"
#include "win32/Win32Directory.h"
#include "win32/Win32Text.h"

// Write stores the count and the UTF-16 units straight from memory, while ReadFrom puts the count
// together low byte first; the two agree only on a little-endian machine.
static_assert(std::endian::native == std::endian::little,
              "the serialised form is stored as it lies in memory");

namespace {

// The program keeps this at ignore-case; archive lookups may switch it briefly
// from the sound thread too, so it is read and written atomically.
std::atomic<int32_t> g_caseSensitive{0};

// Number/text conversions must not follow the process locale (the toolkit sets
// it from the environment), so they run under the C locale of this thread.
locale_t CLocale()
{
    // Created on first use and kept for the life of the process, so each later call shares the
    // same locale object.
    static locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

class ScopedCLocale {
  public:
    // uselocale changes the calling thread only and returns what was set before, which the
    // destructor puts back on whatever path leaves the scope.
    ScopedCLocale() : m_previous(::uselocale(CLocale())) {}
    ~ScopedCLocale() { ::uselocale(m_previous); }
    // A copy would restore the old locale a second time, possibly in the middle of another scope.
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

  private:
    locale_t m_previous;
};

char16_t Upper(char16_t ch)
{
    // Only the 26 ASCII letters change, whatever the locale; an accented letter comes back as it
    // went in.
    return (ch >= u'a' && ch <= u'z') ? static_cast<char16_t>(ch - 32) : ch;
}
char16_t Lower(char16_t ch)
{
    return (ch >= u'A' && ch <= u'Z') ? static_cast<char16_t>(ch + 32) : ch;
}

bool SameChar(char16_t a, char16_t b)
{
    return g_caseSensitive ? a == b : Upper(a) == Upper(b);
}

uint32_t WideLength(const char16_t* text)
{
    uint32_t length = 0;
    while (text[length])
        ++length;
    return length;
}

// wchar_t text is UTF-32 here; the engine holds UTF-16.
uint32_t Utf16Units(char32_t c)
{
    return (c >= 0x10000 && c <= 0x10FFFF) ? 2 : 1;
}

char16_t* PutUtf16(char16_t* out, char32_t c)
{
    // A surrogate pair carries the 20 bits left after taking off 0x10000: U+1F600 gives 0xF600, so
    // the units are 0xD83D and 0xDE00. The choice of one or two units must match Utf16Units,
    // because AssignWide sizes its buffer by that count; a value above 0x10FFFF becomes a single
    // 0xFFFD in both.
    if (c >= 0x10000 && c <= 0x10FFFF) {
        c -= 0x10000;
        *out++ = static_cast<char16_t>(0xD800 + (c >> 10));
        *out++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else if (c > 0x10FFFF) {
        *out++ = 0xFFFD;
    } else {
        *out++ = static_cast<char16_t>(c);
    }
    return out;
}

// A wide format given as wchar_t, as UTF-16 for the formatter.  Output is cut
// at 511 characters anyway, so a longer format is cut as well.
void WideFormatToUtf16(const wchar_t* format, char16_t* out, uint32_t count)
{
    // One character may write two units, so the loop stops two short of the end: the last pair can
    // start at count - 3 and the terminator still fits at count - 1. The count must be at least 2.
    char16_t* end = out + count - 2;
    while (*format && out < end)
        out = PutUtf16(out, static_cast<char32_t>(*format++));
    *out = 0;
}

// Characters of one formatter output; keeps count - 1 of them and the terminator.
class FormatOutput {
  public:
    FormatOutput(char16_t* buffer, uint32_t count) : m_buffer(buffer), m_count(count) {}
    void Put(char16_t unit)
    {
        // One place is held back for the terminator. With a count of 4, "abcd" keeps "abc" and
        // marks the overflow; the characters after that are dropped, but the formatter still runs
        // to its end.
        if (m_length + 1 < m_count)
            m_buffer[m_length++] = unit;
        else
            m_overflow = true;
    }
    void PutAscii(const char* text, size_t length)
    {
        for (size_t i = 0; i < length; ++i)
            Put(static_cast<unsigned char>(text[i]));
    }
    int Finish()
    {
        // The count must not be 0 here, which Q_VFormatW checks before it makes this object. The
        // result is 1 when the whole text fitted and 0 when it was cut.
        m_buffer[m_length] = 0;
        return m_overflow ? 0 : 1;
    }

  private:
    char16_t* m_buffer;
    uint32_t m_count;
    uint32_t m_length = 0;
    bool m_overflow = false;
};

enum class LengthModifier { None, HH, H, L, LL, LongDouble, Z, J, T };

// A text field of a wide format (%s, %c): precision limits it, width pads it.
template <typename Unit>
void PutTextField(FormatOutput& out, const Unit* text, int width, int precision, bool left)
{
    // Padding is counted after the precision has cut the text: "%-5.2s" with "abcd" puts "ab" and
    // then three spaces. It is done with spaces even when the format has a 0 flag.
    uint32_t length = 0;
    while (text[length] && (precision < 0 || length < static_cast<uint32_t>(precision)))
        ++length;
    int pad = width > static_cast<int>(length) ? width - static_cast<int>(length) : 0;
    if (!left)
        for (int i = 0; i < pad; ++i)
            out.Put(u' ');
    for (uint32_t i = 0; i < length; ++i) {
        if constexpr (sizeof(Unit) == 1)
            out.Put(Win32_AnsiCharToWide(static_cast<unsigned char>(text[i])));
        else
            out.Put(text[i]);
    }
    if (left)
        for (int i = 0; i < pad; ++i)
            out.Put(u' ');
}

// Moves p past the digits and returns 0 when there are none, so "%.f" means precision 0. The value
// stops growing once it reaches 100000, which keeps the int from overflowing, but the remaining
// digits are still consumed.
int ParseCount(const char16_t*& p)
{
    int value = 0;
    while (*p >= u'0' && *p <= u'9') {
        if (value < 100000)
            value = value * 10 + (*p - u'0');
        ++p;
    }
    return value;
}

} // namespace

// ---------------------------------------------------------------------------
// Character functions

char16_t Q_CharUpperW(char16_t ch)
{
    return Upper(ch);
}
char16_t Q_CharLowerW(char16_t ch)
{
    return Lower(ch);
}

char16_t* Q_CharUpperW(char16_t* text)
{
    // A null pointer is passed through, which MakeUpper relies on for a string that has no buffer
    // yet.
    if (text)
        for (char16_t* p = text; *p; ++p)
            *p = Upper(*p);
    return text;
}

char16_t* Q_CharLowerW(char16_t* text)
{
    if (text)
        for (char16_t* p = text; *p; ++p)
            *p = Lower(*p);
    return text;
}

int Q_FormatW(char16_t* buffer, uint32_t count, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = Q_VFormatW(buffer, count, format, args);
    va_end(args);
    return result;
}

// Copies plain characters and takes each conversion apart into flags, width, precision, length and
// letter. Numbers go to snprintf with a rebuilt narrow format; text and characters are put out
// here, because the engine's wide text is char16_t, which the C library does not print. The
// arguments are read in the order width, precision, value, so their types must match the format.
// Returns 1 when everything fitted, 0 when the text was cut or there is no buffer.
int Q_VFormatW(char16_t* buffer, uint32_t count, const char16_t* format, va_list args)
{
    if (!buffer || count == 0)
        return 0;
    FormatOutput out(buffer, count);
    // A null format gives an empty, terminated string and counts as success.
    if (!format)
        return out.Finish();
    ScopedCLocale cLocale;
    // Numbers are formatted by the C library one field at a time.
    constexpr int kMaxField = 1024;
    // Holds the largest double printed with the greatest precision: 309 digits, the sign, the
    // point and 1024 decimals. A large long double can still need more, which the last step of the
    // loop allows for.
    char field[kMaxField * 2 + 64];
    const char16_t* p = format;
    while (*p) {
        if (*p != u'%') {
            out.Put(*p++);
            continue;
        }
        // Kept so that an unknown or unfinished conversion can be put out exactly as it was
        // written.
        const char16_t* specStart = p++;
        if (*p == u'%') {
            out.Put(u'%');
            ++p;
            continue;
        }
        char flags[8];
        int flagCount = 0;
        bool left = false;
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') {
            // Six flags are kept, which leaves room for the terminator; further ones are consumed
            // but have no effect on the C library's format.
            if (flagCount < 6)
                flags[flagCount++] = static_cast<char>(*p);
            if (*p == u'-')
                left = true;
            ++p;
        }
        int width = -1;
        if (*p == u'*') {
            width = va_arg(args, int);
            // As in printf, a negative width from the argument list means left alignment with the
            // positive width. INT32_MIN has no positive counterpart in an int, so it becomes the
            // greatest width instead.
            if (width < 0) {
                left = true;
                if (flagCount < 6)
                    flags[flagCount++] = '-';
                width = width == INT32_MIN ? kMaxField : -width;
            }
            ++p;
        } else if (*p >= u'0' && *p <= u'9') {
            width = ParseCount(p);
        }
        int precision = -1;
        if (*p == u'.') {
            ++p;
            if (*p == u'*') {
                precision = va_arg(args, int);
                // A negative precision taken from the arguments counts as none given.
                if (precision < 0)
                    precision = -1;
                ++p;
            } else {
                precision = ParseCount(p);
            }
        }
        // With both numbers held to 1024, the rebuilt format stays short enough for spec and a
        // padded integer fits in field.
        if (width > kMaxField)
            width = kMaxField;
        if (precision > kMaxField)
            precision = kMaxField;
        flags[flagCount] = '\0';

        LengthModifier length = LengthModifier::None;
        switch (*p) {
        case u'h':
            ++p;
            length = LengthModifier::H;
            if (*p == u'h') {
                ++p;
                length = LengthModifier::HH;
            }
            break;
        case u'l':
            ++p;
            length = LengthModifier::L;
            if (*p == u'l') {
                ++p;
                length = LengthModifier::LL;
            }
            break;
        // Read the same way as the l prefix, so %ws is wide text.
        case u'w':
            ++p;
            length = LengthModifier::L;
            break;
        case u'L':
            ++p;
            length = LengthModifier::LongDouble;
            break;
        case u'z':
            ++p;
            length = LengthModifier::Z;
            break;
        case u'j':
            ++p;
            length = LengthModifier::J;
            break;
        case u't':
            ++p;
            length = LengthModifier::T;
            break;
        case u'I':
            if (p[1] == u'6' && p[2] == u'4') {
                p += 3;
                length = LengthModifier::LL;
            } else if (p[1] == u'3' && p[2] == u'2') {
                p += 3;
            } else {
                ++p;
                length = LengthModifier::Z;
            }
            break;
        default:
            break;
        }

        char16_t conversion = *p;
        if (conversion == 0) {
            // A format that ends inside a conversion: the rest stands as text.
            for (const char16_t* q = specStart; q < p; ++q)
                out.Put(*q);
            break;
        }
        ++p;

        // "%<flags><width>.<precision>" for the C library's fields.
        char spec[48];
        // Width and precision are written as numbers even where the format had a star, because
        // their arguments have already been taken. The case below adds the length prefix and
        // letter: "%05d" becomes "%05lld", which prints 42 as 00042.
        int specLength = std::snprintf(spec, sizeof(spec), "%%%s", flags);
        if (width >= 0)
            specLength += std::snprintf(spec + specLength, sizeof(spec) - specLength, "%d", width);
        if (precision >= 0)
            specLength += std::snprintf(spec + specLength, sizeof(spec) - specLength, ".%d", precision);

        int written = -1;
        switch (conversion) {
        case u'd':
        case u'i': {
            long long value;
            // Small types arrive promoted to int, so the cast back keeps their own range: %hhd
            // with 300 prints 44. After this switch a long long holds the value in each case, and
            // one prefix serves them all.
            switch (length) {
            case LengthModifier::HH:
                value = static_cast<signed char>(va_arg(args, int));
                break;
            case LengthModifier::H:
                value = static_cast<short>(va_arg(args, int));
                break;
            case LengthModifier::L:
                value = va_arg(args, long);
                break;
            case LengthModifier::LL:
                value = va_arg(args, long long);
                break;
            case LengthModifier::Z:
            case LengthModifier::T:
                value = va_arg(args, std::ptrdiff_t);
                break;
            case LengthModifier::J:
                value = va_arg(args, intmax_t);
                break;
            default:
                value = va_arg(args, int);
                break;
            }
            std::snprintf(spec + specLength, sizeof(spec) - specLength, "lld");
            written = std::snprintf(field, sizeof(field), spec, value);
            break;
        }
        case u'u':
        case u'o':
        case u'x':
        case u'X': {
            unsigned long long value;
            switch (length) {
            case LengthModifier::HH:
                // The cast drops the sign bits that promotion added, so %hhx with a signed char of
                // -1 prints ff and not ffffffff.
                value = static_cast<unsigned char>(va_arg(args, unsigned));
                break;
            case LengthModifier::H:
                value = static_cast<unsigned short>(va_arg(args, unsigned));
                break;
            case LengthModifier::L:
                value = va_arg(args, unsigned long);
                break;
            case LengthModifier::LL:
                value = va_arg(args, unsigned long long);
                break;
            case LengthModifier::Z:
            case LengthModifier::T:
                value = va_arg(args, size_t);
                break;
            case LengthModifier::J:
                value = va_arg(args, uintmax_t);
                break;
            default:
                value = va_arg(args, unsigned);
                break;
            }
            std::snprintf(spec + specLength, sizeof(spec) - specLength, "ll%c",
                          static_cast<char>(conversion));
            written = std::snprintf(field, sizeof(field), spec, value);
            break;
        }
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            // A float argument has already been promoted to double by the call, so only the L
            // prefix needs a different type here.
            if (length == LengthModifier::LongDouble) {
                std::snprintf(spec + specLength, sizeof(spec) - specLength, "L%c",
                              static_cast<char>(conversion));
                written = std::snprintf(field, sizeof(field), spec, va_arg(args, long double));
            } else {
                std::snprintf(spec + specLength, sizeof(spec) - specLength, "%c",
                              static_cast<char>(conversion));
                written = std::snprintf(field, sizeof(field), spec, va_arg(args, double));
            }
            break;
        case u'p':
            std::snprintf(spec + specLength, sizeof(spec) - specLength, "p");
            written = std::snprintf(field, sizeof(field), spec, va_arg(args, void*));
            break;
        case u'c':
        case u'C': {
            // In this wide formatter the small letter means a wide character and the capital an
            // ANSI one; %hc and %lC turn that round. The same rule holds for %s and %S below.
            bool ansi = conversion == u'C' ? length != LengthModifier::L : length == LengthModifier::H;
            int value = va_arg(args, int);
            char16_t text[2] = {ansi ? Win32_AnsiCharToWide(static_cast<unsigned char>(value))
                                     : static_cast<char16_t>(value),
                                0};
            // A NUL character still takes its place.
            if (text[0] == 0) {
                // PutTextField would stop at the NUL and put out nothing, so the padding is done
                // here. At most one of the two loops runs, depending on the alignment.
                int pad = width > 1 ? width - 1 : 0;
                for (int i = 0; !left && i < pad; ++i)
                    out.Put(u' ');
                out.Put(0);
                for (int i = 0; left && i < pad; ++i)
                    out.Put(u' ');
            } else {
                PutTextField(out, text, width, -1, left);
            }
            break;
        }
        case u's':
        case u'S': {
            bool ansi = conversion == u'S' ? length != LengthModifier::L : length == LengthModifier::H;
            if (ansi) {
                const char* text = va_arg(args, const char*);
                // A null pointer prints as "(null)", and width and precision apply to that text as
                // well.
                PutTextField(out, text ? text : "(null)", width, precision, left);
            } else {
                const char16_t* text = va_arg(args, const char16_t*);
                PutTextField(out, text ? text : u"(null)", width, precision, left);
            }
            break;
        }
        // The pointer is still taken from the list, so that the arguments after it stay in step
        // with the format.
        case u'n':
            // Never write through a format.
            (void)va_arg(args, void*);
            break;
        default:
            // Not a conversion: shown as written, and no argument is taken.
            for (const char16_t* q = specStart; q < p; ++q)
                out.Put(*q);
            break;
        }
        // Text conversions have already put their output and leave written at -1, as does a failed
        // snprintf. When field was too small, written is the length the full text would have had,
        // so only the bytes really stored are copied.
        if (written > 0)
            out.PutAscii(field, static_cast<size_t>(written) < sizeof(field) ? written : sizeof(field) - 1);
    }
    return out.Finish();
}

// ---------------------------------------------------------------------------
// Construction

Q_String::Q_String() = default;

Q_String::Q_String(const Q_String& other)
{
    // Assign reads the buffer pointers through Clear, so the members must already have their empty
    // defaults when a constructor body runs.
    Assign(other);
}

Q_String::Q_String(Q_String&& other) noexcept
    : m_pWide(other.m_pWide), m_pAnsi(other.m_pAnsi), m_nStoredLength(other.m_nStoredLength),
      m_nCapacity(other.m_nCapacity), m_nDecimals(other.m_nDecimals), m_bAnsiValid(other.m_bAnsiValid)
{
    // The source is left as an empty string without buffers, so that its destructor does not free
    // what this object now owns.
    other.m_pWide = nullptr;
    other.m_pAnsi = nullptr;
    other.m_nStoredLength = 0;
    other.m_nCapacity = 0;
    other.m_nDecimals = DefaultDecimals;
    other.m_bAnsiValid = 0;
}

Q_String::Q_String(const char* text)
{
    AssignAnsi(text);
}
Q_String::Q_String(const char16_t* text)
{
    AssignWide(text);
}
Q_String::Q_String(const wchar_t* text)
{
    AssignWide(text);
}
Q_String::Q_String(char ch)
{
    AssignAnsiChar(ch);
}
Q_String::Q_String(char16_t ch)
{
    AssignChar(ch);
}

Q_String::Q_String(wchar_t ch)
{
    // Goes through the text form, because one wchar_t may need two UTF-16 units.
    wchar_t text[2] = {ch, 0};
    AssignWide(text);
}

Q_String::Q_String(int32_t value)
{
    AssignInt(value);
}
Q_String::Q_String(uint32_t value)
{
    AssignUInt(value);
}
Q_String::Q_String(float value)
{
    AssignFloat(value);
}
Q_String::~Q_String()
{
    FreeBuffers();
}

// ---------------------------------------------------------------------------
// Buffers

void Q_String::AllocBuffers(uint32_t n)
{
    // The size n counts the terminator. Buffers only grow, and growing discards the old text, so
    // an editor that still needs it must build a new buffer and call ReplaceBuffers instead.
    if (m_nCapacity >= n)
        return;
    FreeBuffers();
    m_pWide = new char16_t[n];
    // Room for two ANSI bytes for each wide unit, and one byte over; GetAnsi and the overlap test
    // in AssignAnsi use the same size.
    m_pAnsi = new char[2 * static_cast<size_t>(n) + 1];
    m_pWide[0] = 0;
    m_pAnsi[0] = 0;
    m_nCapacity = n;
}

void Q_String::FreeBuffers()
{
    delete[] m_pWide;
    delete[] m_pAnsi;
    m_pWide = nullptr;
    m_pAnsi = nullptr;
    m_nStoredLength = 0;
    m_nCapacity = 0;
    m_nDecimals = DefaultDecimals;
    m_bAnsiValid = 0;
}

// Takes over a wide buffer of `capacity` characters in place of the current
// ones (used where the old text is still needed while the new one is built).
void Q_String::ReplaceBuffers(char16_t* wide, uint32_t capacity)
{
    // The new buffer must come from new[] and must not be the current one, which is freed here.
    // The stored length is left alone, so the caller has to set it afterwards.
    delete[] m_pWide;
    delete[] m_pAnsi;
    m_pWide = wide;
    m_pAnsi = new char[2 * static_cast<size_t>(capacity) + 1];
    m_pAnsi[0] = 0;
    m_nCapacity = capacity;
    m_bAnsiValid = 0;
}

void Q_String::Clear()
{
    // Empties the string but keeps the buffers for the next text, unlike FreeBuffers. With the
    // stored length at 0, GetAnsi returns null and not an empty string.
    if (m_pWide)
        m_pWide[0] = 0;
    if (m_pAnsi)
        m_pAnsi[0] = 0;
    m_nStoredLength = 0;
    m_nDecimals = DefaultDecimals;
    m_bAnsiValid = 0;
}

// ---------------------------------------------------------------------------
// Assignment

Q_String& Q_String::operator=(const Q_String& other)
{
    Assign(other);
    return *this;
}

Q_String& Q_String::operator=(Q_String&& other) noexcept
{
    // Without this test, moving a string onto itself would free its own text first.
    if (this != &other) {
        FreeBuffers();
        m_pWide = other.m_pWide;
        m_pAnsi = other.m_pAnsi;
        m_nStoredLength = other.m_nStoredLength;
        m_nCapacity = other.m_nCapacity;
        m_nDecimals = other.m_nDecimals;
        m_bAnsiValid = other.m_bAnsiValid;
        other.m_pWide = nullptr;
        other.m_pAnsi = nullptr;
        other.m_nStoredLength = 0;
        other.m_nCapacity = 0;
        other.m_nDecimals = DefaultDecimals;
        other.m_bAnsiValid = 0;
    }
    return *this;
}

Q_String& Q_String::operator=(const char* text)
{
    AssignAnsi(text);
    return *this;
}

Q_String& Q_String::operator=(const char16_t* text)
{
    AssignWide(text);
    return *this;
}

Q_String& Q_String::operator=(const wchar_t* text)
{
    AssignWide(text);
    return *this;
}

void Q_String::Assign(const Q_String& other)
{
    if (this == &other)
        return;
    Clear();
    if (other.m_nStoredLength == 0)
        return;
    // The stored length already includes the terminator, so it serves as the size as well. The
    // ANSI copy is not taken over; GetAnsi makes it again when asked.
    AllocBuffers(other.m_nStoredLength);
    std::memcpy(m_pWide, other.m_pWide, other.m_nStoredLength * sizeof(char16_t));
    m_pWide[other.m_nStoredLength - 1] = 0;
    m_nStoredLength = other.m_nStoredLength;
}

void Q_String::AssignAnsi(const char* text)
{
    AssignAnsi(text, 0xFFFFFFFFu);
}

void Q_String::AssignAnsi(const char* text, uint32_t maxBytes)
{
    if (text && m_pAnsi && text >= m_pAnsi && text < m_pAnsi + 2 * static_cast<size_t>(m_nCapacity) + 1) {
        // Our own ANSI view: copy it out first, Clear empties it.
        Q_String copy;
        copy.AssignAnsi(text, maxBytes);
        *this = static_cast<Q_String&&>(copy);
        return;
    }
    Clear();
    if (!text)
        return;
    // Stops at the first NUL or at maxBytes, whichever comes first, so the text needs no
    // terminator when the limit is exact. The string is then sized as one wide unit for each byte.
    uint32_t length = 0;
    while (length < maxBytes && text[length])
        ++length;
    AllocBuffers(length + 1);
    Win32_AnsiToWide(text, length, m_pWide, length);
    m_pWide[length] = 0;
    m_nStoredLength = length + 1;
}

void Q_String::AssignWide(const char16_t* text)
{
    AssignWide(text, 0xFFFFFFFFu);
}

void Q_String::AssignWide(const char16_t* text, uint32_t maxUnits)
{
    // Clear alone would already write a NUL over the first unit, even when the buffer is large
    // enough to stay. The GetFileName family passes pointers into another string's text, so this
    // test is for a string given its own.
    if (text && text >= m_pWide && text < m_pWide + m_nCapacity) {
        // Part of our own text: copy it out first, the buffers may be replaced.
        Q_String copy;
        copy.AssignWide(text, maxUnits);
        *this = static_cast<Q_String&&>(copy);
        return;
    }
    Clear();
    if (!text)
        return;
    uint32_t length = 0;
    while (length < maxUnits && text[length])
        ++length;
    AllocBuffers(length + 1);
    std::memcpy(m_pWide, text, length * sizeof(char16_t));
    m_pWide[length] = 0;
    m_nStoredLength = length + 1;
}

void Q_String::AssignWide(const wchar_t* text)
{
    Clear();
    if (!text)
        return;
    // Two passes: the first counts the units, with two for each character above 0xFFFF, and the
    // second writes them into a buffer of exactly that many plus the terminator.
    uint32_t units = 0;
    for (const wchar_t* p = text; *p; ++p)
        units += Utf16Units(static_cast<char32_t>(*p));
    AllocBuffers(units + 1);
    char16_t* out = m_pWide;
    for (const wchar_t* p = text; *p; ++p)
        out = PutUtf16(out, static_cast<char32_t>(*p));
    *out = 0;
    m_nStoredLength = units + 1;
}

void Q_String::AssignChar(char16_t ch)
{
    Clear();
    AllocBuffers(2);
    m_pWide[0] = ch;
    m_pWide[1] = 0;
    m_nStoredLength = 2;
}

void Q_String::AssignAnsiChar(char ch)
{
    AssignChar(Win32_AnsiCharToWide(static_cast<unsigned char>(ch)));
}

// Widens each byte without any code page. The text must not lie in this string's own buffers,
// since Clear runs first; the callers here pass local arrays.
void Q_String::AssignAscii(const char* text, uint32_t length)
{
    Clear();
    AllocBuffers(length + 1);
    for (uint32_t i = 0; i < length; ++i)
        m_pWide[i] = static_cast<unsigned char>(text[i]);
    m_pWide[length] = 0;
    m_nStoredLength = length + 1;
}

void Q_String::AssignInt(int32_t value)
{
    // Digits are written from the back of the array, lowest first. The longest result,
    // -2147483648, takes 11 of the 16 places, and the do loop gives 0 its single digit.
    char text[16];
    char* p = text + sizeof(text);
    // Work in unsigned so that the most negative value has its digits too.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        *--p = '-';
    AssignAscii(p, static_cast<uint32_t>(text + sizeof(text) - p));
}

void Q_String::AssignUInt(uint32_t value)
{
    char text[16];
    char* p = text + sizeof(text);
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    AssignAscii(p, static_cast<uint32_t>(text + sizeof(text) - p));
}

void Q_String::AssignFloat(float value)
{
    AssignDouble(value);
}

void Q_String::AssignDouble(double value)
{
    Clear();
    // The largest double has 309 digits before the point, so with the sign, the point and the
    // terminator there is room for 88 decimals. A result that does not fit leaves the string
    // cleared.
    char text[400];
    int length;
    {
        ScopedCLocale cLocale;
        length = std::snprintf(text, sizeof(text), "%.*f", static_cast<int>(m_nDecimals), value);
    }
    if (length <= 0 || static_cast<size_t>(length) >= sizeof(text))
        return;
    AssignAscii(text, static_cast<uint32_t>(length));
}

void Q_String::FormatAnsiArgs(const char* format, ...)
{
    // The result is built in a local buffer, so an argument may point into this string's own text.
    // Longer output is cut at FormatBufferSize - 1 bytes.
    char text[FormatBufferSize];
    text[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        {
            ScopedCLocale cLocale;
            std::vsnprintf(text, sizeof(text), format, args);
        }
        va_end(args);
    }
    AssignAnsi(text);
}

void Q_String::FormatWideArgs(const char16_t* format, ...)
{
    char16_t text[FormatBufferSize];
    va_list args;
    va_start(args, format);
    Q_VFormatW(text, FormatBufferSize, format, args);
    va_end(args);
    AssignWide(text);
}

void Q_String::FormatWideArgs(const wchar_t* format, ...)
{
    // Only the format is converted. A %s argument is still read as char16_t text, even though the
    // format itself is wchar_t.
    char16_t wideFormat[4 * FormatBufferSize];
    wideFormat[0] = 0;
    if (format)
        WideFormatToUtf16(format, wideFormat, 4 * FormatBufferSize);
    char16_t text[FormatBufferSize];
    va_list args;
    va_start(args, format);
    Q_VFormatW(text, FormatBufferSize, wideFormat, args);
    va_end(args);
    AssignWide(text);
}

// ---------------------------------------------------------------------------
// Views

const char* Q_String::GetAnsi() const
{
    // Null for a cleared string, but an empty text for one that was assigned "". The result
    // belongs to this string and holds good only until the text changes or the string is
    // destroyed.
    if (m_nStoredLength == 0)
        return nullptr;
    // Although the method is const, it fills the cached copy. A failed conversion is cached too,
    // as empty text, until the string changes.
    if (!m_bAnsiValid) {
        size_t room = 2 * static_cast<size_t>(m_nCapacity) + 1;
        size_t wanted = 2 * static_cast<size_t>(m_nStoredLength);
        uint32_t size = static_cast<uint32_t>(wanted < room ? wanted : room);
        if (Win32_WideToAnsi(m_pWide, WIN32_NUL_TERMINATED, m_pAnsi, size) == 0)
            m_pAnsi[0] = '\0';
        m_bAnsiValid = 1;
    }
    return m_pAnsi;
}

uint32_t Q_String::GetLength() const
{
    // Counted afresh on each call, up to the first NUL. Text read from the serialised form may
    // hold a NUL before its stored end, so this can be less than m_nStoredLength - 1.
    return m_pWide ? WideLength(m_pWide) : 0;
}

namespace {

bool IsSpace(char16_t ch)
{
    return ch == u' ' || (ch >= u'\t' && ch <= u'\r');
}

// Sign and decimal digits as wcstol/wcstoul read them.  `negative` is set for
// a leading '-'; returns false when no digit follows.  `overflow` is set when
// the magnitude does not fit in 32 bits.
bool ParseDecimal(const char16_t* text, bool& negative, uint64_t& magnitude, bool& overflow)
{
    while (IsSpace(*text))
        ++text;
    negative = false;
    if (*text == u'-' || *text == u'+')
        negative = *text++ == u'-';
    magnitude = 0;
    overflow = false;
    if (*text < u'0' || *text > u'9')
        return false;
    for (; *text >= u'0' && *text <= u'9'; ++text) {
        magnitude = magnitude * 10 + (*text - u'0');
        // Held just above 32 bits, the magnitude can be multiplied by ten again without wrapping,
        // however many digits follow. It also stays larger than both limits in ToInt, which
        // therefore needs no look at the overflow flag.
        if (magnitude > 0xFFFFFFFFull) {
            overflow = true;
            magnitude = 0xFFFFFFFFull + 1;
        }
    }
    return true;
}

} // namespace

int32_t Q_String::ToInt() const
{
    if (!m_pWide)
        return 0;
    bool negative, overflow;
    uint64_t magnitude;
    if (!ParseDecimal(m_pWide, negative, magnitude, overflow))
        return 0;
    // Out-of-range text gives the nearest limit. For "-2147483648" the magnitude is exactly
    // 0x80000000 and passes the test, and its low 32 bits after negation are INT32_MIN.
    if (negative)
        return magnitude > 0x80000000ull ? INT32_MIN : static_cast<int32_t>(0 - magnitude);
    return magnitude > 0x7FFFFFFFull ? INT32_MAX : static_cast<int32_t>(magnitude);
}

uint32_t Q_String::ToUInt() const
{
    if (!m_pWide)
        return 0;
    bool negative, overflow;
    uint64_t magnitude;
    if (!ParseDecimal(m_pWide, negative, magnitude, overflow))
        return 0;
    // Too large a magnitude gives the greatest value, even behind a minus sign. Otherwise a minus
    // wraps round: "-1" gives 4294967295.
    if (overflow)
        return 0xFFFFFFFFu;
    uint32_t value = static_cast<uint32_t>(magnitude);
    return negative ? 0u - value : value;
}

float Q_String::ToFloat() const
{
    if (!m_pWide)
        return 0.0f;
    // A number is ASCII; the first other character ends it.
    char text[512];
    uint32_t i = 0;
    // At most 511 characters are copied, which keeps a place for the terminator. The C locale
    // makes the point the decimal sign whatever the process locale says, and text without a number
    // gives 0.
    for (; i < sizeof(text) - 1 && m_pWide[i] && m_pWide[i] < 0x80; ++i)
        text[i] = static_cast<char>(m_pWide[i]);
    text[i] = '\0';
    return static_cast<float>(::strtod_l(text, nullptr, CLocale()));
}

// ---------------------------------------------------------------------------
// Editing

void Q_String::Insert(uint32_t index, const Q_String& other)
{
    // Puts the other text in front of the character at index; an index equal to the length
    // appends. An index beyond the end, or an empty other string, changes nothing.
    uint32_t length = GetLength();
    uint32_t otherLength = other.GetLength();
    if (index > length || otherLength == 0)
        return;
    // The tail is moved, or the buffer replaced, before the other text is read, so inserting a
    // string into itself needs a copy.
    if (&other == this) {
        Q_String copy(other);
        Insert(index, copy);
        return;
    }
    // Counts the terminator. Putting "XY" at 1 into "abc" gives 3 + 2 + 1 = 6: "bc" moves to index
    // 3, "XY" fills 1 and 2, and the NUL goes to 5.
    uint32_t total = length + otherLength + 1;
    if (m_nCapacity >= total) {
        // The old and new places of the tail may overlap, hence memmove.
        std::memmove(m_pWide + index + otherLength, m_pWide + index, (length - index) * sizeof(char16_t));
    } else {
        // Sized exactly, with no spare room, so a row of appends to a full buffer allocates each
        // time.
        char16_t* wide = new char16_t[total];
        if (m_pWide) {
            std::memcpy(wide, m_pWide, index * sizeof(char16_t));
            std::memcpy(wide + index + otherLength, m_pWide + index, (length - index) * sizeof(char16_t));
        }
        ReplaceBuffers(wide, total);
    }
    std::memcpy(m_pWide + index, other.m_pWide, otherLength * sizeof(char16_t));
    m_pWide[total - 1] = 0;
    m_nStoredLength = total;
    m_bAnsiValid = 0;
}

void Q_String::Append(const Q_String& other)
{
    Insert(GetLength(), other);
}
void Q_String::Prepend(const Q_String& other)
{
    Insert(0, other);
}

Q_String& Q_String::operator+=(const Q_String& other)
{
    Append(other);
    return *this;
}

Q_String& Q_String::operator+=(const char* text)
{
    Append(Q_String(text));
    return *this;
}

Q_String& Q_String::operator+=(const char16_t* text)
{
    // The text is copied into its own string before Insert moves or frees anything, so it may
    // point into this string.
    Q_String other;
    other.AssignWide(text);
    Append(other);
    return *this;
}

Q_String& Q_String::operator+=(const wchar_t* text)
{
    Append(Q_String(text));
    return *this;
}

Q_String& Q_String::operator+=(char ch)
{
    Append(Q_String(ch));
    return *this;
}

Q_String& Q_String::operator+=(char16_t ch)
{
    Append(Q_String(ch));
    return *this;
}

Q_String& Q_String::operator+=(wchar_t ch)
{
    Append(Q_String(ch));
    return *this;
}

Q_String& Q_String::operator+=(int32_t value)
{
    // Appends the decimal digits, not a character: adding the int 65 gives "65", while adding u'A'
    // goes to the char16_t overload.
    Append(Q_String(value));
    return *this;
}

Q_String& Q_String::operator+=(uint32_t value)
{
    Append(Q_String(value));
    return *this;
}

Q_String Q_String::operator+(const Q_String& other) const
{
    Q_String result(*this);
    result.Append(other);
    return result;
}

// Keeps the characters first to last, both included: "terrain" cropped to 2..4 becomes "rra". A
// last before first keeps the one character at first, and a first beyond the end leaves an empty
// string.
void Q_String::Crop(uint32_t first, uint32_t last)
{
    uint32_t length = GetLength();
    if (last < first) {
        last = first;
    } else {
        // For an empty string length - 1 wraps to 0xFFFFFFFF, so nothing is clamped here; the
        // length test further down then catches that case.
        if (last > length - 1)
            last = length - 1;
        if (first > last) {
            AssignWide(u"");
            return;
        }
    }
    if (first >= length || last >= length) {
        AssignWide(u"");
        return;
    }
    uint32_t count = last - first + 1;
    std::memmove(m_pWide, m_pWide + first, count * sizeof(char16_t));
    m_pWide[count] = 0;
    m_nStoredLength = count + 1;
    m_nDecimals = DefaultDecimals;
    m_bAnsiValid = 0;
}

void Q_String::CropEnd(uint32_t last)
{
    Crop(0, last);
}
void Q_String::CropStart(uint32_t first)
{
    Crop(first, GetLength() - 1);
}

void Q_String::MakeUpper()
{
    // Changes the text in place, so the ANSI copy has to be marked stale afterwards.
    Q_CharUpperW(m_pWide);
    m_bAnsiValid = 0;
}

void Q_String::MakeLower()
{
    Q_CharLowerW(m_pWide);
    m_bAnsiValid = 0;
}

// ---------------------------------------------------------------------------
// Searching and comparing

int32_t Q_String::SetCaseSensitive(int32_t caseSensitive)
{
    // The setting holds for every string in the process. The old value is returned so that a
    // caller can put it back after a short switch.
    int32_t previous = g_caseSensitive.exchange(caseSensitive, std::memory_order_relaxed);
    return previous;
}

int32_t Q_String::GetCaseSensitive()
{
    return g_caseSensitive;
}

uint32_t Q_String::Find(char16_t ch, uint32_t start) const
{
    uint32_t length = GetLength();
    // NotFound as the start means from the beginning. A start at or past the end finds nothing.
    if (start == NotFound)
        start = 0;
    for (uint32_t i = start; i < length; ++i) {
        if (SameChar(CharAt(i), ch))
            return i;
    }
    return NotFound;
}

uint32_t Q_String::ReverseFind(char16_t ch, uint32_t start) const
{
    uint32_t length = GetLength();
    // For an empty string this wraps to the largest value, and the range test below turns it into
    // NotFound.
    if (start == NotFound)
        start = length - 1;
    if (start >= length)
        return NotFound;
    // Testing before the decrement lets the unsigned index reach 0 and then stop; the start
    // position itself is searched too.
    for (uint32_t i = start + 1; i-- > 0;) {
        if (SameChar(CharAt(i), ch))
            return i;
    }
    return NotFound;
}

uint32_t Q_String::ReverseFindString(const Q_String& other, uint32_t start) const
{
    uint32_t length = GetLength();
    uint32_t otherLength = other.GetLength();
    if (otherLength == 0 || otherLength > length)
        return NotFound;
    // The last index at which a match can begin: for "bc" in "abcabc" it is 6 - 2 = 4, where the
    // match is found. A given start beyond it finds nothing rather than being pulled back.
    uint32_t lastStart = length - otherLength;
    if (start == NotFound)
        start = lastStart;
    if (start > lastStart)
        return NotFound;
    for (uint32_t i = start + 1; i-- > 0;) {
        uint32_t k = 0;
        while (k < otherLength && SameChar(CharAt(i + k), other.CharAt(k)))
            ++k;
        if (k == otherLength)
            return i;
    }
    return NotFound;
}

int Q_String::Compare(const Q_String& other) const
{
    if (IsEmpty() && other.IsEmpty())
        return 0;
    // A string without a buffer sorts before one that has text.
    if (!m_pWide)
        return other.m_pWide ? -1 : 0;
    if (!other.m_pWide)
        return 1;
    // Ignoring case compares the lower-case forms, as the run-time's _wcsicmp.
    const char16_t* a = m_pWide;
    const char16_t* b = other.m_pWide;
    for (;; ++a, ++b) {
        // The choice of lower case shows in the order: '_' (0x5F) sorts before 'A' taken as 'a'
        // (0x61), though it would come after a capital 'A' (0x41).
        char16_t ca = g_caseSensitive ? *a : Lower(*a);
        char16_t cb = g_caseSensitive ? *b : Lower(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

bool Q_String::IsEqual(const Q_String& other) const
{
    // The stored lengths are compared first, as a quick way out. They tell a cleared string (0)
    // from one assigned "" (1), so those two are not equal here.
    return m_nStoredLength == other.m_nStoredLength && Compare(other) == 0;
}

bool Q_String::MatchQuestionMarks(const Q_String& pattern) const
{
    uint32_t length = GetLength();
    if (length != pattern.GetLength())
        return false;
    if (IsEmpty())
        return true;
    // Each place where the pattern has a question mark is overwritten in a copy, and the rest is
    // left to IsEqual: "cat1" against "cat?" becomes "cat?". The process-wide case setting
    // therefore applies here as well.
    Q_String copy(*this);
    for (uint32_t i = 0; i < length; ++i) {
        if (pattern.CharAt(i) == u'?')
            copy.m_pWide[i] = u'?';
    }
    return copy.IsEqual(pattern);
}

bool Q_String::MatchWildcard(const Q_String& pattern) const
{
    // Only the first star stands for a run of characters, which may be empty; a later one is part
    // of the suffix and must match a star in the text.
    uint32_t star = pattern.Find(u'*');
    if (star == NotFound)
        return MatchQuestionMarks(pattern);
    uint32_t patternLength = pattern.GetLength();
    uint32_t prefixLength = star;
    uint32_t suffixLength = patternLength - star - 1;
    uint32_t length = GetLength();
    // Keeps the head and tail from sharing characters: "a*a" must not match "a". With "map*.ter"
    // and "map01.ter" the lengths are 3 + 4 against 9, so "map" and ".ter" are compared.
    if (length < prefixLength + suffixLength)
        return false;
    Q_String prefix, suffix, head, tail;
    prefix.AssignWide(pattern.m_pWide, prefixLength);
    suffix.AssignWide(pattern.m_pWide + star + 1, suffixLength);
    head.AssignWide(m_pWide, prefixLength);
    tail.AssignWide(m_pWide + length - suffixLength, suffixLength);
    return head.MatchQuestionMarks(prefix) && tail.MatchQuestionMarks(suffix);
}

// ---------------------------------------------------------------------------
// The serialised form

namespace {

// A run of bytes being read: memory, or a file that knows what it has left.
class MemorySource {
  public:
    MemorySource(const void* data, uint32_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}
    int Read(void* out, uint32_t bytes)
    {
        // All or nothing: a short read copies no bytes and leaves the position where it was. The
        // position never passes the size, so the subtraction cannot wrap.
        if (bytes > m_size - m_position)
            return 0;
        std::memcpy(out, m_data + m_position, bytes);
        m_position += bytes;
        return 1;
    }
    uint64_t Remaining() const { return m_size - m_position; }
    uint32_t Position() const { return m_position; }

  private:
    const uint8_t* m_data;
    uint32_t m_size;
    uint32_t m_position = 0;
};

// A file being read; it knows how many bytes are left.
class FileSource {
  public:
    explicit FileSource(Q_File& file) : m_file(file) {}
    int Read(void* out, uint32_t bytes) { return m_file.Read(out, 1, bytes); }
    uint64_t Remaining() const { return m_file.GetRemaining(); }

  private:
    // Held by reference, so the file must outlive this object.
    Q_File& m_file;
};

constexpr uint32_t kHeaderSize = 5;

} // namespace

template <typename Source> int Q_String::ReadFrom(Source& source)
{
    // One byte tells ANSI from UTF-16, then four give the count of characters with the terminator,
    // low byte first. A short header or a count too large for the data leaves the old text in
    // place.
    uint8_t header[kHeaderSize];
    if (!source.Read(header, kHeaderSize))
        return 0;
    uint8_t isAnsi = header[0];
    uint32_t count = static_cast<uint32_t>(header[1]) | static_cast<uint32_t>(header[2]) << 8 |
                     static_cast<uint32_t>(header[3]) << 16 | static_cast<uint32_t>(header[4]) << 24;
    // A count of 0 is the form of a cleared string and has no bytes after the header.
    if (count == 0) {
        Clear();
        return 1;
    }
    // A damaged count must not make us allocate what the data cannot hold.
    uint64_t bytes = isAnsi ? count : 2ull * count;
    if (bytes > source.Remaining())
        return 0;
    if (isAnsi) {
        // ANSI text is read into a separate array, since it must be widened, and a short read
        // leaves the old text as it was.
        char* text = new char[count];
        if (!source.Read(text, count)) {
            delete[] text;
            return 0;
        }
        AssignAnsi(text, count);
        delete[] text;
        return 1;
    }
    Clear();
    AllocBuffers(count);
    // The units are read straight into the string's own buffer, so the old text is already gone
    // and a failure leaves an empty string.
    if (!source.Read(m_pWide, static_cast<uint32_t>(bytes))) {
        Clear();
        return 0;
    }
    // Forces a terminator even if the data had none, because GetLength and the searches run until
    // they meet one.
    m_pWide[count - 1] = 0;
    m_nStoredLength = count;
    m_nDecimals = DefaultDecimals;
    m_bAnsiValid = 0;
    return 1;
}

int Q_String::Write(Q_File& file) const
{
    uint8_t isAnsi = 0;
    uint32_t count = m_nStoredLength;
    // Text is always written as UTF-16, never as ANSI. The steps stop at the first failure, so
    // part of the record may already be in the file.
    return file.Write(&isAnsi, 1, 1, 0) && file.Write(&count, 4, 1, 0) &&
           file.Write(m_pWide, sizeof(char16_t), count, 0);
}

int Q_String::Read(Q_File& file)
{
    FileSource source(file);
    return ReadFrom(source);
}

uint32_t Q_String::GetSerializedSize() const
{
    // "ab" has a stored length of 3 with its terminator and takes 5 + 6 = 11 bytes.
    return kHeaderSize + 2 * m_nStoredLength;
}

uint32_t Q_String::WriteToMemory(void* buffer, uint32_t capacity) const
{
    uint32_t size = GetSerializedSize();
    // Nothing is written unless the whole record fits. A return of 0 can only mean failure, since
    // even a cleared string takes the 5 header bytes.
    if (!buffer || capacity < size)
        return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    out[0] = 0;
    out[1] = static_cast<uint8_t>(m_nStoredLength);
    out[2] = static_cast<uint8_t>(m_nStoredLength >> 8);
    out[3] = static_cast<uint8_t>(m_nStoredLength >> 16);
    out[4] = static_cast<uint8_t>(m_nStoredLength >> 24);
    // A cleared string may have no buffer at all, so the copy is skipped for it.
    if (m_nStoredLength)
        std::memcpy(out + kHeaderSize, m_pWide, 2 * static_cast<size_t>(m_nStoredLength));
    return size;
}

int Q_String::ReadFromMemory(const void* data, uint32_t size, uint32_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (!data)
        return 0;
    MemorySource source(data, size);
    int result = ReadFrom(source);
    // Gives the bytes used only on success, so that a caller can step on to whatever follows the
    // string; after a failure the count stays 0.
    if (result && bytesRead)
        *bytesRead = source.Position();
    return result;
}

// ---------------------------------------------------------------------------
// Paths

bool Q_String::IsAbsolutePath() const
{
    uint32_t length = GetLength();
    if (length == 0)
        return false;
    if (CharAt(0) == u'\\')
        return true;
    // The backslash is required: "C:" and "C:name" count as relative.
    return length >= 3 && CharAt(1) == u':' && CharAt(2) == u'\\';
}

bool Q_String::HasExtension() const
{
    uint32_t dot = ReverseFind(u'.');
    if (dot == NotFound)
        return false;
    uint32_t backslash = ReverseFind(u'\\');
    // A dot in a folder name is no extension, so "maps.old\readme" has none. Neither has a name
    // that ends in its dot.
    if (backslash != NotFound && dot < backslash)
        return false;
    return dot != GetLength() - 1;
}

void Q_String::GetExtension(Q_String& out) const
{
    // Clearing the output would wipe the text being read, so the work is done from a copy. The
    // methods below do the same.
    if (&out == this) {
        Q_String copy(*this);
        copy.GetExtension(out);
        return;
    }
    out.Clear();
    if (!HasExtension())
        return;
    uint32_t dot = ReverseFind(u'.');
    out.AssignWide(m_pWide + dot + 1);
}

void Q_String::GetFileName(Q_String& out, bool withExtension) const
{
    if (&out == this) {
        Q_String copy(*this);
        copy.GetFileName(out, withExtension);
        return;
    }
    out.Clear();
    uint32_t backslash = ReverseFind(u'\\');
    if (backslash == NotFound)
        out.Assign(*this);
    else
        out.AssignWide(m_pWide + backslash + 1);
    if (withExtension)
        return;
    uint32_t dot = out.ReverseFind(u'.');
    if (dot == NotFound)
        return;
    // With dot at 0, dot - 1 would wrap and CropEnd would keep the whole name, so ".ini" is
    // emptied here instead.
    if (dot == 0)
        out.Clear();
    else
        out.CropEnd(dot - 1);
}

void Q_String::GetDirectory(Q_String& out, bool keepBackslash) const
{
    if (&out == this) {
        Q_String copy(*this);
        copy.GetDirectory(out, keepBackslash);
        return;
    }
    out.Clear();
    uint32_t backslash = ReverseFind(u'\\');
    if (backslash == NotFound) {
        out.AssignWide(u"");
        return;
    }
    // A name directly under the root keeps the root's backslash.
    uint32_t length = (keepBackslash || backslash == 0) ? backslash + 1 : backslash;
    out.AssignWide(m_pWide, length);
}

void Q_String::AddExtension(const Q_String& ext)
{
    if (HasExtension())
        return;
    // HasExtension ignores a dot at the very end, so one may still be there: "name." is cut to
    // "name" before ".ter" is added, which avoids a double dot.
    StripExtension();
    if (ext.GetLength() == 0 || ext.CharAt(0) != u'.')
        Append(Q_String(u'.'));
    Append(ext);
}

void Q_String::StripExtension()
{
    uint32_t dot = ReverseFind(u'.');
    if (dot == NotFound)
        return;
    uint32_t backslash = ReverseFind(u'\\');
    // The last dot belongs to a folder name, so the file name has nothing to strip.
    if (backslash != NotFound && dot < backslash)
        return;
    if (dot == 0) {
        AssignWide(u"");
        return;
    }
    CropEnd(dot - 1);
}

void Q_String::AddTrailingBackslash()
{
    uint32_t length = GetLength();
    if (length == 0) {
        AssignWide(u"\\");
        return;
    }
    if (CharAt(length - 1) != u'\\')
        Append(Q_String(u'\\'));
}

void Q_String::StripTrailingBackslash()
{
    uint32_t length = GetLength();
    if (length == 0 || CharAt(length - 1) != u'\\')
        return;
    // A lone backslash is handled apart, because length - 2 would wrap and keep it.
    if (length == 1)
        AssignWide(u"");
    else
        CropEnd(length - 2);
}

void Q_String::MakeAbsolutePath()
{
    if (IsAbsolutePath())
        return;
    Q_String directory;
    // If the current directory cannot be read, this stays empty and the path is left relative.
    directory.SetToCurrentDirectory(true);
    Prepend(directory);
}

void Q_String::SetToCurrentDirectory(bool withBackslash)
{
    Clear();
    char16_t directory[WIN32_MAX_PATH];
    if (!Q_File::GetWorkingDirectory(directory, WIN32_MAX_PATH))
        return;
    AssignWide(directory);
    // Added without a look at the last character, which relies on the directory coming without a
    // trailing backslash, even for the root.
    if (withBackslash)
        Append(Q_String(u'\\'));
}

void Q_String::SetToStartDir()
{
    // The directory recorded at start-up or by the last Q_RefreshStartDir, which may differ from
    // the current one by now.
    AssignWide(Q_StartPaths.m_szStartDir);
}
