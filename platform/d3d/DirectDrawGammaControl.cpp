/*
 * Reads and replaces the gamma ramp in the state shared with the surfaces, where presenting picks
 * it up.
 */
#include "DirectDrawGammaControl.h"

#include "D3DFaults.h"

IDirectDrawGammaControl::IDirectDrawGammaControl(std::shared_ptr<DirectDrawState> state)
    : m_state(std::move(state))
{
}

HRESULT IDirectDrawGammaControl::GetGammaRamp(DWORD flags, DDGAMMARAMP* ramp)
{
    if (HRESULT hr = D3DFaults::Enter("IDirectDrawGammaControl::GetGammaRamp", "%u", flags); FAILED(hr))
        return hr;
    if (!ramp)
        return DDERR_INVALIDPARAMS;
    *ramp = m_state->gamma;
    return DD_OK;
}

HRESULT IDirectDrawGammaControl::SetGammaRamp(DWORD flags, const DDGAMMARAMP* ramp)
{
    if (HRESULT hr = D3DFaults::Enter("IDirectDrawGammaControl::SetGammaRamp", "%u, %u", flags,
                                      ramp ? static_cast<unsigned>(ramp->red[255]) : 0u);
        FAILED(hr))
        return hr;
    if (!ramp)
        return DDERR_INVALIDPARAMS;
    m_state->gamma = *ramp;
    // The ramp is identity when every entry maps its 8-bit level onto itself.
    bool identity = true;
    // Just the high byte of an entry counts: 0x80FF at index 128 gives 128 and passes, while
    // 0x8100 gives 129 and ends the loop.
    for (int i = 0; i < 256 && identity; ++i)
        identity = (ramp->red[i] >> 8) == i && (ramp->green[i] >> 8) == i && (ramp->blue[i] >> 8) == i;
    // Present chooses its path by this flag, so it has to change together with the ramp.
    m_state->gammaIdentity = identity;
    return DD_OK;
}
