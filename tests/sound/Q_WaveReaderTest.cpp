/*
 * Opens small WAVE images with Q_WaveReader and checks what it reports, often twice, from memory
 * and from a file, so that both sources must give the same answers. The images are put together
 * chunk by chunk, which lets a test break one size or count and leave the rest valid. In the
 * results checked here 0 is success, 4 a missing file, 5 a damaged chunk or a read past the end,
 * and 6 an image that is no usable RIFF WAVE. Rewind differs: it gives 1 on success and 2 on a
 * closed reader.
 */
#include <gtest/gtest.h>

#include "Q_WaveReader.h"
#include "SoundTestSupport.h"
#include "TempDir.h"
#include "WaveWriter.h"

using wave::Bytes;

namespace {

// Gives a lone count as chunk bytes, so that a test can append fewer records than the count
// claims.
Bytes U32Bytes(uint32_t value)
{
    Bytes out;
    wave::PutU32(out, value);
    return out;
}

// A small PCM file with the chunks a test adds before "data".
Bytes FileWith(const std::vector<std::pair<const char*, Bytes>>& before, const Bytes& data = Bytes(10, 7))
{
    wave::WaveFile file;
    // The format comes first and the data last, so an added chunk moves the data offset by its
    // size plus 8 header bytes.
    file.AddChunk("fmt ", wave::PcmFormat(1, 44100, 16));
    for (const auto& chunk : before)
        file.AddChunk(chunk.first, chunk.second);
    file.AddChunk("data", data);
    return file.Build();
}

// Parses the image both ways: from memory and from a file.
struct BothWays {
    int memoryResult, fileResult;
    Q_WaveReader memory, file;
    // A member rather than a local of the constructor, because the tests go on reading the file
    // after the constructor returns.
    TempDir dir;
    explicit BothWays(const Bytes& image)
    {
        // The memory reader points into the image, so the caller's bytes must stay alive while
        // format or data are read through it.
        memoryResult = memory.OpenMemory(image.data(), uint32_t(image.size()));
        wave::WriteFile(dir / "sound.wav", image);
        fileResult = file.OpenFile(EnginePath(dir / "sound.wav"), nullptr);
    }
};

} // namespace

TEST(Q_WaveReader, ParsesFormatAndDataFromMemoryAndFromAFile)
{
    // Four 16-bit samples over two channels: two frames, 8 data bytes.
    Bytes image = wave::MakePcmWave({1, 2, 3, 4}, 2, 22050, 16);
    BothWays both(image);
    ASSERT_EQ(both.memoryResult, 0);
    ASSERT_EQ(both.fileResult, 0);
    for (Q_WaveReader* r : {&both.memory, &both.file}) {
        // 12 bytes of RIFF header, 8 + 16 for "fmt " and 8 for the header of "data" make 44.
        EXPECT_EQ(r->GetDataOffset(), 44u);
        EXPECT_EQ(r->GetDataSize(), 8u);
        EXPECT_EQ(r->GetDataPosition(), 0u);
        ASSERT_NE(r->GetFormat(), nullptr);
        EXPECT_EQ(r->GetFormat()->nChannels, 2);
        EXPECT_EQ(r->GetFormat()->nSamplesPerSec, 22050u);
        EXPECT_EQ(r->GetFormatSize(), 16u);
        EXPECT_EQ(r->GetSamplesPerBlock(), 1u); // PCM: one frame per block
        // The RIFF size leaves out its own id and size field, hence the 8.
        EXPECT_EQ(r->GetRiffSize(), image.size() - 8);
    }
    // The memory source hands out pointers into the image, never copies.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(both.memory.GetFormat()), image.data() + 20);
    const uint8_t* data = nullptr;
    EXPECT_EQ(both.memory.ReadMemory(&data, 4), 0);
    EXPECT_EQ(data, image.data() + 44);
    EXPECT_EQ(both.memory.GetDataPosition(), 4u);
    uint8_t read[8];
    EXPECT_EQ(both.file.ReadFile(read, 8), 0);
    // Samples are stored low byte first, so index 2 is the low byte of the second sample.
    EXPECT_EQ(read[2], 2);
    EXPECT_EQ(both.file.ReadFile(read, 1), 5); // the file has ended
    EXPECT_EQ(both.file.Rewind(), 1);
    EXPECT_EQ(both.file.ReadFile(read, 2), 0);
    EXPECT_EQ(read[0], 1);
    // The offset counts bytes from the start of the data: 6 skips three samples and lands on the
    // fourth, whose low byte is 4.
    EXPECT_EQ(both.file.SeekData(6), 0);
    EXPECT_EQ(both.file.ReadFile(read, 2), 0);
    EXPECT_EQ(read[0], 4);
}

TEST(Q_WaveReader, KeepsMsAdpcmSamplesPerBlockAndTheFactCount)
{
    Bytes image = wave::MakeMsAdpcmWave(wave::Tone(440, 22050, 700, 5000), 1, 22050, 256);
    Q_WaveReader reader;
    ASSERT_EQ(reader.OpenMemory(image.data(), uint32_t(image.size())), 0);
    // A mono MS ADPCM block has a 7-byte header that holds two samples, then two samples per byte:
    // (256 - 7) * 2 + 2 = 500. The 700 samples therefore fill two blocks, 512 bytes, and the fact
    // count is what tells the real length from the 1000 samples the blocks can hold.
    EXPECT_EQ(reader.GetSamplesPerBlock(), 500u);
    EXPECT_EQ(reader.GetFactSampleCount(), 700u);
    EXPECT_EQ(reader.GetFactSize(), 4u);
    EXPECT_EQ(reader.GetFormatSize(), 50u);
    EXPECT_EQ(reader.GetDataSize(), 512u);
}

TEST(Q_WaveReader, RefusesWhatIsNotARiffWaveFile)
{
    Bytes good = wave::MakePcmWave({0, 0}, 1, 44100, 16);
    Bytes notRiff = good;
    notRiff[0] = 'X';
    Bytes notWave = good;
    notWave[11] = 'X';
    // One byte short of the 12-byte RIFF header.
    Bytes header(good.begin(), good.begin() + 11);
    wave::WaveFile noFormat;
    noFormat.AddChunk("data", Bytes(4));
    wave::WaveFile shortFormat;
    // A PCM format needs 16 bytes. With 10, the chunk is intact but cannot be used, so the answer
    // is 6 and not 5.
    shortFormat.AddChunk("fmt ", Bytes(10));
    shortFormat.AddChunk("data", Bytes(4));
    for (const Bytes& image : {notRiff, notWave, header, noFormat.Build(), shortFormat.Build()}) {
        BothWays both(image);
        EXPECT_EQ(both.memoryResult, 6);
        EXPECT_EQ(both.fileResult, 6);
    }
}

TEST(Q_WaveReader, FailsDamagedChunksWithoutReadingPastTheEnd)
{
    struct Case {
        const char* what;
        Bytes image;
        int expected;
    };
    std::vector<Case> cases;
    {
        wave::WaveFile f;
        f.AddChunk("fmt ", wave::PcmFormat(1, 44100, 16));
        f.AddChunkWithSize("data", 1000, Bytes(10));
        cases.push_back({"data past the end", f.Build(), 5});
    }
    {
        wave::WaveFile f;
        // The size is close to the 32-bit limit: the format starts at offset 20, and 20 +
        // 0xFFFFFFF0 wraps to 4, so an end computed in 32 bits would look valid.
        f.AddChunkWithSize("fmt ", 0xFFFFFFF0u, wave::PcmFormat(1, 44100, 16));
        cases.push_back({"format past the end", f.Build(), 5});
    }
    {
        Bytes image = wave::MakePcmWave(std::vector<int16_t>(100, 1), 1, 44100, 16);
        // The header still claims 200 data bytes, but 150 are left.
        image.resize(image.size() - 50);
        cases.push_back({"truncated data", image, 5});
    }
    cases.push_back({"fact of 8 bytes", FileWith({{"fact", Bytes(8)}}), 5});
    {
        Bytes cue = U32Bytes(3); // three points claimed, one stored
        Bytes one = wave::CueChunk({{1, 5}});
        // Skips the count of the one-point chunk and keeps its record, so the 3 above stands
        // before a single point.
        cue.insert(cue.end(), one.begin() + 4, one.end());
        cases.push_back({"cue count past its chunk", FileWith({{"cue ", cue}}), 5});
    }
    cases.push_back({"cue without a count", FileWith({{"cue ", Bytes(2)}}), 5});
    {
        wave::WaveFile f;
        f.AddChunk("fmt ", wave::PcmFormat(1, 44100, 16));
        f.AddChunk("data", Bytes(4));
        // The list follows the data, so the walk must go on after "data" to find the damage.
        f.AddChunkWithSize("LIST", 400, Bytes(8));
        cases.push_back({"list past the end", f.Build(), 5});
    }
    {
        // An unknown chunk past the end only ends the walk.
        wave::WaveFile f;
        f.AddChunk("fmt ", wave::PcmFormat(1, 44100, 16));
        f.AddChunk("data", Bytes(4));
        f.AddChunkWithSize("junk", 0xFFFFFFFFu, Bytes(3));
        cases.push_back({"unknown chunk past the end", f.Build(), 0});
    }
    {
        // A RIFF size beyond the file: the walk stops where the file does.
        wave::WaveFile f;
        f.AddChunk("fmt ", wave::PcmFormat(1, 44100, 16));
        f.AddChunk("data", Bytes(4));
        // Five bytes are too few for an 8-byte chunk header.
        f.AddRaw(Bytes(5, 0));
        f.SetRiffSize(0xFFFFFFF0u);
        cases.push_back({"RIFF size past the end", f.Build(), 0});
    }
    for (const Case& c : cases) {
        BothWays both(c.image);
        EXPECT_EQ(both.memoryResult, c.expected) << c.what;
        EXPECT_EQ(both.fileResult, c.expected) << c.what;
    }
}

TEST(Q_WaveReader, SkipsUnknownChunksAndListsOfOtherTypes)
{
    Bytes info;
    wave::PutId(info, "INFO");
    wave::PutId(info, "INAM");
    wave::PutU32(info, 4);
    wave::PutId(info, "Song");
    Bytes image = FileWith({{"junk", Bytes(13, 0xEE)}, {"LIST", info}});
    BothWays both(image);
    ASSERT_EQ(both.memoryResult, 0);
    ASSERT_EQ(both.fileResult, 0);
    // The 13-byte chunk counts as 13, with no pad byte. With the 16 bytes of the list the sum is
    // 89.
    uint32_t expectedOffset = 12 + 8 + 16 + 8 + 13 + 8 + uint32_t(info.size()) + 8;
    EXPECT_EQ(both.memory.GetDataOffset(), expectedOffset);
    EXPECT_EQ(both.file.GetDataOffset(), expectedOffset);
    // The size is kept for a list of another type too, and includes its four-byte type id.
    EXPECT_EQ(both.memory.GetListSize(), info.size());
    EXPECT_EQ(both.memory.GetLabels().GetCount(), 0u);
}

TEST(Q_WaveReader, NamesCuePointsWithTheirLabels)
{
    // The labels come in the opposite order to the points, so pairing them by index instead of by
    // cue id would fail the checks below.
    Bytes image = FileWith({{"cue ", wave::CueChunk({{7, 100}, {9, 2500}})},
                            {"LIST", wave::AdtlList({{9, "Loop end"}, {7, "Loop start"}})}});
    BothWays both(image);
    ASSERT_EQ(both.fileResult, 0);
    ASSERT_EQ(both.memoryResult, 0);
    for (Q_WaveReader* r : {&both.file, &both.memory}) {
        EXPECT_EQ(r->GetCueCount(), 2u);
        // Cue points keep the order of the file.
        EXPECT_EQ(r->GetCuePoint(1).sampleOffset, 2500u);
        ASSERT_EQ(r->GetLabels().GetCount(), 2u);
        const auto& names = r->GetCueNames();
        ASSERT_EQ(names.GetCount(), 2u);
        // Entry j belongs to label j.
        EXPECT_EQ(names[0].position, 2500u);
        EXPECT_TRUE(names[0].name == Q_String("Loop end"));
        EXPECT_EQ(names[1].position, 100u);
        EXPECT_TRUE(names[1].name == Q_String("Loop start"));
    }
}

TEST(Q_WaveReader, StopsReadingLabelsAtADamagedSubChunk)
{
    Bytes list = wave::AdtlList({{1, "One"}});
    wave::PutId(list, "labl");
    wave::PutU32(list, 2); // shorter than its cue id
    wave::PutU16(list, 0);
    Bytes longer = wave::AdtlList({{1, "One"}});
    wave::PutId(longer, "labl");
    wave::PutU32(longer, 5000); // past the list
    wave::PutU32(longer, 2);
    for (const Bytes& l : {list, longer}) {
        BothWays both(FileWith({{"LIST", l}}));
        ASSERT_EQ(both.memoryResult, 0);
        ASSERT_EQ(both.fileResult, 0);
        // The damage ends the label walk but does not fail the open: the label read before it
        // stays.
        EXPECT_EQ(both.memory.GetLabels().GetCount(), 1u);
        EXPECT_EQ(both.file.GetLabels().GetCount(), 1u);
    }
}

TEST(Q_WaveReader, ReportsAMissingFileAndARewindOfAClosedReader)
{
    TempDir dir;
    Q_WaveReader reader;
    EXPECT_EQ(reader.OpenFile(EnginePath(dir / "missing.wav"), nullptr), 4);
    EXPECT_EQ(reader.Rewind(), 2);
    Bytes image = wave::MakePcmWave({1, 2}, 1, 44100, 16);
    ASSERT_EQ(reader.OpenMemory(image.data(), uint32_t(image.size())), 0);
    EXPECT_EQ(reader.Finish(), 0);
    EXPECT_EQ(reader.GetSourceKind(), Q_WaveReader::kClosed);
    EXPECT_EQ(reader.GetFormat(), nullptr);
    EXPECT_EQ(reader.Rewind(), 2);
}

TEST(Q_WaveReader, NeverHandsOutMemoryPastTheImage)
{
    Bytes image = wave::MakePcmWave({1, 2}, 1, 44100, 16);
    Q_WaveReader reader;
    ASSERT_EQ(reader.OpenMemory(image.data(), uint32_t(image.size())), 0);
    // Starts as a non-null value, so the null below proves that the refused read cleared it.
    const uint8_t* data = reinterpret_cast<const uint8_t*>(1);
    // The data has 4 bytes. A request for 5 is refused as a whole and does not move the position,
    // as the read of 4 after it shows.
    EXPECT_EQ(reader.ReadMemory(&data, 5), 5);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(reader.ReadMemory(&data, 4), 0);
    EXPECT_EQ(reader.OpenMemory(nullptr, 100), 6);
}
