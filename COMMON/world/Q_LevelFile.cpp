/*
 * Moves single fields and record-array headers between memory and a Q_File as raw bytes, in the
 * byte order of the machine. The three field readers share ReadValue, the array calls are built on
 * the 32-bit ones, and a call gives 0 as soon as one of its steps fails.
 */
#include "Q_LevelFile.h"

namespace Q_LevelFile {

int WriteU32(Q_File& file, uint32_t value)
{
    return file.Write(&value, sizeof value, 1, 0);
}

int WriteU16(Q_File& file, uint16_t value)
{
    return file.Write(&value, sizeof value, 1, 0);
}

int WriteFloat(Q_File& file, float value)
{
    return file.Write(&value, sizeof value, 1, 0);
}

namespace {
template <typename T> int ReadValue(Q_File& file, T& value)
{
    // The bytes land in a local, so a read that stops halfway cannot leave half a value with the
    // caller.
    T read{};
    if (!file.Read(&read, sizeof read, 1))
        return 0;
    value = read;
    return 1;
}
} // namespace

int ReadU32(Q_File& file, uint32_t& value)
{
    return ReadValue(file, value);
}

int ReadU16(Q_File& file, uint16_t& value)
{
    return ReadValue(file, value);
}

int ReadFloat(Q_File& file, float& value)
{
    return ReadValue(file, value);
}

int WriteRecordArray(Q_File& file, const void* records, uint32_t count, uint32_t recordSize)
{
    if (!records || count == 0)
        return WriteU32(file, 0);
    return WriteU32(file, 1) && WriteU32(file, count) && file.Write(records, recordSize, count, 0);
}

int ReadRecordArrayHeader(Q_File& file, uint32_t recordSize, uint32_t& present, uint32_t& count)
{
    uint32_t flag = 0;
    if (!ReadU32(file, flag))
        return 0;
    present = flag;
    count = 0;
    if (!flag)
        return 1;
    uint32_t stored = 0;
    // For 16-byte records a stored count of 1000 needs 16000 bytes left; on failure present is
    // already set, but count stays 0.
    if (!ReadU32(file, stored) || !file.HasRemaining(recordSize, stored))
        return 0;
    count = stored;
    return 1;
}

} // namespace Q_LevelFile
