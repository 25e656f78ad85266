/*
 * Gives one file interface over three sources: a file on the disk, an entry of a mounted archive,
 * and a block of memory. The open calls close what was open and then set m_kind, which the data
 * calls switch on to reach the right source. Plain opens try the disk first and then the archives
 * in mount order, while the variants taking a mount look in one place only. The mount list is
 * shared by the whole program and counted per archive; an open entry refers to its mount without
 * adding to that count, so the mount must outlast the file. Writing goes to the disk alone.
 */
#include "Q_File.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "win32/Win32Directory.h"
#include "win32/Win32Text.h"

namespace {

// The mount list in mount order.  Constant-initialised, so archives can be
// mounted from any static set-up; at exit every archive still mounted is
// destroyed whatever its count, and unmounting does nothing from then on.
struct Q_MountList {
    // A mount handle is a node of this list, so it is valid only while the archive stays mounted;
    // the record it points to can live on in the kept list.
    Q_List<Q_ArchiveMount*> list;
    Q_List<Q_ArchiveMount*> kept; // unmounted, kept (Q_File::KeepArchive)
    int exited = 0;

    // A record is on one of the two lists at a time, so emptying both deletes each archive once.
    ~Q_MountList()
    {
        for (Q_List<Q_ArchiveMount*>* each : {&list, &kept}) {
            while (Q_ArchiveMount* mount = each->PopHead()) {
                delete mount->archive;
                delete mount;
            }
            each->Clear();
        }
        exited = 1;
    }
};

constinit Q_MountList g_mounts;

// The memory of the last rest read into memory (Q_File::ReadRestIntoMemory)
// and closed on this thread, kept for the next one: a level's loads then
// read into pages they already have instead of faulting in fresh ones.
class SpareRestMemory {
  public:
    // The kept memory when it holds size bytes, else fresh memory.
    uint8_t* Take(uint32_t size)
    {
        // Ownership passes to the caller. Close gives the block back with the size that was used,
        // so the recorded capacity of a reused block can shrink but never exceeds what was
        // allocated.
        if (m_data && m_capacity >= size) {
            m_capacity = 0;
            return std::exchange(m_data, nullptr);
        }
        return new uint8_t[size];
    }

    // Keeps memory of that capacity unless it is larger than anything a
    // level needs; frees what was kept before.
    void Give(uint8_t* data, uint32_t capacity)
    {
        delete[] m_data;
        // A block of exactly 16 MiB is still kept; a larger one is freed below, and nothing is
        // kept then.
        m_data = capacity <= kMostKept ? data : nullptr;
        m_capacity = m_data ? capacity : 0;
        if (!m_data)
            delete[] data;
    }

    ~SpareRestMemory() { delete[] m_data; }

  private:
    static constexpr uint32_t kMostKept = 16u << 20;
    uint8_t* m_data = nullptr;
    uint32_t m_capacity = 0;
};

SpareRestMemory& SpareRest()
{
    // One per thread, so no lock is needed. A file closed on another thread than the one that read
    // it leaves its memory with the closing thread.
    thread_local SpareRestMemory spare;
    return spare;
}

// Engine paths go to the operating system as UTF-8.
std::string ToSystem(const Q_String& path)
{
    return Win32_WideToUtf8String(path.GetWide());
}

Q_String FromSystem(const std::string& text)
{
    Q_String result;
    result.AssignWide(Win32_Utf8ToWideString(text.c_str()).c_str());
    return result;
}

// Identities of the folders an enumeration is inside, so that a folder linked
// into itself is not walked forever.
struct FolderId {
    uint64_t device;
    uint64_t inode;
};

// Reports the matches in this folder first, then descends. The folder must end with a backslash,
// as names are appended to it directly. The walking list holds the subfolders on the current path
// only, so a folder reached through two separate branches is walked in both.
void EnumerateFolder(const Q_String& folder, const Q_String& pattern, Q_EnumerateCallback callback,
                     void* user, uint32_t flags, std::vector<FolderId>& walking)
{
    std::vector<Win32_FindData> found;
    Q_String search = folder;
    search.Append(pattern);
    Win32_FindFiles(ToSystem(search).c_str(), found);
    for (const Win32_FindData& entry : found) {
        // Skips "." and "..", and with them any other name that begins with a dot.
        if (entry.name[0] == '.')
            continue;
        if (entry.isDirectory ? (flags & Q_ENUM_FOLDERS) : (flags & Q_ENUM_FILES)) {
            Q_String path = folder;
            path.Append(FromSystem(entry.name));
            callback(path.GetWide(), user, entry.isDirectory ? 1 : 0);
        }
    }
    if (!(flags & Q_ENUM_RECURSE))
        return;

    // A second search with "*" is needed because the pattern selects what is reported, not where
    // to descend: "*.txt" would not find a subfolder named "maps".
    search = folder;
    search.Append(FromSystem("*"));
    Win32_FindFiles(ToSystem(search).c_str(), found);
    for (const Win32_FindData& entry : found) {
        if (!entry.isDirectory || entry.name[0] == '.')
            continue;
        bool loop = false;
        for (const FolderId& id : walking)
            loop = loop || (id.device == entry.device && id.inode == entry.inode);
        if (loop)
            continue;
        Q_String subfolder = folder;
        subfolder.Append(FromSystem(entry.name + "\\"));
        walking.push_back({entry.device, entry.inode});
        EnumerateFolder(subfolder, pattern, callback, user, flags, walking);
        walking.pop_back();
    }
}

} // namespace

// The result of Close is lost here, so a writer that must know whether the file was completed has
// to call Close itself.
Q_File::~Q_File()
{
    Close();
}

// Opening and closing

int Q_File::OpenDisk(const Q_String& path)
{
    // Expects a closed object: on failure nothing is set, and the kind stays as the caller's Close
    // left it.
    if (!m_disk.OpenRead(ToSystem(path).c_str()))
        return 0;
    m_kind = kDisk;
    m_write = 0;
    return 1;
}

int Q_File::OpenRead(const Q_String& path)
{
    Close();
    if (path.IsEmpty())
        return 0;
    // Only plain files open on the disk; a folder's path is not asked of the
    // archives either.
    if (OpenDisk(path))
        return 1;
    if (IsDirectory(path))
        return 0;
    // The first archive that has the entry wins, so an earlier mount hides the same path in a
    // later one.
    for (Q_MountHandle node = g_mounts.list.head; node; node = node->next) {
        Q_ArchiveEntry entry = node->item->archive->OpenEntry(path);
        if (entry) {
            m_kind = kArchiveEntry;
            m_mount = node;
            m_entry = entry;
            return 1;
        }
    }
    return 0;
}

// A null mount means the disk only, and a given mount means that archive only; neither falls back
// to the other.
int Q_File::OpenReadIn(const Q_String& path, Q_MountHandle mount)
{
    if (!mount) {
        Close();
        // Only plain files open on the disk.
        return path.IsEmpty() ? 0 : OpenDisk(path);
    }
    Close();
    if (path.IsEmpty() || g_mounts.exited)
        return 0;
    Q_ArchiveEntry entry = mount->item->archive->OpenEntry(path);
    if (!entry)
        return 0;
    m_kind = kArchiveEntry;
    m_mount = mount;
    m_entry = entry;
    return 1;
}

int Q_File::OpenWrite(const Q_String& path, int writeThrough)
{
    Close();
    if (path.IsEmpty())
        return 0;
    // The old file stays until the new one is complete (see Close), so nothing
    // is deleted here.
    Q_String folder = path;
    folder.StripTrailingBackslash();
    Q_String parent;
    folder.GetDirectory(parent, 0);
    if (!parent.IsEmpty())
        CreateDirectoryPath(parent);
    // The result of creating the parent folders is not checked above; if they are missing, this
    // open is what fails.
    if (!m_disk.OpenWrite(ToSystem(path).c_str(), writeThrough))
        return 0;
    m_kind = kDisk;
    m_write = 1;
    return 1;
}

// Loads the whole file into the caller's buffer, or into a block of its own when buffer is null. A
// caller's buffer is not copied or freed, so it must stay valid until Close. An empty file fails,
// and so does one larger than the given capacity.
int Q_File::OpenMemory(const Q_String& path, void* buffer, uint32_t capacity, bool inMount,
                       Q_MountHandle mount)
{
    Close();
    uint32_t size = 0;
    if (!(inMount ? QuerySizeIn(path, size, mount) : QuerySize(path, size)) || size == 0)
        return 0;
    uint8_t* memory = static_cast<uint8_t*>(buffer);
    bool owned = false;
    if (!memory) {
        memory = new uint8_t[size];
        capacity = size;
        owned = true;
    }
    uint32_t read =
        inMount ? ReadWholeFileIn(path, memory, capacity, mount) : ReadWholeFile(path, memory, capacity);
    // The file is opened once for its size and again for its data, so a size that changed in
    // between is caught here. The object is still closed at this point.
    if (read != size) {
        if (owned)
            delete[] memory;
        return 0;
    }
    m_kind = kMemory;
    m_memory = memory;
    m_memorySize = size;
    m_memoryPosition = 0;
    m_memoryOwned = owned ? 1 : 0;
    return 1;
}

int Q_File::OpenInMemory(const Q_String& path, void* buffer, uint32_t capacity)
{
    return OpenMemory(path, buffer, capacity, false, nullptr);
}

int Q_File::OpenInMemoryIn(const Q_String& path, void* buffer, uint32_t capacity, Q_MountHandle mount)
{
    return OpenMemory(path, buffer, capacity, true, mount);
}

// Replaces an open source by a memory copy of what is left to read. Positions restart at 0: called
// at position 100 of a 1000-byte file, it leaves a size of 900, and Seek(0) then goes to the old
// byte 100.
int Q_File::ReadRestIntoMemory()
{
    if (m_kind == kMemory)
        return 1;
    if (m_kind != kDisk && m_kind != kArchiveEntry)
        return 0;
    if (m_write)
        return 0;
    const uint64_t remaining = GetRemaining();
    // With 4 GiB or more left the 32-bit memory size cannot hold it; the file stays on its source
    // and reading goes on as before, hence success.
    if (remaining >> 32)
        return 1;
    const uint32_t size = uint32_t(remaining);
    uint8_t* memory = size ? SpareRest().Take(size) : nullptr;
    if (size && !Read(memory, size, 1)) {
        // A failed read closes the file as well, so the caller cannot carry on from a half-read
        // position.
        SpareRest().Give(memory, size);
        Close();
        return 0;
    }
    // Close must come before the fields are set, since it resets them and would otherwise release
    // the new block.
    Close();
    m_kind = kMemory;
    m_memory = memory;
    m_memorySize = size;
    m_memoryPosition = 0;
    m_memoryOwned = memory ? kOwnedRest : 0;
    return 1;
}

// Gives direct access to the unread bytes without moving the position. Null with size 0 means not
// in memory or nothing left; the pointer is good until the file is closed.
const uint8_t* Q_File::PeekMemory(uint32_t& size) const
{
    size = 0;
    if (m_kind != kMemory || !m_memory || m_memoryPosition >= m_memorySize)
        return nullptr;
    size = m_memorySize - m_memoryPosition;
    return m_memory + m_memoryPosition;
}

int Q_File::Close()
{
    int result = 1;
    switch (m_kind) {
    case kClosed:
        return 0;
    case kDisk:
        result = m_disk.Close();
        break;
    case kArchiveEntry:
        // After the exit clean-up the archive is gone, and its entries with it.
        if (!g_mounts.exited)
            m_mount->item->archive->CloseEntry(m_entry);
        break;
    case kMemory:
        // This test comes first because kOwnedRest also counts as owned: such a block goes to the
        // thread's spare memory, while one from OpenMemory is simply deleted and a caller's buffer
        // is left alone.
        if (m_memoryOwned == kOwnedRest)
            SpareRest().Give(m_memory, m_memorySize);
        else if (m_memoryOwned)
            delete[] m_memory;
        break;
    }
    m_kind = kClosed;
    m_write = 0;
    m_mount = nullptr;
    m_entry = nullptr;
    m_memory = nullptr;
    m_memorySize = 0;
    m_memoryPosition = 0;
    m_memoryOwned = 0;
    return result;
}

// The disk file is abandoned before Close, because Close is what completes a written file. For
// other files this is a plain Close.
void Q_File::Abandon()
{
    if (m_kind == kDisk && m_write)
        m_disk.Abandon();
    Close();
}

// Data

int Q_File::Read(void* buffer, uint32_t itemSize, uint32_t count)
{
    // The product in 64 bits: a wrapped product would read less than the
    // caller asked for and still report success.
    uint64_t bytes = uint64_t(itemSize) * count;
    if (!IsOpen() || (!buffer && bytes))
        return 0;
    if (bytes == 0)
        return 1;
    switch (m_kind) {
    case kDisk:
        return m_disk.Read(buffer, bytes);
    case kArchiveEntry:
        return m_mount->item->archive->ReadEntry(m_entry, buffer, itemSize, count);
    case kMemory:
        // The position never passes the size, so the subtraction cannot wrap. With 10 bytes left a
        // read of 20 fails whole: nothing is copied and the position stays.
        if (bytes > m_memorySize - m_memoryPosition)
            return 0;
        std::memcpy(buffer, m_memory + m_memoryPosition, bytes);
        m_memoryPosition += uint32_t(bytes);
        return 1;
    default:
        return 0;
    }
}

int Q_File::ReadAt(uint64_t position, void* buffer, uint32_t itemSize, uint32_t count)
{
    uint64_t bytes = uint64_t(itemSize) * count;
    if (!IsOpen() || (!buffer && bytes))
        return 0;
    switch (m_kind) {
    case kDisk:
        return m_disk.ReadAt(position, buffer, bytes);
    case kArchiveEntry: {
        // Entries keep their own positions; this one is put back afterwards.
        uint32_t previous = 0, size = 0;
        Q_Archive* archive = m_mount->item->archive;
        if (!archive->TellEntry(m_entry, previous) || !archive->GetEntrySize(m_entry, size))
            return 0;
        // The position is compared first so that size - position cannot wrap; it also proves that
        // the position fits the 32-bit seek below.
        if (position > size || bytes > size - position)
            return 0;
        if (bytes == 0)
            return 1;
        int read = archive->SeekEntry(m_entry, uint32_t(position)) &&
                   archive->ReadEntry(m_entry, buffer, itemSize, count);
        // Done even when the read failed, as the seek may already have moved the entry.
        archive->SeekEntry(m_entry, previous);
        return read;
    }
    case kMemory:
        if (position > m_memorySize || bytes > m_memorySize - position)
            return 0;
        if (bytes)
            std::memcpy(buffer, m_memory + position, bytes);
        return 1;
    default:
        return 0;
    }
}

int Q_File::Write(const void* buffer, uint32_t itemSize, uint32_t count, int flush)
{
    uint64_t bytes = uint64_t(itemSize) * count;
    if (!CanWrite() || (!buffer && bytes))
        return 0;
    if (bytes == 0)
        return 1;
    if (!m_disk.Write(buffer, bytes))
        return 0;
    return flush ? m_disk.Flush() : 1;
}

int Q_File::Seek(uint64_t position)
{
    // The top bit is set when Skip goes back past the start, so such a position is refused here
    // for all sources.
    if (!IsOpen() || (position >> 63))
        return 0;
    switch (m_kind) {
    case kDisk: {
        // A file being read cannot be positioned at or past its end.
        uint64_t size = 0;
        if (!m_write && (!m_disk.GetSize(size) || position >= size))
            return 0;
        return m_disk.SetPosition(position);
    }
    case kArchiveEntry:
        if (position >> 32)
            return 0;
        return m_mount->item->archive->SeekEntry(m_entry, uint32_t(position));
    case kMemory:
        // The end itself is allowed here, unlike for a disk file being read: in 100 bytes,
        // Seek(100) succeeds in memory and fails on the disk.
        if (position > m_memorySize)
            return 0;
        m_memoryPosition = uint32_t(position);
        return 1;
    default:
        return 0;
    }
}

int Q_File::Tell(uint64_t& position)
{
    position = 0;
    switch (m_kind) {
    case kDisk:
        return m_disk.GetPosition(position);
    case kArchiveEntry: {
        uint32_t at = 0;
        if (!m_mount->item->archive->TellEntry(m_entry, at))
            return 0;
        position = at;
        return 1;
    }
    case kMemory:
        position = m_memoryPosition;
        return 1;
    default:
        return 0;
    }
}

int Q_File::Skip(int64_t offset)
{
    uint64_t position = 0;
    if (!Tell(position))
        return 0;
    // The unsigned sum wraps as needed for negative offsets: 10 with -4 gives 6, while 10 with -20
    // gives a huge value that Seek refuses.
    return Seek(position + uint64_t(offset));
}

int Q_File::GetSize64(uint64_t& size)
{
    size = 0;
    switch (m_kind) {
    case kDisk:
        return m_disk.GetSize(size);
    case kArchiveEntry: {
        uint32_t entrySize = 0;
        if (!m_mount->item->archive->GetEntrySize(m_entry, entrySize))
            return 0;
        size = entrySize;
        return 1;
    }
    case kMemory:
        size = m_memorySize;
        return 1;
    default:
        return 0;
    }
}

int Q_File::GetSize(uint32_t& size)
{
    size = 0;
    uint64_t size64 = 0;
    // A size of 4 GiB or more fails rather than being cut to its low 32 bits.
    if (!GetSize64(size64) || (size64 >> 32))
        return 0;
    size = uint32_t(size64);
    return 1;
}

// Returns 0 at the end, and also when the size or position cannot be had, so 0 alone does not tell
// the two apart.
uint64_t Q_File::GetRemaining()
{
    uint64_t size = 0, position = 0;
    if (!GetSize64(size) || !Tell(position) || position >= size)
        return 0;
    return size - position;
}

int Q_File::HasRemaining(uint64_t itemSize, uint64_t count)
{
    uint64_t remaining = GetRemaining();
    if (itemSize == 0 || count == 0)
        return IsOpen();
    // Divides instead of multiplying, so a huge count from a damaged file cannot overflow into a
    // small product. With 10 bytes left and items of 4, a count of 2 passes and 3 does not.
    return count <= remaining / itemSize;
}

// Mounted archives

Q_MountHandle Q_File::MountArchive(const Q_String& name, int flatNames, int tableSet)
{
    if (name.IsEmpty() || g_mounts.exited)
        return nullptr;
    Q_String absolute = name;
    absolute.MakeAbsolutePath();

    // Case sensitivity is a setting shared by all string comparisons, so each way out of the
    // searches below has to put the previous value back.
    int previous = Q_String::SetCaseSensitive(0);
    for (Q_MountHandle node = g_mounts.list.head; node; node = node->next) {
        Q_String path;
        if (node->item->archive->GetPath(path) && path.IsEqual(absolute)) {
            Q_String::SetCaseSensitive(previous);
            // The archive is shared as first opened; flatNames and tableSet of this later call
            // have no effect.
            ++node->item->refCount;
            return node;
        }
    }
    // An archive kept past its unmount is mounted again as it was read.
    for (auto* node = g_mounts.kept.head; node; node = node->next) {
        Q_String path;
        if (node->item->archive->GetPath(path) && path.IsEqual(absolute)) {
            Q_String::SetCaseSensitive(previous);
            Q_ArchiveMount* kept = node->item;
            g_mounts.kept.Remove(node);
            // The old handle ended with the unmount, so the record gets a new node at the tail and
            // is now searched after the archives already mounted. Its keeps count is unchanged.
            kept->refCount = 1;
            return g_mounts.list.AddTail(kept);
        }
    }
    Q_String::SetCaseSensitive(previous);

    Q_ArchiveMount* mount = new Q_ArchiveMount{new Q_Archive, 0};
    // Opened before it is listed, so no search can meet an archive that failed to open.
    if (!mount->archive->Open(absolute, flatNames, tableSet)) {
        delete mount->archive;
        delete mount;
        return nullptr;
    }
    mount->refCount = 1;
    return g_mounts.list.AddTail(mount);
}

void Q_File::UnmountArchive(Q_MountHandle mount)
{
    if (!mount || g_mounts.exited)
        return;
    // The record is fetched before the node is removed, because the handle must not be used after
    // that.
    Q_ArchiveMount* record = mount->item;
    if (--record->refCount > 0)
        return;
    g_mounts.list.Remove(mount);
    // Someone still holds the record through KeepArchive, so it moves to the kept list and
    // GiveUpKeptArchive deletes it later.
    if (record->keeps > 0) {
        g_mounts.kept.AddTail(record);
        return;
    }
    delete record->archive;
    delete record;
}

Q_ArchiveMount* Q_File::KeepArchive(Q_MountHandle mount)
{
    if (!mount || g_mounts.exited)
        return nullptr;
    ++mount->item->keeps;
    // Returns the record, not the handle, because the record survives the unmount. Each call needs
    // one GiveUpKeptArchive.
    return mount->item;
}

void Q_File::GiveUpKeptArchive(Q_ArchiveMount* kept)
{
    // The order matters: the keep is dropped first, and a record that is still mounted is then
    // left for UnmountArchive to delete. Mount, keep, unmount, give up deletes here; mount, keep,
    // give up, unmount deletes there.
    if (!kept || g_mounts.exited || kept->keeps == 0 || --kept->keeps > 0 || kept->refCount > 0)
        return;
    for (auto* node = g_mounts.kept.head; node; node = node->next)
        if (node->item == kept) {
            g_mounts.kept.Remove(node);
            break;
        }
    delete kept->archive;
    delete kept;
}

Q_Archive* Q_File::GetMountedArchive(Q_MountHandle mount)
{
    return mount ? mount->item->archive : nullptr;
}

// Whole files and folders

int Q_File::Delete(const Q_String& path)
{
    if (path.IsEmpty())
        return 0;
    // A read-only file can refuse to be deleted, so its attributes are cleared first; only the
    // deletion's result is reported.
    SetAttributes(path, Q_ATTRIBUTE_NORMAL);
    return Win32_DeleteFile(ToSystem(path).c_str());
}

// Returns the size read, or 0 for any failure. An empty file and one larger than the capacity also
// give 0, and no part of a file that is too large is read.
uint32_t Q_File::ReadWholeFile(const Q_String& path, void* buffer, uint32_t capacity)
{
    Q_File file;
    uint32_t size = 0;
    if (!file.OpenRead(path) || !file.GetSize(size) || size == 0 || size > capacity)
        return 0;
    return file.Read(buffer, size, 1) ? size : 0;
}

uint32_t Q_File::ReadWholeFileIn(const Q_String& path, void* buffer, uint32_t capacity, Q_MountHandle mount)
{
    Q_File file;
    uint32_t size = 0;
    if (!file.OpenReadIn(path, mount) || !file.GetSize(size) || size == 0 || size > capacity)
        return 0;
    return file.Read(buffer, size, 1) ? size : 0;
}

int Q_File::QuerySize64(const Q_String& path, uint64_t& size)
{
    size = 0;
    Q_File file;
    return file.OpenRead(path) && file.GetSize64(size);
}

int Q_File::QuerySize(const Q_String& path, uint32_t& size)
{
    size = 0;
    Q_File file;
    return file.OpenRead(path) && file.GetSize(size);
}

int Q_File::QuerySize64In(const Q_String& path, uint64_t& size, Q_MountHandle mount)
{
    size = 0;
    Q_File file;
    return file.OpenReadIn(path, mount) && file.GetSize64(size);
}

int Q_File::QuerySizeIn(const Q_String& path, uint32_t& size, Q_MountHandle mount)
{
    size = 0;
    Q_File file;
    return file.OpenReadIn(path, mount) && file.GetSize(size);
}

// Tests by opening, so a file inside a mounted archive counts and a folder does not. The 64-bit
// size lets files of 4 GiB and more count too.
int Q_File::Exists(const Q_String& path)
{
    uint64_t size = 0;
    return QuerySize64(path, size);
}

int Q_File::GetWorkingDirectory(char16_t* buffer, uint32_t count)
{
    if (!buffer || count == 0)
        return 0;
    // Without a trailing backslash already; the root is "C:".
    return Win32_GetCurrentDirectory(buffer, count) != 0;
}

int Q_File::SetWorkingDirectory(const Q_String& path)
{
    if (path.IsEmpty())
        return 0;
    return Win32_SetCurrentDirectory(ToSystem(path).c_str());
}

int Q_File::CreateDirectoryPath(const Q_String& path)
{
    if (IsDirectory(path))
        return 1;
    Q_String folder = path;
    folder.StripTrailingBackslash();
    std::string text = ToSystem(folder);
    // Every prefix that ends just before a backslash, the shortest first; a
    // backslash as first character starts no folder.
    for (size_t i = 1; i < text.size(); ++i)
        if (text[i] == '\\')
            Win32_CreateDirectory(text.substr(0, i).c_str());
    // Results of the single steps are ignored, since a folder that already exists may be reported
    // as a failure; the check below decides. For "a\b\c" the loop tries "a" and "a\b", and this
    // line the whole path.
    Win32_CreateDirectory(text.c_str());
    return IsDirectory(folder);
}

int Q_File::IsDirectory(const Q_String& path)
{
    if (path.IsEmpty())
        return 0;
    uint32_t attributes = Win32_GetFileAttributes(ToSystem(path).c_str());
    // The invalid value has all bits set, the directory bit too, so without the first test a
    // missing path would pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void Q_File::EnumerateFiles(const Q_String& path, Q_EnumerateCallback callback, void* user, uint32_t flags)
{
    if (path.IsEmpty() || !callback || !(flags & (Q_ENUM_FILES | Q_ENUM_FOLDERS)))
        return;
    Q_String folder, pattern;
    path.GetDirectory(folder, 1);
    path.GetFileName(pattern, 1);
    // Made absolute before the walk, as the paths handed to the callback are built from this
    // folder.
    if (flags & Q_ENUM_ABSOLUTE)
        folder.MakeAbsolutePath();
    std::vector<FolderId> walking;
    EnumerateFolder(folder, pattern, callback, user, flags, walking);
}

int Q_File::SetAttributes(const Q_String& path, uint32_t flags)
{
    uint32_t attributes = FILE_ATTRIBUTE_NORMAL;
    if (flags != 0 && flags != Q_ATTRIBUTE_NORMAL) {
        // The normal attribute is valid only on its own, so it is dropped before the others are
        // combined.
        attributes = 0;
        if (flags & Q_ATTRIBUTE_HIDDEN)
            attributes |= FILE_ATTRIBUTE_HIDDEN;
        if (flags & Q_ATTRIBUTE_READONLY)
            attributes |= FILE_ATTRIBUTE_READONLY;
    }
    if (path.IsEmpty())
        return 0;
    return Win32_SetFileAttributes(ToSystem(path).c_str(), attributes);
}
