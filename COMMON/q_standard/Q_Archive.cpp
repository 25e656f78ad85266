/*
 * Opens one archive file, loads the chosen set of tables into memory and serves entries through
 * handles kept in one list. OpenEntry tries the override folder first, then FindEntry's search of
 * the entry table. The kind of the handle it adds decides where ReadEntry, SeekEntry, TellEntry
 * and GetEntrySize work: on a loose file, on the archive file at the handle's own position, or on
 * an unpacked buffer. Open calls Close while holding the lock, so the lock has to stay recursive.
 */
#include "Q_Archive.h"

#include "Q_File.h"
#include "Q_Pack.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// The most bytes a packed block of `storedSize` bytes can stand for: its own
// size when stored unchanged; for implode data the best case is a match of
// 518 bytes in 22 bits, so under 190 bytes per stored byte.  Sizes beyond
// this come from a damaged file and are refused before anything is allocated.
uint64_t MaxUnpackedSize(const Q_PackHeader& header)
{
    // 518 bytes in 22 bits is about 188.4 per stored byte, rounded up to 190: 10 stored bytes may
    // claim up to 1900. The product is taken in 64 bits because it can pass 32.
    return header.storedSize == header.unpackedSize ? header.storedSize : uint64_t(header.storedSize) * 190;
}

// The text before the last backslash and the text after it.
void SplitName(const Q_String& name, Q_String& folder, Q_String& file)
{
    folder.Clear();
    file.Clear();
    // "a\b\c.txt" gives folder "a\b" and file "c.txt". An empty folder makes FindEntry look among
    // the entries in no folder.
    const uint32_t backslash = name.ReverseFind(u'\\');
    if (backslash == Q_String::NotFound) {
        file.Assign(name);
        folder.AssignWide(u"");
        return;
    }
    folder.AssignWide(name.GetWide(), backslash);
    file.AssignWide(name.GetWide() + backslash + 1);
}

// Restores the global case switch when the walk is done.
class IgnoreCase {
  public:
    IgnoreCase() : m_previous(Q_String::SetCaseSensitive(0)) {}
    ~IgnoreCase() { Q_String::SetCaseSensitive(m_previous); }

  private:
    int32_t m_previous;
};

// The first loose file an override search reports.
struct FirstFound {
    Q_String path;
    bool found = false;
    static void Take(const char16_t* path, void* user, int isFolder)
    {
        FirstFound* first = static_cast<FirstFound*>(user);
        // Folders and later matches leave the path as it is.
        if (!first->found && !isFolder) {
            first->path.AssignWide(path);
            first->found = true;
        }
    }
};

} // namespace

Q_Archive::Q_Archive() : m_pFile(new Q_File) {}

Q_Archive::~Q_Archive()
{
    // Has to come before the delete, since Close still uses m_pFile.
    Close();
    delete m_pFile;
}

// Opening and closing

int Q_Archive::Open(const Q_String& path, int flatNames, int tableSet)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Runs before the arguments are checked, so even a refused tableSet closes the archive that
    // was open.
    Close();
    if (tableSet != 0 && tableSet != 1)
        return 0;
    if (!m_pFile->OpenRead(path))
        return 0;
    m_path = path;
    m_path.MakeAbsolutePath();
    // ReadTables returns at the first failure and leaves what it has allocated; Close frees it.
    if (!ReadTables(tableSet)) {
        Close();
        return 0;
    }
    m_handles.Init(Q_List<Q_ArchiveHandle>::kDefaultBlockSize, Q_List<Q_ArchiveHandle>::kDefaultBlockSize);
    m_flatNames = flatNames ? 1 : 0;
    m_tableSet = tableSet;
    // Set last, once the tables are in place: OpenEntry, GetPath and EnumerateFiles refuse while
    // it is 0.
    m_open = 1;
    return 1;
}

// Works strictly in file order. Nothing gives the place of a later table, so the unused set must
// be skipped by its exact size for the next read to start right.
int Q_Archive::ReadTables(int tableSet)
{
    Q_File& file = *m_pFile;

    // The preamble: everything up to and including the first 0x1A byte.
    uint64_t size = 0, at = 0;
    if (!file.GetSize64(size))
        return 0;
    for (;;) {
        if (at >= size)
            return 0;
        uint8_t chunk[256];
        const uint32_t n = uint32_t(size - at < sizeof(chunk) ? size - at : sizeof(chunk));
        if (!file.ReadAt(at, chunk, n, 1))
            return 0;
        const void* mark = std::memchr(chunk, 0x1A, n);
        if (mark) {
            // Steps past the mark. With the mark at byte 300, the first chunk moves `at` to 256,
            // the second finds it at 44, and `at` becomes 301, where the header starts.
            at += static_cast<const uint8_t*>(mark) - chunk + 1;
            break;
        }
        at += n;
    }
    if (!file.Seek(at))
        return 0;

    if (!file.Read(&m_header, sizeof(m_header), 1) || m_header.version != Q_ZPK_VERSION)
        return 0;

    // Entry tables of both sets.
    const uint32_t entries = m_header.entryCount;
    // Both sets are counted, 80 bytes per entry, so a damaged count fails here and not in the
    // allocation below.
    if (!file.HasRemaining(2 * uint64_t(sizeof(Q_ZpkEntry)), entries))
        return 0;
    if (entries)
        m_pEntries = new Q_ZpkEntry[entries];
    for (int set = 0; set < 2; ++set) {
        if (set == tableSet) {
            if (!file.Read(m_pEntries, sizeof(Q_ZpkEntry), entries))
                return 0;
        } else if (!file.Skip(int64_t(entries) * int64_t(sizeof(Q_ZpkEntry)))) {
            return 0;
        }
    }

    // Folder names of both sets, then file names of both sets.
    for (int set = 0; set < 2; ++set)
        if (!(set == tableSet ? ReadNameTable(m_folderNames) : SkipNameTable()))
            return 0;
    for (int set = 0; set < 2; ++set)
        if (!(set == tableSet ? ReadNameTable(m_fileNames) : SkipNameTable()))
            return 0;

    // Index arrays: both counts, then both arrays.
    uint32_t counts[2];
    // The sum is taken in 64 bits, so two large counts cannot wrap round to a small one that
    // passes.
    if (!file.Read(counts, sizeof(uint32_t), 2) || !file.HasRemaining(4, uint64_t(counts[0]) + counts[1]))
        return 0;
    for (int set = 0; set < 2; ++set) {
        if (set == tableSet) {
            m_indexCount = counts[set];
            if (m_indexCount) {
                m_pIndices = new uint32_t[m_indexCount];
                if (!file.Read(m_pIndices, sizeof(uint32_t), m_indexCount))
                    return 0;
            }
        } else if (counts[set] && !file.Skip(int64_t(counts[set]) * 4)) {
            return 0;
        }
    }

    // Records.
    const uint32_t records = m_header.recordCount;
    if (!file.HasRemaining(sizeof(Q_ZpkRecord), records))
        return 0;
    if (records) {
        m_pRecords = new Q_ZpkRecord[records];
        if (!file.Read(m_pRecords, sizeof(Q_ZpkRecord), records))
            return 0;
    }
    return 1;
}

int Q_Archive::ReadNameTable(Q_StringArray& names)
{
    Q_File& file = *m_pFile;
    Q_PackHeader header;
    // The sizes are usable only after the header was read, so that test stands first. The rest
    // bound the allocation of `stored` by what the file still holds.
    if (!file.Read(&header, sizeof(header), 1) || header.storedSize == 0 || header.unpackedSize == 0 ||
        !file.HasRemaining(1, header.storedSize) || header.unpackedSize > MaxUnpackedSize(header))
        return 0;
    std::vector<uint8_t> stored(header.storedSize);
    if (!file.Read(stored.data(), header.storedSize, 1))
        return 0;
    // Unpacked into a buffer that grows with the data: the header's unpacked
    // size is not allocated before the data bears it out.
    std::unique_ptr<uint8_t[]> unpacked(Q_UnpackToNew(stored.data(), header.storedSize, header));
    if (!unpacked)
        return 0;
    return names.Unpack(unpacked.get(), header.unpackedSize);
}

int Q_Archive::SkipNameTable()
{
    Q_File& file = *m_pFile;
    Q_PackHeader header;
    // Only the stored size matters for skipping; the unpacked size of the unused set is not
    // checked.
    return file.Read(&header, sizeof(header), 1) && file.HasRemaining(1, header.storedSize) &&
           file.Skip(header.storedSize);
}

void Q_Archive::Close()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The handle struct has no destructor, so the files and buffers it owns must be freed before
    // Clear drops the nodes.
    for (Q_ArchiveEntry node = m_handles.head; node; node = node->next)
        FreeHandle(node->item);
    m_handles.Clear();
    delete[] m_pEntries;
    m_pEntries = nullptr;
    delete[] m_pRecords;
    m_pRecords = nullptr;
    delete[] m_pIndices;
    m_pIndices = nullptr;
    m_indexCount = 0;
    m_folderNames.RemoveAll();
    m_fileNames.RemoveAll();
    m_header = Q_ZpkHeader{};
    // Only the file is closed; the Q_File object stays for the next Open and is deleted by the
    // destructor.
    m_pFile->Close();
    m_path.Clear();
    m_overrideFolder.Clear();
    m_flatNames = 0;
    m_tableSet = 0;
    m_open = 0;
}

int Q_Archive::GetPath(Q_String& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_open)
        return 0;
    path = m_path;
    return 1;
}

int Q_Archive::SetOverrideFolder(const Q_String& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Open also clears this folder, through Close, so an override folder has to be set after Open.
    m_overrideFolder.Clear();
    if (!Q_File::IsDirectory(path))
        return 0;
    m_overrideFolder = path;
    m_overrideFolder.MakeAbsolutePath();
    return 1;
}

// Finding entries

int Q_Archive::FindEntry(const Q_String& name, uint32_t& index) const
{
    const uint32_t count = m_header.entryCount;
    // Without this, `count - 1` below would wrap for an empty table.
    if (count == 0)
        return 0;
    Q_String folder, file;
    SplitName(name, folder, file);
    int fileIndex = 0;

    if (m_flatNames) {
        // The file name alone; the first entry of that name.
        if (!m_fileNames.Find(file, &fileIndex))
            return 0;
        // The table is sorted by folder first, so file indices are not in order across it and a
        // binary search cannot be used.
        for (uint32_t i = 0; i < count; ++i) {
            if (m_pEntries[i].fileIndex == uint32_t(fileIndex)) {
                index = i;
                return 1;
            }
        }
        return 0;
    }

    // As the largest 32-bit value this key compares above the real folder indices, which agrees
    // with entries in no folder being sorted last.
    uint32_t folderKey = Q_ZPK_NO_FOLDER;
    if (!folder.IsEmpty()) {
        int folderIndex = 0;
        if (!m_folderNames.Find(folder, &folderIndex))
            return 0;
        folderKey = uint32_t(folderIndex);
    }
    if (!m_fileNames.Find(file, &fileIndex))
        return 0;
    const uint32_t fileKey = uint32_t(fileIndex);
    auto matches = [&](uint32_t i) {
        return m_pEntries[i].folderIndex == folderKey && m_pEntries[i].fileIndex == fileKey;
    };
    // Must follow the table's sort order, folder index and then file index. Indices are compared
    // here, not names.
    auto less = [&](uint32_t i) {
        const Q_ZpkEntry& e = m_pEntries[i];
        return folderKey != e.folderIndex ? folderKey < e.folderIndex : fileKey < e.fileIndex;
    };
    // The search stops when low and high are equal or adjacent, and both are tested afterwards.
    // With 4 entries and the wanted one at 3, middle is 1, then 2, low ends at 2 and high at 3,
    // and the last test finds it.
    uint32_t low = 0, high = count - 1;
    while (high != low && high - low != 1) {
        const uint32_t middle = (low + high) / 2;
        if (matches(middle)) {
            index = middle;
            return 1;
        }
        if (less(middle))
            high = middle;
        else
            low = middle;
    }
    if (matches(low)) {
        index = low;
        return 1;
    }
    if (matches(high)) {
        index = high;
        return 1;
    }
    return 0;
}

// Opening entries

Q_ArchiveEntry Q_Archive::AddHandle(const Q_ArchiveHandle& handle)
{
    return m_handles.AddTail(handle);
}

bool Q_Archive::IsOpenHandle(Q_ArchiveEntry entry) const
{
    if (!entry)
        return false;
    // Compares addresses only and does not read through `entry`, so a handle that was already
    // closed may be passed in. The cost grows with the number of open entries.
    for (Q_ArchiveEntry node = m_handles.head; node; node = node->next)
        if (node == entry)
            return true;
    return false;
}

void Q_Archive::FreeHandle(Q_ArchiveHandle& handle)
{
    if (handle.kind == Q_ArchiveHandle::kLooseFile)
        delete handle.file; // closes it
    delete[] handle.buffer;
    // Sets both pointers back to null, so freeing the same handle again deletes nothing.
    handle = Q_ArchiveHandle{};
}

// The loose file that stands in for `name` in the override folder: the folder,
// a backslash and the name; with flat names the first file of that name found
// anywhere below the joined path's folder.  `tried` is 1 when such a file
// exists, whether or not it could be opened.
Q_ArchiveEntry Q_Archive::OpenLooseFile(const Q_String& name, int& tried)
{
    tried = 0;
    Q_String path = m_overrideFolder;
    path.Append(Q_String(u'\\'));
    path.Append(name);
    if (m_flatNames) {
        FirstFound first;
        Q_File::EnumerateFiles(path, FirstFound::Take, &first,
                               Q_ENUM_RECURSE | Q_ENUM_ABSOLUTE | Q_ENUM_FILES);
        // With nothing found the joined path stays, and the size query below decides.
        if (first.found)
            path = first.path;
    }
    uint64_t size = 0;
    // `tried` is still 0 here, so OpenEntry goes on to the archive's own entry.
    if (!Q_File::QuerySize64In(path, size, nullptr))
        return nullptr;
    tried = 1;
    // Entry sizes and positions are 32-bit, so a file of 4 GB or more is refused. `tried` is
    // already 1, so the archive's entry is not served instead.
    if (size >> 32)
        return nullptr;
    Q_File* loose = new Q_File;
    if (!loose->OpenReadIn(path, nullptr)) {
        delete loose;
        return nullptr;
    }
    Q_ArchiveHandle handle;
    handle.kind = Q_ArchiveHandle::kLooseFile;
    // From here the handle owns the file, and FreeHandle deletes it.
    handle.file = loose;
    return AddHandle(handle);
}

Q_ArchiveEntry Q_Archive::OpenEntry(const Q_String& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_open)
        return nullptr;
    if (!m_overrideFolder.IsEmpty()) {
        int tried = 0;
        Q_ArchiveEntry loose = OpenLooseFile(name, tried);
        if (tried)
            return loose; // a loose file that cannot be read hides the entry too
    }

    uint32_t index = 0;
    if (!FindEntry(name, index))
        return nullptr;
    const Q_ZpkEntry& entry = m_pEntries[index];
    uint64_t fileSize = 0;
    if (!m_pFile->GetSize64(fileSize))
        return nullptr;

    Q_ArchiveHandle handle;
    // The bounds test subtracts so that a huge offset cannot wrap. In a file of 1000 bytes, an
    // entry at 900 may have 100 stored bytes but not 101.
    if (!entry.packed) {
        // Read on demand; the data must lie within the file.
        if (entry.offset > fileSize || entry.storedSize > fileSize - entry.offset)
            return nullptr;
        handle.kind = Q_ArchiveHandle::kStored;
        // Nothing is read yet; the index lets each read look up the data's offset in the entry
        // table.
        handle.entryIndex = index;
        return AddHandle(handle);
    }

    handle.kind = Q_ArchiveHandle::kUnpacked;
    // An empty packed entry gets a handle with no buffer and size 0, and its block is not looked
    // at.
    if (entry.unpackedSize > 0) {
        // The block must lie within the file and be able to hold the entry's
        // size before a buffer of that size is allocated.
        Q_PackHeader header;
        // The order matters: the range tests come before the read, and the read before the
        // header's fields are used. The block's unpacked size must equal the table's, while its
        // stored size may be smaller.
        if (entry.offset > fileSize ||
            sizeof(header) + uint64_t(entry.storedSize) > fileSize - entry.offset ||
            !m_pFile->ReadAt(entry.offset, &header, sizeof(header), 1) ||
            header.unpackedSize != entry.unpackedSize || header.storedSize > entry.storedSize ||
            entry.unpackedSize > MaxUnpackedSize(header))
            return nullptr;
        std::vector<uint8_t> stored(entry.storedSize);
        if (entry.storedSize &&
            !m_pFile->ReadAt(entry.offset + sizeof(header), stored.data(), entry.storedSize, 1))
            return nullptr;
        // The buffer grows with the data (see ReadNameTable).
        uint8_t* buffer = Q_UnpackToNew(stored.data(), entry.storedSize, header);
        if (!buffer)
            return nullptr;
        // The handle takes ownership; FreeHandle releases it with delete[].
        handle.buffer = buffer;
        handle.size = entry.unpackedSize;
    }
    return AddHandle(handle);
}

void Q_Archive::CloseEntry(Q_ArchiveEntry entry)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!IsOpenHandle(entry))
        return;
    // Must come before Remove, because the node holds the only pointers to the file or buffer.
    FreeHandle(entry->item);
    m_handles.Remove(entry);
}

// Reading entries

int Q_Archive::ReadEntry(Q_ArchiveEntry entry, void* buffer, uint32_t itemSize, uint32_t count)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!IsOpenHandle(entry))
        return 0;
    Q_ArchiveHandle& handle = entry->item;
    // Taken in 64 bits: 65536 items of 65536 bytes would come out as 0 in 32 bits and pass the
    // range tests.
    const uint64_t bytes = uint64_t(itemSize) * count;
    switch (handle.kind) {
    case Q_ArchiveHandle::kLooseFile:
        return handle.file->Read(buffer, itemSize, count);
    case Q_ArchiveHandle::kStored: {
        const Q_ZpkEntry& e = m_pEntries[handle.entryIndex];
        // All or nothing: with 100 stored bytes and position 90, 10 bytes can be read, while 11
        // fail and leave the position alone. SeekEntry keeps the position within the size, so the
        // subtraction cannot wrap. A null buffer is accepted only for zero bytes.
        if (bytes > e.storedSize - handle.position || (!buffer && bytes))
            return 0;
        // The place is given explicitly from the handle's own position, so handles that share
        // m_pFile don't depend on where it stands.
        if (bytes && !m_pFile->ReadAt(e.offset + handle.position, buffer, itemSize, count))
            return 0;
        handle.position += uint32_t(bytes);
        return 1;
    }
    case Q_ArchiveHandle::kUnpacked:
        if (bytes > handle.size - handle.position || (!buffer && bytes))
            return 0;
        // The buffer of an empty entry is null, so a zero-byte read must not reach memcpy.
        if (bytes)
            std::memcpy(buffer, handle.buffer + handle.position, bytes);
        handle.position += uint32_t(bytes);
        return 1;
    default:
        return 0;
    }
}

int Q_Archive::TellEntry(Q_ArchiveEntry entry, uint32_t& position)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    position = 0;
    if (!IsOpenHandle(entry))
        return 0;
    Q_ArchiveHandle& handle = entry->item;
    if (handle.kind == Q_ArchiveHandle::kLooseFile) {
        uint64_t at = 0;
        // A position that needs more than 32 bits is reported as a failure, with `position` left
        // at 0.
        if (!handle.file->Tell(at) || (at >> 32))
            return 0;
        position = uint32_t(at);
        return 1;
    }
    position = handle.position;
    return 1;
}

int Q_Archive::SeekEntry(Q_ArchiveEntry entry, uint32_t position)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!IsOpenHandle(entry))
        return 0;
    Q_ArchiveHandle& handle = entry->item;
    switch (handle.kind) {
    case Q_ArchiveHandle::kLooseFile:
        return handle.file->Seek(position);
    case Q_ArchiveHandle::kStored:
        // The position just after the last byte is allowed; anything beyond would make the
        // remaining size in ReadEntry wrap.
        if (position > m_pEntries[handle.entryIndex].storedSize)
            return 0;
        handle.position = position;
        return 1;
    case Q_ArchiveHandle::kUnpacked:
        if (position > handle.size)
            return 0;
        handle.position = position;
        return 1;
    default:
        return 0;
    }
}

int Q_Archive::GetEntrySize(Q_ArchiveEntry entry, uint32_t& size)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    size = 0;
    if (!IsOpenHandle(entry))
        return 0;
    Q_ArchiveHandle& handle = entry->item;
    switch (handle.kind) {
    case Q_ArchiveHandle::kLooseFile:
        return handle.file->GetSize(size);
    case Q_ArchiveHandle::kStored:
        // Stored data is unchanged, so its stored size is the entry's size; ReadEntry and
        // SeekEntry use the same limit.
        size = m_pEntries[handle.entryIndex].storedSize;
        return 1;
    case Q_ArchiveHandle::kUnpacked:
        size = handle.size;
        return 1;
    default:
        return 0;
    }
}

// Enumerating

void Q_Archive::EnumerateFiles(const Q_String& pattern, Q_ArchiveEnumCallback callback, void* user)
{
    // Held during the callbacks too. The callback must not open or close this archive, since the
    // walk keeps using its tables.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_open || !callback)
        return;
    IgnoreCase ignoreCase;

    // The entries of every file name, in entry order.
    const uint32_t names = m_fileNames.GetCount();
    // A counting sort groups entries by file name, so the pattern is tested once per name. For
    // entries with file indices 1, 0, 1 and two names, `first` becomes 0, 1, 3 and `order` becomes
    // 1, 0, 2: name 0 owns order[0], name 1 owns order[1] and order[2].
    std::vector<uint32_t> first(names + 1, 0), order;
    for (uint32_t i = 0; i < m_header.entryCount; ++i)
        if (m_pEntries[i].fileIndex < names)
            ++first[m_pEntries[i].fileIndex + 1];
    for (uint32_t n = 0; n < names; ++n)
        first[n + 1] += first[n];
    order.resize(first[names]);
    // A moving copy of the start positions; `first` itself must stay intact for the walk below.
    std::vector<uint32_t> next(first.begin(), first.end() - 1);
    // Must drop the same entries as the counting loop, or `order` would be overrun. Ascending
    // order keeps entries of one name in entry order.
    for (uint32_t i = 0; i < m_header.entryCount; ++i)
        if (m_pEntries[i].fileIndex < names)
            order[next[m_pEntries[i].fileIndex]++] = i;

    for (uint32_t n = 0; n < names; ++n) {
        const Q_String& fileName = *m_fileNames.GetAt(n);
        if (!fileName.MatchWildcard(pattern))
            continue;
        for (uint32_t k = first[n]; k < first[n + 1]; ++k) {
            const Q_ZpkEntry& e = m_pEntries[order[k]];
            Q_String path;
            if (e.folderIndex == Q_ZPK_NO_FOLDER) {
                path = fileName;
            } else if (e.folderIndex < m_folderNames.GetCount()) {
                path = *m_folderNames.GetAt(e.folderIndex);
                const uint32_t length = path.GetLength();
                // Both "a" and "a\" give "a\file". The empty name is tested first because `length
                // - 1` would wrap.
                if (length == 0 || path.GetWide()[length - 1] != u'\\')
                    path.Append(Q_String(u'\\'));
                path.Append(fileName);
            } else {
                continue; // a folder index beyond the folder table
            }
            callback(path, user);
        }
    }
}
