#include "WedTestProbe.h"

namespace {

std::function<void(const std::string&)>& Recorder()
{
    static std::function<void(const std::string&)> recorder;
    return recorder;
}

} // namespace

void CWedTestProbe::BoxShown(const std::string& text)
{
    if (Recorder())
        Recorder()(text);
}

void CWedTestProbe::SetRecorder(std::function<void(const std::string&)> recorder)
{
    Recorder() = std::move(recorder);
}
