// The file interface the engine's file object stands on: opening, reading and
// writing disk files, attributes, deletion, folder creation and folder listings.
//
// Every path given here is in the engine's form: Windows separators ("\"), an
// optional drive prefix ("C:\..."), UTF-8 text.  The layer turns it into a POSIX
// path: "\" becomes "/", a drive prefix maps to the root, and a path component
// that does not exist with its exact letter case is looked up ignoring ASCII
// case, because game data copied from Windows has mixed case.  Relative paths
// are relative to the process's current directory.
//
// Results are 1 for success and 0 for failure; nothing here shows a message.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Attribute bits as the engine tests and sets them (the Windows values).
constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr uint32_t FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr uint32_t FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// Turns an engine path into the POSIX path of the file it names, finding
// components in any letter case.  Components that do not exist at all are kept
// as given (so the result can be created).  0 for a null or empty path.
int Win32_ResolvePath(const char* enginePath, std::string& posixPath);

// The POSIX path an engine path stands for, as the user would write it: the
// separators turned round and the drive prefix dropped ("C:\tmp\a.vmp" is
// "/tmp/a.vmp"); no lookups on disk.
std::string Win32_EngineToPosixPath(const char* enginePath);

// The cause (an errno value) of the last failed open for writing, write or
// close of a written file on this thread; 0 before any failure.  A file the
// user may not write, or a read-only one, gives EACCES; a full disk ENOSPC.
int Win32_GetLastFileError();

// Creates the new, empty temporary file that a write of `target` (a POSIX
// path) goes to, beside it and hidden: "." + the target's name + ".~" + the
// writer's process id + "-" + a number (both in hex).  The temporaries that
// writers which no longer run left in that folder (a save killed mid-write)
// are removed first.  The open descriptor, or -1.
int Win32_CreateTemporaryBeside(const std::string& target, int extraFlags, std::string& temporary);

// Removes the temporaries of the folder whose writer no longer runs; only
// plain files of this user.
void Win32_RemoveStaleTemporaries(const std::string& folder);

// One open disk file.
//
// A file opened for reading reads the file in place.  A file opened for writing
// writes into a temporary file beside its target (named with a leading full
// stop, so folder listings skip it); only a Close after writes that all
// succeeded moves it over the target, so a failed or abandoned save leaves the
// old file as it was.  A failed write makes every later write and the Close
// fail.  Destroying an object that is still open abandons a pending write.
//
// Reads and writes go through a buffer of the object's own, so that readers
// and writers of small fields cost no system call each; the file position
// and, for reading, the size taken at open are kept here too, so position and
// remaining-bytes queries ask nothing of the system.  Written bytes reach the
// file when the buffer fills, at Flush and at Close, so a write the system
// refuses may be reported by a later write, Flush or Close; it is sticky all
// the same.  Positioned reads (ReadAt) bypass the buffer and touch nothing of
// the object, so several threads may read one open file that way.
class Win32File {
  public:
    Win32File() = default;
    ~Win32File();
    Win32File(const Win32File&) = delete;
    Win32File& operator=(const Win32File&) = delete;

    // Opens an existing file for reading (shared with other readers, with a
    // sequential-read hint).  Folders cannot be opened.
    int OpenRead(const char* path);

    // Opens a file for writing, to replace the file of that name (if any) at
    // Close.  The folder must exist; a folder of that name cannot be replaced,
    // nor a file the user may not write or one that is read-only, and a path
    // ending in a separator names no file.  The new file keeps the old one's
    // permissions.
    // One writer per file at a time in this process.  With writeThrough every
    // write goes to the disk before it returns (nothing is buffered).
    int OpenWrite(const char* path, int writeThrough);

    // Closes the file; for a file opened for writing this writes what is
    // buffered, makes the written file durable and puts it in place of the old
    // one.  Returns 0 when the file was not open, when any write had failed
    // (the old file then stays) or when the new file could not be put in place.
    int Close();

    // Closes the file and, for a file opened for writing, drops everything
    // written: the old file stays as it was.
    void Abandon();

    bool IsOpen() const { return m_fd >= 0; }
    bool IsWriting() const { return m_fd >= 0 && m_writing; }
    bool HasWriteError() const { return m_writeError; }

    // Reads exactly size bytes at the file position, which advances by what was
    // read.  1 only when every byte was read; a failed read leaves the position
    // where it was.
    int Read(void* buffer, uint64_t size);

    // Reads exactly size bytes at the given position without using or moving
    // the file position, so several readers may share one open file.
    int ReadAt(uint64_t position, void* buffer, uint64_t size) const;

    // Writes every byte at the file position.  Fails at once after an earlier
    // failure.
    int Write(const void* buffer, uint64_t size);

    // Writes what is buffered and makes the bytes written so far durable.
    int Flush();

    int SetPosition(uint64_t position);
    int GetPosition(uint64_t& position) const;
    // Reading: the size at open.  Writing: the end of the bytes written.
    int GetSize(uint64_t& size) const;

  private:
    static constexpr size_t kBufferSize = 64 * 1024;

    void Release();
    // Writes the buffered bytes to the file; a failure is the sticky error.
    bool WriteBuffer();
    bool WriteDirect(const void* buffer, uint64_t size, uint64_t position);

    int m_fd = -1;
    bool m_writing = false;
    bool m_writeThrough = false;
    bool m_writeError = false;
    std::string m_target;    // the file a write replaces
    std::string m_temporary; // where a write goes until Close

    uint64_t m_position = 0;    // the file position
    uint64_t m_size = 0;        // see GetSize
    uint64_t m_bufferStart = 0; // the file offset of the buffer's first byte
    size_t m_bufferFill = 0;    // reading: bytes valid; writing: bytes pending
    size_t m_bufferCapacity = 0;
    // Made at the first buffered transfer; for reading no larger than the
    // file, so a small damaged file costs no more than its own size.
    std::unique_ptr<uint8_t[]> m_buffer;
};

// Attributes of a file or folder: FILE_ATTRIBUTE_DIRECTORY for a folder,
// FILE_ATTRIBUTE_READONLY when nobody may write it, FILE_ATTRIBUTE_HIDDEN for a
// name starting with a full stop, FILE_ATTRIBUTE_NORMAL for a plain file;
// INVALID_FILE_ATTRIBUTES when the path does not exist.
uint32_t Win32_GetFileAttributes(const char* path);

// FILE_ATTRIBUTE_READONLY takes away every write permission; without it the
// owner may write again.  The hidden bit cannot be represented and is ignored.
int Win32_SetFileAttributes(const char* path, uint32_t attributes);

// Deletes a file (read-only ones too); folders are not deleted.
int Win32_DeleteFile(const char* path);

// Creates one folder; its parent must exist.  0 when it exists already.
int Win32_CreateDirectory(const char* path);

// Makes the folder the process's current directory.
int Win32_SetCurrentDirectory(const char* path);

struct Win32_FindData {
    std::string name; // as stored on disk, UTF-8
    bool isDirectory;
    // Which folder or file this is (device and inode), so that a walk through
    // linked folders can notice a loop.
    uint64_t device;
    uint64_t inode;
};

// Lists the entries of a folder whose names match a pattern: the path is the
// folder and the pattern joined ("Levels\*.vmp"; a pattern alone lists the
// current directory).  "*" stands for any run of characters, "?" for one
// character, letters match in either case, and "*.*" matches every name.  The
// entries "." and ".." are never listed.  Names are sorted ignoring ASCII case
// (ties by their bytes), so a listing does not depend on the file system's
// order.  0 when the folder cannot be read; 1 otherwise, also when nothing
// matched.
int Win32_FindFiles(const char* pathWithPattern, std::vector<Win32_FindData>& found);

// Keeps the folder listings that path lookups and Win32_FindFiles read for
// as long as the object lives (a level's load, say): the thread that made it
// lists each folder once, and what the listings found answers the lookups
// and listings that follow, with the same results.  Whatever this layer
// creates, renames, replaces or deletes meanwhile drops what was kept; what
// others change meanwhile is seen from the next scope on.  Scopes nest; one
// made on another thread while a scope lives keeps nothing.
class Win32_FolderListingScope {
  public:
    Win32_FolderListingScope();
    ~Win32_FolderListingScope();
    Win32_FolderListingScope(const Win32_FolderListingScope&) = delete;
    Win32_FolderListingScope& operator=(const Win32_FolderListingScope&) = delete;

  private:
    bool m_active = false;
};

// The name matching of Win32_FindFiles.
bool Win32_MatchFilePattern(const char* name, const char* pattern);
