// Damaged copies of good WAVE files, made with our own writer: every
// truncation, seeded random bytes and bit flips, and chunk sizes and counts set
// to the values a damaged size most often has.  The reader must fail or parse
// cleanly from memory and from a file, never asking for more memory than the
// file can justify, and whatever parses must stream through a channel (once
// and looping) without reading outside the image.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AllocationWatch.h"
#include "Mutations.h"
#include "Q_SoundChannel.h"
#include "Q_WaveReader.h"
#include "SoundTestSupport.h"
#include "TempDir.h"
#include "WaveWriter.h"
#include "dsound/DSound.h"
#include "dsound/DirectSound.h"
#include "dsound/DirectSoundBuffer.h"

using namespace mutation;
using wave::Bytes;

namespace {

// The offsets of every chunk's size field, and of the cue count.
std::vector<std::size_t> SizeFields(const Bytes& file)
{
    std::vector<std::size_t> fields = {4};
    std::size_t at = 12;
    while (at + 8 <= file.size()) {
        fields.push_back(at + 4);
        if (std::memcmp(&file[at], "cue ", 4) == 0)
            fields.push_back(at + 8);
        if (std::memcmp(&file[at], "LIST", 4) == 0)
            fields.push_back(at + 16); // the first label's size
        at += 8 + GetU32(file, at + 4);
    }
    return fields;
}

Bytes PcmFixture()
{
    wave::WaveFile file;
    file.AddChunk("fmt ", wave::PcmFormat(1, 44100, 16));
    Bytes fact;
    wave::PutU32(fact, 200);
    file.AddChunk("fact", fact);
    file.AddChunk("cue ", wave::CueChunk({{1, 10}, {2, 150}}));
    file.AddChunk("LIST", wave::AdtlList({{1, "Start"}, {2, "End"}}));
    file.AddChunk("data", wave::EncodePcm(Pattern(200), 16));
    return file.Build();
}

Bytes AdpcmFixture()
{
    return wave::MakeMsAdpcmWave(wave::Tone(400, 44100, 150, 9000), 1, 44100, 64);
}

} // namespace

class WaveMutation : public SoundChannelTest {};

TEST_F(WaveMutation, DamagedWaveFilesFailOrParseAndStreamCleanly)
{
    TempDir dir;
    std::vector<int16_t> mixed(2 * 1764);

    int parsed = 0, refused = 0;
    for (const Bytes& good : {PcmFixture(), AdpcmFixture()}) {
        MutationPlan plan;
        plan.seed = 23;
        plan.randomCases = 400;
        plan.fields = SizeFields(good);
        const std::vector<Mutant> mutants = Mutants(good, plan);
        for (std::size_t m = 0; m < mutants.size(); ++m) {
            const Mutant& mutant = mutants[m];
            const uint32_t size = uint32_t(mutant.bytes.size());
            // The bytes in a buffer of exactly their size, so reading past
            // them is caught by the address sanitizer.
            std::vector<uint8_t> image(mutant.bytes);
            Q_WaveReader reader;
            int memoryResult = 0;
            AllocationStats stats = Measure([&] { memoryResult = reader.OpenMemory(image.data(), size); });
            // Beyond the bytes themselves only the fixed arrays of labels and cue names.
            EXPECT_LE(stats.largest, std::size_t(size) + 1024) << mutant.what << " from memory";
            if (m % 7 == 0) {
                wave::WriteFile(dir / "m.wav", mutant.bytes);
                Q_WaveReader fileReader;
                int fileResult = 0;
                Q_String name = EnginePath(dir / "m.wav");
                stats = Measure([&] { fileResult = fileReader.OpenFile(name, nullptr); });
                EXPECT_LE(stats.largest, std::size_t(size) + 4096) << mutant.what << " from a file";
                EXPECT_EQ(fileResult, memoryResult) << mutant.what;
            }
            memoryResult == 0 ? ++parsed : ++refused;
            reader.Close();
            if (memoryResult != 0)
                continue;

            channel.image = image.data();
            channel.imageSize = size;
            channel.loop = int32_t(m % 2);
            channel.volume = 1.0f;
            channel.fadeFrom = channel.fadeTo = 1.0f;
            if (channel.Open(1) != 0)
                continue;
            channel.state = Q_SoundChannel::kStarting;
            channel.handle = 1;
            channel.ready = 1;
            for (int pass = 0; pass < 12 && channel.state != Q_SoundChannel::kFree; ++pass) {
                channel.Service();
                DSound_Mix(ds, mixed.data(), 1764);
            }
            channel.Stop(0.0f);
            channel.Service();
            ASSERT_EQ(channel.state, Q_SoundChannel::kFree) << mutant.what;
        }
    }
    EXPECT_GT(parsed, 100);
    EXPECT_GT(refused, 100);
}
