// Q_Archive: one ZPK archive, opened by Q_File::MountArchive, whose entries
// Q_File::OpenRead finds by name.  An open entry is a handle that the file
// object keeps and passes back to the entry calls.
//
// The file: a text preamble ending with the byte 0x1A; a 32-byte header
// (version 6, entry count, record count); two sets of tables, of which one is
// used: two entry tables of 40-byte entries, then the packed folder-name
// tables of both sets, the packed file-name tables of both sets, two index
// arrays and the 8-byte records; the entries' data anywhere after that.  A
// name table is a packed block (Q_Pack.h) holding a packed Q_StringArray.
//
// An archive may be given an override folder on disk: a loose file there is
// served in place of the entry of the same name.
#pragma once

#include <cstdint>
#include <mutex>

#include "Q_List.h"
#include "Q_String.h"
#include "Q_StringArray.h"

class Q_File;

// The header after the preamble, byte for byte as stored.
struct Q_ZpkHeader {
    uint32_t version; // 6
    uint32_t entryCount;
    uint32_t recordCount;
    uint8_t unused[20];
};
static_assert(sizeof(Q_ZpkHeader) == 32);

// An entry of an entry table, byte for byte as stored.  Tables are sorted by
// folder index, then file index (entries in no folder last).
struct Q_ZpkEntry {
    uint32_t packed;       // 0: the data is stored unchanged; else a packed block
    uint32_t folderIndex;  // into the folder-name table; Q_ZPK_NO_FOLDER for none
    uint32_t fileIndex;    // into the file-name table
    uint32_t unpackedSize; // bytes of the entry
    uint32_t storedSize;   // bytes after the packed block's header, or the entry's bytes
    uint32_t unused0;
    uint64_t offset; // of the data (of the packed block's header) from the start of the file
    uint64_t unused1;
};
static_assert(sizeof(Q_ZpkEntry) == 40);

// One of the records after the index arrays, kept as stored.
struct Q_ZpkRecord {
    uint8_t bytes[8];
};
static_assert(sizeof(Q_ZpkRecord) == 8);

constexpr uint32_t Q_ZPK_VERSION = 6;
constexpr uint32_t Q_ZPK_NO_FOLDER = 0xFFFFFFFFu;

// What an open entry is.
struct Q_ArchiveHandle {
    enum Kind : uint32_t {
        kLooseFile = 0, // a file of the override folder: `file`, owned by the handle
        kStored = 2,    // a stored entry, read from the archive file on demand
        kUnpacked = 3,  // a packed entry, unpacked into `buffer` when it was opened
    };
    uint32_t kind = kStored;
    Q_File* file = nullptr;    // kLooseFile
    uint8_t* buffer = nullptr; // kUnpacked, owned by the handle
    uint32_t entryIndex = 0;   // kStored
    uint32_t size = 0;         // kUnpacked
    uint32_t position = 0;     // kStored and kUnpacked
};

// An open entry as callers hold it: the handle's node in the archive's list of
// open entries.
using Q_ArchiveEntry = Q_ListNode<Q_ArchiveHandle>*;

// Called by Q_Archive::EnumerateFiles with each matching entry's path.
using Q_ArchiveEnumCallback = void (*)(const Q_String& path, void* user);

class Q_Archive {
  public:
    Q_Archive();
    ~Q_Archive();
    Q_Archive(const Q_Archive&) = delete;
    Q_Archive& operator=(const Q_Archive&) = delete;

    // Reads the archive's tables (table set 0 or 1; the other is skipped).
    // With flatNames an entry is found by its file name alone.  On any failure
    // the archive stays closed and 0 is returned.
    int Open(const Q_String& path, int flatNames, int tableSet);
    // Closes every open entry and frees everything.
    void Close();
    int IsOpen() const { return m_open; }

    // The archive's absolute path; 0 when it is not open.
    int GetPath(Q_String& path);

    // Makes the folder (made absolute) the override folder when it exists and
    // returns 1; otherwise the archive has no override folder and 0 is
    // returned.  Applies to entries opened afterwards.
    int SetOverrideFolder(const Q_String& path);

    // The entry of that name (the loose file of the override folder first);
    // null when there is none or it cannot be read.
    Q_ArchiveEntry OpenEntry(const Q_String& name);
    // Frees what the handle owns; a handle that is not open is ignored.
    void CloseEntry(Q_ArchiveEntry entry);

    // The entry forms of Q_File::Read, Tell, Seek and GetSize; 0 for a handle
    // that is not open.  Reads of different handles don't disturb each other.
    int ReadEntry(Q_ArchiveEntry entry, void* buffer, uint32_t itemSize, uint32_t count);
    int TellEntry(Q_ArchiveEntry entry, uint32_t& position);
    int SeekEntry(Q_ArchiveEntry entry, uint32_t position);
    int GetEntrySize(Q_ArchiveEntry entry, uint32_t& size);

    // Calls back with the path of every entry whose file name matches the
    // pattern (at most one '*' and any '?', ignoring case): the folder, a
    // backslash and the file name, or the file name alone for entries in no
    // folder.  File names come in table order, entries of one name in entry
    // order.
    void EnumerateFiles(const Q_String& pattern, Q_ArchiveEnumCallback callback, void* user);

  private:
    int ReadTables(int tableSet);
    int ReadNameTable(Q_StringArray& names);
    int SkipNameTable();
    int FindEntry(const Q_String& name, uint32_t& index) const;
    Q_ArchiveEntry OpenLooseFile(const Q_String& name, int& tried);
    Q_ArchiveEntry AddHandle(const Q_ArchiveHandle& handle);
    bool IsOpenHandle(Q_ArchiveEntry entry) const;
    void FreeHandle(Q_ArchiveHandle& handle);

    Q_File* m_pFile;
    Q_String m_path;
    Q_ZpkHeader m_header{};
    Q_ZpkEntry* m_pEntries = nullptr;  // m_header.entryCount of them
    Q_ZpkRecord* m_pRecords = nullptr; // m_header.recordCount of them
    Q_StringArray m_folderNames;
    Q_StringArray m_fileNames;
    uint32_t m_indexCount = 0;
    uint32_t* m_pIndices = nullptr;
    Q_String m_overrideFolder;
    int32_t m_flatNames = 0;
    int32_t m_tableSet = 0;
    Q_List<Q_ArchiveHandle> m_handles;
    int32_t m_open = 0;
    // Entries may be opened and read from the sound thread while the
    // user-interface thread uses the same archive.
    mutable std::recursive_mutex m_lock;
};
