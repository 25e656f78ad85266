// The engine the 3D view runs: the rasterizer on the view's window, the input
// module, the sound module with the editor's sound-effect player and the
// texture folder, started once at the view's first initial update and shut
// down when the view goes.  Window-free: the view hands in its drawing
// window and its input window; tests start it on an offscreen surface.
//
// Sound is optional: when the sound module does not start (no audio device)
// the editor runs silent and every sound call here does nothing.  It may also
// be left for later (StartOwedSound): the first picture need not wait for the
// sound library to load and its device to start.
#pragma once

#include "dinput/DInputMessage.h"

#include <cstdint>

class D3DWindow;
class Q_Vec3;

class CViewEngine {
  public:
    // The sound module's service period and resolution (milliseconds) and
    // its channels, as the editor asks for them.
    static constexpr uint32_t kSoundPeriodMs = 40;
    static constexpr uint32_t kSoundResolutionMs = 5;
    static constexpr uint32_t kSoundChannels = 30;
    static constexpr float kRolloffFactor = 10.0f;
    static constexpr uint32_t kKeyboardBuffer = 50;

    CViewEngine() = default;
    ~CViewEngine() { Stop(); }
    CViewEngine(const CViewEngine&) = delete;
    CViewEngine& operator=(const CViewEngine&) = delete;

    enum class SoundStart { kNow, kLater };
    // Starts everything: false when the rasterizer could not be started on
    // the window (the caller ends the program then).  `bMuted` is the saved
    // mute setting.  With SoundStart::kLater the sound waits for
    // StartOwedSound.  Does nothing once started.
    bool Start(D3DWindow* window, DInputHwnd inputWindow, bool bMuted, SoundStart sound = SoundStart::kNow);
    // Starts the sound Start left for later, muted or not as the setting is
    // now; does nothing when none is owed (started, or the engine stopped).
    void StartOwedSound(bool bMuted);
    bool IsSoundOwed() const { return m_pSoundWindow != nullptr; }
    // Shuts down in the reverse order: the player, sound, input, rasterizer;
    // afterwards the engine may be started again on other windows.
    void Stop();

    // The smallest client area the device is rebuilt for.
    static constexpr int32_t kMinDeviceSize = 100;
    // True when a size change may rebuild the device: a client area of at
    // least 100 x 100, a started windowed rasterizer, an active application
    // and no rebuild already running.
    static bool CanResizeDevice(int32_t width, int32_t height, bool bApplicationActive, bool bResizing);
    // Rebuilds the device at the window's size: false when the new device
    // could not be made (nothing draws until a later rebuild succeeds).
    static bool ResizeDevice(int32_t width, int32_t height);

    bool IsStarted() const { return m_bStarted; }
    bool IsSoundStarted() const { return m_bSound; }

    // The listener at the camera target, facing from the eye towards it; a
    // camera whose eye is on its target keeps the last direction.
    void PlaceListener(const Q_Vec3& eye, const Q_Vec3& target, const Q_Vec3& up);
    // The positional sounds follow the listener (the redraw timer).
    void UpdateSounds();
    void PauseSounds();
    void ResumeSounds();
    // Mutes for the owner, or unmutes with null.
    void Mute(void* owner);

  private:
    void StartSound(D3DWindow* window, bool bMuted);

    bool m_bStarted = false;
    bool m_bSound = false;
    D3DWindow* m_pSoundWindow = nullptr; // the window of the sound owed
};
