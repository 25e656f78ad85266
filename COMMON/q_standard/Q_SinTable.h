// Sines by tenths of a degree, for per-vertex work that must not call the maths
// library.  The table covers 0 to 449.9 degrees so that a cosine is the sine a
// quarter turn later.  Q_BuildSinTable must have been called before the first read.
#pragma once

#include <cstdint>

constexpr int Q_SIN_TABLE_SIZE = 4500;

// Builds the table once; later calls return at once.
void Q_BuildSinTable();

// Sine and cosine of an angle in tenths of a degree; any value is reduced to a
// whole turn first.
float Q_TableSin(int32_t tenths);
float Q_TableCos(int32_t tenths);
