// The window tests' program: the editor's application over the same windows
// library as Zolmark, with the scenario that ZOLMARK_TEST_SCENARIO names
// driving it.  Nobody is there to answer the engine's message boxes: their
// text goes to standard error and each answers as its first button would.
#include "WedApp.h"
#include "WedTestProbe.h"
#include "WedTestScenario.h"

#include "win32/Win32Platform.h"

#include <wx/uiaction.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

int AnswerEngineMessageBox(const char* text, const char* caption, uint32_t flags)
{
    std::fprintf(stderr, "%s: %s\n", caption, text);
    return (flags & 0xF) == MB_YESNO || (flags & 0xF) == MB_YESNOCANCEL ? IDYES : IDOK;
}

} // namespace

class CWedScenarioApp : public CWedApp {
  public:
    bool OnInit() override
    {
        CWedTestProbe::Install();
        // Made before the windows (see CWedTestScenario).
        const char* scenario = std::getenv("ZOLMARK_TEST_SCENARIO");
        auto simulator = scenario ? std::make_unique<wxUIActionSimulator>() : nullptr;
        if (!CWedApp::OnInit())
            return false;
        if (scenario)
            m_pScenario = std::make_unique<CWedTestScenario>(GetFrame(), GetDocTemplate(), GetDoc(), scenario,
                                                             simulator.release());
        return true;
    }

    int OnExit() override
    {
        m_pScenario.reset();
        return CWedApp::OnExit();
    }

  protected:
    void HookEngineMessageBoxes() override { Win32_SetMessageBoxHook(&AnswerEngineMessageBox); }

  private:
    std::unique_ptr<CWedTestScenario> m_pScenario;
};

wxIMPLEMENT_APP(CWedScenarioApp);
