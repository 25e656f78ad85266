/*
 * Works out where a recovered copy of a level may be written, remembers that copy in the settings
 * file and offers it at the next start. Remember stores the copy's path with that of its level,
 * Pending returns the pair while the copy's file exists, and Forget ends the offer. An empty level
 * path stands for a level that was never saved.
 */
#include "CWedRecovery.h"

#include "TempDir.h"
#include "win32/Win32Profile.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using Paths = std::vector<std::string>;

TEST(CWedRecovery, TheCopyGoesBesideTheLevelThenIntoTheFallbackFolderAndNeverOverTheLevel)
{
    struct Case {
        const char* name;
        std::string level;
        std::string fallback;
        Paths expected;
    };
    // The paths come in the order they are to be tried: beside the level, then in the fallback
    // folder. A level inside the fallback folder gives the same path twice, so it is listed once.
    // A level that is already a copy gets the suffix again, as its own name would otherwise be
    // reused.
    const Case cases[] = {
        {"a saved level", "/maps/duel.vmp", "/cfg/Recovery",
         {"/maps/duel (recovered).vmp", "/cfg/Recovery/duel (recovered).vmp"}},
        {"a level never saved", "", "/cfg/Recovery", {"/cfg/Recovery/Untitled (recovered).vmp"}},
        {"a level that is itself a copy", "/maps/duel (recovered).vmp", "/cfg/Recovery",
         {"/maps/duel (recovered) (recovered).vmp", "/cfg/Recovery/duel (recovered) (recovered).vmp"}},
        {"a level in the fallback folder", "/cfg/Recovery/duel.vmp", "/cfg/Recovery",
         {"/cfg/Recovery/duel (recovered).vmp"}},
        {"no fallback folder", "/maps/duel.vmp", "", {"/maps/duel (recovered).vmp"}},
        {"a level never saved and no fallback folder", "", "", {}},
    };
    for (const Case& c : cases) {
        const Paths paths = CWedRecovery::CopyPathsFor(c.level, c.fallback);
        EXPECT_EQ(paths, c.expected) << c.name;
        // Writing a copy over the level would destroy the saved state it is meant to protect.
        for (const std::string& path : paths)
            EXPECT_NE(path, c.level) << c.name;
    }
}

TEST(CWedRecovery, TheFallbackFolderLiesBesideTheSettingsFile)
{
    EXPECT_EQ(CWedRecovery::FallbackFolderFor("/home/ann/.config/Orvane/Zolmark.ini"),
              "/home/ann/.config/Orvane/Recovery");
    // Without a settings file there is no fallback folder either, and CopyPathsFor accepts the
    // empty result.
    EXPECT_EQ(CWedRecovery::FallbackFolderFor(""), "");
}

class CWedRecoveryProfile : public ::testing::Test {
  protected:
    // The text does not matter, since these tests need the file merely to exist.
    void MakeFile(const std::filesystem::path& path) { std::ofstream(path) << "level"; }

    // Must stay declared before m_Profile, which is initialised from its path; members are built
    // in the order of their declaration.
    TempDir m_Temp;
    Win32Profile m_Profile{(m_Temp / "Zolmark.ini").string()};
};

TEST_F(CWedRecoveryProfile, ARememberedCopyIsOfferedOnceWithItsLevel)
{
    const std::string copy = (m_Temp / "duel (recovered).vmp").string();
    MakeFile(copy);
    ASSERT_EQ(CWedRecovery::Remember(m_Profile, {copy, "/maps/duel.vmp"}), 1);

    // What the next start reads, from the file.
    Win32Profile nextStart((m_Temp / "Zolmark.ini").string());
    const auto pending = CWedRecovery::Pending(nextStart);
    ASSERT_TRUE(pending.has_value());
    EXPECT_EQ(pending->copy, copy);
    EXPECT_EQ(pending->level, "/maps/duel.vmp");

    CWedRecovery::Forget(nextStart);
    EXPECT_FALSE(CWedRecovery::Pending(nextStart).has_value());
    // The first profile must see the removal made through the other one, so an offer is not
    // repeated from an older reading of the file.
    EXPECT_FALSE(CWedRecovery::Pending(m_Profile).has_value());
}

TEST_F(CWedRecoveryProfile, ACopyWhoseFileIsGoneIsNotOffered)
{
    // Remembering succeeds without the file; its absence counts when the copy is about to be
    // offered.
    ASSERT_EQ(CWedRecovery::Remember(m_Profile, {(m_Temp / "gone.vmp").string(), ""}), 1);
    EXPECT_FALSE(CWedRecovery::Pending(m_Profile).has_value());
}

TEST_F(CWedRecoveryProfile, NothingIsOfferedWithoutARememberedCopy)
{
    EXPECT_FALSE(CWedRecovery::Pending(m_Profile).has_value());
}

TEST_F(CWedRecoveryProfile, ForgettingTheCopyKeepsTheOtherSettings)
{
    const std::string copy = (m_Temp / "a.vmp").string();
    MakeFile(copy);
    ASSERT_EQ(m_Profile.WriteInt("Settings", "Scroll Speed", 7), 1);
    ASSERT_EQ(CWedRecovery::Remember(m_Profile, {copy, ""}), 1);
    CWedRecovery::Forget(m_Profile);
    EXPECT_EQ(m_Profile.GetInt("Settings", "Scroll Speed", 0), 7);
    // The default comes back, so the key itself is gone and not just emptied, while the other
    // section keeps its value.
    EXPECT_EQ(m_Profile.GetString(CWedRecovery::kSection, "Copy", "none"), "none");
}

TEST(CWedRecovery, TheOfferNamesTheLevelAndTheCopy)
{
    const std::string saved = CWedRecovery::OfferText({"/maps/duel (recovered).vmp", "/maps/duel.vmp"});
    EXPECT_NE(saved.find("duel.vmp"), std::string::npos) << saved;
    EXPECT_NE(saved.find("/maps/duel (recovered).vmp"), std::string::npos) << saved;
    const std::string untitled = CWedRecovery::OfferText({"/cfg/Recovery/Untitled (recovered).vmp", ""});
    EXPECT_NE(untitled.find("an untitled level"), std::string::npos) << untitled;
}

} // namespace
