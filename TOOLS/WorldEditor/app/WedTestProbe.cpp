/*
 * Keeps two flags and one callback in process-wide state behind static functions, so code showing
 * a box or file dialog can report it and a test can ask later.
 */
#include "WedTestProbe.h"

namespace {

std::function<void(const std::string&)>& Recorder()
{
    // Built on first use, so it is ready whichever caller comes first.
    static std::function<void(const std::string&)> recorder;
    return recorder;
}

bool g_bFileDialogShown = false;
bool g_bBoxShown = false;

} // namespace

void CWedTestProbe::FileDialogShown(bool shown)
{
    g_bFileDialogShown = shown;
}

bool CWedTestProbe::IsFileDialogShown()
{
    return g_bFileDialogShown;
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
    g_bBoxShown = true;
    if (Recorder())
        Recorder()(text);
}

void CWedTestProbe::SetRecorder(std::function<void(const std::string&)> recorder)
{
    Recorder() = std::move(recorder);
}
