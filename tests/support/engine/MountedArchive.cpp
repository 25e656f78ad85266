/*
 * Ties an archive mount to an object's lifetime, unmounting only a mount that succeeded.
 */
#include "MountedArchive.h"

#include "EnginePaths.h"

MountedArchive::MountedArchive(const std::filesystem::path& path, int flatNames)
    : m_handle(Q_File::MountArchive(EnginePath(path), flatNames, 0))
{
}

MountedArchive::~MountedArchive()
{
    if (m_handle)
        Q_File::UnmountArchive(m_handle);
}
