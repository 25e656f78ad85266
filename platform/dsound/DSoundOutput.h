// The audio device a DirectSound object plays its mix through: an SDL2 audio
// device at 44 100 Hz 16-bit stereo, on the default driver or, when that
// cannot be opened (no sound card), SDL's dummy driver.  SDL calls the mix
// function on its own audio thread.
#pragma once

#include <cstdint>

class DSoundOutput {
  public:
    using MixFunction = void (*)(void* user, int16_t* out, uint32_t frames);

    DSoundOutput() = default;
    ~DSoundOutput();
    DSoundOutput(const DSoundOutput&) = delete;
    DSoundOutput& operator=(const DSoundOutput&) = delete;

    // Opens and starts the device; false when no driver can be opened.
    bool Open(MixFunction mix, void* user);
    // Stops the device; waits until a running mix call has returned.
    void Close();
    bool IsOpen() const { return m_device != 0; }

  private:
    static void Callback(void* self, uint8_t* stream, int length);

    uint32_t m_device = 0;
    MixFunction m_mix = nullptr;
    void* m_user = nullptr;
};
