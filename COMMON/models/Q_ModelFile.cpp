/*
 * Routes each open by its mount handle: with one, Q_File reads from that archive alone, otherwise
 * by plain path; results pass through unchanged.
 */
#include "Q_ModelFile.h"

int Q_OpenModelInMemory(Q_File& file, const Q_String& path, Q_MountHandle mount, void* scratch,
                        uint32_t scratchCapacity)
{
    return mount ? file.OpenInMemoryIn(path, scratch, scratchCapacity, mount)
                 : file.OpenInMemory(path, scratch, scratchCapacity);
}

int Q_OpenModelStream(Q_File& file, const Q_String& path, Q_MountHandle mount)
{
    return mount ? file.OpenReadIn(path, mount) : file.OpenRead(path);
}
