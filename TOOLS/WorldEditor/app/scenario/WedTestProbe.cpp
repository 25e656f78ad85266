/*
 * Keeps what is reported about boxes and the file dialog in file-level state for later queries,
 * and passes a box's text to the recorder if one is set.
 */
#include "WedTestProbe.h"

namespace {

std::function<void(const std::string&)>& Recorder()
{
    static std::function<void(const std::string&)> recorder;
    return recorder;
}

wxFileDialog* g_pFileDialog = nullptr;
bool g_bBoxShown = false;

} // namespace

void CWedTestProbe::FileDialogShown(wxFileDialog* dialog)
{
    g_pFileDialog = dialog;
}

bool CWedTestProbe::IsFileDialogShown()
{
    return g_pFileDialog != nullptr;
}

wxFileDialog* CWedTestProbe::GetFileDialog()
{
    return g_pFileDialog;
}

void CWedTestProbe::BoxClosed()
{
    g_bBoxShown = false;
}

bool CWedTestProbe::IsBoxShown()
{
    return g_bBoxShown;
}

void CWedTestProbe::BoxShown(const std::string& text)
{
    // Set first, so that a recorder asking IsBoxShown already gets true.
    g_bBoxShown = true;
    // Calling an empty std::function would throw.
    if (Recorder())
        Recorder()(text);
}

void CWedTestProbe::SetRecorder(std::function<void(const std::string&)> recorder)
{
    Recorder() = std::move(recorder);
}
