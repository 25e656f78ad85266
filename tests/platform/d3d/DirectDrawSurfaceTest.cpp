/*
 * Checks DirectDraw surfaces on an off-screen window: what a back buffer holds, what the window
 * shows of it, and which calls are refused in which state. Pictures get into the back buffer
 * through Clear, Lock or a device context, go to the window through Present or Flip, and are read
 * back with ReadPixels. Lock and GetDC each open a hold on the surface that lasts until Unlock or
 * ReleaseDC, and a second request meanwhile is refused. Most tests use the ready-made chain, while
 * the flip chain is put together by hand because it needs full-screen exclusive mode. The
 * remaining tests cover lost surfaces, gamma, Z buffer attachment and a window that closes first.
 */
#include "D3DTestChain.h"

#include <vector>

namespace {

class DirectDrawSurface : public D3DTest {};

// The pixels lie row after row without padding, so at a width of 64 the point (63, 63) is element
// 63 * 64 + 63 = 4095, the last of 4096.
uint32_t PixelAt(const std::vector<uint32_t>& pixels, int32_t width, int32_t x, int32_t y)
{
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

} // namespace

TEST_F(DirectDrawSurface, ClearedBackBufferReachesTheWindowOnPresent)
{
    D3D_REQUIRE_OFFSCREEN();
    D3DTestChain chain;
    ASSERT_TRUE(chain.Build(64, 64));
    ASSERT_EQ(chain.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF20A040, 1.0f, 0),
              D3D_OK);
    ASSERT_EQ(chain.Present(), DD_OK);
    EXPECT_EQ(chain.window->GetSwapCount(), 1u);
    std::vector<uint32_t> shown = chain.window->ReadPixels();
    ASSERT_EQ(shown.size(), 64u * 64u);
    // The mask drops the top byte, as the alpha of the window's pixels is not part of the test.
    // The first and last pixels are compared, so a picture that covers just part of the window
    // fails.
    EXPECT_EQ(PixelAt(shown, 64, 0, 0) & 0xFFFFFF, 0x20A040u);
    EXPECT_EQ(PixelAt(shown, 64, 63, 63) & 0xFFFFFF, 0x20A040u);
}

TEST_F(DirectDrawSurface, PresentShowsEveryPixelOfTheBackBufferInItsPlace)
{
    D3D_REQUIRE_OFFSCREEN();
    // Odd sizes, a colour of its own in every pixel.
    constexpr int32_t kWidth = 37, kHeight = 23;
    D3DTestChain chain;
    ASSERT_TRUE(chain.Build(kWidth, kHeight));
    DDSURFACEDESC2 desc;
    ASSERT_EQ(chain.backBuffer->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    std::vector<uint32_t> drawn;
    for (int32_t y = 0; y < kHeight; ++y) {
        // lPitch counts bytes, so the row address is worked out on a byte pointer before it
        // becomes a pixel pointer.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(desc.lpSurface) +
                                                static_cast<size_t>(y) * static_cast<size_t>(desc.lPitch));
        for (int32_t x = 0; x < kWidth; ++x) {
            // Red gives the column and green the row, so a shifted, flipped or scaled picture
            // cannot match. Neither spills into its neighbour: the largest values are 36 * 7 = 252
            // and 22 * 11 = 242, both under 256.
            row[x] = 0xFF000000u | static_cast<uint32_t>(x * 7) << 16 | static_cast<uint32_t>(y * 11) << 8 |
                     static_cast<uint32_t>((x * 5 + y * 3) & 0xFF);
            drawn.push_back(row[x] & 0xFFFFFFu);
        }
    }
    ASSERT_EQ(chain.backBuffer->Unlock(nullptr), DD_OK);
    // The first picture is drawn onto the window, later ones are blitted.
    for (const char* present : {"the first present", "a later one"}) {
        SCOPED_TRACE(present);
        ASSERT_EQ(chain.Present(), DD_OK);
        std::vector<uint32_t> shown = chain.window->ReadPixels();
        ASSERT_EQ(shown.size(), drawn.size());
        for (uint32_t& pixel : shown)
            pixel &= 0xFFFFFFu;
        EXPECT_EQ(shown, drawn);
    }
}

TEST_F(DirectDrawSurface, DeviceContextHoldsTheBackBufferTopRowFirst)
{
    D3D_REQUIRE_OFFSCREEN();
    D3DTestChain chain;
    ASSERT_TRUE(chain.Build(32, 16));
    chain.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    // The top four rows red: rectangles count rows from the top.
    D3DRECT top{0, 0, 32, 4};
    chain.device->Clear(1, &top, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);

    D3DDeviceContext* dc = nullptr;
    ASSERT_EQ(chain.backBuffer->GetDC(&dc), DD_OK);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->width, 32);
    EXPECT_EQ(dc->height, 16);
    // The pitch is in bytes, 32 pixels of 4 bytes, while bits is indexed in pixels. So bits[3 * 32
    // + 31] is the last red pixel and bits[4 * 32], right after it, the first blue one.
    EXPECT_EQ(dc->pitch, 128);
    EXPECT_EQ(dc->bits[0], 0xFFFF0000u);
    EXPECT_EQ(dc->bits[3 * 32 + 31], 0xFFFF0000u);
    EXPECT_EQ(dc->bits[4 * 32], 0xFF0000FFu);
    D3DDeviceContext* second = nullptr;
    // One device context at a time: the second request fails while the first is out, and releasing
    // the same one twice fails as well.
    EXPECT_EQ(chain.backBuffer->GetDC(&second), DDERR_DCALREADYCREATED);
    EXPECT_EQ(chain.backBuffer->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(chain.backBuffer->ReleaseDC(dc), DDERR_NODC);
}

TEST_F(DirectDrawSurface, ModifiedDeviceContextIsWrittenBackOnRelease)
{
    D3D_REQUIRE_OFFSCREEN();
    D3DTestChain chain;
    ASSERT_TRUE(chain.Build(8, 8));
    chain.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    D3DDeviceContext* dc = nullptr;
    ASSERT_EQ(chain.backBuffer->GetDC(&dc), DD_OK);
    dc->bits[0] = 0xFF123456;
    // Whoever writes to bits sets this flag, which tells ReleaseDC to put the pixels back into the
    // surface.
    dc->modified = true;
    ASSERT_EQ(chain.backBuffer->ReleaseDC(dc), DD_OK);
    // A second context is fetched to read the surface again. The changed pixel must be there and
    // its neighbour must still be black.
    ASSERT_EQ(chain.backBuffer->GetDC(&dc), DD_OK);
    EXPECT_EQ(dc->bits[0], 0xFF123456u);
    EXPECT_EQ(dc->bits[1], 0xFF000000u);
    chain.backBuffer->ReleaseDC(dc);
}

TEST_F(DirectDrawSurface, LockPointsAtTheRectangleAndReadOnlyLocksWriteNothing)
{
    D3D_REQUIRE_OFFSCREEN();
    D3DTestChain chain;
    ASSERT_TRUE(chain.Build(8, 8));
    chain.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    RECT area{2, 3, 4, 5};
    DDSURFACEDESC2 desc;
    ASSERT_EQ(chain.backBuffer->Lock(&area, &desc, DDLOCK_READONLY, nullptr), DD_OK);
    // The pitch is that of the whole surface, 8 pixels of 4 bytes, not of the locked rectangle,
    // which is 2 pixels wide. Stepping down a row inside the rectangle therefore takes 32 bytes.
    EXPECT_EQ(desc.lPitch, 32);
    uint32_t* pixel = static_cast<uint32_t*>(desc.lpSurface);
    EXPECT_EQ(pixel[0], 0xFF00FF00u);
    // Written into a read-only lock on purpose: the next lock must find green here again, since
    // the unlock does not carry the change to the surface.
    pixel[0] = 0xFFFFFFFF;
    EXPECT_EQ(chain.backBuffer->Lock(&area, &desc, 0, nullptr), DDERR_SURFACEBUSY);
    ASSERT_EQ(chain.backBuffer->Unlock(nullptr), DD_OK);
    EXPECT_EQ(chain.backBuffer->Unlock(nullptr), DDERR_NOTLOCKED);

    ASSERT_EQ(chain.backBuffer->Lock(&area, &desc, 0, nullptr), DD_OK);
    EXPECT_EQ(static_cast<uint32_t*>(desc.lpSurface)[0], 0xFF00FF00u);
    static_cast<uint32_t*>(desc.lpSurface)[0] = 0xFFFFFFFF;
    ASSERT_EQ(chain.backBuffer->Unlock(nullptr), DD_OK);
    D3DDeviceContext* dc = nullptr;
    ASSERT_EQ(chain.backBuffer->GetDC(&dc), DD_OK);
    // The rectangle starts at column 2 and row 3, so its first pixel is element 3 * 8 + 2 = 26 of
    // the whole surface.
    EXPECT_EQ(dc->bits[3 * 8 + 2], 0xFFFFFFFFu);
    chain.backBuffer->ReleaseDC(dc);

    // The right and lower edges, 9, lie past the surface's 8, and the lock is refused, not clipped
    // to the part that fits.
    RECT outside{6, 6, 9, 9};
    EXPECT_EQ(chain.backBuffer->Lock(&outside, &desc, 0, nullptr), DDERR_INVALIDRECT);
}

TEST_F(DirectDrawSurface, LostSurfacesFailUntilRestored)
{
    D3D_REQUIRE_OFFSCREEN();
    D3DTestChain chain;
    ASSERT_TRUE(chain.Build(16, 16));
    // One call loses the primary, the back buffer and the Z buffer together, and presenting,
    // beginning a scene and fetching a context then all report it.
    D3DFaults::LoseSurfaces();
    EXPECT_EQ(chain.primary->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(chain.backBuffer->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(chain.zBuffer->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(chain.Present(), DDERR_SURFACELOST);
    EXPECT_EQ(chain.device->BeginScene(), DDERR_SURFACELOST);
    D3DDeviceContext* dc = nullptr;
    EXPECT_EQ(chain.backBuffer->GetDC(&dc), DDERR_SURFACELOST);

    // Each surface is restored by a call of its own. The test clears before it presents and so
    // does not count on the old picture.
    for (IDirectDrawSurface7* surface : {chain.primary, chain.backBuffer, chain.zBuffer})
        EXPECT_EQ(surface->Restore(), DD_OK);
    EXPECT_EQ(chain.backBuffer->IsLost(), DD_OK);
    // The restored back buffer still has its Z buffer attached and draws again.
    EXPECT_EQ(chain.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFF00, 1.0f, 0),
              D3D_OK);
    EXPECT_EQ(chain.Present(), DD_OK);
    EXPECT_EQ(chain.window->ReadPixels()[0] & 0xFFFFFF, 0xFFFF00u);
}

TEST_F(DirectDrawSurface, FlipChainShowsItsBackBuffer)
{
    D3D_REQUIRE_OFFSCREEN();
    D3DOffscreenWindow window;
    ASSERT_TRUE(window.Create(64, 48));
    void* object = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
    IDirectDraw7* directDraw = static_cast<IDirectDraw7*>(object);
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    // The description has no width or height; the chain takes its size from the display mode set
    // below.
    desc.dwBackBufferCount = 2;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    IDirectDrawSurface7* primary = nullptr;
    ASSERT_EQ(directDraw->SetCooperativeLevel(&window, DDSCL_NORMAL), DD_OK);
    // A flip chain needs exclusive mode, so the same description that fails here under
    // DDSCL_NORMAL succeeds once the level is raised and a mode is set.
    EXPECT_EQ(directDraw->CreateSurface(&desc, &primary, nullptr), DDERR_NOEXCLUSIVEMODE);
    ASSERT_EQ(
        directDraw->SetCooperativeLevel(&window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWREBOOT),
        DD_OK);
    EXPECT_EQ(directDraw->SetDisplayMode(100, 100, 32, 0, 0), DDERR_INVALIDMODE);
    ASSERT_EQ(directDraw->SetDisplayMode(320, 240, 32, 0, 0), DD_OK);
    ASSERT_EQ(directDraw->CreateSurface(&desc, &primary, nullptr), DD_OK);
    DDSCAPS2 caps;
    caps.dwCaps = DDSCAPS_BACKBUFFER;
    IDirectDrawSurface7* back = nullptr;
    ASSERT_EQ(primary->GetAttachedSurface(&caps, &back), DD_OK);
    // The size is that of the display mode, 320 by 240, not of the window, which was made 64 by
    // 48.
    EXPECT_EQ(back->GetWidth(), 320);
    EXPECT_EQ(back->GetHeight(), 240);

    void* d3d = nullptr;
    ASSERT_EQ(directDraw->QueryInterface(IID_IDirect3D7, &d3d), DD_OK);
    IDirect3DDevice7* device = nullptr;
    ASSERT_EQ(static_cast<IDirect3D7*>(d3d)->CreateDevice(IID_IDirect3DTnLHalDevice, back, &device), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0);
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(window.ReadPixels()[0] & 0xFFFFFF, 0x808080u);
    // Flipping starts from the primary; the back buffer of the chain refuses it.
    EXPECT_EQ(back->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);

    device->Release();
    static_cast<IDirect3D7*>(d3d)->Release();
    back->Release();
    int before = IDirectDrawSurface7::GetLiveCount();
    // The chain's back buffer goes with the primary, whatever references it still has.
    primary->Release();
    // The count falls by two, for the primary and its back buffer, although the description asked
    // for two back buffers.
    EXPECT_EQ(IDirectDrawSurface7::GetLiveCount(), before - 2);
    directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    // Zero references remain, which shows that those taken through QueryInterface were all given
    // back.
    EXPECT_EQ(directDraw->Release(), 0u);
}

TEST_F(DirectDrawSurface, GammaRampChangesWhatThePrimaryShows)
{
    D3D_REQUIRE_OFFSCREEN();
    D3DTestChain chain;
    ASSERT_TRUE(chain.Build(8, 8));
    void* object = nullptr;
    // The gamma control is offered by the primary alone, since the ramp acts on what is shown.
    EXPECT_EQ(chain.backBuffer->QueryInterface(IID_IDirectDrawGammaControl, &object), E_NOINTERFACE);
    ASSERT_EQ(chain.primary->QueryInterface(IID_IDirectDrawGammaControl, &object), DD_OK);
    auto* gamma = static_cast<IDirectDrawGammaControl*>(object);
    DDGAMMARAMP ramp;
    // The ramp doubles brightness: entry 0x40 becomes 64 * 512 = 32768, which is 0x80 in eight
    // bits. From entry 128 on the product exceeds 65535, and without the cap the cast to 16 bits
    // would wrap to 0.
    for (int i = 0; i < 256; ++i)
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<uint16_t>(std::min(65535, i * 2 * 256));
    ASSERT_EQ(gamma->SetGammaRamp(0, &ramp), DD_OK);
    chain.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF402010, 1.0f, 0);
    ASSERT_EQ(chain.Present(), DD_OK);
    uint32_t shown = chain.window->ReadPixels()[0] & 0xFFFFFF;
    // One step of tolerance allows for rounding between the 16-bit ramp and the 8-bit pixels.
    EXPECT_NEAR(static_cast<int>((shown >> 16) & 0xFF), 0x80, 1);
    EXPECT_NEAR(static_cast<int>((shown >> 8) & 0xFF), 0x40, 1);
    EXPECT_NEAR(static_cast<int>(shown & 0xFF), 0x20, 1);
    // The back buffer keeps what was drawn.
    D3DDeviceContext* dc = nullptr;
    ASSERT_EQ(chain.backBuffer->GetDC(&dc), DD_OK);
    EXPECT_EQ(dc->bits[0] & 0xFFFFFF, 0x402010u);
    chain.backBuffer->ReleaseDC(dc);
    gamma->Release();
}

TEST_F(DirectDrawSurface, ZBufferAttachesOnlyToAColourSurfaceOfItsSize)
{
    D3D_REQUIRE_OFFSCREEN();
    D3DTestChain chain;
    ASSERT_TRUE(chain.Build(16, 16));
    EXPECT_EQ(chain.backBuffer->AddAttachedSurface(chain.zBuffer), DDERR_SURFACEALREADYATTACHED);
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = 8;
    desc.dwHeight = 8;
    desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER;
    desc.ddpfPixelFormat.dwFlags = DDPF_ZBUFFER;
    desc.ddpfPixelFormat.dwZBufferBitDepth() = 16;
    IDirectDrawSurface7* small = nullptr;
    ASSERT_EQ(chain.directDraw->CreateSurface(&desc, &small, nullptr), DD_OK);
    // The chain's own Z buffer is detached first, so the refusal that follows is due to the size,
    // 8 by 8 against 16 by 16, and not to a Z buffer already in place.
    ASSERT_EQ(chain.backBuffer->DeleteAttachedSurface(0, chain.zBuffer), DD_OK);
    EXPECT_EQ(chain.backBuffer->AddAttachedSurface(small), DDERR_CANNOTATTACHSURFACE);
    EXPECT_EQ(chain.device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_ZBUFFER_NOTPRESENT);
    EXPECT_EQ(chain.backBuffer->AddAttachedSurface(chain.zBuffer), DD_OK);
    // The Z buffer is attached again by now, so the error concerns the stencil alone: this Z
    // buffer has none.
    EXPECT_EQ(chain.device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_STENCILBUFFER_NOTPRESENT);
    small->Release();
}

TEST_F(DirectDrawSurface, ClosedWindowLeavesItsSurfacesLostAndHarmless)
{
    D3D_REQUIRE_OFFSCREEN();
    D3DTestChain chain;
    ASSERT_TRUE(chain.Build(16, 16));
    // The window goes first, while the surfaces and the device that refer to it are still alive.
    chain.window.reset();
    EXPECT_EQ(chain.backBuffer->IsLost(), DDERR_SURFACELOST);
    // Unlike surfaces lost through LoseSurfaces, these cannot be brought back, because there is no
    // window left to restore them for.
    EXPECT_EQ(chain.backBuffer->Restore(), DDERR_NOHWND);
    EXPECT_EQ(chain.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), DDERR_SURFACELOST);
    // Called here, with the window already gone, so that taking the chain down in this state is
    // itself part of the test.
    chain.Release();
}
