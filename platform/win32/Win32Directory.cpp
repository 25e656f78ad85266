/*
 * Asks the system for the current directory or the running program's path and turns it into the
 * engine's drive-letter form. Both queries fill a stack buffer and pass it to the one converter,
 * whose 0 becomes their own failure result.
 */
#include "Win32Directory.h"

#include <unistd.h>

#include "Win32Text.h"

uint32_t Win32_PosixToEnginePath(const char* posixPath, char16_t* buffer, uint32_t count)
{
    if (!posixPath || posixPath[0] != '/' || !buffer || count == 0)
        return 0;
    if (count > WIN32_MAX_PATH)
        count = WIN32_MAX_PATH;
    // "C:" stands for the root; the rest of the path follows it as it is, with
    // its separators turned round.  The root alone has no trailing separator.
    const char* rest = posixPath[1] ? posixPath : posixPath + 1;
    if (count < 3)
        return 0;
    buffer[0] = u'C';
    buffer[1] = u':';
    uint32_t converted = Win32_Utf8ToWide(rest, WIN32_NUL_TERMINATED, buffer + 2, count - 2);
    if (converted == 0)
        return 0;
    // The converted count includes the terminator: "/home/x" gives 8, so the length is 2 + 8 - 1 =
    // 9.
    uint32_t length = 2 + converted - 1;
    for (uint32_t i = 2; i < length; ++i) {
        if (buffer[i] == u'/')
            buffer[i] = u'\\';
    }
    // Stops at 2 so that "C:" survives: "//" becomes "C:\\" and then "C:".
    while (length > 2 && buffer[length - 1] == u'\\')
        buffer[--length] = 0;
    return length;
}

uint32_t Win32_GetCurrentDirectory(char16_t* buffer, uint32_t count)
{
    if (!buffer || count == 0)
        return 0;
    char path[4096];
    if (!::getcwd(path, sizeof(path)))
        return 0;
    return Win32_PosixToEnginePath(path, buffer, count);
}

uint32_t Win32_GetModuleFileName(char16_t* buffer, uint32_t count)
{
    if (!buffer || count == 0)
        return 0;
    char path[4096];
    // readlink writes no terminator, so one byte is held back for it.
    ssize_t size = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (size <= 0)
        return 0;
    path[size] = '\0';
    return Win32_PosixToEnginePath(path, buffer, count);
}
