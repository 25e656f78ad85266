/*
 * Entries are compared as whole strings, so Add normalises a path before looking for it. Load and
 * Save walk the same nine profile slots, and KeyOf names the slot for both.
 */
#include "CWedRecentFiles.h"

#include "win32/Win32Profile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

std::string FullPath(const std::string& path)
{
    // With an error code, a failure doesn't throw; the path is then kept as given.
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(path), error);
    if (error)
        return path;
    // Works on the text alone: "/maps/a/../duel.vmp" becomes "/maps/duel.vmp", whether or not the
    // file exists.
    return full.lexically_normal().string();
}

} // namespace

void CWedRecentFiles::Add(const std::string& path)
{
    if (path.empty())
        return;
    const std::string full = FullPath(path);
    m_Files.erase(std::remove(m_Files.begin(), m_Files.end(), full), m_Files.end());
    m_Files.insert(m_Files.begin(), full);
    if (m_Files.size() > kMaxFiles)
        m_Files.resize(kMaxFiles);
}

void CWedRecentFiles::Remove(size_t index)
{
    if (index < m_Files.size())
        m_Files.erase(m_Files.begin() + std::ptrdiff_t(index));
}

void CWedRecentFiles::Load(Win32Profile& profile)
{
    m_Files.clear();
    for (size_t i = 0; i < kMaxFiles; ++i) {
        const std::string file = profile.GetString(kSection, KeyOf(i).c_str(), "");
        if (!file.empty() && std::find(m_Files.begin(), m_Files.end(), file) == m_Files.end())
            m_Files.push_back(file);
    }
}

int CWedRecentFiles::Save(Win32Profile& profile) const
{
    profile.BeginBatch();
    for (size_t i = 0; i < kMaxFiles; ++i) {
        const std::string key = KeyOf(i);
        // With three files, File4 to File9 get null, so that old entries don't return at the next
        // Load.
        profile.WriteString(kSection, key.c_str(), i < m_Files.size() ? m_Files[i].c_str() : nullptr);
    }
    return profile.EndBatch();
}

std::string CWedRecentFiles::KeyOf(size_t index)
{
    return "File" + std::to_string(index + 1);
}
