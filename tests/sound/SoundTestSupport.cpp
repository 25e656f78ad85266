#include "SoundTestSupport.h"

#include "dsound/DSound.h"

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
