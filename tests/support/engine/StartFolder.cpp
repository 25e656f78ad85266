#include "StartFolder.h"

#include <cstring>

// The engine takes the start folder from the working directory; the test's
// working directory is the same again before the constructor returns.
StartFolder::StartFolder(const std::filesystem::path& folder)
{
    std::memcpy(m_saved, Q_StartPaths.m_szStartDir, sizeof(m_saved));
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    Q_RefreshStartDir();
    std::filesystem::current_path(previous);
}

StartFolder::~StartFolder()
{
    std::memcpy(Q_StartPaths.m_szStartDir, m_saved, sizeof(m_saved));
}
