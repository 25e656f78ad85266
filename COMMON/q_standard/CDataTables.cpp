#include "CDataTables.h"

#include "CDatabaseFile.h"

#include <cstring>
#include <memory>

using namespace CDatabaseFile;

namespace {

// The bytes a value of the type takes at least (a string its flag and count);
// 0 for a type the reader does not know.
uint64_t MinValueSize(uint32_t type)
{
    switch (type) {
    case CDataTables::kTypeByte:
    case CDataTables::kTypeUByte:
        return 1;
    case CDataTables::kTypeChar:
    case CDataTables::kTypeShort:
        return 2;
    case CDataTables::kTypeInt:
    case CDataTables::kTypeFloat:
        return 4;
    case CDataTables::kTypeDouble:
        return 8;
    case CDataTables::kTypeString:
        return kMinStringSize;
    default:
        return 0;
    }
}

} // namespace

CDataTables::~CDataTables()
{
    Free();
}

int CDataTables::Load(const Q_String& path)
{
    Free();
    if (!m_file.OpenRead(path))
        return 0;
    if (!ReadDirectory()) {
        Free();
        return 0;
    }
    return 1;
}

int CDataTables::ReadDirectory()
{
    uint32_t count = 0;
    if (!OpenBlock(m_file, kDataBlock, count))
        return 0;

    // Each table takes two offsets and at least an empty name here; a count the
    // file cannot hold is refused before anything is allocated.
    if (count > 0xFFFFFFFFu / 8 || !m_file.HasRemaining(16 + kMinStringSize, count))
        return 0;
    if (count == 0)
        return 1;
    std::unique_ptr<uint8_t[]> offsets(new uint8_t[8 * count]);

    m_pColumnDirOffsets = new uint64_t[count]();
    m_pRowBlockOffsets = new uint64_t[count]();
    m_pColumnCounts = new uint32_t[count]();
    m_pRowCounts = new uint32_t[count]();
    m_pTableNames = new Q_String[count];
    m_ppColumns = new Column*[count]();
    m_nTableCount = count;

    if (!m_file.Read(offsets.get(), 8, count))
        return 0;
    for (uint32_t t = 0; t < count; ++t)
        m_pColumnDirOffsets[t] = GetU64(&offsets[8 * t]);
    if (!m_file.Read(offsets.get(), 8, count))
        return 0;
    for (uint32_t t = 0; t < count; ++t)
        m_pRowBlockOffsets[t] = GetU64(&offsets[8 * t]);
    for (uint32_t t = 0; t < count; ++t) {
        if (!m_pTableNames[t].Read(m_file))
            return 0;
    }

    // Column directories: count, the types, then the names.  Directories lie
    // apart in a sound file, so together they take no more bytes than the file
    // has; tables that share one would read it, and allocate its columns, once
    // for each, and fail once that is exceeded.
    uint64_t fileSize = 0;
    if (!m_file.GetSize64(fileSize))
        return 0;
    uint64_t taken = 0; // bytes of the directories read so far
    for (uint32_t t = 0; t < count; ++t) {
        uint32_t columns = 0;
        if (!m_file.Seek(m_pColumnDirOffsets[t]) || !ReadU32(m_file, columns))
            return 0;
        if (!m_file.HasRemaining(4 + kMinStringSize, columns) ||
            taken + 4 + (4 + kMinStringSize) * uint64_t(columns) > fileSize)
            return 0;
        if (columns == 0)
            continue;
        Column* list = new Column[columns];
        m_ppColumns[t] = list;
        m_pColumnCounts[t] = columns;
        for (uint32_t c = 0; c < columns; ++c) {
            if (!ReadU32(m_file, list[c].type))
                return 0;
        }
        for (uint32_t c = 0; c < columns; ++c) {
            if (!list[c].name.Read(m_file))
                return 0;
        }
        uint64_t end = 0;
        if (!m_file.Tell(end))
            return 0;
        taken += end - m_pColumnDirOffsets[t];
        if (taken > fileSize)
            return 0;
    }

    // Row blocks: only the row counts.  Nothing is allocated by them, and the
    // rows are read one by one by ReadNextRow, so a block cut short fails at
    // the first row it does not hold, as any other damaged row does.
    for (uint32_t t = 0; t < count; ++t) {
        if (!m_file.Seek(m_pRowBlockOffsets[t]) || !ReadU32(m_file, m_pRowCounts[t]))
            return 0;
    }
    return 1;
}

void CDataTables::Free()
{
    EndRows();
    if (m_file.IsOpen())
        m_file.Close();
    if (m_ppColumns) {
        for (uint32_t t = 0; t < m_nTableCount; ++t)
            delete[] m_ppColumns[t];
    }
    delete[] m_ppColumns;
    delete[] m_pTableNames;
    delete[] m_pRowCounts;
    delete[] m_pColumnCounts;
    delete[] m_pRowBlockOffsets;
    delete[] m_pColumnDirOffsets;
    m_ppColumns = nullptr;
    m_pTableNames = nullptr;
    m_pRowCounts = nullptr;
    m_pColumnCounts = nullptr;
    m_pRowBlockOffsets = nullptr;
    m_pColumnDirOffsets = nullptr;
    m_nTableCount = 0;
}

int32_t CDataTables::FindTable(const Q_String& name) const
{
    for (uint32_t t = 0; t < m_nTableCount; ++t) {
        if (m_pTableNames[t] == name)
            return static_cast<int32_t>(t);
    }
    return -1;
}

uint32_t CDataTables::GetColumnCount(uint32_t table) const
{
    return table < m_nTableCount ? m_pColumnCounts[table] : 0;
}

uint32_t CDataTables::GetRowCount(uint32_t table) const
{
    return table < m_nTableCount ? m_pRowCounts[table] : 0;
}

int32_t CDataTables::FindColumn(uint32_t table, const Q_String& name) const
{
    if (table >= m_nTableCount)
        return -1;
    for (uint32_t c = 0; c < m_pColumnCounts[table]; ++c) {
        if (m_ppColumns[table][c].name == name)
            return static_cast<int32_t>(c);
    }
    return -1;
}

int CDataTables::BeginRows(uint32_t table)
{
    EndRows();
    if (table >= m_nTableCount || !m_file.IsOpen())
        return 0;
    m_nCurrentTable = static_cast<int32_t>(table);
    m_ppBindings = new Q_String*[m_pColumnCounts[table]]();
    if (!SeekFirstRow()) {
        EndRows();
        return 0;
    }
    return 1;
}

int CDataTables::BindColumn(uint32_t column, Q_String* target)
{
    if (m_nCurrentTable < 0 || column >= m_pColumnCounts[m_nCurrentTable])
        return 0;
    m_ppBindings[column] = target;
    return 1;
}

int CDataTables::SeekFirstRow()
{
    if (m_nCurrentTable < 0)
        return 0;
    // The row count is read again rather than skipped: a seek to the very end of
    // a disk file fails, and an empty last table ends exactly there.
    uint32_t rows = 0;
    if (!m_file.Seek(m_pRowBlockOffsets[m_nCurrentTable]) || !ReadU32(m_file, rows))
        return 0;
    m_nCurrentRow = 0;
    return 1;
}

int CDataTables::ReadNextRow()
{
    if (m_nCurrentTable < 0 || m_nCurrentRow < 0 || m_nCurrentRow >= m_pRowCounts[m_nCurrentTable])
        return 0;
    const Column* columns = m_ppColumns[m_nCurrentTable];
    Q_String scratch; // receives the strings of unbound columns
    for (uint32_t c = 0; c < m_pColumnCounts[m_nCurrentTable]; ++c) {
        if (!ReadValue(columns[c].type, m_ppBindings[c], scratch)) {
            // The file position now stands inside the row: reading on would
            // deliver values of the wrong columns, so the query reads nothing
            // more until it is rewound.
            m_nCurrentRow = m_pRowCounts[m_nCurrentTable];
            return 0;
        }
    }
    ++m_nCurrentRow;
    return 1;
}

int CDataTables::ReadValue(uint32_t type, Q_String* target, Q_String& scratch)
{
    if (type == kTypeString)
        return (target ? target : &scratch)->Read(m_file);

    const uint64_t size = MinValueSize(type);
    if (size == 0)
        return 0;
    uint8_t b[8];
    if (!m_file.Read(b, 1, static_cast<uint32_t>(size)))
        return 0;
    if (!target)
        return 1;
    switch (type) {
    case kTypeByte:
    case kTypeUByte:
        target->AssignUInt(b[0]);
        break;
    case kTypeChar:
        target->AssignChar(static_cast<char16_t>(b[0] | b[1] << 8));
        break;
    case kTypeShort:
        target->AssignInt(static_cast<int16_t>(b[0] | b[1] << 8));
        break;
    case kTypeInt:
        target->AssignInt(static_cast<int32_t>(GetU32(b)));
        break;
    case kTypeFloat: {
        const uint32_t bits = GetU32(b);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        target->AssignFloat(value);
        break;
    }
    case kTypeDouble: {
        const uint64_t bits = GetU64(b);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        target->AssignDouble(value);
        break;
    }
    }
    return 1;
}

void CDataTables::EndRows()
{
    delete[] m_ppBindings;
    m_ppBindings = nullptr;
    m_nCurrentTable = -1;
    m_nCurrentRow = -1;
}
