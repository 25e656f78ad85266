// CDataTables: the data tables of the game database "Varkhold.dat" (named tables
// of typed columns). Load reads the directory of every table and keeps the file
// open; rows are read in sequence through one cursor, each value delivered as text
// into the string bound to its column:
//
//   int32_t t = tables.FindTable("Data_Units");
//   int32_t c = tables.FindColumn(t, "Name");
//   Q_String name;
//   tables.BeginRows(t);
//   tables.BindColumn(c, &name);
//   while (tables.ReadNextRow())
//       ...;
//   tables.EndRows();
//
// All tables share the one open file, so only one row query runs at a time.
#pragma once

#include <cstdint>

#include "Q_File.h"
#include "Q_String.h"

class CDataTables {
  public:
    // Column types and how a value is stored in a row.
    enum ColumnType : uint32_t {
        kTypeByte = 0,   // 1 byte, delivered as an unsigned number
        kTypeChar = 1,   // 2 bytes, delivered as that one UTF-16 character
        kTypeUByte = 2,  // 1 byte, delivered as an unsigned number
        kTypeShort = 3,  // 2 bytes signed
        kTypeInt = 4,    // 4 bytes signed
        kTypeFloat = 5,  // 4-byte float, delivered with five decimals
        kTypeDouble = 6, // 8-byte double, delivered with five decimals
        kTypeString = 7, // serialised string, delivered as stored
    };

    struct Column {
        Q_String name;
        uint32_t type = 0;
    };

    CDataTables() = default;
    ~CDataTables();
    CDataTables(const CDataTables&) = delete;
    CDataTables& operator=(const CDataTables&) = delete;

    // Frees what was loaded, opens the database at path and reads every table's
    // name, columns and row count. 1 on success; 0 (everything freed, file closed)
    // for a missing or damaged file or a version other than 2.
    int Load(const Q_String& path);
    // Closes the file and frees everything.
    void Free();

    uint32_t GetTableCount() const { return m_nTableCount; }
    // Index of the first table of that name (under the global case switch, so
    // ignoring case), -1 when none.
    int32_t FindTable(const Q_String& name) const;
    // 0 when the table is out of range.
    uint32_t GetColumnCount(uint32_t table) const;
    uint32_t GetRowCount(uint32_t table) const;
    // Index of the first column of that name, -1 when the table is out of range
    // or no column matches.
    int32_t FindColumn(uint32_t table, const Q_String& name) const;

    // Starts a row query on the table (ending any running one) with no column
    // bound and the cursor on the first row.
    int BeginRows(uint32_t table);
    // From now on ReadNextRow writes the column's value as text into target
    // (null unbinds it). 0 when no query runs or the column is out of range.
    int BindColumn(uint32_t column, Q_String* target);
    // Reads the current row into the bound strings and advances. 0 after the last
    // row, when no query runs, or when the row cannot be read; after such a row
    // nothing more is read until SeekFirstRow or a new query.
    int ReadNextRow();
    // Puts the cursor back on the first row of the running query.
    int SeekFirstRow();
    void EndRows();

  private:
    int ReadDirectory();
    int ReadValue(uint32_t type, Q_String* target, Q_String& scratch);

    uint32_t m_nTableCount = 0;
    uint64_t* m_pColumnDirOffsets = nullptr; // per table
    uint64_t* m_pRowBlockOffsets = nullptr;  // per table
    uint32_t* m_pColumnCounts = nullptr;     // per table
    uint32_t* m_pRowCounts = nullptr;        // per table
    Q_String* m_pTableNames = nullptr;       // per table
    Column** m_ppColumns = nullptr;          // per table its columns (null when it has none)
    Q_File m_file;                           // open from a successful Load until Free
    int32_t m_nCurrentTable = -1;            // -1 when no row query runs
    int64_t m_nCurrentRow = -1;              // -1 when none
    Q_String** m_ppBindings = nullptr;       // per column of the current table, null when unbound
};
