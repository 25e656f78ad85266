/*
 * Finds the chunks of a RIFF WAVE source, then hands out the bytes of its data chunk in order.
 * Both open calls set the source kind and size before Parse, because ReadAt depends on them, and
 * then join cue points to labels. With a memory image, the format, cue points and data are
 * pointers into the caller's image, which must outlive their use; with a file, the format and cue
 * points are copies owned here. Each open begins with Close, which drops the previous source.
 */
#include "Q_WaveReader.h"

#include <cstring>

namespace {

constexpr uint32_t kInitialArraySize = 4;
constexpr uint32_t kArrayGrowth = 4;
constexpr uint32_t kHeaderBytes = 12;
constexpr uint32_t kChunkHeaderBytes = 8;

// RIFF numbers are little-endian and may lie at any address, so the value is built byte by byte:
// F4 03 00 00 gives 1012.
uint32_t U32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool IsId(const uint8_t* p, const char* id)
{
    return std::memcmp(p, id, 4) == 0;
}

} // namespace

Q_WaveReader::Q_WaveReader()
    : m_labels(kInitialArraySize, kArrayGrowth), m_cueNames(kInitialArraySize, kArrayGrowth)
{
    m_labels.Reset();
    m_cueNames.Reset();
}

Q_WaveReader::~Q_WaveReader()
{
    Close();
}

// The count is compared with what is left, because adding it to position could overflow. The
// result is 1 or 0, not a result code. For a file the call moves the file position.
int Q_WaveReader::ReadAt(uint32_t position, void* buffer, uint32_t count)
{
    if (position > m_sourceSize || count > m_sourceSize - position)
        return 0;
    if (m_sourceKind == kMemory) {
        std::memcpy(buffer, m_image + position, count);
        return 1;
    }
    return m_file.Seek(position) && m_file.Read(buffer, 1, count);
}

int Q_WaveReader::OpenMemory(const void* image, uint32_t size)
{
    Close();
    if (!image)
        return 6;
    m_image = static_cast<const uint8_t*>(image);
    m_sourceSize = size;
    m_sourceKind = kMemory;
    // A failed parse leaves what it has read in place until the next Close.
    int result = Parse();
    if (result != 0)
        return result;
    NameCuePoints();
    m_dataPosition = 0;
    // m_cursor counts from the start of the image, m_dataPosition from the start of the data.
    m_cursor = m_dataOffset;
    return 0;
}

int Q_WaveReader::OpenFile(const Q_String& name, Q_MountHandle mount)
{
    Close();
    int opened = mount ? m_file.OpenReadIn(name, mount) : m_file.OpenRead(name);
    if (!opened)
        return 4;
    m_fileName = name;
    m_sourceKind = kFile;
    uint64_t size = 0;
    if (!m_file.GetSize64(size))
        return 5;
    // Offsets in a WAVE file are 32-bit: anything past 4 GiB is not part of it.
    m_sourceSize = size > UINT32_MAX ? UINT32_MAX : uint32_t(size);
    int result = Parse();
    if (result != 0)
        return result;
    NameCuePoints();
    m_dataPosition = 0;
    // Parsing has left the file position elsewhere, and ReadFile reads on from wherever it stands.
    if (!m_file.Seek(m_dataOffset))
        return 5;
    return 0;
}

int Q_WaveReader::Parse()
{
    uint8_t header[kHeaderBytes] = {};
    if (!ReadAt(0, header, kHeaderBytes) || !IsId(header, "RIFF") || !IsId(header + 8, "WAVE"))
        return 6;
    m_riffSize = U32(header + 4);

    uint32_t position = kHeaderBytes;
    // The RIFF size leaves out the first 8 bytes, so the contents end at m_riffSize + 8 and the
    // last 8-byte chunk header can start at m_riffSize.
    while (position <= m_riffSize) {
        uint8_t chunk[kChunkHeaderBytes];
        // The walk ends where no further chunk header fits in the file.
        if (m_sourceSize - position < kChunkHeaderBytes || !ReadAt(position, chunk, kChunkHeaderBytes))
            break;
        position += kChunkHeaderBytes;
        const uint32_t size = U32(chunk + 4);
        // The header just read lies within the source, so position is at most m_sourceSize and the
        // subtraction cannot wrap.
        const uint32_t remaining = m_sourceSize - position;
        const bool known = IsId(chunk, "fmt ") || IsId(chunk, "fact") || IsId(chunk, "data") ||
                           IsId(chunk, "cue ") || IsId(chunk, "LIST");
        if (size > remaining) {
            // A chunk the reader needs that runs past the end is damage; an
            // unknown one there only ends the walk.
            if (known)
                return 5;
            break;
        }
        if (IsId(chunk, "fmt ")) {
            m_formatOffset = position;
            m_formatSize = size;
            if (m_sourceKind == kMemory) {
                m_format = m_image + position;
            } else {
                // A repeated format chunk replaces the copy of the earlier one.
                delete[] m_formatCopy;
                m_formatCopy = new uint8_t[size ? size : 1];
                m_format = m_formatCopy;
                if (!ReadAt(position, m_formatCopy, size))
                    return 5;
            }
        } else if (IsId(chunk, "fact")) {
            m_factOffset = position;
            m_factSize = size;
            if (size != 4)
                return 5;
            uint8_t count[4];
            if (!ReadAt(position, count, 4))
                return 5;
            m_factSampleCount = U32(count);
        } else if (IsId(chunk, "data")) {
            m_dataOffset = position;
            m_dataSize = size;
        } else if (IsId(chunk, "cue ")) {
            m_cueOffset = position;
            m_cueSize = size;
            uint8_t count[4];
            if (size < 4 || !ReadAt(position, count, 4))
                return 5;
            uint32_t cueCount = U32(count);
            // Dividing the room, rather than multiplying the count, rejects a count whose size in
            // bytes would overflow 32 bits, so the product below is exact.
            if (cueCount > (size - 4) / sizeof(Q_WaveCuePoint))
                return 5;
            uint32_t bytes = cueCount * uint32_t(sizeof(Q_WaveCuePoint));
            m_cueCount = cueCount;
            if (m_sourceKind == kMemory) {
                // The entries are kept as raw bytes, perhaps unaligned; GetCuePoint copies one out
                // before its fields are used.
                m_cuePoints = m_image + position + 4;
            } else {
                delete[] m_cueCopy;
                m_cueCopy = new uint8_t[bytes ? bytes : 1];
                m_cuePoints = m_cueCopy;
                if (!ReadAt(position + 4, m_cueCopy, bytes))
                    return 5;
            }
        } else if (IsId(chunk, "LIST")) {
            m_listOffset = position;
            m_listSize = size;
            if (!ReadList(position, size))
                return 5;
        }
        position += size;
    }

    // Nothing can be played without a format.
    if (!m_format || m_formatSize < WAVE_PCM_FORMAT_BYTES)
        return 6;
    // The two bytes after the 18 of WAVEFORMATEX hold the samples per block in an ADPCM format: F4
    // 03 gives 1012. A shorter record has no such field and counts one sample per block.
    if (m_formatSize >= 20)
        m_samplesPerBlock = uint32_t(m_format[18] | (m_format[19] << 8));
    else
        m_samplesPerBlock = 1;
    return 0;
}

// Returns 0 only when a read fails. A list of another type, or one with a malformed entry, gives
// 1, so the sound can still be opened.
int Q_WaveReader::ReadList(uint32_t offset, uint32_t size)
{
    uint8_t type[4];
    if (size < 4)
        return 1; // no list type: nothing to read
    if (!ReadAt(offset, type, 4))
        return 0;
    if (!IsId(type, "adtl"))
        return 1;
    // Every sub-chunk becomes a label, whatever its id.  One that does not fit
    // in the list ends the labels: they are not needed to play the sound.
    uint32_t consumed = 4;
    while (consumed < size) {
        uint8_t sub[12];
        if (size - consumed < sizeof(sub) || !ReadAt(offset + consumed, sub, sizeof(sub)))
            break;
        // The size covers the cue id and the text: 10 means 6 bytes of text and 18 bytes to the
        // next entry. At least 12 bytes are left here, so subtracting 8 cannot wrap.
        uint32_t subSize = U32(sub + 4);
        if (subSize < 4 || subSize > size - consumed - 8)
            break;
        Q_WaveLabel* label = new Q_WaveLabel;
        label->cueId = U32(sub + 8);
        label->textLength = subSize - 4;
        label->text = new uint8_t[label->textLength ? label->textLength : 1];
        // The label is not in m_labels yet, so Close would not find it and it is freed here.
        if (!ReadAt(offset + consumed + 12, label->text, label->textLength)) {
            delete[] label->text;
            delete label;
            return 0;
        }
        m_labels.Add(label);
        consumed += subSize + 8;
    }
    return 1;
}

// An index out of range gives a point filled with zeros, not an error.
Q_WaveCuePoint Q_WaveReader::GetCuePoint(uint32_t index) const
{
    Q_WaveCuePoint point{};
    if (m_cuePoints && index < m_cueCount)
        std::memcpy(&point, m_cuePoints + index * sizeof(Q_WaveCuePoint), sizeof(point));
    return point;
}

// Runs after the whole walk, since the labels may stand before or after the cue chunk. The first
// label with the cue's id is taken, and the name is stored under that label's index, so m_cueNames
// lines up with m_labels. Of two cues with the same id, the later one overwrites the entry.
void Q_WaveReader::NameCuePoints()
{
    for (uint32_t i = 0; i < m_cueCount; ++i) {
        Q_WaveCuePoint point = GetCuePoint(i);
        for (uint32_t j = 0; j < m_labels.GetCount(); ++j) {
            const Q_WaveLabel* label = m_labels[j];
            if (label->cueId != point.id)
                continue;
            Q_CueName* name = m_cueNames.ElementAt(j);
            name->position = point.sampleOffset;
            name->name.AssignAnsi(reinterpret_cast<const char*>(label->text), label->textLength);
            break;
        }
    }
}

// The limit is the end of the image, not of the data chunk, so the caller keeps count within the
// data size. The pointer lasts as long as the image. A failure leaves both positions unchanged.
int Q_WaveReader::ReadMemory(const uint8_t** data, uint32_t count)
{
    if (m_sourceKind != kMemory || m_cursor > m_sourceSize || count > m_sourceSize - m_cursor) {
        *data = nullptr;
        return 5;
    }
    *data = m_image + m_cursor;
    m_cursor += count;
    m_dataPosition += count;
    return 0;
}

// Reads from the present file position without a seek, so Rewind or SeekData has to place it when
// the reading does not simply go on.
int Q_WaveReader::ReadFile(void* buffer, uint32_t count)
{
    if (m_sourceKind != kFile || !m_file.Read(buffer, 1, count))
        return 5;
    m_dataPosition += count;
    return 0;
}

int Q_WaveReader::Rewind()
{
    if (m_sourceKind == kClosed)
        return 2;
    m_dataPosition = 0;
    if (m_sourceKind == kFile)
        m_file.Seek(m_dataOffset);
    else
        m_cursor = m_dataOffset;
    return 1;
}

// The position is not compared with the data size here; Q_SoundChannel::SeekToTime does that
// before it calls.
int Q_WaveReader::SeekData(uint32_t position)
{
    uint64_t target = uint64_t(m_dataOffset) + position;
    if (m_sourceKind == kMemory) {
        // A target beyond 32 bits is held at the top, so it cannot wrap round to an early place in
        // the image.
        m_cursor = target > UINT32_MAX ? UINT32_MAX : uint32_t(target);
    } else if (m_sourceKind == kFile) {
        if (!m_file.Seek(target))
            return 5;
    } else {
        return 2;
    }
    m_dataPosition = position;
    return 0;
}

int Q_WaveReader::Finish()
{
    Close();
    return 0;
}

// Only the copies are deleted: m_format and m_cuePoints may point into the caller's image and are
// just cleared. The labels are freed one by one before the array is reset, because it holds plain
// pointers. Deleted pointers become null, so the call can be repeated.
void Q_WaveReader::Close()
{
    delete[] m_formatCopy;
    m_formatCopy = nullptr;
    delete[] m_cueCopy;
    m_cueCopy = nullptr;
    for (uint32_t i = 0; i < m_labels.GetCount(); ++i) {
        if (m_labels[i]) {
            delete[] m_labels[i]->text;
            delete m_labels[i];
        }
    }
    m_labels.Reset();
    m_cueNames.Reset();
    m_fileName.Clear();
    m_file.Close();
    m_riffSize = 0;
    m_dataOffset = m_dataSize = m_dataPosition = 0;
    m_formatOffset = m_formatSize = 0;
    m_format = nullptr;
    m_samplesPerBlock = 0;
    m_listOffset = m_listSize = 0;
    m_cueOffset = m_cueSize = m_cueCount = 0;
    m_cuePoints = nullptr;
    m_factOffset = m_factSize = m_factSampleCount = 0;
    m_sourceKind = kClosed;
    m_image = nullptr;
    m_cursor = 0;
    m_sourceSize = 0;
}
