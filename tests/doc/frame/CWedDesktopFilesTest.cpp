/*
 * Writes a desktop entry, a MIME type and an icon into a data folder and checks their contents and
 * the escaping of the paths in the entry. WriteMissing returns how many files it wrote, so 3, 1
 * and 0 tell a first run, a changed entry and a run with nothing to do apart. The tests that write
 * use a temporary folder of their own.
 */
#include "CWedDesktopFiles.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Reads in binary so that line ends are compared as written. A file that cannot be opened gives an
// empty string, so a missing file fails the checks on its text.
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CWedDesktopFiles, WritesTheEntryTheTypeAndTheIconUnderTheDataFolder)
{
    TempDir data;
    const CWedDesktopFiles files(data.Path(), "/opt/zolmark/Zolmark", "<svg/>");
    EXPECT_EQ(files.WriteMissing(), 3);
    const std::string entry = ReadText(data / "applications" / "zolmark.desktop");
    // The %f stays outside the quotes, as it is a field code that the launcher replaces with the
    // opened file.
    EXPECT_NE(entry.find("Exec=\"/opt/zolmark/Zolmark\" %f\n"), std::string::npos);
    EXPECT_NE(entry.find("MimeType=application/x-zolmark-level;\n"), std::string::npos);
    const std::string mime = ReadText(data / "mime" / "packages" / "zolmark.xml");
    EXPECT_NE(mime.find("<glob pattern=\"*.vmp\"/>"), std::string::npos);
    EXPECT_NE(mime.find("<comment>Zolmark Document</comment>"), std::string::npos);
    EXPECT_EQ(ReadText(data / "icons" / "hicolor" / "scalable" / "apps" / "zolmark.svg"), "<svg/>");
}

TEST(CWedDesktopFiles, FilesThatAreUpToDateAreLeftAlone)
{
    TempDir data;
    EXPECT_EQ(CWedDesktopFiles(data.Path(), "/opt/zolmark/Zolmark", "<svg/>").WriteMissing(), 3);
    // A new object finds nothing to do, so the decision rests on the files and not on what an
    // object remembers.
    EXPECT_EQ(CWedDesktopFiles(data.Path(), "/opt/zolmark/Zolmark", "<svg/>").WriteMissing(), 0);
}

TEST(CWedDesktopFiles, AMovedProgramRewritesOnlyTheEntry)
{
    TempDir data;
    CWedDesktopFiles(data.Path(), "/opt/zolmark/Zolmark", "<svg/>").WriteMissing();
    EXPECT_EQ(CWedDesktopFiles(data.Path(), "/home/me/build/Zolmark", "<svg/>").WriteMissing(), 1);
    EXPECT_NE(ReadText(data / "applications" / "zolmark.desktop").find("/home/me/build/Zolmark"), std::string::npos);
}

TEST(CWedDesktopFiles, ReservedCharactersInTheProgramPathAreEscaped)
{
    EXPECT_EQ(CWedDesktopFiles::QuoteExecArgument("/a b/Zolmark"), "\"/a b/Zolmark\"");
    // Escaping happens twice, once for the quoted argument and once for the entry's string value.
    // A quote, dollar or backtick thus gets two backslashes in front, and the single backslash in
    // the next case becomes four.
    EXPECT_EQ(CWedDesktopFiles::QuoteExecArgument("/a\"$`/x"), "\"/a\\\\\"\\\\$\\\\`/x\"");
    EXPECT_EQ(CWedDesktopFiles::QuoteExecArgument("/a\\b"), "\"/a\\\\\\\\b\"");
    // A single percent sign would start a field code, so it is doubled.
    EXPECT_EQ(CWedDesktopFiles::QuoteExecArgument("/100%/x"), "\"/100%%/x\"");
}

TEST(CWedDesktopFiles, TheDataFolderComesFromTheEnvironment)
{
    EXPECT_EQ(CWedDesktopFiles::DataHomeFor("/xdg/data", "/home/me"), std::filesystem::path("/xdg/data"));
    // A relative data folder is ignored in favour of the one under the home folder.
    EXPECT_EQ(CWedDesktopFiles::DataHomeFor("relative", "/home/me"), std::filesystem::path("/home/me/.local/share"));
    // With neither variable set the path is empty, and WriteMissing answers an empty folder with
    // -1.
    EXPECT_EQ(CWedDesktopFiles::DataHomeFor(nullptr, nullptr), std::filesystem::path());
}

TEST(CWedDesktopFiles, WithoutADataFolderNothingIsWritten)
{
    EXPECT_EQ(CWedDesktopFiles({}, "/opt/zolmark/Zolmark", "<svg/>").WriteMissing(), -1);
}

} // namespace

TEST(CWedDesktopFiles, TheEntryStartsTheEditorInTheGameDataFolder)
{
    TempDir data;
    CWedDesktopFiles(data.Path(), "/opt/zolmark/Zolmark", "<svg/>", "/home/me/Varkhold data").WriteMissing();
    const std::string entry = ReadText(data / "applications" / "zolmark.desktop");
    // Unlike the program in Exec, the folder is written without quotes even though it has a space.
    EXPECT_NE(entry.find("\nPath=/home/me/Varkhold data\n"), std::string::npos) << entry;
    // Another data folder rewrites the entry.
    EXPECT_EQ(CWedDesktopFiles(data.Path(), "/opt/zolmark/Zolmark", "<svg/>", "/srv/game").WriteMissing(), 1);
    EXPECT_NE(ReadText(data / "applications" / "zolmark.desktop").find("\nPath=/srv/game\n"),
              std::string::npos);
    EXPECT_EQ(CWedDesktopFiles::EscapeValue("a\\b\nc"), "a\\\\b\\nc");
}
