/*
 * Parses the records of a model file from a stream, field by field in stored order. Each reader
 * that owns arrays or bit sets frees them first, so a record can be read again, and stops with
 * false at the first field that fails. Versioned records check their version before anything else,
 * because it decides which fields follow. Partly read records stay valid to Free, which the
 * destructors of the owning types call.
 */
#include "Q_ModelRecords.h"

namespace {

bool ReadU32(Q_File& file, uint32_t& value)
{
    return file.Read(&value, 4, 1) != 0;
}

bool ReadI32(Q_File& file, int32_t& value)
{
    return file.Read(&value, 4, 1) != 0;
}

// count plain words into a new array; nothing is allocated for 0 words or
// when the file does not hold them all.
template <typename T> bool ReadWords(Q_File& file, T*& out, uint32_t count)
{
    // The reads below pass a fixed element size of 4, so a type of another size would be filled
    // wrongly.
    static_assert(sizeof(T) == 4);
    if (count == 0)
        return true;
    // The count comes from the file, so it is checked against the bytes left before it sizes an
    // allocation.
    if (!file.HasRemaining(4, count))
        return false;
    // Stored in the caller's pointer before the read, so that after a failed read the owner's Free
    // still deletes it.
    out = new T[count];
    return file.Read(out, 4, count) != 0;
}

} // namespace

bool Q_ReadOptionalBitSet(Q_File& file, Q_BitSet& set)
{
    // Emptied before the presence word is read, so an absent set or a failed read does not leave
    // old bits behind.
    set.Free();
    uint32_t present = 0;
    if (!ReadU32(file, present))
        return false;
    return present == 0 || set.Read(file) != 0;
}

// The pointer is overwritten without a delete and left alone for a count of 0, so callers must
// pass it in as null; the records do so by calling Free first.
bool Q_ReadWordList(Q_File& file, uint32_t& count, uint32_t*& values)
{
    return ReadU32(file, count) && ReadWords(file, values, count);
}

void Q_AnimVariant::Free()
{
    delete[] eventIndices;
    eventIndices = nullptr;
    eventIndexCount = 0;
    delete[] secondIndices;
    secondIndices = nullptr;
    secondIndexCount = 0;
    childSet.Free();
    effectSet.Free();
    thirdSet.Free();
    fourthSet.Free();
}

bool Q_AnimVariant::Read(Q_File& file)
{
    Free();
    if (!ReadU32(file, version) || version != Q_MODEL_RECORD_VERSION)
        return false;
    if (!ReadU32(file, reserved1) || !ReadU32(file, clipIndex) || !ReadU32(file, reserved2) ||
        !ReadU32(file, meshAnimIndex) || !ReadU32(file, weight))
        return false;
    if (!Q_ReadWordList(file, eventIndexCount, eventIndices) ||
        !Q_ReadWordList(file, secondIndexCount, secondIndices))
        return false;
    // The four sets are stored one after the other, each behind its own presence word, so this
    // order is part of the format.
    return Q_ReadOptionalBitSet(file, childSet) && Q_ReadOptionalBitSet(file, effectSet) &&
           Q_ReadOptionalBitSet(file, thirdSet) && Q_ReadOptionalBitSet(file, fourthSet);
}

void Q_ModelAnimation::Free()
{
    delete[] variants;
    variants = nullptr;
    variantCount = 0;
}

bool Q_ModelAnimation::Read(Q_File& file)
{
    Free();
    uint32_t count = 0;
    if (!ReadU32(file, version) || version != Q_MODEL_RECORD_VERSION)
        return false;
    if (!ReadU32(file, reserved1) || !ReadU32(file, reserved2) || !ReadU32(file, totalWeight) ||
        !ReadU32(file, count) || !ReadU32(file, flags))
        return false;
    if (count == 0)
        return true;
    // kMinBytes is 48: six words, two list counts and four presence words. A count of 10 thus
    // needs at least 480 bytes left before the array is made.
    if (!file.HasRemaining(Q_AnimVariant::kMinBytes, count))
        return false;
    variants = new Q_AnimVariant[count];
    variantCount = count;
    // A variant that fails ends the read; the later ones keep their defaults and Free deletes the
    // whole array.
    for (uint32_t v = 0; v < count; ++v)
        if (!variants[v].Read(file))
            return false;
    return true;
}

void Q_ChildModelRef::Free()
{
    variantSet.Free();
    slotSet.Free();
    delete[] slotValues;
    slotValues = nullptr;
    slotCount = 0;
}

bool Q_ChildModelRef::Read(Q_File& file)
{
    Free();
    if (!ReadU32(file, version) || version < 100 || version > 103)
        return false;
    if (!modelName.Read(file))
        return false;
    for (int32_t& word : words)
        if (!ReadI32(file, word))
            return false;
    // Free does not touch these two, so they are reset here for records too old to store them.
    independent = 0;
    randomSource = 0;
    // Version 102 stores the first word only, version 103 both, and 100 and 101 neither.
    if (version >= 102) {
        if (!ReadU32(file, independent))
            return false;
        if (version == 103 && !ReadU32(file, randomSource))
            return false;
    }
    if (!Q_ReadOptionalBitSet(file, variantSet))
        return false;
    // Version 100 ends after the variant set; from 101 on a slot set and a word list follow.
    if (version == 100)
        return true;
    return Q_ReadOptionalBitSet(file, slotSet) && Q_ReadWordList(file, slotCount, slotValues);
}

void Q_EffectRef::Free()
{
    variantSet.Free();
    secondSet.Free();
    delete[] values;
    values = nullptr;
    valueCount = 0;
}

bool Q_EffectRef::Read(Q_File& file)
{
    Free();
    if (!ReadU32(file, version) || version != Q_MODEL_RECORD_VERSION)
        return false;
    if (!effectFile.Read(file))
        return false;
    if (!ReadU32(file, reserved) || !ReadU32(file, attachKind) || !ReadU32(file, boneIndex) ||
        !ReadU32(file, reserved2))
        return false;
    return Q_ReadOptionalBitSet(file, variantSet) && Q_ReadOptionalBitSet(file, secondSet) &&
           Q_ReadWordList(file, valueCount, values);
}

bool Q_AnimEvent::Read(Q_File& file)
{
    if (!ReadU32(file, version) || (version != 100 && version != 101))
        return false;
    for (uint32_t& word : words)
        if (!ReadU32(file, word))
            return false;
    if (!file.Read(&position, 4, 1) || !ReadU32(file, payloadSize) || !ReadU32(file, payloadOffset))
        return false;
    // Version 100 has no such word and counts as 1; version 101 overwrites it from the file.
    fullPose = 1;
    return version == 100 || ReadU32(file, fullPose);
}

void Q_TextureResource::Free()
{
    delete[] indices;
    indices = nullptr;
    indexCount = 0;
    delete[] names;
    names = nullptr;
    nameCount = 0;
}

bool Q_TextureResource::Read(Q_File& file)
{
    Free();
    uint32_t indexTotal = 0, nameTotal = 0;
    if (!ReadU32(file, version) || version != Q_MODEL_RECORD_VERSION)
        return false;
    if (!ReadU32(file, indexTotal) || !ReadU32(file, nameTotal))
        return false;
    if (!ReadWords(file, indices, indexTotal))
        return false;
    // Set only once the indices are read, so GetName cannot look up an index that was not.
    indexCount = indexTotal;
    if (nameTotal == 0)
        return true;
    // A name takes at least 5 bytes, so 3 names need 15 bytes left.
    if (!file.HasRemaining(5, nameTotal))
        return false;
    names = new Q_String[nameTotal];
    nameCount = nameTotal;
    for (uint32_t n = 0; n < nameTotal; ++n)
        if (!names[n].Read(file))
            return false;
    return true;
}

// Goes from variant to index to name, checking both steps. With indices {0, -1, 2} and 2 names,
// variant 0 gives the first name, while variants 1, 2 and 3 give null.
const Q_String* Q_TextureResource::GetName(uint32_t variant) const
{
    if (variant >= indexCount)
        return nullptr;
    const int32_t index = indices[variant];
    // The sign is tested before the cast, which would turn -1 into a huge unsigned value.
    return index >= 0 && uint32_t(index) < nameCount ? &names[index] : nullptr;
}

// Unlike the other records this one has no version word, just two names.
bool Q_MeshRef::Read(Q_File& file)
{
    return meshFile.Read(file) && skinFile.Read(file);
}

bool Q_NamedRecord::Read(Q_File& file)
{
    if (!ReadU32(file, version) || version != Q_MODEL_RECORD_VERSION)
        return false;
    for (uint32_t& word : words)
        if (!ReadU32(file, word))
            return false;
    return name.Read(file) && ReadU32(file, word4) && ReadU32(file, word5);
}
