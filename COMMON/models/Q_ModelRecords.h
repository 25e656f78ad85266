// The records of a model file (animations and their variants, child models,
// attached effects, events, texture resources, mesh references and named
// records), each as the model file stores it and with its own reader.
//
// Readers take the fields in file order, check the record's version and bound
// every count by the bytes left in the file before they allocate; a failed
// read leaves what was read so far for the owner's reset to free.
#pragma once

#include <cstdint>

#include "Q_BitSet.h"
#include "Q_File.h"
#include "Q_String.h"

// The record version most model-file records carry.
constexpr uint32_t Q_MODEL_RECORD_VERSION = 100;

// Flag bits of a model animation.
constexpr uint32_t Q_MODEL_ANIM_LOOPS = 0x1;
constexpr uint32_t Q_MODEL_ANIM_RANDOM_VARIANT = 0x2;

// Reads a u32 presence word and, when it is not 0, the bit set that follows;
// an absent set is left empty.
bool Q_ReadOptionalBitSet(Q_File& file, Q_BitSet& set);
// Reads a u32 count and that many u32 values into a new array (null for 0).
bool Q_ReadWordList(Q_File& file, uint32_t& count, uint32_t*& values);

// One way of playing an animation.
struct Q_AnimVariant {
    uint32_t version = 0xFFFFFFFFu;
    uint32_t reserved1 = 0xFFFFFFFFu;
    uint32_t clipIndex = 0xFFFFFFFFu; // clip of the skeleton file
    uint32_t reserved2 = 0xFFFFFFFFu;
    uint32_t meshAnimIndex = 0xFFFFFFFFu; // morph animation of the mesh file
    uint32_t weight = 0;
    uint32_t eventIndexCount = 0;
    uint32_t* eventIndices = nullptr; // into the definition's events
    uint32_t secondIndexCount = 0;
    uint32_t* secondIndices = nullptr;
    Q_BitSet childSet;  // bit i: child i is shown
    Q_BitSet effectSet; // bit i: effect i is shown
    Q_BitSet thirdSet;
    Q_BitSet fourthSet;

    // The minimum a variant takes in the file.
    static constexpr uint64_t kMinBytes = 6 * 4 + 2 * 4 + 4 * 4;

    Q_AnimVariant() = default;
    ~Q_AnimVariant() { Free(); }
    Q_AnimVariant(const Q_AnimVariant&) = delete;
    Q_AnimVariant& operator=(const Q_AnimVariant&) = delete;

    void Free();
    bool Read(Q_File& file);
};

// One named animation (the name is not stored) with its weighted variants.
struct Q_ModelAnimation {
    uint32_t version = 0xFFFFFFFFu;
    uint32_t reserved1 = 0xFFFFFFFFu;
    uint32_t reserved2 = 0xFFFFFFFFu;
    uint32_t totalWeight = 0; // range of the random draw of a variant
    uint32_t variantCount = 0;
    uint32_t flags = 0; // Q_MODEL_ANIM_LOOPS, Q_MODEL_ANIM_RANDOM_VARIANT
    Q_AnimVariant* variants = nullptr;

    static constexpr uint64_t kMinBytes = 6 * 4;

    Q_ModelAnimation() = default;
    ~Q_ModelAnimation() { Free(); }
    Q_ModelAnimation(const Q_ModelAnimation&) = delete;
    Q_ModelAnimation& operator=(const Q_ModelAnimation&) = delete;

    void Free();
    bool Read(Q_File& file);
    bool Loops() const { return (flags & Q_MODEL_ANIM_LOOPS) != 0; }
    bool ChoosesRandomVariant() const { return (flags & Q_MODEL_ANIM_RANDOM_VARIANT) != 0; }
};

// A model drawn as part of this one (record versions 100 to 103).
struct Q_ChildModelRef {
    uint32_t version = 0xFFFFFFFFu;
    Q_String modelName;
    // Words 1 to 9 of the record; word 2 the parent attach kind, 3 the parent
    // bone, 5 the child attach kind, 6 the child bone, 7 the starting
    // animation.
    int32_t words[9] = {-1, -1, -1, -1, -1, -1, -1, -1, 0};
    Q_BitSet variantSet; // parent variants in which the child exists
    Q_BitSet slotSet;
    uint32_t slotCount = 0;
    uint32_t* slotValues = nullptr;
    uint32_t independent = 0;  // 102 and later
    uint32_t randomSource = 0; // 103

    // Version word, an empty name, the nine words and a presence word.
    static constexpr uint64_t kMinBytes = 4 + 5 + 9 * 4 + 4;

    Q_ChildModelRef() = default;
    ~Q_ChildModelRef() { Free(); }
    Q_ChildModelRef(const Q_ChildModelRef&) = delete;
    Q_ChildModelRef& operator=(const Q_ChildModelRef&) = delete;

    void Free();
    bool Read(Q_File& file);

    int32_t GetParentAttachKind() const { return words[1]; }
    int32_t GetParentBone() const { return words[2]; }
    int32_t GetChildAttachKind() const { return words[4]; }
    int32_t GetChildBone() const { return words[5]; }
    int32_t GetStartAnimation() const { return words[6]; }
};

// A particle effect attached to the model.
struct Q_EffectRef {
    uint32_t version = 0xFFFFFFFFu;
    Q_String effectFile; // looked up in the "EFFECT" folder
    uint32_t reserved = 0xFFFFFFFFu;
    uint32_t attachKind = 0; // 0 the model's origin, 1 a bone
    uint32_t boneIndex = 0;
    uint32_t reserved2 = 0xFFFFFFFFu;
    Q_BitSet variantSet; // model variants in which the effect exists
    Q_BitSet secondSet;
    uint32_t valueCount = 0;
    uint32_t* values = nullptr;

    static constexpr uint64_t kMinBytes = 4 + 5 + 4 * 4 + 3 * 4;

    Q_EffectRef() = default;
    ~Q_EffectRef() { Free(); }
    Q_EffectRef(const Q_EffectRef&) = delete;
    Q_EffectRef& operator=(const Q_EffectRef&) = delete;

    void Free();
    bool Read(Q_File& file);
};

// An event fired at a point of an animation (record versions 100 and 101).
struct Q_AnimEvent {
    uint32_t version = 0xFFFFFFFFu;
    uint32_t words[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    float position = 0.0f; // 0..1 of the animation
    uint32_t payloadSize = 0;
    uint32_t payloadOffset = 0; // into the definition's event data
    uint32_t fullPose = 1;      // 101 only; 1 for version 100

    static constexpr uint64_t kMinBytes = 4 + 4 * 4 + 4 + 4 + 4;

    bool Read(Q_File& file);
};

// The textures a model can wear, by variant.
struct Q_TextureResource {
    uint32_t version = 0xFFFFFFFFu;
    uint32_t indexCount = 0;
    uint32_t nameCount = 0;
    int32_t* indices = nullptr; // per variant: index into the names, -1 = none
    Q_String* names = nullptr;

    static constexpr uint64_t kMinBytes = 3 * 4;

    Q_TextureResource() = default;
    ~Q_TextureResource() { Free(); }
    Q_TextureResource(const Q_TextureResource&) = delete;
    Q_TextureResource& operator=(const Q_TextureResource&) = delete;

    void Free();
    bool Read(Q_File& file);
    // The texture file name of a variant, null for none or an index outside
    // the names.
    const Q_String* GetName(uint32_t variant) const;
};

// A mesh of the model: the mesh file and its skin file (may be empty).
struct Q_MeshRef {
    Q_String meshFile;
    Q_String skinFile;

    static constexpr uint64_t kMinBytes = 2 * 5;

    bool Read(Q_File& file);
};

// Stored with the model and kept so that every file stays readable.
struct Q_NamedRecord {
    uint32_t version = 0xFFFFFFFFu;
    uint32_t words[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    Q_String name;
    uint32_t word4 = 0xFFFFFFFFu;
    uint32_t word5 = 0;

    static constexpr uint64_t kMinBytes = 4 + 3 * 4 + 5 + 2 * 4;

    bool Read(Q_File& file);
};
