// Q_WaveReader over a memory image and over a file, the cue names, and the
// sample data converted by the compression manager into the formats a sound
// channel's buffers play (PCM, MS ADPCM, IMA ADPCM; resampled to the buffer's
// rate).
#include <algorithm>
#include <vector>

#include "FuzzSupport.h"
#include "Q_AcmStream.h"
#include "Q_SoundChannel.h"
#include "Q_WaveReader.h"

namespace {

// What a sound channel asks of a format before it opens a stream for it: the
// record's extra bytes must lie inside the chunk.
bool Convertible(const Q_WaveReader& reader)
{
    const WAVEFORMATEX* format = reader.GetFormat();
    const uint32_t size = reader.GetFormatSize();
    if (!format || size < WAVE_PCM_FORMAT_BYTES || format->nChannels == 0 || format->nBlockAlign == 0)
        return false;
    if (format->wFormatTag == WAVE_FORMAT_PCM)
        return true;
    if (format->wFormatTag == WAVE_FORMAT_ADPCM || format->wFormatTag == WAVE_FORMAT_IMA_ADPCM)
        return size >= sizeof(WAVEFORMATEX) + 2 && size >= sizeof(WAVEFORMATEX) + uint32_t(format->cbSize);
    return false;
}

void Convert(Q_WaveReader& reader, bool memory)
{
    if (!Convertible(reader))
        return;
    const WAVEFORMATEX* format = reader.GetFormat();
    std::vector<uint8_t> chunk(4096);
    std::vector<uint8_t> out(1u << 16);
    // The buffers' formats a channel converts to: stereo for more than one
    // channel, else mono at either rate.
    const WAVEFORMATEX* const destinations[2] = {
        format->nChannels > 1 ? &g_SoundChannelData.stereo44100 : &g_SoundChannelData.mono44100,
        format->nChannels > 1 ? nullptr : &g_SoundChannelData.mono22050};
    for (const WAVEFORMATEX* destination : destinations) {
        Q_AcmStream stream;
        if (!destination || stream.Open(format, destination) != 0 || reader.Rewind() != 1)
            continue;
        const uint32_t block = format->nBlockAlign;
        const uint32_t step = block > chunk.size() ? block : uint32_t(chunk.size() / block * block);
        if (step > chunk.size())
            chunk.resize(step);
        // A quarter of a mebibyte of data is enough to meet every decoder state.
        uint32_t left = std::min<uint32_t>(reader.GetDataSize(), 1u << 18);
        while (left) {
            const uint32_t count = std::min(step, left);
            const uint8_t* source = chunk.data();
            if (memory ? reader.ReadMemory(&source, count) != 0 : reader.ReadFile(chunk.data(), count) != 0)
                break;
            left -= count;
            uint32_t produced = 0;
            if (stream.Convert(source, count, out.data(), uint32_t(out.size()), &produced, left == 0) != 0)
                break;
            if (produced > out.size())
                __builtin_trap(); // more than the room it was given
        }
        stream.Close();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const Q_String path = FuzzInputFile(data, size);
    // The reader's own copy, so that a read past it shows.
    const std::vector<uint8_t> image(data, data + size);
    const FuzzAllocationLimit limit(16 * size + (1u << 17));
    {
        Q_WaveReader reader;
        if (reader.OpenMemory(image.data(), uint32_t(image.size())) == 0) {
            reader.NameCuePoints();
            Convert(reader, true);
        }
    }
    {
        Q_WaveReader reader;
        if (reader.OpenFile(path, nullptr) == 0) {
            reader.NameCuePoints();
            Convert(reader, false);
            reader.SeekData(reader.GetDataSize() / 2);
            reader.SeekData(reader.GetDataSize() + 1);
        }
    }
    return 0;
}
