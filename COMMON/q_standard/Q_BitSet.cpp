#include "Q_BitSet.h"

#include "Q_File.h"

#include <bit>
#include <cstring>

// The words are written and read as they lie in memory.
static_assert(std::endian::native == std::endian::little, "the stored form is little-endian");

void Q_BitSet::Init(uint32_t n)
{
    Free();
    uint32_t count = WordCount(n);
    words = new uint32_t[count]();
    bitCount = n;
    setCount = 0;
}

void Q_BitSet::Free()
{
    delete[] words;
    words = nullptr;
    setCount = 0;
    bitCount = 0;
}

void Q_BitSet::ClearAll()
{
    if (words)
        std::memset(words, 0, WordCount(bitCount) * sizeof(uint32_t));
    setCount = 0;
}

// Every word all ones, the bits past N in the last word included.
void Q_BitSet::SetAll()
{
    if (!words)
        return;
    std::memset(words, 0xFF, WordCount(bitCount) * sizeof(uint32_t));
    setCount = bitCount;
}

// Indices past the bit count are ignored rather than written out of bounds.
void Q_BitSet::SetBit(uint32_t i)
{
    if (i >= bitCount || !words)
        return;
    uint32_t mask = 1u << (i % 32);
    if (!(words[i / 32] & mask)) {
        words[i / 32] |= mask;
        ++setCount;
    }
}

void Q_BitSet::ClearBit(uint32_t i)
{
    if (i >= bitCount || !words)
        return;
    uint32_t mask = 1u << (i % 32);
    if (words[i / 32] & mask) {
        words[i / 32] &= ~mask;
        --setCount;
    }
}

// A smaller set is made as large as the source; a larger one keeps its words
// (and the bits past the source's words) and takes the source's bit count.
void Q_BitSet::Copy(const Q_BitSet& source)
{
    if (&source == this)
        return;
    if (bitCount < source.bitCount)
        Init(source.bitCount);
    else
        bitCount = source.bitCount;
    if (source.bitCount && source.words)
        std::memcpy(words, source.words, WordCount(source.bitCount) * sizeof(uint32_t));
    setCount = source.setCount;
}

// Set-bit count, bit count, then the words; not flushed. A set that was never
// given words is written as an empty one (one zero word), which reads back.
int Q_BitSet::Write(Q_File& file) const
{
    if (!file.Write(&setCount, sizeof(uint32_t), 1, 0))
        return 0;
    if (!file.Write(&bitCount, sizeof(uint32_t), 1, 0))
        return 0;
    if (!words) {
        // Without words the bit count is 0: one word.
        const uint32_t zero = 0;
        return file.Write(&zero, sizeof(uint32_t), 1, 0);
    }
    return file.Write(words, sizeof(uint32_t), WordCount(bitCount), 0);
}

// The stored set-bit count is taken over as it stands. A bit count whose
// words are not all in the file fails before anything is allocated; on any
// failure the set is left empty.
int Q_BitSet::Read(Q_File& file)
{
    Free();
    uint32_t storedSetCount = 0;
    uint32_t storedBitCount = 0;
    if (!file.Read(&storedSetCount, sizeof(uint32_t), 1))
        return 0;
    if (!file.Read(&storedBitCount, sizeof(uint32_t), 1))
        return 0;
    uint32_t count = WordCount(storedBitCount);
    if (!file.HasRemaining(sizeof(uint32_t), count))
        return 0;
    uint32_t* stored = new uint32_t[count];
    if (!file.Read(stored, sizeof(uint32_t), count)) {
        delete[] stored;
        return 0;
    }
    words = stored;
    bitCount = storedBitCount;
    setCount = storedSetCount;
    return 1;
}
