// The audio device a DirectSound object plays its mix through: an SDL2 audio
// device at 44 100 Hz 16-bit stereo, on the default driver or, when that
// cannot be opened (no sound card), SDL's dummy driver.
//
// The device starts on a thread of its own: Open returns at once, and the
// sound library is loaded (at run time, on the first device of the process),
// its audio started and the device opened there, so that nobody waits for
// the sound system before it is heard.  Where no driver at all can be opened
// (no sound library), that thread takes the mix in real time itself, as the
// dummy driver does, so that playing buffers still move on.  The mix function
// is called on the device's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <thread>

class DSoundOutput {
  public:
    using MixFunction = void (*)(void* user, int16_t* out, uint32_t frames);

    DSoundOutput() = default;
    ~DSoundOutput();
    DSoundOutput(const DSoundOutput&) = delete;
    DSoundOutput& operator=(const DSoundOutput&) = delete;

    // Starts the device; false only when its thread cannot be started.
    bool Open(MixFunction mix, void* user);
    // Waits until the device plays the mix; true when it is a device of the
    // sound library, false for the stand-in (or when the output is closed).
    bool WaitUntilPlaying();
    // Stops the device; waits until a running mix call has returned.
    void Close();
    bool IsOpen() const { return m_bOpen; }

    // The sound library the devices load (tests name one that is missing);
    // empty restores the default.  Only while no device plays.
    static void SetLibraryName(const char* name);

  private:
    static void Callback(void* self, uint8_t* stream, int length);
    void Start();
    void MixInRealTime();

    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    std::shared_future<bool> m_playing;
    bool m_bOpen = false;
    uint32_t m_device = 0;
    MixFunction m_mix = nullptr;
    void* m_user = nullptr;
};
