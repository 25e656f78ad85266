#include "ViewEngine.h"

#include "CSoundFX.h"
#include "D3D7.h"
#include "Q_Input.h"
#include "Q_Rasterizer.h"
#include "Q_String.h"
#include "Q_TextureMgr.h"
#include "Q_Vec3.h"
#include "Sound.h"

namespace {

// The display mode the view asks for: windowed, 32 bits, mode word 6.
Q_DisplayMode ViewDisplayMode()
{
    Q_DisplayMode mode;
    mode.nMode = 10;
    mode.nBitsPerPixel = 32;
    mode.bFullScreen = 0;
    mode.nReserved = 0;
    mode.nParam = 6;
    mode.bStencil = 0;
    return mode;
}

} // namespace

bool CViewEngine::Start(D3DWindow* window, DInputHwnd inputWindow, bool bMuted, SoundStart sound)
{
    if (m_bStarted)
        return true;
    const Q_DisplayMode mode = ViewDisplayMode();
    if (Rasterizer_Startup(1, &mode, window) < 0)
        return false;
    Input_Init(nullptr, inputWindow, kKeyboardBuffer);
    if (sound == SoundStart::kNow)
        StartSound(window, bMuted);
    else
        m_pSoundWindow = window;
    Q_TextureMgr::SetTextureFolder(Q_String(u"TEXTURES"));
    m_bStarted = true;
    return true;
}

void CViewEngine::StartOwedSound(bool bMuted)
{
    D3DWindow* window = m_pSoundWindow;
    m_pSoundWindow = nullptr;
    if (window && m_bStarted)
        StartSound(window, bMuted);
}

void CViewEngine::StartSound(D3DWindow* window, bool bMuted)
{
    // A machine without sound runs the editor silent: the result is kept and
    // every later sound call checks it.
    m_bSound = Sound_Init(window, kSoundPeriodMs, kSoundResolutionMs, kSoundChannels, 0, 0, 0) == 0 &&
               Sound_IsInitialized();
    if (m_bSound) {
        Sound_SetRolloffFactor(kRolloffFactor);
        CSoundFX::Init(kSoundChannels);
        if (bMuted)
            Sound_Mute(this);
    }
}

bool CViewEngine::CanResizeDevice(int32_t width, int32_t height, bool bApplicationActive, bool bResizing)
{
    if (width < kMinDeviceSize || height < kMinDeviceSize)
        return false;
    return Rasterizer_IsInstalled() && bApplicationActive && !bResizing && !Rast_IsFullScreen();
}

bool CViewEngine::ResizeDevice(int32_t width, int32_t height)
{
    const RECT client{0, 0, width, height};
    return Rast_ResizeWindow(&client) >= 0;
}

void CViewEngine::Stop()
{
    m_pSoundWindow = nullptr;
    if (!m_bStarted)
        return;
    if (m_bSound) {
        CSoundFX::Shutdown(0.0f);
        Sound_Shutdown();
        m_bSound = false;
    }
    // Input and the device are put back as at program start, so that they hold
    // nothing of the view's windows once those are gone and a later view can
    // start the engine again on its own windows.
    Input_ResetModule();
    Rasterizer_Shutdown();
    D3D7_ResetDriver();
    m_bStarted = false;
}

void CViewEngine::PlaceListener(const Q_Vec3& eye, const Q_Vec3& target, const Q_Vec3& up)
{
    if (!m_bSound)
        return;
    CSoundFX::SetListenerPosition(target);
    Q_Vec3 front(target.x - eye.x, target.y - eye.y, target.z - eye.z);
    if (front.LengthSquared() == 0.0f)
        return; // no direction to face: the listener keeps the last one
    front.Normalize();
    CSoundFX::SetListenerOrientation(front, up);
}

void CViewEngine::UpdateSounds()
{
    if (m_bSound)
        CSoundFX::Update();
}

void CViewEngine::PauseSounds()
{
    if (m_bSound)
        CSoundFX::PauseAll(0.0f);
}

void CViewEngine::ResumeSounds()
{
    if (m_bSound)
        CSoundFX::ResumeAll(0.0f);
}

void CViewEngine::Mute(void* owner)
{
    if (m_bSound)
        Sound_Mute(owner);
}
