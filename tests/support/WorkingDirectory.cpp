/*
 * Remembers the current folder, switches to another and switches back in the destructor.
 */
#include "WorkingDirectory.h"

WorkingDirectory::WorkingDirectory(const std::filesystem::path& folder)
    : m_previous(std::filesystem::current_path())
{
    std::filesystem::current_path(folder);
}

WorkingDirectory::~WorkingDirectory()
{
    std::filesystem::current_path(m_previous);
}
