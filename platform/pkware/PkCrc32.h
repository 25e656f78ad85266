// The table-driven CRC-32 of the kit (reflected polynomial 0xEDB88320).
#pragma once

#include <cstdint>

// Runs *size bytes of buffer through the CRC register starting at *crc and
// returns the new register.  The register is neither preset nor complemented
// here: the standard CRC-32 of a block is ~PK_Crc32(data, &size, &start) with
// start = 0xFFFFFFFF, and a long block may be run through in pieces.
uint32_t PK_Crc32(const char* buffer, unsigned int* size, uint32_t* crc);
