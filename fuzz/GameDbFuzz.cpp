// Both readers of the game database, every name and every row.
#include <vector>

#include "CDataTables.h"
#include "CEnumTables.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const Q_String path = FuzzInputFile(data, size);
    const FuzzAllocationLimit limit(16 * size + (1u << 16));
    CDataTables tables;
    if (tables.Load(path)) {
        for (uint32_t t = 0; t < tables.GetTableCount(); ++t) {
            if (!tables.BeginRows(t))
                continue;
            std::vector<Q_String> values(tables.GetColumnCount(t));
            for (uint32_t c = 0; c < values.size(); ++c)
                tables.BindColumn(c, &values[c]);
            // Rows whose values take no bytes are walked only so far.
            for (uint32_t row = 0; row < 10000 && tables.ReadNextRow(); ++row) {
            }
            tables.EndRows();
        }
    }
    CEnumTables enums;
    if (enums.Load(path)) {
        for (uint32_t e = 0; e < enums.GetEnumCount(); ++e) {
            Q_String name;
            for (uint32_t i = 0; i < enums.GetEntryCount(e); ++i)
                enums.GetEntryName(e, i, name);
            enums.GetNameOfValue(e, 3, name);
        }
    }
    return 0;
}
