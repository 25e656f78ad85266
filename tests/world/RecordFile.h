// A scratch file for tests of stored records: write a record through Q_File,
// look at its bytes, put damaged bytes back and read the record again.
#pragma once

#include "EnginePaths.h"
#include "Q_File.h"
#include "Q_String.h"
#include "TempDir.h"
#include "TestFiles.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

class RecordFile {
  public:
    // Writes through `write(Q_File&)`; its result, or 0 when the file did not
    // open or close.
    template <typename Write> int Save(Write&& write)
    {
        Q_File file;
        if (!file.OpenWrite(EnginePath(m_path), 0))
            return 0;
        const int ok = write(file);
        return file.Close() ? ok : 0;
    }

    // Reads through `read(Q_File&)`; -1 when the file did not open.
    template <typename Read> int Load(Read&& read)
    {
        Q_File file;
        if (!file.OpenRead(EnginePath(m_path)))
            return -1;
        return read(file);
    }

    // The same from a copy of the file in memory, which readers may parse
    // where it lies.
    template <typename Read> int LoadInMemory(Read&& read)
    {
        Q_File file;
        if (!file.OpenInMemory(EnginePath(m_path), nullptr, 0))
            return -1;
        return read(file);
    }

    // Load or LoadInMemory.
    template <typename Read> int Load(bool inMemory, Read&& read)
    {
        return inMemory ? LoadInMemory(read) : Load(read);
    }

    std::vector<uint8_t> Bytes() const
    {
        const std::string bytes = ReadBytes(m_path);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }

    void SetBytes(const std::vector<uint8_t>& bytes) const { WriteBytes(m_path, bytes); }

  private:
    TempDir m_temp;
    std::filesystem::path m_path = m_temp / "record.bin";
};

// Little-endian bytes of stored fields, for spelling out expected records.
class ByteWriter {
  public:
    ByteWriter& U8(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    ByteWriter& U16(uint16_t v) { return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8)); }
    ByteWriter& U32(uint32_t v) { return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16)); }
    ByteWriter& F32(float v)
    {
        uint32_t u;
        static_assert(sizeof u == sizeof v);
        std::memcpy(&u, &v, sizeof u);
        return U32(u);
    }
    ByteWriter& Append(const std::vector<uint8_t>& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }

    std::vector<uint8_t> bytes;
};
