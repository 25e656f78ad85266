#include "DemoDocument.h"

#include "DemoLayout.h"

#include "Q_StartPaths.h"
#include "Q_Terrain.h"

#include <string>

#include <unistd.h>

bool DemoDocument::Start(const char* name, int32_t windowWidth, int32_t windowHeight)
{
    folder = std::filesystem::temp_directory_path() /
             ("zolmark_" + std::string(name) + "_bench_" + std::to_string(static_cast<long>(getpid())));
    std::filesystem::create_directories(folder);
    if (!demo::WriteDemoFolder(folder))
        return false;
    std::filesystem::current_path(folder);
    Q_RefreshStartDir();
    if (!window.Create(windowWidth, windowHeight) || !engine.Start(&window, inputWindow.Handle(), true))
        return false;
    doc = std::make_unique<CWedDoc>();
    doc->SetViewServices(&view);
    doc->SetMessageSink(&messages);
    // What the 3D view does once its engine runs.
    doc->LoadCatalogues();
    doc->LoadShadowMaterials();
    doc->OnNewDocument(); // the framework's first New makes no map
    return true;
}

bool DemoDocument::NewLevel(int32_t sizeChoice, uint32_t tiles)
{
    // The tile set and the ground type the New Level dialog offers first, as
    // a designer gets them: without a type of the set the ground has no
    // texture and draws white.
    doc->m_NewLevelDlg.m_pDoc = doc.get();
    doc->m_NewLevelDlg.OnInitDialog();
    doc->m_NewLevelDlg.m_nSizeChoice = sizeChoice;
    doc->SetModifiedFlag(false);
    return doc->OnNewDocument() && doc->GetTerrain() && doc->GetTerrain()->m_nWidth == tiles;
}

DemoDocument::~DemoDocument()
{
    if (doc) {
        doc->SetViewServices(nullptr);
        doc->SetMessageSink(nullptr);
    }
    doc.reset();
    engine.Stop();
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), error);
        std::filesystem::remove_all(folder, error);
    }
}
