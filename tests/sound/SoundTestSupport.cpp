#include "SoundTestSupport.h"

#include <atomic>

#include "dsound/DSound.h"
#include "win32/Win32Time.h"

namespace {

std::atomic<uint64_t> g_nanoseconds{0};

uint64_t FakeNow()
{
    return g_nanoseconds.load();
}

} // namespace

FakeClock::FakeClock()
{
    g_nanoseconds = 1000ull * 1000000000ull;
    Win32_SetClockHook(&FakeNow);
}

FakeClock::~FakeClock()
{
    Win32_SetClockHook(nullptr);
}

void FakeClock::AdvanceMs(uint64_t ms)
{
    g_nanoseconds += ms * 1000000ull;
}

Q_String EnginePath(const std::filesystem::path& path)
{
    std::string text = "C:" + path.string();
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return Q_String(text.c_str());
}

MixedFrames PullMix(IDirectSound* device, uint32_t frames)
{
    std::vector<int16_t> out(size_t(frames) * 2);
    DSound_Mix(device, out.data(), frames);
    MixedFrames mixed;
    for (uint32_t i = 0; i < frames; ++i) {
        mixed.left.push_back(out[2 * i]);
        mixed.right.push_back(out[2 * i + 1]);
    }
    return mixed;
}

std::vector<int16_t> Pattern(uint32_t frames)
{
    std::vector<int16_t> out(frames);
    for (uint32_t i = 0; i < frames; ++i)
        out[i] = int16_t(int32_t(i % 30000) - 15000 + int32_t(i / 30000));
    return out;
}
