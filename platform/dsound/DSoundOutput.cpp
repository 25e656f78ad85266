#include "DSoundOutput.h"

#include <SDL.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "DSound.h"

namespace {

// Frames a device asks for at a time.
constexpr uint16_t kDeviceFrames = 1024;

// The part of SDL the output uses, looked up in the library when the first
// device starts: a program that never plays a sound never loads it (nor the
// sound servers' client libraries it brings).
struct SdlAudio {
    decltype(&SDL_SetHint) setHint = nullptr;
    decltype(&SDL_InitSubSystem) initSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) quitSubSystem = nullptr;
    decltype(&SDL_GetCurrentAudioDriver) currentAudioDriver = nullptr;
    decltype(&SDL_OpenAudioDevice) openAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) pauseAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) closeAudioDevice = nullptr;
};

// The library, the subsystem's users: one for all devices of the process.
std::mutex g_sdlMutex;
int g_sdlUsers = 0;
bool g_sdlLooked = false;
SdlAudio g_sdl;
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";
std::string g_sdlLibrary = kSdlLibrary;

template <class F> bool Find(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

// Called with g_sdlMutex held; the library stays loaded once found.
const SdlAudio* Sdl()
{
    if (g_sdlLooked)
        return g_sdl.setHint ? &g_sdl : nullptr;
    g_sdlLooked = true;
    void* library = dlopen(g_sdlLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "Sound: %s; the sound output is silent.\n", dlerror());
        return nullptr;
    }
    SdlAudio found;
    if (!Find(library, "SDL_SetHint", found.setHint) ||
        !Find(library, "SDL_InitSubSystem", found.initSubSystem) ||
        !Find(library, "SDL_QuitSubSystem", found.quitSubSystem) ||
        !Find(library, "SDL_GetCurrentAudioDriver", found.currentAudioDriver) ||
        !Find(library, "SDL_OpenAudioDevice", found.openAudioDevice) ||
        !Find(library, "SDL_PauseAudioDevice", found.pauseAudioDevice) ||
        !Find(library, "SDL_CloseAudioDevice", found.closeAudioDevice)) {
        std::fprintf(stderr,
                     "Sound: the SDL2 library lacks its audio functions; the sound output is silent.\n");
        return nullptr;
    }
    g_sdl = found;
    return &g_sdl;
}

bool StartSubsystem(const SdlAudio& sdl)
{
    if (g_sdlUsers > 0) {
        ++g_sdlUsers;
        return true;
    }
    // The program handles SIGINT and SIGTERM itself: SDL's own handlers would
    // only post a quit event that nothing here reads, and the program would
    // no longer end on them.
    sdl.setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl.initSubSystem(SDL_INIT_AUDIO) != 0) {
        sdl.setHint(SDL_HINT_AUDIODRIVER, "dummy");
        if (sdl.initSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
    }
    g_sdlUsers = 1;
    return true;
}

void StopSubsystem(const SdlAudio& sdl)
{
    if (g_sdlUsers > 0 && --g_sdlUsers == 0)
        sdl.quitSubSystem(SDL_INIT_AUDIO);
}

SDL_AudioDeviceID OpenDevice(const SdlAudio& sdl, void* self, SDL_AudioCallback callback)
{
    SDL_AudioSpec wanted{};
    wanted.freq = int(DSOUND_MIX_RATE);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = uint8_t(DSOUND_MIX_CHANNELS);
    wanted.samples = kDeviceFrames;
    wanted.callback = callback;
    wanted.userdata = self;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the hardware takes.
    return sdl.openAudioDevice(nullptr, 0, &wanted, &obtained, 0);
}

} // namespace

void DSoundOutput::SetLibraryName(const char* name)
{
    std::lock_guard<std::mutex> lock(g_sdlMutex);
    if (g_sdlUsers > 0)
        return;
    // A library found before stays loaded; the next device looks again.
    g_sdlLibrary = name && *name ? name : kSdlLibrary;
    g_sdlLooked = false;
    g_sdl = SdlAudio{};
}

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
    m_bStop = false;
    std::promise<bool> playing;
    m_playing = playing.get_future().share();
    try {
        m_thread = std::thread([this, promise = std::move(playing)]() mutable {
            Start();
            promise.set_value(m_device != 0);
            if (m_device == 0)
                MixInRealTime();
        });
    } catch (const std::system_error&) {
        return false;
    }
    m_bOpen = true;
    return true;
}

void DSoundOutput::Start()
{
    std::lock_guard<std::mutex> lock(g_sdlMutex);
    const SdlAudio* sdl = Sdl();
    if (!sdl || !StartSubsystem(*sdl))
        return;
    SDL_AudioDeviceID device = OpenDevice(*sdl, this, &DSoundOutput::Callback);
    if (device == 0) {
        // The default driver started but has no device to give (no sound
        // card): fall back to the dummy driver, which consumes the mix in
        // real time.  Other devices of the process keep the subsystem.
        const char* driver = sdl->currentAudioDriver();
        if (g_sdlUsers == 1 && (!driver || std::strcmp(driver, "dummy") != 0)) {
            sdl->quitSubSystem(SDL_INIT_AUDIO);
            g_sdlUsers = 0;
            sdl->setHint(SDL_HINT_AUDIODRIVER, "dummy");
            if (!StartSubsystem(*sdl))
                return;
            device = OpenDevice(*sdl, this, &DSoundOutput::Callback);
        }
    }
    if (device == 0) {
        StopSubsystem(*sdl);
        return;
    }
    m_device = device;
    sdl->pauseAudioDevice(device, 0);
}

void DSoundOutput::MixInRealTime()
{
    // What the dummy driver does: a device's worth of frames every time that
    // many frames' play time has passed, the mix itself thrown away.
    std::vector<int16_t> buffer(size_t(kDeviceFrames) * DSOUND_MIX_CHANNELS);
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(double(kDeviceFrames) / double(DSOUND_MIX_RATE)));
    auto next = std::chrono::steady_clock::now();
    while (!m_bStop.load()) {
        m_mix(m_user, buffer.data(), kDeviceFrames);
        next += period;
        std::this_thread::sleep_until(next);
    }
}

bool DSoundOutput::WaitUntilPlaying()
{
    return m_bOpen && m_playing.valid() && m_playing.get();
}

void DSoundOutput::Close()
{
    if (!m_bOpen)
        return;
    m_bStop = true;
    if (m_thread.joinable())
        m_thread.join();
    m_bOpen = false;
    if (!m_device)
        return;
    std::lock_guard<std::mutex> lock(g_sdlMutex);
    g_sdl.closeAudioDevice(m_device); // waits for a callback in progress
    m_device = 0;
    StopSubsystem(g_sdl);
}
