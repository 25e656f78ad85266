/*
 * Builds the frame's titles, questions and file names from strings; only Wed_LevelDialogFolder
 * looks at the disk.
 */
#include "WedFrameTitle.h"

#include <filesystem>

std::string Wed_DocumentTitleFor(const std::string& path)
{
    if (path.empty())
        return kWedUntitled;
    const std::string name = std::filesystem::path(path).filename().string();
    // A path ending in a separator has no file name, so the whole path is shown.
    return name.empty() ? path : name;
}

std::string Wed_FrameTitle(const std::string& documentTitle)
{
    return documentTitle + " - " + kWedAppTitle;
}

std::string Wed_SaveChangesPrompt(const std::string& path, const std::string& documentTitle)
{
    // The title's " (Version: ...)" belongs to the title bar only.
    std::string name = path.empty() ? documentTitle.substr(0, documentTitle.find(kWedVersionSuffixStart))
                                    : Wed_DocumentTitleFor(path);
    // A title that starts with the version suffix leaves nothing before the cut.
    if (name.empty())
        name = kWedUntitled;
    return "Save changes to " + name + "?";
}

std::string Wed_DefaultSaveName(const std::string& documentTitle)
{
    // "Duel #2" gives "Duel"; a title with none of these characters is kept whole.
    std::string name = documentTitle.substr(0, documentTitle.find_first_of(" #%;/\\"));
    if (name.empty())
        name = kWedUntitled;
    return name + kWedFileExtension;
}

std::string Wed_WithLevelExtension(const std::string& path)
{
    // Any extension counts: "duel" becomes "duel.vmp", but "duel.bak" stays.
    if (path.empty() || std::filesystem::path(path).has_extension())
        return path;
    return path + kWedFileExtension;
}

std::string Wed_LevelDialogFolder(const std::string& levelPath, const std::string& startFolder)
{
    if (!levelPath.empty())
        return std::filesystem::path(levelPath).parent_path().string();
    const std::filesystem::path levels = std::filesystem::path(startFolder) / "Levels";
    std::error_code error;
    // A missing folder and a failed check both lead to the start folder.
    return std::filesystem::is_directory(levels, error) ? levels.string() : startFolder;
}
