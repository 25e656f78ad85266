// CWedApp: the editor's application.  Start-up builds the document first (it
// opens the game database of the folder the editor starts in; without one the
// fatal message shows and the program ends), registers the program with the
// desktop, builds the main frame, opens the level named on the command line or
// starts with an empty document, and shows the window.  The program's `main`
// (app/ZolmarkMain.cpp) is this application alone; another program over the
// same windows may derive from it to watch and drive them.
#pragma once

#include <string>

#include "WedAppSupport.h"

#include <wx/app.h>
#include <wx/timer.h>

class CMainFrame;
class CWedDoc;
class CWedDocTemplate;

class CWedApp : public wxApp {
  public:
    CWedApp();
    bool OnInit() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;

  protected:
    // Where the engine's message boxes go, set before the document is made:
    // real dialogs over the frame.
    virtual void HookEngineMessageBoxes();
    // Null until OnInit has made them.
    CMainFrame* GetFrame() const { return m_pFrame; }
    CWedDocTemplate* GetDocTemplate() const { return m_pTemplate; }
    CWedDoc* GetDoc() const { return m_pDoc; }

  private:
    // The desktop entry, the level type and the icon; the entry starts the
    // editor in the game's data folder when one is given.
    void RegisterWithDesktop(const std::string& gameFolder);
    // Processes the command line once the frame is on the screen (or after
    // the timer's 250th tick).
    void StartWhenShown(bool bTimerTick);
    void ProcessCommandLine();

    CWedDoc* m_pDoc = nullptr;
    CWedDocTemplate* m_pTemplate = nullptr;
    CMainFrame* m_pFrame = nullptr;
    CWxMessageSink m_MessageSink;
    CWxWaitCursor m_WaitCursor;
    wxString m_strFile; // the level named on the command line
    wxTimer m_StartTimer;
    int m_nStartTicks = 0;
    bool m_bStartDone = false;
};
