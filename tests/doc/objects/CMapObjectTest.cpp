/*
 * Checks a map object from its type to its drawing. SetType ties it to a type of the document,
 * SetCategoryFromType reads the category from that type, and Create then gives it a model, an
 * effect or a forest alert's box, or fails. Tests that need models, effects or terrain get
 * finished objects from Place; those on picking, yaw and value ranges set the fields by hand and
 * need no document. Drawing goes by m_bVisible and the tick of SetAnimationTime, so both are set
 * before Draw.
 */
#include "CMapObject.h"
#include "CPlayerProperties.h"

#include "ObjectTestSupport.h"
#include "WedStrings.h"

#include "Q_AnimatedMesh.h"
#include "Q_Material.h"
#include "Q_Model.h"
#include "Q_ParticleSystem.h"
#include "Q_Rasterizer.h"
#include "Q_Terrain.h"
#include "Win32Time.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <numbers>

namespace {

using CMapObjectOnMap = ObjectDocFixture;
using CMapObjectAlone = DocFixture;

// A type appended to the document's array for the tests that need only its
// names and value.
int32_t AddType(CWedDoc& doc, const char* category, const char* typeName, int32_t value)
{
    CObjectType type;
    type.m_strCategoryName = category;
    type.m_strTypeName = typeName;
    type.m_strObjectName = typeName;
    type.m_nTypeValue = value;
    return int32_t(Wed_AddUnique(doc.m_ObjectTypes, type));
}

// Takes degrees, while GetYaw answers in radians.
Q_Quaternion Turned(const Q_Vec3& axis, float degrees)
{
    Q_Quaternion q;
    q.SetAxisAngleDeg(axis, degrees);
    return q;
}

} // namespace

TEST_F(CMapObjectOnMap, CreateSetsUpEachCategoryFromItsType)
{
    struct Case {
        const char* type;
        int32_t category;
        bool model;
        bool effect;
        float shadowSize;
        uint32_t alphaBlend;
    };
    const Case cases[] = {
        {"BUILDING_HOUSE", CMapObject::kBuilding, true, false, 0.0f, 0},
        {"UNIT_PEASANT", CMapObject::kUnit, true, false, 1.0f, 0},
        {"UNIT_HORSEMAN", CMapObject::kUnit, true, false, 2.0f, 0},
        {"EFFECT_CAMPFIRE", CMapObject::kEffect, false, true, 0.0f, 0},
        {"STATIC_ROCK", CMapObject::kStaticObject, true, false, 0.0f, 0},
        {"OBJECT_SIGNPOST", CMapObject::kObject, true, false, 0.0f, 0},
        {"OBJECT_STATIC_RICEWILD", CMapObject::kObject, true, false, 0.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CMapObject* object = Place(c.type, Q_Vec3(10.0f, 12.0f, 0.0f));
        ASSERT_NE(object, nullptr);
        // Placed objects get ids above 1.
        EXPECT_GT(object->m_nId, 1);
        EXPECT_EQ(object->m_nCategory, c.category);
        EXPECT_EQ(object->m_pModel != nullptr, c.model);
        EXPECT_EQ(object->HasEffect(), c.effect);
        EXPECT_EQ(object->m_fShadowSize, c.shadowSize);
        EXPECT_EQ(object->m_nAlphaBlend, c.alphaBlend);
        EXPECT_EQ(object->m_vPosition.x, 10.0f);
        Q_String typeName;
        object->GetTypeName(typeName);
        EXPECT_EQ(std::string(typeName.GetAnsi()), c.type);
        if (c.model) {
            // The model's own box, shared by every object of its model type.
            EXPECT_GT(object->m_ModelBox.halfExtents.z, 0.0f);
            // The same pointer, not an equal copy: what is changed on the model shows on the other
            // objects that use it.
            EXPECT_EQ(object->m_pModel, m_doc->m_ModelCatalog.GetModel(object->GetType()->m_nModelType));
        }
        if (c.effect) {
            // An effect has no model to take a box from and gets one of 1 x 1 x 1 units.
            EXPECT_EQ(object->m_ModelBox.halfExtents.x, 0.5f);
            EXPECT_EQ(object->m_ModelBox.halfExtents.z, 0.5f);
        }
    }
    // Placing any of these types must not raise a message.
    EXPECT_TRUE(m_boxes->Texts().empty());
}

TEST_F(CMapObjectOnMap, TypesWithoutAModelAreEffectsOrForestAlertsOrNothing)
{
    CWedDoc& doc = *m_doc;
    struct Case {
        const char* category;
        const char* type;
        int32_t value;
        bool created;
    };
    const Case cases[] = {
        {"Objects", "OBJECT_FOREST_ALERT", 90, true},
        {"Objects", "OBJECT_SPAWNPOINT", 58, false},
        {"Effects", "EFFECT_NOT_LISTED", 77, false}, // no "Data_Effects" row
        {"Static Objects", "STATIC_NO_MODEL", 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CMapObject object;
        // Takes the document's own type where it lists one, as adding it again could give a second
        // type of that name. A negative index means not found.
        object.SetType(doc, doc.FindObjectType(c.type) >= 0 ? doc.FindObjectType(c.type)
                                                            : AddType(doc, c.category, c.type, c.value));
        // Has to come after SetType, which gives it the type to read, and before Create.
        object.SetCategoryFromType();
        EXPECT_EQ(object.Create(doc), c.created);
        if (c.created) {
            // A forest alert has neither model nor effect, so Create marks it with this flag and
            // gives it a box 2 units wide.
            EXPECT_EQ(object.m_bForestAlert, 1u);
            EXPECT_EQ(object.m_nForestAlertType, 0);
            EXPECT_EQ(object.m_ModelBox.halfExtents.x, 1.0f);
        }
    }
}

TEST_F(CMapObjectAlone, TheCategoryComesFromTheTypesCategoryNameIgnoringCase)
{
    CWedDoc& doc = Doc();
    const struct {
        const char* name;
        int32_t category;
    } cases[] = {{"buildings", CMapObject::kBuilding}, {"Units", CMapObject::kUnit},
                 {"EFFECTS", CMapObject::kEffect},     {"Static Objects", CMapObject::kStaticObject},
                 {"Objects", CMapObject::kObject},     {"Trees", CMapObject::kNone}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMapObject object;
        // The counter keeps the type names apart, so that each case gets its own type and not the
        // one added before it.
        object.SetType(doc, AddType(doc, c.name, ("CATEGORY_TEST_" + std::to_string(n++)).c_str(), 1));
        object.SetCategoryFromType();
        EXPECT_EQ(object.m_nCategory, c.category);
    }
    // Without a type the calls must still answer: no category, the type id -1 and a Create that
    // fails.
    CMapObject untyped;
    untyped.SetCategoryFromType();
    EXPECT_EQ(untyped.m_nCategory, CMapObject::kNone);
    EXPECT_EQ(untyped.GetTypeId(), -1);
    EXPECT_FALSE(untyped.Create(doc));
}

TEST_F(CMapObjectAlone, ShadowDecalsAndHorsesGoByTypeValue)
{
    CWedDoc& doc = Doc();
    // The values are single ones and not ranges: 43 lies between 42 and 49 and has no shadow
    // decal, and 80 lies between the two horses 79 and 81.
    const struct {
        int32_t value;
        bool shadow;
        bool horse;
    } cases[] = {{41, true, false}, {42, true, false}, {49, true, false}, {43, false, false},
                 {79, false, true}, {81, false, true}, {80, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        CMapObject object;
        // SetCategoryFromType is left out on purpose here: both answers must come from the type's
        // value alone.
        object.SetType(doc,
                       AddType(doc, "Units", ("VALUE_TEST_" + std::to_string(c.value)).c_str(), c.value));
        EXPECT_EQ(object.HasShadowDecal(), c.shadow);
        EXPECT_EQ(object.IsHorse(), c.horse);
    }
}

TEST_F(CMapObjectAlone, ObjectsKeepTheirTypeWhileTheTypeArrayGrows)
{
    CWedDoc& doc = Doc();
    CMapObject object;
    object.SetType(doc, doc.FindObjectType("UNIT_PEASANT"));
    // Enough types to make the array grow, which may move its items in memory. A plain pointer to
    // an item, kept by the object from before, would then point at freed memory.
    for (int i = 0; i < 300; ++i)
        AddType(doc, "Objects", ("GROWTH_TEST_" + std::to_string(i)).c_str(), 1000 + i);
    Q_String name, category;
    object.GetTypeName(name);
    object.GetCategoryName(category);
    EXPECT_STREQ(name.GetAnsi(), "UNIT_PEASANT");
    EXPECT_STREQ(category.GetAnsi(), "Units");
    // The peasant's type value, not its index in the array.
    EXPECT_EQ(object.GetTypeId(), 1);
}

TEST(CMapObject, TheYawIsTheTurnAboutZAndNeverNaN)
{
    const float pi = std::numbers::pi_v<float>;
    const Q_Vec3 z(0.0f, 0.0f, 1.0f), x(1.0f, 0.0f, 0.0f);
    // Turned by 90 degrees about x, the object's y axis points straight up and leaves no direction
    // on the ground to measure. Just past 90 degrees rounding matters most, so those two cases ask
    // only for a number. The last case has length 3, and its yaw must not depend on that.
    const struct {
        const char* name;
        Q_Quaternion orientation;
        float yaw; // NaN: any turn will do, as long as it is a number
    } cases[] = {
        {"unturned", Q_Quaternion(), 0.0f},
        {"+90 about z", Turned(z, 90.0f), pi / 2},
        {"-90 about z", Turned(z, -90.0f), -pi / 2},
        {"+45 about z", Turned(z, 45.0f), pi / 4},
        {"tilted on its back", Turned(x, 90.0f), NAN},
        {"tilted just past its back", Turned(x, 90.001f), NAN},
        {"not unit length", Q_Quaternion(3.0f, 0.0f, 0.0f, 0.0f), 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMapObject object;
        object.SetOrientation(c.orientation);
        const float yaw = object.GetYaw();
        EXPECT_FALSE(std::isnan(yaw));
        // A comparison with NaN fails whatever the yaw is, so the cases that accept any turn skip
        // it.
        if (!std::isnan(c.yaw)) {
            EXPECT_NEAR(yaw, c.yaw, 1e-5f);
        }
    }
}

TEST(CMapObject, ABuildingIsPickedOneUnitOutsideItsBoxInXAndYOnly)
{
    // The box stands at (10, 10, 0) with half extents of 1, so it spans 9 to 11 in x and y and -1
    // to 1 in z. For a building x and y widen to 8 to 12: the rays at x 11.5 and y 8.1 hit it and
    // miss the static object, and the one at x 12.5 misses both. The height does not widen, so a
    // ray at z 1.5 passes over.
    const struct {
        const char* name;
        Q_Vec3 origin;
        Q_Vec3 direction;
        bool building;
        bool statics;
    } cases[] = {
        {"straight down on the centre", {10.0f, 10.0f, 20.0f}, {0.0f, 0.0f, -1.0f}, true, true},
        {"down, 0.5 beyond x", {11.5f, 10.0f, 20.0f}, {0.0f, 0.0f, -1.0f}, true, false},
        {"down, 0.9 beyond y", {10.0f, 8.1f, 20.0f}, {0.0f, 0.0f, -1.0f}, true, false},
        {"down, 1.5 beyond x", {12.5f, 10.0f, 20.0f}, {0.0f, 0.0f, -1.0f}, false, false},
        {"across, 0.5 above the top", {0.0f, 10.0f, 1.5f}, {1.0f, 0.0f, 0.0f}, false, false},
        {"across, 0.5 below the bottom", {0.0f, 10.0f, -1.5f}, {1.0f, 0.0f, 0.0f}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int32_t category : {CMapObject::kBuilding, CMapObject::kStaticObject}) {
            CMapObject object;
            object.m_nCategory = category;
            object.m_ModelBox.halfExtents = Q_Vec3(1.0f, 1.0f, 1.0f);
            // Scaled by 3 the box would span 7 to 13, and the ray at x 12.5 that has to miss would
            // hit.
            object.m_vScale = Q_Vec3(3.0f, 3.0f, 3.0f); // a building's scale does not count
            if (category == CMapObject::kStaticObject)
                object.m_vScale = Q_Vec3(1.0f, 1.0f, 1.0f);
            object.SetPosition(10.0f, 10.0f, 0.0f);
            EXPECT_EQ(object.Pick(c.origin, c.direction),
                      category == CMapObject::kBuilding ? c.building : c.statics);
        }
    }
}

TEST(CMapObject, AnObjectLiftedOffTheGroundIsPickedAtItsLiftedHeight)
{
    CMapObject object;
    object.m_nCategory = CMapObject::kStaticObject;
    object.m_ModelBox.halfExtents = Q_Vec3(1.0f, 1.0f, 1.0f);
    object.SetPosition(10.0f, 10.0f, 2.0f);
    object.m_fHeightAboveGround = 3.0f;
    const Q_Vec3 across(1.0f, 0.0f, 0.0f);
    // The box is still at z 1 to 3, around the position's own 2, so a ray at 2.5 hits it.
    EXPECT_TRUE(
        object.Pick(Q_Vec3(0.0f, 10.0f, 2.5f), across)); // kept on the ground: the height does not count
    // From here the height counts: 2 + 3 puts the centre at 5 and the box at 4 to 6. The ray at
    // 2.5 now passes below it and one at 5.5 hits.
    object.m_bAlwaysOnGround = 0;
    EXPECT_EQ(object.GetWorldPosition().z, 5.0f);
    EXPECT_FALSE(object.Pick(Q_Vec3(0.0f, 10.0f, 2.5f), across));
    EXPECT_TRUE(object.Pick(Q_Vec3(0.0f, 10.0f, 5.5f), across));
    Q_Vec3 min, max;
    // The world box must agree with what Pick tests, or an object would be picked away from where
    // its box is shown.
    object.GetWorldBox(min, max);
    EXPECT_EQ(min.z, 4.0f);
    EXPECT_EQ(max.z, 6.0f);
}

TEST(CMapObject, OutOfRangeGameValuesFallBackToTheirDefaults)
{
    const struct {
        int32_t value;
        // A value out of range becomes the default and is not moved to the nearest limit: fire 101
        // gives 0, not 100, and health -1 gives 100, not 0. Both limits of fire and health, 0 and
        // 100, are kept as they are.
        int32_t player, fire, health;
    } cases[] = {{0, 0, 0, 0},       {9, 9, 9, 9},     {50, 0, 50, 50},
                 {100, 0, 100, 100}, {101, 0, 0, 100}, {-1, 0, 0, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        CMapObject object;
        object.SetPlayer(c.value);
        object.SetFire(c.value);
        object.SetHealth(c.value);
        EXPECT_EQ(object.m_nPlayer, c.player);
        EXPECT_EQ(object.m_nFire, c.fire);
        EXPECT_EQ(object.m_nHealth, c.health);
    }
}

TEST_F(CMapObjectOnMap, UnitsAndBuildingsWithAMaskWearTheirPlayersTeamTexture)
{
    CWedDoc& doc = *m_doc;
    doc.m_Players[2].m_nTeamColor = 4;
    struct Case {
        const char* type;
        bool teamTexture;
    };
    // The horseman is a unit like the peasant but gets no team texture, so the category alone does
    // not decide it.
    for (const Case& c : {Case{"BUILDING_HOUSE", true}, Case{"UNIT_PEASANT", true},
                          Case{"UNIT_HORSEMAN", false}, Case{"STATIC_ROCK", false}}) {
        SCOPED_TRACE(c.type);
        CMapObject* object = Place(c.type, Q_Vec3(20.0f, 20.0f, 0.0f));
        ASSERT_NE(object, nullptr);
        object->SetPlayer(2);
        // Cleared so that a texture found below can only come from LoadTeamMask and not from the
        // placing.
        object->m_hTeamTexture = nullptr;
        object->LoadTeamMask(doc);
        EXPECT_EQ(object->m_hTeamTexture != nullptr, c.teamTexture);
        if (!c.teamTexture)
            continue;
        // Asking again for the same mask and colour gives the same handle, which lets the test
        // compare handles instead of pixels.
        EXPECT_EQ(object->m_hTeamTexture, doc.m_TeamColors.GetTeamTexture(
                                              c.type[0] == 'B' ? "house_mask.tga" : "peasant_mask.tga", 4));
        ASSERT_NE(object->m_hModelTexture, nullptr);
        // The textures go into the material of the model, which other objects share, so it shows
        // the team of the object applied last.
        ASSERT_TRUE(object->ApplyTeamColors(doc));
        const Q_Material* material = object->m_pModel->GetMaterial();
        ASSERT_NE(material, nullptr);
        // The team texture takes the first stage and the model's own texture the second.
        EXPECT_EQ(material->stages[0].texture, object->m_hTeamTexture);
        EXPECT_EQ(material->stages[1].texture, object->m_hModelTexture);
    }
}

TEST_F(CMapObjectOnMap, PlayerSettingsOKGivesPlacedBuildingsAndUnitsTheirPlayersNewColour)
{
    CWedDoc& doc = *m_doc;
    doc.m_Players[2].m_nTeamColor = 4;
    CMapObject* house = Place("BUILDING_HOUSE", Q_Vec3(20.0f, 20.0f, 0.0f));
    CMapObject* peasant = Place("UNIT_PEASANT", Q_Vec3(30.0f, 20.0f, 0.0f));
    CMapObject* other = Place("UNIT_PEASANT", Q_Vec3(40.0f, 20.0f, 0.0f));
    ASSERT_TRUE(house && peasant && other);
    house->SetPlayer(2);
    peasant->SetPlayer(2);
    other->SetPlayer(3);
    // SetPlayer comes first, as the colour is taken from the player the object has when its mask
    // is loaded.
    for (CMapObject* object : {house, peasant, other})
        object->LoadTeamMask(doc);
    const Q_TextureHandle otherBefore = other->m_hTeamTexture;

    // The dialog's data is used without a window: Load fills the rows from the document, one row
    // is changed, and Apply writes them back and renews the textures of the placed objects.
    CPlayerProperties dialog;
    dialog.Load(doc);
    dialog.m_Rows[2].teamColor = 6;
    dialog.Apply(doc);
    EXPECT_EQ(house->m_hTeamTexture, doc.m_TeamColors.GetTeamTexture("house_mask.tga", 6));
    EXPECT_EQ(peasant->m_hTeamTexture, doc.m_TeamColors.GetTeamTexture("peasant_mask.tga", 6));
    // Rules out that colours 4 and 6 share one handle, in which case the checks above would prove
    // nothing.
    EXPECT_NE(house->m_hTeamTexture, doc.m_TeamColors.GetTeamTexture("house_mask.tga", 4));
    // Player 3 kept his colour, so his unit must keep its very texture.
    EXPECT_EQ(other->m_hTeamTexture, otherBefore);
}

TEST_F(CMapObjectOnMap, AnEffectsInstanceGoesBackToThePoolWhenTheObjectGoes)
{
    // Counts are compared with this one, so that effects already active do not matter.
    const uint32_t start = ActiveEffects();
    {
        CMapObject effect;
        effect.SetType(*m_doc, TypeIndex("EFFECT_SMOKE"));
        effect.SetCategoryFromType();
        ASSERT_TRUE(effect.Create(*m_doc));
        EXPECT_EQ(ActiveEffects(), start + 1);
        // Gives the instance back while the object lives on; RestoreEffect then takes one for it
        // again.
        effect.ReleaseEffect();
        EXPECT_FALSE(effect.HasEffect());
        EXPECT_EQ(ActiveEffects(), start);
        EXPECT_TRUE(effect.RestoreEffect(*m_doc));
        EXPECT_EQ(ActiveEffects(), start + 1);
    }
    // The object went out of scope holding its restored instance, so it is the destructor that
    // gave it back.
    EXPECT_EQ(ActiveEffects(), start);
}

TEST_F(CMapObjectOnMap, VisibilityTestsASphereOfTheBoxsFullDiagonalAtTheLiftedPosition)
{
    // Straight down from 50 above (10, 10), a quarter turn of view.
    Rasterizer_SetProjection(nullptr, 1.5707964f, 1.0f, 1.0f, 300.0f);
    // The eye is at z 50 and looks down, with y as the up direction, since z would lie along the
    // view.
    Rasterizer_SetView(nullptr, Q_Vec3(10, 10, 50), Q_Vec3(10, 10, 0), Q_Vec3(0, 1, 0));
    CMapObject object;
    object.m_nCategory = CMapObject::kStaticObject;
    object.m_ModelBox.halfExtents = Q_Vec3(1.0f, 1.0f, 1.0f); // full diagonal 2 * sqrt(3)
    // The sphere's radius is the full diagonal, about 3.46. At z 54 it reaches down to 50.54, past
    // the plane at 51, and is visible; at 55 it ends at 51.54 and is not. Half the diagonal, 1.73,
    // would end at 52.27 for z 54 and hide an object that has to show.
    const struct {
        const char* name;
        Q_Vec3 position;
        float lift; // 0: kept on the ground
        uint32_t visible;
    } cases[] = {
        {"under the eye", {10.0f, 10.0f, 0.0f}, 0.0f, 1},
        {"far above the eye", {10.0f, 10.0f, 60.0f}, 0.0f, 0},
        // The near plane lies 1 behind the eye, at 51.
        {"its sphere reaching the near plane", {10.0f, 10.0f, 54.0f}, 0.0f, 1},
        {"its sphere short of the near plane", {10.0f, 10.0f, 55.0f}, 0.0f, 0},
        {"at the eye, lifted past the near plane", {10.0f, 10.0f, 50.0f}, 6.0f, 0},
        {"at the eye, on the ground", {10.0f, 10.0f, 50.0f}, 0.0f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        object.SetPosition(c.position);
        // The lift counts only with this flag off. Lifted by 6 from 50, the centre is at 56 and
        // the sphere ends at 52.54, short of the plane.
        object.m_bAlwaysOnGround = c.lift == 0.0f ? 1 : 0;
        object.m_fHeightAboveGround = c.lift;
        EXPECT_EQ(object.UpdateVisibility(), c.visible);
        // The answer is also kept in the object, where drawing and SetAnimationTime read it.
        EXPECT_EQ(object.m_bVisible, c.visible);
    }
}

TEST_F(CMapObjectOnMap, APlacedEffectStartsAtItsFirstDrawAsItWouldHaveStartedWhenPlaced)
{
    CWedDoc& doc = *m_doc;
    const Q_EffectPool& pool = doc.m_EffectCatalog.GetEffectPool();
    // Counts starts and not active instances, so it tells whether placing or drawing has made one.
    const uint32_t started = pool.GetStartedCount();
    CMapObject* effect = Place("EFFECT_CAMPFIRE", Q_Vec3(20.0f, 20.0f, 0.0f));
    ASSERT_NE(effect, nullptr);
    // Placed and not yet drawn: its instance is promised, not made.
    EXPECT_TRUE(effect->HasEffect());
    EXPECT_EQ(effect->m_pEffect, nullptr);
    EXPECT_EQ(pool.GetStartedCount(), started);

    // The instance an eager start would have made when the effect was placed.
    Q_ParticleSystem* eager = nullptr;
    // Uses the start tick the object noted when it was placed; with another tick the two would not
    // be at the same point of the effect.
    ASSERT_NE(doc.m_EffectCatalog.CreateEffect(effect->GetTypeId(), &eager, effect->m_nEffectStartTick),
              nullptr);
    // The object knows the effect's own orientation before it has an instance.
    EXPECT_EQ(effect->m_qEffectOrientation.x, eager->orientation.x);
    EXPECT_EQ(effect->m_qEffectOrientation.w, eager->orientation.w);

    // Hidden effects are not drawn, and so not started.
    doc.m_bShowEffects = 0;
    // Set by hand so that only the switch for effects can keep the instance from starting.
    effect->m_bVisible = 1;
    effect->Draw(doc);
    EXPECT_EQ(effect->m_pEffect, nullptr);
    doc.m_bShowEffects = 1;
    // The first draw comes 400 ticks after the start, so the late instance has to catch up on that
    // time.
    effect->SetAnimationTime(effect->m_nEffectStartTick + 400);
    effect->Draw(doc);
    ASSERT_NE(effect->m_pEffect, nullptr);
    // Two starts: the eager instance made above and the object's own.
    EXPECT_EQ(pool.GetStartedCount(), started + 2);

    // Its first drawn frame is the eager instance's frame of the same moment.
    eager->scale = effect->m_pEffect->scale;
    eager->SetPosition(effect->GetWorldPosition());
    // The order matters, as turns do not commute: the effect's own orientation comes first and is
    // multiplied by the object's.
    Q_Quaternion orientation = effect->m_qEffectOrientation;
    orientation *= effect->m_qOrientation;
    eager->SetOrientation(orientation);
    // The same view and tick as the object's draw, or the two would differ for reasons other than
    // their start.
    eager->Update(Rasterizer_CurrentLookAt, Rasterizer_ViewMatrix, effect->m_nAnimTick);
    const Q_ParticleSystem& late = *effect->m_pEffect;
    EXPECT_EQ(late.lastTick, eager->lastTick);
    EXPECT_EQ(late.previousTick, eager->previousTick);
    // Equal emitters, free particles and emission point stand for an equal frame; the particles
    // are not compared one by one.
    EXPECT_EQ(late.emitterInstances.count, eager->emitterInstances.count);
    EXPECT_EQ(late.GetFreeCount(), eager->GetFreeCount());
    EXPECT_EQ(late.emissionPoint.x, eager->emissionPoint.x);
    EXPECT_EQ(late.emissionPoint.y, eager->emissionPoint.y);
    EXPECT_EQ(late.emissionPoint.z, eager->emissionPoint.z);
    // No object owns this instance, so the test has to give it back itself.
    doc.m_EffectCatalog.ReleaseEffect(eager);
    Q_ParticleSystem::RenderAll();
}

TEST_F(CMapObjectOnMap, AVisibleUnitShowsTheMomentOfItsAnimation)
{
    CWedDoc& doc = *m_doc;
    CMapObject* unit = Place("UNIT_PEASANT", Q_Vec3(20.0f, 20.0f, 0.0f));
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->m_pModel, nullptr);
    ASSERT_NE(unit->m_pModel->GetAnimatedMesh(), nullptr);
    // The top corner of the mesh as drawn (a unit sways on its two bones).
    const auto topCornerAt = [&](uint32_t tick) {
        // The tick is set before the draw, and the vertices are read after it, as drawing is what
        // poses the mesh. Only corners with x above 0 count, so that the same side is followed at
        // each moment. Among equally high ones the last is taken.
        unit->SetAnimationTime(tick);
        unit->Draw(doc);
        const Q_AnimatedMesh* mesh = unit->m_pModel->GetAnimatedMesh();
        Q_Vec3 highest(0, 0, -1);
        for (uint32_t v = 0; v < mesh->GetVertexCount(); ++v)
            if (mesh->GetVertices()[v].position.z >= highest.z && mesh->GetVertices()[v].position.x > 0)
                highest = mesh->GetVertices()[v].position;
        return highest;
    };
    // An object out of view keeps its moment.
    unit->m_bVisible = 0;
    unit->SetAnimationTime(5000);
    // Still 0, as set when the unit was made: the tick of an object out of view is not moved on.
    EXPECT_EQ(unit->m_nAnimTick, 0u);

    // The animation started when the unit was made; the view shows it at the
    // frame's tick.
    unit->m_bVisible = 1;
    // Read after the unit was placed, so the moments below do not lie before the start of its
    // animation.
    const uint32_t now = Win32_TimeGetTime();
    // The sway is periodic: any two moments may happen to show it alike, so
    // the moments of a whole second are compared with the first.
    const Q_Vec3 first = topCornerAt(now + 100);
    float largest = 0.0f;
    // Twenty moments, from 150 to 1100 in steps of 50, each compared with the one at 100.
    for (uint32_t ms = 150; ms <= 1100; ms += 50)
        largest = std::max(largest, std::fabs(first.x - topCornerAt(now + ms).x));
    // The tick is kept as given, on the clock's own count and not as time since the start.
    EXPECT_EQ(unit->m_nAnimTick, now + 1100);
    EXPECT_GT(largest, 0.01f);
    // A building stands still at the start of its animation.
    CMapObject* house = Place("BUILDING_HOUSE", Q_Vec3(30.0f, 30.0f, 0.0f));
    ASSERT_NE(house, nullptr);
    house->m_bVisible = 1;
    // The building is visible, so it is its category and not its visibility that keeps the tick at
    // 0.
    house->SetAnimationTime(1400);
    EXPECT_EQ(house->m_nAnimTick, 0u);
}

TEST_F(CMapObjectOnMap, ObjectsWhoseModelsDoNotLoadAreToldAsSuchNamingTheModelsArchive)
{
    ASSERT_NE(Place("UNIT_PEASANT", Q_Vec3(10.0f, 10.0f, 0.0f)), nullptr);
    ASSERT_NE(Place("STATIC_ROCK", Q_Vec3(20.0f, 20.0f, 0.0f)), nullptr);
    DocFixture_MakePlayable(*m_doc);
    ASSERT_EQ(m_doc->OnSaveDocument(LevelPath("models.vmp")), 1);
    // Closed before the catalogue is loaded anew, because placed objects point at models the
    // catalogue owns.
    m_doc->OnCloseDocument();

    // The database lists the types still, but no model file loads.
    gamedb::Database db = demo::DemoDatabase();
    // The type in the first cell stays, so the rows are still found and only their files are
    // missing.
    for (std::vector<gamedb::Cell>& row : TableOf(db, "Data_Models").rows)
        row[1] = "missing.mdl";
    ASSERT_TRUE(gamedb::WriteFile(db, Folder() / "Broken.dat"));
    CDataTables tables;
    ASSERT_TRUE(tables.Load(EnginePath(Folder() / "Broken.dat")));
    ASSERT_TRUE(m_doc->m_ModelCatalog.Load(tables));

    // Drops earlier messages, so that the count below is that of the open alone.
    m_boxes->Clear();
    ASSERT_EQ(m_doc->OnOpenDocument(LevelPath("models.vmp")), 1);
    const std::string archive = (Folder() / "models" / "Models.ZPK").lexically_normal().string();
    const std::vector<std::string> texts = m_boxes->Texts();
    // One message for both objects, with their number in it, and not one for each.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "2 placed objects of this level have models that did not load from " + archive +
                            " and were left out. Saving it writes the level without them.");
}

TEST_F(CMapObjectOnMap, ABuildingLaysTheDecalOfItsTileSetsClass)
{
    CWedDoc& doc = *m_doc;
    CMapObject* house = Place("BUILDING_HOUSE", Q_Vec3(20.0f, 20.0f, 0.0f));
    ASSERT_NE(house, nullptr);
    // The demo's house lays one decal everywhere: give each class its own.
    bool found = false;
    for (uint32_t i = 0; i < doc.m_BuildingDecals.count; ++i) {
        CBuildingDecalEntry& entry = doc.m_BuildingDecals.items[i];
        if (!(entry.strBuildingType == Q_String("BUILDING_HOUSE")))
            continue;
        // The entries used start at 1: class 0 takes entry 1, class 1 entry 2 and class 2 entry 3.
        // The classes -1 and 3 lie outside and fall back to entry 1.
        entry.strDecals[1] = "normal.tga";
        entry.strDecals[2] = "mountains.tga";
        entry.strDecals[3] = "swamp.tga";
        found = true;
    }
    // Without this check a missing entry would show up below only as wrong names.
    ASSERT_TRUE(found);
    struct Case {
        int32_t terrainClass;
        const char* decal;
    };
    for (const Case& c : {Case{1, "mountains.tga"}, Case{2, "swamp.tga"}, Case{0, "normal.tga"},
                          Case{-1, "normal.tga"}, Case{3, "normal.tga"}}) {
        SCOPED_TRACE(c.terrainClass);
        // The class changes after the house was placed, so the name has to be worked out at each
        // call and not kept from the placing.
        doc.GetTerrain()->m_nTerrainClass = c.terrainClass;
        const Q_String* name = house->GetBuildingDecalName(doc);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name->GetAnsi(), c.decal);
    }
}
