#include "Q_SinTable.h"

#include <cmath>

#include "Q_Math.h"

namespace {

float g_sinTable[Q_SIN_TABLE_SIZE];
bool g_sinTableBuilt = false;

// Brings an angle in tenths of a degree into 0..3599.
uint32_t ReduceToTurn(int32_t tenths)
{
    uint32_t value = static_cast<uint32_t>(tenths);
    if (tenths < 0)
        return value + 3600u * ((3599u - value) / 3600u);
    return value % 3600u;
}

} // namespace

void Q_BuildSinTable()
{
    if (g_sinTableBuilt)
        return;
    // The angle is summed in single precision, so entry k lies slightly below
    // k / 10 degrees (entry 900 is at 89.99920); the stored sines keep that drift.
    int k = 0;
    for (float degrees = 0.0f; degrees < 450.0f && k < Q_SIN_TABLE_SIZE; degrees += 0.1f) {
        float radians = degrees * Q_DEG_TO_RAD;
        g_sinTable[k++] = static_cast<float>(std::sin(static_cast<double>(radians)));
    }
    g_sinTableBuilt = true;
}

float Q_TableSin(int32_t tenths)
{
    return g_sinTable[ReduceToTurn(tenths)];
}

float Q_TableCos(int32_t tenths)
{
    return g_sinTable[ReduceToTurn(tenths) + 900u];
}
