/*
 * Keeps one shared record of the message box or file dialog now showing: the watcher callbacks
 * write it, the static calls read it, and before Install nothing reaches it.
 */
#include "WedTestProbe.h"

#include "WedAppSupport.h"

namespace {

class CProbe : public IWedModalWatcher {
  public:
    void MessageBoxShown(const wxString& text) override
    {
        // Set before the recorder runs, so a recorder that calls IsBoxShown gets true.
        m_bBoxShown = true;
        if (m_Recorder)
            m_Recorder(text.utf8_string());
    }
    void MessageBoxClosed() override { m_bBoxShown = false; }
    void FileDialogShown(wxFileDialog& dialog) override { m_pFileDialog = &dialog; }
    void FileDialogClosed() override { m_pFileDialog = nullptr; }

    std::function<void(const std::string&)> m_Recorder;
    // Borrowed from the caller, and dropped when the dialog closes.
    wxFileDialog* m_pFileDialog = nullptr;
    bool m_bBoxShown = false;
};

CProbe& Probe()
{
    // Built on first use and kept until exit, so the pointer Install hands out stays valid.
    static CProbe probe;
    return probe;
}

} // namespace

void CWedTestProbe::Install()
{
    Zolmark_SetModalWatcher(&Probe());
}

bool CWedTestProbe::IsFileDialogShown()
{
    return Probe().m_pFileDialog != nullptr;
}

wxFileDialog* CWedTestProbe::GetFileDialog()
{
    return Probe().m_pFileDialog;
}

bool CWedTestProbe::IsBoxShown()
{
    return Probe().m_bBoxShown;
}

void CWedTestProbe::SetRecorder(std::function<void(const std::string&)> recorder)
{
    Probe().m_Recorder = std::move(recorder);
}
