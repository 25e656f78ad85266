// Serialised Q_BitSet through Q_File.
#include "FuzzSupport.h"
#include "Q_BitSet.h"
#include "Q_File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const FuzzAllocationLimit limit(size + 4096);
    Q_File file;
    if (!file.OpenRead(FuzzInputFile(data, size)))
        return 0;
    Q_BitSet set;
    // The loop ends at the first failed read, so one object goes through each set in the file in
    // turn.
    while (set.Read(file)) {
        for (uint32_t i = 0; i < set.bitCount; i += 7)
            set.TestBit(i);
        // A set of no bits has neither index, so these calls also reach out of range.
        set.SetBit(set.bitCount - 1);
        set.ClearBit(0);
        Q_BitSet copy(set);
    }
    if (set.words || set.bitCount)
        __builtin_trap(); // a failed read leaves the set empty
    return 0;
}
