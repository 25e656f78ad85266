// Q_BoneBoxTable::Read of a bone-box table file, then every box.
#include "FuzzSupport.h"
#include "Q_BoneBoxTable.h"
#include "Q_File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const Q_String path = FuzzInputFile(data, size);
    Q_File file;
    if (!file.OpenRead(path))
        return 0;
    const FuzzAllocationLimit limit(16 * size + (1u << 16));
    Q_BoneBoxTable table;
    if (table.Read(file)) {
        Q_BoneBox box;
        // Both loops run one past the count, so the table is also asked for a group and boxes it
        // does not have. The cap of 1000 bounds the time spent on one group.
        for (uint32_t g = 0; g <= table.GetGroupCount(); ++g)
            for (uint32_t i = 0; i <= table.GetBoxCount(g) && i < 1000; ++i)
                table.GetBox(g, i, box);
    }
    table.Free();
    return 0;
}
