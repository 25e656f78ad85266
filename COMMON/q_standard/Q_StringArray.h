// Q_StringArray: a fixed array of strings that is sorted once, searched by
// binary search and carried in a flat packed form: u32 count, u32 total size
// in bytes, then every string as UTF-16LE units with a 0 unit after it. The
// archives' name tables, the level's name table and the terrain's texture
// names use it.
#pragma once

#include "Q_Array.h"
#include "Q_String.h"

#include <cstdint>

class Q_StringArray {
  public:
    Q_StringArray() = default;
    Q_StringArray(const Q_StringArray& other);
    Q_StringArray& operator=(const Q_StringArray& other);
    ~Q_StringArray() { RemoveAll(); }

    // The string at the index, null when the index is not below the count.
    Q_String* GetAt(uint32_t index) const { return index < m_Count ? &m_Items[index] : nullptr; }
    Q_String* operator[](uint32_t index) const { return GetAt(index); }
    uint32_t GetCount() const { return m_Count; }

    // Binary search of items sorted ascending without regard to case; the
    // search itself ignores case whatever the global case switch says.
    int Find(const Q_String& key, int* index) const;

    void RemoveAll();

    // Replaces the items by the array's strings sorted ascending without
    // regard to case (the list quicksort, so the order of equal names is
    // the one stored files carry).
    void SetSorted(const Q_Array<Q_String>& strings);

    uint32_t GetPackedSize() const;
    int Pack(void* buffer, uint32_t capacity) const;
    int Unpack(const void* buffer, uint32_t size);

  private:
    void Allocate(uint32_t count);

    Q_String* m_Items = nullptr;
    uint32_t m_Count = 0;
};
