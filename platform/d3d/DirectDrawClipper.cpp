/*
 * Stores the window it is given, or null to clear it, without taking a reference.
 */
#include "DirectDrawClipper.h"

#include "D3DFaults.h"

HRESULT IDirectDrawClipper::SetHWnd(DWORD flags, D3DWindow* window)
{
    if (HRESULT hr =
            D3DFaults::Enter("IDirectDrawClipper::SetHWnd", "%u, %p", flags, static_cast<void*>(window));
        FAILED(hr))
        return hr;
    m_window = window;
    return DD_OK;
}
