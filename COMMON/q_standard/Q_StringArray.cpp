/*
 * Holds an owned array of strings that can be filled in sorted order, searched by halving, and
 * flattened to or rebuilt from a byte block. Sorting and searching both switch the global case
 * setting to "ignore case" while they run, so they agree on the order. The block is little-endian:
 * a 32-bit count, a 32-bit total size, then each string as UTF-16 units ending in a 0 unit.
 * Allocate drops the old contents before anything new is stored.
 */
#include "Q_StringArray.h"

#include "Q_List.h"

#include <cstring>
#include <vector>

namespace {

void PutU32(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    at[2] = uint8_t(value >> 16);
    at[3] = uint8_t(value >> 24);
}

uint32_t GetU32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Summed in 64 bits so the total cannot wrap before Pack compares it with the capacity. The
// strings "ab" and "" give 8 + 6 + 2 = 16 bytes.
uint64_t PackedSizeOf(const Q_String* items, uint32_t count)
{
    uint64_t size = 8;
    for (uint32_t i = 0; i < count; ++i)
        size += 2 * (uint64_t(items[i].GetLength()) + 1);
    return size;
}

// Restores the global case switch when the search or sort is done.
class IgnoreCase {
  public:
    IgnoreCase() : m_Previous(Q_String::SetCaseSensitive(0)) {}
    ~IgnoreCase() { Q_String::SetCaseSensitive(m_Previous); }

  private:
    int m_Previous;
};

} // namespace

Q_StringArray::Q_StringArray(const Q_StringArray& other)
{
    *this = other;
}

Q_StringArray& Q_StringArray::operator=(const Q_StringArray& other)
{
    // Allocate would delete the source strings if an array were assigned to itself.
    if (&other == this)
        return *this;
    Allocate(other.m_Count);
    for (uint32_t i = 0; i < m_Count; ++i)
        m_Items[i] = other.m_Items[i];
    return *this;
}

void Q_StringArray::Allocate(uint32_t count)
{
    RemoveAll();
    if (count) {
        m_Items = new Q_String[count];
        m_Count = count;
    }
}

void Q_StringArray::RemoveAll()
{
    delete[] m_Items;
    m_Items = nullptr;
    m_Count = 0;
}

// Needs items in ascending order ignoring case. With duplicates the index may be that of any equal
// item; when nothing matches, `index` is left untouched.
int Q_StringArray::Find(const Q_String& key, int* index) const
{
    if (m_Count == 0)
        return 0;
    IgnoreCase ignoreCase;
    uint32_t low = 0;
    uint32_t high = m_Count - 1;
    int found = -1;
    // Stops at two neighbours, because middle would then equal low and the range could stop
    // shrinking: low 2 and high 3 give middle 2. The two ends left over are compared below.
    while (high != low && high - low != 1) {
        uint32_t middle = (high + low) / 2;
        int order = key.Compare(m_Items[middle]);
        if (order == 0) {
            found = int(middle);
            break;
        }
        if (order < 0)
            high = middle;
        else
            low = middle;
    }
    if (found < 0) {
        if (key.Compare(m_Items[low]) == 0)
            found = int(low);
        else if (key.Compare(m_Items[high]) == 0)
            found = int(high);
    }
    if (found < 0)
        return 0;
    if (index)
        *index = found;
    return 1;
}

void Q_StringArray::SetSorted(const Q_Array<Q_String>& strings)
{
    Q_List<Q_String> sorted;
    for (uint32_t i = 0; i < strings.count; ++i)
        sorted.AddTail(strings.items[i]);
    {
        IgnoreCase ignoreCase;
        sorted.Sort(1);
    }
    Allocate(sorted.count);
    uint32_t i = 0;
    for (auto* node = sorted.head; node; node = node->next)
        m_Items[i++] = node->item;
}

uint32_t Q_StringArray::GetPackedSize() const
{
    return uint32_t(PackedSizeOf(m_Items, m_Count));
}

int Q_StringArray::Pack(void* buffer, uint32_t capacity) const
{
    uint64_t size = PackedSizeOf(m_Items, m_Count);
    // The whole size is checked first, so a failed call writes nothing.
    if (!buffer || capacity < size)
        return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    PutU32(out, m_Count);
    PutU32(out + 4, uint32_t(size));
    out += 8;
    for (uint32_t i = 0; i < m_Count; ++i) {
        const Q_String& s = m_Items[i];
        uint32_t length = s.GetLength();
        const char16_t* units = s.GetWide();
        for (uint32_t k = 0; k < length; ++k) {
            out[0] = uint8_t(units[k]);
            out[1] = uint8_t(units[k] >> 8);
            out += 2;
        }
        out[0] = 0;
        out[1] = 0;
        out += 2;
    }
    return 1;
}

// The strings are looked for within the given size, not the stored total. A
// count that the bytes could not hold (every string takes at least its 0
// unit) fails before anything is allocated.
int Q_StringArray::Unpack(const void* buffer, uint32_t size)
{
    RemoveAll();
    if (!buffer || size <= 7)
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    uint32_t count = GetU32(in);
    uint32_t total = GetU32(in + 4);
    if (total > size)
        return 0;
    // The check above guarantees size is at least 8, so the subtraction cannot wrap. A size of 12
    // allows at most 2 strings.
    if (count > (size - 8) / 2)
        return 0;
    Allocate(count);
    uint32_t at = 8;
    std::vector<char16_t> text;
    for (uint32_t i = 0; i < count; ++i) {
        text.clear();
        for (;;) {
            // `at` never passes size, so this cannot wrap. Text that ends without its 0 unit fails
            // here, leaving the strings already read in place and the rest empty.
            if (size - at < 2)
                return 0;
            char16_t unit = char16_t(in[at] | in[at + 1] << 8);
            at += 2;
            if (unit == 0)
                break;
            text.push_back(unit);
        }
        text.push_back(0);
        m_Items[i].AssignWide(text.data());
    }
    return 1;
}
