// Compression into the DCL implode format.
#pragma once

#include "pkware/Pkware.h"

// Reads the whole input through `read` (until it returns 0) and writes one
// complete compressed stream through `write`: the two header bytes, the coded
// literals and matches, the end marker and the zero bits that fill the last
// byte.  *type is PK_BINARY or PK_ASCII, *dictSize 1024, 2048 or 4096; `work`
// holds PK_IMPLODE_WORK_SIZE bytes.  Returns PK_OK or the reason it refused.
unsigned int PK_Implode(PK_ReadFunc read, PK_WriteFunc write, char* work, void* context, unsigned int* type,
                        unsigned int* dictSize);
