// Q_TileSetEntry: one ground type of the terrain's tile set, as the tile-set
// file gives it.  The terrain keeps its entries in a list and in a table of 256
// slots by code; every vertex names its ground type by the code.
#pragma once

#include "Q_Color.h"

#include <cstdint>

struct Q_TileSetEntry {
    uint8_t code = 0;
    uint32_t kind = 0;
    Q_Color color;
};
