/*
 * Checks the conversions between Windows-1252, UTF-8 and UTF-16, including what becomes of text
 * the target can't hold. The helpers call a converter twice, first without a buffer to learn the
 * size and then to fill one, and expect both calls to give the same count. Tests of the terminator
 * and of buffers that are too small call the converters directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "win32/Win32Text.h"

namespace {

// The length is passed explicitly, so no terminator is counted and the result holds just the
// converted characters.
std::u16string AnsiToWide(const std::string& text)
{
    uint32_t size = static_cast<uint32_t>(text.size());
    std::u16string result(Win32_AnsiToWide(text.data(), size, nullptr, 0), u'\0');
    EXPECT_EQ(result.size(),
              Win32_AnsiToWide(text.data(), size, result.data(), static_cast<uint32_t>(result.size())));
    return result;
}

std::string WideToAnsi(const std::u16string& text)
{
    uint32_t size = static_cast<uint32_t>(text.size());
    std::string result(Win32_WideToAnsi(text.data(), size, nullptr, 0), '\0');
    EXPECT_EQ(result.size(),
              Win32_WideToAnsi(text.data(), size, result.data(), static_cast<uint32_t>(result.size())));
    return result;
}

std::u16string Utf8ToWide(const std::string& text)
{
    uint32_t size = static_cast<uint32_t>(text.size());
    std::u16string result(Win32_Utf8ToWide(text.data(), size, nullptr, 0), u'\0');
    EXPECT_EQ(result.size(),
              Win32_Utf8ToWide(text.data(), size, result.data(), static_cast<uint32_t>(result.size())));
    return result;
}

} // namespace

TEST(Win32Text, EveryAnsiByteRoundTrips)
{
    for (unsigned byte = 0; byte < 256; ++byte) {
        // No two bytes may share a character, or the way back couldn't return the byte it started
        // from.
        char16_t wide = Win32_AnsiCharToWide(static_cast<unsigned char>(byte));
        char back = 0;
        EXPECT_EQ(1, Win32_WideCharToAnsi(wide, &back)) << byte;
        EXPECT_EQ(byte, static_cast<unsigned char>(back)) << byte;
    }
}

TEST(Win32Text, AnsiIsWindows1252)
{
    // In Latin-1 the bytes 0x80 to 0x9F are control codes; here 0x80 is the euro sign, which tells
    // the two code pages apart.
    EXPECT_EQ(u"\u20AC\u201A\u0192\u2122\u0178 \u00E9\u00FF", AnsiToWide("\x80\x82\x83\x99\x9F \xE9\xFF"));
    // The five bytes the code page leaves open map to the control codes.
    EXPECT_EQ(u"\u0081\u008D\u008F\u0090\u009D", AnsiToWide("\x81\x8D\x8F\x90\x9D"));
    EXPECT_EQ("\x80 caf\xE9", WideToAnsi(u"\u20AC caf\u00E9"));
}

TEST(Win32Text, CharactersTheCodePageLacksBecomeQuestionMarks)
{
    EXPECT_EQ("a?b", WideToAnsi(u"a\u4E2Db"));
    EXPECT_EQ("?", WideToAnsi(u"\U0001F600")); // one character, one mark
    // Two high surrogates don't form a pair, so each gets its own mark.
    EXPECT_EQ("??", WideToAnsi(u"\xD800\xD800"));
    // Byte 0x80 is taken by the euro sign, so U+0080 has no byte, unlike U+0081.
    EXPECT_EQ("?", WideToAnsi(u"\u0080"));
    char out;
    // The return value reports the loss, yet the question mark is still written.
    EXPECT_EQ(0, Win32_WideCharToAnsi(u'\u0100', &out));
    EXPECT_EQ('?', out);
}

TEST(Win32Text, CountsWritesOrRefusesLikeTheSystemCalls)
{
    char16_t wide[8];
    // With WIN32_NUL_TERMINATED the terminator is counted: 3 + 1 = 4.
    EXPECT_EQ(4u, Win32_AnsiToWide("abc", WIN32_NUL_TERMINATED, nullptr, 0));
    EXPECT_EQ(4u, Win32_AnsiToWide("abc", WIN32_NUL_TERMINATED, wide, 8));
    EXPECT_EQ(u"abc", std::u16string(wide));
    EXPECT_EQ(0u, Win32_AnsiToWide("abc", WIN32_NUL_TERMINATED, wide, 3)); // no room for the NUL
    // An explicit length of 2 converts two characters and adds no terminator, so a buffer of 2 is
    // enough.
    EXPECT_EQ(2u, Win32_AnsiToWide("abc", 2, wide, 2));
    EXPECT_EQ(0u, Win32_AnsiToWide(nullptr, 2, wide, 2));
    char narrow[8];
    // U+00E9 takes two bytes in UTF-8, so the count is 2 x 2 + 1 = 5. A size of 4 holds the text
    // but not the terminator and is refused.
    EXPECT_EQ(5u, Win32_WideToUtf8(u"\u00E9\u00E9", WIN32_NUL_TERMINATED, narrow, 8));
    EXPECT_STREQ("\xC3\xA9\xC3\xA9", narrow);
    EXPECT_EQ(0u, Win32_WideToUtf8(u"\u00E9\u00E9", WIN32_NUL_TERMINATED, narrow, 4));
    EXPECT_EQ(0u, Win32_Utf8ToWide("", 0, wide, 8));
}

TEST(Win32Text, Utf8DecodesAndEncodesEveryPlane)
{
    // Covers UTF-8 sequences of one to four bytes; the four-byte one becomes a surrogate pair in
    // UTF-16.
    const std::u16string text = u"a\u00E9\u20AC\U0001F600z";
    const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
    EXPECT_EQ(text, Utf8ToWide(utf8));
    EXPECT_EQ(utf8, Win32_WideToUtf8String(text.c_str()));
    EXPECT_EQ(text, Win32_Utf8ToWideString(utf8.c_str()));
    EXPECT_EQ("", Win32_WideToUtf8String(nullptr));
    EXPECT_EQ(u"", Win32_Utf8ToWideString(""));
}

TEST(Win32Text, MalformedUtf8BecomesReplacementCharacters)
{
    // A valid start that breaks off gives one mark, as E2 82 does. Where the second byte is not
    // allowed after the first, as in E0 80 AF, each byte gets its own.
    struct {
        const char* bytes;
        const char16_t* wide;
    } cases[] = {
        {"a\xFF"
         "b",
         u"a\uFFFDb"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // overlong
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},           // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // past U+10FFFF
        {"\xE2\x82", u"\uFFFD"},                           // cut short
        {"\xE2\x82x", u"\uFFFDx"},
        {"\x80", u"\uFFFD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::u16string(c.wide), Utf8ToWide(c.bytes)) << c.bytes;
}

TEST(Win32Text, LoneSurrogatesEncodeAsReplacementCharacter)
{
    // The literals are split because a hex escape would take the following b as another digit.
    EXPECT_EQ("a\xEF\xBF\xBD"
              "b",
              Win32_WideToUtf8String(u"a\xDC00"
                                     "b"));
    EXPECT_EQ("\xEF\xBF\xBD", Win32_WideToUtf8String(u"\xD800"));
}
