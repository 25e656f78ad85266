/*
 * Converts between the bytes of a keyboard code page and Unicode, and tells which bytes begin a
 * two-byte character. Windows-1252 is handled with a small table, other code pages through iconv.
 * The conversions work on the code page they are passed and not on the stored keyboard setting, so
 * a caller fetches that first. Both answer 0 when the input cannot be converted or does not fit.
 */
#include "DInputCodePage.h"

#include <cstdio>
#include <iconv.h>

namespace {

uint32_t g_keyboardCodePage = DINPUT_CP_WINDOWS_1252;

// Windows-1252 0x80..0x9F; the five unassigned bytes keep their C1 control
// code, as the system's own conversion does.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool IsWindows1252(uint32_t codePage)
{
    return codePage == DINPUT_CP_ACP || codePage == DINPUT_CP_WINDOWS_1252;
}

// The converter name of a code page, for the C library's iconv.
bool ConverterName(uint32_t codePage, char* name, size_t size)
{
    // Code page 932 becomes "CP932". snprintf returns the length it needed, so a result of size or
    // more means the name was cut off.
    int written =
        codePage == 65001 ? std::snprintf(name, size, "UTF-8") : std::snprintf(name, size, "CP%u", codePage);
    return written > 0 && static_cast<size_t>(written) < size;
}

// Runs one iconv conversion of the whole input; returns the bytes written or -1.
long Convert(const char* to, const char* from, const char* in, size_t inSize, char* out, size_t outSize)
{
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return -1;
    char* inPtr = const_cast<char*>(in);
    char* outPtr = out;
    size_t outLeft = outSize;
    // iconv advances the pointers and lowers both sizes as it goes, so afterwards inSize is the
    // unread input and outLeft the unused room.
    size_t result = iconv(converter, &inPtr, &inSize, &outPtr, &outLeft);
    // A stateful code page may have a shift sequence to finish.
    if (result != static_cast<size_t>(-1))
        result = iconv(converter, nullptr, nullptr, &outPtr, &outLeft);
    iconv_close(converter);
    // An incomplete or invalid sequence is a failure, not a partial result.
    if (result == static_cast<size_t>(-1) || inSize != 0)
        return -1;
    return static_cast<long>(outSize - outLeft);
}

} // namespace

uint32_t DInput_GetKeyboardCodePage()
{
    return g_keyboardCodePage;
}

void DInput_SetKeyboardCodePage(uint32_t codePage)
{
    // DINPUT_CP_ACP is replaced here, so the getter returns an actual code page number.
    g_keyboardCodePage = codePage == DINPUT_CP_ACP ? DINPUT_CP_WINDOWS_1252 : codePage;
}

bool DInput_IsDBCSLeadByte(uint32_t codePage, uint8_t byte)
{
    switch (codePage) {
    case 932:
        // The gap from 0xA0 to 0xDF matters: 0xB1, for example, is a single-byte half-width
        // katakana.
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950:
        return byte >= 0x81 && byte <= 0xFE;
    default:
        return false;
    }
}

int DInput_MultiByteToWideChar(uint32_t codePage, const uint8_t* bytes, int count, char16_t* out,
                               int capacity)
{
    if (!bytes || !out || count <= 0 || capacity <= 0)
        return 0;
    if (IsWindows1252(codePage)) {
        if (count > capacity)
            return 0;
        for (int i = 0; i < count; ++i) {
            uint8_t byte = bytes[i];
            // Outside 0x80 to 0x9F the byte equals its Unicode value. Inside, 0x80 takes entry 0
            // and gives 0x20AC, the euro sign.
            out[i] = byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char16_t(byte);
        }
        return count;
    }
    char name[16];
    if (!ConverterName(codePage, name, sizeof(name)))
        return 0;
    // UTF-16LE bytes; at most two units per input byte in any code page.
    char buffer[64];
    // 16 bytes at two units of two bytes each come to 64, the size of the buffer.
    if (count > 16)
        return 0;
    long written = Convert("UTF-16LE", name, reinterpret_cast<const char*>(bytes), static_cast<size_t>(count),
                           buffer, sizeof(buffer));
    if (written <= 0 || written % 2 != 0 || written / 2 > capacity)
        return 0;
    int units = static_cast<int>(written / 2);
    // Units are put together from bytes, so the host's byte order does not matter. The casts to
    // uint8_t stop a negative char from spreading its sign bits into the upper half.
    for (int i = 0; i < units; ++i)
        out[i] = static_cast<char16_t>(static_cast<uint8_t>(buffer[2 * i]) |
                                       (static_cast<uint8_t>(buffer[2 * i + 1]) << 8));
    return units;
}

int DInput_CharToMultiByte(uint32_t codePage, char32_t character, uint8_t out[2])
{
    // Surrogate values are not characters by themselves, and Unicode ends at 0x10FFFF.
    if (!out || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
        return 0;
    if (IsWindows1252(codePage)) {
        if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
            out[0] = static_cast<uint8_t>(character);
            return 1;
        }
        // Searches the table backwards: 0x0153 is found at index 28 and gives byte 0x9C.
        for (int i = 0; i < 32; ++i) {
            if (kWindows1252High[i] == character) {
                out[0] = static_cast<uint8_t>(0x80 + i);
                return 1;
            }
        }
        return 0;
    }
    char name[16];
    if (!ConverterName(codePage, name, sizeof(name)))
        return 0;
    // Laid out low byte first to match UTF-32LE; naming the byte order also avoids a byte order
    // mark.
    const char in[4] = {static_cast<char>(character & 0xFF), static_cast<char>((character >> 8) & 0xFF),
                        static_cast<char>((character >> 16) & 0xFF),
                        static_cast<char>((character >> 24) & 0xFF)};
    char buffer[8];
    long written = Convert(name, "UTF-32LE", in, sizeof(in), buffer, sizeof(buffer));
    // The caller's array holds two bytes, so longer results are refused: the euro sign takes three
    // bytes in UTF-8 and answers 0.
    if (written < 1 || written > 2)
        return 0;
    out[0] = static_cast<uint8_t>(buffer[0]);
    if (written == 2)
        out[1] = static_cast<uint8_t>(buffer[1]);
    return static_cast<int>(written);
}
