/*
 * Keeps a list of recently opened levels, newest first, and carries it over a restart through a
 * settings file. Add and Remove change the list in memory; Save writes it as numbered keys from
 * File1 on, and Load reads them back in the same order.
 */
#include "CWedRecentFiles.h"

#include "TempDir.h"
#include "win32/Win32Profile.h"

#include <gtest/gtest.h>

namespace {

using Files = std::vector<std::string>;

TEST(CWedRecentFiles, KeepsTheNineMostRecentFirst)
{
    CWedRecentFiles recent;
    for (int i = 1; i <= 10; ++i)
        recent.Add("/levels/map" + std::to_string(i) + ".vmp");
    // Ten files go in and nine stay, so map1, the oldest, is dropped.
    ASSERT_EQ(recent.GetFiles().size(), 9u);
    EXPECT_EQ(recent.GetFiles().front(), "/levels/map10.vmp");
    EXPECT_EQ(recent.GetFiles().back(), "/levels/map2.vmp");
}

TEST(CWedRecentFiles, AFileOpenedAgainMovesToTheTop)
{
    CWedRecentFiles recent;
    recent.Add("/levels/a.vmp");
    recent.Add("/levels/b.vmp");
    // The path is normalised before it is compared, so this is a.vmp again: it moves to the top
    // and the list stays at two.
    recent.Add("/levels/./a.vmp");
    EXPECT_EQ(recent.GetFiles(), (Files{"/levels/a.vmp", "/levels/b.vmp"}));
}

TEST(CWedRecentFiles, RemovesAnEntryByIndex)
{
    CWedRecentFiles recent;
    recent.Add("/a.vmp");
    recent.Add("/b.vmp");
    recent.Remove(1);
    // An index past the end is ignored. The call before it removed /a.vmp, which had moved down to
    // index 1.
    recent.Remove(5);
    EXPECT_EQ(recent.GetFiles(), (Files{"/b.vmp"}));
}

TEST(CWedRecentFiles, SurvivesARestartInTheSettingsFile)
{
    TempDir folder;
    Win32Profile profile((folder / "Zolmark.ini").string());
    CWedRecentFiles recent;
    recent.Add("/levels/first.vmp");
    recent.Add("/levels/second.vmp");
    ASSERT_EQ(recent.Save(profile), 1);
    EXPECT_EQ(profile.GetString("Recent File List", "File1", ""), "/levels/second.vmp");
    EXPECT_EQ(profile.GetString("Recent File List", "File2", ""), "/levels/first.vmp");

    CWedRecentFiles restarted;
    restarted.Load(profile);
    EXPECT_EQ(restarted.GetFiles(), recent.GetFiles());
}

TEST(CWedRecentFiles, AShorterListRemovesTheKeysBeyondIt)
{
    TempDir folder;
    Win32Profile profile((folder / "Zolmark.ini").string());
    CWedRecentFiles recent;
    recent.Add("/a.vmp");
    recent.Add("/b.vmp");
    recent.Save(profile);
    // Drops /b.vmp, so /a.vmp moves from File2 to File1. The old File2 must then be deleted, which
    // the default "none" below confirms.
    recent.Remove(0);
    recent.Save(profile);
    EXPECT_EQ(profile.GetString("Recent File List", "File1", ""), "/a.vmp");
    EXPECT_EQ(profile.GetString("Recent File List", "File2", "none"), "none");
}

TEST(CWedRecentFiles, LoadingSkipsEmptyAndRepeatedEntries)
{
    TempDir folder;
    Win32Profile profile((folder / "Zolmark.ini").string());
    profile.WriteString("Recent File List", "File1", "/a.vmp");
    // An empty entry is skipped and does not end the list, as File4 is still read.
    profile.WriteString("Recent File List", "File2", "");
    profile.WriteString("Recent File List", "File3", "/a.vmp");
    profile.WriteString("Recent File List", "File4", "/b.vmp");
    CWedRecentFiles recent;
    recent.Load(profile);
    EXPECT_EQ(recent.GetFiles(), (Files{"/a.vmp", "/b.vmp"}));
}

} // namespace
