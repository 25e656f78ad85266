/*
 * Starts, stops and resizes the view's engine on an offscreen window and checks the modules it
 * runs. Start brings up the rasterizer and, unless it is left for later, the sound; Stop takes
 * both down again. Sound may fail or be owed while the engine counts as started, and sound calls
 * must then be harmless. The modules are global state, so the fixture stops the engine and resets
 * input and driver around each test.
 */
#include "ViewEngine.h"

#include "CSoundFX.h"
#include "D3D7.h"
#include "Q_Input.h"
#include "Q_Rasterizer.h"
#include "Q_TextureMgr.h"
#include "Sound.h"
#include "d3d/D3DOffscreenWindow.h"
#include "dinput/DInputWindow.h"
#include "dsound/DSound.h"

#include <gtest/gtest.h>

namespace {

class ViewEngineTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        Input_ResetModule();
        D3D7_ResetDriver();
        // Skipped, not failed, where no offscreen window can be had. TearDown still runs then, so
        // Stop must also cope with an engine that never started.
        if (!D3DOffscreenWindow::IsAvailable())
            GTEST_SKIP() << "no EGL surfaceless platform on this machine";
        ASSERT_TRUE(window.Create(64, 64));
    }
    void TearDown() override
    {
        // The engine goes first, while the input and driver it uses are still in place. Faults are
        // cleared so that a test which makes sound fail does not affect the next.
        engine.Stop();
        DSound_ClearFaults();
        Input_ResetModule();
        D3D7_ResetDriver();
    }

    // Declared before the engine, so it is destroyed after it.
    D3DOffscreenWindow window;
    DInputWindow inputWindow;
    CViewEngine engine;
};

TEST_F(ViewEngineTest, StartRunsTheRasterizerSoundAndPlayerAndStopShutsThemDown)
{
    ASSERT_TRUE(engine.Start(&window, inputWindow.Handle(), false));
    EXPECT_TRUE(engine.IsStarted());
    EXPECT_TRUE(Rasterizer_IsInstalled());
    EXPECT_TRUE(engine.IsSoundStarted());
    EXPECT_TRUE(CSoundFX::IsInitialized());
    EXPECT_EQ(Q_TextureMgr::GetTextureFolder(), Q_String("TEXTURES"));
    // A second start (a later initial update) changes nothing.
    EXPECT_TRUE(engine.Start(&window, inputWindow.Handle(), false));

    engine.Stop();
    EXPECT_FALSE(engine.IsStarted());
    EXPECT_FALSE(Rasterizer_IsInstalled());
    EXPECT_FALSE(Sound_IsInitialized());
    EXPECT_FALSE(CSoundFX::IsInitialized());
}

TEST_F(ViewEngineTest, AStoppedEngineStartsAgainOnANewWindow)
{
    ASSERT_TRUE(engine.Start(&window, inputWindow.Handle(), false));
    engine.Stop();
    D3DOffscreenWindow second;
    // Smaller than the first window, so the size read below proves that the new one is in use.
    ASSERT_TRUE(second.Create(32, 32));
    DInputWindow secondInput;
    ASSERT_TRUE(engine.Start(&second, secondInput.Handle(), false));
    int32_t width = 0, height = 0;
    Rast_GetScreenSize(&width, &height);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);
    // The second window and its input are local and gone before TearDown, so the engine has to let
    // go of them here.
    engine.Stop();
}

TEST_F(ViewEngineTest, TheSavedMuteSettingMutesTheSound)
{
    ASSERT_TRUE(engine.Start(&window, inputWindow.Handle(), true));
    // Muting has an owner; none at all would mean the sound is on.
    EXPECT_NE(Sound_GetMuteOwner(), nullptr);
}

TEST_F(ViewEngineTest, SoundLeftForLaterStartsWhenAskedWithTheMuteSettingOfThatMoment)
{
    ASSERT_TRUE(engine.Start(&window, inputWindow.Handle(), false, CViewEngine::SoundStart::kLater));
    EXPECT_TRUE(engine.IsStarted());
    EXPECT_TRUE(Rasterizer_IsInstalled());
    // Owed means that sound was put off and can still be started; it is neither running nor
    // failed.
    EXPECT_TRUE(engine.IsSoundOwed());
    EXPECT_FALSE(engine.IsSoundStarted());
    EXPECT_FALSE(Sound_IsInitialized());
    EXPECT_FALSE(CSoundFX::IsInitialized());
    // Sound calls before it starts do nothing.
    engine.PlaceListener(Q_Vec3(0.0f, 0.0f, 10.0f), Q_Vec3(0.0f, 0.0f, 0.0f), Q_Vec3(0.0f, 1.0f, 0.0f));
    engine.UpdateSounds();
    engine.Mute(&engine);

    engine.StartOwedSound(true);
    EXPECT_FALSE(engine.IsSoundOwed());
    EXPECT_TRUE(engine.IsSoundStarted());
    EXPECT_TRUE(CSoundFX::IsInitialized());
    EXPECT_NE(Sound_GetMuteOwner(), nullptr);
    // Once started, asking again changes nothing.
    engine.StartOwedSound(false);
    EXPECT_NE(Sound_GetMuteOwner(), nullptr);
}

TEST_F(ViewEngineTest, AnEngineStoppedBeforeItsOwedSoundStartedOwesNone)
{
    ASSERT_TRUE(engine.Start(&window, inputWindow.Handle(), false, CViewEngine::SoundStart::kLater));
    engine.Stop();
    EXPECT_FALSE(engine.IsSoundOwed());
    // Stopping cancelled the debt, so a late request must not bring sound up without a running
    // engine.
    engine.StartOwedSound(false);
    EXPECT_FALSE(Sound_IsInitialized());
    EXPECT_FALSE(engine.IsSoundStarted());
}

TEST_F(ViewEngineTest, WithoutSoundTheEngineRunsSilentAndSoundCallsDoNothing)
{
    // Makes creating the sound device fail. Start must still return true, as the view can work
    // without sound.
    DSound_SetFault(DSoundCall::DirectSoundCreate, static_cast<HRESULT>(0x88780078));
    ASSERT_TRUE(engine.Start(&window, inputWindow.Handle(), true));
    EXPECT_TRUE(engine.IsStarted());
    EXPECT_FALSE(engine.IsSoundStarted());
    EXPECT_FALSE(CSoundFX::IsInitialized());
    engine.PlaceListener(Q_Vec3(0.0f, 0.0f, 10.0f), Q_Vec3(0.0f, 0.0f, 0.0f), Q_Vec3(0.0f, 1.0f, 0.0f));
    engine.UpdateSounds();
    engine.PauseSounds();
    engine.ResumeSounds();
    engine.Stop();
    EXPECT_FALSE(Rasterizer_IsInstalled());
}

TEST_F(ViewEngineTest, TheListenerStandsAtTheCameraTargetEvenWhenTheEyeIsOnIt)
{
    ASSERT_TRUE(engine.Start(&window, inputWindow.Handle(), false));
    engine.PlaceListener(Q_Vec3(10.0f, 0.0f, 0.0f), Q_Vec3(4.0f, 5.0f, 6.0f), Q_Vec3(0.0f, 0.0f, 1.0f));
    const Q_Vec3& position = CSoundFX::GetListenerPosition();
    EXPECT_EQ(position.x, 4.0f);
    EXPECT_EQ(position.y, 5.0f);
    EXPECT_EQ(position.z, 6.0f);
    // With the eye on the target there is no direction to look in, only a vector of length zero,
    // yet the position must still be set.
    engine.PlaceListener(Q_Vec3(4.0f, 5.0f, 6.0f), Q_Vec3(4.0f, 5.0f, 6.0f), Q_Vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(CSoundFX::GetListenerPosition().x, 4.0f);
}

TEST_F(ViewEngineTest, TheDeviceIsRebuiltOnlyForAClientAreaOfAtLeast100PixelsAndAnActiveEditor)
{
    EXPECT_FALSE(CViewEngine::CanResizeDevice(400, 300, true, false)); // no rasterizer yet
    ASSERT_TRUE(engine.Start(&window, inputWindow.Handle(), false));
    // 100 is the smallest size allowed and 99 on either side is refused. The third argument has to
    // be true and the fourth false.
    EXPECT_TRUE(CViewEngine::CanResizeDevice(100, 100, true, false));
    EXPECT_FALSE(CViewEngine::CanResizeDevice(99, 400, true, false));
    EXPECT_FALSE(CViewEngine::CanResizeDevice(400, 99, true, false));
    EXPECT_FALSE(CViewEngine::CanResizeDevice(400, 300, false, false));
    EXPECT_FALSE(CViewEngine::CanResizeDevice(400, 300, true, true));
}

TEST_F(ViewEngineTest, ARebuiltDeviceTakesTheWindowsNewSize)
{
    ASSERT_TRUE(engine.Start(&window, inputWindow.Handle(), false));
    // The window changes size first, as in the editor, and the device is then rebuilt to match it.
    window.SetWindowPos(0, 0, 160, 120);
    ASSERT_TRUE(CViewEngine::ResizeDevice(160, 120));
    Q_Viewport viewport;
    Rasterizer_GetViewport(&viewport);
    EXPECT_EQ(viewport.width, 160u);
    EXPECT_EQ(viewport.height, 120u);
    EXPECT_TRUE(Rast_IsDeviceReady());
}

} // namespace
