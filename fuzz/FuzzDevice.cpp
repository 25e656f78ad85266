#include "FuzzDevice.h"

#include "Q_Rasterizer.h"
#include "d3d/D3DOffscreenWindow.h"

bool FuzzStartDevice()
{
    static const bool started = [] {
        if (!D3DOffscreenWindow::IsAvailable())
            return false;
        // Never shut down: the layer's own statics go at exit in an order
        // of their own, and the window stays as long as the rasterizer does.
        static D3DOffscreenWindow* window = new D3DOffscreenWindow;
        if (!window->Create(64, 64))
            return false;
        Q_DisplayMode mode;
        mode.SetDefaults();
        mode.nMode = 10; // the editor's windowed mode
        return Rasterizer_Startup(1, &mode, window) >= 0;
    }();
    return started;
}
