/*
 * Checks the wave writer's PCM and MS ADPCM output, its cue and label chunks and its file output
 * against sizes and offsets worked out from the RIFF layout. Chunks have an 8-byte header of ID
 * and size, so the offsets are sums of earlier headers and bodies. U32 and U16 read the
 * little-endian fields.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "TempDir.h"
#include "WaveWriter.h"

namespace {

uint32_t U32(const wave::Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

uint16_t U16(const wave::Bytes& b, size_t at)
{
    return uint16_t(b[at] | b[at + 1] << 8);
}

} // namespace

TEST(WaveWriter, WritesAPcmFileWithTheRiffHeaderFormatAndData)
{
    wave::Bytes file = wave::MakePcmWave({1, -1, 256}, 1, 44100, 16);
    ASSERT_EQ(file.size(), 12u + 8 + 16 + 8 + 6);
    EXPECT_EQ(std::memcmp(file.data(), "RIFF", 4), 0);
    // The RIFF size leaves out the ID and the size field itself.
    EXPECT_EQ(U32(file, 4), file.size() - 8);
    EXPECT_EQ(std::memcmp(file.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(U32(file, 16), 16u);
    EXPECT_EQ(U16(file, 20), 1);      // PCM
    // 44100 frames of one 2-byte sample.
    EXPECT_EQ(U32(file, 28), 88200u); // bytes per second
    EXPECT_EQ(U16(file, 32), 2);      // block align
    EXPECT_EQ(std::memcmp(file.data() + 36, "data", 4), 0);
    EXPECT_EQ(U32(file, 40), 6u);
    EXPECT_EQ(U16(file, 44), 1);
    EXPECT_EQ(U16(file, 46), 0xFFFF);
}

TEST(WaveWriter, WritesEightBitSamplesCentredOn128)
{
    // Keeps the high byte and adds 128, so 256 becomes 129 and the extremes become 0 and 255.
    EXPECT_EQ(wave::EncodePcm({0, -32768, 32767, 256}, 8), (wave::Bytes{128, 0, 255, 129}));
}

TEST(WaveWriter, LaysOutMsAdpcmBlocksWithTheStandardCoefficients)
{
    // A block header takes 7 bytes per channel and already holds two samples; the rest holds two
    // samples per byte. For mono that is (1024 - 7) * 2 + 2 = 2036. Thirteen bytes cannot hold a
    // stereo header of 14, hence 0.
    EXPECT_EQ(wave::MsAdpcmSamplesPerBlock(1, 1024), 2036);
    EXPECT_EQ(wave::MsAdpcmSamplesPerBlock(2, 2048), 2036);
    EXPECT_EQ(wave::MsAdpcmSamplesPerBlock(2, 13), 0);
    wave::Bytes format = wave::MsAdpcmFormat(1, 22050, 256);
    ASSERT_EQ(format.size(), 50u);
    EXPECT_EQ(U16(format, 16), 32);  // cbSize
    EXPECT_EQ(U16(format, 18), 500); // samples per block
    EXPECT_EQ(U16(format, 20), 7);
    // Coefficient pairs start at 22 and take 4 bytes each, so the second pair is at 26.
    EXPECT_EQ(int16_t(U16(format, 28)), -256); // second pair's second coefficient

    std::vector<int16_t> decoded;
    wave::Bytes data = wave::EncodeMsAdpcm(wave::Tone(300, 22050, 600, 8000), 1, 256, &decoded);
    EXPECT_EQ(data.size(), 2u * 256); // 600 frames in two blocks of 500
    EXPECT_EQ(decoded.size(), 1000u);
    wave::Bytes file = wave::MakeMsAdpcmWave(wave::Tone(300, 22050, 600, 8000), 1, 22050, 256);
    EXPECT_EQ(std::memcmp(file.data() + 12 + 8 + 50, "fact", 4), 0);
    // The fact chunk keeps the true length of 600, while decoding gives 1000 frames because the
    // last block is filled up.
    EXPECT_EQ(U32(file, 12 + 8 + 50 + 8), 600u);
}

TEST(WaveWriter, WritesCuePointsAndLabels)
{
    wave::Bytes cue = wave::CueChunk({{1, 100}, {2, 200}});
    ASSERT_EQ(cue.size(), 4u + 2 * 24);
    EXPECT_EQ(U32(cue, 0), 2u);
    EXPECT_EQ(U32(cue, 28), 2u);        // second id
    EXPECT_EQ(U32(cue, 28 + 20), 200u); // its sample offset
    wave::Bytes list = wave::AdtlList({{2, "Go"}});
    EXPECT_EQ(list.size(), 4u + 8 + 4 + 3);
    // The label's size counts its 4-byte ID and "Go" with its NUL.
    EXPECT_EQ(U32(list, 8), 7u);
}

TEST(WaveWriter, WritesFilesIntoNewFolders)
{
    TempDir dir;
    // The test does not create the Sound folder, so the writer has to.
    EXPECT_TRUE(wave::WriteFile(dir / "Sound" / "a.wav", {1, 2, 3}));
    EXPECT_EQ(std::filesystem::file_size(dir / "Sound" / "a.wav"), 3u);
}
