// Small helpers of the game database's readers: the table, column and enum
// indices a loader looks up before it reads, and a row query that ends when it
// goes out of scope.
#pragma once

#include "CDataTables.h"
#include "CEnumTables.h"
#include "Q_String.h"

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

// The indices a loader looks up before it reads anything; false when any is
// missing.
struct WedTableLookup {
    CEnumTables& enums;
    CDataTables& tables;

    bool Enum(const char* name, int32_t& index) const
    {
        index = enums.FindEnum(name);
        return index >= 0;
    }
    bool Table(const char* name, int32_t& index) const
    {
        index = tables.FindTable(name);
        return index >= 0;
    }
    bool Columns(int32_t table, std::initializer_list<std::pair<const char*, int32_t*>> columns) const
    {
        for (auto [name, index] : columns) {
            *index = tables.FindColumn(uint32_t(table), name);
            if (*index < 0)
                return false;
        }
        return true;
    }
};

// A running row query that ends when it goes.
class WedRowQuery {
  public:
    WedRowQuery(CDataTables& tables, int32_t table) : m_tables(tables), m_ok(tables.BeginRows(uint32_t(table)) != 0) {}
    ~WedRowQuery() { m_tables.EndRows(); }
    WedRowQuery(const WedRowQuery&) = delete;
    WedRowQuery& operator=(const WedRowQuery&) = delete;

    bool Started() const { return m_ok; }
    bool Bind(std::initializer_list<std::pair<int32_t, Q_String*>> columns)
    {
        for (auto [column, target] : columns)
            if (!m_tables.BindColumn(uint32_t(column), target))
                return false;
        return true;
    }
    bool Next() { return m_tables.ReadNextRow() != 0; }
    void Rewind() { m_tables.SeekFirstRow(); }

  private:
    CDataTables& m_tables;
    bool m_ok;
};

// Calls row(key text, value text) for every row of the table, in order,
// until it answers false; false, calling nothing, when the table or a column
// is missing or the rows cannot be read.
template <class Row>
bool Wed_ScanColumns(CDataTables& tables, const char* tableName, const char* keyColumn, const char* valueColumn,
                     Row row)
{
    const int32_t table = tables.FindTable(tableName);
    if (table < 0)
        return false;
    const int32_t keyIndex = tables.FindColumn(uint32_t(table), keyColumn);
    const int32_t valueIndex = tables.FindColumn(uint32_t(table), valueColumn);
    if (keyIndex < 0 || valueIndex < 0)
        return false;
    WedRowQuery rows(tables, table);
    Q_String keyText, valueText;
    if (!rows.Started() || !rows.Bind({{keyIndex, &keyText}, {valueIndex, &valueText}}))
        return false;
    while (rows.Next())
        if (!row(keyText, valueText))
            break;
    return true;
}

// Reads the "Type" and "FileName" columns of a catalogue table into `fill`
// (called once per row with the row's index, type text and file name);
// false on a missing table, no rows, a missing column or a failed query.
template <class Fill>
bool Wed_ReadTypeFileTable(CDataTables& tables, const char* tableName, uint32_t& rowCount, Fill fill)
{
    const int32_t table = tables.FindTable(tableName);
    if (table < 0)
        return false;
    rowCount = tables.GetRowCount(uint32_t(table));
    if (rowCount == 0)
        return false;
    uint32_t row = 0;
    return Wed_ScanColumns(tables, tableName, "Type", "FileName", [&](const Q_String& type, const Q_String& file) {
        fill(row, type, file);
        return ++row < rowCount;
    });
}

// The rows of a catalogue table as a new array of entries (each with nType,
// from "Type" read as an unsigned decimal, and strFileName); null, with the
// count 0, on a missing table, no rows, a missing column or a failed query.
// The array has one entry per row read: the table's declared row count only
// bounds the reading, since a damaged file may declare any number.
template <class Entry>
Entry* Wed_ReadTypeFileEntries(CDataTables& tables, const char* tableName, uint32_t& count)
{
    uint32_t rows = 0;
    std::vector<std::pair<int32_t, Q_String>> read;
    const bool ok = Wed_ReadTypeFileTable(tables, tableName, rows,
                                          [&](uint32_t, const Q_String& type, const Q_String& file) {
                                              read.emplace_back(int32_t(type.ToUInt()), file);
                                          });
    count = 0;
    if (!ok || read.empty())
        return nullptr;
    Entry* entries = new Entry[read.size()];
    for (size_t i = 0; i < read.size(); ++i) {
        entries[i].nType = read[i].first;
        entries[i].strFileName = std::move(read[i].second);
    }
    count = uint32_t(read.size());
    return entries;
}
