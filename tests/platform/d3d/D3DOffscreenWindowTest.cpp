#include "d3d/D3DOffscreenWindow.h"

#include "d3d/D3DGL.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

// Clears the window's default framebuffer to a grey level.
void ClearTo(float level)
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(level, level, level, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
}

// The red byte of the pixel at the origin of the current window.
uint32_t RedAtOrigin()
{
    uint8_t pixel[4] = {};
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return pixel[0];
}

} // namespace

TEST(D3DOffscreenWindow, EachWindowMadeCurrentInTurnDrawsIntoItsOwnSurface)
{
    if (!D3DOffscreenWindow::IsAvailable())
        GTEST_SKIP() << "no offscreen GL";
    D3DOffscreenWindow a, b;
    ASSERT_TRUE(a.Create(8, 8));
    ASSERT_TRUE(b.Create(8, 8));
    ASSERT_TRUE(a.MakeCurrent());
    ClearTo(1.0f);
    ASSERT_TRUE(b.MakeCurrent());
    ClearTo(0.0f);
    ASSERT_TRUE(a.MakeCurrent());
    EXPECT_EQ(RedAtOrigin(), 255u);
    ASSERT_TRUE(a.MakeCurrent()); // again: nothing changes
    EXPECT_EQ(RedAtOrigin(), 255u);
    ASSERT_TRUE(b.MakeCurrent());
    EXPECT_EQ(RedAtOrigin(), 0u);
}

TEST(D3DOffscreenWindow, AWindowIsMadeCurrentAgainAfterTheCurrentOneWentAndAfterAResize)
{
    if (!D3DOffscreenWindow::IsAvailable())
        GTEST_SKIP() << "no offscreen GL";
    D3DOffscreenWindow a;
    ASSERT_TRUE(a.Create(8, 8));
    ClearTo(1.0f);
    {
        auto b = std::make_unique<D3DOffscreenWindow>();
        ASSERT_TRUE(b->Create(8, 8)); // made current by its creation
    } // and gone while current
    ASSERT_TRUE(a.MakeCurrent());
    EXPECT_EQ(RedAtOrigin(), 255u);

    a.SetWindowPos(0, 0, 16, 16); // a new surface, still current
    ClearTo(0.0f);
    ASSERT_TRUE(a.MakeCurrent());
    EXPECT_EQ(RedAtOrigin(), 0u);
}
