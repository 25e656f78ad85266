#include "Win32Profile.h"

#include "Win32File.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A settings file is a few hundred bytes; anything past this is not ours to keep.
constexpr size_t kMaxFileBytes = 1u << 20;

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(const std::string& stored, const char* wanted)
{
    size_t i = 0;
    for (; i < stored.size() && wanted[i]; ++i)
        if (FoldAscii(stored[i]) != FoldAscii(wanted[i]))
            return false;
    return i == stored.size() && wanted[i] == '\0';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string Trim(const std::string& text, size_t begin, size_t end)
{
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The last line of a stored text (a run of ignored lines holds several).
std::string LastLineOf(const std::string& text)
{
    const size_t lastBreak = text.rfind('\n');
    return lastBreak == std::string::npos ? text : text.substr(lastBreak + 1);
}

bool IsEmptyLine(const std::string& line)
{
    return Trim(line, 0, line.size()).empty();
}

bool HasLineBreak(const char* text)
{
    return std::strpbrk(text, "\r\n") != nullptr;
}

bool HasBlankAtAnEnd(const char* text)
{
    size_t n = std::strlen(text);
    return n && (IsBlank(text[0]) || IsBlank(text[n - 1]));
}

bool IsValidSectionName(const char* section)
{
    return section && *section && !HasLineBreak(section) && !HasBlankAtAnEnd(section) &&
           !std::strchr(section, ']');
}

bool IsValidKey(const char* key)
{
    return key && *key && !HasLineBreak(key) && !HasBlankAtAnEnd(key) && !std::strchr(key, '=') &&
           key[0] != ';' && key[0] != '#' && key[0] != '[';
}

// The value as stored: in double quotes when blanks at its ends would
// otherwise be trimmed, or when a leading quote would be taken for quoting.
std::string EncodeValue(const char* value)
{
    std::string text = value;
    if (!text.empty() && (IsBlank(text.front()) || IsBlank(text.back()) || text.front() == '"'))
        return '"' + text + '"';
    return text;
}

bool ParseInteger(const std::string& text, int& result)
{
    const char* p = text.data();
    const char* end = p + text.size();
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    int base = 10;
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    // from_chars would take a second sign; only digits may follow here.
    if (p == end || *p == '-' || *p == '+')
        return false;
    uint64_t magnitude = 0;
    auto [last, error] = std::from_chars(p, end, magnitude, base);
    if (error != std::errc() || last != end)
        return false;
    if (negative) {
        if (magnitude > 0x80000000u)
            return false;
        result = static_cast<int>(-static_cast<int64_t>(magnitude));
    } else {
        if (magnitude > 0xFFFFFFFFu)
            return false;
        result = static_cast<int>(static_cast<uint32_t>(magnitude));
    }
    return true;
}

// Creates the folder and every missing parent (new folders private to the user).
bool MakeFolders(const std::string& folder)
{
    if (folder.empty())
        return true;
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash)))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, const std::string& text)
{
    const char* p = text.data();
    size_t left = text.size();
    while (left) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

void SyncFolder(const std::string& folder)
{
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Some file systems cannot sync a folder; the file itself is durable by now.
    ::fsync(fd);
    ::close(fd);
}

// Writes the text to a new file beside `target` and puts it in place of the
// target only when all of it is on the disk.
bool ReplaceFile(const std::string& path, const std::string& text)
{
    std::string target = path;
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Replace the file the link points at, not the link.
        if (char* real = ::realpath(target.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return false;
    size_t slash = target.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash ? slash : 1);
    if (!MakeFolders(folder))
        return false;

    std::string temporary;
    const int fd = Win32_CreateTemporaryBeside(target, 0, temporary);
    if (fd < 0)
        return false;
    bool ok = true;
    // The new file gets the permissions the user gave the old one.
    if (exists && ::fchmod(fd, st.st_mode & 07777) != 0)
        ok = false;
    ok = ok && WriteAll(fd, text) && ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0)
        ok = false;
    if (ok)
        SyncFolder(folder);
    else
        ::unlink(temporary.c_str());
    return ok;
}

std::string DefaultProfilePath()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string path = Win32_ProfilePathFor(xdg, home);
    if (!path.empty())
        return path;
    // No usable HOME: the home folder of the account.
    struct passwd entry;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return Win32_ProfilePathFor(xdg, found->pw_dir);
    return std::string();
}

} // namespace

Win32Profile::Win32Profile(std::string path) : m_path(std::move(path)) {}

void Win32Profile::SetPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_path = path;
    m_lines.clear();
    m_loaded = false;
    m_readable = false;
    m_batchDepth = 0;
    m_batchDirty = false;
}

std::string Win32Profile::Path() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_path;
}

Win32Profile::Line Win32Profile::Parse(const std::string& text)
{
    Line line;
    line.text = text;
    if (text.size() > Win32_PROFILE_MAX_LINE || text.find('\0') != std::string::npos)
        return line;
    std::string trimmed = Trim(text, 0, text.size());
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#')
        return line;
    if (trimmed[0] == '[') {
        size_t close = trimmed.find(']');
        if (close == std::string::npos)
            return line;
        line.kind = Line::Section;
        line.name = Trim(trimmed, 1, close);
        return line;
    }
    size_t equals = trimmed.find('=');
    if (equals == std::string::npos)
        return line;
    std::string key = Trim(trimmed, 0, equals);
    if (key.empty())
        return line;
    std::string value = Trim(trimmed, equals + 1, trimmed.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    line.kind = Line::Entry;
    line.name = std::move(key);
    line.value = std::move(value);
    return line;
}

void Win32Profile::Load()
{
    m_lines.clear();
    m_loaded = false;
    m_readable = false;
    if (m_path.empty())
        return;
    // Non-blocking, so that a pipe put in the file's place cannot hang the open.
    int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            m_loaded = true;
            m_readable = true;
        }
        return;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    // Room for the file as it was when opened, growing (up to one byte past the
    // limit) if it grows while it is read.
    std::string bytes;
    bytes.resize(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), kMaxFileBytes) + 1);
    size_t have = 0;
    bool ok = true;
    while (have <= kMaxFileBytes) {
        if (have == bytes.size())
            bytes.resize(std::min(bytes.size() * 2, kMaxFileBytes + 1));
        ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        have += static_cast<size_t>(n);
    }
    ::close(fd);
    if (!ok)
        return;
    bytes.resize(have);
    if (have > kMaxFileBytes) {
        // Keep only whole lines of the part that is read.
        size_t lastBreak = bytes.rfind('\n', kMaxFileBytes - 1);
        bytes.resize(lastBreak == std::string::npos ? 0 : lastBreak + 1);
    }
    // Byte-order marks at the start, however many an editor left: the save
    // writes none, so one kept in the first line would make that line read
    // differently after the next save.
    size_t start = 0;
    while (bytes.compare(start, 3, "\xEF\xBB\xBF") == 0)
        start += 3;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        size_t next = end == std::string::npos ? bytes.size() : end + 1;
        if (end == std::string::npos)
            end = bytes.size();
        // Every carriage return before the line end goes with it (a line may
        // end in several, or in one at the end of the file): one kept in the
        // text would end a value that the next save then cuts off.
        while (end > start && bytes[end - 1] == '\r')
            --end;
        Line line = Parse(bytes.substr(start, end - start));
        // A run of lines that are neither headers nor entries (blank lines,
        // comments, damaged lines) is kept as one text: a file of a million
        // blank lines then takes about its own size, not a hundred times it.
        if (line.kind == Line::Other && !m_lines.empty() && m_lines.back().kind == Line::Other) {
            m_lines.back().text += '\n';
            m_lines.back().text += line.text;
        } else {
            m_lines.push_back(std::move(line));
        }
        start = next;
    }
    m_loaded = true;
    m_readable = true;
}

void Win32Profile::Refresh()
{
    // A batch works on its own copy until it is saved.
    if (m_batchDepth > 0 && m_loaded)
        return;
    Load();
}

size_t Win32Profile::Find(const char* section, const char* key) const
{
    bool inSection = false;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        if (line.kind == Line::Section)
            inSection = EqualIgnoringAsciiCase(line.name, section);
        else if (inSection && line.kind == Line::Entry && EqualIgnoringAsciiCase(line.name, key))
            return i;
    }
    return kNotFound;
}

int Win32Profile::GetInt(const char* section, const char* key, int defaultValue)
{
    if (!section || !key)
        return defaultValue;
    std::lock_guard<std::mutex> lock(m_mutex);
    Refresh();
    size_t found = Find(section, key);
    int value = 0;
    return found != kNotFound && ParseInteger(m_lines[found].value, value) ? value : defaultValue;
}

std::string Win32Profile::GetString(const char* section, const char* key, const char* defaultValue)
{
    std::string fallback = defaultValue ? defaultValue : "";
    if (!section || !key)
        return fallback;
    std::lock_guard<std::mutex> lock(m_mutex);
    Refresh();
    size_t found = Find(section, key);
    return found != kNotFound ? m_lines[found].value : fallback;
}

int Win32Profile::WriteInt(const char* section, const char* key, int value)
{
    char text[16];
    auto result = std::to_chars(text, text + sizeof(text) - 1, value);
    *result.ptr = '\0';
    return WriteString(section, key, text);
}

int Win32Profile::WriteString(const char* section, const char* key, const char* value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return Store(section, key, value);
}

int Win32Profile::Store(const char* section, const char* key, const char* value)
{
    if (!IsValidSectionName(section) || (key && !IsValidKey(key)) || (key && value && HasLineBreak(value)))
        return 0;
    std::string text;
    if (key && value) {
        text = std::string(key) + "=" + EncodeValue(value);
        if (text.size() > Win32_PROFILE_MAX_LINE)
            return 0;
    }
    if (m_path.empty())
        return 0;
    Refresh();
    // A file that exists but could not be read is not overwritten.
    if (!m_readable)
        return 0;

    bool changed = false;
    if (!key) {
        // Remove every copy of the section with everything under it.
        bool inSection = false;
        std::vector<Line> kept;
        for (Line& line : m_lines) {
            if (line.kind == Line::Section)
                inSection = EqualIgnoringAsciiCase(line.name, section);
            if (inSection)
                changed = true;
            else
                kept.push_back(std::move(line));
        }
        m_lines = std::move(kept);
    } else if (!value) {
        bool inSection = false;
        for (size_t i = 0; i < m_lines.size();) {
            const Line& line = m_lines[i];
            if (line.kind == Line::Section)
                inSection = EqualIgnoringAsciiCase(line.name, section);
            if (inSection && line.kind == Line::Entry && EqualIgnoringAsciiCase(line.name, key)) {
                m_lines.erase(m_lines.begin() + static_cast<ptrdiff_t>(i));
                changed = true;
            } else {
                ++i;
            }
        }
    } else if (size_t found = Find(section, key); found != kNotFound) {
        Line& line = m_lines[found];
        if (line.value != value) {
            // The key keeps the letter case it was stored with.
            line.text = line.name + "=" + EncodeValue(value);
            line.value = value;
            changed = true;
        }
    } else {
        Line entry = Parse(text);
        // Into the first copy of the section, after its last entry.
        size_t header = m_lines.size();
        size_t insertAt = m_lines.size();
        for (size_t i = 0; i < m_lines.size(); ++i) {
            const Line& line = m_lines[i];
            if (line.kind == Line::Section) {
                if (header != m_lines.size())
                    break;
                if (EqualIgnoringAsciiCase(line.name, section))
                    header = insertAt = i + 1;
            } else if (header != m_lines.size() && line.kind == Line::Entry) {
                insertAt = i + 1;
            }
        }
        if (header == m_lines.size()) {
            if (!m_lines.empty() && !IsEmptyLine(LastLineOf(m_lines.back().text)))
                m_lines.push_back(Parse(std::string()));
            m_lines.push_back(Parse("[" + std::string(section) + "]"));
            m_lines.push_back(std::move(entry));
        } else {
            m_lines.insert(m_lines.begin() + static_cast<ptrdiff_t>(insertAt), std::move(entry));
        }
        changed = true;
    }
    if (!changed)
        return 1;
    if (m_batchDepth > 0) {
        m_batchDirty = true;
        return 1;
    }
    return Save();
}

int Win32Profile::Save()
{
    std::string text;
    for (const Line& line : m_lines) {
        text += line.text;
        text += '\n';
    }
    if (!ReplaceFile(m_path, text)) {
        // What is in memory is no longer what the file holds: read it again.
        m_loaded = false;
        return 0;
    }
    return 1;
}

void Win32Profile::BeginBatch()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_batchDepth == 0) {
        Refresh();
        m_batchDirty = false;
    }
    ++m_batchDepth;
}

int Win32Profile::EndBatch()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_batchDepth == 0)
        return 0;
    if (--m_batchDepth > 0)
        return 1;
    if (!m_batchDirty)
        return 1;
    m_batchDirty = false;
    return Save();
}

std::string Win32_ProfilePathFor(const char* xdgConfigHome, const char* home)
{
    auto folder = [](const char* base, const char* below) {
        std::string path = base;
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        if (path != "/")
            path += '/';
        return path + below + "Orvane/Zolmark.ini";
    };
    if (xdgConfigHome && xdgConfigHome[0] == '/')
        return folder(xdgConfigHome, "");
    if (home && home[0] == '/')
        return folder(home, ".config/");
    return std::string();
}

namespace {

struct AppProfile {
    Win32Profile profile{DefaultProfilePath()};
};

AppProfile& App()
{
    static AppProfile app;
    return app;
}

} // namespace

Win32Profile& Win32_AppProfile()
{
    return App().profile;
}

void Win32_SetProfileFile(const char* path)
{
    Win32_AppProfile().SetPath(path && *path ? std::string(path) : DefaultProfilePath());
}

std::string Win32_GetProfileFile()
{
    return Win32_AppProfile().Path();
}

int Win32_GetProfileInt(const char* section, const char* key, int defaultValue)
{
    return Win32_AppProfile().GetInt(section, key, defaultValue);
}

std::string Win32_GetProfileString(const char* section, const char* key, const char* defaultValue)
{
    return Win32_AppProfile().GetString(section, key, defaultValue);
}

int Win32_WriteProfileInt(const char* section, const char* key, int value)
{
    return Win32_AppProfile().WriteInt(section, key, value);
}

int Win32_WriteProfileString(const char* section, const char* key, const char* value)
{
    return Win32_AppProfile().WriteString(section, key, value);
}
