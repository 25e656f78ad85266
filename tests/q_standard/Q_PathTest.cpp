/*
 * Tests the path functions of Q_String, which work on backslash paths with drive letters, and the
 * start directory kept in Q_StartPaths. The splitting functions write into an out string, which
 * may be the path itself, while the others change the string in place. Where the current directory
 * matters, a test moves it with a scoped object and converts the real folder with EngineForm to
 * get the expected text. The start directory is shared by the whole process, so the last test puts
 * it back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Q_StartPaths.h"
#include "Q_String.h"
#include "TempDir.h"
#include "win32/Win32Directory.h"
#include "WorkingDirectory.h"

namespace {

// A null pointer becomes empty text, because std::u16string cannot be built from null. A cleared
// string and a stored empty text therefore look alike here, and tests that care compare
// GetStoredLength as well.
std::u16string Text(const Q_String& s)
{
    return s.GetWide() ? std::u16string(s.GetWide()) : std::u16string();
}

// The engine form of a POSIX folder, as the current-directory calls give it.
std::u16string EngineForm(const std::filesystem::path& folder)
{
    char16_t buffer[WIN32_MAX_PATH];
    uint32_t length = Win32_PosixToEnginePath(folder.c_str(), buffer, WIN32_MAX_PATH);
    return std::u16string(buffer, length);
}

// An out string that already holds text, to show that results start cleared.
Q_String Dirty()
{
    return Q_String(u"previous");
}

} // namespace

TEST(Q_Path, SplitsAFullFileName)
{
    Q_String path(u"C:\\maps\\level.dat");
    Q_String out = Dirty();
    path.GetFileName(out, true);
    EXPECT_EQ(u"level.dat", Text(out));
    // For GetFileName the flag says whether the extension stays; for GetDirectory below it says
    // whether the closing backslash does.
    path.GetFileName(out, false);
    EXPECT_EQ(u"level", Text(out));
    path.GetDirectory(out, false);
    EXPECT_EQ(u"C:\\maps", Text(out));
    path.GetDirectory(out, true);
    EXPECT_EQ(u"C:\\maps\\", Text(out));
    EXPECT_TRUE(path.HasExtension());
    path.GetExtension(out);
    EXPECT_EQ(u"dat", Text(out));
    Q_String archive(u"textures\\Textures.ZPK");
    archive.GetFileName(out, false);
    EXPECT_EQ(u"Textures", Text(out));
}

TEST(Q_Path, ResultMayReplaceItsOwnPath)
{
    Q_String path(u"C:\\maps\\level.dat");
    // Source and result are the same string, so the function must not clear the result before it
    // has read the path.
    path.GetDirectory(path, false);
    EXPECT_EQ(u"C:\\maps", Text(path));
    path = u"C:\\maps\\level.dat";
    path.GetFileName(path, false);
    EXPECT_EQ(u"level", Text(path));
    path = u"level.dat";
    path.GetExtension(path);
    EXPECT_EQ(u"dat", Text(path));
}

TEST(Q_Path, DotBeforeTheLastBackslashIsNoExtension)
{
    // The dot belongs to the folder. A search that did not stop at the last backslash would take
    // "old\level" for the extension.
    Q_String path(u"C:\\maps.old\\level");
    EXPECT_FALSE(path.HasExtension());
    Q_String out = Dirty();
    path.GetExtension(out);
    EXPECT_EQ(0u, out.GetStoredLength());
    path.GetFileName(out, false);
    EXPECT_EQ(u"level", Text(out));
    path.StripExtension();
    EXPECT_EQ(u"C:\\maps.old\\level", Text(path));
    path.AddExtension(Q_String(u"dat"));
    EXPECT_EQ(u"C:\\maps.old\\level.dat", Text(path));
    path.AddExtension(Q_String(u"txt")); // has one already
    EXPECT_EQ(u"C:\\maps.old\\level.dat", Text(path));
    path.StripExtension();
    EXPECT_EQ(u"C:\\maps.old\\level", Text(path));
}

TEST(Q_Path, TrailingDotIsNoExtensionAndIsReplaced)
{
    // A dot with nothing after it does not count, and the added extension takes its place, so the
    // result has one dot. An extension may be given with its dot, as here, or without, as with
    // "mat" below.
    Q_String name(u"name.");
    EXPECT_FALSE(name.HasExtension());
    name.AddExtension(Q_String(u".dat"));
    EXPECT_EQ(u"name.dat", Text(name));
    Q_String plain(u"name");
    plain.AddExtension(Q_String(u"mat"));
    EXPECT_EQ(u"name.mat", Text(plain));
}

TEST(Q_Path, DirectoryOfNamesAtTheRootOrWithoutFolder)
{
    Q_String out = Dirty();
    // The root keeps its backslash even when none is asked for, since without it the result would
    // look like a name without a folder.
    Q_String(u"\\level").GetDirectory(out, false);
    EXPECT_EQ(u"\\", Text(out));
    Q_String(u"\\level").GetDirectory(out, true);
    EXPECT_EQ(u"\\", Text(out));
    Q_String(u"level").GetDirectory(out, true);
    EXPECT_EQ(u"", Text(out));
    // The stored length includes the terminating zero, so empty text has length 1 and a cleared
    // string 0.
    EXPECT_EQ(1u, out.GetStoredLength()); // the empty text, not a cleared string
    Q_String(u"level").GetFileName(out, true);
    EXPECT_EQ(u"level", Text(out));
    Q_String(u"C:\\maps\\").GetFileName(out, true);
    EXPECT_EQ(u"", Text(out));
}

TEST(Q_Path, HiddenNameWithoutExtensionIsCleared)
{
    Q_String out = Dirty();
    // The whole name counts as extension, so nothing is left once it is taken off.
    Q_String(u".hidden").GetFileName(out, false);
    EXPECT_EQ(0u, out.GetStoredLength());
    Q_String(u"dir\\.hidden").GetFileName(out, false);
    EXPECT_EQ(0u, out.GetStoredLength());
    Q_String(u".hidden").GetFileName(out, true);
    EXPECT_EQ(u".hidden", Text(out));
    Q_String hidden(u".hidden");
    EXPECT_TRUE(hidden.HasExtension());
    hidden.StripExtension();
    EXPECT_EQ(u"", Text(hidden));
}

TEST(Q_Path, TrailingBackslashes)
{
    // Adding changes nothing where a backslash already ends the text, and stripping takes off a
    // single one: with two at the end, one remains.
    struct {
        const char16_t* text;
        const char16_t* added;
        const char16_t* stripped;
    } cases[] = {
        {u"", u"\\", u""},
        {u"\\", u"\\", u""},
        {u"C:\\maps", u"C:\\maps\\", u"C:\\maps"},
        {u"C:\\maps\\", u"C:\\maps\\", u"C:\\maps"},
        {u"a\\\\", u"a\\\\", u"a\\"},
    };
    for (const auto& c : cases) {
        Q_String added(c.text), stripped(c.text);
        added.AddTrailingBackslash();
        stripped.StripTrailingBackslash();
        EXPECT_EQ(c.added, Text(added)) << Q_String(c.text).GetAnsi();
        EXPECT_EQ(c.stripped, Text(stripped)) << Q_String(c.text).GetAnsi();
    }
    Q_String none;
    none.AddTrailingBackslash();
    EXPECT_EQ(u"\\", Text(none));
}

TEST(Q_Path, AbsolutePathsNeedARootOrADriveWithBackslash)
{
    // A drive without a backslash after it, as in "D:dir", is relative to that drive's current
    // folder on Windows. A forward slash does not count as a root.
    struct {
        const char16_t* text;
        bool absolute;
    } cases[] = {
        {u"\\dir", true}, {u"D:\\dir", true}, {u"D:dir", false}, {u"dir\\file", false},
        {u"D:", false},   {u"", false},       {u"/dir", false},  {u"\\", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.absolute, Q_String(c.text).IsAbsolutePath()) << Q_String(c.text).GetAnsi();
    EXPECT_FALSE(Q_String().IsAbsolutePath());
}

TEST(Q_Path, RelativePathsAreMadeAbsoluteInTheCurrentDirectory)
{
    TempDir folder;
    WorkingDirectory inside(folder.Path());
    // Read back from the system instead of using the folder's own path, since a temporary folder
    // may be reached through a symbolic link.
    std::u16string current = EngineForm(std::filesystem::current_path());
    Q_String relative(u"maps\\a.vmp");
    relative.MakeAbsolutePath();
    EXPECT_EQ(current + u"\\maps\\a.vmp", Text(relative));
    Q_String absolute(u"D:\\a.vmp");
    absolute.MakeAbsolutePath();
    EXPECT_EQ(u"D:\\a.vmp", Text(absolute));

    Q_String directory = Dirty();
    directory.SetToCurrentDirectory(false);
    EXPECT_EQ(current, Text(directory));
    directory.SetToCurrentDirectory(true);
    EXPECT_EQ(current + u"\\", Text(directory));

    // The root already ends in a backslash, so joining must not add a second one.
    WorkingDirectory root("/");
    Q_String atRoot(u"file");
    atRoot.MakeAbsolutePath();
    EXPECT_EQ(u"C:\\file", Text(atRoot));
}

TEST(Q_Path, CurrentDirectoryDeeperThan260CharactersIsTakenWhole)
{
    TempDir folder;
    std::filesystem::path deep = folder.Path();
    // Adds folders with 40-letter names until the path has at least 300 characters. Many short
    // names are needed because file systems commonly limit a single name to 255 bytes.
    while (deep.native().size() < 300)
        deep /= std::string(40, 'd');
    std::filesystem::create_directories(deep);
    WorkingDirectory inside(deep);
    Q_String directory = Dirty();
    directory.SetToCurrentDirectory(false);
    EXPECT_EQ(EngineForm(std::filesystem::current_path()), std::u16string(directory.GetWide()));
}

// The start directory is copied first, because refreshing overwrites the stored one and the copy
// is needed to compare with at the end.
TEST(Q_StartPaths, StartDirectoryIsTakenAtStartAndOnRefresh)
{
    // At start-up the start directory was the current directory of the test runner.
    std::u16string atStart = Q_StartPaths.m_szStartDir;
    EXPECT_EQ(EngineForm(std::filesystem::current_path()), atStart);
    EXPECT_NE(u'\0', Q_StartPaths.m_szModuleFile[0]);

    TempDir folder;
    {
        WorkingDirectory inside(folder.Path());
        Q_String start;
        start.SetToStartDir();
        EXPECT_EQ(atStart, Text(start)); // moving does not change it...
        Q_RefreshStartDir();             // ...refreshing does
        start.SetToStartDir();
        EXPECT_EQ(EngineForm(std::filesystem::current_path()), Text(start));
        // The usual composition of an asset path.
        start.AddTrailingBackslash();
        // Appending adds bare text with no separator, which is why a backslash is added before
        // each part.
        start += u"Terrain";
        start.AddTrailingBackslash();
        start += u"grass";
        start.AddExtension(Q_String(u"tts"));
        EXPECT_EQ(EngineForm(std::filesystem::current_path()) + u"\\Terrain\\grass.tts", Text(start));
    }
    // Runs after the block has ended and the current directory is back. Otherwise later tests
    // would find the temporary folder as their start directory.
    Q_RefreshStartDir();
    EXPECT_EQ(atStart, std::u16string(Q_StartPaths.m_szStartDir));
}
