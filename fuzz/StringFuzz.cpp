// Serialised Q_String, both forms, from memory and through Q_File.
#include "FuzzSupport.h"
#include "Q_File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const FuzzAllocationLimit limit(2 * size + 4096);
    Q_String s(u"keep");
    uint32_t used = 0;
    // The consumed count is checked only when the read succeeds.
    if (s.ReadFromMemory(data, uint32_t(size), &used) && used > size)
        __builtin_trap();
    Q_File file;
    if (file.OpenRead(FuzzInputFile(data, size))) {
        // Ends at the first failed read; s still holds the memory read's outcome on entry.
        while (s.Read(file))
            s.GetAnsi();
    }
    return 0;
}
