// Q_BitSet: a bit set that keeps the number of set bits. Bit i lives in word
// i / 32 at bit position i % 32 (least significant bit first), and the set
// always holds one word more than N / 32. Its serialised form (set-bit count,
// bit count, the words) is carried by level files, model files and the
// pathing grids.
#pragma once

#include <cstdint>

class Q_File;

class Q_BitSet {
  public:
    uint32_t setCount = 0; // bits that are 1
    uint32_t bitCount = 0; // N
    uint32_t* words = nullptr;

    Q_BitSet() = default;
    Q_BitSet(const Q_BitSet& other) { Copy(other); }
    Q_BitSet& operator=(const Q_BitSet& other)
    {
        Copy(other);
        return *this;
    }
    ~Q_BitSet() { Free(); }

    // Words a set of n bits holds: n / 32 + 1.
    static uint32_t WordCount(uint32_t n) { return n / 32 + 1; }

    void Init(uint32_t n);
    void Free();
    void ClearAll();
    void SetAll();
    void SetBit(uint32_t i);
    void ClearBit(uint32_t i);
    int TestBit(uint32_t i) const
    {
        return i < bitCount && words && (words[i / 32] >> (i % 32) & 1u) ? 1 : 0;
    }
    void Copy(const Q_BitSet& source);

    int Write(Q_File& file) const;
    int Read(Q_File& file);
};
