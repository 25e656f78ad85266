/*
 * Pins down the state of a freshly constructed document, before a level is created or loaded. The
 * tests only read defaults, look at the history and draw the first ids, so a changed default fails
 * here first.
 */
#include "WedDoc.h"

#include "DocFixture.h"
#include "DocRecorders.h"

#include <gtest/gtest.h>

namespace {

using CWedDocConstruction = DocFixture;

} // namespace

TEST_F(CWedDocConstruction, StartsWithTheDocumentedDefaults)
{
    const CWedDoc& doc = *m_doc;
    EXPECT_EQ(doc.m_nToolMode, 256u);
    EXPECT_EQ(doc.m_fBackClip, 300.0f);
    EXPECT_EQ(doc.m_fNearPlane, 5.0f);
    EXPECT_EQ(doc.m_fScrollSpeed, 2.0f);
    EXPECT_EQ(doc.m_nCameraMode, 32782);
    EXPECT_EQ(doc.m_nStatWindowX, -1);
    EXPECT_EQ(doc.m_nStatWindowY, -1);
    EXPECT_EQ(doc.m_fFixedTranslucency, 0.4f);
    EXPECT_EQ(doc.m_nWaterPointDensity, 80);
    EXPECT_EQ(doc.m_dwSelectionColor, 0xFF00FF00u);
    EXPECT_EQ(doc.m_dwAddBrushColor, 0xFF00FF00u);
    EXPECT_EQ(doc.m_dwDeleteBrushColor, 0xFF0000FFu);
    EXPECT_EQ(doc.m_dwTileSelectColor, 0xFFDF4800u);
    EXPECT_EQ(doc.m_dwPaintColor, 0xFFFFFFFFu);
    EXPECT_EQ(doc.GetViewOptions(), CWedDoc::kDefaultViewOptions);
    EXPECT_EQ(doc.m_bFreezeVisibility, 0);
    EXPECT_EQ(doc.m_bMapLoaded, 0);
    // Starts at 1 although no map is loaded and there is no terrain yet.
    EXPECT_EQ(doc.m_bFirstNew, 1);
    EXPECT_EQ(doc.GetTerrain(), nullptr);
    EXPECT_EQ(doc.m_pTileSet, nullptr);
    EXPECT_EQ(doc.m_nPassabilityCategory, 3);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(CWedDocConstruction, HistoryHoldsOnlyItsRootStep)
{
    // The root step counts as an entry, so a history without edits has length one and its current
    // index is 0.
    HistoryRecord history = RecordHistory(*m_doc);
    EXPECT_EQ(history.steps, std::vector<std::string>{"Start History"});
    EXPECT_EQ(history.current, 0);
}

// Ids go up by one with each call, so a test that draws one shifts the ids that follow.
TEST_F(CWedDocConstruction, FirstIdHandedOutIsTwo)
{
    EXPECT_EQ(m_doc->TakeNextId(), 2);
    EXPECT_EQ(m_doc->TakeNextId(), 3);
}
