/*
 * Checks the conversion between code page bytes and UTF-16 for the keyboard layout's code page, in
 * both directions. Code page 1252 stands for the single-byte case and is also the default; 932,
 * 936, 949 and 950 stand for the double-byte ones, where a lead byte must be followed by a second
 * byte. Conversions return the number of units or bytes written, and 0 for failure.
 */
#include <gtest/gtest.h>

#include "dinput/DInputCodePage.h"
#include "dinput/DInputWindow.h"

namespace {

class DInputCodePageTest : public testing::Test {
  protected:
    // The keyboard code page is global and outlives the fixture, so the desktop is reset after
    // each test.
    void TearDown() override { DInput_ResetDesktop(); }
};

} // namespace

TEST_F(DInputCodePageTest, TheKeyboardLayoutDefaultsToWindows1252)
{
    EXPECT_EQ(1252u, DInput_GetKeyboardCodePage());
    DInput_SetKeyboardCodePage(932);
    EXPECT_EQ(932u, DInput_GetKeyboardCodePage());
    // Setting 0 means going back to the default, not using a code page numbered 0.
    DInput_SetKeyboardCodePage(0);
    EXPECT_EQ(1252u, DInput_GetKeyboardCodePage());
}

TEST_F(DInputCodePageTest, Windows1252BytesConvertToTheirCharacters)
{
    struct Case {
        uint8_t byte;
        char16_t unit;
    };
    // Between 0x80 and 0x9F the page differs from Latin-1, as in 0x80 giving 0x20AC. The
    // unassigned 0x81 passes through as 0x0081 and must survive the way back.
    const Case cases[] = {{0x41, u'A'},   {0x80, 0x20AC}, {0x8A, 0x0160}, {0x81, 0x0081},
                          {0x9F, 0x0178}, {0xE9, 0x00E9}, {0x00, 0x0000}, {0xFF, 0x00FF}};
    for (const Case& c : cases) {
        // Code page 0 has to behave as 1252.
        for (uint32_t codePage : {0u, 1252u}) {
            // None of the cases expects 0xFFFF, so an output left unwritten is noticed, even for
            // byte 0x00.
            char16_t unit = 0xFFFF;
            EXPECT_EQ(1, DInput_MultiByteToWideChar(codePage, &c.byte, 1, &unit, 1));
            EXPECT_EQ(c.unit, unit) << "byte " << int(c.byte);
        }
        uint8_t bytes[2] = {};
        ASSERT_EQ(1, DInput_CharToMultiByte(1252, c.unit, bytes));
        EXPECT_EQ(c.byte, bytes[0]);
    }
}

TEST_F(DInputCodePageTest, CharactersOutsideTheCodePageHaveNoBytes)
{
    uint8_t bytes[2];
    EXPECT_EQ(0, DInput_CharToMultiByte(1252, U'\u3042', bytes));
    // A lone surrogate is not a character, and 0x110000 is one past the last code point.
    EXPECT_EQ(0, DInput_CharToMultiByte(1252, 0xD800, bytes));
    EXPECT_EQ(0, DInput_CharToMultiByte(1252, 0x110000, bytes));
    EXPECT_EQ(0, DInput_CharToMultiByte(99999, u'A', bytes));
}

TEST_F(DInputCodePageTest, LeadBytesBelongToTheDoubleByteCodePages)
{
    EXPECT_TRUE(DInput_IsDBCSLeadByte(932, 0x82));
    EXPECT_TRUE(DInput_IsDBCSLeadByte(932, 0xE0));
    EXPECT_FALSE(DInput_IsDBCSLeadByte(932, 0xB1)); // a half-width katakana, one byte
    EXPECT_FALSE(DInput_IsDBCSLeadByte(932, 0x41));
    EXPECT_TRUE(DInput_IsDBCSLeadByte(936, 0xB0));
    EXPECT_TRUE(DInput_IsDBCSLeadByte(949, 0xB0));
    EXPECT_TRUE(DInput_IsDBCSLeadByte(950, 0xA4));
    EXPECT_FALSE(DInput_IsDBCSLeadByte(950, 0x80));
    for (int byte = 0; byte < 256; ++byte) {
        EXPECT_FALSE(DInput_IsDBCSLeadByte(1252, static_cast<uint8_t>(byte)));
        EXPECT_FALSE(DInput_IsDBCSLeadByte(0, static_cast<uint8_t>(byte)));
    }
}

TEST_F(DInputCodePageTest, DoubleByteCharactersConvertBothWays)
{
    const uint8_t hiragana[2] = {0x82, 0xA0};
    char16_t unit = 0;
    ASSERT_EQ(1, DInput_MultiByteToWideChar(932, hiragana, 2, &unit, 1));
    EXPECT_EQ(u'\u3042', unit);
    uint8_t bytes[2] = {};
    ASSERT_EQ(2, DInput_CharToMultiByte(932, U'\u3042', bytes));
    EXPECT_EQ(0x82, bytes[0]);
    EXPECT_EQ(0xA0, bytes[1]);
    const uint8_t katakana = 0xB1;
    ASSERT_EQ(1, DInput_MultiByteToWideChar(932, &katakana, 1, &unit, 1));
    EXPECT_EQ(u'\uFF71', unit);
}

TEST_F(DInputCodePageTest, InvalidSequencesAndShortOutputsFail)
{
    char16_t units[2] = {};
    const uint8_t lone = 0x82;
    // A lead byte without its second byte gives nothing, not a replacement character.
    EXPECT_EQ(0, DInput_MultiByteToWideChar(932, &lone, 1, units, 2));
    const uint8_t twoBytes[2] = {'a', 'b'};
    // Two characters do not fit into one unit, and the call fails as a whole instead of reporting
    // a shortened result.
    EXPECT_EQ(0, DInput_MultiByteToWideChar(1252, twoBytes, 2, units, 1));
    EXPECT_EQ(0, DInput_MultiByteToWideChar(932, twoBytes, 2, units, 1));
    EXPECT_EQ(0, DInput_MultiByteToWideChar(99999, twoBytes, 1, units, 2));
    EXPECT_EQ(0, DInput_MultiByteToWideChar(1252, nullptr, 1, units, 2));
    EXPECT_EQ(0, DInput_MultiByteToWideChar(1252, twoBytes, 0, units, 2));
}
