// Damaged copies of good files, made from fixtures our own writers build: every
// truncation, seeded random bytes and bit flips, and 32-bit fields set to the
// values a damaged count most often has.  Each reader must fail or succeed
// cleanly, and the largest single request it makes (seen through the
// allocation watch of Q_Memory) must stay within what its input can justify.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "CDataTables.h"
#include "CEnumTables.h"
#include "DataDir.h"
#include "GameDbWriter.h"
#include "Q_Archive.h"
#include "Q_BitSet.h"
#include "Q_Color.h"
#include "Q_File.h"
#include "Q_Memory.h"
#include "Q_Pack.h"
#include "Q_String.h"
#include "Q_StringArray.h"
#include "AllocationWatch.h"
#include "Mutations.h"
#include "TempDir.h"
#include "EnginePaths.h"
#include "TestFiles.h"
#include "ZpkWriter.h"

namespace fs = std::filesystem;
using namespace mutation;

namespace {

// ---------------------------------------------------------------------------
// Files

// Where a reader's bytes come from: a disk file, the same file read into
// memory, or an entry of a mounted archive, stored or packed.
enum class Source { kDisk, kMemory, kStoredEntry, kPackedEntry };
constexpr Source kSources[] = {Source::kDisk, Source::kMemory, Source::kStoredEntry, Source::kPackedEntry};

const char* SourceName(Source source)
{
    switch (source) {
    case Source::kDisk:
        return "disk";
    case Source::kMemory:
        return "memory";
    case Source::kStoredEntry:
        return "stored entry";
    default:
        return "packed entry";
    }
}

// Opens `bytes` from the chosen source for as long as the object lives.  An
// empty entry cannot be opened in memory (the file layer refuses empty
// files), so `file` may stay closed: check IsOpen.
class SourceFile {
  public:
    SourceFile(const DataDir& dir, Source source, const std::vector<uint8_t>& bytes)
    {
        const fs::path disk = dir / "reader.bin";
        if (source == Source::kDisk || source == Source::kMemory) {
            WriteBytes(disk, bytes);
            if (source == Source::kDisk)
                file.OpenRead(EnginePath(disk));
            else
                file.OpenInMemory(EnginePath(disk), nullptr, 0);
            return;
        }
        zpk::ZpkWriter writer;
        writer.Add("mutation\\entry.bin", bytes,
                   source == Source::kStoredEntry ? zpk::Storage::Stored : zpk::Storage::Packed);
        const fs::path archive = dir / "reader.zpk";
        writer.Write(archive);
        m_mount = Q_File::MountArchive(EnginePath(archive), 0, 0);
        if (m_mount)
            file.OpenReadIn(Q_String("mutation\\entry.bin"), m_mount);
    }
    ~SourceFile()
    {
        file.Close();
        if (m_mount)
            Q_File::UnmountArchive(m_mount);
    }

    Q_File file;

  private:
    Q_MountHandle m_mount = nullptr;
};

std::u16string Text(const Q_String& s)
{
    return s.GetWide() ? std::u16string(s.GetWide()) : std::u16string();
}

// ---------------------------------------------------------------------------
// Fixtures, from our writers

// Two serialised strings and a few bytes after them, as Q_String::Write
// leaves them.
std::vector<uint8_t> WideStringsFixture(const DataDir& dir)
{
    const fs::path path = dir / "strings.bin";
    Q_File out;
    EXPECT_EQ(1, out.OpenWrite(EnginePath(path), 0));
    EXPECT_EQ(1, Q_String(u"Data_Units \u00E9t\u00E9").Write(out));
    EXPECT_EQ(1, Q_String(u"Terrain\\Textures.ZPK").Write(out));
    const uint8_t tail[] = {0xAA, 0xBB, 0xCC};
    EXPECT_EQ(1, out.Write(tail, 1, sizeof tail, 0));
    EXPECT_EQ(1, out.Close());
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The same texts in the ANSI form, as the database writer stores them.
std::vector<uint8_t> AnsiStringsFixture()
{
    std::vector<uint8_t> out;
    for (const std::string text : {"Data_Units \xE9t\xE9", "Terrain\\Textures.ZPK"}) {
        out.push_back(1);
        const uint32_t count = uint32_t(text.size() + 1);
        for (int b = 0; b < 4; ++b)
            out.push_back(uint8_t(count >> (8 * b)));
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
    }
    return out;
}

gamedb::Database SampleDatabase(gamedb::StringForm form)
{
    gamedb::Database db;
    db.stringForm = form;
    db.enums.push_back({"Enum_UnitType", {{"Peasant", 0}, {"Archer", 3}, {"Monk", 0xFFFFFFFFu}}});
    db.enums.push_back({"Enum_Empty", {}});
    db.enums.push_back({"Enum_ClanType", {{"Wolf", 1}, {"Crane", 2}}});
    db.tables.push_back({"Data_Units",
                         {{"Name", gamedb::kTypeString},
                          {"Type", gamedb::kTypeInt},
                          {"Speed", gamedb::kTypeFloat},
                          {"Cost", gamedb::kTypeShort}},
                         {{"Peasant", 0, 1.5f, 10}, {"Archer", 3, 2.25f, -1}, {"Monk", 7, 0.5f, 300}}});
    db.tables.push_back({"Data_Types",
                         {{"Letter", gamedb::kTypeChar},
                          {"Flag", gamedb::kTypeByte},
                          {"Level", gamedb::kTypeUByte},
                          {"Weight", gamedb::kTypeDouble}},
                         {{u'a', 1, 200, 0.125}, {u'z', 0, 255, -3.5}}});
    db.tables.push_back({"Data_Empty", {{"Nothing", gamedb::kTypeInt}}, {}});
    return db;
}

// The database's counts and offsets: every field a damaged count lives in.
std::vector<std::size_t> DatabaseFields(const gamedb::Layout& layout)
{
    std::vector<std::size_t> fields = {gamedb::kVersionOffset, gamedb::kEnumBlockFieldOffset,
                                       gamedb::kDataBlockFieldOffset, std::size_t(layout.enumBlock),
                                       std::size_t(layout.dataBlock)};
    for (uint64_t at : layout.enumOffsets)
        fields.push_back(std::size_t(at));
    for (uint64_t at : layout.columnDirOffsets)
        fields.push_back(std::size_t(at));
    for (uint64_t at : layout.rowBlockOffsets)
        fields.push_back(std::size_t(at));
    // The offset tables after the enumeration and table counts.
    for (std::size_t i = 0; i < layout.enumOffsets.size(); ++i)
        fields.push_back(std::size_t(layout.enumBlock + 4 + 8 * i));
    for (std::size_t i = 0; i < 2 * layout.columnDirOffsets.size(); ++i)
        fields.push_back(std::size_t(layout.dataBlock + 4 + 8 * i));
    return fields;
}

zpk::ZpkWriter SampleArchive()
{
    zpk::ZpkWriter w;
    std::string text;
    while (text.size() < 3000)
        text += "the water of the level and the rice field; ";
    std::string noise(300, '\0');
    std::mt19937 rng(5);
    for (char& c : noise)
        c = char(rng());
    w.Add("Sound\\SFX\\hit.wav", text);   // packed
    w.Add("Sound\\SFX\\miss.wav", noise); // stored: noise does not shrink
    w.Add("Sound\\Music\\theme.wav", "a stored entry", zpk::Storage::Stored);
    w.Add("readme.txt", text.substr(0, 700), zpk::Storage::Packed);
    w.Add("empty.dat", std::string());
    w.SetIndexArrays({1, 2}, {3});
    w.SetRecords({{1, 2, 3, 4, 5, 6, 7, 8}});
    return w;
}

const char* const kArchiveNames[] = {"Sound\\SFX\\hit.wav", "Sound\\SFX\\miss.wav", "Sound\\Music\\theme.wav",
                                     "readme.txt", "empty.dat"};

// Every count and size of the archive's header, entries and packed blocks.
std::vector<std::size_t> ArchiveFields(const std::vector<uint8_t>& good)
{
    const std::size_t header = std::size_t(std::find(good.begin(), good.end(), 0x1A) - good.begin()) + 1;
    std::vector<std::size_t> fields = {header, header + 4, header + 8};
    const uint32_t entries = GetU32(good, header + 4);
    std::size_t at = header + 32;
    for (uint32_t i = 0; i < 2 * entries; ++i, at += 40)
        for (std::size_t f : {0, 4, 8, 12, 16, 24})
            fields.push_back(at + f);
    // The four name tables, then the index counts.
    for (int table = 0; table < 4; ++table) {
        fields.push_back(at);
        fields.push_back(at + 4);
        fields.push_back(at + 8);
        fields.push_back(at + 12); // the string array's count when stored
        fields.push_back(at + 16); // its total
        at += 12 + GetU32(good, at);
    }
    fields.push_back(at);
    fields.push_back(at + 4);
    // The packed blocks of the entries (set 0).
    for (uint32_t i = 0; i < entries; ++i) {
        const std::size_t entry = header + 32 + 40 * i;
        if (GetU32(good, entry)) {
            const std::size_t block = GetU32(good, entry + 24);
            fields.push_back(block);
            fields.push_back(block + 4);
            fields.push_back(block + 8);
        }
    }
    return fields;
}

// The most bytes a stored block can stand for (a 518-byte match in 22 bits),
// and the slack every bound allows for bookkeeping.
constexpr std::size_t kMaxExpansion = 190;
constexpr std::size_t kSlack = 4096;

} // namespace

// ---------------------------------------------------------------------------
// Q_String

TEST(Mutation, DamagedSerialisedStringsFailOrReadCleanlyFromEverySource)
{
    DataDir dir;
    const std::vector<uint8_t> fixtures[] = {WideStringsFixture(dir), AnsiStringsFixture()};
    int read = 0, failed = 0;
    for (const std::vector<uint8_t>& good : fixtures) {
        MutationPlan plan;
        plan.seed = 11;
        plan.randomCases = 200;
        plan.fields = {1, 1 + 5 + 2 * GetU32(good, 1)};
        const std::vector<Mutant> mutants = Mutants(good, plan);
        for (std::size_t m = 0; m < mutants.size(); ++m) {
            const Mutant& mutant = mutants[m];
            // Every source in turn; memory reads of every case.
            const Source source = kSources[m % std::size(kSources)];
            SourceFile in(dir, source, mutant.bytes);
            for (int pass = 0; pass < 2; ++pass) {
                Q_String first(u"keep"), second(u"keep");
                int ok1 = 0, ok2 = 0;
                uint32_t used = 0;
                AllocationStats stats;
                if (pass == 0) {
                    if (!in.file.IsOpen())
                        continue;
                    stats = Measure([&] {
                        ok1 = first.Read(in.file);
                        ok2 = ok1 && second.Read(in.file);
                    });
                } else {
                    stats = Measure([&] {
                        ok1 = first.ReadFromMemory(mutant.bytes.data(), uint32_t(mutant.bytes.size()), &used);
                    });
                }
                const std::string where = mutant.what + " from " + (pass ? "a buffer" : SourceName(source));
                EXPECT_LE(stats.largest, 2 * mutant.bytes.size() + 16) << where;
                EXPECT_LE(stats.total, 6 * mutant.bytes.size() + 64) << where;
                // A failed read leaves the string empty or as it was.
                for (const auto& [s, ok] : {std::pair{&first, ok1}, std::pair{&second, ok2}}) {
                    EXPECT_TRUE(ok || s->IsEmpty() || Text(*s) == u"keep") << where;
                }
                if (ok1) {
                    EXPECT_LE(first.GetStoredLength(), mutant.bytes.size()) << where;
                    EXPECT_LE(used, mutant.bytes.size()) << where;
                }
                (ok1 ? read : failed) += 1;
            }
        }
    }
    EXPECT_GT(read, 0);
    EXPECT_GT(failed, 0);
}

// ---------------------------------------------------------------------------
// Q_BitSet

TEST(Mutation, DamagedBitSetsFailEmptyOrReadWholeFromEverySource)
{
    DataDir dir;
    Q_BitSet sample;
    sample.Init(200);
    for (uint32_t i = 0; i < 200; i += 3)
        sample.SetBit(i);
    const fs::path path = dir / "bits.bin";
    {
        Q_File out;
        ASSERT_EQ(1, out.OpenWrite(EnginePath(path), 0));
        ASSERT_EQ(1, sample.Write(out));
        Q_BitSet empty;
        ASSERT_EQ(1, empty.Write(out));
        ASSERT_EQ(1, out.Close());
    }
    std::ifstream stream(path, std::ios::binary);
    const std::vector<uint8_t> good(std::istreambuf_iterator<char>(stream), {});

    MutationPlan plan;
    plan.seed = 12;
    plan.fields = {0, 4, 8 + 4 * Q_BitSet::WordCount(200), 12 + 4 * Q_BitSet::WordCount(200)};
    int read = 0, failed = 0;
    const std::vector<Mutant> mutants = Mutants(good, plan);
    for (std::size_t m = 0; m < mutants.size(); ++m) {
        const Mutant& mutant = mutants[m];
        const Source source = kSources[m % std::size(kSources)];
        SourceFile in(dir, source, mutant.bytes);
        if (!in.file.IsOpen())
            continue;
        Q_BitSet first, second;
        first.Init(5);
        int ok1 = 0, ok2 = 0;
        const AllocationStats stats = Measure([&] {
            ok1 = first.Read(in.file);
            ok2 = ok1 && second.Read(in.file);
        });
        const std::string where = mutant.what + " from " + SourceName(source);
        EXPECT_LE(stats.largest, mutant.bytes.size()) << where;
        for (const auto& [set, ok] : {std::pair{&first, ok1}, std::pair{&second, ok2}}) {
            if (!ok) {
                EXPECT_EQ(nullptr, set->words) << where;
                EXPECT_EQ(0u, set->bitCount) << where;
                continue;
            }
            ASSERT_NE(nullptr, set->words) << where;
            EXPECT_LE(4ull * Q_BitSet::WordCount(set->bitCount), mutant.bytes.size()) << where;
            // Every bit of the count can be asked for and changed.
            uint32_t ones = 0;
            for (uint32_t i = 0; i < set->bitCount; ++i)
                ones += uint32_t(set->TestBit(i));
            set->SetBit(set->bitCount - 1);
            set->ClearBit(0);
            (void)ones;
        }
        (ok1 ? read : failed) += 1;
    }
    EXPECT_GT(read, 0);
    EXPECT_GT(failed, 0);
}

// ---------------------------------------------------------------------------
// Q_StringArray

TEST(Mutation, DamagedPackedStringArraysFailOrUnpackWithinTheirSize)
{
    Q_Array<Q_String> names(8, 8);
    names.Reset();
    for (const char16_t* name : {u"Textures", u"sound\\sfx", u"Models", u"a", u"", u"Terrain\u00E9"})
        names.Add(Q_String(name));
    Q_StringArray sample;
    sample.SetSorted(names);
    std::vector<uint8_t> good(sample.GetPackedSize());
    ASSERT_EQ(1, sample.Pack(good.data(), uint32_t(good.size())));

    MutationPlan plan;
    plan.seed = 13;
    plan.randomCases = 1000;
    plan.fields = {0, 4};
    int unpacked = 0, failed = 0;
    for (const Mutant& mutant : Mutants(good, plan)) {
        Q_StringArray array;
        int ok = 0;
        const uint32_t size = uint32_t(mutant.bytes.size());
        const AllocationStats stats = Measure([&] { ok = array.Unpack(mutant.bytes.data(), size); });
        // One string object per two bytes at most, and the texts themselves.
        EXPECT_LE(stats.largest, sizeof(Q_String) * (size / 2) + 2 * size + 64) << mutant.what;
        EXPECT_LE(stats.total, (sizeof(Q_String) + 16) * size + 1024) << mutant.what;
        EXPECT_LE(array.GetCount(), size / 2) << mutant.what;
        uint64_t units = 0;
        for (uint32_t i = 0; i < array.GetCount(); ++i) {
            const Q_String* s = array.GetAt(i);
            ASSERT_NE(nullptr, s) << mutant.what;
            units += s->GetLength() + 1;
            int index = -1;
            array.Find(*s, &index);
        }
        // Unpacked strings lie within the bytes; after a failure the strings
        // past the failing one are left empty.
        if (ok) {
            EXPECT_LE(2 * units + 8, size) << mutant.what;
        }
        (ok ? unpacked : failed) += 1;
    }
    EXPECT_GT(unpacked, 0);
    EXPECT_GT(failed, 0);
}

// ---------------------------------------------------------------------------
// Q_Unpack (and the explode decoder behind it)

TEST(Mutation, DamagedPackedBlocksUnpackExactlyOrNotAtAllAndAllocateNothing)
{
    std::string text;
    while (text.size() < 1500)
        text += "the terrain and the water of the level, the forest and the rice field; ";
    std::vector<uint8_t> data(text.begin(), text.end());
    data.insert(data.end(), 100, 0); // a long run: matches of every length
    const std::vector<uint8_t> block = zpk::PackBlock(data, true);
    ASSERT_GT(block.size(), 12u);
    ASSERT_LT(block.size(), data.size());

    MutationPlan plan;
    plan.seed = 14;
    plan.randomCases = 1500;
    plan.everyOffset = false;
    plan.fields = {0, 4, 8};
    int unpacked = 0, failed = 0;
    constexpr std::size_t kGuard = 64;
    for (const Mutant& mutant : Mutants(block, plan)) {
        if (mutant.bytes.size() < 12)
            continue;
        Q_PackHeader header;
        std::memcpy(&header, mutant.bytes.data(), sizeof header);
        const uint32_t stored = uint32_t(mutant.bytes.size() - 12);
        // Room for what the header says, up to twice the real data, and a
        // guard after it that nothing may touch.
        const std::size_t capacity = std::min<std::size_t>(header.unpackedSize, 2 * data.size());
        std::vector<uint8_t> out(capacity + kGuard, 0xEE);
        // A copy of exactly the stored bytes, so that reading past them shows
        // under the address sanitizer.
        std::vector<uint8_t> source(mutant.bytes.begin() + 12, mutant.bytes.end());
        uint32_t result = 0;
        const AllocationStats stats = Measure([&] {
            result = Q_Unpack(source.empty() ? nullptr : source.data(), stored, out.data(),
                              uint32_t(capacity), header);
        });
        EXPECT_EQ(0u, stats.count) << mutant.what;
        EXPECT_TRUE(result == 0 || result == header.unpackedSize) << mutant.what;
        EXPECT_TRUE(std::all_of(out.begin() + capacity, out.end(), [](uint8_t b) { return b == 0xEE; }))
            << mutant.what;
        if (result) {
            EXPECT_EQ(Q_Crc32(out.data(), result), header.crc32) << mutant.what;
        }
        (result ? unpacked : failed) += 1;

        // The growing form agrees, and allocates in proportion to the stored
        // bytes, whatever the header claims.
        uint8_t* grown = nullptr;
        const AllocationStats growing =
            Measure([&] { grown = Q_UnpackToNew(source.empty() ? nullptr : source.data(), stored, header); });
        if (header.unpackedSize <= capacity) {
            EXPECT_EQ(result != 0, grown != nullptr) << mutant.what;
        }
        if (result && grown) {
            EXPECT_EQ(0, std::memcmp(grown, out.data(), result)) << mutant.what;
        }
        EXPECT_LE(growing.largest, 0x10000 + 2 * kMaxExpansion * std::size_t(stored)) << mutant.what;
        delete[] grown;
    }
    EXPECT_GT(unpacked, 0);
    EXPECT_GT(failed, 0);
}

// ---------------------------------------------------------------------------
// ZPK archives

namespace {

// Mounts the bytes, walks and reads every entry it can; returns 1 when the
// archive mounted.  `largestOpen` gets the largest request of opening any
// entry.
int ExerciseArchive(const DataDir& dir, const std::vector<uint8_t>& bytes, int flatNames, int tableSet,
                    AllocationStats& mountStats, std::size_t& largestOpen)
{
    const fs::path path = dir / "mutant.zpk";
    WriteBytes(path, bytes);
    const Q_String enginePath = EnginePath(path);
    Q_MountHandle mount = nullptr;
    mountStats = Measure([&] { mount = Q_File::MountArchive(enginePath, flatNames, tableSet); });
    largestOpen = 0;
    if (!mount)
        return 0;
    Q_Archive* archive = Q_File::GetMountedArchive(mount);

    std::vector<Q_String> names;
    for (const char* name : kArchiveNames)
        names.emplace_back(name);
    struct Found {
        std::vector<Q_String>* names;
        static void Add(const Q_String& path, void* user)
        {
            static_cast<Found*>(user)->names->push_back(path);
        }
    } found{&names};
    archive->EnumerateFiles(Q_String("*"), Found::Add, &found);

    for (const Q_String& name : names) {
        Q_File file;
        int opened = 0;
        const AllocationStats open = Measure([&] { opened = file.OpenReadIn(name, mount); });
        largestOpen = std::max(largestOpen, open.largest);
        if (!opened)
            continue;
        const uint64_t remaining = file.GetRemaining();
        std::vector<uint8_t> data(std::size_t(std::min<uint64_t>(remaining, bytes.size() * kMaxExpansion)));
        if (!data.empty()) {
            file.Read(data.data(), 1, uint32_t(data.size()));
            file.ReadAt(data.size() / 2, data.data(), 1, uint32_t(data.size() - data.size() / 2));
            file.Seek(0);
            file.Read(data.data(), 1, 1);
        }
        uint8_t past[4];
        file.ReadAt(remaining, past, 1, sizeof past);
        file.Close();
    }
    Q_File::UnmountArchive(mount);
    return 1;
}

} // namespace

TEST(Mutation, DamagedArchivesFailToMountOrServeTheirEntriesCleanly)
{
    DataDir dir;
    const std::vector<uint8_t> good = SampleArchive().Build();
    AllocationStats stats;
    std::size_t largestOpen = 0;
    ASSERT_EQ(1, ExerciseArchive(dir, good, 0, 0, stats, largestOpen));

    MutationPlan plan;
    plan.seed = 15;
    plan.randomCases = 600;
    plan.everyOffset = false;
    plan.fields = ArchiveFields(good);
    int mounted = 0, refused = 0;
    const std::vector<Mutant> mutants = Mutants(good, plan);
    for (std::size_t m = 0; m < mutants.size(); ++m) {
        const Mutant& mutant = mutants[m];
        const int flatNames = int(m % 2), tableSet = int(m / 2 % 2);
        const std::string where =
            mutant.what + (flatNames ? ", flat names" : "") + ", table set " + std::to_string(tableSet);
        const int ok = ExerciseArchive(dir, mutant.bytes, flatNames, tableSet, stats, largestOpen);
        const std::size_t bound = kMaxExpansion * mutant.bytes.size() + kSlack;
        EXPECT_LE(stats.largest, bound) << where;
        EXPECT_LE(largestOpen, bound) << where;
        (ok ? mounted : refused) += 1;
    }
    EXPECT_GT(mounted, 0);
    EXPECT_GT(refused, 0);
}

// A damaged header may claim a name table or an entry of up to 190 times its
// stored size; what is allocated must follow what the block really holds.
TEST(Mutation, ABlockClaimingMoreThanItHoldsAllocatesOnlyWhatItHolds)
{
    DataDir dir;
    // A large stored entry makes room in the file for a large claim.
    std::string noise(200000, '\0');
    std::mt19937 rng(6);
    for (char& c : noise)
        c = char(rng());
    zpk::ZpkWriter w;
    w.Add("big.bin", noise, zpk::Storage::Stored);
    std::string text;
    while (text.size() < 5000)
        text += "the water of the level and the rice field; ";
    w.Add("small.txt", text, zpk::Storage::Packed);
    const std::vector<uint8_t> good = w.Build();
    const std::size_t header = std::size_t(std::find(good.begin(), good.end(), 0x1A) - good.begin()) + 1;
    const std::size_t firstNames = header + 32 + 80 * GetU32(good, header + 4);
    // Entries in table order: big.bin, small.txt.
    const std::size_t smallEntry = header + 32 + 40;
    const std::size_t smallBlock = GetU32(good, smallEntry + 24);

    // The folder table (set 0) says it stands for 30 MB, its stored size reaches
    // over the whole file: within 190 times, but its data says otherwise.
    {
        std::vector<uint8_t> b = good;
        const uint32_t stored = uint32_t(b.size() - firstNames - 12 - 16);
        PutU32(b, firstNames, stored);
        PutU32(b, firstNames + 4, 30000000);
        AllocationStats stats;
        std::size_t largestOpen = 0;
        EXPECT_EQ(0, ExerciseArchive(dir, b, 0, 0, stats, largestOpen));
        EXPECT_LT(stats.largest, 8 * good.size());
    }
    // The packed entry says 30 MB, entry and block alike, and its stored size
    // reaches to the end of the file.
    {
        std::vector<uint8_t> b = good;
        const uint32_t stored = uint32_t(b.size() - smallBlock - 12);
        PutU32(b, smallEntry + 12, 30000000);
        PutU32(b, smallEntry + 16, stored);
        PutU32(b, smallBlock, stored);
        PutU32(b, smallBlock + 4, 30000000);
        AllocationStats stats;
        std::size_t largestOpen = 0;
        EXPECT_EQ(1, ExerciseArchive(dir, b, 0, 0, stats, largestOpen));
        EXPECT_LT(largestOpen, 8 * good.size());
    }
}

// ---------------------------------------------------------------------------
// Game database

namespace {

// Loads both readers, asks for every name and reads every row with every
// column bound.  Rows of a table whose values take no bytes are walked only so
// far: a damaged count there is not refused by the reader.
void ExerciseDatabase(const Q_String& path, int& dataLoaded, int& enumsLoaded, AllocationStats& dataStats,
                      AllocationStats& enumStats)
{
    CDataTables tables;
    dataStats = Measure([&] { dataLoaded = tables.Load(path); });
    for (uint32_t t = 0; t < tables.GetTableCount(); ++t) {
        tables.FindColumn(t, Q_String("Name"));
        if (!tables.BeginRows(t))
            continue;
        std::vector<Q_String> values(tables.GetColumnCount(t));
        for (uint32_t c = 0; c < values.size(); ++c)
            tables.BindColumn(c, &values[c]);
        for (uint32_t row = 0; row < 100000 && tables.ReadNextRow(); ++row) {
        }
        tables.SeekFirstRow();
        tables.ReadNextRow();
        tables.EndRows();
    }
    tables.FindTable(Q_String("Data_Units"));

    CEnumTables enums;
    enumStats = Measure([&] { enumsLoaded = enums.Load(path); });
    for (uint32_t e = 0; e < enums.GetEnumCount(); ++e) {
        const uint32_t entries = enums.GetEntryCount(e);
        for (uint32_t i = 0; i < entries; ++i) {
            Q_String name;
            uint32_t value = 0;
            enums.GetEntryName(e, i, name);
            enums.GetEntryValue(e, i, value);
            enums.GetNameOfValue(e, value, name);
        }
    }
    enums.FindEnum(Q_String("Enum_UnitType"));
}

} // namespace

TEST(Mutation, DamagedDatabasesFailToLoadOrReadCleanlyWithLinearMemory)
{
    DataDir dir;
    for (gamedb::StringForm form : {gamedb::StringForm::Wide, gamedb::StringForm::Ansi}) {
        gamedb::Layout layout;
        const std::vector<uint8_t> good = gamedb::Build(SampleDatabase(form), &layout);
        const Q_String path = EnginePath(dir / "Varkhold.dat");
        int dataLoaded = 0, enumsLoaded = 0;
        AllocationStats dataStats, enumStats;
        WriteBytes(dir / "Varkhold.dat", good);
        ExerciseDatabase(path, dataLoaded, enumsLoaded, dataStats, enumStats);
        ASSERT_EQ(1, dataLoaded);
        ASSERT_EQ(1, enumsLoaded);

        MutationPlan plan;
        plan.seed = form == gamedb::StringForm::Wide ? 16 : 17;
        plan.randomCases = 500;
        plan.fields = DatabaseFields(layout);
        int loaded = 0, refused = 0;
        for (const Mutant& mutant : Mutants(good, plan)) {
            WriteBytes(dir / "Varkhold.dat", mutant.bytes);
            ExerciseDatabase(path, dataLoaded, enumsLoaded, dataStats, enumStats);
            const std::size_t size = mutant.bytes.size();
            // Per stored byte at most one table or column record and its name.
            EXPECT_LE(dataStats.largest, 16 * size + kSlack) << mutant.what;
            EXPECT_LE(enumStats.largest, 16 * size + kSlack) << mutant.what;
            EXPECT_LE(dataStats.total, 32 * size + kSlack) << mutant.what;
            EXPECT_LE(enumStats.total, 32 * size + kSlack) << mutant.what;
            loaded += dataLoaded + enumsLoaded;
            refused += 2 - dataLoaded - enumsLoaded;
        }
        EXPECT_GT(loaded, 0);
        EXPECT_GT(refused, 0);
    }
}

// Directories that all point at the same block must not multiply it: what a
// load takes stays in proportion to the file.
TEST(Mutation, SharedDatabaseDirectoriesDoNotMultiplyWhatALoadAllocates)
{
    DataDir dir;
    gamedb::Database db;
    gamedb::Enumeration bigEnum{"Enum_Big", {}};
    for (uint32_t i = 0; i < 1000; ++i)
        bigEnum.entries.push_back({"E" + std::to_string(i), i});
    db.enums.push_back(bigEnum);
    gamedb::Table bigTable{"Data_Big", {}, {}};
    for (uint32_t i = 0; i < 1000; ++i)
        bigTable.columns.push_back({"C" + std::to_string(i), gamedb::kTypeByte});
    db.tables.push_back(bigTable);
    for (int i = 0; i < 1000; ++i) {
        db.enums.push_back({"Enum_" + std::to_string(i), {}});
        db.tables.push_back({"Data_" + std::to_string(i), {}, {}});
    }
    gamedb::Layout layout;
    std::vector<uint8_t> bytes = gamedb::Build(db, &layout);
    // Every enumeration and every table now uses the first one's block.
    for (std::size_t i = 1; i < layout.enumOffsets.size(); ++i)
        for (int b = 0; b < 8; ++b)
            bytes[layout.enumBlock + 4 + 8 * i + b] = bytes[layout.enumBlock + 4 + b];
    const std::size_t tables = layout.columnDirOffsets.size();
    for (std::size_t i = 1; i < tables; ++i)
        for (int b = 0; b < 8; ++b)
            bytes[layout.dataBlock + 4 + 8 * i + b] = bytes[layout.dataBlock + 4 + b];
    WriteBytes(dir / "Varkhold.dat", bytes);
    const Q_String path = EnginePath(dir / "Varkhold.dat");

    CDataTables data;
    CEnumTables enums;
    int dataLoaded = 0, enumsLoaded = 0;
    const AllocationStats dataStats = Measure([&] { dataLoaded = data.Load(path); });
    const AllocationStats enumStats = Measure([&] { enumsLoaded = enums.Load(path); });
    EXPECT_LE(dataStats.total, 32 * bytes.size()) << "loaded " << dataLoaded;
    EXPECT_LE(enumStats.total, 32 * bytes.size()) << "loaded " << enumsLoaded;
}

// ---------------------------------------------------------------------------
// Q_Color

TEST(Mutation, ColoursReadFromAnyFourBytesAndKeepTheirValueOnAShortFile)
{
    DataDir dir;
    std::mt19937 rng(18);
    for (int i = 0; i < 40; ++i) {
        std::vector<uint8_t> bytes(i % 8);
        for (uint8_t& b : bytes)
            b = uint8_t(rng());
        SourceFile in(dir, kSources[i % std::size(kSources)], bytes);
        if (!in.file.IsOpen())
            continue;
        Q_Color colour;
        colour.SetARGB(0x12345678);
        const int ok = colour.Read(in.file);
        EXPECT_EQ(bytes.size() >= 4 ? 1 : 0, ok) << bytes.size();
        EXPECT_EQ(ok ? GetU32(bytes, 0) : 0x12345678u, colour.packed) << bytes.size();
    }
}
