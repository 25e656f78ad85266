// The editor's place on the desktop: a desktop entry that opens level files
// with this program, the shared-mime-info type of "*.vmp" files and the
// program's icon, all under the user's data folder ($XDG_DATA_HOME, by default
// ~/.local/share), never system-wide.  The program writes them at start when
// they are missing or say something else (another program path, an older
// text), so a moved build registers itself again.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct WedDesktopFile {
    std::filesystem::path path; // under the data folder
    std::string text;
};

class CWedDesktopFiles {
  public:
    static constexpr const char* kMimeType = "application/x-zolmark-level";
    static constexpr const char* kDesktopName = "zolmark.desktop";

    // `dataHome`: the data folder; `program`: the absolute path of the
    // executable; `iconSvg`: the icon's SVG text; `gameFolder`: the game's data
    // folder the editor works in (the entry's working folder), or empty.
    CWedDesktopFiles(std::filesystem::path dataHome, std::filesystem::path program, std::string iconSvg,
                     std::filesystem::path gameFolder = {});

    // The three files with the text they should hold.
    std::vector<WedDesktopFile> Files() const;
    // Writes every file whose text differs from what is stored (beside and
    // renamed into place).  Returns the number of files written, or -1 when one
    // could not be written.
    int WriteMissing() const;

    const std::filesystem::path& DataHome() const { return m_DataHome; }

    // The data folder for the environment: xdgDataHome when it is absolute,
    // else home + "/.local/share" when home is absolute, else empty.
    static std::filesystem::path DataHomeFor(const char* xdgDataHome, const char* home);
    // A path quoted for the desktop entry's Exec key.
    static std::string QuoteExecArgument(const std::string& argument);
    // A text as the value of a string key of the desktop entry (Path=).
    static std::string EscapeValue(const std::string& value);

  private:
    std::filesystem::path m_DataHome;
    std::filesystem::path m_Program;
    std::string m_IconSvg;
    std::filesystem::path m_GameFolder;
};
