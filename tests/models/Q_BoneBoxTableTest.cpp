/*
 * Checks how a bone box table is read from a file and looked up by group and box index. The tests
 * describe a table as plain records, have the writer turn it into bytes, put those in a temporary
 * file and let the table read them back through Q_File. Good input must come back field by field
 * with the file left just past the table. Input that fails to read must leave the table empty, and
 * damaged input must not cause allocations out of proportion to its size.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "AllocationWatch.h"
#include "BoneBoxWriter.h"
#include "Mutations.h"
#include "Q_BoneBoxTable.h"
#include "Q_File.h"
#include "TempDir.h"
#include "TestFiles.h"

using models::BoneBoxRecord;
using models::BoneBoxTableFile;

namespace {

// The first half extent serves as a label that tells the boxes apart after reading.
BoneBoxRecord Box(float halfX, uint32_t attach, int32_t bone, uint32_t useRotation)
{
    BoneBoxRecord box;
    box.attachKind = attach;
    box.bone = bone;
    box.useRotation = useRotation;
    // Differs from the 0xFFFFFFFF of a fresh box, so a field that was never read would show.
    box.reserved2 = 7;
    box.halfExtents = {halfX, 2.0f, 3.0f};
    box.centre = {4.0f, 5.0f, 6.0f};
    // The scalar part comes first: this reads back as w = 0 and x = 1, a half turn about x.
    box.rotation = {0.0f, 1.0f, 0.0f, 0.0f};
    return box;
}

// Three groups: two boxes, none, one box.
BoneBoxTableFile ThreeGroups()
{
    BoneBoxTableFile table;
    table.groups = {{Box(1.0f, 1, 2, 1), Box(1.5f, 0, -1, 0)}, {}, {Box(9.0f, 1, 0, 0)}};
    return table;
}

// Reads the table from a file that holds only it, followed by a marker word
// that shows where the reading stopped.
struct TableFile {
    // Declared before the file so that it is destroyed after it, as members go in reverse order.
    TempDir dir;
    Q_File file;

    bool Open(std::vector<uint8_t> bytes)
    {
        // 0xDEADBEEF in little-endian byte order.
        bytes.insert(bytes.end(), {0xEF, 0xBE, 0xAD, 0xDE});
        WriteBytes(dir / "t.bin", bytes);
        return file.OpenRead(Q_String(EnginePathText(dir / "t.bin").c_str()));
    }
    // Returns 0 when fewer than four bytes are left, so reading too far can't pass for the marker.
    uint32_t NextWord()
    {
        uint32_t word = 0;
        return file.Read(&word, 4, 1) ? word : 0;
    }
};

// What an empty table looks like from outside, whether it read a group count of zero or failed to
// read.
void ExpectEmpty(const Q_BoneBoxTable& table)
{
    EXPECT_FALSE(table.IsValid());
    EXPECT_EQ(table.GetGroupCount(), 0u);
    Q_BoneBox box;
    EXPECT_FALSE(table.GetBox(0, 0, box));
}

} // namespace

TEST(Q_BoneBox, AFreshBoxFollowsNothing)
{
    Q_BoneBox box;
    EXPECT_EQ(box.GetVersion(), 100u);
    EXPECT_EQ(box.GetAttachKind(), 0u);
    EXPECT_EQ(box.GetBone(), -1);
    EXPECT_EQ(box.GetReserved2(), 0xFFFFFFFFu);
    EXPECT_EQ(box.GetUseRotation(), 0u);
    EXPECT_FALSE(box.FollowsBone());
    EXPECT_EQ(box.box.halfExtents.x, 0.0f);
    EXPECT_EQ(box.box.rotation.w, 1.0f);
}

TEST(Q_BoneBoxTable, ReadsGroupsAndBoxesAsWritten)
{
    TableFile f;
    ASSERT_TRUE(f.Open(models::WriteBoneBoxTable(ThreeGroups())));
    Q_BoneBoxTable table;
    ASSERT_TRUE(table.Read(f.file));
    EXPECT_EQ(f.NextWord(), 0xDEADBEEFu);
    EXPECT_TRUE(table.IsValid());
    EXPECT_EQ(table.GetVersion(), 100u);
    ASSERT_EQ(table.GetGroupCount(), 3u);
    EXPECT_EQ(table.GetBoxCount(0), 2u);
    EXPECT_EQ(table.GetBoxCount(1), 0u);
    EXPECT_EQ(table.GetBoxCount(2), 1u);
    // A group index past the end counts as a group without boxes.
    EXPECT_EQ(table.GetBoxCount(3), 0u);

    Q_BoneBox box;
    ASSERT_TRUE(table.GetBox(0, 0, box));
    EXPECT_EQ(box.GetAttachKind(), 1u);
    EXPECT_EQ(box.GetBone(), 2);
    EXPECT_EQ(box.GetUseRotation(), 1u);
    EXPECT_EQ(box.GetReserved2(), 7u);
    EXPECT_TRUE(box.FollowsBone());
    EXPECT_EQ(box.box.halfExtents.x, 1.0f);
    EXPECT_EQ(box.box.halfExtents.z, 3.0f);
    EXPECT_EQ(box.box.centre.y, 5.0f);
    EXPECT_EQ(box.box.rotation.w, 0.0f);
    EXPECT_EQ(box.box.rotation.x, 1.0f);
    ASSERT_TRUE(table.GetBox(0, 1, box));
    EXPECT_FALSE(box.FollowsBone());
    // The empty group holds nothing; the third group's box follows directly.
    ASSERT_TRUE(table.GetBox(2, 0, box));
    EXPECT_EQ(box.box.halfExtents.x, 9.0f);
    EXPECT_EQ(box.GetBone(), 0);
}

TEST(Q_BoneBoxTable, BoxesThatDoNotExistLeaveTheOutBoxAlone)
{
    TableFile f;
    ASSERT_TRUE(f.Open(models::WriteBoneBoxTable(ThreeGroups())));
    Q_BoneBoxTable table;
    ASSERT_TRUE(table.Read(f.file));
    Q_BoneBox out;
    // No box in the table has this value, so any write to the out box would show.
    out.box.halfExtents.x = 42.0f;
    // In turn: one past the last box of a group, a box in an empty group, one past the last group,
    // and the largest index.
    const uint32_t missing[][2] = {{0, 2}, {1, 0}, {3, 0}, {0xFFFFFFFFu, 0}};
    for (const auto& m : missing) {
        EXPECT_FALSE(table.GetBox(m[0], m[1], out));
        EXPECT_EQ(out.box.halfExtents.x, 42.0f);
    }
}

TEST(Q_BoneBoxTable, AGroupCountOfZeroIsAnEmptyTable)
{
    TableFile f;
    ASSERT_TRUE(f.Open(models::WriteBoneBoxTable(BoneBoxTableFile{})));
    Q_BoneBoxTable table;
    // Reading succeeds here although the table then reports itself as not valid; callers can't
    // take the two for the same answer.
    ASSERT_TRUE(table.Read(f.file));
    EXPECT_EQ(f.NextWord(), 0xDEADBEEFu);
    ExpectEmpty(table);
}

TEST(Q_BoneBoxTable, ReadingAgainReplacesTheTable)
{
    TableFile f;
    std::vector<uint8_t> bytes = models::WriteBoneBoxTable(ThreeGroups());
    // The second table lies directly behind the first, so the second Read finds it only if the
    // first one stopped at the exact end.
    models::AppendBoneBoxTable(bytes, BoneBoxTableFile{});
    ASSERT_TRUE(f.Open(bytes));
    Q_BoneBoxTable table;
    ASSERT_TRUE(table.Read(f.file));
    ASSERT_TRUE(table.Read(f.file));
    ExpectEmpty(table);
}

TEST(Q_BoneBoxTable, WrongVersionsAndShortTablesFailEmpty)
{
    const struct {
        const char* what;
        BoneBoxTableFile table;
        size_t cut; // bytes dropped from the end (before the marker)
    } cases[] = {
        {"table version 101",
         [] {
             BoneBoxTableFile t = ThreeGroups();
             t.version = 101;
             return t;
         }(),
         0},
        {"box version 0",
         [] {
             BoneBoxTableFile t = ThreeGroups();
             // The bad version sits in the last box, so the boxes before it are already good when
             // the read fails and still must not remain visible.
             t.groups[2][0].version = 0;
             return t;
         }(),
         0},
        {"last box cut short", ThreeGroups(), 1},
        {"huge group count",
         [] {
             BoneBoxTableFile t = ThreeGroups();
             // The count claims far more groups than the three whose data follows.
             t.groupCount = 0xFFFFFFFFu;
             return t;
         }(),
         0},
        {"huge box count",
         [] {
             BoneBoxTableFile t = ThreeGroups();
             // At 64 bytes a record this count would ask for about 128 GiB, while the file holds a
             // single box for that group.
             t.boxCounts = std::vector<uint32_t>{2, 0, 0x7FFFFFFFu};
             return t;
         }(),
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = models::WriteBoneBoxTable(c.table);
        bytes.resize(bytes.size() - c.cut);
        // Without the marker: a cut file must end inside the table.
        TempDir dir;
        WriteBytes(dir / "t.bin", bytes);
        Q_File file;
        ASSERT_TRUE(file.OpenRead(Q_String(EnginePathText(dir / "t.bin").c_str())));
        Q_BoneBoxTable table;
        EXPECT_FALSE(table.Read(file));
        ExpectEmpty(table);
    }
}

TEST(Q_BoneBoxTable, DamagedCopiesFailOrReadWithoutOutsizedAllocations)
{
    const std::vector<uint8_t> good = models::WriteBoneBoxTable(ThreeGroups());
    mutation::MutationPlan plan;
    plan.seed = 71;
    plan.fields = {4, 8, 12, 16, 20, 24, 28};
    TempDir dir;
    // A mutant may still be a readable table, for instance when only a coordinate changed, so both
    // outcomes are accepted and each has its own check.
    for (const mutation::Mutant& mutant : mutation::Mutants(good, plan)) {
        WriteBytes(dir / "t.bin", mutant.bytes);
        Q_File file;
        // Only a mutant without bytes may fail to open; it still goes through Read below.
        ASSERT_TRUE(file.OpenInMemory(Q_String(EnginePathText(dir / "t.bin").c_str()), nullptr, 0) ||
                    mutant.bytes.empty());
        Q_BoneBoxTable table;
        bool read = false;
        // Only Read is measured; loading the file into memory happens before and doesn't count. A
        // mutant of 200 bytes may cost at most 4 * 200 + 64 = 864 bytes.
        const AllocationStats stats = Measure([&] { read = table.Read(file); });
        // A stored box of 60 bytes becomes a 64-byte record; a group costs a
        // count and a pointer for its 4 stored bytes.
        EXPECT_LE(stats.total, 4 * mutant.bytes.size() + 64) << mutant.what;
        if (!read) {
            ExpectEmpty(table);
            continue;
        }
        // After a successful read, every box that the counts promise must be reachable.
        Q_BoneBox box;
        for (uint32_t g = 0; g < table.GetGroupCount(); ++g)
            for (uint32_t b = 0; b < table.GetBoxCount(g); ++b)
                EXPECT_TRUE(table.GetBox(g, b, box));
    }
}
