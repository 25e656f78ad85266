/*
 * Exercises Q_File on real files: reading, saving, folders, enumeration and mounted archives.
 * Tests put their files under a DataDir, turn those paths into engine paths and compare what
 * Q_File returns with literal bytes or with the disk itself. Archive tests first let ZpkFixture
 * write a small archive, mount it, and then open entries through the same calls as disk files.
 * Mounts, the working directory and the case switch of Q_String outlast a single Q_File object, so
 * tests that change them put them back before they end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Q_File.h"
#include "DataDir.h"
#include "FileSizeLimit.h"
#include "EnginePaths.h"
#include "TestFiles.h"
#include "WorkingDirectory.h"

namespace fs = std::filesystem;

namespace {

// Lossy on purpose: a UTF-16 unit of 0x80 or above becomes '?', so two names that differ only in
// accents compare equal here. Tests about accents must compare Q_String values instead. A null
// text gives an empty string.
std::string Narrow(const char16_t* text)
{
    std::string out;
    for (; text && *text; ++text)
        out += *text < 0x80 ? char(*text) : '?';
    return out;
}

// Collects the callbacks of one enumeration in the order they arrive, so the tests can check order
// as well as content. Folders get the suffix " <dir>", which tells a folder named Folder.vmp from
// a file of that name.
struct Enumerated {
    std::vector<std::string> paths;
    static void Record(const char16_t* path, void* user, int isFolder)
    {
        // The user pointer must be the Enumerated that was handed to EnumerateFiles; nothing here
        // can detect another type.
        static_cast<Enumerated*>(user)->paths.push_back(Narrow(path) + (isFolder ? " <dir>" : ""));
    }
};

std::vector<std::string> Enumerate(const Q_String& path, uint32_t flags)
{
    Enumerated found;
    // The address of a local is enough because the results are read as soon as the call returns,
    // so the callbacks must all have come by then.
    Q_File::EnumerateFiles(path, Enumerated::Record, &found, flags);
    return found.paths;
}

// A small ZPK archive with stored (unpacked) entries only, enough for the
// file object's archive paths.
class ZpkFixture {
  public:
    // name: "folder\file" or "file" (no folder); for a flat archive the file
    // names are what counts.
    void Add(const std::string& name, const std::string& data) { m_entries.push_back({name, data}); }

    // Builds the archive in memory from back to front: the name tables come first because their
    // size decides where the entry data starts. The result is header, entry table twice, name
    // tables, then the data of the entries back to back.
    std::string Build() const
    {
        std::vector<std::string> folders, files;
        for (const auto& entry : m_entries) {
            // Splits at the last backslash, so "a\b\c.txt" has the folder "a\b" and the file
            // "c.txt". A name without a backslash adds no folder at all.
            size_t slash = entry.first.rfind('\\');
            if (slash != std::string::npos)
                AddUnique(folders, entry.first.substr(0, slash));
            AddUnique(files, entry.first.substr(slash == std::string::npos ? 0 : slash + 1));
        }
        // Entries refer to names by index, so both lists must have their final order before
        // IndexOf is used below.
        SortIgnoringCase(folders);
        SortIgnoringCase(files);

        // Borrows the data from m_entries, which Build cannot change, so the pointers stay valid
        // through the sort and the final loop.
        struct Entry {
            uint32_t folder, file;
            const std::string* data;
        };
        std::vector<Entry> entries;
        for (const auto& entry : m_entries) {
            size_t slash = entry.first.rfind('\\');
            // An entry without a folder gets the largest 32-bit value instead of an index. The
            // comparison is unsigned, so such entries sort behind those that have a folder.
            uint32_t folder =
                slash == std::string::npos ? 0xFFFFFFFFu : IndexOf(folders, entry.first.substr(0, slash));
            uint32_t file = IndexOf(files, entry.first.substr(slash == std::string::npos ? 0 : slash + 1));
            entries.push_back({folder, file, &entry.second});
        }
        // Orders by folder index, then file index. As the names were sorted ignoring case, this
        // puts the entries in the same order as their names.
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.folder != b.folder ? a.folder < b.folder : a.file < b.file;
        });

        std::string tables;
        // Each name table is written twice in a row, both folder copies before both file copies,
        // just as the entry table is doubled at the end.
        for (int set = 0; set < 2; ++set)
            tables += Block(folders);
        for (int set = 0; set < 2; ++set)
            tables += Block(files);
        tables += U32(0) + U32(0); // index arrays

        std::string out = "ZPK test archive\x1A";
        out += U32(6) + U32(uint32_t(entries.size())) + U32(0) + std::string(20, '\0');
        // Data starts after the 49 header bytes, two tables of 40 bytes per entry, and the name
        // tables. With the single entry "shared.txt" the folder blocks take 2 x 20 bytes, the file
        // blocks 2 x 42 and the index arrays 8, so the offset is 49 + 80 + 132 = 261.
        uint64_t offset = out.size() + 2 * 40 * entries.size() + tables.size();
        std::string table, data;
        for (const Entry& entry : entries) {
            // One record is six 32-bit and two 64-bit values, which is the 40 used for the offset
            // above; a changed field must change both. The size is written twice because the data
            // is stored unpacked. The record must be made before its data is appended, since
            // data.size() is the start of this entry only until then.
            table += U32(0) + U32(entry.folder) + U32(entry.file) + U32(uint32_t(entry.data->size())) +
                     U32(uint32_t(entry.data->size())) + U32(0) + U64(offset + data.size()) + U64(0);
            data += *entry.data;
        }
        // Both copies of the entry table are identical, and the order of the parts must match the
        // sum that gave the offset.
        return out + table + table + tables + data;
    }

    void Write(const fs::path& path) const { WriteBytes(path, Build()); }

  private:
    // Writes the low byte first whatever the byte order of the machine: 0x0102 becomes 02 01 00
    // 00.
    static std::string U32(uint32_t v)
    {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i)
            s[i] = char(v >> (8 * i));
        return s;
    }
    static std::string U64(uint64_t v) { return U32(uint32_t(v)) + U32(uint32_t(v >> 32)); }
    // Folds ASCII letters only and does not depend on the locale, so the sort order is the same on
    // every machine.
    static char Fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
    static bool LessIgnoringCase(const std::string& a, const std::string& b)
    {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return Fold(x) < Fold(y); });
    }
    static void SortIgnoringCase(std::vector<std::string>& names)
    {
        std::sort(names.begin(), names.end(), LessIgnoringCase);
    }
    // Compares exactly, unlike the sort: "Sub" and "sub" would both be kept as separate names.
    static void AddUnique(std::vector<std::string>& names, const std::string& name)
    {
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    // Expects a name that is in the list; for another it would return names.size(), one past the
    // last index. Build meets this because it adds each name before it looks it up, using the same
    // split.
    static uint32_t IndexOf(const std::vector<std::string>& names, const std::string& name)
    {
        return uint32_t(std::find(names.begin(), names.end(), name) - names.begin());
    }
    // The usual reflected CRC-32, one bit at a time: starts with all ones and returns the
    // complement.
    static uint32_t Crc32(const std::string& bytes)
    {
        uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char byte : bytes) {
            crc ^= byte;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    }
    // A name table: the packed string-array form in a stored (raw) block.
    static std::string Block(const std::vector<std::string>& names)
    {
        // Each character becomes a 16-bit unit, low byte first, and each name ends with a zero
        // unit. Padding with a zero byte is right for ASCII names only.
        std::string strings;
        for (const std::string& name : names) {
            for (char c : name)
                strings += std::string{c, '\0'};
            strings += std::string(2, '\0');
        }
        // The array counts its own two leading values in its size. For the single name "a" the
        // strings take 4 bytes, so the array holds 1, 12 and the strings, 12 bytes in all, and the
        // finished block has 24.
        std::string array = U32(uint32_t(names.size())) + U32(uint32_t(8 + strings.size())) + strings;
        // Both sizes are equal because nothing is packed. The checksum covers the array, not the
        // three values in front of it.
        return U32(uint32_t(array.size())) + U32(uint32_t(array.size())) + U32(Crc32(array)) + array;
    }

    // Full name and data in the order of the Add calls; Build does its own sorting.
    std::vector<std::pair<std::string, std::string>> m_entries;
};

} // namespace

// Disk files

TEST(Q_File, ReadsItemsSeeksAndTellsOnADiskFile)
{
    DataDir dir;
    WriteBytes(dir / "data.bin", "0123456789");
    Q_File file;
    EXPECT_FALSE(file.IsOpen());
    ASSERT_EQ(1, file.OpenRead(EnginePath(dir / "data.bin")));
    EXPECT_EQ(Q_File::kDisk, file.GetKind());
    EXPECT_TRUE(file.IsOpen());

    uint32_t size = 0;
    // The preset 99 makes sure that Tell really writes its result.
    uint64_t size64 = 0, position = 99;
    ASSERT_EQ(1, file.GetSize(size));
    ASSERT_EQ(1, file.GetSize64(size64));
    EXPECT_EQ(10u, size);
    EXPECT_EQ(10u, size64);

    char buffer[16] = {};
    // Read takes an item size and a count and returns 1 or 0, not the number of items. A count of
    // zero succeeds even without a buffer, while one wanted byte with a null buffer fails.
    EXPECT_EQ(1, file.Read(nullptr, 4, 0)); // nothing wanted
    EXPECT_EQ(0, file.Read(nullptr, 1, 1));
    ASSERT_EQ(1, file.Read(buffer, 2, 2));
    EXPECT_EQ("0123", std::string(buffer, 4));
    ASSERT_EQ(1, file.Tell(position));
    EXPECT_EQ(4u, position);
    EXPECT_EQ(6u, file.GetRemaining());
    EXPECT_EQ(1, file.HasRemaining(3, 2));
    EXPECT_EQ(0, file.HasRemaining(7, 1));
    // 2 x 0x8000000000000000 is 2 to the 64th and wraps to 0 in 64 bits. A check that multiplied
    // first would find room for it.
    EXPECT_EQ(0, file.HasRemaining(2, 0x8000000000000000ull));

    // The position goes from 4 to 6, the read takes it to 8, and skipping -8 brings it back to
    // exactly 0. The one byte read there leaves it at 1, so -5 would end at -4 and is refused.
    ASSERT_EQ(1, file.Skip(2));
    ASSERT_EQ(1, file.Read(buffer, 1, 2));
    EXPECT_EQ("67", std::string(buffer, 2));
    ASSERT_EQ(1, file.Skip(-8));
    ASSERT_EQ(1, file.Read(buffer, 1, 1));
    EXPECT_EQ('0', buffer[0]);
    EXPECT_EQ(0, file.Skip(-5)); // before the start

    // A disk file being read cannot be positioned at its end.
    EXPECT_EQ(1, file.Seek(9));
    EXPECT_EQ(0, file.Seek(10));
    EXPECT_EQ(0, file.Seek(0x8000000000000000ull));
    EXPECT_EQ(0, file.Read(buffer, 2, 1)); // one byte left

    // ReadAt takes its own offset: bytes 2 to 4 are "234". Three bytes from offset 8 would need 11
    // of the 10, so the second call fails as a whole.
    ASSERT_EQ(1, file.ReadAt(2, buffer, 3, 1));
    EXPECT_EQ("234", std::string(buffer, 3));
    EXPECT_EQ(0, file.ReadAt(8, buffer, 3, 1));

    EXPECT_EQ(0, file.Write("x", 1, 1, 0)); // opened for reading
    EXPECT_EQ(1, file.Close());
    // Only the first Close reports success. After it the object answers like one that was never
    // opened, with failures and zero remaining bytes.
    EXPECT_EQ(0, file.Close());
    EXPECT_EQ(0, file.Read(buffer, 1, 1));
    EXPECT_EQ(0, file.Tell(position));
    EXPECT_EQ(0u, file.GetRemaining());
}

TEST(Q_File, AnItemCountThatWouldWrapIsNotAShortRead)
{
    // 0x10000 x 0x10001 wraps to 0x10000 in 32 bits, exactly the file's size.
    DataDir dir;
    WriteBytes(dir / "data.bin", std::string(0x10000, 'a'));
    // Twice the size of the file, so even a read with the wrapped size would stay inside the
    // buffer and show up as a wrong return value.
    std::vector<char> buffer(0x20000);
    Q_File file;
    ASSERT_EQ(1, file.OpenRead(EnginePath(dir / "data.bin")));
    EXPECT_EQ(0, file.Read(buffer.data(), 0x10000, 0x10001));
    // Opens again without a Close, so the same object goes from a disk file to a memory copy. The
    // wrapped product must be refused on both paths, and by HasRemaining as well.
    ASSERT_EQ(1, file.OpenInMemory(EnginePath(dir / "data.bin"), nullptr, 0));
    EXPECT_EQ(0, file.Read(buffer.data(), 0x10000, 0x10001));
    EXPECT_EQ(0, file.HasRemaining(0x10000, 0x10001));
}

TEST(Q_File, FoldersMissingFilesAndEmptyPathsDoNotOpen)
{
    DataDir dir;
    fs::create_directories(dir / "folder");
    Q_File file;
    EXPECT_EQ(0, file.OpenRead(EnginePath(dir / "folder")));
    // With a null mount OpenReadIn looks on the disk alone, and a folder is refused there just as
    // it is by OpenRead.
    EXPECT_EQ(0, file.OpenReadIn(EnginePath(dir / "folder"), nullptr));
    EXPECT_EQ(0, file.OpenRead(EnginePath(dir / "missing.bin")));
    EXPECT_EQ(0, file.OpenRead(Q_String()));
    EXPECT_EQ(0, file.OpenWrite(Q_String(), 0));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(0, Q_File::Exists(EnginePath(dir / "folder")));
    EXPECT_EQ(0, Q_File::Exists(EnginePath(dir / "missing.bin")));
}

TEST(Q_File, PathsAreFoundInAnyLetterCase)
{
    DataDir dir;
    WriteBytes(dir / "textures/textures.zpk", "zpk");
    Q_File file;
    // Folder, file name and extension all differ in case from what is on the disk, so each part of
    // the path has to be matched.
    ASSERT_EQ(1, file.OpenRead(EnginePath(dir / "Textures/Textures.ZPK")));
    char buffer[3];
    ASSERT_EQ(1, file.Read(buffer, 3, 1));
    EXPECT_EQ("zpk", std::string(buffer, 3));

    // The paths below are relative and resolve against this folder while the object is in scope.
    WorkingDirectory cwd(dir.root);
    uint32_t size = 0;
    EXPECT_EQ(1, Q_File::QuerySize(Q_String("TEXTURES\\textures.Zpk"), size));
    EXPECT_EQ(3u, size);
    EXPECT_EQ(1, Q_File::IsDirectory(Q_String("Textures")));
}

TEST(Q_File, MemoryCopiesReadWithinTheirSize)
{
    DataDir dir;
    WriteBytes(dir / "data.bin", "abcdef");
    WriteBytes(dir / "empty.bin", "");

    Q_File file;
    ASSERT_EQ(1, file.OpenInMemory(EnginePath(dir / "data.bin"), nullptr, 0));
    EXPECT_EQ(Q_File::kMemory, file.GetKind());
    EXPECT_FALSE(file.CanWrite());
    char buffer[8] = {};
    ASSERT_EQ(1, file.Read(buffer, 2, 2));
    // A read is all or nothing: 3 bytes are wanted, 2 are left, and the position stays at 4.
    EXPECT_EQ(0, file.Read(buffer, 3, 1)); // two left: nothing read
    uint64_t position = 0;
    ASSERT_EQ(1, file.Tell(position));
    EXPECT_EQ(4u, position);
    EXPECT_EQ(2u, file.GetRemaining());
    // Unlike a disk file open for reading, which refuses its end, a memory copy of 6 bytes accepts
    // position 6 and refuses 7.
    EXPECT_EQ(1, file.Seek(6)); // the end itself is a valid position
    EXPECT_EQ(0, file.Seek(7));
    EXPECT_EQ(0u, file.GetRemaining());
    ASSERT_EQ(1, file.ReadAt(1, buffer, 1, 5));
    EXPECT_EQ("bcdef", std::string(buffer, 5));
    EXPECT_EQ(0, file.ReadAt(2, buffer, 1, 5));
    // Neither the ReadAt that worked nor the one that failed has moved the position from the end.
    ASSERT_EQ(1, file.Tell(position));
    EXPECT_EQ(6u, position);
    EXPECT_EQ(0, file.Write("x", 1, 1, 0));
    EXPECT_EQ(1, file.Close());

    // Exactly as large as the file, the smallest buffer that is accepted. With a size of 5 the
    // open fails and also leaves the object closed, although it was open before.
    char scratch[6];
    ASSERT_EQ(1, file.OpenInMemory(EnginePath(dir / "data.bin"), scratch, sizeof(scratch)));
    ASSERT_EQ(1, file.Read(buffer, 6, 1));
    EXPECT_EQ("abcdef", std::string(buffer, 6));
    EXPECT_EQ(0, file.OpenInMemory(EnginePath(dir / "data.bin"), scratch, 5)); // too small
    EXPECT_FALSE(file.IsOpen());
    // An empty file cannot be opened in memory and gives the same 0 as a missing one, even though
    // it exists.
    EXPECT_EQ(0, file.OpenInMemory(EnginePath(dir / "empty.bin"), nullptr, 0));
    EXPECT_EQ(0, file.OpenInMemory(EnginePath(dir / "missing.bin"), nullptr, 0));
    ASSERT_EQ(1, file.OpenInMemoryIn(EnginePath(dir / "data.bin"), nullptr, 0, nullptr));
    EXPECT_EQ(6u, file.GetRemaining());
}

TEST(Q_File, TheRestReadIntoMemoryReadsAsTheFileWouldHave)
{
    DataDir dir;
    WriteBytes(dir / "long.bin", "0123456789abcdef");
    WriteBytes(dir / "short.bin", "wxyz");
    ZpkFixture zpk;
    zpk.Add("levels\\entry.bin", "ABCDEFGH");
    zpk.Write(dir / "levels.zpk");
    // The entry of the last case below exists only in this archive, so the mount has to last until
    // the loop is done.
    Q_MountHandle mount = Q_File::MountArchive(EnginePath(dir / "levels.zpk"), 0, 0);
    ASSERT_NE(nullptr, mount);

    // In each case skipped bytes are read first and rest is what must remain, for instance 8 entry
    // bytes "ABCDEFGH" less 3 leave "DEFGH". A file read to its end leaves an empty rest, which
    // still has to succeed.
    struct Case {
        const char* name;
        Q_String path;
        uint32_t skipped; // read before the rest goes to memory
        std::string rest;
    };
    const Case cases[] = {
        {"the middle of a disk file", EnginePath(dir / "long.bin"), 6, "6789abcdef"},
        {"a disk file from its start", EnginePath(dir / "short.bin"), 0, "wxyz"},
        {"a disk file read to its end", EnginePath(dir / "short.bin"), 4, ""},
        {"an archive entry", Q_String("Levels\\ENTRY.bin"), 3, "DEFGH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Q_File file;
        ASSERT_EQ(1, file.OpenRead(c.path));
        char buffer[32] = {};
        ASSERT_EQ(1, file.Read(buffer, 1, c.skipped));
        ASSERT_EQ(1, file.ReadRestIntoMemory());
        EXPECT_EQ(Q_File::kMemory, file.GetKind());
        // Starts at 1 because the expected result is 0: positions now count from the start of the
        // rest, not of the file.
        uint64_t position = 1;
        ASSERT_EQ(1, file.Tell(position));
        EXPECT_EQ(0u, position);
        EXPECT_EQ(c.rest.size(), file.GetRemaining());
        // Asks for one byte more than the rest holds. This must fail without moving the position,
        // or the exact read after it would fail too.
        EXPECT_EQ(0, file.Read(buffer, 1, uint32_t(c.rest.size() + 1))); // never past the end
        ASSERT_EQ(1, file.Read(buffer, 1, uint32_t(c.rest.size())));
        EXPECT_EQ(c.rest, std::string(buffer, c.rest.size()));
        EXPECT_EQ(1, file.ReadRestIntoMemory()); // a memory copy already
        EXPECT_EQ(1, file.Close());
    }

    // The memory of one rest serves the next: the next holds its own bytes
    // and no more of them.
    Q_File first, second;
    ASSERT_EQ(1, first.OpenRead(EnginePath(dir / "long.bin")));
    ASSERT_EQ(1, first.ReadRestIntoMemory());
    first.Close();
    ASSERT_EQ(1, second.OpenRead(EnginePath(dir / "short.bin")));
    ASSERT_EQ(1, second.Skip(1));
    ASSERT_EQ(1, second.ReadRestIntoMemory());
    // The first rest had 16 bytes and this one has 3. A size carried over from the earlier memory
    // would show here as 16.
    EXPECT_EQ(3u, second.GetRemaining());
    char buffer[4] = {};
    ASSERT_EQ(1, second.Read(buffer, 1, 3));
    EXPECT_EQ("xyz", std::string(buffer, 3));
    second.Close();

    Q_File closed;
    EXPECT_EQ(0, closed.ReadRestIntoMemory());
    Q_File::UnmountArchive(mount);
}

TEST(Q_File, WholeFileReadsAndSizeQueries)
{
    DataDir dir;
    WriteBytes(dir / "data.bin", "abcdef");
    WriteBytes(dir / "empty.bin", "");
    char buffer[8];
    EXPECT_EQ(6u, Q_File::ReadWholeFile(EnginePath(dir / "data.bin"), buffer, 8));
    EXPECT_EQ(6u, Q_File::ReadWholeFile(EnginePath(dir / "data.bin"), buffer, 6));
    // A buffer that is too small gives 0 and not a shortened read. As an empty file gives 0 too, a
    // caller cannot tell the two apart by the result alone.
    EXPECT_EQ(0u, Q_File::ReadWholeFile(EnginePath(dir / "data.bin"), buffer, 5));
    EXPECT_EQ(0u, Q_File::ReadWholeFile(EnginePath(dir / "data.bin"), nullptr, 8));
    EXPECT_EQ(0u, Q_File::ReadWholeFile(EnginePath(dir / "empty.bin"), buffer, 8));
    EXPECT_EQ(6u, Q_File::ReadWholeFileIn(EnginePath(dir / "data.bin"), buffer, 8, nullptr));

    uint32_t size = 99;
    uint64_t size64 = 99;
    EXPECT_EQ(1, Q_File::QuerySize(EnginePath(dir / "data.bin"), size));
    EXPECT_EQ(6u, size);
    EXPECT_EQ(1, Q_File::QuerySize64In(EnginePath(dir / "data.bin"), size64, nullptr));
    EXPECT_EQ(6u, size64);
    EXPECT_EQ(0, Q_File::QuerySize(EnginePath(dir / "missing.bin"), size));
    // A failed query sets the size to 0, so the 6 from the query before does not survive.
    EXPECT_EQ(0u, size);
    EXPECT_EQ(1, Q_File::Exists(EnginePath(dir / "empty.bin")));
}

// Writing

TEST(Q_File, OpenWriteCreatesTheMissingFoldersOfThePath)
{
    DataDir dir;
    Q_File file;
    ASSERT_EQ(1, file.OpenWrite(EnginePath(dir / "Levels/New/level.vmp"), 0));
    EXPECT_EQ(Q_File::kDisk, file.GetKind());
    EXPECT_TRUE(file.CanWrite());
    EXPECT_TRUE(fs::is_directory(dir / "Levels/New"));
    // Size and count are multiplied as in Read: 1 x 3 and 2 x 1 bytes give the 5 checked below.
    ASSERT_EQ(1, file.Write("abc", 1, 3, 0));
    ASSERT_EQ(1, file.Write("de", 2, 1, 1));
    EXPECT_EQ(1, file.Write(nullptr, 1, 0, 0));
    // A null source is refused when bytes are wanted, but this does not spoil the save: the writes
    // and the Close further down still succeed.
    EXPECT_EQ(0, file.Write(nullptr, 1, 1, 0));
    uint64_t size = 0, position = 0;
    // Size and position already include what was written, while the file is still open.
    ASSERT_EQ(1, file.GetSize64(size));
    ASSERT_EQ(1, file.Tell(position));
    EXPECT_EQ(5u, size);
    EXPECT_EQ(5u, position);
    ASSERT_EQ(1, file.Seek(1)); // a file being written may be positioned anywhere
    // Overwrites one byte in place and does not cut the file off behind it, so "abcde" becomes
    // "aBcde".
    ASSERT_EQ(1, file.Write("B", 1, 1, 0));
    ASSERT_EQ(1, file.Close());
    EXPECT_EQ("aBcde", ReadBytes(dir / "Levels/New/level.vmp"));

    // Existing folders are used in whatever case they have.
    ASSERT_EQ(1, file.OpenWrite(EnginePath(dir / "LEVELS/new/Other.vmp"), 1));
    ASSERT_EQ(1, file.Close());
    EXPECT_TRUE(fs::exists(dir / "Levels/New/Other.vmp"));
}

TEST(Q_File, ASaveReplacesTheOldFileOnlyWhenEveryWriteSucceeded)
{
    DataDir dir;
    WriteBytes(dir / "level.vmp", "old level");
    {
        Q_File file;
        ASSERT_EQ(1, file.OpenWrite(EnginePath(dir / "Level.VMP"), 0));
        ASSERT_EQ(1, file.Write("new", 1, 3, 0));
        // Until the file is closed, a reader of the path still sees the old content; the new bytes
        // must not go into the old file.
        EXPECT_EQ("old level", ReadBytes(dir / "level.vmp"));
    } // the destructor closes, which completes the save
    EXPECT_EQ("new", ReadBytes(dir / "level.vmp"));

    Q_File file;
    ASSERT_EQ(1, file.OpenWrite(EnginePath(dir / "level.vmp"), 0));
    // More than the file object buffers, so the refused bytes reach the system at once.
    std::string big(1 << 20, 'x');
    {
        // The limit covers only the big write. It is lifted before the next one, so the failure of
        // that single byte can come only from the remembered error.
        FileSizeLimit limit(1024);
        EXPECT_EQ(0, file.Write(big.data(), 1, uint32_t(big.size()), 0));
    }
    EXPECT_EQ(0, file.Write("y", 1, 1, 1)); // the failure sticks
    // Close reports the failed save and closes the object all the same. The old file keeps its
    // content.
    EXPECT_EQ(0, file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ("new", ReadBytes(dir / "level.vmp"));
    // One entry in the folder means that the failed save has left no second file beside the old
    // one.
    EXPECT_EQ(1u, std::distance(fs::directory_iterator(dir.root), fs::directory_iterator()));
}

TEST(Q_File, AnAbandonedSaveKeepsTheOldFile)
{
    DataDir dir;
    WriteBytes(dir / "level.vmp", "old level");
    Q_File file;
    ASSERT_EQ(1, file.OpenWrite(EnginePath(dir / "level.vmp"), 0));
    ASSERT_EQ(1, file.Write("new", 1, 3, 0));
    // Ends the save without replacing anything and closes the object, so the Close after it finds
    // nothing open and returns 0.
    file.Abandon();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(0, file.Close());
    EXPECT_EQ("old level", ReadBytes(dir / "level.vmp"));
    EXPECT_EQ(1u, std::distance(fs::directory_iterator(dir.root), fs::directory_iterator()));
    file.Abandon(); // nothing open: nothing happens
}

TEST(Q_File, NamesWithAccentsReachTheDiskAsUtf8)
{
    DataDir dir;
    Q_String path = EnginePath(dir.root);
    // The name is given as UTF-16, and the same letter must appear on the disk as the two bytes C3
    // A9.
    path.Append(Q_String(u"\\Caf\u00e9.vmp"));
    Q_File file;
    ASSERT_EQ(1, file.OpenWrite(path, 0));
    ASSERT_EQ(1, file.Close());
    EXPECT_TRUE(fs::exists(dir / "Caf\xc3\xa9.vmp"));

    Q_String pattern = EnginePath(dir.root);
    pattern.Append(Q_String("\\*.vmp"));
    // Keeps the path as a Q_String, because Narrow would turn the accented letter into '?' and
    // hide a wrong one.
    struct Found {
        Q_String path;
        static void Record(const char16_t* text, void* user, int)
        {
            static_cast<Found*>(user)->path = Q_String(text);
        }
    } found;
    Q_File::EnumerateFiles(pattern, Found::Record, &found, Q_ENUM_FILES);
    // The switch applies to Q_String as a whole, so the old value is kept and put back. The check
    // between is an EXPECT, which goes on after a failure; an ASSERT would leave the test before
    // the switch is restored.
    int caseSwitch = Q_String::SetCaseSensitive(1);
    EXPECT_TRUE(found.path.IsEqual(path));
    Q_String::SetCaseSensitive(caseSwitch);
}

// Folders, attributes and deletion

TEST(Q_File, CreateDirectoryPathMakesEveryMissingFolder)
{
    DataDir dir;
    EXPECT_EQ(1, Q_File::CreateDirectoryPath(EnginePath(dir / "a/b/c")));
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    // A path that exists already counts as success, also when it is spelled in another case.
    EXPECT_EQ(1, Q_File::CreateDirectoryPath(EnginePath(dir / "A/B/C")));
    Q_String trailing = EnginePath(dir / "a/d");
    // The backslash is appended to the engine path, so it reaches the call as the last character.
    // The folder in front of it must still be made.
    trailing.Append(Q_String("\\"));
    EXPECT_EQ(1, Q_File::CreateDirectoryPath(trailing));
    EXPECT_TRUE(fs::is_directory(dir / "a/d"));
    WriteBytes(dir / "file", "x");
    // A plain file stands where a folder is needed, so the path cannot be made.
    EXPECT_EQ(0, Q_File::CreateDirectoryPath(EnginePath(dir / "file/sub")));
    EXPECT_EQ(0, Q_File::CreateDirectoryPath(Q_String()));

    EXPECT_EQ(1, Q_File::IsDirectory(EnginePath(dir / "a")));
    EXPECT_EQ(0, Q_File::IsDirectory(EnginePath(dir / "file")));
    EXPECT_EQ(0, Q_File::IsDirectory(EnginePath(dir / "missing")));
    EXPECT_EQ(0, Q_File::IsDirectory(Q_String()));
}

TEST(Q_File, DeleteRemovesReadOnlyFilesButNoFolders)
{
    DataDir dir;
    WriteBytes(dir / "ro.txt", "x");
    ASSERT_EQ(1, Q_File::SetAttributes(EnginePath(dir / "ro.txt"), Q_ATTRIBUTE_READONLY));
    // Read-only shows on the disk as a missing owner write permission, and the normal attribute
    // brings it back.
    EXPECT_EQ(fs::perms::none, fs::status(dir / "ro.txt").permissions() & fs::perms::owner_write);
    ASSERT_EQ(1, Q_File::SetAttributes(EnginePath(dir / "ro.txt"), Q_ATTRIBUTE_NORMAL));
    EXPECT_NE(fs::perms::none, fs::status(dir / "ro.txt").permissions() & fs::perms::owner_write);
    ASSERT_EQ(1,
              Q_File::SetAttributes(EnginePath(dir / "ro.txt"), Q_ATTRIBUTE_READONLY | Q_ATTRIBUTE_HIDDEN));

    // The file is read-only and hidden at this point and is named in another case; none of this
    // may stop the deletion. A second attempt finds nothing and returns 0.
    EXPECT_EQ(1, Q_File::Delete(EnginePath(dir / "RO.txt")));
    EXPECT_FALSE(fs::exists(dir / "ro.txt"));
    EXPECT_EQ(0, Q_File::Delete(EnginePath(dir / "ro.txt")));
    EXPECT_EQ(0, Q_File::Delete(Q_String()));
    fs::create_directories(dir / "folder");
    EXPECT_EQ(0, Q_File::Delete(EnginePath(dir / "folder")));
    EXPECT_EQ(0, Q_File::SetAttributes(EnginePath(dir / "missing"), Q_ATTRIBUTE_NORMAL));
}

TEST(Q_File, TheWorkingDirectoryIsInTheEngineForm)
{
    DataDir dir;
    fs::create_directories(dir / "Work");
    fs::path previous = fs::current_path();
    ASSERT_EQ(1, Q_File::SetWorkingDirectory(EnginePath(dir / "work")));
    char16_t buffer[260];
    // Results are only collected here and checked after the old directory is back, since a failing
    // ASSERT leaves the test at once and would skip the restore.
    int got = Q_File::GetWorkingDirectory(buffer, 260);
    char16_t tiny[4];
    int gotTiny = Q_File::GetWorkingDirectory(tiny, 4);
    fs::current_path(previous);

    ASSERT_EQ(1, got);
    // The directory was set as "work", but the name must come back as it is on the disk, "Work".
    EXPECT_EQ(Narrow(EnginePath(dir / "Work").GetWide()), Narrow(buffer));
    EXPECT_EQ(0, gotTiny);
    EXPECT_EQ(0, Q_File::GetWorkingDirectory(nullptr, 260));
    EXPECT_EQ(0, Q_File::GetWorkingDirectory(buffer, 0));
    EXPECT_EQ(0, Q_File::SetWorkingDirectory(Q_String()));
    EXPECT_EQ(0, Q_File::SetWorkingDirectory(EnginePath(dir / "missing")));
}

// Enumeration

class Q_FileEnumeration : public testing::Test {
  protected:
    void SetUp() override
    {
        WriteBytes(dir / "Levels/b.vmp", "");
        WriteBytes(dir / "Levels/A.vmp", "");
        WriteBytes(dir / "Levels/notes.txt", "");
        WriteBytes(dir / "Levels/.hidden.vmp", "");
        WriteBytes(dir / "Levels/Sub/c.vmp", "");
        WriteBytes(dir / "Levels/Sub/Deeper/d.VMP", "");
        WriteBytes(dir / "Levels/.svn/e.vmp", "");
        // Matches "*.vmp" by name but is a folder, so it may be reported only when folders are
        // asked for.
        fs::create_directories(dir / "Levels/Folder.vmp");
        base = Narrow(EnginePath(dir / "Levels").GetWide());
    }
    // The pattern is appended as it is, so it has to bring its own leading backslash.
    Q_String Pattern(const char* pattern) const
    {
        Q_String path = EnginePath(dir / "Levels");
        path.Append(Q_String(pattern));
        return path;
    }

    DataDir dir;
    std::string base;
};

TEST_F(Q_FileEnumeration, FilesOfTheFolderOnlyComeInNameOrder)
{
    // Neither notes.txt nor .hidden.vmp is reported, and c.vmp in Sub stays out because recursion
    // was not asked for.
    EXPECT_EQ((std::vector<std::string>{base + "\\A.vmp", base + "\\b.vmp"}),
              Enumerate(Pattern("\\*.vmp"), Q_ENUM_FILES));
}

TEST_F(Q_FileEnumeration, RecursionReportsSubfoldersAfterTheFolderDepthFirst)
{
    // The files of a folder come before those of its subfolders. The pattern is in capitals and
    // still finds the lower-case names, while e.vmp below .svn is not reported.
    EXPECT_EQ((std::vector<std::string>{base + "\\A.vmp", base + "\\b.vmp", base + "\\Sub\\c.vmp",
                                        base + "\\Sub\\Deeper\\d.VMP"}),
              Enumerate(Pattern("\\*.VMP"), Q_ENUM_RECURSE | Q_ENUM_FILES));
}

TEST_F(Q_FileEnumeration, FoldersAreReportedOnlyWhenAskedFor)
{
    EXPECT_EQ((std::vector<std::string>{base + "\\Folder.vmp <dir>", base + "\\Sub <dir>"}),
              Enumerate(Pattern("\\*"), Q_ENUM_FOLDERS));
    // b.vmp comes before Folder.vmp, which a plain byte order over all names would not give, as
    // capitals sort before small letters there.
    EXPECT_EQ((std::vector<std::string>{base + "\\A.vmp", base + "\\b.vmp", base + "\\Folder.vmp <dir>"}),
              Enumerate(Pattern("\\*.vmp"), Q_ENUM_FILES | Q_ENUM_FOLDERS));
    // Recursion alone selects nothing; files or folders must be asked for by their own flags.
    EXPECT_TRUE(Enumerate(Pattern("\\*.vmp"), Q_ENUM_RECURSE).empty());
    EXPECT_TRUE(Enumerate(Q_String(), Q_ENUM_FILES).empty());
    Q_File::EnumerateFiles(Pattern("\\*"), nullptr, nullptr, Q_ENUM_FILES); // no callback: nothing happens
}

TEST_F(Q_FileEnumeration, ANameWithoutWildcardsFindsTheFileInAnyCaseBelowTheFolder)
{
    // The name is searched for in every folder below, and the path comes back with the spelling on
    // the disk, "d.VMP", not the one in the pattern.
    EXPECT_EQ((std::vector<std::string>{base + "\\Sub\\Deeper\\d.VMP"}),
              Enumerate(Pattern("\\D.vmp"), Q_ENUM_RECURSE | Q_ENUM_ABSOLUTE | Q_ENUM_FILES));
}

TEST_F(Q_FileEnumeration, RelativeFoldersAreMadeAbsoluteOnRequest)
{
    WorkingDirectory cwd(dir / "Levels");
    // Without the absolute flag the results stay relative: a bare pattern gives bare names, and
    // "Sub\c.*" keeps its folder in front.
    EXPECT_EQ((std::vector<std::string>{"A.vmp", "b.vmp"}), Enumerate(Q_String("*.vmp"), Q_ENUM_FILES));
    EXPECT_EQ((std::vector<std::string>{"Sub\\c.vmp"}),
              Enumerate(Q_String("Sub\\c.*"), Q_ENUM_RECURSE | Q_ENUM_FILES));
    EXPECT_EQ((std::vector<std::string>{base + "\\A.vmp", base + "\\b.vmp"}),
              Enumerate(Q_String("*.vmp"), Q_ENUM_ABSOLUTE | Q_ENUM_FILES));
}

TEST_F(Q_FileEnumeration, AFolderLinkedIntoItselfIsWalkedOnce)
{
    // Loop inside Deeper leads back to Sub. A walk that followed it without a check would find
    // c.vmp again as Sub\Deeper\Loop\c.vmp, and go on from there.
    fs::create_directory_symlink(dir / "Levels/Sub", dir / "Levels/Sub/Deeper/Loop");
    std::vector<std::string> found = Enumerate(Pattern("\\c.vmp"), Q_ENUM_RECURSE | Q_ENUM_FILES);
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(base + "\\Sub\\c.vmp", found[0]);
}

// Mounted archives

TEST(Q_File, WithoutMountsOnlyTheDiskIsAsked)
{
    DataDir dir;
    WriteBytes(dir / "not-an-archive.zpk", "plain text, no archive");
    EXPECT_EQ(nullptr, Q_File::MountArchive(EnginePath(dir / "not-an-archive.zpk"), 1, 0));
    EXPECT_EQ(nullptr, Q_File::MountArchive(EnginePath(dir / "missing.zpk"), 1, 0));
    EXPECT_EQ(nullptr, Q_File::MountArchive(Q_String(), 1, 0));
    EXPECT_EQ(nullptr, Q_File::GetMountedArchive(nullptr));
    // A null handle is accepted: GetMountedArchive returns null for it, and unmounting it does
    // nothing.
    Q_File::UnmountArchive(nullptr);
    Q_File file;
    EXPECT_EQ(0, file.OpenRead(Q_String("models\\tree.mdl")));
}

TEST(Q_File, AKeptArchiveIsOutOfTheLookupsOnceUnmountedAndComesBackAsReadAtTheEndOfTheMountOrder)
{
    DataDir dir;
    ZpkFixture first, second;
    first.Add("shared.txt", "first");
    second.Add("shared.txt", "second");
    first.Write(dir / "first.zpk");
    second.Write(dir / "second.zpk");
    // Uses a new Q_File for each call, so the lookup runs again every time, and the file is closed
    // on return, before the test mounts or unmounts anything. No match and a failed read give
    // different texts.
    const auto readShared = [] {
        Q_File file;
        if (!file.OpenRead(Q_String("shared.txt")))
            return std::string("<none>");
        std::string text(size_t(file.GetRemaining()), '\0');
        return file.Read(text.data(), 1, uint32_t(text.size())) ? text : std::string("<read failed>");
    };

    Q_MountHandle a = Q_File::MountArchive(EnginePath(dir / "first.zpk"), 0, 0);
    ASSERT_NE(nullptr, a);
    // Kept only for comparison: the same pointer after the second mount shows that the archive was
    // not read again.
    Q_Archive* const read = Q_File::GetMountedArchive(a);
    Q_ArchiveMount* kept = Q_File::KeepArchive(a);
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ("first", readShared());
    // Unmounted, it is asked nothing.
    Q_File::UnmountArchive(a);
    EXPECT_EQ("<none>", readShared());
    // The other archive is mounted first now; the kept one comes back as it
    // was read, after it.
    Q_MountHandle b = Q_File::MountArchive(EnginePath(dir / "second.zpk"), 0, 0);
    a = Q_File::MountArchive(EnginePath(dir / "FIRST.zpk"), 0, 0);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(read, Q_File::GetMountedArchive(a));
    // Both archives hold shared.txt. The second has been mounted without a break, while the first
    // came back after it and so lost its place at the front.
    EXPECT_EQ("second", readShared());
    Q_File::UnmountArchive(b);
    EXPECT_EQ("first", readShared());
    // Given up while mounted it stays until unmounted; then it is gone, and a
    // mount of its path reads the file again.
    Q_File::GiveUpKeptArchive(kept);
    // Giving up does not unmount: the archive still answers until the UnmountArchive below, after
    // which nothing holds it.
    EXPECT_EQ("first", readShared());
    Q_File::UnmountArchive(a);
    EXPECT_EQ("<none>", readShared());
    // Kept again and given up while unmounted, it goes at once.
    a = Q_File::MountArchive(EnginePath(dir / "first.zpk"), 0, 0);
    kept = Q_File::KeepArchive(a);
    Q_File::UnmountArchive(a);
    Q_File::GiveUpKeptArchive(kept);
    EXPECT_EQ("<none>", readShared());
    // Nothing is kept any more, so this mount has to read the file from the disk.
    a = Q_File::MountArchive(EnginePath(dir / "first.zpk"), 0, 0);
    EXPECT_EQ("first", readShared());
    Q_File::UnmountArchive(a);
}

TEST(Q_File, TheDiskComesBeforeTheArchivesAndTheFirstMountedArchiveBeforeLaterOnes)
{
    DataDir dir;
    ZpkFixture first, second;
    first.Add("shared.txt", "first");
    first.Add("disk.txt", "archive");
    second.Add("shared.txt", "second");
    second.Add("only.txt", "only in the second");
    first.Write(dir / "first.zpk");
    second.Write(dir / "second.zpk");
    WriteBytes(dir / "data/disk.txt", "disk");

    // The second argument is 1 here, which makes the archive match by file name alone. That is why
    // "models\SHARED.txt" below finds the entry "shared.txt", which has no folder.
    Q_MountHandle a = Q_File::MountArchive(EnginePath(dir / "first.zpk"), 1, 0);
    Q_MountHandle b = Q_File::MountArchive(EnginePath(dir / "second.zpk"), 1, 0);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_NE(a, b);
    EXPECT_NE(nullptr, Q_File::GetMountedArchive(a));

    // Sizes the text by what remains, so it reads the whole entry when called straight after an
    // open.
    auto readAll = [](Q_File& file) {
        std::string text(size_t(file.GetRemaining()), '\0');
        return file.Read(text.data(), 1, uint32_t(text.size())) ? text : std::string("<read failed>");
    };
    Q_File file;
    // The first archive has a disk.txt too and would match this path by its file name, so the
    // content shows that the disk was asked first.
    ASSERT_EQ(1, file.OpenRead(EnginePath(dir / "data/disk.txt")));
    EXPECT_EQ(Q_File::kDisk, file.GetKind());
    EXPECT_EQ("disk", readAll(file));
    ASSERT_EQ(1, file.OpenRead(Q_String("models\\SHARED.txt")));
    EXPECT_EQ(Q_File::kArchiveEntry, file.GetKind());
    EXPECT_EQ("first", readAll(file));
    ASSERT_EQ(1, file.OpenRead(Q_String("only.txt")));
    EXPECT_EQ("only in the second", readAll(file));
    // A given mount limits the search to that archive: the second answers although the first was
    // mounted earlier, and the first does not pass on a name it lacks.
    ASSERT_EQ(1, file.OpenReadIn(Q_String("shared.txt"), b));
    EXPECT_EQ("second", readAll(file));
    EXPECT_EQ(0, file.OpenReadIn(Q_String("only.txt"), a));
    EXPECT_EQ(0, file.OpenReadIn(Q_String("only.txt"), nullptr)); // the disk alone
    EXPECT_EQ(1, Q_File::Exists(Q_String("only.txt")));
    uint32_t size = 0;
    EXPECT_EQ(1, Q_File::QuerySizeIn(Q_String("only.txt"), size, b));
    EXPECT_EQ(18u, size);

    // The file is closed before the archive it may read from is unmounted; the other archive tests
    // keep this order too.
    file.Close();
    Q_File::UnmountArchive(a);
    Q_File::UnmountArchive(b);
    EXPECT_EQ(0, Q_File::Exists(Q_String("only.txt")));
}

TEST(Q_File, AnArchiveEntryReadsSeeksAndCopiesLikeAFile)
{
    DataDir dir;
    ZpkFixture zpk;
    zpk.Add("sound\\hit.wav", "0123456789");
    zpk.Write(dir / "sfx.zpk");
    Q_MountHandle mount = Q_File::MountArchive(EnginePath(dir / "sfx.zpk"), 0, 0);
    ASSERT_NE(nullptr, mount);

    Q_File file;
    EXPECT_EQ(0, file.OpenRead(Q_String("hit.wav"))); // folder and file must both match
    ASSERT_EQ(1, file.OpenRead(Q_String("Sound\\HIT.wav")));
    EXPECT_FALSE(file.CanWrite());
    char buffer[16];
    ASSERT_EQ(1, file.Read(buffer, 2, 2));
    EXPECT_EQ(6u, file.GetRemaining());
    EXPECT_EQ(0, file.Read(buffer, 7, 1));
    // Reads from offset 8 of the entry without moving the position, which is still 4 afterwards.
    ASSERT_EQ(1, file.ReadAt(8, buffer, 2, 1));
    EXPECT_EQ("89", std::string(buffer, 2));
    uint64_t position = 0;
    ASSERT_EQ(1, file.Tell(position));
    EXPECT_EQ(4u, position);
    EXPECT_EQ(1, file.Seek(10)); // the end of an entry is a valid position
    EXPECT_EQ(0, file.Seek(11));
    // Cut to 32 bits this position would be 0, which is valid, so the check has to be made on all
    // 64 bits.
    EXPECT_EQ(0, file.Seek(0x100000000ull));
    EXPECT_EQ(0, file.Write("x", 1, 1, 0));
    EXPECT_EQ(1, file.Close());

    // An entry can be copied to memory like a disk file, whether it is found through all mounts or
    // in the given one.
    ASSERT_EQ(1, file.OpenInMemory(Q_String("sound\\hit.wav"), nullptr, 0));
    EXPECT_EQ(Q_File::kMemory, file.GetKind());
    EXPECT_EQ(10u, file.GetRemaining());
    ASSERT_EQ(1, file.OpenInMemoryIn(Q_String("sound\\hit.wav"), nullptr, 0, mount));
    EXPECT_EQ(10u, Q_File::ReadWholeFileIn(Q_String("sound\\hit.wav"), buffer, 16, mount));
    file.Close();
    Q_File::UnmountArchive(mount);
}

TEST(Q_File, TheSameArchiveMountedTwiceIsOneMountUntilUnmountedTwice)
{
    DataDir dir;
    ZpkFixture zpk;
    zpk.Add("tree.mdl", "tree");
    zpk.Write(dir / "models.zpk");
    WorkingDirectory cwd(dir.root);

    Q_MountHandle absolute = Q_File::MountArchive(EnginePath(dir / "models.zpk"), 1, 0);
    // A relative path in another case leads to the same file, so the same handle comes back and
    // the mount now needs two unmounts.
    Q_MountHandle relative = Q_File::MountArchive(Q_String("MODELS.ZPK"), 1, 0);
    ASSERT_NE(nullptr, absolute);
    EXPECT_EQ(absolute, relative);
    Q_File::UnmountArchive(relative);
    // One of the two mounts is still there, so the entry is still found; only the second unmount
    // removes it.
    EXPECT_EQ(1, Q_File::Exists(Q_String("models\\tree.mdl")));
    Q_File::UnmountArchive(absolute);
    EXPECT_EQ(0, Q_File::Exists(Q_String("models\\tree.mdl")));
}

TEST(Q_File, AFolderIsNeverReadFromAnArchive)
{
    DataDir dir;
    ZpkFixture zpk;
    zpk.Add("Textures", "an entry named like the folder");
    zpk.Write(dir / "textures.zpk");
    fs::create_directories(dir / "Textures");
    WorkingDirectory cwd(dir.root);
    Q_MountHandle mount = Q_File::MountArchive(Q_String("textures.zpk"), 1, 0);
    ASSERT_NE(nullptr, mount);
    Q_File file;
    // The name is a folder on the disk, and this alone decides the result, although the mounted
    // archive has an entry that matches. Naming the mount leaves the disk out, so the same name
    // then opens.
    EXPECT_EQ(0, file.OpenRead(Q_String("Textures")));
    ASSERT_EQ(1, file.OpenReadIn(Q_String("Textures"), mount));
    file.Close();
    Q_File::UnmountArchive(mount);
}
