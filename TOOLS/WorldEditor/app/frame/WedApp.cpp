#include "WedApp.h"

#include "CWedDesktopFiles.h"
#include "MainFrm.h"
#include "RasterView.h"
#include "WedAppSupport.h"
#include "WedDataFolder.h"
#include "WedDoc.h"
#include "WedDocTemplate.h"
#include "WedEndSignals.h"
#include "WedFrameTitle.h"
#include "WedStartLoads.h"

#include <wx/cmdline.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/utils.h>
#include <wx/weakref.h>
#include <wx/stdpaths.h>

#include "win32/Win32Platform.h"
#include "win32/Win32Profile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// A failed wxWidgets assertion is a fault of the program, never of the user:
// it goes to the error output in every build.  (The toolkit's own handler
// stops the editor behind a modal box in a debug build and says nothing in a
// release build.)
void LogAssertion(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message)
{
    std::fprintf(stderr, "Zolmark: wxWidgets assertion failed at %s:%d in %s(): %s%s%s\n",
                 file.utf8_str().data(), line, function.utf8_str().data(), condition.utf8_str().data(),
                 message.empty() ? "" : ": ", message.utf8_str().data());
    std::fflush(stderr);
}

} // namespace

CWedApp::CWedApp()
{
    wxSetAssertHandler(&LogAssertion);
}

void CWedApp::OnInitCmdLine(wxCmdLineParser& parser)
{
    parser.AddParam("level file", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL);
    parser.SetSwitchChars("-");
}

bool CWedApp::OnCmdLineParsed(wxCmdLineParser& parser)
{
    // A level named relative to the folder the editor was started in, which
    // need not be the folder it works in.
    if (parser.GetParamCount() > 0)
        m_strFile = wxString::FromUTF8(Zolmark_AbsolutePath(parser.GetParam(0).utf8_string()));
    return true;
}

bool CWedApp::OnInit()
{
    if (!wxApp::OnInit())
        return false;
    SetAppName("Zolmark");
    SetAppDisplayName("Zolmark");
    wxImage::AddHandler(new wxPNGHandler);
    HookEngineMessageBoxes();

    // The game's data folder: this one when it holds the data (remembered for
    // the next start anywhere else), else the one remembered.
    std::error_code error;
    const std::filesystem::path start = std::filesystem::current_path(error);
    Win32Profile& profile = Win32_AppProfile();
    const std::string recorded = profile.GetString(kWedDataFolderSection, kWedDataFolderKey, "");
    const WedDataFolderChoice data = Wed_ChooseDataFolder(start, recorded);
    if (!data.error.empty()) {
        Win32_MessageBox(data.error.c_str(), kZolmarkBoxCaption, MB_OK | MB_ICONERROR);
        return false;
    }
    if (data.record && data.folder.string() != recorded)
        profile.WriteString(kWedDataFolderSection, kWedDataFolderKey, data.folder.string().c_str());
    RegisterWithDesktop(data.record || !recorded.empty() ? data.folder.string() : std::string());
    // The fonts and the GL driver load beside the document's and the main
    // window's making.  The fonts first: a symbol looked up while the driver
    // loads waits for the load.
    Zolmark_StartFontSetUp();
    Zolmark_StartGLDriverLoad();

    // The document comes first: without the game database there is nothing
    // to edit, and the fatal message ends the program before any window.
    try {
        CWedDocSetup setup;
        setup.programFolder = Zolmark_ToEnginePath(data.folder.string());
        m_pDoc = new CWedDoc(setup);
    } catch (const CWedStartupError&) {
        return false;
    }
    m_pDoc->SetMessageSink(&m_MessageSink);
    m_pDoc->SetWaitCursor(&m_WaitCursor);
    m_pTemplate = new CWedDocTemplate(m_pDoc);

    m_pFrame = new CMainFrame(m_pDoc, m_pTemplate);
    m_pTemplate->SetFrame(m_pFrame);
    m_pTemplate->LoadRecentFiles();
    m_pDoc->SetTitle(kWedUntitled);
    SetTopWindow(m_pFrame);
    m_pFrame->Show();

    // Ended from outside (a logout, a shutdown, kill, Ctrl+C), the editor
    // closes as File Exit does, without asking, and keeps unsaved work.
    wxWeakRef<CMainFrame> frame(m_pFrame);
    CWedEndSignals::Install([frame](int) {
        if (frame)
            frame->EndWithoutAsking();
    });

    // The 3D view starts the engine in its first initial update, which needs
    // its window on the screen at its size: the command line is processed as
    // soon as the frame is up (looked at whenever the toolkit has handled
    // what came in, and on a timer), or after a few seconds in any case.
    m_pFrame->Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        event.Skip();
        StartWhenShown(false);
    });
    m_StartTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { StartWhenShown(true); });
    m_StartTimer.Start(20);
    return true;
}

void CWedApp::StartWhenShown(bool bTimerTick)
{
    if (m_bStartDone)
        return;
    CRasterView* view = m_pFrame->GetRasterView();
    const bool ready =
        view && view->IsShownOnScreen() && view->GetClientSize().x >= 100 && view->GetClientSize().y >= 100;
    if (!ready && !(bTimerTick && ++m_nStartTicks >= 250))
        return;
    m_bStartDone = true;
    m_StartTimer.Stop();
    ProcessCommandLine();
    m_pTemplate->OfferRecoveryCopy();
}

void CWedApp::ProcessCommandLine()
{
    // A level on the command line opens (before the engine runs it is
    // remembered and opened as soon as the view has started it).  Without one,
    // or when it cannot be opened, the editor starts with an empty document.
    if (!m_strFile.empty() && m_pTemplate->OpenDocumentFile(m_strFile.utf8_string()))
        return;
    m_pTemplate->NewDocument();
}

void CWedApp::HookEngineMessageBoxes()
{
    Zolmark_HookEngineMessageBoxes();
}

int CWedApp::OnExit()
{
    CWedEndSignals::Uninstall();
    delete m_pTemplate;
    m_pTemplate = nullptr;
    if (m_pDoc) {
        m_pDoc->SetMessageSink(nullptr);
        m_pDoc->SetWaitCursor(nullptr);
        delete m_pDoc;
        m_pDoc = nullptr;
    }
    return wxApp::OnExit();
}

void CWedApp::RegisterWithDesktop(const std::string& gameFolder)
{
    const CWedDesktopFiles files(
        CWedDesktopFiles::DataHomeFor(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")),
        wxStandardPaths::Get().GetExecutablePath().utf8_string(),
        Zolmark_PictureSvg("zolmark") ? Zolmark_PictureSvg("zolmark") : "", gameFolder);
    if (files.WriteMissing() <= 0)
        return;
    // The desktop's caches learn of the new type and entry; without the tools
    // the files are found at the desktop's next scan.
    const std::string mime = (files.DataHome() / "mime").string();
    const std::string applications = (files.DataHome() / "applications").string();
    wxLogNull quiet;
    const char* updateMime[] = {"update-mime-database", mime.c_str(), nullptr};
    const char* updateDesktop[] = {"update-desktop-database", applications.c_str(), nullptr};
    wxExecute(updateMime, wxEXEC_ASYNC | wxEXEC_HIDE_CONSOLE);
    wxExecute(updateDesktop, wxEXEC_ASYNC | wxEXEC_HIDE_CONSOLE);
}
