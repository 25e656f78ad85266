// The bytes of a level file's terrain section of any version, spelled out
// field by field, for tests of the section reader and of the level readers
// that hand over to it.  Fields the version lacks are left out.
#pragma once

#include "Q_Pack.h"
#include "Q_StringArray.h"
#include "Q_TerrainVertexRecord.h"
#include "RecordFile.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Describes a terrain section as plain values, which TerrainSectionBytes turns into the bytes of
// the chosen version. A test changes the fields it cares about and leaves the rest; the defaults
// give a 3 x 3 vertex section without tile set or water bodies. The version alone decides which
// fields are written and how wide a vertex record is, so a value set for a field that version
// lacks has no effect. Names come first and the packed vertex records last.
struct TerrainSectionLayout {
    float version = 0.68f;
    std::vector<std::string> names; // sorted by the builder
    std::string tileSetName;        // empty: no tile set
    uint32_t detailLevel = 2;
    float directions[3][3] = {{0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    uint32_t colors[3] = {0xFF804020u, 0xFF102030u, 0xFFFFFFFFu};
    uint32_t droppedWord = 0xDDDDDDDDu; // before 0.38
    std::vector<std::pair<int32_t, float>> waterBodies;
    float windSpeed = 20.0f;
    uint32_t windWord = 20; // before 0.46
    float maxWindSpeed = 90.0f, initialHumidity = 30.0f, minHumidity = 5.0f, maxHumidity = 80.0f;
    float windDirection[3] = {0.0f, 2.0f, 0.0f};
    float shadowBrightness = 0.25f, lightOffset = 0.75f;
    uint32_t columns = 3, rows = 3;
    int32_t waterIndex = -1;
    uint32_t droppedWater = 0xEEEEEEEEu; // 0.35 to 0.46
    // One per vertex; missing ones are default records.
    std::vector<Q_TerrainVertexRecord::Fields> vertices;
};

inline std::vector<uint8_t> TerrainSectionBytes(const TerrainSectionLayout& s)
{
    const float v = s.version;
    ByteWriter out;
    Q_Array<Q_String> names;
    for (const std::string& name : s.names)
        names.Add(Q_String(name.c_str()));
    Q_StringArray sorted;
    sorted.SetSorted(names);
    std::vector<uint8_t> blob(sorted.GetPackedSize());
    sorted.Pack(blob.data(), static_cast<uint32_t>(blob.size()));
    out.U32(static_cast<uint32_t>(blob.size())).Append(blob);

    // A presence word of 0 or 1; after 0 nothing of the tile set follows, not even the detail
    // level.
    out.U32(s.tileSetName.empty() ? 0 : 1);
    if (!s.tileSetName.empty()) {
        // The length counts the terminating zero: a name of three letters stores 4, then four
        // 16-bit units.
        out.U8(0).U32(static_cast<uint32_t>(s.tileSetName.size() + 1));
        // Going through uint8_t keeps a char above 0x7F from being sign-extended: 0xE9 becomes
        // 0x00E9, not 0xFFE9.
        for (char c : s.tileSetName)
            out.U16(static_cast<uint8_t>(c));
        out.U16(0).U32(s.detailLevel);
    }
    const int directionCount = v >= 0.56f ? 3 : 1;
    for (int i = 0; i < directionCount; ++i)
        out.F32(s.directions[i][0]).F32(s.directions[i][1]).F32(s.directions[i][2]);
    if (v >= 0.56f)
        out.U32(s.colors[0]).U32(s.colors[1]).U32(s.colors[2]);
    if (v < 0.38f)
        out.U32(s.droppedWord);
    out.U32(s.waterBodies.empty() ? 0 : 1);
    if (!s.waterBodies.empty()) {
        out.U32(static_cast<uint32_t>(s.waterBodies.size()));
        for (const auto& [id, level] : s.waterBodies)
            out.U32(static_cast<uint32_t>(id)).F32(level);
    }
    // Either branch starts with four bytes, a float speed or an integer word; from 0.66 on, four
    // more floats follow.
    if (v >= 0.46f) {
        out.F32(s.windSpeed);
        if (v >= 0.66f)
            out.F32(s.maxWindSpeed).F32(s.initialHumidity).F32(s.minHumidity).F32(s.maxHumidity);
    } else {
        out.U32(s.windWord);
    }
    if (v >= 0.33f)
        out.F32(s.windDirection[0]).F32(s.windDirection[1]).F32(s.windDirection[2]);
    if (v >= 0.40f)
        out.F32(s.shadowBrightness).F32(s.lightOffset);
    out.U32(s.columns).U32(s.rows);
    if (v >= 0.35f) {
        out.U32(static_cast<uint32_t>(s.waterIndex));
        if (v <= 0.46f)
            out.U32(s.droppedWater);
    }

    // Strictly above 0.66: a 0.66 section already has the humidity fields but still uses the old
    // vertex records.
    const bool current = v > 0.66f;
    const uint32_t size = current ? Q_TerrainVertexRecord::kSize : Q_TerrainVertexRecord::kOldSize;
    const uint32_t count = s.columns * s.rows;
    std::vector<uint8_t> records(size_t{count} * size);
    for (uint32_t i = 0; i < count; ++i) {
        const Q_TerrainVertexRecord::Fields f =
            i < s.vertices.size() ? s.vertices[i] : Q_TerrainVertexRecord::Fields{};
        uint8_t* at = &records[size_t{i} * size];
        if (current) {
            Q_TerrainVertexRecord::Encode(f, at);
            continue;
        }
        // The old layout is spelled out here as 25 bytes: three words, the one-byte tile code and
        // three more words. The copy takes kOldSize bytes from them, so that constant must not
        // exceed 25.
        ByteWriter r;
        r.F32(f.height).U32(f.color).U32(f.shades).U8(f.tileCode);
        r.U32(static_cast<uint32_t>(f.texture)).U32(static_cast<uint32_t>(f.waterBody)).U32(f.flags);
        std::memcpy(at, r.bytes.data(), size);
    }
    Q_PackHeader header{};
    // Packing gets as much room as the raw records take; the buffer is then cut to the size Q_Pack
    // returns, so no unused tail reaches the section.
    std::vector<uint8_t> stored(records.size());
    const uint32_t storedSize = Q_Pack(records.data(), static_cast<uint32_t>(records.size()), stored.data(),
                                       static_cast<uint32_t>(stored.size()), header);
    stored.resize(storedSize);
    out.U32(header.storedSize).U32(header.unpackedSize).U32(header.crc32).Append(stored);
    return out.bytes;
}
