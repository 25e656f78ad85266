// CPositionSnapshot: where one placed thing stood before a height edit, so
// that the edit's Undo can put it back.  Markers are stored at their ground
// height (without the radius of their sphere).
#pragma once

#include "Q_Vec3.h"

#include <cstdint>

struct CPositionSnapshot {
    enum Kind : uint8_t { kPlaced = 0, kWaterGather = 1 };

    int32_t nId = 0;
    Q_Vec3 vPosition;
    Q_Vec3 vExtra; // zero; rice plants keep their second clump here
    // Water gather points removed since come back from their records.
    Kind nKind = kPlaced;
};
