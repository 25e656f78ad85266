/*
 * Reads particle file fields one at a time, answers a short read with 0, and counts an absent
 * optional string as a success with present 0.
 */
#include "Q_ParticleFileIO.h"

namespace Q_ParticleFileIO {

int ReadU32(Q_File& file, uint32_t& value)
{
    return file.Read(&value, 4, 1) ? 1 : 0;
}

int ReadF32(Q_File& file, float& value)
{
    return file.Read(&value, 4, 1) ? 1 : 0;
}

int ReadOptionalString(Q_File& file, Q_String& out, int& present)
{
    present = 0;
    out.Clear();
    uint32_t flag = 0;
    if (!ReadU32(file, flag))
        return 0;
    if (flag == 0)
        return 1;
    if (!out.Read(file))
        return 0;
    present = 1;
    return 1;
}

} // namespace Q_ParticleFileIO
