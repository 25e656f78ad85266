// Writes model files (versions 300, 301 and 302) from a description held in
// memory, for test fixtures and the demo data folder.  Values are written as
// given, so tests can build inconsistent and damaged files too; the optional
// counts are written instead of the sizes of their lists.
//
// File layout (little-endian):
//   u32 version, u32 group id, string header name
//   u32 embedded byte size, the bytes, u32 value count, the u32 values
//   u32 counts: animations, names, meshes, texture resources, children,
//     reserved A, effects, reserved B, event data size, variants, named
//     records, events, and from 301 slots
//   names (strings); meshes (mesh file, skin file)
//   animations: u32 100, reserved 1, reserved 2, total weight, variant count,
//     flags, then per variant: u32 100, reserved 1, clip, reserved 2, mesh
//     animation, weight, u32 count + event indices, u32 count + second
//     indices, four optional bit sets (u32 presence, then the set)
//   children by record version (100 to 103)
//   302 only: effects
//   bone-box table (BoneBoxWriter.h)
//   variant-to-mesh table (i32); named records; events; the event data (only
//     when the event count is not 0); texture resources
#pragma once

#include "BoneBoxWriter.h"
#include "ModelBytes.h"

#include <optional>

namespace models {

// The engine's serialised bit set: set-bit count, bit count, bitCount / 32 + 1
// words.
struct BitSet {
    uint32_t setCount = 0;
    uint32_t bitCount = 0;
    std::vector<uint32_t> words; // written as held
};
// A set of bitCount bits with the given bits set and a true set count.
BitSet MakeBitSet(uint32_t bitCount, const std::vector<uint32_t>& bits);
// An optional set: absent writes a presence word of 0.
using OptionalBitSet = std::optional<BitSet>;

struct AnimVariant {
    uint32_t version = 100;
    uint32_t reserved1 = 0xFFFFFFFFu;
    uint32_t clipIndex = 0;
    uint32_t reserved2 = 0xFFFFFFFFu;
    uint32_t meshAnimIndex = 0;
    uint32_t weight = 1;
    std::vector<uint32_t> eventIndices;
    std::vector<uint32_t> secondIndices;
    OptionalBitSet childSet, effectSet, thirdSet, fourthSet;
};

struct ModelAnimation {
    uint32_t version = 100;
    uint32_t reserved1 = 0xFFFFFFFFu;
    uint32_t reserved2 = 0xFFFFFFFFu;
    uint32_t totalWeight = 1;
    uint32_t flags = 1;
    std::vector<AnimVariant> variants;
    std::optional<uint32_t> variantCount;
};

struct ChildModelRef {
    uint32_t version = 103; // the record version decides the layout
    std::string modelName;
    int32_t words[9] = {-1, -1, -1, -1, -1, -1, -1, -1, 0};
    OptionalBitSet variantSet;
    OptionalBitSet slotSet;           // 101 and later
    std::vector<uint32_t> slotValues; // 101 and later
    uint32_t independent = 0;         // 102 and later
    uint32_t randomSource = 0;        // 103
};

struct EffectRef {
    uint32_t version = 100;
    std::string effectFile;
    uint32_t reserved = 0xFFFFFFFFu;
    uint32_t attachKind = 0;
    uint32_t boneIndex = 0;
    uint32_t reserved2 = 0xFFFFFFFFu;
    OptionalBitSet variantSet;
    OptionalBitSet secondSet;
    std::vector<uint32_t> values;
};

struct AnimEvent {
    uint32_t version = 101; // 100 has no full-pose word
    uint32_t words[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    float position = 0.0f;
    uint32_t payloadSize = 0;
    uint32_t payloadOffset = 0;
    uint32_t fullPose = 0;
};

struct TextureResource {
    uint32_t version = 100;
    std::vector<int32_t> indices;
    std::vector<std::string> names;
};

struct MeshRef {
    std::string meshFile;
    std::string skinFile;
};

struct NamedRecord {
    uint32_t version = 100;
    uint32_t words[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    std::string name;
    uint32_t word4 = 0xFFFFFFFFu;
    uint32_t word5 = 0;
};

struct ModelFile {
    uint32_t version = 302;
    uint32_t groupId = 0xFFFFFFFFu;
    std::string headerName = "model";
    Bytes embedded; // a packed string array, or any bytes
    std::vector<uint32_t> embeddedValues;

    std::vector<std::string> names; // name 0 the skeleton file
    std::vector<MeshRef> meshes;
    std::vector<ModelAnimation> animations;
    std::vector<ChildModelRef> children;
    std::vector<EffectRef> effects; // written by version 302 only
    BoneBoxTableFile boneBoxes;
    std::vector<int32_t> variantMeshes;
    std::vector<NamedRecord> namedRecords;
    std::vector<AnimEvent> events;
    Bytes eventData;
    std::vector<TextureResource> textureResources;

    uint32_t reservedCountA = 0;
    uint32_t reservedCountB = 0;
    uint32_t slotCount = 0; // 301 and later
    // Written instead of the sizes of the lists.
    std::optional<uint32_t> animationCount, nameCount, meshCount, textureResourceCount, childCount,
        effectCount, eventDataSize, variantCount, namedRecordCount, eventCount;
};

// The packed string array of the embedded block: u32 count, u32 total bytes,
// the strings as UTF-16LE units (Latin-1 text) each with a 0 unit.
Bytes PackStrings(const std::vector<std::string>& strings);

Bytes WriteModel(const ModelFile& model);

// A complete version-302 model: a skeleton and two meshes, two animations
// ("idle" looping with two weighted variants, "die" with one) over three model
// variants, a child of each record version, one bone-attached effect, two
// events with their payloads, one bone-box group, a named record, a texture
// resource and an embedded block of two names and one value.
ModelFile SampleModel();

} // namespace models
