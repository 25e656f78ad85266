/*
 * Checks the two ways of finding a DirectInput key code: from a hardware key code, which names a
 * position on the keyboard, and from a keysym, which names a character or function and is matched
 * to the key that bears it on a US layout. Both lookups return 0 when there is no key.
 */
#include <gtest/gtest.h>

#include "dinput/DInputKeys.h"

TEST(DInputKeys, HardwareCodesNameKeyPositions)
{
    struct Case {
        uint32_t keycode;
        uint8_t dik;
    };
    // In the main block the hardware code is the DirectInput code plus 8: 38 - 8 = 30, which is
    // DIK_A. Keys such as the numeric Enter at 104 do not follow this and need their own entries.
    const Case cases[] = {
        {9, DIK_ESCAPE},     {10, DIK_1},        {38, DIK_A},     {50, DIK_LSHIFT},
        {62, DIK_RSHIFT},    {37, DIK_LCONTROL}, {64, DIK_LMENU}, {65, DIK_SPACE},
        {91, DIK_DECIMAL},   {94, DIK_OEM_102},  {96, DIK_F12},   {104, DIK_NUMPADENTER},
        {105, DIK_RCONTROL}, {108, DIK_RMENU},   {110, DIK_HOME}, {111, DIK_UP},
        {116, DIK_DOWN},     {119, DIK_DELETE},  {133, DIK_LWIN}, {191, DIK_F13},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.dik, DInput_KeyFromHardwareCode(c.keycode)) << "keycode " << c.keycode;
}

TEST(DInputKeys, HardwareCodesWithoutKeyGiveZero)
{
    // The huge values make sure a code is checked against the range before it is used for a
    // lookup.
    for (uint32_t keycode : {0u, 8u, 92u, 93u, 500u, 0xFFFFFFFFu})
        EXPECT_EQ(0, DInput_KeyFromHardwareCode(keycode)) << "keycode " << keycode;
}

TEST(DInputKeys, KeysymsMapToTheirUsLayoutKey)
{
    struct Case {
        uint32_t keysym;
        uint8_t dik;
    };
    // Shifted characters lead to the key that carries them, so '!' gives DIK_1. Several keysyms
    // may share a key: 0xFFB7 and 0xFF95 are keypad 7 with and without Num Lock.
    const Case cases[] = {
        {'a', DIK_A},
        {'A', DIK_A},
        {'z', DIK_Z},
        {'!', DIK_1},
        {'0', DIK_0},
        {')', DIK_0},
        {'~', DIK_GRAVE},
        {'|', DIK_BACKSLASH},
        {'?', DIK_SLASH},
        {' ', DIK_SPACE},
        {0xFF1B, DIK_ESCAPE},
        {0xFFE3, DIK_LCONTROL},
        {0xFFE4, DIK_RCONTROL},
        {0xFFE1, DIK_LSHIFT},
        {0xFFE2, DIK_RSHIFT},
        {0xFFE9, DIK_LMENU},
        {0xFFEA, DIK_RMENU},
        {0xFE03, DIK_RMENU},
        {0xFF8D, DIK_NUMPADENTER},
        {0xFFB7, DIK_NUMPAD7},
        {0xFF95, DIK_NUMPAD7},
        {0xFFFF, DIK_DELETE},
        {0xFFC9, DIK_F12},
        {0xFF55, DIK_PRIOR},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.dik, DInput_KeyFromKeysym(c.keysym)) << "keysym 0x" << std::hex << c.keysym;
}

TEST(DInputKeys, KeysymsWithoutKeyGiveZero)
{
    // 0x1F and 0x7F lie just outside printable ASCII, and 0xFFE0 is one below the left Shift
    // keysym.
    for (uint32_t keysym : {0u, 0x1Fu, 0x7Fu, 0xE9u, 0x1234u, 0xFFE0u})
        EXPECT_EQ(0, DInput_KeyFromKeysym(keysym)) << "keysym 0x" << std::hex << keysym;
}
