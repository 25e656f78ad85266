// Q_StringArray::Unpack.
#include "FuzzSupport.h"
#include "Q_StringArray.h"

// Unpacks the input as a string array, traps if it yields more than one string per two bytes, then
// looks up each string it holds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const FuzzAllocationLimit limit(sizeof(Q_String) * (size / 2) + 2 * size + 4096);
    Q_StringArray array;
    array.Unpack(data, uint32_t(size));
    if (array.GetCount() > size / 2)
        __builtin_trap();
    for (uint32_t i = 0; i < array.GetCount(); ++i) {
        int index = 0;
        array.Find(*array.GetAt(i), &index);
    }
    return 0;
}
