#include "CEnumTables.h"

#include <memory>

#include "CDatabaseFile.h"
#include "Q_File.h"

using namespace CDatabaseFile;

CEnumTables::~CEnumTables()
{
    Free();
}

int CEnumTables::Load(const Q_String& path)
{
    Free();
    if (!ReadFile(path)) {
        Free();
        return 0;
    }
    return 1;
}

int CEnumTables::ReadFile(const Q_String& path)
{
    Q_File file;
    if (!file.OpenRead(path))
        return 0;
    const int ok = ReadEnumerations(file);
    const int closed = file.Close();
    return ok && closed;
}

int CEnumTables::ReadEnumerations(Q_File& file)
{
    uint32_t count = 0;
    if (!OpenBlock(file, kEnumBlock, count))
        return 0;

    // Each enumeration takes its offset and at least an empty name here; a count
    // the file cannot hold is refused before anything is allocated.
    if (count > 0xFFFFFFFFu / 8 || !file.HasRemaining(8 + kMinStringSize, count))
        return 0;
    if (count == 0)
        return 1;
    std::unique_ptr<uint8_t[]> offsets(new uint8_t[8 * count]);
    if (!file.Read(offsets.get(), 8, count))
        return 0;

    m_pEntryCounts = new uint32_t[count]();
    m_pEnumNames = new Q_String[count];
    m_ppEntries = new Entry*[count]();
    m_nEnumCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        if (!m_pEnumNames[i].Read(file))
            return 0;
    }

    // Blocks lie apart in a sound file, so together they take no more bytes
    // than the file has.  Offsets that share a block would read it, and
    // allocate its entries, once for each: they fail once that is exceeded.
    uint64_t fileSize = 0;
    if (!file.GetSize64(fileSize))
        return 0;
    uint64_t taken = 0; // bytes of the blocks read so far
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t offset = GetU64(&offsets[8 * i]);
        uint32_t entries = 0;
        if (!file.Seek(offset) || !ReadU32(file, entries))
            return 0;
        // A name of at least an empty string and a four-byte value per entry.
        if (!file.HasRemaining(kMinStringSize + 4, entries) ||
            taken + 4 + (kMinStringSize + 4) * uint64_t(entries) > fileSize)
            return 0;
        if (entries == 0)
            continue;
        Entry* list = new Entry[entries];
        m_ppEntries[i] = list;
        m_pEntryCounts[i] = entries;
        for (uint32_t e = 0; e < entries; ++e) {
            if (!list[e].name.Read(file))
                return 0;
        }
        for (uint32_t e = 0; e < entries; ++e) {
            if (!ReadU32(file, list[e].value))
                return 0;
        }
        uint64_t end = 0;
        if (!file.Tell(end))
            return 0;
        taken += end - offset;
        if (taken > fileSize)
            return 0;
    }
    return 1;
}

void CEnumTables::Free()
{
    if (m_ppEntries) {
        for (uint32_t i = 0; i < m_nEnumCount; ++i)
            delete[] m_ppEntries[i];
    }
    delete[] m_ppEntries;
    delete[] m_pEnumNames;
    delete[] m_pEntryCounts;
    m_ppEntries = nullptr;
    m_pEnumNames = nullptr;
    m_pEntryCounts = nullptr;
    m_nEnumCount = 0;
}

int32_t CEnumTables::FindEnum(const Q_String& name) const
{
    for (uint32_t i = 0; i < m_nEnumCount; ++i) {
        if (m_pEnumNames[i] == name)
            return static_cast<int32_t>(i);
    }
    return -1;
}

uint32_t CEnumTables::GetEntryCount(uint32_t enumIndex) const
{
    return enumIndex < m_nEnumCount ? m_pEntryCounts[enumIndex] : InvalidCount;
}

int CEnumTables::GetEntryName(uint32_t enumIndex, uint32_t entryIndex, Q_String& name) const
{
    name.Clear();
    if (enumIndex >= m_nEnumCount || entryIndex >= m_pEntryCounts[enumIndex])
        return 0;
    name = m_ppEntries[enumIndex][entryIndex].name;
    return 1;
}

int CEnumTables::GetEntryValue(uint32_t enumIndex, uint32_t entryIndex, uint32_t& value) const
{
    value = 0;
    if (enumIndex >= m_nEnumCount || entryIndex >= m_pEntryCounts[enumIndex])
        return 0;
    value = m_ppEntries[enumIndex][entryIndex].value;
    return 1;
}

int CEnumTables::GetNameOfValue(uint32_t enumIndex, uint32_t value, Q_String& name) const
{
    name.Clear();
    if (enumIndex >= m_nEnumCount)
        return 0;
    const Entry* list = m_ppEntries[enumIndex];
    for (uint32_t e = 0; e < m_pEntryCounts[enumIndex]; ++e) {
        if (list[e].value == value) {
            name = list[e].name;
            return 1;
        }
    }
    return 0;
}
