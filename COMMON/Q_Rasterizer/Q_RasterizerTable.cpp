/*
 * Gives the rasterizer's function pointers their storage and lists the main ones by name and
 * address, expanding the header's lists once for each purpose so that definition, listing and
 * clearing stay in step.
 */
#include "Q_RasterizerTable.h"

#define Q_RASTERIZER_DEFINE_ENTRY(name, result, parameters) name##_FP name = nullptr;
Q_RASTERIZER_TABLE(Q_RASTERIZER_DEFINE_ENTRY)
Q_RASTERIZER_EXTRA_ENTRIES(Q_RASTERIZER_DEFINE_ENTRY)
#undef Q_RASTERIZER_DEFINE_ENTRY

namespace {

#define Q_RASTERIZER_LIST_ENTRY(name, result, parameters) {#name, reinterpret_cast<void**>(&name)},
// The four entries beside the table are left out, so a walk over this array does not reach them.
const Q_RasterizerEntry kEntries[] = {Q_RASTERIZER_TABLE(Q_RASTERIZER_LIST_ENTRY)};
#undef Q_RASTERIZER_LIST_ENTRY

} // namespace

int32_t Rasterizer_GetTableSize()
{
    return static_cast<int32_t>(sizeof(kEntries) / sizeof(kEntries[0]));
}

const Q_RasterizerEntry& Rasterizer_GetTableEntry(int32_t index)
{
    return kEntries[index];
}

void Rasterizer_ClearTable()
{
#define Q_RASTERIZER_CLEAR_ENTRY(name, result, parameters) name = nullptr;
    Q_RASTERIZER_TABLE(Q_RASTERIZER_CLEAR_ENTRY)
    Q_RASTERIZER_EXTRA_ENTRIES(Q_RASTERIZER_CLEAR_ENTRY)
#undef Q_RASTERIZER_CLEAR_ENTRY
}
