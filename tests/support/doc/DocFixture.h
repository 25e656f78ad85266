// A map document on the demo data folder: the folder is laid out by the demo
// writer into a fresh temporary folder, the process works in it, and the
// document is built there.  DocEngineFixture also runs the rasterizer on a
// headless (EGL offscreen) surface first, for the tests that make terrains;
// it skips only where the machine has no EGL.
#pragma once

#include "DataDir.h"
#include "WedDoc.h"

#include "d3d/D3DOffscreenWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

class DocFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The demo folder (real path), and an engine path ("C:\...") inside it.
    const std::filesystem::path& Folder() const { return m_data.root; }
    static Q_String EnginePath(const std::filesystem::path& path);
    Q_String LevelPath(const char* name) const { return EnginePath(Folder() / "Levels" / name); }

    // Builds the document (again) in the demo folder.
    CWedDoc& MakeDoc();
    void DropDoc() { m_doc.reset(); }

    std::unique_ptr<CWedDoc> m_doc;

  private:
    DataDir m_data;
    std::optional<std::filesystem::path> m_previousFolder;
};

class DocEngineFixture : public DocFixture {
  protected:
    void SetUp() override;
    void TearDown() override;

  private:
    std::unique_ptr<D3DOffscreenWindow> m_window;
};

// Lays out the demo folder into `root`; false when it could not be written.
bool DocFixture_WriteDemoFolder(const std::filesystem::path& root);
