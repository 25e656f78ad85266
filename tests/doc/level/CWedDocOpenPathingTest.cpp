// An open leaves the pathing grids and the passability display for their
// first use.  Whatever the editor does next, what it then finds is what an
// open that built them all at once (every category's grid, then the selected
// category's display) gives after the same steps.
#include "WedDoc.h"

#include "PathDataViewValues.h"
#include "ViewDocScene.h"
#include "ViewToolHost.h"
#include "CTerrainSteps.h"
#include "WedFootprint.h"

#include "NewLevelFixture.h"
#include "TestFiles.h"

#include "Q_BitSet.h"
#include "Q_Camera.h"
#include "Q_PathGrid.h"
#include "Q_PathingCategory.h"
#include "Q_Terrain.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 200;
constexpr int32_t kHeight = 150;

class QuietWindow : public IViewToolWindow {
  public:
    void Redraw() override {}
};

std::string Bits(const Q_BitSet& bits)
{
    std::string text = std::to_string(bits.bitCount) + "/" + std::to_string(bits.setCount) + ":";
    for (uint32_t i = 0; i < bits.bitCount; ++i)
        text += bits.TestBit(i) ? '1' : '0';
    return text;
}

class CWedDocOpenPathing : public NewLevelFixture {
  protected:
    void SetUp() override
    {
        NewLevelFixture::SetUp();
        if (!Ready())
            return;
        // A playable level with a ridge, a painted-off corner of the AI's
        // mask and of the floaters', saved as "paths.vmp".
        DocFixture_MakePlayable(*m_doc);
        Q_Terrain& terrain = *m_doc->GetTerrain();
        for (uint32_t row = 20; row <= 44; ++row)
            terrain.m_pVertices[32 + row * terrain.m_nVertexColumns].height = 20.0f;
        terrain.RefreshAllPatches(1, 0);
        for (int32_t category : {2, 3}) {
            Q_BitSet& mask = *m_doc->m_World.GetPathMask(category);
            for (uint32_t tile : {100u + 64u * 10u, 101u + 64u * 10u, 5u + 64u * 50u})
                mask.ClearBit(tile);
        }
        ASSERT_EQ(m_doc->OnSaveDocument(LevelPath("paths.vmp")), 1)
            << (m_boxes->Texts().empty() ? "" : m_boxes->Texts().front());
        // The file's grids are not those a build gives (as a file from
        // elsewhere may hold): nothing may take them for a build unchecked.
        ASSERT_EQ(m_doc->OnOpenDocument(LevelPath("paths.vmp")), 1);
        for (int32_t category = 0; category < int32_t(CWedDoc::kPathingCategoryCount); ++category)
            if (Q_PathGrid* grid = m_doc->m_World.GetPathGrid(category))
                grid->m_Cells.SetAll();
        ASSERT_EQ(m_doc->WriteLevel(LevelPath("paths.vmp")), 1);
        m_boxes->Clear();
        m_doc->m_CurrentBrush.m_nWidth = m_doc->m_CurrentBrush.m_nHeight = 4;
        m_doc->m_CurrentBrush.m_fStrength = 1.0f;
        m_doc->m_CurrentBrush.BuildFalloffMap();
        m_camera.SetProjection(0.7853982f, float(kWidth) / kHeight, 5.0f, 300.0f);
        m_camera.SetTarget(Q_Vec3(60.0f, 60.0f, 0.0f));
        m_camera.SetOrbitDegrees(40.0f, 45.0f, 35.0f);
        m_camera.Apply();
    }
    void TearDown() override
    {
        m_host.reset();
        NewLevelFixture::TearDown();
    }

    // The open as it is, or followed by the work an open once did at once:
    // every grid built, the selected category's display built, and the
    // display not yet "built" for the status bar.
    void Open(bool atOnce)
    {
        m_host.reset();
        ASSERT_EQ(m_doc->OnOpenDocument(LevelPath("paths.vmp")), 1);
        if (atOnce) {
            m_doc->m_World.RebuildPathGrids(0);
            m_doc->RecomputePassability();
            m_doc->m_bPassabilityBuilt = 0;
        }
        m_host = std::make_unique<CViewToolHost>(m_doc.get(), m_camera, m_window);
    }

    void Tick(int32_t x, int32_t y, bool left)
    {
        m_camera.Apply();
        m_doc->CollectVisibleTagPoints();
        CViewMouse mouse;
        mouse.x = x;
        mouse.y = y;
        mouse.clientWidth = kWidth;
        mouse.clientHeight = kHeight;
        mouse.bLeft = left;
        m_host->GetInput().OnMouseTick(mouse);
    }

  public:
    CWedDoc& Doc() { return *m_doc; }
    Q_String Level(const char* name) const { return LevelPath(name); }
    // A stroke of the height tool across the middle of the view.
    void Stroke()
    {
        m_doc->m_nToolMode = VIEW_TOOL_PAINT_HEIGHT;
        for (int32_t i = 0; i < 12; ++i)
            Tick(kWidth / 2 + 2 * (i % 4), kHeight / 2, true);
        Tick(kWidth / 2, kHeight / 2, false);
    }

  protected:
    // What the editor finds: the display as the 3D view reads it, then every
    // category's limits, mask and grid.
    std::vector<std::string> Found()
    {
        CWedDoc& doc = *m_doc;
        std::vector<std::string> out;
        CWedDocSceneHost scene(&doc);
        const Q_Terrain& terrain = *doc.GetTerrain();
        std::string shown = "shown:";
        for (uint32_t row = 0; row < terrain.m_nHeight; ++row)
            for (uint32_t column = 0; column < terrain.m_nWidth; ++column)
                shown += char('0' + scene.GetPassabilityClass(column, row));
        out.push_back(shown);
        out.push_back("passable " + Bits(doc.m_PassableBits));
        out.push_back("masked " + Bits(doc.m_MaskBits));
        out.push_back("category " + std::to_string(doc.m_nPassabilityCategory) + " show " +
                      std::to_string(doc.m_bShowPassability) + " built " +
                      std::to_string(doc.m_bPassabilityBuilt) + " last built for " +
                      std::to_string(doc.m_nPassabilityShownCategory));
        for (int32_t i = 0; i < int32_t(CWedDoc::kPathingCategoryCount); ++i) {
            const Q_PathingCategory* category = doc.m_World.GetPathingCategory(i);
            if (!category) {
                out.push_back("no category " + std::to_string(i));
                continue;
            }
            std::string text = std::to_string(i) + ": limits " + std::to_string(category->maxSlope) + " " +
                               std::to_string(category->maxDepth);
            if (category->mask)
                text += " mask " + Bits(*category->mask);
            if (const Q_PathGrid* grid = category->grid)
                text += " grid " + std::to_string(grid->GetWidth()) + "x" +
                        std::to_string(grid->GetHeight()) + " " + Bits(grid->GetCells());
            out.push_back(text);
        }
        return out;
    }

    Q_Camera m_camera;
    QuietWindow m_window;
    std::unique_ptr<CViewToolHost> m_host;
};

} // namespace

TEST_F(CWedDocOpenPathing, WhatAnOpenLeavesForFirstUseIsWhatBuildingItAtOnceGives)
{
    struct Case {
        const char* name;
        bool displayOnAtTheOpen;
        void (*then)(CWedDocOpenPathing&);
    };
    const Case cases[] = {
        {"nothing after the open", false, [](CWedDocOpenPathing&) {}},
        {"the display on while the level opens", true, [](CWedDocOpenPathing&) {}},
        {"a height stroke", false, [](CWedDocOpenPathing& t) { t.Stroke(); }},
        {"a height stroke, then Undo", false,
         [](CWedDocOpenPathing& t) {
             t.Stroke();
             t.Doc().Undo();
         }},
        {"a height stroke, Undo and Redo", false,
         [](CWedDocOpenPathing& t) {
             t.Stroke();
             t.Doc().Undo();
             t.Doc().Redo();
         }},
        {"a save", false,
         [](CWedDocOpenPathing& t) { ASSERT_EQ(t.Doc().OnSaveDocument(t.Level("saved.vmp")), 1); }},
        {"the display switched on in the pathing form", false,
         [](CWedDocOpenPathing& t) {
             CPathDataViewValues form;
             form.m_nIndex = CPathDataViewValues::IndexOfCategory(3);
             form.OnDisplayClicked(t.Doc(), form.m_nIndex, true, nullptr);
         }},
        {"the display switched on for the other category in the pathing form", false,
         [](CWedDocOpenPathing& t) {
             CPathDataViewValues form;
             form.OnDisplayClicked(t.Doc(), CPathDataViewValues::IndexOfCategory(1), true, nullptr);
         }},
        {"a height step applied outside a stroke", false,
         [](CWedDocOpenPathing& t) {
             Wed_StampBrushFootprint(t.Doc(), Q_Vec3(24.0f, 80.0f, 0.0f), nullptr, nullptr);
             for (int32_t tick = 0; tick < 8; ++tick) {
                 auto* step = new CPaintHeightStep;
                 step->Capture(&t.Doc(), 1);
                 ASSERT_TRUE(step->Redo());
                 t.Doc().AddHistoryStep(step, tick > 0);
             }
         }},
        {"the pathing form opened, another category chosen and shown", false,
         [](CWedDocOpenPathing& t) {
             CPathDataViewValues form;
             form.Load(t.Doc(), nullptr);
             form.OnCategoryChanged(t.Doc(), CPathDataViewValues::IndexOfCategory(1), nullptr);
             form.OnDisplayClicked(t.Doc(), form.m_nIndex, true, nullptr);
         }},
        {"the user impassability cleared", false,
         [](CWedDocOpenPathing& t) {
             CPathDataViewValues form;
             form.Load(t.Doc(), nullptr);
             form.OnEditClicked(t.Doc(), true, nullptr);
             ASSERT_TRUE(form.OnClearClicked(t.Doc(), nullptr));
         }},
    };
    if (!Ready())
        return;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> found[2];
        for (bool atOnce : {false, true}) {
            m_doc->m_bShowPassability = c.displayOnAtTheOpen ? 1 : 0;
            m_doc->m_nPassabilityCategory = 3;
            Open(atOnce);
            if (HasFatalFailure())
                return;
            c.then(*this);
            if (HasFatalFailure())
                return;
            found[atOnce] = Found();
        }
        EXPECT_EQ(found[0], found[1]);
    }
}

TEST_F(CWedDocOpenPathing, AnOpenLeavesTheGridsAndAnUnshownDisplayForTheirFirstUse)
{
    if (!Ready())
        return;
    m_doc->m_bShowPassability = 0;
    Open(false);
    EXPECT_NE(m_doc->m_World.GetPendingPathGrids(), 0u);
    EXPECT_EQ(m_doc->m_bPassabilityPending, 1);
    // A level opened with the display on shows it from its first frame.
    m_doc->m_bShowPassability = 1;
    Open(false);
    EXPECT_EQ(m_doc->m_bPassabilityPending, 0);
}

TEST_F(CWedDocOpenPathing, TheFirstSaveAfterAnOpenWritesWhatItWritesAfterBuildingEverythingAtOnce)
{
    if (!Ready())
        return;
    // Saved, and written without the checks (as a recovery copy is), under
    // one name: the name is among the bytes.
    std::string saved[2], written[2];
    const auto bytes = [this] { return ReadBytes(Folder() / "Levels" / "saved.vmp"); };
    // The ids the document gives out go on from one open to the next, and
    // the names of what an open places are made from them: each run starts
    // from the same one.
    const int32_t nextId = m_doc->m_nNextId;
    for (bool atOnce : {false, true}) {
        m_doc->m_nNextId = nextId;
        Open(atOnce);
        ASSERT_EQ(m_doc->OnSaveDocument(LevelPath("saved.vmp")), 1);
        saved[atOnce] = bytes();
        m_doc->m_nNextId = nextId;
        Open(atOnce);
        ASSERT_EQ(m_doc->WriteLevel(LevelPath("saved.vmp")), 1);
        written[atOnce] = bytes();
    }
    EXPECT_FALSE(saved[0].empty());
    EXPECT_TRUE(saved[0] == saved[1]);
    EXPECT_TRUE(written[0] == written[1]);
}
