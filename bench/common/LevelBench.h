// Pieces shared by the benchmarks that time a level's save and load next to
// the raw file work it stands for: the engine's form of a path, the rolling
// hills of the benchmark levels, and the raw side (the saved file's bytes
// written with fwrite beside the target, made durable and renamed over it,
// with the vertex block packed; and read with fread, with the block unpacked).
#pragma once

#include "Q_Pack.h"
#include "Q_String.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class Q_Terrain;

// The engine's form ("C:\...") of a path of the temporary folder.
Q_String EnginePath(const std::filesystem::path& path);

// Heights 4 sin(0.1 column) cos(rowFrequency x row) over every vertex.
void RaiseRollingHills(Q_Terrain& terrain, float rowFrequency = 0.13f);

// The raw side of one saved level file.
class RawLevelFile {
  public:
    // Takes the file's bytes and the terrain's vertex block (unpacked and
    // packed); false when the file cannot be read or the block not packed.
    bool Take(const std::filesystem::path& file, const Q_Terrain& terrain);

    // One raw save of the bytes to `target` through `temporary`; packs the
    // vertex block into `scratch` first.
    bool Save(const std::filesystem::path& temporary, const std::filesystem::path& target,
              std::vector<uint8_t>& scratch) const;
    // One raw load of `file` into `bytes` with the block unpacked into
    // `records` (both sized as the level's).
    bool Load(const std::filesystem::path& file, std::vector<uint8_t>& bytes, std::vector<uint8_t>& records) const;

    size_t FileSize() const { return m_bytes.size(); }
    size_t BlockSize() const { return m_records.size(); }
    // The packed vertex block and its header.
    const std::vector<uint8_t>& PackedBlock() const { return m_packed; }
    const Q_PackHeader& PackedHeader() const { return m_header; }

  private:
    std::vector<uint8_t> m_bytes;   // the saved file
    std::vector<uint8_t> m_records; // the unpacked vertex block
    std::vector<uint8_t> m_packed;  // and packed
    Q_PackHeader m_header{};
};
