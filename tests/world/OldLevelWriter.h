// Level files of the layouts older than 0.67, for tests of their readers.  The
// editor never writes them; this writer lays them out field by field with
// recognisable record bytes: every array holds `count` records whose stored
// bytes are the pattern of the array's seed.  No terrain and an empty name
// blob.
#pragma once

#include "Q_BitSet.h"
#include "Q_String.h"
#include "RecordFile.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace oldlevel {

// The record arrays in file order (the layouts differ in where the last five
// lie, never in their order).
enum Array : uint32_t {
    kPlayers,
    kUnits,
    kBuildings,
    kObjects,
    kStaticObjects,
    kEffects,
    kSounds,
    kTrees,
    kRicePlants,
    kWaypoints,
    kDefensivePoints,
    kSpawnPoints,
    kStartPoints,
    kWaterGatherPoints,
    kLights,
    kForestAlerts,
    kCameraPoints,
    kArrayCount
};

// The record size that a file of the version stores for the array.
inline uint32_t StoredSize(uint32_t array, float version)
{
    static const uint32_t kSizes[kArrayCount] = {72, 56, 56, 64, 64, 56, 56, 72, 68,
                                                 20, 24, 0,  20, 20, 72, 56, 28};
    if (array == kSpawnPoints)
        return version < 0.62f ? 28 : version < 0.63f ? 32 : 40;
    if (version >= 0.67f && (array == kObjects || array == kStaticObjects))
        return 56;
    if (version >= 0.67f && array == kTrees)
        return 64;
    if (version >= 0.67f && array == kRicePlants)
        return 60;
    return kSizes[array];
}

// `count` stored records of `size` bytes: byte j of the block is seed + 7 j.
inline std::vector<uint8_t> Pattern(uint32_t size, uint32_t count, uint32_t array)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(size) * count);
    for (size_t j = 0; j < bytes.size(); ++j)
        bytes[j] = static_cast<uint8_t>(array * 37 + 1 + j * 7);
    return bytes;
}

// The stored bytes of anything with Write(Q_File&).
template <typename T> std::vector<uint8_t> Serialized(const T& value)
{
    RecordFile file;
    file.Save([&](Q_File& f) { return value.Write(f); });
    return file.Bytes();
}

inline std::vector<uint8_t> Mask(uint32_t bits, uint32_t setBit)
{
    Q_BitSet mask;
    mask.Init(bits);
    mask.SetBit(setBit);
    return Serialized(mask);
}

// The host's four categories in the file of 0.59 and later, by name.
inline const char* const kCategoryNames[4] = {"PATHING_CATEGORY_WALKER", "PATHING_CATEGORY_HORSE",
                                              "PATHING_CATEGORY_FLOATER", "PATHING_CATEGORY_AI"};

struct OldLevel {
    float version = 0.49f;
    // Before 0.57.
    float ambientValue = 0.75f;
    uint32_t ambientColor = 0xFF405060u;
    // 0.65 and 0.66.
    std::string name = "Old Fields";
    std::string description = "Kept from long ago";
    uint32_t settings[6] = {7, 8, 2, 1, 0, 9};
    uint16_t gameTypes = 5;
    // Every version: the terrain section (empty for none), the lake values.
    std::vector<uint8_t> terrain;
    uint32_t lake[5] = {0x80112233u, 0xFF445566u, 3, 9, 40};
    uint32_t count = 2;
    // The old pathing block (0.50 to 0.58): pairs {slope, depth}.
    std::vector<std::pair<float, float>> limits = {{61, 1}, {62, 2}, {63, 3}, {64, 4}, {65, 5}};
    int64_t storedLimitCount = -1; // -1: the number of pairs
    uint32_t gridCount = 2;
    std::vector<std::vector<uint8_t>> regionMaps; // serialised, read past
    std::vector<std::vector<uint8_t>> masks = {Mask(8, 0), Mask(8, 1), Mask(8, 2), Mask(8, 3), Mask(8, 4)};
    // The named categories (0.59 and later).
    std::vector<float> regionHeights = {1.5f, -0.5f, -1.0f};
};

// The 32-bit preview pixel i of a 0.65 or 0.66 file.
inline uint32_t MiniMapPixel(uint32_t i)
{
    return i * 2654435761u;
}

inline void PutArray(ByteWriter& w, const OldLevel& level, uint32_t array)
{
    w.U32(1).U32(level.count).Append(Pattern(StoredSize(array, level.version), level.count, array));
}

// A small grid of 2 x 2 tiles, all passable.
inline std::vector<uint8_t> SmallGrid()
{
    return ByteWriter().U32(2).U32(2).U32(4).U32(4).U32(0xF).bytes;
}

inline std::vector<uint8_t> Bytes(const OldLevel& level)
{
    const float v = level.version;
    ByteWriter w;
    w.F32(v);
    if (v < 0.57f)
        w.F32(level.ambientValue).U32(level.ambientColor);
    if (v >= 0.65f) {
        w.Append(Serialized(Q_String(level.name.c_str())));
        w.Append(Serialized(Q_String(level.description.c_str())));
        for (uint32_t s : level.settings)
            w.U32(s);
        w.U16(level.gameTypes);
        for (uint32_t i = 0; i < 128 * 128; ++i)
            w.U32(MiniMapPixel(i));
    }
    if (level.terrain.empty())
        w.U32(0);
    else
        w.U32(1).Append(level.terrain);
    for (uint32_t value : level.lake)
        w.U32(value);
    w.U32(0); // no name blob
    for (uint32_t array = kPlayers; array <= kSpawnPoints; ++array)
        PutArray(w, level, array);

    if (v < 0.59f) {
        const bool grown = v >= 0.57f; // every step of the block is there
        if (!grown && v < 0.50f)
            return w.bytes;
        const uint32_t pairs = level.storedLimitCount < 0 ? static_cast<uint32_t>(level.limits.size())
                                                          : uint32_t(level.storedLimitCount);
        w.U32(1).U32(pairs);
        for (const auto& [slope, depth] : level.limits)
            w.F32(slope).F32(depth);
        w.U32(level.gridCount);
        for (uint32_t i = 0; i < level.gridCount; ++i)
            w.Append(SmallGrid());
        if (level.regionMaps.empty()) {
            w.U32(0);
        } else {
            w.U32(1).U32(static_cast<uint32_t>(level.regionMaps.size()));
            for (const auto& map : level.regionMaps)
                w.Append(map);
        }
        if (!grown && v < 0.51f)
            return w.bytes;
        PutArray(w, level, kStartPoints);
        if (!grown && v < 0.52f)
            return w.bytes;
        PutArray(w, level, kWaterGatherPoints);
        if (!grown && v < 0.53f)
            return w.bytes;
        w.U32(1).U32(1).U32(7).U32(level.count); // one water body
        if (!grown && v < 0.54f)
            return w.bytes;
        w.U32(1).U32(static_cast<uint32_t>(level.masks.size()));
        for (const auto& mask : level.masks)
            w.Append(mask);
        if (grown)
            PutArray(w, level, kLights);
        return w.bytes;
    }

    w.U32(1).U32(4);
    for (uint32_t i = 0; i < 4; ++i) {
        w.U32(i).Append(Serialized(Q_String(kCategoryNames[i])));
        w.F32(2.5f + static_cast<float>(i)).F32(70.0f + static_cast<float>(i)); // depth, slope
        w.U32(0).U32(0).U32(0);                                                 // no mask, map or grid
    }
    if (v >= 0.64f) {
        w.U32(1).U32(static_cast<uint32_t>(level.regionHeights.size()));
        for (float h : level.regionHeights)
            w.F32(h);
    }
    PutArray(w, level, kStartPoints);
    PutArray(w, level, kWaterGatherPoints);
    w.U32(1).U32(1).U32(7).U32(level.count);
    PutArray(w, level, kLights);
    if (v >= 0.60f)
        PutArray(w, level, kForestAlerts);
    if (v >= 0.61f)
        PutArray(w, level, kCameraPoints);
    return w.bytes;
}

} // namespace oldlevel
