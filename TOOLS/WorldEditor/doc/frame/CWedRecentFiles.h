// The File menu's recent-file list: the last nine levels opened or saved, most
// recent first, kept in the settings file's section "Recent File List" under the
// keys "File1" .. "File9" as the original kept them in its profile.
#pragma once

#include "WedCommandIds.h"

#include <cstddef>
#include <string>
#include <vector>

class Win32Profile;

class CWedRecentFiles {
  public:
    static constexpr size_t kMaxFiles = size_t(kWedRecentFileCount);
    static constexpr const char* kSection = "Recent File List";

    // Puts the file at the top (its full, normalised path); an entry for the
    // same file moves up instead of appearing twice; the tenth falls off.
    void Add(const std::string& path);
    // Removes entry `index` (0 is the most recent); nothing for a bad index.
    void Remove(size_t index);
    void Clear() { m_Files.clear(); }
    const std::vector<std::string>& GetFiles() const { return m_Files; }

    // Reads "File1".."File9"; empty and repeated entries are skipped.
    void Load(Win32Profile& profile);
    // Writes the list as "File1".. and removes the keys beyond it; 1 when the
    // profile was saved.
    int Save(Win32Profile& profile) const;

    // The key of entry `index` ("File1" for 0).
    static std::string KeyOf(size_t index);

  private:
    std::vector<std::string> m_Files;
};
