/*
 * Works out where a recovery copy may go and keeps a note of it in the profile. CopyPathsFor lists
 * the paths in the order to try them, with FallbackFolderFor giving the second folder. Remember
 * stores the copy and its level; Pending reads them back until Forget drops the section.
 */
#include "CWedRecovery.h"

#include "win32/Win32Profile.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kUntitled = "Untitled";

// Only the last extension goes: "duel.v2.vmp" gives "duel.v2 (recovered).vmp".
std::string CopyName(const fs::path& level)
{
    const std::string stem = level.empty() ? std::string(kUntitled) : level.stem().string();
    return stem + " (recovered).vmp";
}

} // namespace

std::vector<std::string> CWedRecovery::CopyPathsFor(const std::string& level, const std::string& fallbackFolder)
{
    std::vector<std::string> paths;
    const fs::path levelPath(level);
    // A bare file name has no parent path, so it gets the fallback place only.
    if (!level.empty() && levelPath.has_parent_path())
        paths.push_back((levelPath.parent_path() / CopyName(levelPath)).string());
    if (!fallbackFolder.empty()) {
        const std::string fallback = (fs::path(fallbackFolder) / CopyName(levelPath)).string();
        // A level that lies in the fallback folder itself would otherwise list the same path
        // twice.
        if (paths.empty() || paths.front() != fallback)
            paths.push_back(fallback);
    }
    // A level named like a copy gets a copy of its own name: never the level.
    std::erase(paths, level);
    return paths;
}

std::string CWedRecovery::FallbackFolderFor(const std::string& settingsFile)
{
    // The empty result makes CopyPathsFor leave the fallback out.
    if (settingsFile.empty() || !fs::path(settingsFile).has_parent_path())
        return std::string();
    return (fs::path(settingsFile).parent_path() / "Recovery").string();
}

int CWedRecovery::Remember(Win32Profile& profile, const Copy& copy)
{
    profile.BeginBatch();
    profile.WriteString(kSection, kCopyKey, copy.copy.c_str());
    profile.WriteString(kSection, kLevelKey, copy.level.c_str());
    return profile.EndBatch();
}

std::optional<CWedRecovery::Copy> CWedRecovery::Pending(Win32Profile& profile)
{
    Copy copy{profile.GetString(kSection, kCopyKey, ""), profile.GetString(kSection, kLevelKey, "")};
    std::error_code error;
    // A failed file check counts as no copy instead of throwing; the note stays in the profile.
    if (copy.copy.empty() || !fs::is_regular_file(copy.copy, error))
        return std::nullopt;
    return copy;
}

void CWedRecovery::Forget(Win32Profile& profile)
{
    profile.WriteString(kSection, nullptr, nullptr);
}

std::string CWedRecovery::OfferText(const Copy& copy)
{
    const std::string what = copy.level.empty() ? std::string("an untitled level")
                                                : fs::path(copy.level).filename().string();
    return "Zolmark was ended before the changes to " + what + " were saved. They were kept in " + copy.copy +
           ".\n\nOpen that copy now?";
}
