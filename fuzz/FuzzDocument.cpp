#include "FuzzDocument.h"

#include "DemoLayout.h"
#include "FuzzDevice.h"
#include "FuzzSupport.h"
#include "WedViewServices.h"

#include "Q_StartPaths.h"
#include "Q_TextureMgr.h"
#include "win32/Win32Platform.h"

#include <cstdlib>
#include <filesystem>

namespace {

class CFuzzViewServices : public IWedViewServices {
  public:
    bool IsEngineStarted() const override { return true; }
    void Redraw() override {}
    void ClearWorkLists() override {}
    void SetCloudHumidity(float) override {}
    void ResizeDevice() override {}
    void ResetTiming() override {}
    void LookAt(float, float) override {}
    void FitCamera() override {}
};

class CFuzzMessages : public IWedMessageSink {
  public:
    WedAnswer ShowMessage(const WedMessage& message) override { return Wed_DefaultAnswer(message.buttons); }
};

CFuzzViewServices g_view;
CFuzzMessages g_messages;

// The fatal box of a document that cannot start, and any other box of the
// platform layer: answered OK at once.
int AnswerBox(const char*, const char*, uint32_t)
{
    return 1;
}

// A document that cannot start throws instead of ending the process.
void KeepGoing() {}

} // namespace

bool FuzzStartDemoFolder()
{
    static const bool ready = [] {
        const std::string& scratch = FuzzScratchFolder();
        // The profile and the desktop files go to the scratch folder, never
        // to the user's.
        setenv("XDG_CONFIG_HOME", (scratch + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (scratch + "/data").c_str(), 1);
        Win32_SetMessageBoxHook(AnswerBox);
        Wed_SetStartupFailureHandler(KeepGoing);
        if (!demo::WriteDemoFolder(scratch))
            return false;
        FuzzUseScratchAsStartFolder();
        std::filesystem::current_path(scratch);
        Q_RefreshStartDir();
        return FuzzStartDevice();
    }();
    return ready;
}

void FuzzAttach(CWedDoc* doc)
{
    if (!doc)
        return;
    doc->SetViewServices(&g_view);
    doc->SetMessageSink(&g_messages);
}

CWedDoc* FuzzDocument()
{
    static CWedDoc* const doc = []() -> CWedDoc* {
        if (!FuzzStartDemoFolder())
            return nullptr;
        try {
            // Kept for the whole process, as the editor keeps its document.
            auto* made = new CWedDoc;
            FuzzAttach(made);
            made->LoadCatalogues();
            made->LoadShadowMaterials();
            made->OnNewDocument(); // the framework's first New makes no map
            // Closed at exit, before the engine's own statics go, as the
            // editor closes it, and the textures it leaves to the engine's
            // shut-down (shadows, team colours) given back.
            std::atexit([] {
                delete FuzzDocument();
                Q_TextureMgr::Shutdown();
            });
            return made;
        } catch (const CWedStartupError&) {
            return nullptr;
        }
    }();
    return doc;
}

Q_String FuzzDemoPath(const std::string& relative)
{
    return FuzzEnginePath(FuzzScratchFolder() + "/" + relative);
}
