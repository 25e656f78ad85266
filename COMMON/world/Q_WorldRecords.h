// The world's record types: placed objects, players, lights, markers, trees and
// rice plants as the level file stores them.  Each record is kept in memory
// byte for byte as it lies in the file (little-endian, no padding), so a
// record array is read and written as one block.  Texts are signed 32-bit
// indices into the world's name table, kNoName (-1) for none.
//
// A default-constructed record is a fresh one: identity orientation, every
// name index kNoName, every other field 0.
#pragma once

#include "Q_Quaternion.h"
#include "Q_Vec3.h"

#include <cstdint>
#include <type_traits>

constexpr int32_t kNoName = -1;

// Buildings and units.  The first 44 bytes are shared by every 56-byte record.
struct Q_WorldObject {
    Q_Quaternion orientation;     // 0
    Q_Vec3 position;              // 16: z includes the height above the ground
    uint32_t typeId = 0;          // 28: the object type's id in the game database
    int32_t typeName = kNoName;   // 32: the type's enumeration name
    int32_t objectName = kNoName; // 36: the type's object name
    int32_t scriptName = kNoName; // 40: unique within the level
    uint32_t player = 0;          // 44: owning player slot 0..9
    uint32_t fire = 0;            // 48
    uint32_t health = 0;          // 52: per cent
};

// Objects, static objects and effects.
struct Q_ScaledWorldObject {
    Q_Quaternion orientation;       // 0
    Q_Vec3 position;                // 16
    uint32_t typeId = 0;            // 28
    int32_t typeName = kNoName;     // 32
    int32_t objectName = kNoName;   // 36
    int32_t scriptName = kNoName;   // 40
    Q_Vec3 scale{0.0f, 0.0f, 0.0f}; // 44
};

// Objects of the "Objects" category that are forest alerts.
struct Q_WorldForestAlert {
    Q_Quaternion orientation;     // 0
    Q_Vec3 position;              // 16
    uint32_t typeId = 0;          // 28
    int32_t typeName = kNoName;   // 32
    int32_t objectName = kNoName; // 36
    int32_t scriptName = kNoName; // 40
    float scale = 0.0f;           // 44
    uint32_t alertValue = 0;      // 48: from the alert type's table row
    int32_t alertName = kNoName;  // 52: the alert type's name
};

struct Q_WorldSound {
    Q_Quaternion orientation;     // 0
    Q_Vec3 position;              // 16
    uint32_t value = 0;           // 28
    int32_t eventName = kNoName;  // 32: the sound event
    int32_t reserved = -1;        // 36
    int32_t scriptName = kNoName; // 40
    float volumeScale = 0.0f;     // 44
    float minDistance = 0.0f;     // 48
    float maxDistance = 0.0f;     // 52
};

// A tree of the forest; the two name indices at 36 and 40 are the forest's own.
struct Q_WorldTree {
    Q_Quaternion orientation;       // 0
    Q_Vec3 position;                // 16
    uint32_t typeId = 0;            // 28
    int32_t typeName = kNoName;     // 32
    int32_t objectName = kNoName;   // 36
    int32_t scriptName = kNoName;   // 40
    Q_Vec3 scale{0.0f, 0.0f, 0.0f}; // 44
    uint32_t color = 0;             // 56: 0xAARRGGBB
    uint32_t cell = 0;              // 60: the forest cell that holds the tree
};

// A plant of a rice field; typeId holds the field's type value.
struct Q_WorldRicePlant {
    Q_Quaternion orientation;       // 0
    Q_Vec3 position;                // 16
    uint32_t typeId = 0;            // 28
    int32_t typeName = kNoName;     // 32
    int32_t objectName = kNoName;   // 36
    int32_t scriptName = kNoName;   // 40
    Q_Vec3 scale{0.0f, 0.0f, 0.0f}; // 44
    uint32_t value = 0;             // 56
};

// One enabled player slot.
struct Q_WorldPlayer {
    uint32_t values[3] = {};     // 0
    uint32_t slot = 0;           // 12: 0..9
    int32_t clanType = -1;       // 16
    int32_t color = 0;           // 20
    int32_t control = 0;         // 24
    uint32_t alliances[10] = {}; // 28: one per player slot
    uint32_t enabled = 0;        // 68
};

struct Q_WorldWaypoint {
    int32_t scriptName = kNoName; // 0
    Q_Vec3 position;              // 4
    float radius = 0.0f;          // 16
};

struct Q_WorldDefensivePoint {
    int32_t scriptName = kNoName; // 0
    Q_Vec3 position;              // 4
    uint8_t value = 0;            // 16
    uint8_t padding[3] = {};      // 17: stored as 0
    float radius = 0.0f;          // 20
};

struct Q_WorldSpawnPoint {
    int32_t creatureTypeId = -1;        // 0
    int32_t creatureTypeName = kNoName; // 4: "CREATURE_HORSE", "CREATURE_WOLF" ...
    int32_t scriptName = kNoName;       // 8
    Q_Vec3 position;                    // 12
    float radius = 0.0f;                // 24
    uint32_t spawnCount = 0;            // 28: creatures at the start
    uint32_t objectTypeId = 0;          // 32: the spawn point's own object type
    int32_t objectTypeName = kNoName;   // 36
};

struct Q_WorldStartPoint {
    Q_Vec3 position;              // 0
    int32_t scriptName = kNoName; // 12
    int32_t player = -1;          // 16
};

struct Q_WorldWaterGatherPoint {
    int32_t scriptName = kNoName; // 0
    Q_Vec3 position;              // 4
    float radius = 0.0f;          // 16
};

struct Q_WorldCameraPoint {
    int32_t scriptName = kNoName; // 0
    Q_Vec3 target;                // 4
    Q_Vec3 eye;                   // 16
};

// Light types of Q_WorldLight::type.
namespace Q_WorldLightType {
constexpr uint32_t kPoint = 1;
constexpr uint32_t kSpot = 2;
constexpr uint32_t kDirectional = 3;
constexpr uint32_t kAmbient = 4;
} // namespace Q_WorldLightType

struct Q_WorldLight {
    uint32_t diffuse = 0;         // 0: 0xAARRGGBB
    uint32_t specular = 0;        // 4
    uint32_t ambient = 0;         // 8
    Q_Vec3 position;              // 12
    Q_Vec3 direction;             // 24
    float range = 0.0f;           // 36: an ambient light's intensity
    float attenuation[3] = {};    // 40: constant, linear, quadratic
    float innerCone = 0.0f;       // 52
    float outerCone = 0.0f;       // 56
    uint32_t type = 0;            // 60: Q_WorldLightType
    uint32_t group = 0;           // 64
    int32_t scriptName = kNoName; // 68
};

// How many water gather points lie in one water body.
struct Q_WaterBodySummary {
    uint32_t id = 0;
    uint32_t gatherPoints = 0;
};

static_assert(sizeof(Q_Quaternion) == 16 && sizeof(Q_Vec3) == 12, "records hold floats only");
static_assert(sizeof(Q_WorldObject) == 56, "object record");
static_assert(sizeof(Q_ScaledWorldObject) == 56, "scaled object record");
static_assert(sizeof(Q_WorldForestAlert) == 56, "forest alert record");
static_assert(sizeof(Q_WorldSound) == 56, "sound record");
static_assert(sizeof(Q_WorldTree) == 64, "tree record");
static_assert(sizeof(Q_WorldRicePlant) == 60, "rice plant record");
static_assert(sizeof(Q_WorldPlayer) == 72, "player record");
static_assert(sizeof(Q_WorldWaypoint) == 20, "waypoint record");
static_assert(sizeof(Q_WorldDefensivePoint) == 24, "defensive point record");
static_assert(sizeof(Q_WorldSpawnPoint) == 40, "spawn point record");
static_assert(sizeof(Q_WorldStartPoint) == 20, "start point record");
static_assert(sizeof(Q_WorldWaterGatherPoint) == 20, "water gather point record");
static_assert(sizeof(Q_WorldCameraPoint) == 28, "camera point record");
static_assert(sizeof(Q_WorldLight) == 72, "light record");
static_assert(sizeof(Q_WaterBodySummary) == 8, "water-body summary record");

// Read and written as raw bytes, freed with delete[] without destructors.
static_assert(std::is_trivially_copyable_v<Q_WorldObject> &&
              std::is_trivially_destructible_v<Q_WorldObject> &&
              std::is_trivially_copyable_v<Q_ScaledWorldObject> &&
              std::is_trivially_copyable_v<Q_WorldTree> && std::is_trivially_copyable_v<Q_WorldLight> &&
              std::is_trivially_copyable_v<Q_WorldSpawnPoint>);
