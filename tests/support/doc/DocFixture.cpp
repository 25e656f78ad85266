#include "DocFixture.h"

#include "DemoDatabase.h"
#include "DemoLayout.h"
#include "TestEnvironment.h"

#include "Q_Rasterizer.h"
#include "Q_StartPaths.h"
#include "Q_Terrain.h"

#include <string>
#include <system_error>

bool DocFixture_WriteDemoFolder(const std::filesystem::path& root)
{
    // The writer is deterministic: lay it out once, copy it for every test.
    static const std::filesystem::path master = TestEnvironment_Root() / "demo-master";
    static const bool written = demo::WriteDemoFolder(master);
    if (!written)
        return false;
    std::error_code error;
    std::filesystem::copy(master, root,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          error);
    return !error;
}

Q_String DemoFolderFixture::EnginePath(const std::filesystem::path& path)
{
    std::string text = "C:" + path.string();
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return Q_String(text.c_str());
}

void DemoFolderFixture::WriteDatabase(const std::function<void(gamedb::Database&)>& change)
{
    gamedb::Database db = demo::DemoDatabase();
    change(db);
    ASSERT_TRUE(gamedb::WriteFile(db, Folder() / "Varkhold.dat"));
}

gamedb::Table& DemoFolderFixture::TableOf(gamedb::Database& db, const char* name)
{
    for (gamedb::Table& table : db.tables)
        if (table.name == name)
            return table;
    ADD_FAILURE() << "the demo database has no table " << name;
    static gamedb::Table none;
    return none;
}

void DemoFolderFixture::SetUp()
{
    ASSERT_TRUE(DocFixture_WriteDemoFolder(m_data.root)) << "the demo data folder could not be written";
    m_previousFolder = std::filesystem::current_path();
    std::filesystem::current_path(m_data.root);
}

void DemoFolderFixture::TearDown()
{
    if (m_previousFolder) {
        std::filesystem::current_path(*m_previousFolder);
        Q_RefreshStartDir();
    }
}

void DocFixture::SetUp()
{
    DemoFolderFixture::SetUp();
    if (HasFatalFailure())
        return;
    MakeDoc();
}

CWedDoc& DocFixture::MakeDoc()
{
    m_doc.reset();
    m_doc = std::make_unique<CWedDoc>();
    return *m_doc;
}

void DocFixture::TearDown()
{
    m_doc.reset();
    DemoFolderFixture::TearDown();
}

void DocEngineFixture::SetUp()
{
    // The ground stream's write position outlives every terrain: each test
    // starts at the buffer's start, as the first in a program does.
    Q_Terrain::s_nGroundWritePosition = 0;
    START_HEADLESS(m_rasterizer, 64, 64);
    DocFixture::SetUp();
}

void DocEngineFixture::TearDown()
{
    DocFixture::TearDown();
    HeadlessRasterizer::Reset();
}

void DocEngineFixture::MakeNewLevel()
{
    CWedDoc& doc = *m_doc;
    ASSERT_EQ(doc.OnNewDocument(), 1);
    CNewLevelDlg& dlg = doc.m_NewLevelDlg;
    dlg.m_pDoc = &doc;
    dlg.OnInitDialog();
    dlg.SelectSize(0);
    ASSERT_FALSE(dlg.OnOK().has_value());
    ASSERT_EQ(doc.OnNewDocument(), 1);
    ASSERT_NE(doc.GetTerrain(), nullptr);
}
