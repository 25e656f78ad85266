#include "FuzzDevice.h"

#include "Q_Rasterizer.h"
#include "d3d/D3DOffscreenWindow.h"

bool FuzzStartDevice()
{
    // Never shut down by us: the layer's own statics go at exit in an order
    // of their own, and the window stays as long as the rasterizer does.
    static D3DOffscreenWindow* const window = []() -> D3DOffscreenWindow* {
        if (!D3DOffscreenWindow::IsAvailable())
            return nullptr;
        auto* made = new D3DOffscreenWindow;
        return made->Create(64, 64) ? made : nullptr;
    }();
    if (!window)
        return false;
    // Started again after a fatal error's clean-up shut it down (a document
    // that could not start).
    if (Rasterizer_IsInstalled())
        return true;
    Q_DisplayMode mode;
    mode.SetDefaults();
    mode.nMode = 10; // the editor's windowed mode
    return Rasterizer_Startup(1, &mode, window) >= 0;
}
