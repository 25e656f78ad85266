// Q_File: the engine's one file object.  It reads and writes disk files and
// reads entries of mounted ZPK archives and whole files copied into memory
// through the same calls, so a loader never needs to know where its data lies.
// The static calls keep the list of mounted archives and do whole-file reads,
// size queries, deletion, folder creation, the working directory and folder
// enumeration.
//
// Paths are engine paths: backslash separators, "C:\..." or "\..." absolute,
// anything else relative to the working directory.  Every call returns 1 (or
// non-null) for success and 0 (or null) for failure and shows nothing.
#pragma once

#include <cstdint>

#include "Q_List.h"
#include "Q_String.h"
#include "Q_Archive.h"
#include "win32/Win32File.h"

// One mounted archive, how many times it was mounted and how many keep it
// (Q_File::KeepArchive).
struct Q_ArchiveMount {
    Q_Archive* archive;
    uint32_t refCount;
    uint32_t keeps = 0;
};

// A mounted archive as callers hold it: the record's node in the mount list.
using Q_MountHandle = Q_ListNode<Q_ArchiveMount*>*;

// Called for every match of Q_File::EnumerateFiles with the match's full path,
// the caller's value and nonzero for a folder.
using Q_EnumerateCallback = void (*)(const char16_t* path, void* user, int isFolder);

// Flags of Q_File::EnumerateFiles.
constexpr uint32_t Q_ENUM_RECURSE = 0x1;  // descend into subfolders
constexpr uint32_t Q_ENUM_ABSOLUTE = 0x2; // make the folder absolute first
constexpr uint32_t Q_ENUM_FILES = 0x4;    // report files
constexpr uint32_t Q_ENUM_FOLDERS = 0x8;  // report folders

// Flags of Q_File::SetAttributes.
constexpr uint32_t Q_ATTRIBUTE_NORMAL = 0x10;
constexpr uint32_t Q_ATTRIBUTE_HIDDEN = 0x20;
constexpr uint32_t Q_ATTRIBUTE_READONLY = 0x40;

// Keeps the folder listings that case-insensitive path lookups and folder
// enumerations read for as long as it lives, so that one level load or open
// lists each folder once (Win32_FolderListingScope).  A loader makes one for
// its whole work; the results stay those of the folders as they were.
using Q_FolderListingScope = Win32_FolderListingScope;

class Q_File {
  public:
    enum Kind : int32_t {
        kClosed = 0,
        kDisk = 1,         // a disk file
        kArchiveEntry = 2, // an entry of a mounted archive
        kMemory = 3,       // a whole file copied into memory
    };

    Q_File() = default;
    ~Q_File();
    Q_File(const Q_File&) = delete;
    Q_File& operator=(const Q_File&) = delete;

    // Opening and closing; every open closes an open file first.

    // Opens for reading: the disk first, then every mounted archive in mount
    // order with the whole path.  0 for an empty path or the path of a folder.
    int OpenRead(const Q_String& path);
    // With a mount only that archive is asked; with null only the disk.
    int OpenReadIn(const Q_String& path, Q_MountHandle mount);
    // Opens a disk file for writing; the folders of the path are created.  An
    // existing file of that name is replaced only when the file is closed after
    // writes that all succeeded.
    int OpenWrite(const Q_String& path, int writeThrough);
    // Reads the whole file (disk or mounted archives) into the buffer, or into
    // a buffer of its own when buffer is null; reads then come from memory.
    int OpenInMemory(const Q_String& path, void* buffer, uint32_t capacity);
    int OpenInMemoryIn(const Q_String& path, void* buffer, uint32_t capacity, Q_MountHandle mount);
    // Reads every byte from the position to the end in one transfer and goes
    // on from a copy of them in memory of the file's own: the file is then a
    // memory copy of its rest (position 0, the size what was left), so a
    // reader of many small fields pays no more than a copy for each.  1 when
    // the file reads from memory afterwards (a memory copy already does),
    // also when nothing was left; for a rest of 4 GB or more the file stays
    // as it is, and 1 as well.  0 for a closed file or one being written,
    // and when the rest could not be read (the file is then closed).
    int ReadRestIntoMemory();
    // A memory copy's bytes from the position to the end, where they lie, for
    // a reader that parses them in place and then skips what it used; null
    // (size 0) for the other kinds and for a memory copy with nothing left.
    const uint8_t* PeekMemory(uint32_t& size) const;
    // 0 for a file that was not open, and for a written file whose writes did
    // not all succeed or that could not replace the old file.
    int Close();
    // Closes the file; a file opened for writing drops everything written and
    // the old file of that name stays as it was.
    void Abandon();

    int IsOpen() const { return m_kind != kClosed; }
    int CanWrite() const { return m_kind == kDisk || m_write; }
    Kind GetKind() const { return m_kind; }

    // Data.  Sizes are itemSize x count bytes; a short transfer fails as a whole.

    int Read(void* buffer, uint32_t itemSize, uint32_t count);
    // Reads at the given position without moving the file position; readers of
    // one disk file do not disturb each other this way.
    int ReadAt(uint64_t position, void* buffer, uint32_t itemSize, uint32_t count);
    int Write(const void* buffer, uint32_t itemSize, uint32_t count, int flush);
    int Seek(uint64_t position);
    int Tell(uint64_t& position);
    int Skip(int64_t offset);
    int GetSize64(uint64_t& size);
    int GetSize(uint32_t& size);

    // The bytes between the position and the end of the file; 0 for a closed
    // file.  Readers compare the counts and sizes they read against it before
    // they allocate anything.
    uint64_t GetRemaining();
    // 1 when itemSize x count bytes remain to be read.
    int HasRemaining(uint64_t itemSize, uint64_t count);

    // Mounted archives.

    static Q_MountHandle MountArchive(const Q_String& name, int flatNames, int tableSet);
    static void UnmountArchive(Q_MountHandle mount);
    // Keeps a mounted archive, its tables read, past its last unmount until
    // the keep is given up: unmounted, it is out of every lookup as if gone,
    // and a mount of its path takes it back (at the end of the mount order,
    // as a new mount) instead of opening and reading the file again.
    static Q_ArchiveMount* KeepArchive(Q_MountHandle mount);
    static void GiveUpKeptArchive(Q_ArchiveMount* kept);
    static Q_Archive* GetMountedArchive(Q_MountHandle mount);

    // Whole files and folders.

    static int Delete(const Q_String& path);
    // The file's size, or 0 when it cannot be opened, is empty, is larger than
    // the capacity or cannot be read.
    static uint32_t ReadWholeFile(const Q_String& path, void* buffer, uint32_t capacity);
    static uint32_t ReadWholeFileIn(const Q_String& path, void* buffer, uint32_t capacity,
                                    Q_MountHandle mount);
    static int QuerySize64(const Q_String& path, uint64_t& size);
    static int QuerySize(const Q_String& path, uint32_t& size);
    static int QuerySize64In(const Q_String& path, uint64_t& size, Q_MountHandle mount);
    static int QuerySizeIn(const Q_String& path, uint32_t& size, Q_MountHandle mount);
    // On disk or in a mounted archive.
    static int Exists(const Q_String& path);
    // The working directory without a trailing backslash into a buffer of count
    // wide characters; 0 when it and its terminator do not fit.
    static int GetWorkingDirectory(char16_t* buffer, uint32_t count);
    static int SetWorkingDirectory(const Q_String& path);
    // Creates the folder and every missing folder above it, the outer first.
    static int CreateDirectoryPath(const Q_String& path);
    static int IsDirectory(const Q_String& path);
    // Reports every match of the path's pattern ("Levels\*.vmp") in its folder
    // (names starting with a full stop never), then, with Q_ENUM_RECURSE, the
    // matches below each subfolder, depth first.  Matches come in name order,
    // ignoring case.
    static void EnumerateFiles(const Q_String& path, Q_EnumerateCallback callback, void* user,
                               uint32_t flags);
    static int SetAttributes(const Q_String& path, uint32_t flags);

  private:
    int OpenDisk(const Q_String& path);
    int OpenMemory(const Q_String& path, void* buffer, uint32_t capacity, bool inMount, Q_MountHandle mount);

    Kind m_kind = kClosed;
    int32_t m_write = 0;
    Win32File m_disk;                // kind 1
    Q_MountHandle m_mount = nullptr; // kind 2
    Q_ArchiveEntry m_entry = nullptr;
    uint8_t* m_memory = nullptr; // kind 3
    uint32_t m_memorySize = 0;
    uint32_t m_memoryPosition = 0;
    // 1: the file's own buffer; kOwnedRest: its own, kept at Close for the
    // next rest read into memory.
    static constexpr int32_t kOwnedRest = 2;
    int32_t m_memoryOwned = 0;
};
