// A save does again only what changed since the level was read or last
// saved: the region maps the open read stand for their build while the
// ground and the grids are as the file had them, and the mini-map is drawn
// again only when its picture's sources changed.  The bytes written are those
// of a save that built and drew everything afresh.
#include "WedDoc.h"

#include "NewLevelFixture.h"
#include "TestFiles.h"

#include "Q_MiniMap.h"
#include "Q_PathGrid.h"
#include "Q_RegionMap.h"
#include "Q_Terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Fixture for the save tests. SaveAndOpen puts the document in the state they start from, with
// region maps read from a file. Describe and Regions turn those maps into text that can be
// compared, and the mini-map helpers set the saved picture against a newly drawn one.
class CWedDocSave : public NewLevelFixture {
  protected:
    // A playable level with a ridge across part of the map, saved as
    // "first.vmp" and opened again.
    void SaveAndOpen()
    {
        DocFixture_MakePlayable(*m_doc);
        Q_Terrain& terrain = *m_doc->GetTerrain();
        // Raises 25 vertices in column 32, rows 20 to 44. The heights are written straight into
        // the vertex array, so the patches are refreshed afterwards and before the save.
        for (uint32_t row = 20; row <= 44; ++row)
            terrain.m_pVertices[32 + row * terrain.m_nVertexColumns].height = 20.0f;
        terrain.RefreshAllPatches(1, 0);
        ASSERT_EQ(m_doc->OnSaveDocument(LevelPath("first.vmp")), 1)
            << (m_boxes->Texts().empty() ? "" : m_boxes->Texts().front());
        // The open replaces the maps the save left in memory with those read from the file, which
        // is the state the tests are about.
        ASSERT_EQ(m_doc->OnOpenDocument(LevelPath("first.vmp")), 1);
        // Later checks that no message appeared should see only messages from the saves that
        // follow.
        m_boxes->Clear();
    }
    std::string Bytes(const char* name) const { return ReadBytes(Folder() / "Levels" / name); }
    // Where two saved files first differ; empty when they are the same.
    std::string Difference(const char* a, const char* b) const
    {
        const std::string x = Bytes(a), y = Bytes(b);
        if (x == y)
            return {};
        // If one file is the beginning of the other, the loop stops at the shorter length, and
        // that is the offset reported.
        size_t at = 0;
        while (at < x.size() && at < y.size() && x[at] == y[at])
            ++at;
        return std::string(a) + " (" + std::to_string(x.size()) + " bytes) and " + b + " (" +
               std::to_string(y.size()) + " bytes) differ from byte " + std::to_string(at);
    }

    // Everything a region map holds that the file stores, as text.
    static std::string Describe(const Q_RegionMap& map)
    {
        const auto number = [](float value) {
            char text[32];
            // Hexadecimal output is exact, so a change in the last bit of a float shows up, where
            // std::to_string would round it away. A NaN becomes text as well and can be compared,
            // though as a float it would not equal itself.
            std::snprintf(text, sizeof text, "%a", double(value));
            return std::string(text);
        };
        std::string text = std::to_string(map.GetWidth()) + "x" + std::to_string(map.GetHeight()) + ":";
        for (uint32_t i = 0; i < map.GetSectorCount(); ++i) {
            const Q_Sector& s = map.m_pSectors[i];
            text += " [" + std::to_string(s.id) + " " + std::to_string(s.group) + " " +
                    std::to_string(s.minX) + "-" + std::to_string(s.maxX) + "," + std::to_string(s.minY) +
                    "-" + std::to_string(s.maxY) + " " + std::to_string(s.neighborCount) + " " +
                    std::to_string(s.cellCount) + " at " + number(s.centroid.x) + "," + number(s.centroid.y) +
                    "," + number(s.centroid.z) + " colour " + std::to_string(s.color.packed);
            // neighbors and portals run in parallel: entry k of both belongs to the same border.
            // The portal array can be null, and then only the neighbour is described.
            for (uint32_t k = 0; k < s.neighborCount; ++k) {
                const Q_SectorNeighbor& neighbor = s.neighbors[k];
                text += " (" + std::to_string(neighbor.id) + " " + number(neighbor.distance) + ":";
                for (uint32_t c = 0; c < neighbor.cellCount; ++c)
                    text += " " + std::to_string(neighbor.cells[c]);
                if (s.portals) {
                    const Q_SectorPortal& portal = s.portals[k];
                    text += " portal " + std::to_string(portal.id) + " " + number(portal.ax) + "," +
                            number(portal.ay) + "," + number(portal.bx) + "," + number(portal.by);
                }
                text += ")";
            }
            text += "]";
        }
        // The ids of the tiles come last, so two maps with equal regions but a different partition
        // of the tiles still differ.
        for (uint16_t id : RegionIds(map))
            text += " " + std::to_string(id);
        return text;
    }
    // The region maps of categories 0, 2 and 3 and the region heights.
    std::vector<std::string> Regions() const
    {
        const Q_World& world = m_doc->m_World;
        std::vector<std::string> out;
        for (int32_t i : {0, 2, 3})
            out.push_back(Describe(*world.GetRegionMap(i)));
        std::string heights;
        for (uint32_t i = 0; i < world.m_nRegionHeightCount; ++i)
            heights += " " + std::to_string(world.m_pRegionHeights[i]);
        out.push_back(heights);
        return out;
    }

    // The region id of every tile of the category's map.
    static std::vector<uint16_t> RegionIds(const Q_RegionMap& map)
    {
        std::vector<uint16_t> ids;
        // GetAt takes a position in world units. A tile is 2 units wide, so 2x + 1 is its middle:
        // tile 3 is read at 7. The rows follow one another, so tile (x, y) ends up at index y *
        // width + x.
        for (uint32_t y = 0; y < map.GetHeight(); ++y)
            for (uint32_t x = 0; x < map.GetWidth(); ++x)
                ids.push_back(map.GetGrid().GetAt(2.0f * float(x) + 1.0f, 2.0f * float(y) + 1.0f));
        return ids;
    }
    static void SetRegionIds(Q_RegionMap& map, const std::vector<uint16_t>& ids)
    {
        // Takes the ids in the order RegionIds returns them, so a test can read them, change one
        // and put them back. The regions themselves are left alone and may then disagree with the
        // grid.
        map.m_Grid.Build(map.GetWidth(), map.GetHeight(), ids.data());
    }

    // The mini-map block a fresh drawing of the level gives.
    std::vector<uint16_t> FreshMiniMap()
    {
        Q_World& world = m_doc->m_World;
        // StoreInWorld writes over the world's mini-map block, so the block is copied first and
        // put back at the end. The level then still holds the picture of its last save.
        const std::vector<uint16_t> kept(world.m_miniMap, world.m_miniMap + std::size(world.m_miniMap));
        Q_MiniMap miniMap;
        // These are EXPECT and not ASSERT because a fatal assertion can only be used in a function
        // that returns void.
        EXPECT_EQ(miniMap.Build(world, Q_World::kMiniMapSide, m_doc->GetTerrain()), 1);
        EXPECT_EQ(miniMap.StoreInWorld(world), 1);
        std::vector<uint16_t> fresh(world.m_miniMap, world.m_miniMap + std::size(world.m_miniMap));
        std::copy(kept.begin(), kept.end(), world.m_miniMap);
        return fresh;
    }
    std::vector<uint16_t> SavedMiniMap() const
    {
        const Q_World& world = m_doc->m_World;
        return std::vector<uint16_t>(world.m_miniMap, world.m_miniMap + std::size(world.m_miniMap));
    }
};

} // namespace

TEST_F(CWedDocSave, TheFirstSaveAfterAnOpenKeepsTheRegionMapsTheLevelHeld)
{
    SaveAndOpen();
    // A failed ASSERT inside SaveAndOpen leaves only that helper, so the test has to stop itself.
    if (HasFatalFailure())
        return;
    const Q_Sector* sectors[4] = {};
    // The address of each sector array is noted. If it is the same after the save, the map was not
    // replaced. Index 1 stays null, as category 1 is not looked at here.
    for (int32_t i : {0, 2, 3})
        sectors[i] = m_doc->m_World.GetRegionMap(i)->m_pSectors;
    const std::vector<std::string> stored = Regions();
    // A detail no check reads (a region's display colour, any finite one),
    // changed by hand, shows whether the map was kept or built again.
    Q_Color& marked = m_doc->m_World.GetRegionMap(3)->m_pSectors[0].color;
    const Q_Color colour = marked;
    marked = Q_Color(0.25f, 0.75f, 0.125f, 0.5f);
    ASSERT_EQ(m_doc->OnSaveDocument(LevelPath("marked.vmp")), 1);
    EXPECT_TRUE(m_boxes->Texts().empty());
    for (int32_t i : {0, 2, 3})
        EXPECT_EQ(m_doc->m_World.GetRegionMap(i)->m_pSectors, sectors[i]) << "category " << i;
    // The colour is read through the map again and not through the reference taken above, which
    // could dangle if the save had replaced the sector array.
    EXPECT_EQ(m_doc->m_World.GetRegionMap(3)->m_pSectors[0].color.r, 0.25f);
    // With the old colour back, second.vmp holds the maps as the file had them and can be compared
    // with third.vmp.
    m_doc->m_World.GetRegionMap(3)->m_pSectors[0].color = colour;
    ASSERT_EQ(m_doc->OnSaveDocument(LevelPath("second.vmp")), 1);
    EXPECT_EQ(Regions(), stored);

    // What they stand for: the maps a build from the grids gives.
    m_doc->m_World.ForgetRegionBuilds();
    // After the builds are forgotten, this save can no longer lean on the stored maps. Equal
    // regions and equal bytes therefore show that keeping the maps and building them give the same
    // result.
    ASSERT_EQ(m_doc->OnSaveDocument(LevelPath("third.vmp")), 1);
    EXPECT_EQ(Regions(), stored);
    EXPECT_EQ(Difference("third.vmp", "second.vmp"), "");
}

TEST_F(CWedDocSave, StoredRegionMapsThatDoNotDescribeTheirGridAreBuiltAgain)
{
    struct Case {
        const char* name;
        void (*spoil)(Q_RegionMap&, const Q_PathGrid&);
    };
    const Case cases[] = {
        {"a region in a group of its own",
         [](Q_RegionMap& map, const Q_PathGrid&) { map.m_pSectors[0].group = 77; }},
        {"a region's bounds a tile wider",
         [](Q_RegionMap& map, const Q_PathGrid&) {
             Q_Sector& sector = map.m_pSectors[0];
             // The bounds grow by one tile on the side that has room: a minX of 5 becomes 4, while
             // a minX of 0 stays and maxX grows, so the bound never goes below zero.
             if (sector.minX > 0)
                 --sector.minX;
             else
                 ++sector.maxX;
         }},
        {"a passable tile in no region",
         [](Q_RegionMap& map, const Q_PathGrid& grid) {
             std::vector<uint16_t> ids = RegionIds(map);
             // Finds the first passable tile. The index splits back into column and row: with a
             // width of 64, k = 130 is column 2, row 2.
             for (size_t k = 0; k < ids.size(); ++k)
                 if (grid.IsPassable(uint32_t(k % map.GetWidth()), uint32_t(k / map.GetWidth()))) {
                     ids[k] = Q_RegionMap::kNone;
                     break;
                 }
             SetRegionIds(map, ids);
         }},
        {"a blocked tile in a region",
         [](Q_RegionMap& map, const Q_PathGrid&) {
             std::vector<uint16_t> ids = RegionIds(map);
             ids[0] = 0; // the border ring is blocked
             SetRegionIds(map, ids);
         }},
    };
    SaveAndOpen();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(m_doc->OnSaveDocument(LevelPath("kept.vmp")), 1);
    // The reference is taken after a save of the undamaged level. Each rebuilt map has to match it
    // exactly.
    const std::vector<std::string> built = Regions();
    for (const Case& c : cases) {
        for (int32_t category : {0, 2, 3}) {
            SCOPED_TRACE(std::string(c.name) + ", category " + std::to_string(category));
            // Every round starts from the file again, because the one before left the document
            // with a spoiled map that was then rebuilt.
            ASSERT_EQ(m_doc->OnOpenDocument(LevelPath("first.vmp")), 1);
            Q_RegionMap& map = *m_doc->m_World.GetRegionMap(category);
            ASSERT_GT(map.m_nSectorCount, 0u);
            c.spoil(map, *m_doc->m_World.GetPathGrid(category));
            // Proves that the damage is visible in the description. Without this, the last
            // comparison would also pass for a spoiler that did nothing.
            ASSERT_NE(Regions(), built);
            ASSERT_EQ(m_doc->OnSaveDocument(LevelPath("rebuilt.vmp")), 1);
            EXPECT_EQ(Regions(), built);
        }
    }
}

// A level whose stored region maps still partition its grids as a build
// would, but whose neighbour lists, portals or centres were damaged (written
// so into the file): the first save builds those maps again.
TEST_F(CWedDocSave, StoredRegionMapsWithDamagedNeighboursPortalsOrCentresAreBuiltAgain)
{
    struct Case {
        const char* name;
        void (*spoil)(Q_Sector&, uint32_t sectorCount);
    };
    // The spoilers index neighbors[0], portals[0] and cells[1] without checks and rely on the
    // search below for a region that has them. Valid ids end at sectorCount - 1, so count + 3
    // names no region. Lowering neighborCount drops the last neighbour from this region's list,
    // while that neighbour still lists this region.
    const Case cases[] = {
        {"a neighbour past the last region",
         [](Q_Sector& s, uint32_t count) { s.neighbors[0].id = count + 3; }},
        {"a neighbour that does not name the region back", [](Q_Sector& s, uint32_t) { --s.neighborCount; }},
        {"a portal moved", [](Q_Sector& s, uint32_t) { s.portals[0].ax += 2.0f; }},
        {"a centre moved", [](Q_Sector& s, uint32_t) { s.centroid.x += 1.0f; }},
        {"a centre at no height", [](Q_Sector& s, uint32_t) { s.centroid.z = std::nanf(""); }},
        {"a distance that is no number",
         [](Q_Sector& s, uint32_t) { s.neighbors[0].distance = std::nanf(""); }},
        {"a distance that is not the centres'",
         [](Q_Sector& s, uint32_t) { s.neighbors[0].distance += 0.5f; }},
        {"a border tile listed twice",
         [](Q_Sector& s, uint32_t) { s.neighbors[0].cells[1] = s.neighbors[0].cells[0]; }},
        {"a tile count that is not the region's", [](Q_Sector& s, uint32_t) { s.cellCount += 1000; }},
        {"another region's id", [](Q_Sector& s, uint32_t) { s.id = s.neighbors[0].id; }},
    };
    SaveAndOpen();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(m_doc->OnSaveDocument(LevelPath("kept.vmp")), 1);
    const std::vector<std::string> built = Regions();
    for (const Case& c : cases) {
        for (int32_t category : {0, 2, 3}) {
            SCOPED_TRACE(std::string(c.name) + ", category " + std::to_string(category));
            ASSERT_EQ(m_doc->OnOpenDocument(LevelPath("first.vmp")), 1);
            Q_RegionMap& map = *m_doc->m_World.GetRegionMap(category);
            // A region with two neighbours or more, the first with two
            // border tiles or more.
            Q_Sector* sector = nullptr;
            // More than one neighbour is required so that one is left after the count is lowered,
            // and more than one border tile so that cells[1] exists. The search ends at the first
            // match.
            for (uint32_t i = 0; i < map.m_nSectorCount && !sector; ++i)
                if (map.m_pSectors[i].neighborCount > 1 && map.m_pSectors[i].portals &&
                    map.m_pSectors[i].neighbors[0].cellCount > 1)
                    sector = &map.m_pSectors[i];
            ASSERT_NE(sector, nullptr);
            c.spoil(*sector, map.m_nSectorCount);
            // WriteLevel is used here because OnSaveDocument would build the damaged map again and
            // the damage would never reach the file.
            ASSERT_EQ(m_doc->WriteLevel(LevelPath("damaged.vmp")), 1);
            ASSERT_EQ(m_doc->OnOpenDocument(LevelPath("damaged.vmp")), 1);
            // The damage has to survive both the write and the read, or the save below would have
            // nothing to repair.
            ASSERT_NE(Regions(), built);
            ASSERT_EQ(m_doc->OnSaveDocument(LevelPath("rebuilt.vmp")), 1);
            EXPECT_EQ(Regions(), built);
        }
    }
}

TEST_F(CWedDocSave, ASaveWithoutAnEditWritesThePictureAFreshDrawingGivesWithoutDrawingIt)
{
    SaveAndOpen();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(m_doc->OnSaveDocument(LevelPath("second.vmp")), 1);
    // The count is read after the first save, which may itself have drawn. Only the save that
    // follows, with nothing edited in between, must leave it unchanged.
    const uint32_t draws = m_doc->m_MiniMapMemo.GetDrawCount();
    ASSERT_EQ(m_doc->OnSaveDocument(LevelPath("third.vmp")), 1);
    EXPECT_EQ(m_doc->m_MiniMapMemo.GetDrawCount(), draws);
    // The two sides may be evaluated in either order. FreshMiniMap restores the block it
    // overwrites, so SavedMiniMap reads the saved picture either way.
    EXPECT_TRUE(SavedMiniMap() == FreshMiniMap());
    EXPECT_EQ(Difference("third.vmp", "second.vmp"), "");
}

TEST_F(CWedDocSave, ASaveAfterAnEditThatChangesTheMiniMapDrawsItAgain)
{
    struct Case {
        const char* name;
        void (*edit)(CWedDoc&);
    };
    const Case cases[] = {
        {"another ground type",
         [](CWedDoc& doc) {
             Q_Terrain& terrain = *doc.GetTerrain();
             // Flips the lowest bit of each code in the first ten rows, so 4 becomes 5 and 5
             // becomes 4. Every code touched is sure to change, whatever it was. The cast is
             // needed because the XOR yields an int.
             for (uint32_t i = 0; i < terrain.m_nVertexColumns * 10; ++i)
                 terrain.m_pTileCodes[i] = uint8_t(terrain.m_pTileCodes[i] ^ 1);
         }},
        {"darker vertices",
         [](CWedDoc& doc) {
             Q_Terrain& terrain = *doc.GetTerrain();
             // Sets one shade component of the vertices in rows 0 to 9. The tile codes stay as
             // they are, so the shade alone must be enough to cause a new drawing.
             for (uint32_t i = 0; i < terrain.m_nVertexColumns * 10; ++i)
                 terrain.m_pVertices[i].shade[0] = 40;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new level, or the edit of the case before would still be in the
        // ground.
        MakeNewLevel();
        SaveAndOpen();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(m_doc->OnSaveDocument(LevelPath("before.vmp")), 1);
        // Taken after a save of the unedited level, so any drawing that save needed is already
        // counted.
        const uint32_t draws = m_doc->m_MiniMapMemo.GetDrawCount();
        c.edit(*m_doc);
        ASSERT_EQ(m_doc->OnSaveDocument(LevelPath("after.vmp")), 1);
        // Exactly one more drawing is expected: an unchanged count would mean the old picture was
        // written, and a higher one that the save drew more than once.
        EXPECT_EQ(m_doc->m_MiniMapMemo.GetDrawCount(), draws + 1);
        EXPECT_TRUE(SavedMiniMap() == FreshMiniMap());
    }
}
