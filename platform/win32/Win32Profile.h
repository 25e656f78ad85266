// The application profile: the per-user settings the editor keeps between runs
// (sections "Settings", "BrushFiles", "Paths", the recent-file list), read and
// written by section and key as the framework's GetProfileInt,
// GetProfileString, WriteProfileInt and WriteProfileString do.
//
// The profile is an INI-style text file in UTF-8, by default
// `$XDG_CONFIG_HOME/Orvane/Zolmark.ini` ("$HOME/.config" when XDG_CONFIG_HOME is
// unset or not absolute):
//
//     [Settings]
//     Back Clip Plane=300
//     ViewOptions=8959
//
// Section and key names are compared ignoring ASCII case and keep the letter
// case they were first written with.  Blanks around names and values are not
// part of them; a value that starts or ends with a blank, or starts with a
// double quote, is written inside double quotes, which reading takes off again.
// Lines that are neither a section header nor "key=value" (comments starting
// with ";" or "#", damaged or over-long lines) are ignored when reading and kept
// as they are when the file is written again.  Only the first 1 MiB of a file is
// read; a line longer than Win32_PROFILE_MAX_LINE bytes is ignored.
//
// Every write saves the whole file safely: the new text goes into a temporary
// file beside it, which replaces the old file only when every byte was written
// and made durable; the folders are created when missing.  Every read and write
// outside a batch reads the file again (it is small), so changes that another
// process saved in the meantime are seen and kept.
//
// Results are 1 for success and 0 for failure; nothing here shows a message.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The longest line (without its line end) that is read or written.
constexpr size_t Win32_PROFILE_MAX_LINE = 8192;

class Win32Profile {
  public:
    // A profile kept in the file at `path` (a POSIX path, UTF-8).  An empty path
    // names no file: every value then reads as its default and writes fail.
    explicit Win32Profile(std::string path = std::string());
    Win32Profile(const Win32Profile&) = delete;
    Win32Profile& operator=(const Win32Profile&) = delete;

    // Points the profile at another file; nothing is read until the next call.
    // A batch still open is dropped.
    void SetPath(const std::string& path);
    std::string Path() const;

    // The integer stored under the key, or `defaultValue` when the section, the
    // key or the file is missing or the value is no integer.  Values are decimal
    // with an optional sign, or hexadecimal after "0x"; values from 2^31 to
    // 2^32-1 read as the negative number of the same 32 bits, as a stored
    // unsigned word does.
    int GetInt(const char* section, const char* key, int defaultValue);

    // The text stored under the key, or `defaultValue` (empty when null) when
    // the section, the key or the file is missing.  A key written with an empty
    // value reads as empty.
    std::string GetString(const char* section, const char* key, const char* defaultValue);

    // Stores the value (as decimal text) and saves the file.
    int WriteInt(const char* section, const char* key, int value);

    // Stores the text and saves the file.  A null value removes the key, a null
    // key removes the whole section (removing what is not there succeeds).
    // Fails, changing nothing, for a name that could not be read back: an empty
    // name, a name with blanks at either end or a line break, a section name
    // with "]", a key with "=" or starting with ";", "#" or "[", a value with a
    // line break, or a line longer than Win32_PROFILE_MAX_LINE.
    int WriteString(const char* section, const char* key, const char* value);

    // Between BeginBatch and the matching EndBatch, writes change the profile in
    // memory only; EndBatch saves them in one go and returns whether that
    // succeeded (1 when nothing was written).  Batches nest; the outermost
    // EndBatch saves.  After a failed save the profile reads the file again.
    void BeginBatch();
    int EndBatch();

  private:
    struct Line {
        enum Kind : uint8_t { Other, Section, Entry };
        std::string text; // the line as stored, without its line end
        Kind kind = Other;
        std::string name;  // the section name or the key
        std::string value; // the entry's value, unquoted
    };

    static constexpr size_t kNotFound = ~size_t(0);

    void Refresh();
    void Load();
    size_t Find(const char* section, const char* key) const; // the entry's line, or kNotFound
    int Store(const char* section, const char* key, const char* value);
    int Save();
    static Line Parse(const std::string& text);

    mutable std::mutex m_mutex;
    std::string m_path;
    std::vector<Line> m_lines;
    bool m_loaded = false;   // m_lines holds what the file held when last read or saved
    bool m_readable = false; // the file was read, or does not exist (so it may be written)
    int m_batchDepth = 0;
    bool m_batchDirty = false;
};

// The profile file for the given environment values: xdgConfigHome +
// "/Orvane/Zolmark.ini" when it is an absolute path, else home +
// "/.config/Orvane/Zolmark.ini" when that is absolute, else empty.
std::string Win32_ProfilePathFor(const char* xdgConfigHome, const char* home);

// The application's profile.  Until Win32_SetProfileFile names a file, it uses
// the path for this process's XDG_CONFIG_HOME and HOME (the account's home
// folder when HOME is not absolute).
Win32Profile& Win32_AppProfile();

// Points the application's profile at a file (tests use a temporary one); null
// or empty goes back to the default path.
void Win32_SetProfileFile(const char* path);
std::string Win32_GetProfileFile();

// The framework's profile calls on the application's profile.
int Win32_GetProfileInt(const char* section, const char* key, int defaultValue);
std::string Win32_GetProfileString(const char* section, const char* key, const char* defaultValue);
int Win32_WriteProfileInt(const char* section, const char* key, int value);
int Win32_WriteProfileString(const char* section, const char* key, const char* value);
