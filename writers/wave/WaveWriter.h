// Writes RIFF WAVE sound files for test fixtures and the demo data folder:
// 8- and 16-bit PCM and 4-bit MS ADPCM, mono or stereo, and any extra chunk a
// fixture needs ("fact", "cue ", "LIST"/"adtl", unknown ones, damaged ones).
// Independent of the engine: plain C++ over the standard library.
//
// Layout written (little-endian): "RIFF", u32 size of the rest, "WAVE", then
// the chunks in the order added, each a 4-byte id, u32 size and the bytes.  No
// pad byte follows a chunk of odd size unless the fixture adds one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace wave {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatMsAdpcm = 2;

// Little-endian appenders for fixtures that lay out bytes by hand.
void PutU8(Bytes& out, uint32_t value);
void PutU16(Bytes& out, uint32_t value);
void PutU32(Bytes& out, uint32_t value);
void PutId(Bytes& out, const char* id); // four bytes
void PutBytes(Bytes& out, const Bytes& bytes);

// A WAVE file built from its chunks.
class WaveFile {
  public:
    // Appends a chunk: id, the data's size, the data.
    void AddChunk(const char* id, const Bytes& data);
    // Appends a chunk header with a size that need not match the data that
    // follows (for damaged files).
    void AddChunkWithSize(const char* id, uint32_t size, const Bytes& data);
    // Appends bytes as they are (a pad byte, garbage).
    void AddRaw(const Bytes& bytes);
    // Replaces the RIFF size field (normally the file length - 8).
    void SetRiffSize(uint32_t size);
    // Replaces the form type (normally "WAVE").
    void SetFormType(const char* type);

    Bytes Build() const;

  private:
    Bytes m_body;
    bool m_riffSizeSet = false;
    uint32_t m_riffSize = 0;
    std::string m_formType = "WAVE";
};

// "fmt " chunk contents.
Bytes PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits);
// With the standard seven coefficient pairs: 50 bytes.
Bytes MsAdpcmFormat(uint16_t channels, uint32_t rate, uint16_t blockAlign);
// Any format record: the 18-byte header (cbSize = extra's size) and extra.
Bytes FormatRecord(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t avgBytes, uint16_t blockAlign,
                   uint16_t bits, const Bytes& extra);

// Frames of an MS ADPCM block of blockAlign bytes.
uint16_t MsAdpcmSamplesPerBlock(uint16_t channels, uint16_t blockAlign);

// Interleaved 16-bit samples as PCM data of 8 or 16 bits.
Bytes EncodePcm(const std::vector<int16_t>& samples, uint16_t bits);
// Interleaved 16-bit samples as MS ADPCM blocks; the last block is padded with
// silence.  `decoded`, when given, receives what a decoder gives back for the
// whole blocks (the padding included).
Bytes EncodeMsAdpcm(const std::vector<int16_t>& samples, uint16_t channels, uint16_t blockAlign,
                    std::vector<int16_t>* decoded = nullptr);

// Whole files: "fmt " and "data" (and "fact" for MS ADPCM, with the frame count).
Bytes MakePcmWave(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate, uint16_t bits);
Bytes MakeMsAdpcmWave(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate,
                      uint16_t blockAlign, std::vector<int16_t>* decoded = nullptr);

// A cue point and a label of an "adtl" list.
struct CuePoint {
    uint32_t id;
    uint32_t sampleOffset;
};
struct Label {
    uint32_t cueId;
    std::string text; // written with a terminating zero byte
};
Bytes CueChunk(const std::vector<CuePoint>& points);
// The LIST chunk's contents: "adtl" and one "labl" sub-chunk per label.
Bytes AdtlList(const std::vector<Label>& labels);

// A sine tone: frames x channels interleaved samples, every channel the same.
std::vector<int16_t> Tone(double frequency, uint32_t rate, uint32_t frames, double amplitude,
                          uint16_t channels = 1);

// Writes the bytes to a file, creating its folders; false on any failure.
bool WriteFile(const std::filesystem::path& path, const Bytes& bytes);

} // namespace wave
