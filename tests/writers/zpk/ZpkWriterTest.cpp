/*
 * Builds archives with ZpkWriter and reads them back with a small independent reader, so the
 * writer is not checked against its own code. Layout walks from the preamble through the header,
 * the entries of both name sets, the name tables, the index arrays and the records, and notes
 * where the tables end. Unblock unpacks the name tables and packed entries through PK_Explode,
 * with Read and Write as its callbacks. The tests then look up entry fields through Layout::Entry.
 */
#include "ZpkWriter.h"

#include "pkware/PkExplode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

using zpk::Storage;
using zpk::ZpkWriter;

namespace {

uint32_t U32(const std::vector<uint8_t>& b, std::size_t at)
{
    // Only the top byte needs the cast: the others are promoted to int, and a shift by 24 could
    // reach its sign bit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

uint64_t U64(const std::vector<uint8_t>& b, std::size_t at)
{
    return U32(b, at) | uint64_t(U32(b, at + 4)) << 32;
}

// State shared by the two callbacks through the context pointer: the packed input with its read
// position, and the output collected so far.
struct Streams {
    const uint8_t* in;
    std::size_t size, position;
    std::vector<uint8_t> out;
};

// Gives at most what is left of the input and returns 0 at its end, so the decoder cannot read
// past the block.
unsigned int Read(char* buffer, unsigned int* size, void* context)
{
    auto& s = *static_cast<Streams*>(context);
    const std::size_t n = std::min<std::size_t>(*size, s.size - s.position);
    std::memcpy(buffer, s.in + s.position, n);
    s.position += n;
    return static_cast<unsigned int>(n);
}

void Write(char* buffer, unsigned int* size, void* context)
{
    auto& s = *static_cast<Streams*>(context);
    s.out.insert(s.out.end(), buffer, buffer + *size);
}

// The bytes a packed block at `at` stands for.
std::vector<uint8_t> Unblock(const std::vector<uint8_t>& b, std::size_t at)
{
    // A block starts with 12 bytes, of which the first two words are the stored and the unpacked
    // size; the data follows.
    const uint32_t stored = U32(b, at), unpacked = U32(b, at + 4);
    // Equal sizes mark a block kept as plain bytes, which must not go through the decoder.
    if (stored == unpacked)
        return std::vector<uint8_t>(b.begin() + at + 12, b.begin() + at + 12 + stored);
    auto work = std::make_unique<char[]>(PK_EXPLODE_WORK_SIZE);
    Streams s{b.data() + at + 12, stored, 0, {}};
    EXPECT_EQ(PK_Explode(Read, Write, work.get(), &s), PK_OK);
    EXPECT_EQ(s.out.size(), unpacked);
    return s.out;
}

// A table holds a count, its own total size including these two words, and then NUL-terminated
// names of two bytes per unit. Units outside ASCII are shown as '?'. Ending exactly at the table's
// size shows that the count and the size agree.
std::vector<std::string> Names(const std::vector<uint8_t>& table)
{
    std::vector<std::string> names;
    const uint32_t count = U32(table, 0);
    EXPECT_EQ(U32(table, 4), table.size());
    std::size_t at = 8;
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        for (; table[at] || table[at + 1]; at += 2)
            name += table[at] < 0x80 && !table[at + 1] ? char(table[at]) : '?';
        at += 2;
        names.push_back(name);
    }
    EXPECT_EQ(at, table.size());
    return names;
}

// Walks the layout of an archive the way its description reads.
struct Layout {
    std::size_t header = 0;
    uint32_t entries = 0, records = 0;
    std::vector<std::vector<std::string>> folders, files; // per set
    std::size_t tableEnd = 0;

    explicit Layout(const std::vector<uint8_t>& b)
    {
        // The preamble ends with the byte 0x1A, and the header begins right after it.
        header = std::find(b.begin(), b.end(), 0x1A) - b.begin() + 1;
        entries = U32(b, header + 4);
        records = U32(b, header + 8);
        // Skips the 32-byte header and both sets of 40-byte entries.
        std::size_t at = header + 32 + 2 * 40 * std::size_t(entries);
        // The order in the file is folders of both sets first, then files of both sets. Each
        // block's length is known only from its stored size, so they must be walked in turn.
        for (auto* list : {&folders, &files})
            for (int set = 0; set < 2; ++set) {
                list->push_back(Names(Unblock(b, at)));
                at += 12 + U32(b, at);
            }
        // Two counts, then that many 4-byte values, then the 8-byte records.
        const uint32_t a = U32(b, at), c = U32(b, at + 4);
        tableEnd = at + 8 + 4 * (std::size_t(a) + c) + 8 * std::size_t(records);
    }
    // Set 0's entries all come before set 1's, so with four entries, entry 0 of set 1 is the
    // fifth.
    std::size_t Entry(int set, uint32_t i) const
    {
        return header + 32 + 40 * (std::size_t(set) * entries + i);
    }
};

} // namespace

TEST(ZpkWriter, WritesThePreambleHeaderAndSortedTablesOfBothSets)
{
    ZpkWriter w;
    w.SetPreamble("Test archive\r\n");
    ASSERT_TRUE(w.Add("Units\\Soldier.mdl", "soldier"));
    ASSERT_TRUE(w.Add("units\\archer.mdl", "archer"));
    ASSERT_TRUE(w.Add("_first.txt", "no folder"));
    // The last argument gives the entry a different name in the second set; the other entries have
    // the same name in both.
    ASSERT_TRUE(w.Add("Buildings\\Keep\\keep.mdl", "keep", Storage::Auto, "b\\keep.mdl"));
    const std::vector<uint8_t> b = w.Build();

    EXPECT_EQ(std::string(b.begin(), b.begin() + 15), "Test archive\r\n\x1A");
    const Layout layout(b);
    EXPECT_EQ(U32(b, layout.header), 6u);
    EXPECT_EQ(layout.entries, 4u);
    EXPECT_EQ(layout.records, 0u);
    // Folders once each, whatever their case; '_' sorts before letters once they are folded.
    EXPECT_EQ(layout.folders[0], (std::vector<std::string>{"Buildings\\Keep", "Units"}));
    EXPECT_EQ(layout.folders[1], (std::vector<std::string>{"b", "Units"}));
    EXPECT_EQ(layout.files[0],
              (std::vector<std::string>{"_first.txt", "archer.mdl", "keep.mdl", "Soldier.mdl"}));

    // Entries sorted by folder, then file; no folder last.
    const uint32_t expected[4][2] = {{0, 2}, {1, 1}, {1, 3}, {0xFFFFFFFF, 0}};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(U32(b, layout.Entry(0, i) + 4), expected[i][0]) << i;
        EXPECT_EQ(U32(b, layout.Entry(0, i) + 8), expected[i][1]) << i;
    }
    // Both sets point at the same data: the keep is first in both.
    EXPECT_EQ(U64(b, layout.Entry(0, 0) + 24), U64(b, layout.Entry(1, 0) + 24));
}

TEST(ZpkWriter, StoresOrPacksEntriesAsAsked)
{
    const std::string text(5000, 'x');
    std::vector<uint8_t> noise(3000);
    // A fixed seed gives the same noise on each run, so the sizes do not vary.
    std::mt19937 rng(1);
    for (auto& c : noise)
        c = uint8_t(rng());

    ZpkWriter w;
    w.Add("a.txt", text);                           // auto: packs
    w.Add("b.bin", noise);                          // auto: does not shrink, stored
    w.Add("c.txt", text, Storage::Stored);          // stored
    w.Add("d.bin", noise, Storage::Packed);         // packed block, larger than the data
    w.Add("e.txt", std::string(), Storage::Packed); // empty stays stored
    const std::vector<uint8_t> b = w.Build();
    const Layout layout(b);

    struct Expect {
        uint32_t packed;
        std::vector<uint8_t> data;
    };
    const Expect expect[5] = {{1, std::vector<uint8_t>(text.begin(), text.end())},
                              {0, noise},
                              {0, std::vector<uint8_t>(text.begin(), text.end())},
                              {1, noise},
                              {0, {}}};
    for (uint32_t i = 0; i < 5; ++i) {
        const std::size_t e = layout.Entry(0, i);
        EXPECT_EQ(U32(b, e), expect[i].packed) << i;
        EXPECT_EQ(U32(b, e + 12), expect[i].data.size()) << i;
        const uint64_t offset = U64(b, e + 24);
        // Entry data may begin only after all the tables.
        EXPECT_GE(offset, layout.tableEnd);
        if (expect[i].packed) {
            // The entry's stored size does not count the block's 12 header bytes.
            EXPECT_EQ(U32(b, e + 16), U32(b, offset)) << i; // stored size = the block's
            EXPECT_TRUE(Unblock(b, offset) == expect[i].data) << i;
        } else {
            EXPECT_EQ(U32(b, e + 16), expect[i].data.size()) << i;
            EXPECT_TRUE(std::equal(expect[i].data.begin(), expect[i].data.end(), b.begin() + offset)) << i;
        }
    }
    // Makes sure Auto really shrank the repeated text, as a correct round trip alone would not
    // show it.
    EXPECT_LT(U32(b, layout.Entry(0, 0) + 16), 200u);
    // Forced packing keeps the packed form even when it is larger than the 3000 source bytes.
    EXPECT_GT(U32(b, layout.Entry(0, 3) + 16), noise.size());
}

TEST(ZpkWriter, RefusesDuplicateAndEmptyNames)
{
    ZpkWriter w;
    EXPECT_TRUE(w.Add("Sound\\hit.wav", "1"));
    EXPECT_FALSE(w.Add("SOUND\\HIT.WAV", "2"));
    // The first name is free, but the second set already has this one, ignoring case. A clash in
    // either set refuses the entry.
    EXPECT_FALSE(w.Add("other.wav", "3", Storage::Auto, "sound\\Hit.wav"));
    EXPECT_TRUE(w.Add("hit.wav", "4")); // the same file name in no folder is another entry
    EXPECT_FALSE(w.Add("", "5"));
    // A name ending in a separator has a folder but no file name.
    EXPECT_FALSE(w.Add("Sound\\", "6"));
    // Refused calls leave nothing behind; only the two accepted entries count.
    EXPECT_EQ(w.EntryCount(), 2u);
}

TEST(ZpkWriter, WritesIndexArraysAndRecords)
{
    ZpkWriter w;
    w.Add("a", "A");
    w.SetIndexArrays({7, 8}, {9});
    w.SetRecords({{1, 2, 3, 4, 5, 6, 7, 8}});
    const std::vector<uint8_t> b = w.Build();
    const Layout layout(b);
    EXPECT_EQ(layout.records, 1u);
    // One record of 8 bytes ends the tables. Before it come three 4-byte values and the two
    // counts, so the counts start 12 + 8 = 20 bytes earlier.
    const std::size_t records = layout.tableEnd - 8;
    EXPECT_EQ(U32(b, records - 20), 2u);
    EXPECT_EQ(U32(b, records - 16), 1u);
    EXPECT_EQ(U32(b, records - 12), 7u);
    EXPECT_EQ(U32(b, records - 4), 9u);
    EXPECT_EQ(b[records + 7], 8);
    // The only entry's data starts directly where the tables end.
    EXPECT_EQ(U64(b, layout.Entry(0, 0) + 24), layout.tableEnd);
}
