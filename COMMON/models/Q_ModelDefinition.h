// Q_ModelDefinition: one model file loaded, the read-only description shared
// by every model of that type: its skeleton and meshes, named animations with
// weighted variants, child models, attached particle effects, animation events,
// texture resources and bone-attached boxes.  The model-file cache owns the
// definitions and is the only caller of the loader.
//
// The file is a flat little-endian stream without a magic number: a version
// word (300, 301 or 302), a header, an optional embedded block, a table of
// counts and the sections those counts size.  It is untrusted input: every
// count is bounded by the bytes left before anything is allocated, and a file
// that breaks the format leaves the definition empty.
#pragma once

#include <cstdint>

#include "Q_BoneBoxTable.h"
#include "Q_File.h"
#include "Q_ModelRecords.h"
#include "Q_ParticleSystem.h"
#include "Q_String.h"
#include "Q_StringArray.h"

class Q_ModelDefinition {
  public:
    Q_ModelDefinition() = default;
    ~Q_ModelDefinition() { Reset(); }
    Q_ModelDefinition(const Q_ModelDefinition&) = delete;
    Q_ModelDefinition& operator=(const Q_ModelDefinition&) = delete;

    // Resets, then reads the file: first whole into the scratch buffer when
    // one is given, else (or when that fails) as a stream, from the disk or
    // the mounted archives.  With loadEmbedded the embedded names and values
    // are kept, else skipped.  The path is stored on success; on failure the
    // definition is reset and false returned, nothing shown.
    bool Load(const Q_String& path, void* scratch, uint32_t scratchCapacity, bool loadEmbedded);
    // The same from one mounted archive; the close must succeed too.
    bool LoadFrom(const Q_String& path, Q_MountHandle mount, void* scratch, uint32_t scratchCapacity,
                  bool loadEmbedded);
    // Frees every array, the embedded data and the bone boxes and zeroes the
    // counts; the file path and header name stay.
    void Reset();

    int32_t GetVersion() const { return m_nVersion; }
    const Q_String& GetFilePath() const { return m_FilePath; }
    uint32_t GetGroupId() const { return m_nGroupId; }
    const Q_String& GetHeaderName() const { return m_HeaderName; }
    const Q_StringArray* GetEmbeddedNames() const { return m_pEmbeddedNames; }
    const uint32_t* GetEmbeddedValues() const { return m_pEmbeddedValues; }
    uint32_t GetEmbeddedValueCount() const { return m_nEmbeddedValueCount; }

    uint32_t GetAnimationCount() const { return m_nAnimationCount; }
    uint32_t GetNameCount() const { return m_nNameCount; }
    uint32_t GetMeshCount() const { return m_nMeshCount; }
    uint32_t GetTextureResourceCount() const { return m_nTextureResourceCount; }
    uint32_t GetChildCount() const { return m_nChildCount; }
    uint32_t GetReservedCountA() const { return m_nReservedCountA; }
    uint32_t GetEffectCount() const { return m_nEffectCount; }
    uint32_t GetReservedWord() const { return m_nReservedWord; }
    uint32_t GetReservedCountB() const { return m_nReservedCountB; }
    uint32_t GetEventDataSize() const { return m_nEventDataSize; }
    uint32_t GetVariantCount() const { return m_nVariantCount; }
    uint32_t GetNamedRecordCount() const { return m_nNamedRecordCount; }
    uint32_t GetEventCount() const { return m_nEventCount; }
    uint32_t GetSlotCount() const { return m_nSlotCount; }

    // The arrays, null when their count is 0.
    const Q_ModelAnimation* GetAnimations() const { return m_pAnimations; }
    const Q_String* GetNames() const { return m_pNames; }
    const Q_MeshRef* GetMeshes() const { return m_pMeshes; }
    const Q_TextureResource* GetTextureResources() const { return m_pTextureResources; }
    const Q_ChildModelRef* GetChildren() const { return m_pChildren; }
    const Q_EffectRef* GetEffects() const { return m_pEffects; }
    const uint8_t* GetEventData() const { return m_pEventData; }
    const int32_t* GetVariantMeshes() const { return m_pVariantMeshes; }
    const Q_NamedRecord* GetNamedRecords() const { return m_pNamedRecords; }
    const Q_AnimEvent* GetEvents() const { return m_pEvents; }

    // Single records; null for an index outside the array.
    const Q_ModelAnimation* GetAnimation(uint32_t animation) const
    {
        return animation < m_nAnimationCount ? &m_pAnimations[animation] : nullptr;
    }
    const Q_String* GetName(uint32_t name) const { return name < m_nNameCount ? &m_pNames[name] : nullptr; }
    // Name 0: the skeleton file; null when the file names none.
    const Q_String* GetSkeletonName() const { return GetName(0); }
    const Q_MeshRef* GetMesh(uint32_t mesh) const { return mesh < m_nMeshCount ? &m_pMeshes[mesh] : nullptr; }
    const Q_ChildModelRef* GetChild(uint32_t child) const
    {
        return child < m_nChildCount ? &m_pChildren[child] : nullptr;
    }
    const Q_EffectRef* GetEffect(uint32_t effect) const
    {
        return effect < m_nEffectCount ? &m_pEffects[effect] : nullptr;
    }
    const Q_AnimEvent* GetEvent(uint32_t event) const
    {
        return event < m_nEventCount ? &m_pEvents[event] : nullptr;
    }
    const Q_TextureResource* GetTextureResource(uint32_t resource) const
    {
        return resource < m_nTextureResourceCount ? &m_pTextureResources[resource] : nullptr;
    }
    // The variant of an animation; null when the definition has no
    // animations, or the animation or the variant does not exist.
    const Q_AnimVariant* GetVariant(uint32_t animation, uint32_t variant) const;
    // The mesh index of a model variant: -1 for none and for a variant or an
    // index the file does not hold.
    int32_t GetVariantMesh(uint32_t variant) const;
    // An event's payload inside the event data (starting with the i32 handler
    // number); null when it does not lie wholly inside the data.
    const uint8_t* GetEventPayload(uint32_t event, uint32_t* size) const;
    // The loaded template of an attached effect; null when it did not load.
    Q_ParticleSystemHandle GetEffectHandle(uint32_t effect) const
    {
        return effect < m_nEffectCount && m_pEffectHandles ? m_pEffectHandles[effect] : nullptr;
    }

    // The bone-attached boxes; the first box of the first group bounds a
    // placed object.
    const Q_BoneBoxTable& GetBoneBoxes() const { return m_BoneBoxes; }

  private:
    bool Open(Q_File& file, const Q_String& path, Q_MountHandle mount, void* scratch,
              uint32_t scratchCapacity);
    bool ReadFile(Q_File& file, bool loadEmbedded);
    bool ReadEmbedded(Q_File& file, bool loadEmbedded);
    void LoadEffects();

    int32_t m_nVersion = 0;
    Q_String m_FilePath;
    Q_StringArray* m_pEmbeddedNames = nullptr;
    uint32_t* m_pEmbeddedValues = nullptr;
    uint32_t m_nEmbeddedValueCount = 0;
    uint32_t m_nGroupId = 0xFFFFFFFFu;
    Q_String m_HeaderName;
    uint32_t m_nAnimationCount = 0;
    uint32_t m_nNameCount = 0;
    uint32_t m_nMeshCount = 0;
    uint32_t m_nTextureResourceCount = 0;
    uint32_t m_nChildCount = 0;
    uint32_t m_nReservedCountA = 0;
    uint32_t m_nEffectCount = 0;
    uint32_t m_nReservedWord = 0;
    uint32_t m_nReservedCountB = 0;
    uint32_t m_nEventDataSize = 0;
    uint32_t m_nVariantCount = 0;
    uint32_t m_nNamedRecordCount = 0;
    uint32_t m_nEventCount = 0;
    uint32_t m_nSlotCount = 0;
    Q_ModelAnimation* m_pAnimations = nullptr;
    Q_String* m_pNames = nullptr;
    Q_MeshRef* m_pMeshes = nullptr;
    Q_TextureResource* m_pTextureResources = nullptr;
    Q_ChildModelRef* m_pChildren = nullptr;
    Q_EffectRef* m_pEffects = nullptr;
    Q_ParticleSystemHandle* m_pEffectHandles = nullptr;
    Q_BoneBoxTable m_BoneBoxes;
    uint8_t* m_pEventData = nullptr;
    int32_t* m_pVariantMeshes = nullptr;
    Q_NamedRecord* m_pNamedRecords = nullptr;
    Q_AnimEvent* m_pEvents = nullptr;
};
