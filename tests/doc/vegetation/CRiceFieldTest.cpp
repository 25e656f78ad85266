/*
 * Checks which tiles get rice, from Fill over a whole map or AddPlant on one tile, and how the
 * plants stand on the ground. Each test starts with MakeTerrain, which sets up the field with one
 * cell per tile and the wild rice type, so a plant is looked up by column + row * width. The Fill
 * tests cover the map with 'R', while AddPlant is tried on open ground.
 */
#include "CRiceField.h"

#include "VegetationFixture.h"

#include "Q_Matrix4.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using CRiceFieldFixture = VegetationFixture;

} // namespace

TEST_F(CRiceFieldFixture, ACornerCountsAsRiceByTheBlocksCodes)
{
    MakeTerrain(8, 8, kOpenCode);
    // The block at vertex (2, 2): corners (2, 4), (4, 4), (2, 2), (4, 2).
    struct Case {
        const char* rice; // which of (2,4) (4,4) (2,2) (4,2) are 'R'
        // In these cases a lower corner counts only when an upper one holds 'R' too: "--RR" gives
        // no rice at all, while "R-RR" counts both lower corners. Corner 4 is past the last one
        // and must answer false.
        bool corners[5];
    } cases[] = {
        {"----", {false, false, false, false, false}}, {"R---", {true, false, false, false, false}},
        {"-R--", {false, true, false, false, false}},  {"--RR", {false, false, false, false, false}},
        {"R-RR", {true, false, true, true, false}},    {"-RR-", {false, true, true, false, false}},
        {"RRRR", {true, true, true, true, false}},
    };
    const uint32_t at[4][2] = {{2, 4}, {4, 4}, {2, 2}, {4, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rice);
        Paint([&](uint32_t column, uint32_t row) {
            for (int i = 0; i < 4; ++i)
                if (at[i][0] == column && at[i][1] == row && c.rice[i] == 'R')
                    return uint8_t('R');
            return kOpenCode;
        });
        for (int corner = 0; corner < 5; ++corner)
            EXPECT_EQ(CRiceField::IsRiceCell(Terrain(), 2, 2, corner), c.corners[corner]) << "corner " << corner;
    }
}

TEST_F(CRiceFieldFixture, FillLeavesTheEdgeColumnsAndOneTileInFiveToEightBare)
{
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{16, 16}, {17, 15}, {6, 9}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        MakeTerrain(w, h, 'R');
        Rice().Fill(&Terrain(), 100, 0);
        ASSERT_GT(Rice().GetPlantCount(), 0u);
        // The tiles in scan order, row after row, the run going on across rows.
        std::vector<int> runs;
        // Is not reset at a row's end, because the gaps are spaced along the whole scan. The 6 x 9
        // map depends on this: a row has only four inner tiles, so a run of 5 to 7 has to cross
        // into the next row.
        int run = 0;
        for (uint32_t r = 0; r < h; ++r) {
            EXPECT_EQ(Rice().GetPlantInCell(r * w), nullptr);
            EXPECT_EQ(Rice().GetPlantInCell(r * w + w - 1), nullptr);
            // An odd map's last row has no block above it to read.
            if (h % 2 == 1 && r == h - 1)
                continue;
            for (uint32_t c = 1; c + 1 < w; ++c) {
                if (Rice().GetPlantInCell(c + r * w)) {
                    ++run;
                } else {
                    // Two bare tiles side by side would push a 0 here and fail the lower bound of
                    // 4.
                    runs.push_back(run);
                    run = 0;
                }
            }
        }
        ASSERT_FALSE(runs.empty());
        for (int length : runs) {
            EXPECT_GE(length, 4);
            EXPECT_LE(length, 7);
        }
        // The last run may end with the map and not with a bare tile, so it can be shorter than 4.
        EXPECT_LE(run, 7);
    }
}

TEST_F(CRiceFieldFixture, APaintedPlantNeedsAFreeTileAwayFromTheEdges)
{
    MakeTerrain(16, 16, kOpenCode);
    struct Case {
        // The last row is refused to painting, though Fill does plant it on an even map. Row 0 is
        // allowed.
        int32_t row, column;
        bool planted;
    } cases[] = {{5, 5, true}, {5, 5, false}, {5, 0, false}, {5, 15, false}, {15, 5, false},
                 {14, 14, true}, {0, 1, true}, {-1, 5, false}, {5, 99, false}};
    for (const Case& c : cases)
        EXPECT_EQ(Rice().AddPlant(&Terrain(), c.row, c.column, 100, 0), c.planted) << c.row << "," << c.column;
    EXPECT_EQ(Rice().GetPlantCount(), 3u);
    EXPECT_FALSE(Rice().RemovePlant(&Terrain(), 15, 5));
    EXPECT_FALSE(Rice().RemovePlant(&Terrain(), 6, 6));
    EXPECT_TRUE(Rice().RemovePlant(&Terrain(), 5, 5));
    EXPECT_EQ(Rice().GetPlantCount(), 2u);
}

TEST_F(CRiceFieldFixture, PlantsOnTheTopRowStayOnTheMapAndOnTheGround)
{
    MakeTerrain(16, 16, 'R');
    // A slope rising one unit a vertex row.
    for (uint32_t r = 0; r <= 16; ++r)
        for (uint32_t c = 0; c <= 16; ++c)
            Terrain().m_pVertices[c + r * 17].height = float(r);
    Terrain().RefreshAllPatches(1, 0);
    Rice().Fill(&Terrain(), 100, 0);
    bool topRow = false;
    for (const Q_ListNode<CRicePlant*>* node = Rice().GetPlants().head; node; node = node->next) {
        const CRicePlant& p = *node->item;
        for (const Q_Vec3* clump : {&p.vFirst, &p.vSecond}) {
            EXPECT_GE(clump->y, 0.5f);
            EXPECT_LE(clump->y, 31.5f);
            EXPECT_FLOAT_EQ(clump->z, Terrain().GetGroundHeight(clump->x, clump->y));
        }
        // The cell number divided by the 16 columns gives the row. The middle of row 15 lies at y
        // 31, and the second clump there must stand at 31.5, half a unit inside the map's edge at
        // 32.
        if (p.nCell / 16 == 15) {
            topRow = true;
            EXPECT_FLOAT_EQ(p.vSecond.y, 31.5f);
        }
    }
    EXPECT_TRUE(topRow);
}

TEST_F(CRiceFieldFixture, APlantOnLevelGroundStandsUpright)
{
    MakeTerrain(16, 16, kOpenCode);
    ASSERT_TRUE(Rice().AddPlant(&Terrain(), 4, 4, 100, 0));
    const CRicePlant& plant = *Rice().GetPlants().head->item;
    Q_Matrix4 rotation;
    rotation.SetRotation(plant.orientation);
    const Q_Matrix4 identity;
    // Level ground gives no tilt, so the rotation must match a default-constructed Q_Matrix4,
    // which serves as the identity here.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(rotation.m[i], identity.m[i], 1e-6f) << i;
}

TEST_F(CRiceFieldFixture, RemovingAllRiceKeepsTheChosenType)
{
    MakeTerrain(16, 16, 'R');
    Rice().Fill(&Terrain(), 100, 0);
    ASSERT_GT(Rice().GetPlantCount(), 0u);
    Rice().RemoveAll();
    EXPECT_EQ(Rice().GetPlantCount(), 0u);
    EXPECT_STREQ(Rice().GetRiceType().m_strTypeName.GetAnsi(), "OBJECT_STATIC_RICEWILD");
    EXPECT_EQ(Rice().GetCellCount(), 256u);
    // No SetRiceType comes in between, so this Fill has to work with the type kept through
    // RemoveAll.
    Rice().Fill(&Terrain(), 100, 0);
    EXPECT_GT(Rice().GetPlantCount(), 0u);
    EXPECT_STREQ(Rice().GetPlants().head->item->strObjectName.GetAnsi(), "Wild Rice");
}
