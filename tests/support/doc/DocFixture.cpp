#include "DocFixture.h"

#include "DemoLayout.h"

#include "D3D7.h"
#include "Q_Rasterizer.h"
#include "Q_StartPaths.h"
#include "Q_Terrain.h"

#include <string>

bool DocFixture_WriteDemoFolder(const std::filesystem::path& root)
{
    return demo::WriteDemoFolder(root);
}

Q_String DocFixture::EnginePath(const std::filesystem::path& path)
{
    std::string text = "C:" + path.string();
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return Q_String(text.c_str());
}

void DocFixture::SetUp()
{
    ASSERT_TRUE(DocFixture_WriteDemoFolder(m_data.root)) << "the demo data folder could not be written";
    m_previousFolder = std::filesystem::current_path();
    std::filesystem::current_path(m_data.root);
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
    if (m_previousFolder) {
        std::filesystem::current_path(*m_previousFolder);
        Q_RefreshStartDir();
    }
}

void DocEngineFixture::SetUp()
{
    Rasterizer_Shutdown();
    D3D7_ResetDriver();
    Q_Terrain::s_nGroundWritePosition = 0;
    if (!D3DOffscreenWindow::IsAvailable())
        GTEST_SKIP() << "no EGL surfaceless platform on this machine";
    m_window = std::make_unique<D3DOffscreenWindow>();
    ASSERT_TRUE(m_window->Create(64, 64));
    Q_DisplayMode mode;
    mode.SetDefaults();
    mode.nMode = 10;
    ASSERT_GE(Rasterizer_Startup(1, &mode, m_window.get()), 0);
    DocFixture::SetUp();
}

void DocEngineFixture::TearDown()
{
    DocFixture::TearDown();
    Rasterizer_Shutdown();
    D3D7_ResetDriver();
    m_window.reset();
}
