/*
 * Tests the settings store, an INI file of sections and keys that is read leniently and written
 * strictly. Each test works on its own file in a temporary folder, changes it through a
 * Win32Profile, and compares the text on disk or reads it back through a second profile object,
 * which knows only what was really saved. Together they fix the rules a change must keep: unknown
 * lines survive a save, a failed save leaves the old file, changes by other profiles are kept, and
 * what is written reads back the same.
 */
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FileSizeLimit.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "win32/Win32Profile.h"

namespace fs = std::filesystem;

namespace {

// A profile in a fresh temporary folder, never the user's own.
struct ProfileFile {
    // The members are initialised in this order and each needs the one before it: the path is
    // built from the folder and the profile from the path. The "Orvane" folder is not created
    // here.
    TempDir dir;
    fs::path path = dir / "Orvane" / "Zolmark.ini";
    Win32Profile profile{path.string()};

    void Store(std::string_view text) { WriteBytes(path, text); }
    std::string Text() const { return ReadBytes(path); }
    // Counts each entry, hidden ones too, so a leftover temporary raises the result from 1 to 2.
    size_t FilesInFolder() const
    {
        size_t n = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(path.parent_path()))
            ++n;
        return n;
    }
};

} // namespace

TEST(Win32Profile, MissingValuesReadAsTheDefaultsAndReadingCreatesNoFile)
{
    ProfileFile file;
    EXPECT_EQ(300, file.profile.GetInt("Settings", "Back Clip Plane", 300));
    EXPECT_EQ(-1, file.profile.GetInt("Settings", "StatWindowX", -1));
    EXPECT_EQ("TempBrushes.wbr", file.profile.GetString("BrushFiles", "Height", "TempBrushes.wbr"));
    // A null default reads as the empty string.
    EXPECT_EQ("", file.profile.GetString("Paths", "VDF", nullptr));
    // Not even the parent folder may appear, since nothing was written.
    EXPECT_FALSE(fs::exists(file.path.parent_path()));
}

TEST(Win32Profile, WrittenValuesAreSavedAsSectionsOfKeysAndReadBack)
{
    ProfileFile file;
    EXPECT_EQ(1, file.profile.WriteString("BrushFiles", "Height", "Mountains.wbr"));
    EXPECT_EQ(1, file.profile.WriteString("Paths", "VDF", "C:\\Games\\Varkhold"));
    EXPECT_EQ(1, file.profile.WriteInt("Settings", "Back Clip Plane", 300));
    EXPECT_EQ(1, file.profile.WriteInt("Settings", "StatWindowX", -1));
    EXPECT_EQ(1, file.profile.WriteString("BrushFiles", "Smooth", "TempBrushes.wbr"));
    // Sections stand in the order they were first written, with a blank line between them.
    // "Smooth" was written last but joins its section at the top.
    EXPECT_EQ("[BrushFiles]\nHeight=Mountains.wbr\nSmooth=TempBrushes.wbr\n\n"
              "[Paths]\nVDF=C:\\Games\\Varkhold\n\n"
              "[Settings]\nBack Clip Plane=300\nStatWindowX=-1\n",
              file.Text());

    // A second object has to load the file, so this checks what is on disk and not values held in
    // memory.
    Win32Profile again(file.path.string());
    EXPECT_EQ("Mountains.wbr", again.GetString("BrushFiles", "Height", "TempBrushes.wbr"));
    EXPECT_EQ("C:\\Games\\Varkhold", again.GetString("Paths", "VDF", ""));
    EXPECT_EQ(300, again.GetInt("Settings", "Back Clip Plane", 0));
    EXPECT_EQ(-1, again.GetInt("Settings", "StatWindowX", 0));
}

TEST(Win32Profile, NamesMatchIgnoringAsciiCaseAndKeepTheirFirstSpelling)
{
    ProfileFile file;
    file.profile.WriteInt("Settings", "ViewOptions", 8959);
    EXPECT_EQ(8959, file.profile.GetInt("SETTINGS", "viewoptions", 0));
    // Matches the existing entry in spite of the case, so the value changes while both names keep
    // the spelling they were created with.
    EXPECT_EQ(1, file.profile.WriteInt("settings", "VIEWOPTIONS", 255));
    EXPECT_EQ("[Settings]\nViewOptions=255\n", file.Text());
    // Only A-Z fold: other letters must match exactly.
    file.profile.WriteString("Paths", "Ärger", "1");
    // 'Ä' and 'ä' are different bytes outside A-Z and do not match, while "ÄRGER" finds "Ärger"
    // because only its ASCII letters differ.
    EXPECT_EQ("default", file.profile.GetString("Paths", "äRGER", "default"));
    EXPECT_EQ("1", file.profile.GetString("paths", "ÄRGER", "default"));
}

// Accepted values run from -2147483648 to 4294967295, and those above the int range wrap as 32-bit
// values: 4294967295 gives -1 and 2147483648 gives INT32_MIN. Blanks around the number are
// allowed, hex takes either case (0x22FF is 8959), and the default 42 marks text that is refused.
TEST(Win32Profile, IntegersAreReadFromDecimalOrHexTextAndAnythingElseGivesTheDefault)
{
    struct Case {
        const char* stored;
        int expected;
    } cases[] = {
        {"300", 300},
        {"-1", -1},
        {"+5", 5},
        {" 7 ", 7},
        {"0x22FF", 8959},
        {"0X22ff", 8959},
        {"4294967295", -1},
        {"2147483648", INT32_MIN},
        {"-2147483648", INT32_MIN},
        {"-2147483649", 42},
        {"4294967296", 42},
        {"abc", 42},
        {"12abc", 42},
        {"", 42},
        {"--1", 42},
        {"-+1", 42},
        {"0x", 42},
        {"1.5", 42},
        {"99999999999999999999999", 42},
    };
    for (const Case& c : cases) {
        ProfileFile file;
        file.Store(std::string("[Settings]\nScroll Speed=") + c.stored + "\n");
        EXPECT_EQ(c.expected, file.profile.GetInt("Settings", "Scroll Speed", 42)) << c.stored;
    }
}

TEST(Win32Profile, StringsComeBackExactlyAsWritten)
{
    // Blanks at the ends, quotes and characters with a meaning elsewhere in the file are the risky
    // ones: reading trims plain values, so such text needs protection when it is written.
    const char* values[] = {"",    " leading",     "trailing\t",   "\"quoted\"", "\"", "half\"",
                            "a=b", "; no comment", "[no section]", "Ünïcødé ✓",  "  ", "x"};
    ProfileFile file;
    for (const char* value : values) {
        ASSERT_EQ(1, file.profile.WriteString("Paths", "VDF", value)) << value;
        Win32Profile again(file.path.string());
        // The default differs from all the values, so a stored empty string can be told from a
        // lost key.
        EXPECT_EQ(value, again.GetString("Paths", "VDF", "missing")) << value;
    }
}

// Each refused name or value would change the meaning of the file: ']' ends a section name, '='
// ends a key, a leading ';', '#' or '[' turns the line into something else, outer blanks are
// trimmed, and a line end splits the line.
TEST(Win32Profile, WritesThatCouldNotBeReadBackFailAndChangeNothing)
{
    ProfileFile file;
    file.profile.WriteString("Paths", "VDF", "kept");
    const std::string before = file.Text();
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"", "VDF", "x"},         {" Paths", "VDF", "x"},  {"Pa]ths", "VDF", "x"}, {"Pa\nths", "VDF", "x"},
        {nullptr, "VDF", "x"},    {"Paths", "", "x"},      {"Paths", "V=DF", "x"}, {"Paths", "VDF ", "x"},
        {"Paths", ";VDF", "x"},   {"Paths", "#VDF", "x"},  {"Paths", "[VDF", "x"}, {"Paths", "V\rDF", "x"},
        {"Paths", "VDF", "a\nb"}, {"Paths", "VDF", "a\r"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(0, file.profile.WriteString(c.section, c.key, c.value))
            << (c.section ? c.section : "(null)") << " / " << c.key << " / " << c.value;
    // As long as a whole line may be, so "VDF=" makes it 4 characters too long. Cutting off 4
    // characters makes the line fit exactly.
    std::string tooLong(Win32_PROFILE_MAX_LINE, 'x');
    EXPECT_EQ(0, file.profile.WriteString("Paths", "VDF", tooLong.c_str()));
    EXPECT_EQ(1,
              file.profile.WriteString("Paths", "VDF", tooLong.substr(4).c_str())); // "VDF=" fills the line
    // The longest value was really stored, so the first one is put back before the file is
    // compared.
    EXPECT_EQ(1, file.profile.WriteString("Paths", "VDF", "kept"));
    EXPECT_EQ(before, file.Text());
}

TEST(Win32Profile, HandEditedAndDamagedLinesAreIgnoredWhenReadingAndKeptWhenWriting)
{
    ProfileFile file;
    // The value alone fills the longest line allowed, and "Huge=" takes it 5 characters over.
    const std::string longLine = "Huge=" + std::string(Win32_PROFILE_MAX_LINE, '7');
    // A byte order mark, mixed line ends and one damaged line of each kind. "[unterminated" does
    // not end the section, since "Scroll Speed" after it still belongs to Settings, but "[]" does:
    // the "ViewOptions=1" below it must not be found there.
    const std::string text = "\xEF\xBB\xBF"
                             "Orphan=1\r\n"
                             "; my settings\r\n"
                             "  [ Settings ]   ; the editor's own\r\n"
                             "  Back Clip Plane  =  450  \r\n"
                             "garbage without equals\n"
                             "=no key\n"
                             "Back Clip Plane=999\n"
                             "[unterminated\n" +
                             std::string("Bin\0ary=5\n", 10) + // a NUL byte in a line
                             "Scroll Speed=3\n" + longLine +
                             "\n"
                             "[]\n"
                             "ViewOptions=1\n"
                             "[Settings]\n"
                             "ViewOptions=8959\n"
                             "# last line without a line end\n"
                             "MuteSounds=1";
    file.Store(text);

    // Stands before the first section header and so belongs to no section.
    EXPECT_EQ(-7, file.profile.GetInt("Settings", "Orphan", -7));
    EXPECT_EQ(450, file.profile.GetInt("Settings", "Back Clip Plane", 0)); // the first of two
    EXPECT_EQ(3, file.profile.GetInt("Settings", "Scroll Speed", 0));
    EXPECT_EQ(-7, file.profile.GetInt("Settings", "Huge", -7));
    EXPECT_EQ(-7, file.profile.GetInt("Settings", "Bin", -7));
    EXPECT_EQ(8959, file.profile.GetInt("Settings", "ViewOptions", 0)); // a later copy of the section
    EXPECT_EQ(1, file.profile.GetInt("Settings", "MuteSounds", 0));

    ASSERT_EQ(1, file.profile.WriteInt("Settings", "Back Clip Plane", 500));
    ASSERT_EQ(1, file.profile.WriteInt("Settings", "Camera Mode", 32782));
    std::string saved = file.Text();
    // Read with a carriage return but saved with a plain line feed.
    EXPECT_NE(std::string::npos, saved.find("; my settings\n"));
    EXPECT_NE(std::string::npos, saved.find("garbage without equals\n"));
    EXPECT_NE(std::string::npos, saved.find(longLine + "\n"));
    // The length is given because a string built from the bare literal would stop at the NUL.
    EXPECT_NE(std::string::npos, saved.find(std::string("Bin\0ary=5\n", 10)));
    EXPECT_NE(std::string::npos, saved.find("Back Clip Plane=500\n"));
    // Only the first of two equal keys is changed, the same one that reading uses; the second
    // stays as it was.
    EXPECT_NE(std::string::npos, saved.find("Back Clip Plane=999\n"));
    // A new key goes after the last entry of the section's first copy.
    EXPECT_NE(std::string::npos, saved.find("Scroll Speed=3\nCamera Mode=32782\n"));
    Win32Profile again(file.path.string());
    EXPECT_EQ(500, again.GetInt("Settings", "Back Clip Plane", 0));
    EXPECT_EQ(32782, again.GetInt("Settings", "Camera Mode", 0));
    EXPECT_EQ(1, again.GetInt("Settings", "MuteSounds", 0));
}

// The heap the process holds, small and mapped blocks alike.
size_t HeapInUse()
{
    // Large blocks are mapped separately and counted in hblkhd, so uordblks alone could miss the
    // memory of a large file.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

TEST(Win32Profile, ARunOfBlankAndCommentLinesTakesAboutItsSizeAndIsWrittenBackAsItWas)
{
    ProfileFile file;
    std::string run;
    // Comment lines of 4 bytes alternate with empty ones of 1 byte, so a run is 100000 lines in
    // 250000 bytes.
    for (int i = 0; i < 100000; ++i)
        run += i % 2 ? "\n" : "; c\n";
    const std::string text = "[Settings]\nScroll Speed=4\n" + run + "[Paths]\nData=x\n" + run;
    file.Store(text);

    // Taken before the first read, because that read is what loads the file.
    const size_t before = HeapInUse();
    ASSERT_EQ(4, file.profile.GetInt("Settings", "Scroll Speed", 0));
    // The text is about 500000 bytes in 200000 lines, so the bound allows some 10 bytes a line,
    // too little for a string object for each.
    EXPECT_LT(HeapInUse() - before, 4 * text.size());

    // A key into the first section, a new section after the trailing run
    // (which ends with a blank line, so no other blank goes before it).
    ASSERT_EQ(1, file.profile.WriteInt("Settings", "Scroll Speed", 5));
    ASSERT_EQ(1, file.profile.WriteInt("Settings", "ViewOptions", 7));
    ASSERT_EQ(1, file.profile.WriteInt("Recent", "Count", 1));
    // The new key stands directly after the last entry of its section, before the run of comments
    // and not after it.
    EXPECT_EQ(file.Text(), "[Settings]\nScroll Speed=5\nViewOptions=7\n" + run + "[Paths]\nData=x\n" + run +
                               "[Recent]\nCount=1\n");
}

TEST(Win32Profile, ANewSectionAfterAClosingCommentIsSetApartByABlankLine)
{
    ProfileFile file;
    file.Store("\n[Settings]\nA=1\n\n; the end\n");
    ASSERT_EQ(1, file.profile.WriteInt("Recent", "Count", 1));
    // The blank line at the start is kept. The file ended with a comment, so a blank line is added
    // to keep that comment from looking like part of the new section.
    EXPECT_EQ(file.Text(), "\n[Settings]\nA=1\n\n; the end\n\n[Recent]\nCount=1\n");
}

TEST(Win32Profile, CarriageReturnsBeforeALineEndAreNoPartOfTheValueBeforeOrAfterASave)
{
    ProfileFile file;
    // One value is followed by two carriage returns and a line feed, the other by a carriage
    // return at the very end of the file.
    file.Store("[Settings]\r\nA=-1\r\r\nB=x\r");
    EXPECT_EQ("-1", file.profile.GetString("Settings", "A", ""));
    EXPECT_EQ("x", file.profile.GetString("Settings", "B", ""));
    ASSERT_EQ(1, file.profile.WriteInt("Recent", "Count", 1));
    Win32Profile again(file.path.string());
    EXPECT_EQ("-1", again.GetString("Settings", "A", ""));
    EXPECT_EQ("x", again.GetString("Settings", "B", ""));
    // The save drops the carriage returns, so the values are the same before and after it.
    EXPECT_EQ(file.Text(), "[Settings]\nA=-1\nB=x\n\n[Recent]\nCount=1\n");
}

TEST(Win32Profile, EveryByteOrderMarkAtTheStartIsSkippedSoASaveChangesNoValue)
{
    ProfileFile file;
    // If only the first mark were skipped, the second would stand before '[' and hide the section
    // header.
    file.Store("\xEF\xBB\xBF\xEF\xBB\xBF[Settings]\nA=1\n");
    EXPECT_EQ(1, file.profile.GetInt("Settings", "A", 0));
    ASSERT_EQ(1, file.profile.WriteInt("Recent", "Count", 1));
    Win32Profile again(file.path.string());
    EXPECT_EQ(1, again.GetInt("Settings", "A", 0));
    // No mark is written back.
    EXPECT_EQ(file.Text(), "[Settings]\nA=1\n\n[Recent]\nCount=1\n");
}

TEST(Win32Profile, AnOversizedFileIsReadOnlyAsFarAsTheLimit)
{
    ProfileFile file;
    std::string text = "[Settings]\nScroll Speed=4\n";
    // Fills the file to 3 MiB so that "ViewOptions" lies far beyond the 1 MiB checked below.
    while (text.size() < (3u << 20))
        text += "filler=" + std::string(100, 'f') + "\n";
    text += "ViewOptions=1\n";
    file.Store(text);
    EXPECT_EQ(4, file.profile.GetInt("Settings", "Scroll Speed", 0));
    EXPECT_EQ(-2, file.profile.GetInt("Settings", "ViewOptions", -2));
    // Saving writes back only what was read, so the file shrinks to at most 1 MiB.
    ASSERT_EQ(1, file.profile.WriteInt("Settings", "Scroll Speed", 5));
    std::string saved = file.Text();
    EXPECT_LE(saved.size(), size_t(1) << 20);
    // The filler lines are 108 bytes long and a limit can fall inside one; the saved text must
    // still end with a complete line.
    EXPECT_EQ('\n', saved.back());
    EXPECT_EQ(5, Win32Profile(file.path.string()).GetInt("Settings", "Scroll Speed", 0));
}

TEST(Win32Profile, NullValueRemovesTheKeyAndNullKeyTheWholeSection)
{
    ProfileFile file;
    file.Store("[Settings]\nA=1\nB=2\n; note\n[Paths]\nVDF=x\n[settings]\na=3\n");
    // Takes the key out of both copies of the section, whatever their case: if only "A=1" went,
    // the next read would find "a=3" instead of the default.
    EXPECT_EQ(1, file.profile.WriteString("Settings", "a", nullptr));
    EXPECT_EQ(-1, file.profile.GetInt("Settings", "A", -1));
    EXPECT_EQ(2, file.profile.GetInt("Settings", "B", -1));
    // Removes both copies of the section together with the comment inside the first.
    EXPECT_EQ(1, file.profile.WriteString("SETTINGS", nullptr, nullptr));
    EXPECT_EQ("[Paths]\nVDF=x\n", file.Text());
    // Removing something that is not there counts as success and leaves the file as it is.
    EXPECT_EQ(1, file.profile.WriteString("Missing", "Key", nullptr));
    EXPECT_EQ(1, file.profile.WriteString("Missing", nullptr, nullptr));
    EXPECT_EQ("[Paths]\nVDF=x\n", file.Text());
}

TEST(Win32Profile, AFailedSaveLeavesTheOldFileAndNoTemporaryFile)
{
    ProfileFile file;
    file.profile.WriteString("Paths", "VDF", "old");
    const std::string before = file.Text();
    {
        // The old file has 16 bytes, so the limit is 26, while the new text would need 113.
        FileSizeLimit limit(before.size() + 10);
        EXPECT_EQ(0, file.profile.WriteString("Paths", "VDF", std::string(100, 'n').c_str()));
    }
    EXPECT_EQ(before, file.Text());
    EXPECT_EQ(1u, file.FilesInFolder());
    // What failed to save is not pretended to be stored.
    EXPECT_EQ("old", file.profile.GetString("Paths", "VDF", ""));
}

TEST(Win32Profile, ASaveRemovesTheTemporaryOfASaveThatWasKilled)
{
    ProfileFile file;
    file.profile.WriteString("Paths", "VDF", "old");
    // A process that has ended and was saving the same file.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    char name[64];
    std::snprintf(name, sizeof(name), ".Zolmark.ini.~%lx-0", static_cast<unsigned long>(ended));
    WriteBytes(file.path.parent_path() / name, "[Paths]\n");
    // The profile and the stale temporary; checked so that the count of 1 afterwards proves a
    // removal.
    ASSERT_EQ(2u, file.FilesInFolder());
    EXPECT_EQ(1, file.profile.WriteString("Paths", "VDF", "new"));
    EXPECT_EQ(1u, file.FilesInFolder());
    EXPECT_EQ("new", file.profile.GetString("Paths", "VDF", ""));
}

TEST(Win32Profile, AFileThatCannotBeReadGivesDefaultsAndIsNotOverwritten)
{
    ProfileFile file;
    fs::create_directories(file.path); // a folder where the file should be
    EXPECT_EQ(9, file.profile.GetInt("Settings", "ViewOptions", 9));
    // Writing must fail when the old contents could not be read, or a save would replace them with
    // the new key alone.
    EXPECT_EQ(0, file.profile.WriteInt("Settings", "ViewOptions", 1));
    EXPECT_TRUE(fs::is_directory(file.path));

    // Has no path, so reads give the defaults and writes fail.
    Win32Profile nowhere;
    EXPECT_EQ(9, nowhere.GetInt("Settings", "ViewOptions", 9));
    EXPECT_EQ(0, nowhere.WriteInt("Settings", "ViewOptions", 1));
}

TEST(Win32Profile, ChangesSavedByAnotherProfileAreSeenAndKept)
{
    ProfileFile file;
    Win32Profile other(file.path.string());
    file.profile.WriteInt("Settings", "Scroll Speed", 2);
    EXPECT_EQ(2, other.GetInt("Settings", "Scroll Speed", 0));
    // Each write has to start from the file as it is now. A profile that wrote back its older copy
    // would lose the keys that the other one saved in between.
    other.WriteInt("Settings", "MuteSounds", 1);
    other.WriteInt("Settings", "Scroll Speed", 6);
    EXPECT_EQ(6, file.profile.GetInt("Settings", "Scroll Speed", 0));
    file.profile.WriteInt("Settings", "ViewOptions", 8959);
    EXPECT_EQ("[Settings]\nScroll Speed=6\nMuteSounds=1\nViewOptions=8959\n", file.Text());
}

TEST(Win32Profile, ABatchSavesOnceAtItsOutermostEnd)
{
    ProfileFile file;
    file.profile.WriteInt("Settings", "Scroll Speed", 2);
    file.profile.BeginBatch();
    file.profile.BeginBatch();
    EXPECT_EQ(1, file.profile.WriteInt("Settings", "Scroll Speed", 3));
    EXPECT_EQ(1, file.profile.WriteString("Paths", "VDF", "v"));
    // Ends only the inner batch, so nothing is saved yet, although reads already see the new
    // value.
    EXPECT_EQ(1, file.profile.EndBatch());
    EXPECT_EQ(3, file.profile.GetInt("Settings", "Scroll Speed", 0));
    EXPECT_EQ("[Settings]\nScroll Speed=2\n", file.Text());
    // The outermost end saves both changes in one go.
    EXPECT_EQ(1, file.profile.EndBatch());
    EXPECT_EQ("[Settings]\nScroll Speed=3\n\n[Paths]\nVDF=v\n", file.Text());
    EXPECT_EQ(0, file.profile.EndBatch()); // no batch open
}

TEST(Win32Profile, SavingThroughALinkReplacesTheLinkedFileAndKeepsItsPermissions)
{
    ProfileFile file;
    fs::path real = file.dir / "dotfiles" / "Zolmark.ini";
    WriteBytes(real, "[Settings]\nScroll Speed=2\n");
    // The replacement is a new file, so this private mode has to be carried over to it.
    ASSERT_EQ(0, ::chmod(real.c_str(), 0600));
    fs::create_directories(file.path.parent_path());
    fs::create_symlink(real, file.path);
    ASSERT_EQ(1, file.profile.WriteInt("Settings", "Scroll Speed", 8));
    // The link must still be a link; replacing it with a plain file would leave the real file
    // outdated.
    EXPECT_TRUE(fs::is_symlink(file.path));
    EXPECT_EQ("[Settings]\nScroll Speed=8\n", ReadBytes(real));
    EXPECT_EQ(fs::perms(0600), fs::status(real).permissions() & fs::perms::mask);
}

// The XDG folder is used only when it is an absolute path; otherwise ".config" below an absolute
// home folder is taken. Slashes at the join are not doubled, and with neither usable the answer is
// empty, meaning there is no profile file.
TEST(Win32Profile, PathFollowsXdgConfigHomeThenHome)
{
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/x/config", "/home/u", "/x/config/Orvane/Zolmark.ini"},
        {"/x/config/", "/home/u", "/x/config/Orvane/Zolmark.ini"},
        {"relative", "/home/u", "/home/u/.config/Orvane/Zolmark.ini"},
        {"", "/home/u/", "/home/u/.config/Orvane/Zolmark.ini"},
        {nullptr, "/home/u", "/home/u/.config/Orvane/Zolmark.ini"},
        {nullptr, "/", "/.config/Orvane/Zolmark.ini"},
        {nullptr, "home", ""},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Win32_ProfilePathFor(c.xdg, c.home))
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

TEST(Win32Profile, TheApplicationProfileUsesTheFileItIsGiven)
{
    TempDir dir;
    std::string path = (dir / "Zolmark.ini").string();
    // The free functions share one profile for the whole process, so the test directs it to its
    // own file before using it.
    Win32_SetProfileFile(path.c_str());
    EXPECT_EQ(path, Win32_GetProfileFile());
    EXPECT_EQ(1, Win32_WriteProfileInt("Settings", "Camera Mode", 32782));
    EXPECT_EQ(1, Win32_WriteProfileString("BrushFiles", "Paint", "Paint.wbr"));
    EXPECT_EQ(32782, Win32_GetProfileInt("Settings", "Camera Mode", 0));
    EXPECT_EQ("Paint.wbr", Win32_GetProfileString("BrushFiles", "Paint", "TempBrushes.wbr"));
    EXPECT_EQ("[Settings]\nCamera Mode=32782\n\n[BrushFiles]\nPaint=Paint.wbr\n",
              ReadBytes(dir / "Zolmark.ini"));
    // Keeps later tests from using a path in this test's temporary folder.
    Win32_SetProfileFile(nullptr); // back to the default, which is not read until used
    EXPECT_NE(path, Win32_GetProfileFile());
}
