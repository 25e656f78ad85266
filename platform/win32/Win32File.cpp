#include "Win32File.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (FoldAscii(*a) != FoldAscii(*b))
            return false;
    return *a == *b;
}

// Orders names ignoring ASCII case; names that differ only in case are
// ordered by their bytes, so the order is total and does not depend on the
// file system.
bool NameLess(const std::string& a, const std::string& b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(FoldAscii(a[i]));
        unsigned char y = static_cast<unsigned char>(FoldAscii(b[i]));
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

// ---- folder listings kept for the length of a load ----
//
// While a Win32_FolderListingScope lives, the thread that made it reads each
// folder once: the names a listing found, and the attributes of those it was
// asked about, answer the case-insensitive lookups and the pattern listings
// that follow.  Changes made through this layer drop what was kept; changes
// made by others are seen from the next scope on.

struct ListedEntry {
    std::string name;
    // What stat tells of it, taken when a listing first reports it.
    bool statted = false;
    struct stat st {};
};

struct Listing {
    bool readable = false;
    std::vector<ListedEntry> entries;
    std::unordered_map<std::string, size_t> byName; // exact names
};

struct ListingCache {
    std::mutex claim; // held while a scope takes or gives up the cache
    std::atomic<int> depth{0};
    std::atomic<std::thread::id> owner{};
    std::string workingDirectory; // what relative folders are relative to
    std::unordered_map<std::string, Listing> folders;
};

ListingCache& Listings()
{
    static ListingCache cache;
    return cache;
}

// The cache when the calling thread keeps one.
ListingCache* ActiveListings()
{
    ListingCache& cache = Listings();
    if (cache.depth.load(std::memory_order_acquire) == 0 ||
        cache.owner.load(std::memory_order_acquire) != std::this_thread::get_id())
        return nullptr;
    return &cache;
}

void ForgetListings()
{
    if (ListingCache* cache = ActiveListings())
        cache->folders.clear();
}

std::string CurrentDirectoryText()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof(buffer)) ? std::string(buffer) : std::string();
}

// Folders are kept by their absolute path without a trailing separator.
std::string ListingKey(const ListingCache& cache, const std::string& folder)
{
    std::string key;
    if (!folder.empty() && folder[0] == '/')
        key = folder;
    else if (folder.empty() || folder == "." || folder == "./")
        key = cache.workingDirectory;
    else
        key = cache.workingDirectory + "/" + folder;
    while (key.size() > 1 && key.back() == '/')
        key.pop_back();
    return key;
}

Listing ReadListing(const std::string& folder)
{
    Listing listing;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return listing;
    listing.readable = true;
    while (const dirent* entry = ::readdir(dir)) {
        listing.byName.emplace(entry->d_name, listing.entries.size());
        listing.entries.push_back({entry->d_name});
    }
    ::closedir(dir);
    return listing;
}

// The kept listing of the folder, read now when it is not kept yet; null
// when the thread keeps no listings.
Listing* KeptListing(const std::string& folder)
{
    ListingCache* cache = ActiveListings();
    if (!cache || cache->workingDirectory.empty())
        return nullptr;
    const std::string key = ListingKey(*cache, folder);
    auto at = cache->folders.find(key);
    if (at == cache->folders.end())
        at = cache->folders.emplace(key, ReadListing(folder)).first;
    return &at->second;
}

// Whether a kept listing of the path's folder answers that the path exists;
// nothing when no listing of that folder is kept.
std::optional<bool> ExistsInKeptListing(const std::string& path)
{
    ListingCache* cache = ActiveListings();
    if (!cache || cache->workingDirectory.empty())
        return std::nullopt;
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    const std::string folder = slash == std::string::npos ? std::string()
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    const auto at = cache->folders.find(ListingKey(*cache, folder));
    if (at == cache->folders.end() || !at->second.readable)
        return std::nullopt;
    return at->second.byName.count(name) != 0;
}

bool PathExists(const std::string& path)
{
    if (const std::optional<bool> kept = ExistsInKeptListing(path))
        return *kept;
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry of a folder whose name equals `name` ignoring ASCII case; of
// several, the first by bytes, so the choice is the same on every run.
bool FindIgnoringCase(const std::string& folder, const std::string& name, std::string& found)
{
    bool any = false;
    const auto consider = [&](const char* candidate) {
        if (!EqualIgnoringAsciiCase(candidate, name.c_str()))
            return;
        if (!any || found.compare(candidate) > 0)
            found = candidate;
        any = true;
    };
    if (const Listing* listing = KeptListing(folder)) {
        for (const ListedEntry& entry : listing->entries)
            consider(entry.name.c_str());
        return any;
    }
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return false;
    while (const dirent* entry = ::readdir(dir))
        consider(entry->d_name);
    ::closedir(dir);
    return any;
}

// Most paths that do not exist as given miss only in their last component or
// two: the longest leading part that exists as given is found from the end,
// one lstat each, instead of from the root.  Every part before an existing
// one exists too, so the walk that follows starts behind it with the same
// result as a walk from the root.  Paths with "." or ".." are walked whole.
// Answers where the walk goes on in `path`; `result` holds the found part
// (with one separator between components and after the last).
size_t SkipExistingPrefix(const std::string& path, std::string& result)
{
    const size_t rootLength = result.size();
    for (size_t at = 0; at < path.size();) {
        size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        const size_t length = end - at;
        if ((length == 1 && path[at] == '.') || (length == 2 && path[at] == '.' && path[at + 1] == '.'))
            return 0;
        at = end + 1;
    }
    for (size_t end = path.rfind('/'); end != std::string::npos && end > 0; end = path.rfind('/', end - 1)) {
        const std::string prefix = path.substr(0, end);
        if (prefix.find_first_not_of('/') == std::string::npos || !PathExists(prefix))
            continue;
        std::string found = result;
        size_t at = rootLength;
        while (at < end) {
            size_t next = path.find('/', at);
            if (next == std::string::npos || next > end)
                next = end;
            if (next > at) {
                found.append(path, at, next - at);
                found += '/';
            }
            at = next + 1;
        }
        result = found;
        return end + 1;
    }
    return 0;
}

// The engine path with POSIX separators and without a drive prefix; nothing
// looked up yet.
thread_local int t_lastFileError = 0;

// The cause of the last failure of this thread's file operations.
void NoteFileError(int error)
{
    t_lastFileError = error;
}

std::string ToPosixForm(const char* enginePath)
{
    std::string path(enginePath);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        path.erase(0, 2);
        if (path.empty() || path[0] != '/')
            path.insert(0, 1, '/');
    }
    return path;
}

std::string ParentOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    size_t slash = trimmed.find_last_of('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// Files of this process that are open for writing: a file has one writer at a
// time, as with exclusive write access.
std::mutex g_writersLock;

std::set<std::string>& Writers()
{
    // Built on first use, so files may be written from any static set-up.
    static std::set<std::string> writers;
    return writers;
}

bool ClaimWriter(const std::string& target)
{
    std::lock_guard<std::mutex> lock(g_writersLock);
    return Writers().insert(target).second;
}

void ReleaseWriter(const std::string& target)
{
    std::lock_guard<std::mutex> lock(g_writersLock);
    Writers().erase(target);
}

void SyncFolder(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Some file systems cannot sync a folder; the file itself is durable by now.
    ::fsync(fd);
    ::close(fd);
}

// The writer's process id of a temporary's file name ("." + name +
// ".~" + pid + "-" + n, both in hex), or 0 when the name is not one.
pid_t TemporaryWriter(const char* name)
{
    if (name[0] != '.')
        return 0;
    const char* marker = std::strrchr(name, '~');
    if (!marker || marker - name < 3 || marker[-1] != '.')
        return 0;
    const char* p = marker + 1;
    unsigned long pid = 0;
    const char* digits = p;
    for (; std::isxdigit(static_cast<unsigned char>(*p)) && p - digits < 9; ++p)
        pid = pid * 16 + static_cast<unsigned long>(std::isdigit(static_cast<unsigned char>(*p))
                                                        ? *p - '0'
                                                        : (*p | 0x20) - 'a' + 10);
    if (p == digits || *p != '-' || pid == 0 || pid > static_cast<unsigned long>(INT_MAX))
        return 0;
    const char* counter = ++p;
    while (std::isxdigit(static_cast<unsigned char>(*p)))
        ++p;
    if (p == counter || p - counter > 8 || *p)
        return 0;
    return static_cast<pid_t>(pid);
}

// Whether the process still runs (or may: another user's answers EPERM).
bool ProcessRuns(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

std::atomic<uint32_t> g_temporaryCounter{0};

const char* NextCharacter(const char* text)
{
    ++text;
    while ((static_cast<unsigned char>(*text) & 0xC0) == 0x80)
        ++text;
    return text;
}

} // namespace

void Win32_RemoveStaleTemporaries(const std::string& folder)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    const std::string prefix = folder.empty() ? std::string() : folder == "/" ? folder : folder + "/";
    const uid_t user = ::geteuid();
    bool removed = false;
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t writer = TemporaryWriter(entry->d_name);
        if (writer == 0 || ProcessRuns(writer))
            continue;
        // Only plain files of this user: never a link, a folder or a file
        // someone else left.
        const std::string path = prefix + entry->d_name;
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == user) {
            if (::unlink(path.c_str()) == 0)
                removed = true;
        }
    }
    ::closedir(dir);
    if (removed)
        ForgetListings();
}

int Win32_GetLastFileError()
{
    return t_lastFileError;
}

std::string Win32_EngineToPosixPath(const char* enginePath)
{
    return enginePath ? ToPosixForm(enginePath) : std::string();
}

int Win32_CreateTemporaryBeside(const std::string& target, int extraFlags, std::string& temporary)
{
    std::string folder = ParentOf(target);
    std::string base = BaseNameOf(target);
    if (base.size() > 200)
        base.resize(200);
    Win32_RemoveStaleTemporaries(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof(suffix), ".~%lx-%x", static_cast<unsigned long>(::getpid()),
                      g_temporaryCounter.fetch_add(1));
        temporary = (folder == "/" ? folder : folder + "/") + "." + base + suffix;
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | extraFlags, 0666);
        if (fd >= 0) {
            ForgetListings();
            return fd;
        }
        if (errno != EEXIST)
            break;
    }
    temporary.clear();
    return -1;
}

int Win32_ResolvePath(const char* enginePath, std::string& posixPath)
{
    posixPath.clear();
    if (!enginePath || !*enginePath)
        return 0;
    std::string path = ToPosixForm(enginePath);
    if (PathExists(path)) {
        posixPath = path;
        return 1;
    }

    // Walk the components; the first one that exists in no letter case ends
    // the lookups, the rest is kept as given.
    bool trailingSlash = path.size() > 1 && path.back() == '/';
    std::string result = path[0] == '/' ? "/" : "";
    bool lookingUp = true;
    size_t start = SkipExistingPrefix(path, result);
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty())
            continue;
        std::string candidate = result + component;
        if (lookingUp && component != "." && component != ".." && !PathExists(candidate)) {
            std::string found;
            if (FindIgnoringCase(result, component, found))
                candidate = result + found;
            else
                lookingUp = false;
        }
        result = candidate + "/";
    }
    if (result.size() > 1 && !trailingSlash)
        result.pop_back();
    posixPath = result.empty() ? std::string(".") : result;
    return 1;
}

Win32File::~Win32File()
{
    Abandon();
}

void Win32File::Release()
{
    if (m_writing && !m_target.empty())
        ReleaseWriter(m_target);
    m_fd = -1;
    m_writing = false;
    m_writeThrough = false;
    m_writeError = false;
    m_target.clear();
    m_temporary.clear();
    m_position = 0;
    m_size = 0;
    m_bufferStart = 0;
    m_bufferFill = 0;
}

int Win32File::OpenRead(const char* path)
{
    if (IsOpen())
        Close();
    std::string resolved;
    if (!Win32_ResolvePath(path, resolved))
        return 0;
    // Non-blocking, so that a special file cannot stall the open; only plain
    // files are accepted.
    int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return 0;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return 0;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    m_fd = fd;
    m_writing = false;
    m_size = uint64_t(st.st_size);
    return 1;
}

int Win32File::OpenWrite(const char* path, int writeThrough)
{
    if (IsOpen())
        Close();
    std::string target;
    if (!Win32_ResolvePath(path, target) || target.back() == '/')
        return 0;
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Replace the file the link points at, not the link.
        if (char* real = ::realpath(target.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return NoteFileError(EISDIR), 0;
    // A file the user may not write, or one nobody may write (read-only, as
    // its attribute says), is not replaced, though its folder would let a
    // new file take its place.
    if (exists && ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0))
        return NoteFileError(EACCES), 0;
    if (!ClaimWriter(target))
        return NoteFileError(EBUSY), 0;
    std::string temporary;
    int fd = Win32_CreateTemporaryBeside(target, writeThrough ? O_DSYNC : 0, temporary);
    if (fd < 0) {
        NoteFileError(errno);
        ReleaseWriter(target);
        return 0;
    }
    // The new file keeps the permissions the user gave the old one.
    if (exists && ::fchmod(fd, st.st_mode & 07777) != 0) {
        NoteFileError(errno);
        ::close(fd);
        ::unlink(temporary.c_str());
        ForgetListings();
        ReleaseWriter(target);
        return 0;
    }
    m_fd = fd;
    m_writing = true;
    m_writeThrough = writeThrough != 0;
    m_writeError = false;
    m_target = target;
    m_temporary = temporary;
    return 1;
}

int Win32File::Close()
{
    if (!IsOpen())
        return 0;
    if (!m_writing) {
        int closed = ::close(m_fd) == 0;
        Release();
        return closed;
    }
    bool ok = WriteBuffer() && !m_writeError;
    if (ok && ::fsync(m_fd) != 0)
        ok = false, NoteFileError(errno);
    if (::close(m_fd) != 0 && ok)
        ok = false, NoteFileError(errno);
    if (ok && ::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        ok = false, NoteFileError(errno);
    if (ok)
        SyncFolder(ParentOf(m_target));
    else
        ::unlink(m_temporary.c_str());
    ForgetListings();
    Release();
    return ok ? 1 : 0;
}

void Win32File::Abandon()
{
    if (!IsOpen())
        return;
    ::close(m_fd);
    if (m_writing) {
        ::unlink(m_temporary.c_str());
        ForgetListings();
    }
    Release();
}

int Win32File::Read(void* buffer, uint64_t size)
{
    if (!IsOpen() || m_writing || (!buffer && size))
        return 0;
    if (m_position > uint64_t(INT64_MAX) || size > uint64_t(INT64_MAX) - m_position)
        return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t position = m_position;
    while (size > 0) {
        // What the buffer holds of it.
        if (position >= m_bufferStart && position - m_bufferStart < m_bufferFill) {
            const size_t offset = size_t(position - m_bufferStart);
            const size_t n = size_t(std::min<uint64_t>(size, m_bufferFill - offset));
            std::memcpy(out, m_buffer.get() + offset, n);
            out += n;
            position += n;
            size -= n;
            continue;
        }
        // A large read, and one past the size seen at open, goes straight to
        // the caller's memory.
        if (size >= kBufferSize || position >= m_size)
            return ReadAt(position, out, size) ? (m_position = position + size, 1) : 0;
        const size_t capacity = size_t(std::clamp<uint64_t>(m_size, 1, kBufferSize));
        if (!m_buffer || m_bufferCapacity < capacity) {
            m_buffer = std::make_unique<uint8_t[]>(capacity);
            m_bufferCapacity = capacity;
        }
        ssize_t got;
        do
            got = ::pread(m_fd, m_buffer.get(), m_bufferCapacity, off_t(position));
        while (got < 0 && errno == EINTR);
        m_bufferStart = position;
        m_bufferFill = got > 0 ? size_t(got) : 0;
        if (got <= 0)
            return 0;
    }
    m_position = position;
    return 1;
}

int Win32File::ReadAt(uint64_t position, void* buffer, uint64_t size) const
{
    if (!IsOpen() || m_writing || (!buffer && size))
        return 0;
    if (position > uint64_t(INT64_MAX) || size > uint64_t(INT64_MAX) - position)
        return 0;
    char* out = static_cast<char*>(buffer);
    while (size > 0) {
        size_t chunk = size > size_t(SSIZE_MAX) ? size_t(SSIZE_MAX) : size_t(size);
        ssize_t got = ::pread(m_fd, out, chunk, off_t(position));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return 0;
        out += got;
        position += uint64_t(got);
        size -= uint64_t(got);
    }
    return 1;
}

bool Win32File::WriteDirect(const void* buffer, uint64_t size, uint64_t position)
{
    const char* in = static_cast<const char*>(buffer);
    while (size > 0) {
        size_t chunk = size > size_t(SSIZE_MAX) ? size_t(SSIZE_MAX) : size_t(size);
        ssize_t put = ::pwrite(m_fd, in, chunk, off_t(position));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            NoteFileError(put < 0 ? errno : ENOSPC);
            m_writeError = true;
            return false;
        }
        in += put;
        position += uint64_t(put);
        size -= uint64_t(put);
    }
    return true;
}

bool Win32File::WriteBuffer()
{
    if (m_bufferFill == 0)
        return !m_writeError;
    const size_t fill = m_bufferFill;
    m_bufferFill = 0;
    return !m_writeError && WriteDirect(m_buffer.get(), fill, m_bufferStart);
}

int Win32File::Write(const void* buffer, uint64_t size)
{
    if (!IsWriting() || m_writeError || (!buffer && size))
        return 0;
    if (m_position > uint64_t(INT64_MAX) || size > uint64_t(INT64_MAX) - m_position)
        return 0;
    if (size == 0)
        return 1;
    // The buffer holds one run of bytes that ends at the file position.
    if (m_bufferFill && (m_position != m_bufferStart + m_bufferFill || m_bufferFill + size > kBufferSize) &&
        !WriteBuffer())
        return 0;
    if (m_writeThrough || size >= kBufferSize) {
        if (!WriteDirect(buffer, size, m_position))
            return 0;
    } else {
        if (!m_buffer || m_bufferCapacity < kBufferSize) {
            m_buffer = std::make_unique<uint8_t[]>(kBufferSize);
            m_bufferCapacity = kBufferSize;
        }
        if (m_bufferFill == 0)
            m_bufferStart = m_position;
        std::memcpy(m_buffer.get() + m_bufferFill, buffer, size_t(size));
        m_bufferFill += size_t(size);
    }
    m_position += size;
    m_size = std::max(m_size, m_position);
    return 1;
}

int Win32File::Flush()
{
    if (!IsWriting() || m_writeError || !WriteBuffer())
        return 0;
    if (::fsync(m_fd) != 0) {
        NoteFileError(errno);
        m_writeError = true;
        return 0;
    }
    return 1;
}

int Win32File::SetPosition(uint64_t position)
{
    if (!IsOpen() || position > uint64_t(INT64_MAX))
        return 0;
    m_position = position;
    return 1;
}

int Win32File::GetPosition(uint64_t& position) const
{
    position = IsOpen() ? m_position : 0;
    return IsOpen() ? 1 : 0;
}

int Win32File::GetSize(uint64_t& size) const
{
    size = IsOpen() ? m_size : 0;
    return IsOpen() ? 1 : 0;
}

uint32_t Win32_GetFileAttributes(const char* path)
{
    std::string resolved;
    struct stat st;
    if (!Win32_ResolvePath(path, resolved) || ::stat(resolved.c_str(), &st) != 0)
        return INVALID_FILE_ATTRIBUTES;
    uint32_t attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if ((st.st_mode & 0222) == 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    std::string base = BaseNameOf(resolved);
    if (base.size() > 1 && base[0] == '.' && base != "..")
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

int Win32_SetFileAttributes(const char* path, uint32_t attributes)
{
    std::string resolved;
    struct stat st;
    if (!Win32_ResolvePath(path, resolved) || ::stat(resolved.c_str(), &st) != 0)
        return 0;
    mode_t mode = st.st_mode & 07777;
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
    return ::chmod(resolved.c_str(), mode) == 0;
}

int Win32_DeleteFile(const char* path)
{
    std::string resolved;
    struct stat st;
    if (!Win32_ResolvePath(path, resolved) || ::lstat(resolved.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return 0;
    ForgetListings();
    return ::unlink(resolved.c_str()) == 0;
}

int Win32_CreateDirectory(const char* path)
{
    std::string resolved;
    if (!Win32_ResolvePath(path, resolved))
        return 0;
    ForgetListings();
    return ::mkdir(resolved.c_str(), 0777) == 0;
}

int Win32_SetCurrentDirectory(const char* path)
{
    std::string resolved;
    if (!Win32_ResolvePath(path, resolved))
        return 0;
    if (::chdir(resolved.c_str()) != 0)
        return 0;
    if (ListingCache* cache = ActiveListings())
        cache->workingDirectory = CurrentDirectoryText();
    return 1;
}

bool Win32_MatchFilePattern(const char* name, const char* pattern)
{
    if (!name || !pattern)
        return false;
    if (std::strcmp(pattern, "*.*") == 0)
        return true;
    // Greedy matching with one backtracking point: the latest "*".
    const char* n = name;
    const char* p = pattern;
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*n) {
        if (*p == '*') {
            starPattern = ++p;
            starName = n;
        } else if (*p == '?') {
            n = NextCharacter(n);
            ++p;
        } else if (*p && FoldAscii(*p) == FoldAscii(*n)) {
            ++n;
            ++p;
        } else if (starPattern) {
            starName = NextCharacter(starName);
            n = starName;
            p = starPattern;
        } else {
            return false;
        }
    }
    while (*p == '*')
        ++p;
    return *p == '\0';
}

int Win32_FindFiles(const char* pathWithPattern, std::vector<Win32_FindData>& found)
{
    found.clear();
    if (!pathWithPattern)
        return 0;
    std::string text(pathWithPattern);
    size_t split = text.find_last_of("\\/");
    std::string pattern = split == std::string::npos ? text : text.substr(split + 1);
    std::string folder = ".";
    if (split != std::string::npos) {
        std::string engineFolder = text.substr(0, split + 1);
        if (!Win32_ResolvePath(engineFolder.c_str(), folder))
            return 0;
    }
    const std::string prefix = folder.back() == '/' ? folder : folder + '/';
    const auto add = [&](const char* name, const struct stat& st) {
        found.push_back({name, S_ISDIR(st.st_mode), uint64_t(st.st_dev), uint64_t(st.st_ino)});
    };
    // A dangling link is listed as the file it would be.
    const auto statOf = [&](const char* name, struct stat& st) {
        if (::stat((prefix + name).c_str(), &st) != 0)
            std::memset(&st, 0, sizeof(st));
    };
    if (Listing* listing = KeptListing(folder)) {
        if (!listing->readable)
            return 0;
        for (ListedEntry& entry : listing->entries) {
            if (entry.name == "." || entry.name == ".." ||
                !Win32_MatchFilePattern(entry.name.c_str(), pattern.c_str()))
                continue;
            if (!entry.statted) {
                statOf(entry.name.c_str(), entry.st);
                entry.statted = true;
            }
            add(entry.name.c_str(), entry.st);
        }
    } else {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            return 0;
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            if (!Win32_MatchFilePattern(entry->d_name, pattern.c_str()))
                continue;
            struct stat st;
            statOf(entry->d_name, st);
            add(entry->d_name, st);
        }
        ::closedir(dir);
    }
    std::sort(found.begin(), found.end(),
              [](const Win32_FindData& a, const Win32_FindData& b) { return NameLess(a.name, b.name); });
    return 1;
}

Win32_FolderListingScope::Win32_FolderListingScope()
{
    ListingCache& cache = Listings();
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(cache.claim);
    if (cache.depth.load(std::memory_order_acquire) > 0) {
        // Nested in a scope of this thread: it goes on; of another: nothing.
        m_active = cache.owner.load(std::memory_order_acquire) == self;
        if (m_active)
            cache.depth.fetch_add(1, std::memory_order_acq_rel);
        return;
    }
    cache.workingDirectory = CurrentDirectoryText();
    cache.folders.clear();
    cache.owner.store(self, std::memory_order_release);
    cache.depth.store(1, std::memory_order_release);
    m_active = true;
}

Win32_FolderListingScope::~Win32_FolderListingScope()
{
    if (!m_active)
        return;
    ListingCache& cache = Listings();
    std::lock_guard<std::mutex> lock(cache.claim);
    if (cache.depth.load(std::memory_order_acquire) == 1) {
        cache.owner.store(std::thread::id(), std::memory_order_release);
        cache.folders.clear();
        cache.workingDirectory.clear();
    }
    cache.depth.fetch_sub(1, std::memory_order_acq_rel);
}
