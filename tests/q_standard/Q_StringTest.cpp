/*
 * Pins the behaviour of Q_String: its buffers, conversions, formatting, comparison, searching and
 * serialised form. Several tests lean on the stored length, which counts the terminator and so
 * tells a string without text (0) from one holding an empty text (1). The case switch and the C
 * locale belong to the whole process, so tests that change them put them back. Serialised strings
 * are checked as exact bytes in memory first and then through a real file, and damaged input must
 * fail before any buffer grows.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Q_File.h"
#include "Q_String.h"
#include "TempDir.h"
#include "win32/Win32Directory.h"

namespace {

// A missing buffer reads as empty text here, so tests about buffers look at GetWide or the stored
// length as well.
std::u16string Text(const Q_String& s)
{
    return s.GetWide() ? std::u16string(s.GetWide()) : std::u16string();
}

// Sets the case switch for one test and puts the program's value back.
class CaseSwitch {
  public:
    // SetCaseSensitive returns the value it replaces, so one call both sets the switch and saves
    // the old state.
    explicit CaseSwitch(int32_t value) : m_previous(Q_String::SetCaseSensitive(value)) {}
    // The destructor also runs when an ASSERT leaves the test early, so the setting cannot leak
    // into later tests.
    ~CaseSwitch() { Q_String::SetCaseSensitive(m_previous); }

  private:
    int32_t m_previous;
};

std::vector<uint8_t> Serialise(const Q_String& s)
{
    std::vector<uint8_t> bytes(s.GetSerializedSize());
    // The return value is the number of bytes written, which must match the size announced
    // beforehand.
    EXPECT_EQ(bytes.size(), s.WriteToMemory(bytes.data(), static_cast<uint32_t>(bytes.size())));
    return bytes;
}

// A file of a temporary folder, by its engine path.
class StringFile {
  public:
    // Only the folder is made canonical, because canonical fails on a path that does not exist and
    // the file may not have been created yet.
    explicit StringFile(const char* name) : m_posix(std::filesystem::canonical(m_folder.Path()) / name)
    {
        char16_t buffer[WIN32_MAX_PATH];
        uint32_t length = Win32_PosixToEnginePath(m_posix.c_str(), buffer, WIN32_MAX_PATH);
        m_engine.AssignWide(buffer, length);
    }
    const Q_String& Path() const { return m_engine; }
    void Store(const std::vector<uint8_t>& bytes) const
    {
        // The stream is a temporary, destroyed at the end of the statement, so the file is flushed
        // and closed before a test opens it.
        std::ofstream(m_posix, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    std::vector<uint8_t> Load() const
    {
        std::ifstream in(m_posix, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

  private:
    // Must stay declared before m_posix: members are initialised in order of declaration, and the
    // path is built from this folder.
    TempDir m_folder;
    std::filesystem::path m_posix;
    Q_String m_engine;
};

} // namespace

TEST(Q_String, DefaultStringHasNoBuffers)
{
    Q_String s;
    EXPECT_EQ(nullptr, s.GetWide());
    EXPECT_EQ(nullptr, s.GetAnsi());
    EXPECT_EQ(0u, s.GetStoredLength());
    EXPECT_EQ(0u, s.GetCapacity());
    EXPECT_EQ(0u, s.GetLength());
    EXPECT_TRUE(s.IsEmpty());
}

TEST(Q_String, ClearedAndEmptyTextDifferInStoredLengthAndAnsiView)
{
    Q_String cleared(u"abc");
    // Clear keeps the buffer but sets the stored length to 0, while u"" stores its terminator and
    // has a length of 1. Compare looks at the text and finds them equal; IsEqual and == see the
    // difference.
    cleared.Clear();
    Q_String empty(u"");
    ASSERT_NE(nullptr, cleared.GetWide());
    EXPECT_EQ(u"", Text(cleared));
    EXPECT_EQ(nullptr, cleared.GetAnsi());
    ASSERT_NE(nullptr, empty.GetAnsi());
    EXPECT_STREQ("", empty.GetAnsi());
    EXPECT_EQ(0u, cleared.GetStoredLength());
    EXPECT_EQ(1u, empty.GetStoredLength());
    EXPECT_EQ(0, cleared.Compare(empty));
    EXPECT_FALSE(cleared.IsEqual(empty));
    EXPECT_FALSE(cleared == empty);
}

TEST(Q_String, GrowingLosesTextAndShorterTextKeepsTheBuffer)
{
    Q_String s(u"abcdef");
    // Six characters and the terminator.
    EXPECT_EQ(7u, s.GetCapacity());
    // A request below the capacity of 7 does nothing, whereas the request for 20 below replaces
    // the buffer and does not carry the text over.
    s.AllocBuffers(5);
    EXPECT_EQ(u"abcdef", Text(s));
    s.AllocBuffers(20);
    EXPECT_EQ(20u, s.GetCapacity());
    EXPECT_EQ(0u, s.GetStoredLength());
    EXPECT_EQ(0u, s.GetLength());
    // The address is kept to show that xy, which needs 3 of the 20 units, is written into the same
    // buffer.
    const char16_t* buffer = s.GetWide();
    s = u"xy";
    EXPECT_EQ(buffer, s.GetWide());
    EXPECT_EQ(20u, s.GetCapacity());
    EXPECT_EQ(3u, s.GetStoredLength());
}

TEST(Q_String, WideAnsiAndCharacterConstructionConvert)
{
    EXPECT_EQ(u"wide", Text(Q_String(L"wide")));
    EXPECT_EQ(u"\U0001F600x", Text(Q_String(L"\U0001F600x"))); // wchar_t beyond the BMP becomes a pair
    // Byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so this pins
    // the code page used for ANSI text.
    EXPECT_EQ(u"\u20ACuro \u00E9", Text(Q_String("\x80uro \xE9")));
    EXPECT_EQ(u"x", Text(Q_String(u'x')));
    EXPECT_EQ(u"y", Text(Q_String(L'y')));
    EXPECT_EQ(u"\u00E9", Text(Q_String('\xE9')));
    Q_String ansi("\x80 \xE9 caf\xE9");
    EXPECT_STREQ("\x80 \xE9 caf\xE9", ansi.GetAnsi());
    // A character the code page lacks becomes a question mark in the ANSI view.
    EXPECT_STREQ("a?b", Q_String(u"a\u4E2Db").GetAnsi());
}

TEST(Q_String, SingleTextIsNeverAFormat)
{
    EXPECT_EQ(u"100% %s %d", Text(Q_String(L"100% %s %d")));
    EXPECT_EQ(u"50%", Text(Q_String("50%")));
    Q_String s;
    // Without further arguments the text is copied as it stands, even %%. Treating it as a format
    // would read arguments nobody passed.
    s.Format("%s%%");
    EXPECT_EQ(u"%s%%", Text(s));
    s.FormatWide(L"%d");
    EXPECT_EQ(u"%d", Text(s));
}

TEST(Q_String, FormatsAnsiAndWideTexts)
{
    EXPECT_EQ(u"level 7 of 12: caf\u00E9", Text(Q_String("level %d of %u: %s", 7, 12u, "caf\xE9")));
    // In a wide format %s takes wide text and %hs narrow text; mixing them up would read the
    // argument with the wrong unit size.
    Q_String name(u"Textures");
    EXPECT_EQ(u"Textures\\a.tga [0x1F] 2.50 -3",
              Text(Q_String(L"%s\\%hs [0x%02X] %.2f %d", name.GetWide(), "a.tga", 31u, 2.5, -3)));
    // A width pads on the left, a minus sign moves the padding to the right, and a precision cuts
    // ef to e.
    EXPECT_EQ(u"[  ab][cd  ][e]", Text(Q_String(u"[%4s][%-4s][%.1s]", u"ab", u"cd", u"ef")));
    // In a wide format %C takes a narrow character, converted through the code page, and %c a wide
    // one.
    EXPECT_EQ(u"x=\u00E9 y=z", Text(Q_String(u"x=%C y=%c", '\xE9', u'z')));
    // An unknown conversion is copied out as text and its argument is not printed.
    EXPECT_EQ(u"%y", Text(Q_String(u"%y", 1)));
}

TEST(Q_String, FormattedTextKeepsAtMost511Characters)
{
    std::string longText(600, 'a');
    Q_String ansi("%s", longText.c_str());
    EXPECT_EQ(511u, ansi.GetLength());
    std::u16string longWide(600, u'b');
    Q_String wide(u"%s!", longWide.c_str());
    // The 600 characters already exceed the limit, so the exclamation mark is lost and the last
    // character kept, at index 510, is still a b.
    EXPECT_EQ(511u, wide.GetLength());
    EXPECT_EQ(u'b', wide.GetWide()[510]);

    char16_t buffer[4];
    EXPECT_EQ(1, Q_FormatW(buffer, 4, u"%d", 123));
    EXPECT_EQ(u"123", std::u16string(buffer));
    // 1234 needs five units with its terminator. The result 0 reports the cut, but the buffer
    // still holds the first three digits, terminated.
    EXPECT_EQ(0, Q_FormatW(buffer, 4, u"%d", 1234));
    EXPECT_EQ(u"123", std::u16string(buffer));
    // A null buffer or a size of 0 has no room even for a terminator and is refused.
    EXPECT_EQ(0, Q_FormatW(nullptr, 4, u"x"));
    EXPECT_EQ(0, Q_FormatW(buffer, 0, u"x"));
}

TEST(Q_String, NumbersAreWrittenWithFiveDecimalsInTheCLocale)
{
    // A locale with a decimal comma must not change stored texts.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string that the pointer
    // refers to.
    std::string saved = previous ? previous : "C";
    // setlocale returns null and changes nothing if the locale is not installed; the checks then
    // run in the current locale and the log says so.
    bool haveComma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    struct {
        double value;
        const char16_t* text;
    } cases[] = {{1.5, u"1.50000"},   {-0.25, u"-0.25000"},        {0.00123, u"0.00123"},
                 {100, u"100.00000"}, {0.000004, u"0.00000"},      {123456.789, u"123456.78900"},
                 {-7, u"-7.00000"},   {1e10, u"10000000000.00000"}};
    // Values are rounded to five decimals, so 0.000004 becomes 0.00000, and large values are
    // written without an exponent.
    for (const auto& c : cases) {
        Q_String s;
        s.AssignDouble(c.value);
        EXPECT_EQ(c.text, Text(s)) << c.value;
    }
    EXPECT_EQ(u"0.10000", Text(Q_String(0.1f)));
    EXPECT_EQ(u"2.5 x", Text(Q_String("%.1f %s", 2.5, "x")));
    EXPECT_EQ(u"2.5", Text(Q_String(u"%.1f", 2.5)));
    // Reading must accept the decimal point under the same locale, or written numbers would not
    // read back.
    EXPECT_FLOAT_EQ(2.5f, Q_String(u"2.5").ToFloat());
    // The locale is restored after the last number check and before anything else can run under
    // the decimal comma.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!haveComma)
        GTEST_LOG_(INFO) << "de_DE.UTF-8 not installed; decimal comma not exercised";
}

TEST(Q_String, IntegersAndTextToNumber)
{
    EXPECT_EQ(u"-2147483648", Text(Q_String(INT32_MIN)));
    EXPECT_EQ(u"4294967295", Text(Q_String(4294967295u)));
    EXPECT_EQ(u"0", Text(Q_String(0)));
    // Leading spaces are skipped and reading stops at the first character that is no digit; text
    // without a number gives 0.
    EXPECT_EQ(42, Q_String(u"  42abc").ToInt());
    EXPECT_EQ(-17, Q_String(u"-17").ToInt());
    EXPECT_EQ(0, Q_String(u"abc").ToInt());
    // Values out of range stop at the nearest limit instead of wrapping.
    EXPECT_EQ(INT32_MAX, Q_String(u"99999999999").ToInt());
    EXPECT_EQ(INT32_MIN, Q_String(u"-99999999999").ToInt());
    EXPECT_EQ(0, Q_String().ToInt());
    // A minus sign wraps modulo 2^32, so -1 becomes 4294967295. The next line gives the same
    // number for another reason: the value is too large and is held at the maximum.
    EXPECT_EQ(4294967295u, Q_String(u"-1").ToUInt());
    EXPECT_EQ(4294967295u, Q_String(u"99999999999").ToUInt());
    EXPECT_EQ(3000000000u, Q_String(u"3000000000").ToUInt());
    // The exponent is read as well, -1.25 * 0.1 = -0.125, and the z ends the number.
    EXPECT_FLOAT_EQ(-0.125f, Q_String(u" -1.25e-1z").ToFloat());
    EXPECT_EQ(0.0f, Q_String().ToFloat());
}

TEST(Q_String, CaseSwitchSteersComparison)
{
    Q_String lower(u"abc"), upper(u"ABC");
    {
        CaseSwitch ignore(0);
        EXPECT_TRUE(lower == upper);
        EXPECT_EQ(2u, upper.Find(u'c'));
        // Folding is to lower case and ASCII only: '_' sorts before letters.
        EXPECT_TRUE(Q_String(u"a_") < Q_String(u"AB"));
        // Only ASCII letters are folded, so the two cases of an accented letter stay different
        // even when case is ignored.
        EXPECT_FALSE(Q_String(u"\u00E9") == Q_String(u"\u00C9"));
    }
    {
        CaseSwitch sensitive(1);
        EXPECT_FALSE(lower == upper);
        // Compared by code, A (0x41) comes before a (0x61).
        EXPECT_TRUE(upper < lower);
        EXPECT_EQ(Q_String::NotFound, upper.Find(u'c'));
    }
    // Both guards have ended by now, so this is the program's own setting. It holds only while
    // each test that changes the switch restores it.
    EXPECT_EQ(0, Q_String::GetCaseSensitive());
}

TEST(Q_String, CompareOrdersMissingBuffersFirst)
{
    Q_String none, text(u"a"), cleared(u"b");
    cleared.Clear();
    // A string without a buffer and a cleared one count as equal, and both come before any text.
    // The results are exactly -1, 0 or 1.
    EXPECT_EQ(0, none.Compare(cleared));
    EXPECT_EQ(-1, none.Compare(text));
    EXPECT_EQ(1, text.Compare(none));
    EXPECT_EQ(-1, cleared.Compare(text));
    EXPECT_TRUE(Q_String(u"b") > Q_String(u"a"));
}

TEST(Q_String, CaseConversionIsAsciiOnly)
{
    Q_String s(u"Abc\u00E9z");
    s.MakeUpper();
    EXPECT_EQ(u"ABC\u00E9Z", Text(s));
    s.MakeLower();
    EXPECT_EQ(u"abc\u00E9z", Text(s));
    EXPECT_EQ(u'Q', Q_CharUpperW(u'q'));
    EXPECT_EQ(u'\u00E9', Q_CharUpperW(u'\u00E9'));
    // The pointer form passes null through instead of reading from it.
    EXPECT_EQ(nullptr, Q_CharLowerW(static_cast<char16_t*>(nullptr)));
}

TEST(Q_String, CropKeepsTheInclusiveRange)
{
    // The text has indices 0 to 7. A last index before the first is raised to it, so 5 and 2 keep
    // just f; one beyond the end is lowered, so 2 and 100 keep the rest. A first index of 8 or
    // more leaves nothing.
    struct {
        uint32_t first, last;
        const char16_t* text;
    } cases[] = {{5, 2, u"f"}, {2, 100, u"cdefgh"}, {8, 9, u""}, {0, 0, u"a"}, {3, 4, u"de"}, {9, 3, u""}};
    for (const auto& c : cases) {
        Q_String s(u"abcdefgh");
        s.Crop(c.first, c.last);
        EXPECT_EQ(c.text, Text(s)) << c.first << ".." << c.last;
        // Even an empty result stores its terminator, so the stored length is 1 and not 0.
        EXPECT_EQ(Text(s).size() + 1, s.GetStoredLength());
    }
    Q_String s(u"abcdefgh");
    s.CropStart(6);
    EXPECT_EQ(u"gh", Text(s));
    // The index is the last one kept, so 0 leaves one character rather than none.
    s.CropEnd(0);
    EXPECT_EQ(u"g", Text(s));
}

TEST(Q_String, InsertAppendAndPrepend)
{
    Q_String s(u"abef");
    s.Insert(2, Q_String(u"cd"));
    EXPECT_EQ(u"abcdef", Text(s));
    EXPECT_EQ(7u, s.GetStoredLength());
    // Position 7 lies beyond the six characters, so the insertion is ignored; it is not moved to
    // the end.
    s.Insert(7, Q_String(u"x"));
    EXPECT_EQ(u"abcdef", Text(s));
    s.Insert(0, Q_String());
    EXPECT_EQ(u"abcdef", Text(s));
    s.Prepend(Q_String(u">"));
    s.Append(Q_String(u"<"));
    EXPECT_EQ(u">abcdef<", Text(s));
    // Source and target are the same object. Growing a buffer discards its text, so Append must
    // not lose the source while it makes room.
    s.Append(s);
    EXPECT_EQ(u">abcdef<>abcdef<", Text(s));

    Q_String t;
    t += "a";
    t += u"b";
    t += L"c";
    t += 'd';
    t += u'e';
    t += L'f';
    // Integers are appended as decimal text and characters as themselves, so -1 followed by 2u
    // adds -12.
    t += -1;
    t += 2u;
    t += Q_String(u"!");
    EXPECT_EQ(u"abcdef-12!", Text(t));
    EXPECT_EQ(u"abcdef-12!?", Text(t + Q_String(u"?")));
}

TEST(Q_String, FindAndReverseFind)
{
    Q_String s(u"a.b.c");
    EXPECT_EQ(1u, s.Find(u'.'));
    EXPECT_EQ(3u, s.Find(u'.', 2));
    // A start equal to the length finds nothing and reads nothing past the end.
    EXPECT_EQ(Q_String::NotFound, s.Find(u'.', 5));
    EXPECT_EQ(3u, s.ReverseFind(u'.'));
    // The second argument is where the backward search begins: from index 2 the dot at 3 is out of
    // reach and the one at 1 is found.
    EXPECT_EQ(1u, s.ReverseFind(u'.', 2));
    EXPECT_EQ(Q_String::NotFound, s.ReverseFind(u'.', 5));
    EXPECT_EQ(Q_String::NotFound, Q_String().ReverseFind(u'.'));
    Q_String t(u"abcabc");
    // BC matches bc only because the case switch is at 0 here, the value other tests must leave
    // behind.
    EXPECT_EQ(4u, t.ReverseFindString(Q_String(u"BC")));
    EXPECT_EQ(1u, t.ReverseFindString(Q_String(u"bc"), 3));
    // At index 5 there is no room for two characters. The search fails there instead of falling
    // back to the match at 4.
    EXPECT_EQ(Q_String::NotFound, t.ReverseFindString(Q_String(u"bc"), 5));
    EXPECT_EQ(Q_String::NotFound, t.ReverseFindString(Q_String()));
    EXPECT_EQ(Q_String::NotFound, Q_String(u"ab").ReverseFindString(Q_String(u"abc")));
}

TEST(Q_String, WildcardsMatchFileNames)
{
    // The row with TERRAIN01.TGA matches a lower-case pattern only while case is ignored, so the
    // setting is made explicit.
    CaseSwitch ignore(0);
    struct {
        const char16_t* name;
        const char16_t* pattern;
        bool match;
    } cases[] = {
        {u"terrain01.tga", u"terr*.tga", true},
        {u"terrain01.tga", u"*.tga", true},
        {u"terrain01.tga", u"terrain??.tga", true},
        {u"terrain1.tga", u"terrain??.tga", false},
        {u"a.tga", u"abc*.tga", false},
        {u"TERRAIN01.TGA", u"terr*.tga", true},
        {u"x.tga", u"*", true},
        {u"", u"*", true},
        {u"ab", u"a*b*", false},
        {u"ab*", u"a*b*", true},
        {u"abc", u"a?c", true},
        {u"", u"", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.match, Q_String(c.name).MatchWildcard(Q_String(c.pattern)))
            << Q_String(c.name).GetAnsi() << " against " << Q_String(c.pattern).GetAnsi();
}

TEST(Q_String, WritesTheSerialisedFormByteForByte)
{
    // The form is a kind byte, a four-byte count with the lowest byte first, and the text. A
    // string without text is just these five bytes, with a count of 0.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0}), Serialise(Q_String()));
    // The count of 3 includes the terminator, and U+AC20 is stored low byte first as 20 AC.
    EXPECT_EQ((std::vector<uint8_t>{0, 3, 0, 0, 0, 'a', 0, 0x20, 0xAC, 0, 0}),
              Serialise(Q_String(u"a\uAC20")));
    uint8_t small[6];
    // One character needs 5 + 2 * 2 = 9 bytes, so 6 are refused with a result of 0.
    EXPECT_EQ(0u, Q_String(u"a").WriteToMemory(small, sizeof(small)));
}

TEST(Q_String, ReadsBothSerialisedForms)
{
    // The last byte lies outside the string: 5 + 3 * 2 = 11 bytes are used of the 12 given, which
    // lets a caller read the next item from there.
    const uint8_t wide[] = {0, 3, 0, 0, 0, 'h', 0, 'i', 0, 0, 0, 0xEE};
    Q_String s(u"old text");
    uint32_t used = 0;
    ASSERT_EQ(1, s.ReadFromMemory(wide, sizeof(wide), &used));
    EXPECT_EQ(11u, used);
    EXPECT_EQ(u"hi", Text(s));
    EXPECT_EQ(3u, s.GetStoredLength());

    // Kind 1 stores one byte per character, so 5 + 5 = 10 bytes are used, and 0xE9 is converted
    // through the code page.
    const uint8_t ansi[] = {1, 5, 0, 0, 0, 'c', 'a', 'f', 0xE9, 0};
    ASSERT_EQ(1, s.ReadFromMemory(ansi, sizeof(ansi), &used));
    EXPECT_EQ(10u, used);
    EXPECT_EQ(u"caf\u00E9", Text(s));

    // The text never runs past the count, even without a terminator.
    const uint8_t unterminated[] = {0, 2, 0, 0, 0, 'x', 0, 'y', 0};
    ASSERT_EQ(1, s.ReadFromMemory(unterminated, sizeof(unterminated), nullptr));
    EXPECT_EQ(u"x", Text(s));
    // A kind other than 0 is read as ANSI text. Here both counted bytes are kept, and r stays
    // unread because 5 + 2 = 7 bytes are used.
    const uint8_t ansiUnterminated[] = {7, 2, 0, 0, 0, 'p', 'q', 'r'};
    ASSERT_EQ(1, s.ReadFromMemory(ansiUnterminated, sizeof(ansiUnterminated), &used));
    EXPECT_EQ(u"pq", Text(s));
    EXPECT_EQ(7u, used);

    const uint8_t empty[] = {0, 0, 0, 0, 0};
    // A count of 0 clears the earlier text and leaves the state of a cleared string, without an
    // ANSI view.
    ASSERT_EQ(1, s.ReadFromMemory(empty, sizeof(empty), nullptr));
    EXPECT_EQ(0u, s.GetStoredLength());
    EXPECT_EQ(nullptr, s.GetAnsi());
}

TEST(Q_String, DamagedSerialisedStringsFailWithoutAllocating)
{
    struct {
        std::vector<uint8_t> bytes;
    } cases[] = {
        {{}},
        {{0, 1, 0}},
        {{0, 3, 0, 0, 0, 'a', 0, 'b'}},        // one unit short
        {{1, 4, 0, 0, 0, 'a', 'b', 'c'}},      // one byte short
        {{0, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}}, // a count of four thousand million
        {{1, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}},
    };
    // The count must be checked against the bytes left without overflowing: in 32 bits, 5 + 2 *
    // 0xFFFFFFFF wraps round to 3 and would seem to fit into 7 bytes.
    for (const auto& c : cases) {
        Q_String s(u"keep");
        EXPECT_EQ(0, s.ReadFromMemory(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), nullptr));
        // Nothing was allocated for the count: the buffer is still the old one.
        EXPECT_EQ(5u, s.GetCapacity());
    }
    Q_String s;
    EXPECT_EQ(0, s.ReadFromMemory(nullptr, 10, nullptr));
}

TEST(Q_String, SerialisedFormRoundTrips)
{
    for (const char16_t* text : {u"", u"level name", u"\u00E9t\u00E9 \U0001F600"}) {
        Q_String original(text), copy;
        std::vector<uint8_t> bytes = Serialise(original);
        ASSERT_EQ(1, copy.ReadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr));
        // == also compares the stored length, so the empty text must come back with a length of 1
        // and not as a cleared string.
        EXPECT_TRUE(copy == original);
    }
}

TEST(Q_String, WritesAndReadsThroughQ_File)
{
    StringFile file("strings.bin");
    {
        Q_File out;
        ASSERT_EQ(1, out.OpenWrite(file.Path(), 0));
        EXPECT_EQ(1, Q_String().Write(out));
        EXPECT_EQ(1, Q_String(u"a\uAC20").Write(out));
        // Closed before Load reads the file through another stream, so the written bytes have
        // reached it.
        EXPECT_EQ(1, out.Close());
    }
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'a', 0, 0x20, 0xAC, 0, 0}), file.Load());
    // The same reads must work on a file loaded into memory and on one read from disk.
    for (bool inMemory : {false, true}) {
        Q_File in;
        ASSERT_EQ(1, inMemory ? in.OpenInMemory(file.Path(), nullptr, 0) : in.OpenRead(file.Path()));
        // first begins with text to show that reading a count of 0 clears it.
        Q_String first(u"x"), second;
        EXPECT_EQ(1, first.Read(in));
        EXPECT_EQ(0u, first.GetStoredLength());
        EXPECT_EQ(1, second.Read(in));
        EXPECT_EQ(u"a\uAC20", Text(second));
        EXPECT_EQ(0, second.Read(in)); // nothing left
    }
}

TEST(Q_String, ReadsTheAnsiFormThroughQ_File)
{
    StringFile file("ansi.bin");
    // 0x80 and 0xE9 pass through the same code page as ANSI text in memory.
    file.Store({1, 4, 0, 0, 0, 'c', 0x80, 0xE9, 0});
    Q_File in;
    ASSERT_EQ(1, in.OpenRead(file.Path()));
    Q_String s;
    EXPECT_EQ(1, s.Read(in));
    EXPECT_EQ(u"c\u20AC\u00E9", Text(s));
}

TEST(Q_String, DamagedFileStringsFailWithoutAllocating)
{
    const std::vector<uint8_t> cases[] = {
        {0, 3, 0, 0, 0, 'a', 0},                // cut short
        {0, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0, 0}, // a huge count
        {1, 0x00, 0x00, 0x00, 0x40, 'a', 'b'},
        {0, 2},
    };
    for (const auto& bytes : cases) {
        // Each round gets a temporary folder of its own, so no bytes of an earlier case remain.
        StringFile file("damaged.bin");
        file.Store(bytes);
        Q_File in;
        ASSERT_EQ(1, in.OpenRead(file.Path()));
        Q_String s(u"keep");
        EXPECT_EQ(0, s.Read(in));
        // Still the five units of keep and its terminator: the count in the file must be held
        // against the bytes that remain before a buffer is sized by it.
        EXPECT_EQ(5u, s.GetCapacity());
    }
}
