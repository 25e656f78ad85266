// Q_LevelFile: the field and record-array calls of the level file's writer and
// readers.  The level file is a flat run of little-endian fields; its optional
// parts are an unsigned 32-bit present flag followed by the data, and its
// record arrays are a present flag, an unsigned 32-bit count and the records
// as they lie in memory, one block.
//
// Files read here come from outside: every count is checked against the bytes
// left in the file before anything is allocated for it.
#pragma once

#include "Q_File.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Q_LevelFile {

int WriteU32(Q_File& file, uint32_t value);
int WriteU16(Q_File& file, uint16_t value);
int WriteFloat(Q_File& file, float value);
// 1 only when every byte was read; the value is left alone otherwise.
int ReadU32(Q_File& file, uint32_t& value);
int ReadU16(Q_File& file, uint16_t& value);
int ReadFloat(Q_File& file, float& value);

// A record array: present 1, the count and the records when there are any,
// else the single present flag 0.
int WriteRecordArray(Q_File& file, const void* records, uint32_t count, uint32_t recordSize);

// The present flag (any nonzero value counts) and, when present, the count,
// which must leave room for count x recordSize bytes.  0 at a short read or an
// impossible count.
int ReadRecordArrayHeader(Q_File& file, uint32_t recordSize, uint32_t& present, uint32_t& count);

// A record array into a new array of T (zeroed, then read) that replaces
// `records` (freed with delete[]).  A stored array with present 0 leaves the
// array as it is; one with count 0 leaves it null.  At a failed read the
// array and count are left as they were and nothing is kept.
template <typename T> int ReadRecordArray(Q_File& file, T*& records, uint32_t& count)
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "records are read as raw bytes");
    uint32_t present = 0;
    uint32_t stored = 0;
    if (!ReadRecordArrayHeader(file, sizeof(T), present, stored))
        return 0;
    if (!present)
        return 1;
    T* fresh = nullptr;
    if (stored != 0) {
        fresh = new T[stored];
        std::memset(static_cast<void*>(fresh), 0, sizeof(T) * static_cast<size_t>(stored));
        if (!file.Read(fresh, sizeof(T), stored)) {
            delete[] fresh;
            return 0;
        }
    }
    delete[] records;
    records = fresh;
    count = stored;
    return 1;
}

} // namespace Q_LevelFile
