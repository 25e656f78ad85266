/*
 * Checks a CWedDoc from construction on: its defaults, history, ids and player slots, then how
 * start-up copes with changed data, and last how it reaches views and the message sink. The
 * construction and view tests work on the document that DocFixture supplies, while the start-up
 * tests build their own after altering the demo folder, because the data is read in the
 * constructor. With a counting failure handler in place, a fatal start-up ends in an exception the
 * test can catch; without it the process exits, which the death test covers.
 */
#include "WedDoc.h"

#include "DemoDatabase.h"
#include "DocFixture.h"
#include "DocRecorders.h"
#include "GameDbWriter.h"
#include "MessageBoxRecorder.h"
#include "WedStrings.h"

#include "Q_Fatal.h"
#include "Q_StartPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using CWedDocConstruction = DocFixture;
using CWedDocViews = DocFixture;

// Start-up on a demo folder that a case has damaged first.
class CWedDocStartup : public DemoFolderFixture {
  public:
    using DemoFolderFixture::Folder;
};
using CWedDocStartupDeathTest = CWedDocStartup;

// The hooks are plain functions, so their counts live at file scope and must be set back to zero
// before each case.
int g_failures = 0;
// Returning from here, instead of ending the process, lets the failed constructor go on to throw
// CWedStartupError.
void CountFailure()
{
    ++g_failures;
}

int g_cleanups = 0;
// The context pointer goes unused; the test registers this with null.
void CountCleanup(void*)
{
    ++g_cleanups;
}

} // namespace

TEST_F(CWedDocConstruction, StartsWithTheDocumentedDefaults)
{
    const CWedDoc& doc = Doc();
    // A double holds every 32-bit integer and every float exactly, so one table can compare them
    // all with plain equality. Fractions need the f suffix: 0.4f widens to the same double as the
    // member does, while 0.4 is a different number. Colours are unsigned, so 0xFF00FF00 compares
    // as 4278255360 and not as a negative value.
    struct Case {
        const char* name;
        double actual;
        double expected;
    } cases[] = {
        {"tool mode", double(doc.m_nToolMode), 256},
        {"pick mode", double(doc.m_nPickMode), 0},
        {"back clip", double(doc.m_fBackClip), 300},
        {"near plane", double(doc.m_fNearPlane), 5},
        {"scroll speed", double(doc.m_fScrollSpeed), 2},
        {"camera mode", double(doc.m_nCameraMode), 32782},
        {"statistics x", double(doc.m_nStatWindowX), -1},
        {"statistics y", double(doc.m_nStatWindowY), -1},
        {"fixed translucency", double(doc.m_fFixedTranslucency), 0.4f},
        {"water point density", double(doc.m_nWaterPointDensity), 80},
        {"selection colour", double(doc.m_dwSelectionColor), 0xFF00FF00u},
        {"add brush colour", double(doc.m_dwAddBrushColor), 0xFF00FF00u},
        {"delete brush colour", double(doc.m_dwDeleteBrushColor), 0xFF0000FFu},
        {"tile select colour", double(doc.m_dwTileSelectColor), 0xFFDF4800u},
        {"paint colour", double(doc.m_dwPaintColor), 0xFFFFFFFFu},
        {"view options", double(doc.GetViewOptions()), 8959},
        {"freeze visibility", double(doc.m_bFreezeVisibility), 0},
        {"map loaded", double(doc.m_bMapLoaded), 0},
        {"first new", double(doc.m_bFirstNew), 1},
        {"size choice", double(doc.m_nSizeChoice), -1},
        {"passability category", double(doc.m_nPassabilityCategory), 3},
        {"generate regions", double(doc.m_bGenerateRegions), 1},
        {"tag kind", double(doc.m_nTagKind), 3},
        {"selected object type", double(doc.m_nSelectedObjectType), -1},
        {"selected sound event", double(doc.m_nSelectedSoundEvent), -1},
        {"current brush id", double(doc.m_CurrentBrush.m_nId), 1},
        {"footprint count", double(doc.m_nFootprintCount), 0},
        {"fog red", double(doc.m_FogOfWarColor.r), 0.25f},
        {"fog green", double(doc.m_FogOfWarColor.g), 0.5f},
        {"fog blue", double(doc.m_FogOfWarColor.b), 0.5f},
        {"fog alpha", double(doc.m_FogOfWarColor.a), 0.3f},
        {"roughen range", double(doc.m_fRoughenRange), 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
    EXPECT_EQ(doc.GetTerrain(), nullptr);
    EXPECT_EQ(doc.m_pTileSet, nullptr);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(doc.m_Lakes.IsAllocated());
    EXPECT_STREQ(doc.m_strDefaultBrushFile.GetAnsi(), "defBrush.wbr");
    EXPECT_STREQ(doc.m_strWaterTexture.GetAnsi(), "waterpattern.tga");
    EXPECT_STREQ(doc.m_strCloudMap.GetAnsi(), "cloudmap.tga");
}

TEST_F(CWedDocConstruction, HistoryHoldsOnlyItsRootStep)
{
    HistoryRecord history = RecordHistory(Doc());
    EXPECT_EQ(history.steps, std::vector<std::string>{"Start History"});
    EXPECT_EQ(history.current, 0);
    // The root step carries -1 in place of an icon index.
    EXPECT_EQ(Doc().GetCurrentStep()->m_nIcon, -1);
}

TEST_F(CWedDocConstruction, ResettingTheHistoryLeavesOnlyANewRoot)
{
    // Two resets on top of the step made at construction would leave three root steps if a reset
    // appended instead of replacing.
    Doc().ResetHistory();
    Doc().ResetHistory();
    EXPECT_EQ(RecordHistory(Doc()).steps, std::vector<std::string>{"Start History"});
}

TEST_F(CWedDocConstruction, FirstIdHandedOutIsTwo)
{
    // The defaults table expects m_CurrentBrush.m_nId to be 1, so counting starts at 2; handing
    // out 1 would repeat the brush's id.
    EXPECT_EQ(Doc().TakeNextId(), 2);
    EXPECT_EQ(Doc().TakeNextId(), 3);
}

TEST_F(CWedDocConstruction, ProgramFolderIsTheStartFolderAndTheWorkingDirectory)
{
    Q_String expected = EnginePath(Folder());
    EXPECT_STREQ(Doc().m_strProgramFolder.GetAnsi(), expected.GetAnsi());
    // Wrapping both sides in u16string compares the text, where bare pointers would compare
    // addresses.
    EXPECT_EQ(std::u16string(Q_StartPaths.m_szStartDir), std::u16string(expected.GetWide()));
    EXPECT_EQ(std::filesystem::current_path(), Folder());
}

TEST_F(CWedDocConstruction, StartUpNewLeavesNoMapAndTheFirstAndLastPlayersEnabled)
{
    // The order of these calls matters: the dialog is not wanted before the first OnNewDocument,
    // which leaves the document without a map, and is wanted from then on.
    EXPECT_FALSE(Doc().WantsNewLevelDialog());
    EXPECT_EQ(Doc().OnNewDocument(), 1);
    EXPECT_FALSE(Doc().HasMap());
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_TRUE(Doc().WantsNewLevelDialog());
    for (uint32_t i = 0; i < CWedDoc::kPlayerCount; ++i) {
        const CPlayerSlot& slot = Doc().m_Players[i];
        SCOPED_TRACE("slot " + std::to_string(i));
        // Slots 0 and 9 are the two set up in advance. Slot 9 expects player number 9, clan 4 and
        // AI control; a slot between them, such as 4, expects to be disabled and human with -1 for
        // both number and clan.
        bool fixed = i == 0 || i == 9;
        EXPECT_EQ(slot.m_bEnabled, fixed ? 1 : 0);
        EXPECT_EQ(slot.m_nPlayerNumber, i == 0 ? 0 : i == 9 ? 9 : -1);
        EXPECT_EQ(slot.m_nClan, i == 0 ? 0 : i == 9 ? 4 : -1);
        EXPECT_EQ(slot.m_nControl, i == 9 ? CPlayerSlot::kAI : CPlayerSlot::kHuman);
        EXPECT_EQ(slot.m_nTeamColor, 0);
        for (int32_t alliance : slot.m_nAlliances)
            EXPECT_EQ(alliance, CPlayerSlot::kNeutral);
    }
}

TEST_F(CWedDocConstruction, AddUniqueKeepsTheFirstRecordOfAKeyIgnoringCase)
{
    Q_Array<CUnitShadow> shadows{2, 1};
    // The array has to start out empty, since the first record is expected at index 0.
    shadows.Reset();
    EXPECT_EQ(Wed_AddUnique(shadows, CUnitShadow{"ABC", 1.0f}), 0u);
    // A key that differs only in case returns the index of the existing record and changes
    // nothing: the size stays 1.0 and the 2.0 is dropped, as the last check shows.
    EXPECT_EQ(Wed_AddUnique(shadows, CUnitShadow{"abc", 2.0f}), 0u);
    EXPECT_EQ(Wed_AddUnique(shadows, CUnitShadow{"def", 3.0f}), 1u);
    EXPECT_EQ(Wed_AddUnique(shadows, CUnitShadow{"ghi", 4.0f}), 2u); // grows past the initial size
    ASSERT_EQ(shadows.GetCount(), 3u);
    EXPECT_EQ(shadows[0].fShadowSize, 1.0f);
}

TEST_F(CWedDocConstruction, AProgramFolderLongerThan260CharactersWorks)
{
    std::filesystem::path deep = Folder();
    // Each pass adds 26 characters, a separator and a 25-letter name, so a path that starts at 300
    // or less ends between 301 and 326, well past 260.
    while (deep.string().size() <= 300)
        deep /= "a-rather-long-folder-name";
    std::filesystem::create_directories(deep);
    ASSERT_TRUE(DocFixture_WriteDemoFolder(deep));
    // The working directory must change before MakeDoc, because the new document is expected to
    // take its program folder from there.
    std::filesystem::current_path(deep);
    MakeDoc();
    // Comparing lengths catches a path cut off at a fixed buffer size.
    EXPECT_EQ(Doc().m_strProgramFolder.GetLength(), EnginePath(deep).GetLength());
    EXPECT_EQ(std::u16string(Q_StartPaths.m_szStartDir), std::u16string(EnginePath(deep).GetWide()));
    // The three sound events show that the demo data was read from the deep folder too, not just
    // that the path was stored.
    EXPECT_EQ(Doc().m_SoundEvents.GetCount(), 3u);
}

TEST_F(CWedDocStartup, AFailedStartUpShowsTheFatalMessageAndBuildsNoDocument)
{
    struct Case {
        const char* name;
        std::function<void(CWedDocStartup&)> damage;
    } cases[] = {
        {"no database", [](CWedDocStartup& t) { std::filesystem::remove(t.Folder() / "Varkhold.dat"); }},
        {"no model archive", [](CWedDocStartup& t) { std::filesystem::remove(t.Folder() / "models/Models.ZPK"); }},
        {"three pathing categories",
         [](CWedDocStartup& t) {
             // Start-up needs four categories, so three is one too few; a fifth is ignored, as a
             // later test shows.
             t.WriteDatabase([](gamedb::Database& db) { TableOf(db, "Data_PathingCategory").rows.resize(3); });
         }},
        {"no sounds table",
         [](CWedDocStartup& t) {
             // Renaming the table makes it impossible to find under the name start-up looks for,
             // without touching its rows.
             t.WriteDatabase([](gamedb::Database& db) { TableOf(db, "Data_Sounds").name = "Data_Noises"; });
         }},
        {"a unit type without a name",
         [](CWedDocStartup& t) {
             t.WriteDatabase([](gamedb::Database& db) { TableOf(db, "Data_Units").rows[0][0] = 99; });
         }},
        {"no forest alerts column",
         [](CWedDocStartup& t) {
             t.WriteDatabase(
                 [](gamedb::Database& db) { TableOf(db, "Data_ForestAlerts").columns[3].name = "Effect"; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The demo folder is written afresh for each case, so the damage of one case cannot hide
        // or cause the failure of the next.
        ASSERT_TRUE(DocFixture_WriteDemoFolder(Folder()));
        c.damage(*this);
        MessageBoxRecorder boxes;
        g_failures = g_cleanups = 0;
        Q_AddFatalCleanup(CountCleanup, nullptr);
        // The handler is put back by hand, so nothing between here and that call may leave the
        // test early. EXPECT_THROW is suitable because it records a failure and carries on, even
        // when another exception type arrives.
        WedStartupFailureHandler previous = Wed_SetStartupFailureHandler(CountFailure);
        EXPECT_THROW(CWedDoc doc, CWedStartupError);
        Wed_SetStartupFailureHandler(previous);
        // Without this the hook would stay registered and the next case would add it again.
        Q_RemoveFatalCleanup(CountCleanup);
        EXPECT_EQ(g_cleanups, 1);
        EXPECT_EQ(g_failures, 1);
        // This one is an ASSERT because the next lines index the first box. The text is the same
        // for each kind of damage, table faults included.
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, "OpenArchives() failed.\n");
        EXPECT_EQ(boxes.Boxes()[0].caption, "Orvane Fatal");
    }
}

TEST_F(CWedDocStartup, FivePathingCategoriesLoadTheFirstFour)
{
    // The extra row goes last and has 3 in its first column, yet index 3 must still hold Peasant:
    // rows count by position and the fifth is left out.
    WriteDatabase([](gamedb::Database& db) {
        TableOf(db, "Data_PathingCategory").rows.push_back({3, "Extra", 10.0f, 9.0f});
    });
    CWedDoc doc;
    EXPECT_STREQ(doc.m_PathingCategories[3].desc.displayName.GetAnsi(), "Peasant");
    EXPECT_STREQ(doc.m_PathingCategories[3].desc.categoryName.GetAnsi(), "PATHING_PEASANT");
    EXPECT_EQ(doc.m_PathingCategories[0].desc.maxSlope, 45.0f);
    EXPECT_EQ(doc.m_PathingCategories[1].desc.maxDepth, 0.7f);
}

// GoogleTest runs suites whose names end in DeathTest before the others, which is why the fixture
// has a second name.
TEST_F(CWedDocStartupDeathTest, AFailedStartUpEndsTheProcessWithCode1)
{
    if (Q_IsDebuggerPresent())
        GTEST_SKIP() << "a fatal error stops in the debugger";
    std::filesystem::remove(Folder() / "Varkhold.dat");
    // No failure handler is installed here, so the default one ends the child process in which
    // EXPECT_EXIT runs the statement. The pattern is matched against that child's stderr, hence
    // the escaped brackets and dot.
    EXPECT_EXIT({ CWedDoc doc; }, testing::ExitedWithCode(1), "Orvane Fatal: OpenArchives\\(\\) failed\\.");
}

TEST_F(CWedDocViews, EveryViewButTheSenderIsToldUntilItsRegistrationGoes)
{
    HintRecorder first(Doc());
    auto second = std::make_unique<HintRecorder>(Doc());
    Doc().UpdateAllViews(nullptr, WedOrigin::kMainFrame, WedHint::kShowFlags);
    // Naming first as the sender leaves it out of this round, so it records the first and third
    // updates but not this one.
    Doc().UpdateAllViews(&first, WedOrigin::kRasterView, WedHint::kRedraw);
    // Destroying the recorder must also take it off the list, or the next update would call a dead
    // object.
    second.reset();
    Doc().UpdateAllViews(nullptr, WedOrigin::kDocument, WedHint::kMapCreatedOrOpened);
    EXPECT_EQ(first.Hints(), (std::vector<HintRecorder::Hint>{{WedOrigin::kMainFrame, WedHint::kShowFlags},
                                                              {WedOrigin::kDocument, WedHint::kMapCreatedOrOpened}}));
}

namespace {

// A view that, when told, takes another view off the list.
class Unregistering : public IWedView {
  public:
    // The registration is kept as a member, so the view stays listed for as long as the object
    // lives.
    explicit Unregistering(CWedDoc& doc) : registration(doc.RegisterView(this)) {}
    void OnUpdate(IWedView*, WedOrigin, WedHint) override
    {
        // With no victim set, an update does nothing.
        if (victim)
            victim->Unregister();
    }
    CWedViewRegistration registration;
    HintRecorder* victim = nullptr;
};

} // namespace

TEST_F(CWedDocViews, AViewTakenOffWhileViewsAreToldIsNotCalled)
{
    // Declaration order matters: closer registers first and must be told first, so that later is
    // removed while the round is still under way. An update that walked a copy of the list without
    // checking it again would still reach later and fail the test.
    Unregistering closer(Doc());
    HintRecorder later(Doc());
    closer.victim = &later;
    Doc().UpdateAllViews(nullptr, WedOrigin::kMainFrame, WedHint::kToolChanged);
    EXPECT_TRUE(later.Hints().empty());
}

TEST_F(CWedDocViews, MessagesGoToTheSinkWithTheirStringTableText)
{
    MessageRecorder boxes(Doc());
    // The prepared kNo answers the yes/no question; the second message names no buttons and must
    // come back as kOK.
    boxes.Answer(WedAnswer::kNo);
    EXPECT_EQ(Doc().ShowMessage(IDS_SESSION_NOT_SAVED, WedButtons::kYesNo), WedAnswer::kNo);
    EXPECT_EQ(Doc().ShowMessage(IDS_CREATE_MAP_FIRST), WedAnswer::kOK);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{
                                 "Warning: Your current session has not been saved.\nDo you wish to SAVE the current Map?",
                                 "Please create a new map first."}));
}
