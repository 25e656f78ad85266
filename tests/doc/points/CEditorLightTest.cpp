/*
 * Tests the editor's light, which holds a handle to a light of the engine's pool and passes its
 * settings on to it. The tests cover taking and giving back that engine light, its bit in the
 * enabled set, direction, height, picking and labels, and last the rebuilding of a document's
 * default lights. Make gives a light that is already created. A light that was never created, or
 * was reset, has the index -1, so the enabled set is only asked about lights that hold an engine
 * light.
 */
#include "CEditorLight.h"

#include "DocFixture.h"
#include "WedDoc.h"

#include "Q_Light.h"
#include "Q_Terrain.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class CEditorLightTest : public DocEngineFixture {
  protected:
    void SetUp() override
    {
        DocEngineFixture::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it has to be
        // asked for here before the engine is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(Q_LightMgr::IsInitialised());
    }
    // The group and the switched-off flag are set before Create so that it can act on them. The
    // type comes after it, because SetType does nothing while there is no engine light. The caller
    // owns the result.
    std::unique_ptr<CEditorLight> Make(uint32_t type, int32_t group = CLightGroup::kScene, uint32_t off = 0)
    {
        auto light = std::make_unique<CEditorLight>();
        light->m_nGroup = group;
        light->m_bSwitchedOff = off;
        EXPECT_EQ(light->Create(Doc()), 1);
        light->SetType(type);
        return light;
    }
};

} // namespace

TEST_F(CEditorLightTest, WithoutAnEngineLightGettersGiveZeroAndSettersDoNothing)
{
    // Create is not called, so the values set below have nowhere to go. The index falls back to -1
    // and not to 0, since 0 can be the index of a real light.
    CEditorLight light;
    light.SetRange(40.0f);
    light.SetDiffuse(Q_Color(1.0f, 0.0f, 0.0f));
    light.SetType(Q_LIGHT_SPOT);
    light.SetDirection(Q_Vec3(1, 0, 0));
    EXPECT_EQ(light.GetType(), 0u);
    EXPECT_EQ(light.GetLightIndex(), -1);
    EXPECT_EQ(light.GetRange(), 0.0f);
    EXPECT_EQ(light.GetDiffuse().packed, 0u);
    EXPECT_EQ(light.GetDirection().x, 0.0f);
    EXPECT_EQ(light.GetOuterConeAngle(), 0.0f);
}

TEST_F(CEditorLightTest, CreateTakesTheNextIdAndAnEngineLight)
{
    const int32_t before = Doc().m_nNextId;
    auto light = Make(Q_LIGHT_POINT);
    // The id is the counter's old value plus one: with the counter at 7 the light gets 8.
    EXPECT_EQ(light->m_nId, before + 1);
    EXPECT_GE(light->GetLightIndex(), 0);
    light->SetRange(25.0f);
    EXPECT_EQ(light->GetRange(), 25.0f);
    EXPECT_TRUE(Q_LightMgr::GetEnabledSet().TestBit(uint32_t(light->GetLightIndex())));
}

TEST_F(CEditorLightTest, ResetGivesTheEngineLightBack)
{
    auto light = Make(Q_LIGHT_POINT);
    // Counted after Make, so the lights of the document do not matter and Reset has to lower the
    // number by exactly one.
    const uint32_t active = Q_LightMgr::GetActiveCount();
    light->Reset();
    EXPECT_EQ(Q_LightMgr::GetActiveCount(), active - 1);
    EXPECT_EQ(light->GetLightIndex(), -1);
    EXPECT_EQ(light->m_nId, 0);
}

TEST_F(CEditorLightTest, ASwitchedOffLightStaysOffThroughItsSetters)
{
    auto light = Make(Q_LIGHT_DIRECTIONAL, CLightGroup::kTerrain, 1);
    light->SetDiffuse(Q_Color(0.5f, 0.5f, 0.5f));
    light->SetPosition(Q_Vec3(3, 4, 5));
    // A switched-off light keeps its engine light, so its index is still valid here; only the
    // enabled bit is clear.
    EXPECT_FALSE(Q_LightMgr::GetEnabledSet().TestBit(uint32_t(light->GetLightIndex())));
}

TEST_F(CEditorLightTest, CreateFailsWhenTheLightPoolIsFull)
{
    // Takes lights until CreateLight gives a null handle, so the test does not depend on the
    // pool's size or on how many were in use.
    std::vector<Q_LightHandle> taken;
    while (Q_LightHandle handle = Q_LightMgr::CreateLight())
        taken.push_back(handle);
    CEditorLight light;
    EXPECT_EQ(light.Create(Doc()), 0);
    EXPECT_FALSE(light.HasEngineLight());
    EXPECT_EQ(light.GetLightIndex(), -1);
    // Nothing but this vector knows these handles, so they have to be destroyed by hand.
    for (Q_LightHandle handle : taken)
        Q_LightMgr::DestroyLight(handle);
}

TEST_F(CEditorLightTest, AZeroDirectionIsStoredAsYAxis)
{
    auto light = Make(Q_LIGHT_DIRECTIONAL);
    light->SetDirection(Q_Vec3(0, 0, 0));
    EXPECT_EQ(light->GetDirection().x, 0.0f);
    EXPECT_EQ(light->GetDirection().y, 1.0f);
    EXPECT_EQ(light->GetDirection().z, 0.0f);
}

TEST_F(CEditorLightTest, HeightAboveGroundLiftsTheEngineLightOnlyOffTheGround)
{
    auto light = Make(Q_LIGHT_POINT);
    light->SetPosition(Q_Vec3(10, 20, 1));
    light->SetHeightAboveGround(5.0f);
    // A new light starts with m_bAlwaysOnGround set, so the height of 5 leaves z at 1.
    EXPECT_EQ(Q_HandleToObject(light->m_hLight)->position.z, 1.0f);
    light->m_bAlwaysOnGround = 0;
    // Clearing the flag is a plain write that moves nothing, so the height is set again; now z is
    // 1 + 5 = 6.
    light->SetHeightAboveGround(5.0f);
    EXPECT_EQ(Q_HandleToObject(light->m_hLight)->position.z, 6.0f);
    EXPECT_EQ(light->GetWorldPosition().z, 6.0f);
}

TEST_F(CEditorLightTest, SpotAndDirectionalLightsAreNeverVisibleButStayOn)
{
    for (uint32_t type : {uint32_t(Q_LIGHT_SPOT), uint32_t(Q_LIGHT_DIRECTIONAL)}) {
        auto light = Make(type);
        // Set by hand so that the 0 below is the answer of UpdateVisibility and not a value left
        // from before. Being visible and being enabled are separate, and the light stays enabled.
        light->m_bVisible = 1;
        EXPECT_EQ(light->UpdateVisibility(), 0u) << type;
        EXPECT_TRUE(Q_LightMgr::GetEnabledSet().TestBit(uint32_t(light->GetLightIndex()))) << type;
    }
}

TEST_F(CEditorLightTest, PickFindsTheNearerHitAheadOfTheRayOnly)
{
    auto light = Make(Q_LIGHT_POINT);
    light->SetPosition(Q_Vec3(10, 0, 0));
    light->SetRange(2.0f);
    ASSERT_TRUE(light->Pick(Q_Vec3(0, 0, 0), Q_Vec3(1, 0, 0)));
    // The sphere of radius 2 round x = 10 is crossed at 8 and 12, and the nearer point is kept.
    // From x = 20 both crossings lie behind the ray, and the ray at y = 5 passes outside the
    // radius.
    EXPECT_NEAR(light->m_vPickPoint.x, 8.0f, 1e-4f);
    EXPECT_FALSE(light->Pick(Q_Vec3(20, 0, 0), Q_Vec3(1, 0, 0)));
    EXPECT_FALSE(light->Pick(Q_Vec3(0, 5, 0), Q_Vec3(1, 0, 0)));
    // The range as set counts, before any frame has drawn it.
    light->SetRange(6.0f);
    // The ray that missed above now enters at x = 10 - sqrt(36 - 25), about 6.7.
    EXPECT_TRUE(light->Pick(Q_Vec3(0, 5, 0), Q_Vec3(1, 0, 0)));
}

TEST(CEditorLight, TypesAndGroupsOutsideTheKnownRangesAreInvalid)
{
    EXPECT_FALSE(CEditorLight::IsValidType(0));
    EXPECT_TRUE(CEditorLight::IsValidType(4));
    EXPECT_FALSE(CEditorLight::IsValidType(9));
    EXPECT_FALSE(CEditorLight::IsValidGroup(0));
    EXPECT_TRUE(CEditorLight::IsValidGroup(7));
    // 7 and 8 lie on either side of the upper limit, and -1 shows that a negative group is refused
    // too.
    EXPECT_FALSE(CEditorLight::IsValidGroup(8));
    EXPECT_FALSE(CEditorLight::IsValidGroup(-1));
}

TEST_F(CEditorLightTest, ALightWithoutANameIsLabelledByItsType)
{
    static const struct {
        uint32_t type;
        const char* label;
    } kCases[] = {{Q_LIGHT_POINT, "Point Light"},
                  {Q_LIGHT_SPOT, "Spot Light"},
                  {Q_LIGHT_DIRECTIONAL, "Directional Light"},
                  {Q_LIGHT_AMBIENT, "Ambient Light"}};
    for (const auto& c : kCases) {
        auto light = Make(c.type);
        EXPECT_STREQ(Wed_LightLabel(*light).GetAnsi(), c.label);
        light->m_strName = "Torch";
        EXPECT_STREQ(Wed_LightLabel(*light).GetAnsi(), "Torch");
    }
}

TEST_F(CEditorLightTest, RestoringTheDefaultLightingRebuildsTheFourDefaultLights)
{
    MakeNewLevel();
    if (HasFatalFailure())
        return;
    CWedDoc& doc = Doc();
    Q_Terrain& terrain = *doc.GetTerrain();
    // A terrain direction and a light's name are changed first, so that a real rebuild can be told
    // from lights left as they were.
    terrain.m_lights[0].direction = Q_Vec3(0, 0, 1);
    doc.m_Lights.head->item->m_strName = "Glow";
    doc.RegisterName(doc.m_Lights.head->item->m_strName);
    Wed_RestoreDefaultLighting(doc);
    ASSERT_EQ(doc.m_Lights.count, 4u);
    // The name has to leave the registry together with its light, or it would stay taken.
    EXPECT_FALSE(doc.IsNameRegistered(Q_String("Glow")));
    // The default direction is stored with length 1: the length of (1, -1, -0.7) is about 1.578,
    // so z becomes about -0.444.
    Q_Vec3 first(1.0f, -1.0f, -0.7f);
    first.Normalize();
    EXPECT_FLOAT_EQ(terrain.m_lights[0].direction.z, first.z);
    EXPECT_EQ(terrain.m_lights[1].color.packed, Q_Color(0.75f, 0.75f, 0.75f, 1.0f).packed);
    EXPECT_EQ(terrain.m_lights[2].color.packed, Q_Color(1.0f, 1.0f, 1.0f, 1.0f).packed);
    // The terrain pair comes back in its slots' order.
    const CEditorLight& firstTerrainLight = *doc.m_Lights.head->next->next->item;
    EXPECT_EQ(firstTerrainLight.m_nGroup, CLightGroup::kTerrain);
    EXPECT_EQ(Wed_TerrainSlotOfLight(doc, firstTerrainLight), 0u);
    EXPECT_FLOAT_EQ(firstTerrainLight.GetDirection().z, first.z);
}
