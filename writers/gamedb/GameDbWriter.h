// Writes game databases ("Varkhold.dat") from a description held in memory, for
// test fixtures and the demo data folder. Independent of the engine: plain C++ over
// the standard library.
//
// File layout written (little-endian, offsets absolute from the start of the file):
//   header       u32 version, u64 enumeration block offset, u64 data block offset
//   enum block   u32 N, N x u64 enumeration offsets, N names
//   enumeration  u32 M, M entry names, M x u32 values
//   data block   u32 T, T x u64 column directory offsets, T x u64 row block offsets, T names
//   column dir   u32 C, C x u32 types, C names
//   row block    u32 R, R rows of C values each, encoded by column type
// A string is the engine's serialised string: u8 ANSI flag, u32 unit count including
// the terminating NUL, then the units (UTF-16 units, or bytes with the ANSI flag).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace gamedb {

// Column types and the bytes each value takes in a row.
enum ColumnType : uint32_t {
    kTypeByte = 0,   // 1 byte, delivered as an unsigned number
    kTypeChar = 1,   // 2 bytes: one UTF-16 unit
    kTypeUByte = 2,  // 1 byte, delivered as an unsigned number
    kTypeShort = 3,  // 2 bytes, signed
    kTypeInt = 4,    // 4 bytes, signed
    kTypeFloat = 5,  // 4-byte IEEE float
    kTypeDouble = 6, // 8-byte IEEE double
    kTypeString = 7, // serialised string
};

// One value of a row. Integers, floating-point numbers and texts are accepted for
// any column and converted to the column's type when written: integer columns keep
// the low bytes of the number (so -1 in a short column is stored as 0xFFFF), a
// character column takes a number as the UTF-16 unit or the first unit of a text,
// a string column takes numbers as their decimal text.
struct Cell {
    std::variant<int64_t, double, std::u16string> value;

    Cell() : value(int64_t{0}) {}
    Cell(int v) : value(int64_t{v}) {}
    Cell(unsigned v) : value(int64_t{v}) {}
    Cell(long v) : value(int64_t{v}) {}
    Cell(long long v) : value(int64_t{v}) {}
    Cell(unsigned long v) : value(static_cast<int64_t>(v)) {}
    Cell(unsigned long long v) : value(static_cast<int64_t>(v)) {}
    Cell(char16_t v) : value(int64_t{v}) {}
    Cell(float v) : value(double{v}) {}
    Cell(double v) : value(v) {}
    Cell(std::u16string v) : value(std::move(v)) {}
    Cell(const char16_t* v) : value(std::u16string(v)) {}
    Cell(std::string_view utf8); // UTF-8 text
    Cell(const char* utf8) : Cell(std::string_view(utf8)) {}
    Cell(const std::string& utf8) : Cell(std::string_view(utf8)) {}
};

struct EnumEntry {
    std::string name; // UTF-8
    uint32_t value = 0;
};

struct Enumeration {
    std::string name; // UTF-8
    std::vector<EnumEntry> entries;
};

struct Column {
    std::string name;         // UTF-8
    uint32_t type = kTypeInt; // a ColumnType; other values are written as given, with no value bytes
};

struct Table {
    std::string name; // UTF-8
    std::vector<Column> columns;
    std::vector<std::vector<Cell>> rows; // a short row is completed with zeros / empty texts
};

// How names and string values are serialised. Wide is what the engine writes; Ansi
// stores one byte per character (the low byte of each unit) with the ANSI flag set,
// a form the engine's readers also accept.
enum class StringForm { Wide, Ansi };

struct Database {
    uint32_t version = 2;
    StringForm stringForm = StringForm::Wide;
    std::vector<Enumeration> enums;
    std::vector<Table> tables;
};

// Where Build placed each block, so tests can damage chosen fields of a good file.
struct Layout {
    uint64_t enumBlock = 0;
    uint64_t dataBlock = 0;
    std::vector<uint64_t> enumOffsets;      // each enumeration (its entry count)
    std::vector<uint64_t> columnDirOffsets; // each table's column directory (its column count)
    std::vector<uint64_t> rowBlockOffsets;  // each table's row block (its row count)
    uint64_t size = 0;
};

// The header's size and the offsets of its fields.
constexpr uint64_t kHeaderSize = 20;
constexpr uint64_t kVersionOffset = 0;
constexpr uint64_t kEnumBlockFieldOffset = 4;
constexpr uint64_t kDataBlockFieldOffset = 12;

// The whole file as bytes.
std::vector<uint8_t> Build(const Database& db, Layout* layout = nullptr);

// Builds and writes the file; false when it cannot be written completely.
bool WriteFile(const Database& db, const std::filesystem::path& path, Layout* layout = nullptr);
bool WriteBytes(const std::vector<uint8_t>& bytes, const std::filesystem::path& path);

// Little-endian patches of a built file (the vector grows when the field lies past its end).
void PutU8(std::vector<uint8_t>& bytes, uint64_t offset, uint8_t value);
void PutU32(std::vector<uint8_t>& bytes, uint64_t offset, uint32_t value);
void PutU64(std::vector<uint8_t>& bytes, uint64_t offset, uint64_t value);

// UTF-8 to UTF-16; malformed sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);

} // namespace gamedb
