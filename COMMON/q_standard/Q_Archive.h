// Q_Archive: one ZPK archive, opened by Q_File::MountArchive, whose entries
// Q_File::OpenRead finds by name.  An open entry is a handle that the file
// object keeps and passes back to the entry calls.
#pragma once

#include <cstdint>

#include "Q_List.h"
#include "Q_String.h"

// What an open entry is (a loose override file, a stored entry or an unpacked
// one); the archive's own business.
struct Q_ArchiveHandle;

// An open entry as callers hold it: the handle's node in the archive's list of
// open entries.
using Q_ArchiveEntry = Q_ListNode<Q_ArchiveHandle>*;

class Q_Archive {
  public:
    Q_Archive();
    ~Q_Archive();
    Q_Archive(const Q_Archive&) = delete;
    Q_Archive& operator=(const Q_Archive&) = delete;

    // Reads the archive's tables; on any failure the archive stays closed and
    // 0 is returned.
    int Open(const Q_String& path, int flatNames, int tableSet);
    void Close();

    // The archive's absolute path; 0 when it is not open.
    int GetPath(Q_String& path);

    // The entry of that name (the loose file of the override folder first);
    // null when there is none.
    Q_ArchiveEntry OpenEntry(const Q_String& name);
    void CloseEntry(Q_ArchiveEntry entry);

    // The entry forms of Q_File::Read, Tell, Seek and GetSize.
    int ReadEntry(Q_ArchiveEntry entry, void* buffer, uint32_t itemSize, uint32_t count);
    int TellEntry(Q_ArchiveEntry entry, uint32_t& position);
    int SeekEntry(Q_ArchiveEntry entry, uint32_t position);
    int GetEntrySize(Q_ArchiveEntry entry, uint32_t& size);
};
