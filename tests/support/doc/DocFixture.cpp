/*
 * Gives a test its own copy of a generated demo data folder and, in the derived fixtures, a
 * document and a headless rasterizer. Set-up goes from the folder to the working directory to the
 * document, with DocEngineFixture starting the rasterizer before them, and tear-down destroys the
 * document first. On top of that a test can replace the database, create a level through the
 * dialog's code, and then fill its terrain with markers and a plant.
 */
#include "DocFixture.h"

#include "CMapMarker.h"
#include "CPointSteps.h"
#include "WedVegetation.h"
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
    // The static keeps the result of the first attempt, so after a failure every later call
    // returns false without writing again.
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
    // Each call starts from a fresh demo database, so the file holds only the latest change and
    // not the sum of earlier ones.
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
    // ADD_FAILURE marks the test as failed but does not stop it, so the caller still needs a
    // reference that stays valid after the return.
    static gamedb::Table none;
    return none;
}

void DemoFolderFixture::SetUp()
{
    ASSERT_TRUE(DocFixture_WriteDemoFolder(m_data.root)) << "the demo data folder could not be written";
    // Set only once the folder has been written; TearDown takes an empty value to mean that there
    // is no working directory to restore.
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
    // A fatal assertion only returns from the base SetUp, so without this check a document would
    // be made without its data folder.
    if (HasFatalFailure())
        return;
    MakeDoc();
}

CWedDoc& DocFixture::MakeDoc()
{
    // Destroys the old document before the new one is constructed; the assignment alone would have
    // both alive for a moment.
    m_doc.reset();
    m_doc = std::make_unique<CWedDoc>();
    return *m_doc;
}

void DocFixture::TearDown()
{
    // The document goes while the data folder is still the working directory.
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
    // Destroys the document before the rasterizer is reset.
    DocFixture::TearDown();
    HeadlessRasterizer::Reset();
}

void DocEngineFixture::MakeNewLevel()
{
    CWedDoc& doc = *m_doc;
    // OnNewDocument runs once before the dialog and again after OnOK has accepted the size; the
    // terrain is checked only after the second call.
    ASSERT_EQ(doc.OnNewDocument(), 1);
    CNewLevelDlg& dlg = doc.m_NewLevelDlg;
    dlg.m_pDoc = &doc;
    dlg.OnInitDialog();
    dlg.SelectSize(0);
    ASSERT_FALSE(dlg.OnOK().has_value());
    ASSERT_EQ(doc.OnNewDocument(), 1);
    ASSERT_NE(doc.GetTerrain(), nullptr);
}

void DocFixture_MakePlayable(CWedDoc& doc)
{
    Q_Terrain* terrain = doc.GetTerrain();
    ASSERT_NE(terrain, nullptr) << "no map to make playable";
    // Markers are placed by fractions of the map: with m_nWidth 64 the width is 128, so x 0.3
    // lands at 38.4.
    const float width = 2.0f * float(terrain->m_nWidth), height = 2.0f * float(terrain->m_nHeight);
    const auto add = [&](CMarkerKind kind, float x, float y, const char* name) {
        CMapMarker* marker = Wed_NewMarker(kind);
        marker->AssignId(doc);
        marker->m_vPosition = Q_Vec3(x * width, y * height, 0.0f);
        marker->m_strName = Q_String(name);
        Wed_MarkerList(doc, kind)->AddTail(marker);
        return marker;
    };
    static_cast<CStartPointMarker*>(add(CMarkerKind::kStartPoint, 0.3f, 0.3f, "Team_Start_Point_0"))->m_nPlayer = 0;
    static_cast<CStartPointMarker*>(add(CMarkerKind::kStartPoint, 0.7f, 0.7f, "Team_Start_Point_1"))->m_nPlayer = 1;
    add(CMarkerKind::kWaterGather, 0.3f, 0.7f, "WaterGather_1");
    static_cast<CSpawnPointMarker*>(add(CMarkerKind::kSpawnPoint, 0.7f, 0.3f, "Creature Spawn Point 0"))
        ->m_strCreatureType = Q_String("CREATURE_HORSE");
    ASSERT_TRUE(Wed_ChooseRiceType(doc)) << "the database has no rice";
    // The plant goes to the middle of the terrain, with the height index passed before the width
    // index.
    ASSERT_TRUE(doc.m_Rice.AddPlant(terrain, int32_t(terrain->m_nHeight / 2), int32_t(terrain->m_nWidth / 2), 100, 0));
}
