/*
 * Decides whether a call of the layer should fail and writes it to the call log. FailCall adds to
 * a list of armed faults, Record logs the call and then looks it up there, and s_anyFault mirrors
 * whether that list has entries so that the inline Enter can skip all of this.
 */
#include "D3DFaults.h"

#include "D3DCallLog.h"
#include "DirectDrawSurface.h"
#include "DirectDrawTexture.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct ArmedFault {
    std::string call;
    HRESULT result;
    int count; // < 0: for ever
    int skip;
};

std::vector<ArmedFault>& Faults()
{
    static std::vector<ArmedFault> faults;
    return faults;
}

uint32_t g_desktopBits = 32;

// The first fault armed for the call decides alone; a second one for the same call waits until the
// first is used up. With skip 1 and count 2 the calls pass, fail, fail, then pass.
HRESULT CheckFault(const char* call)
{
    std::vector<ArmedFault>& faults = Faults();
    for (size_t i = 0; i < faults.size(); ++i) {
        ArmedFault& fault = faults[i];
        if (fault.call != call)
            continue;
        if (fault.skip > 0) {
            --fault.skip;
            return DD_OK;
        }
        // Copied out because the erase below ends the life of `fault`.
        HRESULT result = fault.result;
        if (fault.count > 0 && --fault.count == 0) {
            faults.erase(faults.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return result;
    }
    return DD_OK;
}

} // namespace

bool D3DFaults::s_anyFault = false;

void D3DFaults::FailCall(const char* call, HRESULT result, int count, int skip)
{
    // A stored count of 0 would never be used up in CheckFault and would fail for ever.
    if (count == 0)
        return;
    Faults().push_back(ArmedFault{call, result, count, skip});
    s_anyFault = true;
}

void D3DFaults::LoseSurfaces()
{
    IDirectDrawSurface7::LoseAll();
}

void D3DFaults::SetDesktopBitDepth(uint32_t bits)
{
    g_desktopBits = bits;
}

uint32_t D3DFaults::DesktopBitDepth()
{
    return g_desktopBits;
}

void D3DFaults::Reset()
{
    Faults().clear();
    s_anyFault = false;
    g_desktopBits = 32;
    DirectDrawTexture::SetOfferedFormats(DirectDrawTexture::kOfferAll);
}

HRESULT D3DFaults::Record(const char* call, const char* format, ...)
{
    if (D3DCallLog::IsEnabled()) {
        char buffer[256] = "";
        if (format) {
            va_list args;
            va_start(args, format);
            std::vsnprintf(buffer, sizeof(buffer), format, args);
            va_end(args);
        }
        D3DCallLog::Add(call, "%s", buffer);
    }
    if (!s_anyFault)
        return DD_OK;
    const HRESULT result = CheckFault(call);
    // Using up the last fault turns the inline test off again.
    s_anyFault = !Faults().empty();
    return result;
}
