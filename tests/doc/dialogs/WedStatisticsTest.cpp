/*
 * Checks the view options and the map statistics on a bare document. Applying options clamps them,
 * stores them in the document and sends one hint to the views; the statistics count the document's
 * lists, either whole or through a visibility test the caller passes in. The last test covers the
 * remembered place of the statistics window.
 */
#include "WedStatistics.h"

#include "WedDoc.h"

#include "DocFixture.h"
#include "DocRecorders.h"

#include <gtest/gtest.h>

using WedStatistics = DocFixture;

TEST_F(WedStatistics, ViewOptionsApplyAtOnceAndTellTheViews)
{
    HintRecorder hints(*m_doc);
    EXPECT_EQ(ViewOptions::FarClipPosition(*m_doc), 300);
    EXPECT_EQ(ViewOptions::ScrollPosition(*m_doc), 2);
    ViewOptions::Apply(*m_doc, 900, 1);
    EXPECT_EQ(m_doc->m_fBackClip, 900.0f);
    EXPECT_EQ(m_doc->m_fScrollSpeed, 1.0f);
    // Two settings changed, yet the views are told once.
    EXPECT_EQ(hints.Codes(), std::vector<WedHint>{WedHint::kProgramOptions});
    // Out of range both ways: a far clip of 5 is raised to 100, and a scroll speed of 500 is
    // lowered to 100.
    ViewOptions::Apply(*m_doc, 5, 500);
    EXPECT_EQ(m_doc->m_fBackClip, 100.0f);
    EXPECT_EQ(m_doc->m_fScrollSpeed, 100.0f);
}

TEST_F(WedStatistics, CountsThePlacedThingsByCategory)
{
    // Seven objects with a different mix per category, so that a count put under the wrong heading
    // shows up.
    for (int32_t category : {CMapObject::kBuilding, CMapObject::kUnit, CMapObject::kUnit, CMapObject::kEffect,
                             CMapObject::kObject, CMapObject::kStaticObject, CMapObject::kStaticObject}) {
        auto* object = new CMapObject;
        object->m_nCategory = category;
        object->m_ModelBox.halfExtents = Q_Vec3(0.5f, 0.5f, 0.5f); // a unit box
        m_doc->m_Objects.AddTail(object);
    }
    m_doc->m_WaterGathers.AddTail(Wed_NewMarker(CMarkerKind::kWaterGather));
    m_doc->m_Waypoints.AddTail(Wed_NewMarker(CMarkerKind::kWaypoint));
    const CMapStats stats = Wed_MapStats(*m_doc);
    EXPECT_EQ(stats.totalItems, 7);
    EXPECT_EQ(stats.buildings, 1);
    EXPECT_EQ(stats.units, 2);
    EXPECT_EQ(stats.particleSystems, 1);
    EXPECT_EQ(stats.objects, 1);
    EXPECT_EQ(stats.staticObjects, 2);
    EXPECT_EQ(stats.waterPoints, 1);
    EXPECT_EQ(stats.waypoints, 1);
    EXPECT_EQ(stats.sounds, 0);
    EXPECT_EQ(stats.terrainMemoryKb, 0); // no terrain

    // On screen: what the frustum test lets through.
    const CScreenStats screen =
        Wed_ScreenStats(*m_doc, [](const Q_Vec3&, float radius) { return radius < 0.5f; });
    EXPECT_EQ(screen.ricePlants, 0); // none planted
    EXPECT_EQ(screen.waterPoints, 1);
    EXPECT_EQ(screen.staticObjects, 0); // a unit box spans 1, above the test's limit
}

TEST_F(WedStatistics, TheStatisticsSheetReopensWhereItWasClosed)
{
    int32_t x, y;
    EXPECT_FALSE(Wed_StatsSheetPosition(*m_doc, x, y)); // (-1, -1)
    m_doc->m_nStatWindowX = 120;
    m_doc->m_nStatWindowY = 0;
    // A coordinate of 0 does not count as a remembered place, even with a good X beside it: 120, 0
    // is refused and 120, 80 is taken.
    EXPECT_FALSE(Wed_StatsSheetPosition(*m_doc, x, y));
    m_doc->m_nStatWindowY = 80;
    EXPECT_TRUE(Wed_StatsSheetPosition(*m_doc, x, y));
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 80);
}
