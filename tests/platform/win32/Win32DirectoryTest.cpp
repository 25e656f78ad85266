/*
 * Checks the conversion of POSIX paths to the engine's form, and the current directory and program
 * path reported in it. The later tests take what the system reports, convert it with EnginePath
 * and compare, so they rest on the literal cases of the first test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "TempDir.h"
#include "win32/Win32Directory.h"
#include "WorkingDirectory.h"

namespace {

// `count` is the capacity told to the call and must not exceed the real buffer. A returned length
// of 0 becomes a text that no converted path can equal, as those begin with "C:".
std::u16string EnginePath(const char* posix, uint32_t count = WIN32_MAX_PATH)
{
    char16_t buffer[WIN32_MAX_PATH + 10];
    uint32_t length = Win32_PosixToEnginePath(posix, buffer, count);
    return length ? std::u16string(buffer, length) : std::u16string(u"<failed>");
}

} // namespace

TEST(Win32Directory, PosixPathsTakeTheEngineForm)
{
    EXPECT_EQ(u"C:\\home\\x", EnginePath("/home/x"));
    EXPECT_EQ(u"C:", EnginePath("/"));
    EXPECT_EQ(u"C:\\tmp", EnginePath("/tmp/"));
    EXPECT_EQ(u"C:\\caf\u00E9", EnginePath("/caf\xC3\xA9"));
    EXPECT_EQ(u"<failed>", EnginePath("relative"));
    EXPECT_EQ(u"<failed>", EnginePath(nullptr));
    EXPECT_EQ(u"<failed>", EnginePath("/abc", 6)); // "C:\abc" and its NUL need 7
    EXPECT_EQ(u"C:\\abc", EnginePath("/abc", 7));
}

TEST(Win32Directory, CurrentDirectoryIsReportedInTheEngineForm)
{
    TempDir folder;
    WorkingDirectory inside(folder.Path());
    char16_t buffer[WIN32_MAX_PATH];
    uint32_t length = Win32_GetCurrentDirectory(buffer, WIN32_MAX_PATH);
    ASSERT_NE(0u, length);
    // Expects the path the system reports and not folder.Path(), which could differ if it runs
    // through a symbolic link.
    EXPECT_EQ(EnginePath(std::filesystem::current_path().c_str()), std::u16string(buffer, length));
    EXPECT_EQ(0u, Win32_GetCurrentDirectory(buffer, 3));
    EXPECT_EQ(0u, Win32_GetCurrentDirectory(nullptr, WIN32_MAX_PATH));
    {
        WorkingDirectory root("/");
        ASSERT_EQ(2u, Win32_GetCurrentDirectory(buffer, WIN32_MAX_PATH));
        // Built without the length, so this also checks the terminating NUL.
        EXPECT_EQ(u"C:", std::u16string(buffer));
    }
}

TEST(Win32Directory, CurrentDirectoryLongerThanTheBufferCannotBeRead)
{
    TempDir folder;
    std::filesystem::path deep = folder.Path();
    // Each turn adds 41 characters, a separator and a 40 character name, until the path alone
    // exceeds the 1024 unit buffer.
    while (deep.native().size() < 1024 + 20)
        deep /= std::string(40, 'd');
    std::filesystem::create_directories(deep);
    WorkingDirectory inside(deep);
    char16_t buffer[1024];
    EXPECT_EQ(0u, Win32_GetCurrentDirectory(buffer, 1024));
}

TEST(Win32Directory, CurrentDirectoryDeeperThan260CharactersIsRead)
{
    TempDir folder;
    std::filesystem::path deep = folder.Path();
    while (deep.native().size() < 300)
        deep /= std::string(40, 'd');
    std::filesystem::create_directories(deep);
    WorkingDirectory inside(deep);
    char16_t buffer[1024];
    // The buffer is read only inside the string's constructor, after the call has filled it. A
    // failed call returns 0 and gives an empty string, which fails the comparison.
    EXPECT_EQ(EnginePath(std::filesystem::current_path().c_str()),
              std::u16string(buffer, Win32_GetCurrentDirectory(buffer, 1024)));
}

TEST(Win32Directory, ModuleFileIsTheRunningProgram)
{
    char16_t buffer[WIN32_MAX_PATH];
    uint32_t length = Win32_GetModuleFileName(buffer, WIN32_MAX_PATH);
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    // The 2 is for "C:", and >= keeps room for the NUL.
    if (exe.size() + 2 >= WIN32_MAX_PATH)
        GTEST_SKIP() << "build folder too deep for the path limit";
    ASSERT_NE(0u, length);
    EXPECT_EQ(EnginePath(exe.c_str()), std::u16string(buffer, length));
}
