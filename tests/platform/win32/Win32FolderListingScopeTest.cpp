/*
 * Checks that path lookups and folder listings stay right while a Win32_FolderListingScope is
 * alive and earlier listings may be reused. Answers are reduced to strings by Resolved and Listed,
 * so they can be compared with and without a scope, between two scopes and between threads.
 * Changes made through the file layer must show at once, whereas changes made around it have to
 * show only in the next scope or in another thread.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "TestFiles.h"
#include "win32/Win32File.h"

namespace fs = std::filesystem;

namespace {

// What a path lookup answers: the POSIX path it resolves to.
std::string Resolved(const std::string& enginePath)
{
    std::string posix;
    return Win32_ResolvePath(enginePath.c_str(), posix) ? posix : std::string("(failed)");
}

// What a folder listing answers: the names found, folders marked with "/";
// "(failed)" when the folder cannot be read.
std::string Listed(const std::string& enginePattern)
{
    std::vector<Win32_FindData> found;
    if (!Win32_FindFiles(enginePattern.c_str(), found))
        return "(failed)";
    std::string names;
    // Each name is followed by a blank, the last one too, which is why the expected texts end with
    // one.
    for (const Win32_FindData& entry : found)
        names += entry.name + (entry.isDirectory ? "/ " : " ");
    return names;
}

// A game-data folder copied from Windows: mixed case, nested folders.
void WriteMixedCaseData(const fs::path& root)
{
    WriteBytes(root / "textures/textures.zpk", "zpk");
    // "textures" and "Textures" are two folders, and the units folder below holds two files
    // differing only in case, so the lookups also cover the choice between such names.
    WriteBytes(root / "Textures/Water/WaterPattern.tga", "tga");
    WriteBytes(root / "Models/units/Box.msh", "mesh");
    WriteBytes(root / "Models/units/box.MSH", "mesh");
    WriteBytes(root / "Models/Trees/oak.msh", "mesh");
    fs::create_directories(root / "Levels/Empty");
}

} // namespace

TEST(Win32FolderListingScope, LookupsAndListingsAnswerAsTheyDoWithoutIt)
{
    TempDir dir;
    WriteMixedCaseData(dir.Path());
    const std::string root = EnginePathText(dir.Path());
    const std::vector<std::string> lookups = {
        root + "\\TEXTURES\\Textures.ZPK",    root + "\\textures\\water\\waterpattern.TGA",
        root + "\\models\\UNITS\\BOX.msh",    root + "\\Models\\units\\box.MSH",
        root + "\\models\\missing\\file.txt", root + "\\MODELS\\trees\\OAK.MSH\\below",
        root + "\\levels\\empty\\",           root + "\\Levels\\..\\models\\Trees\\Oak.msh",
    };
    const std::vector<std::string> listings = {
        root + "\\models\\units\\*.msh", root + "\\MODELS\\*", root + "\\Models\\units\\BOX.MSH",
        root + "\\missing\\*",           root + "\\*.*",       root + "\\textures\\water\\?ater*.tga",
    };
    // Collected before the scope exists, so these are the answers read directly from the disk.
    std::vector<std::string> plain;
    for (const std::string& path : lookups)
        plain.push_back(Resolved(path));
    for (const std::string& pattern : listings)
        plain.push_back(Listed(pattern));

    Win32_FolderListingScope scope;
    for (int pass = 0; pass < 2; ++pass) { // the second pass answers from what the first listed
        std::vector<std::string> kept;
        for (const std::string& path : lookups)
            kept.push_back(Resolved(path));
        for (const std::string& pattern : listings)
            kept.push_back(Listed(pattern));
        EXPECT_EQ(kept, plain) << "pass " << pass;
    }
}

TEST(Win32FolderListingScope, FilesThatAppearOrVanishBetweenTwoScopesAreSeenByTheNext)
{
    TempDir dir;
    WriteBytes(dir / "data/old.txt", "old");
    const std::string data = EnginePathText(dir / "Data");
    {
        Win32_FolderListingScope scope;
        EXPECT_EQ(Resolved(data + "\\OLD.TXT"), (dir / "data/old.txt").string());
        EXPECT_EQ(Listed(data + "\\*.txt"), "old.txt ");
        // The file does not exist yet, so the given spelling comes back. If this miss outlived the
        // scope, the same lookup further down would not find "NEW.TXT".
        EXPECT_EQ(Resolved(data + "\\New.txt"), (dir / "data/New.txt").string());
    }
    // Changed by another program between two loads.
    fs::remove(dir / "data/old.txt");
    WriteBytes(dir / "data/NEW.TXT", "new");
    {
        Win32_FolderListingScope scope;
        // The file is gone, so the lookup returns the name as given and no longer "old.txt".
        EXPECT_EQ(Resolved(data + "\\OLD.TXT"), (dir / "data/OLD.TXT").string());
        EXPECT_EQ(Resolved(data + "\\New.txt"), (dir / "data/NEW.TXT").string());
        EXPECT_EQ(Listed(data + "\\*.txt"), "NEW.TXT ");
    }
}

TEST(Win32FolderListingScope, WhatTheFileLayerChangesIsSeenAtOnce)
{
    TempDir dir;
    WriteBytes(dir / "levels/one.vmp", "one");
    const std::string levels = EnginePathText(dir / "Levels");
    Win32_FolderListingScope scope;
    // Makes the scope list the folder first; otherwise the checks below would read it fresh and
    // prove nothing about outdated listings.
    ASSERT_EQ(Listed(levels + "\\*.vmp"), "one.vmp ");

    Win32File file;
    ASSERT_EQ(1, file.OpenWrite((levels + "\\Two.vmp").c_str(), 0));
    ASSERT_EQ(1, file.Write("two", 3));
    ASSERT_EQ(1, file.Close());
    // The finished file must appear under its own name, with no temporary beside it.
    EXPECT_EQ(Listed(levels + "\\*.vmp"), "one.vmp Two.vmp ");
    EXPECT_EQ(Resolved(levels + "\\TWO.VMP"), (dir / "levels/Two.vmp").string());

    ASSERT_EQ(1, Win32_DeleteFile((levels + "\\ONE.vmp").c_str()));
    EXPECT_EQ(Listed(levels + "\\*.vmp"), "Two.vmp ");
    // After the deletion the name counts as missing and keeps the given spelling.
    EXPECT_EQ(Resolved(levels + "\\One.vmp"), (dir / "levels/One.vmp").string());

    ASSERT_EQ(1, Win32_CreateDirectory((levels + "\\Saved").c_str()));
    EXPECT_EQ(Listed(levels + "\\*"), "Saved/ Two.vmp ");
    // The new folder is found in another case, and the missing file below it stays as given.
    EXPECT_EQ(Resolved(levels + "\\SAVED\\three.vmp"), (dir / "levels/Saved/three.vmp").string());
}

TEST(Win32FolderListingScope, RelativeLookupsFollowTheCurrentDirectory)
{
    TempDir dir;
    WriteBytes(dir / "first/Tiles/a.tga", "a");
    WriteBytes(dir / "second/tiles/B.tga", "b");
    const fs::path previous = fs::current_path();
    std::vector<std::string> answers;
    {
        Win32_FolderListingScope scope;
        // Returning to "first" checks that a relative path is tied to the folder it was used in.
        // In "second" the folder "tiles" holds only B.tga, so "A.TGA" is missing there and stays
        // as given.
        for (const char* folder : {"first", "second", "first"}) {
            ASSERT_EQ(1, Win32_SetCurrentDirectory(EnginePathText(dir / folder).c_str()));
            answers.push_back(Resolved("TILES\\A.TGA") + " " + Listed("tiles\\*.tga"));
        }
    }
    fs::current_path(previous);
    EXPECT_EQ(answers,
              (std::vector<std::string>{"Tiles/a.tga a.tga ", "tiles/A.TGA B.tga ", "Tiles/a.tga a.tga "}));
}

TEST(Win32FolderListingScope, AnotherThreadSeesTheFoldersAsTheyAre)
{
    TempDir dir;
    WriteBytes(dir / "sound/a.wav", "a");
    const std::string sound = EnginePathText(dir / "Sound");
    Win32_FolderListingScope scope;
    ASSERT_EQ(Listed(sound + "\\*.wav"), "a.wav ");
    // Written around the file layer, so nothing tells the scope of this thread, which has already
    // listed the folder.
    WriteBytes(dir / "sound/B.wav", "b");
    std::string seen, nested;
    // Joined at once, so both results are complete before they are read and the outer scope stays
    // alive throughout.
    std::thread([&] {
        Win32_FolderListingScope own; // kept by nothing while this one lives
        seen = Listed(sound + "\\*.wav");
        nested = Resolved(sound + "\\b.WAV");
    }).join();
    EXPECT_EQ(seen, "a.wav B.wav ");
    EXPECT_EQ(nested, (dir / "sound/B.wav").string());
}
