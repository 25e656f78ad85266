#include "Q_Archive.h"

// Placeholder until the ZPK reader is in: no archive opens, so nothing is ever
// mounted and every entry call fails.

Q_Archive::Q_Archive() = default;

Q_Archive::~Q_Archive()
{
    Close();
}

int Q_Archive::Open(const Q_String&, int, int)
{
    Close();
    return 0;
}

void Q_Archive::Close() {}

int Q_Archive::GetPath(Q_String&)
{
    return 0;
}

Q_ArchiveEntry Q_Archive::OpenEntry(const Q_String&)
{
    return nullptr;
}

void Q_Archive::CloseEntry(Q_ArchiveEntry) {}

int Q_Archive::ReadEntry(Q_ArchiveEntry, void*, uint32_t, uint32_t)
{
    return 0;
}

int Q_Archive::TellEntry(Q_ArchiveEntry, uint32_t& position)
{
    position = 0;
    return 0;
}

int Q_Archive::SeekEntry(Q_ArchiveEntry, uint32_t)
{
    return 0;
}

int Q_Archive::GetEntrySize(Q_ArchiveEntry, uint32_t& size)
{
    size = 0;
    return 0;
}
