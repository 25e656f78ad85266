// The sound player as the placed-sound tests need it: started for the test's
// lifetime on no audio device (the mix is never pulled, nothing is heard),
// with the demo folder's sounds.
#pragma once

#include "CSoundFX.h"
#include "Sound.h"
#include "dsound/DSound.h"
#include "win32/Win32MMTimer.h"

class SoundPlayerForTests {
  public:
    SoundPlayerForTests()
    {
        DSound_SetOutputMode(DSoundOutputMode::None);
        m_bStarted = Sound_Init(&m_window, WIN32_TIMER_MAX_DELAY, 5, 30, 0, 0, 0) == 0 && CSoundFX::Init(30) == 0;
    }
    ~SoundPlayerForTests()
    {
        CSoundFX::Shutdown(0);
        Sound_Shutdown();
        DSound_SetOutputMode(DSoundOutputMode::Device);
    }
    SoundPlayerForTests(const SoundPlayerForTests&) = delete;
    SoundPlayerForTests& operator=(const SoundPlayerForTests&) = delete;

    bool Started() const { return m_bStarted; }
    // A play with the handle is running.
    static bool IsActive(uint32_t handle) { return handle != 0 && CSoundFX::FindChannel(handle) >= 0; }

  private:
    int m_window = 0;
    bool m_bStarted = false;
};
