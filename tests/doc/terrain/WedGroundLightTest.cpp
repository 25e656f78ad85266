// A relight of the ground an edit changed gives the shades a whole Light
// Terrain gives, wherever the edit lies and whichever way the lights fall,
// and lights again only the ground near the edit and its shadows.
#include "WedGroundLight.h"
#include "WedTerrainOps.h"
#include "WedTileArea.h"

#include "AllocationWatch.h"
#include "DocFixture.h"

#include "Q_Terrain.h"
#include "Q_TerrainPatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kTiles = 96;
constexpr uint32_t kColumns = kTiles + 1;
constexpr uint32_t kVertices = kColumns * kColumns;

struct EditCase {
    const char* name;
    Q_Vec3 light0, light1;
    // The bump's centre (vertex) and its height (negative digs a pit).
    int32_t x, y;
    float height;
    // Whether its shadows may reach across the whole map (a light along the
    // ground); else the relight casts at most a quarter of the map's shadows.
    bool farReach;
};

void PrintTo(const EditCase& edit, std::ostream* out)
{
    *out << edit.name;
}

const EditCase kEdits[] = {
    {"ALowSunThrowsTheHillsShadowFarOutOfItsBox",
     {1.0f, 0.0f, -0.25f},
     {1.0f, 0.0f, -0.25f},
     30,
     48,
     12.0f,
     false},
    {"ALowSunFromTheSouthEast", {-0.7f, -0.7f, -0.3f}, {-0.7f, -0.7f, -0.3f}, 60, 60, 10.0f, false},
    {"TwoLightsFromOppositeSides", {1.0f, 0.4f, -0.3f}, {-0.5f, -1.0f, -0.4f}, 48, 48, 9.0f, false},
    {"AHillAtTheMapsFirstCorner", {1.0f, 0.5f, -0.3f}, {0.0f, 0.0f, -1.0f}, 0, 0, 10.0f, false},
    {"AHillAtTheMapsFarEdge", {-1.0f, 0.2f, -0.3f}, {0.3f, -1.0f, -0.5f}, 96, 40, 10.0f, false},
    {"APitInTheMiddle", {1.0f, 0.0f, -0.25f}, {0.2f, 1.0f, -0.4f}, 48, 30, -8.0f, false},
    {"ASunStraightOverhead", {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}, 40, 40, 10.0f, false},
    {"ALightFromBelowTheGround", {0.6f, 0.3f, 0.4f}, {-0.3f, 0.8f, 0.2f}, 50, 50, 6.0f, false},
    {"ALightAlongTheGround", {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 50, 50, 6.0f, true},
    // A new level's lights, across the diagonals, over a hill that the
    // hills around it stand as high as.
    {"ANewLevelsLightsAcrossTheDiagonals", {1.0f, 1.0f, -1.0f}, {1.0f, -1.0f, -0.7f}, 70, 20, 5.0f, false},
    {"ALowSunAlongADiagonalOverATallHill", {-1.0f, 1.0f, -0.2f}, {1.0f, 1.0f, -0.15f}, 40, 60, 14.0f, false},
};

class WedGroundLight : public DocEngineFixture, public ::testing::WithParamInterface<EditCase> {
  protected:
    void SetUp() override
    {
        DocEngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        terrain = std::make_unique<Q_Terrain>();
        ASSERT_TRUE(terrain->Create(kTiles, kTiles, nullptr));
        // Rolling hills, so that shadows fall everywhere.
        const std::vector<float> heights = Wed_RandomHeights(kTiles, 60, 8.0f, 7);
        for (uint32_t i = 0; i < kVertices; ++i)
            terrain->m_pVertices[i].height = heights[i];
        terrain->m_lights[0].direction = GetParam().light0;
        terrain->m_lights[1].direction = GetParam().light1;
        terrain->RefreshAllPatches(1, 0);
    }
    void TearDown() override
    {
        terrain.reset();
        DocEngineFixture::TearDown();
    }

    // A bump of the case's height, 7 vertices across, at the case's place.
    void Bump(float sign)
    {
        const EditCase& edit = GetParam();
        for (int32_t dy = -3; dy <= 3; ++dy)
            for (int32_t dx = -3; dx <= 3; ++dx) {
                const int32_t x = edit.x + dx, y = edit.y + dy;
                if (x < 0 || y < 0 || x >= int32_t(kColumns) || y >= int32_t(kColumns))
                    continue;
                const float falloff = 1.0f - float(std::abs(dx) + std::abs(dy)) / 8.0f;
                terrain->m_pVertices[x + y * kColumns].height += sign * edit.height * falloff;
            }
        terrain->RefreshAllPatches(1, 0);
    }
    std::vector<float> Heights() const
    {
        std::vector<float> heights;
        for (uint32_t i = 0; i < kVertices; ++i)
            heights.push_back(terrain->m_pVertices[i].height);
        return heights;
    }
    void PutHeights(const std::vector<float>& heights)
    {
        for (uint32_t i = 0; i < kVertices; ++i)
            terrain->m_pVertices[i].height = heights[i];
        terrain->RefreshAllPatches(1, 0);
    }
    std::vector<uint16_t> Shades() const
    {
        std::vector<uint16_t> shades;
        for (uint32_t i = 0; i < kVertices; ++i)
            shades.push_back(
                uint16_t(terrain->m_pVertices[i].GetLightFactor() | terrain->m_pVertices[i].shade[1] << 8));
        return shades;
    }
    std::vector<uint16_t> FreshlyLit()
    {
        Wed_ShadowPass(*terrain);
        Wed_SmoothShades(*terrain, 0);
        Wed_CreasePass(*terrain);
        return Shades();
    }
    // Relights what changed; checks it against a whole relight, that every
    // vertex whose shades changed has its patches marked, and how far the
    // shadows were cast (unless ground changed at two places far apart).
    void RelightAndCompare(CWedGroundLight& light, const char* when, bool oneEdit = true,
                           const CWedTileArea& likely = CWedTileArea())
    {
        const std::vector<uint16_t> before = Shades();
        std::vector<uint8_t> marks;
        ASSERT_TRUE(light.RelightChanged(*terrain, marks, likely)) << when;
        const std::vector<uint16_t> relit = Shades();
        const std::vector<uint16_t> fresh = FreshlyLit();
        EXPECT_EQ(relit, fresh) << when;
        const Q_VertexPatchLinks* links = terrain->GetVertexPatchLinks();
        for (uint32_t i = 0; i < kVertices; ++i) {
            if (relit[i] == before[i])
                continue;
            for (uint32_t k = 0; k < links[i].count; ++k)
                EXPECT_TRUE(marks[size_t(links[i].patches[k] - terrain->m_pPatches)])
                    << when << ": vertex " << i;
        }
        if (oneEdit && !GetParam().farReach) {
            EXPECT_LT(light.LastCastCount(), 2 * kVertices / 4) << when;
        }
    }

    std::unique_ptr<Q_Terrain> terrain;
};

} // namespace

TEST_P(WedGroundLight, ARelightOfAnEditGivesTheShadesOfAWholeRelight)
{
    CWedGroundLight light;
    light.RelightAll(*terrain);
    EXPECT_EQ(Shades(), FreshlyLit());
    Bump(1.0f);
    RelightAndCompare(light, "after the edit");
    Bump(-1.0f);
    RelightAndCompare(light, "after the edit was taken back");
}

TEST_P(WedGroundLight, OnEvenGroundTheShadeAShadowSettlesIntoIsRelitAsFarAsAWholeRelightSpreadsIt)
{
    // On flat ground a shadow's edge can settle, through the smoothing in
    // index order, into a shade that spreads over the ground after it to the
    // map's edge: each light's on its own.  Flat ground, and flat ground with
    // stones here and there that the settled shade meets on its way.
    for (const bool stones : {false, true}) {
        SCOPED_TRACE(stones ? "with stones" : "flat");
        for (uint32_t i = 0; i < kVertices; ++i)
            terrain->m_pVertices[i].height = stones && (i * 7919u) % 97u == 0 ? 0.75f : 0.0f;
        terrain->RefreshAllPatches(1, 0);
        CWedGroundLight light;
        light.RelightAll(*terrain);
        const std::vector<uint16_t> even = Shades();
        Bump(1.0f);
        RelightAndCompare(light, "after the edit");
        Bump(-1.0f);
        RelightAndCompare(light, "after the edit was taken back");
        EXPECT_EQ(Shades(), even);
    }
}

TEST_P(WedGroundLight, ShadesWrittenOverSinceTheLastRelightComeBack)
{
    CWedGroundLight light;
    light.RelightAll(*terrain);
    const std::vector<uint16_t> lit = Shades();
    // A vertex record put back from an older copy, far from any edit.
    terrain->m_pVertices[5 + 90 * kColumns].SetShades(0x1234);
    terrain->m_pVertices[90 + 5 * kColumns].flags &= ~Q_TerrainVertexFlags::kLightFactorMask;
    std::vector<uint8_t> marks;
    ASSERT_TRUE(light.RelightChanged(*terrain, marks));
    EXPECT_EQ(Shades(), lit);
    EXPECT_EQ(light.LastCastCount(), 0u);
}

TEST_P(WedGroundLight, HeightsPutBackAsTheyWereBeforeTheLastRelightGetTheirShadowsBackUncast)
{
    // An Undo after the Redo of a step, and a Redo after its Undo: the
    // heights are those of the relight before the last one, every one of
    // them.
    CWedGroundLight light;
    light.RelightAll(*terrain);
    const std::vector<float> before = Heights();
    Bump(1.0f);
    const std::vector<float> after = Heights();
    RelightAndCompare(light, "after the edit");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        PutHeights(before);
        RelightAndCompare(light, "undone");
        EXPECT_EQ(light.LastCastCount(), 0u);
        PutHeights(after);
        RelightAndCompare(light, "redone");
        EXPECT_EQ(light.LastCastCount(), 0u);
    }
}

TEST_P(WedGroundLight, HeightsPutBackBesideAnotherChangeAreRelitAsAWholeRelight)
{
    // The heights the last relight found changed put back as they were
    // before it, and other ground changed too: beside them, among them, or
    // by a relight in between; the relight told no likely tiles, the
    // edit's, or the whole map.
    const EditCase& edit = GetParam();
    const auto clip = [](int32_t at) { return uint32_t(std::clamp(at, 0, int32_t(kTiles))); };
    CWedTileArea editTiles;
    editTiles.x0 = clip(edit.x - 4);
    editTiles.y0 = clip(edit.y - 4);
    editTiles.x1 = clip(edit.x + 4);
    editTiles.y1 = clip(edit.y + 4);
    CWedTileArea wholeMap;
    wholeMap.x1 = wholeMap.y1 = kTiles;
    const std::vector<float> start = Heights();
    // A hill of 6 across the map from the edit.
    const uint32_t farX = uint32_t(edit.x + 48) % kColumns, farY = uint32_t(edit.y + 40) % kColumns;
    const auto farHill = [&](std::vector<float> heights) {
        for (int32_t dy = -3; dy <= 3; ++dy)
            for (int32_t dx = -3; dx <= 3; ++dx) {
                const int32_t x = int32_t(farX) + dx, y = int32_t(farY) + dy;
                if (x >= 0 && y >= 0 && x < int32_t(kColumns) && y < int32_t(kColumns))
                    heights[uint32_t(x) + uint32_t(y) * kColumns] += 6.0f;
            }
        return heights;
    };
    const uint32_t centre = uint32_t(edit.x) + uint32_t(edit.y) * kColumns;
    enum class Other { kFarHill, kOneVertexLeft, kFarHillRelitBetween };
    for (const Other other : {Other::kFarHill, Other::kOneVertexLeft, Other::kFarHillRelitBetween})
        for (const CWedTileArea& likely : {CWedTileArea(), editTiles, wholeMap}) {
            SCOPED_TRACE(int(other));
            SCOPED_TRACE(likely.x1 - likely.x0);
            PutHeights(start);
            CWedGroundLight light;
            light.RelightAll(*terrain);
            Bump(1.0f);
            const std::vector<float> bumped = Heights();
            RelightAndCompare(light, "after the edit");
            std::vector<float> heights = start;
            if (other == Other::kOneVertexLeft) {
                heights[centre] = bumped[centre];
            } else {
                if (other == Other::kFarHillRelitBetween) {
                    PutHeights(farHill(bumped));
                    RelightAndCompare(light, "after the far hill", false);
                }
                heights = farHill(heights);
            }
            PutHeights(heights);
            RelightAndCompare(light, "put back beside another change", false, likely);
            PutHeights(bumped);
            RelightAndCompare(light, "the edit again", false, likely);
        }
}

TEST_P(WedGroundLight, ThePlanesMadeBesideTheComparisonAreMadeBeforeAnyShadowIsCast)
{
    // The edit's heights with the planes they had before; the planes are
    // made again beside the comparison, slowly, while the helpers would
    // cast the shadows of the tiles told over the old planes.
    CWedGroundLight light;
    light.RelightAll(*terrain);
    Bump(1.0f);
    light.RelightAll(*terrain);
    const EditCase& edit = GetParam();
    std::vector<float> before(kVertices);
    for (uint32_t i = 0; i < kVertices; ++i)
        before[i] = terrain->m_pVertices[i].height;
    Bump(-1.0f);
    const std::vector<float> after = [&] {
        std::vector<float> heights(kVertices);
        for (uint32_t i = 0; i < kVertices; ++i)
            heights[i] = terrain->m_pVertices[i].height;
        return heights;
    }();
    for (uint32_t i = 0; i < kVertices; ++i)
        terrain->m_pVertices[i].height = before[i];
    terrain->RefreshAllPatches(1, 0);
    for (uint32_t i = 0; i < kVertices; ++i)
        terrain->m_pVertices[i].height = after[i];
    CWedTileArea area;
    area.x0 = uint32_t(std::max(edit.x - 4, 0));
    area.y0 = uint32_t(std::max(edit.y - 4, 0));
    area.x1 = uint32_t(std::min(edit.x + 4, int32_t(kTiles)));
    area.y1 = uint32_t(std::min(edit.y + 4, int32_t(kTiles)));
    int made = 0;
    const auto planes = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (uint32_t p = 0; p < terrain->m_nPatchColumns * terrain->m_nPatchRows; ++p)
            terrain->m_pPatches[p].ComputePlanesAndNormals();
        ++made;
    };
    std::vector<uint8_t> marks;
    ASSERT_TRUE(light.RelightChanged(*terrain, marks, area, planes));
    EXPECT_EQ(made, 1);
    const std::vector<uint16_t> relit = Shades();
    terrain->RefreshAllPatches(1, 0);
    EXPECT_EQ(relit, FreshlyLit());
}

TEST_P(WedGroundLight, WhenNothingIsRememberedThePlanesAreMadeAllTheSame)
{
    // The caller lights the whole map after a relight that cannot be done:
    // over the planes made.
    CWedGroundLight light;
    int made = 0;
    std::vector<uint8_t> marks;
    CWedTileArea area;
    area.x1 = area.y1 = 8;
    EXPECT_FALSE(light.RelightChanged(*terrain, marks, area, [&] { ++made; }));
    EXPECT_EQ(made, 1);
    light.RelightAll(*terrain);
    terrain->m_lights[0].direction.x += 0.25f;
    EXPECT_FALSE(light.RelightChanged(*terrain, marks, area, [&] { ++made; }));
    EXPECT_EQ(made, 2);
}

TEST_P(WedGroundLight, NothingIsRememberedForOtherLights)
{
    CWedGroundLight light;
    light.RelightAll(*terrain);
    terrain->m_lights[0].direction.x += 0.25f;
    std::vector<uint8_t> marks;
    EXPECT_FALSE(light.RelightChanged(*terrain, marks));
    light.RelightAll(*terrain);
    EXPECT_TRUE(light.RelightChanged(*terrain, marks));
}

TEST_P(WedGroundLight, ALightingPreparedBeforeAnEditRelightsOnlyTheEditAsAWholeRelightDoes)
{
    // The level's shades as something else left them (a level read, lights
    // changed since): preparing leaves them, the relight after the edit
    // gives every vertex the whole relight's.
    for (uint32_t i = 0; i < kVertices; i += 7)
        terrain->m_pVertices[i].SetShades(uint16_t(0x2040 + i % 50));
    const std::vector<uint16_t> read = Shades();
    CWedGroundLight light;
    light.Prepare(*terrain);
    EXPECT_TRUE(light.Remembers());
    light.FinishPreparing();
    EXPECT_FALSE(light.IsPreparing());
    EXPECT_EQ(Shades(), read) << "preparing changes no shade";
    Bump(1.0f);
    RelightAndCompare(light, "after the edit");
    Bump(-1.0f);
    RelightAndCompare(light, "after the edit was taken back");
}

TEST_P(WedGroundLight, ALightingPreparedForTheHeightsBeforeAnEditIsUnmovedByTheEdit)
{
    // The edit comes while the lighting is still being worked out: what is
    // worked out is the lighting of the heights as they were.
    CWedGroundLight light;
    light.Prepare(*terrain);
    Bump(1.0f);
    light.FinishPreparing();
    RelightAndCompare(light, "after the edit");
}

TEST_P(WedGroundLight, APreparationForOtherLightsIsDropped)
{
    CWedGroundLight light;
    light.Prepare(*terrain);
    terrain->m_lights[0].direction.x += 0.25f;
    light.FinishPreparing();
    std::vector<uint8_t> marks;
    EXPECT_FALSE(light.RelightChanged(*terrain, marks));
    // Prepared again for the lights as they are now.
    light.Prepare(*terrain);
    light.FinishPreparing();
    RelightAndCompare(light, "prepared for these lights");
}

TEST_P(WedGroundLight, APreparationAfterAnotherCopiesTheVerticesIntoTheMemoryOfTheFirstOnesCopy)
{
    CWedGroundLight light;
    light.Prepare(*terrain);
    light.FinishPreparing();
    light.Forget();
    const AllocationStats asked = Measure([&] { light.Prepare(*terrain); });
    light.FinishPreparing();
    EXPECT_LT(asked.largest, sizeof(Q_TerrainVertex) * kVertices);
    Bump(1.0f);
    RelightAndCompare(light, "prepared again");
}

// Flat ground under two low suns, lit as a whole: its shades are `even`;
// a hill raised on it casts a shadow whose settled shade spreads far.
class WedGroundLightOfEvenGround : public DocEngineFixture {
  protected:
    void MakeEven(const Q_Vec3& sun)
    {
        ASSERT_TRUE(flat.Create(kTiles, kTiles, nullptr));
        flat.m_lights[0].direction = sun;
        flat.m_lights[1].direction = Q_Vec3(1.0f, 0.3f, -0.3f);
        flat.RefreshAllPatches(1, 0);
        light.RelightAll(flat);
        for (uint32_t i = 0; i < kVertices; ++i)
            even.push_back(Shades(i));
    }
    uint16_t Shades(uint32_t i) const
    {
        return uint16_t(flat.m_pVertices[i].GetLightFactor() | flat.m_pVertices[i].shade[1] << 8);
    }
    // A hill of height 10 around the vertex (x, y) raised (sign 1) or taken
    // away again (sign -1), the patches refreshed.
    void Hill(uint32_t x, uint32_t y, float sign)
    {
        for (int32_t dy = -3; dy <= 3; ++dy)
            for (int32_t dx = -3; dx <= 3; ++dx)
                flat.m_pVertices[uint32_t(int32_t(x) + dx) + uint32_t(int32_t(y) + dy) * kColumns].height +=
                    sign * 10.0f * (1.0f - float(std::abs(dx) + std::abs(dy)) / 8.0f);
        flat.RefreshAllPatches(1, 0);
    }

    // The patches marked as relit by the relight (bit 4) draw what relighting
    // them whole draws; how many there are.
    uint32_t ExpectRelitPatchesDrawnAsRelightingThemWhole(const std::vector<uint8_t>& marks, const char* when)
    {
        uint32_t relit = 0;
        for (uint32_t p = 0; p < flat.m_nPatchColumns * flat.m_nPatchRows; ++p) {
            if (!(marks[p] & 4))
                continue;
            EXPECT_TRUE(marks[p] & 1) << when << ": patch " << p;
            ++relit;
            Q_TerrainPatch& patch = flat.m_pPatches[p];
            const size_t count = size_t(patch.m_nWidth + 1) * (patch.m_nHeight + 1);
            std::vector<uint32_t> drawn;
            for (size_t v = 0; v < count; ++v)
                drawn.push_back(patch.m_pPatchVertices[v].diffuse);
            EXPECT_TRUE(patch.RelightVertexCopy()) << when << ": patch " << p;
            size_t differing = 0;
            for (size_t v = 0; v < count; ++v)
                differing += drawn[v] != patch.m_pPatchVertices[v].diffuse;
            EXPECT_EQ(differing, 0u) << when << ": patch " << p;
        }
        return relit;
    }

    Q_Terrain flat;
    CWedGroundLight light;
    std::vector<uint16_t> even;
};

TEST_F(WedGroundLightOfEvenGround, AShadowsSettledShadeIsTakenBackToTheMapsFarEdgeAndItsPatchesRelit)
{
    // A low sun over flat ground: the hill's shadow settles into a shade
    // that spreads to the last row and column of the map; the relight after
    // the hill is taken away gives every vertex there its shade back and has
    // the patches that draw them relit.
    MakeEven(Q_Vec3(1.0f, 0.0f, -0.25f));
    Hill(20, 20, 1.0f);
    std::vector<uint8_t> marks;
    ASSERT_TRUE(light.RelightChanged(flat, marks));
    const uint32_t corner = kVertices - 2 - kColumns;
    EXPECT_NE(Shades(corner), even[corner]) << "the settled shade reaches the map's far corner";
    Hill(20, 20, -1.0f);
    marks.assign(marks.size(), 0);
    ASSERT_TRUE(light.RelightChanged(flat, marks));
    for (uint32_t i = 0; i < kVertices; ++i)
        ASSERT_EQ(Shades(i), even[i]) << "vertex " << i;
    EXPECT_TRUE(marks.back()) << "the last patch is relit";
}

TEST_F(WedGroundLightOfEvenGround, ShadesWrittenOverWhereASettledShadeIsTakenBackComeBackWithIt)
{
    // The hill's settled shade spreads over the ground after it; shades
    // written over there and beyond it (a vertex record put back) are given
    // the whole relight's shades by the relight that takes the hill away.
    MakeEven(Q_Vec3(1.0f, 0.2f, -0.3f));
    Hill(30, 30, 1.0f);
    std::vector<uint8_t> marks;
    ASSERT_TRUE(light.RelightChanged(flat, marks));
    const uint32_t settled = 80 + 70 * kColumns;
    ASSERT_NE(Shades(settled), even[settled]) << "the settled shade reaches there";
    // Inside the settled shade, on its edge, and on ground it never reached.
    for (const uint32_t i : {settled, settled + 1, 40u + 29u * kColumns, 10u + 80u * kColumns, kVertices - 1})
        flat.m_pVertices[i].SetShades(uint16_t(0x0102 + i % 7));
    Hill(30, 30, -1.0f);
    marks.assign(marks.size(), 0);
    ASSERT_TRUE(light.RelightChanged(flat, marks));
    for (uint32_t i = 0; i < kVertices; ++i)
        ASSERT_EQ(Shades(i), even[i]) << "vertex " << i;
}

TEST_F(WedGroundLightOfEvenGround, ThePatchesWhoseColoursTheRelightRelitDrawWhatRelightingThemWholeDraws)
{
    // The settled shade's vertices have their drawn colours relit by the
    // relight itself, in every patch that draws them; a patch with shades
    // written over (a vertex record put back), on the settled shade's edge
    // and beyond it, or one its caller marked, is left to be relit whole.
    MakeEven(Q_Vec3(1.0f, 0.2f, -0.3f));
    Hill(30, 30, 1.0f);
    std::vector<uint8_t> marks;
    ASSERT_TRUE(light.RelightChanged(flat, marks));
    EXPECT_GT(ExpectRelitPatchesDrawnAsRelightingThemWhole(marks, "hill raised"), 0u);
    EXPECT_EQ(marks.back(), 1 | 4) << "the settled shade's far patch relit";
    // Inside the settled shade, on its edge, and on ground it never reached.
    const uint32_t settled = 80 + 70 * kColumns;
    for (const uint32_t i : {settled, settled + 1, 40u + 29u * kColumns, 10u + 80u * kColumns, kVertices - 1})
        flat.m_pVertices[i].SetShades(uint16_t(0x0102 + i % 7));
    Hill(30, 30, -1.0f);
    marks.assign(marks.size(), 0);
    const size_t first = 0; // the caller's own mark on the map's first patch
    marks[first] = 2;
    ASSERT_TRUE(light.RelightChanged(flat, marks));
    EXPECT_GT(ExpectRelitPatchesDrawnAsRelightingThemWhole(marks, "hill taken away"), 0u);
    EXPECT_EQ(marks[first] & 4, 0) << "the caller's patch";
    for (uint32_t i = 0; i < kVertices; ++i)
        ASSERT_EQ(Shades(i), even[i]) << "vertex " << i;
}

using WedGroundLightOfALargeMap = DocEngineFixture;

TEST_F(WedGroundLightOfALargeMap, APreparationCastsWithinTheHeightsOfTheWholeMap)
{
    // Ground beyond the tools' range widens where the shadows are cast: the
    // preparation finds the heights of every part of the map (it copies a
    // large one part by part), as the relight after it does.
    Q_Terrain large;
    ASSERT_TRUE(large.Create(128, 128, nullptr));
    const uint32_t count = large.m_nVertexColumns * large.m_nVertexRows;
    const std::vector<float> heights = Wed_RandomHeights(128, 60, 8.0f, 3);
    for (uint32_t i = 0; i < count; ++i)
        large.m_pVertices[i].height = heights[i];
    large.m_pVertices[count - 5].height = 180.5f; // the last part
    large.m_pVertices[count / 2].height = -97.25f;
    large.m_pVertices[count / 2 + 1].height = -0.0f;
    large.RefreshAllPatches(1, 0);
    CWedGroundLight light;
    light.Prepare(large);
    light.FinishPreparing();
    std::vector<uint8_t> marks;
    EXPECT_TRUE(light.RelightChanged(large, marks));
    EXPECT_EQ(light.LastCastCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Edits, WedGroundLight, ::testing::ValuesIn(kEdits),
                         [](const ::testing::TestParamInfo<EditCase>& info) { return info.param.name; });
