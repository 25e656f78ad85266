#include "D3D7.h"
#include "D3D7_Materials.h"

HRESULT D3D7_SetDefaultStates()
{
    // Every new device starts in the render states the engine expects; the
    // cached state entries force them here after each creation.  Until they
    // are installed the device keeps Direct3D's own defaults.
    // Last: the default material, every texture stage off.
    return D3D7_SetUpDefaultMaterial();
}
