// Q_Array: a growable array with an explicit growth step. The owner sets the
// initial size and the growth step and calls Reset before the first use.
// Storage is value-initialised when allocated and a slot that drops out of use
// is reset to a default value, so elements past the count are always zero (or
// default-constructed) and never undefined.
#pragma once

#include <cstdint>

template <class T> class Q_Array {
  public:
    // The header.
    T* items = nullptr;
    uint32_t capacity = 0;
    uint32_t initialSize = 0;
    uint32_t growBy = 0;
    uint32_t count = 0;

    constexpr Q_Array() = default;
    // Sets the sizes only; Reset allocates.
    constexpr Q_Array(uint32_t initial, uint32_t growth) : initialSize(initial), growBy(growth) {}
    ~Q_Array() { Free(); }

    Q_Array(const Q_Array& other) { Copy(other); }
    Q_Array& operator=(const Q_Array& other)
    {
        Copy(other);
        return *this;
    }

    // New sizes (0 counts as 1), then Reset.
    void Init(uint32_t initial, uint32_t growth)
    {
        initialSize = initial ? initial : 1;
        growBy = growth ? growth : 1;
        Reset();
    }

    // Frees the storage and allocates the initial size again; count 0.
    void Reset()
    {
        delete[] items;
        items = initialSize ? new T[initialSize]() : nullptr;
        capacity = initialSize;
        count = 0;
    }

    // Frees the storage and zeroes the header: the end of the array.
    void Free()
    {
        delete[] items;
        items = nullptr;
        capacity = 0;
        initialSize = 0;
        growBy = 0;
        count = 0;
    }

    uint32_t GetCount() const { return count; }
    T& operator[](uint32_t index) { return items[index]; }
    const T& operator[](uint32_t index) const { return items[index]; }

    // The address of the element, growing the storage by whole growth steps
    // when the index is past the capacity; the count grows to index + 1.
    T* ElementAt(uint32_t index)
    {
        if (index >= capacity) {
            uint64_t step = growBy ? growBy : 1;
            uint64_t steps = (uint64_t(index) - capacity) / step + 1;
            uint64_t wanted = capacity + steps * step;
            Grow(wanted > UINT32_MAX ? uint32_t(index) + 1 : uint32_t(wanted));
        }
        if (count < index + 1)
            count = index + 1;
        return &items[index];
    }

    // Appends a copy; returns its index.
    int Add(const T& value)
    {
        if (count == capacity)
            Grow(capacity + (growBy ? growBy : 1));
        items[count] = value;
        return int(count++);
    }

    // The index of the first element equal to the value (records compare by
    // their key); otherwise the value is appended and its index returned.
    int AddUnique(const T& value)
    {
        int index;
        if (Find(value, &index))
            return index;
        return Add(value);
    }

    // Linear search by the element's key; 1 and the first match's index.
    template <class K> int Find(const K& key, int* index) const
    {
        for (uint32_t i = 0; i < count; ++i) {
            if (items[i] == key) {
                if (index)
                    *index = int(i);
                return 1;
            }
        }
        return 0;
    }

    // Removes the element at the index; the later ones move down.
    int RemoveAt(uint32_t index)
    {
        if (index >= count)
            return 0;
        for (uint32_t i = index + 1; i < count; ++i)
            items[i - 1] = items[i];
        --count;
        items[count] = T();
        return 1;
    }

    // Removes the first element equal to the value; 1 when found.
    template <class K> int Remove(const K& key)
    {
        int index;
        if (!Find(key, &index))
            return 0;
        return RemoveAt(uint32_t(index));
    }

    void Copy(const Q_Array& source)
    {
        if (&source == this)
            return;
        if (source.count == 0) {
            initialSize = source.initialSize;
            growBy = source.growBy;
            Reset();
            return;
        }
        T* storage = new T[source.capacity]();
        for (uint32_t i = 0; i < source.count; ++i)
            storage[i] = source.items[i];
        delete[] items;
        items = storage;
        capacity = source.capacity;
        initialSize = source.initialSize;
        growBy = source.growBy;
        count = source.count;
    }

  private:
    void Grow(uint32_t newCapacity)
    {
        T* storage = new T[newCapacity]();
        for (uint32_t i = 0; i < count; ++i)
            storage[i] = items[i];
        delete[] items;
        items = storage;
        capacity = newCapacity;
    }
};
