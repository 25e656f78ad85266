/*
 * Checks the texts and paths the frame derives from a level's path and title: the window title,
 * the save question, the proposed file name, the added extension and the folder the file dialogs
 * open in. Except for the dialog folder, which depends on what exists on disk, the tests pass
 * plain strings and need no files.
 */
#include "WedFrameTitle.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(WedFrameTitle, TheWindowTitleIsTheDocumentsTitleThenTheProgram)
{
    EXPECT_EQ(Wed_FrameTitle("Untitled"), "Untitled - Varkhold - Zolmark");
    EXPECT_EQ(Wed_FrameTitle("Duel.vmp (Version: 0.68000)"),
              "Duel.vmp (Version: 0.68000) - Varkhold - Zolmark");
}

TEST(WedFrameTitle, ADocumentWithoutAFileIsUntitled)
{
    EXPECT_EQ(Wed_DocumentTitleFor(""), "Untitled");
    EXPECT_EQ(Wed_DocumentTitleFor("/home/me/levels/Duel.vmp"), "Duel.vmp");
}

TEST(WedFrameTitle, TheSaveQuestionNamesTheFileOrTheTitle)
{
    EXPECT_EQ(Wed_SaveChangesPrompt("/levels/Duel.vmp", "Duel.vmp (Version: 0.68000)"),
              "Save changes to Duel.vmp?");
    // The level version is the title bar's, not part of the level's name.
    EXPECT_EQ(Wed_SaveChangesPrompt("", "Untitled (Version: 0.68000)"), "Save changes to Untitled?");
    EXPECT_EQ(Wed_SaveChangesPrompt("", ""), "Save changes to Untitled?");
}

TEST(WedFrameTitle, SaveAsProposesTheTitleUpToItsFirstBlank)
{
    EXPECT_EQ(Wed_DefaultSaveName("Untitled (Version: 0.68000)"), "Untitled.vmp");
    // A '#' ends the proposed name just as a blank does, so "Map#2" is cut to "Map" before the
    // extension is added.
    EXPECT_EQ(Wed_DefaultSaveName("Map#2"), "Map.vmp");
    EXPECT_EQ(Wed_DefaultSaveName(""), "Untitled.vmp");
}

TEST(WedFrameTitle, AChosenNameWithoutExtensionGetsTheLevelExtension)
{
    EXPECT_EQ(Wed_WithLevelExtension("/levels/Duel"), "/levels/Duel.vmp");
    EXPECT_EQ(Wed_WithLevelExtension("/levels/Duel.vmp"), "/levels/Duel.vmp");
    // The dot in the folder "levels.v2" must not count as the file's extension, or the name would
    // stay without one.
    EXPECT_EQ(Wed_WithLevelExtension("/levels.v2/Duel"), "/levels.v2/Duel.vmp");
}

TEST(WedFrameTitle, OpenAndSaveAsOpenInTheLevelsFolderUntilTheLevelHasAFolderOfItsOwn)
{
    TempDir start;
    // This check has to come before Levels is created, because the start folder is the answer only
    // while it has no such subfolder.
    EXPECT_EQ(Wed_LevelDialogFolder("", start.Path().string()), start.Path().string()); // no levels yet
    std::filesystem::create_directories(start / "Levels");
    EXPECT_EQ(Wed_LevelDialogFolder("", start.Path().string()), (start / "Levels").string());
    EXPECT_EQ(Wed_LevelDialogFolder("/maps/duel/Duel.vmp", start.Path().string()), "/maps/duel");
}

} // namespace
