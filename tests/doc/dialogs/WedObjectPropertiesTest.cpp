/*
 * Follows a property edit from the object through its dialog and back. Wed_EditObject picks the
 * dialog by the object's category, hands it the values and writes them to the object only if the
 * dialog returns true. AnsweringDialogs plays the user, and the tests then compare the object, the
 * name registry and the modified flag. Renaming has to move the registry entry along with the
 * object's name.
 */
#include "WedObjectProperties.h"

#include "CMapObject.h"
#include "CObjectType.h"
#include "ObjectTestSupport.h"
#include "ViewInput.h"
#include "ViewObjectTool.h"
#include "WedDoc.h"
#include "WedPropertyValues.h"

#include <functional>
#include <string>

namespace {

// The dialogs as a user answers them: `edit` changes the values, then OK (the
// dialog's name check decides) or Cancel.
class AnsweringDialogs : public IWedPropertyDialogs {
  public:
    // Stands for the button: true for OK, false for Cancel, which is the default.
    bool ok = false;
    // Empty leaves the name as the dialog received it.
    std::string rename;
    std::string shown; // which dialog ran
    // Takes the ground values, the part common to the three dialogs answered here, so one function
    // serves them all.
    std::function<void(CGroundValues&)> edit;

    // These dialogs are not expected to run. Should one be opened by mistake, it counts as
    // cancelled and leaves `shown` empty, so the test fails.
    bool RunWaypoint(CWaypointValues&) override { return false; }
    bool RunDefensiveObjective(CDefensiveObjectiveValues&) override { return false; }
    bool RunCreatureSpawn(CCreatureSpawnValues&) override { return false; }
    bool RunSoundPoint(CSoundPointValues&) override { return false; }
    bool RunLight(CLightPropsValues&) override { return false; }
    bool RunUnitBuilding(CUnitBuildingValues& values) override
    {
        shown = "unit/building";
        // Written before the answer is known, so a cancelled dialog holds changed values too and a
        // test can tell whether they leaked into the object.
        values.m_nPlayer = 3;
        values.m_nHealth = 40;
        values.m_nFireValue = 7;
        return Answer(values);
    }
    bool RunObject(CObjectPropertyValues& values) override
    {
        shown = "object";
        values.m_vScale = Q_Vec3(2.0f, 3.0f, 4.0f);
        return Answer(values);
    }
    bool RunEffect(CEffectPropertyValues& values) override
    {
        shown = "effect";
        values.m_fScale = 2.5f;
        return Answer(values);
    }

  private:
    // Shared end of the three dialogs. The edit runs before the rename, so a name in `rename` wins
    // over one set by `edit`. On Cancel the && stops before Accept, and the name is not checked at
    // all.
    template <class Values> bool Answer(Values& values)
    {
        if (edit)
            edit(values);
        if (!rename.empty())
            values.m_Name.m_strName = Q_String(rename.c_str());
        // OK closes the dialog only when the name check accepts.
        return ok && values.m_Name.Accept();
    }
};

class WedObjectPropertiesTest : public ObjectDocFixture {
  protected:
    // An object of the type under a script name of the test's.
    CMapObject* PlaceNamed(const char* typeName, float x, float y, const char* name)
    {
        CMapObject* object = Place(typeName, Q_Vec3(x, y, 0.0f));
        if (object) {
            // The old name must leave the registry before the member is overwritten, or it would
            // stay taken with no object holding it. A failed placement skips this and returns null
            // for the caller to check.
            Doc().UnregisterName(object->m_strName);
            object->m_strName = Q_String(name);
            Doc().RegisterName(object->m_strName);
        }
        return object;
    }
};

TEST_F(WedObjectPropertiesTest, EachCategoryOpensItsDialogAndOkWritesTheValuesBack)
{
    CWedDoc& doc = Doc();
    struct Case {
        const char* typeName;
        const char* dialog;
        Q_Vec3 scale;
    };
    // Units and buildings keep a scale of 1 because their dialog sets none. The object dialog sets
    // all three axes.
    const Case cases[] = {
        {"UNIT_PEASANT", "unit/building", {1.0f, 1.0f, 1.0f}},
        {"BUILDING_HOUSE", "unit/building", {1.0f, 1.0f, 1.0f}},
        {"STATIC_ROCK", "object", {2.0f, 3.0f, 4.0f}},
        {"OBJECT_SIGNPOST", "object", {2.0f, 3.0f, 4.0f}},
        // An effect's one scale value goes on x only.
        {"EFFECT_SMOKE", "effect", {2.5f, 1.0f, 1.0f}},
    };
    float x = 20.0f;
    for (const Case& c : cases) {
        // Each object stands 15 further along x than the last. All can start as "Old Name", since
        // the rename in the previous round has freed it.
        CMapObject* placed = PlaceNamed(c.typeName, x += 15.0f, 40.0f, "Old Name");
        ASSERT_NE(placed, nullptr) << c.typeName;
        CMapObject& object = *placed;
        // Clears what placing the object did to the flag, so the check at the end sees only the
        // edit.
        doc.SetModifiedFlag(false);
        AnsweringDialogs dialogs;
        dialogs.ok = true;
        dialogs.rename = std::string("New ") + c.typeName;
        dialogs.edit = [](CGroundValues& v) {
            v.m_bAlwaysOnGround = 0;
            v.m_fHeightAboveGround = 2.0f;
        };
        EXPECT_TRUE(Wed_EditObject(doc, object, dialogs)) << c.typeName;
        EXPECT_EQ(dialogs.shown, c.dialog) << c.typeName;
        EXPECT_EQ(object.m_strName, Q_String(dialogs.rename.c_str())) << c.typeName;
        // Both sides of the rename count: the old name is free again and the new one is taken.
        EXPECT_FALSE(doc.IsNameRegistered(Q_String("Old Name"))) << c.typeName;
        EXPECT_TRUE(doc.IsNameRegistered(object.m_strName)) << c.typeName;
        EXPECT_EQ(object.m_bAlwaysOnGround, 0u) << c.typeName;
        EXPECT_FLOAT_EQ(object.m_fHeightAboveGround, 2.0f) << c.typeName;
        EXPECT_FLOAT_EQ(object.m_vScale.x, c.scale.x) << c.typeName;
        EXPECT_FLOAT_EQ(object.m_vScale.y, c.scale.y) << c.typeName;
        EXPECT_FLOAT_EQ(object.m_vScale.z, c.scale.z) << c.typeName;
        if (std::string(c.dialog) == "unit/building") {
            EXPECT_EQ(object.m_nPlayer, 3);
            EXPECT_EQ(object.m_nHealth, 40);
            EXPECT_EQ(object.m_nFire, 7);
        }
        // A property edit is no history step, yet the level changed.
        EXPECT_TRUE(doc.IsModified()) << c.typeName;
    }
}

TEST_F(WedObjectPropertiesTest, CancelAndARefusedNameLeaveTheObjectAndTheRegistryAsTheyWere)
{
    CWedDoc& doc = Doc();
    CMapObject* placed = PlaceNamed("STATIC_ROCK", 40.0f, 40.0f, "Gate Rock");
    ASSERT_NE(placed, nullptr);
    CMapObject& object = *placed;
    // Holds the name that the second case tries to take.
    ASSERT_NE(PlaceNamed("STATIC_ROCK", 60.0f, 40.0f, "Other Rock"), nullptr);
    struct Case {
        const char* name;
        bool ok;
        const char* rename;
    };
    const Case cases[] = {
        {"Cancel", false, "Renamed"},
        {"a name another object holds", true, "OTHER ROCK"},
    };
    for (const Case& c : cases) {
        doc.SetModifiedFlag(false);
        AnsweringDialogs dialogs;
        dialogs.ok = c.ok;
        dialogs.rename = c.rename;
        EXPECT_FALSE(Wed_EditObject(doc, object, dialogs)) << c.name;
        EXPECT_EQ(object.m_strName, Q_String("Gate Rock")) << c.name;
        // The dialog had set the scale to 2, 3, 4, so 1 shows that its values were dropped.
        EXPECT_FLOAT_EQ(object.m_vScale.x, 1.0f) << c.name;
        EXPECT_TRUE(doc.IsNameRegistered(Q_String("Gate Rock"))) << c.name;
        EXPECT_TRUE(doc.IsNameRegistered(Q_String("Other Rock"))) << c.name;
        EXPECT_FALSE(doc.IsNameRegistered(Q_String("Renamed"))) << c.name;
        EXPECT_FALSE(doc.IsModified()) << c.name;
    }
    // The other rock's name is registered once: taking it out frees it.
    doc.UnregisterName(Q_String("Other Rock"));
    EXPECT_FALSE(doc.IsNameRegistered(Q_String("Other Rock")));
}

} // namespace
