/*
 * Turns one model file into the arrays of a definition and answers bounds-checked lookups on them.
 * Both load entry points clear the old content, open the file in memory or as a stream, and let
 * ReadFile walk the sections strictly in file order, since each section starts where the one
 * before it ended. Arrays go straight into the members while reading, so a failure at any point
 * needs no local cleanup: the entry point's Reset frees whatever was built. Index and payload
 * ranges inside the records are checked by the lookups, not during the read.
 */
#include "Q_ModelDefinition.h"

#include "Q_ModelFile.h"

namespace {

// A new array of count default records, made only when the file holds at
// least count records of their smallest size.
template <typename T> bool MakeRecords(Q_File& file, T*& out, uint32_t count, uint64_t minBytes)
{
    // An empty section succeeds and leaves the pointer as it was, which is null after the Reset
    // that starts a load.
    if (count == 0)
        return true;
    // A count of 1000 with a smallest size of 5 needs 5000 bytes left; a corrupt count fails here
    // instead of causing a huge allocation.
    if (!file.HasRemaining(minBytes, count))
        return false;
    out = new T[count];
    return true;
}

// The array is already in the caller's member when a record fails, so half-read arrays are left
// for Reset to free.
template <typename T> bool ReadRecords(Q_File& file, T*& out, uint32_t count)
{
    if (!MakeRecords(file, out, count, T::kMinBytes))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!out[i].Read(file))
            return false;
    return true;
}

} // namespace

bool Q_ModelDefinition::Load(const Q_String& path, void* scratch, uint32_t scratchCapacity, bool loadEmbedded)
{
    Reset();
    Q_File file;
    bool loaded = Open(file, path, nullptr, scratch, scratchCapacity) && ReadFile(file, loadEmbedded);
    // Closed on both outcomes; unlike LoadFrom, the result of the close does not affect the load.
    file.Close();
    if (!loaded) {
        Reset();
        return false;
    }
    m_FilePath = path;
    return true;
}

bool Q_ModelDefinition::LoadFrom(const Q_String& path, Q_MountHandle mount, void* scratch,
                                 uint32_t scratchCapacity, bool loadEmbedded)
{
    Reset();
    Q_File file;
    bool loaded = Open(file, path, mount, scratch, scratchCapacity) && ReadFile(file, loadEmbedded);
    // Close stands first so that it also runs after a failed read, where the && would otherwise
    // skip it.
    loaded = file.Close() && loaded;
    if (!loaded) {
        Reset();
        return false;
    }
    m_FilePath = path;
    return true;
}

bool Q_ModelDefinition::Open(Q_File& file, const Q_String& path, Q_MountHandle mount, void* scratch,
                             uint32_t scratchCapacity)
{
    // Only into a buffer given (a file never takes its own here); no buffer, or
    // the file does not fit it: read it as a stream.
    if (scratch && scratchCapacity && Q_OpenModelInMemory(file, path, mount, scratch, scratchCapacity))
        return true;
    return Q_OpenModelStream(file, path, mount) != 0;
}

void Q_ModelDefinition::Reset()
{
    delete m_pEmbeddedNames;
    m_pEmbeddedNames = nullptr;
    delete[] m_pEmbeddedValues;
    m_pEmbeddedValues = nullptr;
    m_nEmbeddedValueCount = 0;

    delete[] m_pAnimations;
    m_pAnimations = nullptr;
    delete[] m_pNames;
    m_pNames = nullptr;
    delete[] m_pMeshes;
    m_pMeshes = nullptr;
    delete[] m_pTextureResources;
    m_pTextureResources = nullptr;
    delete[] m_pChildren;
    m_pChildren = nullptr;
    delete[] m_pEffects;
    m_pEffects = nullptr;
    delete[] m_pEffectHandles;
    m_pEffectHandles = nullptr;
    m_BoneBoxes.Free();
    delete[] m_pEventData;
    m_pEventData = nullptr;
    delete[] m_pVariantMeshes;
    m_pVariantMeshes = nullptr;
    delete[] m_pNamedRecords;
    m_pNamedRecords = nullptr;
    delete[] m_pEvents;
    m_pEvents = nullptr;

    // The counts must fall together with the arrays: the single-record getters test only the index
    // against the count before they form a pointer.
    m_nAnimationCount = 0;
    m_nNameCount = 0;
    m_nMeshCount = 0;
    m_nTextureResourceCount = 0;
    m_nChildCount = 0;
    m_nReservedCountA = 0;
    m_nEffectCount = 0;
    m_nReservedWord = 0;
    m_nReservedCountB = 0;
    m_nEventDataSize = 0;
    m_nVariantCount = 0;
    m_nNamedRecordCount = 0;
    m_nEventCount = 0;
    m_nSlotCount = 0;
}

bool Q_ModelDefinition::ReadFile(Q_File& file, bool loadEmbedded)
{
    uint32_t version = 0;
    if (!Q_ReadModelU32(file, version) || version < 300 || version > 302)
        return false;
    m_nVersion = int32_t(version);
    if (!Q_ReadModelU32(file, m_nGroupId) || !m_HeaderName.Read(file))
        return false;
    if (!ReadEmbedded(file, loadEmbedded))
        return false;

    // Version 300 stores 12 words, so the zero fill is what gives its slot count, the thirteenth,
    // a value of 0.
    uint32_t counts[13] = {};
    const uint32_t countWords = version == 300 ? 12 : 13;
    if (!file.Read(counts, 4, countWords))
        return false;
    m_nAnimationCount = counts[0];
    m_nNameCount = counts[1];
    m_nMeshCount = counts[2];
    m_nTextureResourceCount = counts[3];
    m_nChildCount = counts[4];
    m_nReservedCountA = counts[5];
    // Only version 302 has an effect section; the word is read and dropped
    // before it.
    m_nEffectCount = version == 302 ? counts[6] : 0;
    m_nReservedCountB = counts[7];
    m_nEventDataSize = counts[8];
    m_nVariantCount = counts[9];
    m_nNamedRecordCount = counts[10];
    m_nEventCount = counts[11];
    m_nSlotCount = counts[12];

    if (m_nNameCount) {
        if (!MakeRecords(file, m_pNames, m_nNameCount, 5))
            return false;
        for (uint32_t n = 0; n < m_nNameCount; ++n)
            if (!m_pNames[n].Read(file))
                return false;
    }
    // The sections do not follow the order of the count table: names and meshes come before
    // animations, and texture resources come last of all.
    if (!ReadRecords(file, m_pMeshes, m_nMeshCount) || !ReadRecords(file, m_pAnimations, m_nAnimationCount) ||
        !ReadRecords(file, m_pChildren, m_nChildCount))
        return false;
    if (version == 302) {
        if (!ReadRecords(file, m_pEffects, m_nEffectCount))
            return false;
        // Runs only once the effect records are read, because it takes the file names from them.
        if (m_nEffectCount)
            LoadEffects();
    }
    if (!m_BoneBoxes.Read(file))
        return false;
    if (!MakeRecords(file, m_pVariantMeshes, m_nVariantCount, 4) ||
        (m_nVariantCount && !file.Read(m_pVariantMeshes, 4, m_nVariantCount)))
        return false;
    if (!ReadRecords(file, m_pNamedRecords, m_nNamedRecordCount) ||
        !ReadRecords(file, m_pEvents, m_nEventCount))
        return false;
    // The event data follows only when there are events, and they need it.
    if (m_nEventCount) {
        if (m_nEventDataSize == 0 || !MakeRecords(file, m_pEventData, m_nEventDataSize, 1) ||
            !file.Read(m_pEventData, 1, m_nEventDataSize))
            return false;
    }
    return ReadRecords(file, m_pTextureResources, m_nTextureResourceCount);
}

bool Q_ModelDefinition::ReadEmbedded(Q_File& file, bool loadEmbedded)
{
    uint32_t size = 0;
    if (!Q_ReadModelU32(file, size) || !file.HasRemaining(1, size))
        return false;
    uint64_t position = 0;
    if (!loadEmbedded) {
        uint32_t count = 0;
        // The position is taken after the size word. With position 100 and size 40, the count is
        // read at 140; a count of 3 then moves from 144 to 156, the same place the loading path
        // ends.
        if (!file.Tell(position) || !file.Seek(position + size) || !Q_ReadModelU32(file, count) ||
            !file.HasRemaining(4, count))
            return false;
        // Widened before multiplying: a count of 0x40000000 times 4 would wrap to 0 in 32 bits.
        return file.Tell(position) && file.Seek(position + uint64_t(count) * 4);
    }

    uint8_t* packed = size ? new uint8_t[size] : nullptr;
    bool unpacked = false;
    if (!size || file.Read(packed, 1, size)) {
        m_pEmbeddedNames = new Q_StringArray;
        unpacked = m_pEmbeddedNames->Unpack(packed, size) != 0;
    }
    // The packed bytes are only needed for unpacking and are freed on either outcome; the name
    // array stays in its member.
    delete[] packed;
    if (!unpacked)
        return false;
    uint32_t count = 0;
    if (!Q_ReadModelU32(file, count) || !MakeRecords(file, m_pEmbeddedValues, count, 4))
        return false;
    m_nEmbeddedValueCount = count;
    return count == 0 || file.Read(m_pEmbeddedValues, 4, count);
}

// The effect files are named relative to the "EFFECT" folder below the
// working directory; a failed effect leaves its handle null and the model
// loads all the same.
void Q_ModelDefinition::LoadEffects()
{
    m_pEffectHandles = new Q_ParticleSystemHandle[m_nEffectCount];
    Q_String remembered;
    remembered.SetToCurrentDirectory(false);
    Q_String effects(remembered);
    effects.Append(Q_String("\\EFFECT"));
    Q_File::SetWorkingDirectory(effects);
    for (uint32_t e = 0; e < m_nEffectCount; ++e)
        m_pEffectHandles[e] = Q_ParticleSystem::Load(m_pEffects[e].effectFile, 1);
    // The working directory outlives this call, so it is put back once the last effect is loaded.
    Q_File::SetWorkingDirectory(remembered);
}

const Q_AnimVariant* Q_ModelDefinition::GetVariant(uint32_t animation, uint32_t variant) const
{
    // A signed index of -1 arrives here as 4294967295 and fails the range check like any other bad
    // index.
    const Q_ModelAnimation* a = GetAnimation(animation);
    if (!a || variant >= a->variantCount)
        return nullptr;
    return &a->variants[variant];
}

int32_t Q_ModelDefinition::GetVariantMesh(uint32_t variant) const
{
    if (variant >= m_nVariantCount)
        return -1;
    const int32_t mesh = m_pVariantMeshes[variant];
    // The sign is tested before the cast. With 2 meshes, a stored 1 is returned, while 2 or -5
    // gives -1.
    return mesh >= 0 && uint32_t(mesh) < m_nMeshCount ? mesh : -1;
}

const uint8_t* Q_ModelDefinition::GetEventPayload(uint32_t event, uint32_t* size) const
{
    const Q_AnimEvent* e = GetEvent(event);
    // Subtracting avoids overflow: with 100 bytes of data, offset 90 and size 20 fail as 20 > 10,
    // whereas offset 90 plus size 0xFFFFFFF0 would wrap to 74 and pass. The offset test comes
    // first to keep the subtraction from going below zero.
    if (!e || !m_pEventData || e->payloadOffset > m_nEventDataSize ||
        e->payloadSize > m_nEventDataSize - e->payloadOffset)
        return nullptr;
    // Written only on success. It can be 0, even for a payload at the very end of the data, so
    // check it before reading through the pointer.
    if (size)
        *size = e->payloadSize;
    return m_pEventData + e->payloadOffset;
}
