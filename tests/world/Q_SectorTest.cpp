/*
 * Checks how a sector is made from a region and how its record is written and read. SetFromRegion
 * copies the region's values, turns border tiles into indices for a given map width, and derives
 * one portal for each neighbour. The record holds a marker, the fixed fields, the neighbours and
 * then the portals; a record with another first word ends after its neighbours. Most tests use one
 * 3 by 3 region and differ in the neighbours they add to it, and the expected bytes are put
 * together by hand from the same fields.
 */
#include "Q_Sector.h"

#include "AllocationWatch.h"
#include "Mutations.h"
#include "Q_Region.h"
#include "RecordFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Region 0 over tiles x 2..4, y 3..5 of a map 10 tiles wide.
void MakeRegion(Q_Region& region)
{
    region.id = 0;
    region.group = 3;
    // The middle of the tiles in world units: x 2..4 covers 4 to 10, so 7, and y 3..5 covers 6 to
    // 12, so 9.
    region.centroid = Q_Vec3(7.0f, 9.0f, 1.075f);
    region.color = Q_Color(1.0f, 0.0f, 0.0f, 0.5f);
    region.cellCount = 9;
    region.minX = 2;
    region.maxX = 4;
    region.minY = 3;
    region.maxY = 5;
    for (uint32_t y = 3; y <= 5; ++y)
        for (uint32_t x = 2; x <= 4; ++x)
            region.cells.AddTail({x, y});
}

// A neighbour entry with the tiles of a straight line from (x0, y0) to (x1, y1).
void AddNeighbor(Q_Region& region, uint32_t id, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
{
    Q_RegionNeighbor entry;
    entry.id = id;
    // Tiles are added row by row with both ends included, and their order is the order in which
    // the sector's indices are expected. A line has x0 equal to x1 or y0 equal to y1; a single
    // tile has both.
    for (uint32_t y = y0; y <= y1; ++y)
        for (uint32_t x = x0; x <= x1; ++x)
            entry.cells.AddTail({x, y});
    region.neighbors.AddTail(entry);
}

struct Segment {
    float ax, ay, bx, by;
    // The floats are compared exactly, which works because portal ends lie on whole grid lines.
    bool operator==(const Segment&) const = default;
};

// Lets a failed comparison print the two segments as coordinates. It stands in the same namespace
// as Segment so that the test library can find it.
std::ostream& operator<<(std::ostream& out, const Segment& s)
{
    return out << "(" << s.ax << "," << s.ay << ")-(" << s.bx << "," << s.by << ")";
}

Segment SegmentOf(const Q_SectorPortal& portal)
{
    return {portal.ax, portal.ay, portal.bx, portal.by};
}

// The fixed part of a record as written, without its leading marker.
ByteWriter FixedFields(const Q_Sector& s)
{
    // Sixteen values of 4 bytes, 64 in all. The order must match the record's, since the tests
    // compare these bytes with what Write produced.
    ByteWriter out;
    out.U32(s.id).U32(s.group).U32(s.neighborCount);
    out.F32(s.centroid.x).F32(s.centroid.y).F32(s.centroid.z);
    out.F32(s.color.r).F32(s.color.g).F32(s.color.b).F32(s.color.a).U32(s.color.packed);
    out.U32(s.cellCount).U32(s.minX).U32(s.maxX).U32(s.minY).U32(s.maxY);
    return out;
}

} // namespace

TEST(Q_Sector, StartsEmpty)
{
    Q_Sector sector;
    EXPECT_EQ(sector.id, 0xffffu);
    EXPECT_EQ(sector.group, 0xffffu);
    EXPECT_EQ(sector.neighborCount, 0u);
    EXPECT_EQ(sector.neighbors, nullptr);
    EXPECT_EQ(sector.portals, nullptr);
}

TEST(Q_Sector, CopiesTheRegionAndItsBorderTilesAsIndices)
{
    Q_Region region;
    MakeRegion(region);
    AddNeighbor(region, 4, 5, 2, 5, 6); // the column to the right, a row beyond each end
    AddNeighbor(region, 1, 1, 2, 5, 2); // the row below
    Q_Sector sector;
    sector.SetFromRegion(region, 10);
    EXPECT_EQ(sector.id, 0u);
    EXPECT_EQ(sector.group, 3u);
    EXPECT_EQ(sector.centroid.x, 7.0f);
    EXPECT_EQ(sector.centroid.z, 1.075f);
    EXPECT_EQ(sector.color.packed, region.color.packed);
    EXPECT_EQ(sector.color.a, region.color.a);
    EXPECT_EQ(sector.cellCount, 9u);
    EXPECT_EQ((std::vector<uint32_t>{sector.minX, sector.maxX, sector.minY, sector.maxY}),
              (std::vector<uint32_t>{2, 4, 3, 5}));
    ASSERT_EQ(sector.neighborCount, 2u);
    EXPECT_EQ(sector.neighbors[0].id, 4u);
    // A region alone does not know its neighbours' centroids, so the distance is still zero after
    // the copy.
    EXPECT_EQ(sector.neighbors[0].distance, 0.0f);
    // Each index is y * 10 + x for column 5, so rows 2 to 6 give 25 to 65. The tiles beyond the
    // region's ends are kept here; only the portal is cut to the common extent.
    EXPECT_EQ(std::vector<uint16_t>(sector.neighbors[0].cells, sector.neighbors[0].cells + 5),
              (std::vector<uint16_t>{25, 35, 45, 55, 65}));
    EXPECT_EQ(sector.neighbors[1].id, 1u);
    ASSERT_EQ(sector.neighbors[1].cellCount, 5u);
    EXPECT_EQ(sector.neighbors[1].cells[0], 21);
    ASSERT_NE(sector.portals, nullptr);
    EXPECT_EQ(sector.portals[0].id, 4u);
    EXPECT_EQ(sector.portals[1].id, 1u);

    // Copying again starts afresh.
    Q_Region lone;
    MakeRegion(lone);
    // The lone region has no neighbours, so lists left over from the first copy would show up as
    // pointers that are not null.
    sector.SetFromRegion(lone, 10);
    EXPECT_EQ(sector.neighborCount, 0u);
    EXPECT_EQ(sector.neighbors, nullptr);
    EXPECT_EQ(sector.portals, nullptr);
}

TEST(Q_Sector, PortalsLieOnTheGridLineBetweenTheRegionsOverTheirCommonExtent)
{
    struct Case {
        std::string what;
        uint32_t x0, y0, x1, y1; // the neighbour's border tiles
        Segment expected;
    };
    // The sector covers x 2..4, y 3..5: world x 4..10, y 6..12.
    const std::vector<Case> cases = {
        {"below, reaching past both ends", 1, 2, 5, 2, {4, 6, 10, 6}},
        {"above, over part of the top", 3, 6, 5, 6, {6, 12, 10, 12}},
        {"left, reaching past both ends", 1, 2, 1, 6, {4, 12, 4, 6}},
        {"right, reaching past both ends", 5, 2, 5, 6, {10, 12, 10, 6}},
        {"right, beside the middle row", 5, 4, 5, 4, {10, 10, 10, 8}},
        {"lower-left corner", 1, 2, 1, 2, {4, 6, 4, 6}},
        {"upper-right corner", 5, 6, 5, 6, {10, 12, 10, 12}},
        {"lower-right corner", 5, 2, 5, 2, {10, 6, 10, 6}},
    };
    for (const Case& c : cases) {
        Q_Region region;
        MakeRegion(region);
        AddNeighbor(region, 1, c.x0, c.y0, c.x1, c.y1);
        Q_Sector sector;
        sector.SetFromRegion(region, 10);
        ASSERT_NE(sector.portals, nullptr) << c.what;
        EXPECT_EQ(SegmentOf(sector.portals[0]), c.expected) << c.what;
    }
}

TEST(Q_Sector, ASectorWithoutNeighboursWrites68BytesAndNoPortals)
{
    Q_Region region;
    MakeRegion(region);
    Q_Sector sector;
    sector.SetFromRegion(region, 10);
    RecordFile file;
    ASSERT_EQ(file.Save([&](Q_File& f) { return sector.Write(f); }), 1);
    const std::vector<uint8_t> expected =
        ByteWriter().U32(0xFFFFFFFEu).Append(FixedFields(sector).bytes).bytes;
    ASSERT_EQ(expected.size(), 68u);
    EXPECT_EQ(file.Bytes(), expected);
    // The colour's float channels come first, then the packed word.
    EXPECT_EQ(mutation::GetU32(file.Bytes(), 44), 0x80FF0000u);
}

TEST(Q_Sector, WritesNeighboursThenPortalsByteForByteAndReadsThemBack)
{
    Q_Region region;
    MakeRegion(region);
    AddNeighbor(region, 4, 5, 2, 5, 6);
    AddNeighbor(region, 1, 1, 2, 2, 2);
    Q_Sector sector;
    sector.SetFromRegion(region, 10);
    // Set by hand, since the copy leaves them at zero. Both values are exact in binary, so they
    // can be compared without a tolerance.
    sector.neighbors[0].distance = 2.5f;
    sector.neighbors[1].distance = 0.75f;
    RecordFile file;
    ASSERT_EQ(file.Save([&](Q_File& f) { return sector.Write(f); }), 1);
    ByteWriter expected;
    expected.U32(0xFFFFFFFEu).Append(FixedFields(sector).bytes);
    // A neighbour is written as id, distance and tile count, followed by 16-bit tile indices.
    expected.U32(4).F32(2.5f).U32(5).U16(25).U16(35).U16(45).U16(55).U16(65);
    expected.U32(1).F32(0.75f).U32(2).U16(21).U16(22);
    expected.U32(4).F32(10).F32(12).F32(10).F32(6);
    // The second neighbour covers x 1..2 of the row below. Only column 2 is shared, so its portal
    // runs from 4 to 6 on the line y = 6.
    expected.U32(1).F32(4).F32(6).F32(6).F32(6);
    EXPECT_EQ(file.Bytes(), expected.bytes);

    Q_Sector loaded;
    ASSERT_EQ(file.Load([&](Q_File& f) { return loaded.Read(f); }), 1);
    EXPECT_EQ(FixedFields(loaded).bytes, FixedFields(sector).bytes);
    ASSERT_EQ(loaded.neighborCount, 2u);
    EXPECT_EQ(loaded.neighbors[1].distance, 0.75f);
    ASSERT_EQ(loaded.neighbors[1].cellCount, 2u);
    EXPECT_EQ(loaded.neighbors[1].cells[1], 22);
    ASSERT_NE(loaded.portals, nullptr);
    EXPECT_EQ(SegmentOf(loaded.portals[0]), SegmentOf(sector.portals[0]));
    EXPECT_EQ(loaded.portals[1].id, 1u);
}

TEST(Q_Sector, ARecordWithoutTheMarkerEndsAfterItsNeighbours)
{
    Q_Sector model;
    model.id = 2;
    model.group = 0;
    model.neighborCount = 1;
    // Two records of the older form back to back: each is read without
    // portals, and the second starts right after the first one's neighbour.
    ByteWriter bytes;
    // The leading 0, like the 123 of the second record, is not the marker. This record takes 4 +
    // 64 + 12 + 2 = 82 bytes, so the second one starts at offset 82.
    bytes.U32(0).Append(FixedFields(model).bytes).U32(7).F32(1.5f).U32(1).U16(33);
    model.id = 7;
    bytes.U32(123).Append(FixedFields(model).bytes).U32(2).F32(1.5f).U32(0);
    RecordFile file;
    file.SetBytes(bytes.bytes);
    Q_Sector first, second;
    for (const bool inMemory : {false, true}) {
        SCOPED_TRACE(inMemory ? "from memory" : "from the disk");
        // The && keeps the order: the second record is read only if the first succeeded, from
        // where that one stopped. The same two sectors serve both rounds, so the later round also
        // reads over sectors already filled.
        ASSERT_EQ(file.Load(inMemory, [&](Q_File& f) { return first.Read(f) && second.Read(f) ? 1 : 0; }), 1);
        EXPECT_EQ(first.id, 2u);
        EXPECT_EQ(first.portals, nullptr);
        ASSERT_EQ(first.neighborCount, 1u);
        EXPECT_EQ(first.neighbors[0].id, 7u);
        EXPECT_EQ(first.neighbors[0].cells[0], 33);
        EXPECT_EQ(second.id, 7u);
        EXPECT_EQ(second.portals, nullptr);
        EXPECT_EQ(second.neighbors[0].id, 2u);
        EXPECT_EQ(second.neighbors[0].cellCount, 0u);
    }

    // Written again, a sector without portals keeps the older form, so the
    // record still reads (a portal block it does not have cannot follow).
    ASSERT_EQ(file.Save([&](Q_File& f) { return first.Write(f); }), 1);
    const std::vector<uint8_t> again = file.Bytes();
    EXPECT_EQ(std::vector<uint8_t>(again.begin() + 4, again.end()),
              std::vector<uint8_t>(bytes.bytes.begin() + 4, bytes.bytes.begin() + 82));
    // Any first word but the marker will do, which is why the comparison above leaves out the
    // first 4 bytes.
    EXPECT_NE(mutation::GetU32(again, 0), 0xFFFFFFFEu);
    Q_Sector reread;
    ASSERT_EQ(file.Load([&](Q_File& f) { return reread.Read(f); }), 1);
    EXPECT_EQ(reread.portals, nullptr);
    EXPECT_EQ(reread.neighbors[0].cells[0], 33);
}

TEST(Q_Sector, EveryDamagedCopyReadsOrFailsWithoutLargeRequests)
{
    Q_Region region;
    MakeRegion(region);
    AddNeighbor(region, 4, 5, 2, 5, 6);
    AddNeighbor(region, 1, 1, 2, 2, 2);
    Q_Sector sector;
    sector.SetFromRegion(region, 10);
    RecordFile file;
    ASSERT_EQ(file.Save([&](Q_File& f) { return sector.Write(f); }), 1);
    const std::vector<uint8_t> good = file.Bytes();

    mutation::MutationPlan plan;
    plan.seed = 1431;
    plan.fields = {0, 12, 76, 100}; // marker, neighbour count, both tile counts
    for (const mutation::Mutant& mutant : mutation::Mutants(good, plan))
        for (const bool inMemory : {false, true}) {
            file.SetBytes(mutant.bytes);
            Q_Sector loaded;
            int ok = -1;
            const AllocationStats stats =
                Measure([&] { ok = file.Load(inMemory, [&](Q_File& f) { return loaded.Read(f); }); });
            // The undamaged record has 146 bytes, which allows a single request of up to 548
            // bytes. A neighbour or tile count changed to a huge number must therefore fail before
            // memory is requested for it.
            EXPECT_LE(stats.largest, 2 * mutant.bytes.size() + 256) << mutant.what;
            // After a failed read nothing is expected of the arrays, so only sectors read in full
            // go on to the loops.
            if (ok != 1)
                continue;
            // What was read is whole: every array holds its count.
            for (uint32_t k = 0; k < loaded.neighborCount; ++k)
                for (uint32_t i = 0; i < loaded.neighbors[k].cellCount; ++i)
                    (void)loaded.neighbors[k].cells[i];
        }
}
