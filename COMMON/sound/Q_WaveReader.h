// Q_WaveReader: parses a RIFF WAVE file, from a file (on disk or in a mounted
// archive) or from a whole file image in memory, and hands out its sample
// data in pieces.  A memory image is never copied: the format, the cue points
// and the sample data are handed out as pointers into it.
//
// Every chunk is checked against the bytes that remain in the file or image
// before it is read or anything is allocated for it: a damaged file fails to
// parse and nothing is read outside it.
#pragma once

#include <cstdint>

#include "Q_Array.h"
#include "Q_File.h"
#include "Q_String.h"
#include "win32/Win32MMSystem.h"

// A label of an "adtl" list: the cue point it names and its text.
struct Q_WaveLabel {
    uint32_t cueId = 0;
    uint32_t textLength = 0;
    uint8_t* text = nullptr; // owned
};

// A cue point's sample position and the text of the label that names it.
struct Q_CueName {
    uint32_t position = 0;
    Q_String name;
};

// A cue point as the "cue " chunk stores it.
struct Q_WaveCuePoint {
    uint32_t id;
    uint32_t position;
    char chunkId[4];
    uint32_t chunkStart;
    uint32_t blockStart;
    uint32_t sampleOffset;
};
static_assert(sizeof(Q_WaveCuePoint) == 24, "a cue point is stored as 24 bytes");

class Q_WaveReader {
  public:
    enum SourceKind : int32_t { kClosed = -1, kMemory = 0, kFile = 1 };

    Q_WaveReader();
    ~Q_WaveReader();
    Q_WaveReader(const Q_WaveReader&) = delete;
    Q_WaveReader& operator=(const Q_WaveReader&) = delete;

    // Parses the image of `size` bytes; 0, 5 (a damaged chunk) or 6 (not a
    // RIFF WAVE file, no format).  Afterwards the cursor stands at the first
    // byte of the data.
    int OpenMemory(const void* image, uint32_t size);
    // Opens the file in the mount (or, for null, on disk and then in the
    // mounted archives) and parses it; 4 when it cannot be opened, else as
    // OpenMemory.  The file stands at the first byte of the data.
    int OpenFile(const Q_String& name, Q_MountHandle mount);

    // The next `count` data bytes of a memory image: a pointer into it.  5
    // (and null) when they would run past the image.
    int ReadMemory(const uint8_t** data, uint32_t count);
    // Reads the next `count` data bytes of a file; 5 when not all were read.
    int ReadFile(void* buffer, uint32_t count);
    // Back to the first data byte: 1, or 2 for a closed reader.
    int Rewind();
    // Moves to the given position within the data; 0, or 5 when the file
    // cannot seek there (nothing changes then).
    int SeekData(uint32_t position);
    int Finish();
    void Close();

    // Joins cue points and labels into the cue names.
    void NameCuePoints();

    SourceKind GetSourceKind() const { return m_sourceKind; }
    uint32_t GetRiffSize() const { return m_riffSize; }
    uint32_t GetDataOffset() const { return m_dataOffset; }
    uint32_t GetDataSize() const { return m_dataSize; }
    uint32_t GetDataPosition() const { return m_dataPosition; }
    uint32_t GetFormatOffset() const { return m_formatOffset; }
    uint32_t GetFormatSize() const { return m_formatSize; }
    // The "fmt " chunk's bytes; null before a format was read.  A PCM format
    // may be only 16 bytes long: read cbSize only for other formats.
    const WAVEFORMATEX* GetFormat() const { return reinterpret_cast<const WAVEFORMATEX*>(m_format); }
    // The format's samples per block (the word at offset 18), 1 for a format
    // chunk too short to have one (PCM, one frame per block).
    uint32_t GetSamplesPerBlock() const { return m_samplesPerBlock; }
    uint32_t GetFactOffset() const { return m_factOffset; }
    uint32_t GetFactSize() const { return m_factSize; }
    uint32_t GetFactSampleCount() const { return m_factSampleCount; }
    uint32_t GetListOffset() const { return m_listOffset; }
    uint32_t GetListSize() const { return m_listSize; }
    uint32_t GetCueCount() const { return m_cueCount; }
    Q_WaveCuePoint GetCuePoint(uint32_t index) const;
    const Q_Array<Q_WaveLabel*>& GetLabels() const { return m_labels; }
    const Q_Array<Q_CueName>& GetCueNames() const { return m_cueNames; }
    const Q_String& GetFileName() const { return m_fileName; }

  private:
    int Parse();
    int ReadList(uint32_t offset, uint32_t size);
    // Reads bytes at an absolute position of the file or image; 0 when they
    // are not all there.
    int ReadAt(uint32_t position, void* buffer, uint32_t count);

    uint32_t m_riffSize = 0;
    uint32_t m_dataOffset = 0;
    uint32_t m_dataSize = 0;
    uint32_t m_dataPosition = 0;
    uint32_t m_formatOffset = 0;
    uint32_t m_formatSize = 0;
    const uint8_t* m_format = nullptr;
    uint32_t m_samplesPerBlock = 0;
    uint32_t m_listOffset = 0;
    uint32_t m_listSize = 0;
    Q_Array<Q_WaveLabel*> m_labels;
    Q_Array<Q_CueName> m_cueNames;
    uint32_t m_cueOffset = 0;
    uint32_t m_cueSize = 0;
    uint32_t m_cueCount = 0;
    const uint8_t* m_cuePoints = nullptr;
    uint32_t m_factOffset = 0;
    uint32_t m_factSize = 0;
    uint32_t m_factSampleCount = 0;
    SourceKind m_sourceKind = kClosed;
    Q_String m_fileName;
    Q_File m_file;
    const uint8_t* m_image = nullptr;
    uint32_t m_cursor = 0;

    // Where the bytes come from: the image's size or the file's length.
    uint32_t m_sourceSize = 0;
    // The copies a file source owns.
    uint8_t* m_formatCopy = nullptr;
    uint8_t* m_cueCopy = nullptr;
};
