// CWedApp: the editor's application.  Start-up builds the document first (it
// opens the game database of the folder the editor starts in; without one the
// fatal message shows and the program ends), registers the program with the
// desktop, builds the main frame, opens the level named on the command line or
// starts with an empty document, and shows the window.
#pragma once

#include "WedAppSupport.h"

#include <wx/app.h>
#include <wx/timer.h>

#include <memory>

class CMainFrame;
class CWedDoc;
class CWedDocTemplate;
class CWedTestScenario;

class CWedApp : public wxApp {
  public:
    CWedApp();
    bool OnInit() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;

  private:
    void RegisterWithDesktop();
    void ProcessCommandLine();

    CWedDoc* m_pDoc = nullptr;
    CWedDocTemplate* m_pTemplate = nullptr;
    CMainFrame* m_pFrame = nullptr;
    CWxMessageSink m_MessageSink;
    CWxWaitCursor m_WaitCursor;
    wxString m_strFile; // the level named on the command line
    wxTimer m_StartTimer;
    int m_nStartTicks = 0;
    std::unique_ptr<CWedTestScenario> m_pScenario;
};

wxDECLARE_APP(CWedApp);
