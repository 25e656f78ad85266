#include "DSoundOutput.h"

#include <SDL.h>

#include <cstring>
#include <mutex>

#include "DSound.h"

namespace {

// The audio subsystem is started once for all devices of the process.
std::mutex g_sdlMutex;
int g_sdlUsers = 0;

bool StartSubsystem()
{
    if (g_sdlUsers > 0) {
        ++g_sdlUsers;
        return true;
    }
    // The program handles SIGINT and SIGTERM itself: SDL's own handlers would
    // only post a quit event that nothing here reads, and the program would
    // no longer end on them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
    }
    g_sdlUsers = 1;
    return true;
}

void StopSubsystem()
{
    if (g_sdlUsers > 0 && --g_sdlUsers == 0)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SDL_AudioDeviceID OpenDevice(void* self, SDL_AudioCallback callback)
{
    SDL_AudioSpec wanted;
    SDL_zero(wanted);
    wanted.freq = int(DSOUND_MIX_RATE);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = uint8_t(DSOUND_MIX_CHANNELS);
    wanted.samples = 1024;
    wanted.callback = callback;
    wanted.userdata = self;
    SDL_AudioSpec obtained;
    // No changes allowed: SDL converts to whatever the hardware takes.
    return SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
}

} // namespace

DSoundOutput::~DSoundOutput()
{
    Close();
}

void DSoundOutput::Callback(void* self, uint8_t* stream, int length)
{
    auto* output = static_cast<DSoundOutput*>(self);
    uint32_t frames = uint32_t(length) / (2u * DSOUND_MIX_CHANNELS);
    // SDL's buffers are aligned for its sample format.
    output->m_mix(output->m_user, reinterpret_cast<int16_t*>(stream), frames);
}

bool DSoundOutput::Open(MixFunction mix, void* user)
{
    Close();
    m_mix = mix;
    m_user = user;
    std::lock_guard<std::mutex> lock(g_sdlMutex);
    if (!StartSubsystem())
        return false;
    SDL_AudioDeviceID device = OpenDevice(this, &DSoundOutput::Callback);
    if (device == 0) {
        // The default driver started but has no device to give (no sound
        // card): fall back to the dummy driver, which consumes the mix in
        // real time.  Other devices of the process keep the subsystem.
        const char* driver = SDL_GetCurrentAudioDriver();
        if (g_sdlUsers == 1 && (!driver || std::strcmp(driver, "dummy") != 0)) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            g_sdlUsers = 0;
            SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
            if (!StartSubsystem())
                return false;
            device = OpenDevice(this, &DSoundOutput::Callback);
        }
    }
    if (device == 0) {
        StopSubsystem();
        return false;
    }
    m_device = device;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void DSoundOutput::Close()
{
    if (!m_device)
        return;
    SDL_CloseAudioDevice(m_device); // waits for a callback in progress
    m_device = 0;
    std::lock_guard<std::mutex> lock(g_sdlMutex);
    StopSubsystem();
}
