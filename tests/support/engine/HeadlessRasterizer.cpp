/*
 * Runs the process-wide rasterizer on an offscreen window that the object owns. The window has to
 * exist before a start, and each start first resets the driver, so nothing carries over from an
 * earlier one. Pixels are read back through the window.
 */
#include "HeadlessRasterizer.h"

#include "D3D7.h"

HeadlessRasterizer::~HeadlessRasterizer()
{
    // The window member is destroyed after this body, so it outlives the shutdown.
    if (m_started)
        Reset();
}

void HeadlessRasterizer::Reset()
{
    Rasterizer_Shutdown();
    D3D7_ResetDriver();
}

Q_DisplayMode HeadlessRasterizer::EditorMode()
{
    Q_DisplayMode mode;
    mode.SetDefaults();
    mode.nMode = 10;
    return mode;
}

::testing::AssertionResult HeadlessRasterizer::CreateWindow(int32_t width, int32_t height)
{
    m_window = std::make_unique<D3DOffscreenWindow>();
    if (!m_window->Create(width, height)) {
        m_window.reset();
        return ::testing::AssertionFailure() << "the offscreen window of " << width << " x " << height
                                             << " was not made";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult HeadlessRasterizer::Start(const Q_DisplayMode& mode)
{
    if (!m_window)
        return ::testing::AssertionFailure() << "no offscreen window to start on";
    Reset();
    // Set before the start-up, so the destructor also cleans up after one that fails.
    m_started = true;
    const HRESULT result = Rasterizer_Startup(1, &mode, m_window.get());
    if (result < 0)
        return ::testing::AssertionFailure() << "the rasterizer did not start: 0x" << std::hex
                                             << static_cast<uint32_t>(result);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult HeadlessRasterizer::Start(int32_t width, int32_t height, const Q_DisplayMode& mode)
{
    ::testing::AssertionResult window = CreateWindow(width, height);
    if (!window)
        return window;
    return Start(mode);
}

std::vector<uint32_t> HeadlessRasterizer::ReadPixels() const
{
    return m_window ? m_window->ReadPixels() : std::vector<uint32_t>();
}

uint32_t HeadlessRasterizer::ShownPixel(int32_t x, int32_t y) const
{
    const std::vector<uint32_t> pixels = ReadPixels();
    int32_t width = 0, height = 0;
    m_window->GetClientSize(width, height);
    // Rows follow each other: on a window 64 wide, (3, 2) is entry 2 * 64 + 3 = 131. The window
    // must exist and contain the point; the mask drops alpha.
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] & 0xFFFFFF;
}
