// The demo data folder as a test's program folder, and a map document on it.
//
// DemoFolderFixture lays the demo folder out (with the demo writer) into a
// fresh temporary folder and makes it the working directory.  DocFixture also
// builds the document there.  DocEngineFixture runs the rasterizer on a
// headless (EGL offscreen) surface first, for the tests that make terrains;
// it skips only where the machine has no EGL.
#pragma once

#include "DataDir.h"
#include "GameDbWriter.h"
#include "WedDoc.h"

#include "HeadlessRasterizer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class DemoFolderFixture : public ::testing::Test {
  public:
    // Writes the demo database, changed by `change` first, over the folder's
    // "Varkhold.dat".
    void WriteDatabase(const std::function<void(gamedb::Database&)>& change);
    // The table of that name (a test failure when there is none).
    static gamedb::Table& TableOf(gamedb::Database& db, const char* name);

  protected:
    void SetUp() override;
    void TearDown() override;

    // The demo folder (real path).
    const std::filesystem::path& Folder() const { return m_data.root; }
    // The engine's form of a path ("C:\tmp\...").
    static Q_String EnginePath(const std::filesystem::path& path);
    Q_String LevelPath(const char* name) const { return EnginePath(Folder() / "Levels" / name); }

  private:
    DataDir m_data;
    std::optional<std::filesystem::path> m_previousFolder;
};

class DocFixture : public DemoFolderFixture {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the document (again) in the demo folder.
    CWedDoc& MakeDoc();
    CWedDoc& Doc() { return *m_doc; }

    std::unique_ptr<CWedDoc> m_doc;
};

class DocEngineFixture : public DocFixture {
  protected:
    void SetUp() override;
    void TearDown() override;

    // File New through the New Level dialog with its first size (64 tiles),
    // after the framework's first New that makes no map; a test failure when
    // no map was made.
    void MakeNewLevel();

    HeadlessRasterizer m_rasterizer;
};

// Gives the map what the map checks ask of every level that is saved: two
// start points, a water gather point, a horse spawn point and a rice plant,
// apart from each other on the open ground of a new map.
void DocFixture_MakePlayable(CWedDoc& doc);

// Lays out the demo folder into `root` (a copy of one laid out once per test
// program); false when it could not be written.
bool DocFixture_WriteDemoFolder(const std::filesystem::path& root);
