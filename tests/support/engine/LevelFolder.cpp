/*
 * Resolves plain file names against the object's own temporary folder and moves whole files in and
 * out as bytes.
 */
#include "LevelFolder.h"

#include "EnginePaths.h"
#include "TestFiles.h"

Q_String LevelFolder::Path(const char* name) const
{
    return EnginePath(m_temp / name);
}

std::vector<uint8_t> LevelFolder::Bytes(const char* name) const
{
    const std::string bytes = ReadBytes(m_temp / name);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void LevelFolder::SetBytes(const char* name, const std::vector<uint8_t>& bytes) const
{
    WriteBytes(m_temp / name, bytes);
}
