// Field readers shared by the particle effect and atlas readers: numbers and
// the optional strings (a u32 present flag, then a serialised string only when
// the flag is not 0).
#pragma once

#include <cstdint>

#include "Q_File.h"
#include "Q_String.h"

namespace Q_ParticleFileIO {

// The least a serialised string takes: its flag byte and its count.
constexpr uint64_t kMinStringBytes = 5;
// The least an optional string takes: its present flag.
constexpr uint64_t kMinOptionalStringBytes = 4;

int ReadU32(Q_File& file, uint32_t& value);
int ReadF32(Q_File& file, float& value);
// Reads the flag and, when it is set, the string into out (cleared
// otherwise); present tells which.  0 on a short read.
int ReadOptionalString(Q_File& file, Q_String& out, int& present);

} // namespace Q_ParticleFileIO
