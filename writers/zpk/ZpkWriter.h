// Writes ZPK archives (version 6) from entries held in memory, for test
// fixtures and the demo data folder.  Independent of the engine: plain C++
// over the standard library and the DCL implode kit.
//
// File layout written (little-endian):
//   preamble      text, then the byte 0x1A
//   header        u32 version 6, u32 entry count E, u32 record count R, 20 zero bytes
//   entry tables  E entries of 40 bytes for table set 0, then E for set 1:
//                 u32 packed flag, u32 folder index (0xFFFFFFFF: none), u32 file index,
//                 u32 unpacked size, u32 stored size, u32 0, u64 data offset, u64 0;
//                 sorted by folder index, then file index
//   name tables   folder names of set 0, of set 1, file names of set 0, of set 1; each
//                 a packed block holding u32 count, u32 total size and the names as
//                 NUL-terminated UTF-16LE, sorted ascending with ASCII letters folded
//                 to lower case
//   index arrays  u32 count A, u32 count B, A values, B values
//   records       R records of 8 bytes
//   data          every entry's bytes (stored) or packed block, in the order added
// A packed block is u32 stored size, u32 unpacked size, u32 CRC-32 of the unpacked
// bytes, then the stored bytes: implode data (binary, 1024-byte dictionary), or the
// bytes unchanged when the stored size equals the unpacked size.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zpk {

// How an entry's data is kept.
enum class Storage {
    Auto,   // packed when that makes it smaller, else stored
    Stored, // unchanged
    Packed, // as a packed block whatever its size (an empty entry stays stored)
};

class ZpkWriter {
  public:
    // Adds an entry.  `name` is UTF-8: "folder\file.ext" (the folder is the
    // text before the last backslash and may hold backslashes itself) or
    // "file.ext" for an entry in no folder.  `secondName` is the entry's name
    // in table set 1 (empty: the same as in set 0).  Returns false, adding
    // nothing, for a name without a file name or a name that is already there
    // in either set (letter case ignored).
    bool Add(const std::string& name, std::vector<uint8_t> data, Storage storage = Storage::Auto,
             const std::string& secondName = {});
    bool Add(const std::string& name, const std::string& data, Storage storage = Storage::Auto,
             const std::string& secondName = {});

    // The text before the 0x1A byte; it must not hold a 0x1A byte itself.
    void SetPreamble(const std::string& text) { m_preamble = text; }
    // The two index arrays (empty by default).
    void SetIndexArrays(std::vector<uint32_t> first, std::vector<uint32_t> second);
    // The records (none by default).
    void SetRecords(std::vector<std::array<uint8_t, 8>> records) { m_records = std::move(records); }

    std::size_t EntryCount() const { return m_entries.size(); }

    // The whole archive.
    std::vector<uint8_t> Build() const;
    // Writes it to a file (the folder must exist); false when it cannot.
    bool Write(const std::filesystem::path& path) const;

  private:
    struct Entry {
        std::u16string name[2];
        std::vector<uint8_t> data;
        Storage storage;
    };
    std::string m_preamble = "ZPK archive\r\n";
    std::vector<Entry> m_entries;
    std::vector<uint32_t> m_indexArrays[2];
    std::vector<std::array<uint8_t, 8>> m_records;
};

// A packed block as the engine's entry packing makes it: the 12-byte header and
// implode data, or the bytes unchanged unless packing makes them shorter (or
// `force` asks for implode data anyway; an implode stream exactly as long as
// the data is kept as the plain bytes, since the header could not tell them
// apart).  Empty data gives an empty result.
std::vector<uint8_t> PackBlock(const std::vector<uint8_t>& data, bool force = false);

// The packed form of a name table: u32 count, u32 total size, the names.
std::vector<uint8_t> PackNames(const std::vector<std::u16string>& names);

// ASCII letters folded to lower case, the order the engine binary-searches in.
bool NameLess(const std::u16string& a, const std::u16string& b);
std::u16string Utf16FromUtf8(const std::string& text);

} // namespace zpk
