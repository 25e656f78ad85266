// The small helpers the database loaders share: the indices a loader looks
// up before it reads, and a row query that ends when it goes.
#pragma once

#include "CDataTables.h"
#include "CEnumTables.h"
#include "Q_String.h"

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace wed_db {

// The indices a loader looks up before it reads anything; false when any is
// missing.
struct Lookup {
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
class RowQuery {
  public:
    RowQuery(CDataTables& tables, int32_t table) : m_tables(tables), m_ok(tables.BeginRows(uint32_t(table)) != 0) {}
    ~RowQuery() { m_tables.EndRows(); }
    RowQuery(const RowQuery&) = delete;
    RowQuery& operator=(const RowQuery&) = delete;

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

} // namespace wed_db
