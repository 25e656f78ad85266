/*
 * Prepares benchmark terrain and imitates the editor's file work with plain stdio calls. Take
 * captures a saved level once: its bytes, and the vertex block encoded afresh from the terrain in
 * memory, both unpacked and packed. Save and Load then repeat the disk and packing work on those
 * copies, so Take has to succeed before either is called.
 */
#include "LevelBench.h"

#include "Q_Terrain.h"
#include "Q_TerrainVertexRecord.h"

#include <cmath>
#include <cstdio>

#include <unistd.h>

Q_String EnginePath(const std::filesystem::path& path)
{
    // For example, /tmp/a.vmp becomes C:\tmp\a.vmp.
    std::string text = "C:" + path.string();
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return Q_String(text.c_str());
}

void RaiseRollingHills(Q_Terrain& terrain, float rowFrequency)
{
    for (uint32_t r = 0; r < terrain.m_nVertexRows; ++r)
        for (uint32_t c = 0; c < terrain.m_nVertexColumns; ++c)
            terrain.m_pVertices[c + r * terrain.m_nVertexColumns].height =
                4.0f * std::sin(0.1f * static_cast<float>(c)) * std::cos(rowFrequency * static_cast<float>(r));
}

bool RawLevelFile::Take(const std::filesystem::path& file, const Q_Terrain& terrain)
{
    FILE* in = std::fopen(file.c_str(), "rb");
    if (!in)
        return false;
    m_bytes.resize(std::filesystem::file_size(file));
    const bool read = std::fread(m_bytes.data(), 1, m_bytes.size(), in) == m_bytes.size();
    std::fclose(in);

    const uint32_t vertexCount = terrain.m_nVertexColumns * terrain.m_nVertexRows;
    m_records.resize(size_t{vertexCount} * Q_TerrainVertexRecord::kSize);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        const Q_TerrainVertex& v = terrain.m_pVertices[i];
        Q_TerrainVertexRecord::Fields fields;
        fields.height = v.height;
        fields.color = v.color;
        fields.shades = v.GetShades();
        fields.waterBody = v.waterBody;
        fields.flags = v.flags;
        Q_TerrainVertexRecord::Encode(fields, &m_records[size_t{i} * Q_TerrainVertexRecord::kSize]);
    }
    m_packed.resize(m_records.size());
    const uint32_t size = static_cast<uint32_t>(m_records.size());
    // The inner call packs into a buffer as large as the input, then the outer resize trims it to
    // the packed length; a length of 0 leaves it empty and Take returns false.
    m_packed.resize(Q_Pack(m_records.data(), size, m_packed.data(), size, m_header));
    return read && !m_packed.empty();
}

bool RawLevelFile::Save(const std::filesystem::path& temporary, const std::filesystem::path& target,
                        std::vector<uint8_t>& scratch) const
{
    scratch.resize(m_records.size());
    const uint32_t size = static_cast<uint32_t>(m_records.size());
    Q_PackHeader header{};
    // The packed result is not written out: only its cost counts, since m_bytes already holds the
    // file's contents.
    if (!Q_Pack(m_records.data(), size, scratch.data(), size, header))
        return false;
    FILE* out = std::fopen(temporary.c_str(), "wb");
    bool ok = out && std::fwrite(m_bytes.data(), 1, m_bytes.size(), out) == m_bytes.size();
    // fflush hands the stdio buffer to the system before fsync forces it to disk; ok stands last
    // so that these steps and the close run even after a short write.
    ok = out && std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0 && ok;
    ok = out && std::fclose(out) == 0 && ok;
    return ok && std::rename(temporary.c_str(), target.c_str()) == 0;
}

bool RawLevelFile::Load(const std::filesystem::path& file, std::vector<uint8_t>& bytes,
                        std::vector<uint8_t>& records) const
{
    bytes.resize(m_bytes.size());
    records.resize(m_records.size());
    FILE* in = std::fopen(file.c_str(), "rb");
    bool ok = in && std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size();
    ok = in && std::fclose(in) == 0 && ok;
    const uint32_t size = static_cast<uint32_t>(records.size());
    // Unpacks the copy kept by Take, not the bytes just read, and demands the full block size
    // back.
    return ok && Q_Unpack(m_packed.data(), static_cast<uint32_t>(m_packed.size()), records.data(), size,
                          m_header) == size;
}
