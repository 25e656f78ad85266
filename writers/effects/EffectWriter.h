// Writes particle effect files and particle atlas files from descriptions held
// in memory, for test fixtures and the demo data folder.  Every field is
// written as given, and only the fields the file's version stores, so tests
// can build files of every version and damaged files too.
//
// Effect file layout (little-endian):
//   u32 version (7 and later are read), u32 format word (4)
//   settings: version <= 13: f32 angle, 3 x f32 axis, then for every version
//     f32 spin rate, 3 x f32 spin axis, u32 particle limit, f32 gizmo length,
//     3 x f32 emission offset
//   u32 count + start emitters, u32 count + triggered emitters,
//   u32 count + descriptions
//   version >= 9: u32 user data size, the user data
// An optional string is a u32 flag (1 present, 0 absent) and the string only
// when present.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace effects {

using Bytes = std::vector<uint8_t>;

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct EffectSettings {
    float baseAngle = 0.0f; // degrees; versions <= 13
    Vec3 baseAxis{0.0f, 0.0f, 1.0f};
    float spinRate = 0.0f;
    Vec3 spinAxis{0.0f, 0.0f, 1.0f};
    uint32_t particleLimit = 32;
    float gizmoLength = 1.0f;
    Vec3 emissionOffset;
};

struct EmitterEvent {
    float time = 0.0f;
    uint32_t userDataOffset = 0;
    uint32_t value = 0;
    std::string name;
};

struct EffectEmitter {
    // The 160-byte parameter block.
    uint32_t shape = 0;
    uint32_t emissionMode = 0;
    uint32_t pathMode = 0;
    float initialAngle = 0.0f;
    Vec3 initialAxis{0.0f, 0.0f, 1.0f};
    float rotationRate = 0.0f;
    Vec3 rotationRateAxis{0.0f, 0.0f, 1.0f};
    uint32_t unused1 = 0;
    uint32_t followSystem = 1;
    uint32_t surfaceOnly = 0;
    uint32_t orbit = 0;
    uint32_t particleLimit = 20;
    float rate = 1.0f;
    float duration = 2.0f;
    float speed = 3.0f;
    float interval = 1.0f;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float offTime = 0.0f;
    float catchUpLimit = 10.0f;
    float speedRange = 0.0f;
    float yawRange = 0.0f;
    float pitchRange = 0.0f;
    float offTimeJitter = 0.0f;
    Vec3 size;
    float radius = 0.0f;
    float height = 0.0f;
    float pathSpeed = 1.0f;
    float orbitRadius = 0.0f;
    float orbitRate = 0.0f;
    Vec3 orbitAxis{0.0f, 0.0f, 1.0f};
    uint32_t unused2 = 0;

    std::optional<std::string> name;
    std::optional<std::string> descriptionName;
    std::vector<Vec3> path;
    std::optional<int32_t> pathCount; // written instead of path.size()
    std::vector<EmitterEvent> events; // version >= 9
    std::optional<uint32_t> eventCount;
    float startDelay = 0.0f; // version >= 10
    uint32_t sequential = 0;
    float sequentialStep = 0.0f;
    uint32_t directionMode = 0; // version >= 12
    uint32_t horizontal = 1;    // version >= 15
};

struct DescLink {
    uint32_t key = 0;
    std::string name;
};

struct EffectDesc {
    // The 116-byte parameter block.
    float startWidth = 1.0f;
    float startHeight = 1.0f;
    float endWidth = 1.0f;
    float endHeight = 1.0f;
    float life = 3.0f;
    float startWidthRange = 0.0f;
    float startHeightRange = 0.0f;
    float endWidthRange = 0.0f;
    float endHeightRange = 0.0f;
    float lifeRange = 0.0f;
    uint32_t gravity = 0;
    uint32_t wind = 0;
    uint32_t local = 0;
    uint32_t inheritVelocity = 0;
    Vec3 acceleration;
    uint32_t sourceBlend = 5;
    uint32_t destinationBlend = 6;
    uint32_t startColor = 0xFFFFFFFFu;
    uint32_t endColor = 0xFFFFFFFFu;
    float alphaHoldFraction = 0.0f;
    uint32_t randomSpinDirection = 0;
    float bounceFactor = 1.0f;
    float spinBase = 0.0f;
    float spinRange = 0.0f;
    int32_t collisionMode = 0;
    int32_t orientationType = 0;
    int32_t transitionMode = 0;

    std::optional<std::string> name;
    std::optional<std::string> chainName;      // version <= 10
    std::optional<std::string> subEmitterName; // version <= 10
    std::optional<std::string> discarded;      // version <= 12
    std::optional<std::string> atlas;
    uint32_t zeroVelocityOnTransition = 0; // version >= 8
    // version >= 10
    uint32_t separateEndSize = 1;
    uint32_t faceBackwards = 0;
    uint32_t alignToImpact = 0;
    float attractionStart = 0.0f;
    float attractionEnd = 0.0f;
    float attractionStartRange = 0.0f;
    float attractionEndRange = 0.0f;
    float attractionHoldFraction = 0.0f;
    // version >= 11
    uint32_t newRotationOnChain = 1;
    std::vector<DescLink> chains;
    std::vector<DescLink> subEmitters;
    std::optional<uint32_t> chainCount;
    std::optional<uint32_t> subEmitterCount;
};

struct EffectFile {
    uint32_t version = 15;
    uint32_t formatWord = 4;
    EffectSettings settings;
    std::vector<EffectEmitter> startEmitters;
    std::vector<EffectEmitter> triggeredEmitters;
    std::vector<EffectDesc> descriptions;
    std::vector<uint8_t> userData; // version >= 9
    // Written instead of the real counts and size when set.
    std::optional<uint32_t> startEmitterCount;
    std::optional<uint32_t> triggeredEmitterCount;
    std::optional<uint32_t> descriptionCount;
    std::optional<uint32_t> userDataSize;
    // Strings are written one byte a unit when set, UTF-16 otherwise.
    bool ansiStrings = false;
};

Bytes WriteEffect(const EffectFile& effect);

// A small effect of the given version: one start emitter "spray" of the
// description "spark", one triggered emitter "burst" of the description
// "smoke", the description "spark" chaining to "smoke" and the description
// "smoke" starting "burst" on impact.
EffectFile SampleEffect(uint32_t version);

// Atlas file: u32 version, u32 frame count, u32 columns, f32 inset u, f32
// inset v, u8 play mode and 3 bytes, u32 triangle, f32 frame time, f32 u
// offset, f32 v offset, f32 cell width, f32 cell height, u32 start mode;
// version >= 2: string texture name; version >= 3: u32 rotation.
struct AtlasFile {
    uint32_t version = 3;
    uint32_t frameCount = 1;
    uint32_t columns = 1;
    float insetU = 0.0f;
    float insetV = 0.0f;
    uint8_t playMode = 0;
    uint32_t triangle = 0;
    float frameTime = 0.0f;
    float uOffset = 0.0f;
    float vOffset = 0.0f;
    float cellWidth = 1.0f;
    float cellHeight = 1.0f;
    uint32_t startMode = 0;
    std::string texture;
    uint32_t rotation = 0;
};

Bytes WriteAtlas(const AtlasFile& atlas);

} // namespace effects
