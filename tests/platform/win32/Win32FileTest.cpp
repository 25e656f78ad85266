/*
 * Exercises the engine's file layer against real files in a temporary folder: turning backslash
 * and drive-letter paths into POSIX paths, reading, replacing files by writing, attributes,
 * deletion, pattern matching and folder listing. A test typically builds a small tree, hands its
 * path to the layer in engine form through EnginePathText, and compares the answer with what
 * std::filesystem and ReadBytes find on disk. The writing tests rest on one model: bytes gather in
 * a hidden temporary and take the target's place only when Close succeeds, so these tests also
 * compare the complete list of names in the folder to catch anything left behind.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FileSizeLimit.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "win32/Win32File.h"

namespace fs = std::filesystem;

namespace {

// Hidden names are included, so a leftover temporary makes a comparison with the expected list
// fail.
std::vector<std::string> FolderNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so the names are sorted to make lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// The id of a process that has ended (and been reaped).
pid_t EndedProcess()
{
    // The child leaves through _exit, which skips exit handlers and does not flush the stdio
    // buffers copied from the parent; a plain exit could print the test output twice.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    // Until it is waited for, an ended child stays in the process table and its id still counts as
    // existing, so a check for a running writer would find it.
    int status = 0;
    ::waitpid(child, &status, 0);
    // This is -1 when fork fails; the caller stops on that with ASSERT_GT(ended, 0).
    return child;
}

// A temporary's name as a writer of the process makes it.
std::string TemporaryName(const std::string& target, pid_t writer, unsigned counter)
{
    // The longest suffix needs 2 + 16 + 1 + 8 characters and the terminator, 28 bytes with a
    // 64-bit long.
    char suffix[48];
    // Both numbers are written in hex: writer 4660 with counter 31 and target "level.vmp" gives
    // ".level.vmp.~1234-1f".
    std::snprintf(suffix, sizeof(suffix), ".~%lx-%x", static_cast<unsigned long>(writer), counter);
    return "." + target + suffix;
}

} // namespace

// The named folders are not expected to exist, so no on-disk spelling is picked up and the results
// show the text conversion alone: the drive letter goes, backslashes become slashes and doubled
// separators merge. A path relative to a drive, such as "C:name", is taken from the root.
TEST(Win32File, ResolvePathTurnsEnginePathsIntoPosixPaths)
{
    struct Case {
        const char* engine;
        const char* posix;
    } cases[] = {
        {"C:\\nowhere-zolmark\\a.txt", "/nowhere-zolmark/a.txt"},
        {"d:\\nowhere-zolmark\\", "/nowhere-zolmark/"},
        {"\\nowhere-zolmark\\x\\y", "/nowhere-zolmark/x/y"},
        {"nowhere-zolmark\\x", "nowhere-zolmark/x"},
        {"C:", "/"},
        {"C:nowhere-zolmark", "/nowhere-zolmark"},
        {"\\nowhere-zolmark\\\\double", "/nowhere-zolmark/double"},
    };
    for (const Case& c : cases) {
        std::string posix;
        EXPECT_EQ(1, Win32_ResolvePath(c.engine, posix)) << c.engine;
        EXPECT_EQ(c.posix, posix) << c.engine;
    }
    // Starts non-empty so that the last check can tell an output cleared on failure from one left
    // untouched.
    std::string posix = "x";
    EXPECT_EQ(0, Win32_ResolvePath(nullptr, posix));
    EXPECT_EQ(0, Win32_ResolvePath("", posix));
    EXPECT_EQ("", posix);
}

TEST(Win32File, ComponentsAreFoundInAnyLetterCase)
{
    TempDir dir;
    WriteBytes(dir / "textures/textures.zpk", "archive");

    std::string posix;
    // Folder and file both differ from the disk in letter case only, and the answer must carry the
    // spelling found on disk.
    ASSERT_EQ(1, Win32_ResolvePath(EnginePathText(dir / "Textures/Textures.ZPK").c_str(), posix));
    EXPECT_EQ((dir / "textures/textures.zpk").string(), posix);

    // A missing component and everything after it stay as given.
    ASSERT_EQ(1, Win32_ResolvePath(EnginePathText(dir / "TEXTURES/New/File.txt").c_str(), posix));
    EXPECT_EQ((dir / "textures/New/File.txt").string(), posix);

    Win32File file;
    // Opening goes through the same lookup, so the file opens under the wrong case too.
    ASSERT_EQ(1, file.OpenRead(EnginePathText(dir / "Textures/Textures.ZPK").c_str()));
    // Exactly the 7 bytes of "archive" with no terminator, hence the explicit length when the
    // string is built.
    char text[7];
    ASSERT_EQ(1, file.Read(text, 7));
    EXPECT_EQ("archive", std::string(text, 7));
}

// Needs a file system that keeps "Data" and "data" apart. "data/A.TXT" stays in the folder that
// matches exactly, while "DATA" matches neither, so the first by byte value wins: 'D' (0x44) comes
// before 'd' (0x64).
TEST(Win32File, ExactCaseWinsAndOtherwiseTheFirstNameByBytes)
{
    TempDir dir;
    WriteBytes(dir / "Data/a.txt", "upper");
    WriteBytes(dir / "data/a.txt", "lower");
    std::string posix;
    ASSERT_EQ(1, Win32_ResolvePath(EnginePathText(dir / "data/A.TXT").c_str(), posix));
    EXPECT_EQ((dir / "data/a.txt").string(), posix);
    ASSERT_EQ(1, Win32_ResolvePath(EnginePathText(dir / "DATA/a.txt").c_str(), posix));
    EXPECT_EQ((dir / "Data/a.txt").string(), posix);
}

// The path is followed one component at a time. Each one found takes its on-disk spelling; from
// the first missing one on, the given text stays. "MODELS/Units/none.msh" thus becomes
// "Models/units/none.msh". A ".." or "." is kept in the result and the search goes on from the
// folder it leads to, and a file used as a folder has nothing below it, so the rest counts as
// missing.
TEST(Win32File, PathsMissingAtTheirEndKeepTheFoundPartAndTheRestAsGiven)
{
    TempDir dir;
    WriteBytes(dir / "Models/units/box.msh", "mesh");
    fs::create_directories(dir / "Models/Empty");
    struct Case {
        const char* name;
        const char* given;
        const char* expected;
    } cases[] = {
        {"missing file in an exact folder", "Models/units/none.msh", "Models/units/none.msh"},
        {"missing file in a folder of other case", "MODELS/Units/none.msh", "Models/units/none.msh"},
        {"missing folder and file", "Models/units/New/none.msh", "Models/units/New/none.msh"},
        {"missing folder after one of other case", "models/UNITS/New/none.msh", "Models/units/New/none.msh"},
        {"file of other case in an exact folder", "Models/units/BOX.MSH", "Models/units/box.msh"},
        {"doubled separators", "Models//units///none.msh", "Models/units/none.msh"},
        {"trailing separator", "Models/Empty/New/", "Models/Empty/New/"},
        {"a parent step", "Models/units/../UNITS/none.msh", "Models/units/../units/none.msh"},
        {"a current-folder step", "models/./units/BOX.msh", "Models/./units/box.msh"},
        {"file taken as a folder", "Models/units/box.msh/x", "Models/units/box.msh/x"},
    };
    for (const Case& c : cases) {
        std::string posix;
        ASSERT_EQ(1, Win32_ResolvePath(EnginePathText(dir.Path() / c.given).c_str(), posix)) << c.name;
        // Compared as text, because fs::path equality ignores doubled separators and could not
        // fail for that case.
        EXPECT_EQ(dir.Path().string() + "/" + c.expected, posix) << c.name;
    }
}

TEST(Win32File, RelativePathsStartAtTheCurrentDirectory)
{
    TempDir dir;
    WriteBytes(dir / "levels/one.vmp", "level");
    // The current directory belongs to the whole process, so the old one is kept to be put back
    // for the tests that follow.
    fs::path previous = fs::current_path();
    ASSERT_EQ(1, Win32_SetCurrentDirectory(EnginePathText(dir.Path()).c_str()));
    Win32File file;
    int opened = file.OpenRead("Levels\\ONE.vmp");
    // Stays 0 if the open failed, which the size check below then reports.
    uint64_t size = 0;
    file.GetSize(size);
    file.Close();
    // The results are checked only after this line, so no failed check can leave the process in
    // the temporary folder.
    fs::current_path(previous);
    EXPECT_EQ(1, opened);
    EXPECT_EQ(5u, size);
}

TEST(Win32File, ReadsAreAllOrNothing)
{
    TempDir dir;
    WriteBytes(dir / "f.bin", "0123456789");
    Win32File file;
    ASSERT_EQ(1, file.OpenRead(EnginePathText(dir / "f.bin").c_str()));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_FALSE(file.IsWriting());
    // The position starts at 99 so that a call that succeeds without storing anything cannot pass
    // the check for 4.
    uint64_t size = 0, position = 99;
    ASSERT_EQ(1, file.GetSize(size));
    EXPECT_EQ(10u, size);

    char buffer[16] = {};
    // Reading nothing succeeds and a null buffer for one byte fails; neither moves the position,
    // since the next read still starts at "0123".
    EXPECT_EQ(1, file.Read(buffer, 0));
    EXPECT_EQ(0, file.Read(nullptr, 1));
    EXPECT_EQ(1, file.Read(buffer, 4));
    EXPECT_EQ("0123", std::string(buffer, 4));
    ASSERT_EQ(1, file.GetPosition(position));
    EXPECT_EQ(4u, position);
    // The request is refused as a whole instead of handing over the six bytes that are left.
    EXPECT_EQ(0, file.Read(buffer, 7)); // six remain
    EXPECT_EQ(0, file.Write("x", 1));   // not open for writing
    EXPECT_EQ(1, file.Close());
    // A second Close has nothing to close and says so, and reads on a closed object fail in the
    // same way.
    EXPECT_EQ(0, file.Close());
    EXPECT_EQ(0, file.Read(buffer, 1));
}

TEST(Win32File, PositionedReadsLeaveTheFilePositionAlone)
{
    TempDir dir;
    WriteBytes(dir / "f.bin", "abcdefghij");
    Win32File file;
    ASSERT_EQ(1, file.OpenRead(EnginePathText(dir / "f.bin").c_str()));
    // Set apart from the start of the file, so that reading "cd" at the end proves that neither
    // the successful nor the refused positioned reads moved it.
    ASSERT_EQ(1, file.SetPosition(2));
    char buffer[4];
    ASSERT_EQ(1, file.ReadAt(6, buffer, 4));
    EXPECT_EQ("ghij", std::string(buffer, 4));
    // The last four bytes start at offset 6; from offset 7 only three remain.
    EXPECT_EQ(0, file.ReadAt(7, buffer, 4));
    // Offset plus count wraps round to 0 here, so an end check done by plain addition would let
    // this read through.
    EXPECT_EQ(0, file.ReadAt(UINT64_MAX, buffer, 1));
    uint64_t position = 0;
    file.GetPosition(position);
    EXPECT_EQ(2u, position);
    ASSERT_EQ(1, file.Read(buffer, 2));
    EXPECT_EQ("cd", std::string(buffer, 2));
}

TEST(Win32File, FoldersAndMissingFilesDoNotOpen)
{
    TempDir dir;
    fs::create_directories(dir / "folder");
    Win32File file;
    // POSIX lets a folder be opened for reading, so the layer has to refuse it itself.
    EXPECT_EQ(0, file.OpenRead(EnginePathText(dir / "folder").c_str()));
    EXPECT_EQ(0, file.OpenRead(EnginePathText(dir / "missing.txt").c_str()));
    EXPECT_EQ(0, file.OpenRead(nullptr));
    EXPECT_EQ(0, file.OpenWrite(EnginePathText(dir / "folder").c_str(), 0));
    // A missing parent folder is not created on the way.
    EXPECT_EQ(0, file.OpenWrite(EnginePathText(dir / "nofolder/new.txt").c_str(), 0));
    // A trailing separator names a folder, so there is no file name to write to.
    EXPECT_EQ(0, file.OpenWrite((EnginePathText(dir / "new") + "\\").c_str(), 0));
    EXPECT_FALSE(file.IsOpen());
}

TEST(Win32File, WritingReplacesTheOldFileOnlyAtClose)
{
    TempDir dir;
    WriteBytes(dir / "level.vmp", "old contents");
    Win32File file;
    // Opened in another letter case: the write must replace "level.vmp" and not add a "LEVEL.vmp",
    // which the list of names at the end confirms.
    ASSERT_EQ(1, file.OpenWrite(EnginePathText(dir / "LEVEL.vmp").c_str(), 0));
    EXPECT_TRUE(file.IsWriting());
    ASSERT_EQ(1, file.Write("new", 3));
    EXPECT_EQ("old contents", ReadBytes(dir / "level.vmp"));
    uint64_t size = 0;
    // The size is that of the new contents so far, 3 bytes, and not the 12 bytes of the file still
    // on disk.
    ASSERT_EQ(1, file.GetSize(size));
    EXPECT_EQ(3u, size);
    char buffer[3];
    EXPECT_EQ(0, file.Read(buffer, 3)); // not open for reading
    ASSERT_EQ(1, file.Close());
    EXPECT_EQ("new", ReadBytes(dir / "level.vmp"));
    EXPECT_EQ(std::vector<std::string>{"level.vmp"}, FolderNames(dir.Path()));
}

TEST(Win32File, AnAbandonedWriteLeavesTheOldFile)
{
    TempDir dir;
    WriteBytes(dir / "level.vmp", "old");
    {
        // The inner block makes the destructor run before the old contents are checked.
        Win32File file;
        ASSERT_EQ(1, file.OpenWrite(EnginePathText(dir / "level.vmp").c_str(), 0));
        ASSERT_EQ(1, file.Write("half written", 12));
    } // destroyed without Close
    EXPECT_EQ("old", ReadBytes(dir / "level.vmp"));
    {
        Win32File file;
        ASSERT_EQ(1, file.OpenWrite(EnginePathText(dir / "level.vmp").c_str(), 0));
        ASSERT_EQ(1, file.Write("half written", 12));
        // Abandon drops the written bytes as destruction does, but at a chosen moment, and leaves
        // the object closed.
        file.Abandon();
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ("old", ReadBytes(dir / "level.vmp"));
    EXPECT_EQ(std::vector<std::string>{"level.vmp"}, FolderNames(dir.Path()));
}

TEST(Win32File, AWriteRemovesTheTemporariesOfWritersThatNoLongerRun)
{
    TempDir dir;
    // The id of a reaped process stands for a writer that surely no longer runs, unless the system
    // has already given the id out again.
    const pid_t ended = EndedProcess();
    ASSERT_GT(ended, 0);
    const std::string stale = TemporaryName("level.vmp", ended, 0);
    // Made for a different target in the same folder. It is missing from the expected names, so
    // cleaning covers the folder and not only the file being written.
    const std::string otherStale = TemporaryName("other.vmp", ended, 0x1f);
    const std::string ours = TemporaryName("level.vmp", ::getpid(), 0x7f); // this process runs
    // An ordinary user may not signal process 1, so a probe with kill(pid, 0) would answer EPERM
    // there; that still means the process exists.
    const std::string init = TemporaryName("level.vmp", 1, 2);            // so does process 1
    // "zz" is no hex number, so this is not a temporary's name and the file must stay.
    const std::string notOne = ".level.vmp.~zz-1";
    // Dropping the leading dot leaves a name that no writer makes, so it must stay as well.
    const std::string unhidden = TemporaryName("level.vmp", ended, 3).substr(1);
    for (const std::string& name : {stale, otherStale, ours, init, notOne, unhidden})
        WriteBytes(dir / name, "left behind");
    // A folder stays even when its name has the form of a temporary.
    const std::string staleFolder = TemporaryName("saves", ended, 4);
    fs::create_directory(dir / staleFolder);
    fs::create_directory(dir / "below");
    // The same stale name one level down shows that cleaning does not descend into subfolders.
    WriteBytes(dir / "below" / stale, "another folder's");

    Win32File file;
    ASSERT_EQ(1, file.OpenWrite(EnginePathText(dir / "level.vmp").c_str(), 0));
    ASSERT_EQ(1, file.Write("new", 3));
    ASSERT_EQ(1, file.Close());

    // The survivors only: both stale files are left out. Sorted because FolderNames returns sorted
    // names.
    std::vector<std::string> expected = {ours, init, notOne, unhidden, staleFolder, "below", "level.vmp"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, FolderNames(dir.Path()));
    EXPECT_TRUE(fs::exists(dir / "below" / stale));
}

TEST(Win32File, AWriteErrorIsStickyAndReportedAtClose)
{
    TempDir dir;
    WriteBytes(dir / "level.vmp", "old");
    Win32File file;
    ASSERT_EQ(1, file.OpenWrite(EnginePathText(dir / "level.vmp").c_str(), 0));
    // More than the object buffers, so the refused bytes reach the system at once.
    std::string big(1 << 20, 'x');
    {
        // The limit ends with this block, so the refusals after it come from the remembered error
        // and not from the limit.
        FileSizeLimit limit(1000);
        EXPECT_EQ(0, file.Write(big.data(), big.size()));
    }
    EXPECT_TRUE(file.HasWriteError());
    EXPECT_EQ(0, file.Write("y", 1));
    EXPECT_EQ(0, file.Flush());
    // Close reports the failure but still closes the object and discards the temporary, so the old
    // file stays in place.
    EXPECT_EQ(0, file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ("old", ReadBytes(dir / "level.vmp"));
    EXPECT_EQ(std::vector<std::string>{"level.vmp"}, FolderNames(dir.Path()));
}

TEST(Win32File, BufferedBytesTheSystemRefusesFailTheClose)
{
    TempDir dir;
    WriteBytes(dir / "level.vmp", "old");
    Win32File file;
    ASSERT_EQ(1, file.OpenWrite(EnginePathText(dir / "level.vmp").c_str(), 0));
    std::string field(100, 'x');
    // Stays in force to the end of the test, because the buffered bytes reach the system only at
    // Close. The loop writes 20 * 100 = 2000 bytes, twice the limit, and each call still succeeds.
    FileSizeLimit limit(1000);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(1, file.Write(field.data(), field.size())); // still in the buffer
    // Size and position have to count the bytes that are still in the buffer.
    uint64_t size = 0, position = 0;
    ASSERT_EQ(1, file.GetSize(size));
    ASSERT_EQ(1, file.GetPosition(position));
    EXPECT_EQ(2000u, size);
    EXPECT_EQ(2000u, position);
    EXPECT_EQ(0, file.Close());
    EXPECT_EQ("old", ReadBytes(dir / "level.vmp"));
    EXPECT_EQ(std::vector<std::string>{"level.vmp"}, FolderNames(dir.Path()));
}

TEST(Win32File, SmallReadsAndWritesMatchTheBytesAcrossBufferEdges)
{
    TempDir dir;
    std::string bytes;
    // i * 7 alone would repeat every 256 bytes. The added i / 251 shifts the pattern, so a
    // misplaced block shows: index 0 gives 0, but index 256 gives 1792 + 1, which is 1 as a byte.
    for (int i = 0; i < 300000; ++i)
        bytes.push_back(static_cast<char>(i * 7 + i / 251));
    {
        Win32File file;
        ASSERT_EQ(1, file.OpenWrite(EnginePathText(dir / "f.bin").c_str(), 0));
        // Fields of odd sizes, one large write and an overwrite behind the position.
        size_t at = 0;
        // Field sizes run from 1 to 37 and start again (37 % 37 + 1 = 1), so the fields do not
        // settle into step with a buffer whose size is a power of two.
        for (size_t n = 1; at + n < 200000; n = n % 37 + 1) {
            ASSERT_EQ(1, file.Write(bytes.data() + at, n));
            at += n;
        }
        // More than 100000 bytes in one call, following directly on small buffered fields, whose
        // order must be kept.
        ASSERT_EQ(1, file.Write(bytes.data() + at, bytes.size() - at));
        ASSERT_EQ(1, file.SetPosition(10));
        ASSERT_EQ(1, file.Write("ABCD", 4));
        ASSERT_EQ(1, file.SetPosition(bytes.size()));
        ASSERT_EQ(1, file.Close());
    }
    // Applies the same overwrite to the expected bytes.
    bytes.replace(10, 4, "ABCD");
    EXPECT_EQ(bytes, ReadBytes(dir / "f.bin"));

    Win32File file;
    ASSERT_EQ(1, file.OpenRead(EnginePathText(dir / "f.bin").c_str()));
    std::string read(bytes.size(), '\0');
    size_t at = 0;
    // Sizes run 3, 5, ... 41, then 2, 4, ... 42, then from 3 again, so the reads are cut
    // differently from the writes.
    for (size_t n = 3; at + n < 150000; n = n % 41 + 2) {
        ASSERT_EQ(1, file.Read(read.data() + at, n));
        at += n;
    }
    // The position is already at this offset; setting it again must neither lose nor repeat bytes
    // that were read ahead.
    ASSERT_EQ(1, file.SetPosition(at));
    ASSERT_EQ(1, file.Read(read.data() + at, bytes.size() - at));
    EXPECT_EQ(bytes, read);
    char one = 0;
    EXPECT_EQ(0, file.Read(&one, 1)); // at the end
    // A jump back from the end to the last byte before 64 KiB; reading it leaves the position
    // exactly on that mark.
    ASSERT_EQ(1, file.SetPosition(65535));
    ASSERT_EQ(1, file.Read(&one, 1));
    EXPECT_EQ(bytes[65535], one);
    uint64_t position = 0;
    ASSERT_EQ(1, file.GetPosition(position));
    EXPECT_EQ(65536u, position);
}

TEST(Win32File, AFileHasOneWriterAtATime)
{
    TempDir dir;
    Win32File first, second;
    ASSERT_EQ(1, first.OpenWrite(EnginePathText(dir / "a.txt").c_str(), 1));
    // Refused while the first writer is open, and possible again once it has closed.
    EXPECT_EQ(0, second.OpenWrite(EnginePathText(dir / "a.txt").c_str(), 0));
    ASSERT_EQ(1, first.Write("first", 5));
    ASSERT_EQ(1, first.Flush());
    ASSERT_EQ(1, first.Close());
    ASSERT_EQ(1, second.OpenWrite(EnginePathText(dir / "a.txt").c_str(), 0));
    ASSERT_EQ(1, second.Close());
    // The second writer wrote nothing, so the file ends up empty: writing starts from nothing and
    // not from the earlier "first".
    EXPECT_EQ("", ReadBytes(dir / "a.txt"));
}

TEST(Win32File, WritingThroughALinkReplacesTheLinkedFile)
{
    TempDir dir;
    WriteBytes(dir / "real/level.vmp", "old");
    fs::create_symlink(dir / "real/level.vmp", dir / "link.vmp");
    Win32File file;
    ASSERT_EQ(1, file.OpenWrite(EnginePathText(dir / "link.vmp").c_str(), 0));
    ASSERT_EQ(1, file.Write("new", 3));
    ASSERT_EQ(1, file.Close());
    // Renaming over the link's own path would have replaced the link by a plain file, so the layer
    // has to follow it to the real file first.
    EXPECT_TRUE(fs::is_symlink(dir / "link.vmp"));
    EXPECT_EQ("new", ReadBytes(dir / "real/level.vmp"));
}

TEST(Win32File, ReadOnlyFilesAreNotReplacedButCanBeDeleted)
{
    TempDir dir;
    WriteBytes(dir / "ro.txt", "old");
    ASSERT_EQ(1, Win32_SetFileAttributes(EnginePathText(dir / "ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(FILE_ATTRIBUTE_READONLY, Win32_GetFileAttributes(EnginePathText(dir / "RO.TXT").c_str()));

    Win32File file;
    // Replacing a file by rename needs write permission on the folder only, so a read-only target
    // must be refused explicitly, with EACCES as the cause.
    EXPECT_EQ(0, file.OpenWrite(EnginePathText(dir / "ro.txt").c_str(), 0));
    EXPECT_EQ(EACCES, Win32_GetLastFileError());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ("old", ReadBytes(dir / "ro.txt"));
    EXPECT_EQ(FILE_ATTRIBUTE_READONLY, Win32_GetFileAttributes(EnginePathText(dir / "ro.txt").c_str()));
    EXPECT_EQ(std::vector<std::string>{"ro.txt"}, FolderNames(dir.Path()));

    // Removing a file also depends on the folder's permissions and not the file's, so this works;
    // the second attempt fails because the file is gone.
    EXPECT_EQ(1, Win32_DeleteFile(EnginePathText(dir / "ro.txt").c_str()));
    EXPECT_FALSE(fs::exists(dir / "ro.txt"));
    EXPECT_EQ(0, Win32_DeleteFile(EnginePathText(dir / "ro.txt").c_str()));
}

TEST(Win32File, AReplacedFileKeepsItsPermissions)
{
    TempDir dir;
    WriteBytes(dir / "level.vmp", "old");
    // Mode 0640. The replacement is a new file, so it gets this mode only if the layer carries it
    // over.
    fs::permissions(dir / "level.vmp",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    Win32File file;
    ASSERT_EQ(1, file.OpenWrite(EnginePathText(dir / "level.vmp").c_str(), 0));
    ASSERT_EQ(1, file.Write("new", 3));
    ASSERT_EQ(1, file.Close());
    EXPECT_EQ("new", ReadBytes(dir / "level.vmp"));
    EXPECT_EQ(fs::status(dir / "level.vmp").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(Win32File, AFailedWriteTellsItsCause)
{
    TempDir dir;
    Win32File file;
    ASSERT_EQ(1, file.OpenWrite(EnginePathText(dir / "level.vmp").c_str(), 0));
    std::string big(1 << 20, 'x');
    {
        FileSizeLimit limit(1000);
        EXPECT_EQ(0, file.Write(big.data(), big.size()));
    }
    // The cause can still be asked for after the failed call and after the limit is gone.
    EXPECT_EQ(EFBIG, Win32_GetLastFileError());
    EXPECT_EQ(0, file.Close());
    // A conversion of the text; the blank in the folder name is kept as it is.
    EXPECT_EQ("/tmp/a b/level.vmp", Win32_EngineToPosixPath("C:\\tmp\\a b\\level.vmp"));
    EXPECT_EQ("relative/x", Win32_EngineToPosixPath("relative\\x"));
}

TEST(Win32File, AttributesFoldersAndDeletion)
{
    TempDir dir;
    WriteBytes(dir / "plain.txt", "x");
    WriteBytes(dir / ".hidden", "x");
    EXPECT_EQ(FILE_ATTRIBUTE_NORMAL, Win32_GetFileAttributes(EnginePathText(dir / "plain.txt").c_str()));
    // A leading dot is what makes a name hidden here; no other attribute is reported with it.
    EXPECT_EQ(FILE_ATTRIBUTE_HIDDEN, Win32_GetFileAttributes(EnginePathText(dir / ".hidden").c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, Win32_GetFileAttributes(EnginePathText(dir / "missing").c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, Win32_GetFileAttributes(nullptr));

    EXPECT_EQ(1, Win32_CreateDirectory(EnginePathText(dir / "Sub").c_str()));
    // The lookup finds "Sub" for "sub", so no second folder that differs only in case is made.
    EXPECT_EQ(0, Win32_CreateDirectory(EnginePathText(dir / "sub").c_str())); // exists in another case
    EXPECT_EQ(0, Win32_CreateDirectory(EnginePathText(dir / "none/deeper").c_str()));
    EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, Win32_GetFileAttributes(EnginePathText(dir / "SUB\\").c_str()));
    EXPECT_EQ(0, Win32_DeleteFile(EnginePathText(dir / "sub").c_str()));
    EXPECT_TRUE(fs::is_directory(dir / "Sub"));
}

TEST(Win32File, PatternsMatchLikeTheWindowsFinder)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"level.vmp", "*.vmp", true},
        {"LEVEL.VMP", "*.vmp", true},
        {"level.vmpx", "*.vmp", false},
        {"level.vmp", "*", true},
        {"noext", "*.*", true},
        {"terrain01.tga", "terrain??.tga", true},
        {"terrain1.tga", "terrain??.tga", false},
        {"a.b.c", "*.c", true},
        {"abc", "a*b*c", true},
        {"abxc", "a*b*d", false},
        {"x", "", false},
        {"Ünïcode.txt", "??nicode.txt", false},
        {"Ünïcode.txt", "?n?code.txt", true},
        {"Readme", "readme", true},
        {"abc", "abc*", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.matches, Win32_MatchFilePattern(c.name, c.pattern)) << c.name << " ~ " << c.pattern;
}

TEST(Win32File, ListingsAreSortedIgnoringCase)
{
    TempDir dir;
    WriteBytes(dir / "levels/b.vmp", "");
    WriteBytes(dir / "levels/A.vmp", "");
    WriteBytes(dir / "levels/c.VMP", "");
    WriteBytes(dir / "levels/a.txt", "");
    WriteBytes(dir / "levels/.hidden.vmp", "");
    fs::create_directories(dir / "levels/Dir.vmp");

    std::vector<Win32_FindData> found;
    // The folder part is looked up in any letter case; only the last component is a pattern.
    ASSERT_EQ(1, Win32_FindFiles(EnginePathText(dir / "Levels/*.vmp").c_str(), found));
    std::vector<std::string> names;
    for (const auto& entry : found)
        names.push_back(entry.name + (entry.isDirectory ? "/" : ""));
    // The dot sorts before the letters. By byte value "Dir.vmp" would come before "b.vmp", so this
    // order shows that case is ignored.
    EXPECT_EQ((std::vector<std::string>{".hidden.vmp", "A.vmp", "b.vmp", "c.VMP", "Dir.vmp/"}), names);

    ASSERT_EQ(1, Win32_FindFiles(EnginePathText(dir / "levels/*").c_str(), found));
    // The vector still held five entries, so a count of six also shows that a call replaces the
    // earlier results.
    EXPECT_EQ(6u, found.size()); // "." and ".." are never listed

    // A pattern without wildcards finds the single file, reported with its on-disk spelling.
    ASSERT_EQ(1, Win32_FindFiles(EnginePathText(dir / "levels/B.VMP").c_str(), found));
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ("b.vmp", found[0].name);

    // A folder reached through a link is the same folder.
    fs::create_directory_symlink(dir / "levels", dir / "linked");
    std::vector<Win32_FindData> folders;
    ASSERT_EQ(1, Win32_FindFiles(EnginePathText(dir / "*").c_str(), folders));
    ASSERT_EQ(2u, folders.size());
    EXPECT_TRUE(folders[0].isDirectory && folders[1].isDirectory);
    // Device and inode together identify a folder; an entry describing the link itself would carry
    // another inode.
    EXPECT_EQ(folders[0].inode, folders[1].inode);
    EXPECT_EQ(folders[0].device, folders[1].device);

    EXPECT_EQ(0, Win32_FindFiles(EnginePathText(dir / "missing/*").c_str(), found));
    // One entry was left from the earlier search, so the failing call must have emptied the
    // vector.
    EXPECT_TRUE(found.empty());
}
