// Reading helpers shared by the loaders of model-data files (meshes,
// skeletons, skins, model definitions): how the file is opened, and the
// little reads every one of those formats is built from.
#pragma once

#include "Q_File.h"

#include <cstdint>

// Reads the whole file into the scratch buffer (Q_File::OpenInMemory; a null
// buffer lets the file take its own): from one mounted archive when a mount is
// given, else from the disk or the mounted archives.  0 when the file is not
// there, is empty or does not fit the buffer.
int Q_OpenModelInMemory(Q_File& file, const Q_String& path, Q_MountHandle mount, void* scratch,
                        uint32_t scratchCapacity);
// Opens the file as a stream: from one mounted archive when a mount is given,
// else from the disk or the mounted archives.
int Q_OpenModelStream(Q_File& file, const Q_String& path, Q_MountHandle mount);

inline bool Q_ReadModelU32(Q_File& file, uint32_t& value)
{
    return file.Read(&value, 4, 1) != 0;
}

// Reads count records stored as held into a new array; nothing is allocated
// for 0 records or when the file does not hold them all.
template <typename T> bool Q_ReadModelArray(Q_File& file, T*& out, uint32_t count)
{
    if (count == 0)
        return true;
    if (!file.HasRemaining(sizeof(T), count))
        return false;
    out = new T[count];
    return file.Read(out, sizeof(T), count) != 0;
}
