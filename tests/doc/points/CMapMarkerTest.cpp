/*
 * Checks the map markers, first as plain objects and then against a document and a view. The plain
 * tests make markers through Wed_NewMarker or on the stack and compare colour, radius, defaults,
 * world height and picking with fixed values. The tests at the end use an engine fixture, since
 * they need a document that hands out ids and a rasterizer view that decides visibility. Colours
 * are compared in packed form and floats exactly, so even a small change to a default fails a
 * test.
 */
#include "CMapMarker.h"

#include "WedDoc.h"

#include "DocFixture.h"

#include "Q_Rasterizer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct KindCase {
    CMarkerKind kind;
    Q_Color colour;
    float radius;
};

// The loop over kinds visits only these rows, so a new kind goes untested until it gets one. The
// radii are exact in binary, which lets the test compare them without a tolerance.
const KindCase kKinds[] = {
    {CMarkerKind::kWaypoint, Q_Color(0, 1, 0, 1), 0.5f},
    {CMarkerKind::kDefensivePoint, Q_Color(1, 1, 0, 1), 0.5f},
    {CMarkerKind::kSpawnPoint, Q_Color(1, 0, 0, 1), 1.0f},
    {CMarkerKind::kStartPoint, Q_Color(0.5f, 0, 0, 1), 0.5f},
    {CMarkerKind::kWaterGather, Q_Color(0, 0, 1, 1), 0.5f},
    {CMarkerKind::kSound, Q_Color(1, 0.5f, 0, 1), 0.5f},
    {CMarkerKind::kCameraPoint, Q_Color(1, 0, 1, 1), 0.25f},
};

// Takes ownership of the raw pointer. For kNone the factory returns null, which becomes an empty
// unique_ptr and still compares equal to nullptr.
std::unique_ptr<CMapMarker> Make(CMarkerKind kind)
{
    return std::unique_ptr<CMapMarker>(Wed_NewMarker(kind));
}

} // namespace

TEST(CMapMarker, EveryKindHasItsOwnClassColourAndRadius)
{
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(int(c.kind));
        auto marker = Make(c.kind);
        // Has to be an ASSERT, as the lines below dereference the marker.
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->m_nKind, c.kind);
        EXPECT_EQ(marker->m_Color.packed, c.colour.packed);
        EXPECT_EQ(marker->m_fRadius, c.radius);
        EXPECT_EQ(marker->GetSphereRadius(), c.radius);
        // The sphere carries a colour of its own, which must agree with the marker's.
        EXPECT_EQ(marker->m_MarkerSphere.colour.packed, c.colour.packed);
        EXPECT_EQ(marker->m_bAlwaysOnGround, 1);
        EXPECT_EQ(marker->m_nId, 0);
    }
    EXPECT_EQ(Make(CMarkerKind::kNone), nullptr);
}

TEST(CMapMarker, TheBaseAndTheKindsStartWithTheirDefaults)
{
    const CMapMarker base;
    EXPECT_EQ(base.m_nKind, CMarkerKind::kNone);
    EXPECT_EQ(base.m_fRadius, 1.0f);
    EXPECT_EQ(base.m_Color.packed, Q_Color(1, 1, 1, 1).packed);

    const CSpawnPointMarker spawn;
    EXPECT_EQ(spawn.m_nCreatureType, -1);
    EXPECT_EQ(spawn.m_nStartSpawnCount, 0);
    EXPECT_STREQ(spawn.m_strObjectType.GetAnsi(), "STATIC_OBJECT_SPAWNPOINT");
    EXPECT_TRUE(spawn.m_strCreatureType.IsEmpty());
    EXPECT_EQ(CStartPointMarker().m_nPlayer, -1);
    EXPECT_EQ(CDefensivePointMarker().m_nValue, 0);

    const CSoundMarker sound;
    EXPECT_EQ(sound.m_fMinDistance, 20.0f);
    EXPECT_EQ(sound.m_fMaxDistance, 40.0f);
    EXPECT_EQ(sound.m_fVolume, 1.0f);
    EXPECT_EQ(sound.m_bShowRanges, 1u);
    EXPECT_EQ(sound.m_Entry.nEventType, -1);
    EXPECT_EQ(sound.m_Entry.nSoundType, -1);
    EXPECT_FALSE(sound.IsPlaying());

    const CCameraPointMarker camera;
    EXPECT_EQ(camera.m_EyeSphere.radius, 0.25f);
    EXPECT_EQ(camera.m_EyeSphere.colour.packed, camera.m_Color.packed);
}

TEST(CMapMarker, TheDrawingColourShowsSelectionOverHoverOverTheKind)
{
    struct Case {
        int32_t selected, highlighted;
        Q_Color expected;
    };
    // The waypoint's green shows only with both flags at 0. The last row settles the precedence:
    // selected and highlighted together give the white of selection, not the magenta of hovering.
    const Case cases[] = {
        {0, 0, Q_Color(0, 1, 0, 1)}, {0, 1, Q_Color(1, 0, 1, 1)}, {1, 0, Q_Color(1, 1, 1, 1)}, {1, 1, Q_Color(1, 1, 1, 1)}};
    CWaypointMarker marker;
    for (const Case& c : cases) {
        marker.m_bSelected = c.selected;
        marker.m_bHighlighted = c.highlighted;
        EXPECT_EQ(marker.GetDrawColor().packed, c.expected.packed) << c.selected << c.highlighted;
    }
}

TEST(CMapMarker, TheWorldPositionRisesByTheHeightOnlyOffTheGround)
{
    CWaypointMarker marker;
    marker.m_vPosition = Q_Vec3(1, 2, 3);
    marker.m_fHeightAboveGround = 10.0f;
    // The ground flag is still 1 here, so the height of 10 is ignored and z stays 3; once it is
    // cleared, z is 3 + 10 = 13.
    EXPECT_EQ(marker.GetWorldPosition().z, 3.0f);
    marker.m_bAlwaysOnGround = 0;
    EXPECT_EQ(marker.GetWorldPosition().z, 13.0f);
}

TEST(CMapMarker, APickMeetsOnlyTheMarkerSphereAheadOfTheEye)
{
    struct Case {
        const char* label;
        Q_Vec3 origin;
        Q_Vec3 direction;
        bool hit;
    };
    // A defensive objective at the origin with a game radius of 30: picked
    // within its 0.5 sphere only, and never from behind the eye.
    const Case cases[] = {
        {"straight down onto it", Q_Vec3(0, 0, 50), Q_Vec3(0, 0, -1), true},
        {"0.4 beside it", Q_Vec3(0.4f, 0, 50), Q_Vec3(0, 0, -1), true},
        {"inside its radius but off its sphere", Q_Vec3(5, 0, 50), Q_Vec3(0, 0, -1), false},
        {"looking away from it", Q_Vec3(0, 0, 50), Q_Vec3(0, 0, 1), false},
        {"from inside its sphere", Q_Vec3(0, 0, 0.2f), Q_Vec3(0, 0, 1), true},
    };
    CDefensivePointMarker marker;
    // Only the game radius grows; the sphere keeps its 0.5. A Pick that read m_fRadius would
    // wrongly hit in the case 5 units to the side.
    marker.m_fRadius = 30.0f;
    for (const Case& c : cases)
        EXPECT_EQ(marker.Pick(c.origin, c.direction), c.hit) << c.label;
}

TEST(CMapMarker, ADestroyedSoundMarkerWithAHandleNeedsNoPlayer)
{
    // Without a running player the destructor forgets the handle quietly.
    auto sound = std::make_unique<CSoundMarker>();
    // A made-up handle that no play stands behind, so both StopSound and the destructor meet it
    // with no player running.
    sound->m_hSound = 7;
    sound->StopSound();
    EXPECT_FALSE(sound->IsPlaying());
}

namespace {

// GoogleTest wants one fixture class per suite, and the CMapMarker suite already uses plain TEST,
// so these tests need a suite name of their own.
class CMapMarkerInView : public DocEngineFixture {};

} // namespace

TEST_F(CMapMarkerInView, AssignIdTakesTheDocumentsNextId)
{
    CWaypointMarker marker;
    Doc().m_nNextId = 5;
    marker.AssignId(Doc());
    // The counter is raised first and then used: from 5, both the marker and the document end at
    // 6.
    EXPECT_EQ(marker.m_nId, 6);
    EXPECT_EQ(Doc().m_nNextId, 6);
}

TEST_F(CMapMarkerInView, ACameraPointIsVisibleWhenOnlyItsEyeIsInView)
{
    // Straight down from 50 above the origin.
    Rasterizer_SetProjection(nullptr, 1.5707964f, 1.0f, 1.0f, 300.0f);
    // The view looks along z, so the up vector has to be y; one along z would be parallel to the
    // line of sight.
    Rasterizer_SetView(nullptr, Q_Vec3(0, 0, 50), Q_Vec3(0, 0, 0), Q_Vec3(0, 1, 0));
    CCameraPointMarker camera;
    camera.m_vEye = Q_Vec3(0, 0, 10);
    camera.m_vPosition = Q_Vec3(0, 0, 80); // behind the view's eye
    EXPECT_EQ(camera.UpdateVisibility(), 1u);
    // Now both points, at 90 and 80, lie behind the view's eye at 50, so neither can keep the
    // camera visible.
    camera.m_vEye = Q_Vec3(0, 0, 90);
    EXPECT_EQ(camera.UpdateVisibility(), 0u);

    CWaypointMarker waypoint;
    waypoint.m_vPosition = Q_Vec3(0, 0, 80);
    EXPECT_EQ(waypoint.UpdateVisibility(), 0u);
    waypoint.m_vPosition = Q_Vec3(0, 0, 0);
    EXPECT_EQ(waypoint.UpdateVisibility(), 1u);
}
