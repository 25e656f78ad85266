// Decompression of the DCL implode format.
#pragma once

#include "pkware/Pkware.h"

// Reads one compressed stream through `read` and writes the bytes it stands for
// through `write`.  The compression type and dictionary size come from the
// stream's header.  `work` holds PK_EXPLODE_WORK_SIZE bytes.  Returns PK_OK once
// the end marker was decoded; PK_INVALID_MODE or PK_INVALID_DICTSIZE for a bad
// header; PK_BAD_DATA for a stream that ends early or refers to bytes before
// its start.  A damaged stream never makes it read or write out of bounds, but
// the bytes written before the damage was found have been passed on.
//
// After the end marker the read callback is called until it reports the end
// of the input (returns 0) or hands out bytes that follow the stream, so a
// caller can tell whether the stream filled its whole source.
unsigned int PK_Explode(PK_ReadFunc read, PK_WriteFunc write, char* work, void* context);
