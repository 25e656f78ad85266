// CEnumTables: the enumerations of the game database "Varkhold.dat" (named lists
// of name and value pairs that name the codes of the data tables). The whole
// enumeration block is read into memory by Load; the file is closed at once.
#pragma once

#include <cstdint>

#include "Q_String.h"

class CEnumTables {
  public:
    // One entry of an enumeration.
    struct Entry {
        uint32_t value = 0;
        Q_String name;
    };

    // Returned by GetEntryCount for an enumeration index out of range.
    static constexpr uint32_t InvalidCount = 0xFFFFFFFFu;

    CEnumTables() = default;
    ~CEnumTables();
    CEnumTables(const CEnumTables&) = delete;
    CEnumTables& operator=(const CEnumTables&) = delete;

    // Frees what was loaded and reads the enumerations of the database at path.
    // 1 on success; 0 (nothing kept) for a missing or damaged file or a version
    // other than 2.
    int Load(const Q_String& path);
    void Free();

    // Index of the first enumeration of that name (under the global case
    // switch, so ignoring case), -1 when none.
    int32_t FindEnum(const Q_String& name) const;
    uint32_t GetEnumCount() const { return m_nEnumCount; }
    // Entry count, InvalidCount when the index is out of range.
    uint32_t GetEntryCount(uint32_t enumIndex) const;
    // 0 (out cleared or 0) when either index is out of range.
    int GetEntryName(uint32_t enumIndex, uint32_t entryIndex, Q_String& name) const;
    int GetEntryValue(uint32_t enumIndex, uint32_t entryIndex, uint32_t& value) const;
    // The name of the first entry, in stored order, holding that value.
    int GetNameOfValue(uint32_t enumIndex, uint32_t value, Q_String& name) const;

  private:
    int ReadFile(const Q_String& path);
    int ReadEnumerations(Q_File& file);

    uint32_t m_nEnumCount = 0;
    uint32_t* m_pEntryCounts = nullptr; // one per enumeration
    Q_String* m_pEnumNames = nullptr;   // one per enumeration
    Entry** m_ppEntries = nullptr;      // per enumeration its entries (null when it has none)
};
