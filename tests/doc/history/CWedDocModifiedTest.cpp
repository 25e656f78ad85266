// The modified mark as the history decides it: every edit of a just-saved
// level marks it and makes closing ask, undoing back to the save point clears
// the mark again, and what changes no level data never sets it.
#include "CEditorLight.h"
#include "CLevelProperties.h"
#include "CLightPreset.h"
#include "CPointSteps.h"
#include "LakeToolViewsValues.h"
#include "ViewPointTools.h"
#include "ViewTerrainTools.h"
#include "WedDoc.h"
#include "WedFootprint.h"
#include "LightViewValues.h"
#include "WedPropertyValues.h"
#include "PathDataViewValues.h"
#include "VegetationFormsValues.h"

#include "NewLevelFixture.h"

#include "Q_Terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Starts each test with a new level of uniform tile codes and a small brush, so that a stroke or a
// fill has something to change. Save() sets the clean baseline, and Stroke() makes an edit that
// Undo can take back.
class CWedDocModified : public NewLevelFixture {
  protected:
    void SetUp() override
    {
        NewLevelFixture::SetUp();
        // Without a ready level the terrain below must not be touched, so the setup ends here.
        if (!Ready())
            return;
        // The demo's forest kind everywhere, so that Fill Forest plants.
        Q_Terrain& terrain = *m_doc->GetTerrain();
        std::fill(terrain.m_pTileCodes,
                  terrain.m_pTileCodes + terrain.m_nVertexColumns * terrain.m_nVertexRows, uint8_t('G'));
        // The falloff map is built after the size is set, so that it matches the 4 by 4 brush.
        m_doc->m_CurrentBrush.m_nWidth = m_doc->m_CurrentBrush.m_nHeight = 4;
        m_doc->m_CurrentBrush.BuildFalloffMap();
    }

    // The level written to its file, as File Save leaves it.
    void Save()
    {
        // Writing must clear the mark by itself. Checking that here means a mark seen later comes
        // from the edit and not from a save that failed. A failed ASSERT leaves this helper but
        // not the calling test.
        ASSERT_EQ(m_doc->WriteLevel(LevelPath("saved.vmp")), 1);
        ASSERT_FALSE(m_doc->IsModified());
        ASSERT_FALSE(m_doc->NeedsSaveQuestion());
    }

    // One tool tick of a new stroke at the map point.
    void Stroke(CViewToolAction action, float x, float y, bool control = false)
    {
        // bFirst opens a new stroke, so each call adds its own history step. The footprint is
        // stamped at the hit point before the tool runs, because the tool works on what the brush
        // covers.
        CViewTerrainTools tools(*m_doc);
        CViewToolTick tick;
        tick.hit = Q_Vec3(x, y, 0.0f);
        tick.bHit = tick.bFirst = tick.bLeft = true;
        tick.bControl = control;
        Wed_StampBrushFootprint(*m_doc, tick.hit, nullptr, nullptr);
        ASSERT_TRUE(tools.Run(action, tick));
    }

    // Returns the first light in list order that the tree would accept into the scene group, or
    // null if there is none, which the caller has to handle.
    CEditorLight* SceneLightToDrop()
    {
        for (Q_ListNode<CEditorLight*>* node = m_doc->m_Lights.head; node; node = node->next)
            if (CLightTree::CanDrop(node->item, CLightGroup::kScene))
                return node->item;
        return nullptr;
    }
};

// The edit runs right after a save. An ASSERT that fails inside it ends only the callback, and the
// checks after it still run.
struct EditCase {
    const char* name;
    std::function<void(CWedDoc&)> edit;
    // A history step: Undo takes it back to the save point.
    bool bStep;
};

} // namespace

// All cases share one document and build on each other, so their order matters: trees and rice are
// filled before they are cleared, and the waypoint and light placed early are used by later cases.
// Saving before each case keeps the marks of earlier ones from hiding a missing mark.
TEST_F(CWedDocModified, EveryEditOfAJustSavedLevelMarksItAndUndoBackToTheSavePointClearsIt)
{
    CWedDoc& doc = *m_doc;
    CEditLakeViewValues lake;
    // The lake and light values are loaded once, ahead of the cases, and captured by reference, so
    // they carry their state from one case to the next.
    lake.Load(doc);
    CLightViewValues lights;
    lights.Fill(doc);
    const EditCase cases[] = {
        {"Paint Height", [&](CWedDoc&) { Stroke(CViewToolAction::PaintHeight, 40, 40); }, true},
        {"Smooth Terrain", [&](CWedDoc&) { Stroke(CViewToolAction::Smooth, 40, 40); }, true},
        {"Flatten Terrain", [&](CWedDoc&) { Stroke(CViewToolAction::Flatten, 60, 40); }, true},
        {"Roughen Terrain", [&](CWedDoc&) { Stroke(CViewToolAction::Roughen, 40, 60); }, true},
        {"Paint Vertex Color",
         [&](CWedDoc& d) {
             d.m_dwPaintColor = 0x00102030u;
             Stroke(CViewToolAction::PaintColor, 40, 40);
         },
         true},
        {"Paint Textures", [&](CWedDoc&) { Stroke(CViewToolAction::PaintTextures, 80, 80); }, true},
        {"Paint Forest", [&](CWedDoc&) { Stroke(CViewToolAction::Forest, 48, 48); }, true},
        {"Place WayPoint",
         [](CWedDoc& d) {
             d.m_nTagKind = 0;
             ASSERT_TRUE(PlaceTagPoint(d, Q_Vec3(30, 30, 0)));
         },
         true},
        {"New Light",
         [](CWedDoc& d) { ASSERT_TRUE(Wed_ApplyStep(d, new CNewLightStep(&d, Q_Vec3(20, 20, 5)), false)); },
         true},
        {"Fill Forest", [](CWedDoc& d) { ASSERT_TRUE(Wed_FillForest(d, Wed_LoadForestTypes(d))); }, false},
        {"Clear All Trees",
         [&](CWedDoc& d) {
             // The answer is queued before the call, because clearing asks for confirmation while
             // it runs. The rice and water translucency cases do the same.
             m_boxes->Answer(WedAnswer::kOK);
             ASSERT_TRUE(Wed_ClearAllTrees(d));
         },
         false},
        {"Update Tree Shadows", [](CWedDoc& d) { ASSERT_TRUE(Wed_UpdateTreeShadows(d)); }, false},
        {"Fill Rice", [](CWedDoc& d) { ASSERT_TRUE(Wed_FillRice(d)); }, false},
        {"Clear All Rice",
         [&](CWedDoc& d) {
             m_boxes->Answer(WedAnswer::kOK);
             ASSERT_TRUE(Wed_ClearAllRice(d));
         },
         false},
        {"lake colours",
         [&](CWedDoc& d) {
             lake.OnColorsChosen(d, Q_Color(0.1f, 0.2f, 0.3f), Q_Color(0.4f, 0.5f, 0.6f), nullptr);
         },
         false},
        {"lake depth", [&](CWedDoc& d) { ASSERT_TRUE(lake.OnMaxDepthText(d, "23")); }, false},
        {"lake colour range",
         [&](CWedDoc& d) {
             // Setting the two fields changes just the view's values; OnScroll is what carries the
             // range 2 to 9 into the document.
             lake.m_nColorStart = 2;
             lake.m_nColorEnd = 9;
             lake.OnScroll(d, nullptr);
         },
         false},
        {"Reset Water Translucency",
         [&](CWedDoc& d) {
             m_boxes->Answer(WedAnswer::kYes);
             lake.OnResetTranslucency(d);
         },
         false},
        {"Clear User Impassability",
         [](CWedDoc& d) {
             CPathDataViewValues path;
             path.Load(d, nullptr);
             path.OnEditClicked(d, true, nullptr);
             // Clearing is enabled per category, so the loop tries 0 to 3 and stops at the first
             // one that allows it.
             for (int32_t index = 0; index < 4 && !path.m_bClearEnabled; ++index)
                 path.OnCategoryChanged(d, index, nullptr);
             ASSERT_TRUE(path.OnClearClicked(d, nullptr));
         },
         false},
        {"shadow brightness", [&](CWedDoc& d) { lights.OnShadowScrolled(d, 37); }, false},
        {"Restore Default Lighting", [&](CWedDoc& d) { lights.RestoreDefaults(d); }, false},
        {"a light dropped into Lights In Scene",
         [&](CWedDoc& d) {
             CEditorLight* light = SceneLightToDrop();
             if (!light) {
                 ASSERT_TRUE(Wed_ApplyStep(d, new CNewLightStep(&d, Q_Vec3(20, 20, 5)), false));
                 // The new light is at the tail of the list. Putting it into another group makes
                 // it a candidate for dropping into the scene.
                 d.m_Lights.tail->item->m_nGroup = CLightGroup::kObjects;
                 // Adding the light has marked the level, so it is saved again. Otherwise the mark
                 // would be there whether or not the drop sets it.
                 Save();
                 light = SceneLightToDrop();
             }
             ASSERT_NE(light, nullptr);
             ASSERT_TRUE(lights.m_Tree.Drop(d, light, CLightGroup::kScene));
         },
         false},
        {"a property dialog's OK",
         [](CWedDoc& d) {
             // The waypoint from the earlier case is still there, because the loop ends each step
             // case with a redo.
             ASSERT_NE(d.m_Waypoints.head, nullptr);
             CMapMarker& marker = *d.m_Waypoints.head->item;
             CWaypointValues values;
             values.LoadFrom(d, marker, false);
             values.m_fRadius = 7.5f;
             values.ApplyTo(d, marker);
         },
         false},
        {"the Level Properties' OK",
         [](CWedDoc& d) {
             CLevelProperties level;
             level.Load(&d);
             level.m_strMapName = "Renamed";
             ASSERT_TRUE(level.Apply(&d));
         },
         false},
        {"a lighting preset applied",
         [](CWedDoc& d) {
             const CLightPreset preset = CLightPreset::FromDocument(d, 40);
             ASSERT_NE(d.m_Lights.head, nullptr);
             // The light is recoloured after the preset was taken, so applying the preset has a
             // difference to put back and can report a change.
             d.m_Lights.head->item->SetDiffuse(Q_Color(0.1f, 0.2f, 0.3f));
             ASSERT_GT(preset.ApplyTo(d), 0u);
         },
         false},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        Save();
        // Read after saving, so that a different version afterwards can't be due to the save.
        const uint64_t savedVersion = doc.GetVersion();
        c.edit(doc);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_NE(doc.GetVersion(), savedVersion);
        EXPECT_TRUE(doc.NeedsSaveQuestion());
        // An undoable edit has the save point one step behind it, so Undo clears the mark and Redo
        // sets it again. The redone edit stays in the level for the cases that follow.
        if (c.bStep) {
            doc.Undo();
            EXPECT_FALSE(doc.IsModified());
            doc.Redo();
            EXPECT_TRUE(doc.IsModified());
        } else {
            // No Undo takes the edit back, so none reaches the saved level.
            doc.Undo();
            EXPECT_TRUE(doc.IsModified());
            doc.Redo();
            EXPECT_TRUE(doc.IsModified());
        }
    }
}

// The save point is a position in the history, not a count of edits. With the first stroke saved,
// both the second stroke ahead and the empty start behind are modified, and the level is clean
// again whenever the first stroke is current, reached from either side.
TEST_F(CWedDocModified, RedoPastTheSavePointMarksTheLevelAndUndoBackClearsIt)
{
    Stroke(CViewToolAction::PaintHeight, 40, 40);
    Stroke(CViewToolAction::PaintHeight, 60, 60);
    m_doc->Undo();
    Save();
    m_doc->Redo();
    EXPECT_TRUE(m_doc->IsModified());
    m_doc->Undo();
    EXPECT_FALSE(m_doc->IsModified());
    m_doc->Undo();
    EXPECT_TRUE(m_doc->IsModified());
    m_doc->Redo();
    EXPECT_FALSE(m_doc->IsModified());
}

TEST_F(CWedDocModified, ALaterTickOfAStrokeOverTheSavePointKeepsItsUndoFromReachingIt)
{
    // The first tick, saved, then a second tick of the same stroke: undoing
    // and redoing the stroke never comes back to the saved level.
    CViewTerrainTools tools(*m_doc);
    CViewToolTick tick;
    tick.hit = Q_Vec3(40, 40, 0);
    tick.bHit = tick.bFirst = tick.bLeft = true;
    Wed_StampBrushFootprint(*m_doc, tick.hit, nullptr, nullptr);
    ASSERT_TRUE(tools.Run(CViewToolAction::PaintHeight, tick));
    Save();
    // Clearing bFirst makes the next tick join the open stroke, so both ticks share one history
    // step. Undo then goes back to before the first tick and Redo to after the second, and the
    // saved state between them is skipped.
    tick.bFirst = false;
    ASSERT_TRUE(tools.Run(CViewToolAction::PaintHeight, tick));
    EXPECT_TRUE(m_doc->IsModified());
    m_doc->Undo();
    m_doc->Redo();
    EXPECT_TRUE(m_doc->IsModified());
}

TEST_F(CWedDocModified, WhatChangesNoLevelDataLeavesTheLevelUnmodified)
{
    Stroke(CViewToolAction::PaintHeight, 40, 40);
    Save();
    CWedDoc& doc = *m_doc;
    // XOR flips the grid and water options whatever they were, so the view options really do
    // change.
    doc.SetViewOptions(doc.GetViewOptions() ^ (CWedDoc::kViewGrid | CWedDoc::kViewWater));
    doc.m_bShowPassability = 1;
    // The History window's Clear History.
    doc.ResetHistory();
    // The vertex selection is the tool's, not the level's.
    Wed_StampBrushFootprint(doc, Q_Vec3(40, 40, 0), nullptr, nullptr);
    Wed_SelectFootprintVertices(doc, true);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(doc.NeedsSaveQuestion());
}

// The reset removes the step but not the height it painted, so the level still differs from its
// file. Going by whether the history is empty would lose the mark here.
TEST_F(CWedDocModified, ClearingTheHistoryOfAChangedLevelKeepsItChanged)
{
    Stroke(CViewToolAction::PaintHeight, 40, 40);
    m_doc->ResetHistory();
    EXPECT_TRUE(m_doc->IsModified());
}

// A level never written has no save point, so undoing the stroke leads back to the level as it was
// made, which is still unsaved and still makes closing ask.
TEST_F(CWedDocModified, ANewLevelThatWasNeverSavedStaysModified)
{
    MakeNewLevel();
    EXPECT_TRUE(m_doc->IsModified());
    Stroke(CViewToolAction::PaintHeight, 40, 40);
    m_doc->Undo();
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_TRUE(m_doc->NeedsSaveQuestion());
}

TEST_F(CWedDocModified, ALevelJustOpenedIsUnmodifiedAndItsEditsMarkIt)
{
    // The waypoint goes into the file so that the reopened level has a marker to edit at the end.
    m_doc->m_nTagKind = 0;
    ASSERT_TRUE(PlaceTagPoint(*m_doc, Q_Vec3(30, 30, 0)));
    Save();
    // The editor as it starts: the framework's first New made no map, and a
    // level named on the command line opens.
    m_boxes.reset();
    // The message recorder and the view were built on the old document, so both are released
    // before MakeDoc() replaces it and are then made again for the new one.
    m_view.reset();
    MakeDoc();
    m_view = std::make_unique<FakeViewServices>(*m_doc);
    m_boxes = std::make_unique<MessageRecorder>(*m_doc);
    ASSERT_FALSE(m_doc->WantsNewLevelDialog());
    ASSERT_EQ(m_doc->OnOpenDocument(LevelPath("saved.vmp")), 1);
    EXPECT_FALSE(m_doc->IsModified());
    EXPECT_FALSE(m_doc->NeedsSaveQuestion());
    // The next File New asks for the new level's size.
    EXPECT_TRUE(m_doc->WantsNewLevelDialog());
    // A property dialog's OK marks the opened level.
    ASSERT_NE(m_doc->m_Waypoints.head, nullptr);
    CMapMarker& marker = *m_doc->m_Waypoints.head->item;
    CWaypointValues values;
    values.LoadFrom(*m_doc, marker, false);
    // The values are applied just as they were loaded, so it is the OK itself that marks the
    // level, even with nothing changed in the dialog.
    values.ApplyTo(*m_doc, marker);
    EXPECT_TRUE(m_doc->IsModified());
}
