#include "DInputKeys.h"

#include <array>

namespace {

// X11 and GTK report the Linux input-event code plus 8.
constexpr uint32_t kHardwareCodeOffset = 8;

struct KeyPair {
    uint32_t from;
    uint8_t dik;
};

// Input-event codes of the keys that lie outside the block where the event code
// already equals the scan code.
constexpr KeyPair kExtendedEventCodes[] = {
    {89, DIK_ABNT_C1},     {92, DIK_CONVERT},      {93, DIK_KANA},    {94, DIK_NOCONVERT},
    {96, DIK_NUMPADENTER}, {97, DIK_RCONTROL},     {98, DIK_DIVIDE},  {99, DIK_SYSRQ},
    {100, DIK_RMENU},      {102, DIK_HOME},        {103, DIK_UP},     {104, DIK_PRIOR},
    {105, DIK_LEFT},       {106, DIK_RIGHT},       {107, DIK_END},    {108, DIK_DOWN},
    {109, DIK_NEXT},       {110, DIK_INSERT},      {111, DIK_DELETE}, {113, DIK_MUTE},
    {114, DIK_VOLUMEDOWN}, {115, DIK_VOLUMEUP},    {116, DIK_POWER},  {117, DIK_NUMPADEQUALS},
    {119, DIK_PAUSE},      {121, DIK_NUMPADCOMMA}, {124, DIK_YEN},    {125, DIK_LWIN},
    {126, DIK_RWIN},       {127, DIK_APPS},        {142, DIK_SLEEP},  {183, DIK_F13},
    {184, DIK_F14},        {185, DIK_F15},
};

// Keysyms of the function, cursor, keypad and modifier keys.
constexpr KeyPair kFunctionKeysyms[] = {
    {0xFF08, DIK_BACK},     {0xFF09, DIK_TAB},          {0xFE20, DIK_TAB}, // ISO_Left_Tab is Shift+Tab
    {0xFF0D, DIK_RETURN},   {0xFF13, DIK_PAUSE},        {0xFF14, DIK_SCROLL},  {0xFF15, DIK_SYSRQ},
    {0xFF1B, DIK_ESCAPE},   {0xFF50, DIK_HOME},         {0xFF51, DIK_LEFT},    {0xFF52, DIK_UP},
    {0xFF53, DIK_RIGHT},    {0xFF54, DIK_DOWN},         {0xFF55, DIK_PRIOR},   {0xFF56, DIK_NEXT},
    {0xFF57, DIK_END},      {0xFF61, DIK_SYSRQ},        {0xFF63, DIK_INSERT},  {0xFF67, DIK_APPS},
    {0xFF7F, DIK_NUMLOCK},  {0xFF8D, DIK_NUMPADENTER},  {0xFF95, DIK_NUMPAD7}, {0xFF96, DIK_NUMPAD4},
    {0xFF97, DIK_NUMPAD8},  {0xFF98, DIK_NUMPAD6},      {0xFF99, DIK_NUMPAD2}, {0xFF9A, DIK_NUMPAD9},
    {0xFF9B, DIK_NUMPAD3},  {0xFF9C, DIK_NUMPAD1},      {0xFF9D, DIK_NUMPAD5}, {0xFF9E, DIK_NUMPAD0},
    {0xFF9F, DIK_DECIMAL},  {0xFFAA, DIK_MULTIPLY},     {0xFFAB, DIK_ADD},     {0xFFAC, DIK_NUMPADCOMMA},
    {0xFFAD, DIK_SUBTRACT}, {0xFFAE, DIK_DECIMAL},      {0xFFAF, DIK_DIVIDE},  {0xFFB0, DIK_NUMPAD0},
    {0xFFB1, DIK_NUMPAD1},  {0xFFB2, DIK_NUMPAD2},      {0xFFB3, DIK_NUMPAD3}, {0xFFB4, DIK_NUMPAD4},
    {0xFFB5, DIK_NUMPAD5},  {0xFFB6, DIK_NUMPAD6},      {0xFFB7, DIK_NUMPAD7}, {0xFFB8, DIK_NUMPAD8},
    {0xFFB9, DIK_NUMPAD9},  {0xFFBD, DIK_NUMPADEQUALS}, {0xFFBE, DIK_F1},      {0xFFBF, DIK_F2},
    {0xFFC0, DIK_F3},       {0xFFC1, DIK_F4},           {0xFFC2, DIK_F5},      {0xFFC3, DIK_F6},
    {0xFFC4, DIK_F7},       {0xFFC5, DIK_F8},           {0xFFC6, DIK_F9},      {0xFFC7, DIK_F10},
    {0xFFC8, DIK_F11},      {0xFFC9, DIK_F12},          {0xFFCA, DIK_F13},     {0xFFCB, DIK_F14},
    {0xFFCC, DIK_F15},      {0xFFE1, DIK_LSHIFT},       {0xFFE2, DIK_RSHIFT},  {0xFFE3, DIK_LCONTROL},
    {0xFFE4, DIK_RCONTROL}, {0xFFE5, DIK_CAPITAL},      {0xFFE7, DIK_LMENU},   {0xFFE8, DIK_RMENU},
    {0xFFE9, DIK_LMENU},    {0xFFEA, DIK_RMENU},        {0xFFEB, DIK_LWIN},    {0xFFEC, DIK_RWIN},
    {0xFE03, DIK_RMENU}, // ISO_Level3_Shift, the AltGr key
    {0xFFFF, DIK_DELETE},
};

// The printable ASCII keysyms (0x20..0x7E are the characters themselves) on
// the US layout; upper-case letters and shifted symbols name the same key.
constexpr std::array<uint8_t, 0x7F> MakeAsciiTable()
{
    std::array<uint8_t, 0x7F> table{};
    const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
    const char* shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
    const uint8_t firsts[] = {DIK_1, DIK_Q, DIK_A, DIK_BACKSLASH};
    for (int row = 0; row < 4; ++row) {
        for (int i = 0; rows[row][i] != 0; ++i) {
            table[static_cast<unsigned char>(rows[row][i])] = static_cast<uint8_t>(firsts[row] + i);
            table[static_cast<unsigned char>(shifted[row][i])] = static_cast<uint8_t>(firsts[row] + i);
        }
    }
    table[' '] = DIK_SPACE;
    return table;
}

constexpr std::array<uint8_t, 0x7F> kAsciiKeysyms = MakeAsciiTable();

uint8_t Lookup(const KeyPair* begin, const KeyPair* end, uint32_t from)
{
    for (const KeyPair* pair = begin; pair != end; ++pair) {
        if (pair->from == from)
            return pair->dik;
    }
    return 0;
}

} // namespace

uint8_t DInput_KeyFromHardwareCode(uint32_t keycode)
{
    if (keycode <= kHardwareCodeOffset)
        return 0;
    uint32_t eventCode = keycode - kHardwareCodeOffset;
    // Escape (1) up to the keypad's decimal point (83), and the key beside the
    // left Shift, F11 and F12 (86..88): the event code is the scan code.
    if (eventCode <= 83 || (eventCode >= 86 && eventCode <= 88))
        return static_cast<uint8_t>(eventCode);
    return Lookup(std::begin(kExtendedEventCodes), std::end(kExtendedEventCodes), eventCode);
}

uint8_t DInput_KeyFromKeysym(uint32_t keysym)
{
    if (keysym >= 0x20 && keysym < 0x7F)
        return kAsciiKeysyms[keysym];
    return Lookup(std::begin(kFunctionKeysyms), std::end(kFunctionKeysyms), keysym);
}
