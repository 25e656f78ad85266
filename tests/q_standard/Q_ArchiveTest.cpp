/*
 * Exercises Q_Archive directly and through Q_File, on archives that ZpkWriter builds inside a
 * DataDir. A typical test adds entries, writes the .zpk file, mounts it and compares what
 * ReadEntry returns with the text or noise that went in. Mounted archives serve all Q_File lookups
 * by name, so a test has to unmount what it mounted; the Mount helper does that when its scope
 * ends. The later tests change bytes of a well-formed archive and expect either a refused open or
 * failures confined to the damaged entry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "DataDir.h"
#include "Q_Archive.h"
#include "Q_File.h"
#include "TempDir.h"
#include "EnginePaths.h"
#include "TestFiles.h"
#include "ZpkWriter.h"

namespace fs = std::filesystem;
using zpk::Storage;
using zpk::ZpkWriter;

namespace {

// Makes engine paths comparable with plain string literals. Each UTF-16 unit from 0x80 up becomes
// '?', and a null pointer gives an empty string.
std::string Narrow(const Q_String& s)
{
    std::string out;
    for (const char16_t* p = s.GetWide(); p && *p; ++p)
        out += *p < 0x80 ? char(*p) : '?';
    return out;
}

// Appends whole pieces and then cuts to the exact size: Repeat("first ", 200) grows to 34 pieces,
// 204 characters, and loses the last four. The piece must not be empty unless size is 0, or the
// loop never ends.
std::string Repeat(const std::string& piece, std::size_t size)
{
    std::string out;
    while (out.size() < size)
        out += piece;
    out.resize(size);
    return out;
}

// The standard fixes the output of mt19937 for a given seed, so tests call this again with the
// same size and seed to get the expected bytes instead of keeping a copy.
std::string Noise(std::size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string out(size, '\0');
    for (char& c : out)
        c = char(rng());
    return out;
}

// Reads what is left of an open file.
std::string ReadRest(Q_File& file)
{
    // Sized by what remains, not by the file size, so it also fits a file that has already been
    // read in part.
    std::string text(std::size_t(file.GetRemaining()), '\0');
    // An empty file asks for zero bytes, and that read has to succeed for the empty entry to
    // compare equal to "".
    return file.Read(text.data(), 1, uint32_t(text.size())) ? text : std::string("<read failed>");
}

// The marker texts keep three outcomes apart: an open that fails, a read that fails after a good
// open, and an entry that is really empty.
std::string ReadEntry(const Q_String& name)
{
    Q_File file;
    if (!file.OpenRead(name))
        return "<not found>";
    return ReadRest(file);
}

// Mounts for the life of the object.
class Mount {
  public:
    Mount(const fs::path& path, int flatNames)
        : m_handle(Q_File::MountArchive(EnginePath(path), flatNames, 0))
    {
    }
    // Also runs after a failed mount, so UnmountArchive gets a null handle whenever Opens tries a
    // damaged file.
    ~Mount() { Q_File::UnmountArchive(m_handle); }
    Q_MountHandle Handle() const { return m_handle; }
    Q_Archive* Archive() const { return Q_File::GetMountedArchive(m_handle); }

  private:
    Q_MountHandle m_handle;
};

// An archive with stored and packed entries, in folders and in none.
ZpkWriter SampleArchive()
{
    // The order of these calls is not the order of the table. Enumeration returns entries by file
    // name and then by folder, so Sound\Music\hit.wav comes before Sound\SFX\hit.wav although it
    // is added later.
    ZpkWriter w;
    w.Add("Sound\\SFX\\hit.wav", Repeat("hit ", 3000)); // packed
    w.Add("Sound\\SFX\\miss.wav", Noise(2000, 1));      // stored: noise does not shrink
    w.Add("Sound\\Music\\hit.wav", "the music folder's hit", Storage::Stored);
    w.Add("readme.txt", Repeat("read me. ", 500), Storage::Packed);
    w.Add("empty.dat", std::string());
    return w;
}

// Collects paths in the order of the callbacks, so tests can check the order as well as the set.
// The user pointer carries the address of found into the static Add, which cannot capture it.
std::vector<std::string> Enumerate(Q_Archive* archive, const char* pattern)
{
    struct Found {
        std::vector<std::string> paths;
        static void Add(const Q_String& path, void* user)
        {
            static_cast<Found*>(user)->paths.push_back(Narrow(path));
        }
    } found;
    archive->EnumerateFiles(Q_String(pattern), Found::Add, &found);
    return found.paths;
}

} // namespace

TEST(Q_Archive, ReadsStoredAndPackedEntriesThroughTheFileObject)
{
    DataDir dir;
    ASSERT_TRUE(SampleArchive().Write(dir / "sfx.zpk"));
    // Declared after dir, so it is destroyed first: the archive is unmounted before the DataDir
    // goes away. The other tests keep the same order.
    Mount mount(dir / "sfx.zpk", 0);
    ASSERT_NE(nullptr, mount.Handle());

    EXPECT_EQ(ReadEntry(Q_String("Sound\\SFX\\hit.wav")), Repeat("hit ", 3000));
    EXPECT_EQ(ReadEntry(Q_String("Sound\\SFX\\miss.wav")), Noise(2000, 1));
    EXPECT_EQ(ReadEntry(Q_String("Sound\\Music\\hit.wav")), "the music folder's hit");
    EXPECT_EQ(ReadEntry(Q_String("readme.txt")), Repeat("read me. ", 500));
    EXPECT_EQ(ReadEntry(Q_String("empty.dat")), "");

    Q_String path;
    ASSERT_EQ(1, mount.Archive()->GetPath(path));
    EXPECT_EQ(Narrow(path), Narrow(EnginePath(dir / "sfx.zpk")));
}

TEST(Q_Archive, TheDiskAndThenEachMountedArchiveInMountOrderServeAFile)
{
    DataDir dir;
    ZpkWriter first, second;
    first.Add("shared.txt", Repeat("first ", 200), Storage::Packed);
    first.Add("disk.txt", "from the archive");
    second.Add("shared.txt", Repeat("second ", 200), Storage::Packed);
    second.Add("second.txt", "only the second");
    first.Write(dir / "first.zpk");
    second.Write(dir / "second.zpk");
    WriteBytes(dir / "disk.txt", "from the disk");

    // Both mounts use flat names, so the absolute path and the invented folder below are reduced
    // to the file name when an archive is searched.
    Q_MountHandle a = Q_File::MountArchive(EnginePath(dir / "first.zpk"), 1, 0);
    Q_MountHandle b = Q_File::MountArchive(EnginePath(dir / "second.zpk"), 1, 0);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    // The first archive also has a disk.txt that this path would match by file name, so the result
    // shows that the disk is asked first.
    EXPECT_EQ(ReadEntry(EnginePath(dir / "disk.txt")), "from the disk");
    EXPECT_EQ(ReadEntry(Q_String("models\\disk.txt")), "from the archive");
    // Both archives hold shared.txt; the one mounted earlier wins.
    EXPECT_EQ(ReadEntry(Q_String("shared.txt")), Repeat("first ", 200));
    EXPECT_EQ(ReadEntry(Q_String("second.txt")), "only the second");

    Q_File::UnmountArchive(a);
    // With the first archive gone the same name falls through to the second, whose entry was
    // hidden until now.
    EXPECT_EQ(ReadEntry(Q_String("shared.txt")), Repeat("second ", 200));
    // The loose disk.txt still exists in dir, but the bare name does not lead there, and the only
    // entry of that name went with the first archive.
    EXPECT_EQ(ReadEntry(Q_String("disk.txt")), "<not found>");
    Q_File::UnmountArchive(b);
    EXPECT_EQ(ReadEntry(Q_String("second.txt")), "<not found>");
}

TEST(Q_Archive, WithoutFlatNamesFolderAndFileMustBothMatchInAnyCase)
{
    DataDir dir;
    SampleArchive().Write(dir / "sfx.zpk");
    Mount mount(dir / "sfx.zpk", 0);
    ASSERT_NE(nullptr, mount.Handle());
    EXPECT_EQ(ReadEntry(Q_String("SOUND\\sfx\\HIT.WAV")), Repeat("hit ", 3000));
    EXPECT_EQ(ReadEntry(Q_String("sound\\music\\Hit.wav")), "the music folder's hit");
    EXPECT_EQ(ReadEntry(Q_String("hit.wav")), "<not found>");        // no folder: only entries in none
    EXPECT_EQ(ReadEntry(Q_String("Sound\\hit.wav")), "<not found>"); // a folder that holds no entry
    EXPECT_EQ(ReadEntry(Q_String("Sound\\SFX\\readme.txt")), "<not found>");
    EXPECT_EQ(ReadEntry(Q_String("README.TXT")), Repeat("read me. ", 500));
}

TEST(Q_Archive, WithFlatNamesTheFileNameAloneFindsTheFirstEntry)
{
    DataDir dir;
    SampleArchive().Write(dir / "sfx.zpk");
    Mount mount(dir / "sfx.zpk", 1);
    ASSERT_NE(nullptr, mount.Handle());
    // "hit.wav" is in two folders; the first entry in table order is Sound\Music's.
    EXPECT_EQ(ReadEntry(Q_String("hit.wav")), "the music folder's hit");
    // No such folder exists in the archive; with flat names the folder part of a request is
    // ignored.
    EXPECT_EQ(ReadEntry(Q_String("any\\folder\\HIT.wav")), "the music folder's hit");
    EXPECT_EQ(ReadEntry(Q_String("models\\miss.wav")), Noise(2000, 1));
    EXPECT_EQ(ReadEntry(Q_String("Sound\\SFX\\nothing.wav")), "<not found>");
}

// Names that sort differently once letters are folded ('_' and '[' lie
// between the upper- and lower-case letters), digits, accents and deep folders:
// every one must be found by the binary searches.
TEST(Q_Archive, FindsEveryEntryOfALargeArchive)
{
    DataDir dir;
    ZpkWriter w;
    std::vector<std::string> names;
    // The sixth stem is "mühle" in UTF-8. The escape \xBC ends before the 'h', which is not a hex
    // digit.
    const char* const stems[] = {"_under", "[bracket]",    "Zeta",   "alpha",
                                 "Alpha2", "m\xC3\xBChle", "9lives", "b"};
    for (int folder = 0; folder < 25; ++folder)
        for (int i = 0; i < 24; ++i) {
            // The number keeps names unique within a folder although the stems repeat: i = 3 gives
            // alpha3.dat and i = 11 gives alpha11.dat. Folder 0 stands for entries without a
            // folder; folder 7 becomes Data\b7.
            std::string name = std::string(stems[i % 8]) + std::to_string(i) + ".dat";
            if (folder > 0)
                name = "Data\\" + std::string(stems[folder % 8]) + std::to_string(folder) + "\\" + name;
            // The path doubles as the content, so the size check below needs no second table. Only
            // names that Add accepts are looked up later.
            if (w.Add(name, name))
                names.push_back(name);
        }
    w.Write(dir / "large.zpk");
    Mount mount(dir / "large.zpk", 0);
    ASSERT_NE(nullptr, mount.Handle());
    for (const std::string& name : names) {
        Q_String engineName;
        // Goes through UTF-16 because one of the stems has a letter outside ASCII.
        engineName.AssignWide(zpk::Utf16FromUtf8(name).c_str());
        Q_File file;
        ASSERT_EQ(1, file.OpenRead(engineName)) << name;
        uint32_t size = 0;
        ASSERT_EQ(1, file.GetSize(size));
        // Counts UTF-8 bytes, not characters, so "ü" adds two.
        EXPECT_EQ(size, name.size()) << name;
    }
    // The folder exists but the file does not: number 3 goes with the stem alpha, while Zeta gets
    // 2, 10 and 18. The next line is the reverse, a real file name in a folder that does not
    // exist.
    EXPECT_EQ(ReadEntry(Q_String("Data\\b7\\Zeta3.dat")), "<not found>");
    EXPECT_EQ(ReadEntry(Q_String("Data\\zz\\Zeta2.dat")), "<not found>");
}

TEST(Q_Archive, LooseFilesOfTheOverrideFolderComeFirst)
{
    DataDir dir;
    SampleArchive().Write(dir / "sfx.zpk");
    WriteBytes(dir / "override/Sound/SFX/HIT.wav", "loose hit");
    WriteBytes(dir / "override/deep/er/miss.wav", "loose miss, deep down");
    Mount mount(dir / "sfx.zpk", 0);
    ASSERT_NE(nullptr, mount.Handle());
    // A folder that does not exist is refused, and the archive goes on serving its own entries.
    EXPECT_EQ(0, mount.Archive()->SetOverrideFolder(EnginePath(dir / "no such folder")));
    EXPECT_EQ(ReadEntry(Q_String("Sound\\SFX\\hit.wav")), Repeat("hit ", 3000));
    ASSERT_EQ(1, mount.Archive()->SetOverrideFolder(EnginePath(dir / "override")));

    Q_File file;
    ASSERT_EQ(1, file.OpenRead(Q_String("Sound\\SFX\\hit.wav")));
    EXPECT_EQ(ReadRest(file), "loose hit");
    // The bytes came from a loose file, yet the handle still reports an archive entry, because the
    // lookup went through the mounted archive.
    EXPECT_EQ(Q_File::kArchiveEntry, file.GetKind());
    // Without flat names a loose file must sit at the entry's own path.
    EXPECT_EQ(ReadEntry(Q_String("Sound\\SFX\\miss.wav")), Noise(2000, 1));
    // The loose HIT.wav lies under Sound/SFX, so it must not replace the entry of the same name in
    // another folder.
    EXPECT_EQ(ReadEntry(Q_String("Sound\\Music\\hit.wav")), "the music folder's hit");
}

TEST(Q_Archive, WithFlatNamesALooseFileAnywhereBelowTheOverrideFolderIsFound)
{
    DataDir dir;
    SampleArchive().Write(dir / "models.zpk");
    WriteBytes(dir / "models/deep/er/MISS.wav", "loose miss, deep down");
    Mount mount(dir / "models.zpk", 1);
    ASSERT_NE(nullptr, mount.Handle());
    ASSERT_EQ(1, mount.Archive()->SetOverrideFolder(EnginePath(dir / "models")));
    EXPECT_EQ(ReadEntry(Q_String("miss.wav")), "loose miss, deep down");
    EXPECT_EQ(ReadEntry(Q_String("readme.txt")), Repeat("read me. ", 500));
    // A loose file that no entry has is found too.
    WriteBytes(dir / "models/new.txt", "only loose");
    // The file was written after SetOverrideFolder and after two lookups, so a listing of the
    // folder taken once at the start would miss it.
    EXPECT_EQ(ReadEntry(Q_String("new.txt")), "only loose");
}

TEST(Q_Archive, HandlesReadSeekAndTellOnTheirOwn)
{
    DataDir dir;
    ZpkWriter w;
    w.Add("a.bin", Noise(5000, 2));
    w.Add("b.bin", Noise(5000, 3));
    w.Add("c.txt", Repeat("packed ", 1000));
    w.Write(dir / "data.zpk");
    WriteBytes(dir / "override/d.txt", "0123456789");
    Mount mount(dir / "data.zpk", 1);
    ASSERT_NE(nullptr, mount.Handle());
    ASSERT_EQ(1, mount.Archive()->SetOverrideFolder(EnginePath(dir / "override")));

    // Stored, stored, packed and loose: the three kinds of handle.
    struct Open {
        // While reading, got.size() equals the position this handle should have, so bytes
        // delivered from another handle's position show up in the final comparison.
        Q_File file;
        std::string expected;
        std::string got;
    };
    Open open[4];
    const char* names[4] = {"a.bin", "b.bin", "c.txt", "d.txt"};
    const std::string expected[4] = {Noise(5000, 2), Noise(5000, 3), Repeat("packed ", 1000), "0123456789"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(1, open[i].file.OpenRead(Q_String(names[i]))) << names[i];
        open[i].expected = expected[i];
    }
    // Alternating reads of three bytes: each handle keeps its own position.
    for (bool more = true; more;) {
        // The loop ends after a pass in which no handle had anything left. The ten-byte file is
        // done after four passes (3, 3, 3, 1), while the 5000-byte entries need 1667.
        more = false;
        for (Open& o : open) {
            const std::size_t left = o.expected.size() - o.got.size();
            if (left == 0)
                continue;
            char piece[3];
            // Asks for no more than what is left, since a read that runs past the end fails.
            const uint32_t n = uint32_t(std::min<std::size_t>(3, left));
            ASSERT_EQ(1, o.file.Read(piece, 1, n));
            o.got.append(piece, n);
            more = true;
        }
    }
    for (Open& o : open) {
        EXPECT_EQ(o.got, o.expected);
        uint32_t size = 0;
        uint64_t position = 0;
        ASSERT_EQ(1, o.file.GetSize(size));
        EXPECT_EQ(size, o.expected.size());
        ASSERT_EQ(1, o.file.Tell(position));
        EXPECT_EQ(position, o.expected.size());
        char byte;
        EXPECT_EQ(0, o.file.Read(&byte, 1, 1)); // past the end
        // The failed read just before must leave the handle usable: seeking back and reading still
        // work.
        ASSERT_EQ(1, o.file.Seek(2));
        ASSERT_EQ(1, o.file.Read(&byte, 1, 1));
        EXPECT_EQ(byte, o.expected[2]);
        // A null buffer is refused when bytes are wanted, but a request for zero bytes succeeds
        // without one.
        EXPECT_EQ(0, o.file.Read(nullptr, 1, 1));
        EXPECT_EQ(1, o.file.Read(nullptr, 0, 1));
    }
    // The end of an archive entry is a position; past it is not.
    for (int i = 0; i < 3; ++i) {
        // Stops before open[3], the loose file, because this limit is only asserted for archive
        // entries.
        EXPECT_EQ(1, open[i].file.Seek(open[i].expected.size()));
        EXPECT_EQ(0, open[i].file.Seek(open[i].expected.size() + 1));
    }
}

TEST(Q_Archive, EntriesReadOnTwoThreadsAtOnceComeOutWhole)
{
    DataDir dir;
    ZpkWriter w;
    // Even numbers are stored and odd ones packed. The readers step by two, so one thread reads
    // only stored entries while the other reads only packed ones. Seeds differ per entry, so
    // mixed-up data cannot compare equal.
    for (int i = 0; i < 8; ++i)
        w.Add("e" + std::to_string(i), Noise(200000, 10 + i), i % 2 ? Storage::Packed : Storage::Stored);
    w.Write(dir / "threads.zpk");
    Mount mount(dir / "threads.zpk", 1);
    ASSERT_NE(nullptr, mount.Handle());

    // Reports through its own bool instead of using assertions on the thread. The flag starts true
    // and is only ever lowered, so one bad entry in any round fails the whole run.
    auto reader = [](int first, bool* ok) {
        *ok = true;
        for (int round = 0; round < 3; ++round)
            for (int i = first; i < 8; i += 2) {
                Q_File file;
                if (!file.OpenRead(Q_String(("e" + std::to_string(i)).c_str()))) {
                    *ok = false;
                    continue;
                }
                std::string got;
                // 200000 is no multiple of 777, so each entry takes 257 full reads and a last one
                // of 311 bytes.
                char piece[777];
                while (file.GetRemaining()) {
                    const uint32_t n = uint32_t(std::min<uint64_t>(sizeof(piece), file.GetRemaining()));
                    if (!file.Read(piece, 1, n)) {
                        *ok = false;
                        // Without this the loop could spin for ever, as a failed read need not
                        // reduce what remains.
                        break;
                    }
                    got.append(piece, n);
                }
                *ok = *ok && got == Noise(200000, 10 + i);
            }
    };
    bool ok[2] = {false, false};
    std::thread a(reader, 0, &ok[0]), b(reader, 1, &ok[1]);
    // Both joins come before the flags are read, so the threads' writes are visible, and before
    // mount goes out of scope while entries are still in use.
    a.join();
    b.join();
    EXPECT_TRUE(ok[0]);
    EXPECT_TRUE(ok[1]);
}

TEST(Q_Archive, EnumeratesFileNamesMatchingAWildcard)
{
    DataDir dir;
    SampleArchive().Write(dir / "sfx.zpk");
    Mount mount(dir / "sfx.zpk", 0);
    ASSERT_NE(nullptr, mount.Handle());
    EXPECT_EQ(
        Enumerate(mount.Archive(), "*.WAV"),
        (std::vector<std::string>{"Sound\\Music\\hit.wav", "Sound\\SFX\\hit.wav", "Sound\\SFX\\miss.wav"}));
    // The pattern is matched against the file name alone; the folder shows up in the result but
    // takes no part in the match. Case is ignored, as "*.WAV" above shows.
    EXPECT_EQ(Enumerate(mount.Archive(), "?iss.wav"), (std::vector<std::string>{"Sound\\SFX\\miss.wav"}));
    EXPECT_EQ(Enumerate(mount.Archive(), "*"),
              (std::vector<std::string>{"empty.dat", "Sound\\Music\\hit.wav", "Sound\\SFX\\hit.wav",
                                        "Sound\\SFX\\miss.wav", "readme.txt"}));
    EXPECT_TRUE(Enumerate(mount.Archive(), "*.mdl").empty());
    // Passes if it returns: enumeration has to cope with a null callback.
    mount.Archive()->EnumerateFiles(Q_String("*"), nullptr, nullptr);
}

TEST(Q_Archive, ReadsTheChosenTableSetAndSkipsTheOther)
{
    DataDir dir;
    ZpkWriter w;
    // The last argument is the entry's name in the second table set. Both names lead to the same
    // content, which is why the loop expects '1' from either.
    w.Add("first\\one.txt", "1", Storage::Stored, "second\\uno.txt");
    w.Add("two.txt", Repeat("two ", 100), Storage::Packed, "dos.txt");
    w.SetIndexArrays({1, 2, 3}, {4, 5});
    w.SetRecords({{1, 2, 3, 4, 5, 6, 7, 8}, {9, 9, 9, 9, 9, 9, 9, 9}});
    w.Write(dir / "sets.zpk");

    for (int set = 0; set < 2; ++set) {
        // Opened directly and not mounted, so lookups go to this object alone and the set can be
        // chosen per round.
        Q_Archive archive;
        ASSERT_EQ(1, archive.Open(EnginePath(dir / "sets.zpk"), 0, set));
        const char* found = set == 0 ? "first\\one.txt" : "second\\uno.txt";
        const char* missing = set == 0 ? "second\\uno.txt" : "first\\one.txt";
        Q_ArchiveEntry entry = archive.OpenEntry(Q_String(found));
        ASSERT_NE(nullptr, entry) << set;
        char c = 0;
        EXPECT_EQ(1, archive.ReadEntry(entry, &c, 1, 1));
        EXPECT_EQ(c, '1');
        archive.CloseEntry(entry);
        EXPECT_EQ(nullptr, archive.OpenEntry(Q_String(missing))) << set;
        entry = archive.OpenEntry(Q_String(set == 0 ? "two.txt" : "dos.txt"));
        ASSERT_NE(nullptr, entry);
        uint32_t size = 0;
        EXPECT_EQ(1, archive.GetEntrySize(entry, size));
        EXPECT_EQ(size, 100u);
    }
    Q_Archive archive;
    // The file has sets 0 and 1 only, so asking for set 2 must fail at opening.
    EXPECT_EQ(0, archive.Open(EnginePath(dir / "sets.zpk"), 0, 2));
}

TEST(Q_Archive, ClosingFreesEveryHandleAndRefusesStaleOnes)
{
    DataDir dir;
    SampleArchive().Write(dir / "sfx.zpk");
    Q_Archive archive;
    // An archive that was never opened answers with 0 or null.
    EXPECT_EQ(0, archive.IsOpen());
    Q_String path;
    EXPECT_EQ(0, archive.GetPath(path));
    EXPECT_EQ(nullptr, archive.OpenEntry(Q_String("readme.txt")));
    ASSERT_EQ(1, archive.Open(EnginePath(dir / "sfx.zpk"), 1, 0));

    Q_ArchiveEntry a = archive.OpenEntry(Q_String("readme.txt"));
    Q_ArchiveEntry b = archive.OpenEntry(Q_String("miss.wav"));
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    archive.CloseEntry(a);
    char byte;
    uint32_t value = 0;
    // No entry is opened between closing a and these calls. A new handle might get the same value,
    // and the refusals would then prove nothing.
    EXPECT_EQ(0, archive.ReadEntry(a, &byte, 1, 1));
    EXPECT_EQ(0, archive.SeekEntry(a, 0));
    EXPECT_EQ(0, archive.TellEntry(a, value));
    EXPECT_EQ(0, archive.GetEntrySize(a, value));
    archive.CloseEntry(a); // ignored
    // Closing a, even twice, must not disturb the other handle.
    EXPECT_EQ(1, archive.ReadEntry(b, &byte, 1, 1));
    // b is still open here; closing the archive ends it too, so the read below is refused.
    archive.Close();
    EXPECT_EQ(0, archive.IsOpen());
    EXPECT_EQ(0, archive.ReadEntry(b, &byte, 1, 1));
    EXPECT_EQ(0, archive.GetPath(path));
}

TEST(Q_Archive, AnArchiveInsideAMountedArchiveCanBeMounted)
{
    DataDir dir;
    // The finished bytes of one archive become the content of two entries, so mounting is tried on
    // a stored and on a packed container.
    const std::vector<uint8_t> inner = SampleArchive().Build();
    ZpkWriter outer;
    outer.Add("Terrain\\Grass_HIGH.ZPK", inner, Storage::Stored);
    outer.Add("Terrain\\Packed.ZPK", inner, Storage::Packed);
    outer.Write(dir / "outer.zpk");
    // The inner archive is asked for by its absolute path, which only an outer
    // archive with flat names resolves.
    Mount outerMount(dir / "outer.zpk", 1);
    ASSERT_NE(nullptr, outerMount.Handle());
    for (const char* name : {"Terrain\\Grass_HIGH.ZPK", "Terrain\\Packed.ZPK"}) {
        Q_MountHandle innerMount = Q_File::MountArchive(Q_String(name), 0, 0);
        ASSERT_NE(nullptr, innerMount) << name;
        Q_File file;
        // Searches the inner mount only, so the outer archive cannot supply the file.
        ASSERT_EQ(1, file.OpenReadIn(Q_String("Sound\\SFX\\miss.wav"), innerMount));
        EXPECT_EQ(ReadRest(file), Noise(2000, 1));
        // Closed explicitly because file would otherwise live until the end of the loop body,
        // after the archive it reads from is unmounted.
        file.Close();
        Q_File::UnmountArchive(innerMount);
    }
}

// Damaged archives

namespace {

// Writes the low byte first at any offset, aligned or not; here the header starts at 9. The four
// bytes must already exist, as nothing grows the vector.
void PutU32(std::vector<uint8_t>& b, std::size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

uint32_t GetU32(const std::vector<uint8_t>& b, std::size_t at)
{
    // The top byte is cast before the shift: as a promoted int, a value from 0x80 up would be
    // shifted into the sign bit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

// Whether the bytes mount as an archive.
int Opens(const DataDir& dir, const std::vector<uint8_t>& bytes, int flatNames = 1)
{
    // Reuses one file name, which works because the mount of the previous call ended when that
    // call returned.
    WriteBytes(dir / "bad.zpk", bytes);
    Mount mount(dir / "bad.zpk", flatNames);
    return mount.Handle() != nullptr;
}

} // namespace

TEST(Q_Archive, DamagedTablesFailToOpen)
{
    DataDir dir;
    ZpkWriter w = SampleArchive();
    w.SetPreamble("Preamble");
    w.SetRecords({{1, 2, 3, 4, 5, 6, 7, 8}});
    const std::vector<uint8_t> good = w.Build();
    ASSERT_EQ(1, Opens(dir, good));
    const std::size_t header = 9; // "Preamble" and 0x1A
    const uint32_t entries = GetU32(good, header + 4);
    // The 32-byte header is followed by 80 bytes per entry, twice the 40-byte stride used further
    // down. With the five sample entries the first name table is at 9 + 32 + 400 = 441. It begins
    // with its size in the file, its unpacked size and its CRC-32, four bytes each; the data
    // follows at offset 12.
    const std::size_t firstNames = header + 32 + 80 * entries;

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Each change works on a fresh copy of the good bytes, so every case holds exactly one kind of
    // damage.
    auto with = [&](const char* what, auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        cases.push_back({what, b});
    };
    with("no 0x1A byte", [&](auto& b) {
        b.erase(b.begin() + 8);
        // Any other 0x1A byte, for example in packed data, could be taken for the marker, so those
        // are changed as well.
        std::replace(b.begin(), b.end(), uint8_t(0x1A), uint8_t(0x1B));
    });
    with("version 5", [&](auto& b) { PutU32(b, header, 5); });
    with("version 7", [&](auto& b) { PutU32(b, header, 7); });
    with("entry count beyond the file", [&](auto& b) { PutU32(b, header + 4, 0xFFFFFFFF); });
    // The entries alone would then take the file size rounded down to a multiple of 80. That
    // leaves at most 79 bytes, of which the preamble and header already use 41.
    with("entry count just beyond the file",
         [&](auto& b) { PutU32(b, header + 4, uint32_t(b.size() / 80)); });
    // A record has eight values, and 0x20000000 * 8 is 2^32, so a size computed in 32 bits would
    // wrap to 0 and seem to fit.
    with("record count beyond the file", [&](auto& b) { PutU32(b, header + 8, 0x20000000); });
    with("name table larger than the file", [&](auto& b) { PutU32(b, firstNames, 0xFFFFFFF0); });
    with("name table of a huge unpacked size", [&](auto& b) { PutU32(b, firstNames + 4, 0xFFFFFFF0); });
    with("name table of size 0", [&](auto& b) {
        PutU32(b, firstNames, 0);
        PutU32(b, firstNames + 4, 0);
    });
    with("name table with a wrong CRC-32", [&](auto& b) { b[firstNames + 8] ^= 1; });
    with("name table that is no string array", [&](auto& b) {
        // A stored folder table of one string without its terminator.
        const uint32_t size = GetU32(b, firstNames);
        std::vector<uint8_t> table(b.begin() + firstNames + 12, b.begin() + firstNames + 12 + size);
        // Spoils the content only. The CRC-32 is computed anew below, so the checksum matches and
        // the refusal has to come from reading the strings.
        PutU32(table, 0, 0x7FFFFFFF);
        uint32_t crc = 0xFFFFFFFF;
        for (uint8_t byte : table) {
            crc ^= byte;
            // Bitwise CRC-32, low bit first. 0u - (crc & 1u) is all ones when the low bit is set
            // and 0 otherwise, so the polynomial is applied only for a set bit. The final
            // inversion happens where the value is stored.
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        PutU32(b, firstNames + 8, ~crc);
        std::copy(table.begin(), table.end(), b.begin() + firstNames + 12);
    });
    for (const Case& c : cases)
        EXPECT_EQ(0, Opens(dir, c.bytes)) << c.what;

    // Cut anywhere before the end of the records, it cannot open.
    std::size_t tablesEnd = good.size(); // where the first entry's data starts
    // Offset 24 of an entry holds the position of its data from the start of the file. The table
    // is sorted by name, not by position, hence the minimum over all entries.
    for (uint32_t i = 0; i < entries; ++i)
        tablesEnd = std::min<std::size_t>(tablesEnd, GetU32(good, header + 32 + 40 * i + 24));
    for (std::size_t size = 0; size < tablesEnd; ++size)
        ASSERT_EQ(0, Opens(dir, std::vector<uint8_t>(good.begin(), good.begin() + size))) << size;
}

TEST(Q_Archive, DamagedEntriesFailToOpenAndLeaveTheRestReadable)
{
    DataDir dir;
    ZpkWriter w;
    w.Add("packed.txt", Repeat("packed ", 1000), Storage::Packed);
    w.Add("stored.bin", Noise(100, 4), Storage::Stored);
    w.Add("good.txt", "good", Storage::Stored);
    std::vector<uint8_t> bytes = w.Build();
    // The preamble is left at the writer's default here, so the header is located by the first
    // 0x1A byte instead of a fixed offset.
    const std::size_t header = std::find(bytes.begin(), bytes.end(), 0x1A) - bytes.begin() + 1;
    // Entries in table order: good.txt, packed.txt, stored.bin.
    const std::size_t packedEntry = header + 32 + 40, storedEntry = header + 32 + 80;
    // The packed block has the same layout as a name table: CRC-32 at offset 8 and data from 12,
    // so the case at offset 20 hits the ninth data byte.
    const uint32_t packedAt = GetU32(bytes, packedEntry + 24);

    struct Case {
        const char* what;
        const char* name;
        std::size_t at;
        uint32_t value;
        // True flips bits of the single byte at this offset, which changes it whatever it held;
        // false overwrites four bytes with value.
        bool xorValue;
    };
    const Case cases[] = {
        {"wrong CRC-32", "packed.txt", packedAt + 8, 1, true},
        {"damaged packed data", "packed.txt", packedAt + 20, 0xFF, true},
        {"packed block beyond the file", "packed.txt", packedEntry + 24, 0x7FFFFFF0, false},
        {"huge unpacked size", "packed.txt", packedEntry + 12, 0xFFFFFF00, false},
        {"stored data beyond the file", "stored.bin", storedEntry + 16, 0x10000000, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = bytes;
        if (c.xorValue)
            b[c.at] ^= uint8_t(c.value);
        else
            PutU32(b, c.at, c.value);
        WriteBytes(dir / "entries.zpk", b);
        Mount mount(dir / "entries.zpk", 1);
        // The name tables are intact, so the mount has to succeed; the damage may only matter once
        // the entry is opened.
        ASSERT_NE(nullptr, mount.Handle()) << c.what;
        // Expects "<not found>" and not "<read failed>": the open itself must refuse the entry,
        // before any caller gets a handle to bad data.
        EXPECT_EQ(ReadEntry(Q_String(c.name)), "<not found>") << c.what;
        EXPECT_EQ(ReadEntry(Q_String("good.txt")), "good") << c.what;
    }
}

TEST(Q_Archive, RandomDamageNeverCrashes)
{
    DataDir dir;
    ZpkWriter w = SampleArchive();
    w.SetIndexArrays({1, 2}, {3});
    const std::vector<uint8_t> good = w.Build();
    // The fixed seed makes all 300 damaged files the same on every run, so a failure can be
    // repeated.
    std::mt19937 rng(77);
    int opened = 0;
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<uint8_t> b = good;
        const int flips = 1 + int(rng() % 4);
        // Since C++17 the right side of the assignment is evaluated first, so the bit is drawn
        // before the byte index and the sequence does not depend on the compiler. Two flips may
        // hit the same bit and cancel out.
        for (int f = 0; f < flips; ++f)
            b[rng() % b.size()] ^= uint8_t(1u << (rng() % 8));
        WriteBytes(dir / "random.zpk", b);
        Q_Archive archive;
        if (!archive.Open(EnginePath(dir / "random.zpk"), trial % 2, 0))
            continue;
        ++opened;
        // Whatever opened can be walked and read without harm.
        struct Walk {
            Q_Archive* archive;
            static void Visit(const Q_String& path, void* user)
            {
                Q_Archive* a = static_cast<Walk*>(user)->archive;
                // Opens entries from inside the enumeration callback, so the archive must allow
                // lookups while it is being walked. A damaged entry may give null here, which also
                // reaches CloseEntry below.
                Q_ArchiveEntry e = a->OpenEntry(path);
                uint32_t size = 0;
                if (e && a->GetEntrySize(e, size)) {
                    std::vector<uint8_t> data(size);
                    // The result is ignored, since damaged data may rightly fail to read; the test
                    // only asks that the call returns.
                    a->ReadEntry(e, data.data(), 1, size);
                }
                a->CloseEntry(e);
            }
        } walk{&archive};
        archive.EnumerateFiles(Q_String("*"), Walk::Visit, &walk);
    }
    // If no damaged file had opened, the walk would never have run and the test would pass without
    // checking it.
    EXPECT_GT(opened, 0);
}
