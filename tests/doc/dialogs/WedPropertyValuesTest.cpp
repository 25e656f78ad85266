/*
 * Checks the value objects behind the editor's property dialogs, and the functions that open those
 * dialogs on a marker, without showing a window. A value object is loaded from a marker, edited as
 * a user would edit it, then applied or cancelled. Beginning an edit takes the thing's own script
 * name out of a registry the whole document shares; accepting enters the new name if there is one,
 * and cancelling enters the old one again. The tests therefore watch the registry, the message
 * boxes and the modified mark, while recorders and canned answers take the part of the user and
 * the sound player.
 */
#include "WedPropertyValues.h"

#include "CEditorLight.h"
#include "CMapMarker.h"
#include "DocFixture.h"
#include "DocRecorders.h"
#include "WedDoc.h"

#include "Q_LightMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Gives each test a document past its start-up state and with a clear modified mark, plus two ways
// of asking the name registry: whether a name is held, and how many times.
class WedPropertyValuesTest : public DocFixture {
  protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the lines below would go on to use a document that may not exist.
        if (HasFatalFailure())
            return;
        // While m_bFirstNew is set, applying an edit does not mark the document modified
        // (AnEditOfTheStartUpDocumentLeavesItUnmodified sets it again for that reason). The tests
        // that expect the mark need it to be 0.
        Doc().m_bFirstNew = 0;
        Doc().SetModifiedFlag(false);
    }
    bool Registered(const char* name) { return Doc().IsNameRegistered(Q_String(name)); }
    // How many entries of the name the registry holds.
    uint32_t Entries(const char* name)
    {
        // Registered() gives the same answer for one entry and for two, so tests about duplicates
        // count the entries here by walking the registry's array.
        uint32_t n = 0;
        for (uint32_t i = 0; i < Doc().m_UniqueNames.count; ++i)
            n += Doc().m_UniqueNames.items[i] == Q_String(name) ? 1 : 0;
        return n;
    }
};

// Compares with EXPECT_FLOAT_EQ, which allows a few units in the last place, so a component that
// went through arithmetic still matches its literal.
void ExpectVec(const Q_Vec3& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

struct NameCase {
    const char* label;
    const char* typed;
    // What Accept() must return for the typed text. It also decides which half of the checks runs:
    // no message and a registered name, or one message and no new entry.
    bool accepted;
};

} // namespace

TEST_F(WedPropertyValuesTest, TheNameCheckRefusesOnlyNamesOtherThingsHold)
{
    const NameCase cases[] = {
        {"its own name", "Waypoint 1", true},
        {"another thing's name in other letters", "gate", false},
        {"a free name", "Tower", true},
        {"no name", "", true},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.label);
        // An accepted case leaves its name behind, "Tower" for one, so the registry is rebuilt for
        // each case with just the other thing's name and the edited thing's own.
        Doc().m_UniqueNames.Reset();
        Doc().RegisterName("Gate");
        Doc().RegisterName("Waypoint 1");
        MessageRecorder messages(Doc());
        CScriptNameValue name;
        name.Begin(&Doc(), Q_String("Waypoint 1"));
        // Begin() has taken the thing's own name out. That is what lets the first case type
        // "Waypoint 1" again and be accepted, with no special test for an unchanged name.
        EXPECT_FALSE(Registered("Waypoint 1"));
        name.m_strName = Q_String(c.typed);
        EXPECT_EQ(name.Accept(), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(messages.Messages().empty());
            // An empty name is accepted but makes no entry, so the expected value is false for ""
            // and true for any other accepted text.
            EXPECT_EQ(Registered(c.typed), *c.typed != 0);
        } else {
            // This must be an ASSERT, because the next lines read element 0 of lists that would be
            // empty if no message had come.
            ASSERT_EQ(messages.Messages().size(), 1u);
            // The message repeats the name as typed, "gate", and not as the registry holds it,
            // "Gate".
            EXPECT_EQ(messages.Texts()[0], std::string(c.typed) + " is already being used, please enter another.");
            EXPECT_EQ(messages.Ids()[0], 61237u);
            // A refusal does not put the old name back. The thing stays without an entry until a
            // later Accept() succeeds or Restore() is called, so an edit must end in one of the
            // two.
            EXPECT_FALSE(Registered("Waypoint 1"));
        }
        EXPECT_TRUE(Registered("Gate"));
    }
}

// Here the name was already accepted when the cancel comes, so Restore() has two entries to
// settle: "Torch", made by Accept(), goes out and "Lamp", taken by Begin(), comes back. The edited
// text returns to "Lamp" as well.
TEST_F(WedPropertyValuesTest, CancelPutsTheOldNameBackAndDropsTheOneItRegistered)
{
    Doc().RegisterName("Lamp");
    CScriptNameValue name;
    name.Begin(&Doc(), Q_String("Lamp"));
    name.m_strName = Q_String("Torch");
    ASSERT_TRUE(name.Accept());
    name.Restore();
    EXPECT_TRUE(Registered("Lamp"));
    EXPECT_FALSE(Registered("Torch"));
    EXPECT_EQ(name.m_strName, Q_String("Lamp"));
}

TEST_F(WedPropertyValuesTest, RenamingOneOfTwoThingsOfOneNameLeavesTheOthersEntry)
{
    // A level may bring two things of one name: each holds its own entry.
    Doc().RegisterName("Post");
    // The registry now holds "Post" twice. Begin() must take out one entry and not every match: 2
    // entries become 1, and accepting "Post 2" adds its own, which leaves one of each.
    Doc().RegisterName("Post");
    CScriptNameValue name;
    name.Begin(&Doc(), Q_String("Post"));
    name.m_strName = Q_String("Post 2");
    ASSERT_TRUE(name.Accept());
    EXPECT_EQ(Entries("Post"), 1u);
    EXPECT_EQ(Entries("Post 2"), 1u);
}

// After the first Accept() the registry holds "Bridge" on behalf of this very thing. A second
// check would find that entry and refuse the name to its owner, so a repeated OK has to pass
// without looking, and without adding a second entry.
TEST_F(WedPropertyValuesTest, ASecondOkAfterAnAcceptedNameDoesNotCheckAgain)
{
    MessageRecorder messages(Doc());
    CScriptNameValue name;
    // Beginning with an empty name is the case of a thing that has none yet, so there is no entry
    // to take out.
    name.Begin(&Doc(), Q_String());
    name.m_strName = Q_String("Bridge");
    ASSERT_TRUE(name.Accept());
    EXPECT_TRUE(name.Accept());
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(Entries("Bridge"), 1u);
}

// Two dialogs of different kinds are run one after the other on one document. Each is refused a
// name the other kind of marker holds, which works only while both use the document's single
// registry.
TEST_F(WedPropertyValuesTest, TheRegistryIsSharedAcrossTheDialogsOfEveryKind)
{
    CWaypointMarker waypoint;
    waypoint.m_strName = Q_String("North Gate");
    Doc().RegisterName(waypoint.m_strName);
    CSpawnPointMarker spawn;
    spawn.m_strName = Q_String("Den");
    Doc().RegisterName(spawn.m_strName);
    MessageRecorder messages(Doc());

    CCreatureSpawnValues spawnValues;
    spawnValues.LoadFrom(Doc(), spawn);
    // This differs from the waypoint's "North Gate" in its capitals alone, and is still refused:
    // names are compared without regard to case.
    spawnValues.m_Name.m_strName = Q_String("NORTH GATE");
    EXPECT_FALSE(spawnValues.m_Name.Accept());
    // Cancelling puts "Den" back, and the waypoint dialog below depends on it: its attempt to take
    // "Den" is refused because the spawn point holds the name again.
    spawnValues.Cancel();
    EXPECT_TRUE(Registered("Den"));

    CWaypointValues waypointValues;
    waypointValues.LoadFrom(Doc(), waypoint, false);
    waypointValues.m_Name.m_strName = Q_String("Den");
    EXPECT_FALSE(waypointValues.m_Name.Accept());
    // After a refusal the same value object can be given another name and accepted, with no new
    // LoadFrom(). The old name, taken out when the edit began, is then gone for good.
    waypointValues.m_Name.m_strName = Q_String("South Gate");
    ASSERT_TRUE(waypointValues.m_Name.Accept());
    waypointValues.ApplyTo(Doc(), waypoint);
    EXPECT_EQ(waypoint.m_strName, Q_String("South Gate"));
    EXPECT_FALSE(Registered("North Gate"));
    // One message for each of the two refusals; the cancel and the accepted name add none.
    EXPECT_EQ(messages.Messages().size(), 2u);
}

TEST_F(WedPropertyValuesTest, AWaypointTakesItsFieldsAndACameraPointOnlyItsName)
{
    // The same value class serves both kinds. In camera mode the fields other than the name are
    // hidden and ApplyTo() must leave the marker's own values alone, whatever the value object
    // holds.
    for (const bool cameraMode : {false, true}) {
        SCOPED_TRACE(cameraMode ? "camera point" : "waypoint");
        CWaypointMarker marker;
        // A radius set beforehand tells "left alone" from "written": afterwards a camera point
        // still has 3, while a waypoint has the edited 9.
        marker.m_fRadius = 3.0f;
        CWaypointValues values;
        values.LoadFrom(Doc(), marker, cameraMode);
        EXPECT_EQ(values.AreFieldsShown(), !cameraMode);
        values.m_Name.m_strName = Q_String("Here");
        values.m_fRadius = 9.0f;
        values.m_bAlwaysOnGround = 0;
        values.m_fHeightAboveGround = 4.0f;
        // The height can be edited once the marker is no longer kept on the ground, which the line
        // above the height arranged, but in camera mode it stays disabled even then.
        EXPECT_EQ(values.IsHeightEnabled(), !cameraMode);
        Doc().SetModifiedFlag(false);
        values.ApplyTo(Doc(), marker);
        EXPECT_EQ(marker.m_strName, Q_String("Here"));
        EXPECT_EQ(marker.m_fRadius, cameraMode ? 3.0f : 9.0f);
        // A camera point keeps the marker's starting values, flag 1 and height 0, although the
        // value object holds 0 and 4.
        EXPECT_EQ(marker.m_bAlwaysOnGround, cameraMode ? 1 : 0);
        EXPECT_EQ(marker.m_fHeightAboveGround, cameraMode ? 0.0f : 4.0f);
        EXPECT_TRUE(Doc().IsModified());
    }
}

TEST_F(WedPropertyValuesTest, AnEditOfTheStartUpDocumentLeavesItUnmodified)
{
    Doc().m_bFirstNew = 1;
    CWaypointMarker marker;
    CWaypointValues values;
    values.LoadFrom(Doc(), marker, false);
    values.ApplyTo(Doc(), marker);
    EXPECT_FALSE(Doc().IsModified());
}

TEST_F(WedPropertyValuesTest, TheDefensiveValueMustBeAnIntegerFrom0To100)
{
    struct Case {
        const char* text;
        bool ok;
    } const cases[] = {{"0", true}, {"100", true}, {"42", true}, {"150", false}, {"-1", false}, {"x", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CDefensiveObjectiveValues values;
        // The 7 is a value none of the texts contains, so the last check of the loop shows that a
        // refused text leaves the old number in place.
        values.m_nValue = 7;
        const auto error = values.ExchangeValueText(c.text);
        EXPECT_EQ(!error, c.ok);
        if (error) {
            EXPECT_EQ(error->control, uint32_t(CDefensiveObjectiveValues::IDC_VALUE));
        }
        // The conversion runs only for accepted texts. For "x" std::stoi would throw, and the
        // conditional operator keeps it from being evaluated.
        EXPECT_EQ(values.m_nValue, c.ok ? std::stoi(c.text) : 7);
    }
    CDefensiveObjectiveValues values;
    EXPECT_EQ(values.ExchangeValueText("150")->text, "Please enter an integer between 0 and 100.");
}

// The whole way of an edit: marker to values, text to number, values to marker. LoadFrom() brings
// the 20, the accepted text replaces it with 75, and nothing reaches the marker before ApplyTo().
TEST_F(WedPropertyValuesTest, ADefensiveObjectiveStoresItsValueAndRadius)
{
    CDefensivePointMarker marker;
    marker.m_nValue = 20;
    CDefensiveObjectiveValues values;
    values.LoadFrom(Doc(), marker);
    EXPECT_EQ(values.m_nValue, 20);
    ASSERT_FALSE(values.ExchangeValueText("75"));
    values.m_fRadius = 30.0f;
    values.ApplyTo(Doc(), marker);
    EXPECT_EQ(marker.m_nValue, 75);
    EXPECT_EQ(marker.m_fRadius, 30.0f);
}

TEST_F(WedPropertyValuesTest, ASpawnPointOpensOnItsCreatureAndTakesTheChosenOne)
{
    // Position in this list is what a selection counts, and the numbers differ from the positions
    // on purpose: CREATURE_BEAR is at position 1 with value 2, CREATURE_HORSE at position 2 with
    // value 1. Mixing up the two would fail a check.
    const std::pair<const char*, int32_t> types[] = {{"CREATURE_WOLF", 4}, {"CREATURE_BEAR", 2}, {"CREATURE_HORSE", 1}};
    // The document owns its tag values.
    for (const auto& [name, value] : types)
        Doc().m_TagValues.AddTail(new CNamedValue{Q_String(name), value});
    struct Case {
        const char* current;
        // The position expected to be selected. A type that is not in the list, and an empty one,
        // both fall back to position 0.
        int32_t selection;
    } const cases[] = {{"CREATURE_BEAR", 1}, {"CREATURE_HORSE", 2}, {"CREATURE_DRAGON", 0}, {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        CSpawnPointMarker marker;
        marker.m_strCreatureType = Q_String(c.current);
        CCreatureSpawnValues values;
        values.LoadFrom(Doc(), marker);
        EXPECT_EQ(values.InitialSelection(), c.selection);
    }
    CSpawnPointMarker marker;
    CCreatureSpawnValues values;
    values.LoadFrom(Doc(), marker);
    // Choosing position 1 must store both halves of that entry in the marker, the name
    // CREATURE_BEAR and its value 2.
    values.Choose(1);
    ASSERT_FALSE(values.ExchangeSpawnCountText("12"));
    // The refused 101 must not overwrite the 12 accepted just before, which is the count the
    // marker gets.
    EXPECT_TRUE(values.ExchangeSpawnCountText("101"));
    values.ApplyTo(Doc(), marker);
    EXPECT_EQ(marker.m_strCreatureType, Q_String("CREATURE_BEAR"));
    EXPECT_EQ(marker.m_nCreatureType, 2);
    EXPECT_EQ(marker.m_nStartSpawnCount, 12);
}

TEST_F(WedPropertyValuesTest, ScalesAreStoredAsAbsoluteValuesAndAnAlertIsScaledUniformly)
{
    CObjectPropertyValues object;
    ExpectVec(object.ScaleFromEdits(-3.0f, 1.0f, -0.5f), 3.0f, 1.0f, 0.5f);
    EXPECT_TRUE(object.AreScaleYZEnabled());
    EXPECT_FALSE(object.IsAlertEnabled());
    // In alert mode the X edit is used for all three axes, and Y and Z are ignored. So 2, 0, 0
    // gives 2, 2, 2 and not a box flattened to nothing, and their two fields are disabled.
    object.m_bAlertMode = 1;
    ExpectVec(object.ScaleFromEdits(2.0f, 0.0f, 0.0f), 2.0f, 2.0f, 2.0f);
    ExpectVec(object.ScaleFromEdits(-2.0f, 0.0f, 0.0f), 2.0f, 2.0f, 2.0f);
    EXPECT_FALSE(object.AreScaleYZEnabled());

    CEffectPropertyValues effect;
    effect.m_fScale = -1.5f;
    // An effect has a single scale, which goes into X as an absolute value, with Y and Z fixed at
    // 1: -1.5 becomes 1.5, 1, 1.
    ExpectVec(effect.ObjectScale(), 1.5f, 1.0f, 1.0f);
}

TEST_F(WedPropertyValuesTest, TextFieldsLongerThanTheirLimitsAreRefused)
{
    CUnitBuildingValues unit;
    // The longest name still allowed; one more character, at the end of the test, is refused.
    unit.m_Name.m_strName = Q_String(std::string(255, 'a').c_str());
    EXPECT_FALSE(unit.CheckTexts());
    unit.m_strTypeId = Q_String(std::string(51, 'T').c_str());
    const auto error = unit.CheckTexts();
    // The optional error must hold something before it is dereferenced below, hence ASSERT and not
    // EXPECT.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->control, uint32_t(CUnitBuildingValues::IDC_TYPE_ID));
    EXPECT_EQ(error->text, "Please enter no more than 50 characters.");
    // The type ID is still 51 characters long here, so both texts are too long. CheckTexts()
    // returns one error, and the name's comes first.
    unit.m_Name.m_strName = Q_String(std::string(256, 'a').c_str());
    EXPECT_EQ(unit.CheckTexts()->control, uint32_t(CUnitBuildingValues::IDC_SCRIPT_NAME));
}

TEST_F(WedPropertyValuesTest, ASoundPointsVolumeIsShownInHundredthsAndItsHeightOnlyOffTheGround)
{
    CSoundPointValues values;
    values.m_fVolume = 0.37f;
    // The slider counts in hundredths: a volume of 0.37 stands at position 37, and position 80
    // sets 0.8.
    EXPECT_EQ(values.VolumePosition(), 37);
    values.SetVolumePosition(80);
    EXPECT_FLOAT_EQ(values.m_fVolume, 0.8f);
    values.m_fHeightAboveGround = 6.0f;
    // The flag that keeps the point on the ground is on from the start, so the height to store is
    // 0. The typed 6 is not lost, and comes back as soon as the flag is cleared.
    EXPECT_EQ(values.HeightToStore(), 0.0f);
    EXPECT_FALSE(values.IsHeightEnabled());
    values.m_bAlwaysOnGround = 0;
    EXPECT_EQ(values.HeightToStore(), 6.0f);
}

// --- the openers ---

namespace {

// Answers every dialog: OK after `edit` renamed the thing, or Cancel.
class DialogAnswers : public IWedPropertyDialogs {
  public:
    // Each answer sets one field of its own dialog next to the name. A test can then tell from the
    // marker whether the opener copied the values back and from which dialog.
    bool RunWaypoint(CWaypointValues& v) override { return Answer("waypoint", v.m_Name, [&] { v.m_fRadius = 7.0f; }); }
    bool RunDefensiveObjective(CDefensiveObjectiveValues& v) override
    {
        return Answer("defensive", v.m_Name, [&] { v.m_nValue = 55; });
    }
    bool RunCreatureSpawn(CCreatureSpawnValues& v) override
    {
        return Answer("spawn", v.m_Name, [&] { v.m_nStartSpawnCount = 9; });
    }
    bool RunSoundPoint(CSoundPointValues& v) override
    {
        return Answer("sound", v.m_Name, [&] {
            // The distances come from members and not from constants, so that a test can send
            // pairs that are out of range.
            v.m_fMinDistance = minDistance;
            v.m_fMaxDistance = maxDistance;
        });
    }
    bool RunLight(CLightPropsValues& v) override
    {
        // OnOK() runs only when the answer was OK and the name was accepted, since && stops at the
        // first false.
        return Answer("light", v.m_Name, [&] { v.m_fRange = 30.0f; }) && v.OnOK();
    }

    // False plays the Cancel button: the edits are still made in the value object, but Accept() is
    // not called.
    bool ok = true;
    const char* newName = "Renamed";
    float minDistance = 20.0f, maxDistance = 40.0f;
    std::vector<std::string> shown;

  private:
    // Common course of all the dialogs: note which one was opened, rename, edit, then return what
    // the dialog would. The edits are made before the answer is looked at, so a Cancel leaves
    // changed values behind and shows whether the opener wrongly applies them.
    template <class Edit> bool Answer(const char* dialog, CScriptNameValue& name, Edit edit)
    {
        shown.push_back(dialog);
        name.m_strName = Q_String(newName);
        edit();
        return ok && name.Accept();
    }
};

} // namespace

TEST_F(WedPropertyValuesTest, EachTagKindOpensItsDialogAndOnlyOkChangesIt)
{
    CWaypointMarker waypoint;
    CDefensivePointMarker defensive;
    CSpawnPointMarker spawn;
    CCameraPointMarker camera;
    CStartPointMarker start;
    // A null dialog means that this kind has nothing to edit: the opener must return false, show
    // no dialog and change nothing, even when the answer would be OK.
    struct Case {
        CMapMarker* marker;
        const char* dialog;
    } const cases[] = {
        {&waypoint, "waypoint"}, {&defensive, "defensive"}, {&spawn, "spawn"}, {&camera, "waypoint"}, {&start, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog ? c.dialog : "start point");
        for (const bool ok : {false, true}) {
            c.marker->m_strName = Q_String("Old");
            // Each pass starts with one entry, "Old", because the pass before may have left
            // "Renamed", which would then be refused as taken.
            Doc().m_UniqueNames.Reset();
            Doc().RegisterName(c.marker->m_strName);
            Doc().SetModifiedFlag(false);
            DialogAnswers answers;
            answers.ok = ok;
            EXPECT_EQ(Wed_EditMarker(Doc(), *c.marker, answers), ok && c.dialog);
            EXPECT_EQ(answers.shown, c.dialog ? std::vector<std::string>{c.dialog} : std::vector<std::string>{});
            // A marker may change only when a dialog was shown and answered with OK. The name,
            // both registry entries and the modified mark must all agree with this one value.
            const bool changed = ok && c.dialog;
            EXPECT_EQ(c.marker->m_strName, Q_String(changed ? "Renamed" : "Old"));
            EXPECT_EQ(Registered("Old"), !changed);
            EXPECT_EQ(Registered("Renamed"), changed);
            EXPECT_EQ(Doc().IsModified(), changed);
        }
    }
    // Cancel runs before OK in the loop above, so the markers still hold what the OK pass wrote.
    // The camera point got the waypoint dialog too, but its radius is untouched, as only its name
    // is taken.
    EXPECT_EQ(waypoint.m_fRadius, 7.0f);
    EXPECT_EQ(camera.m_fRadius, 0.25f);
    EXPECT_EQ(defensive.m_nValue, 55);
    EXPECT_EQ(spawn.m_nStartSpawnCount, 9);
}

TEST_F(WedPropertyValuesTest, APlacedSoundKeepsItsDistancesInRangeAndTheMaximumAboveTheMinimum)
{
    struct Case {
        // What the dialog returns and what the marker must then hold. Both distances are first
        // held to 0.1 to 100, then the maximum is raised to 0.01 above the minimum if it is not
        // greater: 30 and 10 give 30 and 30.01. As the gap comes last, 100 and 100 give a maximum
        // of 100.01.
        float min, max, storedMin, storedMax;
    } const cases[] = {{20.0f, 40.0f, 20.0f, 40.0f},
                       {0.0f, 500.0f, 0.1f, 100.0f},
                       {30.0f, 10.0f, 30.0f, 30.01f},
                       {100.0f, 100.0f, 100.0f, 100.01f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.min);
        // The canned answer names every sound "Renamed". With the entry from the pass before still
        // there, the name would be refused and the opener would return false.
        Doc().m_UniqueNames.Reset();
        CSoundMarker sound;
        DialogAnswers answers;
        answers.minDistance = c.min;
        answers.maxDistance = c.max;
        ASSERT_TRUE(Wed_EditSoundProperties(Doc(), sound, answers));
        EXPECT_FLOAT_EQ(sound.m_fMinDistance, c.storedMin);
        EXPECT_FLOAT_EQ(sound.m_fMaxDistance, c.storedMax);
    }
}

TEST_F(WedPropertyValuesTest, ANameTakenByAnotherKindIsRefusedAndTheOldNameIsKept)
{
    CWaypointMarker waypoint;
    waypoint.m_strName = Q_String("Camp");
    Doc().RegisterName(waypoint.m_strName);
    CSoundMarker sound;
    sound.m_strName = Q_String("Wind");
    Doc().RegisterName(sound.m_strName);
    MessageRecorder messages(Doc());
    DialogAnswers answers;
    // Differs from the waypoint's "Camp" in case alone, so the sound's dialog ends as a cancel.
    // The opener must then put "Wind" back, since the edit had taken it out of the registry.
    answers.newName = "camp";
    EXPECT_FALSE(Wed_EditSoundProperties(Doc(), sound, answers));
    EXPECT_EQ(messages.Ids(), (std::vector<uint32_t>{61237}));
    EXPECT_EQ(sound.m_strName, Q_String("Wind"));
    EXPECT_TRUE(Registered("Wind"));
    EXPECT_EQ(Entries("Camp"), 1u);
}

// --- Light Props ---

TEST(CLightPropsValues, EachTypeDisablesTheControlsItDoesNotUse)
{
    using V = CLightPropsValues;
    // A control missing from a type's list must be enabled, so the lists are checked in both
    // directions: one control too many or too few disabled is a failure.
    struct Case {
        const char* label;
        int32_t type;
        std::vector<int32_t> disabled;
    } const cases[] = {
        {"point", V::kPoint, {V::IDC_INNER_CONE, V::IDC_OUTER_CONE, V::IDC_DIR_X, V::IDC_DIR_Y, V::IDC_DIR_Z,
                              V::IDC_TRACKBALL}},
        {"spot", V::kSpot, {}},
        {"directional", V::kDirectional, {V::IDC_X, V::IDC_Y, V::IDC_Z, V::IDC_RANGE, V::IDC_ATTENUATION0,
                                          V::IDC_ATTENUATION1, V::IDC_ATTENUATION2, V::IDC_INNER_CONE,
                                          V::IDC_OUTER_CONE}},
        {"ambient", V::kAmbient, {V::IDC_HEIGHT, V::IDC_X, V::IDC_Y, V::IDC_Z, V::IDC_ATTENUATION0,
                                  V::IDC_ATTENUATION1, V::IDC_ATTENUATION2, V::IDC_INNER_CONE, V::IDC_OUTER_CONE,
                                  V::IDC_DIR_X, V::IDC_DIR_Y, V::IDC_DIR_Z, V::IDC_TRACKBALL, V::IDC_DIFFUSE}},
    };
    const int32_t all[] = {V::IDC_X,        V::IDC_Y,          V::IDC_Z,          V::IDC_DIR_X,
                           V::IDC_DIR_Y,    V::IDC_DIR_Z,      V::IDC_RANGE,      V::IDC_ATTENUATION0,
                           V::IDC_ATTENUATION1, V::IDC_ATTENUATION2, V::IDC_INNER_CONE, V::IDC_OUTER_CONE,
                           V::IDC_DIFFUSE,  V::IDC_AMBIENT,    V::IDC_TRACKBALL,  V::IDC_SCRIPT_NAME};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        V values;
        values.m_nTypeIndex = c.type;
        for (const int32_t control : all) {
            const bool disabled = std::find(c.disabled.begin(), c.disabled.end(), control) != c.disabled.end();
            EXPECT_EQ(values.IsControlEnabled(control), !disabled) << control;
        }
    }
}

TEST(CLightPropsValues, TypeIndicesMapToLightTypesWithSpotMadeAPointLight)
{
    // Indices 0 and 1 both give a point light, while the reverse function knows a spot light as
    // kSpot. The two functions are therefore not inverses: a light stored from index 1 does not
    // come back as a spot.
    const std::pair<int32_t, uint32_t> cases[] = {
        {0, Q_LIGHT_POINT}, {1, Q_LIGHT_POINT}, {2, Q_LIGHT_DIRECTIONAL}, {3, Q_LIGHT_AMBIENT}};
    for (const auto& [index, type] : cases)
        EXPECT_EQ(CLightPropsValues::LightTypeOf(index), type) << index;
    EXPECT_EQ(CLightPropsValues::TypeIndexOf(Q_LIGHT_SPOT), CLightPropsValues::kSpot);
    EXPECT_EQ(CLightPropsValues::TypeIndexOf(Q_LIGHT_AMBIENT), CLightPropsValues::kAmbient);
}

TEST_F(WedPropertyValuesTest, ChoosingASpotOrDirectionalTypeIsRefusedAndGoesBackToPoint)
{
    MessageRecorder messages(Doc());
    for (const int32_t type : {CLightPropsValues::kSpot, CLightPropsValues::kDirectional}) {
        CLightPropsValues values;
        // Starting from the ambient type shows where a refusal leads: to the point type, and not
        // back to the type chosen before.
        values.m_nTypeIndex = CLightPropsValues::kAmbient;
        EXPECT_FALSE(values.ChooseType(Doc(), type));
        EXPECT_EQ(values.m_nTypeIndex, CLightPropsValues::kPoint);
    }
    EXPECT_EQ(messages.Ids(), (std::vector<uint32_t>{61241, 61241}));
    EXPECT_EQ(messages.Texts()[0], "Sorry, these lights don't support creation by the user.");
    CLightPropsValues values;
    EXPECT_TRUE(values.ChooseType(Doc(), CLightPropsValues::kAmbient));
    EXPECT_EQ(values.m_nTypeIndex, CLightPropsValues::kAmbient);
}

TEST_F(WedPropertyValuesTest, TheLightIdMustBeAnIntegerUpTo2000)
{
    CLightPropsValues values;
    // A false result is success, since the function returns an error or nothing. 2000 is the
    // largest number allowed, and 2001 is the first refused.
    EXPECT_FALSE(values.ExchangeIdText("2000"));
    EXPECT_EQ(values.m_nId, 2000);
    const auto error = values.ExchangeIdText("2001");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text, "Please enter an integer between 0 and 2000.");
}

// --- the sound list's preview ---

namespace {

// Plays the part of the sound player and writes down the calls in order. Handles count up from 1,
// so each Stop in the list can be matched with its Play.
class PreviewRecorder : public IWedSoundPreview {
  public:
    uint32_t Play(const Q_String& fileName) override
    {
        calls.push_back("Play " + std::string(fileName.GetAnsi()));
        // Handle 0 is the answer for a sound that did not start, which is why the numbering begins
        // at 1.
        return fail ? 0 : next++;
    }
    void Stop(uint32_t handle) override { calls.push_back("Stop " + std::to_string(handle)); }
    std::vector<std::string> calls;
    uint32_t next = 1;
    bool fail = false;
};

CSoundEventEntry Entry(const char* file)
{
    CSoundEventEntry entry;
    entry.strName = Q_String("Birds");
    entry.strFileName = Q_String(file);
    return entry;
}

} // namespace

TEST_F(WedPropertyValuesTest, APreviewStopsTheSoundBeforeItPlaysAgainAndWhenItCloses)
{
    // Declared outside the inner block because the preview keeps a pointer to it and calls it once
    // more while being destroyed.
    PreviewRecorder player;
    {
        CSoundPreviewValues preview(&player);
        preview.SetEntry(Entry("birds.wav"));
        preview.Play(&Doc());
        EXPECT_FALSE(preview.IsPlayEnabled());
        // A second Play while one sound runs first stops handle 1, so two sounds never overlap.
        // The explicit Stop then ends handle 2, and the end of the block, with no call written
        // here, ends handle 3.
        preview.Play(&Doc());
        preview.Stop();
        EXPECT_TRUE(preview.IsPlayEnabled());
        preview.Play(&Doc());
    }
    EXPECT_EQ(player.calls,
              (std::vector<std::string>{"Play birds.wav", "Stop 1", "Play birds.wav", "Stop 2", "Play birds.wav",
                                        "Stop 3"}));
}

TEST_F(WedPropertyValuesTest, APreviewWithoutAFileSaysSoAndAFailedPlayKeepsPlayEnabled)
{
    MessageRecorder messages(Doc());
    PreviewRecorder player;
    CSoundPreviewValues preview(&player);
    preview.SetEntry(Entry(""));
    // With no file name the preview shows its message and does not reach the player at all, hence
    // the empty list of calls.
    preview.Play(&Doc());
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Sorry. No valid file name to play."}));
    EXPECT_TRUE(player.calls.empty());
    player.fail = true;
    preview.SetEntry(Entry("missing.wav"));
    preview.Play(&Doc());
    EXPECT_TRUE(preview.IsPlayEnabled());
    // The failed play returned handle 0, so there is nothing to stop and closing adds no Stop to
    // the list.
    preview.Close();
    EXPECT_EQ(player.calls, (std::vector<std::string>{"Play missing.wav"}));
}

TEST(WedSoundFileName, OnlyNamesInsideTheSoundFolderArePlayed)
{
    // What makes a name refused is a path that could leave the sound folder: a ".." step with
    // either slash, a leading slash or backslash, or a drive letter. Dots inside a name are no
    // step, so "a..b.wav" passes, and a subfolder is allowed. An empty name is refused too.
    const std::pair<const char*, bool> cases[] = {
        {"birds.wav", true},          {"Ambient\\birds.wav", true}, {"a..b.wav", true},
        {"", false},                  {"..\\secret.wav", false},    {"Ambient/../../x.wav", false},
        {"\\Windows\\x.wav", false}, {"/etc/passwd", false},        {"C:x.wav", false},
    };
    for (const auto& [name, plain] : cases)
        EXPECT_EQ(Wed_IsPlainSoundFileName(Q_String(name)), plain) << name;
}
