/*
 * Builds the texts of a desktop entry, a MIME type description and an icon, and brings the copies
 * under the user's data folder in line with them. Files composes paths and texts without touching
 * the disk; WriteMissing compares each with what is stored and replaces only those that differ.
 * The three belong together through shared names: the MIME type appears in both the entry and the
 * description, and "zolmark" is the icon name in both as well as the SVG's file name. Change such
 * a name everywhere at once.
 */
#include "CWedDesktopFiles.h"

#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace {

// Compares byte for byte. A file that cannot be opened counts as different, so a missing one gets
// written.
bool HoldsText(const std::filesystem::path& path, const std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream stored;
    stored << in.rdbuf();
    return stored.str() == text;
}

bool WriteBesideAndReplace(const std::filesystem::path& path, const std::string& text)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
        return false;
    // The temporary file lies in the target's own folder, so the rename stays within one file
    // system and readers find either the old text or the new one. The process id keeps two running
    // editors from writing to the same temporary file.
    std::filesystem::path temporary = path;
    temporary += ".new-" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushing before the test brings out write errors, such as a full disk, that would
        // otherwise stay hidden in the buffer. The enclosing block closes the stream before the
        // rename.
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace

CWedDesktopFiles::CWedDesktopFiles(std::filesystem::path dataHome, std::filesystem::path program,
                                   std::string iconSvg, std::filesystem::path gameFolder)
    : m_DataHome(std::move(dataHome)), m_Program(std::move(program)), m_IconSvg(std::move(iconSvg)),
      m_GameFolder(std::move(gameFolder))
{
}

std::vector<WedDesktopFile> CWedDesktopFiles::Files() const
{
    // The "%f" is added outside the quoted program path, so it stays a field code for the opened
    // file, while a percent sign in the path itself is doubled. "Path=" is left out entirely when
    // there is no game folder.
    std::string entry =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Zolmark\n"
        "GenericName=Level Editor\n"
        "Comment=World editor of Varkhold: builds and edits level files\n"
        "Exec=" +
        QuoteExecArgument(m_Program.string()) + " %f\n" +
        // Started by the file manager, the editor works in the
        // game's data folder.
        (m_GameFolder.empty() ? std::string() : "Path=" + EscapeValue(m_GameFolder.string()) + "\n") +
        "Icon=zolmark\n"
        "Terminal=false\n"
        "Categories=Development;Game;\n"
        "MimeType=" +
        std::string(kMimeType) + ";\n";
    std::string mime = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                       "  <mime-type type=\"" +
                       std::string(kMimeType) +
                       "\">\n"
                       "    <comment>Zolmark Document</comment>\n"
                       "    <glob pattern=\"*.vmp\"/>\n"
                       "    <icon name=\"zolmark\"/>\n"
                       "  </mime-type>\n"
                       "</mime-info>\n";
    return {
        {m_DataHome / "applications" / kDesktopName, std::move(entry)},
        {m_DataHome / "mime" / "packages" / "zolmark.xml", std::move(mime)},
        {m_DataHome / "icons" / "hicolor" / "scalable" / "apps" / "zolmark.svg", m_IconSvg},
    };
}

int CWedDesktopFiles::WriteMissing() const
{
    // An empty data folder would turn the targets into relative paths and write them into the
    // current directory.
    if (m_DataHome.empty())
        return -1;
    int written = 0;
    for (const WedDesktopFile& file : Files()) {
        if (HoldsText(file.path, file.text))
            continue;
        // Stops at the first failure. Files already replaced stay in place, and the next call
        // skips them because they now match.
        if (!WriteBesideAndReplace(file.path, file.text))
            return -1;
        ++written;
    }
    return written;
}

std::filesystem::path CWedDesktopFiles::DataHomeFor(const char* xdgDataHome, const char* home)
{
    // The test for a leading slash also turns down an empty string. When neither variable is
    // usable, the empty result makes WriteMissing return -1.
    if (xdgDataHome && xdgDataHome[0] == '/')
        return std::filesystem::path(xdgDataHome);
    if (home && home[0] == '/')
        return std::filesystem::path(home) / ".local" / "share";
    return {};
}

// Works in one pass over the original, so added backslashes are not escaped again. A raw line
// break would end the key's line; it becomes a backslash and an "n".
std::string CWedDesktopFiles::EscapeValue(const std::string& value)
{
    std::string escaped;
    for (char c : value) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string CWedDesktopFiles::QuoteExecArgument(const std::string& argument)
{
    // Inside double quotes the desktop entry reserves ", `, $ and \ (each
    // escaped with a backslash); "%" is a field code anywhere and becomes "%%".
    // In the key's value a backslash is itself written twice.
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$')
            quoted += "\\\\";
        // Three backslashes and the character itself make four: reading the value halves them to
        // two, and reading the quoted argument leaves one. A "$" gets two in front, which the
        // first step reduces to the single one that escapes it.
        if (c == '\\')
            quoted += "\\\\\\";
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}
